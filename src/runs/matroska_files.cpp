/*
 * Keeps a Matroska run's unfinished output apart from its final names, and removes by record what
 * the run put on the disk. Names and free space are checked before anything is created; then a
 * work folder is made in the output's own folder, so results can be renamed into place. The order
 * is prepare, the writing of work files, finish, and cleanUp last on success and failure alike.
 */
#include "runs/matroska_files.h"

#include <filesystem>

#include "base/error.h"
#include "base/files.h"
#include "base/native_path.h"
#include "base/paths.h"
#include "base/read_buffer.h"
#include "base/time_text.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

// "NAME", then "NAME-2", "NAME-3"...
std::string numbered(const std::string& name, int number) {
  return number == 1 ? name : name + "-" + std::to_string(number);
}

std::string mbytes(std::int64_t bytes) { return std::to_string(wholeMbytes(bytes)) + " Mbytes"; }

}  // namespace

std::int64_t freeBytes(const std::string& folder) {
  std::error_code ec;
  fs::path existing = nativePath(absolutePath(folder));
  while (!fs::is_directory(existing, ec) && existing.has_relative_path()) existing = existing.parent_path();
  // A successful call clears the error code, so an error left by the walk up the folders does not
  // count.
  const auto info = fs::space(existing, ec);
  return ec ? -1 : static_cast<std::int64_t>(info.available);
}

void MatroskaFiles::prepare(const std::string& output, const std::vector<std::string>& besideFiles,
                            std::span<const ReadFile> reads, std::int64_t writeBytes) {
  output_ = output;
  std::vector<std::string> outputs = besideFiles;
  outputs.insert(outputs.begin(), output_);
  refuseOutputs(outputs, reads);
  const std::int64_t available = freeBytes(absolutePath(folderPart(output_)));
  if (available >= 0 && available < writeBytes)
    throw DiskFullError("Not enough free space for \"" + output_ + "\": the run writes up to " + mbytes(writeBytes) +
                        " (the streams, then the Matroska file), and " + mbytes(available) + " are free.");
  // The first step that changes the disk, so it comes after both checks.
  makeWorkDir();
}

// The work folder is named after the Matroska file and is this run's own:
// a folder of that name already there (another run's, or streams kept
// before) gets a number after its name.
void MatroskaFiles::makeWorkDir() {
  const std::string folder = absolutePath(folderPart(output_));
  std::error_code ec;
  // The missing folders are noted before they are created, as afterwards they could not be told
  // from older ones. With only /a there, an output in /a/b/c notes /a/b/c, then /a/b.
  for (fs::path missing = nativePath(folder); !fs::exists(missing, ec) && missing.has_relative_path();
       missing = missing.parent_path())
    madeFolders_.push_back(utf8Path(missing));
  fs::create_directories(nativePath(folder), ec);
  if (ec) throw Error("Cannot create folder \"" + folder + "\". " + ec.message());
  const std::string stem = withTrailingSeparator(folder) + nameLessExtension(output_) + ".streams";
  for (int number = 1;; ++number) {
    workDir_ = numbered(stem, number);
    // True only when this call made the folder, so two runs can not both take one name. False
    // without an error means that the folder was there: for "Film.mkv", "Film.streams" is tried
    // first, then "Film.streams-2".
    if (fs::create_directory(nativePath(workDir_), ec)) break;
    const bool taken = !ec || ec == std::errc::file_exists;
    if (!taken || number == 1000)
      throw Error("Cannot create folder \"" + workDir_ + "\". " + (taken ? "Too many of that name." : ec.message()));
  }
  // Put in front because folders are removed in this order, and the one around it can not go while
  // it is there.
  madeFolders_.insert(madeFolders_.begin(), workDir_);
  // Not the output's own name, which might be that of a work file.
  unfinished_ = workFile("unfinished-" + fileNamePart(output_));
}

std::string MatroskaFiles::workFile(const std::string& name) {
  // Recorded before the file exists, so one that is only partly written is removed too.
  workFiles_.push_back(withTrailingSeparator(workDir_) + name);
  return workFiles_.back();
}

// Written in the work folder, and moved beside the Matroska file with it:
// a run that fails leaves an older file of that name as it was.
void MatroskaFiles::writeBesideFile(const std::string& name, const std::vector<std::string>& pieces) {
  const std::string written = workFile(fileNamePart(name));
  besideFiles_.push_back({written, name});
  OutputFile target;
  target.create(written);
  std::vector<std::uint8_t> block(kReadBufferSize);
  for (const std::string& file : pieces) {
    SourceFile piece;
    piece.open(file);
    while (const std::size_t got = piece.read(block.data(), block.size())) target.write(block.data(), got);
  }
  target.close();
}

void MatroskaFiles::finish() {
  // Checked before any rename, so the files beside it do not replace older ones when there is no
  // Matroska file.
  if (!fileExists(unfinished_))
    throw Error("Cannot create file \"" + output_ + "\". mkvmerge reported success but wrote no file.");
  std::error_code ec;
  for (const auto& [written, name] : besideFiles_) {
    fs::rename(nativePath(written), nativePath(name), ec);
    if (ec) throw Error("Cannot create file \"" + name + "\". " + ec.message());
  }
  fs::rename(nativePath(unfinished_), nativePath(output_), ec);
  if (ec) throw Error("Cannot create file \"" + output_ + "\". " + ec.message());
}

void MatroskaFiles::cleanUp(bool succeeded, bool keepStreams, LogSink& log) {
  std::error_code ignored;
  // The name is still empty when prepare threw before the work folder was made. After finish the
  // file has been moved away, and removing a missing file does nothing.
  if (!unfinished_.empty()) fs::remove(nativePath(unfinished_), ignored);
  if (succeeded && keepStreams) {
    log.log("The demuxed streams are kept in " + workDir_);
    return;
  }
  // Files go before folders, which can be removed only once empty. A folder made for the output
  // therefore stays when the Matroska file is in it.
  for (const auto& file : workFiles_) fs::remove(nativePath(file), ignored);
  for (const auto& folder : madeFolders_) fs::remove(nativePath(folder), ignored);  // only when empty
}

}  // namespace kx
