#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kx {

// The program holds all text as UTF-8, and both front ends show and name
// files from the same bytes. Text read from a file that does not say its
// encoding goes through here: valid UTF-8 stays as it is, any other byte is
// read as Windows-1252, the code page of the tools that author such files.
// ASCII is never changed.
void decodeLegacyText(std::string& text);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// A file's bytes as UTF-8, one byte at a time: a UTF-16 file (known by its
// byte-order mark) becomes its text, any other file's bytes pass unchanged.
class ByteOrderDecoder {
 public:
  // The bytes that `b` completes; often none, at most four.
  std::string_view feed(std::uint8_t b);

 private:
  enum class Form { Unknown, Bytes, Utf16LittleEndian, Utf16BigEndian };
  std::string_view takeUnit(std::uint16_t unit);

  Form form_ = Form::Unknown;
  int held_ = -1;               // a byte waiting for its partner
  std::uint16_t highHalf_ = 0;  // a high surrogate waiting for its low one
  char out_[8] = {};
};

}  // namespace kx
