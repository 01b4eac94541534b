#include "Classes.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {}

TComponent::TComponent(TServices services) : FOwner(nullptr), FServices(std::move(services)) {}

TComponent::~TComponent() {
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    // Detach first: a component being destroyed must not be found by its siblings.
    std::unique_ptr<TComponent> last = std::move(FComponents.back());
    FComponents.pop_back();
    last.reset();
  }
}

TComponent* TComponent::FindComponent(const String& name) const {
  for (const auto& component : FComponents)
    if (component->Name() == name) return component.get();
  return nullptr;
}

}  // namespace vcl
