#include "scan/source_parts.h"

#include <exception>
#include <string_view>

#include "scan/source_check.h"
#include "base/paths.h"
#include "base/time_text.h"

namespace kx {

namespace {

// The disc's own spelling: a first part's name ends in "_1.EVO", and its
// second part's path has "2.EVO" in place of the last five characters.
constexpr std::string_view kFirstPartTail = "_1.EVO";

bool isFirstPart(std::string_view fileName) {
  return fileName.size() >= kFirstPartTail.size() &&
         fileName.substr(fileName.size() - kFirstPartTail.size()) == kFirstPartTail;
}

std::string secondPartPath(const std::string& firstPath) {
  return (firstPath.size() >= 5 ? firstPath.substr(0, firstPath.size() - 5) : std::string()) + "2.EVO";
}

// The second part of a first part spelled in any case ("feature_1.evo"), or
// spelled in another case than the first: empty when there is none.
std::string secondPartInAnyCase(const std::string& firstPath) {
  const std::string name = fileNamePart(firstPath);
  if (!upperAscii(name).ends_with(kFirstPartTail)) return {};
  const std::string second = fileNamedAnyCase(secondPartPath(firstPath));
  return second.empty() || sameFile(second, firstPath) ? std::string() : second;
}

// Closes the source and the outputs however the passes end; the outputs keep
// what was written.
class PartsCloser {
 public:
  PartsCloser(ProgramState& state, OutputFile* output) : state_(state), output_(output) {}
  PartsCloser(const PartsCloser&) = delete;
  PartsCloser& operator=(const PartsCloser&) = delete;

  // After a failure, the run's own failure is on its way and is the one
  // reported; a second one met while closing (a full disk fails every
  // output) would only hide it.
  ~PartsCloser() {
    try {
      close();
    } catch (...) {
    }
  }

  // Closes everything, then reports the first failure.
  void close() {
    state_.source.close();
    std::exception_ptr first;
    try {
      if (output_) output_->close();
    } catch (...) {
      first = std::current_exception();
    }
    try {
      state_.closeOutputs();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
    if (first) std::rethrow_exception(first);
  }

 private:
  ProgramState& state_;
  OutputFile* output_;
};

void passOverPart(RunContext ctx, const PartWork& work, int part, const std::string& path) {
  if (work.checkKind) warnIfNotProgramStream(ctx, path);
  if (work.prepare) work.prepare(part);
  ctx.window.slog(work.status(part, fileNamePart(path)), 0);
  work.pass();
  if (work.finish) work.finish(part);
}

}  // namespace

std::vector<std::string> SourceParts::paths() const {
  std::vector<std::string> read;
  for (const std::string* part : {&first, &second})
    if (!part->empty()) read.push_back(*part);
  return read;
}

SourceParts sourceParts(RunContext ctx, PartNames names) {
  const auto& state = ctx.state;
  auto& window = ctx.window;
  SourceParts parts;
  parts.first = window.editText(Edit::EvoFile);
  if (state.selection.options.continueWithSecondPart) {
    std::string second = secondPartPath(parts.first);
    if (isFirstPart(state.evoFileName) && fileExists(second)) {
      parts.second = std::move(second);
    } else if (second = secondPartInAnyCase(parts.first); !second.empty()) {
      const std::string name = fileNamePart(second);
      if (names == PartNames::AnyCase) {
        window.log(name +
                   " is read as the second part, though the names differ in case from \"_1.EVO\" and \"_2.EVO\".");
        parts.second = std::move(second);
      } else {
        window.log(name + " is not read as the second part: the names differ in case from \"_1.EVO\" and \"_2.EVO\" " +
                   "(the Matroska run reads it).");
      }
    }
  }
  parts.outputBase =
      withTrailingSeparator(window.editText(Edit::Workdir)) + state.evoBaseName + (parts.isPair() ? "_2" : "");
  return parts;
}

void passOverParts(RunContext ctx, const SourceParts& parts, const PartWork& work) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  PartsCloser closer(state, work.output);
  window.log("Opening file " + state.evoFileName);
  if (work.prepare) window.slog("Opening", 0);
  state.source.open(parts.first);
  window.log("File size: " + std::to_string(wholeMbytes(state.source.size())) + " Mbytes.");
  passOverPart(ctx, work, 1, parts.first);
  // Continue may be unchecked, and the second part taken away, while the
  // first part is read.
  const LiveControls live = ctx.live();
  if (parts.isPair() && live.continueWithSecondPart() && !live.cancelRequested() && fileExists(parts.second)) {
    state.source.close();
    state.source.open(parts.second);
    window.log("Continue on " + fileNamePart(parts.second));
    passOverPart(ctx, work, 2, parts.second);
  }
  closer.close();
}

void passOverPieces(RunContext ctx, std::span<const SourcePiece> pieces, const PartWork& work) {
  auto& state = ctx.state;
  auto& window = ctx.window;
  PartsCloser closer(state, work.output);
  state.cancelRequested = false;  // as a pass clears it; a cancel ends the run after the piece it stopped
  for (std::size_t k = 0; k < pieces.size() && !ctx.live().cancelRequested(); ++k) {
    const SourcePiece& piece = pieces[k];
    state.source.close();
    window.log("Opening file " + fileNamePart(piece.path));
    if (work.prepare) window.slog("Opening", 0);
    if (piece.bytes)
      state.source.open(piece.path, piece.bytes->begin, piece.bytes->end);
    else
      state.source.open(piece.path);
    window.log("File size: " + std::to_string(wholeMbytes(state.source.size())) + " Mbytes" +
               (piece.bytes ? " (bytes " + std::to_string(piece.bytes->begin) + " to " +
                                  std::to_string(piece.bytes->end) + " of it)."
                            : "."));
    passOverPart(ctx, work, static_cast<int>(k) + 1, piece.path);
  }
  closer.close();
}

}  // namespace kx
