// The timer rules the race relies on, on the virtual clock.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "race/Random.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"

namespace {

using vcl::Milliseconds;

struct ErrorRecorder {
  ErrorRecorder() {
    previous = vcl::SetErrorDisplay([this](const vcl::String& m) { shown.push_back(m); });
  }
  ~ErrorRecorder() { vcl::SetErrorDisplay(previous); }
  std::vector<vcl::String> shown;
  vcl::ErrorDisplay previous;
};

class TimerTest : public ::testing::Test {
 protected:
  // A timer that logs the virtual time of each of its events.
  vcl::TTimer& MakeTimer(unsigned interval, bool enabled = true) {
    auto& timer = *timers.emplace_back(std::make_unique<vcl::TTimer>(nullptr, clock));
    timer.SetEnabled(enabled);
    timer.SetInterval(interval);
    fired.emplace_back();
    std::size_t index = fired.size() - 1;
    timer.SetOnTimer([this, index](vcl::TObject*) { fired[index].push_back(clock.Now()); });
    return timer;
  }

  vcl::VirtualClock clock;
  ErrorRecorder errors;
  std::vector<std::unique_ptr<vcl::TTimer>> timers;
  std::vector<std::vector<Milliseconds>> fired;
};

using Times = std::vector<Milliseconds>;

TEST_F(TimerTest, FiresEveryIntervalWhileEnabled) {
  MakeTimer(100);
  clock.RunUntil(350);
  EXPECT_EQ(fired[0], (Times{100, 200, 300}));
}

TEST_F(TimerTest, RunsOnlyWhenEnabledWithAnIntervalAndAHandler) {
  struct Case {
    bool enabled;
    unsigned interval;
    bool handler;
    bool fires;
  };
  for (const Case& c : {Case{true, 50, true, true}, Case{false, 50, true, false},
                        Case{true, 0, true, false}, Case{true, 50, false, false}}) {
    vcl::VirtualClock local;
    vcl::TTimer timer(nullptr, local);
    int count = 0;
    timer.SetEnabled(c.enabled);
    timer.SetInterval(c.interval);
    if (c.handler) timer.SetOnTimer([&](vcl::TObject*) { ++count; });
    local.RunUntil(200);
    EXPECT_EQ(count > 0, c.fires) << c.enabled << " " << c.interval << " " << c.handler;
    EXPECT_EQ(local.LiveTimers(), c.fires ? 1u : 0u);
  }
}

TEST_F(TimerTest, StartsWithTheDefaultIntervalOfOneSecond) {
  vcl::TTimer timer(nullptr, clock);
  EXPECT_EQ(timer.Interval(), 1000u);
}

TEST_F(TimerTest, AssigningTheValueItHoldsLeavesTheCountdownAlone) {
  vcl::TTimer& timer = MakeTimer(100);
  clock.RunUntil(60);
  timer.SetInterval(100);
  timer.SetEnabled(true);
  clock.RunUntil(250);
  EXPECT_EQ(fired[0], (Times{100, 200}));
}

TEST_F(TimerTest, AssigningAnotherValueStartsAFreshCountdown) {
  struct Case {
    const char* change;
    Times expected;
  };
  for (const Case& c : {Case{"interval", {90, 120, 150}}, Case{"toggle", {160}}}) {
    vcl::VirtualClock local;
    vcl::TTimer timer(nullptr, local);
    Times times;
    timer.SetInterval(100);
    timer.SetOnTimer([&](vcl::TObject*) { times.push_back(local.Now()); });
    local.RunUntil(60);
    if (std::string(c.change) == "interval") {
      timer.SetInterval(30);
    } else {
      timer.SetEnabled(false);
      timer.SetEnabled(true);
    }
    local.RunUntil(170);
    EXPECT_EQ(times, c.expected) << c.change;
  }
}

TEST_F(TimerTest, ADisabledTimerDeliversNothingMore) {
  vcl::TTimer& timer = MakeTimer(100);
  timer.SetOnTimer([&](vcl::TObject*) {
    fired[0].push_back(clock.Now());
    timer.SetEnabled(false);
  });
  clock.RunUntil(1000);
  EXPECT_EQ(fired[0], (Times{100}));
  EXPECT_EQ(clock.LiveTimers(), 0u);
}

TEST_F(TimerTest, ANewIntervalSetInTheHandlerTimesTheNextEventFromThatMoment) {
  vcl::TTimer& timer = MakeTimer(100);
  timer.SetOnTimer([&](vcl::TObject*) {
    fired[0].push_back(clock.Now());
    timer.SetInterval(40);
  });
  clock.RunUntil(200);
  EXPECT_EQ(fired[0], (Times{100, 140, 180}));
}

TEST_F(TimerTest, TimersDueTogetherFireInTheOrderTheirCountdownsStarted) {
  // At 100, B's countdown started at 0, C's at 20 and A's at 50, when A last fired.
  std::vector<char> order;
  vcl::TTimer a(nullptr, clock), b(nullptr, clock), c(nullptr, clock);
  a.SetInterval(50);
  a.SetOnTimer([&](vcl::TObject*) { order.push_back('a'); });
  b.SetInterval(100);
  b.SetOnTimer([&](vcl::TObject*) { order.push_back('b'); });
  clock.RunUntil(20);
  c.SetInterval(80);  // due at 100 too, started last
  c.SetOnTimer([&](vcl::TObject*) { order.push_back('c'); });
  clock.RunUntil(100);
  EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c', 'a'}));
}

TEST_F(TimerTest, RunBeforeStopsShortOfTheInstant) {
  MakeTimer(100);
  clock.RunBefore(200);
  EXPECT_EQ(fired[0], (Times{100}));
  EXPECT_EQ(clock.Now(), 200);
  clock.RunUntil(200);
  EXPECT_EQ(fired[0], (Times{100, 200}));
}

// Input comes before every countdown due at its moment or after all of them, never between:
// after a bare FireNext() it waits for the rest of that moment and happens at the next one.
TEST_F(TimerTest, InputNeverComesBetweenTwoCountdownsDueTogether) {
  std::vector<std::pair<char, Milliseconds>> order;
  vcl::TTimer a(nullptr, clock), b(nullptr, clock);
  a.SetInterval(100);
  a.SetOnTimer([&](vcl::TObject*) { order.emplace_back('a', clock.Now()); });
  b.SetInterval(100);
  b.SetOnTimer([&](vcl::TObject*) { order.emplace_back('b', clock.Now()); });
  clock.RunBefore(100);
  clock.Input([&] { order.emplace_back('i', clock.Now()); });  // at 100, before both
  clock.FireNext();                                            // a at 100
  clock.Input([&] {
    order.emplace_back('j', clock.Now());
    clock.Input([&] { order.emplace_back('k', clock.Now()); });  // inside: the same moment
  });
  EXPECT_EQ(order, (std::vector<std::pair<char, Milliseconds>>{
                       {'i', 100}, {'a', 100}, {'b', 100}, {'j', 101}, {'k', 101}}));
}

TEST_F(TimerTest, EnablingWithNoTimerLeftRaisesAndTheTimerStaysSilent) {
  clock.SetLimit(1);
  MakeTimer(100);
  vcl::TTimer& starved = MakeTimer(100, false);
  try {
    starved.SetEnabled(true);
    FAIL() << "no error raised";
  } catch (const vcl::EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_TRUE(starved.Enabled());
  clock.SetLimit(std::nullopt);
  clock.RunUntil(500);
  EXPECT_EQ(fired[0].size(), 5u);
  EXPECT_TRUE(fired[1].empty());
}

TEST_F(TimerTest, AFailedRearmInAHandlerIsShownAndEndsThatTimer) {
  vcl::TTimer& timer = MakeTimer(100);
  MakeTimer(100);
  bool after = false;
  timer.SetOnTimer([&](vcl::TObject*) {
    fired[0].push_back(clock.Now());
    timer.SetInterval(30);
    after = true;
  });
  clock.SetLimit(1);  // both stay live, but no new countdown can start
  clock.RunUntil(450);
  EXPECT_EQ(errors.shown, (std::vector<vcl::String>{"Not enough timers available"}));
  EXPECT_FALSE(after);
  EXPECT_EQ(fired[0], (Times{100}));
  EXPECT_EQ(fired[1], (Times{100, 200, 300, 400}));  // the program goes on
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 30u);
}

TEST_F(TimerTest, AnErrorInAHandlerIsShownAndTheTimerGoesOn) {
  vcl::TTimer& timer = MakeTimer(100);
  timer.SetOnTimer([&](vcl::TObject*) {
    fired[0].push_back(clock.Now());
    if (fired[0].size() == 1) throw std::runtime_error("boom");
  });
  clock.RunUntil(300);
  EXPECT_EQ(errors.shown, (std::vector<vcl::String>{"boom"}));
  EXPECT_EQ(fired[0], (Times{100, 200, 300}));
}

TEST_F(TimerTest, DestroyingATimerStopsIt) {
  {
    vcl::TTimer gone(nullptr, clock);
    gone.SetOnTimer([](vcl::TObject*) { FAIL(); });
  }
  EXPECT_EQ(clock.LiveTimers(), 0u);
  clock.RunUntil(5000);
}

TEST(Conversions, IntegersAndDecimalText) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  for (const Case& c : {Case{"10", 10}, Case{"90", 90}, Case{"-7", -7}, Case{"+3", 3}, Case{"", {}},
                        Case{"1 0", {}}, Case{"x", {}}, Case{"99999999999", {}}}) {
    if (c.value) {
      EXPECT_EQ(vcl::StrToInt(c.text), *c.value) << c.text;
    } else {
      EXPECT_THROW(vcl::StrToInt(c.text), vcl::EConvertError) << c.text;
    }
  }
  EXPECT_EQ(vcl::IntToStr(-42), "-42");
  EXPECT_EQ(vcl::IntToStr(5), "5");
}

TEST(Generator, DrawsTheSameSequenceFromSeedZero) {
  // The paces 10, 10, 80, 20, 30, 70, 30, 20, 40, 40 ms that every run begins with.
  race::Generator rand;
  std::vector<int> draws;
  for (int i = 0; i < 10; ++i) draws.push_back(rand.Random(9));
  EXPECT_EQ(draws, (std::vector<int>{0, 0, 7, 1, 2, 6, 2, 1, 3, 3}));
}

TEST(Generator, TakesTheHighHalfOfSeedTimesRange) {
  race::Generator rand;
  rand.RandSeed = 0xFFFFFFFFu;  // advances to 0xFFFFFFFF * 134775813 + 1 mod 2^32 = 0xF7F77BFC
  EXPECT_EQ(rand.Random(1000), 968);
  EXPECT_EQ(rand.RandSeed, 0xF7F77BFCu);
}

}  // namespace
