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
  if (FPending) Disarm(*FPending);
  while (FEarliest) Disarm(*FEarliest);
}

bool CountdownQueue::Arm(TimerClient& client, unsigned interval, Milliseconds from) {
  // The countdown that waits apart, replaced by a new one (a step's new pace): it waits on,
  // as it would after Disarm and Start, wherever nothing fails.
  if (&client == FPending && interval != 0 && (!FLimit || FLive - 1 < *FLimit) &&
      from <= kLatest - Milliseconds(interval)) {
    client.FDue = from + interval;
    client.FStarted = FStarts++;
    client.FInterval = interval;
    return true;
  }
  Disarm(client);
  if (interval == 0) return false;
  if (FLimit && FLive >= *FLimit) return false;
  Start(client, interval, from);
  return true;
}

void CountdownQueue::Start(TimerClient& client, unsigned interval, Milliseconds from) {
  if (from > kLatest - Milliseconds(interval))
    throw Exception("A countdown cannot end past the clock's range");
  if (client.FQueue) client.FQueue->Disarm(client);  // armed on another clock
  client.FDue = from + interval;
  client.FStarted = FStarts++;
  client.FInterval = interval;
  client.FQueue = this;
  ++FLive;
  Settle();
  FPending = &client;
}

void CountdownQueue::Link(TimerClient& client) {
  // Only the countdown started last is linked, so it goes after every one due at or before
  // it: found from the latest end, by due time alone.
  TimerClient* earlier = FLatest;
  while (earlier && earlier->FDue > client.FDue) earlier = earlier->FEarlier;
  TimerClient* later = earlier ? earlier->FLater : FEarliest;
  client.FEarlier = earlier;
  client.FLater = later;
  (earlier ? earlier->FLater : FEarliest) = &client;
  (later ? later->FEarlier : FLatest) = &client;
}

void CountdownQueue::Unlink(TimerClient& client) {
  (client.FEarlier ? client.FEarlier->FLater : FEarliest) = client.FLater;
  (client.FLater ? client.FLater->FEarlier : FLatest) = client.FEarlier;
  client.FEarlier = client.FLater = nullptr;
}

void CountdownQueue::Settle() {
  if (FPending) Link(*std::exchange(FPending, nullptr));
}

void CountdownQueue::Disarm(TimerClient& client) {
  if (client.FQueue != this) return;
  if (&client == FPending)
    FPending = nullptr;
  else
    Unlink(client);
  client.FQueue = nullptr;
  --FLive;
}

TimerClient* CountdownQueue::FireNext() {
  // The countdown started last fires straight from where it waits when it comes first: when
  // every other is due later, as one due at its time started before it.
  TimerClient* client = FPending;
  if (!client || (FEarliest && FEarliest->FDue <= client->FDue)) {
    Settle();
    client = FEarliest;
    if (!client) return nullptr;
    Unlink(*client);
  } else {
    FPending = nullptr;
  }
  const Milliseconds due = client->FDue;
  MoveTo(due);
  FLastFired = due;
  // The next period is timed from this firing. Past the clock's range the timer just ends.
  if (due <= kLatest - Milliseconds(client->FInterval)) {
    client->FDue = due + client->FInterval;
    client->FStarted = FStarts++;
    FPending = client;
  } else {
    client->FQueue = nullptr;
    --FLive;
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
