// Text on GDI: UTF-8 to UTF-16, the design's faces or the free stand-ins the program carries,
// and colours.
#include <map>
#include <tuple>

#include "Win32Internals.h"

namespace vcl::win32 {

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = int(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

String Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = int(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  String narrow(std::size_t(length > 0 ? length : 0), '\0');
  if (length > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

namespace {

struct StandIn {
  const char* family;
  const char* file;     // carried as RCDATA
  const wchar_t* face;  // the family name inside the file
  bool registered = false;
};
// Free faces from Debian for the proprietary ones the window was drawn with, close to them in
// width: a blackletter, and a sans-serif with Cyrillic metric-compatible with Arial.
StandIn kStandIns[] = {
    {"Old English Text MT", "Blankenburg_UNZ1A.ttf", L"Blankenburg_UNZ1A"},
    {"MS Sans Serif", "LiberationSans-Regular.ttf", L"Liberation Sans"},
};

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool Installed(const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  family.copy(wanted.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  EnumFontFamiliesExW(screen, &wanted, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

// The face that stands in for `family` here: itself where installed, else a free face carried
// in the program.
const std::wstring& ResolveFamily(const String& family) {
  static std::map<String, std::wstring> resolved;
  if (auto it = resolved.find(family); it != resolved.end()) return it->second;
  std::wstring face = Widen(family);
  if (!Installed(face)) {
    for (const auto& entry : kStandIns)
      if (family == entry.family && entry.registered) face = entry.face;
  }
  return resolved.emplace(family, face).first->second;
}

}  // namespace

void RegisterEmbeddedFonts() {
  for (auto& entry : kStandIns) {
    if (entry.registered) continue;
    std::string_view file = Carried(entry.file);
    if (file.empty()) continue;
    DWORD faces = 0;
    // The bytes are copied: the resource need not outlive the call. The faces are the
    // process's own and go with it.
    HANDLE added =
        AddFontMemResourceEx(const_cast<char*>(file.data()), DWORD(file.size()), nullptr, &faces);
    entry.registered = added != nullptr && faces > 0;
  }
}

HFONT FontHandle(const TFont& font, UINT dpi) {
  // Labels ask on every paint; a handful of fonts live as long as the program.
  using Key = std::tuple<String, int, bool, TFontCharset, UINT>;
  static std::map<Key, HFONT> made;
  Key key{font.Name, font.PixelHeight(), font.Bold, font.Charset, dpi};
  if (auto it = made.find(key); it != made.end()) return it->second;
  const std::wstring& face = ResolveFamily(font.Name);
  // Enlarged by the pictures' whole-pixel scale, not by the density itself: at 120 or 144 dpi
  // text 1.25 or 1.5 times the design's size would no longer fit among pictures and places
  // drawn at 1, and the labels, which size themselves to it, would cover one another.
  const int height = -font.PixelHeight() * ScaleOf(dpi);
  HFONT handle = CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             font.Charset == TFontCharset::Ansi ? ANSI_CHARSET : DEFAULT_CHARSET,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  if (!handle) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return made.emplace(key, handle).first->second;
}

COLORREF ToColorRef(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(int(color & 0xFF));
  return RGB(RedOf(color), GreenOf(color), BlueOf(color));
}

}  // namespace vcl::win32
