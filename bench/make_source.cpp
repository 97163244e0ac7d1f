// kestrix-bench-source: writes a benchmark EVO shaped like an HD DVD feature.
//
//   kestrix-bench-source [--subpicture-every SECONDS] VIDEO.h264 SECONDS AUDIO.eac3 SECONDS AUDIO.dts SECONDS BYTES
//   OUT.EVO
//
// The three elementary streams are ffmpeg output, made by bench/run, each
// with its playing time in seconds. They are repeated with increasing time stamps until OUT.EVO
// holds at least BYTES bytes. Every half second of playback is one unit:
// a navigation pack, then the packs of that half second of H.264 video
// (0xE2), E-AC-3 (0xC0) and DTS (0x89), interleaved evenly, and now and then a
// sub-picture (0x20 or 0x21, one every two seconds each, or every SECONDS
// given, a multiple of half a second, each shown for three quarters of that).
// The benchmark of the Matroska run asks for one every half second: a
// feature's 2,000 captions then fit into 1.6 GiB instead of 6.6 GiB.
// A unit is built in memory (about 2 MB), written and dropped, so the file is
// streamed to disk. Prints the bytes and the sub-pictures written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/noise.h"
#include "fixtures/ps_builder.h"

namespace {

using namespace kx::fixtures;
using Bytes = std::vector<std::uint8_t>;

constexpr double kUnitSeconds = 0.5;
constexpr std::uint64_t kUnitTicks = 45000;  // 90 kHz
constexpr std::uint64_t kFirstScr = 18000;   // 0.2 s
constexpr std::uint64_t kPtsDelay = 27000;   // stamps run 0.3 s ahead of the SCR
constexpr std::uint64_t kFrameTicks = 3754;  // 24000/1001 frames per second
constexpr std::size_t kVideoPayload = 2025;  // video payload of a pack without time stamps

Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  Bytes bytes(f ? static_cast<std::size_t>(f.tellg()) : 0);
  f.seekg(0);
  if (bytes.empty() || !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw std::runtime_error("cannot read " + path);
  return bytes;
}

// An elementary stream played in a loop: the bytes of any stretch of time.
struct LoopedStream {
  Bytes bytes;
  double bytesPerSecond = 0;

  // The bytes from second `from` to second `to`, wrapping at the end.
  void slice(double from, double to, Bytes& into) const {
    const auto first = static_cast<std::uint64_t>(from * bytesPerSecond);
    const auto last = static_cast<std::uint64_t>(to * bytesPerSecond);
    into.resize(last - first);
    for (std::uint64_t at = first; at < last;) {
      const std::size_t offset = at % bytes.size();
      const std::size_t n = std::min<std::uint64_t>(bytes.size() - offset, last - at);
      std::memcpy(into.data() + (at - first), bytes.data() + offset, n);
      at += n;
    }
  }
};

// ---- Sub-pictures: DVD sub-picture units with run-length coded bitmaps ----

class NibbleWriter {
 public:
  void put(std::uint32_t value, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) putNibble(static_cast<std::uint8_t>((value >> (4 * i)) & 0xF));
  }
  void alignToByte() {
    if (half_) putNibble(0);
  }
  Bytes& bytes() { return bytes_; }

 private:
  void putNibble(std::uint8_t n) {
    if (half_)
      bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | n);
    else
      bytes_.push_back(static_cast<std::uint8_t>(n << 4));
    half_ = !half_;
  }
  Bytes bytes_;
  bool half_ = false;
};

// One run of `count` (1..255) pixels of colour `colour` (0..3).
void putRun(NibbleWriter& w, std::uint32_t count, std::uint32_t colour) {
  const std::uint32_t code = count << 2 | colour;
  if (count < 4)
    w.put(code, 1);
  else if (count < 16)
    w.put(code, 2);
  else if (count < 64)
    w.put(code, 3);
  else
    w.put(code, 4);
}

// A sub-picture unit: a text-like bitmap of width x height, shown at the
// bottom of a 1920x1080 picture for `shownTicks` (of 1024/90000 s).
Bytes makeSubpictureUnit(std::uint32_t seed, std::uint16_t shownTicks) {
  constexpr std::uint32_t width = 1200, height = 96, left = 360, top = 940;
  SeededRandom random{seed * 2654435761u + 1};
  NibbleWriter w;
  w.put(0, 8);  // size and control offset, 2 bytes each, filled in below
  std::uint16_t fieldOffset[2] = {};
  for (int field = 0; field < 2; ++field) {
    fieldOffset[field] = static_cast<std::uint16_t>(w.bytes().size());
    for (std::uint32_t line = static_cast<std::uint32_t>(field); line < height; line += 2) {
      std::uint32_t x = 0;
      while (x + 75 < width) {  // a gap and an ink run take at most 75 pixels
        const std::uint32_t gap = 8 + random.next(56), ink = 1 + random.next(12);
        putRun(w, gap, 0);
        putRun(w, ink, 1 + random.next(3));
        x += gap + ink;
      }
      w.put(0, 4);  // the rest of the line in colour 0
      w.alignToByte();
    }
  }
  Bytes& spu = w.bytes();
  const auto control = static_cast<std::uint16_t>(spu.size());
  const auto stop = static_cast<std::uint16_t>(control + 24);
  const Bytes commands = {
      0x00,
      0x00,
      static_cast<std::uint8_t>(stop >> 8),
      static_cast<std::uint8_t>(stop),  // delay 0, next
      0x03,
      0x01,
      0x23,  // colours
      0x04,
      0xFF,
      0xF0,  // contrast
      0x05,  // display area: x1, x2, y1, y2 (12 bits each)
      static_cast<std::uint8_t>(left >> 4),
      static_cast<std::uint8_t>((left & 0xF) << 4 | (left + width - 1) >> 8),
      static_cast<std::uint8_t>(left + width - 1),
      static_cast<std::uint8_t>(top >> 4),
      static_cast<std::uint8_t>((top & 0xF) << 4 | (top + height - 1) >> 8),
      static_cast<std::uint8_t>(top + height - 1),
      0x06,  // pixel data of the top and the bottom field
      static_cast<std::uint8_t>(fieldOffset[0] >> 8),
      static_cast<std::uint8_t>(fieldOffset[0]),
      static_cast<std::uint8_t>(fieldOffset[1] >> 8),
      static_cast<std::uint8_t>(fieldOffset[1]),
      0x01,
      0xFF,  // start display, end of sequence
      static_cast<std::uint8_t>(shownTicks >> 8),
      static_cast<std::uint8_t>(shownTicks),  // later,
      static_cast<std::uint8_t>(stop >> 8),
      static_cast<std::uint8_t>(stop),  // the last sequence
      0x02,
      0xFF,  // stop display
  };
  spu.insert(spu.end(), commands.begin(), commands.end());
  if (spu.size() % 2) spu.push_back(0xFF);
  spu[0] = static_cast<std::uint8_t>(spu.size() >> 8);
  spu[1] = static_cast<std::uint8_t>(spu.size());
  spu[2] = static_cast<std::uint8_t>(control >> 8);
  spu[3] = static_cast<std::uint8_t>(control);
  return spu;
}

// ---- Packs ----

// The SCR field of a pack header (bytes 4..9), as ISO/IEC 13818-1 lays it out.
void setScr(std::uint8_t* pack, std::uint64_t base) {
  pack[4] = static_cast<std::uint8_t>(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
  pack[5] = static_cast<std::uint8_t>(base >> 20);
  pack[6] = static_cast<std::uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  pack[7] = static_cast<std::uint8_t>(base >> 5);
  pack[8] = static_cast<std::uint8_t>(((base << 3) & 0xF8) | 0x04);
  pack[9] = 0x01;
}

// Time stamps for `bytes` of a stream muxed into packs of about `perPack`
// payload bytes: one stamp every `stampEvery` packets, advancing evenly over
// the half second.
Stamps stampsFor(std::uint64_t first, std::size_t bytes, std::size_t perPack, std::uint32_t stampEvery, bool dts) {
  const std::uint64_t packets = std::max<std::uint64_t>(1, (bytes + perPack - 1) / perPack);
  return {.first = first,
          .step = std::max<std::uint64_t>(1, kUnitTicks / packets),
          .every = stampEvery,
          .dts = dts,
          .dtsLead = kFrameTicks};
}

struct Inputs {
  LoopedStream video, eac3, dts;
  std::vector<Bytes> subpictures;
  std::uint64_t subpictureUnits = 4;  // units from one sub-picture of a stream to its next
};

// One half second, number `unit`, as packs.
Bytes buildUnit(const Inputs& in, std::uint64_t unit, std::vector<Bytes>& scratch, std::uint64_t& subpicturesWritten) {
  const double from = static_cast<double>(unit) * kUnitSeconds, to = from + kUnitSeconds;
  const std::uint64_t stamp = kFirstScr + kPtsDelay + unit * kUnitTicks;
  in.video.slice(from, to, scratch[0]);
  in.eac3.slice(from, to, scratch[1]);
  in.dts.slice(from, to, scratch[2]);

  const auto framesPerUnit = static_cast<std::size_t>(kUnitTicks / kFrameTicks);
  const auto videoPackets = std::max<std::size_t>(1, scratch[0].size() / kVideoPayload);
  std::vector<Track> tracks = {
      {Kind::H264Video, 0xE2, scratch[0],
       stampsFor(stamp + kFrameTicks, scratch[0].size(), kVideoPayload,
                 static_cast<std::uint32_t>(std::max<std::size_t>(1, videoPackets / framesPerUnit)), true)},
      {Kind::Eac3, 0xC0, scratch[1], stampsFor(stamp, scratch[1].size(), 2016, 1, false)},
      {Kind::Dts, 0x89, scratch[2], stampsFor(stamp, scratch[2].size(), 2016, 1, false)},
  };
  // Each sub-picture stream shows a unit every `subpictureUnits` units, the
  // second one half that later (both in every unit when that is one).
  const std::uint64_t every = in.subpictureUnits;
  for (std::uint8_t stream = 0; stream < 2; ++stream)
    if (unit % every == (1 + stream * every / 2) % every) {
      tracks.push_back({Kind::Subpicture,
                        static_cast<std::uint8_t>(0x20 + stream),
                        in.subpictures[(unit / every + stream) % in.subpictures.size()],
                        {.first = stamp, .every = 0}});
      ++subpicturesWritten;
    }

  PsBuilder b;
  mux(b, tracks, {.audioBound = 2, .videoBound = 1});
  b.endPack();
  Bytes bytes = b.bytes();
  const std::size_t packs = bytes.size() / kPackSize;
  for (std::size_t k = 0; k < packs; ++k)
    setScr(bytes.data() + k * kPackSize, kFirstScr + unit * kUnitTicks + k * kUnitTicks / packs);
  return bytes;
}

int run(int argc, char** argv) {
  Inputs in;
  int arg = 1;
  if (argc == 11 && std::string(argv[1]) == "--subpicture-every") {
    const double seconds = std::stod(argv[2]);
    const double units = seconds / kUnitSeconds;
    if (!(units >= 1) || units != static_cast<double>(static_cast<std::uint64_t>(units))) {
      std::cerr << "kestrix-bench-source: --subpicture-every takes a multiple of 0.5 seconds\n";
      return 2;
    }
    in.subpictureUnits = static_cast<std::uint64_t>(units);
    arg = 3;
  } else if (argc != 9) {
    std::cerr << "usage: kestrix-bench-source [--subpicture-every SECONDS] VIDEO.h264 SECONDS AUDIO.eac3 SECONDS "
                 "AUDIO.dts SECONDS BYTES OUT.EVO\n";
    return 2;
  }
  for (LoopedStream* stream : {&in.video, &in.eac3, &in.dts}) {
    stream->bytes = readFile(argv[arg]);
    stream->bytesPerSecond = static_cast<double>(stream->bytes.size()) / std::stod(argv[arg + 1]);
    arg += 2;
  }
  const auto target = std::stoull(argv[arg]);
  // Shown for three quarters of the time to the stream's next one: 1.5 s of two.
  const double shownSeconds = 0.75 * kUnitSeconds * static_cast<double>(in.subpictureUnits);
  const auto shownTicks = static_cast<std::uint16_t>(std::min(65535.0, std::round(shownSeconds * 90000 / 1024)));
  for (std::uint32_t k = 0; k < 8; ++k) in.subpictures.push_back(makeSubpictureUnit(k, shownTicks));

  const std::string outPath = argv[arg + 1];
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot create " + outPath);
  std::vector<Bytes> scratch(3);
  std::uint64_t written = 0, subpictures = 0;
  for (std::uint64_t unit = 0; written < target; ++unit) {
    const Bytes bytes = buildUnit(in, unit, scratch, subpictures);
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) throw std::runtime_error("write failed");
    written += bytes.size();
  }
  if (std::fclose(out) != 0) throw std::runtime_error("write failed");
  std::cout << outPath << ": " << written << " bytes, " << subpictures << " sub-pictures\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "kestrix-bench-source: " << e.what() << '\n';
    return 1;
  }
}
