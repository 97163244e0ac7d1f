#pragma once
// Writes a Matroska file frame by frame, through libebml and libmatroska:
//
//   MatroskaWriter mkv(path, "Title", tracks);
//   mkv.setChapters(chapters);
//   mkv.write(track, time, bytes, key);          // frames in the order to store them
//   mkv.finish();                                 // cues, duration, seek head
//
// Frames go into clusters of about a second (a new one at a video key frame
// once the current one holds a second, or at 5 MiB); the cues point at
// every video key frame, or, in a file without video, at the first frame
// of each cluster. Failed writes throw kx::Error naming the file
// (DiskFullError when the disk is full); a file not finished is not whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/media_time.h"
#include "matroska/matroska_track.h"

namespace kx {

class MatroskaWriter {
 public:
  // Creates (or truncates) the file and writes its header, title and tracks.
  MatroskaWriter(const std::string& path, const std::string& title, std::span<const MatroskaTrack> tracks);
  ~MatroskaWriter();
  MatroskaWriter(const MatroskaWriter&) = delete;
  MatroskaWriter& operator=(const MatroskaWriter&) = delete;

  // One edition of these chapters, written by finish(); any time before it.
  void setChapters(std::span<const ChapterAtom> chapters);

  // A frame of track `track` (its index in the tracks given) shown at
  // `time` (not before 0) for `duration`, or the track's default duration
  // when none is given. Frames are stored in the order given: the caller
  // interleaves the tracks by time. The bytes are copied.
  void write(std::size_t track, MediaTime time, std::span<const std::uint8_t> bytes, bool key,
             std::optional<MediaTime> duration = std::nullopt);

  // Writes the last cluster, the chapters and the cues, then the duration,
  // the seek head and the segment's size over their places; closes the file.
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kx
