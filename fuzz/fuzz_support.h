#pragma once
// What the fuzz targets share: the input as a file the runs can open, and a
// window that keeps nothing but the counts of what it was told.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/headless_window.h"
#include "model/run_context.h"

namespace kx::fuzz {

// A scratch folder of this process (in memory where the system offers it).
const std::string& scratchDir();

// Writes the input to `name` in the scratch folder and returns the path.
std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size);

// A log sink that only checks and drops what it is given.
class NullLog : public LogSink {
 public:
  void log(std::string_view text) override { total += text.size(); }
  std::size_t total = 0;
};

// The headless window with the log lines dropped, so long runs stay small.
class QuietWindow : public HeadlessWindow {
 public:
  void log(std::string_view text) override { logged += text.size() + 1; }
  std::size_t logged = 0;
};

// The input chosen as the source FEATURE_1.EVO (with `outputFolder` as the
// output folder) and read by Read EVO: where the run targets start.
struct ScannedSource {
  ScannedSource(const std::uint8_t* data, std::size_t size, const std::string& outputFolder = {});

  ProgramState state;
  QuietWindow window;
  RunContext ctx{state, window};
};

}  // namespace kx::fuzz
