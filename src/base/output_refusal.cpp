/*
 * Checks output paths in order against the run's inputs, the file system and the outputs before
 * them, and throws at the first conflict.
 */
#include "base/output_refusal.h"

#include "base/error.h"
#include "base/files.h"

namespace kx {

namespace {

[[noreturn]] void refuse(const std::string& output, std::string_view why) {
  throw Error("Cannot create file \"" + output + "\". " + std::string(why));
}

}  // namespace

void refuseOutputs(std::span<const std::string> outputs, std::span<const ReadFile> reads,
                   std::string_view twiceRefusal) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& output = outputs[i];
    for (const ReadFile& read : reads)
      if (sameFile(output, read.path)) refuse(output, read.refusal);
    refuseOutputThatIsNoFile(output);
    // Looking only at earlier outputs meets each pair once and never compares an output with
    // itself.
    for (std::size_t j = 0; j < i; ++j)
      if (sameFile(output, outputs[j])) refuse(output, twiceRefusal);
  }
}

}  // namespace kx
