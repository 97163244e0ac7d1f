/*
 * Fills the id tables with the empty mark and closes outputs, leaving each slot null so that a
 * repeated closeOutputs() finds nothing to do.
 */
#include "shared/program_state.h"

#include <exception>

namespace kx {

ProgramState::ProgramState() : readBuffer(std::make_unique<ReadBuffer>()) { resetStreamTables(); }

void ProgramState::resetStreamTables() {
  VideoIds.fill(-1);
  AudioIds.fill(-1);
  SubpictureIds.fill(-1);
}

void ProgramState::closeOutputs() {
  std::exception_ptr first;
  for (auto& output : OutputStreams) {
    if (!output) continue;
    try {
      output->close();
    } catch (...) {
      // Later failures are dropped, so the loop still reaches every output.
      if (!first) first = std::current_exception();
    }
    output.reset();
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace kx
