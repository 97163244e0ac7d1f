#pragma once
#include <stdexcept>
#include <string>

namespace kx {

// Every failure a run does not handle itself: the front ends show its text
// (the window in the error box, the CLI on standard error).
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kx
