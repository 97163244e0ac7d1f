#include "playlist/track_flags.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

std::string described(const TrackPurpose& p) {
  std::string text;
  for (const auto& [set, word] :
       {std::pair{p.flags.forcedDisplay, "forced"}, std::pair{p.flags.hearingImpaired, "hearing"},
        std::pair{p.flags.visualImpaired, "visual"}, std::pair{p.flags.commentary, "commentary"}})
    if (set) text += std::string(word) + " ";
  return text + std::string(p.nameWords);
}

// Each code extension a disc gives an audio or a subtitle track, in either
// case, and what it says of the track; a subtitle's forced attribute alone
// forces it.
TEST(TrackPurpose, CodeExtensionsGiveFlagsAndNameWords) {
  const struct {
    bool subtitle;
    const char* langcode;
    bool forced;
    const char* purpose;
  } cases[] = {
      {false, "en:00", false, ""},
      {false, "en:01", false, ""},
      {false, "en:02", false, "visual "},
      {false, "en:03", false, "commentary "},
      {false, "*:04", false, "commentary "},
      {false, "en:05", false, ""},  // captions mean nothing for sound
      {false, "en:09", false, ""},
      {true, "fr:01", false, ""},
      {true, "fr:02", false, "large characters"},
      {true, "fr:03", false, "for children"},
      {true, "fr:05", false, "hearing "},
      {true, "fr:09", false, "forced "},
      {true, "fr:0D", false, "commentary "},
      {true, "fr:0d", false, "commentary "},
      {true, "fr:03", true, "forced for children"},
      {true, "fr", true, "forced "},
      {true, "", false, ""},
      {true, "fr:", false, ""},
  };
  for (const auto& c : cases) {
    const TrackPurpose p = c.subtitle ? subtitlePurpose(c.langcode, c.forced) : audioPurpose(c.langcode);
    EXPECT_EQ(described(p), c.purpose) << (c.subtitle ? "subtitle " : "audio ") << c.langcode;
  }
}

}  // namespace
}  // namespace kx
