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
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// Whether the session has a StatusNotifier host to show icons, as the
// watcher last said. It is asked without waiting on it (but for a moment
// the first time), so a watcher that hangs cannot hold the program: until
// it answers, the answer is `Waiting`.
class StatusNotifierWatch : public QObject {
  Q_OBJECT
 public:
  enum class Answer { Waiting, NoHost, Host };
  // Starts asking the watcher on `bus`.
  explicit StatusNotifierWatch(QDBusConnection bus, QObject* parent = nullptr);
  // The one for the session bus, asking from its first use.
  static StatusNotifierWatch& Session();
  Answer Current() const { return answer_; }

 public slots:
  // Asks again, unless a question is still out.
  void Ask();

 signals:
  void Changed();

 private:
  void Take(const QDBusMessage& reply);
  void Set(Answer answer);

  QDBusConnection bus_;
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
    // The tray left the bus or would not show the item (which stays for the next).
    std::function<void()> hostGone;
    std::function<void()> lost;  // the item's bus connection closed: it is gone for good
  };
  explicit StatusNotifierItem(Callbacks callbacks);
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
  void Unregistered(const QString& entry);

 private:
  friend class StatusNotifierItemAdaptor;
  friend class DBusMenuAdaptor;
  void Register();
  void CheckConnection();
  // The menu as items numbered from 1 in the order shown; 0 is the root.
  void RefreshMenu();
  QAction* ActionOf(int id) const;

  Callbacks callbacks_;
  QDBusConnection connection_;
  QObject menuObject_;
  QTimer* connectionCheck_ = nullptr;
  bool registered_ = false;
  QIcon icon_;
  QString toolTip_;
  std::vector<QPointer<QAction>> actions_;  // by id - 1
  unsigned revision_ = 1;
};
