// race-sim, run as a person runs it, its traces checked against the reference model.
#include <gtest/gtest.h>

#include <QProcess>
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
                        Case{{300}, 100}}) {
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

TEST(RaceSim, RefusesBadArguments) {
  for (const QStringList& args :
       {QStringList{"--bogus"}, QStringList{"--press"}, QStringList{"--press", "-5"},
        QStringList{"--press", "1.5"}, QStringList{"--until", "x"}, QStringList{"--races", "0"},
        QStringList{"--races"}, QStringList{"--races", "3", "--press", "0"},
        QStringList{"stray"}}) {
    Outcome run = RaceSim(args);
    EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: race-sim"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;  // message, usage
  }
}

}  // namespace
