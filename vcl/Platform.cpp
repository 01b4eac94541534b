/*
 * Holds the one platform pointer the program shares, null until set and not owned; setting it
 * hands back the previous one.
 */
#include "Platform.h"

#include <utility>

namespace vcl {
namespace {
TPlatform*& Current() {
  static TPlatform* platform = nullptr;
  return platform;
}
}  // namespace

TPlatform* CurrentPlatform() {
  return Current();
}

TPlatform* SetCurrentPlatform(TPlatform* platform) {
  return std::exchange(Current(), platform);
}

}  // namespace vcl
