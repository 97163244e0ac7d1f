#include "scan/pack_scanner.h"

#include <gtest/gtest.h>

#include "fixtures/headless_session.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "model/boxes.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

struct PackScannerTest : ::testing::Test, HeadlessSession {
  ScratchDir dir;

  void scan(const Bytes& bytes, PassMode mode = PassMode::Scan) {
    state.source.open(dir.write("source.EVO", bytes));
    state.selection = takeSelection(window);
    runPass(mode, ctx);
    state.source.close();
  }

  // Demux mode with the given boxes checked and an output open for each.
  Bytes demuxInto(const Bytes& bytes, int box, int output) {
    window.setBoxChecked(box, true);
    state.selection = takeSelection(window);
    state.outputs[static_cast<std::size_t>(output)] = std::make_unique<OutputFile>();
    state.outputs[static_cast<std::size_t>(output)]->create(dir.at("out"));
    scan(bytes, PassMode::Demux);
    state.closeOutputs();
    return readBytes(dir.at("out"));
  }
};

TEST_F(PackScannerTest, IdentifiesEachStreamKindIntoItsSlot) {
  const struct {
    Bytes packet;
    const char* found;
    const std::int32_t* table;
    int slot;
    int id;
  } cases[] = {
      {pesPacket(0xE1, {.pts = 1, .dts = 1}, {1, 2}), "MPEG-2 video stream 1 found!", state.videoIds.data(), 1, 0xE1},
      {pesPacket(0xE2, {.pts = 1, .dts = 1}, {1, 2}), "H.264 video stream 0 found!", state.videoIds.data(), 0, 0xE2},
      {pesPacket(0xFD, {.pts = 1, .dts = 1, .streamIdExtension = 0x56}, {1, 2}), "VC-1 video stream 1 found!",
       state.videoIds.data(), 1, 0x56},
      {pesPacket(0xBD, {.pts = 1}, {0x85, 1, 0, 1, 9}), "DD audio stream 5 found!", state.audioIds.data(), 5, 0x85},
      {pesPacket(0xBD, {.pts = 1}, {0x8A, 1, 0, 1, 9}), "DTS HD audio stream 2 found!", state.audioIds.data(), 2, 0x8A},
      {pesPacket(0xBD, {.pts = 1}, {0xCB, 1, 0, 1, 9}), "DD+ audio stream 11 found!", state.audioIds.data(), 11, 0xCB},
      {pesPacket(0xBD, {.pts = 1}, {0xA6, 1, 0, 1, 0, 0, 0, 9}), "LPCM audio stream 6 found!", state.audioIds.data(), 6,
       0xA6},
      {pesPacket(0xBD, {.pts = 1}, {0xB3, 1, 0, 1, 0, 9}), "MLP audio stream 3 found!", state.audioIds.data(), 3, 0xB3},
      {pesPacket(0xBD, {.pts = 1}, {0x21, 9}), "Subpicture stream 1 found!", state.subpictureIds.data(), 1, 0x21},
      {pesPacket(0xBD, {.pts = 1}, {0x35, 9}), "Subpicture stream 21 found!", state.subpictureIds.data(), 21, 0x35},
      {pesPacket(0xBD, {.pts = 1}, {0x6F, 9}), "Extended subpicture stream 15 found!", state.subpictureIds.data(), 15,
       0x6F},
  };
  window.setOption(OptionBox::Details, false);
  for (const auto& c : cases) {
    window.lines.clear();
    scan(packsOf({c.packet}));
    EXPECT_EQ(window.lines, std::vector<std::string>{c.found});
    EXPECT_EQ(c.table[c.slot], c.id) << c.found;
  }
}

TEST_F(PackScannerTest, AFirstClaimKeepsItsSlotButSharesItsOutput) {
  // AC-3 0x80 and E-AC-3 0xC0 both map to audio slot 0.
  const Bytes source = packsOf(
      {pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1, 'a', 'b'}), pesPacket(0xBD, {.pts = 2}, {0xC0, 1, 0, 1, 'c'})});
  window.setOption(OptionBox::Details, false);
  scan(source);
  EXPECT_EQ(window.lines, std::vector<std::string>{"DD audio stream 0 found!"});
  EXPECT_EQ(state.audioIds[0], 0x80);
  EXPECT_EQ(demuxInto(source, audioBox(0), audioOutput(0)), (Bytes{'a', 'b', 'c'}));
}

TEST_F(PackScannerTest, UnrecognisedSubStreamsFollowTheLastAudioType) {
  window.setOption(OptionBox::Details, false);
  // After LPCM, 0xA8 passes the LPCM test and lands in slot 8 unannounced.
  const Bytes lpcm = packsOf({pesPacket(0xBD, {.pts = 1}, {0xA0, 1, 0, 1, 0, 0, 0, 'x'}),
                              pesPacket(0xBD, {.pts = 2}, {0xA8, 1, 0, 1, 0, 0, 0, 'y'})});
  EXPECT_EQ(demuxInto(lpcm, audioBox(8), audioOutput(8)), Bytes{'y'});
  EXPECT_EQ(state.audioIds[8], -1);
  // After AC-3, 0x90 is passed over.
  const Bytes ac3 =
      packsOf({pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1, 'x'}), pesPacket(0xBD, {.pts = 2}, {0x90, 1, 0, 1, 'y'})});
  EXPECT_EQ(demuxInto(ac3, audioBox(0), audioOutput(0)), Bytes{'x'});
}

// MPEG audio's ids run from 0xC0 to 0xDF: each packet is read as a packet,
// so a start code inside its payload is no stream of its own.
TEST_F(PackScannerTest, MpegAudioPacketsAreReadAsPacketsOverTheWholeRange) {
  const Bytes payload = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x08, 0x81, 0x80, 0x05, 0x21, 0x00, 0x01, 0x00, 0x01};
  window.setOption(OptionBox::Details, false);
  scan(packsOf({pesPacket(0xC0, {.pts = 1}, payload), pesPacket(0xD0, {.pts = 1}, payload),
                pesPacket(0xDF, {.pts = 1}, payload)}));
  EXPECT_EQ(window.lines, std::vector<std::string>{});
  EXPECT_EQ(state.videoIds[0], -1);
  EXPECT_EQ(state.mpegAudioStreams, 1u << 0 | 1u << 0x10 | 1u << 0x1F);
}

TEST_F(PackScannerTest, HeadersAndPayloadSplitAcrossBlocksAreReadAsOne) {
  Bytes payload(5000);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t cut : {3u, 9u, 12u, 100u}) {  // inside the start code, the PTS, at the payload, in the payload
    Bytes source(kReadBufferSize - cut, 0xFF);   // bytes outside any packet are read past
    const Bytes packet = pesPacket(0xE0, {.pts = 0x1234, .dts = 0x1234}, payload);
    source.insert(source.end(), packet.begin(), packet.end());
    window.setBoxChecked(videoBox(0), false);
    EXPECT_EQ(demuxInto(source, videoBox(0), videoOutput(0)), payload) << "cut " << cut;
  }
}

TEST_F(PackScannerTest, SystemHeaderSummaryOnlyForAFileThatStartsWithOne) {
  const struct {
    Bytes start;
    std::size_t size;
    const char* line;
  } cases[] = {
      {joined({packHeader(), systemHeaderPacket(0, 1)}), kReadBufferSize,
       "It contains 1 video stream and 0 audio stream."},
      {joined({packHeader(), systemHeaderPacket(3, 2)}), kReadBufferSize,
       "It contains 2 video streams and 3 audio streams."},
      {joined({packHeader(), systemHeaderPacket(1, 1)}), kReadBufferSize - 1, nullptr},
      {joined({packHeader(), paddingPacket(20), systemHeaderPacket(1, 1)}), kReadBufferSize, nullptr},
  };
  for (const auto& c : cases) {
    window.lines.clear();
    Bytes source = c.start;
    source.resize(c.size, 0xFF);
    scan(source);
    EXPECT_EQ(window.lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

TEST_F(PackScannerTest, SubpictureRecordsCarryThePendingStamp) {
  // Slot 1 (unchecked) has a PTS; the next slot 0 packet has none of its own
  // and takes the pending stamp. A PTS of 0 is a stamp like any other.
  const Bytes source =
      packsOf({pesPacket(0xBD, {.pts = 0x01020304}, {0x20, 'a'}), pesPacket(0xBD, {.pts = 0x0A0B0C0D}, {0x21, 'b'}),
               pesPacket(0xBD, {}, {0x20, 'c'}), pesPacket(0xBD, {.pts = 0}, {0x20, 'd'})});
  const Bytes expected = {'S', 'P', 4, 3, 2,   1,   0,   0, 0, 0, 'a', 'S', 'P', 0x0D, 0x0C, 0x0B, 0x0A,
                          0,   0,   0, 0, 'c', 'S', 'P', 0, 0, 0, 0,   0,   0,   0,    0,    'd'};
  EXPECT_EQ(demuxInto(source, subpictureBox(0), subpictureOutput(0)), expected);
}

// 0x21 and 0x61 are two streams: the later one takes the highest free slot
// with a box, in every pass alike.
TEST_F(PackScannerTest, SubpicturesOfBothKindsWithOneNumberKeepTheirOwnSlots) {
  const Bytes source = packsOf({pesPacket(0xBD, {.pts = 1}, {0x21, 'a'}), pesPacket(0xBD, {.pts = 2}, {0x61, 'x'}),
                                pesPacket(0xBD, {}, {0x21, 'b'}), pesPacket(0xBD, {}, {0x61, 'y'})});
  EXPECT_EQ(demuxInto(source, subpictureBox(15), subpictureOutput(15)),
            (Bytes{'S', 'P', 2, 0, 0, 0, 0, 0, 0, 0, 'x', 'y'}));
  EXPECT_EQ(state.subpictureIds[1], 0x21);
  EXPECT_EQ(state.subpictureIds[15], 0x61);
  EXPECT_EQ(demuxInto(source, subpictureBox(1), subpictureOutput(1)),
            (Bytes{'S', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}));
}

TEST_F(PackScannerTest, MalformedLengthsNeverYieldABadRun) {
  // PES_packet_length 0 and 1 with a header that needs more; a PS1 packet
  // whose P-STD extension ends the header (its payload is passed over).
  Bytes lengthZero = pesPacket(0xE0, {.pts = 1}, {});
  lengthZero[4] = lengthZero[5] = 0;
  const Bytes source =
      joined({lengthZero, Bytes{0, 0, 1, 0xE0, 0, 1, 0x81, 0, 0},
              pesPacket(0xBD, {.pstd = 0x4000}, {0x80, 1, 0, 1, 'z'}), pesPacket(0xE0, {.pts = 1, .dts = 1}, {'v'})});
  EXPECT_EQ(demuxInto(source, videoBox(0), videoOutput(0)), Bytes{'v'});
  EXPECT_EQ(state.audioIds[0], -1);
}

TEST_F(PackScannerTest, CancelStopsAtTheNextBlockAndZeroesTheFrameCounts) {
  Bytes source = packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0})});
  source.resize(12 * 1048576, 0xFF);
  state.frameCounts = {5, 6};
  window.onProcessEvents = [&] { state.cancelRequested = true; };
  state.source.open(dir.write("source.EVO", source));
  runPass(PassMode::Scan, ctx);
  EXPECT_EQ(state.source.position(), 4 * 1048576);
  EXPECT_EQ(window.panels[1].rfind("4/12 Mbytes, Remaining time: ", 0), 0u) << window.panels[1];
  EXPECT_TRUE(state.cancelRequested);
  EXPECT_EQ(state.frameCounts, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_FALSE(window.buttonEnabled(Button::Cancel));
  EXPECT_FALSE(state.askBeforeCancel);
}

TEST_F(PackScannerTest, FastCheckStopsAfterTheBlockThatPasses300MillionBytes) {
  const std::string path = dir.at("big.EVO");
  std::filesystem::resize_file(dir.write("big.EVO", {}), 300154880 + 2048);  // sparse
  state.source.open(path);
  runPass(PassMode::Scan, ctx);
  EXPECT_EQ(state.source.position(), 300154880);
  EXPECT_TRUE(state.cancelRequested);
  EXPECT_EQ(window.repaints, 4);  // every 64 MiB

  // Demux mode reads to the end.
  state.source.open(path);
  runPass(PassMode::Demux, ctx);
  EXPECT_EQ(state.source.position(), 300154880 + 2048);
  EXPECT_FALSE(state.cancelRequested);
  EXPECT_TRUE(state.askBeforeCancel);

  // A file that ends inside the block that passes the limit is read to its
  // end and still counts as stopped.
  std::filesystem::resize_file(path, 300000001);
  state.source.open(path);
  runPass(PassMode::Scan, ctx);
  EXPECT_EQ(state.source.position(), 300000001);
  EXPECT_TRUE(state.cancelRequested);
}

// A fast check that stops a large file would count only the frames of its
// first 300 MB: it keeps no counts, also when it reads to the end after all
// (here because the check is turned off during the scan).
TEST_F(PackScannerTest, AFastCheckOfALargeFileKeepsNoFrameCounts) {
  const std::string path =
      dir.write("big.EVO", packsOf({pesPacket(0xE0, {.pts = 1, .dts = 1}, {0, 0, 1, 0, 7, 0, 0, 1, 0})}));
  const std::int64_t size = 300154880 + 2048;
  std::filesystem::resize_file(path, size);  // sparse
  const struct {
    bool fastCheck;
    bool turnedOffDuringTheScan;
    std::int64_t endPosition;
    std::int32_t frames;
  } cases[] = {
      {true, false, 300154880, 0},
      {true, true, size, 0},
      {false, false, size, 2},
  };
  for (const auto& c : cases) {
    window.setOption(OptionBox::FastCheck, c.fastCheck);
    window.onProcessEvents = [&] {
      if (c.turnedOffDuringTheScan) window.setOption(OptionBox::FastCheck, false);
    };
    state.frameCounts = {};
    state.source.open(path);
    state.selection = takeSelection(window);
    runPass(PassMode::Scan, ctx);
    EXPECT_EQ(state.source.position(), c.endPosition) << c.fastCheck << c.turnedOffDuringTheScan;
    EXPECT_EQ(state.frameCounts[0], c.frames) << c.fastCheck << c.turnedOffDuringTheScan;
  }
}

TEST_F(PackScannerTest, ScrambledPacketsAreKeptButWarnedAboutOncePerScan) {
  Bytes scrambled = pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1, 'x'});
  scrambled[6] = 0x81 | 0x10;  // PES_scrambling_control 01
  const Bytes source = packsOf({scrambled, scrambled});
  window.setOption(OptionBox::Details, false);
  scan(source);
  EXPECT_EQ(window.lines, (std::vector<std::string>{kScrambledWarning, "DD audio stream 0 found!"}));
  window.lines.clear();
  EXPECT_EQ(demuxInto(source, audioBox(0), audioOutput(0)), (Bytes{'x', 'x'}));
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(PackScannerTest, ScrambledWarningNeedsARealPackAndThePesMarkerBits) {
  Bytes packet = pesPacket(0xBD, {.pts = 1}, {0x80, 1, 0, 1, 'x'});
  packet[6] = 0xB1;  // '10', PES_scrambling_control 11, original
  Bytes noMarker = packet;
  noMarker[6] = 0x31;  // '00' where a PES header has '10'
  Bytes mpeg1Pack = packHeader();
  mpeg1Pack[4] = 0x21;  // '0010': an MPEG-1 pack header
  Bytes noMuxRateMarkers = packHeader();
  noMuxRateMarkers[12] = 0xC0;
  // The pack header begins `before` bytes ahead of the end of the first 256 KiB block.
  const auto acrossBlocks = [&](std::size_t before, const Bytes& header) {
    return joined({Bytes(kReadBufferSize - before, 0xFF), header, packet});
  };
  const Bytes randomLike = {0x5E, 0x00, 0x17, 0x8C, 0x3A, 0xF1};
  const struct {
    const char* what;
    Bytes source;
    bool warned;
  } cases[] = {
      {"in a pack", joined({packHeader(), packet}), true},
      {"after a system header", joined({packHeader(), systemHeaderPacket(1, 1), packet}), true},
      {"no pack header before it", joined({randomLike, packet}), false},
      {"flags byte without '10'", joined({packHeader(), noMarker}), false},
      {"MPEG-1 pack header", joined({mpeg1Pack, packet}), false},
      {"pack header without its mux_rate markers", joined({noMuxRateMarkers, packet}), false},
      {"pack header across the block end", acrossBlocks(7, packHeader()), true},
      {"start code ends the block", acrossBlocks(4, packHeader()), true},
      {"across the block end, markers broken in the next", acrossBlocks(7, noMuxRateMarkers), false},
      {"a broken pack header after a good one", joined({packHeader(), paddingPacket(20), noMuxRateMarkers, packet}),
       false},
  };
  window.setOption(OptionBox::Details, false);
  for (const auto& c : cases) {
    const std::vector<std::string> expected =
        c.warned ? std::vector<std::string>{kScrambledWarning, "DD audio stream 0 found!"}
                 : std::vector<std::string>{"DD audio stream 0 found!"};
    for (const auto pass : {runPass, runPassByteByByte}) {
      window.lines.clear();
      state.source.open(dir.write("source.EVO", c.source));
      state.selection = takeSelection(window);
      pass(PassMode::Scan, ctx);
      state.source.close();
      EXPECT_EQ(window.lines, expected) << c.what << (pass == runPass ? "" : ", byte by byte");
    }
  }
}

TEST_F(PackScannerTest, FirstPtsLinesFollowTheFoundLines) {
  const Bytes source =
      packsOf({pesPacket(0xE0, {.pts = 0x00ABCDEF, .dts = 0x00ABCDEF}, {1}),
               pesPacket(0xBD, {.pts = 0x1234}, {0x80, 1, 0, 1, 9}),
               pesPacket(0xBD, {.pts = 0x5678}, {0x80, 1, 0, 1, 9}), pesPacket(0xBD, {.pts = 0x99}, {0x22, 1})});
  window.setOption(OptionBox::CountFrames, false);
  scan(source);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"MPEG-2 video stream 0 found!", "   First PTS = 00ABCDEF",
                                                    "DD audio stream 0 found!", "   First PTS = 00001234",
                                                    "Subpicture stream 2 found!", "   First PTS = 00000099"}));
}

// The options a pass reads are the run's taken selection: unticking
// "Detailed info" and "Count frames" while it runs changes nothing of it.
TEST_F(PackScannerTest, OptionsUntickedDuringAPassHoldForAllOfIt) {
  Bytes source(4 * 1048576, 0xFF);  // the window's events run once these are read
  // Two picture headers: 00 00 01 00, temporal_reference 0, picture_coding_type 1 (I).
  const Bytes pictures = {0, 0, 1, 0, 0x00, 0x08, 0, 0, 1, 0, 0x00, 0x08};
  const Bytes video = packsOf({pesPacket(0xE0, {.pts = 0xABCD, .dts = 0xABCD}, pictures)});
  source.insert(source.end(), video.begin(), video.end());
  window.onProcessEvents = [&] {
    window.setOption(OptionBox::Details, false);
    window.setOption(OptionBox::CountFrames, false);
  };
  scan(source);
  EXPECT_EQ(window.lines, (std::vector<std::string>{"MPEG-2 video stream 0 found!", "   First PTS = 0000ABCD"}));
  EXPECT_EQ(state.frameCounts[0], 2);
}

// An H.264 stream often opens with a packet stamped by a PTS alone.
TEST_F(PackScannerTest, FirstVideoPtsIsTheStreamsFirstStamp) {
  window.setOption(OptionBox::CountFrames, false);
  scan(packsOf({pesPacket(0xE2, {.pts = 0x30000}, {1}), pesPacket(0xE2, {.pts = 0x33000, .dts = 0x31000}, {1})}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"H.264 video stream 0 found!", "   First PTS = 00030000"}));
}

}  // namespace
}  // namespace kx::test
