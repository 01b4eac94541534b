// The design of the main window: the window itself, then every component in creation order,
// which for images and labels is also the order they paint in, bottom first.
#include "Unit1Design.h"

#include <optional>
#include <variant>

#include "Unit1.h"
#include "assets/Pictures.h"

using namespace vcl;

namespace {

using Handler = void (TForm1::*)(TObject*);
using Field = std::variant<TImage * TForm1::*, TLabel * TForm1::*, TButton * TForm1::*,
                           TBitBtn * TForm1::*, TPanel * TForm1::*, TTimer * TForm1::*>;

struct Bounds {
  int Left, Top, Width, Height;
};

struct ComponentDesign {
  const char* Name;
  Field Component;
  Bounds Place;
  const char* Picture;  // a picture carried in the program
  const char* Caption;
  const TFont* Font;
  bool Visible;
  std::optional<bool> Enabled;  // timers
  int TabOrder;
  Handler Event;  // OnClick or OnTimer
};

// Free faces from Debian for the proprietary ones the window was drawn with, close to them in
// width: a blackletter, and a sans-serif with Cyrillic metric-compatible with Arial.
const TFaceStandIn kBlackletter{"Blankenburg_UNZ1A.ttf", "Blankenburg_UNZ1A"};
const TFaceStandIn kSans{"LiberationSans-Regular.ttf", "Liberation Sans"};

// clang-format off
//                          Name                   Height Bold   Charset                Colour        Stand-in
const TFont kWindowFont     {"MS Sans Serif",       -11,  false, TFontCharset::Default, clWindowText, &kSans};
const TFont kPlaceLabelFont {"Old English Text MT", -19,  true,  TFontCharset::Ansi,    clWindowText, &kBlackletter};
const TFont kCaptionFont    {"MS Sans Serif",       -19,  false, TFontCharset::Default, clWindowText, &kSans};
// clang-format on

const char* const kTrack = pictures::Track;
const char* const kRest = pictures::RunnerRest;
const char* const kFrameA = pictures::RunnerA;
const char* const kFrameB = pictures::RunnerB;

// The client area holds the whole track; the frame and title bar come from the window system,
// which on the design's own system made the window 955 x 570 in all.
constexpr Bounds kWindow{192, 124, 940, 536};

constexpr bool Shown = true, Hidden = false;
constexpr int NoTab = -1;
const Bounds None{};

// clang-format off
const ComponentDesign kComponents[] = {
//  Name       Component          Left, Top, Width × Height  Picture  Caption          Font              Visible Enabled TabOrder Event
  {"Image6",  &TForm1::Image6,  {0,   0,   940, 536},      kTrack,  nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Image1",  &TForm1::Image1,  {72,  24,  48,  48},       kRest,   nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Image2",  &TForm1::Image2,  {72,  104, 48,  48},       kRest,   nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Image3",  &TForm1::Image3,  {72,  176, 48,  48},       kRest,   nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Image4",  &TForm1::Image4,  {72,  248, 48,  48},       kRest,   nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Image5",  &TForm1::Image5,  {72,  328, 48,  48},       kRest,   nullptr,         nullptr,          Shown,  {},     NoTab, nullptr},
  {"Cab1",    &TForm1::Cab1,    {0,   0,   48,  48},       kFrameA, nullptr,         nullptr,          Hidden, {},     NoTab, nullptr},
  {"Cab2",    &TForm1::Cab2,    {0,   0,   48,  48},       kFrameB, nullptr,         nullptr,          Hidden, {},     NoTab, nullptr},
  {"Label1",  &TForm1::Label1,  {184, 400, 18,  23},       nullptr, "...",           &kPlaceLabelFont, Shown,  {},     NoTab, nullptr},
  {"Label2",  &TForm1::Label2,  {184, 424, 18,  23},       nullptr, "...",           &kPlaceLabelFont, Shown,  {},     NoTab, nullptr},
  {"Label3",  &TForm1::Label3,  {184, 448, 18,  23},       nullptr, "...",           &kPlaceLabelFont, Shown,  {},     NoTab, nullptr},
  {"Label4",  &TForm1::Label4,  {184, 472, 18,  23},       nullptr, "...",           &kPlaceLabelFont, Shown,  {},     NoTab, nullptr},
  {"Label5",  &TForm1::Label5,  {184, 496, 18,  23},       nullptr, "...",           &kPlaceLabelFont, Shown,  {},     NoTab, nullptr},
  {"Label6",  &TForm1::Label6,  {80,  400, 98,  24},       nullptr, "1 дорожка:",    &kCaptionFont,    Shown,  {},     NoTab, nullptr},
  {"Label7",  &TForm1::Label7,  {80,  424, 98,  24},       nullptr, "2 дорожка:",    &kCaptionFont,    Shown,  {},     NoTab, nullptr},
  {"Label8",  &TForm1::Label8,  {80,  448, 98,  24},       nullptr, "3 дорожка:",    &kCaptionFont,    Shown,  {},     NoTab, nullptr},
  {"Label9",  &TForm1::Label9,  {80,  472, 98,  24},       nullptr, "4 дорожка:",    &kCaptionFont,    Shown,  {},     NoTab, nullptr},
  {"Label10", &TForm1::Label10, {80,  496, 98,  24},       nullptr, "5 дорожка:",    &kCaptionFont,    Shown,  {},     NoTab, nullptr},
  {"Button1", &TForm1::Button1, {224, 408, 137, 25},       nullptr, "Старт/рестарт", nullptr,          Shown,  {},     0,     &TForm1::Button1Click},
  {"Panel1",  &TForm1::Panel1,  {857, 24,  8,   345},      nullptr, nullptr,         nullptr,          Hidden, {},     1,     nullptr},
  {"BitBtn1", &TForm1::BitBtn1, {224, 440, 137, 25},       nullptr, "Выход",         nullptr,          Shown,  {},     2,     &TForm1::BitBtn1Click},
  {"Timer1",  &TForm1::Timer1,  None,                      nullptr, nullptr,         nullptr,          Shown,  false,  NoTab, &TForm1::Timer1Timer},
  {"Timer2",  &TForm1::Timer2,  None,                      nullptr, nullptr,         nullptr,          Shown,  false,  NoTab, &TForm1::Timer2Timer},
  {"Timer3",  &TForm1::Timer3,  None,                      nullptr, nullptr,         nullptr,          Shown,  false,  NoTab, &TForm1::Timer3Timer},
  {"Timer4",  &TForm1::Timer4,  None,                      nullptr, nullptr,         nullptr,          Shown,  false,  NoTab, &TForm1::Timer4Timer},
  {"Timer5",  &TForm1::Timer5,  None,                      nullptr, nullptr,         nullptr,          Shown,  false,  NoTab, &TForm1::Timer5Timer},
};
// clang-format on

// Settings shared by a kind of component.
class Loader {
 public:
  explicit Loader(TForm1& form) : Form(form) {}

  void Place(TControl& control, const ComponentDesign& d) {
    control.SetBounds(d.Place.Left, d.Place.Top, d.Place.Width, d.Place.Height);
    control.SetVisible(d.Visible);
  }

  void Apply(TImage& image, const ComponentDesign& d) {
    Place(image, d);
    image.SetAutoSize(true);  // opaque, unstretched, at the picture's own size
    image.SetPicture(TPicture::FromResource(Form.Services().Platform, d.Picture));
    image.SetParent(&Form);
  }

  void Apply(TLabel& label, const ComponentDesign& d) {
    Place(label, d);
    label.SetColor(clMoneyGreen);  // opaque, and sized to its text
    label.SetFont(*d.Font);
    label.SetCaption(d.Caption);
    label.SetParent(&Form);
  }

  void Apply(TButton& button, const ComponentDesign& d) {
    Place(button, d);
    button.SetCaption(d.Caption);
    button.SetTabOrder(d.TabOrder);
    button.SetOnClick(Bind(d.Event));
    button.SetParent(&Form);  // in the window's font
  }

  void Apply(TPanel& panel, const ComponentDesign& d) {
    Place(panel, d);
    panel.SetTabOrder(d.TabOrder);
    panel.SetParent(&Form);
  }

  void Apply(TTimer& timer, const ComponentDesign& d) {
    // The interval is left at the framework's default of 1000 ms.
    if (d.Enabled) timer.SetEnabled(*d.Enabled);
    timer.SetOnTimer(Bind(d.Event));
  }

 private:
  // `handler` is the design table's entry, which outlives every form: by its address the event
  // fits in the function object itself, and nothing is allocated for it.
  TNotifyEvent Bind(const Handler& handler) {
    if (!handler) return nullptr;
    return [form = &Form, handler = &handler](TObject* sender) { (form->*(*handler))(sender); };
  }

  TForm1& Form;
};

}  // namespace

void LoadDesign(TForm1& form) {
  form.SetName("Form1");
  form.SetCaption("Вирдалон");
  form.SetColor(clWhite);
  form.SetFont(kWindowFont);
  form.SetBorderIcons(TBorderIcon::SystemMenu | TBorderIcon::Minimize);
  form.SetBounds(kWindow.Left, kWindow.Top, kWindow.Width, kWindow.Height);
  form.SetIcon(TIcon::FromResources(pictures::Icon));
  form.SetOnCreate([&form](TObject* sender) { form.FormCreate(sender); });

  Loader loader(form);
  for (const ComponentDesign& d : kComponents) {
    std::visit(
        [&](auto field) {
          using T = std::remove_pointer_t<std::remove_reference_t<decltype(form.*field)>>;
          T* component = form.Create<T>();
          component->SetName(d.Name);
          form.*field = component;
          loader.Apply(*component, d);
        },
        d.Component);
  }
}
