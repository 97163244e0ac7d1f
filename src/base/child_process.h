#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kx {

// Another program run as a child process, started from an argument vector
// (no shell, so no path is ever quoted into a command line). Its standard
// output and standard error come back through one pipe, line by line; its
// standard input is empty.
class ChildProcess {
 public:
  // argv[0] is the program's path. Throws kx::Error when it can not be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // a child still running is ended
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits at most `timeoutMs` for output and appends the complete lines that
  // came (without line ends); false once the child has ended and what it
  // wrote is read. A child that closes its output and goes on running keeps
  // this returning true every `timeoutMs`, so a caller that polls it can
  // still end the child.
  bool readLines(std::vector<std::string>& lines, int timeoutMs);
  // Waits for the child's end: its exit status, or -1 when a signal ended it.
  int wait();
  // Ends the child at once, whatever it is doing.
  void kill();
  // Holds the child still (on POSIX systems its process group), and lets it
  // go on: while the user is asked whether to end it, it must not run to
  // its end.
  void pause();
  void resume();

 private:
  struct Handle;
  Handle* handle_;
};

// The path of a program found on the search path (PATH), or nothing. On
// Windows ".exe" is added to a name without an extension, and MKVToolNix's
// install folders (under ProgramFiles, which its installer does not add to
// PATH) are searched after PATH.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace kx
