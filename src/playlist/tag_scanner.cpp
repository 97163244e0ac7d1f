#include "playlist/tag_scanner.h"

#include <algorithm>

namespace kx {

bool TagScanner::feed(std::uint8_t b) {
  bool closed = false;
  for (const char c : decoder_.feed(b)) closed = take(static_cast<std::uint8_t>(c)) || closed;
  return closed;
}

bool TagScanner::take(std::uint8_t b) {
  bool closed = false;
  if (b == '<') {
    inTag_ = true;
    ++depth_;
  }
  if (inTag_) {
    if (b >= 32) line_.push_back(static_cast<char>(b));
    else if (!line_.ends_with(' ')) line_.push_back(' ');
  }
  if (b == '/' && last_ == '<') {  // a closing tag stands one level out
    depth_ -= 2;
    line_.erase(0, 2);
  }
  if (b == '>') {  // also in text: a stray ">" still ends a line
    inTag_ = false;
    done_.swap(line_);
    decodeLegacyText(done_);
    if (last_ == '/') --depth_;                          // <empty/>
    if (last_ == '?') --depth_;                          // <?instruction?>
    if (last_ == '-' && beforeLast_ == '-') --depth_;    // <!-- comment -->
    startLine();
    closed = true;
  }
  beforeLast_ = last_;
  last_ = b;
  return closed;
}

void TagScanner::startLine() {
  line_.clear();
  if (depth_ > 0) line_.append(static_cast<std::size_t>(std::min<std::int64_t>(depth_, kMaxIndentLevels)) * 2, ' ');
}

}  // namespace kx
