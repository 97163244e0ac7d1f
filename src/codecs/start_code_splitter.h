#pragma once
// What the video splitters share: the units of the stream found by their
// start codes, the first bytes of each unit handed to the codec to read,
// and the frames cut where the codec says a unit opens the next one. The
// codec sees one unit after another and calls openFrameAtUnit(); the rest,
// bytes that cross runs and stamps, is done here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/frame_bytes.h"
#include "codecs/frame_splitter.h"
#include "codecs/start_code.h"

namespace kx {

class StartCodeSplitter : public FrameSplitter {
 public:
  void feed(std::span<const std::uint8_t> run, std::optional<std::uint64_t> pts, const FrameSink& sink) final;
  void finish(const FrameSink& sink) final;

 protected:
  // `zeroByteLeads`: a zero byte right before a unit's 00 00 01 is the
  // unit's own (H.264's zero_byte), not the tail of the unit before.
  explicit StartCodeSplitter(bool zeroByteLeads);

  // A unit begins: `code` is the byte after its 00 00 01. Returns how many
  // of its bytes, from the code byte on, unitHeader() is to be shown; 0 for
  // none.
  virtual std::size_t unitBegins(std::uint8_t code) = 0;
  // The first bytes of the unit that began last, from its code byte on: as
  // many as asked for, or fewer where the next unit or the stream's end
  // came first.
  virtual void unitHeader(std::span<const std::uint8_t> bytes) = 0;

  // The frame being gathered ends where the unit that began last begins,
  // and that unit opens the next frame.
  void openFrameAtUnit();
  bool frameOpen() const { return open_; }

  // What the codec learns of the open frame from its units.
  struct OpenFrame {
    bool picture = false;  // it holds a picture: a frame without one is not given
    bool key = false;
    std::optional<MediaTime> duration;
  };
  OpenFrame& frame() { return frame_; }

 private:
  struct Stamp {
    std::uint64_t at;  // where the run it came with began
    std::uint64_t pts;
  };

  std::uint64_t unitStartOf(std::span<const std::uint8_t> run, std::size_t codeByte, std::size_t scannedFrom,
                            std::uint32_t seenBefore) const;
  void beginUnit(std::uint64_t start, std::uint64_t codeAt, std::uint8_t code);
  void addToHeader(std::span<const std::uint8_t> bytes);
  void endHeader();
  void giveFrame(std::uint64_t end);
  void addStamp(std::uint64_t pts);
  std::optional<std::uint64_t> takeStamp(std::uint64_t at);
  // The earliest place a frame not yet opened can begin.
  std::uint64_t nextFrameStart() const;

  const bool zeroByteLeads_;
  StartCodeState codes_;
  FrameBytes bytes_;
  const FrameSink* sink_ = nullptr;
  // Stamps not yet given, oldest first.
  std::vector<Stamp> stamps_;

  // The unit that began last (its zero byte, or its 00 00 01), where its
  // code byte is, and its header while it is being read.
  std::uint64_t unitStart_ = 0, unitCode_ = 0;
  std::vector<std::uint8_t> header_;
  std::size_t headerWanted_ = 0;

  bool open_ = false;
  std::uint64_t frameStart_ = 0;
  std::optional<std::uint64_t> framePts_;
  OpenFrame frame_;
};

}  // namespace kx
