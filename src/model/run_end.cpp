/*
 * Logs the end of a cancelled run: the files it left on disk with their sizes, then the closing
 * lines and the status bar.
 */
#include "model/run_end.h"

#include <filesystem>
#include <system_error>

#include "base/native_path.h"
#include "base/time_text.h"

namespace kx {

namespace {
std::string sizeText(std::uintmax_t bytes) {
  // 1048575 still reads "1048575 bytes"; from 1048576 on the text gives whole Mbytes.
  if (bytes >= 1048576) return std::to_string(wholeMbytes(static_cast<long long>(bytes))) + " Mbytes";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}
}  // namespace

void logRunCancelled(WindowOps& window, std::span<const std::string> files) {
  for (const std::string& file : files) {
    std::error_code failed;
    // With an error code a missing file does not throw: it is skipped, and the closing lines still
    // follow.
    const std::uintmax_t bytes = std::filesystem::file_size(nativePath(file), failed);
    if (!failed) window.log("Cut short: " + file + " (" + sizeText(bytes) + ")");
  }
  window.log("Cancelled.");
  window.log("");
  window.slog("Ready", 0);
  window.slog("", 1);
}

}  // namespace kx
