#include "runs/output_names.h"

#include "base/paths.h"

namespace kx {

std::string outputFileName(std::string_view outputBase, std::string_view caption, std::string_view extension) {
  const std::string safeExtension = safeFileNameComponent(extension);
  // A playlist's label may be long: the caption gives way, so the name stays whole.
  const std::size_t around = fileNameLength(fileNamePart(outputBase)) + fileNameLength(safeExtension) + 2;
  return std::string(outputBase) + "." + safeFileNameComponent(caption, around) + "." + safeExtension;
}

}  // namespace kx
