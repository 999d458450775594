/*
 * Puts a notification-area icon and its menu on the session bus and tracks whether a host there
 * can show them. StatusNotifierWatch asks the watcher if it has a host, while StatusNotifierItem
 * opens a connection of its own, exports the icon and the menu at two paths and offers itself to
 * the watcher. Calls from the host reach the two adaptors, which read the item's state and run its
 * callbacks. The menu side works on numbered actions, a snapshot that RefreshMenu takes and
 * ActionOf looks up. Wire types must be registered before the objects are exported, and signals
 * are weighed against the name's owner that StatusNotifierWatcherOwner follows.
 */
#include "platform/shell/StatusNotifier.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QMenu>
#include <QtEndian>
#include <set>

#include "platform/shell/DBusMenuEvent.h"

namespace {
// Serves both as the bus name of the watcher and as the name of its interface.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// Registration sends a bus name without a path, so the item has to sit at this path, where hosts
// look by convention.
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kUnknownId = QStringLiteral("com.canonical.dbusmenu.UnknownId");
const QString kUnknownProperty = QStringLiteral("com.canonical.dbusmenu.UnknownProperty");
// The most ids, property names or events one menu call may name: a host
// names each item of a menu of a few items once or twice.
constexpr qsizetype kMostNamed = 4096;
}  // namespace

// ----------------------------------------------------------- wire types

// One picture of the icon: width, height, ARGB32 pixels in network order.
struct SniPixmap {
  int width = 0, height = 0;
  // Holds width * height * 4 bytes, row after row with no padding.
  QByteArray pixels;
};
using SniPixmaps = QList<SniPixmap>;
// A tool tip: an icon name, pictures, a title and a description.
struct SniToolTip {
  QString iconName;
  SniPixmaps pixmaps;
  QString title, description;
};
// A menu item with its properties and, for the root, its children.
struct MenuLayout {
  int id = 0;
  QVariantMap properties;
  // Each child is a MenuLayout inside a variant, since a D-Bus signature cannot describe a
  // structure that contains itself.
  QList<QDBusVariant> children;
};
struct MenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)
Q_DECLARE_METATYPE(MenuLayout)
Q_DECLARE_METATYPE(MenuItemProperties)

QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p) {
  // The order of the fields is the wire format, here (iiay); changing it breaks every host that
  // reads the icon.
  a.beginStructure();
  a << p.width << p.height << p.pixels;
  a.endStructure();
  return a;
}
// qDBusRegisterMetaType needs both operators of a type, so a reader has to exist for each one and
// take the fields in the writer's order.
const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p) {
  a.beginStructure();
  a >> p.width >> p.height >> p.pixels;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t) {
  a.beginStructure();
  a << t.iconName << t.pixmaps << t.title << t.description;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t) {
  a.beginStructure();
  a >> t.iconName >> t.pixmaps >> t.title >> t.description;
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuLayout& l) {
  a.beginStructure();
  a << l.id << l.properties;
  // Naming the element type gives the array its signature even when it is empty, as it is for each
  // item below the root.
  a.beginArray(qMetaTypeId<QDBusVariant>());
  for (const QDBusVariant& child : l.children) a << child;
  a.endArray();
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuLayout& l) {
  a.beginStructure();
  a >> l.id >> l.properties;
  // The target may hold children from an earlier use; without this the new ones would be added to
  // them.
  l.children.clear();
  a.beginArray();
  while (!a.atEnd()) {
    QDBusVariant child;
    a >> child;
    l.children.append(child);
  }
  a.endArray();
  a.endStructure();
  return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuItemProperties& p) {
  a.beginStructure();
  a << p.id << p.properties;
  a.endStructure();
  return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItemProperties& p) {
  a.beginStructure();
  a >> p.id >> p.properties;
  a.endStructure();
  return a;
}

namespace {
// Runs its body once per process however many items are made. The item's constructor calls it
// before exporting anything, because Qt cannot marshal a property or slot argument whose type it
// does not know.
void RegisterWireTypes() {
  static const bool done = [] {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<MenuItemProperties>();
    qDBusRegisterMetaType<MenuItemPropertiesList>();
    RegisterMenuEventTypes();
    // The adaptors' slots name some of these by their short names.
    qRegisterMetaType<SniPixmaps>("SniPixmaps");
    qRegisterMetaType<MenuItemPropertiesList>("MenuItemPropertiesList");
    qRegisterMetaType<MenuEventList>("MenuEventList");
    return true;
  }();
  (void)done;
}

// Renders the icon at several sizes so that the host can pick the nearest. A null icon gives an
// empty list. QIcon may return a picture of another size than the one asked for, so the width and
// height sent come from the image itself.
SniPixmaps PixmapsOf(const QIcon& icon) {
  SniPixmaps out;
  if (icon.isNull()) return out;
  for (int size : {16, 22, 24, 32, 48}) {
    // ARGB32 has plain alpha and 32 bits a pixel; the cast to QRgb and the count of four bytes a
    // pixel below rely on it.
    const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    SniPixmap p{image.width(), image.height(), QByteArray(image.width() * image.height() * 4, Qt::Uninitialized)};
    auto* to = reinterpret_cast<quint32*>(p.pixels.data());
    // Rows are fetched one at a time, as an image may pad its lines, while the output is packed. A
    // 16 by 16 image fills exactly 1024 bytes.
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // A QRgb is 0xAARRGGBB in host order. Opaque red, 0xFFFF0000, goes out as the bytes FF FF 00
      // 00 on any machine.
      for (int x = 0; x < image.width(); ++x) *to++ = qToBigEndian<quint32>(line[x]);
    }
    out.append(p);
  }
  return out;
}

// A menu text as DBusMenu writes it: the access key after '_', a '_' doubled.
QString MenuLabel(QString text) {
  // This has to come before the loop, which adds single '_' marks that must not be doubled.
  // "&Save_as" becomes "&Save__as" here and "_Save__as" after the loop.
  text.replace('_', "__");
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A pair is taken in one step, so "A && B" gives "A & B". An '&' at the very end has nothing
    // to mark and is copied as it stands.
    if (text[i] == '&' && i + 1 < text.size()) {
      out += text[i + 1] == '&' ? QStringLiteral("&") : QStringLiteral("_") + text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Reads the action as it is now, so a changed text or check mark shows without a new snapshot.
// What is left out matters too: a separator has no label and a plain item no toggle keys, and
// GetProperty refuses a name that is missing here.
QVariantMap PropertiesOf(const QAction* action) {
  QVariantMap p;
  if (action->isSeparator()) {
    p["type"] = QStringLiteral("separator");
  } else {
    p["label"] = MenuLabel(action->text());
    if (action->isCheckable()) {
      p["toggle-type"] = QStringLiteral("checkmark");
      p["toggle-state"] = action->isChecked() ? 1 : 0;
    }
  }
  p["enabled"] = action->isEnabled();
  p["visible"] = action->isVisible();
  return p;
}

// An empty list of names asks for everything. Names the item does not have are skipped without an
// error, unlike in GetProperty.
QVariantMap Only(const QVariantMap& all, const QStringList& names) {
  if (names.isEmpty()) return all;
  QVariantMap out;
  for (const QString& n : names)
    if (all.contains(n)) out[n] = all[n];
  return out;
}
}  // namespace

// ------------------------------------------------------------ adaptors

class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ Category)
  Q_PROPERTY(QString Id READ Id)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(int WindowId READ WindowId)
  Q_PROPERTY(QString IconName READ IconName)
  Q_PROPERTY(SniPixmaps IconPixmap READ IconPixmap)
  Q_PROPERTY(QString OverlayIconName READ IconName)
  Q_PROPERTY(SniPixmaps OverlayIconPixmap READ NoPixmaps)
  Q_PROPERTY(QString AttentionIconName READ IconName)
  Q_PROPERTY(SniPixmaps AttentionIconPixmap READ NoPixmaps)
  Q_PROPERTY(SniToolTip ToolTip READ ToolTip)
  Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ Menu)

 public:
  // The adaptor is a child of the exported item, which is how Qt finds it and what deletes it. The
  // item's signals are passed on to the adaptor's own, and those are what goes out on the bus.
  explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
    connect(item, &StatusNotifierItem::NewIcon, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(item, &StatusNotifierItem::NewToolTip, this, &StatusNotifierItemAdaptor::NewToolTip);
  }
  QString Category() const { return QStringLiteral("ApplicationStatus"); }
  QString Id() const { return QCoreApplication::applicationName(); }
  // The tool tip doubles as the title; while it is empty the application's name stands in.
  QString Title() const { return item_->ToolTip().isEmpty() ? Id() : item_->ToolTip(); }
  QString Status() const { return QStringLiteral("Active"); }
  int WindowId() const { return 0; }
  QString IconName() const { return {}; }
  // The pictures are rendered anew at each read; nothing is cached, so a host that reads after
  // NewIcon gets the new icon.
  SniPixmaps IconPixmap() const { return PixmapsOf(item_->Icon()); }
  SniPixmaps NoPixmaps() const { return {}; }
  SniToolTip ToolTip() const { return {{}, {}, item_->ToolTip(), {}}; }
  // False tells the host that the item handles activation itself, so a click arrives at Activate
  // instead of just opening the menu.
  bool ItemIsMenu() const { return false; }
  QDBusObjectPath Menu() const { return QDBusObjectPath(kMenuPath); }

 public slots:
  // The callback runs inside the D-Bus call, so the reply leaves once it has returned. Menu clicks
  // are queued instead.
  void Activate(int x, int y) {
    if (item_->callbacks_.activate) item_->callbacks_.activate(QPoint(x, y));
  }
  // Kept empty so that a host calling it gets a normal reply rather than an unknown-method error.
  void SecondaryActivate(int, int) {}
  void ContextMenu(int x, int y) {
    if (item_->callbacks_.contextMenu) item_->callbacks_.contextMenu(QPoint(x, y));
  }
  void Scroll(int, const QString&) {}

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  StatusNotifierItem* item_;
};

// Serves the menu to the host by number: 0 is the root and 1 upwards are the actions of the item's
// last snapshot. The menu is one level deep, as only the root is given children. Slots that take
// the QDBusMessage do so to answer with an error; it is not an argument on the wire.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ Version)
  Q_PROPERTY(QString TextDirection READ TextDirection)
  Q_PROPERTY(QString Status READ Status)
  Q_PROPERTY(QStringList IconThemePath READ IconThemePath)

 public:
  // The parent is the object exported at the menu's path, not the item, so the item has to be
  // handed in separately.
  DBusMenuAdaptor(QObject* object, StatusNotifierItem* item) : QDBusAbstractAdaptor(object), item_(item) {}
  uint Version() const { return 3; }
  QString TextDirection() const { return QStringLiteral("ltr"); }
  QString Status() const { return QStringLiteral("normal"); }
  QStringList IconThemePath() const { return {}; }

 public slots:
  // Qt sends the return value as the first output and the non-const reference as the second, so
  // the host receives the revision, then the layout. The depth asked for is ignored.
  uint GetLayout(int parentId, int, const QStringList& names, const QDBusMessage& call, MenuLayout& layout) {
    if (TooMany(call, names.size(), "property names")) return 0;
    // The root: the menu as the program opens it now.
    if (parentId == 0) item_->RefreshMenu();
    // Built after the refresh, so the layout and the revision returned describe the same snapshot.
    // An unknown id gives a layout with no properties or children.
    layout = Layout(parentId, names);
    return item_->revision_;
  }
  MenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& names, const QDBusMessage& call) {
    MenuItemPropertiesList out;
    if (TooMany(call, ids.size(), "ids") || TooMany(call, names.size(), "property names")) return out;
    // Each item once, however often it is named.
    std::vector<bool> done(item_->actions_.size() + 1);
    for (int id : ids) {
      const QAction* a = item_->ActionOf(id);
      // ActionOf is null for an id outside 1 to the number of actions, so testing it first keeps
      // done[id] in range. With three actions, the ids 2, 2, 0, 9 yield item 2 once.
      if (!a || done[id]) continue;
      done[id] = true;
      out.append({id, Only(PropertiesOf(a), names)});
    }
    return out;
  }
  // Refuse has already answered when this returns early, so the empty value returned then is not
  // sent.
  QDBusVariant GetProperty(int id, const QString& name, const QDBusMessage& call) {
    const QAction* a = item_->ActionOf(id);
    if (!a) {
      Refuse(call, kUnknownId, QStringLiteral("no menu item %1").arg(id));
      return {};
    }
    const QVariantMap all = PropertiesOf(a);
    if (!all.contains(name)) {
      Refuse(call, kUnknownProperty, QStringLiteral("menu item %1 has no property \"%2\"").arg(id).arg(Cut(name)));
      return {};
    }
    return QDBusVariant(all.value(name));
  }
  void Event(int id, const QString& eventId, const QDBusVariant&, uint) { Click(id, eventId); }
  QList<int> EventGroup(const MenuEventList& events, const QDBusMessage& call) {
    QList<int> unknown;
    if (TooMany(call, events.size(), "events")) return unknown;
    // An item is clicked at most once a call, an unknown id told once.
    std::set<int> clicked, told;
    for (const MenuEvent& e : events) {
      // With two actions, a click on 2 sent twice and two events for 9 trigger item 2 once and
      // return the list 9. Events other than clicks pass through to Click, which ignores them.
      if (!item_->ActionOf(e.id)) {
        if (told.insert(e.id).second) unknown.append(e.id);
      } else if (e.eventId != QLatin1String("clicked") || clicked.insert(e.id).second) {
        Click(e.id, e.eventId);
      }
    }
    return unknown;
  }
  // True tells the host to fetch the layout again, and the root answers so even if the snapshot
  // did not change. Items below the root have no submenu to prepare.
  bool AboutToShow(int id) {
    if (id != 0) return false;
    item_->RefreshMenu();
    return true;
  }
  QList<int> AboutToShowGroup(const QList<int>& ids, const QDBusMessage& call, QList<int>& idErrors) {
    QList<int> updated;
    if (TooMany(call, ids.size(), "ids")) return updated;
    // Only the root is refreshed, once, however often it is named.
    std::set<int> seen;
    for (int id : ids) {
      if (!seen.insert(id).second) continue;
      // A known item below the root lands in neither list. With five actions, the ids 0, 0, 3, 99
      // give 0 as updated and 99 as an error.
      if (id != 0 && !item_->ActionOf(id))
        idErrors.append(id);
      else if (id == 0)
        updated.append(id);
    }
    if (!updated.isEmpty()) item_->RefreshMenu();
    return updated;
  }

 signals:
  void LayoutUpdated(uint revision, int parent);
  void ItemActivationRequested(int id, uint timestamp);

 private:
  // The queued call belongs to the action, so Qt drops it if the action is deleted before the
  // event loop gets there. An id with no action is ignored.
  void Click(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked")) return;
    // After the reply, as a click on the item would come: the handler may end the program.
    if (QAction* a = item_->ActionOf(id)) QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
  }
  // Answers the call with an error instead of the slot's value.
  void Refuse(const QDBusMessage& call, const QString& error, const QString& text) {
    // Keeps Qt from also sending the slot's return value; without it the call would get two
    // answers.
    call.setDelayedReply(true);
    item_->connection_.send(call.createErrorReply(error, text));
  }
  // A call naming far more than any menu has is refused whole.
  bool TooMany(const QDBusMessage& call, qsizetype count, const char* what) {
    // 4096 names pass and 4097 are refused. Callers must return at once on true, as the error has
    // been sent by then.
    if (count <= kMostNamed) return false;
    Refuse(call, QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"),
           QStringLiteral("%1 %2 in one call; at most %3").arg(count).arg(QLatin1String(what)).arg(kMostNamed));
    return true;
  }
  // A caller's text quoted back, cut short.
  static QString Cut(const QString& text) { return text.size() <= 64 ? text : text.left(64) + QStringLiteral("..."); }

  // Only id 0 recurses, so this ends after one level. An action deleted since the snapshot is left
  // out while the others keep their numbers: of three with the second gone, the children are 1 and
  // 3.
  MenuLayout Layout(int id, const QStringList& names) const {
    MenuLayout l;
    l.id = id;
    if (id == 0) {
      l.properties["children-display"] = QStringLiteral("submenu");
      for (int child = 1; child <= static_cast<int>(item_->actions_.size()); ++child)
        if (item_->ActionOf(child)) l.children.append(QDBusVariant(QVariant::fromValue(Layout(child, names))));
    } else if (const QAction* a = item_->ActionOf(id)) {
      l.properties = Only(PropertiesOf(a), names);
    }
    return l;
  }

  StatusNotifierItem* item_;
};

// ---------------------------------------------------------------- item

StatusNotifierWatcherOwner::StatusNotifierWatcherOwner(QDBusConnection bus, std::chrono::milliseconds bound,
                                                       QObject* parent)
    : QObject(parent) {
  // Without a bus the owner stays empty for good, and Sent is then false for every message.
  if (!bus.isConnected()) return;
  // Listening starts before the question is sent, so a change of owner in between is not missed.
  auto* names = new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this](const QString&, const QString&, const QString& owner) {
            // Marks an answer to GetNameOwner that is still on its way as stale; it could
            // otherwise put the former owner back.
            ++changes_;
            Set(owner, true);
          });
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "GetNameOwner");
  ask << kWatcher;
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask, static_cast<int>(bound.count())), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, changes = changes_] {
    pending->deleteLater();
    const QDBusMessage reply = pending->reply();
    // The bus answers with an error when no one owns the name, and so does a timeout. The owner
    // then stays empty until the name changes hands.
    if (changes != changes_ || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    Set(reply.arguments().first().toString(), false);
  });
}

// For a signal, service() is the sender's unique name, which the bus itself fills in. Until an
// owner is known nothing matches.
bool StatusNotifierWatcherOwner::Sent(const QDBusMessage& message) const {
  return !owner_.isEmpty() && message.service() == owner_;
}

void StatusNotifierWatcherOwner::Set(const QString& owner, bool moved) {
  if (owner == owner_) return;
  owner_ = owner;
  emit Changed(moved);
}

StatusNotifierWatch& StatusNotifierWatch::Session() {
  // Never deleted, so no bus object is torn down among the statics after main has returned.
  static auto* watch = new StatusNotifierWatch(QDBusConnection::sessionBus());
  return *watch;
}

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), bound_(bound) {
  // owner_ stays null on this path, which is why the methods below test it before use.
  if (!bus_.isConnected()) {
    answer_ = Answer::NoHost;
    return;
  }
  // A watcher that comes, goes or gains a host is asked again; only the owner
  // of its name is heard.
  owner_ = new StatusNotifierWatcherOwner(bus_, bound_, this);
  connect(owner_, &StatusNotifierWatcherOwner::Changed, this, [this](bool moved) {
    if (!moved) return;  // the owner of the watcher asked already
    // Drops an answer still due from the former owner and frees Ask to send a new question at
    // once. If question 1 is out when the name moves, this makes the count 2 and Ask makes it 3,
    // so the reply to 1 no longer matches.
    ++question_;
    asking_ = false;
    if (owner_->Current().isEmpty())
      Set(Answer::NoHost);
    else
      Ask();
  });
  // Subscribes without naming a sender, so HostRegistered takes the whole message and checks who
  // sent it. The connection is made by text, so that method has to remain a slot with this
  // signature.
  bus_.connect(QString(), kWatcherPath, kWatcher, QStringLiteral("StatusNotifierHostRegistered"), this,
               SLOT(HostRegistered(QDBusMessage)));
  Ask();
}

// Remembers the unique name of the owner, not the watcher's well-known name, so a replacement
// watcher starts with a clean slate.
void StatusNotifierWatch::Distrust() {
  distrusted_ = owner_ ? owner_->Current() : QString();
  Set(Answer::NoHost);
}

void StatusNotifierWatch::HostRegistered(const QDBusMessage& signal) {
  if (owner_ && owner_->Sent(signal)) Ask();
}

void StatusNotifierWatch::Ask() {
  if (asking_ || !bus_.isConnected()) return;
  asking_ = true;
  const unsigned question = ++question_;
  QDBusMessage ask = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, "org.freedesktop.DBus.Properties", "Get");
  ask << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
  // A call that outlasts the bound finishes with an error reply, so the handler runs even if the
  // watcher stays silent, and asking_ does not stick.
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask, static_cast<int>(bound_.count())), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, question] {
    pending->deleteLater();
    // asking_ is left alone here, since it now belongs to a newer question.
    if (question != question_) return;
    asking_ = false;
    Take(pending->reply());
  });
}

// Properties.Get wraps its value in a variant, hence the two steps of unwrapping. A value of an
// unexpected type comes out as false, that is, no host.
void StatusNotifierWatch::Take(const QDBusMessage& reply) {
  // No answer in time is no host: the icon goes elsewhere; the watcher is
  // asked again when it says a host came, or another takes its name.
  const bool host = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                    reply.arguments().first().value<QDBusVariant>().variant().toBool();
  // If :1.7 was distrusted, its claim to have a host still counts as none; once :1.9 owns the
  // name, the claim is believed.
  const bool trusted = distrusted_.isEmpty() || !owner_ || owner_->Current() != distrusted_;
  Set(host && trusted ? Answer::Host : Answer::NoHost);
}

void StatusNotifierWatch::Set(Answer answer) {
  if (answer == answer_) return;
  answer_ = answer;
  emit Changed();
}

namespace {
// connectToBus hands back an existing connection when the name is already in use. Each item needs
// its own, as the paths are fixed and two items on one connection would collide there.
QString NextConnectionName() {
  static int n = 0;
  return QStringLiteral("vondrel-status-notifier-%1").arg(++n);
}
}  // namespace

StatusNotifierItem::StatusNotifierItem(Callbacks callbacks, std::chrono::milliseconds bound)
    : callbacks_(std::move(callbacks)),
      bound_(bound),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, NextConnectionName())) {
  RegisterWireTypes();
  // The parents own both adaptors. They have to be attached before registerObject offers the
  // objects to callers.
  new StatusNotifierItemAdaptor(this);
  new DBusMenuAdaptor(&menuObject_, this);
  if (!connection_.isConnected() || !connection_.registerObject(kItemPath, this) ||
      !connection_.registerObject(kMenuPath, &menuObject_))
    return;
  // A watcher that comes (back) later is told of the item again; one that
  // goes is reported. Only the owner of the watcher's name is heard.
  watcher_ = new StatusNotifierWatcherOwner(connection_, bound_, this);
  connect(watcher_, &StatusNotifierWatcherOwner::Changed, this, [this](bool moved) {
    // The Register() at the end of the constructor covers that one; registering here too would
    // offer the item twice.
    if (!moved) return;  // the watcher the item was first offered to
    if (!watcher_->Current().isEmpty())
      Register();
    else if (callbacks_.hostGone)
      callbacks_.hostGone();
  });
  // A watcher that drops the item while it stays on the bus is a host gone too.
  connection_.connect(QString(), kWatcherPath, kWatcher, QStringLiteral("StatusNotifierItemUnregistered"), this,
                      SLOT(Unregistered(QString, QDBusMessage)));
  // A connection the bus closed (a message it would not take) leaves no item
  // anywhere; the owner is told, as for a host gone.
  connectionCheck_ = new QTimer(this);
  connectionCheck_->setInterval(1000);
  connect(connectionCheck_, &QTimer::timeout, this, &StatusNotifierItem::CheckConnection);
  connectionCheck_->start();
  // Says that the objects are on the bus, not that the watcher took the item; a refusal comes
  // later through the refused callback.
  registered_ = true;
  Register();
}

StatusNotifierItem::~StatusNotifierItem() {
  // Leaving the bus is what tells the host the item is gone.
  const QString name = connection_.name();
  connection_.unregisterObject(kMenuPath);
  connection_.unregisterObject(kItemPath);
  // Takes the name out of Qt's table. The connection itself closes when the last QDBusConnection
  // referring to it is gone, connection_ among them.
  QDBusConnection::disconnectFromBus(name);
}

// Offers the item by the connection's unique name. It runs once from the constructor and again
// whenever the watcher's name gets a new owner, which knows nothing of earlier items.
void StatusNotifierItem::Register() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, kWatcher, "RegisterStatusNotifierItem");
  call << connection_.baseService();
  // Never waits on the watcher; one that refuses the item, or does not take
  // it in the time given, shows no icon.
  auto* pending = new QDBusPendingCallWatcher(connection_.asyncCall(call, static_cast<int>(bound_.count())), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
    pending->deleteLater();
    // A timeout arrives as an error too, so silence and refusal end in the same callback.
    if (pending->isError() && callbacks_.refused) callbacks_.refused();
  });
}

void StatusNotifierItem::Unregistered(const QString& entry, const QDBusMessage& signal) {
  // Anyone may send the signal; only the watcher's word counts.
  if (!watcher_ || !watcher_->Sent(signal)) return;
  const QString name = connection_.baseService();
  // A watcher may list the item by bus name alone or with its path added. The '/' keeps :1.5 from
  // matching an entry of :1.52 while still accepting :1.5/StatusNotifierItem.
  if ((entry == name || entry.startsWith(name + '/')) && callbacks_.hostGone) callbacks_.hostGone();
}

void StatusNotifierItem::CheckConnection() {
  if (connection_.isConnected()) return;
  // Stopped before the callback, so the loss is reported once and not every second.
  connectionCheck_->stop();
  if (callbacks_.lost) callbacks_.lost();
}

void StatusNotifierItem::SetIcon(const QIcon& icon) {
  // Stored before the signal, which carries no picture: the host reacts by reading the property
  // back.
  icon_ = icon;
  emit NewIcon();
}

void StatusNotifierItem::SetToolTip(const QString& tip) {
  toolTip_ = tip;
  emit NewToolTip();
}

void StatusNotifierItem::RefreshMenu() {
  QMenu* menu = callbacks_.menu ? callbacks_.menu() : nullptr;
  std::vector<QPointer<QAction>> now;
  if (menu)
    for (QAction* a : menu->actions()) now.emplace_back(a);
  // Compares the actions and their order, not their texts or states, so the revision grows just
  // when the numbering changes. The same three actions keep revision 1; adding a fourth makes it
  // 2. A deleted action reads as null and so differs from a live one.
  if (now != actions_) {
    actions_ = std::move(now);
    ++revision_;
  }
}

// Id 1 is the first element. Zero, negative and too large ids give null, as does an action deleted
// since the snapshot, so callers have to test the result. Ids are positions: after a refresh the
// same id may mean another action.
QAction* StatusNotifierItem::ActionOf(int id) const {
  return id >= 1 && id <= static_cast<int>(actions_.size()) ? actions_[id - 1].data() : nullptr;
}

#include "StatusNotifier.moc"
