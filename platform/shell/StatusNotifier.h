#pragma once
// A notification-area icon for desktops whose tray is a StatusNotifier host
// on the session bus (Xfce's status tray, KDE Plasma, swaybar, the GNOME
// extensions) rather than a window that embeds icons.
//
// The host shows the icon and reports clicks with the place it was clicked;
// its menu gesture either opens the menu published beside the item (over
// DBusMenu) or asks the item to open one itself at a given place. Both come
// to the owner as calls; the published menu is the one the owner hands in
// when asked for it.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Who owns the watcher's name on a bus, followed as it changes: the one peer
// whose signals speak for the watcher. Asked of the bus without waiting on it;
// empty until it answers, and while no one owns the name.
class StatusNotifierWatcherOwner : public QObject {
  Q_OBJECT
 public:
  StatusNotifierWatcherOwner(QDBusConnection bus, std::chrono::milliseconds bound, QObject* parent);
  const QString& Current() const { return owner_; }
  // Whether a message came from the watcher that owns the name now.
  bool Sent(const QDBusMessage& message) const;

 signals:
  // `moved` when the name changed hands, rather than its owner first learnt.
  void Changed(bool moved);

 private:
  void Set(const QString& owner, bool moved);
  QString owner_;
  unsigned changes_ = 0;  // an answer asked for before a change is stale
};

// Whether the session has a StatusNotifier host to show icons, as the
// watcher last said. It is asked without waiting on it, and given `bound` to
// answer: until then the answer is `Waiting`; a watcher that has not answered
// by then, or that would not take an item (Distrust), has no host for us
// until it says so anew or another takes its name.
class StatusNotifierWatch : public QObject {
  Q_OBJECT
 public:
  enum class Answer { Waiting, NoHost, Host };
  static constexpr std::chrono::milliseconds kBound{3000};
  // Starts asking the watcher on `bus`.
  explicit StatusNotifierWatch(QDBusConnection bus, std::chrono::milliseconds bound = kBound,
                               QObject* parent = nullptr);
  // The one for the session bus, asking from its first use.
  static StatusNotifierWatch& Session();
  // No host where the bus itself is gone.
  Answer Current() const { return bus_.isConnected() ? answer_ : Answer::NoHost; }
  // The watcher that owns the name now would not take an item: no host, until
  // the name has another owner.
  void Distrust();

 public slots:
  // Asks again, unless a question is still out.
  void Ask();

 signals:
  void Changed();

 private slots:
  void HostRegistered(const QDBusMessage& signal);

 private:
  void Take(const QDBusMessage& reply);
  void Set(Answer answer);

  QDBusConnection bus_;
  std::chrono::milliseconds bound_;
  StatusNotifierWatcherOwner* owner_ = nullptr;
  QString distrusted_;  // the owner that would not take an item
  Answer answer_ = Answer::Waiting;
  bool asking_ = false;
  unsigned question_ = 0;  // the latest; older answers are stale
};

class StatusNotifierItem : public QObject {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void(QPoint)> activate;     // a left click at a place on the screen
    std::function<void(QPoint)> contextMenu;  // open the menu at this place
    // The menu to publish, when the host is about to show it; null for none.
    std::function<QMenu*()> menu;
    // The tray left the bus or dropped the item (which stays for the next).
    std::function<void()> hostGone;
    // The watcher refused the item, or did not take it within the bound.
    std::function<void()> refused;
    std::function<void()> lost;  // the item's bus connection closed: it is gone for good
  };
  explicit StatusNotifierItem(Callbacks callbacks, std::chrono::milliseconds bound = StatusNotifierWatch::kBound);
  ~StatusNotifierItem() override;

  // False when the item could not be put on the bus.
  bool Registered() const { return registered_; }
  void SetIcon(const QIcon& icon);
  void SetToolTip(const QString& tip);

  // What the host reads, through the adaptors.
  const QIcon& Icon() const { return icon_; }
  const QString& ToolTip() const { return toolTip_; }
  QString UniqueName() const { return connection_.baseService(); }

 signals:
  void NewIcon();
  void NewToolTip();

 private slots:
  void Unregistered(const QString& entry, const QDBusMessage& signal);

 private:
  friend class StatusNotifierItemAdaptor;
  friend class DBusMenuAdaptor;
  void Register();
  void CheckConnection();
  // The menu as items numbered from 1 in the order shown; 0 is the root.
  void RefreshMenu();
  QAction* ActionOf(int id) const;

  Callbacks callbacks_;
  std::chrono::milliseconds bound_;
  QDBusConnection connection_;
  StatusNotifierWatcherOwner* watcher_ = nullptr;
  QObject menuObject_;
  QTimer* connectionCheck_ = nullptr;
  bool registered_ = false;
  QIcon icon_;
  QString toolTip_;
  std::vector<QPointer<QAction>> actions_;  // by id - 1
  unsigned revision_ = 1;
};
