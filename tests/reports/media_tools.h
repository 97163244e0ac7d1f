#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "capture_log.h"

namespace kx::test {

// Whether both ffmpeg and ffprobe are on PATH.
bool haveFfmpeg();

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path file(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// One output of an ffmpeg run: a lavfi source graph, the output options
// (codec, settings, container) and the file.
struct Encoding {
  std::string source;
  std::string options;
  std::filesystem::path file;
};

// Writes all `encodings` in one quiet ffmpeg run, since starting ffmpeg costs
// more than encoding a few frames; throws kx::Error naming the first output
// when ffmpeg fails.
void encode(const std::vector<Encoding>& encodings);

// The key=value entries ffprobe reports for the first stream of `file`.
std::map<std::string, std::string> probeStream(const std::filesystem::path& file);

// The first `size` bytes of `file` (fewer if the file is shorter): the first
// payload run a scan would hand to a report.
Bytes firstChunk(const std::filesystem::path& file, std::size_t size);

}  // namespace kx::test
