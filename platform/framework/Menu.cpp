/*
 * Builds and searches the menu tree: Append adds children, Item reads one by index, and Child
 * searches depth first, which Find wraps to throw when no name matches.
 */
#include "platform/framework/Menu.h"

namespace qb {

void MenuItem::Append(const Ref<MenuItem>& item) {
  if (!item) throw NilObjectException();
  children_.push_back(item);
}

Ref<MenuItem> MenuItem::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Ref<MenuItem> MenuItem::Child(const std::string& name) const {
  for (const auto& c : children_) {
    if (c->Name == name) return c;
    // A match inside an earlier child's subtree wins over any later sibling of the same name.
    if (auto found = c->Child(name)) return found;
  }
  return nullptr;
}

Ref<MenuItem> MenuItem::Find(const std::string& name) const {
  auto item = Child(name);
  if (!item) throw NilObjectException("no menu item named " + name);
  return item;
}

}  // namespace qb
