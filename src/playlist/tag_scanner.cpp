/*
 * Cuts a byte stream into indented tag lines and checks the XML's structure on the way. feed
 * decodes a byte and passes the resulting characters to take, which grows the line and tracks
 * quotes. At the end of a tag closeLine checks the element against the stack of open ones and
 * moves the line to done_. finish belongs after the last byte, because only then does an unclosed
 * element show.
 */
#include "playlist/tag_scanner.h"

#include <algorithm>

#include "base/error.h"
#include "playlist/xml_tag.h"

namespace kx {

namespace {

bool isElementTag(std::string_view tag) { return !tag.starts_with("<!") && !tag.starts_with("<?"); }

std::string_view tagOf(const std::string& line) {
  const std::size_t at = line.find('<');
  return at == std::string::npos ? std::string_view{} : std::string_view(line).substr(at);
}

}  // namespace

bool TagScanner::feed(std::uint8_t b) {
  bool closed = false;
  // take stands left of the "||" so that it runs for each character, even after one has closed a
  // line.
  for (const char c : decoder_.feed(b)) closed = take(static_cast<std::uint8_t>(c)) || closed;
  return closed;
}

bool TagScanner::take(std::uint8_t b) {
  if (b == '\n') ++lineNumber_;
  if (!inTag_) {
    if (b != '<') return b == '>' && closeLine();  // a stray ">" in text still ends a line
    inTag_ = true;
    tagLine_ = lineNumber_;
    ++depth_;
  } else if (b == '<' && isElementTag(tagOf(line_))) {
    fail(lineNumber_, "a tag begins inside the tag begun at line " + std::to_string(tagLine_));
  }
  if (b >= 32)
    line_.push_back(static_cast<char>(b));
  else if (!line_.ends_with(' '))
    line_.push_back(' ');
  // True just once per tag, when the second character arrives. The "<" has already added 1, so
  // taking off 2 leaves the depth one lower than before the tag.
  if (tagOf(line_) == "</") {  // a closing tag stands one level out
    depth_ -= 2;
    // The bound keeps the "<" itself when there is no indent to remove.
    line_.erase(0, std::min<std::size_t>(2, line_.find('<')));
  }
  const std::string_view tag = tagOf(line_);
  // Only the quote that opened a value closes it, so the apostrophe in "it's" changes nothing.
  if (isElementTag(tag) && (b == '"' || b == '\'') && (quote_ == 0 || quote_ == b))
    quote_ = quote_ == 0 ? static_cast<char>(b) : 0;
  return b == '>' && tagEnds(tag) && closeLine();
}

// Comments, character data and instructions end at their own closing
// marks, which a ">" inside them does not make; a tag ends at the first
// ">" outside its attribute values.
bool TagScanner::tagEnds(std::string_view tag) const {
  // Seven characters is the shortest comment, "<!---->"; without the check "<!-->" would use its
  // opening dashes as closing ones.
  if (tag.starts_with("<!--")) return tag.size() >= 7 && tag.ends_with("-->");
  if (tag.starts_with("<![CDATA[")) return tag.ends_with("]]>");
  if (tag.starts_with("<?")) return tag.ends_with("?>");
  return quote_ == 0;
}

bool TagScanner::closeLine() {
  const std::string_view tag = tagOf(line_);
  if (inTag_) {
    // These have no closing tag to bring the depth down again.
    if (!isElementTag(tag) || tag.ends_with("/>")) --depth_;  // <empty/>, <?instruction?>, <!-- comment -->
    if (isElementTag(tag)) checkElement(tag);
  }
  inTag_ = false;
  // The tag is a view into line_, so the checks must be over before the swap.
  done_.swap(line_);
  decodeLegacyText(done_);
  startLine();
  return true;
}

void TagScanner::checkElement(std::string_view text) {
  const XmlTag tag = parseXmlTag(text);
  const std::string name(tag.qualifiedName);
  if (tag.kind == XmlTag::Kind::Other) fail(tagLine_, "\"" + std::string(text.substr(0, 40)) + "\" names no element");
  if (tag.kind == XmlTag::Kind::Close) {
    if (openElements_.empty()) fail(tagLine_, "</" + name + "> closes no element");
    const auto& [open, line] = openElements_.back();
    if (open != name) fail(tagLine_, "</" + name + "> closes <" + open + "> of line " + std::to_string(line));
    openElements_.pop_back();
    rootClosed_ = openElements_.empty();
    return;
  }
  if (rootClosed_) fail(tagLine_, "<" + name + "> is a second root element");
  if (!attributesWellFormed(tag)) fail(tagLine_, "the attributes of <" + name + "> are not name=\"value\" pairs");
  // An empty element is never pushed; with nothing open it is itself the whole root.
  if (tag.kind == XmlTag::Kind::Open)
    openElements_.emplace_back(name, tagLine_);
  else
    rootClosed_ = openElements_.empty();
}

void TagScanner::finish() const {
  if (inTag_) fail(tagLine_, "the file ends inside this tag");
  if (!openElements_.empty())
    fail(openElements_.back().second, "the file ends before <" + openElements_.back().first + "> is closed");
}

void TagScanner::fail(std::int64_t line, const std::string& what) const {
  throw Error("\"" + fileName_ + "\" is not well-formed XML: line " + std::to_string(line) + ": " + what);
}

void TagScanner::startLine() {
  line_.clear();
  // Depth 3 indents the next line by six blanks.
  if (depth_ > 0) line_.append(static_cast<std::size_t>(std::min<std::int64_t>(depth_, kMaxIndentLevels)) * 2, ' ');
}

}  // namespace kx
