// kestrix-cli.exe mkv under Wine, with the stand-in mkvmerge.exe
// (tests/base/mkvmerge_stand_in.cpp) on PATH: the stand-in refuses any
// absolute path among its arguments that names no file, so a path mangled on
// its way through the command line fails the run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/native_path.h"
#include "fixtures/native_path_text.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scoped_variable.h"
#include "fixtures/scratch_dir.h"
#include "runs/matroska_run.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace kx::fixtures;

// The status stays -1 until the process has been waited for, so a run that never got that far
// can't pass for a success.
struct CliRun {
  int status = -1;
  std::vector<std::string> lines;  // standard output and error
};

// Starts the CLI through its Wine path with the arguments as given. Lines are gathered until
// readLines reports the end. Past two minutes the loop kills the process but keeps reading, so
// what it printed before the kill still reaches the failure message, and wait() then yields the
// status.
CliRun runCli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {pathUnderWine(KESTRIX_CLI)};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess cli(argv);
  CliRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (cli.readLines(run.lines, 100))
    if (std::chrono::steady_clock::now() > deadline) cli.kill();
  run.status = cli.wait();
  return run;
}

// Compares whole lines, so a path with anything missing or added in the middle of "Created ..."
// doesn't match.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string text(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  return all;
}

class WindowsMatroska : public ::testing::Test {
 protected:
  // A source with H.264 and AC-3 (starting 90 ms after the video) in a
  // folder whose name has blanks and letters beyond ASCII.
  void SetUp() override {
    // The u8 literal is taken as UTF-8 whatever the system's code page; a plain narrow string
    // would be read in that code page on Windows and could lose the letters.
    disc_ = dir_.path / fs::path(u8"Disque été – 映画");
    fs::create_directories(disc_ / "bin");
    fs::create_directories(disc_ / "out");
    // The copy must carry the name mkvmerge.exe, as the run looks the program up by that name in
    // the folders of PATH.
    fs::copy_file(fs::path(pathUnderWine(MKVMERGE_STAND_IN)), disc_ / "bin" / "mkvmerge.exe");
    PsBuilder b;
    const std::vector<std::uint8_t> video = standInH264(6000), audio(3000, 0x22);
    // Stamps count 90 kHz ticks: video starts at 90000 (1 s) and steps 3600 (40 ms); audio starts
    // 8100 ticks later (90 ms) and steps 2880 (32 ms).
    mux(b, {{Kind::H264Video, 0xE2, video, {.first = 90000, .step = 3600}, {}, 1000},
            {Kind::Ac3, 0x80, audio, {.first = 90000 + 8100, .step = 2880}, {}, 500}});
    const std::vector<std::uint8_t>& bytes = b.bytes();
    // The stream is a temporary, closed at the end of the statement, so the EVO is complete on
    // disk before a test starts the CLI.
    std::ofstream(disc_ / u8"Film d'été.EVO", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Goes through the wide form of the path, because string() would convert it to the code page on
  // Windows. An empty name gives the folder itself with a separator at its end.
  std::string at(const fs::path& name) const { return utf8Text((disc_ / name).wstring()); }

  ScratchDir dir_{"kx-mkv-windows-"};
  fs::path disc_;
  const ScopedVariable noProgramFiles_{L"ProgramFiles", L"C:\\nowhere"};
  const ScopedVariable noProgramFiles86_{L"ProgramFiles(x86)", L"C:\\nowhere"};
  const ScopedVariable noProgramW6432_{L"ProgramW6432", L"C:\\nowhere"};
};

TEST_F(WindowsMatroska, MkvmergeOnPathMakesTheFile) {
  const ScopedVariable path(L"PATH", (disc_ / "bin").wstring() + L";C:\\windows\\system32");
  const CliRun run = runCli({"mkv", at(u8"Film d'été.EVO"), "--output-dir", at("out")});
  const std::string mkv = at(fs::path("out") / u8"Film d'été.mkv");
  ASSERT_EQ(run.status, 0) << text(run.lines);
  EXPECT_TRUE(has(run.lines, "Created " + mkv)) << text(run.lines);
  // The stand-in wrote the arguments it got, one a line, into the file.
  std::ifstream written(disc_ / "out" / u8"Film d'été.mkv", std::ios::binary);
  const std::string arguments{std::istreambuf_iterator<char>(written), {}};
  EXPECT_NE(arguments.find("--gui-mode\n"), std::string::npos) << arguments;
  const std::vector<std::string> left = {"Film d'été.mkv"};
  std::vector<std::string> names;
  // Lists whatever the run left in the output folder: a leftover beside the finished file makes
  // the two lists differ.
  for (const auto& entry : fs::directory_iterator(disc_ / "out"))
    names.push_back(utf8Text(entry.path().filename().wstring()));
  EXPECT_EQ(names, left) << "the work folder is removed after success";
}

// A disc in that folder whose title plays two EVOs, the second from its
// middle: the title's name, beyond ASCII, names the file.
TEST_F(WindowsMatroska, ADiscsTitleBecomesOneFile) {
  fs::create_directories(disc_ / "HVDVD_TS");
  fs::create_directories(disc_ / "ADV_OBJ");
  fs::copy_file(disc_ / u8"Film d'été.EVO", disc_ / "HVDVD_TS" / "FILM_A.EVO");
  fs::copy_file(disc_ / u8"Film d'été.EVO", disc_ / "HVDVD_TS" / "film_b.evo");
  // Times are hours, minutes, seconds and frames at 60 to the second. Each clip fills 20 frames of
  // the title, a third of a second, and the second starts 6 frames, about 0.1 s, into its EVO. Its
  // src says FILM_B.MAP while the disc holds film_b.evo, so the lookup has to bridge both the
  // extension and the case.
  std::ofstream(disc_ / "ADV_OBJ" / "VPLST000.XPL", std::ios::binary) << R"(<?xml version="1.0" encoding="UTF-8"?>
<Playlist xmlns="http://www.dvdforum.org/2005/HDDVDVideo/Playlist">
 <TitleSet timeBase="60fps">
  <Title titleNumber="1" displayName="Été – 映画" titleDuration="00:00:00:40">
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FILM_A.MAP" titleTimeBegin="00:00:00:00" titleTimeEnd="00:00:00:20">
    <Video track="1"/><Audio track="1" streamNumber="1"/>
   </PrimaryAudioVideoClip>
   <PrimaryAudioVideoClip src="file:///dvddisc/HVDVD_TS/FILM_B.MAP" titleTimeBegin="00:00:00:20" titleTimeEnd="00:00:00:40" clipTimeBegin="00:00:00:06">
    <Video track="1"/><Audio track="1" streamNumber="1"/>
   </PrimaryAudioVideoClip>
  </Title>
 </TitleSet>
</Playlist>
)";
  const ScopedVariable path(L"PATH", (disc_ / "bin").wstring() + L";C:\\windows\\system32");
  const CliRun run = runCli({"mkv", at(""), "--title", "main", "--output-dir", at("out")});
  ASSERT_EQ(run.status, 0) << text(run.lines);
  EXPECT_TRUE(has(run.lines, "Created " + at(fs::path("out") / u8"Été – 映画.mkv"))) << text(run.lines);
  EXPECT_TRUE(has(run.lines, "Opening file film_b.evo")) << text(run.lines);
}

TEST_F(WindowsMatroska, WithoutMkvmergeTheRunSaysSoAndMakesNothing) {
  // Keeps the system folder, but no folder with an mkvmerge.exe of the fixture's.
  const ScopedVariable path(L"PATH", L"C:\\windows\\system32");
  const CliRun run = runCli({"mkv", at(u8"Film d'été.EVO"), "--output-dir", at("out")});
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(has(run.lines, std::string("kestrix-cli: ") + kMkvmergeMissing)) << text(run.lines);
  // Neither an unfinished file nor a work folder may stay behind when the run gives up.
  EXPECT_TRUE(fs::is_empty(disc_ / "out"));
}

}  // namespace
}  // namespace kx
