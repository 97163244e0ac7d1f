#pragma once
// What the Demux tests against known streams share: a scratch folder, the
// runs as a user starts them, and the files they leave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
    bCheckClick(ctx);
    window.setEditText(Edit::Workdir, outputFolder);
    bDemuxClick(ctx);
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

struct CliResult {
  int status = -1;  // exit status, -1 when the program did not exit normally
  std::string out, err;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs kestrix-cli with `args` in `folder`, standard output and error kept
// apart. With `fileSizeLimit` set, the program may write no file beyond that
// many bytes (SIGXFSZ ignored, so a write past it fails as on a full disk).
inline CliResult runCli(const std::vector<std::string>& args, const std::string& folder,
                        rlim_t fileSizeLimit = RLIM_INFINITY) {
  const std::string outPath = folder + "/.cli-out", errPath = folder + "/.cli-err";
  std::vector<char*> argv{const_cast<char*>(KESTRIX_CLI)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
    if (fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(KESTRIX_CLI, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  CliResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outPath), readText(errPath)};
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  return result;
}

}  // namespace kx::test
