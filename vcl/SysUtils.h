// The run-time library's errors and conversions between integers and decimal text.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

using String = std::string;  // UTF-8 text throughout

class Exception : public std::runtime_error {
 public:
  explicit Exception(const String& message) : std::runtime_error(message) {}
  String Message() const { return what(); }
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

String IntToStr(int value);
// Whole decimal text only, an optional sign first; anything else raises EConvertError.
int StrToInt(const String& text);

}  // namespace vcl
