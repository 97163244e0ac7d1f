/*
 * Makes a disc's titles into Matroska files one after another and goes on past a title that fails.
 * Output names and free space are worked out for the whole batch first, so a disk that is too
 * small stops it before any title is started. Each title then runs through the batch's two
 * callbacks, and an exception from them becomes the failure text of that title's outcome. A full
 * disk or a cancel leaves a text that the remaining titles take as their own failure. The outcomes
 * feed both the log and the closing error.
 */
#include "runs/matroska_batch.h"

#include <algorithm>
#include <map>

#include "base/error.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/time_text.h"
#include "disc/clip_cut.h"
#include "model/boxes.h"
#include "runs/matroska_files.h"
#include "runs/output_names.h"

namespace kx {

namespace {

// About the bytes of the EVOs that play the title; a clip whose EVO is
// missing or can not be read adds none (the title fails on its own).
std::int64_t titleBytes(const DiscTitle& title) {
  std::int64_t bytes = 0;
  for (const TitleClip& clip : title.clips) {
    if (clip.evoPath.empty()) continue;
    try {
      bytes += clipBytesEstimate(clip.evoPath, clip.duration());
    } catch (const Error&) {
    }
  }
  return bytes;
}

void checkFreeSpace(const MatroskaBatch& batch) {
  const std::int64_t needed = batchWriteBytes(batch);
  const std::int64_t available = freeBytes(batch.outputFolder);
  // A negative value means the free space could not be told; the batch then goes ahead without
  // this check.
  if (available < 0 || available >= needed) return;
  const auto mbytes = [](std::int64_t bytes) { return std::to_string(wholeMbytes(bytes)) + " Mbytes"; };
  throw DiskFullError("Not enough free space for the " + std::to_string(batch.titles.size()) + " titles in \"" +
                      absolutePath(batch.outputFolder) + "\": they write up to " + mbytes(needed) +
                      " (one title's streams at a time, and every Matroska file), and " + mbytes(available) +
                      " are free.");
}

// Makes one title; returns why it was not made (empty when it was), and
// sets `endsBatch` for a failure that later titles would meet too.
std::string makeOne(RunContext ctx, const MatroskaBatch& batch, const DiscTitle& title, const std::string& output,
                    bool& endsBatch) {
  try {
    batch.chooseTracks(ctx, title);
    requireCheckedTrack(ctx.window);
    batch.makeTitle(ctx, {output, batch.keepStreams, MatroskaTitle{batch.playlist, title}});
  } catch (const DiskFullError& e) {
    // Handlers are tried in order, so this one has to stand before the general one for the flag to
    // be set.
    endsBatch = true;
    return e.what();
  } catch (const std::exception& e) {
    return e.what();
  }
  // The title's run can return normally after a cancel, so the request is looked at here; without
  // this a title cut short would count as made.
  if (!ctx.live().cancelRequested()) return {};
  endsBatch = true;
  return "Cancelled.";
}

void logOutcomes(WindowOps& window, const std::vector<BatchTitleOutcome>& outcomes, std::size_t count) {
  // A kept file has no failure either and is counted: one title made, one kept and one failed give
  // "2 of 3 titles made:".
  const auto made = std::count_if(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.failure.empty(); });
  window.log(std::to_string(made) + " of " + std::to_string(count) + " titles made:");
  for (const BatchTitleOutcome& o : outcomes)
    window.log("  Title " + std::to_string(o.number) + " \"" + o.name + "\": " +
               (o.failure.empty() ? o.file + (o.kept ? " (there already, kept)" : "") : "not made. " + o.failure));
}

}  // namespace

std::vector<std::string> batchOutputs(const MatroskaBatch& batch) {
  std::map<std::string, int> uses;
  // Counting goes by the upper-cased base name, before any output is named, so every title of a
  // clash gets its number and not just the later ones: titles 1 "Extras" and 4 "EXTRAS" are named
  // from "Extras (title 1)" and "EXTRAS (title 4)".
  for (const DiscTitle& title : batch.titles) ++uses[upperAscii(matroskaBaseName(title.name()))];
  std::vector<std::string> outputs;
  for (const DiscTitle& title : batch.titles) {
    const bool clashes = uses[upperAscii(matroskaBaseName(title.name()))] > 1;
    outputs.push_back(matroskaFileIn(
        batch.outputFolder, clashes ? title.name() + " (title " + std::to_string(title.number) + ")" : title.name()));
  }
  return outputs;
}

std::int64_t batchWriteBytes(const MatroskaBatch& batch) {
  std::int64_t files = 0, largest = 0;
  for (const DiscTitle& title : batch.titles) {
    const std::int64_t bytes = titleBytes(title);
    files += bytes;
    largest = std::max(largest, bytes);
  }
  // For titles of 4, 6 and 2 GB the files take 12; the largest title's streams add 6, which makes
  // 18, or 24 when all streams are kept.
  return files + (batch.keepStreams ? files : largest);
}

std::vector<BatchTitleOutcome> runMatroskaBatch(RunContext ctx, const MatroskaBatch& batch) {
  auto& window = ctx.window;
  const std::vector<std::string> outputs = batchOutputs(batch);
  checkFreeSpace(batch);
  const int count = static_cast<int>(batch.titles.size());
  std::vector<BatchTitleOutcome> outcomes;
  std::string endedBy;  // why the titles after the last made are not
  // A destructor resets the progress bar, so it also goes when the error at the end is thrown.
  struct HideBar {
    WindowOps& window;
    ~HideBar() { window.showBatchProgress(0, 0); }
  } hideBar{window};
  for (int k = 0; k < count; ++k) {
    const DiscTitle& title = batch.titles[static_cast<std::size_t>(k)];
    // The reference holds only for this round, as the next emplace_back may move the elements.
    BatchTitleOutcome& outcome = outcomes.emplace_back();
    outcome.number = title.number;
    outcome.name = title.name();
    // Titles after the end of the batch still get an outcome, so there is one for each title, in
    // the same order.
    if (!endedBy.empty()) {
      outcome.failure = endedBy;
      continue;
    }
    const std::string& output = outputs[static_cast<std::size_t>(k)];
    if (batch.skipExisting && fileExists(output)) {
      outcome.file = absolutePath(output);
      outcome.kept = true;
      window.log(titleWords(title) + " is not made: " + outcome.file + " is there already and is kept.");
      continue;
    }
    window.showBatchProgress(k + 1, count);
    window.log("Making " + titleWords(title) + ", " + std::to_string(k + 1) + " of " + std::to_string(count) +
               ", into " + absolutePath(output));
    bool endsBatch = false;
    outcome.failure = makeOne(ctx, batch, title, output, endsBatch);
    if (outcome.failure.empty()) {
      outcome.file = absolutePath(output);
      continue;
    }
    window.log(titleWords(title) + " was not made. " + outcome.failure);
    if (endsBatch) endedBy = "The batch ended before it: " + titleWords(title) + " was not made.";
  }
  // Logged before the throw below, which leaves the caller without the returned outcomes.
  logOutcomes(window, outcomes, batch.titles.size());
  if (ctx.live().cancelRequested()) return outcomes;
  // Each title with the first line of its reason: the error box says why
  // without sending the user to the log.
  std::string failed;
  for (const BatchTitleOutcome& o : outcomes)
    if (!o.failure.empty())
      failed +=
          "\ntitle " + std::to_string(o.number) + " (\"" + o.name + "\"): " + o.failure.substr(0, o.failure.find('\n'));
  if (!failed.empty()) throw Error("Not made:" + failed);
  logRunDone(window);
  return outcomes;
}

}  // namespace kx
