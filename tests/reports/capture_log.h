#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/bytes.h"
#include "model/log_sink.h"

namespace kx::test {

using fixtures::Bytes;
using fixtures::joined;
using Lines = std::vector<std::string>;

// Keeps every logged line.
class CaptureLog : public LogSink {
 public:
  void log(std::string_view text) override { lines.emplace_back(text); }
  Lines lines;
};

// Runs `report(run, log)` over `payload` placed between two copies of
// `guard`, bytes that would change the lines if the report read outside its
// run.
template <class Report>
Lines linesOf(const Bytes& guard, const Bytes& payload, Report report) {
  Bytes buffer = guard;
  buffer.insert(buffer.end(), payload.begin(), payload.end());
  buffer.insert(buffer.end(), guard.begin(), guard.end());
  CaptureLog log;
  report(std::span(buffer).subspan(guard.size(), payload.size()), log);
  return log.lines;
}

// Concatenates lists of lines.
inline Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace kx::test
