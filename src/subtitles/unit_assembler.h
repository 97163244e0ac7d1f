#pragma once
// Cuts a sub-picture stream into units by each unit's own size field, not by
// where a packet or record begins: a unit may span many packets (units over
// 64 KiB do), and a packet with a time stamp may begin inside one.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kx {

// Where whole units go.
class UnitSink {
 public:
  virtual ~UnitSink() = default;
  // One whole unit and the time stamp in force where it began (90 kHz).
  virtual void unit(std::span<const std::uint8_t> bytes, std::uint32_t pts) = 0;
  // Bytes that are no unit (a size that can not be, a unit cut off at the
  // end), passed over up to the next time stamp.
  virtual void skipped(std::uint32_t pts, std::string_view why) = 0;
};

class UnitAssembler {
 public:
  // Larger than any picture of 4096 x 4096 8-bit runs could need: a size
  // beyond it is noise.
  static constexpr std::uint32_t kMaxUnitSize = 16 * 1024 * 1024;

  explicit UnitAssembler(UnitSink& sink) : sink_(sink) {}

  // The stream's next bytes; `pts` when a packet with a time stamp begins
  // with bytes[0]. Bytes before the first time stamp are passed over: no
  // time can be given to them.
  void push(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> pts = std::nullopt);
  // The end of the stream: a unit begun and not complete is reported.
  void finish();

 private:
  enum class State : std::uint8_t { Waiting, Collecting };
  void beginUnit();

  UnitSink& sink_;
  State state_ = State::Waiting;  // Waiting: for a time stamp to begin a unit at
  std::optional<std::uint32_t> latestPts_;
  std::uint32_t unitPts_ = 0;
  std::uint32_t unitSize_ = 0;     // 0 while the header is not whole
  std::vector<std::uint8_t> unit_;  // the unit so far; its capacity is kept
};

}  // namespace kx
