#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/output_refusal.h"
#include "model/log_sink.h"

namespace kx {

// What a Matroska run writes: the Matroska file, the files beside it and
// its work folder. Every output is checked before any work, and on every
// way out the run removes what it made, but, after success, the Matroska
// file, the files beside it and, when they are to be kept, the streams.
class MatroskaFiles {
 public:
  // Checks the Matroska file `output` and every file that may go beside it
  // (none may be a file the run reads, a folder, a device or a named pipe,
  // or another output), and the free space for
  // `writeBytes`; then makes the work folder, named after `output`. Throws
  // kx::Error naming the file, DiskFullError when the space is short.
  void prepare(const std::string& output, const std::vector<std::string>& besideFiles, std::span<const ReadFile> reads,
               std::int64_t writeBytes);

  const std::string& output() const { return output_; }
  // Where mkvmerge writes, to be renamed to output() once it succeeded.
  const std::string& unfinished() const { return unfinished_; }
  // A file of the run in its work folder, removed with it.
  std::string workFile(const std::string& name);
  // A file the run made in the work folder under a name of its own.
  void madeWorkFile(const std::string& path) { workFiles_.push_back(path); }
  // Joins `pieces` into `name` beside the Matroska file.
  void writeBesideFile(const std::string& name, const std::vector<std::string>& pieces);
  // Moves the finished file to output() and the files beside it to their
  // names. Throws kx::Error naming the file.
  void finish();
  // Removes what the run made; `keepStreams` after success keeps the work
  // folder, said in `log`.
  void cleanUp(bool succeeded, bool keepStreams, LogSink& log);

 private:
  void makeWorkDir();

  std::string output_, workDir_, unfinished_;
  std::vector<std::string> madeFolders_;  // the work folder, then the folders made for the output, innermost first
  std::vector<std::string> workFiles_;    // everything this run put into the work folder
  // The files that go beside the Matroska file: where each is written, and its name.
  std::vector<std::pair<std::string, std::string>> besideFiles_;
};

// The free space where `folder` is or will be made (that of the nearest
// folder that exists); -1 when it can not be told.
std::int64_t freeBytes(const std::string& folder);

}  // namespace kx
