/*
 * Carries sub-picture units from raw bytes to a finished PGS file. take() and add() both feed one
 * assembler, which calls back through unit() and skipped(). unit() decodes, cuts the picture to
 * the canvas, settles its times and passes it to the writer, whose output goes through out_ to the
 * file. The writer holds back each caption's end until the next caption or finish(), so finish()
 * must come after all input; discard() takes its place when the result is not wanted.
 */
#include "subtitles/pgs_conversion.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/native_path.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

PgsConversion::PgsConversion(const std::string& output, std::string stream, LogSink& log, PictureSize canvas)
    : path_(output), stream_(std::move(stream)), log_(log), writer_(canvas.width, canvas.height) {
  file_.create(output);
}

void PgsConversion::take(std::span<const std::uint8_t> payload, std::optional<std::int64_t> pts) {
  units_.push(payload, pts);
}

// The caption number, lastStart_ and the writer carry on from file to file, so record files must
// be added in time order: a caption starting before the last one written is skipped.
void PgsConversion::add(const std::string& recordFile, MediaTime shift, std::optional<MediaTime> nearTo) {
  setShift(shift);
  SourceFile source;
  source.open(recordFile);
  SpRecordReader records(units_, nearTo ? std::optional(nearTo->ticks()) : std::nullopt);
  std::vector<std::uint8_t> block(kReadBufferSize);
  while (const std::size_t got = source.read(block.data(), block.size())) records.push({block.data(), got});
  // Passes on the bytes the reader still holds and ends the assembler's stream too, so each file
  // counts as a stream of its own.
  records.finish();
  records_ += records.records();
}

void PgsConversion::finish(std::optional<MediaTime> videoEnd) {
  // The last caption's remaining palette changes and its end are still in the writer; they have to
  // reach the file before it closes.
  writer_.finish(videoEnd ? std::optional(videoEnd->ticks()) : std::nullopt, out_);
  flushOut();
  file_.close();
}

void PgsConversion::discard() noexcept {
  try {
    file_.close();
  } catch (const Error&) {
    // The file goes away anyway.
  }
  std::error_code ignored;
  std::filesystem::remove(nativePath(path_), ignored);
}

void PgsConversion::flushOut() {
  file_.write(out_.data(), out_.size());
  out_.clear();
}

void PgsConversion::tell(std::int64_t time, const std::string& what) {
  log_.log(stream_ + ": caption " + std::to_string(number_) + " at " +
           timeText(MediaTime::fromTicks(time), {.decimals = 3, .rounding = TimeForm::Rounding::TowardZero}) + what);
}

void PgsConversion::skip(std::int64_t time, std::string_view why) {
  // number_ is left alone here: unit() and skipped() have already counted the caption.
  ++skipped_;
  tell(time, " skipped: " + std::string(why) + ".");
}

void PgsConversion::skipped(std::int64_t pts, std::string_view why) {
  ++number_;
  skip(pts + shift_, why);
}

// A caption that reaches past the video's picture is cut to it: what lies
// inside still shows where the unit puts it.
bool PgsConversion::fitCanvas(std::int64_t time) {
  SubpictureBitmap& b = decoded_.bitmap;
  const std::uint16_t canvasWidth = writer_.videoWidth(), canvasHeight = writer_.videoHeight();
  const std::string canvas = std::to_string(canvasWidth) + "x" + std::to_string(canvasHeight);
  // Must come before the subtractions below, which would go negative for a corner beyond the
  // canvas.
  if (b.x >= canvasWidth || b.y >= canvasHeight) {
    skip(time, "it lies outside the " + canvas + " picture");
    return false;
  }
  // A caption 40 wide at x 1900 on a 1920 canvas keeps 20 columns.
  const auto width = static_cast<std::uint16_t>(std::min<int>(b.width, canvasWidth - b.x));
  const auto height = static_cast<std::uint16_t>(std::min<int>(b.height, canvasHeight - b.y));
  if (width == b.width && height == b.height) return true;
  tell(time, " reaches past the " + canvas + " picture: cut to it.");
  // Closes the rows up in place: when 40 columns become 20, row 1 moves from pixel 40 to pixel 20.
  // A target never lies after its source, so working from the top overwrites nothing still to be
  // copied.
  for (std::size_t row = 0; row < height; ++row)
    std::copy_n(b.pixels.begin() + static_cast<std::ptrdiff_t>(row * b.width), width,
                b.pixels.begin() + static_cast<std::ptrdiff_t>(row * width));
  b.pixels.resize(std::size_t{width} * height);
  b.width = width;
  b.height = height;
  return true;
}

void PgsConversion::unit(std::span<const std::uint8_t> bytes, std::int64_t pts) {
  ++number_;
  const std::int64_t at = pts + shift_;
  // decoded_ is reused from unit to unit, and after a fault its contents may be half replaced, so
  // nothing below may run.
  if (const UnitFault fault = decodeUnit(bytes, decoded_); fault != UnitFault::None)
    return skip(at, unitFaultText(fault));
  if (!fitCanvas(at)) return;
  if (!decoded_.eightBit && !toldTwoBit_) {
    toldTwoBit_ = true;
    log_.log(stream_ +
             ": 2-bit sub-pictures carry no colours of their own; they are shown as white text with a "
             "black edge.");
  }
  if (decoded_.unknownCommand && !toldUnknownCommand_) {
    toldUnknownCommand_ = true;
    char command[8];
    std::snprintf(command, sizeof command, "0x%02X", *decoded_.unknownCommand);
    tell(at, std::string(": command ") + command + " is not known; the rest of its control sequence is passed over.");
  }
  // Both delays count from the unit's stamp. With a stamp of 9000, a shift of -10000 and delays of
  // 500 and 4000, the caption runs from -500 to 3000 and is shown from 0.
  std::int64_t start = at + decoded_.startDelay;
  std::optional<std::int64_t> end;
  // A stop at the start itself shows nothing: taken as no stop at all.
  if (decoded_.endDelay && *decoded_.endDelay != decoded_.startDelay) end = at + *decoded_.endDelay;
  if (end && *end <= 0) return skip(start, "it ends before the video begins");
  start = std::max<std::int64_t>(start, 0);
  // The writer needs starts that never go back. An equal start passes and replaces the caption
  // before it; the first caption always passes, as lastStart_ begins at -1.
  if (start < lastStart_) return skip(start, "it begins before the caption before it");
  if (!end) tell(start, " has no end: it is shown until the next caption or the end of the video.");
  lastStart_ = start;
  // The decoder gives these times relative to the unit's stamp, while the writer wants them on the
  // same clock as `start`.
  for (PaletteChange& change : decoded_.paletteChanges) change.time += at;
  writer_.show(decoded_.bitmap, start, end, decoded_.paletteChanges, out_);
  ++captions_;
  flushOut();
}

void convertRecordFile(const std::string& input, const std::string& output, LogSink& log, PictureSize canvas) {
  // An older file at `output` stays as it was until the new one is whole.
  ReplacementFile replacement(output);
  SourceFile source;
  source.open(input);
  log.log("Opening file " + input);
  log.log("File size: " + std::to_string(wholeMbytes(source.size())) + " Mbytes.");
  source.close();
  PgsConversion conversion(replacement.writtenPath(), fileNamePart(input), log, canvas);
  try {
    conversion.add(input);
    // No records also means no captions, so this more exact message has to be tried first.
    if (conversion.records() == 0)
      throw Error("The file \"" + input +
                  "\" holds no sub-picture record: it is not a sub-picture file that Demux wrote.");
    if (conversion.captions() == 0)
      throw Error("No sub-picture unit in \"" + input + "\" could be decoded: no PGS file was made.");
    // Inside the try block, so that a failure while writing the last bytes removes the new file as
    // well.
    conversion.finish();
  } catch (...) {
    conversion.discard();
    throw;
  }
  // Only after finish() has closed the file may it take the place of the older one.
  replacement.commit();
  log.log(std::to_string(conversion.captions()) + " captions written to " + output +
          (conversion.skippedCaptions() ? ", " + std::to_string(conversion.skippedCaptions()) + " skipped" : ""));
}

}  // namespace kx
