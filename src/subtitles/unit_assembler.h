#pragma once
// Cuts a sub-picture stream into units by each unit's own size field, not by
// where a packet or record begins: a unit may span many packets (units over
// 64 KiB do), and a packet with a time stamp may begin inside one.
//
// Time stamps are positions on the 90 kHz clock, unwrapped to 64 bits by
// whoever reads the stream.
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
  virtual void unit(std::span<const std::uint8_t> bytes, std::int64_t pts) = 0;
  // Bytes that are no unit (a size that can not be, a unit cut off by the
  // next one or at the end), passed over up to the next time stamp.
  virtual void skipped(std::int64_t pts, std::string_view why) = 0;
};

class UnitAssembler {
 public:
  explicit UnitAssembler(UnitSink& sink) : sink_(sink) {}

  // The stream's next bytes; `pts` when a packet with a time stamp begins
  // with bytes[0]. Bytes before the first time stamp are passed over: no
  // time can be given to them. A stamped packet that opens with what looks
  // like a unit's header of the same layout while a unit is still short of its size ends that
  // unit there: a lost packet must not take the next unit with it.
  void push(std::span<const std::uint8_t> bytes, std::optional<std::int64_t> pts = std::nullopt);
  // The end of the stream: a unit begun and not complete is reported.
  void finish();

 private:
  enum class State : std::uint8_t { Waiting, Collecting };
  void beginUnit();
  bool opensNextUnit(std::span<const std::uint8_t> bytes) const;

  UnitSink& sink_;
  State state_ = State::Waiting;  // Waiting: for a time stamp to begin a unit at
  std::optional<std::int64_t> latestPts_;
  std::int64_t unitPts_ = 0;
  std::uint32_t unitSize_ = 0;      // 0 while the header is not whole
  std::vector<std::uint8_t> unit_;  // the unit so far; its capacity is kept
};

}  // namespace kx
