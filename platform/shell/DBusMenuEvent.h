#pragma once
// A DBusMenu event as a host sends it, alone (Event) or in a list
// (EventGroup): the item's id, what happened to it ("clicked", "hovered",
// ...), data of any type, and the time it happened. One definition for the
// menu, the tests that play the host, and the fuzzer.
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>

struct MenuEvent {
  int id = 0;
  QString eventId;
  // Valid by default: the bus works out the type's signature from an empty one.
  QDBusVariant data{QVariant(0)};
  uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;
Q_DECLARE_METATYPE(MenuEvent)

inline QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& e) {
  a.beginStructure();
  a << e.id << e.eventId << e.data << e.timestamp;
  a.endStructure();
  return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& e) {
  a.beginStructure();
  a >> e.id >> e.eventId >> e.data >> e.timestamp;
  a.endStructure();
  return a;
}

// Makes the event and its list known to the bus's type system; once is enough.
inline void RegisterMenuEventTypes() {
  qDBusRegisterMetaType<MenuEvent>();
  qDBusRegisterMetaType<MenuEventList>();
}
