#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/text_decoding.h"

namespace kx {

// Cuts the playlist's bytes into tag lines, one byte at a time: two blanks
// per nesting level, then the tag from "<" to ">" with each run of control
// bytes folded into one blank. Text between tags is dropped. A finished line
// is UTF-8 (decodeLegacyText), so both front ends show it and name files
// from it alike; a UTF-16 file is read as its text. The state lives across
// blocks, so a tag may span a block boundary.
//
// A playlist that is not well-formed XML is refused, not read as far as it
// goes: a copy cut off half-way would otherwise give a title without its
// chapters or languages and nothing to say so. feed() and finish() throw
// kx::Error naming the file and the line: a tag that begins inside a tag,
// attributes that are not name="value" pairs, an end tag that closes
// another element than the last one opened, a second root element, and a
// file that ends inside a tag or before its elements are closed.
class TagScanner {
 public:
  explicit TagScanner(std::string fileName = {}) : fileName_(std::move(fileName)) {}

  // Takes the file's next byte; true when it closed a tag line, which
  // tagLine() then holds until the next call. (One byte of a UTF-16 file
  // completes at most one character that can close a line.)
  bool feed(std::uint8_t b);
  const std::string& tagLine() const { return done_; }
  // After the file's last byte.
  void finish() const;

  // Deeper nesting than this is still counted but no longer indented.
  static constexpr int kMaxIndentLevels = 64;

 private:
  bool take(std::uint8_t b);
  bool tagEnds(std::string_view tag) const;
  bool closeLine();
  void checkElement(std::string_view tag);
  [[noreturn]] void fail(std::int64_t line, const std::string& what) const;
  void startLine();

  std::string fileName_;
  ByteOrderDecoder decoder_;
  std::string line_;
  std::string done_;
  bool inTag_ = false;
  char quote_ = 0;  // the quote that opened the attribute value being read; 0 outside one
  std::int64_t depth_ = 0;
  std::int64_t lineNumber_ = 1;                                     // of the character being read
  std::int64_t tagLine_ = 0;                                        // where the tag being read began
  std::vector<std::pair<std::string, std::int64_t>> openElements_;  // name and line of each start tag
  bool rootClosed_ = false;
};

}  // namespace kx
