#pragma once
#include <array>
#include <string>

#include "model/boxes.h"
#include "model/stream_kinds.h"

namespace kx {

class WindowOps;

// The Options page's boxes that hold for a whole run. The fast check's stop,
// and Continue once the first part is read, are not among them: the user may
// still change those while the run goes on (RunContext::live()).
struct RunOptions {
  bool continueWithSecondPart = false;  // whether the run looks for a second part at all
  bool countFrames = false;
  bool details = false;
  bool lpcmAsWav = false;
};

// The stream boxes, the options and the output settings as they were when a
// run's passes began (each run takes them once, as it begins). The outputs
// are made from this, and the passes and the payload router read it, never
// the window: a click on a box, an option or an edit during a pass can not
// cut a stream's file short, change what a pass reports or rename an output.
struct RunSelection {
  std::array<bool, kBoxCount> checked{};
  std::array<bool, kBoxCount> enabled{};
  std::array<std::string, kBoxCount> captions;
  std::array<std::string, 3> extensions;  // eVideoExt, eAudioExt, eSubExt, by group
  std::string outputFolder;               // eWorkdir
  RunOptions options;

  bool isChecked(int box) const { return checked.at(static_cast<std::size_t>(box)); }
  // Demux writes the stream of a box that is checked and enabled: a disabled
  // box holds no stream of the last reading, whatever its checked flag says.
  bool demuxes(int box) const { return isChecked(box) && enabled.at(static_cast<std::size_t>(box)); }
  const std::string& caption(int box) const { return captions.at(static_cast<std::size_t>(box)); }
  const std::string& extension(StreamGroup group) const { return extensions.at(static_cast<std::size_t>(group)); }
};

RunSelection takeSelection(const WindowOps& window);

}  // namespace kx
