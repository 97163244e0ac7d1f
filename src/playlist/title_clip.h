#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "playlist/playlist_clock.h"
#include "playlist/xml_tag.h"

namespace kx {

// An Audio or Subtitle element of a clip: the title's track (what the user
// sees) and the stream of the EVO that plays it, which may differ from clip
// to clip.
struct ClipStream {
  int track = 0;
  int streamNumber = 1;
  std::string description;
  std::string langcode;  // on the element itself; the navigation list's wins
  int mediaAttr = 0;     // the playlist's attribute item of its kind: 1 to 8, 0 for none
  std::string codec;     // that item's codec label ("DD+.6ch"); empty when none is given
};

// A primary audio/video clip: a time range of one EVO placed on the title's
// timeline.
struct TitleClip {
  std::string src;      // the time map's URI as the playlist writes it
  std::string stem;     // the time map's name less ".MAP": the EVO's name less ".EVO"
  std::string evoPath;  // empty when the EVO is not on disk
  MediaTime titleBegin;
  MediaTime titleEnd;   // exclusive
  MediaTime clipBegin;  // where the clip starts inside its EVO
  bool seamless = false;
  bool hasVideo = false;
  std::vector<ClipStream> audio;
  std::vector<ClipStream> subtitles;

  MediaTime duration() const { return titleEnd - titleBegin; }
};

// Reads a PrimaryAudioVideoClip tag into `clip`: its time map, stem, times
// at `rate` and seamless flag. Returns what is wrong with its times, in
// words that follow the clip's name (": titleTimeEnd \"1 s\" is not
// HH:MM:SS:FF", " has no titleTimeBegin"); empty when nothing is.
std::string readClipTag(const XmlTag& tag, PlaylistRate rate, TitleClip& clip);

}  // namespace kx
