/*
 * Builds a playlist's titles from its XML tags as they come, without a document tree. readTitles()
 * and readTitlesFile() feed bytes to a TagScanner and pass each finished tag to
 * TitleReader::takeLine(). takeTag() deals with title sets, titles and codec items and hands other
 * tags inside a title to takeTitleChild(), which hands those inside a clip to takeClipChild(). The
 * place in the text is kept in title_, inClip_, list_ and skipDepth_. finish() comes last and
 * once, as it closes an open title and moves the result out.
 */
#include "disc/title_reader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/read_buffer.h"
#include "playlist/stream_label.h"
#include "playlist/xml_tag.h"
#include "playlist/tag_scanner.h"
#include "playlist/xpl_attributes.h"

namespace kx {

namespace {

// Clip kinds that no retail disc carries and Kestrix does not read.
constexpr std::string_view kOtherClips[] = {"SecondaryAudioVideoClip", "SubstituteAudioVideoClip",
                                            "SubstituteAudioClip"};
// Children of a title whose contents say nothing about its video.
constexpr std::string_view kPassedOver[] = {"ApplicationSegment", "AdvancedSubtitleSegment", "TitleResource",
                                            "ScheduledControlList"};

template <std::size_t N>
bool isOneOf(const XmlTag& tag, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), tag.name) != std::end(names);
}

// An absent attribute reads as empty text, so callers cannot tell it from an empty one.
std::string text(const XmlTag& tag, std::string_view name) { return xmlAttribute(tag, name).value_or(""); }

// The fallback serves both an absent attribute and one whose text is no number.
int number(const XmlTag& tag, std::string_view name, int fallback) {
  const std::optional<std::string> value = xmlAttribute(tag, name);
  return value ? parseXplInt(*value).value_or(fallback) : fallback;
}

bool flag(const XmlTag& tag, std::string_view name) { return text(tag, name) == "true"; }

std::string clipWords(const DiscTitle& title, std::size_t k) {
  return "clip " + std::to_string(k + 1) + " (" + title.clips[k].stem + ")";
}

// A title that swaps angles has no one picture, and clips that overlap no
// one timeline: such titles are refused, not guessed. A clip that lacks a
// track of another leaves a gap in it, which the Matroska run keeps.
std::string refusalOf(const DiscTitle& title) {
  // Needs the clips sorted by titleBegin; then any overlap also shows between two neighbours. Up
  // to 1 ms is let through: after an end at 10 s, a begin at 9.9995 s passes and one at 9.9 s does
  // not.
  for (std::size_t k = 1; k < title.clips.size(); ++k)
    if (title.clips[k].titleBegin < title.clips[k - 1].titleEnd - MediaTime::fromMs(1))
      return clipWords(title, k) + " overlaps " + clipWords(title, k - 1);
  return {};
}

// A title whose titleDuration is no time, until its clips tell.
constexpr MediaTime kNoDuration = MediaTime::fromUnits(-1);

// "Chapter 01".
std::string chapterName(std::size_t number) {
  return "Chapter " + std::string(number < 10 ? "0" : "") + std::to_string(number);
}

}  // namespace

TitleReader::TitleReader(std::string fileName, LogSink& log) : fileName_(std::move(fileName)), log_(log) {}

void TitleReader::takeLine(std::string_view line) { takeTag(parseXmlTag(line)); }

void TitleReader::takeTag(const XmlTag& tag) {
  if (tag.kind == XmlTag::Kind::Other) return;
  // Stands after the test for Other, so that such a tag ahead of the root does not count as the
  // first element.
  if (!sawElement_) {
    sawElement_ = true;
    if (!tag.is("Playlist"))
      throw Error("\"" + fileName_ + "\" is not an HD DVD playlist: its first element is <" + std::string(tag.name) +
                  ">, not <Playlist>");
  }
  // Counts nesting without looking at names. The passed-over element's own opening tag set the
  // depth to 1, so an element with one child goes 1, 2, 1, 0, and the tag after its closing tag is
  // read again.
  if (skipDepth_ > 0) {
    if (tag.kind == XmlTag::Kind::Open) ++skipDepth_;
    if (tag.kind == XmlTag::Kind::Close) --skipDepth_;
    return;
  }
  // The clock has to be known before the first title, since every time in a title is read with
  // rate_; openTitle() throws without it.
  if (tag.is("TitleSet") && tag.opens()) {
    const std::string timeBase = text(tag, "timeBase");
    rate_ = playlistRate(timeBase);
    if (!rate_)
      throw Error("\"" + fileName_ + "\": the title set's timeBase \"" + timeBase + "\" is neither 60fps nor 50fps");
    result_.timeBase = timeBase;
  } else if (tag.is("Title") || tag.is("FirstPlayTitle")) {
    if (tag.opens()) openTitle(tag);
    // Not an else: a title written as one empty tag is opened above and closed here at once.
    if (tag.kind != XmlTag::Kind::Open) closeTitle();
  } else if (tag.is("AudioAttributeItem") || tag.is("SubpictureAttributeItem")) {
    takeAttributeItem(tag);
  } else if (title_) {
    takeTitleChild(tag);
  }
}

// An index out of range names no item: the tracks that name it have no codec
// in their label, as Read XPL's have none.
void TitleReader::takeAttributeItem(const XmlTag& tag) {
  const bool audio = tag.is("AudioAttributeItem");
  auto& codecs = audio ? audioCodecs_ : subtitleCodecs_;
  // The fallback 0 lies outside the range, so an item without an index is dropped as well. Indexes
  // count from 1: index 1 fills slot 0.
  const int index = number(tag, "index", 0);
  if (index >= 1 && index <= static_cast<int>(codecs.size()))
    codecs[static_cast<std::size_t>(index - 1)] = codecLabel(text(tag, "codec"), audio ? text(tag, "channels") : "");
}

// After the whole playlist, as its attribute items may stand anywhere.
void TitleReader::nameCodecs(DiscTitle& title) const {
  // mediaAttr counts from 1 as the items' index does; 0, which takeClipChild() gives a stream
  // without one, leaves the codec empty.
  const auto name = [](std::vector<ClipStream>& streams, const std::array<std::string, 8>& codecs) {
    for (ClipStream& s : streams)
      if (s.mediaAttr >= 1 && s.mediaAttr <= static_cast<int>(codecs.size()))
        s.codec = codecs[static_cast<std::size_t>(s.mediaAttr - 1)];
  };
  for (TitleClip& clip : title.clips) {
    name(clip.audio, audioCodecs_);
    name(clip.subtitles, subtitleCodecs_);
  }
}

void TitleReader::openTitle(const XmlTag& tag) {
  if (title_) closeTitle();  // an unclosed title ends where the next begins
  if (!rate_) throw Error("\"" + fileName_ + "\": a title stands outside a title set with a timeBase");
  title_.emplace();
  title_->firstPlay = tag.is("FirstPlayTitle");
  // A title without a number gets its place among those read: after two closed titles it is 3. The
  // call to closeTitle() above has to come first for this count. The first play title is kept
  // apart and does not count.
  title_->number = title_->firstPlay ? 0 : number(tag, "titleNumber", static_cast<int>(result_.titles.size()) + 1);
  title_->id = text(tag, "id");
  title_->displayName = text(tag, "displayName");
  const std::string duration = text(tag, "titleDuration");
  const std::optional<MediaTime> time = playlistTime(duration, *rate_);
  title_->duration = time.value_or(kNoDuration);
  if (!time)
    log_.log(titleBeingRead() + ": titleDuration \"" + duration +
             "\" is not HH:MM:SS:FF; the end of its last clip is taken");
  inClip_ = false;
  list_ = List::None;
}

void TitleReader::takeTitleChild(const XmlTag& tag) {
  if (tag.is("PrimaryAudioVideoClip")) {
    if (tag.opens()) openClip(tag);
    // True only between a clip's opening and closing tags; a clip written as one empty tag has no
    // children to wait for.
    inClip_ = tag.kind == XmlTag::Kind::Open;
  } else if (inClip_) {
    takeClipChild(tag);
  } else if (isOneOf(tag, kOtherClips) || isOneOf(tag, kPassedOver)) {
    if (isOneOf(tag, kOtherClips) && tag.opens())
      log_.log(titleBeingRead() + ": " + std::string(tag.name) + " passed over: Kestrix reads primary clips only");
    // Only an element with contents may start the skipping. After an empty one no closing tag of
    // its own would follow, and the title's closing tag would be swallowed in its place.
    if (tag.kind == XmlTag::Kind::Open) skipDepth_ = 1;
  } else if (tag.is("ChapterList") || tag.is("TrackNavigationList")) {
    const bool chapters = tag.is("ChapterList");
    // The closing tag sets None again, so chapters and tracks count only inside their own list.
    list_ = tag.kind == XmlTag::Kind::Open ? (chapters ? List::Chapters : List::Navigation) : List::None;
  } else if (tag.is("Chapter") && tag.opens() && list_ == List::Chapters) {
    const std::string time = text(tag, "titleTimeBegin");
    std::string name = text(tag, "displayName");
    // A chapter without a name has the one chapter tools give it, so the
    // file and the listing say the same.
    if (name.empty()) name = chapterName(title_->chapters.size() + 1);
    // The name is settled first because the log line below uses it. A chapter passed over uses up
    // no number, so the next nameless one gets the same "Chapter NN".
    const std::optional<MediaTime> at = playlistTime(time, *rate_);
    if (at)
      title_->chapters.push_back({*at, std::move(name)});
    else
      log_.log(titleBeingRead() + ": chapter \"" + name + "\" passed over: its time \"" + time +
               "\" is not HH:MM:SS:FF");
  } else if ((tag.is("AudioTrack") || tag.is("SubtitleTrack")) && tag.opens() && list_ == List::Navigation) {
    auto& tracks = tag.is("AudioTrack") ? title_->audioTracks : title_->subtitleTracks;
    tracks.push_back({number(tag, "track", 0), text(tag, "langcode"), text(tag, "description"), flag(tag, "forced")});
  }
}

// The clip is added even when its tag has a problem, so that its children have a clip to go to and
// the title can still be listed. The first reason found becomes the refusal and later ones do not
// replace it.
void TitleReader::openClip(const XmlTag& tag) {
  TitleClip& clip = title_->clips.emplace_back();
  // The problem is put straight behind the clip's words, so its text has to bring its own leading
  // space, as " ends before it begins" does.
  const std::string problem = readClipTag(tag, *rate_, clip);
  const std::string words = clipWords(*title_, title_->clips.size() - 1);
  if (!title_->refusal.empty()) return;
  if (!problem.empty())
    title_->refusal = words + problem;
  else if (clip.titleEnd < clip.titleBegin)
    title_->refusal = words + " ends before it begins";
}

void TitleReader::takeClipChild(const XmlTag& tag) {
  if (!tag.opens()) return;
  // The clip openClip() added last; inClip_ being set ensures there is one.
  TitleClip& clip = title_->clips.back();
  if (tag.is("Video")) {
    clip.hasVideo = true;
    // A clip without angleNumber counts as angle 1. Any other angle refuses the title, yet reading
    // goes on, so its clips and tracks stay complete for the listing.
    const int angle = number(tag, "angleNumber", 1);
    if (angle != 1 && title_->refusal.empty())
      title_->refusal = clipWords(*title_, title_->clips.size() - 1) + " is an angle block (angleNumber " +
                        std::to_string(angle) + ")";
  } else if (tag.is("Audio") || tag.is("Subtitle")) {
    auto& streams = tag.is("Audio") ? clip.audio : clip.subtitles;
    // The codec stays empty here, as the attribute item it refers to may come later; nameCodecs()
    // fills it in at the end.
    streams.push_back({number(tag, "track", 0),
                       number(tag, "streamNumber", 1),
                       text(tag, "description"),
                       text(tag, "langcode"),
                       number(tag, "mediaAttr", 0),
                       {}});
  }
}

void TitleReader::closeTitle() {
  // Nothing is open when finish() follows a closed title or a closing tag comes without its
  // opening one.
  if (!title_) return;
  DiscTitle& title = *title_;
  // Both the overlap test and the last clip's end below rely on this order. The sort is stable, so
  // clips that begin together keep the playlist's order.
  std::stable_sort(title.clips.begin(), title.clips.end(),
                   [](const TitleClip& a, const TitleClip& b) { return a.titleBegin < b.titleBegin; });
  // A reason found while the clips were read takes precedence over an overlap.
  if (title.refusal.empty()) title.refusal = refusalOf(title);
  // With clips ending at 60 s and 100 s, a title without a usable titleDuration lasts 100 s;
  // without clips it gets an empty time.
  if (title.duration == kNoDuration) title.duration = title.clips.empty() ? MediaTime() : title.clips.back().titleEnd;
  if (title.firstPlay)
    result_.firstPlayTitle = std::move(title);
  else
    result_.titles.push_back(std::move(title));
  // `title` refers into title_ and has been moved from, so the reset comes after its last use.
  // From here on tags count as outside a title.
  title_.reset();
  inClip_ = false;
  list_ = List::None;
}

// By its number alone: these lines come before the title is whole.
std::string TitleReader::titleBeingRead() const {
  if (title_ && title_->firstPlay) return "The first play title";
  return "Title " + std::to_string(title_ ? title_->number : 0);
}

PlaylistTitles TitleReader::finish() {
  // Keeps a title that the text ends in without closing. It also has to come before the codecs are
  // named, so that this title gets them too.
  closeTitle();
  if (!sawElement_) throw Error("\"" + fileName_ + "\" is not an HD DVD playlist: it holds no XML element");
  if (result_.firstPlayTitle) nameCodecs(*result_.firstPlayTitle);
  for (DiscTitle& title : result_.titles) nameCodecs(title);
  return std::move(result_);
}

PlaylistTitles readTitles(std::span<const std::uint8_t> bytes, const std::string& fileName, LogSink& log) {
  TagScanner scanner(fileName);
  TitleReader reader(fileName, log);
  // feed() tells when a byte completes a tag, and that tag's line is taken before the next byte
  // goes in.
  for (const std::uint8_t b : bytes)
    if (scanner.feed(b)) reader.takeLine(scanner.tagLine());
  scanner.finish();
  return reader.finish();
}

PlaylistTitles readTitlesFile(const std::string& path, LogSink& log) {
  SourceFile file;
  file.open(path);
  TagScanner scanner(path);
  TitleReader reader(path, log);
  std::vector<std::uint8_t> block(kReadBufferSize);
  // A read of 0 bytes ends the loop. Only the first `got` bytes of the block belong to this read,
  // and a tag may run across two blocks, as the scanner lives outside the loop.
  while (const std::size_t got = file.read(block.data(), block.size()))
    for (std::size_t i = 0; i < got; ++i)
      if (scanner.feed(block[i])) reader.takeLine(scanner.tagLine());
  scanner.finish();
  return reader.finish();
}

}  // namespace kx
