// Where no way of running another program is built yet (Windows): finding
// one finds nothing, so a run that needs mkvmerge reports it missing, and
// starting one is a clear error.
#include "base/child_process.h"

#include "base/error.h"

namespace kx {

struct ChildProcess::Handle {};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : handle_(nullptr) {
  throw Error("Cannot start \"" + (argv.empty() ? std::string() : argv.front()) +
              "\". Running other programs is not available in this build.");
}

ChildProcess::~ChildProcess() = default;
bool ChildProcess::readLines(std::vector<std::string>&, int) { return false; }
int ChildProcess::wait() { return -1; }
void ChildProcess::kill() {}

std::optional<std::string> findProgram(const std::string&) { return std::nullopt; }

}  // namespace kx
