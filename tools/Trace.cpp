#include "Trace.h"

#include <array>

namespace trace {
namespace {

struct LaneView {
  vcl::TTimer* timer;
  vcl::TImage* runner;
  vcl::TLabel* place;
};

std::array<LaneView, race::LaneCount> Lanes(const TForm1& form) {
  return {{{form.Timer1, form.Image1, form.Label1},
           {form.Timer2, form.Image2, form.Label2},
           {form.Timer3, form.Image3, form.Label3},
           {form.Timer4, form.Image4, form.Label4},
           {form.Timer5, form.Image5, form.Label5}}};
}

}  // namespace

Recorder::Recorder(TForm1& form, const vcl::TimerService& clock, Sink sink)
    : FForm(form), FClock(clock), FSink(std::move(sink)) {
  vcl::TNotifyEvent click = FForm.Button1->OnClick();
  FForm.Button1->SetOnClick([this, click](vcl::TObject* sender) {
    FSink(std::to_string(FClock.Now()) + " press");
    if (click) click(sender);
  });
  for (int lane = 0; lane < race::LaneCount; ++lane) {
    vcl::TTimer* timer = Lanes(FForm)[std::size_t(lane)].timer;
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
  const vcl::TPicture& shown = Lanes(FForm)[std::size_t(lane)].runner->Picture();
  if (shown == FForm.Cab1->Picture()) return 'A';
  if (shown == FForm.Cab2->Picture()) return 'B';
  return '-';
}

void Recorder::Step(int lane) {
  const LaneView view = Lanes(FForm)[std::size_t(lane)];
  std::string line = std::to_string(FClock.Now()) + " step lane=" + std::to_string(lane + 1) +
                     " interval=" + std::to_string(view.timer->Interval()) +
                     " left=" + std::to_string(view.runner->Left()) + " frame=" + Frame(lane);
  if (!view.timer->Enabled()) line += " place=" + view.place->Caption();
  FSink(line);
}

std::string Recorder::End(vcl::Milliseconds at) const {
  std::string labels;
  for (const LaneView& view : Lanes(FForm))
    labels += (labels.empty() ? "" : ",") + view.place->Caption();
  return std::to_string(at) + " end labels=" + labels;
}

}  // namespace trace
