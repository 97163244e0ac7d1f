#pragma once
#include <map>
#include <string>
#include <vector>

#include "capture_log.h"
#include "fixtures/ffmpeg_media.h"

namespace kx::test {

// One output of an ffmpeg run: a lavfi source graph, the output options split
// at blanks (codec, settings, container) and a file name in the media folder.
struct Encoding {
  std::string source;
  std::string options;
  std::string name;
};

// Writes all `encodings` in one ffmpeg run, since starting ffmpeg costs more
// than encoding a few frames; returns their paths. Throws std::runtime_error
// with ffmpeg's message when it fails.
std::vector<std::string> encode(const std::vector<Encoding>& encodings);

// The key=value entries ffprobe reports for the first stream of `path`.
std::map<std::string, std::string> probeStream(const std::string& path);

// The first `size` bytes of `path` (fewer if the file is shorter): the first
// payload run a scan would hand to a report.
Bytes firstChunk(const std::string& path, std::size_t size);

}  // namespace kx::test
