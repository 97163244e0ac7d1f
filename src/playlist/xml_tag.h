#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kx {

// One tag line of the tag scanner read as XML: what kind of tag, the
// element's local name (a namespace prefix such as "pl:" left off, as discs
// differ in the prefixes they use) and its attributes.
struct XmlTag {
  enum class Kind { Open, Close, Empty, Other };  // Other: comments, declarations, instructions
  Kind kind = Kind::Other;
  std::string_view name;           // local name
  std::string_view qualifiedName;  // as written, prefix and all
  std::string_view attributes;     // the text between the name and the tag's end

  bool opens() const { return kind == Kind::Open || kind == Kind::Empty; }
  bool is(std::string_view localName) const { return kind != Kind::Other && name == localName; }
};

// The tag of a tag line (leading blanks allowed); Other for a line that is
// no element tag. The result points into `line`.
XmlTag parseXmlTag(std::string_view line);

// The value of attribute `name` (matched exactly, as XML names are), with
// its entities turned back into characters; nullopt when the tag has none.
std::optional<std::string> xmlAttribute(const XmlTag& tag, std::string_view name);

// Whether the tag's attributes are all name="value" (or name='value') pairs.
bool attributesWellFormed(const XmlTag& tag);

}  // namespace kx
