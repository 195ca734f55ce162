// Menus: contextual popups, the menu bar as a menu (for the status icon) and
// the menu bar's keyboard shortcuts.
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/host/desktop/DesktopHostImpl.h"
#include "platform/host/desktop/DesktopWindow.h"

namespace qb {

namespace {

// A shortcut text as the program writes it ("Cmd+W", "Cmd+Shift+Z") in the
// keys a Linux user presses: Command is Control here, as in every Linux
// application's File and Edit menus.
QKeySequence ShortcutOf(const std::string& text) {
  if (text.empty()) return {};
  QStringList parts = QString::fromStdString(text).split(QLatin1Char('+'));
  QString key = parts.takeLast().trimmed();
  if (key.isEmpty() && !parts.isEmpty() && parts.last().isEmpty()) {  // "Cmd++"
    parts.removeLast();
    key = QStringLiteral("+");
  }
  if (key.isEmpty()) return {};
  QStringList keys;
  for (const QString& p : parts) {
    const QString m = p.trimmed().toLower();
    if (m == u"cmd" || m == u"command") {
      keys << QStringLiteral("Ctrl");
    } else if (m == u"shift") {
      keys << QStringLiteral("Shift");
    } else if (m == u"option" || m == u"opt" || m == u"alt") {
      keys << QStringLiteral("Alt");
    } else if (m == u"ctrl" || m == u"control") {
      keys << QStringLiteral("Meta");
    } else {
      return {};
    }
  }
  keys << key;
  return QKeySequence::fromString(keys.join(QLatin1Char('+')), QKeySequence::PortableText);
}

template <class F>
void ForEachItem(const MenuItem& menu, F&& f) {
  for (int i = 0; i < menu.Count(); ++i) {
    Ref<MenuItem> item = menu.Item(i);
    if (!item) continue;
    f(*item);
    ForEachItem(*item, f);
  }
}

MenuItem* TheMenuBar() {
  Application* app = Runtime::CurrentApplication();
  return app ? app->MenuBar.get() : nullptr;
}

QString MenuText(const MenuItem& item) {
  QString text = QString::fromStdString(item.Text);
  const QKeySequence keys = ShortcutOf(item.KeyboardShortcut);
  // Shown, not bound: the keys are handled by the program's windows.
  if (!keys.isEmpty()) text += QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
  return text;
}

}  // namespace

void DesktopHost::PopupMenu(Window& owner, const MenuItem& base, int screenX, int screenY,
                            std::function<void(int)> chosen) {
  auto* menu = new QMenu;
  Own(menu);
  // The owner's hover outlives the menu's grab; once the choice is delivered
  // (the menu goes after its triggered signal), a pointer that has left by
  // then is reported.
  for (DesktopWindowWidget* w : windows_) {
    if (w->Owner() != &owner) continue;
    QPointer<DesktopWindowWidget> under(w);
    QObject::connect(menu, &QObject::destroyed, &anchor_, [under] {
      if (under) under->PointerCheck();
    });
  }
  auto shared = std::make_shared<std::function<void(int)>>(std::move(chosen));
  for (int i = 0; i < base.Count(); ++i) {
    Ref<MenuItem> item = base.Item(i);
    if (!item) continue;
    if (item->IsSeparator()) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(item->Text));
    action->setEnabled(item->Enabled);
    // Queued: the choice may open a message box, whose loop must not run
    // inside the menu's own event handling (the menu goes meanwhile).
    QObject::connect(
        action, &QAction::triggered, &anchor_,
        [this, shared, i] {
          Deliver([shared, i] {
            if (*shared) (*shared)(i);
          });
        },
        Qt::QueuedConnection);
  }
  // triggered arrives after the menu hid; the menu goes after the choice.
  QObject::connect(
      menu, &QMenu::aboutToHide, &anchor_,
      [gone = QPointer<QMenu>(menu)] {
        if (gone) gone->deleteLater();
      },
      Qt::QueuedConnection);
  menu->popup(QPoint(screenX, screenY));
}

void DesktopHost::FillMenuBarMenu(QMenu* menu) {
  for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
  menu->clear();
  const MenuItem* bar = TheMenuBar();
  if (!bar) return;

  auto fill = [this](auto& self, QMenu* into, const MenuItem& parent) -> void {
    for (int i = 0; i < parent.Count(); ++i) {
      Ref<MenuItem> item = parent.Item(i);
      if (!item) continue;
      if (item->IsSeparator()) {
        into->addSeparator();
      } else if (item->Count() > 0) {
        QMenu* sub = into->addMenu(QString::fromStdString(item->Text));
        sub->setEnabled(item->Enabled);
        self(self, sub, *item);
      } else {
        QAction* action = into->addAction(MenuText(*item));
        action->setEnabled(item->Enabled);
        const std::string name = item->Name;
        QObject::connect(action, &QAction::triggered, &anchor_,
                         [this, name] { Deliver([name] { Runtime::HostChooseMenu(name); }); });
      }
    }
  };
  fill(fill, menu, *bar);
}

bool DesktopHost::HandleShortcut(QKeyEvent* e) {
  const MenuItem* bar = TheMenuBar();
  if (!bar || e->key() == 0 || e->key() == Qt::Key_unknown) return false;
  const QKeyCombination pressed(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(e->key()));
  std::string chosen;
  ForEachItem(*bar, [&](const MenuItem& item) {
    if (!chosen.empty() || item.Count() > 0 || item.Name.empty()) return;
    const QKeySequence keys = ShortcutOf(item.KeyboardShortcut);
    if (!keys.isEmpty() && keys[0] == pressed) chosen = item.Name;
  });
  if (chosen.empty()) return false;
  Deliver([chosen] {
    // The program enables its items first, as before a menu opens.
    Runtime::HostMenusAboutToShow();
    MenuItem* menuBar = TheMenuBar();
    if (!menuBar) return;
    Ref<MenuItem> item = menuBar->Child(chosen);
    if (item && item->Enabled) Runtime::HostChooseMenu(chosen);
  });
  return true;
}

}  // namespace qb
