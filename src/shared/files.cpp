#include "shared/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shared/error.h"

namespace kx {

namespace {
std::string reason(int err) { return std::strerror(err); }
}  // namespace

SourceFile::~SourceFile() { close(); }

void SourceFile::open(const std::string& path) {
  close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error("Cannot open file \"" + path + "\". " + reason(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int err = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw Error("Cannot open file \"" + path + "\". " + reason(err ? err : EINVAL));
  }
  fd_ = fd;
  path_ = path;
  size_ = info.st_size;
  position_ = 0;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void SourceFile::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::size_t SourceFile::read(std::uint8_t* into, std::size_t count) {
  std::size_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(fd_, into + total, count - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Stream read error: \"" + path_ + "\". " + reason(errno));
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  position_ += static_cast<std::int64_t>(total);
  return total;
}

OutputFile::~OutputFile() {
  // A destructor can not report a failure; runs close their outputs
  // explicitly, so this only releases the descriptor after an earlier error.
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw Error("Cannot create file \"" + path + "\". " + reason(errno));
  fd_ = fd;
  path_ = path;
  if (!buffer_) buffer_ = std::make_unique<std::uint8_t[]>(kBufferSize);
  buffered_ = 0;
}

void OutputFile::writeAll(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd_, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw Error("Stream write error");
    data += put;
    count -= static_cast<std::size_t>(put);
  }
}

void OutputFile::flush() {
  const std::size_t pending = buffered_;
  buffered_ = 0;  // a failed flush must not be retried at close
  writeAll(buffer_.get(), pending);
}

void OutputFile::write(const std::uint8_t* data, std::size_t count) {
  if (buffered_ + count <= kBufferSize) {
    std::memcpy(buffer_.get() + buffered_, data, count);
    buffered_ += count;
    return;
  }
  flush();
  if (count >= kBufferSize) {
    writeAll(data, count);
  } else {
    std::memcpy(buffer_.get(), data, count);
    buffered_ = count;
  }
}

void OutputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  try {
    flush();
  } catch (...) {
    ::close(fd);
    fd_ = -1;
    throw;
  }
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw Error("Stream write error");
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace kx
