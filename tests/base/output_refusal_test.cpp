// An output is refused when it is a file the run reads, however it is
// spelled or linked, when it is no file, or when another output is it.
#include "base/output_refusal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "fixtures/scratch_dir.h"

namespace kx {
namespace {

TEST(OutputRefusal, AnOutputThatIsAReadFileNoFileOrAnotherOutputIsRefused) {
  fixtures::ScratchDir dir;
  const std::string source = dir.write("source.evo", fixtures::Bytes{1, 2});
  const std::string playlist = dir.write("list.xpl", fixtures::Bytes{3});
  // A hard link has a name of its own, so comparing paths cannot find it; the files themselves
  // have to be compared.
  std::filesystem::create_hard_link(source, dir.path / "link.evo");
  std::filesystem::create_directory(dir.path / "folder");
  const std::vector<ReadFile> reads = {{source, "It is the source being read."},
                                       {playlist, "It is the playlist being read."}};
  // In the last case the first a.mkv is accepted, and the second spelling, ./a.mkv, is the one
  // refused. The first case shows that a name which merely starts with a read file's name,
  // list.xpl.old, is allowed.
  const struct {
    const char* name;
    std::vector<std::string> outputs;
    std::string refused;  // empty: none
    std::string why;
  } cases[] = {
      {"new files and an older one", {dir.at("a.mkv"), dir.at("b.mkv"), playlist + ".old"}, "", ""},
      {"a read file by its name", {dir.at("a.mkv"), playlist}, playlist, "It is the playlist being read."},
      {"a read file spelled otherwise",
       {dir.at("x/../source.evo")},
       dir.at("x/../source.evo"),
       "It is the source being read."},
      {"a read file by a link", {dir.at("link.evo")}, dir.at("link.evo"), "It is the source being read."},
      {"a folder", {dir.at("folder")}, dir.at("folder"), "It is a folder."},
      {"one new file twice",
       {dir.at("a.mkv"), dir.at("./a.mkv")},
       dir.at("./a.mkv"),
       "It is another output of this run."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refused.empty()) {
      EXPECT_NO_THROW(refuseOutputs(c.outputs, reads));
      continue;
    }
    // The whole message is compared, not just the throw, because it must name the output as the
    // caller spelled it, such as x/../source.evo, and give the reason that belongs to that file.
    try {
      refuseOutputs(c.outputs, reads);
      // This records a failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + c.refused + "\". " + c.why);
    }
  }
}

}  // namespace
}  // namespace kx
