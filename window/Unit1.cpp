#include "Unit1.h"

#include "Unit1Design.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(vcl::TComponent* Owner, race::State& state) : vcl::TForm(Owner), State(state) {
  LoadDesign(*this);
  DoCreate();
}

race::LaneTable TForm1::Lanes() const {
  return {{
      {Timer1, Image1, Label1, &State.FramePhase1},
      {Timer2, Image2, Label2, &State.FramePhase2},
      {Timer3, Image3, Label3, &State.FramePhase3},
      {Timer4, Image4, Label4, &State.FramePhase4},
      {Timer5, Image5, Label5, &State.FramePhase5},
  }};
}

race::Course TForm1::Course() const {
  return {Cab1, Cab2, Panel1};
}

void TForm1::Timer1Timer(vcl::TObject*) {
  race::RunnerStep(Lanes()[0], Course(), State);
}
void TForm1::Timer2Timer(vcl::TObject*) {
  race::RunnerStep(Lanes()[1], Course(), State);
}
void TForm1::Timer3Timer(vcl::TObject*) {
  race::RunnerStep(Lanes()[2], Course(), State);
}
void TForm1::Timer4Timer(vcl::TObject*) {
  race::RunnerStep(Lanes()[3], Course(), State);
}
void TForm1::Timer5Timer(vcl::TObject*) {
  race::RunnerStep(Lanes()[4], Course(), State);
}

void TForm1::FormCreate(vcl::TObject*) {
  race::SetFramePhases(State);
}

void TForm1::Button1Click(vcl::TObject*) {
  race::StartRestart(Lanes(), State);
}

void TForm1::BitBtn1Click(vcl::TObject*) {
  Close();
}
