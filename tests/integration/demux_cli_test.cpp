// `kestrix-cli demux` end to end: Read EVO, the box options, then Demux.
#include <gtest/gtest.h>

#include <fstream>

#include "demux_support.h"
#include "fixtures/ffmpeg_media.h"
#include "fixtures/ps_builder.h"

namespace kx::test {
namespace {

using namespace kx::fixtures;

// movie.EVO: VC-1 0x55 (larger than one write buffer), E-AC-3 0xC0, AC-3
// 0x81 and sub-picture 0x20.
struct DemuxCli : ::testing::Test {
  ScratchDir scratch;
  Bytes vc1 = noiseWithStartCodes(400000, 21), eac3 = noiseWithStartCodes(20000, 22),
        ac3 = noiseWithStartCodes(9000, 23), sub = noiseWithStartCodes(1500, 24);
  Bytes source;

  void SetUp() override {
    PsBuilder b;
    mux(b, {{Kind::Vc1Video, 0x55, vc1, {.dts = true}},
            {Kind::Eac3, 0xC0, eac3},
            {Kind::Ac3, 0x81, ac3},
            {Kind::Subpicture, 0x20, sub}});
    b.save(scratch.at("movie.EVO"));
    source = b.bytes();
    std::filesystem::create_directory(scratch.path / "out");
  }

  CliResult demux(std::vector<std::string> options, rlim_t fileSizeLimit = RLIM_INFINITY) {
    options.insert(options.begin(), {"demux", "movie.EVO"});
    return runCli(options, scratch.path.string(), {.fileSize = fileSizeLimit});
  }
};

TEST_F(DemuxCli, BoxAndOutputOptionsDecideTheFiles) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> files;  // in out/
  };
  const Case cases[] = {
      {{"--output-dir", "out"},
       {"movie.DD+.stream.00.mpa", "movie.DD.stream.01.mpa", "movie.Subpicture.00.sup", "movie.VC-1.stream.0.mpv"}},
      {{"--output-dir", "out/", "--only", "video0,audio01"}, {"movie.DD.stream.01.mpa", "movie.VC-1.stream.0.mpv"}},
      {{"--output-dir", "out", "--skip", "audio00,sub00"}, {"movie.DD.stream.01.mpa", "movie.VC-1.stream.0.mpv"}},
      {{"--output-dir", "out", "--only", "video0,video3"}, {"movie.VC-1.stream.0.mpv"}},  // no output for video3
      {{"--output-dir", "out", "--video-ext", "vc1", "--audio-ext", "", "--sub-ext", "sup2"},
       {"movie.DD+.stream.00.", "movie.DD.stream.01.", "movie.Subpicture.00.sup2", "movie.VC-1.stream.0.vc1"}},
  };
  for (const auto& c : cases) {
    const std::string label = ::testing::PrintToString(c.options);
    const CliResult result = demux(c.options);
    ASSERT_EQ(result.status, 0) << label << result.err;
    EXPECT_EQ(scratch.names("out"), c.files) << label;
    for (const auto& name : c.files)
      EXPECT_NE(result.out.find("Creating out/" + name + "\n"), std::string::npos) << label << name;
    if (c.files.back() == "movie.VC-1.stream.0.mpv") {
      EXPECT_TRUE(readBytes(scratch.at("out/movie.VC-1.stream.0.mpv")) == vc1) << label;
    }
    std::filesystem::remove_all(scratch.path / "out");
    std::filesystem::create_directory(scratch.path / "out");
  }
}

TEST_F(DemuxCli, WithoutAnOutputFolderTheFilesGoToTheCurrentFolder) {
  const CliResult result = demux({"--only", "audio00"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"movie.DD+.stream.00.mpa", "movie.EVO", "out"}));
  EXPECT_TRUE(readBytes(scratch.at("movie.DD+.stream.00.mpa")) == eac3);
  // No video box checked: the log ends with "Done." and its empty line.
  const std::string tail = "\nCreating movie.DD+.stream.00.mpa\nDone.\n\n";
  EXPECT_TRUE(result.out.ends_with(tail)) << result.out;
}

TEST_F(DemuxCli, FailuresExitWithTheReasonAndLeaveTheSourceAlone) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string error;  // standard error, whole
  };
  const Case cases[] = {
      {{"--only", "audio99"},
       2,
       "kestrix-cli: unknown box name 'audio99' (see --boxes for the names)\n"
       "Try 'kestrix-cli --help'.\n"},
      {{"--output-dir", "nowhere"},
       1,
       "kestrix-cli: Cannot create file \"nowhere/movie.VC-1.stream.0.mpv\". No such file or directory\n"},
      {{"--skip", "video0,audio00,audio01,sub00"},
       1,
       "kestrix-cli: No stream is checked, so there is nothing to demux.\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = demux(c.options);
    EXPECT_EQ(result.status, c.status) << c.error;
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out.find("Creating"), std::string::npos);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"movie.EVO", "out"}));
    EXPECT_TRUE(readBytes(scratch.at("movie.EVO")) == source);
  }

  const CliResult missing = runCli({"demux", "gone.EVO", "--output-dir", "out"}, scratch.path.string());
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "kestrix-cli: Cannot open file \"gone.EVO\". No such file or directory\n");
  EXPECT_TRUE(scratch.names("out").empty());
}

// The playlist names the video and the E-AC-3 stream only: the AC-3 and
// sub-picture boxes stay checked but disabled, and --only or --skip can not
// reach them, so they are not written.
TEST_F(DemuxCli, WithAPlaylistOnlyTheStreamsOfTheTitleAreWritten) {
  std::ofstream(scratch.at("VPLST000.XPL")) << R"(<Playlist>
<VideoAttributeItem index="1" codec="VC-1"/>
<AudioAttributeItem index="1" codec="DD+" channels="6"/>
<Title displayName="Main">
<Clip src="file:///dvddisc/HVDVD_TS/movie.MAP"/>
<Video track="1" mediaAttr="1"/>
<Audio streamNumber="1" mediaAttr="1" description="English"/>
</Title>
</Playlist>
)";
  const CliResult result = demux({"--xpl", "VPLST000.XPL", "--output-dir", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.names("out"),
            (std::vector<std::string>{"movie.DD+.6ch.stream.00.English.mpa", "movie.VC-1.stream.0.mpv"}));
  EXPECT_TRUE(readBytes(scratch.at("out/movie.DD+.6ch.stream.00.English.mpa")) == eac3);
  EXPECT_TRUE(readBytes(scratch.at("out/movie.VC-1.stream.0.mpv")) == vc1);

  // All the title's streams skipped: nothing is left to write.
  const CliResult none = demux({"--xpl", "VPLST000.XPL", "--skip", "video0,audio00"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "kestrix-cli: No stream is checked, so there is nothing to demux.\n");
}

// Read XPL leaves marks, not stream ids, in the tables that Rebuild decides
// by: a Rebuild after it would keep everything whatever the box options say.
TEST_F(DemuxCli, RebuildRefusesAPlaylist) {
  const CliResult result =
      runCli({"rebuild", "movie.EVO", "--xpl", "VPLST000.XPL", "--skip", "audio00"}, scratch.path.string());
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.starts_with("kestrix-cli: --xpl does not apply to 'rebuild': ")) << result.err;
  EXPECT_NE(result.err.find("Rebuild would keep every stream"), std::string::npos) << result.err;
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"movie.EVO", "out"}));
}

// A full disk, as a file size limit: the write that passes it fails, the run
// stops with the write error, and every output keeps what was written.
TEST_F(DemuxCli, AFullDiskStopsTheRunAndKeepsWhatWasWritten) {
  constexpr rlim_t kLimit = 100000;
  const CliResult result = demux({"--output-dir", "out"}, kLimit);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "kestrix-cli: Stream write error: \"out/movie.VC-1.stream.0.mpv\". File too large\n");
  EXPECT_EQ(result.out.find("Done.", result.out.find("Creating")), std::string::npos) << result.out;

  const Bytes video = readBytes(scratch.at("out/movie.VC-1.stream.0.mpv"));
  EXPECT_TRUE(video == Bytes(vc1.begin(), vc1.begin() + kLimit));
  EXPECT_EQ(scratch.names("out"), (std::vector<std::string>{"movie.DD+.stream.00.mpa", "movie.DD.stream.01.mpa",
                                                            "movie.Subpicture.00.sup", "movie.VC-1.stream.0.mpv"}));
  for (const auto& name : {"movie.DD+.stream.00.mpa", "movie.DD.stream.01.mpa"}) {
    const Bytes audio = readBytes(scratch.at(std::string("out/") + name));
    const Bytes& whole = std::string(name).find("DD+") != std::string::npos ? eac3 : ac3;
    ASSERT_LE(audio.size(), whole.size()) << name;
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), whole.begin())) << name << " is no prefix of its stream";
  }
  EXPECT_TRUE(readBytes(scratch.at("movie.EVO")) == source);
}

}  // namespace
}  // namespace kx::test
