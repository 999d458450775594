// libFuzzer target: the tray icon's StatusNotifier item and its DBusMenu as
// any program of the user may call them over the session bus (a private bus
// of the target's own). Each input is a sequence of calls with arbitrary
// arguments, and now and then a change of the program's menu. After each
// call: an answer came, no bigger than the menu makes it, and nothing
// changed that the call did not ask for (clicks, refreshes of the menu,
// activations), the item still on the bus.
#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "platform/shell/DBusMenuEvent.h"
#include "platform/shell/StatusNotifier.h"

namespace {

// The limit is inclusive: a call naming 4096 ids, names or events has to be answered, one naming
// 4097 has to come back as LimitsExceeded. ACount draws lengths on both sides of it.
constexpr int kMostNamed = 4096;  // what the menu takes in one call
// Also bounds the ids worth trying: AnId draws mostly from -2 to kPool + 2, and MostBytes allows
// for kPool items and the root.
constexpr int kPool = 12;         // actions the program's menu is made of
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// Ends the process, so the fuzzer keeps the input that led here. Without a reply at hand the
// default one prints an empty error name and message; a long message is cut to 200 characters.
[[noreturn]] void Fail(const char* what, const QDBusMessage& reply = {}) {
  std::fprintf(stderr, "statusnotifier fuzz: %s (%s: %s)\n", what, qPrintable(reply.errorName()),
               qPrintable(reply.errorMessage().left(200)));
  std::abort();
}

// A bus of our own, ended with the process however it ends (a crash
// included), and silent: it holds none of the fuzzer's output open.
pid_t g_bus = 0;
// The daemon writes its address into a pipe, the parent reads that one line and puts it in the
// environment. This has to come before MakeWorld, whose connections look the session bus up there.
void StartBus() {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  // The daemon gets the write end by its descriptor number, so the child has to leave fds[1] open
  // across the exec and closes only fds[0].
  const std::string printAddress = "--print-address=" + std::to_string(fds[1]);
  // Taken before the fork, so that the child can tell whether its parent is still the one that
  // started it.
  const pid_t parent = getpid();
  g_bus = fork();
  if (g_bus < 0) Fail("cannot start dbus-daemon");
  if (g_bus == 0) {
    // The kernel ends the daemon when the fuzzer dies by a crash or an abort, where the atexit
    // handler below does not run.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died between fork and prctl, no signal would follow any more; a changed
    // parent id shows that case.
    if (getppid() != parent) _exit(1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    close(fds[0]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", printAddress.c_str(), static_cast<char*>(nullptr));
    // Reached only if the exec failed. _exit leaves the handlers and stream buffers copied from
    // the parent alone, and closing the pipe gives the parent its end of file.
    _exit(127);
  }
  // While the parent held its own write end open, the read below would wait forever for a daemon
  // that died without printing an address.
  close(fds[1]);
  std::string address;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(fds[0]);
  if (address.empty()) Fail("no dbus-daemon to start (dbus-daemon)");
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  std::atexit([] { kill(g_bus, SIGTERM); });
}

// What the calls may change, counted.
struct Counts {
  // Running totals over the whole process, not per call. A test copies them before a call, adds
  // what the call should cause and compares the copy with the live ones.
  int refreshes = 0, activations = 0, contextMenus = 0;
  bool operator==(const Counts&) const = default;
};

// Made once and kept until the process ends, so the menu's shape, the check marks and the item's
// ids carry over from one input to the next.
struct World {
  QApplication* app = nullptr;
  std::vector<QAction*> pool;
  QMenu* menu = nullptr;
  StatusNotifierItem* item = nullptr;
  // Not connected at first; MakeWorld replaces it once the application exists and the bus address
  // is set.
  QDBusConnection host{QString()};
  Counts counts;
  std::vector<int> triggered;       // by place in the pool
  // Can differ from the menu's present actions after Reshape: ids go by this list until the item
  // asks for the menu again.
  std::vector<QAction*> published;  // the menu as of the item's last refresh
  std::set<QAction*> clicked;       // what the call being judged clicked
};
World* g_world = nullptr;

// QApplication keeps references to argc and argv, hence the statics. The callbacks capture `w`
// instead of reading g_world, which is set only at the very end, so they also work while the item
// is being built.
void MakeWorld() {
  static int argc = 1;
  static char arg0[] = "fuzz_statusnotifier";
  static char* argv[] = {arg0, nullptr};
  auto* w = new World;
  w->app = new QApplication(argc, argv);
  // CallEventGroup sends a QList<MenuEvent>, which Qt can put into a message only once the type is
  // registered with it.
  RegisterMenuEventTypes();
  w->menu = new QMenu;
  w->triggered.assign(kPool, 0);
  for (int i = 0; i < kPool; ++i) {
    // The label holds a mnemonic, an underscore and an escaped ampersand, the characters a menu
    // label has to translate. The menu owns the action, so it outlives being taken out of the
    // menu.
    auto* a = new QAction(QStringLiteral("&Item_%1 &&").arg(i), w->menu);
    // The remainders overlap on purpose of coverage: 1, 5 and 9 are separators, 2, 5, 8 and 11
    // checkable, 3 and 8 disabled, 4 and 11 hidden. So 5 is a checkable separator and 8 a disabled
    // check item.
    if (i % 4 == 1) a->setSeparator(true);
    if (i % 3 == 2) a->setCheckable(true);
    if (i % 5 == 3) a->setEnabled(false);
    if (i % 7 == 4) a->setVisible(false);
    QObject::connect(a, &QAction::triggered, [w, i] { ++w->triggered[i]; });
    w->pool.push_back(a);
    w->menu->addAction(a);
  }
  StatusNotifierItem::Callbacks callbacks;
  callbacks.activate = [w](QPoint) { ++w->counts.activations; };
  callbacks.contextMenu = [w](QPoint) { ++w->counts.contextMenus; };
  // Each time the item asks for the menu counts as one refresh, and the order of the actions at
  // that moment is what later ids are resolved against.
  callbacks.menu = [w] {
    ++w->counts.refreshes;
    w->published.clear();
    for (QAction* a : w->menu->actions()) w->published.push_back(a);
    return w->menu;
  };
  callbacks.lost = [] { Fail("the item lost its bus connection"); };
  w->item = new StatusNotifierItem(callbacks);
  if (!w->item->Registered()) Fail("the item is not on the bus");
  // As raw 32-bit pixels this is 64 * 64 * 4 = 16384 bytes, which fits the 24 KiB that MostBytes
  // grants any answer.
  QImage picture(64, 64, QImage::Format_ARGB32);
  picture.fill(0xff336699);
  w->item->SetIcon(QIcon(QPixmap::fromImage(picture)));
  w->item->SetToolTip(QString(64, 'T'));
  // A named connection of the target's own, through which Send plays the calling program.
  w->host = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fuzz-host");
  if (!w->host.isConnected()) Fail("no host connection");
  g_world = w;
}

// ------------------------------------------------------------- arguments

int AnId(FuzzedDataProvider& in) {
  // One draw in eight is any int and one in eight the root, whose calls can refresh the menu. The
  // rest lie around the valid ids 1 to 12, a little below and above included.
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return in.ConsumeIntegral<int>();
    case 1: return 0;
    default: return in.ConsumeIntegralInRange(-2, kPool + 2);
  }
}

QString AName(FuzzedDataProvider& in) {
  static const char* const names[] = {"label",       "enabled",      "visible",          "type",
                                      "toggle-type", "toggle-state", "children-display", "",
                                      "nope",        "icon-name",    "shortcut"};
  // The range includes the size itself: 0 to 10 pick a listed name, 11 falls through to a random
  // string of at most 80 bytes.
  const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(names));
  if (pick < std::size(names)) return QString::fromLatin1(names[pick]);
  return QString::fromStdString(in.ConsumeRandomLengthString(80));
}

// A count, now and then beyond what a call may name.
int ACount(FuzzedDataProvider& in) {
  // One draw in ten gives 4094 to 4098, right at the limit, and one in ten up to 12288; the others
  // stay at 12 or less to keep most calls cheap.
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return in.ConsumeIntegralInRange(kMostNamed - 2, kMostNamed + 2);
    case 1: return in.ConsumeIntegralInRange(0, 3 * kMostNamed);
    default: return in.ConsumeIntegralInRange(0, 12);
  }
}

// Runs of the same id, so a short input can name an item thousands of times.
QList<int> Ids(FuzzedDataProvider& in) {
  const int total = ACount(in);
  QList<int> ids;
  while (ids.size() < total) {
    const int id = AnId(in);
    // Clipped to what is missing, so the list ends at exactly `total`: for 4098, runs of 2000 and
    // 2000 leave at most 98. A run is at least 1, so the loop also ends when the input has no
    // bytes left.
    const int run = std::min<int>(total - static_cast<int>(ids.size()), in.ConsumeIntegralInRange(1, 2000));
    for (int i = 0; i < run; ++i) ids.append(id);
  }
  return ids;
}

// Built in runs like Ids, so that a few bytes can pass the limit on names as well.
QStringList Names(FuzzedDataProvider& in) {
  const int total = ACount(in);
  QStringList names;
  while (names.size() < total) {
    const QString name = AName(in);
    const int run = std::min<int>(total - static_cast<int>(names.size()), in.ConsumeIntegralInRange(1, 2000));
    for (int i = 0; i < run; ++i) names.append(name);
  }
  return names;
}

// Case 5 wraps another variant and recurses only at depths 0 to 2; at depth 3 it falls through to
// the map, which bounds the nesting whatever the input says.
QDBusVariant AVariant(FuzzedDataProvider& in, int depth = 0) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: return QDBusVariant(QString::fromStdString(in.ConsumeRandomLengthString(40)));
    case 1: return QDBusVariant(in.ConsumeBool());
    case 2: return QDBusVariant(in.ConsumeFloatingPoint<double>());
    case 3: return QDBusVariant(QByteArray::fromStdString(in.ConsumeRandomLengthString(40)));
    case 4: return QDBusVariant(QStringList{QString::fromStdString(in.ConsumeRandomLengthString(20)), "x"});
    case 5:
      if (depth < 3) return QDBusVariant(QVariant::fromValue(AVariant(in, depth + 1)));
      [[fallthrough]];
    case 6: return QDBusVariant(QVariantMap{{"k", QVariant::fromValue(in.ConsumeIntegral<qint64>())}});
    default: return QDBusVariant(in.ConsumeIntegral<int>());
  }
}

// Only the exact "clicked" counts as a click to the checks, so "Clicked", the empty string and
// random text have to leave the items untriggered.
QString AnEventId(FuzzedDataProvider& in) {
  static const char* const events[] = {"clicked", "hovered", "opened", "closed", "Clicked", ""};
  const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(events));
  if (pick < std::size(events)) return QString::fromLatin1(events[pick]);
  return QString::fromStdString(in.ConsumeRandomLengthString(30));
}

// ---------------------------------------------------------------- checks

// The bytes an answer takes on the wire, near enough: its strings, numbers
// and the framing of its arrays and structures.
qsizetype WireSize(const QVariant& v);
// Reading moves the argument's position even though it is const: each call takes one element off
// `a`, and the loops below rely on that to reach the end. An answer can therefore be measured once
// per QDBusArgument.
qsizetype WireSize(const QDBusArgument& a) {
  qsizetype size = 8;
  switch (a.currentType()) {
    case QDBusArgument::BasicType:
    // asVariant takes the element off and hands it to the QVariant overload, which comes back here
    // if it holds a further QDBusArgument.
    case QDBusArgument::VariantType: return WireSize(a.asVariant());
    case QDBusArgument::ArrayType:
      a.beginArray();
      while (!a.atEnd()) size += WireSize(a);
      a.endArray();
      return size;
    case QDBusArgument::StructureType:
      a.beginStructure();
      while (!a.atEnd()) size += WireSize(a);
      a.endStructure();
      return size;
    case QDBusArgument::MapType:
      a.beginMap();
      while (!a.atEnd()) {
        a.beginMapEntry();
        // One call reads the key, the other the value; the sum is the same whichever operand runs
        // first.
        size += WireSize(a) + WireSize(a);
        a.endMapEntry();
      }
      a.endMap();
      return size;
    default: return size;
  }
}
// Containers Qt has not demarshalled arrive as QDBusArgument and go to the other overload. Text
// counts as 8 bytes plus its UTF-8 length, so "label" is 13, and a type not listed counts as a
// flat 8.
qsizetype WireSize(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QDBusArgument>()) return WireSize(v.value<QDBusArgument>());
  if (v.metaType() == QMetaType::fromType<QDBusVariant>()) return 8 + WireSize(v.value<QDBusVariant>().variant());
  if (v.metaType() == QMetaType::fromType<QString>()) return 8 + v.toString().toUtf8().size();
  if (v.metaType() == QMetaType::fromType<QByteArray>()) return 8 + v.toByteArray().size();
  if (v.metaType() == QMetaType::fromType<QStringList>()) {
    // The list and each string carry 8 bytes of framing: {"a", "bc"} is 8 + 9 + 10 = 27.
    qsizetype size = 8;
    for (const QString& s : v.toStringList()) size += 8 + s.toUtf8().size();
    return size;
  }
  if (v.metaType() == QMetaType::fromType<QDBusObjectPath>()) return 8 + v.value<QDBusObjectPath>().path().size();
  return 8;
}

// The most an answer may take: a frame, each item of the menu with its
// properties, and the ids a refused or partly unknown group names back.
qsizetype MostBytes() { return 24 * 1024 + (static_cast<qsizetype>(kPool) + 1) * 512 + 8 * kMostNamed; }

// Ids are places in the last published menu, counted from 1. The root, 0, gives nullptr like an
// unknown id, so callers for which 0 is valid have to test it themselves.
QAction* Published(int id) {
  const auto& p = g_world->published;
  return id >= 1 && id <= static_cast<int>(p.size()) ? p[id - 1] : nullptr;
}

// The properties the menu gives an item, by name.
std::set<QString> PropertyNames(const QAction* a) {
  std::set<QString> names{"enabled", "visible"};
  // Being a separator wins over being checkable: pool item 5 is both and has "type", but neither
  // "label" nor the toggle properties.
  if (a->isSeparator()) {
    names.insert("type");
  } else {
    names.insert("label");
    if (a->isCheckable()) names.insert({"toggle-type", "toggle-state"});
  }
  return names;
}

// Every call goes through here, so the checks on the answer and its size also hold for calls whose
// outcome the caller does not judge.
QDBusMessage Send(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
  QDBusMessage call = QDBusMessage::createMethodCall(g_world->item->UniqueName(), path, interface, method);
  call.setArguments(args);
  // The item lives in this same thread. BlockWithGui keeps the event loop running while waiting,
  // which lets the item handle the call; a plain block would wait out the 5 seconds.
  const QDBusMessage reply = g_world->host.call(call, QDBus::BlockWithGui, 5000);
  // What the call queued (a click) runs before it is judged.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  if (reply.type() != QDBusMessage::ReplyMessage && reply.type() != QDBusMessage::ErrorMessage)
    Fail("no answer", reply);
  // Qt reports a timeout or a lost connection as an error message too, so these pass the type
  // check above and have to be told apart by name.
  if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
      reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
    Fail("the call was not answered", reply);
  qsizetype size = 0;
  for (const QVariant& v : reply.arguments()) size += WireSize(v);
  // With a pool of 12 the bound is 24576 + 13 * 512 + 8 * 4096 = 64000 bytes. It does not grow
  // with the input, so an answer that repeats an item for each time it was named runs into it.
  if (size > MostBytes()) Fail("an answer larger than the menu makes it", reply);
  return reply;
}

bool Refused(const QDBusMessage& reply) {
  return reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.LimitsExceeded");
}

void Expect(bool ok, const char* what, const QDBusMessage& reply) {
  if (!ok) Fail(what, reply);
}

// A click on each of these ids: the item it names may trigger, once.
void Clicked(const std::set<int>& ids) {
  // The set folds repeated ids into one, and ids outside the published menu add nothing.
  for (int id : ids)
    if (QAction* a = Published(id)) g_world->clicked.insert(a);
}

// ----------------------------------------------------------------- calls

// A call that names at most kMostNamed of anything is answered; one that
// names more is refused whole.
void ExpectAnswered(bool refuse, const char* what, const QDBusMessage& r) {
  // Checks both directions: a refusal within the limit fails just as an answer beyond it does.
  // Within the limit no other error passes either.
  Expect(refuse == Refused(r) && (refuse || r.type() == QDBusMessage::ReplyMessage), what, r);
}

// Each unknown id told back once.
void ExpectTold(const QVariant& list, const std::set<int>& unknown, const char* what, const QDBusMessage& r) {
  // The sets catch a missing or foreign id, the size a repeated one: {20, 20} against {20} has
  // equal sets but 2 is not 1.
  const auto told = qdbus_cast<QList<int>>(list);
  Expect(std::set<int>(told.begin(), told.end()) == unknown && told.size() == static_cast<qsizetype>(unknown.size()),
         what, r);
}

void CallLayout(FuzzedDataProvider& in, Counts& expected) {
  const int parent = AnId(in);
  const QStringList names = Names(in);
  const QDBusMessage r = Send("/MenuBar", kMenu, "GetLayout", {parent, in.ConsumeIntegral<int>(), names});
  const bool refuse = names.size() > kMostNamed;
  ExpectAnswered(refuse, "GetLayout", r);
  // Only a layout of the root asks the program for its menu. A refused call must not have done so,
  // and an unknown parent still needs a reply but no refresh.
  if (!refuse && parent == 0) ++expected.refreshes;
}

void CallGroupProperties(FuzzedDataProvider& in) {
  const QList<int> ids = Ids(in);
  const QStringList names = Names(in);
  // fromValue passes the ids as a single typed array argument, the form the method takes.
  const QDBusMessage r = Send("/MenuBar", kMenu, "GetGroupProperties", {QVariant::fromValue(ids), names});
  const bool refuse = ids.size() > kMostNamed || names.size() > kMostNamed;
  ExpectAnswered(refuse, "GetGroupProperties", r);
  if (refuse) return;
  // Ids named repeatedly count once, and 0 is not among the known: {3, 3, 99, 0} in a full menu
  // leaves {3}, so one structure is expected. Unknown ids are left out of the answer without an
  // error, and an empty list gets an empty answer.
  std::set<int> known;
  for (int id : ids)
    if (Published(id)) known.insert(id);
  qsizetype answered = 0;
  const auto list = r.arguments().value(0).value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    int id = 0;
    QVariantMap properties;
    list.beginStructure();
    list >> id >> properties;
    list.endStructure();
    Expect(known.count(id) == 1, "GetGroupProperties: an id not asked for, or unknown", r);
    ++answered;
  }
  list.endArray();
  Expect(answered == static_cast<qsizetype>(known.size()), "GetGroupProperties: each item once", r);
}

void CallProperty(FuzzedDataProvider& in) {
  const int id = AnId(in);
  const QString name = AName(in);
  const QDBusMessage r = Send("/MenuBar", kMenu, "GetProperty", {id, name});
  // Here a single unknown name is an error, unlike in the group call. The id is judged first: an
  // unknown id with an unknown property has to give UnknownId. That includes the root.
  const QAction* a = Published(id);
  if (!a)
    Expect(r.errorName() == QLatin1String("com.canonical.dbusmenu.UnknownId"), "GetProperty: unknown id", r);
  else if (!PropertyNames(a).count(name))
    Expect(r.errorName() == QLatin1String("com.canonical.dbusmenu.UnknownProperty"), "GetProperty: unknown", r);
  else
    Expect(r.type() == QDBusMessage::ReplyMessage, "GetProperty: a property the item has", r);
}

void CallEvent(FuzzedDataProvider& in) {
  const int id = AnId(in);
  const QString eventId = AnEventId(in);
  const QDBusMessage r =
      Send("/MenuBar", kMenu, "Event", {id, eventId, QVariant::fromValue(AVariant(in)), in.ConsumeIntegral<uint>()});
  // An unknown id or event name is no error here; the call is answered and simply has no effect.
  Expect(r.type() == QDBusMessage::ReplyMessage, "Event", r);
  if (eventId == QLatin1String("clicked")) Clicked({id});
}

void CallEventGroup(FuzzedDataProvider& in) {
  QList<MenuEvent> events;
  const int total = ACount(in);
  while (events.size() < total) {
    // Braces evaluate from left to right, so the four fields take their bytes in a fixed order and
    // an input replays the same way.
    const MenuEvent e{AnId(in), AnEventId(in), AVariant(in), in.ConsumeIntegral<uint>()};
    const int run = std::min<int>(total - static_cast<int>(events.size()), in.ConsumeIntegralInRange(1, 2000));
    for (int i = 0; i < run; ++i) events.append(e);
  }
  const QDBusMessage r = Send("/MenuBar", kMenu, "EventGroup", {QVariant::fromValue(events)});
  const bool refuse = events.size() > kMostNamed;
  ExpectAnswered(refuse, "EventGroup", r);
  if (refuse) return;
  // An id goes into `unknown` whatever its event, and 0 does too, as Published(0) is null. A
  // thousand clicks on one item are one entry in `clicked`, and the caller then allows one
  // trigger.
  std::set<int> clicked, unknown;
  for (const MenuEvent& e : events) {
    if (!Published(e.id))
      unknown.insert(e.id);
    else if (e.eventId == QLatin1String("clicked"))
      clicked.insert(e.id);
  }
  Clicked(clicked);
  ExpectTold(r.arguments().value(0), unknown, "EventGroup: each unknown id once", r);
}

void CallAboutToShowGroup(FuzzedDataProvider& in, Counts& expected) {
  const QList<int> ids = Ids(in);
  // Worked out before the call, because naming 0 refreshes the menu and replaces `published`. If
  // Reshape cut 12 items to 5, id 8 still counts as known in this call.
  std::set<int> unknown;
  for (int id : ids)
    if (id != 0 && !Published(id)) unknown.insert(id);
  const QDBusMessage r = Send("/MenuBar", kMenu, "AboutToShowGroup", {QVariant::fromValue(ids)});
  const bool refuse = ids.size() > kMostNamed;
  ExpectAnswered(refuse, "AboutToShowGroup", r);
  if (refuse) return;
  // Naming the root many times in one group may refresh the menu only once.
  if (ids.contains(0)) ++expected.refreshes;
  // The ids not found are the second value of this answer, where EventGroup returns them as its
  // first.
  ExpectTold(r.arguments().value(1), unknown, "AboutToShowGroup: each unknown id once", r);
}

void MenuCall(FuzzedDataProvider& in, Counts& expected) {
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: return CallLayout(in, expected);
    case 1: return CallGroupProperties(in);
    case 2: return CallProperty(in);
    case 3: return CallEvent(in);
    case 4: return CallEventGroup(in);
    case 5: {
      const int id = AnId(in);
      // An unknown id still gets a plain reply here; only the root leads to a refresh.
      Expect(Send("/MenuBar", kMenu, "AboutToShow", {id}).type() == QDBusMessage::ReplyMessage, "AboutToShow", {});
      if (id == 0) ++expected.refreshes;
      return;
    }
    default: return CallAboutToShowGroup(in, expected);
  }
}

void ItemCall(FuzzedDataProvider& in, Counts& expected) {
  static const char* const properties[] = {"Category",
                                           "Id",
                                           "Title",
                                           "Status",
                                           "WindowId",
                                           "IconName",
                                           "IconPixmap",
                                           "OverlayIconName",
                                           "OverlayIconPixmap",
                                           "AttentionIconName",
                                           "AttentionIconPixmap",
                                           "ToolTip",
                                           "ItemIsMenu",
                                           "Menu",
                                           "nope"};
  // Drawn before the switch, so each kind of call uses up these bytes, needed or not.
  const int x = in.ConsumeIntegral<int>(), y = in.ConsumeIntegral<int>();
  switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0: {
      const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(properties) - 1);
      const QString interface = in.ConsumeBool() ? kItem : kMenu;
      const QDBusMessage r = Send("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                  {interface, QString::fromLatin1(properties[pick])});
      // Only a listed property asked for on the item's own interface must be answered. The menu's
      // interface on this path and the last name, "nope", may give an error.
      Expect(r.type() == QDBusMessage::ReplyMessage || interface != kItem || pick == std::size(properties) - 1,
             "Properties.Get of the item", r);
      return;
    }
    case 1:
      // Path and interface are drawn apart and may not match, so only Send's checks and the
      // unchanged counts apply.
      Send(in.ConsumeBool() ? "/StatusNotifierItem" : "/MenuBar", "org.freedesktop.DBus.Properties", "GetAll",
           {in.ConsumeBool() ? kItem : kMenu});
      return;
    case 2:
      Expect(Send("/StatusNotifierItem", kItem, "Activate", {x, y}).type() == QDBusMessage::ReplyMessage, "Activate",
             {});
      ++expected.activations;
      return;
    case 3:
      Expect(Send("/StatusNotifierItem", kItem, "ContextMenu", {x, y}).type() == QDBusMessage::ReplyMessage,
             "ContextMenu", {});
      ++expected.contextMenus;
      return;
    case 4:
      // The second argument is a number or a string at random, so an error is as good as a reply,
      // but no count may move.
      Send("/StatusNotifierItem", kItem, in.ConsumeBool() ? "SecondaryActivate" : "Scroll",
           {x, in.ConsumeBool() ? QVariant(y) : QVariant(QString::fromStdString(in.ConsumeRandomLengthString(20)))});
      return;
    case 5:
      Send(in.ConsumeBool() ? "/StatusNotifierItem" : "/MenuBar", "org.freedesktop.DBus.Introspectable", "Introspect",
           {});
      return;
    default: {
      // A method of either interface with arguments it does not take: an
      // error, and nothing done.
      static const char* const methods[] = {
          "GetLayout",   "GetGroupProperties", "GetProperty", "Event",       "EventGroup",
          "AboutToShow", "AboutToShowGroup",   "Activate",    "ContextMenu", "Nope"};
      const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(methods) - 1);
      QVariantList args{QVariant::fromValue(AVariant(in)), QVariant::fromValue(QDBusSignature("a{sv}")), x, y, x};
      // Keeps the first 0 to 5 arguments, then a string follows. If any is kept, the first is a
      // variant where these methods take a number or an array; if none is, a lone string remains,
      // which none of them takes.
      args.resize(in.ConsumeIntegralInRange(0, 5));
      args.append(QStringLiteral("one too many"));
      // Places 7 to 9 are Activate, ContextMenu and "Nope", sent to the item; the ones before
      // belong to the menu.
      const bool item = pick >= 7;
      const QDBusMessage r = Send(item ? "/StatusNotifierItem" : "/MenuBar", item ? kItem : kMenu,
                                  QString::fromLatin1(methods[pick]), args);
      Expect(r.type() == QDBusMessage::ErrorMessage, "a call with arguments no method takes", r);
      return;
    }
  }
}

// The program's menu changes: some of the pool, in some order.
void Reshape(FuzzedDataProvider& in) {
  QMenu* menu = g_world->menu;
  // actions() returns a copy of the list, so removing while walking it skips nothing. The actions
  // stay alive, as the pool and `published` still point to them.
  for (QAction* a : menu->actions()) menu->removeAction(a);
  const int n = in.ConsumeIntegralInRange(0, kPool);
  // A menu holds an action once, and adding it again moves it to the end: drawing 3, 7, 3 gives 7,
  // 3. So there are at most kPool items, and with `n` at 0 the menu is empty.
  for (int i = 0; i < n; ++i) menu->addAction(g_world->pool[in.ConsumeIntegralInRange(0, kPool - 1)]);
}

}  // namespace

// The order matters: the platform plugin is chosen when QApplication is made, and MakeWorld needs
// the bus that StartBus puts in the environment.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  StartBus();
  MakeWorld();
  return 0;
}

// Each round records the state, makes one call and compares. The call functions judge the answer
// themselves and note in `expected` and `clicked` what may have changed; the checks after them
// judge the effects. At most 24 rounds keep a long input from running on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  World& w = *g_world;
  for (int calls = 0; calls < 24 && in.remaining_bytes() > 0; ++calls) {
    // One round in ten reshapes the menu, six call the menu and three the item.
    const int kind = in.ConsumeIntegralInRange(0, 9);
    Counts expected = w.counts;
    const std::vector<int> triggered = w.triggered;
    std::vector<bool> checked;
    for (QAction* a : w.pool) checked.push_back(a->isChecked());
    // A click left over from the round before would excuse a trigger that this call did not ask
    // for.
    w.clicked.clear();
    if (kind == 0) {
      Reshape(in);
      // No call was made, so there is nothing to judge; the next round takes its records afresh.
      continue;
    }
    if (kind <= 6)
      MenuCall(in, expected);
    else
      ItemCall(in, expected);
    if (!(w.counts == expected)) {
      std::fprintf(stderr, "refreshes %d/%d activations %d/%d menus %d/%d\n", w.counts.refreshes, expected.refreshes,
                   w.counts.activations, expected.activations, w.counts.contextMenus, expected.contextMenus);
      Fail("a call changed what it did not ask for");
    }
    // Only a clicked item triggers, once, an enabled one surely; a check item
    // turns over when it triggers, and not otherwise.
    for (int i = 0; i < kPool; ++i) {
      QAction* a = w.pool[i];
      // The totals run on over the whole process, so only the difference from before the call
      // tells what it triggered.
      const int times = w.triggered[i] - triggered[i];
      const bool clicked = w.clicked.count(a) > 0;
      if (times > (clicked ? 1 : 0)) Fail("an item triggered that the call did not click, or twice");
      // A disabled item may stay untriggered. Separators get no exception: what counts is
      // isEnabled().
      if (clicked && a->isEnabled() && times != 1) Fail("a click on an enabled item did not trigger it");
      // Both sides are yes or no: the mark changed, and a checkable item triggered once. Clicking
      // item 2 makes both true; a mark that turns without a trigger, or a trigger that leaves it
      // as it was, makes them differ.
      if ((a->isChecked() != checked[i]) != (a->isCheckable() && times == 1)) Fail("a check item turned wrongly");
    }
    if (!w.item->Registered() || !w.host.isConnected()) Fail("the item or the host left the bus");
  }
  return 0;
}
