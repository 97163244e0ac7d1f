/*
 * Puts a fuzz input on disk in a folder of this process, then fills a window's edits with its path
 * and runs Read EVO on it.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "scan/read_evo_run.h"
#include "model/source_selection.h"

namespace kx::fuzz {

const std::string& scratchDir() {
  static const std::string dir = [] {
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's files.
    const auto path = base / ("kestrix-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return dir;
}

std::string writeInput(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchDir() + name;
  // The temporary stream closes as this statement ends, so the bytes are flushed before the path
  // is returned; trunc drops the tail of a longer earlier input.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

ScannedSource::ScannedSource(const std::uint8_t* data, std::size_t size, const std::string& outputFolder) {
  window.setEditText(Edit::EvoFile, writeInput("FEATURE_1.EVO", data, size));
  window.setEditText(Edit::Workdir, outputFolder);
  // Both edits are filled first, because this call gets nothing but ctx.
  sourcePathChanged(ctx);
  runReadEvo(ctx);
}

}  // namespace kx::fuzz
