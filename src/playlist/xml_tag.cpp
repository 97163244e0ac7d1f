/*
 * Splits one tag line into its kind, name and attribute text, and reads attributes from that text
 * on demand. Parsing copies nothing: the tag's views point into the line, which must outlive it.
 * Both attribute readers walk the text with the same step, which moves on only past a complete
 * pair, so what is left shows where reading stopped.
 */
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
  // Only leading blanks are trimmed, so a blank after '>' makes the line Other. Passing both tests
  // means at least two characters, which keeps size() - 2 below from wrapping.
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
  tag.qualifiedName = text.substr(0, end);
  tag.name = localName(tag.qualifiedName);
  tag.attributes = text.substr(end);
  // The kind was set before the name was known; "<>" or "<pl:>" has no local name and goes back to
  // Other.
  if (tag.name.empty()) tag.kind = XmlTag::Kind::Other;
  return tag;
}

namespace {

struct AttributePair {
  std::string_view name, value;  // the value as written, entities and all
};

// The name="value" pair at the front of `rest`, which is then left after
// it; nullopt when none stands there.
std::optional<AttributePair> takeAttribute(std::string_view& rest) {
  std::string_view text = trimmedFront(rest);
  std::size_t end = 0;
  while (end < text.size() && !endsName(text[end])) ++end;
  if (end == 0) return std::nullopt;
  const std::string_view name = text.substr(0, end);
  text = trimmedFront(text.substr(end));
  if (!text.starts_with('=')) return std::nullopt;
  text = trimmedFront(text.substr(1));
  if (text.empty() || (text[0] != '"' && text[0] != '\'')) return std::nullopt;
  // The value ends at the same quote character that opened it, so the other kind may stand inside:
  // 'say "x"' is one value.
  const std::size_t close = text.find(text[0], 1);
  if (close == std::string_view::npos) return std::nullopt;
  // `rest` changes only here, once the whole pair is read; a failed attempt leaves it at the text
  // that is no pair.
  rest = text.substr(close + 1);
  return AttributePair{name, text.substr(1, close - 1)};
}

}  // namespace

std::optional<std::string> xmlAttribute(const XmlTag& tag, std::string_view name) {
  std::string_view rest = tag.attributes;
  // Stops at the first text that is no pair, so attributes after it are not found; of a repeated
  // name the first value is returned.
  while (const std::optional<AttributePair> pair = takeAttribute(rest))
    if (pair->name == name) return unescapeXml(pair->value);
  return std::nullopt;
}

bool attributesWellFormed(const XmlTag& tag) {
  std::string_view rest = tag.attributes;
  while (takeAttribute(rest)) {
  }
  // Blanks alone may remain; other text left over is what stopped the loop.
  return trimmedFront(rest).empty();
}

}  // namespace kx
