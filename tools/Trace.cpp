/*
 * Turns a race into text by wrapping the form's own click and timer handlers, so each event still
 * runs its game code and also sends a line to the sink. The handlers found at construction are the
 * ones called later, so they must already be assigned. Replay joins a fresh form, a virtual clock
 * and a recorder to collect these lines.
 */
#include "Trace.h"

#include "vcl/TimerService.h"

namespace trace {

Recorder::Recorder(TForm1& form, const vcl::TimerService& clock, Sink sink)
    : FForm(form), FClock(clock), FSink(std::move(sink)) {
  // The new handlers hold this and are never taken off, so the recorder must outlive the form's
  // last press or step.
  vcl::TNotifyEvent click = FForm.Button1->OnClick();
  FForm.Button1->SetOnClick([this, click](vcl::TObject* sender) {
    FSink(std::to_string(FClock.Now()) + " press");
    if (click) click(sender);
  });
  for (int lane = 0; lane < race::LaneCount; ++lane) {
    vcl::TTimer* timer = FForm.Lanes()[std::size_t(lane)].Timer;
    vcl::TNotifyEvent step = timer->OnTimer();
    // A step that fails part-way is still a step taken, and is traced as it left things.
    timer->SetOnTimer([this, lane, step](vcl::TObject* sender) {
      try {
        step(sender);
      } catch (...) {
        Step(lane);
        throw;
      }
      Step(lane);
    });
  }
}

char Recorder::Frame(int lane) const {
  return FrameLetter(FForm.Lanes()[std::size_t(lane)].Runner->Picture(), FForm.Cab1->Picture(),
                     FForm.Cab2->Picture());
}

// Runs after the step, so interval and left are the new values; lane 0 is written as 1.
void Recorder::Step(int lane) {
  const race::Lane view = FForm.Lanes()[std::size_t(lane)];
  std::string line = std::to_string(FClock.Now()) + " step lane=" + std::to_string(lane + 1) +
                     " interval=" + std::to_string(view.Timer->Interval()) +
                     " left=" + std::to_string(view.Runner->Left()) + " frame=" + Frame(lane);
  if (!view.Timer->Enabled()) line += " place=" + view.Place->Caption();
  FSink(line);
}

std::string Recorder::End(vcl::Milliseconds at) const {
  std::string labels;
  for (const race::Lane& view : FForm.Lanes())
    labels += (labels.empty() ? "" : ",") + view.Place->Caption();
  return std::to_string(at) + " end labels=" + labels;
}

std::vector<std::string> Replay(const std::vector<vcl::Milliseconds>& presses) {
  vcl::VirtualClock clock;
  vcl::TComponent root({&vcl::Application->Platform(), &clock});
  race::State state;
  TForm1 form(&root, state);
  std::vector<std::string> lines;
  Recorder recorder(form, clock, [&lines](const std::string& line) { lines.push_back(line); });
  // Presses are taken in the order given, not sorted here. With a press at 1000, this loop fires a
  // step due at 999 but not one due at 1000.
  for (vcl::Milliseconds at : presses) {
    while (clock.NextDue() && *clock.NextDue() < at) clock.FireNext();
    clock.InputAt(at, [&form] { form.Button1->Click(); });
  }
  // The condition itself fires the timers.
  while (state.FinishCount < 5 && clock.FireNext()) {
  }
  return lines;
}

}  // namespace trace
