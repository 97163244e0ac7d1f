#pragma once
#include <string>
#include <string_view>

namespace kx {

// The name of one Demux output: OutputBase + "." + caption + "." + extension.
// Caption and extension are each one file-name component, so the file always
// lies in the output folder, whatever a playlist put into the caption.
std::string outputFileName(std::string_view outputBase, std::string_view caption, std::string_view extension);

// A name (a title's, a source's) as one file-name component short enough
// for the Matroska run's own files named after it: the longest of them,
// "unfinished-NAME.mkv", must still be a name the file system takes (the
// work folder "NAME.streams-999" is shorter).
std::string matroskaBaseName(std::string_view name);

// The Matroska file of that name in `folder` (empty: the current folder).
std::string matroskaFileIn(std::string_view folder, std::string_view name);

}  // namespace kx
