/*
 * Sets up the state that runs share and takes their outputs down again. Construction empties the
 * slot tables and gives each output its own box; closeOutputs repeats the box step, then closes
 * plain outputs, audio converters and sub-picture takers in that order, holding back a failure
 * until the last group is done.
 */
#include "model/program_state.h"

#include <exception>

#include "model/boxes.h"

namespace kx {

namespace {

void ownBoxes(std::array<int, kOutputCount>& boxes) {
  for (int output = 0; output < kOutputCount; ++output)
    boxes[static_cast<std::size_t>(output)] = groupBox(outputGroup(output), outputSlot(output));
}

}  // namespace

ProgramState::ProgramState() : readBuffer(std::make_unique<ReadBuffer>()) {
  resetStreamTables();
  ownBoxes(outputBoxes);
}

void ProgramState::resetStreamTables() {
  videoIds.fill(-1);
  audioIds.fill(-1);
  subpictureIds.fill(-1);
}

std::span<const std::int32_t> ProgramState::slotIds(StreamGroup group) const {
  switch (group) {
    case StreamGroup::Video: return videoIds;
    case StreamGroup::Audio: return audioIds;
    case StreamGroup::Subpicture: return subpictureIds;
  }
  return {};
}

namespace {

template <typename Output>
void closeEach(std::span<std::unique_ptr<Output>> all, std::exception_ptr& first) {
  for (auto& output : all) {
    if (!output) continue;
    try {
      output->close();
    } catch (...) {
      // Later failures are dropped, and the loop goes on: the reset below frees the output even
      // when its close threw.
      if (!first) first = std::current_exception();
    }
    output.reset();
  }
}

}  // namespace

void ProgramState::closeOutputs() {
  ownBoxes(outputBoxes);
  std::exception_ptr first;
  closeEach<OutputFile>(outputs, first);
  closeEach<AudioConverter>(audioConverters, first);
  closeEach<SubpictureTaker>(subpictureTakers, first);
  if (first) std::rethrow_exception(first);
}

}  // namespace kx
