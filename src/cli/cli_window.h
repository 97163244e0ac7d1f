#pragma once
#include <iostream>

#include "cli/console.h"
#include "model/headless_window.h"
#include "model/program_state.h"

namespace kx::cli {

// The headless window of kestrix-cli: the log goes to standard output as it
// is written, status panel 1 to standard error as a live line when that is a
// terminal, and Ctrl-C acts as the Cancel button.
class CliWindow : public HeadlessWindow {
 public:
  CliWindow(ProgramState& state, Console& console);

  void log(std::string_view text) override;
  void slog(std::string_view text, int panel) override;
  void processEvents() override;

  // Ctrl-C took effect: it stopped a pass, which then ended cancelled.
  bool cancelled() const { return cancelled_; }

 private:
  ProgramState& state_;
  Console& console_;
  bool cancelled_ = false;
};

}  // namespace kx::cli
