/*
 * Checks the lines reportEac3 logs for AC-3 and E-AC-3 headers, first on hand-assembled bytes and
 * then on ffmpeg's encoder output. ac3Lines runs the report over a payload set between guard bytes
 * and returns what was logged, so a test is a comparison of line lists. The cases pin down the
 * search as well as the decoding: a header with usable rates ends it, one without is logged and
 * the search goes on, and an incomplete one logs nothing.
 */
#include "reports/ac3_info.h"

#include <gtest/gtest.h>

#include "capture_log.h"
#include "media_tools.h"

namespace kx {
namespace {

using test::Bytes;
using test::concat;
using test::joined;
using test::Lines;

// A leading 0x0B would pair with a payload that starts with 0x77.
const Bytes kGuard = {0x00, 0x0B};

// The stream number only appears in the text; its default is the 3 that the expected lines below
// name. The lambda captures it because linesOf hands over just the run and the log.
Lines ac3Lines(const Bytes& payload, std::int32_t stream = 3) {
  return test::linesOf(kGuard, payload,
                       [stream](std::span<const std::uint8_t> run, LogSink& log) { reportEac3(run, stream, log); });
}

// Sync word 0B 77, then H1..H5.
// AC-3:   H1 H2 crc1 | H3 fscod(2) frmsizecod(6) | H4 bsid(5) bsmod(3) | H5 acmod(3) ...
// E-AC-3: H1 strmtyp(2) substreamid(3) frmsiz(10..8) | H2 frmsiz(7..0)
//         | H3 fscod(2) numblkscod(2) acmod(3) lfeon(1) | H4 bsid(5) ... | H5 ...
const Bytes kAc3_448k_48k_32 = {0x0B, 0x77, 0x12, 0x34, 0x1E, 0x40, 0xE0};  // frmsizecod 30, bsid 8, acmod 7
// H1 and H2 give frmsiz 0x4FF = 1279, so the frame is (1279 + 1) * 2 = 2560 bytes. H3 = 00 11 111
// 1 means 48 kHz, six blocks, 3/2 and lfe. Six blocks are 1536 samples, so the bit rate is 2560 *
// 8 * 48000 / 1536 = 640000.
const Bytes kEac3_640k_51 = {0x0B, 0x77, 0x04, 0xFF, 0x3F, 0x87, 0x00};     // frmsiz 1279, 3/2+lfe, bsid 16

// H3 = 0x1E holds fscod 0, 48 kHz, and frmsizecod 30. Two neighbouring codes share a bit rate, so
// the index is 30 / 2 = 15, which is 448 kbit/s. Lines are compared whole, so the uneven blanks
// around "=" are part of the expected text.
const Lines kAc3_448kLines = {"   Stream 3 is Dolby Digital", "   bitrate = 448000, sampling rate = 48000",
                              "   mode = 3/2, bsid = 8, bsmod =0"};
const Lines kEac3_640kLines = {"   Stream 3 is Dolby Digital Plus",
                               "   frame size = 2560, number of blocks per frame = 6",
                               "   bitrate = 640000, sampling rate = 48000", "   mode = 3/2, bsid = 16, lfe on =1"};

TEST(reportEac3, DecodesTheFirstHeaderOfEachKind) {
  // The bsid picks the layout: 8, 10 and 17 are read as Dolby Digital, 11 and 16 as Dolby Digital
  // Plus. In the first case the 0x55 moves the sync word off the start of the run, and the second
  // frame must add no lines.
  const struct {
    const char* name;
    Bytes payload;
    Lines lines;
  } cases[] = {
      {"AC-3 bsid 8, further frames ignored", joined({{0x55}, kAc3_448k_48k_32, kAc3_448k_48k_32}), kAc3_448kLines},
      {"E-AC-3 bsid 16 5.1 640k", kEac3_640k_51, kEac3_640kLines},
      {"bsid 10 is Dolby Digital",  // 44.1 kHz, frmsizecod 20, bsmod 5, acmod 2
       {0x0B, 0x77, 0x00, 0x00, 0x54, 0x55, 0x40},
       {"   Stream 3 is Dolby Digital", "   bitrate = 192000, sampling rate = 44100",
        "   mode = 2/0, bsid = 10, bsmod =5"}},
      {"bsid 17 is Dolby Digital",  // 32 kHz, frmsizecod 0, bsmod 7, acmod 0
       {0x0B, 0x77, 0x00, 0x00, 0x80, 0x8F, 0x00},
       {"   Stream 3 is Dolby Digital", "   bitrate = 32000, sampling rate = 32000",
        "   mode = 1+1, bsid = 17, bsmod =7"}},
      {"bsid 11 is Dolby Digital Plus",  // frmsiz 127, 32 kHz, 2 blocks, acmod 2, no lfe
       {0x0B, 0x77, 0x00, 0x7F, 0x94, 0x58, 0x00},
       {"   Stream 3 is Dolby Digital Plus", "   frame size = 256, number of blocks per frame = 2",
        "   bitrate = 192000, sampling rate = 32000", "   mode = 2/0, bsid = 11, lfe on =0"}},
      {"E-AC-3 with one block per frame",  // frmsiz 255, 48 kHz, numblkscod 0, acmod 1
       {0x0B, 0x77, 0x00, 0xFF, 0x02, 0x80, 0x00},
       {"   Stream 3 is Dolby Digital Plus", "   frame size = 512, number of blocks per frame = 1",
        "   bitrate = 768000, sampling rate = 48000", "   mode = 1/0, bsid = 16, lfe on =0"}},
      {"AC-3 crc1 holding a sync word",  // decoded from the five bytes after the first sync word
       {0x0B, 0x77, 0x0B, 0x77, 0x1E, 0x40, 0xE0, 0x00},
       kAc3_448kLines},
      {"E-AC-3 frmsiz holding a sync word",  // frmsiz 0x377
       {0x0B, 0x77, 0x0B, 0x77, 0x3F, 0x87, 0x00},
       {"   Stream 3 is Dolby Digital Plus", "   frame size = 1776, number of blocks per frame = 6",
        "   bitrate = 444000, sampling rate = 48000", "   mode = 3/2, bsid = 16, lfe on =1"}},
  };
  // In the last two cases the bytes after the sync word are 0B 77 again. They must be taken as H1
  // and H2 and not restart the header: as frmsiz they give 0x377 = 887, hence a frame size of (887
  // + 1) * 2 = 1776.
  for (const auto& c : cases) EXPECT_EQ(ac3Lines(c.payload), c.lines) << c.name;
}

TEST(reportEac3, ReportsInvalidHeadersAndSearchesOn) {
  // A sampling rate or bit rate of 0 marks a header as invalid: its lines are still written, and
  // the search goes on to the valid header behind it. AC-3 looks up its two rates separately, so
  // fscod 3 leaves 448000 standing. The AC-3 table has 19 bit rates, indexes 0 to 18, so
  // frmsizecod 38, index 19, is the first one past it.
  const struct {
    const char* name;
    Bytes payload;
    Lines lines;
  } cases[] = {
      {"AC-3 fscod 3, then a valid header",  // H3 = 11 011110
       joined({{0x0B, 0x77, 0x00, 0x00, 0xDE, 0x40, 0xE0}, kAc3_448k_48k_32}),
       concat({{"   Stream 3 is Dolby Digital", "   bitrate = 448000, sampling rate = 0",
                "   mode = 3/2, bsid = 8, bsmod =0"},
               kAc3_448kLines})},
      {"E-AC-3 fscod 3, then a valid header",  // H3 = 11 10 001 1: fscod2 in the numblkscod bits
       joined({{0x0B, 0x77, 0x00, 0xFF, 0xE3, 0x80, 0x00}, kEac3_640k_51}),
       concat({{"   Stream 3 is Dolby Digital Plus", "   frame size = 512, number of blocks per frame = 3",
                "   bitrate = 0, sampling rate = 0", "   mode = 1/0, bsid = 16, lfe on =1"},
               kEac3_640kLines})},
      {"AC-3 bit-rate index 19 and 31, then a valid header",  // frmsizecod 38 and 63
       joined(
           {{0x0B, 0x77, 0x00, 0x00, 0x26, 0x40, 0x40}, {0x0B, 0x77, 0x00, 0x00, 0x3F, 0x40, 0x40}, kAc3_448k_48k_32}),
       concat({{"   Stream 3 is Dolby Digital", "   bitrate = 0, sampling rate = 48000",
                "   mode = 2/0, bsid = 8, bsmod =0", "   Stream 3 is Dolby Digital",
                "   bitrate = 0, sampling rate = 48000", "   mode = 2/0, bsid = 8, bsmod =0"},
               kAc3_448kLines})},
      {"a sync word right after H5 of an invalid header",  // H5 = 0B
       joined({{0x0B, 0x77, 0x00, 0x00, 0xDE, 0x40, 0x0B}, {0x77, 0x12, 0x34, 0x1E, 0x40, 0xE0}}),
       concat({{"   Stream 3 is Dolby Digital", "   bitrate = 448000, sampling rate = 0",
                "   mode = 1+1, bsid = 8, bsmod =0"},
               kAc3_448kLines})},
  };
  // In the last case one 0B serves twice: as H5 it gives acmod 0, printed as 1+1, and with the 77
  // behind it it forms the next sync word. The search therefore has to resume with H5 still in
  // view, or the valid header is lost.
  for (const auto& c : cases) EXPECT_EQ(ac3Lines(c.payload), c.lines) << c.name;
}

TEST(reportEac3, WritesNothingWithoutACompleteHeader) {
  // A sync word needs all five bytes after it before a line is written. The cut header has four,
  // and the 00 of the guard behind the run would pass for the fifth if the report read too far.
  const struct {
    const char* name;
    Bytes payload;
  } cases[] = {
      {"empty", {}},
      {"no sync word", {0x0B, 0x00, 0x77, 0x77, 0x0B}},
      {"starts with 77 after a 0B outside the run", {0x77, 0x12, 0x34, 0x1E, 0x40, 0xE0, 0x00}},
      {"header cut by the end of the run", {0x0B, 0x77, 0x12, 0x34, 0x1E, 0x40}},
  };
  for (const auto& c : cases) EXPECT_EQ(ac3Lines(c.payload), Lines{}) << c.name;

  test::CaptureLog log;
  // The span is empty but points at a complete valid header, so a report that looked at the memory
  // before the length would log three lines.
  reportEac3(std::span(kAc3_448k_48k_32).first(0), 0, log);
  EXPECT_EQ(log.lines, Lines{});
}

TEST(reportEac3, PrintsTheStreamNumberUnchanged) {
  // Both kinds of header are tried, with a number of two digits and with zero, to show that the
  // number is printed in decimal without an offset.
  EXPECT_EQ(ac3Lines(kEac3_640k_51, 15).front(), "   Stream 15 is Dolby Digital Plus");
  EXPECT_EQ(ac3Lines(kAc3_448k_48k_32, 0).front(), "   Stream 0 is Dolby Digital");
}

// The first frames of ffmpeg's own encoders at known settings.
TEST(reportEac3, DescribesFfmpegEncoderOutput) {
  // GTEST_SKIP leaves the test at once, so it has to come before anything that runs the encoder.
  if (!fixtures::haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const struct {
    const char* codec;
    const char* layout;
    int sampleRate;
    const char* bitRate;
    Lines lines;
  } cases[] = {
      {"eac3",
       "5.1",
       48000,
       "640k",
       {"   Stream 3 is Dolby Digital Plus", "   frame size = 2560, number of blocks per frame = 6",
        "   bitrate = 640000, sampling rate = 48000", "   mode = 3/2, bsid = 16, lfe on =1"}},
      {"eac3",
       "stereo",
       48000,
       "192k",
       {"   Stream 3 is Dolby Digital Plus", "   frame size = 768, number of blocks per frame = 6",
        "   bitrate = 192000, sampling rate = 48000", "   mode = 2/0, bsid = 16, lfe on =0"}},
      {"ac3",
       "stereo",
       44100,
       "192k",
       {"   Stream 3 is Dolby Digital", "   bitrate = 192000, sampling rate = 44100",
        "   mode = 2/0, bsid = 8, bsmod =0"}},
      {"ac3",
       "5.1",
       48000,
       "448k",
       {"   Stream 3 is Dolby Digital", "   bitrate = 448000, sampling rate = 48000",
        "   mode = 3/2, bsid = 8, bsmod =0"}},
  };
  // Filled in the order of cases, because the loop below uses one index for encodings, files and
  // cases. The running number in the output name keeps apart two cases with the same codec.
  std::vector<test::Encoding> encodings;
  for (const auto& c : cases)
    encodings.push_back(
        {std::string("anullsrc=channel_layout=") + c.layout + ":sample_rate=" + std::to_string(c.sampleRate),
         std::string("-t 0.1 -c:a ") + c.codec + " -b:a " + c.bitRate + " -f " + c.codec,
         "reports-" + std::to_string(encodings.size()) + "." + c.codec});
  const auto files = test::encode(encodings);
  for (std::size_t i = 0; i < encodings.size(); ++i)
    EXPECT_EQ(ac3Lines(test::firstChunk(files[i], 2010)), cases[i].lines) << encodings[i].options;
}

}  // namespace
}  // namespace kx
