#pragma once
#include <span>
#include <string>
#include <string_view>

namespace kx {

// A file that a run reads, and what a refusal says when an output is that
// file ("It is the source being read.").
struct ReadFile {
  std::string path;
  std::string refusal;
};

// Refuses, before a run creates or truncates anything, each output that is
// a file the run reads, that is not a regular file (refuseOutputThatIsNoFile)
// or that is an output before it in `outputs` (`twiceRefusal`); the same file
// is what sameFile says. Throws kx::Error "Cannot create file "OUTPUT". WHY".
void refuseOutputs(std::span<const std::string> outputs, std::span<const ReadFile> reads,
                   std::string_view twiceRefusal = "It is another output of this run.");

}  // namespace kx
