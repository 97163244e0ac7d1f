#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disc/disc_titles.h"
#include "model/run_context.h"
#include "runs/matroska_run.h"

namespace kx {

// Several titles of a disc, each made into its own Matroska file.
struct MatroskaBatch {
  std::string playlist;           // the playlist the titles were read from
  std::vector<DiscTitle> titles;  // in the order they are made
  std::string outputFolder;       // where the files go; empty: the current folder
  bool keepStreams = false;
  // A title whose Matroska file is there already is passed over, the file
  // kept; else it is replaced.
  bool skipExisting = false;
  // Sets the boxes to the tracks of a title to make: every track of it
  // unless the caller takes fewer (the command line's --only and --skip).
  std::function<void(RunContext, const DiscTitle&)> chooseTracks = showTitleTracks;
  // Makes one title; the Matroska run but in tests.
  std::function<void(RunContext, const MatroskaOptions&)> makeTitle = runMatroska;
};

// What became of one title of a batch: its file, or why it was not made.
struct BatchTitleOutcome {
  int number = 0;
  std::string name;
  std::string file;     // the Matroska file when it was made or kept
  bool kept = false;    // there already, and skipExisting kept it
  std::string failure;  // why not, when it was not
};

// The Matroska files of a batch, named after their titles; names that
// would be one file (also in another case of letters) get the title's
// number.
std::vector<std::string> batchOutputs(const MatroskaBatch& batch);

// Bytes the batch may write: the Matroska files it keeps, and at most one
// title's streams in the work folder at a time (all of them with
// `keepStreams`), from each clip's share of its EVO.
std::int64_t batchWriteBytes(const MatroskaBatch& batch);

// Makes the titles one after another. Before any work: mkvmerge, every
// title's file name and the free space for the whole batch. A title that can
// not be made is passed over with its reason in the log and the batch goes
// on; a full disk or Cancel ends it, the title in progress removed and the
// ones made kept. The end of the batch lists each title with its file or
// its reason; then, when any title was not made (not for Cancel), throws
// kx::Error naming them, each with the first line of its reason.
std::vector<BatchTitleOutcome> runMatroskaBatch(RunContext ctx, const MatroskaBatch& batch);

}  // namespace kx
