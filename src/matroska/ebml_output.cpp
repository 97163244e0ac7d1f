/*
 * Keeps its own position over the output file and lets that position alone decide whether a write
 * appends at the file's end or goes over bytes already there.
 */
#include "matroska/ebml_output.h"

#include <span>

#include "base/error.h"

namespace kx {

std::uint32_t EbmlOutput::read(void*, std::size_t) {
  throw Error("Stream read error: \"" + file_.path() + "\". The file is being written");
}

void EbmlOutput::setFilePointer(std::int64_t offset, libebml::seek_mode mode) {
  const std::int64_t from = mode == libebml::seek_beginning ? 0
                            : mode == libebml::seek_current ? position_
                                                            : file_.size();
  position_ = from + offset;
}

std::size_t EbmlOutput::write(const void* buffer, std::size_t size) {
  const std::span bytes(static_cast<const std::uint8_t*>(buffer), size);
  if (position_ == file_.size()) {
    file_.write(bytes.data(), bytes.size());
  } else {
    file_.writeAt(position_, bytes);
  }
  // Moves on after either path, so successive writes over old bytes continue one behind the other.
  position_ += static_cast<std::int64_t>(size);
  return size;
}

}  // namespace kx
