#include "TimerService.h"

#include <algorithm>
#include <utility>

#include "SysUtils.h"

namespace vcl {

ModalLoop::ModalLoop(TimerService* clock) : FClock(clock) {
  if (FClock) FClock->ModalLoopBegins();
}

ModalLoop::~ModalLoop() {
  if (FClock) FClock->ModalLoopEnds();
}

// Counts an event as handled by the innermost loop for as long as it runs.
class CountdownQueue::Handling {
 public:
  Handling(CountdownQueue& queue, bool input)
      : FQueue(queue), FLoop(queue.FLoops.size() - 1), FWasInput(queue.FLoops.back().input) {
    Loop& loop = FQueue.FLoops[FLoop];
    ++loop.events;
    loop.input = loop.input || input;
  }
  ~Handling() {
    // Modal loops opened by the event have ended by now: they are scopes inside it.
    Loop& loop = FQueue.FLoops[FLoop];
    --loop.events;
    loop.input = FWasInput;
  }
  Handling(const Handling&) = delete;
  Handling& operator=(const Handling&) = delete;

 private:
  CountdownQueue& FQueue;
  std::size_t FLoop;
  bool FWasInput;
};

TimerClient::~TimerClient() {
  if (FQueue) FQueue->Disarm(*this);
}

CountdownQueue::~CountdownQueue() {
  while (!FSlots.empty()) Disarm(*FSlots.back().client);
}

bool CountdownQueue::ArmAnew(TimerClient& client, unsigned interval, Milliseconds from) {
  Disarm(client);
  if (interval == 0) return false;
  if (FLimit && FSlots.size() >= *FLimit) return false;
  Start(client, interval, from);
  return true;
}

void CountdownQueue::Start(TimerClient& client, unsigned interval, Milliseconds from) {
  if (from > kLatest - Milliseconds(interval))
    throw Exception("A countdown cannot end past the clock's range");
  if (client.FQueue) client.FQueue->Disarm(client);  // armed on another clock
  const Milliseconds due = from + interval;
  FSlots.push_back({due, FStarts++, &client});
  client.FInterval = interval;
  client.FQueue = this;
  client.FSlot = FSlots.size() - 1;
  // Started last, it comes after every other due at its time.
  if (FEarliestKnown && (FSlots.size() == 1 || due < FSlots[FEarliest].due))
    FEarliest = client.FSlot;
}

void CountdownQueue::Unlink(TimerClient& client) {
  // The last countdown takes the place of the one leaving.
  const std::size_t slot = client.FSlot, last = FSlots.size() - 1;
  if (slot == FEarliest) FEarliestKnown = false;
  if (slot != last) {
    FSlots[slot] = FSlots[last];
    FSlots[slot].client->FSlot = slot;
    if (FEarliest == last) FEarliest = slot;
  }
  FSlots.pop_back();
  client.FQueue = nullptr;
  client.FSlot = 0;
  if (FSlots.empty()) FEarliestKnown = true;
}

// Hot, as everything a step of a race runs through is: kept together, apart from the rest.
[[gnu::hot]] void CountdownQueue::SeekEarliest() const {
  std::size_t earliest = 0;
  for (std::size_t i = 1; i < FSlots.size(); ++i)
    if (FiresBefore(FSlots[i], FSlots[earliest])) earliest = i;
  FEarliest = earliest;
  FEarliestKnown = true;
}

void CountdownQueue::Disarm(TimerClient& client) {
  if (client.FQueue == this) Unlink(client);
}

[[gnu::hot]] TimerClient* CountdownQueue::FireNext() {
  Slot* slot = Earliest();
  if (!slot) return nullptr;
  TimerClient* client = slot->client;
  const Milliseconds due = slot->due;
  MoveTo(due);
  FLastFired = due;
  // The next period is timed from this firing. Past the clock's range the timer just ends.
  if (due <= kLatest - Milliseconds(client->FInterval)) {
    slot->due = due + client->FInterval;
    slot->started = FStarts++;
    FEarliestKnown = false;  // later than it was: another may come first now
  } else {
    Unlink(*client);
  }
  {
    Handling handling(*this, false);
    client->TimerFired();
  }
  return client;
}

int CountdownQueue::FireDue(Milliseconds limit, bool inclusive, Milliseconds* lastDue) {
  int fired = 0;
  while (auto due = NextDue()) {
    if (*due > limit || (!inclusive && *due == limit)) break;
    if (lastDue) *lastDue = *due;
    FireNext();
    ++fired;
  }
  return fired;
}

void CountdownQueue::Input(const std::function<Milliseconds()>& moment,
                           const std::function<void()>& event) {
  if (FLoops.back().input) {
    event();
    return;
  }
  Milliseconds at = moment();
  FireDue(at, false);
  MoveTo(at);
  Handling handling(*this, true);
  event();
}

bool CountdownQueue::InEvent() const {
  return std::any_of(FLoops.begin(), FLoops.end(),
                     [](const Loop& loop) { return loop.events > 0; });
}

void VirtualClock::Input(const std::function<void()>& event) {
  FQueue.Input([this] { return FQueue.Now() + (FQueue.FiredAtNow() ? 1 : 0); }, event);
}

void VirtualClock::InputAt(Milliseconds at, const std::function<void()>& event) {
  FQueue.Input([at] { return at; }, event);
}

void VirtualClock::Advance(Milliseconds time, bool inclusive) {
  FQueue.FireDue(time, inclusive);
  FQueue.MoveTo(time);
}

void VirtualClock::RunUntil(Milliseconds time) {
  Advance(time, true);
}
void VirtualClock::RunBefore(Milliseconds time) {
  Advance(time, false);
}

}  // namespace vcl
