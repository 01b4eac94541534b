// PNG files through the Windows Imaging Component, the system's own codecs.
#include "Win32Codec.h"
#include "Win32Internals.h"

// After <windows.h>, which they need.
#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <cstring>
#include <vector>

namespace vcl::win32 {

namespace {

using Microsoft::WRL::ComPtr;

// Converts pictures to PNG bytes and back through WIC, entirely in memory on COM streams over
// global memory. Both directions first make COM ready on the calling thread and create a factory.
// EncodePng packs the pixels into 24-bit rows and passes them through a frame and an encoder into
// a stream, with Check turning failed calls into exceptions. DecodePng goes from stream to decoder
// to frame to 32-bit pixels and answers a failed call with an empty picture.
void Check(HRESULT result, const char* what) {
  if (FAILED(result)) throw Exception(String("Cannot ") + what + " a PNG picture");
}

// WIC needs COM on the calling thread, made ready at its first picture. A thread that has it in
// the other threading model already serves as well.
bool ComReady() {
  // Runs once per thread, and later calls reuse the result. S_FALSE, for a thread already
  // initialised in this mode, counts as success.
  thread_local const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE;
}

}  // namespace

String EncodePng(const TPicture& picture) {
  if (picture.Empty()) throw Exception("Cannot encode an empty picture");
  if (!ComReady()) throw Exception("Cannot start the codecs for a PNG picture");
  ComPtr<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_PPV_ARGS(factory.GetAddressOf())),
        "start the codecs for");
  ComPtr<IStream> stream;
  // TRUE makes the stream free its memory block on its last release, so the handle taken from it
  // below is only borrowed.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "make room for");
  ComPtr<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "make an encoder for");
  Check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "begin");
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(&frame, &options), "add a frame to");
  Check(frame->Initialize(options.Get()), "begin the frame of");
  const UINT width = UINT(picture.Width()), height = UINT(picture.Height());
  Check(frame->SetSize(width, height), "size");
  // Blue, green, red in each pixel's three bytes, as WIC's 24-bit format has them.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The encoder may write back another format that it prefers; the rows built below would then be
  // misread, hence the comparison.
  Check(frame->SetPixelFormat(&format), "choose the pixels of");
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) throw Exception("Cannot encode a PNG");
  // Rounds each row up to a multiple of four bytes: a width of 5 needs 15, and (15 + 3) & ~3 gives
  // 16.
  const UINT stride = (width * 3 + 3) & ~3u;
  std::vector<BYTE> rows(std::size_t(stride) * height);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t pixel = picture.Pixel(int(x), int(y));
      BYTE* out = &rows[std::size_t(y) * stride + std::size_t(x) * 3];
      // The lowest byte is blue: 0xFF102030 is stored as 30, 20, 10 in hexadecimal, and its top
      // byte is dropped.
      out[0] = BYTE(pixel & 0xFF);
      out[1] = BYTE((pixel >> 8) & 0xFF);
      out[2] = BYTE((pixel >> 16) & 0xFF);
    }
  Check(frame->WritePixels(height, stride, UINT(rows.size()), rows.data()), "write");
  // The frame must be committed before the encoder, and the stream holds the whole file only after
  // both.
  Check(frame->Commit(), "finish the frame of");
  Check(encoder->Commit(), "finish");
  STATSTG stat{};
  // The memory block can be larger than what was written to it, so the length comes from the
  // stream.
  Check(stream->Stat(&stat, STATFLAG_NONAME), "measure");
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.Get(), &memory), "read");
  String bytes(std::size_t(stat.cbSize.QuadPart), '\0');
  if (const void* data = GlobalLock(memory)) {
    std::memcpy(bytes.data(), data, bytes.size());
    GlobalUnlock(memory);
  }
  return bytes;
}

TPicture DecodePng(const String& bytes) {
  if (bytes.empty()) return {};
  ComPtr<IWICImagingFactory> factory;
  if (!ComReady() || FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_PPV_ARGS(factory.GetAddressOf()))))
    return {};
  // A stream over global memory needs a movable block.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return {};
  if (void* data = GlobalLock(memory)) {
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    // The stream owns the block only once it exists; until then it must be freed by hand.
    GlobalFree(memory);
    return {};
  }
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapSource> pixels;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), &GUID_ContainerFormatPng,
                                              WICDecodeMetadataCacheOnDemand, &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame.Get(), &pixels)))
    return {};
  UINT width = 0, height = 0;
  if (FAILED(pixels->GetSize(&width, &height)) || width == 0 || height == 0) return {};
  // One element per pixel, with no padding between rows, which is why the stride below is width *
  // 4.
  std::vector<std::uint32_t> values(std::size_t(width) * height);
  if (FAILED(pixels->CopyPixels(nullptr, width * 4, UINT(values.size() * 4),
                                reinterpret_cast<BYTE*>(values.data()))))
    return {};
  for (std::uint32_t& value : values) value |= 0xFF000000u;  // opaque, as every picture is
  return TPicture(int(width), int(height), std::move(values));
}

}  // namespace vcl::win32
