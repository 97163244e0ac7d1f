#pragma once
// libebml writes through an IOCallback; this one is the project's own
// OutputFile, so the Matroska file gets its large buffered writes and its
// errors (naming the file; DiskFullError when the disk is full). libebml
// seeks back only to write over what it wrote before (sizes, the seek head,
// the duration): those bytes go to their place, and the next write after a
// seek to the end appends again.
#include <ebml/IOCallback.h>

#include <cstdint>

#include "base/files.h"

namespace kx {

class EbmlOutput final : public libebml::IOCallback {
 public:
  explicit EbmlOutput(OutputFile& file) : file_(file) {}

  std::uint32_t read(void* buffer, std::size_t size) override;
  void setFilePointer(std::int64_t offset, libebml::seek_mode mode) override;
  std::size_t write(const void* buffer, std::size_t size) override;
  std::uint64_t getFilePointer() override { return static_cast<std::uint64_t>(position_); }
  void close() override { file_.close(); }

 private:
  OutputFile& file_;
  std::int64_t position_ = 0;
};

}  // namespace kx
