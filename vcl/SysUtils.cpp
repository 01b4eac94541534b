/*
 * Out-of-line slow paths of the integer conversions: the full parse behind StrToInt, and the throw
 * for a full TIntText.
 */
#include "SysUtils.h"

#include <charconv>

namespace vcl {

void TIntText::NoRoom(char c) const {
  throw EConvertError("no room for '" + String(1, c) + "' after '" + String(View()) + "'");
}

int detail::ParseInteger(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes '-' but not '+'
  int value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // For "12a" from_chars reports no error and stops at 'a', so end must be checked too.
  if (error != std::errc() || end != last || first == last)
    throw EConvertError("'" + String(text) + "' is not a valid integer value");
  return value;
}

}  // namespace vcl
