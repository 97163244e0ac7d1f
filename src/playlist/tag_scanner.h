#pragma once
#include <cstdint>
#include <string>

#include "base/text_decoding.h"

namespace kx {

// Cuts the playlist's bytes into tag lines, one byte at a time: two blanks
// per nesting level, then the tag from "<" to ">" with each run of control
// bytes folded into one blank. Text between tags is dropped. A finished line
// is UTF-8 (decodeLegacyText), so both front ends show it and name files
// from it alike; a UTF-16 file is read as its text. The state lives across
// blocks, so a tag may span a block boundary.
class TagScanner {
 public:
  // Takes the file's next byte; true when it closed a tag line, which
  // tagLine() then holds until the next call. (One byte of a UTF-16 file
  // completes at most one character that can close a line.)
  bool feed(std::uint8_t b);
  const std::string& tagLine() const { return done_; }

  // Deeper nesting than this is still counted but no longer indented, so a
  // malformed file of unclosed tags can not blow up every following line.
  static constexpr int kMaxIndentLevels = 64;

 private:
  bool take(std::uint8_t b);
  void startLine();

  ByteOrderDecoder decoder_;
  std::string line_;
  std::string done_;
  bool inTag_ = false;
  std::int64_t depth_ = 0;
  std::uint8_t last_ = 0;
  std::uint8_t beforeLast_ = 0;
};

}  // namespace kx
