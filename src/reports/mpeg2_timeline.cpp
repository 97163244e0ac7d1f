// MPEG-2: a group's pictures are shown in temporal_reference order, each
// for the fields its picture coding extension gives it (a repeated first
// field, soft pulldown: three; a progressive sequence's repeated frame: four
// or six); a picture missing from its group counts as one frame.
#include <algorithm>
#include <array>
#include <utility>

#include "codecs/header_bytes.h"
#include "codecs/mpeg2_headers.h"
#include "reports/picture_timeline.h"

namespace kx {

namespace {

// The leading bytes of each header that hold what the clock reads: the
// frame rate code, temporal_reference, the extension's fields.
constexpr std::size_t kSequenceBytes = 4, kPictureBytes = 2, kExtensionBytes = 5;
constexpr int kFrameFields = 2;

class Mpeg2Timeline : public PictureTimeline {
 public:
  std::size_t wanted(std::uint8_t code) const override;
  void begin(std::uint8_t code) override;
  void header(std::uint8_t code, std::span<const std::uint8_t> bytes, std::optional<MediaTime> stamp) override;
  std::optional<Span> shown() const override;
  std::int64_t frames() const override { return ended().fields / kFrameFields; }

 private:
  // What the groups read so far come to, counted in fields.
  struct Totals {
    // The first stamped picture's stamp and the fields shown before it.
    std::optional<std::pair<MediaTime, std::int64_t>> anchor;
    // Fields before the earliest picture of the first group (its leading
    // pictures cut away).
    std::optional<std::int64_t> leading;
    std::int64_t fields = 0;
  };

  void extension(std::span<const std::uint8_t> bytes);
  void closePicture();
  void closeGroup();
  // The totals as if the group being read, with its open picture, ended here.
  Totals ended() const;
  int fieldsAt(int temporalReference) const;
  std::int64_t fieldsBefore(int temporalReference) const;
  MediaTime fieldTime(std::int64_t fields) const;

  std::optional<MediaTime> period_;  // of one frame
  bool progressiveSequence_ = false;
  // The picture whose coding extension may still come: its
  // temporal_reference, fields and stamp.
  std::optional<int> openPicture_;
  int openFields_ = kFrameFields;
  std::optional<MediaTime> openStamp_;
  // The group being read: fields by temporal_reference (0: no picture yet),
  // its largest temporal_reference, the first stamped picture in it.
  std::array<std::uint8_t, 1024> groupFields_{};
  int groupLast_ = -1;
  std::optional<std::pair<int, MediaTime>> stampInGroup_;
  Totals closed_;  // of the groups before it
};

std::size_t Mpeg2Timeline::wanted(std::uint8_t code) const {
  switch (code) {
    case mpeg2::kSequenceCode: return kSequenceBytes;
    case mpeg2::kPictureCode: return kPictureBytes;
    case mpeg2::kExtensionCode: return kExtensionBytes;
    default: return 0;
  }
}

void Mpeg2Timeline::begin(std::uint8_t code) {
  // A picture's coding extension comes right after its header.
  if (code != mpeg2::kExtensionCode) closePicture();
  if (code == mpeg2::kGroupCode || code == mpeg2::kSequenceCode) closeGroup();
}

void Mpeg2Timeline::header(std::uint8_t code, std::span<const std::uint8_t> bytes, std::optional<MediaTime> stamp) {
  if (bytes.size() < wanted(code)) return;
  if (code == mpeg2::kSequenceCode) {
    const auto sequence = mpeg2::parseSequenceHeader(headerBytes<mpeg2::SequenceHeader::kBytes>(bytes));
    if (const auto rate = sequence->frameRate()) period_ = rate->period();
  } else if (code == mpeg2::kPictureCode) {
    const auto picture = mpeg2::parsePictureHeader(headerBytes<mpeg2::PictureHeader::kBytes>(bytes));
    openPicture_ = picture->temporalReference;
    openFields_ = kFrameFields;  // without a coding extension (MPEG-1), a frame
    openStamp_ = stamp;
  } else if (code == mpeg2::kExtensionCode) {
    extension(bytes);
  }
}

// The sequence extension says whether a repeated first field repeats a
// frame; the picture coding extension how many fields its picture is shown
// for.
void Mpeg2Timeline::extension(std::span<const std::uint8_t> bytes) {
  const auto padded = headerBytes<mpeg2::SequenceExtension::kBytes>(bytes);
  if (const auto sequence = mpeg2::parseSequenceExtension(padded)) progressiveSequence_ = sequence->progressiveSequence;
  const auto coding = mpeg2::parsePictureCodingExtension(bytes);
  if (!coding || !openPicture_) return;
  // A field of a pair shares its temporal_reference with the other.
  openFields_ = coding->shownFields(progressiveSequence_);
}

int Mpeg2Timeline::fieldsAt(int temporalReference) const {
  const int fields = groupFields_[static_cast<std::size_t>(temporalReference)];
  return openPicture_ == temporalReference ? std::min(255, fields + openFields_) : fields;
}

// A picture missing from its group counts as a frame.
std::int64_t Mpeg2Timeline::fieldsBefore(int temporalReference) const {
  std::int64_t fields = 0;
  for (int r = 0; r < temporalReference; ++r) fields += fieldsAt(r) ? fieldsAt(r) : kFrameFields;
  return fields;
}

void Mpeg2Timeline::closePicture() {
  if (!openPicture_) return;
  const int temporalReference = *openPicture_;
  groupFields_[static_cast<std::size_t>(temporalReference)] = static_cast<std::uint8_t>(fieldsAt(temporalReference));
  groupLast_ = std::max(groupLast_, temporalReference);
  if (openStamp_ && !stampInGroup_ && !closed_.anchor) stampInGroup_ = {temporalReference, *openStamp_};
  openPicture_.reset();
  openStamp_.reset();
}

Mpeg2Timeline::Totals Mpeg2Timeline::ended() const {
  Totals totals = closed_;
  const int last = std::max(groupLast_, openPicture_.value_or(-1));
  if (last < 0) return totals;
  if (!totals.leading) {
    int least = 0;
    while (least < last && !fieldsAt(least)) ++least;
    totals.leading = fieldsBefore(least);
  }
  auto stamp = stampInGroup_;
  if (!stamp && !closed_.anchor && openPicture_ && openStamp_) stamp = {*openPicture_, *openStamp_};
  if (stamp) totals.anchor = {stamp->second, closed_.fields + fieldsBefore(stamp->first)};
  totals.fields += fieldsBefore(last + 1);
  return totals;
}

void Mpeg2Timeline::closeGroup() {
  closePicture();
  if (groupLast_ < 0) return;
  closed_ = ended();
  stampInGroup_.reset();
  std::fill_n(groupFields_.begin(), groupLast_ + 1, std::uint8_t{0});
  groupLast_ = -1;
}

MediaTime Mpeg2Timeline::fieldTime(std::int64_t fields) const {
  return MediaTime::fromUnits(roundedQuotient(period_->units() * fields, kFrameFields));
}

std::optional<PictureTimeline::Span> Mpeg2Timeline::shown() const {
  const Totals totals = ended();
  if (!totals.anchor || !period_ || totals.fields == 0) return std::nullopt;
  const MediaTime origin = totals.anchor->first - fieldTime(totals.anchor->second);
  return Span{origin + fieldTime(totals.leading.value_or(0)), origin + fieldTime(totals.fields)};
}

}  // namespace

std::unique_ptr<PictureTimeline> makeMpeg2Timeline() { return std::make_unique<Mpeg2Timeline>(); }

}  // namespace kx
