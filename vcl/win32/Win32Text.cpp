// Text on GDI: UTF-8 as UTF-16, the design's faces or the free stand-ins the program carries,
// and colours.
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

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

namespace {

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

// Makes a carried face known to GDI, once; whether it could be.
bool Registered(const char* file) {
  static std::map<String, bool> registered;
  if (auto it = registered.find(file); it != registered.end()) return it->second;
  std::string_view bytes = Carried(file);
  DWORD faces = 0;
  // The bytes are copied: the resource need not outlive the call. The faces are the process's
  // own and go with it.
  HANDLE added = bytes.empty() ? nullptr
                               : AddFontMemResourceEx(const_cast<char*>(bytes.data()),
                                                      DWORD(bytes.size()), nullptr, &faces);
  return registered.emplace(file, added != nullptr && faces > 0).first->second;
}

// The family drawn for the font here: its own where installed, else its stand-in, carried in the
// program and made known to GDI when first needed.
const std::wstring& ResolveFamily(const TFont& font) {
  static std::map<std::pair<String, const TFaceStandIn*>, std::wstring> resolved;
  const std::pair key{font.Name, font.StandIn};
  if (auto it = resolved.find(key); it != resolved.end()) return it->second;
  std::wstring face = Widen(font.Name);
  if (font.StandIn && !Installed(face) && Registered(font.StandIn->File))
    face = Widen(font.StandIn->Family);
  return resolved.emplace(key, face).first->second;
}

}  // namespace

HFONT FontHandle(const TFont& font, UINT dpi) {
  // Labels ask on every paint; a handful of fonts live as long as the program.
  using Key = std::tuple<String, const TFaceStandIn*, int, bool, TFontCharset, UINT>;
  static std::map<Key, HFONT> made;
  Key key{font.Name, font.StandIn, font.PixelHeight(), font.Bold, font.Charset, dpi};
  if (auto it = made.find(key); it != made.end()) return it->second;
  const std::wstring& face = ResolveFamily(font);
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
