#include "codecs/start_code_count.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "base/byte_order.h"
#include "base/cpu_features.h"
#include "codecs/h264_headers.h"
#include "codecs/mpeg2_headers.h"
#include "codecs/vc1_headers.h"

namespace kx {

std::uint8_t pictureStartCode(VideoType type) {
  // By VideoType: MPEG-2, H.264 (whose pictures each open with a delimiter), VC-1.
  static constexpr std::uint8_t kCodes[] = {mpeg2::kPictureCode, h264::kDelimiterByte, vc1::kFrameCode};
  return kCodes[static_cast<int>(type)];
}

namespace {

// A 0x01 at index i followed by the code byte closes a start code when the
// two bytes before it are zero, bytes before the run counting as zero (the
// window starts at zero).
bool zerosBefore(const std::uint8_t* data, std::ptrdiff_t i) {
  return (i < 1 || data[i - 1] == 0) && (i < 2 || data[i - 2] == 0);
}

// The places 0x01 from `from` on, found by memchr a vector at a time.
std::int32_t countFrom(const std::uint8_t* data, std::int32_t from, std::int32_t length, std::uint8_t codeByte) {
  std::int32_t found = 0;
  const std::uint8_t* const end = data + length;
  for (const std::uint8_t* p = data + from; end - p >= 2; ++p) {
    p = static_cast<const std::uint8_t*>(std::memchr(p, 0x01, static_cast<std::size_t>(end - p - 1)));
    if (p == nullptr) break;
    found += p[1] == codeByte && zerosBefore(data, p - data);
  }
  return found;
}

// The wide searches: they look for the pair 0x01 + code byte many places at
// a time, check the zeros only where it is found, and leave the last places
// (fewer than a step) to countFrom.
#if KX_HAVE_SSE2
std::int32_t countSse2(const std::uint8_t* data, std::int32_t length, std::uint8_t codeByte) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i codes = _mm_set1_epi8(static_cast<char>(codeByte));
  const auto pairs = [&](std::int32_t at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, ones), _mm_cmpeq_epi8(next, codes))));
  };
  std::int32_t found = 0, i = 0;
  for (; i + 33 <= length; i += 32)
    for (std::uint32_t mask = pairs(i) | pairs(i + 16) << 16; mask != 0; mask &= mask - 1)
      found += zerosBefore(data, i + std::countr_zero(mask));
  return found + countFrom(data, i, length, codeByte);
}
#endif

#if KX_HAVE_WIDE_SEARCH
__attribute__((target("avx2"))) std::int32_t countAvx2(const std::uint8_t* data, std::int32_t length,
                                                       std::uint8_t codeByte) {
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i codes = _mm256_set1_epi8(static_cast<char>(codeByte));
  const auto pairs = [&](std::int32_t at) __attribute__((target("avx2"))) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 1));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, ones), _mm256_cmpeq_epi8(next, codes)))));
  };
  std::int32_t found = 0, i = 0;
  for (; i + 65 <= length; i += 64)
    for (std::uint64_t mask = pairs(i) | pairs(i + 32) << 32; mask != 0; mask &= mask - 1)
      found += zerosBefore(data, i + std::countr_zero(mask));
  return found + countFrom(data, i, length, codeByte);
}
#endif

#if KX_HAVE_WIDE_SEARCH
// 64 places per step, and the last ones in one masked step instead of the
// narrow search: a video payload run ends every 2 KiB, so its tail costs as
// much as the rest of it would with a library search.
__attribute__((target("avx512f,avx512bw"))) std::int32_t countAvx512(const std::uint8_t* data, std::int32_t length,
                                                                     std::uint8_t codeByte) {
  const __m512i ones = _mm512_set1_epi8(1);
  const __m512i codes = _mm512_set1_epi8(static_cast<char>(codeByte));
  const std::int32_t places = length - 1;  // a 0x01 needs the byte after it
  std::int32_t found = 0, i = 0;
  const auto count = [&](std::uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) found += zerosBefore(data, i + std::countr_zero(mask));
  };
  for (; i + 64 <= places; i += 64)
    count(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + i), ones) &
          _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(data + i + 1), codes));
  if (i < places) {
    // Masked-off bytes are not read, so nothing past the run is touched.
    const __mmask64 live = (std::uint64_t{1} << (places - i)) - 1;
    count(_mm512_mask_cmpeq_epi8_mask(live, _mm512_maskz_loadu_epi8(live, data + i), ones) &
          _mm512_mask_cmpeq_epi8_mask(live, _mm512_maskz_loadu_epi8(live, data + i + 1), codes));
  }
  return found;
}
#endif

StartCodeSearch widestSearch() {
#if KX_HAVE_WIDE_SEARCH
  if (__builtin_cpu_supports("avx512bw")) return StartCodeSearch::Avx512;
  if (__builtin_cpu_supports("avx2")) return StartCodeSearch::Avx2;
#endif
#if KX_HAVE_SSE2
  return StartCodeSearch::Sse2;
#else
  return StartCodeSearch::Narrow;
#endif
}

}  // namespace

bool searchAvailable(StartCodeSearch search) {
  switch (search) {
    case StartCodeSearch::Narrow: return true;
    case StartCodeSearch::Sse2:
#if KX_HAVE_SSE2
      return true;
#else
      return false;
#endif
    case StartCodeSearch::Avx2: return widestSearch() >= StartCodeSearch::Avx2;
    case StartCodeSearch::Avx512: return widestSearch() == StartCodeSearch::Avx512;
  }
  return false;
}

std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte, StartCodeSearch search) {
  // A run is at most one read block, far below the 32-bit range.
  const auto length = static_cast<std::int32_t>(data.size());
  switch (search) {
#if KX_HAVE_WIDE_SEARCH
    case StartCodeSearch::Avx512: return countAvx512(data.data(), length, codeByte);
    case StartCodeSearch::Avx2: return countAvx2(data.data(), length, codeByte);
#endif
#if KX_HAVE_SSE2
    case StartCodeSearch::Sse2: return countSse2(data.data(), length, codeByte);
#endif
    default: return countFrom(data.data(), 0, length, codeByte);
  }
}

std::int32_t countStartCodes(std::span<const std::uint8_t> data, std::uint8_t codeByte) {
  // The 32-bit window holds 00 00 01 xx exactly when a 0x01 byte is followed
  // by xx and preceded by two zero bytes. In coded video a 0x01 comes every
  // few hundred bytes but 0x01 followed by the code byte is rare, so the
  // widest search the processor has looks for that pair.
  static const StartCodeSearch widest = widestSearch();
  return countStartCodes(data, codeByte, widest);
}

std::int32_t countStartCodesAfter(std::uint32_t& window, std::span<const std::uint8_t> data, std::uint8_t codeByte) {
  if (data.empty()) return 0;
  // A start code ending in the first three bytes begins in the window: those
  // bytes go through it one by one. The search finds the rest, and also
  // what closes in the first three bytes against zeros before the run; the
  // same bytes shifted through a window from zero take that off again.
  const std::uint32_t code = 0x00000100u | codeByte;
  std::int32_t found = countStartCodes(data, codeByte);
  std::uint32_t fromZero = 0;
  for (const std::uint8_t byte : data.first(std::min<std::size_t>(data.size(), 3))) {
    found += (window = (window << 8) | byte) == code;
    found -= (fromZero = (fromZero << 8) | byte) == code;
  }
  if (data.size() > 3) {
    window = readBe32(data.data() + data.size() - 4);
  }
  return found;
}

}  // namespace kx
