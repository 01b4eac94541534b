/*
 * Turns the command line into an Options, or into one message saying what is wrong with it. Parse
 * first lets getopt gather the options' values as plain text, then checks them in a fixed order
 * with Number and stores them, and last looks for options that contradict each other. An option
 * getopt rejects goes to Refused for its wording. Messages and help take the program's name from
 * ProgramName, so SetProgramName has to run before them.
 */
#include "Options.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "Output.h"

namespace race_sim {
namespace {

// How to call it, by the name it was run by.
std::string Usage() {
  const std::string name = ProgramName();
  return "usage: " + name + " [--press MS]... [--until MS] [--screenshot FILE]\n       " + name +
         " --races N\n";
}

// The limits here are written by hand and have to change with kLatestTime (365 days of 86400000 ms
// make 31536000000) and kMostRaces. The usage lines are not part of this text; PrintHelp puts them
// in front.
constexpr const char* kHelp =
    "Replays races of Virdalon on a virtual clock, through the game's real window drawn\n"
    "offscreen, and prints what happens. Every run of the same arguments prints the same.\n"
    "\n"
    "  --press MS         press the start button MS ms after the program starts (repeatable)\n"
    "  --until MS         stop the clock at MS ms; without it, the replay runs until no runner\n"
    "                     runs\n"
    "  --screenshot FILE  then write the window as it stands, 940 x 536, as PNG\n"
    "  --races N          N races back to back from program start: how often each lane took\n"
    "                     each place, and its mean race time; N up to 10^12, for there is\n"
    "                     no need to wait: on a terminal the run shows its progress, and\n"
    "                     Ctrl-C (SIGINT) or SIGTERM ends it with the table of the races\n"
    "                     finished so far, marked partial\n"
    "  -h, --help         this text\n"
    "  --version          the version\n"
    "\n"
    "Times are whole milliseconds from 0 to 31536000000 (a year).\n"
    "A trace has a line per event: 'T press', 'T step lane=L interval=I left=X frame=A|B'\n"
    "(with ' place=P' on the step that finishes a runner), and last 'T end labels=...'.\n"
    "\n"
    "Exit status: 0 done, 1 a failure, told in a line on stderr (the output or the\n"
    "screenshot could not be written, no window could be made, the window showed an\n"
    "error), 2 bad arguments, 130 or 143 a --races run ended by SIGINT or SIGTERM.\n";

// Long options may be written --name or -name, and shortened while they stay unambiguous.
const option kOptions[] = {
    {"press", required_argument, nullptr, 'p'},
    {"until", required_argument, nullptr, 'u'},
    {"races", required_argument, nullptr, 'r'},
    {"screenshot", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What was wrong with the option just refused, `written` as it stands on the command line. The
// platform's getopt reports the failure itself differently from system to system (glibc and
// MinGW's), so it is told from the argument.
std::string Refused(const std::string& written) {
  // Without an '=', `equals` is npos and both substr calls run to the end of the text. "--until=5"
  // gives the name "until" and shows "--until"; "-until" loses one dash instead of two.
  const std::size_t dashes = written.rfind("--", 0) == 0 ? 2 : 1;
  const std::size_t equals = written.find('=');
  const std::string name = written.substr(dashes, equals - dashes);
  const std::string shown = written.substr(0, equals);
  const option* found = nullptr;
  int matches = 0;
  // A prefix counts as a match, as it does for getopt: "--pre" with no value finds only "press"
  // and is told as a missing value. An exact name gets no preference, so an option whose name
  // begins another's would match twice and be called unknown.
  for (const option* o = kOptions; o->name; ++o)
    if (!name.empty() && std::strncmp(o->name, name.c_str(), name.size()) == 0)
      found = o, ++matches;
  if (matches != 1) return "Unknown option '" + name + "'.";
  if (found->has_arg == no_argument) return "Unexpected value after '" + shown + "'.";
  return "Missing value after '" + shown + "'.";
}

std::optional<long long> Number(const std::string& text, long long least, long long most) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [last, error] = std::from_chars(text.data(), end, value);
  // from_chars takes no leading space or plus sign and stops at the first character it cannot use,
  // so "12x" leaves `last` short of `end`. A number too big for long long comes back as an error,
  // not as a wrapped value. Both bounds are included.
  if (error != std::errc() || last != end || text.empty() || value < least || value > most)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> Parse(int argc, char** argv, Options& options) {
  std::vector<std::string> presses, untils, raceCounts, screenshots;
  opterr = 0;  // the messages are ours
  // The leading ':' in the short options makes getopt return ':' for a missing value and '?' for
  // an unknown option; both end in default.
  for (int c; (c = getopt_long_only(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'p':
        presses.emplace_back(optarg);
        break;
      case 'u':
        untils.emplace_back(optarg);
        break;
      case 'r':
        raceCounts.emplace_back(optarg);
        break;
      case 's':
        screenshots.emplace_back(optarg);
        break;
      case 'h':
        options.help = true;
        break;
      case 'V':
        options.version = true;
        break;
      default:
        return Refused(argv[optind - 1]);
    }
  }
  if (optind < argc) return "unexpected argument '" + std::string(argv[optind]) + "'";
  // Help and version win over bad values: "--help --until x" is accepted, as no value has been
  // checked yet, while an unknown option has already been refused above.
  if (options.help || options.version) return std::nullopt;

  const std::string latest = std::to_string(kLatestTime);
  auto time = [&](const std::string& name, const std::string& text) -> std::optional<std::string> {
    auto value = Number(text, 0, kLatestTime);
    if (!value)
      return "--" + name + " takes a whole number of ms from 0 to " + latest + " (a year), not '" +
             text + "'";
    if (name == "press") {
      options.presses.push_back(*value);
    } else {
      options.until = *value;
    }
    return std::nullopt;
  };
  for (const std::string& text : presses)
    if (auto error = time("press", text)) return error;
  if (untils.size() > 1) return "--until is given more than once";
  if (raceCounts.size() > 1) return "--races is given more than once";
  if (screenshots.size() > 1) return "--screenshot is given more than once";
  if (!untils.empty())
    if (auto error = time("until", untils.front())) return error;
  if (!raceCounts.empty()) {
    auto value = Number(raceCounts.front(), 1, kMostRaces);
    if (!value)
      return "--races takes a whole number from 1 to " + std::to_string(kMostRaces) + ", not '" +
             raceCounts.front() + "'";
    options.races = *value;
  }
  if (!screenshots.empty()) {
    if (screenshots.front().empty()) return "--screenshot takes a file name, not ''";
    options.screenshot = screenshots.front();
  }
  // `until` is tested for being given, not for its value, so "--until 0" also clashes with
  // --races.
  if (options.races && (!options.presses.empty() || options.until || options.screenshot))
    return "--races goes alone";
  // A press at the very end is allowed: with --until 500, 500 passes and 501 is refused.
  for (vcl::Milliseconds at : options.presses)
    if (options.until && at > *options.until)
      return "the press at " + std::to_string(at) + " comes after --until " +
             std::to_string(*options.until) + ", when the replay has stopped";
  return std::nullopt;
}

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", ProgramName(), message.c_str(), Usage().c_str());
  return kBadArguments;
}

// Written through Out(), so a failed write is kept there until the caller asks with Finish.
void PrintHelp() {
  Out().Text(Usage().c_str());
  Out().Text("\n");
  Out().Text(kHelp);
}

}  // namespace race_sim
