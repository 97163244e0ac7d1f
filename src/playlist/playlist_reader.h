#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/run_context.h"

namespace kx {

// The Read XPL run over the playlist named by eXPLfile.
void bReadXPLClick(RunContext ctx);

// Text value of attribute `name` in a tag line; `out` is left as it was when
// the tag does not contain the name.
void XPLattr(std::string_view tag, std::string_view name, std::string& out);
// Integer value; 0 when missing, empty or not an integer.
std::int32_t XPLattrInt(std::string_view tag, std::string_view name);

}  // namespace kx
