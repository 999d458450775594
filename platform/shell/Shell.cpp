/*
 * Turns notification-area calls into real icons on the desktop and sends what the user does with
 * them back to the owning window as messages. A call goes to the shell set by SetShell, or to a
 * default one. TQtShell keeps an entry for each window and id, asks AreaNow which kind of area
 * there is, and has Show create a bus item or an embedded X icon from the stored record. An entry
 * with no place yet stays marked as waiting until Recheck can show it. Clicks come back through
 * Post, queued, or through RightClickNow, which runs the window's handler before it returns.
 */
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/shell/Handles.h"
#include "platform/shell/StatusNotifier.h"
#include "platform/shell/XEmbedTray.h"

namespace {
TShell* g_shell = nullptr;
std::optional<POINT> g_cursorOverride;
// Where a popup menu the program opens goes while a host asks for the menu.
QMenu** g_menuTaker = nullptr;

// A handle that FindHandle does not know gives an empty icon.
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

TQtShell::TQtShell(std::function<bool()> available, std::function<bool()> statusNotifier, std::function<bool()> waiting,
                   std::chrono::milliseconds areaPoll)
    : available_(std::move(available)),
      statusNotifier_(std::move(statusNotifier)),
      waiting_(std::move(waiting)),
      areaPoll_(areaPoll) {
  // Read before the defaults below are filled in, since afterwards none of the three is empty.
  // Passing even one function keeps this shell from following the session's watch.
  session_ = !available_ && !statusNotifier_ && !waiting_;
  // Asked of the X server alone: the answer is there at once.
  if (!available_) available_ = [] { return XEmbedTrayOwner() != 0; };
  if (!statusNotifier_)
    statusNotifier_ = [] { return StatusNotifierWatch::Session().Current() == StatusNotifierWatch::Answer::Host; };
  if (!waiting_) {
    waiting_ = [session = session_] {
      return session && StatusNotifierWatch::Session().Current() == StatusNotifierWatch::Answer::Waiting;
    };
  }
}

TQtShell::~TQtShell() {
  // The connection's context object is the watch, not this shell, so it would otherwise outlast
  // the shell and call Recheck on a destroyed object.
  QObject::disconnect(rechecks_);
  delete areaTimer_.data();
  for (auto& [key, entry] : entries_) {
    delete entry.icon.data();
    delete entry.item.data();
  }
}

// Finds the live entry for a key and drops one with neither icon nor item that is not waiting, so
// the same key can be added again. The pointer stays good until that entry is erased.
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

TXEmbedIcon* TQtShell::Find(HWND window, UINT id) const {
  auto it = entries_.find({window, id});
  return it == entries_.end() ? nullptr : it->second.icon.data();
}

// Merges a record into the entry: fields whose flag is not set keep their earlier value. Whatever
// is shown already is updated at once.
void TQtShell::Apply(Entry& entry, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) {
    entry.notify = true;
    entry.callbackMessage = data.uCallbackMessage;
  }
  // Kept for an icon shown later.
  if (data.uFlags & NIF_ICON) entry.record.hIcon = data.hIcon;
  if (data.uFlags & NIF_TIP) std::memcpy(entry.record.szTip, data.szTip, sizeof data.szTip);
  // Flags add up over calls: an icon given first (2) and a tip later (4) make 6, so Show replays
  // both. NIF_MESSAGE stays out, because the stored record's callback number is never filled in
  // and a replay would put 0 over the real one.
  entry.record.uFlags |= data.uFlags & (NIF_ICON | NIF_TIP);
  if (entry.item) {
    if (data.uFlags & NIF_ICON) entry.item->SetIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) entry.item->SetToolTip(TipOf(data));
  } else if (entry.icon) {
    if (data.uFlags & NIF_ICON) entry.icon->SetIcon(IconOf(data.hIcon));
    if (data.uFlags & NIF_TIP) entry.icon->setToolTip(TipOf(data));
  }
}

// The order decides: a StatusNotifier host wins, an undecided desktop comes next, and the X area
// is asked last. So an X area is not used while the answer is still open.
TQtShell::Area TQtShell::AreaNow(const Entry* entry) {
  if (session_ && !rechecks_) StartWatching();
  if (!(entry && entry->noItem) && statusNotifier_()) return Area::Item;
  if (waiting_()) return Area::Waiting;
  return available_() ? Area::Icon : Area::None;
}

void TQtShell::StartWatching() {
  StatusNotifierWatch& watch = StatusNotifierWatch::Session();
  rechecks_ = QObject::connect(&watch, &StatusNotifierWatch::Changed, &watch, [this] { Recheck(); });
}

bool TQtShell::Show(const Key& key, Entry& entry) {
  switch (AreaNow(&entry)) {
    case Area::Item:
      if (!AddItem(key, entry)) return false;
      break;
    case Area::Icon: AddIcon(key, entry); break;
    default: return false;
  }
  entry.waiting = false;
  entry.toldLost = false;
  // Now that the icon or item exists, the same record is applied again to give it its picture and
  // tip.
  Apply(entry, entry.record);
  return true;
}

// Keys are collected first and the windows told after the loop, because a sent message runs the
// window's own code, which may add or delete icons and so change the map being walked.
void TQtShell::Recheck() {
  std::vector<Key> told, shown;
  for (auto& [key, entry] : entries_) {
    if (!entry.waiting || entry.icon || entry.item || AreaNow(&entry) == Area::Waiting) continue;
    if (Show(key, entry)) {
      shown.push_back(key);
      continue;
    }
    if (entry.toldLost) continue;
    entry.toldLost = true;
    told.push_back(key);
  }
  // Sent, as the answer to an add is: the window leaves the task bar as its
  // icon shows, not a moment after.
  for (const Key& key : shown) {
    // Looked up afresh, as the handler of an earlier message may have deleted this icon.
    const Entry* entry = Lookup(key);
    if (entry && entry->notify)
      SendMessage(key.first, entry->callbackMessage, key.second, static_cast<LPARAM>(NIN_ICONSHOWN));
  }
  for (const Key& key : told) Post(key, NIN_ICONLOST);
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
    if (!area) {
      // The flag makes one loss one message, however many polls find the area still gone.
      if (!entry.lost) lost.push_back(key);
      entry.lost = true;
      continue;
    }
    // An area there (again): the icon goes into it, if it is not in it already.
    if (entry.lost || !entry.icon->InTray()) entry.icon->Dock();
    entry.lost = false;
  }
  for (const Key& key : lost) Post(key, NIN_ICONLOST);
  // With no X icon left the polling ends. This may run inside the timer's own timeout, hence
  // deleteLater; clearing the pointer at once lets WatchArea start a new timer.
  if (!any && areaTimer_) {
    areaTimer_->deleteLater();
    areaTimer_ = nullptr;
  }
}

// The callbacks hold the key, not the entry, so one that arrives after the entry was deleted finds
// nothing and does nothing.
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
    // The loss was posted just above, so Recheck must not report it a second time.
    lostEntry->toldLost = true;
  };
  // The watcher would not take the item: no more items for it; the icon goes
  // where else it can, or its window is told it has no area.
  callbacks.refused = [this, key] {
    Entry* refusedEntry = Lookup(key);
    if (!refusedEntry || !refusedEntry->item) return;
    if (session_) StatusNotifierWatch::Session().Distrust();
    refusedEntry->item->deleteLater();
    refusedEntry->item = nullptr;
    refusedEntry->waiting = true;
    // Makes AreaNow pass over the host for this entry even if one is still reported; without it,
    // Recheck would offer the watcher another item.
    refusedEntry->noItem = true;
    Recheck();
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
  // The application owns the item; when it goes, the entry's QPointer turns null and Lookup drops
  // the entry.
  item->setParent(QCoreApplication::instance());
  entry.item = item;
  return true;
}

void TQtShell::AddIcon(const Key& key, Entry& entry) {
  entry.icon = new TXEmbedIcon;
  WatchArea();
  QObject::connect(entry.icon, &TXEmbedIcon::Released, entry.icon, [this, key](Qt::MouseButton button) {
    if (button == Qt::LeftButton) Post(key, WM_LBUTTONUP);
    if (button == Qt::RightButton) Post(key, WM_RBUTTONUP);
  });
  QObject::connect(entry.icon, &TXEmbedIcon::DoubleClicked, entry.icon, [this, key] { Post(key, WM_LBUTTONDBLCLK); });
  // Into a new area at once, not at the next look.
  QObject::connect(entry.icon, &TXEmbedIcon::NewArea, entry.icon, [this] { CheckArea(); });
  entry.icon->Dock();
}

// The message is sent, not posted, so the menu and cursor overrides hold just while the window's
// handler runs. Both are put back to their earlier values, not cleared, so a nested call leaves
// the outer one intact. After the send only locals are used, since the handler may have deleted
// the entry.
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
      // A key already in use is refused; changes to it go through NIM_MODIFY.
      if (!QCoreApplication::instance() || Lookup(key)) return FALSE;
      const Area area = AreaNow();
      if (area == Area::None) return FALSE;
      Entry& entry = entries_[key];
      // Set before anything is shown: an entry with neither icon nor item would be dropped by the
      // next Lookup.
      entry.waiting = true;
      Apply(entry, data);
      // Not known yet: the icon shows once the desktop has said (the watch
      // gives the watcher a few seconds at most), or its window is told then.
      if (area == Area::Waiting) {
        // The window's handler runs inside this call and may delete the icon, so the entry is not
        // touched afterwards.
        if (entry.notify)
          SendMessage(key.first, entry.callbackMessage, key.second, static_cast<LPARAM>(NIN_ICONWAITING));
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
      TXEmbedIcon* icon = entry->icon;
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

// Queues a message for the icon's window, so its handler does not run inside the icon's signal or
// the bus callback. An entry never given NIF_MESSAGE stays silent.
void TQtShell::Post(const Key& key, UINT mouseMessage) {
  Entry* entry = Lookup(key);
  if (!entry || !entry->notify) return;
  PostMessage(key.first, entry->callbackMessage, key.second, static_cast<LPARAM>(mouseMessage));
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

// Takes a menu only while RightClickNow is collecting one for a host; at other times the caller
// shows it as usual. If several open during one release, the last is kept.
bool HandPopupToShell(QMenu* menu) {
  if (!g_menuTaker || !menu) return false;
  *g_menuTaker = menu;
  return true;
}
