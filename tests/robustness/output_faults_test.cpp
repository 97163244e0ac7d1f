// Outputs that can not be written: a missing or unusable folder, a name the
// file system refuses, an output that would be the source, a disk that fills
// up. The run ends with an error naming the file and the reason, the source
// stays untouched, every file is closed, and what was written stays as a
// prefix of what a complete run writes.
#include <sys/stat.h>

#include "fixtures/file_size_limit.h"
#include "robustness_support.h"
#include "runs/demux_run.h"
#include "runs/rebuild_run.h"
#include "scan/read_evo_run.h"

namespace kx::test {
namespace {

using Click = std::function<void(RunContext)>;

struct OutputFaults : ::testing::Test {
  ScratchDir dir;
  const MuxedSource media{60000, 12000};
  Session s;

  // Chooses the source and scans it, as a user does before Demux or Rebuild.
  std::string scanned(const std::string& name) {
    const std::string path = dir.write(name, media.bytes);
    s.chooseSource(path);
    runReadEvo(s.ctx);
    return path;
  }

  // Runs `click` expecting a failure; checks that the source is untouched,
  // that nothing stays open, and that the log ends before "Done.".
  std::string failing(Click click, const std::string& source) {
    const std::uint64_t before = digest(source);
    const std::size_t descriptors = openDescriptors();
    s.window.lines.clear();
    const std::string error = errorOf([&] { click(s.ctx); });
    EXPECT_EQ(digest(source), before);
    EXPECT_FALSE(s.state.source.isOpen());
    for (const auto& output : s.state.outputs) EXPECT_EQ(output, nullptr);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(s.window.lines.empty() || s.window.lines.back() != "");
    return error;
  }
};

TEST_F(OutputFaults, AFolderOrNameTheFileSystemRefusesFailsBeforeTheScan) {
  const std::string longName = std::string(248, 'n') + ".EVO";  // 252 bytes; with ".rebuilt.EVO" too long
  const std::string source = scanned("movie.EVO");
  const std::string longSource = dir.write(longName, media.bytes);
  dir.write("plain-file", {});
  const std::string longBase = std::string(248, 'n');
  const struct {
    const char* what;
    Click click;
    std::string source, workdir, output, reason;
  } cases[] = {
      {"Demux into a missing folder", runDemux, source, dir.at("missing"), dir.at("missing/movie") + kVideoOutput,
       "No such file or directory"},
      {"Rebuild into a missing folder", runRebuild, source, dir.at("missing/"), dir.at("missing/movie.rebuilt.EVO"),
       "No such file or directory"},
      {"Demux into a file", runDemux, source, dir.at("plain-file"), dir.at("plain-file/movie") + kVideoOutput,
       "Not a directory"},
      {"Rebuild into a file", runRebuild, source, dir.at("plain-file"), dir.at("plain-file/movie.rebuilt.EVO"),
       "Not a directory"},
      {"Demux under a name too long", runDemux, longSource, dir.at("out"), dir.at("out/" + longBase) + kVideoOutput,
       "File name too long"},
      {"Rebuild under a name too long", runRebuild, longSource, dir.at("out"),
       dir.at("out/" + longBase + ".rebuilt.EVO"), "File name too long"},
  };
  fs::create_directories(dir.at("out"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s.chooseSource(c.source);
    s.window.setEditText(Edit::Workdir, c.workdir);
    s.window.setBoxChecked(videoBox(0), true);
    const auto before = dir.names();
    EXPECT_EQ(failing(c.click, c.source), "Cannot create file \"" + c.output + "\". " + c.reason);
    EXPECT_EQ(s.window.lines.back(), "File size: 0 Mbytes.");
    EXPECT_EQ(dir.names(), before);
    EXPECT_TRUE(dir.names("out").empty());
  }
}

// Outputs named so that one of them is the source itself, in the source's
// folder spelled another way: refused before any file is created or cut.
TEST_F(OutputFaults, AnOutputThatIsTheSourceIsRefusedBeforeAnythingIsCreated) {
  const std::string spelled = dir.at("sub/../");
  fs::create_directories(dir.at("sub"));

  // Demux: base name "movie", caption "V", video extension "x".
  const std::string demuxSource = scanned("movie.V.x");
  s.window.setBoxCaption(videoBox(0), "V");
  s.window.setEditText(Edit::VideoExt, "x");
  s.window.setEditText(Edit::Workdir, spelled);
  const auto before = dir.names();
  EXPECT_EQ(failing(runDemux, demuxSource),
            "Cannot create file \"" + spelled + "movie.V.x\". It is the source being read.");
  EXPECT_EQ(dir.names(), before);
  EXPECT_EQ(readBytes(demuxSource), media.bytes);

  // Rebuild: a source named X.rebuilt.EVO while the base name is X.
  const std::string rebuildSource = dir.write("X.rebuilt.EVO", media.bytes);
  s.chooseSource(rebuildSource);
  s.state.evoBaseName = "X";
  EXPECT_EQ(failing(runRebuild, rebuildSource), "Cannot create file \"" + spelled +
                                                    "X.rebuilt.EVO\". It is the source file \"" + rebuildSource +
                                                    "\"; a rebuilt file never replaces its source.");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"X.rebuilt.EVO", "movie.V.x", "sub"}));
  EXPECT_EQ(readBytes(rebuildSource), media.bytes);
}

// The first write that reaches the disk fails, and the run closes
// everything it opened.
TEST_F(OutputFaults, AFailedWriteClosesEveryFile) {
  const std::string source = scanned("movie.EVO");
  s.window.setEditText(Edit::Workdir, dir.at("full"));
  fs::create_directories(dir.at("full"));
  const auto onAFullDisk = [](Click click) {
    return [click](RunContext ctx) {
      const fixtures::FileSizeLimit full(4096);
      click(ctx);
    };
  };
  EXPECT_EQ(failing(onAFullDisk(runDemux), source),
            "Stream write error: \"" + dir.at("full/movie") + std::string(kVideoOutput) + "\". File too large");
  EXPECT_EQ(failing(onAFullDisk(runRebuild), source),
            "Stream write error: \"" + dir.at("full/movie.rebuilt.EVO") + "\". File too large");
}

// An output path that is there and is no file (a device, a named pipe, a
// folder) is refused before any work, by every run, and left as it was. The
// device is reached through a link to /dev/full: a run that removed its
// output would remove the link, not the machine's device node.
TEST_F(OutputFaults, AnOutputThatIsNoFileIsRefusedByEveryRun) {
  const std::string source = scanned("movie.EVO");
  const std::string playlist = dir.write("VPLST000.XPL", {});
  const std::string records = dir.write("movie.sup", {});
  fs::create_directories(dir.at("out"));
  s.window.setEditText(Edit::Workdir, dir.at("out"));
  const struct {
    const char* what;
    std::string output;
    std::function<std::string()> run;
  } runs[] = {
      {"Demux", dir.at("out/movie") + kVideoOutput, [&] { return errorOf([&] { runDemux(s.ctx); }); }},
      {"Rebuild", dir.at("out/movie.rebuilt.EVO"), [&] { return errorOf([&] { runRebuild(s.ctx); }); }},
      {"pgs", dir.at("out/movie.pgs.sup"),
       [&] {
         return runCli({"pgs", records, "--output", dir.at("out/movie.pgs.sup")}, dir.path.string()).err;
       }},
      {"xpl --chapters", dir.at("out/chapters.xml"),
       [&] {
         return runCli({"xpl", playlist, "--chapters", dir.at("out/chapters.xml")}, dir.path.string()).err;
       }},
  };
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    fs::file_type type;
    const char* reason;
  } nodes[] = {
      {"device", [](const std::string& at) { fs::create_symlink("/dev/full", at); }, fs::file_type::character,
       "It is a device, not a file."},
      {"named pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, fs::file_type::fifo,
       "It is a named pipe, not a file."},
      {"folder", [](const std::string& at) { fs::create_directory(at); }, fs::file_type::directory, "It is a folder."},
  };
  for (const auto& run : runs) {
    for (const auto& node : nodes) {
      SCOPED_TRACE(std::string(run.what) + " into a " + node.what);
      node.make(run.output);
      const auto before = dir.names("out");
      s.window.lines.clear();
      const std::string error = run.run();
      EXPECT_NE(error.find("Cannot create file \"" + run.output + "\". " + node.reason), std::string::npos) << error;
      EXPECT_EQ(fs::status(run.output).type(), node.type);
      EXPECT_EQ(dir.names("out"), before);  // nothing made beside it
      for (const auto& line : s.window.lines) EXPECT_FALSE(line.starts_with("Creating ")) << line;
      fs::remove(run.output);
    }
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A pgs run that fails leaves the file that was at its output as it was.
TEST_F(OutputFaults, AFailedPgsRunLeavesAnOlderFileAsItWas) {
  fs::create_directories(dir.at("pgs"));
  const std::string older = dir.write("pgs/movie.pgs.sup", {'o', 'l', 'd'});
  dir.write("pgs/movie.sup", {'n', 'o', ' ', 'r', 'e', 'c', 'o', 'r', 'd'});
  const auto before = dir.names("pgs");
  const CliResult r = runCli({"pgs", "pgs/movie.sup"}, dir.path.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("holds no sub-picture record"), std::string::npos) << r.err;
  EXPECT_EQ(readBytes(older), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(dir.names("pgs"), before);
}

// ---- A full disk, for real: kestrix-cli may write no file beyond 1 MiB.

struct DiskFull : ::testing::Test {
  ScratchDir dir;
  const MuxedSource media{3 * 1048576, 400000};
  static constexpr rlim_t kLimit = 1048576;

  // Each file the limited run left is a prefix of the file of the same name
  // that a complete run wrote; the one that met the limit holds exactly it.
  void expectPrefixes(const std::string& complete, const std::string& limited) {
    ASSERT_EQ(dir.names(limited), dir.names(complete));
    bool metLimit = false;
    for (const auto& name : dir.names(complete)) {
      const Bytes whole = readBytes(dir.at(complete + "/" + name));
      const Bytes part = readBytes(dir.at(limited + "/" + name));
      ASSERT_LE(part.size(), whole.size()) << name;
      EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin())) << name;
      metLimit = metLimit || (part.size() == kLimit && whole.size() > kLimit);
    }
    EXPECT_TRUE(metLimit);
  }
};

TEST_F(DiskFull, DemuxAndRebuildStopWithTheOutputAndTheReasonAndKeepWhatTheyWrote) {
  const std::string source = dir.write("movie.EVO", media.bytes);
  const std::uint64_t sourceDigest = digest(source);
  for (const char* command : {"demux", "rebuild"}) {
    SCOPED_TRACE(command);
    const std::string complete = std::string(command) + "-complete", limited = std::string(command) + "-full";
    fs::create_directories(dir.at(complete));
    fs::create_directories(dir.at(limited));

    const CliResult whole = runCli({command, source, "--output-dir", complete}, dir.path.string());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const CliResult full = runCli({command, source, "--output-dir", limited}, dir.path.string(), {.fileSize = kLimit});

    EXPECT_FALSE(full.timedOut);
    EXPECT_EQ(full.status, 1);
    // The output that met the limit, by the name the run logged for it.
    EXPECT_TRUE(full.err.starts_with("kestrix-cli: Stream write error: \"" + limited + "/movie")) << full.err;
    EXPECT_TRUE(full.err.ends_with("\". File too large\n")) << full.err;
    EXPECT_TRUE(linesOf(full.out).back().starts_with("Creating ")) << full.out;  // no "Done." after the outputs
    expectPrefixes(complete, limited);
    EXPECT_EQ(digest(source), sourceDigest);
  }
  // The complete outputs are what was put in.
  EXPECT_EQ(readBytes(dir.at("demux-complete/movie") + kVideoOutput), media.video);
  EXPECT_EQ(readBytes(dir.at("demux-complete/movie") + kAudioOutput), media.audio);
  EXPECT_EQ(readBytes(dir.at("rebuild-complete/movie.rebuilt.EVO")), media.bytes);
}

// A write that finds no room says so by its type, so that a run of many
// files ends there; a file too large for its file system is another fault.
TEST(DiskFullError, OnlyAWriteThatFindsNoRoomIsADiskFull) {
  ScratchDir dir;
  const std::string link = dir.at("full");
  fs::create_symlink("/dev/full", link);
  const struct {
    const char* what;
    std::string path;
    bool diskFull;
  } cases[] = {{"a full disk", link, true}, {"a file too large", dir.at("large"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fixtures::FileSizeLimit limit(4096);
    OutputFile file;
    file.create(c.path);
    const Bytes bytes(8192, 7);
    try {
      file.write(bytes.data(), bytes.size());
      file.close();
      ADD_FAILURE() << "the write went through";
    } catch (const DiskFullError& e) {
      EXPECT_TRUE(c.diskFull) << e.what();
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    } catch (const Error& e) {
      EXPECT_FALSE(c.diskFull) << e.what();
    }
  }
}

// Ctrl-C in the middle of a Demux acts as Cancel: the pass stops, every
// output is closed with all that was written (and the log says so), and the
// exit status is 130.
TEST(Interrupt, CtrlCDuringDemuxKeepsEveryOutputWhole) {
  ScratchDir dir;
  const MuxedSource media(300000, 60000);
  const std::string source = dir.write("movie.EVO", media.bytes);
  fs::resize_file(source, std::uintmax_t{4} << 30);  // a long pass over zeros (sparse, so free)
  fs::create_directories(dir.at("out"));
  const std::string video = dir.at("out/movie") + kVideoOutput;
  bool sent = false;
  // The outputs are created right before the demux pass begins.
  const auto interrupt = [&](pid_t cli) {
    if (!sent && fs::exists(video)) sent = ::kill(cli, SIGINT) == 0;
  };

  const CliResult r = runCli({"demux", source, "--output-dir", "out"}, dir.path.string(), {.whileRunning = interrupt});

  ASSERT_TRUE(sent);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 130) << r.err;
  const auto lines = linesOf(r.out);
  ASSERT_GE(lines.size(), 2u);
  // A cancelled run ends normally, without frame counts, naming each file it kept.
  EXPECT_EQ(lines.end()[-2], "Cancelled.");
  EXPECT_NE(r.out.find("movie" + std::string(kVideoOutput) + " ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Cut short: "), std::string::npos) << r.out;
  EXPECT_EQ(readBytes(video), media.video);
  EXPECT_EQ(readBytes(dir.at("out/movie") + kAudioOutput), media.audio);
}

// Ctrl-C while Read XPL reads a long playlist: Read XPL never yields, so
// `xpl` reads it all and exits as it finished; `demux --xpl` goes on to no
// Demux and exits with 130.
TEST(Interrupt, CtrlCDuringReadXplStopsOnlyWhatFollowsIt) {
  ScratchDir dir;
  const MuxedSource media(300000, 60000);
  const std::string source = dir.write("movie.EVO", media.bytes);
  std::string playlist = "<Playlist>\n";
  while (playlist.size() < 16 * 1048576) playlist += "  <Chapter titleTimeBegin=\"00:00:00:00\" displayName=\"C\"/>\n";
  playlist += "</Playlist>\n";
  const std::string path = dir.write("VPLST000.XPL", Bytes(playlist.begin(), playlist.end()));
  bool sent = false;
  // The playlist is opened after the Ctrl-C handler is in place.
  const auto interrupt = [&](pid_t cli) {
    if (sent) return;
    std::error_code gone;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(cli) + "/fd", gone))
      if (fs::read_symlink(fd.path(), gone) == path) sent = ::kill(cli, SIGINT) == 0;
  };
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"xpl", path}, 0},
      {{"demux", source, "--xpl", path}, 130},
  };
  for (const auto& c : cases) {
    sent = false;
    const CliResult r = runCli(c.args, dir.path.string(), {.whileRunning = interrupt});

    ASSERT_TRUE(sent) << c.args[0];
    EXPECT_EQ(r.status, c.status) << c.args[0] << r.err;
    const auto lines = linesOf(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.end()[-2], "Done.") << c.args[0];  // of Read XPL
    EXPECT_EQ(r.out.find("Creating"), std::string::npos) << c.args[0];
  }
}

}  // namespace
}  // namespace kx::test
