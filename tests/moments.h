// The moments at which the window shows everything it draws, for the tests that look at it:
// the first view, a race under way, the race finished, a restart mid-race, and the race after
// it finished. In order: each starts where the one before left the window.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/TimerService.h"

namespace moments {

struct Moment {
  const char* name;
  // From the moment before: what a person does, and how long the race then runs.
  std::function<void()> reach;
  bool atScaleTwo;  // also checked when the window is drawn at twice the density
};

// `press` presses start as a person does, `runTo` runs `clock` to a moment; `underWay` checks
// the race under way before that moment is looked at.
inline std::vector<Moment> Every(
    const vcl::TimerService& clock, const std::function<void()>& press,
    const std::function<void(vcl::Milliseconds)>& runTo,
    const std::function<void()>& underWay = [] {}) {
  auto pressed = std::make_shared<vcl::Milliseconds>(0);
  return {
      {"first-view", [] {}, false},
      {"race-under-way",
       [=, &clock] {
         press();
         *pressed = clock.Now();
         runTo(*pressed + 1500);
         underWay();
       },
       true},
      {"finished", [=] { runTo(*pressed + 100000); }, false},
      {"restart-mid-race",
       [=, &clock] {
         press();
         runTo(clock.Now() + 600);  // the runners spread out along the lanes
         press();
       },
       false},
      // Every place label changes again, from one digit to another of the same size.
      {"finished-again", [=, &clock] { runTo(clock.Now() + 100000); }, false},
  };
}

}  // namespace moments
