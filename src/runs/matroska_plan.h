#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/lpcm_header.h"
#include "disc/disc_titles.h"
#include "model/program_state.h"
#include "playlist/playlist_title.h"
#include "runs/mkvmerge_command.h"

namespace kx {

// What the demux of one part (a clip of a title) left: video 0-1, audio
// 00-15 and sub-pictures 00-15 by output number, each checked box one work
// file.
struct PartResult {
  std::string source;
  std::array<std::string, kOutputCount> files;  // empty: box not checked
  std::array<std::int32_t, kVideoSlotCount> videoIds{};
  std::array<std::int32_t, kAudioSlotCount> audioIds{};
  StreamTimings timings{};
  std::array<PictureSize, kVideoSlotCount> videoSizes{};
  decltype(ProgramState::mpegAudioStreams) mpegAudioStreams = 0;
  std::array<std::optional<LpcmFormat>, kAudioSlotCount> wavFormats;  // LPCM written as WAV, and its format
  std::array<std::string, kAudioSlotCount> rests;  // LPCM left raw after a packet that could not be converted
  MediaTime leadIn;                                // a title's clip: pictures read before its first
};

// What the plan is made from: the parts' results, the boxes as the run
// took them, and the title that names the tracks.
struct PlanInput {
  std::vector<PartResult> parts;
  std::array<std::string, kOutputCount> captions;  // of each output's box
  PlaylistTitle title;                             // found: names, languages, chapters
  const DiscTitle* discTitle = nullptr;            // a disc's title: chapters by its clips
};

// A video or audio track: its work files take `extension` (which tells
// mkvmerge their format) before they are joined.
struct PlannedTrack {
  int output = 0;
  std::string extension;
  MatroskaTrack track;  // the pieces' files are the work files as renamed
};

// A sub-picture stream turned into one PGS file of all parts, drawn on
// `canvas`: each part's captions, their 32-bit stamps read as the positions
// nearest its video's start, moved by `shift` onto the file's clock; a
// last caption without an end ends with the video, at `videoEnd`.
struct PlannedSubtitles {
  int output = 0;
  struct Piece {
    std::string file;
    MediaTime shift;
    MediaTime videoStart;  // on the part's time stamps' clock
  };
  std::vector<Piece> pieces;
  PictureSize canvas = kHdPicture;
  MediaTime videoEnd;
  std::string language, name;
  TrackFlags flags;
};

// An LPCM piece of a later part in another format than its track's: it goes
// beside the Matroska file as that part's own file.
struct PlannedPartBeside {
  int output = 0;
  std::size_t part = 0;
  std::optional<LpcmFormat> format, trackFormat;
};

struct MatroskaPlan {
  std::vector<std::string> log;      // said before any of it is done
  std::vector<PlannedTrack> tracks;  // video and audio, in output order
  std::vector<PlannedSubtitles> subtitles;
  std::vector<int> beside;  // outputs demuxed beside the Matroska file whole
  std::vector<PlannedPartBeside> besidePieces;
  std::vector<int> rests;             // audio outputs with a raw rest to put beside
  std::vector<ChapterMark> chapters;  // on the file's clock
};

// The plan of a Matroska run, made without touching a file. Throws
// kx::Error when no part has a checked video with time stamps.
MatroskaPlan planMatroska(const PlanInput& input);

// The parts' file names less their extension: the clips they are.
std::vector<std::string> partStems(const std::vector<std::string>& paths);

}  // namespace kx
