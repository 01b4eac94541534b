// Objects, components and their ownership: an owner destroys what it owns, last created first.
// A tree of components runs on what its root was given: every component reaches the platform,
// the clock and the error display through its owner.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SysUtils.h"

namespace vcl {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPlatform;
class TimerService;
using ErrorDisplay = std::function<void(const String& message)>;

// What a tree of components runs on.
struct TServices {
  TServices() = default;
  TServices(TPlatform* platform, TimerService* clock, ErrorDisplay showError = {})
      : Platform(platform), Clock(clock), ShowError(std::move(showError)) {}

  // Windows, the pictures carried in the program, text metrics; without one, components stand
  // alone: no windows, and labels keep the size they are given.
  TPlatform* Platform = nullptr;
  // What times the timers and the input; without one, a click happens at once and no timer
  // can be made.
  TimerService* Clock = nullptr;
  // Where an error raised by an event goes; without one, to stderr.
  ErrorDisplay ShowError;
};

class TComponent : public TObject {
 public:
  // Runs on its owner's services; with no owner, on none.
  explicit TComponent(TComponent* owner);
  // A root: it and every component it owns run on `services`.
  explicit TComponent(TServices services);
  ~TComponent() override;

  const String& Name() const { return FName; }
  void SetName(const String& name) { FName = name; }
  TComponent* Owner() const { return FOwner; }
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return FComponents; }

  // Creates a component owned by this one.
  template <class T, class... Args>
  T* Create(Args&&... args) {
    auto component = std::make_unique<T>(this, std::forward<Args>(args)...);
    T* raw = component.get();
    FComponents.push_back(std::move(component));
    return raw;
  }

  TComponent* FindComponent(const String& name) const;

  // The root's.
  const TServices& Services() const { return FOwner ? FOwner->Services() : FServices; }

 protected:
  void DestroyComponents();
  // A root's own, for a root that makes its services after it is made itself.
  TServices& RootServices() { return FServices; }

 private:
  TComponent* FOwner;
  TServices FServices;
  String FName;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

}  // namespace vcl
