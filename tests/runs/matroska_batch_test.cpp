// A batch of titles, each run stood in for: which titles are made, which are
// passed over, and where a full disk or Cancel ends the batch.
#include "runs/matroska_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "base/paths.h"
#include "fixtures/scratch_dir.h"
#include "model/boxes.h"
#include "model/headless_window.h"
#include "model/program_state.h"

namespace kx {
namespace {

DiscTitle title(int number, std::string name) {
  DiscTitle t;
  t.number = number;
  t.displayName = std::move(name);
  return t;
}

// What the stand-in run does with the title of that number.
enum class Outcome { Made, Refused, DiskFull, Cancelled };

struct BatchRun {
  ProgramState state;
  HeadlessWindow window;
  std::vector<int> tried;                  // titles whose run began, in order
  std::vector<std::pair<int, int>> shown;  // the bar at each title
  std::vector<BatchTitleOutcome> outcomes;
  std::string error;

  void run(std::vector<DiscTitle> titles, const std::vector<Outcome>& what) {
    MatroskaBatch batch;
    batch.titles = std::move(titles);
    batch.outputFolder = "out";
    batch.chooseTracks = [](RunContext ctx, const DiscTitle&) {
      ctx.window.setBoxEnabled(videoBox(0), true);
      ctx.window.setBoxChecked(videoBox(0), true);
    };
    batch.makeTitle = [&](RunContext ctx, const MatroskaOptions& options) {
      const int number = options.title->title.number;
      tried.push_back(number);
      shown.push_back(window.batchProgress);
      switch (what.at(tried.size() - 1)) {
        case Outcome::Made: break;
        case Outcome::Refused: throw Error("refused " + std::to_string(number));
        case Outcome::DiskFull: throw DiskFullError("no room for " + std::to_string(number));
        case Outcome::Cancelled: ctx.state.cancelRequested = true; break;
      }
    };
    try {
      outcomes = runMatroskaBatch({state, window}, batch);
    } catch (const Error& e) {
      error = e.what();
    }
  }
  std::string log() const {
    std::string text;
    for (const std::string& line : window.lines) text += line + "\n";
    return text;
  }
};

// A refused title is passed over and the batch goes on; a full disk and
// Cancel end it, the titles made before kept. The bar counts the titles and
// is hidden at the end; the end of the log lists each title's file or
// reason; a title not made (not for Cancel) is an error naming it.
TEST(MatroskaBatch, GoesOnPastARefusedTitleAndEndsAtAFullDiskOrCancel) {
  const struct {
    const char* what;
    std::vector<Outcome> outcomes;
    std::vector<int> tried;
    std::string error;
    std::vector<std::string> summary;
  } cases[] = {
      {"all made",
       {Outcome::Made, Outcome::Made, Outcome::Made},
       {1, 2, 5},
       "",
       {"3 of 3 titles made:", "  Title 1 \"Feature\": ", "  Title 2 \"Extras\": ", "  Title 5 \"Trailer\": "}},
      {"the second refused",
       {Outcome::Made, Outcome::Refused, Outcome::Made},
       {1, 2, 5},
       "Not made:\ntitle 2 (\"Extras\"): refused 2",
       {"2 of 3 titles made:", "  Title 2 \"Extras\": not made. refused 2"}},
      {"the disk full in the second",
       {Outcome::Made, Outcome::DiskFull, Outcome::Made},
       {1, 2},
       "Not made:\ntitle 2 (\"Extras\"): no room for 2\ntitle 5 (\"Trailer\"): The batch ended before it: Title 2 "
       "(\"Extras\") was not made.",
       {"1 of 3 titles made:", "  Title 2 \"Extras\": not made. no room for 2",
        "  Title 5 \"Trailer\": not made. The batch ended before it: Title 2 (\"Extras\") was not made."}},
      {"cancelled in the second",
       {Outcome::Made, Outcome::Cancelled, Outcome::Made},
       {1, 2},
       "",
       {"1 of 3 titles made:", "  Title 2 \"Extras\": not made. Cancelled."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BatchRun r;
    r.run({title(1, "Feature"), title(2, "Extras"), title(5, "Trailer")}, c.outcomes);
    EXPECT_EQ(r.tried, c.tried);
    EXPECT_EQ(r.error, c.error);
    for (std::size_t k = 0; k < r.shown.size(); ++k) EXPECT_EQ(r.shown[k], std::make_pair(int(k) + 1, 3));
    EXPECT_EQ(r.window.batchProgress, std::make_pair(0, 0));
    for (const std::string& line : c.summary)
      EXPECT_NE(r.log().find(line), std::string::npos) << line << "\n" << r.log();
    if (c.error.empty()) {
      ASSERT_EQ(r.outcomes.size(), 3u);
      EXPECT_EQ(r.outcomes[0].failure, "");
      EXPECT_NE(r.outcomes[0].file.find("Feature.mkv"), std::string::npos);
    }
  }
}

// Each title's file is named after it; names that would be one file, also
// in another case, get the title's number.
TEST(MatroskaBatch, NamesThatWouldClashGetTheTitlesNumber) {
  MatroskaBatch batch;
  batch.outputFolder = "out";
  batch.titles = {title(1, "Feature"), title(2, "Extra"), title(3, "extra"), title(4, "A/B")};
  const std::string out = withTrailingSeparator("out");
  EXPECT_EQ(batchOutputs(batch), (std::vector<std::string>{out + "Feature.mkv", out + "Extra (title 2).mkv",
                                                           out + "extra (title 3).mkv", out + "A_B.mkv"}));
}

// The free space a batch needs: every Matroska file it keeps, and one
// title's streams at a time (all of them when they are kept); a title is
// about the bytes of its EVOs, a missing one adds none.
TEST(MatroskaBatch, NeedsRoomForEveryFileAndOneTitlesStreams) {
  const fixtures::ScratchDir dir;
  const std::string small = dir.write("SMALL.EVO", fixtures::Bytes(1000)),
                    large = dir.write("LARGE.EVO", fixtures::Bytes(3000));
  const auto titleOf = [](int number, std::vector<std::string> evos) {
    DiscTitle t = title(number, "T" + std::to_string(number));
    for (const std::string& evo : evos) {
      TitleClip clip;
      clip.evoPath = evo;
      clip.titleEnd = MediaTime::fromSeconds(1);
      t.clips.push_back(clip);
    }
    return t;
  };
  MatroskaBatch batch;
  batch.titles = {titleOf(1, {small}), titleOf(2, {large}), titleOf(3, {small, large}), titleOf(4, {""})};
  EXPECT_EQ(batchWriteBytes(batch), 1000 + 3000 + 4000 + 4000);
  batch.keepStreams = true;
  EXPECT_EQ(batchWriteBytes(batch), 2 * (1000 + 3000 + 4000));
}

}  // namespace
}  // namespace kx
