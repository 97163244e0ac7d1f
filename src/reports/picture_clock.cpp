#include "reports/picture_clock.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/bit_reader.h"

namespace kx {

namespace {

// Start codes, and how many bytes of each header the clock reads.
constexpr std::uint8_t kMpeg2Picture = 0x00, kMpeg2Sequence = 0xB3, kMpeg2Extension = 0xB5, kMpeg2Group = 0xB8;
constexpr std::uint8_t kVc1Frame = 0x0D, kVc1Sequence = 0x0F;
constexpr std::size_t kMpeg2PictureBytes = 2, kMpeg2SequenceBytes = 4, kMpeg2ExtensionBytes = 5;
constexpr std::size_t kVc1FrameBytes = 1, kVc1SequenceBytes = 16;
// MPEG-2 extension ids.
constexpr int kSequenceExtension = 1, kPictureCodingExtension = 8;
constexpr int kFrameFields = 2;

struct Rate {
  std::int64_t numerator, denominator;  // frames per second
};

// MPEG-2 frame_rate_code 1-8.
constexpr Rate kMpeg2Rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};
// VC-1 FRAMERATENR 1-7 and FRAMERATEDR 1-2.
constexpr std::int64_t kVc1Numerators[] = {24000, 25000, 30000, 50000, 60000, 48000, 72000};
constexpr std::int64_t kVc1Denominators[] = {1000, 1001};

MediaTime periodOf(Rate rate) { return MediaTime::fromPeriods(1, rate.denominator, rate.numerator); }

// What an advanced-profile VC-1 sequence header says of the pictures after
// it: whether each says how it is coded, and the frame rate if given.
struct Vc1Sequence {
  bool interlaced = false;
  std::optional<Rate> rate;
};

Vc1Sequence readVc1Sequence(std::span<const std::uint8_t> bytes) {
  BitReader bits(bytes);
  Vc1Sequence sequence;
  bits.skip(2 + 3 + 2 + 3 + 5 + 1 + 12 + 12 + 1);  // profile ... max coded height, pulldown
  sequence.interlaced = bits.get(1) == 1;
  bits.skip(4);  // TFCNTRFLAG, FINTERPFLAG, reserved, PSF
  if (bits.get(1) == 0) return sequence;  // DISPLAY_EXT
  bits.skip(14 + 14);
  if (bits.get(1) == 1 && bits.get(4) == 15) bits.skip(16);  // ASPECT_RATIO_FLAG, ASPECT_RATIO, its sizes
  if (bits.get(1) == 0 || bits.remainingBits() < 17) return sequence;  // FRAMERATE_FLAG
  if (bits.get(1) == 1) {                                               // FRAMERATEIND: 1/32 Hz steps
    sequence.rate = Rate{bits.get(16) + 1, 32};
    return sequence;
  }
  const std::uint32_t nr = bits.get(8), dr = bits.get(4);
  if (nr >= 1 && nr <= std::size(kVc1Numerators) && dr >= 1 && dr <= std::size(kVc1Denominators))
    sequence.rate = Rate{kVc1Numerators[nr - 1], kVc1Denominators[dr - 1]};
  return sequence;
}

// A VC-1 frame's type from the first bits of its header: whether it is an
// I or P picture (a skipped one repeats the one before), else a B or BI
// picture, shown before the I or P picture that precedes it in the stream.
bool vc1Anchor(std::uint8_t first, bool interlaced) {
  BitReader bits({&first, 1});
  if (interlaced && bits.get(1) == 1 && bits.get(1) == 1) return bits.get(3) < 4;  // a field pair: FPTYPE
  if (bits.get(1) == 0) return true;                                               // P
  if (bits.get(1) == 0) return false;                                              // B
  return bits.get(1) == 0 || bits.get(1) == 1;                                     // I, else BI or skipped
}

}  // namespace

void PictureClock::feed(std::span<const std::uint8_t> run) {
  const std::uint8_t* bytes = run.data();
  const std::size_t size = run.size();
  std::size_t at = 0;
  while (at < size) {
    if (codeNext_) {
      codeNext_ = false;
      zeros_ = 0;
      begin(bytes[at++]);
      continue;
    }
    if (need_ > 0) {
      // A header cut short by the next start code ends there.
      const std::uint8_t byte = bytes[at++];
      if (byte == 1 && zeros_ == 2) {
        have_ = have_ >= 2 ? have_ - 2 : 0;
        need_ = 0;
        header();
        codeNext_ = true;
        continue;
      }
      zeros_ = byte == 0 ? std::min(zeros_ + 1, 2) : 0;
      header_[have_++] = byte;
      if (have_ == need_) {
        need_ = 0;
        zeros_ = 0;
        header();
      }
      continue;
    }
    const auto* one = static_cast<const std::uint8_t*>(std::memchr(bytes + at, 1, size - at));
    const std::size_t end = one ? static_cast<std::size_t>(one - bytes) : size;
    // Zero bytes just before `end`, counting those before this stretch.
    int zeros = 0;
    std::size_t k = end;
    while (zeros < 2 && k > at && bytes[k - 1] == 0) ++zeros, --k;
    if (zeros < 2 && k == at) zeros = std::min(2, zeros + zeros_);
    if (!one) {
      zeros_ = zeros;
      break;
    }
    at = end + 1;
    if (zeros == 2)
      codeNext_ = true;
    else
      zeros_ = 0;
  }
}

void PictureClock::begin(std::uint8_t code) {
  code_ = code;
  have_ = 0;
  const bool mpeg2 = type_ == VideoType::Mpeg2;
  // A picture's coding extension comes right after its header.
  if (mpeg2 && code != kMpeg2Extension) closePicture();
  if (mpeg2 && code == kMpeg2Group) return closeGroup();
  if (mpeg2 && code == kMpeg2Sequence) closeGroup();
  // The stamp is the picture's whose start code begins in the packet,
  // even when the header's bytes run on into the next packet.
  if (code == (mpeg2 ? kMpeg2Picture : kVc1Frame)) pictureStamp_ = std::exchange(pendingPts_, std::nullopt);
  need_ = mpeg2 ? (code == kMpeg2Picture    ? kMpeg2PictureBytes
                   : code == kMpeg2Sequence ? kMpeg2SequenceBytes
                   : code == kMpeg2Extension ? kMpeg2ExtensionBytes
                                             : 0)
                : (code == kVc1Frame ? kVc1FrameBytes : code == kVc1Sequence ? kVc1SequenceBytes : 0);
}

void PictureClock::header() {
  const std::span<const std::uint8_t> bytes(header_.data(), have_);
  if (type_ == VideoType::Mpeg2) {
    if (code_ == kMpeg2Sequence && have_ == kMpeg2SequenceBytes) {
      const int code = bytes[3] & 0x0F;
      if (code >= 1 && code <= static_cast<int>(std::size(kMpeg2Rates))) period_ = periodOf(kMpeg2Rates[code - 1]);
    } else if (code_ == kMpeg2Picture && have_ == kMpeg2PictureBytes) {
      picture(false, false, bytes[0] << 2 | bytes[1] >> 6);
    } else if (code_ == kMpeg2Extension && have_ == kMpeg2ExtensionBytes) {
      mpeg2Extension(bytes);
    }
    return;
  }
  if (code_ == kVc1Sequence) {
    const Vc1Sequence sequence = readVc1Sequence(bytes);
    interlaced_ = sequence.interlaced;
    if (sequence.rate) period_ = periodOf(*sequence.rate);
  } else if (code_ == kVc1Frame && have_ == kVc1FrameBytes) {
    const bool anchor = vc1Anchor(bytes[0], interlaced_);
    picture(anchor, !anchor, 0);
  }
}

// One picture, in stream order: its place in display order, and its stamp
// if the packet it begins in carried one.
void PictureClock::picture(bool anchor, bool bidirectional, int temporalReference) {
  std::optional<MediaTime> at;
  if (pictureStamp_) {
    const std::uint64_t pts = *std::exchange(pictureStamp_, std::nullopt);
    if (!firstStamp_) firstStamp_ = pts;
    at = MediaTime::fromTicks(ptsDifference(*firstStamp_, pts));
  }
  if (type_ == VideoType::Mpeg2) return mpeg2Picture(temporalReference, at);
  // A B picture takes the place of the I or P picture before it, which
  // moves one on; an I or P picture waits for the B pictures after it.
  // A stamped I or P picture is placed when the next one comes.
  std::int64_t shownAt = frames_;
  if (bidirectional && anchorIndex_ >= 0) shownAt = anchorIndex_++;
  if (anchor) {
    if (pendingAnchor_ && !origin_ && period_) origin_ = *pendingAnchor_ - *period_ * anchorIndex_;
    pendingAnchor_.reset();
    anchorIndex_ = frames_;
  }
  ++frames_;
  if (!at) return;
  if (anchor) {
    pendingAnchor_ = at;
    return;
  }
  if (!origin_ && period_) origin_ = *at - *period_ * shownAt;
}

void PictureClock::mpeg2Picture(int temporalReference, std::optional<MediaTime> at) {
  openPicture_ = temporalReference;
  openFields_ = kFrameFields;  // without a coding extension (MPEG-1), a frame
  openStamp_ = at;
}

// The sequence extension says whether a repeated first field repeats a
// frame; the picture coding extension how many fields its picture is shown
// for.
void PictureClock::mpeg2Extension(std::span<const std::uint8_t> bytes) {
  const int id = bytes[0] >> 4;
  if (id == kSequenceExtension) progressiveSequence_ = (bytes[1] & 0x08) != 0;
  if (id != kPictureCodingExtension || !openPicture_) return;
  const bool framePicture = (bytes[2] & 0x03) == 3;
  const bool topFieldFirst = (bytes[3] & 0x80) != 0, repeatFirstField = (bytes[3] & 0x02) != 0;
  if (!framePicture)
    openFields_ = 1;  // one field of a pair that shares its temporal_reference
  else if (progressiveSequence_)
    openFields_ = repeatFirstField ? (topFieldFirst ? 6 : 4) : kFrameFields;
  else
    openFields_ = repeatFirstField ? 3 : kFrameFields;
}

void PictureClock::closePicture() {
  if (!openPicture_) return;
  const int temporalReference = *std::exchange(openPicture_, std::nullopt);
  std::uint8_t& fields = groupFields_[static_cast<std::size_t>(temporalReference)];
  fields = static_cast<std::uint8_t>(std::min(255, fields + openFields_));
  groupLast_ = std::max(groupLast_, temporalReference);
  if (openStamp_ && !stampInGroup_ && !anchor_) stampInGroup_ = {temporalReference, *openStamp_};
  openStamp_.reset();
}

// A picture missing from its group counts as a frame.
std::int64_t PictureClock::fieldsBefore(int temporalReference) const {
  std::int64_t fields = 0;
  for (int r = 0; r < temporalReference; ++r)
    fields += groupFields_[static_cast<std::size_t>(r)] ? groupFields_[static_cast<std::size_t>(r)] : kFrameFields;
  return fields;
}

void PictureClock::closeGroup() {
  closePicture();
  if (groupLast_ < 0) return;
  if (!leadingFields_) {
    int least = 0;
    while (least < groupLast_ && !groupFields_[static_cast<std::size_t>(least)]) ++least;
    leadingFields_ = fieldsBefore(least);
  }
  if (stampInGroup_) anchor_ = {stampInGroup_->second, groupStartFields_ + fieldsBefore(stampInGroup_->first)};
  stampInGroup_.reset();
  groupStartFields_ += fieldsBefore(groupLast_ + 1);
  std::fill_n(groupFields_.begin(), groupLast_ + 1, std::uint8_t{0});
  groupLast_ = -1;
}

MediaTime PictureClock::fieldTime(std::int64_t fields) const {
  return MediaTime::fromUnits(roundedQuotient(period_->units() * fields, kFrameFields));
}

std::int64_t PictureClock::frames() const {
  if (type_ != VideoType::Mpeg2) return frames_;
  PictureClock read = *this;
  read.closeGroup();
  return read.groupStartFields_ / kFrameFields;
}

StreamTiming::Pictures PictureClock::mpeg2Shown(std::uint64_t firstPts) const {
  StreamTiming::Pictures pictures;
  if (!anchor_ || !period_ || groupStartFields_ == 0) return pictures;
  const MediaTime origin = anchor_->first - fieldTime(anchor_->second);
  const MediaTime fromFirst = origin + MediaTime::fromTicks(ptsDifference(firstPts, *firstStamp_));
  pictures.known = true;
  pictures.start = fromFirst + fieldTime(leadingFields_.value_or(0));
  pictures.end = fromFirst + fieldTime(groupStartFields_);
  return pictures;
}

StreamTiming::Pictures PictureClock::shown(std::uint64_t firstPts) const {
  if (type_ == VideoType::Mpeg2) {
    // The group being read, as if it ended here.
    PictureClock read = *this;
    read.closeGroup();
    return read.mpeg2Shown(firstPts);
  }
  StreamTiming::Pictures pictures;
  std::optional<MediaTime> origin = origin_;
  // A stream whose only stamped picture is its last I or P picture.
  if (!origin && pendingAnchor_ && period_) origin = *pendingAnchor_ - *period_ * anchorIndex_;
  if (!origin || !period_ || frames_ == 0) return pictures;
  const MediaTime fromFirst = *origin + MediaTime::fromTicks(ptsDifference(firstPts, *firstStamp_));
  pictures.known = true;
  pictures.start = fromFirst;
  pictures.end = fromFirst + *period_ * frames_;
  return pictures;
}

}  // namespace kx
