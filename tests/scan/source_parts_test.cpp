#include "scan/source_parts.h"

#include <gtest/gtest.h>

#include "fixtures/headless_session.h"
#include "fixtures/scratch_dir.h"
#include "base/paths.h"

namespace kx::test {
namespace {

using fixtures::ScratchDir;

SourceParts partsOf(const std::string& path, bool continueChecked, const std::string& workdir) {
  fixtures::HeadlessSession session;
  session.chooseSource(path);
  session.window.setOption(OptionBox::Continue, continueChecked);
  session.window.setEditText(Edit::Workdir, workdir);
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

TEST(SourceParts, TheOutputBaseNeverDoublesTheSeparator) {
  ScratchDir dir;
  const std::string out = dir.at("out");
  for (const std::string& workdir : {out, out + kPathSeparator})
    EXPECT_EQ(partsOf(dir.at("movie.EVO"), true, workdir).outputBase, out + kPathSeparator + "movie");
}

}  // namespace
}  // namespace kx::test
