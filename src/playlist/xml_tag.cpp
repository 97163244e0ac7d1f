#include "playlist/xml_tag.h"

#include "playlist/playlist_title.h"

namespace kx {

namespace {

constexpr bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr bool endsName(char c) { return isBlank(c) || c == '/' || c == '>' || c == '='; }

std::string_view trimmedFront(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  return text.substr(at);
}

std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

}  // namespace

XmlTag parseXmlTag(std::string_view line) {
  XmlTag tag;
  std::string_view text = trimmedFront(line);
  if (!text.starts_with('<') || !text.ends_with('>')) return tag;
  text = text.substr(1, text.size() - 2);
  if (text.starts_with('!') || text.starts_with('?')) return tag;
  tag.kind = XmlTag::Kind::Open;
  if (text.starts_with('/')) {
    tag.kind = XmlTag::Kind::Close;
    text.remove_prefix(1);
  } else if (text.ends_with('/')) {
    tag.kind = XmlTag::Kind::Empty;
    text.remove_suffix(1);
  }
  std::size_t end = 0;
  while (end < text.size() && !endsName(text[end])) ++end;
  tag.name = localName(text.substr(0, end));
  tag.attributes = text.substr(end);
  if (tag.name.empty()) tag.kind = XmlTag::Kind::Other;
  return tag;
}

std::optional<std::string> xmlAttribute(const XmlTag& tag, std::string_view name) {
  std::string_view rest = tag.attributes;
  while (true) {
    rest = trimmedFront(rest);
    std::size_t end = 0;
    while (end < rest.size() && !endsName(rest[end])) ++end;
    if (end == 0) return std::nullopt;
    const std::string_view found = rest.substr(0, end);
    rest = trimmedFront(rest.substr(end));
    if (!rest.starts_with('=')) return std::nullopt;
    rest = trimmedFront(rest.substr(1));
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return std::nullopt;
    const std::size_t close = rest.find(rest[0], 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (found == name) return unescapeXml(rest.substr(1, close - 1));
    rest = rest.substr(close + 1);
  }
}

}  // namespace kx
