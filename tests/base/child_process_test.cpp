// The Windows child process, end to end under Wine with the stand-in
// mkvmerge.exe (mkvmerge_stand_in.cpp): what arrives as its arguments, its
// lines, its exit status, and its end on kill().
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/error.h"
#include "base/native_path.h"
#include "fixtures/native_path_text.h"
#include "fixtures/scoped_variable.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) text += {kDigits[c >> 4], kDigits[c & 15]};
  return text;
}

std::string utf8Path(const fs::path& path) { return utf8Text(path.wstring()); }

class WindowsChild : public ::testing::Test {
 protected:
  // The stand-in, copied into a folder whose name has blanks and letters
  // beyond ASCII, as "C:\Program Files\..." and a user's own folders have.
  void SetUp() override {
    folder_ = dir_.path / fs::path(u8"MKV Tööls – 映画 (x86)");
    fs::create_directories(folder_);
    fs::copy_file(fs::path(fixtures::pathUnderWine(MKVMERGE_STAND_IN)), folder_ / "mkvmerge.exe");
    standIn_ = utf8Path(folder_ / "mkvmerge.exe");
  }

  // Every line until the output ends; fails the test after 20 seconds.
  static std::vector<std::string> allLines(ChildProcess& child) {
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (child.readLines(lines, 100))
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the child's output did not end";
        break;
      }
    return lines;
  }

  // Reads until `line` has come; false when the output ended first or took too long.
  static bool waitForLine(ChildProcess& child, const std::string& line) {
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      const bool more = child.readLines(lines, 100);
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      if (!more) return false;
    }
    return false;
  }

  fixtures::ScratchDir dir_{"kx-child-"};
  fs::path folder_;
  std::string standIn_;
};

TEST_F(WindowsChild, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::string> given = {
      "plain",
      "two words",
      "",
      "say \"hi\"",
      "\"",
      "trailing\\",
      "C:\\Program Files\\MKVToolNix\\",
      "\\\\server\\share\\",
      "back\\\\\"slash",
      "a\\\\b",
      "tab\there",
      "line\nbreak",
      "@Home",
      "@C:\\options.json",
      "--title=A B",
      "Disque été – 映画",
      "🎬 \"Ω\\\" ",
  };
  std::vector<std::string> argv = {standIn_, "--echo"};
  argv.insert(argv.end(), given.begin(), given.end());
  ChildProcess child(argv);
  const std::vector<std::string> lines = allLines(child);
  EXPECT_EQ(child.wait(), 0);
  ASSERT_EQ(lines.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(lines[i], "arg " + hex(given[i])) << given[i];
}

TEST_F(WindowsChild, ProgressLinesComeAndTheOutputIsWritten) {
  const std::string input = utf8Path(folder_ / u8"Vidéo 1.h264"), output = utf8Path(folder_ / u8"Film été.mkv");
  std::ofstream(folder_ / u8"Vidéo 1.h264") << "video";
  ChildProcess child({standIn_, "--gui-mode", "-o", output, "--title", "Film été", input});
  const std::vector<std::string> lines = allLines(child);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"#GUI#progress 0%", "#GUI#progress 50%", "#GUI#progress 100%"}));
  EXPECT_TRUE(fs::exists(folder_ / u8"Film été.mkv"));

  ChildProcess missing({standIn_, "--gui-mode", "-o", output, utf8Path(folder_ / "gone.h264")});
  const std::vector<std::string> error = allLines(missing);
  EXPECT_EQ(missing.wait(), 2);
  ASSERT_EQ(error.size(), 1u);
  EXPECT_TRUE(error[0].starts_with("#GUI#error The file '")) << error[0];
}

TEST_F(WindowsChild, ExitStatusIsTheChildsOwn) {
  for (const int status : {0, 1, 2, 255}) {
    ChildProcess child({standIn_, "--exit", std::to_string(status)});
    EXPECT_EQ(allLines(child), std::vector<std::string>{"#GUI#error asked to fail"});
    EXPECT_EQ(child.wait(), status);
  }
}

TEST_F(WindowsChild, ReadingWaitsNoLongerThanItsTimeout) {
  ChildProcess child({standIn_, "--hang"});
  ASSERT_TRUE(waitForLine(child, "hanging"));
  std::vector<std::string> lines;
  const auto start = Clock::now();
  EXPECT_TRUE(child.readLines(lines, 50));
  EXPECT_TRUE(lines.empty());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

// Reads until a line that starts with `start` has come; empty when the
// output ended first or took too long.
std::string lineStartingWith(ChildProcess& child, const std::string& start) {
  std::vector<std::string> lines;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    const bool more = child.readLines(lines, 100);
    for (const auto& line : lines)
      if (line.starts_with(start)) return line;
    if (!more) break;
  }
  return {};
}

// A child that hangs, one that closed its output first and then hangs, and
// one that started a child of its own: while each runs, reading goes on
// (so a caller can always end it); kill() ends it and what it started.
TEST_F(WindowsChild, KillEndsTheChildAndWhatItStarted) {
  const std::vector<std::string> cases[] = {{"--hang"}, {"--hang", "--closed"}, {"--hang-with-child"}};
  for (const auto& mode : cases) {
    std::vector<std::string> argv = {standIn_};
    argv.insert(argv.end(), mode.begin(), mode.end());
    ChildProcess child(argv);
    const std::string first = lineStartingWith(child, "hanging");
    ASSERT_FALSE(first.empty()) << mode.back();
    std::vector<std::string> lines;
    EXPECT_TRUE(child.readLines(lines, 50)) << mode.back();
    EXPECT_TRUE(child.readLines(lines, 50)) << mode.back();
    child.kill();
    EXPECT_EQ(child.wait(), -1) << mode.back();
    allLines(child);
    constexpr std::string_view kWithChild = "hanging with child ";
    if (first.starts_with(kWithChild)) {
      const auto id = static_cast<DWORD>(std::stoul(first.substr(kWithChild.size())));
      const HANDLE grandchild = ::OpenProcess(SYNCHRONIZE, FALSE, id);
      if (grandchild) {  // still there to be opened: it must end, not live on
        EXPECT_EQ(::WaitForSingleObject(grandchild, 10000), WAIT_OBJECT_0) << "the child's child outlived it";
        ::CloseHandle(grandchild);
      }
    }
  }
}

TEST_F(WindowsChild, DestructorEndsAChildStillRunning) {
  const auto start = Clock::now();
  {
    ChildProcess child({standIn_, "--hang"});
    ASSERT_TRUE(waitForLine(child, "hanging"));
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
}

TEST_F(WindowsChild, AProgramThatIsNotThereIsAClearError) {
  const std::string missing = utf8Path(folder_ / "nothing.exe");
  try {
    ChildProcess child({missing, "--version"});
    FAIL() << "started a program that is not there";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Cannot start \"" + missing + "\". ")) << e.what();
  }
}

// mkvmerge on PATH (a folder beyond ASCII, quoted as PATH may quote it), in
// MKVToolNix's install folder under either Program Files, or nowhere.
TEST_F(WindowsChild, FindsMkvmergeOnPathAndInTheInstallFolders) {
  const fs::path programFiles = dir_.path / "Program Files", programFiles86 = dir_.path / "Program Files (x86)";
  fs::create_directories(programFiles / "MKVToolNix");
  fs::create_directories(programFiles86 / "MKVToolNix");
  fs::copy_file(folder_ / "mkvmerge.exe", programFiles86 / "MKVToolNix" / "mkvmerge.exe");
  const std::wstring elsewhere = (dir_.path / "empty").wstring();
  fs::create_directories(dir_.path / "empty");
  const fixtures::ScopedVariable noW6432(L"ProgramW6432", L"");

  {
    const fixtures::ScopedVariable path(L"PATH", elsewhere + L";\"" + folder_.wstring() + L"\";C:\\windows");
    const fixtures::ScopedVariable pf(L"ProgramFiles", programFiles.wstring());
    EXPECT_EQ(findProgram("mkvmerge"), standIn_);
    EXPECT_EQ(findProgram("mkvmerge.exe"), standIn_);
  }
  {
    const fixtures::ScopedVariable path(L"PATH", elsewhere);
    const fixtures::ScopedVariable pf(L"ProgramFiles", programFiles.wstring());
    const fixtures::ScopedVariable pf86(L"ProgramFiles(x86)", programFiles86.wstring());
    EXPECT_EQ(findProgram("mkvmerge"), utf8Path(programFiles86 / "MKVToolNix" / "mkvmerge.exe"));
    fs::copy_file(folder_ / "mkvmerge.exe", programFiles / "MKVToolNix" / "mkvmerge.exe");
    EXPECT_EQ(findProgram("mkvmerge"), utf8Path(programFiles / "MKVToolNix" / "mkvmerge.exe"));
  }
  {
    const fixtures::ScopedVariable path(L"PATH", elsewhere);
    const fixtures::ScopedVariable pf(L"ProgramFiles", elsewhere);
    const fixtures::ScopedVariable pf86(L"ProgramFiles(x86)", elsewhere);
    EXPECT_EQ(findProgram("mkvmerge"), std::nullopt);
    EXPECT_EQ(findProgram(standIn_), standIn_);
    EXPECT_EQ(findProgram(utf8Path(folder_ / "mkvmerge")), standIn_);
    EXPECT_EQ(findProgram(utf8Path(folder_ / "nothing")), std::nullopt);
  }
}

}  // namespace
}  // namespace kx
