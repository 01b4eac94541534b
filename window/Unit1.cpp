/*
 * Routes the window's events to the race code: each timer steps one lane, and the buttons start
 * the race or close the window.
 */
#include "Unit1.h"

#include "Unit1Design.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(vcl::TComponent* Owner, race::State& state) : vcl::TForm(Owner), State(state) {
  LoadDesign(*this);
  // LoadDesign assigns the component pointers copied here, so the table cannot be filled before
  // it.
  FLanes = {{
      {Timer1, Image1, Label1, &State.FramePhase1},
      {Timer2, Image2, Label2, &State.FramePhase2},
      {Timer3, Image3, Label3, &State.FramePhase3},
      {Timer4, Image4, Label4, &State.FramePhase4},
      {Timer5, Image5, Label5, &State.FramePhase5},
  }};
  FCourse = {Cab1, Cab2, Panel1};
  // Fires the handler LoadDesign set, FormCreate, with lanes and course already filled.
  DoCreate();
}

// Timer N steps the lane at index N - 1.
void TForm1::Timer1Timer(vcl::TObject*) {
  race::RunnerStep(FLanes[0], FCourse, State);
}
void TForm1::Timer2Timer(vcl::TObject*) {
  race::RunnerStep(FLanes[1], FCourse, State);
}
void TForm1::Timer3Timer(vcl::TObject*) {
  race::RunnerStep(FLanes[2], FCourse, State);
}
void TForm1::Timer4Timer(vcl::TObject*) {
  race::RunnerStep(FLanes[3], FCourse, State);
}
void TForm1::Timer5Timer(vcl::TObject*) {
  race::RunnerStep(FLanes[4], FCourse, State);
}

void TForm1::FormCreate(vcl::TObject*) {
  race::SetFramePhases(State);
}

void TForm1::Button1Click(vcl::TObject*) {
  race::StartRestart(FLanes, State);
}

void TForm1::BitBtn1Click(vcl::TObject*) {
  Close();
}
