#pragma once
#include <string>
#include <string_view>

namespace kx {

// The name of one Demux output: OutputBase + "." + caption + "." + extension.
// Caption and extension are each one file-name component, so the file always
// lies in the output folder, whatever a playlist put into the caption.
std::string outputFileName(std::string_view outputBase, std::string_view caption, std::string_view extension);

}  // namespace kx
