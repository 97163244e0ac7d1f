#include "scan/pack_scanner.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "scan/pack_header.h"
#include "scan/payload_router.h"
#include "scan/scan_state.h"
#include "base/block_writer.h"
#include "base/cpu_features.h"
#include "base/hex_text.h"
#include "base/time_text.h"
#include "base/byte_order.h"
#include "base/bit_reader.h"
#include "codecs/start_code.h"

namespace kx {

namespace {

constexpr std::int64_t kProgressStep = 4 * 1048576;
constexpr std::int64_t kRepaintStep = 64 * 1048576;

// The k-th byte (1..5) of a PTS or DTS field, with bit 32 and the marker bits dropped.
void addStampByte(std::uint32_t& acc, int k, std::uint8_t b) {
  switch (k) {
    case 1: acc = static_cast<std::uint32_t>(b & 0x06) << 29; break;
    case 2: acc |= static_cast<std::uint32_t>(b) << 22; break;
    case 3: acc |= static_cast<std::uint32_t>(b & 0xFE) << 14; break;
    case 4: acc |= static_cast<std::uint32_t>(b) << 7; break;
    case 5: acc |= static_cast<std::uint32_t>(b & 0xFE) >> 1; break;
  }
}

// The first k in [from, end) where bytes k - 2 .. k are 00 00 01, or end if
// there is none; from is at least 2. Outside packets that is the start code
// of the next pack or packet, a dozen bytes on (a pack header's 0x01 bytes,
// in its SCR and mux rate, seldom follow two zeros), so 16 places are looked
// at in one step.
std::int32_t startCodePrefixEnd(const std::uint8_t* buf, std::int32_t from, std::int32_t end) {
#if KX_HAVE_SSE2
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i zeros = _mm_setzero_si128();
  const auto at = [buf](std::int32_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buf + k)); };
  for (; end - from >= 16; from += 16) {
    const __m128i prefix =
        _mm_and_si128(_mm_cmpeq_epi8(at(from), ones), _mm_cmpeq_epi8(_mm_or_si128(at(from - 1), at(from - 2)), zeros));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(prefix)); mask != 0)
      return from + std::countr_zero(mask);
  }
#endif
  for (; from < end; ++from)
    if (buf[from] == 0x01 && buf[from - 1] == 0 && buf[from - 2] == 0) return from;
  return end;
}

class PackScanner {
 public:
  PackScanner(PassMode mode, RunContext ctx, bool skipAhead)
      : mode_(mode), ctx_(ctx), buf_(ctx.state.buffer().data()), skipAhead_(skipAhead) {}

  void run();

 private:
  bool scanning() const { return mode_ == PassMode::Scan; }
  void showProgress(std::int64_t position, std::int64_t size);
  void logSystemHeader();
  void walk(std::int32_t n);
  bool takeByte(std::uint8_t b, std::uint32_t recent);
  std::int32_t skipToCandidate(std::int32_t i, std::int32_t n, std::uint32_t& recent);
  bool takeStartCode(std::uint8_t b, std::uint32_t recent);
  void headerEnd();
  void checkPackHeader(std::int32_t i, int offset, std::int32_t n);
  void warnScrambled();
  void afterStamp();
  void takePacketPts() {
    s_.packetPts = static_cast<std::uint64_t>(s_.stampBit32) << 32 | s_.stampAccumulator;
    s_.packetStamped = true;
  }
  void claimVideo(const StreamKind& kind, std::int32_t id);
  void identifySubpicture(std::uint8_t id);
  void identifyAudio(std::uint32_t substream);

  PassMode mode_;
  RunContext ctx_;
  const std::uint8_t* buf_;
  bool skipAhead_;  // read past bytes outside packets in one step
  ScanState s_;
};

void PackScanner::run() {
  auto& state = ctx_.state;
  auto& window = ctx_.window;
  auto& source = state.source;
  const std::int64_t size = source.size();
  // A demux pass reads, walks, counts and writes the small outputs on this
  // thread, and writes the video on another.
  std::optional<BlockWriter> writer;
  if (!scanning()) s_.writer = &writer.emplace();
  // A fast check of a file past its limit ends stopped, and a stopped scan
  // keeps no frame counts: Read EVO's first look at a feature skips the
  // counting it would throw away.
  const LiveControls live = ctx_.live();
  s_.countsDropped = scanning() && live.fastCheckStops() && size > kFastCheckLimit;
  // A scan that counts frames reads every video byte: bytes read on this
  // core cost it less than bytes brought over from the core that read them,
  // so it reads for itself. One that only walks the pack headers leaves most
  // of the reading to a second thread.
  const bool countsFrames = state.selection.options.countFrames && !s_.countsDropped;
  const ReadSplit split = scanning() && !countsFrames ? ReadSplit::WorkerReadsTwoOfThree : ReadSplit::CallerReadsAll;
  while (source.position() < size && !live.cancelRequested()) {
    const auto n = static_cast<std::int32_t>(source.readBlock(state.readBuffer, split));
    if (n == 0) break;  // the file shrank under us
    buf_ = state.buffer().data();
    const std::int64_t position = source.position();
    if (position % kProgressStep == 0) {
      showProgress(position, size);
      window.processEvents();
    }
    if (scanning() && live.fastCheckStops() && position > kFastCheckLimit) state.cancelRequested = true;
    if (position % kRepaintStep == 0) window.repaintWindow();
    if (scanning() && position == static_cast<std::int64_t>(kReadBufferSize)) logSystemHeader();
    walk(n);
    if (writer) writer->handOver(state.readBuffer);
  }
  if (writer) writer->finish();
  timeClockedPictures(s_, state.timings);
  // Also when the scan ended short of the limit after all (the file shrank,
  // or the fast check was turned off meanwhile): counts of part of the
  // frames would be wrong ones.
  if (s_.countsDropped) state.frameCounts = {};
}

void PackScanner::showProgress(std::int64_t position, std::int64_t size) {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - s_.startTime).count();
  ctx_.window.slog(std::to_string(wholeMbytes(position)) + "/" + std::to_string(wholeMbytes(size)) +
                       " Mbytes, Remaining time: " + clockText(remainingSeconds(elapsed, size, position)),
                   1);
}

// A system header right behind a 14-byte pack header at the start of the file.
void PackScanner::logSystemHeader() {
  namespace sh = system_header;
  const std::uint8_t* header = buf_ + kPackHeaderSize;
  if (header[2] != 0x01 || header[3] != sh::kStreamId) return;
  const auto video = static_cast<int>(bitsAt(header[sh::kVideoBoundAt], 0, sh::kVideoBoundBits));
  const auto audio = static_cast<int>(bitsAt(header[sh::kAudioBoundAt], sh::kAudioBoundShift, sh::kAudioBoundBits));
  ctx_.window.log("It contains " + std::to_string(video) + " video stream" + (video > 1 ? "s" : "") + " and " +
                  std::to_string(audio) + " audio stream" + (audio > 1 ? "s." : "."));
}

// recentBytes lives in a local while the block is walked: as a field of
// s_, every byte's update waited for the store of the byte before.
void PackScanner::walk(std::int32_t n) {
  std::uint32_t recent = s_.recentBytes;
  std::int32_t i = 0;
  if (s_.packOffsetDue != 0) checkPackHeader(0, s_.packOffsetDue, n);
  while (i < n) {
    if (s_.skipLeft != 0 && !s_.inPayload) {
      // A skipped packet is counted off in one step; only its last bytes can
      // matter to the start-code window.
      const std::int32_t k = std::min(s_.skipLeft, n - i);
      for (std::int32_t j = std::max(i, i + k - 4); j < i + k; ++j) recent = (recent << 8) | buf_[j];
      s_.skipLeft -= k;
      s_.packetLeft -= k;
      i += k;
      continue;
    }
    const std::uint8_t b = buf_[i];
    recent = (recent << 8) | b;
    if (!s_.inPayload) {
      if (takeByte(b, recent)) {
        ++i;
        continue;
      }
      if (recent == kPackStartCode) {
        if (n - i > kPackHeaderSize - 4)
          s_.inValidPack = hasPackMarkers(buf_ + i + 1);
        else
          checkPackHeader(i + 1, 4, n);
      }
      i = skipAhead_ ? skipToCandidate(i, n, recent) : i + 1;
      continue;
    }
    // A payload run begins with b. A header that used up more than its
    // packet leaves no payload: the byte is taken again outside the packet.
    s_.inPayload = false;
    if (s_.packetLeft < 0) {
      s_.packetLeft = 0;
      continue;
    }
    const std::int32_t length = std::min(s_.packetLeft, n - i);
    routePayload({buf_ + i, static_cast<std::size_t>(length)}, mode_, s_, ctx_);
    s_.packetLeft -= length;
    s_.inPayload = s_.packetLeft != 0;
    i += length;
  }
  s_.recentBytes = recent;
}

// Byte i was read past: the scanner is outside any packet and header, where
// only a start code changes anything, and only at the byte right after
// 00 00 01. Every byte up to the next 00 00 01 among the bytes read past is
// read past as well; those bytes only pass through recentBytes. Returns where
// the byte rules go on.
std::int32_t PackScanner::skipToCandidate(std::int32_t i, std::int32_t n, std::uint32_t& recent) {
  if (buf_[i] == 0x01 || i + 1 == n) return i + 1;
  // Bytes before i may be payload that never went through recentBytes: a
  // 0x01 right after i is left to the byte rules.
  const std::int32_t last = buf_[i + 1] == 0x01 ? i + 1 : startCodePrefixEnd(buf_, i + 2, n - 1);
  if (last - 3 > i) {
    recent = readBe32(buf_ + last - 3);
  } else {
    for (std::int32_t j = i + 1; j <= last; ++j) recent = (recent << 8) | buf_[j];
  }
  return last + 1;
}

// Stream ids and their extensions name video kinds only.
static_assert(onlyGroupIn(IdSpace::StreamId, StreamGroup::Video) &&
              onlyGroupIn(IdSpace::StreamIdExtension, StreamGroup::Video));

bool PackScanner::takeStartCode(std::uint8_t b, std::uint32_t recent) {
  if (!isStartCode(recent)) return false;
  s_.packetStamped = false;
  if (const StreamKind* video = findKind(IdSpace::StreamId, b)) {
    s_.videoType = video->videoType;
    claimVideo(*video, b);
  } else if (b == 0xFD) {
    s_.kind = PacketKind::Video;
    s_.videoType = VideoType::Vc1;
  } else if (isMpegAudioId(b)) {
    s_.kind = PacketKind::MpegAudio;
    ctx_.state.mpegAudioStreams |= std::uint32_t{1} << (b - kFirstMpegAudioId);
  } else if (b == 0xBD) {
    s_.kind = PacketKind::PrivateStream1;
  } else if (b == 0xBC || b == 0xBE || b == 0xBF) {
    s_.kind = PacketKind::SkipWhole;
  } else {
    return false;
  }
  s_.lengthBytesDue = 2;
  return true;
}

void PackScanner::claimVideo(const StreamKind& kind, std::int32_t id) {
  s_.videoSlot = kind.slot(id);
  auto& entry = ctx_.state.videoIds[static_cast<std::size_t>(s_.videoSlot)];
  if (entry == -1) {
    entry = id;
    if (scanning()) ctx_.window.log(kind.foundWord + std::to_string(s_.videoSlot) + " found!");
  }
  s_.kind = PacketKind::Video;
}

// Byte i of the block is byte `offset` of a pack header read past that the
// block end cuts. The marker bits are looked at ahead of the byte rules,
// which read them past anyway; what the block does not hold yet is looked at
// when the next one comes.
void PackScanner::checkPackHeader(std::int32_t i, int offset, std::int32_t n) {
  s_.inValidPack = false;
  s_.packOffsetDue = 0;
  for (; offset < kPackHeaderSize; ++offset, ++i) {
    if (i == n) {
      s_.packOffsetDue = static_cast<std::uint8_t>(offset);
      return;
    }
    if (!packHeaderByteFits(offset, buf_[i])) return;
  }
  s_.inValidPack = true;
}

// Encrypted packets are passed on as they are; a user should know why the
// outputs will not play. Random bytes hold start codes and flags bytes with
// those bits often enough, so only headers with their '10' marker bits, in a
// pack that began with a real pack header, are believed.
void PackScanner::warnScrambled() {
  if (!scanning() || s_.scrambledShown || !s_.inValidPack) return;
  s_.scrambledShown = true;
  ctx_.window.log(kScrambledWarning);
}

void PackScanner::headerEnd() {
  if (s_.kind == PacketKind::PrivateStream1)
    s_.subIdBytesDue = 4;
  else
    s_.inPayload = true;
}

// After a PTS or PTS+DTS field: the header ends, or a video packet's PES
// extension follows.
void PackScanner::afterStamp() {
  if (s_.headerDataLeft == 0)
    headerEnd();
  else if (s_.kind == PacketKind::Video && (s_.headerFlags & 0x01))
    s_.extFlagsDue = 1;
}

// Applies the first byte rule that holds for b; false when none does and b
// is read past.
bool PackScanner::takeByte(std::uint8_t b, std::uint32_t recent) {
  if (takeStartCode(b, recent)) return true;
  if (s_.lengthBytesDue == 2) {
    s_.lengthBytesDue = 1;
  } else if (s_.lengthBytesDue == 1) {
    s_.lengthBytesDue = 0;
    s_.packetLeft = static_cast<std::int32_t>(recent & 0xFFFF);
    if (s_.kind == PacketKind::SkipWhole)
      s_.skipLeft = s_.packetLeft;
    else
      s_.fixedBytesDue = 3;
  } else if (s_.fixedBytesDue != 0) {
    --s_.packetLeft;
    --s_.fixedBytesDue;
    if (s_.fixedBytesDue == 2 && isScrambledFlags(b)) warnScrambled();
    if (s_.fixedBytesDue == 1) s_.headerFlags = b;
    if (s_.fixedBytesDue == 0) {
      s_.headerDataLeft = b;
      if ((s_.headerFlags & 0xC0) == 0x80) s_.ptsBytesDue = 5;
      if ((s_.headerFlags & 0xC0) == 0xC0) s_.ptsDtsBytesDue = 10;
      if ((s_.headerFlags & 0xC1) == 0x01) s_.extFlagsDue = 1;
      if (s_.headerDataLeft == 0) headerEnd();
    }
  } else if (s_.ptsBytesDue != 0) {
    --s_.packetLeft;
    --s_.headerDataLeft;
    --s_.ptsBytesDue;
    addStampByte(s_.stampAccumulator, 5 - s_.ptsBytesDue, b);
    if (s_.ptsBytesDue == 4) s_.stampBit32 = (b >> 3) & 1;
    if (s_.ptsBytesDue == 0) {
      s_.pendingPts = s_.stampAccumulator;
      s_.ptsPending = true;
      takePacketPts();
      afterStamp();
    }
  } else if (s_.ptsDtsBytesDue != 0) {
    --s_.packetLeft;
    --s_.headerDataLeft;
    --s_.ptsDtsBytesDue;
    const int k = 10 - s_.ptsDtsBytesDue;
    if (k <= 5) addStampByte(s_.stampAccumulator, k, b);
    if (k == 1) s_.stampBit32 = (b >> 3) & 1;
    if (k == 5) {
      s_.videoPts = s_.stampAccumulator;
      takePacketPts();
    }
    if (s_.ptsDtsBytesDue == 0) afterStamp();
  } else if (s_.extFlagsDue != 0) {
    --s_.packetLeft;
    --s_.headerDataLeft;
    s_.extFlagsDue = 0;
    s_.extFlags = b;
    if (b & 0x10)
      s_.pstdBytesDue = 2;
    else if (b & 0x01)
      s_.ext2BytesDue = 2;
  } else if (s_.pstdBytesDue != 0) {
    --s_.packetLeft;
    --s_.headerDataLeft;
    if (--s_.pstdBytesDue == 0) {
      if (s_.extFlags & 0x01)
        s_.ext2BytesDue = 2;
      else if (s_.headerDataLeft == 0)
        s_.inPayload = true;
    }
  } else if (s_.ext2BytesDue != 0) {
    --s_.packetLeft;
    --s_.headerDataLeft;
    if (--s_.ext2BytesDue == 0) {
      const auto extension = static_cast<std::uint8_t>(b & 0x7F);
      if (const StreamKind* video = findKind(IdSpace::StreamIdExtension, extension)) {
        claimVideo(*video, extension);
      } else {
        s_.kind = PacketKind::Ignored;
      }
      if (s_.headerDataLeft == 0) s_.inPayload = true;
    }
  } else if (s_.headerDataLeft != 0) {
    --s_.packetLeft;
    if (--s_.headerDataLeft == 0) headerEnd();
  } else if (s_.subIdBytesDue != 0) {
    --s_.packetLeft;
    --s_.subIdBytesDue;
    if (s_.subIdBytesDue == 3)
      identifySubpicture(b);
    else if (s_.subIdBytesDue == 0)
      identifyAudio(recent);
  } else if (s_.audioHeaderBytesDue != 0) {
    --s_.packetLeft;
    s_.audioHeader = s_.audioHeader << 8 | b;
    if (--s_.audioHeaderBytesDue == 0) {
      s_.kind = PacketKind::Audio;
      s_.inPayload = true;
      s_.audioHeaderUnread = true;
    }
  } else {
    return false;  // pack and system headers, stray bytes
  }
  return true;
}

// A sub-picture's slot is its number, unless a stream of the other kind
// with that number (0x21 and 0x61) holds it: then the highest free slot with
// a box, so that the two keep a box and a track each.
int subpictureSlotOf(std::span<const std::int32_t> ids, const StreamKind& kind, std::uint8_t id) {
  const int own = kind.slot(id);
  const std::int32_t holder = ids[static_cast<std::size_t>(own)];
  if (holder == -1 || holder == id || !findKind(StreamGroup::Subpicture, holder)) return own;
  if (const auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) return static_cast<int>(at - ids.begin());
  for (int slot = kSubpictureOutputCount - 1; slot >= 0; --slot)
    if (ids[static_cast<std::size_t>(slot)] == -1) return slot;
  return own;
}

void PackScanner::identifySubpicture(std::uint8_t id) {
  const StreamKind* subpicture = findKind(IdSpace::Substream, id);
  if (!subpicture || subpicture->group != StreamGroup::Subpicture) return;
  const bool normal = !subpicture->extended;
  s_.subpictureSlot = subpictureSlotOf(ctx_.state.subpictureIds, *subpicture, id);
  auto& entry = ctx_.state.subpictureIds[static_cast<std::size_t>(s_.subpictureSlot)];
  if (entry == -1) {
    entry = id;
    if (scanning()) {
      auto& window = ctx_.window;
      window.log(subpicture->foundWord + std::to_string(s_.subpictureSlot) + " found!");
      if (normal && ctx_.state.selection.options.details) window.log("   First PTS = " + hex8(s_.pendingPts));
    }
  }
  if (normal && scanning()) s_.clearPendingPts();
  s_.subIdBytesDue = 0;
  s_.kind = PacketKind::Subpicture;
  s_.inPayload = true;
}

// `substream`: the sub-stream's four header bytes, its id first.
void PackScanner::identifyAudio(std::uint32_t substream) {
  const auto id = static_cast<std::uint8_t>(substream >> 24);
  s_.audioSlot = id & 0x0F;
  if (const StreamKind* audio = findKind(IdSpace::Substream, id); audio && audio->group == StreamGroup::Audio) {
    s_.audioType = audio->audioType;
    s_.audioSubId = id;
    s_.audioSlot = audio->slot(id);
    auto& entry = ctx_.state.audioIds[static_cast<std::size_t>(s_.audioSlot)];
    if (entry < 0) {
      entry = id;
      s_.audioFirstPts = s_.pendingPts;
      if (scanning()) ctx_.window.log(audio->foundWord + std::to_string(s_.audioSlot) + " found!");
    }
  }
  // An unrecognised id is measured against the kind of the last recognised one.
  const StreamKind& last = audioKind(s_.audioType);
  // The first access unit pointer counts from its own last byte; one past
  // the packet (a muxer that writes none) counts as its start.
  const int pointer = static_cast<int>(substream & 0xFFFF);
  s_.audioUnitOffset = pointer >= 1 && pointer <= s_.packetLeft ? pointer - 1 : 0;
  const auto slot = static_cast<std::uint8_t>(s_.audioSlot);
  if (last.audioHeaderBytes != 0 && id == (slot | last.firstId)) {
    s_.audioHeaderBytesDue = last.audioHeaderBytes;
  } else {
    const bool ours = last.audioHeaderBytes == 0 && id == (slot | static_cast<std::uint8_t>(s_.audioSubId));
    s_.kind = ours ? PacketKind::Audio : PacketKind::Ignored;
    s_.inPayload = true;
  }
  s_.clearPendingPts();
}

}  // namespace

namespace {

void passOver(PassMode mode, RunContext ctx, bool skipAhead) {
  auto& state = ctx.state;
  ctx.window.setButtonEnabled(Button::Cancel, true);
  state.cancelRequested = false;
  state.askBeforeCancel = mode == PassMode::Demux;
  state.resetStreamTables();
  state.timings = {};
  state.videoBytesBeforeEntry = {};
  state.videoSizes = {};
  state.mpegAudioStreams = 0;
  PackScanner(mode, ctx, skipAhead).run();
  if (ctx.live().cancelRequested()) state.frameCounts = {};
  ctx.window.setButtonEnabled(Button::Cancel, false);
}

}  // namespace

void runPass(PassMode mode, RunContext ctx) { passOver(mode, ctx, true); }

void runPassByteByByte(PassMode mode, RunContext ctx) { passOver(mode, ctx, false); }

}  // namespace kx
