#pragma once
// What a Matroska file says of its tracks and chapters before any frame:
// plain values, filled by whoever knows the streams.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/media_time.h"

namespace kx {

enum class TrackKind : std::uint8_t { Video, Audio, Subtitle };

// Matroska's codec ids of the formats a disc carries.
inline constexpr const char* kCodecH264 = "V_MPEG4/ISO/AVC";
inline constexpr const char* kCodecMpeg2 = "V_MPEG2";
inline constexpr const char* kCodecVfw = "V_MS/VFW/FOURCC";  // VC-1: see vc1CodecPrivate()
inline constexpr const char* kCodecAc3 = "A_AC3";
inline constexpr const char* kCodecEac3 = "A_EAC3";
inline constexpr const char* kCodecDts = "A_DTS";
inline constexpr const char* kCodecTrueHd = "A_TRUEHD";
inline constexpr const char* kCodecPcmBigEndian = "A_PCM/INT/BIG";
inline constexpr const char* kCodecPcmLittleEndian = "A_PCM/INT/LIT";
inline constexpr const char* kCodecPgs = "S_HDMV/PGS";

struct TrackFlags {
  bool isDefault = true;
  bool forced = false;
  bool hearingImpaired = false;
  bool visuallyImpaired = false;
  bool commentary = false;
};

struct VideoFormat {
  std::uint32_t pixelWidth = 0, pixelHeight = 0;
  std::uint32_t displayWidth = 0, displayHeight = 0;  // 0: as the pixels
};

struct AudioFormat {
  std::uint32_t samplingFrequency = 0;  // Hz
  std::uint32_t channels = 0;
  std::uint32_t bitDepth = 0;  // 0: none written (coded audio)
};

struct MatroskaTrack {
  TrackKind kind = TrackKind::Video;
  std::string codecId;
  std::vector<std::uint8_t> codecPrivate;
  std::string language = "und";  // ISO 639-2
  std::string languageIetf;      // BCP 47 ("en", "pt-BR"); empty: none written
  std::string name;
  TrackFlags flags;
  VideoFormat video;                         // video tracks
  AudioFormat audio;                         // audio tracks
  std::optional<MediaTime> defaultDuration;  // of each frame, when all last alike
};

struct ChapterAtom {
  MediaTime start;
  std::string name;
  std::string language = "und";  // ISO 639-2
};

}  // namespace kx
