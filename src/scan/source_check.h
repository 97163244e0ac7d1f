#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/run_context.h"

namespace kx {

// How much of a source the check reads, in a read of its own before the pass.
inline constexpr std::size_t kSourceCheckSize = 262144;

// What the first bytes of a source say about it: nothing when they hold an
// MPEG-2 pack header (EVO and VOB files have one every 2048 bytes; a file
// cut anywhere still shows one), else the words for what it looks like.
std::optional<std::string> foreignSourceKind(std::span<const std::uint8_t> head);

std::string notProgramStreamWarning(std::string_view fileName, std::string_view kind);

// The scan finds start codes in any bytes, so a wrong file dropped on the
// window would list streams of noise: before a pass over `path`, its first
// 256 KiB are read into the shared buffer and, when they hold no program
// stream, one warning line says what the file looks like. The pass then
// runs as on any other file.
void warnIfNotProgramStream(RunContext ctx, const std::string& path);

}  // namespace kx
