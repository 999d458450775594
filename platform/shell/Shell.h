#pragma once
// Our stand-in for the shell's notification-area call and the cursor
// position query. The record keeps the first, 88-byte layout of the
// platform, 32-bit fields throughout, so it can be copied and compared
// byte for byte.
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/shell/Messages.h"

class QMenu;
class StatusNotifierItem;

using DWORD = std::uint32_t;
using HICON = std::uint32_t;

// What an icon handle stands for (platform/shell/Handles.h).
class TIconImage {
 public:
  virtual ~TIconImage() = default;
  virtual QIcon ToQIcon() const = 0;
};

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;
// Sent as the mouse message of an icon's callback when the notification area
// has gone and the icon with it (a panel that crashed or was ended). The
// record stays: where a notification area comes back, the icon shows there
// again. Ours, not a Windows code.
inline constexpr UINT NIN_ICONLOST = WM_USER + 0x100;
// Sent (not posted) during NIM_ADD when the desktop has not said yet where
// icons go: the icon is taken but not shown. NIN_ICONSHOWN is sent as it
// shows; NIN_ICONLOST posted if there is nowhere. Ours too.
inline constexpr UINT NIN_ICONWAITING = WM_USER + 0x101;
inline constexpr UINT NIN_ICONSHOWN = WM_USER + 0x102;

struct NOTIFYICONDATAA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  char szTip[64];  // NUL-terminated ANSI text
};
static_assert(sizeof(NOTIFYICONDATAA) == 88);
static_assert(offsetof(NOTIFYICONDATAA, cbSize) == 0);
static_assert(offsetof(NOTIFYICONDATAA, hWnd) == 4);
static_assert(offsetof(NOTIFYICONDATAA, uID) == 8);
static_assert(offsetof(NOTIFYICONDATAA, uFlags) == 12);
static_assert(offsetof(NOTIFYICONDATAA, uCallbackMessage) == 16);
static_assert(offsetof(NOTIFYICONDATAA, hIcon) == 20);
static_assert(offsetof(NOTIFYICONDATAA, szTip) == 24);

// Whatever answers the notification-area call. Nonzero for success.
class TShell {
 public:
  virtual ~TShell() = default;
  virtual BOOL NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) = 0;
};

// Puts `shell` in charge of Shell_NotifyIconA; nullptr brings back the
// default shell. The caller keeps ownership.
void SetShell(TShell* shell);
TShell& DefaultShell();

// FALSE for a null record; otherwise the current shell's answer.
BOOL Shell_NotifyIconA(DWORD dwMessage, const NOTIFYICONDATAA* lpData);

// The notification area of the desktop. One icon per (hWnd, uID). The mouse
// on an icon comes back as uCallbackMessage posted to hWnd, wParam = uID,
// lParam = the mouse message.
//
// Which kind of area the desktop has is decided here, never by the toolkit:
// where the session bus has a StatusNotifier host (Xfce's status tray, KDE
// Plasma, swaybar, the GNOME extensions), the icon is a StatusNotifier item of
// our own; else, where the X display has a notification area that embeds
// icons (TXEmbedIcon), the icon is a small window of ours it embeds. On such a
// window a click is a press and a release over the icon, as on any button. On
// a host, a left click is a left button release; the host's menu gesture is a
// right button release, handled at once with the cursor where the host says it
// was clicked. A host that shows the item's menu itself gets the popup menu
// the program opens on that release, handed over instead of shown
// (HandPopupToShell).
//
// The watcher on the bus is given a few seconds at most to say whether it has
// a host (StatusNotifierWatch); meanwhile a new icon waits (its window is told
// so as it is added, NIN_ICONWAITING), and then shows where the desktop has an
// area (NIN_ICONSHOWN), or its window is told its notification area went away. A watcher that
// does not take the item in time gets no more of them: the icon goes to the X
// notification area, if there is one, or is lost the same way.
class TXEmbedIcon;

class TQtShell : public TShell {
 public:
  // `available` tells whether the desktop has an X notification area,
  // `statusNotifier` whether it has a StatusNotifier host, `waiting` whether
  // the desktop has not said yet. Left out, they are what the session says
  // (the X display and StatusNotifierWatch), and a change of it is a Recheck.
  // While icons are shown, the area is asked every `areaPoll` whether it is
  // still there.
  explicit TQtShell(std::function<bool()> available = {}, std::function<bool()> statusNotifier = {},
                    std::function<bool()> waiting = {},
                    std::chrono::milliseconds areaPoll = std::chrono::milliseconds(500));
  ~TQtShell() override;
  TQtShell(const TQtShell&) = delete;
  TQtShell& operator=(const TQtShell&) = delete;

  BOOL NotifyIcon(DWORD message, const NOTIFYICONDATAA& data) override;

  // The X notification area's icon shown for a key, or nullptr.
  TXEmbedIcon* Find(HWND window, UINT id) const;
  // The icons waiting for a notification area are shown where there is one
  // now; where the desktop has said it has none, their windows are told once.
  void Recheck();

 private:
  using Key = std::pair<HWND, UINT>;
  struct Entry {
    QPointer<TXEmbedIcon> icon;
    QPointer<StatusNotifierItem> item;  // instead of the icon, on a StatusNotifier desktop
    UINT callbackMessage = 0;
    bool notify = false;       // NIF_MESSAGE given
    bool lost = false;         // its notification area went away
    bool waiting = false;      // neither icon nor item yet: no notification area known
    bool toldLost = false;     // waiting, and its window told there is no area
    bool noItem = false;       // the watcher would not take its item
    NOTIFYICONDATAA record{};  // the icon and tip as last given
  };
  void Post(const Key& key, UINT mouseMessage);
  Entry* Lookup(const Key& key);
  void Apply(Entry& entry, const NOTIFYICONDATAA& data);
  bool AddItem(const Key& key, Entry& entry);
  void AddIcon(const Key& key, Entry& entry);
  enum class Area { None, Waiting, Icon, Item };
  // Starts asking the session's watcher and follows its answers.
  void StartWatching();
  Area AreaNow(const Entry* entry = nullptr);
  // Shows a waiting icon where the notification area is now; false if none.
  bool Show(const Key& key, Entry& entry);
  // The program's answer to a right button release on the icon, now, with
  // the cursor at `at`; the popup menu it opened, taken, when `take`.
  QMenu* RightClickNow(const Key& key, QPoint at, bool take);

  // Watches, while there are icons, for the notification area going away.
  void WatchArea();
  void CheckArea();

  std::function<bool()> available_, statusNotifier_, waiting_;
  bool session_ = false;  // asks the session (StatusNotifierWatch)
  QMetaObject::Connection rechecks_;
  std::chrono::milliseconds areaPoll_;
  std::map<Key, Entry> entries_;
  QPointer<QTimer> areaTimer_;
};

struct POINT {
  std::int32_t x;
  std::int32_t y;
};

// The cursor's position in screen coordinates. FALSE for a null point.
BOOL GetCursorPos(POINT* point);
// While set, GetCursorPos answers this position instead of the real one.
void SetCursorPosOverride(std::optional<POINT> position);

// Called by a popup menu about to open: true when the shell took it to
// publish (a StatusNotifier host is asking for the icon's menu), in which
// case it is not to be shown.
bool HandPopupToShell(QMenu* menu);
