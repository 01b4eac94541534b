// race-sim, run as a person runs it, its traces checked against the reference model.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <sstream>

#include "race_model.h"

namespace {

struct Outcome {
  int exitCode;
  std::string out, err;
};

Outcome RaceSim(const QStringList& args) {
  QProcess process;
  process.start(QStringLiteral(RACE_SIM), args);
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
    std::istringstream row(lines[1 + lane]);
    int number;
    long total = 0;
    row >> number;
    EXPECT_EQ(number, lane);
    for (int place = 0; place < 5; ++place) {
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
      {{"--races", "3", "--races", "4"}, 2, "race-sim: --races is given more than once", ""},
      {{"--until", "5", "--until", "6"}, 2, "race-sim: --until is given more than once", ""},
      {{"--races", "3", "--press", "0"}, 2, "race-sim: --races goes alone", ""},
      {{"--races", "3", "--screenshot", "x.png"}, 2, "race-sim: --races goes alone", ""},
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

TEST(RaceSim, AFailedWriteIsAnErrorNotSuccess) {
  for (const QStringList& args :
       {QStringList{"--press", "0"}, QStringList{"--races", "3"}, QStringList{"--help"}}) {
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(QStringLiteral(RACE_SIM), args);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1) << args.join(' ').toStdString();
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "race-sim: cannot write the output: No space left on device\n");
  }
}

TEST(RaceSim, NeedsNoDisplayWhateverTheEnvironmentSays) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("XDG_RUNTIME_DIR");
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(RACE_SIM), {"--press", "0"});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_EQ(process.readAllStandardError().toStdString(), "");
  EXPECT_EQ(Lines(process.readAllStandardOutput().toStdString()), Expected({0}, {}));
}

TEST(RaceSim, ScreenshotIsTheWindowAsTheReplayLeftIt) {
  const QString file = QDir::temp().filePath("race-sim-screenshot-test.png");
  QFile::remove(file);
  Outcome run = RaceSim({"--press", "0", "--screenshot", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  QImage shot(file);
  QFile::remove(file);
  ASSERT_EQ(shot.size(), QSize(940, 536));
  // Finished runners stand at x 862 (lane 1's runner square is y 24 to 71): black ink there,
  // and none left at the start.
  auto inked = [&shot](int left, int top) {
    for (int y = top; y < top + 48; ++y)
      for (int x = left; x < left + 48; ++x)
        if (qGray(shot.pixel(x, y)) < 64) return true;
    return false;
  };
  EXPECT_TRUE(inked(862, 24));
  EXPECT_FALSE(inked(72, 24));

  Outcome refused = RaceSim({"--press", "0", "--screenshot", "/nonexistent-dir/shot.png"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(
      refused.err.rfind("race-sim: cannot write the screenshot to /nonexistent-dir/shot.png", 0),
      0u)
      << refused.err;
}

}  // namespace
