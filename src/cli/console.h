#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kx::cli {

// What kestrix-cli needs from the console it runs in, in the calls each
// system has for it: the command line as UTF-8, whether standard output and
// error are a terminal, Ctrl-C, and a live line on standard error that later
// text overwrites.
class Console {
 public:
  // Catches Ctrl-C and the signals that end a program from now on; on Windows also lets the console show UTF-8
  // text and its escape sequences, as it was again when this ends.
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool outputIsTerminal() const { return outputIsTerminal_; }
  bool errorIsTerminal() const { return errorIsTerminal_; }

  // Shows `text` as the live line, in place of what it showed before.
  void showLine(std::string_view text);
  // Empties the live line, leaving the cursor at its start.
  void clearLine();

  // Ctrl-C, SIGTERM or SIGHUP (on Windows Ctrl-C, Ctrl-Break or the console
  // closed) seen since the console was set up.
  static bool interrupted();
  // The exit status the first of them calls for: 130 for Ctrl-C, 143 for
  // SIGTERM, 129 for SIGHUP or a closed console; 0 when none came.
  static int interruptStatus();

 private:
  bool outputIsTerminal_ = false;
  bool errorIsTerminal_ = false;
  bool eraseByEscape_ = true;  // a console without escape sequences is blanked with spaces
  std::size_t shownLength_ = 0;
  unsigned restoreCodePage_ = 0;
};

// The program's arguments as UTF-8. Windows hands main() the arguments in
// the system's code page, so there they are read again from the wide
// command line.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace kx::cli
