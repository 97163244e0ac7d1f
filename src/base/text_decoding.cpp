/*
 * Brings text of other encodings to UTF-8 in two separate ways that share encodeUtf8().
 * decodeLegacyText() has the whole string at hand and decides sequence by sequence: what is
 * well-formed UTF-8 stays, and a byte that starts no such sequence is read as Windows-1252.
 * ByteOrderDecoder sees one byte per call, so it carries its state from call to call: the first
 * two bytes can settle the form, and after that bytes either pass through or are paired into
 * UTF-16 units for takeUnit().
 */
#include "base/text_decoding.h"

#include <array>

namespace kx {

namespace {

// Windows-1252 at 0x80..0x9F; the five bytes it leaves undefined keep their
// C1 code points. From 0xA0 on it is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

// 0x80 gives U+20AC through the table, while 0xE9 is outside it and gives U+00E9, its own value.
char32_t windows1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : b; }

// Writes no terminator and needs room for up to four bytes at `out`. U+20AC takes the three-byte
// branch: 0xE2, 0x82, 0xAC.
int encodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there
// are not one (overlong forms, surrogates and code points past U+10FFFF
// included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A smaller second byte would encode a code point below U+0800, which has a shorter form.
    if (lead == 0xE0) low = 0xA0;
    // From 0xA0 on, the second byte would lead into the surrogates, U+D800 to U+DFFF.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Has to come before the continuation bytes are read: a sequence cut off by the end of the text
  // counts as malformed.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(encodeUtf8(codePoint, bytes)));
}

// In "caf" followed by 0xE9, the last byte looks like the lead of three bytes but the text ends
// there, so it is read as U+00E9 and becomes 0xC3 0xA9.
void decodeLegacyText(std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {  // the common case, all of it valid, copies nothing
    const std::size_t length = utf8SequenceLength(text, at);
    if (length == 0) break;
    at += length;
  }
  if (at == text.size()) return;
  std::string decoded = text.substr(0, at);
  while (at < text.size()) {
    const std::size_t length = utf8SequenceLength(text, at);
    if (length > 0) {
      decoded.append(text, at, length);
      at += length;
    } else {
      appendUtf8(decoded, windows1252(static_cast<unsigned char>(text[at])));
      // Moves on by one byte only, so that the next byte can still begin a valid sequence.
      ++at;
    }
  }
  text.swap(decoded);
}

// The view returned points into out_ and holds only until the next call.
std::string_view ByteOrderDecoder::feed(std::uint8_t b) {
  switch (form_) {
    case Form::Bytes: out_[0] = static_cast<char>(b); return {out_, 1};
    case Form::Unknown:
      if (held_ < 0) {
        if (b == 0xFF || b == 0xFE) {  // perhaps the first half of a byte-order mark
          held_ = b;
          return {};
        }
        form_ = Form::Bytes;
        out_[0] = static_cast<char>(b);
        return {out_, 1};
      }
      if (held_ == 0xFF && b == 0xFE)
        form_ = Form::Utf16LittleEndian;
      else if (held_ == 0xFE && b == 0xFF)
        form_ = Form::Utf16BigEndian;
      else
        form_ = Form::Bytes;
      // A byte-order mark is swallowed; two bytes that are not one come out together, the held one
      // first.
      if (form_ == Form::Bytes) {
        out_[0] = static_cast<char>(held_);
        out_[1] = static_cast<char>(b);
      }
      held_ = -1;
      return form_ == Form::Bytes ? std::string_view(out_, 2) : std::string_view();
    case Form::Utf16LittleEndian:
    case Form::Utf16BigEndian: break;
  }
  if (held_ < 0) {
    held_ = b;
    return {};
  }
  const auto first = static_cast<std::uint16_t>(held_);
  held_ = -1;
  return takeUnit(form_ == Form::Utf16LittleEndian ? static_cast<std::uint16_t>(first | (b << 8))
                                                   : static_cast<std::uint16_t>((first << 8) | b));
}

// The pair 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
std::string_view ByteOrderDecoder::takeUnit(std::uint16_t unit) {
  const bool high = unit >= 0xD800 && unit <= 0xDBFF;
  const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
  int length = 0;
  if (highHalf_ != 0 && low) {
    const char32_t cp = 0x10000 + ((static_cast<char32_t>(highHalf_) - 0xD800) << 10) + (unit - 0xDC00);
    highHalf_ = 0;
    return {out_, static_cast<std::size_t>(encodeUtf8(cp, out_))};
  }
  // The replacement takes three bytes and the unit after it up to three more, which out_ has room
  // for.
  if (highHalf_ != 0) length += encodeUtf8(kReplacement, out_);  // a high half without its partner
  // A second high half in a row takes the place of the first, which has just been replaced by
  // U+FFFD.
  highHalf_ = high ? unit : 0;
  if (!high) length += encodeUtf8(low ? kReplacement : unit, out_ + length);
  return {out_, static_cast<std::size_t>(length)};
}

}  // namespace kx
