// The run-time library's errors and conversions between integers and decimal text.
#pragma once

#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>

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

// Inline, and without a stream or a heap: every step of a race writes its pace as text and
// reads it back, and a pace's text is short.
inline String IntToStr(int value) {
  char digits[12];  // a sign and ten digits
  return String(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Whole decimal text only, an optional sign first; anything else raises EConvertError.
namespace detail {
int ParseInteger(const String& text);  // any text, and its errors
}
inline int StrToInt(const String& text) {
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
