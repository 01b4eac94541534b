// The run-time library's errors and conversions between integers and decimal text.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

using String = std::string;  // UTF-8 text throughout

class Exception : public std::runtime_error {
 public:
  explicit Exception(const String& message) : std::runtime_error(message) {}
};

// Raised when the system has no more of a resource to give, e.g. a timer.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The decimal text of an integer, held in place with room for a few characters more: text
// that is read back at once (every step of a race writes its pace and reads it back) is then
// made without a string, a stream or a heap.
class TIntText {
 public:
  explicit TIntText(int value) : FEnd(std::to_chars(FText, FText + kDigits, value).ptr) {}
  // Raises EConvertError where there is no room left for it.
  void Append(char c) {
    if (FEnd == FText + sizeof FText) NoRoom(c);
    *FEnd++ = c;
  }
  std::string_view View() const { return {FText, std::size_t(FEnd - FText)}; }

 private:
  static constexpr std::size_t kDigits = 11;  // a sign and ten digits
  char FText[kDigits + 5];
  char* FEnd;

  [[noreturn]] void NoRoom(char c) const;
};

inline String IntToStr(int value) {
  return String(TIntText(value).View());
}

// Whole decimal text only, an optional sign first; anything else raises EConvertError.
namespace detail {
int ParseInteger(std::string_view text);  // any text, and its errors
}
inline int StrToInt(std::string_view text) {
  // Up to nine digits and nothing else cannot overflow: read them here.
  if (const std::size_t size = text.size(); size - 1 < 9) {
    unsigned value = 0;
    for (const char c : text) {
      const unsigned digit = unsigned(c) - unsigned('0');
      if (digit > 9) return detail::ParseInteger(text);
      value = value * 10 + digit;
    }
    return int(value);
  }
  return detail::ParseInteger(text);
}

}  // namespace vcl
