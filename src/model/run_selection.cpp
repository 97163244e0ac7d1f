/*
 * Copies the stream boxes, output edits and options from the window into a RunSelection held by
 * value, so later changes in the window do not reach it.
 */
#include "model/run_selection.h"

#include "model/window_ops.h"

namespace kx {

RunSelection takeSelection(const WindowOps& window) {
  RunSelection taken;
  for (int box = 0; box < kBoxCount; ++box) {
    const auto at = static_cast<std::size_t>(box);
    taken.checked[at] = window.boxChecked(box);
    taken.enabled[at] = window.boxEnabled(box);
    taken.captions[at] = window.boxCaption(box);
  }
  // In the order of StreamGroup, whose value extension() uses as the index: video 0, audio 1,
  // sub-picture 2.
  taken.extensions = {window.editText(Edit::VideoExt), window.editText(Edit::AudioExt), window.editText(Edit::SubExt)};
  taken.outputFolder = window.editText(Edit::Workdir);
  taken.options = {.continueWithSecondPart = window.optionChecked(OptionBox::Continue),
                   .countFrames = window.optionChecked(OptionBox::CountFrames),
                   .details = window.optionChecked(OptionBox::Details),
                   .lpcmAsWav = window.optionChecked(OptionBox::LpcmAsWav)};
  return taken;
}

}  // namespace kx
