#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/error.h"
#include "shared/read_ahead.h"
#include "shared/read_buffer.h"
#include "shared/write_behind.h"

namespace kx {

// A file opened for reading with 64-bit positions (EVO files are often
// larger than 4 GiB). Failures throw kx::Error naming the file and the reason.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  void open(const std::string& path);
  void close() noexcept;
  bool isOpen() const { return fd_ >= 0; }

  const std::string& path() const { return path_; }
  std::int64_t size() const { return size_; }
  std::int64_t position() const { return position_; }

  // Reads up to `count` bytes, fewer only at the end of the file.
  std::size_t read(std::uint8_t* into, std::size_t count);

  // The passes' read: the next block of up to kReadBufferSize bytes, not past
  // the size the file had when it was opened, in `block`; 0 at the end.
  // Files of more than a block are read with a second thread, split between
  // it and the caller as `split` says (one choice for a whole pass). Not to
  // be mixed with read() on the same opened file.
  std::size_t readBlock(std::unique_ptr<ReadBuffer>& block, ReadSplit split);

 private:
  std::size_t readFullyAt(std::uint8_t* into, std::size_t count, std::int64_t offset) const;

  std::unique_ptr<ReadAhead> ahead_;
  int fd_ = -1;
  std::string path_;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A created (or truncated) output file. Appends are gathered into chunks of
// kChunkSize, and each output's file gets whole chunks at offsets that are
// multiples of it: the kernel then caches the output in large pages, which
// costs it far less than the small ones that unaligned writes leave. Once an
// output has filled a chunk, its chunks are written by a thread of its own
// while the next one fills. A failed write throws kx::Error naming the file
// and the system's reason, at the next append that hands on a chunk or at
// close().
class OutputFile {
 public:
  static constexpr std::size_t kChunkSize = 512 * 1024;

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void create(const std::string& path);
  void write(const std::uint8_t* data, std::size_t count);
  // Writes what is gathered and closes; throws on a failed write.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  void handOn();  // the full chunk goes to the disk
  void writeAll(const std::uint8_t* data, std::size_t count);
  Error writeError(const std::string& why) const;

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> chunks_[2];  // the second comes with the writer
  int filling_ = 0;
  std::size_t filled_ = 0;
  bool failed_ = false;  // nothing more is written after a failed write
  std::unique_ptr<WriteBehind> behind_;
};

bool fileExists(const std::string& path);

// True when both names lead to the same file on disk (the same device and
// inode), so an output can never truncate the file it is about to read.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace kx
