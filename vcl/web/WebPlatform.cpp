// The platform in the browser, through Emscripten: what vcl/Platform.h asks for.
#include <emscripten/emscripten.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "WebCarried.h"
#include "WebInternals.h"
#include "WebPage.h"
#include "vcl/SysUtils.h"

namespace vcl::web {

namespace {

RealClock* TheClock = nullptr;

// The browser's timer, set from performance.now(), the monotonic clock that steady_clock reads
// here. A hidden page sets none: the clock, woken once it shows, sees a stall and pauses.
class PageWaker : public RealClock::Waker {
 public:
  explicit PageWaker(RealClock& clock) { TheClock = &clock; }
  ~PageWaker() override {
    vw_wake_at(-1);
    TheClock = nullptr;
  }
  void WakeAt(std::optional<RealClock::TimePoint> at) override {
    vw_wake_at(at ? std::chrono::duration<double, std::milli>(at->time_since_epoch()).count() : -1);
  }
  std::string Name() const override { return "browser timer"; }
};

class WebPlatform : public PeerFactory {
 public:
  // The page draws in the light scheme's colours, whatever the browser's.
  TColor SystemColor(TColor) override { return clBlack; }

  TSize MeasureText(const TFont& font, const String& text) override {
    int size[2] = {0, 0};
    vw_text_extent(text.c_str(), FaceFile(font), font.PixelHeight(), font.Bold, size);
    return {size[0], size[1]};
  }

  TPicture LoadPicture(const String& name) override {
    int size[2] = {0, 0};
    if (!vw_carried_picture_size(name.c_str(), size) || size[0] <= 0 || size[1] <= 0) return {};
    std::vector<std::uint32_t> pixels(std::size_t(size[0]) * std::size_t(size[1]));
    vw_carried_picture_pixels(name.c_str(), pixels.data());
    return TPicture(size[0], size[1], std::move(pixels));
  }

  std::unique_ptr<TWaker> MakeWaker(RealClock& clock) override {
    return std::make_unique<PageWaker>(clock);
  }

  // The page's own loop runs the program: main's frame stays as it is, its objects alive,
  // and every event comes from the page.
  int Run() override {
    emscripten_exit_with_live_runtime();
    return 0;
  }

  // A task of the page's own, after the one that posts it.
  void Post(std::function<void()> action) override {
    emscripten_async_call(&RunPosted, new std::function<void()>(std::move(action)), 0);
  }

  void ShowError(const String& title, const String& message, TForm*) override {
    vw_show_error(title.c_str(), message.c_str());
  }

  // The page is its own launcher.
  void SetDesktopFileName(const String&) override {}

 private:
  static void RunPosted(void* posted) {
    std::unique_ptr<std::function<void()>> action(static_cast<std::function<void()>*>(posted));
    (*action)();
  }
};

}  // namespace

}  // namespace vcl::web

namespace vcl {

std::unique_ptr<TPlatform> MakePlatform(int&, char**, bool) {
  return std::make_unique<web::WebPlatform>();
}

}  // namespace vcl

// What the page reads and calls.
extern "C" {

EMSCRIPTEN_KEEPALIVE int virdalon_web_carried_count() {
  return int(vcl::web::AllCarried().size());
}
EMSCRIPTEN_KEEPALIVE const char* virdalon_web_carried_name(int i) {
  return vcl::web::AllCarried()[std::size_t(i)].name;
}
EMSCRIPTEN_KEEPALIVE const unsigned char* virdalon_web_carried_bytes(int i) {
  return vcl::web::AllCarried()[std::size_t(i)].bytes;
}
EMSCRIPTEN_KEEPALIVE int virdalon_web_carried_size(int i) {
  return int(vcl::web::AllCarried()[std::size_t(i)].size);
}

// An error in the page's half of a call (vcl/web/WebPage.js, Guard), raised where the call was
// made, as any error of the platform's.
EMSCRIPTEN_KEEPALIVE void virdalon_web_raise(const char* message) {
  throw vcl::Exception(message);
}

EMSCRIPTEN_KEEPALIVE void virdalon_web_wake() {
  if (vcl::web::TheClock) vcl::web::TheClock->WakeUp();
}

}  // extern "C"
