#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "model/run_context.h"

namespace kx {

// A feature may be cut in two: FEATURE_1.EVO, then FEATURE_2.EVO. With
// Continue checked, a run over a first part reads its second part too when
// there is one, and names its outputs after the pair.
struct SourceParts {
  std::string first;
  std::string second;      // empty unless the second part is read too
  std::string outputBase;  // output folder and base name, "_2" added for a pair

  bool isPair() const { return !second.empty(); }
  // The parts that are read: the first, and the second of a pair.
  std::vector<std::string> paths() const;
};

// How a first part and its second are to be spelled: exactly "_1.EVO" and
// "_2.EVO" (Read EVO, Demux, Rebuild), or so in any case (the Matroska run).
enum class PartNames { Exact, AnyCase };

// The parts of the chosen source, by the Continue option of the run's taken
// selection: a run takes the selection before it asks. The base name is left
// as the source choice set it: repeating a run must not grow it, and the
// playlist names the first part, not the pair. A second part that only the other spelling would take
// is named in the log either way.
SourceParts sourceParts(RunContext ctx, PartNames names = PartNames::Exact);

// What a run does with each part it reads.
struct PartWork {
  // The status bar's text for the pass over a part, from the part's file name.
  std::function<std::string(int part, const std::string& name)> status{};
  // After a part is opened and before its pass: where a run creates its
  // outputs. A run that has this shows "Opening" while the first part opens.
  std::function<void(int part)> prepare{};
  std::function<void()> pass{};
  // After a part's pass.
  std::function<void(int part)> finish{};
  // A run's own output besides those in the program state; closed with them.
  OutputFile* output = nullptr;
  // Whether each part's first bytes are checked for a program stream.
  bool checkKind = true;
};

// Takes the window's selection for the run into ProgramState::selection
// (what `prepare` makes the outputs from and the passes read; the window is
// not asked again), opens the first part, logs its name and size, runs the
// pass over it, then does the same for the second part when Continue is
// still checked (a live control: unticking it during the first part ends the
// run after it), the run was not cancelled and the part is still there. On
// every way out the source and the outputs are closed, the outputs keeping
// what was written; the first failure is the one reported.
void passOverParts(RunContext ctx, const SourceParts& parts, const PartWork& work);

// A file of a run that reads several in turn, or the bytes [begin, end) of
// one: a clip that plays only part of its file.
struct SourcePiece {
  struct Bytes {
    std::int64_t begin = 0, end = 0;
  };
  std::string path;
  std::optional<Bytes> bytes;  // none: the whole file
};

// Takes the selection, then passes over the pieces in order as
// passOverParts does over a pair (part numbers from 1), each opened, logged
// with its name and size and read only over its bytes; a cancel ends the
// run after the piece it stopped.
void passOverPieces(RunContext ctx, std::span<const SourcePiece> pieces, const PartWork& work);

}  // namespace kx
