/*
 * Decodes one sub-picture unit, classic or HD, into a bitmap with its palette, delays and later
 * colour changes. decodeUnit() finds the unit's size, then readControls() walks the chain of
 * control sequences and gathers their settings in a Controls, and only then does decodeField()
 * draw the two interlaced fields. Colours are filled in last, from the state saved when the
 * picture was fixed. The header helpers at the end also serve to tell unit headers from other
 * bytes before a whole unit is at hand.
 */
#include "subtitles/subpicture_unit.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/byte_order.h"

namespace kx {

namespace {

// Indexed by the numeric value of a UnitFault, so the order here must follow that enum.
constexpr std::array<std::string_view, 8> kFaultTexts{
    "",
    "the unit is cut off",
    "a control sequence offset points outside the unit",
    "a control sequence never ends",
    "the unit gives no picture area",
    "the unit's pixel data offsets point outside it",
    "a run overruns its line",
    "the pixel data ends before the picture does",
};

// Neither reader checks bounds; callers make sure that the bytes are there.
std::uint32_t be16(std::span<const std::uint8_t> b, std::size_t at) { return readBe16(b.data() + at); }
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) { return readBe32(b.data() + at); }

// Parameter bytes after each command byte; -1: not a command of fixed size.
constexpr std::array<int, 256> kParameterBytes = [] {
  // A size that is wrong here would make the walk take parameter bytes for commands. 0x83 carries
  // three bytes for each of 256 entries, 0x84 one.
  std::array<int, 256> sizes{};
  sizes.fill(-1);
  sizes[0x00] = sizes[0x01] = sizes[0x02] = sizes[0xFF] = 0;
  sizes[0x03] = sizes[0x04] = 2;
  sizes[0x05] = sizes[0x85] = 6;
  sizes[0x06] = 4;
  sizes[0x86] = 8;
  sizes[0x83] = 768;
  sizes[0x84] = 256;
  return sizes;
}();
constexpr std::uint8_t kChangeColourContrast = 0x07;  // a 2-byte length that counts itself, then its data

// Reads a field's run-length codes: up to 16 bits at a time, most
// significant first. Bits past the end read as zero and are noticed by
// overran(), so a cut-off field can not make the decoder read outside it.
class FieldBits {
 public:
  explicit FieldBits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint32_t get(unsigned count) {
    const std::size_t byte = position_ >> 3;
    // Three bytes are enough for any request: 16 bits starting at bit 7 of a byte end at bit 23.
    // At position 5, a count of 8 gives a shift of 11.
    const std::uint32_t window = byteAt(byte) << 16 | byteAt(byte + 1) << 8 | byteAt(byte + 2);
    const auto shift = static_cast<unsigned>(24 - (position_ & 7) - count);
    position_ += count;
    return window >> shift & ((1u << count) - 1);
  }
  // Position 13 becomes 16, while 16 stays.
  void alignToByte() { position_ = (position_ + 7) & ~std::size_t{7}; }
  bool overran() const { return position_ > bytes_.size() * 8; }

 private:
  std::uint32_t byteAt(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0u; }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

struct Run {
  std::uint32_t length;  // 0: to the end of the line
  std::uint8_t colour;
};

// 1 has_run | 1 wide colour | colour (2 or 8) | [1 long | 3 (+2) or 7 (+9, 0 = to the line's end)]
Run eightBitRun(FieldBits& bits) {
  // The bits 1 0 01 0 011 mean a run, a 2-bit colour of 1 and the short form: 3 + 2, so 5 pixels.
  const bool hasRun = bits.get(1) != 0;
  const auto colour = static_cast<std::uint8_t>(bits.get(bits.get(1) ? 8 : 2));
  if (!hasRun) return {1, colour};
  // Short runs cover 2 to 9 pixels and long ones 10 to 136, so the two forms do not overlap.
  if (bits.get(1) == 0) return {bits.get(3) + 2, colour};
  const std::uint32_t length = bits.get(7);
  return {length == 0 ? 0 : length + 9, colour};
}

// Nibble codes: nncc, 00nnnncc, 0000nnnnnncc, 000000nnnnnnnncc (count 0: to the line's end).
Run twoBitRun(FieldBits& bits) {
  // A code too small for its length so far has leading zeros and takes another nibble, up to four.
  // 0001 is below 4, so 0110 joins it to make 0x16, which reaches the next limit of 0x10: 5 pixels
  // of colour 2.
  std::uint32_t code = bits.get(4);
  for (std::uint32_t atLeast = 0x04; code < atLeast && atLeast < 0x100; atLeast <<= 2) code = code << 4 | bits.get(4);
  return {code >> 2, static_cast<std::uint8_t>(code & 3)};
}

// Decodes the lines first, first + 2, ... of the picture from one field.
UnitFault decodeField(std::span<const std::uint8_t> field, std::uint16_t first, bool eightBit,
                      SubpictureBitmap& bitmap) {
  FieldBits bits(field);
  const std::uint32_t width = bitmap.width;
  for (std::uint32_t row = first; row < bitmap.height; row += 2) {
    std::uint8_t* line = bitmap.pixels.data() + static_cast<std::size_t>(row) * width;
    // Each run moves x on by at least one pixel, even on the zero bits read past the end, so the
    // loop always finishes the line.
    for (std::uint32_t x = 0; x < width;) {
      const Run run = eightBit ? eightBitRun(bits) : twoBitRun(bits);
      const std::uint32_t length = run.length == 0 ? width - x : run.length;
      // Keeps the fill inside this line, and so inside the bitmap.
      if (length > width - x) return UnitFault::RunOverrunsLine;
      std::fill_n(line + x, length, run.colour);
      x += length;
    }
    // Each line's code starts on a whole byte.
    bits.alignToByte();
    if (bits.overran()) return UnitFault::PixelsEndEarly;
  }
  return UnitFault::None;
}

// The colours a sequence sets: 8-bit colours and transparency, 2-bit contrast.
struct Colouring {
  std::array<std::uint8_t, 4> contrast{0, 15, 15, 15};  // background, pattern, emphasis 1 and 2
  // Both pointers lead into the unit's own bytes, so a Colouring, and any copy of it, is good only
  // while those bytes are.
  const std::uint8_t* colours = nullptr;                // 256 x (Y, Cr, Cb)
  const std::uint8_t* transparency = nullptr;           // 256 bytes, 0 opaque
};

// What the control sequences set, as they set it.
struct Controls {
  std::optional<std::uint32_t> start, stop;  // dates
  bool forced = false;
  bool eightBit = false;
  bool hasArea = false;
  std::uint32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::optional<std::uint32_t> topField, bottomField;
  Colouring colouring;        // as the sequences so far leave it
  Colouring shown;            // as the sequence that fixed the picture left it
  bool pictureFixed = false;  // later sequences only start, stop and recolour the picture
  bool recoloured = false;    // by the sequence being read, after the picture was fixed
  std::vector<std::pair<std::uint32_t, Colouring>> recolourings;  // date, colours from then on
  std::optional<std::uint8_t> unknownCommand;
};

void applyCommand(std::uint8_t command, std::span<const std::uint8_t> p, std::uint32_t date, Controls& c) {
  switch (command) {
    case 0x00:
    case 0x01:
      // The first start and the first stop win, in whichever sequence they come; a start by 0x00
      // also marks the caption as forced.
      if (!c.start) c.start = date, c.forced = command == 0x00;
      return;
    case 0x02:
      if (!c.stop) c.stop = date;
      return;
    default: break;
  }
  switch (command) {
    case 0x04:
      // Colours set before the picture is fixed are part of its first look; only later ones count
      // as a change.
      c.recoloured = c.pictureFixed;
      // The nibbles run from the last entry back to the first: FE D0 gives background 0, pattern
      // 13, emphasis 14 and 15.
      c.colouring.contrast = {static_cast<std::uint8_t>(p[1] & 15), static_cast<std::uint8_t>(p[1] >> 4),
                              static_cast<std::uint8_t>(p[0] & 15), static_cast<std::uint8_t>(p[0] >> 4)};
      return;
    case 0x83: c.colouring.colours = p.data(), c.recoloured = c.pictureFixed; return;
    case 0x84: c.colouring.transparency = p.data(), c.recoloured = c.pictureFixed; return;
    default: break;
  }
  // From here on a command would alter the area or the pixel offsets, which later sequences may
  // not do.
  if (c.pictureFixed) return;
  switch (command) {
    case 0x05:
    case 0x85:
      c.hasArea = true;
      c.eightBit = command == 0x85;
      // Coordinates are packed as 12-bit pairs: 12 34 56 gives x1 0x123 and x2 0x456.
      c.x1 = static_cast<std::uint32_t>(p[0] << 4 | p[1] >> 4);
      c.x2 = static_cast<std::uint32_t>((p[1] & 15) << 8 | p[2]);
      c.y1 = static_cast<std::uint32_t>(p[3] << 4 | p[4] >> 4);
      c.y2 = static_cast<std::uint32_t>((p[4] & 15) << 8 | p[5]);
      break;
    case 0x06: c.topField = be16(p, 0), c.bottomField = be16(p, 2); break;
    case 0x86: c.topField = be32(p, 0), c.bottomField = be32(p, 4); break;
    default: break;  // 0x03: colours from a table the stream does not carry
  }
}

// Walks one control sequence's commands from `at` to its end command.
UnitFault readCommands(std::span<const std::uint8_t> unit, std::size_t at, std::uint32_t date, Controls& c) {
  while (true) {
    if (at >= unit.size()) return UnitFault::ControlNeverEnds;
    const std::uint8_t command = unit[at++];
    if (command == 0xFF) return UnitFault::None;
    int size = kParameterBytes[command];
    if (command == kChangeColourContrast && at + 2 <= unit.size()) size = static_cast<int>(be16(unit, at));
    // Without a known size the next command can not be found, so the rest of this sequence is
    // passed over. That is no fault: the settings read so far stand, and the first such command is
    // kept for the log.
    if (size < 0) {
      if (!c.unknownCommand) c.unknownCommand = command;
      return UnitFault::None;
    }
    // applyCommand() indexes its parameters without checks and relies on this test.
    if (at + static_cast<std::size_t>(size) > unit.size()) return UnitFault::ControlNeverEnds;
    applyCommand(command, unit.subspan(at, static_cast<std::size_t>(size)), date, c);
    at += static_cast<std::size_t>(size);
  }
}

UnitFault readControls(std::span<const std::uint8_t> unit, bool hd, std::size_t first, Controls& c) {
  // A sequence opens with a 2-byte date and the offset of the next one, which takes 4 bytes in HD
  // units and 2 in classic ones.
  const std::size_t header = hd ? 6 : 4;
  std::size_t at = first;
  while (true) {
    if (at < (hd ? kHdHeaderSize : kClassicHeaderSize) || at + header > unit.size()) return UnitFault::ControlOutside;
    const std::uint32_t date = be16(unit, at);
    const std::size_t next = hd ? be32(unit, at + 2) : be16(unit, at + 2);
    if (const UnitFault fault = readCommands(unit, at + header, date, c); fault != UnitFault::None) return fault;
    // Saves the full colours as they now stand, not just what changed, and clears the flag for the
    // next sequence.
    if (std::exchange(c.recoloured, false)) c.recolourings.emplace_back(date, c.colouring);
    // The picture is fixed only when its whole sequence has been read, so colours that follow the
    // pixel offsets within that sequence still belong to `shown`.
    if (c.topField && !c.pictureFixed) c.pictureFixed = true, c.shown = c.colouring;
    // The last sequence points to itself; one pointing back would loop.
    if (next <= at) return UnitFault::None;
    at = next;
  }
}

void fillPalette(const Colouring& c, bool eightBit, Palette& palette) {
  if (!eightBit) {
    for (std::size_t code = 0; code < 4; ++code) {
      palette[code] = kTwoBitColours[code];
      // Stretches 0 to 15 over 0 to 255: 15 becomes 255 and 7 becomes 119. Entries past the first
      // four are left as they were.
      palette[code].alpha = static_cast<std::uint8_t>(c.contrast[code] * 17);
    }
    return;
  }
  for (std::size_t i = 0; i < 256; ++i) {
    PaletteEntry& entry = palette[i];
    entry = {};
    // Without a colour table all entries stay at the default black, and without a transparency
    // table they are opaque.
    if (c.colours) entry = {c.colours[3 * i], c.colours[3 * i + 1], c.colours[3 * i + 2], 0};
    // The unit stores transparency, the palette alpha, so the value is turned round: 0 becomes
    // 255.
    entry.alpha = static_cast<std::uint8_t>(255 - (c.transparency ? c.transparency[i] : 0));
  }
}

}  // namespace

std::string_view unitFaultText(UnitFault fault) { return kFaultTexts[static_cast<std::size_t>(fault)]; }

// A first 16-bit word of zero marks an HD unit, whose 32-bit size follows it; any other value is
// itself the size of a classic unit. An empty result means that more bytes are needed to tell.
std::optional<std::uint32_t> announcedUnitSize(std::span<const std::uint8_t> head) {
  if (head.size() < 2) return std::nullopt;
  const std::uint32_t classic = be16(head, 0);
  if (classic != 0) return classic;
  if (head.size() < 6) return std::nullopt;
  return be32(head, 2);
}

// `head` must hold at least 2 bytes, which it does once announcedUnitSize() has given a size.
bool possibleUnitSize(std::span<const std::uint8_t> head, std::uint32_t size) {
  const std::uint32_t least = be16(head, 0) == 0 ? kHdHeaderSize : kClassicHeaderSize;
  return size > least && size <= kMaxUnitSize;
}

bool looksLikeUnitHeader(std::span<const std::uint8_t> head) {
  const auto size = announcedUnitSize(head);
  if (!size || !possibleUnitSize(head, *size)) return false;
  const bool hd = be16(head, 0) == 0;
  if (head.size() < (hd ? kHdHeaderSize : kClassicHeaderSize)) return false;
  const std::uint32_t control = hd ? be32(head, 6) : be16(head, 2);
  const std::uint32_t headerSize = hd ? kHdHeaderSize : kClassicHeaderSize;
  // The first control sequence has to start behind the header and have room for its own date and
  // link. The sum is made in 64 bits so that an offset near 2^32 can not wrap and pass.
  return control >= headerSize && std::uint64_t{control} + (hd ? 6 : 4) <= *size;
}

UnitFault decodeUnit(std::span<const std::uint8_t> unit, DecodedUnit& out) {
  const auto size = announcedUnitSize(unit);
  if (!size || *size > unit.size()) return UnitFault::Truncated;
  const bool hd = be16(unit, 0) == 0;
  const std::uint32_t headerSize = hd ? kHdHeaderSize : kClassicHeaderSize;
  if (*size < headerSize) return UnitFault::Truncated;
  // Bytes after the announced size are cut off here, so all later bounds checks work against the
  // unit's true end.
  unit = unit.first(*size);

  Controls c;
  const std::size_t first = hd ? be32(unit, 6) : be16(unit, 2);
  if (const UnitFault fault = readControls(unit, hd, first, c); fault != UnitFault::None) return fault;
  // The corners are inclusive, so x1 equal to x2 is a picture one pixel wide, and 100 to 819 makes
  // 720.
  if (!c.hasArea || c.x2 < c.x1 || c.y2 < c.y1) return UnitFault::NoArea;
  SubpictureBitmap& bitmap = out.bitmap;
  bitmap.x = static_cast<std::uint16_t>(c.x1);
  bitmap.y = static_cast<std::uint16_t>(c.y1);
  bitmap.width = static_cast<std::uint16_t>(c.x2 - c.x1 + 1);
  bitmap.height = static_cast<std::uint16_t>(c.y2 - c.y1 + 1);
  const auto inside = [&](std::optional<std::uint32_t> offset) {
    return offset && *offset >= headerSize && *offset < unit.size();
  };
  // A picture of one line has no second field, so only a taller one needs the bottom offset.
  if (!inside(c.topField) || (bitmap.height > 1 && !inside(c.bottomField))) return UnitFault::NoPixels;

  // Old pixels may remain after the resize, but the two fields together overwrite every row when
  // neither reports a fault.
  bitmap.pixels.resize(std::size_t{bitmap.width} * bitmap.height);
  for (const auto& [offset, row] : {std::pair{*c.topField, 0}, std::pair{c.bottomField.value_or(0), 1}}) {
    if (row >= bitmap.height) break;
    const UnitFault fault = decodeField(unit.subspan(offset), static_cast<std::uint16_t>(row), c.eightBit, bitmap);
    if (fault != UnitFault::None) return fault;
  }
  // Takes the saved colours rather than the latest ones, which may already include later
  // recolourings.
  fillPalette(c.shown, c.eightBit, bitmap.palette);
  bitmap.colours = c.eightBit ? 256 : 4;
  bitmap.forced = c.forced;
  out.eightBit = c.eightBit;
  // A date counts from the unit's stamp, and a unit without a start command begins at the stamp
  // itself.
  out.startDelay = c.start.value_or(0) * kDateTicks;
  out.endDelay = c.stop ? std::optional(*c.stop * kDateTicks) : std::nullopt;
  out.unknownCommand = c.unknownCommand;
  // Each change gets a complete palette of its own, with its time still relative to the unit's
  // stamp.
  out.paletteChanges.resize(c.recolourings.size());
  for (std::size_t i = 0; i < c.recolourings.size(); ++i) {
    out.paletteChanges[i].time = std::int64_t{c.recolourings[i].first} * kDateTicks;
    fillPalette(c.recolourings[i].second, c.eightBit, out.paletteChanges[i].palette);
  }
  return UnitFault::None;
}

}  // namespace kx
