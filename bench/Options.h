// The benchmarks' command lines: every option is one of the program's, every value a whole
// number in range; anything else is refused with the usage, so that a misspelt option never
// runs the defaults as though it had been understood.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct Option {
  const char* name;  // "--races"
  int* value;        // a whole number follows it; null: a flag
  int least = 0;     // the value's least
  bool* flag = nullptr;
};

// Empty when the arguments were understood; else what was wrong with them.
inline std::string ParseOptions(int argc, const char* const* argv,
                                const std::vector<Option>& options) {
  for (int i = 1; i < argc; ++i) {
    const Option* found = nullptr;
    for (const Option& option : options)
      if (std::strcmp(argv[i], option.name) == 0) found = &option;
    if (!found) return std::string("unknown option '") + argv[i] + "'";
    if (!found->value) {
      *found->flag = true;
      continue;
    }
    if (i + 1 >= argc) return std::string(found->name) + " takes a number";
    const char* text = argv[++i];
    const char* end = text + std::strlen(text);
    int value = 0;
    auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || text == end || value < found->least)
      return std::string(found->name) + " takes a whole number from " +
             std::to_string(found->least) + ", not '" + text + "'";
    *found->value = value;
  }
  return {};
}

// "usage: NAME [--races N] [--hidden] ..."
inline std::string Usage(const char* program, const std::vector<Option>& options) {
  std::string usage = std::string("usage: ") + program;
  for (const Option& option : options)
    usage += std::string(" [") + option.name + (option.value ? " N]" : "]");
  return usage + "\n";
}

// Parses, or says what was wrong and the usage on stderr and returns false.
inline bool ParseOrSay(const char* program, int argc, const char* const* argv,
                       const std::vector<Option>& options) {
  const std::string error = ParseOptions(argc, argv, options);
  if (error.empty()) return true;
  std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), Usage(program, options).c_str());
  return false;
}

}  // namespace bench
