// Sources from damaged discs and half-finished copies, and files that are no
// program stream at all: Read EVO, Demux and Rebuild each finish normally,
// find what is there and write exactly what the scanner's rules give.
#include <climits>
#include <functional>

#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

using fixtures::MuxedPacket;

const MuxedSource& media() {
  static const MuxedSource m(200000, 40000);
  return m;
}

// What was done to the source: cut at a byte, or one packet's
// PES_packet_length overwritten.
struct Damage {
  std::size_t cut = SIZE_MAX;
  const MuxedPacket* packet = nullptr;
  std::uint16_t length = 0;
};

// The bytes a demux of `track` gives. A length too small for the packet's
// header leaves the packet without payload; a length reaching past the packet
// makes everything up to its new end payload, the packets whose start codes
// lie in it included.
Bytes expectedTrack(const Bytes& file, std::size_t track, const Damage& d, const MuxedSource& from = media()) {
  Bytes out;
  std::size_t swallowedTo = 0;
  for (const auto& p : from.packets) {
    if (&p == d.packet) {
      const std::size_t end = p.packet + 6 + d.length;
      if (end > p.payload) {
        swallowedTo = end;
        if (p.track == track)
          out.insert(out.end(), file.begin() + static_cast<long>(p.payload), file.begin() + static_cast<long>(end));
      }
      continue;
    }
    if (p.packet < swallowedTo || p.track != track) continue;
    const std::size_t to = std::min(p.payload + p.size, d.cut);
    if (p.payload < to)
      out.insert(out.end(), file.begin() + static_cast<long>(p.payload), file.begin() + static_cast<long>(to));
  }
  return out;
}

// The n-th packet of a track.
const MuxedPacket& packetOf(std::size_t track, std::size_t n) {
  for (const auto& p : media().packets)
    if (p.track == track && n-- == 0) return p;
  throw std::logic_error("no such packet");
}

// A video packet that a length of 65535 makes end inside a later packet,
// past its start code: the walk after it then meets no cut start code, which
// the expected bytes above take for granted. (Packets start 14 bytes into
// their pack, so the new end falls on the fifth byte of a later packet.)
const MuxedPacket& longPacket() {
  for (std::size_t n = 20;; ++n) {
    const MuxedPacket& p = packetOf(0, n);
    const std::size_t end = p.packet + 6 + 65535;
    for (const auto& q : media().packets)
      if (q.packet + 4 <= end && end < q.payload + q.size) return p;
  }
}

Bytes withLength(const MuxedPacket& p, std::uint16_t length) {
  Bytes b = media().bytes;
  b[p.packet + 4] = static_cast<std::uint8_t>(length >> 8);
  b[p.packet + 5] = static_cast<std::uint8_t>(length);
  return b;
}

Bytes text(std::size_t size) {
  const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\r\n";
  Bytes out;
  while (out.size() < size) out.insert(out.end(), line.begin(), line.end());
  return out;
}

struct Case {
  const char* what;
  Bytes source;
  Damage damage;  // with packet == nullptr and no cut: no program stream
  bool streams;   // the muxed streams are there to find
  Bytes rebuilt;  // the whole source, or nothing
};

std::vector<Case> cases() {
  const Bytes& whole = media().bytes;
  const MuxedPacket& video = packetOf(0, 20);
  const MuxedPacket& audio = packetOf(1, 10);
  const MuxedPacket& longVideo = longPacket();
  const std::size_t midPack = video.payload + 100, midHeader = audio.packet + 7;
  const auto cutAt = [&](std::size_t at) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(at)); };
  return {
      {"an empty file", {}, {}, false, {}},
      {"random bytes", noiseWithoutStartCodes(300000, 5), {}, false, {}},
      {"a text file", text(100000), {}, false, {}},
      {"a file cut in the middle of a pack", cutAt(midPack), {.cut = midPack}, true, cutAt(midPack)},
      {"a file cut in a PES header", cutAt(midHeader), {.cut = midHeader}, true, cutAt(midHeader)},
      {"PES_packet_length 0", withLength(video, 0), {.packet = &video, .length = 0}, true, withLength(video, 0)},
      {"PES_packet_length 1", withLength(video, 1), {.packet = &video, .length = 1}, true, withLength(video, 1)},
      {"PES_packet_length 65535",
       withLength(longVideo, 65535),
       {.packet = &longVideo, .length = 65535},
       true,
       withLength(longVideo, 65535)},
  };
}

TEST(DamagedSource, EveryRunFinishesAndWritesWhatTheRulesGive) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.what);
    const Watchdog watchdog(c.what, std::chrono::seconds(30));
    ScratchDir dir;
    Session s;
    const std::string source = dir.write("case.EVO", c.source);
    fs::create_directories(dir.at("out"));
    s.chooseSource(source);
    s.window.setEditText(Edit::Workdir, dir.at("out"));

    ASSERT_EQ(errorOf([&] { runReadEvo(s.ctx); }), "");
    ASSERT_EQ(errorOf([&] { runDemux(s.ctx); }), "");
    ASSERT_EQ(errorOf([&] { runRebuild(s.ctx); }), "");

    std::vector<std::string> found = s.foundLines();
    std::sort(found.begin(), found.end());
    std::vector<std::string> outputs{"case.rebuilt.EVO"};
    if (c.streams) {
      EXPECT_EQ(found, (std::vector<std::string>{"DD audio stream 0 found!", "MPEG-2 video stream 0 found!"}));
      EXPECT_EQ(readBytes(dir.at("out/case") + kVideoOutput), expectedTrack(c.source, 0, c.damage));
      EXPECT_EQ(readBytes(dir.at("out/case") + kAudioOutput), expectedTrack(c.source, 1, c.damage));
      outputs = {std::string("case") + kAudioOutput, std::string("case") + kVideoOutput, "case.rebuilt.EVO"};
    } else {
      EXPECT_TRUE(found.empty());
    }
    EXPECT_EQ(dir.names("out"), outputs);
    EXPECT_TRUE(readBytes(dir.at("out/case.rebuilt.EVO")) == c.rebuilt);
    EXPECT_EQ(readBytes(source), c.source);
    EXPECT_EQ(s.window.lines.back(), "");
    EXPECT_EQ(s.window.lines.end()[-2], "Done.");
  }
}

// A copy that someone cuts short while a run reads it: the run ends at the
// new end of the file with "Done." and the outputs hold what was there.
TEST(DamagedSource, ASourceCutShortWhileItIsReadEndsTheRunWithWhatIsThere) {
  const MuxedSource big(10 * 1048576, 2 * 1048576);
  constexpr std::size_t kLeft = 6 * 1048576;
  const Damage cut{.cut = kLeft};
  const struct {
    const char* name;
    void (*click)(RunContext);
  } runs[] = {{"Read EVO", runReadEvo}, {"Demux", runDemux}, {"Rebuild", runRebuild}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const Watchdog watchdog(std::string(run.name) + " over a shrinking source", std::chrono::seconds(30));
    ScratchDir dir;
    Session s;
    const std::string source = dir.write("case.EVO", big.bytes);
    fs::create_directories(dir.at("out"));
    s.chooseSource(source);
    s.window.setEditText(Edit::Workdir, dir.at("out"));
    for (int box : {videoBox(0), audioBox(0)}) {  // as a Read EVO leaves them
      s.window.setBoxEnabled(box, true);
      s.window.setBoxChecked(box, true);
      s.window.setBoxCaption(box, box == videoBox(0) ? "MPEG-2.stream.0" : "DD.stream.00");
    }
    s.window.onProcessEvents = [&] { fs::resize_file(source, kLeft); };  // at the first 4 MiB

    ASSERT_EQ(errorOf([&] { run.click(s.ctx); }), "");

    EXPECT_EQ(s.window.lines.end()[-2], "Done.");
    if (run.click == runReadEvo) {
      EXPECT_EQ(s.foundLines(), (std::vector<std::string>{"MPEG-2 video stream 0 found!", "DD audio stream 0 found!"}));
    } else if (run.click == runDemux) {
      EXPECT_TRUE(readBytes(dir.at("out/case") + kVideoOutput) == expectedTrack(big.bytes, 0, cut, big));
      EXPECT_TRUE(readBytes(dir.at("out/case") + kAudioOutput) == expectedTrack(big.bytes, 1, cut, big));
    } else {
      EXPECT_TRUE(readBytes(dir.at("out/case.rebuilt.EVO")) == Bytes(big.bytes.begin(), big.bytes.begin() + kLeft));
    }
  }
}

}  // namespace
}  // namespace kx::test
