#pragma once
#include "base/bit_reader.h"

namespace kx {

// Reads a header's fields into the members of its struct in the order its
// syntax writes them, a call a field:
//   read(h.width, 12)(h.height, 12).skip(1)(h.progressive);
// A bool takes one bit; a number the width given.
class FieldReader {
 public:
  explicit FieldReader(BitReader& bits) : bits_(bits) {}

  FieldReader& operator()(bool& flag) {
    flag = bits_.get(1) != 0;
    return *this;
  }
  template <class Number>
  FieldReader& operator()(Number& field, int width) {
    field = static_cast<Number>(bits_.get(width));
    return *this;
  }
  FieldReader& skip(int width) {
    bits_.skip(width);
    return *this;
  }

 private:
  BitReader& bits_;
};

}  // namespace kx
