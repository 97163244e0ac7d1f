/*
 * Joins codec, channels, slot and description into label text, copying each text unchanged.
 */
#include "playlist/stream_label.h"

namespace kx {

std::string codecLabel(std::string_view codec, std::string_view channels) {
  std::string label(codec);
  if (!channels.empty()) label += "." + std::string(channels) + "ch";
  return label;
}

std::string streamLabel(std::string_view codec, int slot, bool described, std::string_view description) {
  std::string label(codec);
  label += ".stream.";
  if (described && slot < 10) label += '0';
  label += std::to_string(slot);
  // An empty description still leaves the dot, as in "DD+.stream.03.".
  if (described) label += "." + std::string(description);
  return label;
}

}  // namespace kx
