#include "runs/mkvmerge_command.h"

#include <charconv>

namespace kx {

std::vector<std::string> mkvmergeArguments(const std::string& mkvmerge, const MatroskaJob& job) {
  std::vector<std::string> args = {mkvmerge, "--gui-mode", "-o", job.output};
  if (!job.title.empty()) args.insert(args.end(), {"--title", job.title});
  if (!job.chapters.empty()) args.insert(args.end(), {"--chapters", job.chapters});
  for (const auto& t : job.tracks) {
    if (!t.language.empty()) args.insert(args.end(), {"--language", "0:" + t.language});
    args.insert(args.end(),
                {"--track-name", "0:" + t.name, "--default-track-flag", std::string("0:") + (t.isDefault ? "yes" : "no")});
    for (std::size_t i = 0; i < t.pieces.size(); ++i) {
      if (i > 0) args.push_back("+");
      args.insert(args.end(), {"--sync", "0:" + std::to_string(t.pieces[i].syncMs), t.pieces[i].file});
    }
  }
  return args;
}

std::string signedMs(std::int64_t ms) { return (ms >= 0 ? "+" : "") + std::to_string(ms) + " ms"; }

MkvmergeLine parseMkvmergeLine(std::string_view line) {
  constexpr std::string_view kProgress = "#GUI#progress ", kWarning = "#GUI#warning ", kError = "#GUI#error ";
  MkvmergeLine parsed;
  if (line.starts_with(kProgress)) {
    const std::string_view number = line.substr(kProgress.size());
    int percent = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), percent);
    if (ec == std::errc() && end != number.data() + number.size() && *end == '%') {
      parsed.kind = MkvmergeLine::Kind::Progress;
      parsed.percent = percent;
    }
  } else if (line.starts_with(kWarning)) {
    parsed.kind = MkvmergeLine::Kind::Warning;
    parsed.text = line.substr(kWarning.size());
  } else if (line.starts_with(kError)) {
    parsed.kind = MkvmergeLine::Kind::Error;
    parsed.text = line.substr(kError.size());
  }
  return parsed;
}

}  // namespace kx
