/*
 * Turns the code extension of a playlist language code into track flags or words for the track's
 * name. Audio and subtitle tracks share one table and one lookup, told apart by a bool, because
 * the same extension means different things for each. An extension without a row leaves the result
 * at its defaults.
 */
#include "playlist/track_flags.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kx {

namespace {

struct ExtensionMeaning {
  bool subtitle;
  std::string_view extension;  // upper case
  bool TrackFlags::*flag;      // nullptr: words in the name only
  std::string_view nameWords;
};

// The code extensions of DVD language codes, as HD DVD playlists carry them.
constexpr ExtensionMeaning kMeanings[] = {
    {false, "02", &TrackFlags::visualImpaired, ""}, {false, "03", &TrackFlags::commentary, ""},  // director's comments
    {false, "04", &TrackFlags::commentary, ""},                                                  // other comments
    {true, "02", nullptr, "large characters"},      {true, "03", nullptr, "for children"},
    {true, "05", &TrackFlags::hearingImpaired, ""},  // captions
    {true, "09", &TrackFlags::forcedDisplay, ""},    // forced captions
    {true, "0D", &TrackFlags::commentary, ""},       // director's comments
};

// What follows the first colon, in upper case to match the table: "en:0d" gives "0D". Without a
// colon it is empty, which equals no row's extension.
std::string extensionOf(std::string_view langcode) {
  const std::size_t colon = langcode.find(':');
  std::string extension(colon == std::string_view::npos ? std::string_view{} : langcode.substr(colon + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension;
}

TrackPurpose purpose(bool subtitle, std::string_view langcode) {
  TrackPurpose found;
  const std::string extension = extensionOf(langcode);
  // No two rows share both kind and extension, so at most one applies and the loop needs no early
  // exit.
  for (const ExtensionMeaning& m : kMeanings) {
    if (m.subtitle != subtitle || m.extension != extension) continue;
    if (m.flag) found.flags.*m.flag = true;
    found.nameWords = m.nameWords;
  }
  return found;
}

}  // namespace

TrackPurpose audioPurpose(std::string_view langcode) { return purpose(false, langcode); }

TrackPurpose subtitlePurpose(std::string_view langcode, bool forced) {
  TrackPurpose found = purpose(true, langcode);
  // Joined with "or", so a false `forced` does not clear the flag that extension 09 has set.
  found.flags.forcedDisplay = found.flags.forcedDisplay || forced;
  return found;
}

}  // namespace kx
