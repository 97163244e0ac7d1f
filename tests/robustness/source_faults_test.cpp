// A source or playlist that can not be read: every run stops with an error
// that names the file and the reason, creates nothing, touches nothing and
// closes what it opened.
#include <sys/stat.h>

#include <functional>

#include "playlist/playlist_reader.h"
#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

// One way to start a run: `click` is the function under test, and `input` is the edit field that
// gets the bad path. With both in a table, one loop can drive the runs that read a source and the
// one that reads a playlist.
struct Run {
  const char* name;
  Edit input;
  void (*click)(RunContext);
};
constexpr Run kRuns[] = {
    {"Read EVO", Edit::EvoFile, runReadEvo},
    {"Demux", Edit::EvoFile, runDemux},
    {"Rebuild", Edit::EvoFile, runRebuild},
    {"Read XPL", Edit::XplFile, runReadXpl},
};

// Crosses five bad inputs with the four runs, twenty pairs in all, each with its own Session and
// Watchdog, so that no pair inherits state or waiting time from the one before it.
TEST(SourceFaults, EveryRunRefusesAnInputItCanNotReadAndCreatesNothing) {
  ScratchDir dir;
  const MuxedSource good(20000, 4000);
  fs::create_directories(dir.at("out"));

  struct Case {
    const char* what;
    std::function<std::string()> make;  // makes the input, gives its path
    std::string reason;
  };
  const Case cases[] = {
      {"a folder",
       [&] {
         fs::create_directory(dir.at("folder.EVO"));
         return dir.at("folder.EVO");
       },
       "Is a directory"},
      {"a path under a missing folder", [&] { return dir.at("gone/movie.EVO"); }, "No such file or directory"},
      {"a file deleted after it was chosen and scanned",
       [&] {
         const std::string path = dir.write("vanished.EVO", good.bytes);
         // The scan has to come before the removal, or this would be the same case as a missing
         // file. The Session is local to the lambda, so the runs under test get only the path from
         // here.
         Session s;
         s.chooseSource(path);
         runReadEvo(s.ctx);
         fs::remove(path);
         return path;
       },
       "No such file or directory"},
      // A named pipe with no writer would block an ordinary open for good.
      {"a named pipe",
       [&] {
         // An ASSERT macro returns void and so does not compile in a lambda that returns a string;
         // throwing ends the test instead.
         if (::mkfifo(dir.at("pipe.EVO").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
         return dir.at("pipe.EVO");
       },
       "Not a regular file"},
      {"a device", [] { return std::string("/dev/zero"); }, "Not a regular file"},
  };
  for (const auto& c : cases) {
    // The input is made once and serves all four runs, which works because no run may remove or
    // change it.
    const std::string path = c.make();
    for (const auto& run : kRuns) {
      SCOPED_TRACE(std::string(c.what) + ", " + run.name);
      // A run that waits on the pipe or reads the endless device would never return; after 20 s
      // this aborts the whole test program and names the pair.
      const Watchdog watchdog(std::string(run.name) + " of " + c.what, std::chrono::seconds(20));
      Session s;
      s.chooseSource(path);
      s.window.setEditText(run.input, path);
      if (run.input == Edit::XplFile) s.choosePlaylist(path);
      s.window.setEditText(Edit::Workdir, dir.at("out"));
      for (int box : {videoBox(0), audioBox(0)}) s.window.setBoxChecked(box, true);
      // Both counts are taken after the setup and right before the click, so that any difference
      // comes from the run alone.
      const auto before = dir.names();
      const std::size_t descriptors = openDescriptors();

      // errorOf gives an empty string when nothing is thrown, so a run that wrongly succeeds fails
      // this comparison too.
      EXPECT_EQ(errorOf([&] { run.click(s.ctx); }), "Cannot open file \"" + path + "\". " + c.reason);
      EXPECT_EQ(dir.names(), before);
      EXPECT_TRUE(dir.names("out").empty());
      EXPECT_FALSE(s.state.source.isOpen());
      EXPECT_EQ(openDescriptors(), descriptors);
      // The test for an empty log must come first, since back() on an empty vector is undefined.
      EXPECT_TRUE(s.window.lines.empty() || s.window.lines.back() != "");  // no "Done." and empty line
    }
  }
}

// A second part that can not be read ends the run after the first part; the
// outputs keep everything the first part gave them.
TEST(SourceFaults, ASecondPartThatCanNotBeReadKeepsWhatTheFirstPartGave) {
  ScratchDir dir;
  const MuxedSource media(60000, 12000);
  const std::string first = dir.write("FEATURE_1.EVO", media.bytes), second = dir.at("FEATURE_2.EVO");
  // The second part has to exist for the runs to go on to it; were it missing, the first part
  // would be handled as a complete source. A pipe exists but is refused when it is opened.
  ASSERT_EQ(::mkfifo(second.c_str(), 0644), 0);
  fs::create_directories(dir.at("out"));
  const std::string error = "Cannot open file \"" + second + "\". Not a regular file";
  const std::string out = dir.at("out/FEATURE_1_2");

  Session s;
  s.chooseSource(first);
  s.window.setEditText(Edit::Workdir, dir.at("out"));
  // One limit of 30 s covers the scan, the Demux and the Rebuild together.
  const Watchdog watchdog("runs over a second part that is a named pipe", std::chrono::seconds(30));
  EXPECT_EQ(errorOf([&] { runReadEvo(s.ctx); }), error);
  EXPECT_FALSE(s.window.boxEnabled(videoBox(0)));  // the boxes stay reset

  // Demux writes a box only when it is both enabled and checked, and the failed scan left the
  // boxes disabled. Without this loop there would be no outputs to compare.
  for (int box : {videoBox(0), audioBox(0)}) {  // as a finished Read EVO leaves them
    s.window.setBoxEnabled(box, true);
    s.window.setBoxChecked(box, true);
  }
  // The caption is the middle of the output name: "FEATURE_1_2", then "MPEG-2.stream.0", then the
  // extension "mpv", joined by dots, end in kVideoOutput.
  s.window.setBoxCaption(videoBox(0), "MPEG-2.stream.0");
  s.window.setBoxCaption(audioBox(0), "DD.stream.00");
  EXPECT_EQ(errorOf([&] { runDemux(s.ctx); }), error);
  EXPECT_EQ(readBytes(out + kVideoOutput), media.video);
  EXPECT_EQ(readBytes(out + kAudioOutput), media.audio);

  // Runs in the same Session as the failed Demux, so it also shows that a failure leaves a state
  // from which the next run can start.
  EXPECT_EQ(errorOf([&] { runRebuild(s.ctx); }), error);
  EXPECT_TRUE(readBytes(out + ".rebuilt.EVO") == media.bytes);
  EXPECT_FALSE(s.state.source.isOpen());
}

// Permissions do not stop root, so the program is run as an ordinary user
// (nobody) when the tests run as root.
struct AsOrdinaryUser : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    fs::permissions(dir.path, fs::perms::all);  // the user may enter it
    // Asking for the version involves no source or output, so a bad status here means the program
    // can not be started as that user. The tests are then skipped, not failed.
    const CliResult probe = runCli({"--version"}, dir.path.string(), {.ordinaryUser = true});
    if (probe.status != 0) GTEST_SKIP() << "can not run kestrix-cli as an ordinary user here";
    if (::geteuid() != 0 && ::access(dir.path.c_str(), W_OK) != 0) GTEST_SKIP() << "scratch folder not writable";
  }
  // Relative paths such as "out" are resolved in the scratch folder, and errors repeat them as
  // they were given.
  CliResult cli(const std::vector<std::string>& args) {
    return runCli(args, dir.path.string(), {.timeout = std::chrono::seconds(60), .ordinaryUser = true});
  }
};

TEST_F(AsOrdinaryUser, AnUnreadableSourceOrPlaylistIsAnErrorThatCreatesNothing) {
  const MuxedSource good(20000, 4000);
  const std::string source = dir.write("locked.EVO", good.bytes);
  const std::string playlist = dir.write("VPLST000.XPL", Bytes{'<', 'a', '>'});
  fs::permissions(source, fs::perms::none);
  fs::permissions(playlist, fs::perms::none);
  fs::create_directories(dir.at("out"));
  // The output folder is open to everyone, so the locked input is the only thing that can stop the
  // run.
  fs::permissions(dir.at("out"), fs::perms::all);
  const std::uint64_t sourceDigest = digest(source);

  const struct {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"scan", source}, source},
      {{"demux", source, "--output-dir", "out"}, source},
      {{"rebuild", source, "--output-dir", "out"}, source},
      {{"xpl", playlist}, playlist},
  };
  for (const auto& c : cases) {
    const CliResult r = cli(c.args);
    EXPECT_FALSE(r.timedOut) << c.args[0];
    EXPECT_EQ(r.status, 1) << c.args[0];
    // The whole error stream is compared, so a second message or a missing line end fails as well.
    EXPECT_EQ(r.err, "kestrix-cli: Cannot open file \"" + c.path + "\". Permission denied\n") << c.args[0];
    EXPECT_TRUE(dir.names("out").empty()) << c.args[0];
  }
  EXPECT_EQ(digest(source), sourceDigest);
}

TEST_F(AsOrdinaryUser, AReadOnlyOutputFolderIsAnErrorBeforeAnythingIsWritten) {
  const MuxedSource good(20000, 4000);
  const std::string source = dir.write("movie.EVO", good.bytes);
  // Everyone may read the source, which leaves the output folder as the only obstacle.
  fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(dir.at("out"));
  // Read and execute without write: the folder can be entered and listed, but no file can be
  // created in it.
  fs::permissions(dir.at("out"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const std::uint64_t sourceDigest = digest(source);

  const struct {
    const char* command;
    // Outputs are created in slot order, so the video file is the first that Demux tries and the
    // one its error names.
    std::string firstOutput;
  } cases[] = {
      {"demux", "out/movie" + std::string(kVideoOutput)},
      {"rebuild", "out/movie.rebuilt.EVO"},
  };
  for (const auto& c : cases) {
    const CliResult r = cli({c.command, source, "--output-dir", "out"});
    EXPECT_FALSE(r.timedOut) << c.command;
    EXPECT_EQ(r.status, 1) << c.command;
    EXPECT_EQ(r.err, "kestrix-cli: Cannot create file \"" + c.firstOutput + "\". Permission denied\n") << c.command;
    // The size is cut down to whole megabytes, so a source with 24,000 bytes of streams shows as
    // 0. A "Creating" line after it would mean that an output had been opened.
    EXPECT_EQ(linesOf(r.out).back(), "File size: 0 Mbytes.") << c.command;  // nothing after the opening lines
    EXPECT_TRUE(dir.names("out").empty()) << c.command;
  }
  EXPECT_EQ(digest(source), sourceDigest);
}

}  // namespace
}  // namespace kx::test
