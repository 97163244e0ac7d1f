/*
 * Builds the description of one title from a playlist's tag lines. readPlaylistTitle cuts a file
 * into lines and hands them to titleFromTagLines, which finds the title around the first mention
 * of the base name and walks its lines once. The clock and the duration are taken first, because
 * clip and chapter times are judged by them. Languages are settled after the walk, when the track
 * lists and the streams are both complete.
 */
#include "playlist/playlist_title.h"

#include <algorithm>
#include <charconv>

#include "playlist/tag_scanner.h"
#include "playlist/title_lines.h"
#include "playlist/xpl_attributes.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/read_buffer.h"

namespace kx {

namespace {

// The caller gives both texts in capitals, which makes the match ignore ASCII case. The blank
// ending each tag keeps "<AUDIO " from matching "<AUDIOTRACK ".
bool has(const std::string& upperLine, std::string_view upperTag) {
  return upperLine.find(upperTag) != std::string::npos;
}

// The value starts empty on each call, so a tag lacking the attribute does not inherit one from an
// earlier tag.
std::string attr(std::string_view line, std::string_view name) {
  std::string value;
  XPLattr(line, name, value);
  return unescapeXml(value);
}

// " track" with its blank, so that the name inside "AudioTrack" is not taken.
std::int32_t trackNumber(std::string_view line) { return XPLattrInt(line, " track"); }

// A stream element of the clip: its slot, and the track number by which the
// navigation list gives its language.
struct StreamSlot {
  std::int32_t slot;
  std::int32_t track;
  std::string langcode;  // on the element itself, used when the navigation list has none
};

// A clock that is guessed would put every mark in the wrong place, so an
// unknown timeBase gives no chapters, said once.
void takeChapter(const std::string& line, const std::string& titleLine, std::string_view timeBase, PlaylistTitle& title,
                 LogSink& log) {
  if (!title.rate) {
    if (!title.chaptersRefused)
      log.log("Chapters passed over: the timeBase \"" + std::string(timeBase) + "\" is neither 60fps nor 50fps");
    title.chaptersRefused = true;
    return;
  }
  const std::string time = attr(line, "titleTimeBegin");
  std::string name = attr(line, "displayName");
  const std::optional<MediaTime> at = playlistTime(time, *title.rate);
  if (!at) {
    log.log("Chapter \"" + name + "\" passed over: its time \"" + time + "\" is not HH:MM:SS:FF");
    return;
  }
  // A chapter exactly at the end is dropped too. Without a known duration there is nothing to
  // compare with, and the chapter is kept.
  if (title.duration && *at >= *title.duration) {
    log.log("Chapter \"" + name + "\" passed over: its time \"" + time + "\" is not before the title's end \"" +
            attr(titleLine, "titleDuration") + "\"");
    return;
  }
  title.chapters.push_back({*at, std::move(name)});
}

// An unknown rate, a missing attribute and a malformed time all give nullopt, without a log line.
std::optional<MediaTime> timeAttribute(std::string_view line, std::string_view name,
                                       const std::optional<PlaylistRate>& rate) {
  const std::string text = attr(line, name);
  return rate && !text.empty() ? playlistTime(text, *rate) : std::nullopt;
}

}  // namespace

// Goes over the text once and never rereads its own output, so "&amp;lt;" becomes "&lt;" and not
// "<". An "&" that starts no known entity is copied as it stands.
std::string unescapeXml(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    bool taken = false;
    for (const auto& [entity, c] : kNamed)
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        taken = true;
        break;
      }
    const std::size_t semi = text.find(';', i);
    // The longest code point, "&#x10FFFF;", has its semicolon 9 characters after the "&"; the
    // limit of 10 leaves room for one leading zero.
    if (!taken && text.substr(i, 2) == "&#" && semi != std::string_view::npos && semi - i <= 10) {
      const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
      const char* from = text.data() + i + (hex ? 3 : 2);
      std::uint32_t cp = 0;
      const auto [end, ec] = std::from_chars(from, text.data() + semi, cp, hex ? 16 : 10);
      // The digits must reach right up to the semicolon, so "&#12a;" stays as text, as do zero and
      // values above 0x10FFFF.
      if (ec == std::errc() && end == text.data() + semi && cp > 0 && cp <= 0x10FFFF) {
        if (cp < 0x80) {
          out += static_cast<char>(cp);
        } else if (cp < 0x800) {
          // For example "&#233;" is 0xE9 and gives the two bytes 0xC3 0xA9.
          out += static_cast<char>(0xC0 | (cp >> 6));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          out += static_cast<char>(0xE0 | (cp >> 12));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
          out += static_cast<char>(0xF0 | (cp >> 18));
          out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
          out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i = semi + 1;
        taken = true;
      }
    }
    if (!taken) out += text[i++];
  }
  return out;
}

// Without a colon the whole text counts as the code: "EN" gives "en", while "eng" gives an empty
// string.
std::string langcodeLanguage(std::string_view langcode) {
  const auto colon = langcode.find(':');
  std::string code(langcode.substr(0, colon));
  for (char& c : code)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const bool letters = code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
  return letters ? code : std::string();
}

PlaylistTitle titleFromTagLines(std::span<const std::string> lines, const std::string& baseName, LogSink& log) {
  PlaylistTitle title;
  // Line 0 can not lie inside a title, so the search starts below it.
  const int match = firstMention(lines, baseName, 1);
  // The title returned here still has found == false, by which the caller can tell that no line
  // names the source.
  if (match < 0) return title;
  const TitleLines at = titleAround(lines, match);
  title.found = true;
  // Without a title set line there is no rate, and so no duration, clips or chapters.
  const std::string timeBase = at.titleSet >= 0 ? attr(lines[at.titleSet], "timeBase") : std::string();
  title.rate = playlistRate(timeBase);

  std::vector<StreamSlot> audio, subtitles;
  bool clipsKnown = true;
  std::array<std::string, 64> audioTrackLanguages, subtitleTrackLanguages;  // by track number
  const auto keepTrackLanguage = [](std::array<std::string, 64>& byTrack, const std::string& line) {
    const std::int32_t track = trackNumber(line);
    // Track numbers count from 1 and entries from 0. Numbers outside the table are ignored, and a
    // repeated number takes the later language.
    if (track >= 1 && track <= static_cast<std::int32_t>(byTrack.size())) byTrack[track - 1] = attr(line, "langcode");
  };
  for (int i = at.first; i <= at.last; ++i) {
    const std::string& line = lines[i];
    const std::string upper = upperAscii(line);
    // The title's own line comes first, so its duration is set before takeChapter compares against
    // it.
    if (i == at.first) {
      title.name = attr(line, "displayName");
      title.duration = timeAttribute(line, "titleDuration", title.rate);
    }
    if (has(upper, "<PRIMARYAUDIOVIDEOCLIP ") && title.rate) {
      TitleClip& clip = title.clips.emplace_back();
      // After the first clip with a bad time the later ones are no longer read; their entries stay
      // blank until the whole list is cleared below.
      clipsKnown = clipsKnown && readClipTag(parseXmlTag(line), *title.rate, clip).empty();
    }
    if (has(upper, "<AUDIO ")) {
      const std::int32_t slot = XPLattrInt(line, "streamNumber") - 1;
      if (slot >= 0 && slot < 16) {
        // Each clip may list the same slot again. The streams are kept in playlist order, so the
        // last one decides the slot's language and flags, just as the last description overwrites
        // the earlier ones.
        audio.push_back({slot, trackNumber(line), attr(line, "langcode")});
        title.audioDescriptions[slot] = attr(line, "description");
      }
    } else if (has(upper, "<SUBTITLE ")) {
      const std::int32_t slot = XPLattrInt(line, "streamNumber") - 1;
      if (slot >= 0 && slot < 32) {
        subtitles.push_back({slot, trackNumber(line), attr(line, "langcode")});
        title.subtitleDescriptions[slot] = attr(line, "description");
      }
    } else if (has(upper, "<AUDIOTRACK ")) {
      keepTrackLanguage(audioTrackLanguages, line);
    } else if (has(upper, "<SUBTITLETRACK ")) {
      keepTrackLanguage(subtitleTrackLanguages, line);
    } else if (has(upper, "<CHAPTER ")) {
      takeChapter(line, lines[at.first], timeBase, title, log);
    }
  }
  // One unreadable time drops every clip, so the list is either complete or empty.
  if (!clipsKnown) title.clips.clear();
  // Chapters with equal times keep their playlist order, which a plain sort would not promise.
  std::stable_sort(title.chapters.begin(), title.chapters.end(),
                   [](const ChapterMark& a, const ChapterMark& b) { return a.time < b.time; });
  const auto assign = [](const std::vector<StreamSlot>& streams, const std::array<std::string, 64>& byTrack,
                         auto& languages, auto& flags, auto purposeOf) {
    for (const auto& s : streams) {
      // A stream with track 2 looks at entry 1. The track list's language wins, and the element's
      // own serves when that entry is empty or the number is out of range.
      const bool listed =
          s.track >= 1 && s.track <= static_cast<std::int32_t>(byTrack.size()) && !byTrack[s.track - 1].empty();
      const std::string& langcode = listed ? byTrack[s.track - 1] : s.langcode;
      languages[s.slot] = langcodeLanguage(langcode);
      // The purpose is taken from the full langcode, since langcodeLanguage has cut off the
      // extension after the colon.
      flags[s.slot] = purposeOf(langcode).flags;
    }
  };
  assign(audio, audioTrackLanguages, title.audioLanguages, title.audioFlags, audioPurpose);
  assign(subtitles, subtitleTrackLanguages, title.subtitleLanguages, title.subtitleFlags,
         [](std::string_view langcode) { return subtitlePurpose(langcode, false); });
  return title;
}

PlaylistTitle readPlaylistTitle(const std::string& path, const std::string& baseName, LogSink& log) {
  SourceFile file;
  file.open(path);
  std::vector<std::string> lines;
  TagScanner scanner(path);
  std::vector<std::uint8_t> block(kReadBufferSize);
  while (const std::size_t got = file.read(block.data(), block.size()))
    for (std::size_t i = 0; i < got; ++i)
      if (scanner.feed(block[i])) lines.push_back(scanner.tagLine());
  // Must come before the lines are used: it throws for a file that was cut short, which would
  // otherwise pass for a title with fewer entries.
  scanner.finish();
  return titleFromTagLines(lines, baseName, log);
}

}  // namespace kx
