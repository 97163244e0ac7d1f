#include "model/program_state.h"

#include <exception>

namespace kx {

ProgramState::ProgramState() : readBuffer(std::make_unique<ReadBuffer>()) { resetStreamTables(); }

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

void ProgramState::closeOutputs() {
  std::exception_ptr first;
  for (auto& output : outputs) {
    if (!output) continue;
    try {
      output->close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    output.reset();
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kx
