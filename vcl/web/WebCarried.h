// The files the page's program carries in its own data (cmake/WebCarried.cmake): the pictures
// and the faces, by file name.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vcl::web {

struct CarriedFile {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};

// Made by each generated source, at start-up: adds its files to the carried ones.
class CarriedFiles {
 public:
  CarriedFiles(const CarriedFile* files, std::size_t count);
};

// Every carried file, in the order they were carried.
const std::vector<CarriedFile>& AllCarried();
// The bytes of the file carried under `name`; empty if there is none.
std::string_view Carried(std::string_view name);

}  // namespace vcl::web
