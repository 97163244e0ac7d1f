#include "runs/output_names.h"

#include "base/paths.h"

namespace kx {

std::string outputFileName(std::string_view outputBase, std::string_view caption, std::string_view extension) {
  return std::string(outputBase) + "." + safeFileNameComponent(caption) + "." + safeFileNameComponent(extension);
}

}  // namespace kx
