/*
 * Checks the mapping between box numbers and their names in both directions, then the rule that
 * ties the Demux button to the boxes' checks. The button rule runs on a HeadlessWindow, whose
 * state carries over from step to step, so the order of the calls matters.
 */
#include "model/boxes.h"

#include <gtest/gtest.h>

#include "model/headless_window.h"

namespace kx {
namespace {

TEST(Boxes, NamesFollowTheSlotNumbering) {
  const struct {
    int box;
    const char* control;
    const char* shortName;
    const char* suffix;
  } cases[] = {
      {videoBox(0), "cbVideo0", "video0", ".0"},     {videoBox(7), "cbVideo7", "video7", ".7"},
      {audioBox(0), "cbAudio00", "audio00", ".00"},  {audioBox(15), "cbAudio15", "audio15", ".15"},
      {subpictureBox(1), "cbSub01", "sub01", ".01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boxControlName(c.box), c.control);
    EXPECT_EQ(boxShortName(c.box), c.shortName);
    EXPECT_EQ(boxSuffix(c.box), c.suffix);
    EXPECT_EQ(boxFromShortName(c.shortName), c.box);
  }
  // Audio slots end at 15, and a short name needs its two digits: "audio05" would be the form for
  // slot 5.
  EXPECT_FALSE(boxFromShortName("audio16").has_value());
  EXPECT_FALSE(boxFromShortName("audio5").has_value());
}

TEST(DemuxButtonRule, FollowsTheCheckedFlagsOfAllBoxes) {
  HeadlessWindow w;
  EXPECT_FALSE(w.buttonEnabled(Button::Demux));
  w.setBoxChecked(audioBox(3), true);
  EXPECT_TRUE(w.buttonEnabled(Button::Demux));
  // The second box is checked before the first is cleared, so the button must stay on for the box
  // that remains.
  w.setBoxChecked(subpictureBox(0), true);
  w.setBoxChecked(audioBox(3), false);
  EXPECT_TRUE(w.buttonEnabled(Button::Demux));
  // A disabled but checked box still counts, and resetStreamBoxes keeps checks.
  resetStreamBoxes(w);
  EXPECT_FALSE(w.boxEnabled(subpictureBox(0)));
  EXPECT_TRUE(w.boxChecked(subpictureBox(0)));
  EXPECT_EQ(w.boxCaption(subpictureBox(0)), "No subpicture");
  EXPECT_TRUE(w.buttonEnabled(Button::Demux));
  w.setBoxChecked(subpictureBox(0), false);
  EXPECT_FALSE(w.buttonEnabled(Button::Demux));
}

}  // namespace
}  // namespace kx
