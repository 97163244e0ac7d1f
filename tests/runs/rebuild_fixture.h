#pragma once
// Whole 2048-byte packs for the Rebuild tests, and a scratch folder for them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace kx::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kPack = 2048;
inline constexpr int kNoSubstream = -1;

// One pack holding one packet:
//   0-13   00 00 01 BA, SCR and mux rate, stuffing length 0
//   14-17  00 00 01 streamId
//   18-19  PES_packet_length: the rest of the pack
//   20     0x81
//   21     0x80 (PTS); 0x81 for 0xFD (PTS and a PES extension)
//   22     H: 5, or 8 for 0xFD
//   23-27  PTS
//   28-30  0xFD only: extension flags 0x01, extension-2 length 0x81, stream_id_extension
//   28     0xBD only: the sub-stream id (23 + H)
//   rest   payload bytes fill, fill + 1, ... so that copies can be told apart
// 0xBB (system header), 0xBE (padding) and 0xBF (navigation) get the same
// bytes after 14-19; the system header's are described at systemHeaderPack.
inline Bytes pesPack(std::uint8_t streamId, int substream, std::uint8_t fill) {
  Bytes p(kPack);
  const std::uint8_t head[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8, 0, 0, 1, streamId,
                               (kPack - 20) >> 8, (kPack - 20) & 0xFF, 0x81, 0x80, 5, 0x21, 0, 1, 0, 1};
  std::copy(std::begin(head), std::end(head), p.begin());
  for (std::size_t i = sizeof head; i < kPack; ++i) p[i] = static_cast<std::uint8_t>(fill + i);
  if (streamId == 0xFD) {
    p[21] = 0x81;
    p[22] = 8;
    p[28] = 0x01;
    p[29] = 0x81;
    p[30] = static_cast<std::uint8_t>(substream);
  } else if (streamId == 0xBD) {
    p[28] = static_cast<std::uint8_t>(substream);
  }
  return p;
}

// Where the id that a rebuild may rewrite sits.
inline std::size_t idOffset(std::uint8_t streamId) {
  return streamId == 0xBD ? 28 : streamId == 0xFD ? 30 : 17;
}

// A pack with a system header:
//   14-19  00 00 01 BB, header_length
//   20-22  rate bound with its marker bits
//   23     audio bound 6 << 2 | fixed flag | CSPS flag = 0x1B
//   24     audio lock, video lock, marker | video bound 1 = 0xE1
//   25..   0xFF
inline Bytes systemHeaderPack() {
  Bytes p = pesPack(0xBB, kNoSubstream, 0);
  const std::uint8_t header[] = {0x80, 0x00, 0x01, 0x1B, 0xE1};
  std::copy(std::begin(header), std::end(header), p.begin() + 20);
  std::fill(p.begin() + 25, p.end(), 0xFF);
  return p;
}

inline void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kestrix-rebuild-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const Bytes& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(file(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file(name);
  }
  static Bytes read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

// Index of the first byte where two files differ, for a readable failure.
inline std::size_t firstDifference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

}  // namespace kx::test
