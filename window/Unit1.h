// The main window: the track, five runners, their place labels and the two buttons.
#pragma once

#include "race/Race.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TForm1 : public vcl::TForm {
 public:  // the components, as the design names them
  vcl::TButton* Button1;
  vcl::TTimer* Timer1;
  vcl::TTimer* Timer2;
  vcl::TTimer* Timer3;
  vcl::TTimer* Timer4;
  vcl::TTimer* Timer5;
  vcl::TImage* Image1;
  vcl::TImage* Image2;
  vcl::TImage* Image3;
  vcl::TImage* Image4;
  vcl::TImage* Image5;
  vcl::TPanel* Panel1;
  vcl::TImage* Cab1;
  vcl::TImage* Cab2;
  vcl::TLabel* Label1;
  vcl::TLabel* Label2;
  vcl::TLabel* Label3;
  vcl::TLabel* Label4;
  vcl::TLabel* Label5;
  vcl::TImage* Image6;
  vcl::TBitBtn* BitBtn1;
  vcl::TLabel* Label6;
  vcl::TLabel* Label7;
  vcl::TLabel* Label8;
  vcl::TLabel* Label9;
  vcl::TLabel* Label10;

  void Timer1Timer(vcl::TObject* Sender);
  void Timer2Timer(vcl::TObject* Sender);
  void Timer5Timer(vcl::TObject* Sender);
  void FormCreate(vcl::TObject* Sender);
  void Timer3Timer(vcl::TObject* Sender);
  void Timer4Timer(vcl::TObject* Sender);
  void Button1Click(vcl::TObject* Sender);
  void BitBtn1Click(vcl::TObject* Sender);

  // Builds the window from its design, then runs FormCreate. The race state is the
  // program's own unless a test or tool brings a fresh one.
  explicit TForm1(vcl::TComponent* Owner, race::State& state = race::ProgramState());

  // Each lane's timer, runner, place label and frame phase.
  const race::LaneTable& Lanes() const { return FLanes; }

 private:
  race::State& State;
  // Made once the design is in place: every step of a race reads them.
  race::LaneTable FLanes{};
  race::Course FCourse{};
};

extern TForm1* Form1;
