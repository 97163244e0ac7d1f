#include "cli/cli_window.h"

// Platform code: whether a standard stream is a terminal.
#ifdef _WIN32
#include <io.h>
#define KX_ISATTY(fd) ::_isatty(fd)
#define STDOUT_FILENO 1
#define STDERR_FILENO 2
#else
#include <unistd.h>
#define KX_ISATTY(fd) ::isatty(fd)
#endif

namespace kx::cli {

namespace {
volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void onInterrupt(int) { gInterrupted = 1; }
}  // namespace

CliWindow::CliWindow(ProgramState& state) : HeadlessWindow(&std::cout), state_(state) {
  liveLine_ = KX_ISATTY(STDERR_FILENO) == 1;
  logToTerminal_ = KX_ISATTY(STDOUT_FILENO) == 1;
  std::signal(SIGINT, onInterrupt);
}

CliWindow::~CliWindow() {
  if (progressShown_) std::cerr << "\r\033[K" << std::flush;
}

bool CliWindow::interrupted() { return gInterrupted != 0; }

void CliWindow::log(std::string_view text) {
  // Clear the live progress line first, so a log line never lands behind it.
  if (progressShown_ && logToTerminal_) std::cerr << "\r\033[K" << std::flush;
  HeadlessWindow::log(text);
  if (logToTerminal_) std::cout.flush();
}

void CliWindow::slog(std::string_view text, int panel) {
  HeadlessWindow::slog(text, panel);
  if (panel != 1 || !liveLine_) return;
  std::cerr << "\r\033[K" << text << std::flush;
  progressShown_ = !text.empty();
}

void CliWindow::ProcessEvents() {
  HeadlessWindow::ProcessEvents();
  // The terminal stands in for the confirmation box: Ctrl-C is the answer.
  if (interrupted()) state_.CancelRequested = cancelled_ = true;
}

}  // namespace kx::cli
