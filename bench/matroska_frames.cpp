// Times the Matroska writer alone: `count` frames of `size` bytes, a video
// track at 25 pictures a second (a key picture every 12) and an audio
// track of 32 ms frames, interleaved by time; prints the seconds taken and
// the peak resident memory. Compare with a dd of the same byte count:
//
//   kestrix-bench-mkv-frames out.mkv 100000 200
//   dd if=/dev/zero of=out.raw bs=200 count=100000
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "matroska/matroska_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.mkv [COUNT] [SIZE]\n", argv[0]);
    return 2;
  }
  const long count = argc > 2 ? std::stol(argv[2]) : 100000;
  const std::size_t size = argc > 3 ? std::stoul(argv[3]) : 200;
  using kx::MediaTime;
  std::vector<kx::MatroskaTrack> tracks(2);
  tracks[0].kind = kx::TrackKind::Video, tracks[0].codecId = kx::kCodecMpeg2;
  tracks[0].video = {1920, 1080, 0, 0}, tracks[0].defaultDuration = MediaTime::fromMs(40);
  tracks[1].kind = kx::TrackKind::Audio, tracks[1].codecId = kx::kCodecAc3;
  tracks[1].audio = {48000, 6, 0}, tracks[1].defaultDuration = MediaTime::fromMs(32);
  const std::vector<std::uint8_t> frame(size, 0x5A);

  const auto start = std::chrono::steady_clock::now();
  kx::MatroskaWriter mkv(argv[1], "Bench", tracks);
  long pictures = 0, audio = 0;
  for (long k = 0; k < count; ++k) {
    const MediaTime picture = MediaTime::fromMs(40) * pictures, sound = MediaTime::fromMs(32) * audio;
    if (picture <= sound) {
      mkv.write(0, picture, frame, pictures++ % 12 == 0);
    } else {
      mkv.write(1, sound, frame, true);
      ++audio;
    }
  }
  mkv.finish();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%ld frames of %zu bytes: %.3f s, peak resident %ld KiB\n", count, size, took.count(), usage.ru_maxrss);
}
