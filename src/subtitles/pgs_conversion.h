#pragma once
// Turns the sub-picture files that Demux writes ("SP" records) into one PGS
// file: units found by their size, decoded, written as display sets.
#include <cstdint>
#include <string>
#include <vector>

#include "base/files.h"
#include "model/log_sink.h"
#include "subtitles/pgs_writer.h"
#include "subtitles/sp_records.h"
#include "subtitles/subpicture_unit.h"
#include "subtitles/unit_assembler.h"

namespace kx {

inline constexpr std::uint16_t kHdVideoWidth = 1920, kHdVideoHeight = 1080;

class PgsConversion : private UnitSink {
 public:
  // Creates `output`; `stream` names the stream in the log lines.
  PgsConversion(const std::string& output, std::string stream, LogSink& log,
                std::uint16_t videoWidth = kHdVideoWidth, std::uint16_t videoHeight = kHdVideoHeight);

  // Appends the captions of one record file, their times moved by `shift`
  // (90 kHz ticks, either way): a caption that then ends before 0 is left
  // out, one that begins before 0 begins at 0.
  void add(const std::string& recordFile, std::int64_t shift = 0);
  // Writes the last caption's end and closes the file.
  void finish();
  // Closes the file and removes it, for a conversion that is not wanted.
  void discard() noexcept;

  std::uint64_t records() const { return records_; }
  int captions() const { return captions_; }  // written
  int skippedCaptions() const { return skipped_; }

 private:
  void unit(std::span<const std::uint8_t> bytes, std::uint32_t pts) override;
  void skipped(std::uint32_t pts, std::string_view why) override;
  void skip(std::int64_t time, std::string_view why);
  void flushOut();

  OutputFile file_;
  std::string path_, stream_;
  LogSink& log_;
  PgsWriter writer_;
  UnitAssembler units_{*this};
  DecodedUnit decoded_;
  std::vector<std::uint8_t> out_;  // display sets not yet written, reused
  std::int64_t shift_ = 0;
  std::int64_t lastStart_ = -1;
  std::uint64_t records_ = 0;
  int number_ = 0;  // of the caption being looked at, from 1
  int captions_ = 0, skipped_ = 0;
  bool toldTwoBit_ = false, toldUnknownCommand_ = false;
};

// `kestrix-cli pgs`: converts one record file, its time stamps kept, into a
// PGS file. Throws kx::Error, leaving an older file at `output` as it was,
// when the input holds no record or no unit that decodes, or when `output`
// is not a file (a folder, a device).
void convertRecordFile(const std::string& input, const std::string& output, LogSink& log);

// A time on the 90 kHz clock as the log shows caption times: 0:01:02.345.
std::string captionTimeText(std::int64_t ticks);

}  // namespace kx
