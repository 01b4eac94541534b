// Objects, components and their ownership: an owner destroys what it owns, last created first.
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

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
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

 protected:
  void DestroyComponents();

 private:
  TComponent* FOwner;
  String FName;
  std::vector<std::unique_ptr<TComponent>> FComponents;
};

}  // namespace vcl
