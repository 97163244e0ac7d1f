#pragma once
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kx {

// `text` as a JSON string, quotes included: quote, backslash and control
// characters escaped, every other byte as it is (UTF-8 stays UTF-8).
std::string jsonString(std::string_view text);

// A JSON array of strings, one element a line.
std::string jsonStringArray(std::span<const std::string> items);

// Appends JSON text: the separators between members and elements come from
// where the writer stands, so callers only name what they write.
class JsonWriter {
 public:
  void open(char bracket) {
    separate();
    out_ += bracket;
    first_ = true;
  }
  void close(char bracket) {
    out_ += bracket;
    first_ = false;
  }
  void key(std::string_view name) {
    separate();
    out_ += jsonString(name);
    out_ += ':';
    first_ = true;
  }
  void value(std::string_view text) {
    separate();
    out_ += jsonString(text);
  }
  void value(std::int64_t number) {
    separate();
    out_ += std::to_string(number);
  }
  // Exactly a bool: a string literal would take a plain bool overload, its
  // pointer converting to bool before it converts to a string_view.
  template <std::same_as<bool> Flag>
  void value(Flag flag) {
    separate();
    out_ += flag ? "true" : "false";
  }
  void null() {
    separate();
    out_ += "null";
  }
  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }
  std::string take() { return std::move(out_); }

 private:
  void separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

}  // namespace kx
