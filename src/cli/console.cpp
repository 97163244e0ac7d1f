#include "cli/console.h"

#include <atomic>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "base/native_path.h"
#else
#include <unistd.h>

#include <csignal>
#endif

namespace kx::cli {

namespace {

// The exit status that the first interruption calls for (0: none yet). Set
// by a signal handler on POSIX and by the console's own handler thread on
// Windows; lock-free, so both may touch it. The handlers do nothing else:
// the run sees it as a Cancel and cleans up on its own way out.
std::atomic<int> gInterruptStatus{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The statuses of a shell's convention, 128 + the signal's number.
constexpr int kHangUpStatus = 129, kInterruptStatus = 130, kTerminateStatus = 143;

void noteInterrupt(int status) {
  int none = 0;
  gInterruptStatus.compare_exchange_strong(none, status);
}

#ifdef _WIN32
std::atomic<bool> gFinished{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    noteInterrupt(kInterruptStatus);
    return TRUE;
  }
  // A closed console, a logoff or a shutdown end the program as soon as
  // this returns: it waits (Windows allows some 5 seconds) for the run to
  // clean up and the program to finish.
  noteInterrupt(kHangUpStatus);
  for (int waited = 0; waited < 4500 && !gFinished; waited += 50) ::Sleep(50);
  return TRUE;
}

bool isConsole(DWORD stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(stream), &mode) != 0;
}

bool enableEscapes(DWORD stream) {
  const HANDLE handle = ::GetStdHandle(stream);
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0 &&
         ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
extern "C" void onSignal(int signal) {
  noteInterrupt(signal == SIGHUP ? kHangUpStatus : signal == SIGTERM ? kTerminateStatus : kInterruptStatus);
}
#endif

}  // namespace

Console::Console() {
#ifdef _WIN32
  // Only a real console counts: _isatty() also says yes for the NUL device.
  outputIsTerminal_ = isConsole(STD_OUTPUT_HANDLE);
  errorIsTerminal_ = isConsole(STD_ERROR_HANDLE);
  eraseByEscape_ = errorIsTerminal_ && enableEscapes(STD_ERROR_HANDLE);
  if (outputIsTerminal_ || errorIsTerminal_) {
    restoreCodePage_ = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
  }
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
  outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  errorIsTerminal_ = ::isatty(STDERR_FILENO) == 1;
  // A closed terminal (SIGHUP) and `kill` or `timeout` (SIGTERM) end a run as
  // Ctrl-C does, so that it removes what it leaves unfinished. A signal the
  // program was started to ignore (`nohup`) stays ignored.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    if (std::signal(signal, onSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
#endif
}

Console::~Console() {
  clearLine();
#ifdef _WIN32
  if (restoreCodePage_ != 0) ::SetConsoleOutputCP(restoreCodePage_);
  gFinished = true;
#endif
}

void Console::showLine(std::string_view text) {
  std::cerr << '\r' << text;
  if (eraseByEscape_)
    std::cerr << "\033[K";
  else if (text.size() < shownLength_)
    std::cerr << std::string(shownLength_ - text.size(), ' ') << '\r' << text;
  std::cerr << std::flush;
  shownLength_ = text.size();
}

void Console::clearLine() {
  if (shownLength_ == 0) return;
  if (eraseByEscape_)
    std::cerr << "\r\033[K";
  else
    std::cerr << '\r' << std::string(shownLength_, ' ') << '\r';
  std::cerr << std::flush;
  shownLength_ = 0;
}

bool Console::interrupted() { return gInterruptStatus != 0; }

int Console::interruptStatus() { return gInterruptStatus; }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc, (void)argv;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(utf8Text(wide[i]));
  ::LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace kx::cli
