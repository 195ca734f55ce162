#pragma once
// Menus: a menu bar is a tree of items; handlers are bound to items by Name.
#include <string>
#include <vector>

#include "platform/framework/Ref.h"

namespace qb {

class MenuItem {
 public:
  enum class Kind { Normal, AppleMenuItem, PrefsMenuItem, QuitMenuItem };

  MenuItem() = default;
  explicit MenuItem(std::string text) : Text(std::move(text)) {}
  virtual ~MenuItem() = default;

  std::string Name;
  std::string Text;
  std::string KeyboardShortcut;
  bool AutoEnable = true;
  bool Enabled = true;
  Kind ItemKind = Kind::Normal;

  void Append(const Ref<MenuItem>& item);
  int Count() const { return static_cast<int>(children_.size()); }
  Ref<MenuItem> Item(int index) const;
  // The item of that name among this item's descendants.
  Ref<MenuItem> Child(const std::string& name) const;
  // The same search, throwing NilObjectException when nothing has that name.
  Ref<MenuItem> Find(const std::string& name) const;
  bool IsSeparator() const { return Text == "-"; }

 private:
  std::vector<Ref<MenuItem>> children_;
};

class AppleMenuItem : public MenuItem {
 public:
  AppleMenuItem() { ItemKind = Kind::AppleMenuItem; }
};
class PrefsMenuItem : public MenuItem {
 public:
  PrefsMenuItem() { ItemKind = Kind::PrefsMenuItem; }
};
class QuitMenuItem : public MenuItem {
 public:
  QuitMenuItem() { ItemKind = Kind::QuitMenuItem; }
};

class MenuBar : public MenuItem {};

}  // namespace qb
