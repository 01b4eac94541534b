// race-sim, run as a person runs it, its traces checked against the reference model.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <sstream>

#include "design_table.h"
#include "race_model.h"

namespace {

struct Outcome {
  int exitCode;
  std::string out, err;
};

// The race-sim under test: this build's, or another's named by RACE_SIM (the Windows build's,
// run under Wine, answers the same table).
QString RaceSimProgram() {
  const QString other = qEnvironmentVariable("RACE_SIM");
  return other.isEmpty() ? QStringLiteral(RACE_SIM) : other;
}

Outcome RaceSim(const QStringList& args) {
  QProcess process;
  process.start(RaceSimProgram(), args);
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A --races table: its first line, and per lane the count of each place and the mean race time.
struct Table {
  std::string head;
  long counts[5][5] = {};
  std::string means[5];
};

std::optional<Table> ParseTable(const std::string& out) {
  std::vector<std::string> lines = Lines(out);
  if (lines.size() != 7) return std::nullopt;
  Table table;
  table.head = lines[0];
  for (int lane = 0; lane < 5; ++lane) {
    std::istringstream row(lines[2 + std::size_t(lane)]);
    int number = 0;
    row >> number;
    for (long& count : table.counts[lane]) row >> count;
    row >> table.means[lane];
    if (!row || number != lane + 1) return std::nullopt;
  }
  return table;
}

// The trace the rules give for these presses, worked out by the model.
std::vector<std::string> Expected(std::vector<std::int64_t> presses,
                                  std::optional<std::int64_t> until) {
  std::sort(presses.begin(), presses.end());
  model::Race race;
  std::vector<std::string> lines;
  std::int64_t last = 0;
  auto print = [&](const std::vector<model::Step>& steps) {
    for (const model::Step& s : steps) {
      std::ostringstream line;
      line << s.time << " step lane=" << s.lane << " interval=" << s.interval << " left=" << s.left
           << " frame=" << s.frame;
      if (!s.place.empty()) line << " place=" << s.place;
      lines.push_back(line.str());
      last = s.time;
    }
  };
  for (std::int64_t at : presses) {
    if (until && at > *until) break;  // the run ends first
    print(race.RunUntil(at - 1));     // timers due at the press's instant come after it
    race.Press(at);
    lines.push_back(std::to_string(at) + " press");
    last = at;
  }
  print(race.RunUntil(until.value_or(INT64_MAX / 2)));
  if (until) last = *until;
  std::string labels;
  for (const auto& lane : race.lanes) labels += (labels.empty() ? "" : ",") + lane.label;
  lines.push_back(std::to_string(last) + " end labels=" + labels);
  return lines;
}

TEST(RaceSim, BeginsAsTheFirstRaceAlwaysDoes) {
  Outcome run = RaceSim({"--press", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "0 press");
  EXPECT_EQ(lines[1], "1000 step lane=1 interval=10 left=82 frame=A");
  EXPECT_EQ(lines[4], "1000 step lane=4 interval=20 left=82 frame=A");
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find(" place=") != std::string::npos; }),
      5);
  EXPECT_EQ(lines.size(), 1u + 5u * 79u + 1u);
}

TEST(RaceSim, TracesMatchTheRules) {
  struct Case {
    std::vector<std::int64_t> presses;
    std::optional<std::int64_t> until;
  };
  for (const Case& c : {Case{{0}, {}}, Case{{0, 1500}, 4000}, Case{{0, 0}, {}}, Case{{}, 500},
                        Case{{2000, 100}, {}}, Case{{0, 6000}, {}}, Case{{0, 1000, 1010}, 1200},
                        Case{{0, 1500}, 1500}, Case{{1000, 1000}, {}}}) {
    QStringList args;
    std::string name;
    for (auto at : c.presses)
      args << "--press" << QString::number(at), name += " --press " + std::to_string(at);
    if (c.until)
      args << "--until" << QString::number(*c.until),
          name += " --until " + std::to_string(*c.until);
    Outcome run = RaceSim(args);
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_EQ(Lines(run.out), Expected(c.presses, c.until)) << name;
  }
}

TEST(RaceSim, RacesBackToBackCountEveryPlace) {
  Outcome run = RaceSim({"--races", "7"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "races=7");
  std::vector<long> perPlace(5, 0);
  for (int lane = 1; lane <= 5; ++lane) {
    std::istringstream row(lines[1 + std::size_t(lane)]);
    int number;
    long total = 0;
    row >> number;
    EXPECT_EQ(number, lane);
    for (std::size_t place = 0; place < 5; ++place) {
      long count;
      row >> count;
      total += count;
      perPlace[place] += count;
    }
    double mean;
    row >> mean;
    EXPECT_EQ(total, 7) << "lane " << lane;
    EXPECT_GT(mean, 79 * 10);  // never faster than 79 steps of 10 ms
    EXPECT_LT(mean, 1000 + 79 * 90);
  }
  EXPECT_EQ(perPlace, std::vector<long>(5, 7));
}

// The table of N races is the sum of the N races' own traces: each replayed with a press just
// after the race before it ended (a race's times count from its press, so the 1 ms apart does
// not change them).
TEST(RaceSim, RacesTableSummarisesTheRacesTraces) {
  constexpr int kRaces = 3;
  std::vector<std::int64_t> presses{0};
  long counts[5][5] = {};
  std::int64_t totalMs[5] = {};
  for (int races = 1; races <= kRaces; ++races) {
    QStringList args;
    for (auto at : presses) args << "--press" << QString::number(at);
    Outcome replay = RaceSim(args);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    const std::int64_t pressed = presses.back();
    std::int64_t lastFinish = 0;
    int finished = 0;
    for (const std::string& line : Lines(replay.out)) {
      std::int64_t at = 0;
      int lane = 0, place = 0;
      if (std::sscanf(line.c_str(), "%ld step lane=%d %*s %*s %*s place=%d", &at, &lane, &place) !=
              3 ||
          at < pressed)
        continue;
      ++counts[lane - 1][place - 1];
      totalMs[lane - 1] += at - pressed;
      lastFinish = std::max(lastFinish, at);
      ++finished;
    }
    ASSERT_EQ(finished, 5) << "race " << races;
    presses.push_back(lastFinish + 1);

    Outcome run = RaceSim({"--races", QString::number(races)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::optional<Table> table = ParseTable(run.out);
    ASSERT_TRUE(table) << run.out;
    EXPECT_EQ(table->head, "races=" + std::to_string(races));
    for (int lane = 0; lane < 5; ++lane) {
      for (int place = 0; place < 5; ++place)
        EXPECT_EQ(table->counts[lane][place], counts[lane][place])
            << races << " races, lane " << lane + 1 << ", place " << place + 1;
      char mean[32];
      std::snprintf(mean, sizeof mean, "%.1f", double(totalMs[lane]) / races);
      EXPECT_EQ(table->means[lane], mean) << races << " races, lane " << lane + 1;
    }
  }
}

// How race-sim answers, by its exit status and the start of what it writes.
TEST(RaceSim, AnswersEveryInvocationAsDocumented) {
  const std::string usage = "usage: race-sim";
  const std::string version = std::string("race-sim ") + VIRDALON_VERSION + "\n";
  struct Case {
    QStringList args;
    int exitCode;
    std::string errStart;  // empty: nothing on stderr
    std::string outStart;
  };
  const Case cases[] = {
      {{"--help"}, 0, "", usage},
      {{"-h"}, 0, "", usage},
      {{"--version"}, 0, "", version},
      {{"--bogus"}, 2, "race-sim: Unknown option 'bogus'.", ""},
      {{"stray"}, 2, "race-sim: unexpected argument 'stray'", ""},
      {{"--press"}, 2, "race-sim: Missing value after '--press'", ""},
      {{"--press", "-5"},
       2,
       "race-sim: --press takes a whole number of ms from 0 to 31536000000",
       ""},
      {{"--press", "1.5"}, 2, "race-sim: --press takes a whole number", ""},
      {{"--until", "x"}, 2, "race-sim: --until takes a whole number", ""},
      {{"--press", "31536000001"}, 2, "race-sim: --press takes a whole number of ms from 0 to", ""},
      {{"--press", "9223372036854775807"}, 2, "race-sim: --press takes a whole number", ""},
      {{"--until", "31536000001"}, 2, "race-sim: --until takes a whole number", ""},
      {{"--races"}, 2, "race-sim: Missing value after '--races'", ""},
      {{"--races", "0"}, 2, "race-sim: --races takes a whole number from 1 to", ""},
      {{"--races", "-1"}, 2, "race-sim: --races takes a whole number from 1 to", ""},
      {{"--races", "1000000000001"},
       2,
       "race-sim: --races takes a whole number from 1 to 1000000000000,",
       ""},
      {{"--screenshot", ""}, 2, "race-sim: --screenshot takes a file name, not ''", ""},
      {{"--press", "0", "--screenshot="}, 2, "race-sim: --screenshot takes a file name", ""},
      {{"--races", "3", "--races", "4"}, 2, "race-sim: --races is given more than once", ""},
      {{"--until", "5", "--until", "6"}, 2, "race-sim: --until is given more than once", ""},
      {{"--races", "3", "--press", "0"}, 2, "race-sim: --races goes alone", ""},
      {{"--races", "3", "--screenshot", "x.png"}, 2, "race-sim: --races goes alone", ""},
      {{"--races", "3", "--until", "5"}, 2, "race-sim: --races goes alone", ""},
      {{"--press", "1000", "--until", "500"},
       2,
       "race-sim: the press at 1000 comes after --until 500",
       ""},
      {{"--press", "501", "--press", "0", "--until", "500"}, 2, "race-sim: the press at 501", ""},
      // The boundaries that are fine: a press at 0, at exactly --until, two at one instant.
      {{"--press", "0"}, 0, "", "0 press\n"},
      {{"--press", "500", "--until", "500"}, 0, "", "500 press\n500 end labels=...,"},
      {{"--press", "7", "--press", "7", "--until", "7"}, 0, "", "7 press\n7 press\n7 end"},
      {{"--press", "31536000000"}, 0, "", "31536000000 press\n"},
      // Long options written with one dash, a value after '=', and shortened.
      {{"-press=0", "--unt", "0"}, 0, "", "0 press\n0 end labels="},
      // Quiet on a stderr that is no terminal.
      {{"--races", "3"}, 0, "", "races=3\nlane "},
  };
  for (const Case& c : cases) {
    const std::string name = c.args.join(' ').toStdString();
    Outcome run = RaceSim(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err;
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << name;
    if (c.errStart.empty()) {
      EXPECT_EQ(run.err, "") << name;
    } else {
      EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << name;
    }
    if (c.exitCode == 2) {
      EXPECT_EQ(run.out, "") << name;
      EXPECT_NE(run.err.find(usage), std::string::npos) << name;
    }
  }
}

// Every write that fails is a failure, said so; but a reader that has gone, as `| head -1`
// goes, wanted no more, and the program ends quietly with 0, as tools end on a pipe.
TEST(RaceSim, AFailedWriteIsAnErrorNotSuccess) {
  const std::string noSpace = "race-sim: cannot write the output: No space left on device\n";
  enum Output { kRead, kFull, kPipeClosed, kNone };  // stdout read, on /dev/full, ...
  struct Case {
    QStringList args;
    Output output;
    int exitCode;
    std::string err;
  };
  const Case cases[] = {
      {{"--press", "0"}, kFull, 1, noSpace},
      {{"--races", "3"}, kFull, 1, noSpace},
      {{"--help"}, kFull, 1, noSpace},
      {{"--press", "0"}, kPipeClosed, 0, ""},
      {{"--races", "3"}, kPipeClosed, 0, ""},
      {{"--help"}, kPipeClosed, 0, ""},
      {{"--press", "0"}, kNone, 1, "race-sim: cannot write the output: Bad file descriptor\n"},
      {{"--press", "0", "--screenshot", "/dev/full"},
       kRead,
       1,
       "race-sim: cannot write the screenshot to /dev/full: No space left on device\n"},
      {{"--press", "0", "--screenshot", "/nonexistent-dir/shot.png"},
       kRead,
       1,
       "race-sim: cannot write the screenshot to /nonexistent-dir/shot.png: No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString() + ", output " + std::to_string(c.output));
    QProcess process;
    if (c.output == kFull) process.setStandardOutputFile("/dev/full");
    // In the child, before race-sim starts: stdout a pipe whose reader is gone, or no stdout.
    if (c.output == kPipeClosed)
      process.setChildProcessModifier([] {
        int ends[2];
        if (pipe(ends) != 0) return;
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
      });
    if (c.output == kNone) process.setChildProcessModifier([] { close(STDOUT_FILENO); });
    process.start(RaceSimProgram(), c.args);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
  }
}

// Its messages and its usage name it as it was run: installed, it is virdalon-race-sim.
TEST(RaceSim, NamesItselfAsItWasRun) {
  if (!qEnvironmentVariable("RACE_SIM").isEmpty()) GTEST_SKIP() << "another build's race-sim";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString renamed = dir.filePath("virdalon-race-sim");
  ASSERT_TRUE(QFile::link(QStringLiteral(RACE_SIM), renamed));
  struct Case {
    QStringList args;
    std::string out, err;
  };
  for (const Case& c : {Case{{"--bogus"},
                             "",
                             "virdalon-race-sim: Unknown option 'bogus'.\n"
                             "usage: virdalon-race-sim [--press MS]... [--until MS] [--screenshot "
                             "FILE]\n       virdalon-race-sim --races N\n"},
                        Case{{"--help"}, "usage: virdalon-race-sim [--press MS]", ""}}) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QProcess process;
    process.start(renamed, c.args);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.readAllStandardOutput().toStdString().substr(0, c.out.size()), c.out);
    EXPECT_EQ(process.readAllStandardError().toStdString(), c.err);
  }
}

// The last progress line drawn, "race-sim: D of N races, R races/s, T left".
struct ProgressLine {
  long done, of, rate;
  long leftSeconds, resolution;  // T, and the unit it is rounded to
};

std::optional<ProgressLine> LastProgress(const std::string& progress) {
  std::size_t at = progress.rfind("\rrace-sim: ");
  if (at == std::string::npos || progress.find(" left", at) == std::string::npos)
    return std::nullopt;
  ProgressLine line{};
  long a = 0, b = 0;
  char unitA[8] = {}, unitB[8] = {};
  int n = std::sscanf(progress.c_str() + at,
                      "\rrace-sim: %ld of %ld races, %ld races/s, %ld %7s %ld %7s", &line.done,
                      &line.of, &line.rate, &a, unitA, &b, unitB);
  const std::map<std::string, long> seconds{{"h", 3600}, {"min", 60}, {"s", 1}};
  if (n < 5 || !seconds.contains(unitA) || (n == 7 && !seconds.contains(unitB)))
    return std::nullopt;
  line.resolution = seconds.at(n == 7 ? unitB : unitA);
  line.leftSeconds = a * seconds.at(unitA) + (n == 7 ? b * line.resolution : 0);
  return line;
}

// A descriptor closed however the scope ends, an assertion's early return included.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// A long --races run stopped as a shell stops it: the table of the races done so far, and the
// shell's status for the signal. On a terminal it shows its progress first, and erases it.
TEST(RaceSim, AStoppedRunGivesThePartialTable) {
  struct Case {
    int signal;
    const char* name;
    bool terminal;  // stderr on a pseudo-terminal, else a pipe
    long races;
  };
  // On a terminal, stopped after the fifth progress line, when the time taken is some seconds:
  // a run of minutes, whose time left is told in seconds, shows a time left that forgot the
  // races done; a run of days shows the hours and minutes.
  for (const Case& c :
       {Case{SIGINT, "SIGINT", true, 500000}, Case{SIGTERM, "SIGTERM", true, 1000000000},
        Case{SIGTERM, "SIGTERM", false, 1000000000}}) {
    SCOPED_TRACE(std::string(c.name) + (c.terminal ? " on a terminal" : " on a pipe"));
    // Before the process, so that a process still running is ended before they close.
    Descriptor terminal, slave;
    const int& master = terminal.fd;
    QProcess process;
    if (c.terminal) {
      terminal.fd = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(master, 0);
      ASSERT_EQ(grantpt(master), 0);
      ASSERT_EQ(unlockpt(master), 0);
      const char* name = ptsname(master);
      ASSERT_NE(name, nullptr);
      slave.fd = open(name, O_RDWR | O_NOCTTY);  // held open so that the master never hangs up
      process.setStandardErrorFile(QString::fromLocal8Bit(name));
    }

    process.start(RaceSimProgram(), {"--races", QString::number(c.races)});
    ASSERT_TRUE(process.waitForStarted());
    std::string progress;
    auto readTerminal = [&](int timeoutMs) {
      pollfd ready{master, POLLIN, 0};
      if (poll(&ready, 1, timeoutMs) <= 0) return false;
      char buffer[512];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) progress.append(buffer, std::size_t(n));
      return n > 0;
    };
    if (c.terminal) {
      auto drawn = [&progress] {
        long lines = 0;
        for (std::size_t at = 0; (at = progress.find(" left\033[K", at)) != std::string::npos; ++at)
          ++lines;
        return lines;
      };
      while (drawn() < 5 && readTerminal(60000)) {
      }
      std::optional<ProgressLine> line = LastProgress(progress);
      ASSERT_TRUE(line) << progress;
      EXPECT_EQ(line->of, c.races);
      EXPECT_GT(line->done, 0);
      EXPECT_GT(line->rate, 0);
      // The time left is the races left over the rate, which is shown rounded to a whole race a
      // second, and is itself rounded to its last unit.
      const double remaining = double(c.races - line->done), rate = double(line->rate);
      const double least = remaining / (rate + 0.5), most = remaining / std::max(rate - 0.5, 0.5);
      EXPECT_GE(double(line->leftSeconds + line->resolution), least) << progress;
      EXPECT_LE(double(line->leftSeconds - line->resolution), most) << progress;
    } else {
      // A little while, in which it must stay quiet.
      process.setReadChannel(QProcess::StandardError);
      process.waitForReadyRead(1500);
    }
    ASSERT_EQ(kill(pid_t(process.processId()), c.signal), 0);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 128 + c.signal);
    if (c.terminal) {
      while (readTerminal(0)) {
      }
      EXPECT_TRUE(progress.ends_with("\r\033[K")) << progress;  // the progress line erased
    } else {
      EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    }
    const std::string out = process.readAllStandardOutput().toStdString();
    std::optional<Table> table = ParseTable(out);
    ASSERT_TRUE(table) << out;
    long done = -1;
    char stoppedBy[16] = {};
    long doneAgain = -1, of = -1;
    ASSERT_EQ(
        std::sscanf(table->head.c_str(), "races=%ld partial: stopped by %15s after %ld of %ld",
                    &done, stoppedBy, &doneAgain, &of),
        4)
        << table->head;
    EXPECT_EQ(std::string(stoppedBy), c.name);
    EXPECT_EQ(doneAgain, done);
    EXPECT_EQ(of, c.races);
    if (c.terminal) {
      EXPECT_GT(done, 0);  // it showed progress, so races were done
    }
    long perPlace[5] = {};
    for (int lane = 0; lane < 5; ++lane) {
      long total = 0;
      for (int place = 0; place < 5; ++place) {
        total += table->counts[lane][place];
        perPlace[place] += table->counts[lane][place];
      }
      EXPECT_EQ(total, done) << "lane " << lane + 1;
    }
    for (int place = 0; place < 5; ++place)
      EXPECT_EQ(perPlace[place], done) << "place " << place + 1;
  }
}

// The same trace and the same picture, 940 x 536, whatever display or scale the environment
// asks for.
TEST(RaceSim, SameTraceAndPictureWhateverTheEnvironmentSays) {
  const QStringList scaling{
      "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",         "QT_ENABLE_HIGHDPI_SCALING",
      "QT_FONT_DPI",     "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI"};
  struct Case {
    const char* name;
    std::map<QString, QString> set;
    QStringList unset;
  };
  const Case cases[] = {
      {"as it is", {}, {}},
      {"a display asked for and none there",
       {{"QT_QPA_PLATFORM", "xcb"}},
       {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}},
      {"scaled twice", {{"QT_SCALE_FACTOR", "2"}}, {}},
      {"each screen scaled, fonts at 192 dpi",
       {{"QT_SCREEN_SCALE_FACTORS", "1.5"},
        {"QT_FONT_DPI", "192"},
        {"QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough"},
        {"QT_ENABLE_HIGHDPI_SCALING", "1"},
        {"QT_USE_PHYSICAL_DPI", "1"}},
       {}},
  };
  // A folder of the test's own: two suites on one machine must not read each other's pictures.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("environment.png");
  QImage first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : scaling) env.remove(name);
    for (const QString& name : c.unset) env.remove(name);
    for (const auto& [name, value] : c.set) env.insert(name, value);
    QFile::remove(file);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(RaceSimProgram(), {"--press", "0", "--screenshot", file});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    EXPECT_EQ(Lines(process.readAllStandardOutput().toStdString()), Expected({0}, {}));
    QImage shot(file);
    QFile::remove(file);
    EXPECT_EQ(shot.size(), QSize(940, 536));
    if (first.isNull()) {
      first = shot;
    } else {
      EXPECT_TRUE(shot == first) << "a picture unlike the first";
    }
  }
}

// Where the two pictures differ outside the rectangles left out, as a message; empty where
// they do not.
std::string Differences(const QImage& actual, const QString& expectedFile,
                        const std::vector<vcl::TRect>& leftOut) {
  const QImage expected(expectedFile);
  if (expected.size() != actual.size())
    return "no picture of that size in " + expectedFile.toStdString();
  std::string found;
  int count = 0;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      bool skipped = false;
      for (const vcl::TRect& r : leftOut)
        skipped |= x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      if (skipped || actual.pixel(x, y) == expected.pixel(x, y)) continue;
      if (++count <= 10) found += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ from " + expectedFile.toStdString() + ":" + found;
}

// The window after the first race, 940 x 536 whatever the screen's density: the game's own
// picture of it (render_tests' reference), but that the focus is nowhere, as the window is never
// shown; and outside text and buttons the Qt backend's, on every backend. RACE_SIM_REFERENCES
// names the backend's references under tests/references/, for another build's race-sim.
TEST(RaceSim, ScreenshotIsTheWindowAsTheReplayLeftIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("screenshot.png");
  Outcome run = RaceSim({"--press", "0", "--screenshot", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  QImage shot(file);
  ASSERT_EQ(shot.size(), QSize(940, 536));
  // Finished runners stand at x 862 (lane 1's runner square is y 24 to 71): black ink there,
  // and none left at the start; and the start button's caption.
  auto inked = [&shot](vcl::TRect r) {
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (qGray(shot.pixel(x, y)) < 64) return true;
    return false;
  };
  EXPECT_TRUE(inked(vcl::TRect::Bounds(862, 24, 48, 48)));
  EXPECT_FALSE(inked(vcl::TRect::Bounds(72, 24, 48, 48)));
  std::vector<vcl::TRect> textAndButtons, focused;
  for (const design::Designed& d : design::kComponents) {
    if (d.caption) textAndButtons.push_back(d.bounds);
    if (d.tabOrder == 0) focused.push_back(d.bounds);
  }
  ASSERT_EQ(focused.size(), 1u);
  EXPECT_TRUE(inked(focused.front()));
  const QString references = REFERENCE_DIR;
  const QString own = qEnvironmentVariable("RACE_SIM_REFERENCES", ".");
  EXPECT_EQ(Differences(shot, references + "/finished.png", textAndButtons), "");
  EXPECT_EQ(Differences(shot, references + "/" + own + "/finished.png", focused), "");
}

}  // namespace
