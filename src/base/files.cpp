#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/native_path.h"
#include "base/paths.h"
#include "base/read_ahead.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace kx {

namespace {

std::string reason(int err) { return std::strerror(err); }

bool isDiskFull(int err) {
#ifdef EDQUOT
  if (err == EDQUOT) return true;
#endif
  return err == ENOSPC;
}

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
// The file position is put back, so that appends go on at the end, as
// after POSIX's pwrite.
long long writeFileAt(int fd, const void* data, std::size_t n, std::int64_t offset) {
  const long long at = ::_telli64(fd);
  if (at < 0 || ::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const long long put = ::_write(fd, data, static_cast<unsigned>(n));
  const int err = errno;
  if (::_lseeki64(fd, at, SEEK_SET) < 0) return -1;
  errno = err;
  return put;
}
// No gathering write: lent bytes are always copied into the buffer.
constexpr bool kGatherWrites = false;
struct Piece {
  void* iov_base;
  std::size_t iov_len;
};
long long writePieces(int, const Piece*, int) { return -1; }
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
long long writeFileAt(int fd, const void* data, std::size_t n, std::int64_t offset) {
  return ::pwrite(fd, data, n, static_cast<off_t>(offset));
}
constexpr bool kGatherWrites = true;
using Piece = struct iovec;
long long writePieces(int fd, const Piece* pieces, int count) { return ::writev(fd, pieces, count); }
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
    const std::string why = !statted         ? reason(errno)
                            : isFolder(info) ? reason(EISDIR)
                                             : std::string("Not a regular file");
    closeFile(fd);
    throw Error("Cannot open file \"" + path + "\". " + why);
  }
  allowWaiting(fd);
  fd_ = fd;
  path_ = path;
  origin_ = 0;
  size_ = info.st_size;
  position_ = 0;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void SourceFile::open(const std::string& path, std::int64_t begin, std::int64_t end) {
  open(path);
  origin_ = std::clamp<std::int64_t>(begin, 0, size_);
  size_ = std::clamp<std::int64_t>(end, origin_, size_) - origin_;
}

void SourceFile::close() noexcept {
  ahead_.reset();  // the worker may be reading from fd_
  if (fd_ >= 0) closeFile(fd_);
  fd_ = -1;
}

std::size_t SourceFile::read(std::uint8_t* into, std::size_t count) {
  count = static_cast<std::size_t>(std::clamp<std::int64_t>(size_ - position_, 0, static_cast<std::int64_t>(count)));
  const std::size_t got = readFullyAt(into, count, position_);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::size_t SourceFile::readBlock(std::unique_ptr<ReadBuffer>& block, ReadSplit split) {
  const std::int64_t left = size_ - position_;
  // A second thread only pays where there are blocks to overlap.
  if (!ahead_ && split != ReadSplit::CallerReadsAll && left > static_cast<std::int64_t>(kReadBufferSize)) {
    const auto readAt = [this](std::uint8_t* into, std::size_t count, std::int64_t offset) {
      return readFullyAt(into, count, offset);
    };
    try {
      ahead_ = std::make_unique<ReadAhead>(readAt, position_, left);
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
    const long long got =
        readFileAt(fd_, into + total, count - total, origin_ + offset + static_cast<std::int64_t>(total));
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
  if (fd_ >= 0) closeFile(fd_);
}

void OutputFile::create(const std::string& path) {
  const int fd = openFile(path, O_WRONLY | O_CREAT | O_TRUNC | kCloseOnExec);
  if (fd < 0) throw Error("Cannot create file \"" + path + "\". " + reason(errno));
  fd_ = fd;
  path_ = path;
  if (!buffer_) buffer_ = std::make_unique<ReadBuffer>();
  if (!lent_) lent_ = std::make_unique<Lent[]>(kMaxLent);
  buffered_ = 0;
  lentRuns_ = 0;
  lentBytes_ = 0;
  written_ = 0;
}

// With up to 34 outputs open, the message says which one failed and why.
void OutputFile::failWrite(long long put) const {
  const int err = errno;
  const std::string text =
      "Stream write error: \"" + path_ + "\". " + (put < 0 ? reason(err) : std::string("Nothing was written"));
  if (put < 0 && isDiskFull(err)) throw DiskFullError(text);
  throw Error(text);
}

void OutputFile::writeAll(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const long long put = writeFile(fd_, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) failWrite(put);
    data += put;
    count -= static_cast<std::size_t>(put);
    written_ += put;
  }
}

void OutputFile::flush() {
  const std::size_t pending = buffered_;
  buffered_ = 0;  // a failed flush must not be retried at close
  writeAll(buffer_->data(), pending);
}

void OutputFile::lend(const std::uint8_t* data, std::size_t count) {
  if (count == 0) return;
  if (lentRuns_ == kMaxLent) release();
  lent_[lentRuns_++] = {data, count};
  lentBytes_ += count;
}

void OutputFile::release() {
  if (lentRuns_ == 0) return;
  const std::size_t runs = std::exchange(lentRuns_, 0);  // a failed write must not be retried at close
  const std::size_t lent = std::exchange(lentBytes_, 0);
  // The write ends on a whole unit of the file; the bytes past it wait in
  // the buffer, whose start then lies on a unit too.
  const std::size_t tail = static_cast<std::size_t>((written_ + buffered_ + lent) % kWriteUnit);
  if (!kGatherWrites || lent < kWriteInPlace || tail >= lent) {
    for (std::size_t k = 0; k < runs; ++k) write(lent_[k].data, lent_[k].count);
    return;
  }
  // The last `tail` bytes stay behind: run k from `splitAt` on, and the runs after it.
  std::size_t k = runs;
  std::size_t splitAt = 0;
  for (std::size_t left = tail; left > 0;) {
    --k;
    const std::size_t take = std::min(left, lent_[k].count);
    splitAt = lent_[k].count - take;
    left -= take;
  }
  // The buffer, then the runs up to the tail, in as few calls as the system takes.
  Piece pieces[kMaxLent + 1];
  int count = 0;
  if (buffered_ > 0) pieces[count++] = {buffer_->data(), buffered_};
  for (std::size_t r = 0; r < k; ++r) pieces[count++] = {const_cast<std::uint8_t*>(lent_[r].data), lent_[r].count};
  if (k < runs && splitAt > 0) pieces[count++] = {const_cast<std::uint8_t*>(lent_[k].data), splitAt};
  buffered_ = 0;
  for (Piece* next = pieces; count > 0;) {
    const long long put = writePieces(fd_, next, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) failWrite(put);
    written_ += put;
    auto left = static_cast<std::size_t>(put);
    for (; count > 0 && left >= next->iov_len; --count, ++next) left -= next->iov_len;
    if (count > 0) {
      next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  for (std::size_t r = k; r < runs; ++r) {
    const std::size_t from = r == k ? splitAt : 0;
    std::memcpy(buffer_->data() + buffered_, lent_[r].data + from, lent_[r].count - from);
    buffered_ += lent_[r].count - from;
  }
}

void OutputFile::write(const std::uint8_t* data, std::size_t count) {
  release();  // what was lent goes first
  if (buffered_ + count <= kBufferSize) {
    std::memcpy(buffer_->data() + buffered_, data, count);
    buffered_ += count;
    return;
  }
  flush();
  if (count >= kBufferSize) {
    writeAll(data, count);
  } else {
    std::memcpy(buffer_->data(), data, count);
    buffered_ = count;
  }
}

void OutputFile::writeAllAt(const std::uint8_t* data, std::size_t count, std::int64_t offset) {
  for (std::size_t done = 0; done < count;) {
    const long long put = writeFileAt(fd_, data + done, count - done, offset + static_cast<std::int64_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) failWrite(put);
    done += static_cast<std::size_t>(put);
  }
}

void OutputFile::writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) {
  release();
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  if (offset < 0 || end > size()) throw Error("Stream write error: \"" + path_ + "\". A rewrite past the end");
  // Bytes still in the buffer change there; the rest where the file has them.
  if (end > written_) {
    const std::int64_t from = std::max(offset, written_);
    std::memcpy(buffer_->data() + (from - written_), bytes.data() + (from - offset),
                static_cast<std::size_t>(end - from));
  }
  if (offset < written_) writeAllAt(bytes.data(), static_cast<std::size_t>(std::min(end, written_) - offset), offset);
}

void OutputFile::closeWithStart(std::span<const std::uint8_t> start) {
  if (fd_ < 0) return;
  try {
    release();
    flush();
    writeAllAt(start.data(), start.size(), 0);
  } catch (...) {
    closeFile(fd_);
    fd_ = -1;
    throw;
  }
  close();
}

void OutputFile::close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  try {
    release();
    flush();
  } catch (...) {
    closeFile(fd);
    fd_ = -1;
    throw;
  }
  fd_ = -1;
  if (closeFile(fd) != 0 && errno != EINTR) failWrite(-1);
}

namespace {

// What a path that is not a regular file leads to, for the refusal.
std::string whatIsThere(std::filesystem::file_type type) {
  using Type = std::filesystem::file_type;
  switch (type) {
    case Type::directory: return "It is a folder.";
    case Type::character:
    case Type::block: return "It is a device, not a file.";
    case Type::fifo: return "It is a named pipe, not a file.";
    default: return "It is not a regular file.";
  }
}

}  // namespace

void refuseOutputThatIsNoFile(const std::string& path) {
  std::error_code missing;  // a path that does not exist yet is fine
  const auto type = std::filesystem::status(nativePath(path), missing).type();
  using Type = std::filesystem::file_type;
  if (type == Type::not_found || type == Type::regular || type == Type::none) return;
  throw Error("Cannot create file \"" + path + "\". " + whatIsThere(type));
}

ReplacementFile::ReplacementFile(std::string path) : path_(std::move(path)) {
  refuseOutputThatIsNoFile(path_);
  // Created exclusively, so that the name is this run's own.
  for (int number = 1;; ++number) {
    written_ = path_ + ".part" + std::to_string(number);
    const int fd = openFile(written_, O_WRONLY | O_CREAT | O_EXCL | kCloseOnExec);
    if (fd >= 0) {
      closeFile(fd);
      return;
    }
    if (errno != EEXIST || number == 1000) throw Error("Cannot create file \"" + written_ + "\". " + reason(errno));
  }
}

ReplacementFile::~ReplacementFile() {
  if (committed_) return;
  std::error_code ignored;
  std::filesystem::remove(nativePath(written_), ignored);
}

void ReplacementFile::commit() {
  std::error_code failed;
  std::filesystem::rename(nativePath(written_), nativePath(path_), failed);
  if (failed) throw Error("Cannot create file \"" + path_ + "\". " + failed.message());
  committed_ = true;
}

bool fileExists(const std::string& path) {
  std::error_code ignored;
  const auto native = nativePath(path);
  return std::filesystem::exists(native, ignored) && !std::filesystem::is_directory(native, ignored);
}

bool folderExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(nativePath(path), ignored);
}

std::vector<std::string> namesInFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code failed;
  for (std::filesystem::directory_iterator it(nativePath(folder), failed), end; !failed && it != end;
       it.increment(failed)) {
#ifdef _WIN32
    names.push_back(utf8Text(it->path().filename().wstring()));
#else
    names.push_back(it->path().filename().string());
#endif
  }
  return names;
}

std::string fileNamedAnyCase(const std::string& path) {
  // The spelling comes from the folder's listing: where the file system
  // folds case, `path` exists under every spelling, and the log should name
  // the file as it is on disk.
  const std::string folder = folderPart(path);
  const std::string exact = fileNamePart(path);
  const std::string wanted = upperAscii(exact);
  std::string found;
  for (const std::string& name : namesInFolder(folder.empty() ? "." : folder)) {
    if (name == exact && fileExists(path)) return path;
    if (found.empty() && upperAscii(name) == wanted && fileExists(folder + name)) found = folder + name;
  }
  if (found.empty() && fileExists(path)) return path;  // a folder that cannot be listed
  return found;
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(nativePath(path.empty() ? "." : path), ec);
  return ec ? path : utf8Path(absolute.lexically_normal());
}

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b || absolutePath(a) == absolutePath(b)) return true;
  std::error_code missing;  // a file that does not exist yet is no other file
  return std::filesystem::equivalent(nativePath(a), nativePath(b), missing);
}

}  // namespace kx
