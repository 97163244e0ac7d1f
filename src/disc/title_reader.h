#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "disc/disc_titles.h"
#include "playlist/xml_tag.h"
#include "model/log_sink.h"
#include "playlist/playlist_clock.h"

namespace kx {

// Builds the titles of a playlist from its tag lines, as the tag scanner
// cuts them. Everything that is not a primary clip, a navigation list or a
// chapter list is passed over; other clip kinds with a log line. Throws
// kx::Error naming the file when the text is no HD DVD playlist or its
// title set has a clock other than "60fps" or "50fps".
class TitleReader {
 public:
  TitleReader(std::string fileName, LogSink& log);
  void takeLine(std::string_view line);
  PlaylistTitles finish();

 private:
  void takeTag(const XmlTag& tag);
  void takeTitleChild(const XmlTag& tag);
  void takeClipChild(const XmlTag& tag);
  void openTitle(const XmlTag& tag);
  void openClip(const XmlTag& tag);
  void closeTitle();
  void takeAttributeItem(const XmlTag& tag);
  void nameCodecs(DiscTitle& title) const;
  std::string titleBeingRead() const;

  std::string fileName_;
  LogSink& log_;
  PlaylistTitles result_;
  std::optional<PlaylistRate> rate_;
  std::optional<DiscTitle> title_;
  bool inClip_ = false;
  bool sawElement_ = false;
  int skipDepth_ = 0;  // open elements whose contents are passed over
  // The codec labels of the audio and sub-picture attribute items, by index.
  std::array<std::string, 8> audioCodecs_, subtitleCodecs_;
  enum class List { None, Chapters, Navigation } list_ = List::None;
};

// The titles of the playlist in `bytes` (UTF-8, Windows-1252 or UTF-16).
PlaylistTitles readTitles(std::span<const std::uint8_t> bytes, const std::string& fileName, LogSink& log);

// The same from the playlist file at `path`; throws kx::Error when it can
// not be read.
PlaylistTitles readTitlesFile(const std::string& path, LogSink& log);

}  // namespace kx
