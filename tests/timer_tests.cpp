// The timer rules the race relies on, on the virtual clock: the table of countdown scenarios
// that every clock runs (countdown_scenarios.h), and what only a virtual clock or a lone timer
// can show.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "countdown_scenarios.h"
#include "race/Random.h"
#include "vcl/Dispatch.h"
#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"

namespace {

using vcl::Milliseconds;

class TimerTest : public ::testing::Test {
 protected:
  // A timer that logs the virtual time of each of its events.
  vcl::TTimer& MakeTimer(unsigned interval, bool enabled = true) {
    auto& timer = *timers.emplace_back(std::make_unique<vcl::TTimer>(&root));
    timer.SetEnabled(enabled);
    timer.SetInterval(interval);
    fired.emplace_back();
    std::size_t index = fired.size() - 1;
    timer.SetOnTimer([this, index](vcl::TObject*) { fired[index].push_back(clock.Now()); });
    return timer;
  }

  vcl::VirtualClock clock;
  vcl::TComponent root{{nullptr, &clock}};
  std::vector<std::unique_ptr<vcl::TTimer>> timers;
  std::vector<std::vector<Milliseconds>> fired;
};

using Times = std::vector<Milliseconds>;

TEST(CountdownRules, OnTheVirtualClock) {
  for (const scenarios::Scenario& scenario : scenarios::Scenarios()) {
    vcl::VirtualClock local;
    scenarios::Check(scenario, scenarios::RunScenario(scenario, local, [&local](Milliseconds t) {
                       local.RunUntil(t);
                     }));
  }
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
    vcl::TComponent localRoot({nullptr, &local});
    vcl::TTimer timer(&localRoot);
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
  vcl::TTimer timer(&root);
  EXPECT_EQ(timer.Interval(), 1000u);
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
  vcl::TTimer a(&root), b(&root);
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
  for (const auto& [value, text] : std::initializer_list<std::pair<int, const char*>>{
           {-42, "-42"}, {5, "5"}, {0, "0"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}})
    EXPECT_EQ(vcl::IntToStr(value), text) << text;
  // The pace's round trip, and text held in place that never runs past its room.
  vcl::TIntText pace(9);
  pace.Append('0');
  EXPECT_EQ(vcl::StrToInt(pace.View()), 90);
  vcl::TIntText longest(INT_MIN);
  for (const char c : std::string_view("12345")) longest.Append(c);
  EXPECT_EQ(longest.View(), "-214748364812345");
  EXPECT_THROW(longest.Append('0'), vcl::EConvertError);
  EXPECT_EQ(longest.View(), "-214748364812345");
}

TEST(Generator, DrawsTheSameSequenceFromSeedZero) {
  // The paces 10, 10, 80, 20, 30, 70, 30, 20, 40, 40 ms that every run begins with.
  race::Generator rand;
  std::vector<int> draws(10);
  for (int& draw : draws) draw = rand.Random(9);
  EXPECT_EQ(draws, (std::vector<int>{0, 0, 7, 1, 2, 6, 2, 1, 3, 3}));
}

TEST(Generator, TakesTheHighHalfOfSeedTimesRange) {
  race::Generator rand;
  rand.RandSeed = 0xFFFFFFFFu;  // advances to 0xFFFFFFFF * 134775813 + 1 mod 2^32 = 0xF7F77BFC
  EXPECT_EQ(rand.Random(1000), 968);
  EXPECT_EQ(rand.RandSeed, 0xF7F77BFCu);
}

}  // namespace
