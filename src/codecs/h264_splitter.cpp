#include "codecs/h264_splitter.h"

#include <optional>

#include "codecs/h264_headers.h"
#include "codecs/start_code_splitter.h"

namespace kx {

namespace {
// Enough of a slice for the fields of its header that tell pictures apart.
constexpr std::size_t kSliceHeaderBytes = 48;
// Enough of a sequence parameter set for its VUI timing, and of an SEI unit
// for the messages before a recovery point.
constexpr std::size_t kLongestNal = 512;
// nal_unit_type 14 to 18 open an access unit as the parameter sets do.
constexpr std::uint8_t kFirstReservedOpening = 14, kLastReservedOpening = 18;

bool opensUnit(h264::NalHeader nal) {
  return nal.is(h264::NalType::AccessUnitDelimiter) || nal.is(h264::NalType::SequenceParameterSet) ||
         nal.is(h264::NalType::PictureParameterSet) || nal.is(h264::NalType::Sei) ||
         (nal.type >= kFirstReservedOpening && nal.type <= kLastReservedOpening);
}

// Whether `next`, a slice after `last`, is the first slice of another
// picture.
bool newPicture(const h264::SliceHeader& last, const h264::SliceHeader& next, const h264::SequenceParameterSet& sps) {
  return next.frameNum != last.frameNum || next.picParameterSetId != last.picParameterSetId ||
         next.fieldPic != last.fieldPic || (next.fieldPic && next.bottomField != last.bottomField) ||
         (next.nal.refIdc == 0) != (last.nal.refIdc == 0) || next.idr() != last.idr() ||
         (next.idr() && next.idrPicId != last.idrPicId) ||
         (sps.picOrderCntType == 0 && next.picOrderCntLsb != last.picOrderCntLsb);
}
}  // namespace

class H264Splitter final : public StartCodeSplitter {
 public:
  H264Splitter() : StartCodeSplitter(true) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;
  void slice(const h264::SliceHeader& header);

  std::optional<h264::SequenceParameterSet> sps_;
  // The last slice of the access unit being gathered, once it has one.
  std::optional<h264::SliceHeader> lastSlice_;
};

std::size_t H264Splitter::unitBegins(std::uint8_t code) {
  const h264::NalHeader nal = h264::nalHeader(code);
  if (opensUnit(nal)) {
    if (!frameOpen() || lastSlice_) openFrameAtUnit();
    lastSlice_.reset();
    return nal.is(h264::NalType::SequenceParameterSet) || nal.is(h264::NalType::Sei) ? kLongestNal : 0;
  }
  return nal.slice() ? kSliceHeaderBytes : 0;
}

void H264Splitter::unitHeader(std::span<const std::uint8_t> bytes) {
  const h264::NalHeader nal = h264::nalHeader(bytes[0]);
  if (nal.is(h264::NalType::SequenceParameterSet)) {
    if (auto sps = h264::parseSequenceParameterSet(bytes)) sps_ = std::move(sps);
    return;
  }
  // An open group's I picture, where decoding can begin.
  if (nal.is(h264::NalType::Sei)) {
    if (frameOpen() && h264::holdsRecoveryPoint(bytes)) frame().key = true;
    return;
  }
  // A slice is read with the parameter set it refers to; one before the
  // first parameter set can not be read, nor decoded.
  if (!sps_) return;
  if (const auto header = h264::parseSliceHeader(bytes, *sps_)) slice(*header);
}

void H264Splitter::slice(const h264::SliceHeader& header) {
  if (!frameOpen() || (lastSlice_ && newPicture(*lastSlice_, header, *sps_))) openFrameAtUnit();
  lastSlice_ = header;
  frame().picture = true;
  if (header.idr()) frame().key = true;
  if (sps_->timing && sps_->timing->timeScale > 0)
    frame().duration =
        MediaTime::fromPeriods(header.fieldPic ? 1 : 2, sps_->timing->numUnitsInTick, sps_->timing->timeScale);
}

std::unique_ptr<FrameSplitter> makeH264Splitter() { return std::make_unique<H264Splitter>(); }

}  // namespace kx
