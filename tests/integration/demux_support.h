#pragma once
// What the Demux tests against known streams share: a scratch folder, the
// runs as a user starts them, and the files they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/cli_runner.h"
#include "runs/demux_run.h"
#include "scan/read_evo_run.h"
#include "shared/headless_window.h"
#include "shared/source_selection.h"

namespace kx::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder per test, removed with everything in it at the end.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    char name[] = "/tmp/kx-demux-XXXXXX";
    if (::mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = name;
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string at(const std::string& name) const { return (path / name).string(); }

  // The names in the folder (or in a folder inside it), sorted.
  std::vector<std::string> names(const std::string& inside = "") const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path / inside))
      out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Read EVO, then Demux of every stream it found into `outputFolder`.
struct DemuxSession {
  ProgramState state;
  HeadlessWindow window;
  RunContext ctx{state, window};

  void run(const std::string& source, const std::string& outputFolder) {
    window.setEditText(Edit::EvoFile, source);
    EVOadj(ctx);
    runReadEvo(ctx);
    window.setEditText(Edit::Workdir, outputFolder);
    runDemux(ctx);
  }
};

// Deterministic filler bytes that look like nothing in particular.
inline Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes out(size);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}


}  // namespace kx::test
