#include "shared/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "shared/error.h"
#include "shared/native_path.h"
#include "shared/read_ahead.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kx {

namespace {

std::string reason(int err) { return std::strerror(err); }

// Platform code: the few file calls, POSIX here and the C runtime's
// equivalents on Windows.
#ifdef _WIN32
using FileStat = struct _stat64;
int openFile(const std::string& path, int flags) {
  return ::_wopen(wideText(path).c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// The C runtime has no positional read: a seek and a read under one lock,
// so the read-ahead's two threads take turns instead of overlapping.
long long readFileAt(int fd, void* data, std::size_t n, std::int64_t offset) {
  static std::mutex turns;
  const std::lock_guard lock(turns);
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_read(fd, data, static_cast<unsigned>(n));
}
long long writeFile(int fd, const void* data, std::size_t n) { return ::_write(fd, data, static_cast<unsigned>(n)); }
int closeFile(int fd) { return ::_close(fd); }
int statOpenFile(int fd, FileStat& info) { return ::_fstat64(fd, &info); }
bool isRegular(const FileStat& info) { return (info.st_mode & _S_IFMT) == _S_IFREG; }
bool isFolder(const FileStat& info) { return (info.st_mode & _S_IFMT) == _S_IFDIR; }
constexpr int kCloseOnExec = _O_NOINHERIT;
// Windows refuses to open a folder as a file with "Permission denied".
int whyOpenFailed(const std::string& path, int err) {
  std::error_code ignored;
  return err == EACCES && std::filesystem::is_directory(nativePath(path), ignored) ? EISDIR : err;
}
constexpr int kNoWait = 0;
void allowWaiting(int) {}
#else
using FileStat = struct stat;
int openFile(const std::string& path, int flags) { return ::open(path.c_str(), flags, 0666); }
long long readFileAt(int fd, void* data, std::size_t n, std::int64_t offset) {
  return ::pread(fd, data, n, static_cast<off_t>(offset));
}
long long writeFile(int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }
int closeFile(int fd) { return ::close(fd); }
int statOpenFile(int fd, FileStat& info) { return ::fstat(fd, &info); }
bool isRegular(const FileStat& info) { return S_ISREG(info.st_mode); }
bool isFolder(const FileStat& info) { return S_ISDIR(info.st_mode); }
constexpr int kCloseOnExec = O_CLOEXEC;
constexpr int kNoWait = O_NONBLOCK;
void allowWaiting(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK); }
int whyOpenFailed(const std::string&, int err) { return err; }
#endif

}  // namespace

SourceFile::~SourceFile() { close(); }

void SourceFile::open(const std::string& path) {
  close();
  // Without kNoWait, opening a named pipe waits for a writer, for good if
  // none comes; only regular files are read, so nothing is lost by it.
  const int fd = openFile(path, O_RDONLY | kCloseOnExec | kNoWait);
  if (fd < 0) throw Error("Cannot open file \"" + path + "\". " + reason(whyOpenFailed(path, errno)));
  FileStat info{};
  const bool statted = statOpenFile(fd, info) == 0;
  if (!statted || !isRegular(info)) {
    const std::string why = !statted          ? reason(errno)
                            : isFolder(info) ? reason(EISDIR)
                                             : std::string("Not a regular file");
    closeFile(fd);
    throw Error("Cannot open file \"" + path + "\". " + why);
  }
  allowWaiting(fd);
  fd_ = fd;
  path_ = path;
  size_ = info.st_size;
  position_ = 0;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void SourceFile::close() noexcept {
  ahead_.reset();  // the worker may be reading from fd_
  if (fd_ >= 0) closeFile(fd_);
  fd_ = -1;
}

std::size_t SourceFile::read(std::uint8_t* into, std::size_t count) {
  const std::size_t got = readFullyAt(into, count, position_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t SourceFile::readBlock(std::unique_ptr<ReadBuffer>& block, ReadSplit split) {
  const std::int64_t left = size_ - position_;
  // A second thread only pays where there are blocks to overlap.
  if (!ahead_ && left > static_cast<std::int64_t>(kReadBufferSize)) {
    const auto readAt = [this](std::uint8_t* into, std::size_t count, std::int64_t offset) {
      return readFullyAt(into, count, offset);
    };
    try {
      ahead_ = std::make_unique<ReadAhead>(readAt, position_, left, split);
    } catch (const std::system_error&) {
      // No thread to be had (a process limit): the pass reads on its own.
    }
  }
  std::size_t got = 0;
  if (!ahead_) {
    got = readFullyAt(block->data(), static_cast<std::size_t>(std::clamp<std::int64_t>(left, 0, kReadBufferSize)),
                      position_);
  } else {
    try {
      got = ahead_->take(block);
    } catch (...) {
      ahead_.reset();
      throw;
    }
    if (got == 0 || position_ + static_cast<std::int64_t>(got) >= size_) ahead_.reset();  // it has read its last
  }
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t SourceFile::readFullyAt(std::uint8_t* into, std::size_t count, std::int64_t offset) const {
  std::size_t total = 0;
  while (total < count) {
    const long long got = readFileAt(fd_, into + total, count - total, offset + static_cast<std::int64_t>(total));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Stream read error: \"" + path_ + "\". " + reason(errno));
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  return total;
}

OutputFile::~OutputFile() {
  // A destructor can not report a failure; runs close their outputs
  // explicitly, so this only releases the descriptor after an earlier error.
  behind_.reset();  // the writer may be writing to fd_
  if (fd_ >= 0) closeFile(fd_);
}

void OutputFile::create(const std::string& path) {
  const int fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC | kCloseOnExec);
  if (fd < 0) throw Error("Cannot create file \"" + path + "\". " + reason(errno));
  fd_ = fd;
  path_ = path;
  if (!chunks_[0]) chunks_[0] = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
  filling_ = 0;
  filled_ = 0;
  failed_ = false;
}

// With up to 34 outputs open, the message says which one failed and why.
Error OutputFile::writeError(const std::string& why) const {
  return Error("Stream write error: \"" + path_ + "\". " + why);
}

void OutputFile::writeAll(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const long long put = writeFile(fd_, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw writeError(put < 0 ? reason(errno) : std::string("Nothing was written"));
    data += put;
    count -= static_cast<std::size_t>(put);
  }
}

void OutputFile::write(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, kChunkSize - filled_);
    std::memcpy(chunks_[filling_].get() + filled_, data, n);
    filled_ += n;
    data += n;
    count -= n;
    if (filled_ == kChunkSize) handOn();
  }
}

void OutputFile::handOn() {
  const std::uint8_t* chunk = chunks_[filling_].get();
  const std::size_t count = std::exchange(filled_, 0);
  if (!behind_) {
    // An output that fills a chunk is a long one: it gets a writer and a
    // second chunk to fill meanwhile.
    try {
      behind_ = std::make_unique<WriteBehind>([this](const std::uint8_t* d, std::size_t n) { writeAll(d, n); });
    } catch (const std::system_error&) {
      // No thread to be had (a process limit): this output writes on its own.
    }
    if (behind_ && !chunks_[1]) chunks_[1] = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize);
  }
  try {
    if (behind_) {
      filling_ ^= 1;
      behind_->put(chunk, count);  // throws the error of the chunk before
    } else {
      writeAll(chunk, count);
    }
  } catch (...) {
    failed_ = true;
    throw;
  }
}

void OutputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  try {
    if (behind_) behind_->wait();
    if (!failed_) writeAll(chunks_[filling_].get(), std::exchange(filled_, 0));
  } catch (...) {
    behind_.reset();
    closeFile(fd);
    fd_ = -1;
    throw;
  }
  behind_.reset();
  fd_ = -1;
  if (closeFile(fd) != 0 && errno != EINTR) throw writeError(reason(errno));
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  const auto native = nativePath(path);
  return std::filesystem::exists(native, ignored) && !std::filesystem::is_directory(native, ignored);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code missing;  // a file that does not exist yet is no other file
  return std::filesystem::equivalent(nativePath(a), nativePath(b), missing);
}

}  // namespace kx
