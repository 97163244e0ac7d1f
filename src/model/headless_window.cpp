/*
 * Records what the program does to its window in plain fields, so that callers can read the
 * outcome back. Tree nodes are identified by their index in `tree`, which only grows until it is
 * cleared, while `topOrder` alone holds the display order of the top level.
 */
#include "model/headless_window.h"

#include <algorithm>

namespace kx {

HeadlessWindow::HeadlessWindow(std::ostream* echo) : echo_(echo) { resetStreamBoxes(*this); }

void HeadlessWindow::log(std::string_view text) {
  lines.emplace_back(text);
  if (echo_) *echo_ << text << '\n';
}

void HeadlessWindow::slog(std::string_view text, int panel) { panels.at(panel) = text; }

void HeadlessWindow::setBoxChecked(int box, bool checked) {
  // An unchanged value returns early and leaves the Demux button as it is.
  if (boxes.at(box).checked == checked) return;
  boxes.at(box).checked = checked;
  setButtonEnabled(Button::Demux, anyBoxChecked(*this));  // boxToggled
}

WindowOps::TreeNode HeadlessWindow::treeAddFirst(std::string_view text) {
  tree.push_back({std::string(text), -1});
  // Only the display order changes; inserting into `tree` itself would shift the indices already
  // handed out.
  topOrder.insert(topOrder.begin(), static_cast<TreeNode>(tree.size() - 1));
  return static_cast<TreeNode>(tree.size() - 1);
}

WindowOps::TreeNode HeadlessWindow::treeAddLast(std::string_view text) {
  tree.push_back({std::string(text), -1});
  topOrder.push_back(static_cast<TreeNode>(tree.size() - 1));
  return static_cast<TreeNode>(tree.size() - 1);
}

WindowOps::TreeNode HeadlessWindow::treeAddChild(TreeNode parent, std::string_view text) {
  tree.push_back({std::string(text), parent});
  return static_cast<TreeNode>(tree.size() - 1);
}

std::vector<std::string> HeadlessWindow::treeLines() const {
  std::vector<std::string> out;
  // The lambda receives itself as `self` to recurse; children appear in the order they were added.
  const auto walk = [&](auto&& self, TreeNode node, int depth) -> void {
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + tree[node].text);
    for (std::size_t child = 0; child < tree.size(); ++child)
      if (tree[child].parent == node) self(self, static_cast<TreeNode>(child), depth + 1);
  };
  for (TreeNode top : topOrder) walk(walk, top, 0);
  return out;
}

void HeadlessWindow::processEvents() {
  // Counted first, so the callback already sees its own round.
  ++eventRounds;
  if (onProcessEvents) onProcessEvents();
}

}  // namespace kx
