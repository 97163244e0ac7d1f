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

// A write that failed for want of room on the disk: whatever comes after
// it on that disk would fail too, so a run of many files ends there.
class DiskFullError : public Error {
 public:
  using Error::Error;
};

}  // namespace kx
