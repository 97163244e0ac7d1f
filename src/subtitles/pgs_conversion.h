#pragma once
// Turns a sub-picture stream into one PGS file: units found by their size,
// decoded, written as display sets. The stream comes either as the packets'
// payloads with their time stamps, or as the "SP" record files Demux writes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/media_time.h"
#include "model/log_sink.h"
#include "model/picture_size.h"
#include "subtitles/pgs_writer.h"
#include "subtitles/sp_records.h"
#include "subtitles/subpicture_unit.h"
#include "subtitles/unit_assembler.h"

namespace kx {

class PgsConversion : private UnitSink {
 public:
  // Creates `output`; `stream` names the stream in the log lines. `canvas`
  // is the video's picture, on which the captions are placed.
  PgsConversion(const std::string& output, std::string stream, LogSink& log, PictureSize canvas);

  // Times from here on are moved by `shift` (either way, to the nearest
  // 90 kHz tick): a caption that then ends before 0 is left out, one that
  // begins before 0 begins at 0.
  void setShift(MediaTime shift) { shift_ = shift.ticks(); }
  // A packet's payload after its sub-stream id, with its time stamp if it
  // has one: a 90 kHz position unwrapped to 64 bits.
  void take(std::span<const std::uint8_t> payload, std::optional<std::int64_t> pts);
  // The end of one stream given by take(): a unit not complete is reported.
  void endStream() { units_.finish(); }
  // Appends the captions of one record file, with setShift(shift); their
  // 32-bit stamps are read as the positions nearest `nearTo` (e.g. the
  // part's video start) and one another.
  void add(const std::string& recordFile, MediaTime shift = {}, std::optional<MediaTime> nearTo = std::nullopt);
  // Writes the last caption's end and closes the file. `videoEnd`, on the
  // captions' clock, ends a last caption that has no end of its own.
  void finish(std::optional<MediaTime> videoEnd = std::nullopt);
  // Closes the file and removes it, for a conversion that is not wanted.
  void discard() noexcept;

  std::uint64_t records() const { return records_; }
  int captions() const { return captions_; }  // written
  int skippedCaptions() const { return skipped_; }

 private:
  void unit(std::span<const std::uint8_t> bytes, std::int64_t pts) override;
  void skipped(std::int64_t pts, std::string_view why) override;
  void skip(std::int64_t time, std::string_view why);
  void tell(std::int64_t time, const std::string& what);
  bool fitCanvas(std::int64_t time);
  void flushOut();

  OutputFile file_;
  std::string path_, stream_;
  LogSink& log_;
  PgsWriter writer_;
  UnitAssembler units_{*this};
  DecodedUnit decoded_;
  std::vector<std::uint8_t> out_;  // display sets not yet written, reused
  std::int64_t shift_ = 0;         // 90 kHz ticks, as the stamps of the units
  std::int64_t lastStart_ = -1;
  std::uint64_t records_ = 0;
  int number_ = 0;  // of the caption being looked at, from 1
  int captions_ = 0, skipped_ = 0;
  bool toldTwoBit_ = false, toldUnknownCommand_ = false;
};

// `kestrix-cli pgs`: converts one record file, its time stamps kept, into a
// PGS file for a video of `canvas`. Throws kx::Error, leaving an older file
// at `output` as it was, when the input holds no record or no unit that
// decodes, or when `output` is not a file (a folder, a device).
void convertRecordFile(const std::string& input, const std::string& output, LogSink& log,
                       PictureSize canvas = kHdPicture);

}  // namespace kx
