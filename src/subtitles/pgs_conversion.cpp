#include "subtitles/pgs_conversion.h"

#include <cstdio>
#include <filesystem>

#include "base/native_path.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

std::string captionTimeText(std::int64_t ticks) {
  const bool negative = ticks < 0;
  const std::int64_t ms = (negative ? -ticks : ticks) / 90;
  char text[40];
  std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", negative ? "-" : "",
                static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

PgsConversion::PgsConversion(const std::string& output, std::string stream, LogSink& log, std::uint16_t videoWidth,
                             std::uint16_t videoHeight)
    : path_(output), stream_(std::move(stream)), log_(log), writer_(videoWidth, videoHeight) {
  file_.create(output);
}

void PgsConversion::add(const std::string& recordFile, std::int64_t shift) {
  shift_ = shift;
  SourceFile source;
  source.open(recordFile);
  SpRecordReader records(units_);
  std::vector<std::uint8_t> block(kReadBufferSize);
  while (const std::size_t got = source.read(block.data(), block.size())) records.push({block.data(), got});
  records.finish();
  records_ += records.records();
}

void PgsConversion::finish() {
  writer_.finish(out_);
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

void PgsConversion::skip(std::int64_t time, std::string_view why) {
  ++skipped_;
  log_.log(stream_ + ": caption " + std::to_string(number_) + " at " + captionTimeText(time) + " skipped: " +
           std::string(why) + ".");
}

void PgsConversion::skipped(std::uint32_t pts, std::string_view why) {
  ++number_;
  skip(pts + shift_, why);
}

void PgsConversion::unit(std::span<const std::uint8_t> bytes, std::uint32_t pts) {
  ++number_;
  const std::int64_t at = pts + shift_;
  if (const UnitFault fault = decodeUnit(bytes, decoded_); fault != UnitFault::None)
    return skip(at, unitFaultText(fault));
  const SubpictureBitmap& bitmap = decoded_.bitmap;
  if (bitmap.x + bitmap.width > writer_.videoWidth() || bitmap.y + bitmap.height > writer_.videoHeight())
    return skip(at, "it lies outside the " + std::to_string(writer_.videoWidth()) + "x" +
                        std::to_string(writer_.videoHeight()) + " picture");
  if (!decoded_.eightBit && !toldTwoBit_) {
    toldTwoBit_ = true;
    log_.log(stream_ + ": 2-bit sub-pictures carry no colours of their own; they are shown as white text with a "
                       "black edge.");
  }
  if (decoded_.unknownCommand && !toldUnknownCommand_) {
    toldUnknownCommand_ = true;
    char command[8];
    std::snprintf(command, sizeof command, "0x%02X", *decoded_.unknownCommand);
    log_.log(stream_ + ": caption " + std::to_string(number_) + " at " + captionTimeText(at) + ": command " +
             command + " is not known; the rest of its control sequence is passed over.");
  }
  std::int64_t start = at + decoded_.startDelay;
  std::optional<std::int64_t> end;
  if (decoded_.endDelay) end = at + *decoded_.endDelay;
  if (end && *end <= 0) return skip(start, "it ends before the video begins");
  start = std::max<std::int64_t>(start, 0);
  if (start < lastStart_) return skip(start, "it begins before the caption before it");
  lastStart_ = start;
  writer_.show(bitmap, static_cast<std::uint32_t>(start),
               end ? std::optional(static_cast<std::uint32_t>(*end)) : std::nullopt, out_);
  ++captions_;
  flushOut();
}

void convertRecordFile(const std::string& input, const std::string& output, LogSink& log) {
  // An older file at `output` stays as it was until the new one is whole.
  ReplacementFile replacement(output);
  SourceFile source;
  source.open(input);
  log.log("Opening file " + input);
  log.log("File size: " + std::to_string(wholeMbytes(source.size())) + " Mbytes.");
  source.close();
  PgsConversion conversion(replacement.writtenPath(), fileNamePart(input), log);
  try {
    conversion.add(input);
    if (conversion.records() == 0)
      throw Error("The file \"" + input + "\" holds no sub-picture record: it is not a sub-picture file that Demux wrote.");
    if (conversion.captions() == 0)
      throw Error("No sub-picture unit in \"" + input + "\" could be decoded: no PGS file was made.");
    conversion.finish();
  } catch (...) {
    conversion.discard();
    throw;
  }
  replacement.commit();
  log.log(std::to_string(conversion.captions()) + " captions written to " + output +
          (conversion.skippedCaptions() ? ", " + std::to_string(conversion.skippedCaptions()) + " skipped" : ""));
}

}  // namespace kx
