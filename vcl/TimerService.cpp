#include "TimerService.h"

#include <QTimerEvent>
#include <limits>

#include "SysUtils.h"

namespace vcl {
namespace {
TimerService*& Current() {
  static TimerService* service = nullptr;
  return service;
}
}  // namespace

TimerService* SetCurrentTimerService(TimerService* service) {
  TimerService* previous = Current();
  Current() = service;
  return previous;
}

TimerService& CurrentTimerService() {
  if (!Current()) throw Exception("No timer service has been set up");
  return *Current();
}

bool VirtualClock::Arm(TimerClient& client, unsigned interval) {
  Disarm(client);
  if (interval == 0) return false;
  if (FLimit && FArmed.size() >= *FLimit) return false;
  Start(client, interval);
  return true;
}

void VirtualClock::Start(TimerClient& client, unsigned interval) {
  Countdown countdown{FNow + interval, FStarts++, interval};
  FArmed[&client] = countdown;
  FQueue.emplace(countdown.due, countdown.started, &client);
}

void VirtualClock::Disarm(TimerClient& client) {
  auto it = FArmed.find(&client);
  if (it == FArmed.end()) return;
  FQueue.erase(Key{it->second.due, it->second.started, &client});
  FArmed.erase(it);
}

std::optional<Milliseconds> VirtualClock::NextDue() const {
  if (FQueue.empty()) return std::nullopt;
  return std::get<0>(*FQueue.begin());
}

TimerClient* VirtualClock::FireNext() {
  if (FQueue.empty()) return nullptr;
  auto [due, started, client] = *FQueue.begin();
  FNow = due;
  unsigned interval = FArmed.at(client).interval;
  Disarm(*client);
  Start(*client, interval);  // the next period is timed from this firing
  client->TimerFired();
  return client;
}

void VirtualClock::Advance(Milliseconds time, bool inclusive) {
  while (auto due = NextDue()) {
    if (*due > time || (!inclusive && *due == time)) break;
    FireNext();
  }
  if (time > FNow) FNow = time;
}

void VirtualClock::RunUntil(Milliseconds time) {
  Advance(time, true);
}
void VirtualClock::RunBefore(Milliseconds time) {
  Advance(time, false);
}

QtTimerService::~QtTimerService() {
  for (auto [id, client] : FClients) killTimer(id);
}

bool QtTimerService::Arm(TimerClient& client, unsigned interval) {
  Disarm(client);
  if (interval == 0 || interval > unsigned(std::numeric_limits<int>::max())) return false;
  int id = startTimer(int(interval), Qt::PreciseTimer);
  if (id == 0) return false;
  FIds[&client] = id;
  FClients[id] = &client;
  return true;
}

void QtTimerService::Disarm(TimerClient& client) {
  auto it = FIds.find(&client);
  if (it == FIds.end()) return;
  killTimer(it->second);
  FClients.erase(it->second);
  FIds.erase(it);
}

void QtTimerService::timerEvent(QTimerEvent* event) {
  auto it = FClients.find(event->timerId());
  if (it != FClients.end()) it->second->TimerFired();
}

}  // namespace vcl
