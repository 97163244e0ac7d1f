#pragma once
#include <span>
#include <string>

#include "playlist/playlist_title.h"

namespace kx {

// A Matroska chapters XML file, as mkvmerge's --chapters reads it.
std::string matroskaChaptersXml(std::span<const ChapterMark> chapters);

// The simple OGM form: CHAPTER01=00:00:00.000 and CHAPTER01NAME=...
std::string ogmChaptersText(std::span<const ChapterMark> chapters);

// Writes the chapters to `path`: the OGM form when the name ends in .txt
// (any case), else Matroska XML. Throws kx::Error naming the file; an
// older file at `path` then stays as it was.
void writeChapterFile(const std::string& path, std::span<const ChapterMark> chapters);

}  // namespace kx
