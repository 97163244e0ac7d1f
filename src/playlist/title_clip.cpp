/*
 * Reads a clip's tag into a TitleClip. readClipTag fills the fields even when a time is bad, while
 * timeOf keeps the first problem in a shared string, so the times count only if the returned text
 * is empty.
 */
#include "playlist/title_clip.h"

#include <optional>
#include <string_view>

namespace kx {

namespace {

// "file:///dvddisc/HVDVD_TS/FEATURE_1.MAP" gives "FEATURE_1".
std::string stemOf(std::string_view src) {
  // Only the last extension goes: "A.B.MAP" gives "A.B".
  const std::size_t slash = src.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? src : src.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The time of `attribute`, or what is wrong with it in `problem` (the first
// problem of the tag is the one kept).
MediaTime timeOf(const XmlTag& tag, std::string_view attribute, PlaylistRate rate, std::string& problem) {
  const std::optional<std::string> value = xmlAttribute(tag, attribute);
  const std::optional<MediaTime> time = value ? playlistTime(*value, rate) : std::nullopt;
  if (!time && problem.empty())
    problem = value ? ": " + std::string(attribute) + " \"" + *value + "\" is not HH:MM:SS:FF"
                    : " has no " + std::string(attribute);
  // Zero stands in for a time that failed; the problem text alone tells it from a real zero.
  return time.value_or(MediaTime());
}

}  // namespace

std::string readClipTag(const XmlTag& tag, PlaylistRate rate, TitleClip& clip) {
  clip.src = xmlAttribute(tag, "src").value_or("");
  clip.stem = stemOf(clip.src);
  clip.seamless = xmlAttribute(tag, "seamless") == "true";
  std::string problem;
  clip.titleBegin = timeOf(tag, "titleTimeBegin", rate, problem);
  clip.titleEnd = timeOf(tag, "titleTimeEnd", rate, problem);
  // This time may be left out and is then zero, but one that is present and malformed is still a
  // problem.
  clip.clipBegin = xmlAttribute(tag, "clipTimeBegin") ? timeOf(tag, "clipTimeBegin", rate, problem) : MediaTime();
  return problem;
}

}  // namespace kx
