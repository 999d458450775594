#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QCursor>
#include <algorithm>
#include <cstring>

#include "platform/shell/Handles.h"

namespace {
TShell* g_shell = nullptr;
std::optional<POINT> g_cursorOverride;

QIcon IconOf(HICON handle) {
  const TIconImage* icon = FindHandle<TIconImage>(handle);
  return icon ? icon->ToQIcon() : QIcon();
}

QString TipOf(const NOTIFYICONDATAA& data) {
  // A record from elsewhere need not end its tip with a NUL.
  return QString::fromLatin1(data.szTip, static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip)));
}
}  // namespace

void SetShell(TShell* shell) { g_shell = shell; }

TShell& DefaultShell() {
  static TQtShell shell;
  return shell;
}

BOOL Shell_NotifyIconA(DWORD dwMessage, const NOTIFYICONDATAA* lpData) {
  if (!lpData) return FALSE;
  TShell& shell = g_shell ? *g_shell : DefaultShell();
  return shell.NotifyIcon(dwMessage, *lpData) ? TRUE : FALSE;
}

// ------------------------------------------------------------------ TQtShell

TQtShell::TQtShell(std::function<bool()> available) : available_(std::move(available)) {
  if (!available_) available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

TQtShell::~TQtShell() {
  for (auto& [key, entry] : entries_) delete entry.icon.data();
}

TQtShell::Entry* TQtShell::Lookup(const Key& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // The application object takes its icons with it when it goes.
  if (!it->second.icon) {
    entries_.erase(it);
    return nullptr;
  }
  return &it->second;
}

QSystemTrayIcon* TQtShell::Find(HWND window, UINT id) const {
  auto it = entries_.find({window, id});
  return it == entries_.end() ? nullptr : it->second.icon.data();
}

void TQtShell::Apply(Entry& entry, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) {
    entry.notify = true;
    entry.callbackMessage = data.uCallbackMessage;
  }
  if (data.uFlags & NIF_ICON) entry.icon->setIcon(IconOf(data.hIcon));
  if (data.uFlags & NIF_TIP) entry.icon->setToolTip(TipOf(data));
}

BOOL TQtShell::NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) {
  const Key key{data.hWnd, data.uID};
  switch (message) {
    case NIM_ADD: {
      if (!QCoreApplication::instance() || !available_() || Lookup(key)) return FALSE;
      Entry& entry = entries_[key];
      entry.icon = new QSystemTrayIcon(QCoreApplication::instance());
      // No context menu here: the program opens its own on the right button.
      QObject::connect(entry.icon, &QSystemTrayIcon::activated, entry.icon,
                       [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
      Apply(entry, data);
      entry.icon->show();
      WatchReleases(key, entry);
      return TRUE;
    }
    case NIM_MODIFY: {
      Entry* entry = Lookup(key);
      if (!entry) return FALSE;
      Apply(*entry, data);
      return TRUE;
    }
    case NIM_DELETE: {
      Entry* entry = Lookup(key);
      if (!entry) return FALSE;
      QSystemTrayIcon* icon = entry->icon;
      entries_.erase(key);
      icon->hide();
      // Possibly inside the icon's own signal: let Qt finish with it first.
      icon->deleteLater();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

namespace {
// Turns button releases (and the double-click) on an icon's window into
// the shell's mouse messages.
class ReleaseWatcher : public QObject {
 public:
  ReleaseWatcher(QObject* parent, std::function<void(UINT)> post) : QObject(parent), post_(std::move(post)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      if (button == Qt::LeftButton) post_(WM_LBUTTONUP);
      if (button == Qt::RightButton) post_(WM_RBUTTONUP);
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      post_(WM_LBUTTONDBLCLK);
    }
    return false;
  }

 private:
  std::function<void(UINT)> post_;
};
}  // namespace

// On an X11 notification area the icon is a window of Qt's own that
// reports clicks on the press; its releases are watched here instead.
void TQtShell::WatchReleases(const Key& key, Entry& entry) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") != 0) continue;
    const bool taken = std::any_of(entries_.begin(), entries_.end(), [widget](const auto& e) {
      return e.second.releaseWatcher && e.second.releaseWatcher->parent() == widget;
    });
    if (taken) continue;
    auto* watcher = new ReleaseWatcher(widget, [this, key](UINT m) { Post(key, m); });
    widget->installEventFilter(watcher);
    entry.releaseWatcher = watcher;
    return;
  }
}

void TQtShell::Post(const Key& key, UINT mouseMessage) {
  Entry* entry = Lookup(key);
  if (!entry || !entry->notify) return;
  PostMessage(key.first, entry->callbackMessage, key.second, static_cast<LPARAM>(mouseMessage));
}

void TQtShell::Activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
  Entry* entry = Lookup(key);
  if (!entry || entry->releaseWatcher) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:  // a whole left click
      Post(key, WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::DoubleClick:  // the second click: the double-click, then its release
      Post(key, WM_LBUTTONDBLCLK);
      Post(key, WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::Context:
      Post(key, WM_RBUTTONUP);
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ cursor

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  if (g_cursorOverride) {
    *point = *g_cursorOverride;
  } else {
    const QPoint pos = QCursor::pos();
    *point = POINT{pos.x(), pos.y()};
  }
  return TRUE;
}

void SetCursorPosOverride(std::optional<POINT> position) { g_cursorOverride = position; }
