/*
 * Pins down, by worked examples, both directions of the exchange with mkvmerge: how a line it
 * prints is sorted into progress, warning, error or other, and how a job becomes its arguments.
 * The job tests build a MatroskaJob by hand and compare the whole result, so the order of the
 * options counts as much as their values. One test reads the arguments as plain strings, another
 * as the JSON text of the option file. Nothing here runs mkvmerge or touches a disk, and the paths
 * are only text.
 */
#include "runs/mkvmerge_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

TEST(MkvmergeLines, ProgressWarningsAndErrorsInBothForms) {
  using Kind = MkvmergeLine::Kind;
  // The fields a kind has no use for are compared too: percent must stay 0 outside Progress, and
  // text must be empty for Progress and Other.
  struct Case {
    const char* line;
    Kind kind;
    int percent;
    const char* text;
  };
  // A prefix alone does not decide the kind. Progress needs its closing percent sign, so "42"
  // without one is Other with percent 0, and a warning or error with no text after its prefix is
  // Other as well. The text starts past the blank behind the prefix: "Warning: odd" gives "odd".
  const Case kCases[] = {
      {"#GUI#progress 42%", Kind::Progress, 42, ""},
      {"#GUI#progress 250%", Kind::Progress, 100, ""},  // clamped
      {"#GUI#progress -3%", Kind::Progress, 0, ""},
      {"#GUI#progress 42", Kind::Other, 0, ""},
      {"#GUI#warning Odd frame", Kind::Warning, 0, "Odd frame"},
      {"#GUI#warning ", Kind::Other, 0, ""},  // nothing to say: not logged
      {"#GUI#warning    ", Kind::Other, 0, ""},
      {"#GUI#error No space left on device", Kind::Error, 0, "No space left on device"},
      // Before mkvmerge knows the GUI mode (a bad option file), it writes plain words.
      {"Error: The file 'x.json' could not be opened for reading: open file error.", Kind::Error, 0,
       "The file 'x.json' could not be opened for reading: open file error."},
      {"Warning: odd", Kind::Warning, 0, "odd"},
      {"Error:", Kind::Other, 0, ""},
      {"mkvmerge v74.0.0 ('You Oughta Know') 64-bit", Kind::Other, 0, ""},
  };
  for (const auto& c : kCases) {
    const MkvmergeLine parsed = parseMkvmergeLine(c.line);
    EXPECT_EQ(parsed.kind, c.kind) << c.line;
    EXPECT_EQ(parsed.percent, c.percent) << c.line;
    EXPECT_EQ(parsed.text, c.text) << c.line;
  }
}

// The option file holds every option as a JSON string: a value that begins
// with "@" or "-", quotes, backslashes and line breaks reach mkvmerge as
// they are.
TEST(MkvmergeOptionFile, EveryValueIsOneJsonString) {
  MatroskaJob job;
  job.output = "/out/@Home \"cut\".mkv";
  job.title = "@Home";
  job.chapters = "/work/chapters.xml";
  // Two pieces make one track: the second is appended to the first, with a sync of its own. The
  // empty language must leave out --language altogether. The name looks like an option and ends in
  // a backslash and a line break, but it goes out behind "0:", so the argument does not begin with
  // a dash.
  job.tracks.push_back({.pieces = {{"/work/part1.video0.h264", MediaTime::fromMs(0)},
                                   {"/work/part2.video0.h264", MediaTime::fromMs(-12)}},
                        .language = "",
                        .name = "--help\\\n",
                        .isDefault = true});
  job.tracks.push_back({.pieces = {{"/work/part1.audio00.ac3", MediaTime::fromMs(90)}},
                        .language = "en",
                        .name = "English",
                        .isDefault = false});
  // Language and isDefault are left at their defaults, which must give no --language but still an
  // explicit "0:no" for the default flag.
  job.tracks.push_back(
      {.pieces = {{"/work/sub.sup", MediaTime::fromMs(0)}}, .name = "Subpicture.00", .uncompressed = true});
  EXPECT_EQ(mkvmergeOptionFile(job),
            "[\n"
            "  \"--gui-mode\",\n  \"-o\",\n  \"/out/@Home \\\"cut\\\".mkv\",\n"
            "  \"--title\",\n  \"@Home\",\n  \"--chapters\",\n  \"/work/chapters.xml\",\n"
            "  \"--track-name\",\n  \"0:--help\\\\\\u000a\",\n  \"--default-track-flag\",\n  \"0:yes\",\n"
            "  \"--sync\",\n  \"0:0\",\n  \"/work/part1.video0.h264\",\n"
            "  \"+\",\n  \"--sync\",\n  \"0:-12\",\n  \"/work/part2.video0.h264\",\n"
            "  \"--language\",\n  \"0:en\",\n  \"--track-name\",\n  \"0:English\",\n  \"--default-track-flag\",\n"
            "  \"0:no\",\n  \"--sync\",\n  \"0:90\",\n  \"/work/part1.audio00.ac3\",\n"
            "  \"--track-name\",\n  \"0:Subpicture.00\",\n  \"--default-track-flag\",\n  \"0:no\",\n"
            "  \"--compression\",\n  \"0:none\",\n  \"--sync\",\n  \"0:0\",\n  \"/work/sub.sup\"\n"
            "]\n");
}

// A track's flags each become mkvmerge's option for it, after its name;
// flags not set are left out, so mkvmerge keeps its own choice.
TEST(MkvmergeOptionFile, EachFlagSetIsWritten) {
  // With no title and no chapters set, neither option may appear: the list goes from the output
  // path straight to the first track.
  MatroskaJob job;
  job.output = "/out/a.mkv";
  job.tracks.push_back({.pieces = {{"/work/part1.sub00.sup", MediaTime::fromMs(0)}},
                        .name = "Captions",
                        .flags = {.forcedDisplay = true, .hearingImpaired = true}});
  job.tracks.push_back({.pieces = {{"/work/part1.audio01.ac3", MediaTime::fromMs(0)}},
                        .name = "Comments",
                        .flags = {.visualImpaired = true, .commentary = true}});
  // The flags stand between --default-track-flag and --sync, still ahead of the file they apply
  // to. Unlike them, the default flag is written even when it is off.
  EXPECT_EQ(mkvmergeOptions(job), (std::vector<std::string>{"--gui-mode",
                                                            "-o",
                                                            "/out/a.mkv",
                                                            "--track-name",
                                                            "0:Captions",
                                                            "--default-track-flag",
                                                            "0:no",
                                                            "--forced-display-flag",
                                                            "0:yes",
                                                            "--hearing-impaired-flag",
                                                            "0:yes",
                                                            "--sync",
                                                            "0:0",
                                                            "/work/part1.sub00.sup",
                                                            "--track-name",
                                                            "0:Comments",
                                                            "--default-track-flag",
                                                            "0:no",
                                                            "--visual-impaired-flag",
                                                            "0:yes",
                                                            "--commentary-flag",
                                                            "0:yes",
                                                            "--sync",
                                                            "0:0",
                                                            "/work/part1.audio01.ac3"}));
}

// mkvmerge looks for a few options through all its arguments, so a title
// that is one of them can not be passed at all.
TEST(MkvmergeOptionFile, OptionsMkvmergeFindsAnywhere) {
  for (const char* word : {"--help", "-h", "-?", "--version", "-V", "-v", "--quiet", "--gui-mode", "-r"})
    EXPECT_TRUE(readAsMkvmergeOption(word)) << word;
  // Only a whole argument equal to one of the words counts. A leading dash is not enough ("-x"),
  // nor is a real option outside the set ("--title"), nor a near miss such as "-- help"; an empty
  // string is no option either.
  for (const char* word : {"@Home", "-x", "--title", "-- help", "help", ""})
    EXPECT_FALSE(readAsMkvmergeOption(word)) << word;
}

}  // namespace
}  // namespace kx
