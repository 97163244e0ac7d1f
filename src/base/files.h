#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/read_ahead.h"
#include "base/read_buffer.h"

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
  // Opens the bytes [begin, end) of the file as a file of their own: its
  // position 0 is byte `begin`, its size at most end - begin. A pass over
  // part of a file reads it as it reads a whole one.
  void open(const std::string& path, std::int64_t begin, std::int64_t end);
  void close() noexcept;
  bool isOpen() const { return fd_ >= 0; }

  const std::string& path() const { return path_; }
  std::int64_t size() const { return size_; }
  std::int64_t position() const { return position_; }

  // Reads up to `count` bytes, fewer only at the end: the size the file (or
  // the range) had when it was opened.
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
  std::int64_t origin_ = 0;  // where position 0 lies in the file
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A created (or truncated) output file. Small appends are gathered in a
// buffer so that each output receives large writes; a failed write throws
// kx::Error naming the file and the system's reason.
class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = kReadBufferSize;  // a block from the passes' pool
  // Lent bytes that add up to this much go out from where they lie.
  static constexpr std::size_t kWriteInPlace = 64 * 1024;
  static constexpr std::size_t kMaxLent = 256;  // runs held at once
  // Gathered writes end on a multiple of this in the file, the bytes past it
  // waiting in the buffer: the kernel then caches the output in large pages,
  // which costs it less than the small pages unaligned writes leave.
  static constexpr std::size_t kWriteUnit = 64 * 1024;

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void create(const std::string& path);
  void write(const std::uint8_t* data, std::size_t count);
  // Appends bytes that stay unchanged where they lie until release(), so a
  // long payload run need not be copied into the buffer: the kernel takes it
  // from where it lies. Bytes written after lent ones follow them.
  void lend(const std::uint8_t* data, std::size_t count);
  // Before lent bytes change: writes them out from where they lie when they
  // are many, else copies them into the buffer.
  void release();
  // Writes `bytes` over bytes already written from `offset` on (a size or
  // an index known only later); later writes still append at the end.
  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes);
  // The bytes written so far, buffered ones too.
  std::int64_t size() const {
    return written_ + static_cast<std::int64_t>(buffered_) + static_cast<std::int64_t>(lentBytes_);
  }
  // Writes what is buffered and closes; throws on a failed write.
  void close();
  // The same, after the file's first bytes are written over with `start`: a
  // header whose sizes are known only at the end.
  void closeWithStart(std::span<const std::uint8_t> start);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  void flush();
  void writeAll(const std::uint8_t* data, std::size_t count);
  void writeAllAt(const std::uint8_t* data, std::size_t count, std::int64_t offset);
  // Throws DiskFullError when the disk has no room left, else Error.
  [[noreturn]] void failWrite(long long put) const;

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<ReadBuffer> buffer_;
  std::size_t buffered_ = 0;
  struct Lent {
    const std::uint8_t* data;
    std::size_t count;
  };
  std::unique_ptr<Lent[]> lent_;
  std::size_t lentRuns_ = 0;
  std::size_t lentBytes_ = 0;
  std::int64_t written_ = 0;  // bytes in the file
};

// Refuses, before a run does any work, an output path that exists and is
// not a regular file: a folder, a device (/dev/full), a named pipe. A run
// writes files; truncating, filling or removing anything else is never its
// business. Throws kx::Error naming the path and what is there.
void refuseOutputThatIsNoFile(const std::string& path);

// A run that makes one file writes it here first, beside `path` under a
// name no file had, and puts it in place with commit() once it is whole: a
// run that fails (or is dropped before commit()) leaves an older file at
// `path` as it was and removes only the file it made.
class ReplacementFile {
 public:
  // Refuses `path` as refuseOutputThatIsNoFile does, then reserves the name.
  explicit ReplacementFile(std::string path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Where to write.
  const std::string& writtenPath() const { return written_; }
  // Renames the written file over `path`; throws kx::Error naming `path`.
  void commit();

 private:
  std::string path_, written_;
  bool committed_ = false;
};

bool fileExists(const std::string& path);
bool folderExists(const std::string& path);

// The names of the files and folders in `folder`, as UTF-8, in the order
// the system lists them; none when the folder can not be read.
std::vector<std::string> namesInFolder(const std::string& folder);

// A file beside `path` whose name is `path`'s own but for the case of its
// ASCII letters (copies of a disc may have changed it), `path` itself when
// it exists; empty when there is none. The folder is taken as written.
std::string fileNamedAnyCase(const std::string& path);

// The absolute path, lexically normal: mkvmerge can not read it as an
// option, and two spellings of one path ("x", "./x") become one.
std::string absolutePath(const std::string& path);

// True when both names lead to the same file: the same absolute path (a
// file that is yet to be made), or the same file on disk (the same device
// and inode: a link, another spelling), so an output can never truncate the
// file it is about to read, nor another output.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace kx
