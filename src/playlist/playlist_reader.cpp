#include "playlist/playlist_reader.h"

#include "shared/error.h"

namespace kx {

void bReadXPLClick(RunContext) { throw Error("Read XPL is not built yet"); }
void XPLattr(std::string_view, std::string_view, std::string&) {}
std::int32_t XPLattrInt(std::string_view, std::string_view) { return 0; }

}  // namespace kx
