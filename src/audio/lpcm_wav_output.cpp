/*
 * Routes one audio stream into a WAV file or a raw file, chosen by its first packet. take()
 * decides once and, while the mode is Wav, has the header checked before it converts the run. The
 * mode goes from Undecided to Wav or Raw, and from Wav to Raw, but never back. close() settles a
 * stream that had no packets, then closes both outputs.
 */
#include "audio/lpcm_wav_output.h"

#include "base/hex_text.h"
#include "base/media_time.h"
#include "base/time_text.h"

namespace kx {

namespace {

WavFormat wavFormatOf(const LpcmFormat& format) {
  const auto container = static_cast<std::uint16_t>(format.bits == 16 ? 16 : 24);
  return {format.channels, format.rate, container, format.bits};
}

std::string packetText(const AudioPacket& packet) {
  const auto pts = static_cast<std::uint32_t>(packet.pts);
  const MediaTime at = MediaTime::fromTicks(static_cast<std::int64_t>(packet.pts));
  return "the packet at PTS " + hex8(pts) + " (" + timeText(at, {.rounding = TimeForm::Rounding::TowardZero}) + ")";
}

}  // namespace

void LpcmWavOutput::take(std::span<const std::uint8_t> run, const AudioPacket& packet) {
  if (mode_ == Mode::Undecided) decide(packet);
  if (mode_ == Mode::Wav) checkHeader(packet);
  // Tested again because checkHeader() may just have ended the WAV; this run then goes to the rest
  // file.
  if (mode_ == Mode::Wav)
    wav_.write(samples_->convert(run));
  else
    raw_.write(run.data(), run.size());
}

void LpcmWavOutput::decide(const AudioPacket& packet) {
  if (packet.type != AudioType::Lpcm) return startRaw(plan_.raw);
  const LpcmHeader header = readLpcmHeader(packet.header);
  if (!header.usable()) {
    log_.log(plan_.stream + ": " + header.fault + " in " + packetText(packet) + "; the stream is written as raw data.");
    return startRaw(plan_.raw);
  }
  wav_.create(plan_.wav);
  announce(plan_.wav);
  wav_.begin(wavFormatOf(header.format));
  // Stays set after the WAV ends, which is how restWritten() tells a rest file from a stream that
  // was raw from its start.
  format_ = header.format;
  samples_.emplace(header.format);
  mode_ = Mode::Wav;
}

void LpcmWavOutput::checkHeader(const AudioPacket& packet) {
  // Only a run flagged as starting its packet has its header compared.
  if (!packet.starts) return;
  const LpcmHeader header = readLpcmHeader(packet.header);
  if (packet.type != AudioType::Lpcm)
    endWav("a packet of another kind of stream", packet);
  else if (!header.usable())
    endWav(header.fault, packet);
  else if (header.format != *format_)
    endWav("the format changes from " + lpcmFormatText(*format_) + " to " + lpcmFormatText(header.format), packet);
}

void LpcmWavOutput::endWav(const std::string& why, const AudioPacket& packet) {
  log_.log(plan_.stream + ": " + why + " in " + packetText(packet) +
           "; the rest of the stream is written as raw data.");
  wav_.close();
  startRaw(plan_.rest);
  // An unfinished block of samples goes with the rest, not nowhere.
  const std::span<const std::uint8_t> held = samples_->heldBlock();
  // These bytes come before the current run in the stream, and take() writes that run only after
  // this returns, so the order is kept.
  if (!held.empty()) raw_.write(held.data(), held.size());
}

void LpcmWavOutput::startRaw(const std::string& name) {
  raw_.create(name);
  announce(name);
  mode_ = Mode::Raw;
}

void LpcmWavOutput::announce(const std::string& name) {
  if (plan_.logCreation) log_.log("Creating " + name);
}

void LpcmWavOutput::close() {
  if (mode_ == Mode::Undecided) startRaw(plan_.raw);
  // After a switch to raw the held bytes are already in the rest file, so only a stream still in
  // Wav mode reports them.
  if (mode_ == Mode::Wav && samples_->heldBytes() > 0)
    log_.log(plan_.stream + ": the last " + std::to_string(samples_->heldBytes()) +
             " bytes are less than a block of samples and are left out of the WAV.");
  wav_.close();
  raw_.close();
}

}  // namespace kx
