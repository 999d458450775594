// The StatusNotifier item and its menu as a host (or any program of the
// user) calls them over the session bus: every call answered, and the
// answer no bigger than the menu. Run under dbus-run-session.
#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/shell/DBusMenuEvent.h"
#include "platform/shell/Shell.h"
#include "platform/shell/StatusNotifier.h"

using ::testing::ElementsAre;

namespace {

const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The tray menu: Roll, a line, a check item, Restore, Exit (ids 1 to 5).
class MenuCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMenuEventTypes();
    ASSERT_TRUE(host.isConnected()) << "no session bus: run under dbus-run-session";
    roll = menu.addAction("&Roll");
    menu.addSeparator();
    sound = menu.addAction("&Sound");
    sound->setCheckable(true);
    menu.addAction("&Restore");
    menu.addAction("E&xit");
    QObject::connect(roll, &QAction::triggered, [this] { ++rolls; });
    ASSERT_TRUE(item.Registered());
  }
  void TearDown() override { QDBusConnection::disconnectFromBus(host.name()); }

  // A call on the menu, answered within `wait` ms or an error.
  QDBusMessage Call(const QString& method, const QVariantList& args, int wait = 5000) {
    QDBusMessage call = QDBusMessage::createMethodCall(item.UniqueName(), "/MenuBar", kMenuInterface, method);
    call.setArguments(args);
    return host.call(call, QDBus::BlockWithGui, wait);
  }
  // The ids of a GetGroupProperties answer.
  static std::vector<int> Ids(const QDBusMessage& reply) {
    std::vector<int> ids;
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      int id = 0;
      QVariantMap properties;
      list.beginStructure();
      list >> id >> properties;
      list.endStructure();
      ids.push_back(id);
    }
    list.endArray();
    return ids;
  }
  static QVariant Ints(const std::vector<int>& ids) { return QVariant::fromValue(QList<int>(ids.begin(), ids.end())); }
  static std::vector<int> Repeated(int id, int times) { return std::vector<int>(times, id); }

  TApplication app{TPlatformFlavour::Win32};
  QMenu menu;
  QAction* roll = nullptr;
  QAction* sound = nullptr;
  int rolls = 0;
  int refreshes = 0;
  StatusNotifierItem item{{.activate = {},
                           .contextMenu = {},
                           .menu =
                               [this] {
                                 ++refreshes;
                                 return &menu;
                               },
                           .hostGone = {},
                           .refused = {},
                           .lost = {}}};
  QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "test-host");
};

// Each item once however often it is named, unknown ids left out, and a
// request out of all proportion refused whole (a million ids would make an
// answer larger than the bus takes).
TEST_F(MenuCalls, GroupPropertiesAnswerEachItemOnce) {
  ASSERT_EQ(Call("GetLayout", {0, -1, QStringList()}).type(), QDBusMessage::ReplyMessage);
  struct Case {
    const char* what;
    std::vector<int> ids;
    QStringList names;
    std::vector<int> answered;  // empty: refused
  };
  std::vector<int> many = Repeated(1, 4000);
  many.insert(many.end(), {3, 99, -5, 0, 3});
  const Case cases[] = {
      {"each id once, in the order first named", {3, 1, 3, 99, -5, 1}, {}, {3, 1}},
      {"an item named 4000 times", many, {"label"}, {1, 3}},
      {"a million ids", Repeated(1, 1000000), {}, {}},
      {"ten thousand property names", {1}, QStringList(10000, "label"), {}},
  };
  for (const Case& c : cases) {
    const QDBusMessage reply = Call("GetGroupProperties", {Ints(c.ids), c.names});
    if (c.answered.empty()) {
      EXPECT_EQ(reply.errorName(), "org.freedesktop.DBus.Error.LimitsExceeded") << c.what;
    } else {
      ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.what << ": " << reply.errorMessage().toStdString();
      EXPECT_EQ(Ids(reply), c.answered) << c.what;
    }
  }
  EXPECT_TRUE(item.Registered());
  EXPECT_EQ(Call("AboutToShow", {0}).type(), QDBusMessage::ReplyMessage) << "the item still answers";
}

// Every GetProperty is answered: the value, or an error for an id or a
// property the menu does not have.
TEST_F(MenuCalls, GetPropertyAnswersEveryCall) {
  ASSERT_EQ(Call("GetLayout", {0, -1, QStringList()}).type(), QDBusMessage::ReplyMessage);
  sound->setChecked(true);
  struct Case {
    int id;
    QString name;
    QVariant value;  // invalid: the error instead
    const char* error;
  };
  const Case cases[] = {
      {1, "label", QString("_Roll"), nullptr},
      {2, "type", QString("separator"), nullptr},
      {3, "toggle-state", 1, nullptr},
      {1, "nope", {}, "com.canonical.dbusmenu.UnknownProperty"},
      {1, "toggle-state", {}, "com.canonical.dbusmenu.UnknownProperty"},
      {1, "", {}, "com.canonical.dbusmenu.UnknownProperty"},
      {2, "label", {}, "com.canonical.dbusmenu.UnknownProperty"},
      {99, "label", {}, "com.canonical.dbusmenu.UnknownId"},
      {0, "label", {}, "com.canonical.dbusmenu.UnknownId"},
  };
  for (const Case& c : cases) {
    const QDBusMessage reply = Call("GetProperty", {c.id, c.name}, 2000);
    const std::string what = QStringLiteral("%1 %2").arg(c.id).arg(c.name).toStdString();
    if (c.error) {
      EXPECT_EQ(reply.errorName().toStdString(), c.error) << what;
    } else {
      ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << what << ": " << reply.errorName().toStdString();
      EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), c.value) << what;
    }
  }
}

// However often the root is named, the menu is refreshed once a call.
TEST_F(MenuCalls, AboutToShowGroupRefreshesOnce) {
  std::vector<int> ids = Repeated(0, 2000);
  const std::vector<int> unknown = Repeated(77, 2000);
  ids.insert(ids.end(), unknown.begin(), unknown.end());
  const QDBusMessage reply = Call("AboutToShowGroup", {Ints(ids)});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{0}) << "updates needed";
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(1)), QList<int>{77}) << "id errors, each once";

  EXPECT_EQ(Call("AboutToShowGroup", {Ints(Repeated(0, 100000))}).errorName(),
            "org.freedesktop.DBus.Error.LimitsExceeded");
  EXPECT_EQ(refreshes, 1) << "a refused call refreshes nothing";
}

// A group of clicks clicks each item once; the unknown ids come back once each.
TEST_F(MenuCalls, EventGroupClicksEachItemOnce) {
  ASSERT_EQ(Call("GetLayout", {0, -1, QStringList()}).type(), QDBusMessage::ReplyMessage);
  QList<MenuEvent> events;
  for (int i = 0; i < 500; ++i) {
    events.append({1, "clicked", QDBusVariant(QVariant(0)), 0});
    events.append({77, "clicked", QDBusVariant(QVariant(0)), 0});
    events.append({1, "hovered", QDBusVariant(QVariant(0)), 0});
  }
  const QDBusMessage reply = Call("EventGroup", {QVariant::fromValue(events)});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{77});
  // The clicks are posted with the answer: delivered here, all of them.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rolls, 1);

  events.clear();
  for (int i = 0; i < 5000; ++i) events.append({1, "clicked", QDBusVariant(QVariant(0)), 0});
  EXPECT_EQ(Call("EventGroup", {QVariant::fromValue(events)}).errorName(), "org.freedesktop.DBus.Error.LimitsExceeded");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(rolls, 1) << "a refused group clicks nothing";
}

// The layout holds the menu's items, and no more however it is asked for.
TEST_F(MenuCalls, LayoutIsTheMenu) {
  const QDBusMessage reply = Call("GetLayout", {0, -1, QStringList{"label", "label", "x"}});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  const auto layout = reply.arguments().value(1).value<QDBusArgument>();
  int id = -1;
  QVariantMap properties;
  layout.beginStructure();
  layout >> id >> properties;
  int children = 0;
  layout.beginArray();
  while (!layout.atEnd()) {
    QDBusVariant child;
    layout >> child;
    ++children;
  }
  layout.endArray();
  layout.endStructure();
  EXPECT_EQ(id, 0);
  EXPECT_EQ(children, 5);
  EXPECT_EQ(Call("GetLayout", {0, -1, QStringList(5000, "label")}).errorName(),
            "org.freedesktop.DBus.Error.LimitsExceeded");
}

// A StatusNotifier watcher on the host's connection: silent (a hung panel:
// it takes every call and answers none), or one that says it has a host.
class WatcherObject : public QDBusVirtualObject {
 public:
  bool silent = true;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& call, const QDBusConnection& connection) override {
    if (!silent) connection.send(call.createReply(QVariant::fromValue(QDBusVariant(true))));
    return true;
  }
};

// The watch never waits on the watcher: a silent one is given its bound, then
// counts as no host; each answer (or the watcher's going) is taken when it
// comes; a watcher distrusted (it would not take an item) has no host until
// another owns the name.
TEST(Watch, ASilentWatcherIsNoHostOnceItsTimeIsUp) {
  TApplication app(TPlatformFlavour::Win32);
  QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watch-host");
  ASSERT_TRUE(host.isConnected()) << "no session bus: run under dbus-run-session";
  WatcherObject watcher;
  ASSERT_TRUE(host.registerVirtualObject("/StatusNotifierWatcher", &watcher));
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

  QElapsedTimer held;
  held.start();
  StatusNotifierWatch watch(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watch-program"),
                            std::chrono::milliseconds(400));
  EXPECT_EQ(watch.Current(), StatusNotifierWatch::Answer::Waiting);
  const auto becomes = [&](StatusNotifierWatch::Answer answer) {
    return QTest::qWaitFor([&] { return watch.Current() == answer; }, 5000);
  };
  EXPECT_TRUE(becomes(StatusNotifierWatch::Answer::NoHost)) << "a watcher silent past the bound";
  std::printf("  no host after %lld ms of silence\n", static_cast<long long>(held.elapsed()));

  ASSERT_TRUE(host.unregisterService("org.kde.StatusNotifierWatcher"));
  watcher.silent = false;
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));
  EXPECT_TRUE(becomes(StatusNotifierWatch::Answer::Host)) << "a watcher with a host, come back";

  watch.Distrust();
  EXPECT_EQ(watch.Current(), StatusNotifierWatch::Answer::NoHost);
  // Its word that a host came is asked after and not believed.
  host.send(QDBusMessage::createSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                       "StatusNotifierHostRegistered"));
  EXPECT_FALSE(QTest::qWaitFor([&] { return watch.Current() != StatusNotifierWatch::Answer::NoHost; }, 500));
  ASSERT_TRUE(host.unregisterService("org.kde.StatusNotifierWatcher"));
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));
  EXPECT_FALSE(QTest::qWaitFor([&] { return watch.Current() != StatusNotifierWatch::Answer::NoHost; }, 500))
      << "the same peer taking the name again";
  // Another peer takes the name.
  QDBusConnection next = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watch-next");
  WatcherObject nextWatcher;
  nextWatcher.silent = false;
  ASSERT_TRUE(next.registerVirtualObject("/StatusNotifierWatcher", &nextWatcher));
  ASSERT_TRUE(host.unregisterService("org.kde.StatusNotifierWatcher"));
  ASSERT_TRUE(next.registerService("org.kde.StatusNotifierWatcher"));
  EXPECT_TRUE(becomes(StatusNotifierWatch::Answer::Host)) << "another watcher with a host";
  QDBusConnection::disconnectFromBus(next.name());
  QDBusConnection::disconnectFromBus("watch-program");
  QDBusConnection::disconnectFromBus(host.name());
}

// The window an icon is for: what it is told, and the popup menu it hands a host.
class Window : public TMessageTarget {
 public:
  explicit Window(QMenu* menu) : handle(AllocateHWnd(this)), menu_(menu) {}
  ~Window() override { DeallocateHWnd(handle); }
  void Dispatch(TMessage& m) override {
    // The host asking for the menu: the program's popup menu, handed over.
    if (m.LParam == WM_RBUTTONUP)
      HandPopupToShell(menu_);
    else
      received.emplace_back(m.Msg, m.WParam, m.LParam);
  }
  HWND handle;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> received;

 private:
  QMenu* menu_;
};

// A watcher that takes every item and says nothing else; or, silent, takes
// the registrations and never answers them.
class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
 public slots:
  Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& call) {
    items << service;
    if (silent) call.setDelayedReply(true);
  }

 public:
  QStringList items;
  bool silent = false;
};

// The watcher's signals speak for the watcher only when the watcher sends
// them: any other peer's word that the item was dropped changes nothing.
TEST(Item, OnlyTheWatcherCanDropTheItem) {
  TApplication app(TPlatformFlavour::Win32);
  QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "spoof-host");
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "spoof-other");
  ASSERT_TRUE(host.isConnected() && other.isConnected()) << "no session bus: run under dbus-run-session";
  Watcher watcher;
  ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportScriptableSlots));
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

  int gone = 0, refused = 0;
  StatusNotifierItem item{{.activate = {},
                           .contextMenu = {},
                           .menu = {},
                           .hostGone = [&] { ++gone; },
                           .refused = [&] { ++refused; },
                           .lost = {}}};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, 5000)) << "the item registered";
  const auto dropped = [&](QDBusConnection& from) {
    QDBusMessage signal = QDBusMessage::createSignal("/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                                     "StatusNotifierItemUnregistered");
    signal << item.UniqueName() + "/StatusNotifierItem";
    from.send(signal);
  };
  // Sent by another peer, then by the watcher: the watcher's arrives after the
  // other's, so once it is heard the other's was heard first.
  dropped(other);
  dropped(host);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gone > 0; }, 5000)) << "the watcher's own word heard";
  EXPECT_EQ(gone, 1) << "a peer that is not the watcher took the item away";
  EXPECT_EQ(refused, 0);
  QDBusConnection::disconnectFromBus(other.name());
  QDBusConnection::disconnectFromBus(host.name());
}

// A watcher that takes the registration and never answers it: the item is
// refused once its bound is up; the shell then shows the icon in the X
// notification area, and tells its window nothing, or, with none, that its
// area went away.
TEST(Item, ARegistrationNeverAnsweredGoesToTheXArea) {
  TApplication app(TPlatformFlavour::Win32);
  QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "swallow-host");
  ASSERT_TRUE(host.isConnected()) << "no session bus: run under dbus-run-session";
  Watcher watcher;
  watcher.silent = true;
  ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportScriptableSlots));
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

  for (const bool xArea : {true, false}) {
    SCOPED_TRACE(xArea ? "an X notification area" : "no X notification area");
    QMenu menu;
    Window window(&menu);
    TQtShell shell{[xArea] { return xArea; }, [] { return true; }};
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window.handle;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE;
    data.uCallbackMessage = WM_USER + 5;
    watcher.items.clear();
    ASSERT_EQ(shell.NotifyIcon(NIM_ADD, data), TRUE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, 5000)) << "the item offered";
    // Told it waits, then that its icon shows or was lost.
    const auto told = [&](LPARAM what) {
      return std::count(window.received.begin(), window.received.end(),
                        std::tuple<UINT, WPARAM, LPARAM>{WM_USER + 5, 1, what});
    };
    const auto settled = [&] { return shell.Find(window.handle, 1) != nullptr || told(NIN_ICONLOST) > 0; };
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(QTest::qWaitFor(settled, 3 * StatusNotifierWatch::kBound.count()));
    std::printf("  settled %lld ms after the registration\n", static_cast<long long>(took.elapsed()));
    QCoreApplication::sendPostedEvents();
    if (xArea) {
      EXPECT_NE(shell.Find(window.handle, 1), nullptr) << "the icon in the X notification area";
      EXPECT_EQ(told(NIN_ICONLOST), 0) << "the window told its icon was lost while it shows";
      EXPECT_EQ(told(NIN_ICONSHOWN), 1) << "the window told once that its icon shows";
    } else {
      EXPECT_EQ(told(NIN_ICONLOST), 1) << "the window told once that its icon was lost";
      EXPECT_EQ(told(NIN_ICONSHOWN), 0) << "the window told an icon shows that does not";
    }
    EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, data), TRUE);
  }
  QDBusConnection::disconnectFromBus(host.name());
}

// On a bus whose messages are small (tray/tests/small-bus.conf): an answer
// the bus will not take closes the item's connection, and the icon's window
// is told its icon is lost, as when the host goes away.
TEST(SmallBus, AnItemCutOffTheBusIsAnIconLost) {
  TApplication app(TPlatformFlavour::Win32);
  QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "small-bus-host");
  ASSERT_TRUE(host.isConnected()) << "no session bus: run under dbus-run-session";
  Watcher watcher;
  ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportScriptableSlots));
  ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));

  QMenu menu;  // a layout of some 150 KB
  for (int i = 0; i < 500; ++i) menu.addAction(QString(300, QChar('a' + i % 26)));
  Window window(&menu);
  TQtShell shell{[] { return true; }, [] { return true; }};
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window.handle;
  data.uID = 1;
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = WM_USER + 5;
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, data), TRUE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.items.isEmpty(); }, 5000)) << "the item registered";
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.received.empty()) << "the item is with the host";

  QDBusMessage call =
      QDBusMessage::createMethodCall(watcher.items[0], "/MenuBar", "com.canonical.dbusmenu", "GetLayout");
  call << 0 << -1 << QStringList();
  const QDBusMessage reply = host.call(call, QDBus::BlockWithGui, 5000);
  EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << "the bus does not pass on an answer that large";
  const std::tuple<UINT, WPARAM, LPARAM> lost{WM_USER + 5, 1, NIN_ICONLOST};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.received.empty(); }, 5000)) << "the window told";
  EXPECT_THAT(window.received, ElementsAre(lost));
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, data), TRUE) << "the icon's record stays until deleted";
  QDBusConnection::disconnectFromBus(host.name());
}

}  // namespace

#include "StatusNotifierTest.moc"
