// The files the program carries as resources, and the bitmaps among them decoded.
#include <cstdint>
#include <cstring>

#include "Win32Internals.h"

namespace vcl::win32 {

std::string_view Carried(const String& name) {
  HRSRC found = FindResourceW(nullptr, Widen(name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return {};
  // Resources are mapped with the executable, for as long as it runs.
  return {static_cast<const char*>(bytes), SizeofResource(nullptr, found)};
}

namespace {

std::uint32_t Read(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
  return value;
}

}  // namespace

TPicture DecodeBmp(std::string_view file) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 40 || file.substr(0, 2) != "BM") return {};
  const std::size_t offset = Read(file, 10, 4);
  const std::size_t infoSize = Read(file, kFileHeader, 4);
  const auto width = std::int32_t(Read(file, kFileHeader + 4, 4));
  const auto rawHeight = std::int32_t(Read(file, kFileHeader + 8, 4));
  const int bits = int(Read(file, kFileHeader + 14, 2));
  const std::uint32_t compression = Read(file, kFileHeader + 16, 4);
  std::uint32_t colours = Read(file, kFileHeader + 32, 4);
  if (width <= 0 || rawHeight == 0 || compression != 0 /* BI_RGB */) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
  const bool bottomUp = rawHeight > 0;
  const int height = bottomUp ? rawHeight : -rawHeight;
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  const std::size_t palette = kFileHeader + infoSize;
  if (bits <= 8 && palette + std::size_t(colours) * 4 > file.size()) return {};

  const std::size_t stride = (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4;
  if (offset + stride * std::size_t(height) > file.size()) return {};
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + stride * std::size_t(bottomUp ? height - 1 - y : y);
    std::uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      std::uint32_t bgr;
      if (bits >= 24) {
        bgr = Read(file, row + std::size_t(x) * std::size_t(bits / 8), 3);
      } else {
        const std::size_t bit = std::size_t(x) * std::size_t(bits);
        const auto byte = std::uint8_t(file[row + bit / 8]);
        const std::uint32_t index =
            (std::uint32_t(byte) >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
        if (index >= colours) return {};
        bgr = Read(file, palette + std::size_t(index) * 4, 3);
      }
      out[x] = 0xFF000000u | bgr;  // blue in the low byte: 0xFFRRGGBB
    }
  }
  return TPicture(width, height, std::move(pixels));
}

}  // namespace vcl::win32
