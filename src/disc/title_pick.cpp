/*
 * Turns the words a user names titles with into titles of a disc. pickTitle() answers a single
 * selector; pickTitles() cuts a list at its commas and asks pickTitle() for each name, while the
 * list "all" goes by takenByAll() instead. What they return refers to titles inside the given
 * Disc, so that must outlive the results and keep its titles in place.
 */
#include "disc/title_pick.h"

#include <algorithm>
#include <charconv>

namespace kx {

namespace {

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// "titles 1 to 7", or each number where they do not run from 1: "title 2".
std::string titleNumbers(const std::vector<DiscTitle>& titles) {
  bool fromOne = titles.size() > 1;
  // Titles numbered 1, 2, 4 fail at k = 2, as 4 is not 3, and are then written out one by one.
  for (std::size_t k = 0; k < titles.size(); ++k) fromOne = fromOne && titles[k].number == static_cast<int>(k) + 1;
  if (fromOne) return "titles 1 to " + std::to_string(titles.size());
  std::string text = titles.size() == 1 ? "title " : "titles ";
  for (std::size_t k = 0; k < titles.size(); ++k) text += (k == 0 ? "" : ", ") + std::to_string(titles[k].number);
  return text;
}

}  // namespace

const DiscTitle& pickTitle(const Disc& disc, std::string_view selector) {
  const std::vector<DiscTitle>& titles = disc.playlist.titles;
  // The words "first" and "main" are tested before numbers and ids, so they win over a title whose
  // id is spelt the same.
  if (selector == "first") {
    if (!disc.playlist.firstPlayTitle)
      throw Error("The playlist " + quoted(disc.location.playlist) + " has no first play title");
    return *disc.playlist.firstPlayTitle;
  }
  if (selector == "main") {
    const std::size_t main = mainTitleIndex(titles);
    if (main == titles.size())
      throw Error("The playlist " + quoted(disc.location.playlist) + " has no title with video, so no main title");
    return titles[main];
  }
  int number = 0;
  const auto [end, ec] = std::from_chars(selector.data(), selector.data() + selector.size(), number);
  // The whole selector must be digits that fit an int: "12" is a number, while "12a" stops short
  // of the end and is compared with the ids.
  const bool isNumber = ec == std::errc() && end == selector.data() + selector.size();
  for (const DiscTitle& title : titles)
    if (isNumber ? title.number == number : title.id == selector) return title;
  throw Error("The playlist " + quoted(disc.location.playlist) + " has no title \"" + std::string(selector) + "\" (" +
              titleNumbers(titles) + ", or an id, or main" + (disc.playlist.firstPlayTitle ? ", or first)" : ")"));
}

std::vector<const DiscTitle*> pickTitles(const Disc& disc, std::string_view list, MediaTime minLength) {
  std::vector<const DiscTitle*> picked;
  if (list == "all") {
    for (const DiscTitle& title : disc.playlist.titles)
      if (takenByAll(title, minLength)) picked.push_back(&title);
    if (picked.empty())
      throw NoTitleTakenByAll("The playlist " + quoted(disc.location.playlist) +
                              " has no title with video that lasts at least " + std::to_string(minLength.ms() / 1000) +
                              " seconds");
    return picked;
  }
  // The <= gives an empty list or a trailing comma one more round, which ends in the error: "1,"
  // has size 2 and its second round starts at 2. After the last name, from is size + 1 and the
  // loop stops.
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string_view name = list.substr(from, comma - from);
    if (name.empty()) throw Error("The title list \"" + std::string(list) + "\" has an empty name in it");
    const DiscTitle* title = &pickTitle(disc, name);
    // Comparing addresses drops a title named twice in different ways, such as "1,main" where
    // title 1 is the main one; its first mention sets its place.
    if (std::find(picked.begin(), picked.end(), title) == picked.end()) picked.push_back(title);
    from = comma + 1;
  }
  return picked;
}

}  // namespace kx
