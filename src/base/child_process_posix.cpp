#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/child_process.h"
#include "base/error.h"

extern char** environ;

namespace kx {

struct ChildProcess::Handle {
  pid_t pid = -1;
  int output = -1;      // read end of the pipe
  std::string pending;  // a line not yet ended
  bool waited = false;
  int status = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : handle_(new Handle) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    delete handle_;
    throw Error("Cannot start \"" + argv.at(0) + "\". " + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  // A process group of its own, which pause() holds whole.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int failed = ::posix_spawn(&handle_->pid, args[0], &actions, &attributes, args.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (failed != 0) {
    ::close(pipeEnds[0]);
    delete handle_;
    throw Error("Cannot start \"" + argv[0] + "\". " + std::strerror(failed));
  }
  handle_->output = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  if (!handle_->waited) {
    kill();
    wait();
  }
  if (handle_->output >= 0) ::close(handle_->output);
  delete handle_;
}

namespace {

// Moves the complete lines of `pending` to `lines`. mkvmerge ends its
// progress lines with a carriage return on a terminal.
void takeLines(std::string& pending, std::vector<std::string>& lines) {
  for (std::size_t end; (end = pending.find_first_of("\r\n")) != std::string::npos;) {
    if (end > 0) lines.push_back(pending.substr(0, end));
    pending.erase(0, end + 1);
  }
}

// Reads what the pipe holds, waiting `timeoutMs` at most; false when
// nothing came or the output has ended (the pipe is then closed).
bool readPipe(int& pipe, std::string& pending, std::vector<std::string>& lines, int timeoutMs) {
  pollfd ready{pipe, POLLIN, 0};
  const int got = ::poll(&ready, 1, timeoutMs);
  if (got <= 0) return got < 0 && errno == EINTR;
  char chunk[4096];
  const ssize_t n = ::read(pipe, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return true;
  if (n > 0) {
    pending.append(chunk, static_cast<std::size_t>(n));
    takeLines(pending, lines);
    return true;
  }
  ::close(pipe);
  pipe = -1;
  return false;
}

int exitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace

bool ChildProcess::readLines(std::vector<std::string>& lines, int timeoutMs) {
  Handle& h = *handle_;
  if (h.output >= 0)
    readPipe(h.output, h.pending, lines, timeoutMs);
  else if (!h.waited)
    ::poll(nullptr, 0, timeoutMs);  // the child closed its output: only its end is awaited
  if (!h.waited) {
    int raw = 0;
    if (::waitpid(h.pid, &raw, WNOHANG) != h.pid) return true;
    h.waited = true;
    h.status = exitStatus(raw);
  }
  // The child has ended: what it wrote last is taken without waiting, even
  // when a process it started still holds the pipe open.
  while (h.output >= 0 && readPipe(h.output, h.pending, lines, 0)) {
  }
  if (h.output >= 0) {
    ::close(h.output);
    h.output = -1;
  }
  if (!h.pending.empty()) lines.push_back(std::move(h.pending));
  h.pending.clear();
  return false;
}

int ChildProcess::wait() {
  Handle& h = *handle_;
  if (h.waited) return h.status;
  int raw = 0;
  while (::waitpid(h.pid, &raw, 0) < 0 && errno == EINTR) {
  }
  h.waited = true;
  h.status = exitStatus(raw);
  return h.status;
}

void ChildProcess::kill() {
  if (!handle_->waited) ::kill(handle_->pid, SIGKILL);
}

void ChildProcess::pause() {
  if (!handle_->waited) ::killpg(handle_->pid, SIGSTOP);
}

void ChildProcess::resume() {
  if (!handle_->waited) ::killpg(handle_->pid, SIGCONT);
}

std::optional<std::string> findProgram(const std::string& name) {
  const auto runnable = [](const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? std::optional(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= folders.size()) {
    const std::size_t colon = std::min(folders.find(':', from), folders.size());
    const std::string folder = colon > from ? folders.substr(from, colon - from) : ".";
    if (runnable(folder + "/" + name)) return folder + "/" + name;
    from = colon + 1;
  }
  return std::nullopt;
}

}  // namespace kx
