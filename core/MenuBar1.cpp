/*
 * Builds the single File-and-Edit menu bar on first request and keeps it in a function-local slot.
 * ReleaseMenuBar1 empties the slot, and the next MenuBar1 call builds a fresh bar. The named-item
 * accessors search the application's menu bar, not this slot. They need App().MenuBar to be set
 * and throw NilObjectException when it is empty.
 */
#include "core/MenuBar1.h"

#include "core/App.h"

namespace qb {

namespace {

Ref<class MenuBar1>& Slot() {
  static Ref<class MenuBar1> instance;
  return instance;
}

template <class Kind>
Ref<MenuItem> Make(const char* name, const char* text, const char* shortcut) {
  auto item = Ref<MenuItem>(std::make_shared<Kind>());
  item->Name = name;
  item->AutoEnable = true;
  item->Text = text;
  if (shortcut) item->KeyboardShortcut = shortcut;
  return item;
}

Ref<MenuItem> FindInAppMenuBar(const char* name) {
  Ref<MenuBar>& bar = App().MenuBar;
  if (!bar) throw NilObjectException("the application has no menu bar");
  return bar->Find(name);
}

}  // namespace

void MenuBar1::Constructor() {
  Untitled0();
  Untitled1();
}

void MenuBar1::Untitled0() {
  Append(Make<MenuItem>("FileMenu", "&File", ""));
  // Child looks the menu up by the Name just given to Make, so the two strings must stay equal.
  Ref<MenuItem> file = Child("FileMenu");
  file->Append(Make<MenuItem>("CloseMenu", "Close Window", "Cmd+W"));
  file->Append(Make<MenuItem>("UntitledSeparator", "-", nullptr));
  file->Append(Make<QuitMenuItem>("FileQuit", "&Quit", "Cmd+Q"));
  file->Append(Make<AppleMenuItem>("AboutMenu", "About Quillbar...", ""));
  file->Append(Make<PrefsMenuItem>("PrefMenu", "Preferences...", "Cmd+,"));
}

void MenuBar1::Untitled1() {
  Append(Make<MenuItem>("EditMenu", "&Edit", ""));
  Ref<MenuItem> edit = Child("EditMenu");
  edit->Append(Make<MenuItem>("EditUndo", "&Undo", "Cmd+Z"));
  edit->Append(Make<MenuItem>("UntitledMenu1", "-", nullptr));
  edit->Append(Make<MenuItem>("EditCut", "Cu&t", "Cmd+X"));
  edit->Append(Make<MenuItem>("EditCopy", "&Copy", "Cmd+C"));
  edit->Append(Make<MenuItem>("EditPaste", "&Paste", "Cmd+V"));
  edit->Append(Make<MenuItem>("EditClear", "&Delete", ""));
  edit->Append(Make<MenuItem>("UntitledMenu0", "-", nullptr));
  edit->Append(Make<MenuItem>("EditSelectAll", "Select &All", "Cmd+A"));
}

Ref<class MenuBar1> MenuBar1() {
  Ref<class MenuBar1>& slot = Slot();
  if (!slot) {
    slot = New<class MenuBar1>();
    // Fills the bar once, right after creating it; after ReleaseMenuBar1, the next call creates
    // and fills a new one.
    slot->Constructor();
  }
  return slot;
}

void ReleaseMenuBar1() { Slot().reset(); }

Ref<MenuItem> AboutMenu() { return FindInAppMenuBar("AboutMenu"); }
Ref<MenuItem> PrefMenu() { return FindInAppMenuBar("PrefMenu"); }
Ref<MenuItem> CloseMenu() { return FindInAppMenuBar("CloseMenu"); }

}  // namespace qb
