/*
 * Tells whether a source is an MPEG-2 program stream and, if not, puts a likely kind into words
 * for one log line. The warning step reads the head of the file through its own file object into
 * the shared buffer, then passes just those bytes to the classifier. The classifier searches the
 * whole head for an MPEG-2 pack header, and only when none fits tries signatures, transport packet
 * spacing and MPEG-1 pack headers, in that order. The result is advice: nothing here stops the
 * pass.
 */
#include "scan/source_check.h"

#include <algorithm>

#include "scan/pack_header.h"
#include "base/files.h"
#include "base/paths.h"

namespace kx {

namespace {

// Files that tell what they are in their first bytes.
struct Signature {
  // Where `bytes` must begin: the MP4 entries use 4 because a box's type follows its 4-byte size.
  std::size_t offset;
  std::string_view bytes;
  const char* kind;
};
constexpr Signature kSignatures[] = {
    {0, "\x1A\x45\xDF\xA3", "it looks like a Matroska or WebM file"},
    {4, "ftyp", "it looks like an MP4 or QuickTime file"},
    {4, "moov", "it looks like an MP4 or QuickTime file"},
    {4, "mdat", "it looks like an MP4 or QuickTime file"},
    {4, "free", "it looks like an MP4 or QuickTime file"},
    {4, "skip", "it looks like an MP4 or QuickTime file"},
    {4, "wide", "it looks like an MP4 or QuickTime file"},
    {0, "RIFF", "it looks like an AVI or other RIFF file"},
    {0, "HDDVD_TMAP", "it looks like an HD DVD time map"},
    {0, "ADVANCED-VTS", "it looks like an HD DVD navigation file"},
    {0, "STANDARD-VTS", "it looks like an HD DVD navigation file"},
    {0, "HVDVD-VMG", "it looks like an HD DVD navigation file"},
    {0, "DVDVIDEO-", "it looks like a DVD navigation file"},
};

// Transport streams: a 0x47 sync byte at the start of every packet; Blu-ray
// puts a 4-byte arrival time stamp before each, making 192-byte packets.
struct PacketLayout {
  std::size_t size, syncAt;
  const char* kind;
};
constexpr PacketLayout kTransportLayouts[] = {
    {188, 0, "it looks like an MPEG transport stream with 188-byte packets"},
    {192, 4, "it looks like an MPEG transport stream with 192-byte packets"},
};
constexpr std::size_t kPacketsToCheck = 8;

// The length test comes first, so the comparison stays inside `head`: "ftyp" at 4 needs 8 bytes.
// The cast matters where char is signed, as 0xDF would otherwise compare as a negative number.
bool startsWith(std::span<const std::uint8_t> head, const Signature& s) {
  return head.size() >= s.offset + s.bytes.size() &&
         std::equal(s.bytes.begin(), s.bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(s.offset),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool isTransportStream(std::span<const std::uint8_t> head, const PacketLayout& layout) {
  // Counts whole packets only, which keeps every index below in range: 400 bytes hold two 192-byte
  // packets, tested at 4 and 196.
  const std::size_t packets = std::min(kPacketsToCheck, head.size() / layout.size);
  // One 0x47 is just the letter G; the spacing needs a second packet to show.
  if (packets < 2) return false;
  for (std::size_t k = 0; k < packets; ++k)
    if (head[k * layout.size + layout.syncAt] != 0x47) return false;
  return true;
}

bool isMpeg2PackHeader(std::span<const std::uint8_t> head, std::size_t at) { return hasPackMarkers(&head[at + 4]); }

// MPEG-1 system streams have pack headers too, with '0010' where MPEG-2
// has '01'; their packet headers are not the ones the scan reads.
bool isMpeg1PackHeader(std::span<const std::uint8_t> head, std::size_t at) { return (head[at + 4] & 0xF1) == 0x21; }

// Whether a whole pack header that `fits` lies in the bytes.
template <typename Fits>
bool hasPackHeader(std::span<const std::uint8_t> head, Fits fits) {
  // Written as a sum because `head.size() - kPackHeaderSize` would wrap around on a shorter head.
  for (std::size_t at = 0; at + kPackHeaderSize <= head.size(); ++at) {
    if (head[at + 3] != 0xBA || head[at + 2] != 0x01 || head[at + 1] != 0 || head[at] != 0) continue;
    // A start code with the wrong bytes behind it may be chance, so the search goes on.
    if (fits(head, at)) return true;
  }
  return false;
}

}  // namespace

// An empty head matches nothing and comes out as unknown.
std::optional<std::string> foreignSourceKind(std::span<const std::uint8_t> head) {
  if (hasPackHeader(head, isMpeg2PackHeader)) return std::nullopt;
  for (const auto& signature : kSignatures)
    if (startsWith(head, signature)) return signature.kind;
  for (const auto& layout : kTransportLayouts)
    if (isTransportStream(head, layout)) return layout.kind;
  if (hasPackHeader(head, isMpeg1PackHeader)) return "it looks like an MPEG-1 system stream";
  return "its kind is unknown";
}

std::string notProgramStreamWarning(std::string_view fileName, std::string_view kind) {
  return "Warning: \"" + std::string(fileName) + "\" is not an MPEG program stream (" + std::string(kind) +
         "); what follows may be noise.";
}

void warnIfNotProgramStream(RunContext ctx, const std::string& path) {
  SourceFile file;
  file.open(path);
  auto& head = ctx.state.buffer();
  // Fewer bytes may arrive than asked for; only the first `n` are judged, since the rest of the
  // buffer is not from this read.
  const std::size_t n = file.read(head.data(), std::min(kSourceCheckSize, head.size()));
  file.close();
  if (const auto kind = foreignSourceKind({head.data(), n}))
    ctx.window.log(notProgramStreamWarning(fileNamePart(path), *kind));
}

}  // namespace kx
