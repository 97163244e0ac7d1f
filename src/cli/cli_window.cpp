#include "cli/cli_window.h"

namespace kx::cli {

CliWindow::CliWindow(ProgramState& state, Console& console)
    : HeadlessWindow(&std::cout), state_(state), console_(console) {}

void CliWindow::log(std::string_view text) {
  // Clear the live progress line first, so a log line never lands behind it.
  if (console_.outputIsTerminal()) console_.clearLine();
  HeadlessWindow::log(text);
  if (console_.outputIsTerminal()) std::cout.flush();
}

void CliWindow::slog(std::string_view text, int panel) {
  HeadlessWindow::slog(text, panel);
  if (panel == 1 && console_.errorIsTerminal()) console_.showLine(text);
}

void CliWindow::processEvents() {
  HeadlessWindow::processEvents();
  // The terminal stands in for the confirmation box: Ctrl-C is the answer.
  if (Console::interrupted()) state_.cancelRequested = cancelled_ = true;
}

}  // namespace kx::cli
