/*
 * Groups MPEG-2 start code units into frames and gives them a key flag and a duration. unitBegins
 * decides from the code byte and the state so far whether a frame opens, and returns how many
 * header bytes it wants; unitHeader parses such bytes. The picture coding extension tells whether
 * a picture is a single field, which steers the decision at the next picture. The frame rate and
 * progressive flag outlive a frame, while the field counts restart with it.
 */
#include "codecs/mpeg2_splitter.h"

#include <algorithm>
#include <optional>

#include "codecs/frame_rate.h"
#include "codecs/mpeg2_headers.h"
#include "codecs/start_code_splitter.h"

namespace kx {

namespace {
constexpr int kFrameFields = 2;

bool isSlice(std::uint8_t code) { return code >= mpeg2::kFirstSliceCode && code <= mpeg2::kLastSliceCode; }
// The units a frame can open with.
bool leadsPicture(std::uint8_t code) {
  return code == mpeg2::kSequenceCode || code == mpeg2::kGroupCode || code == mpeg2::kPictureCode;
}
}  // namespace

class Mpeg2Splitter final : public StartCodeSplitter {
 public:
  Mpeg2Splitter() : StartCodeSplitter(false) {}

 private:
  std::size_t unitBegins(std::uint8_t code) override;
  void unitHeader(std::span<const std::uint8_t> bytes) override;
  void openFrame();
  void pictureCoding(std::span<const std::uint8_t> bytes);

  std::optional<FrameRate> rate_;
  bool progressiveSequence_ = false;
  // The open frame's pictures: whether the last has had its slices,
  // whether it is a first field that waits for its second, and how many
  // fields those before it and it show.
  bool sliced_ = false, secondFieldDue_ = false, secondField_ = false;
  int fieldsBefore_ = 0, pictureFields_ = 0;
};

std::size_t Mpeg2Splitter::unitBegins(std::uint8_t code) {
  if (isSlice(code)) {
    sliced_ = frameOpen();
    return 0;
  }
  // Returning before sliced_ is cleared keeps the end code in the current frame and still lets the
  // next header open a new one.
  if (code == mpeg2::kSequenceEndCode) return 0;
  const bool pairGoesOn = secondFieldDue_ && !(code == mpeg2::kSequenceCode || code == mpeg2::kGroupCode);
  // With a frame open, a unit that gets here after slices opens the next frame unless it continues
  // a field pair; with none open, only a leading unit does.
  if (frameOpen() ? sliced_ && !pairGoesOn : leadsPicture(code)) {
    openFrame();
  } else if (secondFieldDue_ && code == mpeg2::kPictureCode) {
    secondFieldDue_ = false;
    secondField_ = true;
  }
  sliced_ = false;
  // The code byte and the header after it.
  if (code == mpeg2::kSequenceCode) return 1 + mpeg2::SequenceHeader::kBytes;
  if (code == mpeg2::kPictureCode) return 1 + mpeg2::PictureHeader::kBytes;
  if (code == mpeg2::kExtensionCode)
    return 1 + std::max(mpeg2::SequenceExtension::kBytes, mpeg2::PictureCodingExtension::kBytes);
  return 0;
}

void Mpeg2Splitter::openFrame() {
  openFrameAtUnit();
  secondFieldDue_ = secondField_ = false;
  fieldsBefore_ = pictureFields_ = 0;
}

void Mpeg2Splitter::unitHeader(std::span<const std::uint8_t> bytes) {
  const auto body = bytes.subspan(1);
  switch (bytes[0]) {
    case mpeg2::kSequenceCode:
      if (const auto sequence = mpeg2::parseSequenceHeader(body)) rate_ = sequence->frameRate();
      break;
    case mpeg2::kPictureCode:
      if (!frameOpen()) break;
      if (!frame().picture)
        if (const auto picture = mpeg2::parsePictureHeader(body))
          frame().key = picture->codingType == static_cast<std::uint8_t>(mpeg2::PictureType::I);
      frame().picture = true;
      // In a field pair the first field's 1 moves into fieldsBefore_, and the second's provisional
      // 2 becomes 1 at its coding extension, 2 in all.
      fieldsBefore_ += pictureFields_;
      pictureFields_ = kFrameFields;  // without a coding extension (MPEG-1), a frame
      break;
    case mpeg2::kExtensionCode:
      if (mpeg2::extensionId(body) == mpeg2::ExtensionId::Sequence) {
        if (const auto extension = mpeg2::parseSequenceExtension(body))
          progressiveSequence_ = extension->progressiveSequence;
      } else if (mpeg2::extensionId(body) == mpeg2::ExtensionId::PictureCoding) {
        pictureCoding(body);
      }
      break;
  }
  // Worked out anew after each header, as a later one can change the field count: two fields at
  // 25/1 last 2 periods of 1/50 s.
  if (frameOpen() && frame().picture && rate_)
    frame().duration =
        MediaTime::fromPeriods(fieldsBefore_ + pictureFields_, rate_->denominator, kFrameFields * rate_->numerator);
}

// A field picture waits for the other field of its pair.
void Mpeg2Splitter::pictureCoding(std::span<const std::uint8_t> body) {
  const auto coding = mpeg2::parsePictureCodingExtension(body);
  if (!coding || !frameOpen() || !frame().picture) return;
  pictureFields_ = coding->shownFields(progressiveSequence_);
  // The second field must not ask for another, or the next frame's picture would be joined to this
  // one.
  if (!coding->framePicture() && !secondField_) secondFieldDue_ = true;
}

std::unique_ptr<FrameSplitter> makeMpeg2Splitter() { return std::make_unique<Mpeg2Splitter>(); }

}  // namespace kx
