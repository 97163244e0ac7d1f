#pragma once
#include <string_view>

namespace kx {

// Where the header reports write their lines. The window is one; tests
// capture lines with their own.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends one line to the Status log; an empty text appends an empty line.
  virtual void log(std::string_view text) = 0;
};

}  // namespace kx
