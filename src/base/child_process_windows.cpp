// Running another program on Windows. Windows hands a program one command
// line, not a vector: each argument is quoted so that CommandLineToArgvW (and
// the C runtime's argument parser, which agrees with it on these quotes)
// gives the child exactly the vector back. The child runs without a console
// window of its own and inside a job object that ends it when the job's last
// handle closes, so it never outlives the run, not even a run that crashes.
#include <windows.h>

#include <string_view>
#include <utility>

#include "base/child_process.h"
#include "base/error.h"
#include "base/native_path.h"

namespace kx {

namespace {

std::string lastErrorText() {
  const DWORD code = ::GetLastError();
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text, length);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(code) : utf8Text(message);
}

// A backslash is literal unless a run of them comes before a quote, where
// each pair stands for one: so the runs before an escaped quote and before
// the closing quote are doubled.
void appendQuoted(std::wstring& line, std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    line += c;
    backslashes = 0;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// The program's own name is read up to its closing quote with no escapes;
// a Windows path can not hold a quote, so plain quotes always do.
std::wstring commandLine(const std::vector<std::string>& argv) {
  std::wstring line = L"\"" + wideText(argv.at(0)) + L"\"";
  for (std::size_t i = 1; i < argv.size(); ++i) {
    line += L' ';
    appendQuoted(line, wideText(argv[i]));
  }
  return line;
}

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    reset();
    h_ = std::exchange(other.h_, nullptr);
    return *this;
  }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_) ::CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// The child's output pipe: an anonymous pipe can not be waited on with a
// time limit, so the read end is a named pipe opened for overlapped reads.
void makeOutputPipe(OwnedHandle& readEnd, OwnedHandle& writeEnd) {
  static LONG serial = 0;
  const std::wstring name = L"\\\\.\\pipe\\kestrix-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(::InterlockedIncrement(&serial));
  readEnd = OwnedHandle(
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr));
  if (!readEnd) return;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  writeEnd = OwnedHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherited, OPEN_EXISTING, 0, nullptr));
}

// A job that ends its processes when its last handle is closed.
OwnedHandle makeKillOnCloseJob() {
  OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && !::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    job.reset();
  return job;
}

// An exit code in the range of NTSTATUS errors (an access violation, an
// unhandled Ctrl-C) is Windows' way of saying that the program did not end
// by itself: what a signal is on POSIX systems.
constexpr bool endedFromOutside(DWORD code) { return code >= 0xC0000000u; }

}  // namespace

struct ChildProcess::Handle {
  OwnedHandle process, job, output;
  OVERLAPPED reading{};
  OwnedHandle readDone;  // the event of `reading`
  bool readPending = false;
  char chunk[4096];
  std::string pending;  // a line not yet ended
  bool killed = false;
  bool waited = false;
  int status = -1;

  // Reads what the pipe holds, waiting `timeoutMs` at most; false when
  // nothing came or the output has ended (the pipe is then closed).
  bool readOutput(std::vector<std::string>& lines, DWORD timeoutMs) {
    if (!readPending) {
      ::ResetEvent(readDone.get());
      if (!::ReadFile(output.get(), chunk, sizeof chunk, nullptr, &reading) && ::GetLastError() != ERROR_IO_PENDING) {
        closeOutput();  // ended, or broken: either way nothing more comes
        return false;
      }
      readPending = true;
    }
    if (::WaitForSingleObject(readDone.get(), timeoutMs) == WAIT_TIMEOUT) return false;
    DWORD n = 0;
    readPending = false;
    if (!::GetOverlappedResult(output.get(), &reading, &n, FALSE)) {
      closeOutput();
      return false;
    }
    pending.append(chunk, n);
    // mkvmerge ends its progress lines with a carriage return on a terminal.
    for (std::size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
      if (end > 0) lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    return true;
  }

  // A read still pending is called off first: it writes into `chunk`.
  void closeOutput() {
    if (readPending) {
      DWORD ignored = 0;
      ::CancelIoEx(output.get(), &reading);
      ::GetOverlappedResult(output.get(), &reading, &ignored, TRUE);
      readPending = false;
    }
    output.reset();
  }

  void takeStatus() {
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    waited = true;
    status = killed || endedFromOutside(code) ? -1 : static_cast<int>(code);
  }
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : handle_(new Handle) {
  Handle& h = *handle_;
  const auto fail = [&](const std::string& why) {
    delete handle_;
    throw Error("Cannot start \"" + argv.at(0) + "\". " + why);
  };
  OwnedHandle writeEnd;
  makeOutputPipe(h.output, writeEnd);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle input(
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr));
  h.readDone = OwnedHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!writeEnd || !input || !h.readDone) fail(lastErrorText());
  h.reading.hEvent = h.readDone.get();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  const std::wstring program = wideText(argv.at(0));
  std::wstring line = commandLine(argv);
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &started))
    fail(lastErrorText());
  h.process = OwnedHandle(started.hProcess);
  OwnedHandle thread(started.hThread);
  // Without a job (an old Windows that does not nest jobs) the child is still
  // ended by kill() and by the destructor.
  h.job = makeKillOnCloseJob();
  if (h.job && !::AssignProcessToJobObject(h.job.get(), h.process.get())) h.job.reset();
  ::ResumeThread(thread.get());
}

ChildProcess::~ChildProcess() {
  if (!handle_->waited) {
    kill();
    wait();
  }
  handle_->closeOutput();
  delete handle_;
}

bool ChildProcess::readLines(std::vector<std::string>& lines, int timeoutMs) {
  Handle& h = *handle_;
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (h.output)
    h.readOutput(lines, timeout);
  else if (!h.waited)
    ::WaitForSingleObject(h.process.get(), timeout);  // the child closed its output: only its end is awaited
  if (!h.waited) {
    if (::WaitForSingleObject(h.process.get(), 0) == WAIT_TIMEOUT) return true;
    h.takeStatus();
  }
  // The child has ended: what it wrote last is taken without waiting, even
  // when a process it started still holds the pipe open.
  while (h.output && h.readOutput(lines, 0)) {
  }
  h.closeOutput();
  if (!h.pending.empty()) lines.push_back(std::move(h.pending));
  h.pending.clear();
  return false;
}

int ChildProcess::wait() {
  Handle& h = *handle_;
  if (!h.waited) {
    ::WaitForSingleObject(h.process.get(), INFINITE);
    h.takeStatus();
  }
  return h.status;
}

namespace {
// NtSuspendProcess and NtResumeProcess hold and release every thread of a
// process; ntdll has them on every Windows Kestrix runs on, though no
// header declares them.
using ProcessCall = LONG(NTAPI*)(HANDLE);
ProcessCall ntdllCall(const char* name) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  FARPROC found = ntdll ? ::GetProcAddress(ntdll, name) : nullptr;
  return reinterpret_cast<ProcessCall>(reinterpret_cast<void*>(found));
}
}  // namespace

void ChildProcess::pause() {
  if (handle_->waited) return;
  if (const ProcessCall hold = ntdllCall("NtSuspendProcess")) hold(handle_->process.get());
}

void ChildProcess::resume() {
  if (handle_->waited) return;
  if (const ProcessCall release = ntdllCall("NtResumeProcess")) release(handle_->process.get());
}

void ChildProcess::kill() {
  Handle& h = *handle_;
  if (h.waited) return;
  h.killed = true;
  if (h.job)
    ::TerminateJobObject(h.job.get(), 1);  // and whatever the child started
  else
    ::TerminateProcess(h.process.get(), 1);
}

namespace {

std::wstring environmentText(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

bool isProgramFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folders of PATH in order; an entry may be quoted (it may hold a ';').
std::vector<std::wstring> searchPath() {
  std::vector<std::wstring> folders;
  const std::wstring path = environmentText(L"PATH");
  std::wstring folder;
  bool quoted = false;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const wchar_t c = i < path.size() ? path[i] : L';';
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      if (!folder.empty()) folders.push_back(std::move(folder));
      folder.clear();
    } else {
      folder += c;
    }
  }
  return folders;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
  std::wstring file = wideText(name);
  const auto dot = file.find_last_of(L".\\/:");
  if (dot == std::wstring::npos || file[dot] != L'.') file += L".exe";
  if (file.find_first_of(L"\\/:") != std::wstring::npos)
    return isProgramFile(file) ? std::optional(utf8Text(file)) : std::nullopt;
  std::vector<std::wstring> folders = searchPath();
  // Where MKVToolNix's installer puts its programs, which it does not add to PATH.
  for (const wchar_t* programFiles : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
    const std::wstring root = environmentText(programFiles);
    if (!root.empty()) folders.push_back(root + L"\\MKVToolNix");
  }
  for (std::wstring& folder : folders) {
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (isProgramFile(folder + file)) return utf8Text(folder + file);
  }
  return std::nullopt;
}

}  // namespace kx
