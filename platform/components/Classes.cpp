/*
 * Implements ownership between components and the lookup of published handlers. A component enters
 * its owner's list when constructed and leaves it when destroyed, so the list holds living
 * components in order of creation.
 */
#include "platform/components/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go while this list still exists, since each one's destructor reaches back
  // into it.
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // removes itself from components_
  }
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Searches direct ownership only, not what those components own; the first match wins.
  for (TComponent* c : components_)
    if (c->Name() == name) return c;
  return nullptr;
}

std::string TComponent::SetParentComponent(TComponent* parent, TComponent* root) {
  return parent == root ? std::string() : "only controls and menu items can be nested";
}

const TPublished::Handler* TPublished::FindMethod(const std::string& name) const {
  auto it = methods_.find(name);
  return it == methods_.end() ? nullptr : &it->second;
}
