#pragma once
#include <string>
#include <vector>

#include "model/run_context.h"

namespace kx {

// Runs mkvmerge as `command` (the program, then its arguments) and follows
// it: its progress in status panel 1, its warnings in the log. Polled, not
// waited for, so that Cancel (and in the CLI Ctrl-C and the signals that
// end it) ends mkvmerge whatever it does. Returns false when cancelled, true
// when mkvmerge succeeded (with warnings or not). Throws kx::Error naming
// `output` with mkvmerge's errors when it failed.
bool runMkvmergeChild(RunContext ctx, const std::vector<std::string>& command, const std::string& output);

}  // namespace kx
