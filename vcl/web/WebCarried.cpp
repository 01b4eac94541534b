/*
 * Gathers the entries that CarriedFiles objects hand over into one list and finds a file's bytes
 * there by name.
 */
#include "WebCarried.h"

namespace vcl::web {

namespace {
std::vector<CarriedFile>& Registry() {
  // Made on first use, whichever source's start-up runs first.
  static std::vector<CarriedFile> files;
  return files;
}
}  // namespace

CarriedFiles::CarriedFiles(const CarriedFile* files, std::size_t count) {
  Registry().insert(Registry().end(), files, files + count);
}

const std::vector<CarriedFile>& AllCarried() {
  return Registry();
}

std::string_view Carried(std::string_view name) {
  for (const CarriedFile& file : Registry())
    if (name == file.name) return {reinterpret_cast<const char*>(file.bytes), file.size};
  return {};
}

}  // namespace vcl::web
