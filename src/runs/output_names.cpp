/*
 * Builds output file names; captions, extensions and titles go through safeFileNameComponent,
 * while outputBase is taken as it stands.
 */
#include "runs/output_names.h"

#include "base/paths.h"

namespace kx {

std::string outputFileName(std::string_view outputBase, std::string_view caption, std::string_view extension) {
  return std::string(outputBase) + "." + safeFileNameComponent(caption) + "." + safeFileNameComponent(extension);
}

std::string matroskaBaseName(std::string_view name) {
  // 15 characters: 11 before the name and 4 after it.
  constexpr std::size_t kNameRoom = std::string_view("unfinished-.mkv").size();
  return safeFileNameComponent(name, kNameRoom);
}

std::string matroskaFileIn(std::string_view folder, std::string_view name) {
  return withTrailingSeparator(folder) + matroskaBaseName(name) + ".mkv";
}

}  // namespace kx
