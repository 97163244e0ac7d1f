/*
 * Holds parseOptions to the program's own help text. readHelp turns that text into the commands
 * and the options listed for each, and the first test then tries each listed option with each
 * command, expecting acceptance or a refusal that names both. The second test uses a fixed table
 * for how values are attached, for the input argument and for the exact error messages.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kx::cli {
namespace {

struct ListedOption {
  std::string name;
  std::string value;  // the help's name for its value, empty for none
};

// What the help says: its commands, and per command the options it lists
// under a heading that names it ("Options of demux and mkv:", "Any command:").
struct HelpListing {
  std::vector<std::string> commands;
  std::map<std::string, std::vector<ListedOption>> optionsOf;
  // One entry per help line, however many commands its heading names, so a name found twice here
  // was listed twice.
  std::vector<ListedOption> all;
};

// Takes one of two heading forms, which readHelp checks first. "Options of demux and mkv:" loses
// its first 11 characters and the colon, and the words left, without "and" and trailing commas,
// are demux and mkv.
std::vector<std::string> headingCommands(std::string heading, const std::vector<std::string>& commands) {
  if (heading == "Any command:") return commands;
  heading = heading.substr(std::string("Options of ").size());
  heading.pop_back();  // ':'
  std::vector<std::string> named;
  std::istringstream words(heading);
  for (std::string word; words >> word;) {
    if (word.back() == ',') word.pop_back();
    if (word != "and") named.push_back(word);
  }
  return named;
}

// Reads line by line, keeping the current section and the commands of the current options heading.
// The command list has to come before "Any command:", which stands for the commands read up to
// that point.
HelpListing readHelp(const std::string& help) {
  HelpListing listing;
  std::istringstream lines(help);
  std::string line, section;
  std::vector<std::string> group;
  while (std::getline(lines, line)) {
    if (line.empty()) {
      group.clear();
    } else if (line[0] != ' ') {
      section = line;
      if (line.starts_with("Options of ") || line == "Any command:") group = headingCommands(line, listing.commands);
    } else if (section == "Commands:" && line.size() > 2 && line[2] >= 'a' && line[2] <= 'z') {
      // The name starts in the third column; a deeper indented line has a space there and is
      // passed over. With no space after the name, find gives npos and substr takes the rest of
      // the line.
      listing.commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    } else if (!group.empty() && line.starts_with("  --")) {
      std::istringstream words(line);
      ListedOption option;
      words >> option.name >> option.value;
      if (option.name.back() == ',') continue;  // --help, --version
      // The second word is a value name only if it is all capitals; otherwise it is the start of
      // the description and the option takes no value.
      if (option.value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) option.value.clear();
      listing.all.push_back(option);
      for (const std::string& command : group) listing.optionsOf[command].push_back(option);
    }
  }
  return listing;
}

// A value each of the help's value names accepts.
std::string sampleValue(const std::string& valueName) {
  // A new value name in the help that does not accept a plain "x" needs its own line here.
  if (valueName == "LIST") return "video0";
  if (valueName == "NNN") return "1";
  if (valueName == "SIZE") return "720x480";
  if (valueName == "SECONDS") return "600";
  return "x";
}

TEST(CliOptions, EachCommandTakesTheOptionsTheHelpListsForItAndRefusesTheRest) {
  const HelpListing help = readHelp(helpText());
  // Stops the test if the help was misread: with an empty list the loops below would pass without
  // trying anything.
  ASSERT_EQ(help.commands, (std::vector<std::string>{"scan", "demux", "rebuild", "xpl", "mkv", "pgs", "titles"}));
  std::set<std::string> names;
  for (const ListedOption& option : help.all)
    EXPECT_TRUE(names.insert(option.name).second) << option.name << " is listed under two headings";

  for (const std::string& command : help.commands) {
    // at() throws for a command with no options listed, which fails the test too.
    const auto& listed = help.optionsOf.at(command);
    for (const ListedOption& option : help.all) {
      std::vector<std::string> args = {command, "input", option.name};
      if (!option.value.empty()) args.push_back(sampleValue(option.value));
      const bool takes = std::ranges::any_of(listed, [&](const ListedOption& l) { return l.name == option.name; });
      if (takes) {
        EXPECT_NO_THROW(parseOptions(args)) << command << ' ' << option.name;
        continue;
      }
      try {
        parseOptions(args);
        ADD_FAILURE() << command << " takes " << option.name << ", which the help does not list for it";
      } catch (const UsageError& e) {
        // Just the start of the message is compared here; the table test below compares whole
        // messages.
        EXPECT_TRUE(std::string(e.what()).starts_with(option.name + " does not apply to '" + command + "'"))
            << e.what();
      }
    }
  }
}

TEST(CliOptions, AValueFollowsItsOptionOrIsJoinedToIt) {
  const struct {
    std::vector<std::string> args;
    const char* error;  // nullptr: parsed
  } cases[] = {
      {{"demux", "in.EVO", "--output-dir", "out"}, nullptr},
      {{"demux", "in.EVO", "--output-dir=out"}, nullptr},
      {{"demux", "in.EVO", "--output-dir"}, "--output-dir needs a value"},
      {{"demux", "in.EVO", "--wav=yes"}, "--wav takes no value"},
      {{"demux", "in.EVO", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"demux", "--", "--odd.EVO"}, nullptr},
      {{"demux", "in.EVO", "second.EVO"}, "more than one input file given"},
      {{"demux", "--output-dir", "out"}, "SOURCE is missing"},
      {{"titles", "disc", "--playlist", "1000"}, "--playlist takes the number of VPLSTnnn.XPL, 0 to 999, not '1000'"},
      {{"mkv", "disc", "--title", "all", "--min-length", "0"}, nullptr},
      {{"titles", "disc", "--min-length", "2.5"}, "--min-length takes whole seconds, 0 to 99999, not '2.5'"},
  };
  for (const auto& c : cases) {
    if (!c.error) {
      EXPECT_NO_THROW(parseOptions(c.args)) << c.args.back();
      continue;
    }
    try {
      parseOptions(c.args);
      ADD_FAILURE() << "no error for " << c.args.back();
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // The first '=' alone separates name and value, so the value may hold others.
  EXPECT_EQ(parseOptions({"demux", "in.EVO", "--output-dir=a=b"}).outputDir, "a=b");
  EXPECT_EQ(parseOptions({"demux", "--", "--odd.EVO"}).input, "--odd.EVO");
}

}  // namespace
}  // namespace kx::cli
