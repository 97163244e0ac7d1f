/*
 * Runs ffmpeg and ffprobe for the report tests and turns what they leave on disk into values a
 * test can compare. encode makes the media files and returns their paths, which then go to
 * probeStream for ffprobe's view and to firstChunk for the raw bytes. Both tools run with a text
 * file in or beside the media folder, which is read back afterwards.
 */
#include "media_tools.h"

#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kx::test {
namespace {

void appendWords(std::vector<std::string>& args, const std::string& text) {
  std::istringstream in(text);
  args.insert(args.end(), std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

}  // namespace

std::vector<std::string> encode(const std::vector<Encoding>& encodings) {
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  for (const Encoding& e : encodings) args.insert(args.end(), {"-f", "lavfi", "-i", e.source});
  std::vector<std::string> paths;
  for (const Encoding& e : encodings) {
    // paths does not hold this output yet, so its size is the index of the matching input: the
    // second encoding gets -map 1. The options must stand before the path, since ffmpeg applies
    // them to the next output.
    args.insert(args.end(), {"-map", std::to_string(paths.size())});
    appendWords(args, e.options);
    paths.push_back(fixtures::mediaDir() + e.name);
    args.push_back(paths.back());
  }
  const std::string log = fixtures::mediaDir() + "encode.log";
  if (fixtures::runTool(args, log) != 0)
    throw std::runtime_error("ffmpeg could not encode: " + fixtures::readText(log));
  return paths;
}

std::map<std::string, std::string> probeStream(const std::string& path) {
  const std::string listing = path + ".probe";
  fixtures::runTool({"ffprobe", "-v", "error", "-select_streams", "0", "-show_streams", "-of", "default=nw=1", path},
                    listing);
  std::map<std::string, std::string> entries;
  std::istringstream lines(fixtures::readText(listing));
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) entries[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return entries;
}

Bytes firstChunk(const std::string& path, std::size_t size) {
  Bytes bytes = fixtures::readBytes(path);
  if (bytes.size() > size) bytes.resize(size);
  return bytes;
}

}  // namespace kx::test
