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

// Where an uncompressed BMP keeps what GDI and the decoder need; `width` 0 if it cannot be read.
struct BmpLayout {
  int width = 0, height = 0, bits = 0;
  bool bottomUp = true;
  std::uint32_t colours = 0;
  std::size_t infoSize = 0, palette = 0, offset = 0, stride = 0;
};

BmpLayout ReadLayout(std::string_view file) {
  constexpr std::size_t kFileHeader = 14;
  if (file.size() < kFileHeader + 40 || file.substr(0, 2) != "BM") return {};
  BmpLayout bmp;
  bmp.offset = Read(file, 10, 4);
  bmp.infoSize = Read(file, kFileHeader, 4);
  const auto width = std::int32_t(Read(file, kFileHeader + 4, 4));
  const auto rawHeight = std::int32_t(Read(file, kFileHeader + 8, 4));
  bmp.bits = int(Read(file, kFileHeader + 14, 2));
  const std::uint32_t compression = Read(file, kFileHeader + 16, 4);
  bmp.colours = Read(file, kFileHeader + 32, 4);
  if (width <= 0 || rawHeight == 0 || compression != 0 /* BI_RGB */) return {};
  if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8 && bmp.bits != 24 && bmp.bits != 32)
    return {};
  bmp.bottomUp = rawHeight > 0;
  bmp.height = bmp.bottomUp ? rawHeight : -rawHeight;
  if (bmp.bits <= 8 && bmp.colours == 0) bmp.colours = 1u << bmp.bits;
  bmp.palette = kFileHeader + bmp.infoSize;
  if (bmp.bits <= 8 && bmp.palette + std::size_t(bmp.colours) * 4 > file.size()) return {};
  bmp.stride = (std::size_t(width) * std::size_t(bmp.bits) + 31) / 32 * 4;
  if (bmp.offset + bmp.stride * std::size_t(bmp.height) > file.size()) return {};
  bmp.width = width;
  return bmp;
}

std::vector<std::uint32_t> Decode(std::string_view file, const BmpLayout& bmp) {
  std::vector<std::uint32_t> pixels(std::size_t(bmp.width) * std::size_t(bmp.height));
  for (int y = 0; y < bmp.height; ++y) {
    const std::size_t row =
        bmp.offset + bmp.stride * std::size_t(bmp.bottomUp ? bmp.height - 1 - y : y);
    std::uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(bmp.width);
    for (int x = 0; x < bmp.width; ++x) {
      std::uint32_t bgr;
      if (bmp.bits >= 24) {
        bgr = Read(file, row + std::size_t(x) * std::size_t(bmp.bits / 8), 3);
      } else {
        const std::size_t bit = std::size_t(x) * std::size_t(bmp.bits);
        const auto byte = std::uint8_t(file[row + bit / 8]);
        const std::uint32_t index =
            (std::uint32_t(byte) >> (8 - bmp.bits - int(bit % 8))) & ((1u << bmp.bits) - 1);
        if (index >= bmp.colours) return {};
        bgr = Read(file, bmp.palette + std::size_t(index) * 4, 3);
      }
      out[x] = 0xFF000000u | bgr;  // blue in the low byte: 0xFFRRGGBB
    }
  }
  return pixels;
}

}  // namespace

TPicture DecodeBmp(std::string_view file) {
  const BmpLayout bmp = ReadLayout(file);
  if (!bmp.width) return {};
  std::vector<std::uint32_t> pixels = Decode(file, bmp);
  if (pixels.empty()) return {};
  return TPicture(bmp.width, bmp.height, std::move(pixels));
}

TPicture CarriedPicture(std::string_view file) {
  const BmpLayout bmp = ReadLayout(file);
  // Pictures with a palette are decoded: GDI would look up every pixel's colour at every draw,
  // a runner's at every step, and they are small. So is a top-down DIB, whose rows GDI counts as
  // it counts no other's.
  if (!bmp.width || !bmp.bottomUp || bmp.bits <= 8) return DecodeBmp(file);
  // GDI reads the header copied, to be aligned, and the rows where they are carried; no colour
  // table follows the copy, whatever the file's header says.
  auto dib = std::make_shared<CarriedDib>();
  std::memcpy(&dib->info.bmiHeader, file.data() + 14, sizeof dib->info.bmiHeader);
  dib->info.bmiHeader.biSize = sizeof dib->info.bmiHeader;
  dib->info.bmiHeader.biClrUsed = 0;
  dib->rows = file.data() + bmp.offset;
  return TPicture(
      bmp.width, bmp.height, [file, bmp] { return Decode(file, bmp); }, std::move(dib));
}

}  // namespace vcl::win32
