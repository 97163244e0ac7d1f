#pragma once
// What the fault tests share: file digests, a count of the open descriptors, a watchdog against hangs, a program stream
// with known contents, and kestrix-cli run in a child with a time limit, an optional file-size limit (a full disk) and,
// when the tests run as root, an optional drop to an ordinary user (so that permissions apply).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/cli_runner.h"
#include "fixtures/headless_session.h"
#include "fixtures/noise.h"
#include "fixtures/ps_builder.h"
#include "fixtures/scratch_dir.h"
#include "base/error.h"
#include "model/headless_window.h"
#include "model/program_state.h"
#include "model/source_selection.h"

namespace kx::test {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::noiseWithoutStartCodes;
using fixtures::readBytes;
using fixtures::ScratchDir;
using fixtures::writeBytes;

// FNV-1a over the size and the contents: enough to see that a source was
// left untouched without keeping a copy of it.
inline std::uint64_t digest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint64_t h = 14695981039346656037ull ^ static_cast<std::uint64_t>(fs::file_size(path));
  std::vector<char> chunk(1 << 16);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<std::uint8_t>(chunk[i])) * 1099511628211ull;
  }
  return h;
}

// Every file a run opens is closed again, on failure too: the process holds
// as many descriptors after the run as before it.
inline std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Ends the test program with a message when the guarded scope does not end
// in time: a hang is reported, not waited out.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit)
      : thread_([this, what = std::move(what), limit] {
          std::unique_lock lock(mutex_);
          if (!finished_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s did not finish within %lld s\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    finished_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread thread_;  // last: starts when the rest is ready
};

// The text of the kx::Error a call throws; empty when it throws none.
template <typename Run>
std::string errorOf(Run&& run) {
  try {
    run();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

// The window and the shared state, driven as a user drives them.
struct Session : fixtures::HeadlessSession {
  Session() { window.setOption(OptionBox::FastCheck, false); }
  void choosePlaylist(const std::string& path) {
    window.setEditText(Edit::XplFile, path);
    playlistPathChanged(ctx);
  }
  // The lines a scan logs for the streams it finds.
  std::vector<std::string> foundLines() const {
    std::vector<std::string> found;
    for (const auto& line : window.lines)
      if (line.ends_with(" found!")) found.push_back(line);
    return found;
  }
};

// A program stream of MPEG-2 video 0xE0 and AC-3 0x80, a navigation pack
// first. The elementary streams are noise, kept to compare outputs with.
struct MuxedSource {
  Bytes video, audio, bytes;
  std::vector<fixtures::MuxedPacket> packets;  // track 0 video, track 1 audio

  MuxedSource(std::size_t videoSize, std::size_t audioSize)
      : video(noiseWithoutStartCodes(videoSize, 7)), audio(noiseWithoutStartCodes(audioSize, 11)) {
    using fixtures::Kind;
    fixtures::PsBuilder b;
    packets = fixtures::mux(b, {{Kind::Mpeg2Video, 0xE0, video, {.dts = true}}, {Kind::Ac3, 0x80, audio}});
    b.save("/dev/null");  // closes the last pack
    bytes = b.bytes();
  }
};

// What Read EVO and Demux name the outputs of that source.
inline constexpr const char* kVideoOutput = ".MPEG-2.stream.0.mpv";
inline constexpr const char* kAudioOutput = ".DD.stream.00.mpa";

// The lines of a text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

}  // namespace kx::test
