/*
 * Reads what StrToInt's short path leaves: signed, long, empty or malformed text.
 */
#include "SysUtils.h"

#include <charconv>

namespace vcl {

int detail::ParseInteger(const String& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes '-' but not '+'
  int value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // "12a" stops short of the end, and 2147483648 is out of int's range: both raise.
  if (error != std::errc() || end != last || first == last)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace vcl
