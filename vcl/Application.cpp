// The application object. It makes the platform the program runs on, so it is linked with a
// backend: programs and the suites that build windows link it, the component model alone not.
#include "Dispatch.h"
#include "Forms.h"

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv, Mode mode) : TComponent(TServices{}) {
  FPlatform = MakePlatform(argc, argv, mode == Mode::Offscreen);
  FTimers =
      std::make_unique<RealClock>([this](RealClock& clock) { return FPlatform->MakeWaker(clock); });
  RootServices().Platform = FPlatform.get();
  RootServices().Clock = FTimers.get();
  Application = this;
}

TApplication::~TApplication() {
  // Forms and their timers go before the platform and the clock they rely on.
  DestroyComponents();
  RootServices() = TServices{};
  FTimers.reset();
  FPlatform.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  RootServices().ShowError = [this](const String& message) { ShowException(message); };
}

void TApplication::SetDesktopFileName(const String& id) {
  FPlatform->SetDesktopFileName(id);
}

int TApplication::Run() {
  if (!FMainForm) return 0;
  FMainForm->Show();
  return FPlatform->Run();
}

void TApplication::ShowException(const String& message) {
  FPlatform->ShowError(FTitle, message, FMainForm);
}

}  // namespace vcl
