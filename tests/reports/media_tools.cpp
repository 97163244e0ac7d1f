#include "media_tools.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "shared/error.h"

namespace kx::test {
namespace fs = std::filesystem;
namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string shellQuoted(const fs::path& path) {
  std::string text = "'";
  for (char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

bool haveFfmpeg() { return onPath("ffmpeg") && onPath("ffprobe"); }

TempDir::TempDir() {
  static std::atomic<int> serial{0};
  path_ = fs::temp_directory_path() /
          ("kestrix-reports-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;  // a folder left behind in /tmp is no reason to fail a test
  fs::remove_all(path_, ignored);
}

void encode(const std::vector<Encoding>& encodings) {
  if (encodings.empty()) return;
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y";
  for (const Encoding& e : encodings) command += " -f lavfi -i " + shellQuoted(e.source);
  for (std::size_t i = 0; i < encodings.size(); ++i)
    command += " -map " + std::to_string(i) + " " + encodings[i].options + " " + shellQuoted(encodings[i].file);
  if (std::system((command + " 2>&1").c_str()) != 0)
    throw Error(encodings.front().file.string() + ": ffmpeg could not write it");
}

std::map<std::string, std::string> probeStream(const fs::path& file) {
  const std::string command =
      "ffprobe -v error -select_streams 0 -show_streams -of default=noprint_wrappers=1 " + shellQuoted(file);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw Error(file.string() + ": ffprobe could not be started");
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;) text.append(chunk, n);
  std::map<std::string, std::string> entries;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return entries;
}

Bytes firstChunk(const fs::path& file, std::size_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Error(file.string() + ": can not be opened");
  Bytes bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace kx::test
