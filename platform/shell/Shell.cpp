#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/shell/Handles.h"
#include "platform/shell/StatusNotifier.h"
#include "platform/shell/ToolkitTray.h"

namespace {
TShell* g_shell = nullptr;
std::optional<POINT> g_cursorOverride;
// Where a popup menu the program opens goes while a host asks for the menu.
QMenu** g_menuTaker = nullptr;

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

// Sees the mouse on every window of the program before the window does.
class TQtShell::MouseWatcher : public QObject {
 public:
  explicit MouseWatcher(TQtShell* shell) : shell_(shell) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (auto* widget = qobject_cast<QWidget*>(target); widget && widget->isWindow())
          shell_->MouseOnWindow(widget, event);
        break;
      default: break;
    }
    return false;
  }

 private:
  TQtShell* shell_;
};

TQtShell::TQtShell(std::function<bool()> available, std::function<bool()> statusNotifier, std::function<bool()> waiting,
                   std::chrono::milliseconds areaPoll)
    : available_(std::move(available)),
      statusNotifier_(std::move(statusNotifier)),
      waiting_(std::move(waiting)),
      areaPoll_(areaPoll) {
  session_ = !available_ && !statusNotifier_ && !waiting_;
  // The toolkit's tray is asked only once it is known to embed its icons:
  // then its answer comes from the X server, never from the session bus.
  if (!available_) {
    available_ = [] {
      return ToolkitTray::Session().Current() == ToolkitTray::Answer::Embedded &&
             QSystemTrayIcon::isSystemTrayAvailable();
    };
  }
  if (!statusNotifier_)
    statusNotifier_ = [] { return StatusNotifierWatch::Session().Current() == StatusNotifierWatch::Answer::Host; };
  // With no host to show our item, an icon waits for the toolkit to decide;
  // one that took the bus is never used (each of its icons would ask the
  // watcher again, waiting on it): the icon waits for a host instead.
  if (!waiting_) {
    waiting_ = [session = session_] {
      return session && (StatusNotifierWatch::Session().Current() == StatusNotifierWatch::Answer::Waiting ||
                         ToolkitTray::Session().Current() != ToolkitTray::Answer::Embedded);
    };
  }
}

TQtShell::~TQtShell() {
  QObject::disconnect(rechecks_);
  QObject::disconnect(toolkitRechecks_);
  delete areaTimer_.data();
  if (watcher_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(watcher_);
  delete watcher_;
  for (auto& [key, entry] : entries_) {
    delete entry.icon.data();
    delete entry.item.data();
  }
}

TQtShell::Entry* TQtShell::Lookup(const Key& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  // The application object takes its icons with it when it goes.
  if (!it->second.icon && !it->second.item && !it->second.waiting) {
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
  // Kept for an icon shown later.
  if (data.uFlags & NIF_ICON) entry.record.hIcon = data.hIcon;
  if (data.uFlags & NIF_TIP) std::memcpy(entry.record.szTip, data.szTip, sizeof data.szTip);
  entry.record.uFlags |= data.uFlags & (NIF_ICON | NIF_TIP);
  if (entry.item) {
    if (data.uFlags & NIF_ICON) entry.item->SetIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) entry.item->SetToolTip(TipOf(data));
  } else if (entry.icon) {
    if (data.uFlags & NIF_ICON) entry.icon->setIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) entry.icon->setToolTip(TipOf(data));
  }
}

TQtShell::Area TQtShell::AreaNow() {
  if (session_ && !rechecks_) StartWatching();
  if (statusNotifier_()) return Area::Item;
  if (waiting_()) return Area::Waiting;
  return available_() ? Area::Icon : Area::None;
}

void TQtShell::StartWatching() {
  // The toolkit decides beside the watcher's first question, and is given
  // the same moment, so the first minimize on a working desktop docks at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  ToolkitTray& toolkit = ToolkitTray::Session();
  StatusNotifierWatch& watch = StatusNotifierWatch::Session();
  toolkit.WaitUntil(deadline);
  rechecks_ = QObject::connect(&watch, &StatusNotifierWatch::Changed, &watch, [this] { Recheck(); });
  toolkitRechecks_ = QObject::connect(&toolkit, &ToolkitTray::Changed, &toolkit, [this] { Recheck(); });
}

bool TQtShell::Show(const Key& key, Entry& entry) {
  switch (AreaNow()) {
    case Area::Item:
      if (!AddItem(key, entry)) return false;
      break;
    case Area::Icon: AddIcon(key, entry); break;
    default: return false;
  }
  entry.waiting = false;
  Apply(entry, entry.record);
  if (entry.icon) entry.icon->show();
  return true;
}

void TQtShell::Recheck() {
  for (auto& [key, entry] : entries_)
    if (entry.waiting && !entry.icon && !entry.item) Show(key, entry);
}

void TQtShell::WatchArea() {
  if (areaTimer_) return;
  areaTimer_ = new QTimer(QCoreApplication::instance());
  areaTimer_->setInterval(areaPoll_);
  QObject::connect(areaTimer_, &QTimer::timeout, areaTimer_, [this] { CheckArea(); });
  areaTimer_->start();
}

void TQtShell::CheckArea() {
  std::vector<Key> lost;
  bool any = false;
  const bool area = available_();
  for (auto& [key, entry] : entries_) {
    if (!entry.icon) continue;
    any = true;
    if (!area && !entry.lost) lost.push_back(key);
    entry.lost = !area;
  }
  for (const Key& key : lost) Post(key, NIN_ICONLOST);
  if (!any && areaTimer_) {
    areaTimer_->deleteLater();
    areaTimer_ = nullptr;
  }
}

bool TQtShell::AddItem(const Key& key, Entry& entry) {
  StatusNotifierItem::Callbacks callbacks;
  callbacks.activate = [this, key](QPoint) { Post(key, WM_LBUTTONUP); };
  callbacks.contextMenu = [this, key](QPoint at) { RightClickNow(key, at, false); };
  callbacks.hostGone = [this, key] { Post(key, NIN_ICONLOST); };
  // Off the bus for good: the icon waits for a notification area again.
  callbacks.lost = [this, key] {
    Entry* lostEntry = Lookup(key);
    if (!lostEntry) return;
    Post(key, NIN_ICONLOST);
    if (lostEntry->item) lostEntry->item->deleteLater();
    lostEntry->item = nullptr;
    lostEntry->waiting = true;
  };
  callbacks.menu = [this, key] {
    POINT at{};
    GetCursorPos(&at);
    return RightClickNow(key, QPoint(at.x, at.y), true);
  };
  auto* item = new StatusNotifierItem(std::move(callbacks));
  if (!item->Registered()) {
    delete item;
    return false;
  }
  item->setParent(QCoreApplication::instance());
  entry.item = item;
  return true;
}

void TQtShell::AddIcon(const Key& key, Entry& entry) {
  entry.icon = new QSystemTrayIcon(QCoreApplication::instance());
  WatchArea();
  // No context menu here: the program opens its own on the right button.
  QObject::connect(entry.icon, &QSystemTrayIcon::activated, entry.icon,
                   [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
}

QMenu* TQtShell::RightClickNow(const Key& key, QPoint at, bool take) {
  Entry* entry = Lookup(key);
  if (!entry || !entry->notify) return nullptr;
  QMenu* taken = nullptr;
  QMenu** takerBefore = g_menuTaker;
  const std::optional<POINT> cursorBefore = g_cursorOverride;
  if (take) g_menuTaker = &taken;
  g_cursorOverride = POINT{at.x(), at.y()};
  SendMessage(key.first, entry->callbackMessage, key.second, static_cast<LPARAM>(WM_RBUTTONUP));
  g_cursorOverride = cursorBefore;
  g_menuTaker = takerBefore;
  return taken;
}

BOOL TQtShell::NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) {
  const Key key{data.hWnd, data.uID};
  switch (message) {
    case NIM_ADD: {
      if (!QCoreApplication::instance() || Lookup(key)) return FALSE;
      const Area area = AreaNow();
      if (area == Area::None) return FALSE;
      if (!watcher_) {
        watcher_ = new MouseWatcher(this);
        QCoreApplication::instance()->installEventFilter(watcher_);
      }
      Entry& entry = entries_[key];
      entry.waiting = true;
      Apply(entry, data);
      // Not known yet: as an icon whose notification area went away, until
      // one is. Told before this call returns, so the program keeps its
      // window in the task bar: taken away and iconified again at once, a
      // window manager may map it back, the program restored.
      if (area == Area::Waiting) {
        if (entry.notify) SendMessage(key.first, entry.callbackMessage, key.second, static_cast<LPARAM>(NIN_ICONLOST));
        return TRUE;
      }
      if (!Show(key, entry)) {
        entries_.erase(key);
        return FALSE;
      }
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
      StatusNotifierItem* item = entry->item;
      entries_.erase(key);
      // Possibly inside the icon's own signal or call: let Qt finish with it first.
      if (icon) {
        icon->hide();
        icon->deleteLater();
      }
      if (item) item->deleteLater();
      return TRUE;
    }
    default: return FALSE;
  }
}

bool TQtShell::MouseOnWindow(QWidget* window, QEvent* event) {
  const QRect place(window->mapToGlobal(QPoint(0, 0)), window->size());
  for (auto& [key, entry] : entries_) {
    if (!entry.icon || !entry.icon->isVisible() || entry.icon->geometry() != place) continue;
    entry.seenWindow = true;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = mouse->button();
    const bool over = window->rect().contains(mouse->position().toPoint());
    const Key at = key;  // posting may change the table
    if (event->type() == QEvent::MouseButtonPress) {
      entry.pressed = button;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      entry.pressed = button;
      if (button == Qt::LeftButton) Post(at, WM_LBUTTONDBLCLK);
    } else {  // a release counts over the icon after a press on it, as on any button
      const bool click = over && entry.pressed == button;
      entry.pressed = Qt::NoButton;
      if (click && button == Qt::LeftButton) Post(at, WM_LBUTTONUP);
      if (click && button == Qt::RightButton) Post(at, WM_RBUTTONUP);
    }
    return true;
  }
  return false;
}

void TQtShell::Post(const Key& key, UINT mouseMessage) {
  Entry* entry = Lookup(key);
  if (!entry || !entry->notify) return;
  PostMessage(key.first, entry->callbackMessage, key.second, static_cast<LPARAM>(mouseMessage));
}

void TQtShell::Activated(const Key& key, QSystemTrayIcon::ActivationReason reason) {
  Entry* entry = Lookup(key);
  // The icon's own window was seen: its buttons are read there.
  if (!entry || entry->seenWindow) return;
  switch (reason) {
    case QSystemTrayIcon::Trigger:  // a whole left click
      Post(key, WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::DoubleClick:  // the second click: the double-click, then its release
      Post(key, WM_LBUTTONDBLCLK);
      Post(key, WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::Context: Post(key, WM_RBUTTONUP); break;
    default: break;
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

bool HandPopupToShell(QMenu* menu) {
  if (!g_menuTaker || !menu) return false;
  *g_menuTaker = menu;
  return true;
}
