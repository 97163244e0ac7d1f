#include "runs/mkvmerge_child.h"

#include "base/child_process.h"
#include "base/error.h"
#include "base/paths.h"
#include "model/boxes.h"
#include "runs/matroska_files.h"
#include "runs/mkvmerge_command.h"

namespace kx {

bool runMkvmergeChild(RunContext ctx, const std::vector<std::string>& command, const std::string& output) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  state.cancelRequested = false;
  state.askBeforeCancel = true;
  window.setButtonEnabled(Button::Cancel, true);
  ChildProcess child(command);
  // mkvmerge must not run on to its end while Cancel's question is open.
  state.holdOutsideWork = [&child](bool hold) { hold ? child.pause() : child.resume(); };
  struct LetGo {
    ProgramState& state;
    ~LetGo() { state.holdOutsideWork = nullptr; }
  } letGo{state};
  std::vector<std::string> lines, errors;
  bool running = true;
  // A child that closed its output may run on, and Cancel must still end it.
  while (running && !ctx.live().cancelRequested()) {
    lines.clear();
    running = child.readLines(lines, 100);
    for (const auto& line : lines) {
      const MkvmergeLine parsed = parseMkvmergeLine(line);
      switch (parsed.kind) {
        case MkvmergeLine::Kind::Progress: window.slog("Muxing: " + std::to_string(parsed.percent) + "%", 1); break;
        case MkvmergeLine::Kind::Warning: window.log("mkvmerge warning: " + parsed.text); break;
        case MkvmergeLine::Kind::Error: errors.push_back(parsed.text); break;
        case MkvmergeLine::Kind::Other: break;
      }
    }
    window.processEvents();
  }
  if (ctx.live().cancelRequested()) child.kill();
  const int status = child.wait();
  window.processEvents();  // a Ctrl-C that came as mkvmerge ended is a cancel, not a failure
  window.setButtonEnabled(Button::Cancel, false);
  if (ctx.live().cancelRequested()) return false;
  if (status == 1) window.log("mkvmerge finished with warnings; the Matroska file is kept.");
  if (status == 0 || status == 1) return true;
  std::string why;
  for (const auto& e : errors) why += (why.empty() ? "" : " ") + e;
  if (why.empty()) why = status < 0 ? "it was ended by a signal" : "exit status " + std::to_string(status);
  const std::string message = "mkvmerge could not make \"" + output + "\": " + why;
  // Its half-written file is still there: a disk that it filled has next to
  // no room left.
  constexpr std::int64_t kNextToNothing = 4 * 1024 * 1024;
  const std::int64_t room = freeBytes(folderPart(output));
  if (room >= 0 && room < kNextToNothing) throw DiskFullError(message + " (the disk is full)");
  throw Error(message);
}

}  // namespace kx
