#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "audio/lpcm_header.h"
#include "audio/lpcm_samples.h"
#include "audio/wav_writer.h"
#include "base/files.h"
#include "model/audio_converter.h"
#include "model/log_sink.h"

namespace kx {

// The files an audio stream's output may write, and how it speaks of them.
struct LpcmWavPlan {
  std::string wav;          // what convertible LPCM becomes
  std::string raw;          // the payload of a stream that is not, from its first packet on
  std::string rest;         // the payload after a packet that can not be converted
  std::string stream;       // names the stream in the log: its box caption
  bool logCreation = true;  // a "Creating" line per file, as Demux logs its outputs
};

// An audio stream's output that writes LPCM as WAV. Which file it writes is
// decided by the stream's first packet, so each file is created (and its
// "Creating" line logged) when the stream's first packet comes; a stream
// that never comes leaves an empty raw file, as a plain output would.
//
// Every packet's header is checked against the first one's. A header with
// a reserved code, or a change of format, ends the WAV where it is: the
// rest of the stream goes to the rest file unconverted, rather than being
// mixed into the WAV, from the unfinished block of samples the WAV was
// still waiting for on, and the log names the stream and the packet's PTS.
class LpcmWavOutput final : public AudioConverter {
 public:
  LpcmWavOutput(LpcmWavPlan plan, LogSink& log) : plan_(std::move(plan)), log_(log) {}

  void take(std::span<const std::uint8_t> run, const AudioPacket& packet) override;
  void close() override;

  // What the stream became: nullopt while it is raw from its start.
  const std::optional<LpcmFormat>& wavFormat() const { return format_; }
  // Whether part of a stream that began as WAV went to the rest file.
  bool restWritten() const { return format_.has_value() && mode_ == Mode::Raw; }

 private:
  enum class Mode : std::uint8_t { Undecided, Wav, Raw };

  void decide(const AudioPacket& packet);
  void checkHeader(const AudioPacket& packet);
  void startRaw(const std::string& name);
  void announce(const std::string& name);
  void endWav(const std::string& why, const AudioPacket& packet);

  LpcmWavPlan plan_;
  LogSink& log_;
  Mode mode_ = Mode::Undecided;
  std::optional<LpcmFormat> format_;
  std::optional<LpcmSamples> samples_;
  WavWriter wav_;
  OutputFile raw_;
};

}  // namespace kx
