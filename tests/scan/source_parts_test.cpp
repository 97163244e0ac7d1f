#include "scan/source_parts.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/headless_session.h"
#include "fixtures/scratch_dir.h"
#include "base/files.h"
#include "base/paths.h"

namespace kx::test {
namespace {

using fixtures::ScratchDir;

SourceParts partsOf(const std::string& path, bool continueChecked, const std::string& workdir) {
  fixtures::HeadlessSession session;
  session.chooseSource(path);
  session.window.setOption(OptionBox::Continue, continueChecked);
  session.window.setEditText(Edit::Workdir, workdir);
  session.state.selection = takeSelection(session.window);
  return sourceParts(session.ctx);
}

TEST(SourceParts, APairIsAnUpperCaseFirstPartWithContinueAndAnExistingSecondPart) {
  const struct {
    const char* chosen;
    bool continueChecked;
    bool secondExists;
    bool pair;
  } cases[] = {
      {"FEATURE_1.EVO", true, true, true},   {"FEATURE_1.EVO", true, false, false},
      {"FEATURE_1.EVO", false, true, false}, {"FEATURE_1.evo", true, true, false},
      {"FEATURE_2.EVO", true, true, false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.secondExists) dir.write("FEATURE_2.EVO", {});
    const SourceParts parts = partsOf(dir.at(c.chosen), c.continueChecked, "");
    const std::string base = std::string(c.chosen).substr(0, 9);
    EXPECT_EQ(parts.first, dir.at(c.chosen));
    EXPECT_EQ(parts.second, c.pair ? dir.at("FEATURE_2.EVO") : "") << c.chosen;
    EXPECT_EQ(parts.outputBase, c.pair ? base + "_2" : base) << c.chosen;
  }
}

// Whether names in this folder that differ only in case lead to one file.
bool foldsCase(const ScratchDir& dir) {
  dir.write("case-probe", {});
  return fileExists(dir.at("CASE-PROBE"));
}

// A second part whose name differs from the exact spelling only in case is
// taken by the Matroska run alone; every run says so in one line. Where the
// file system folds case, the exact name finds it too, as on the disc's own
// platform: a first part spelled "_1.EVO" then pairs without a word.
TEST(SourceParts, ASecondPartSpelledInAnotherCaseIsNamedAndReadOnlyInAnyCase) {
  const struct {
    std::vector<const char*> files;  // the first is chosen
    const char* second;              // what AnyCase pairs it with; nullptr: none
    bool exactPair;
    bool exactPairWhereCaseFolds;
  } cases[] = {
      {{"feature_1.evo", "feature_2.evo"}, "feature_2.evo", false, false},
      {{"FEATURE_1.EVO", "feature_2.evo"}, "feature_2.evo", false, true},
      {{"Feature_1.Evo", "FEATURE_2.EVO"}, "FEATURE_2.EVO", false, false},
      {{"FEATURE_1.EVO", "FEATURE_2.EVO"}, "FEATURE_2.EVO", true, true},
      {{"feature_1.evo", "feature_3.evo"}, nullptr, false, false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const char* file : c.files) dir.write(file, {});
    const bool exactPair = foldsCase(dir) ? c.exactPairWhereCaseFolds : c.exactPair;
    for (const PartNames names : {PartNames::Exact, PartNames::AnyCase}) {
      fixtures::HeadlessSession session;
      session.chooseSource(dir.at(c.files[0]));
      session.window.setOption(OptionBox::Continue, true);
      session.state.selection = takeSelection(session.window);
      const SourceParts parts = sourceParts(session.ctx, names);
      if (exactPair)
        EXPECT_TRUE(sameFile(parts.second, dir.at(c.second))) << c.files[0];
      else
        EXPECT_EQ(parts.second, c.second && names == PartNames::AnyCase ? dir.at(c.second) : "") << c.files[0];
      std::vector<std::string> said;
      if (c.second && !exactPair)
        said.push_back(std::string(c.second) +
                       (names == PartNames::AnyCase
                            ? " is read as the second part, though the names differ in case from \"_1.EVO\" and "
                              "\"_2.EVO\"."
                            : " is not read as the second part: the names differ in case from \"_1.EVO\" and "
                              "\"_2.EVO\" (the Matroska run reads it)."));
      EXPECT_EQ(session.window.lines, said) << c.files[0];
    }
  }
}

TEST(SourceParts, TheOutputBaseNeverDoublesTheSeparator) {
  ScratchDir dir;
  const std::string out = dir.at("out");
  for (const std::string& workdir : {out, out + kPathSeparator})
    EXPECT_EQ(partsOf(dir.at("movie.EVO"), true, workdir).outputBase, out + kPathSeparator + "movie");
}

// Whether a run looks for a second part is taken as it begins; unticking
// Continue while the first part is read still ends the run after it.
TEST(SourceParts, ContinueIsTakenAtTheStartAndMayBeUntickedDuringTheFirstPart) {
  const struct {
    bool atStart;
    bool afterTheFirstPart;
    int partsRead;
  } cases[] = {
      {true, true, 2},
      {true, false, 1},
      {false, true, 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("FEATURE_2.EVO", {});
    fixtures::HeadlessSession session;
    session.chooseSource(dir.write("FEATURE_1.EVO", {}));
    session.window.setOption(OptionBox::Continue, c.atStart);
    session.state.selection = takeSelection(session.window);
    int partsRead = 0;
    const PartWork work{
        .status = [](int, const std::string& name) { return name; },
        .pass =
            [&] {
              ++partsRead;
              session.window.setOption(OptionBox::Continue, c.afterTheFirstPart);
            },
        .checkKind = false,
    };
    passOverParts(session.ctx, sourceParts(session.ctx), work);
    EXPECT_EQ(partsRead, c.partsRead) << c.atStart << c.afterTheFirstPart;
  }
}

}  // namespace
}  // namespace kx::test
