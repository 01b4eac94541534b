// The main window's design as a table, written from the design and not read back from the
// code: what every backend's window must show. Labels size themselves to their text, and the
// design's sizes are its fonts'; the free stand-ins may come out smaller but never larger, so
// that nothing runs into its neighbour.
#pragma once

#include "vcl/Types.h"

namespace design {

struct Designed {
  const char* name;
  vcl::TRect bounds;
  const char* caption;  // nullptr: none
  const char* font;     // the design's face; nullptr: no text of its own
  const char* face;     // the free stand-in drawn for it
  int pixelHeight;
  bool bold;
  bool visible;
  int tabOrder;  // -1: not a windowed control
};

constexpr vcl::TRect B(int left, int top, int width, int height) {
  return vcl::TRect::Bounds(left, top, width, height);
}

constexpr const char* kBlackletter = "Old English Text MT";
constexpr const char* kSans = "MS Sans Serif";

// clang-format off
constexpr Designed kComponents[] = {
  {"Image6",  B(0, 0, 940, 536),    nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Image1",  B(72, 24, 48, 48),    nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Image2",  B(72, 104, 48, 48),   nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Image3",  B(72, 176, 48, 48),   nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Image4",  B(72, 248, 48, 48),   nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Image5",  B(72, 328, 48, 48),   nullptr,         nullptr,      nullptr,             0,  false, true,  -1},
  {"Cab1",    B(0, 0, 48, 48),      nullptr,         nullptr,      nullptr,             0,  false, false, -1},
  {"Cab2",    B(0, 0, 48, 48),      nullptr,         nullptr,      nullptr,             0,  false, false, -1},
  {"Label1",  B(184, 400, 18, 23),  "...",           kBlackletter, "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label2",  B(184, 424, 18, 23),  "...",           kBlackletter, "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label3",  B(184, 448, 18, 23),  "...",           kBlackletter, "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label4",  B(184, 472, 18, 23),  "...",           kBlackletter, "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label5",  B(184, 496, 18, 23),  "...",           kBlackletter, "Blankenburg_UNZ1A", 19, true,  true,  -1},
  {"Label6",  B(80, 400, 98, 24),   "1 дорожка:",    kSans,        "Liberation Sans",   19, false, true,  -1},
  {"Label7",  B(80, 424, 98, 24),   "2 дорожка:",    kSans,        "Liberation Sans",   19, false, true,  -1},
  {"Label8",  B(80, 448, 98, 24),   "3 дорожка:",    kSans,        "Liberation Sans",   19, false, true,  -1},
  {"Label9",  B(80, 472, 98, 24),   "4 дорожка:",    kSans,        "Liberation Sans",   19, false, true,  -1},
  {"Label10", B(80, 496, 98, 24),   "5 дорожка:",    kSans,        "Liberation Sans",   19, false, true,  -1},
  {"Button1", B(224, 408, 137, 25), "Старт/рестарт", kSans,        "Liberation Sans",   11, false, true,  0},
  {"Panel1",  B(857, 24, 8, 345),   nullptr,         nullptr,      nullptr,             0,  false, false, 1},
  {"BitBtn1", B(224, 440, 137, 25), "Выход",         kSans,        "Liberation Sans",   11, false, true,  2},
};
// clang-format on

// The window: its frame's place on the screen, and its client area's size.
constexpr vcl::TRect kWindow = B(192, 124, 940, 536);
constexpr const char* kCaption = "Вирдалон";

}  // namespace design
