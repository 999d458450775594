/*
 * Maps numbers to untyped object pointers, each stored with the type it was entered under, and
 * lets a Qt object carry such a number as a dynamic property. The table does not own the objects.
 */
#include "platform/shell/Handles.h"

#include <QObject>
#include <QVariant>
#include <map>

namespace {
struct Entry {
  void* object;
  const std::type_info* type;
};
std::map<std::uint32_t, Entry>& Table() {
  static std::map<std::uint32_t, Entry> table;
  return table;
}
std::uint32_t g_last = 0x100;
const char* const kPeerProperty = "vondrelHandle";
}  // namespace

namespace handles {
std::uint32_t Enter(void* object, const std::type_info& type) {
  // Incremented first, so the first handle is 0x101.
  const std::uint32_t handle = ++g_last;
  Table()[handle] = Entry{object, &type};
  return handle;
}

void Remove(std::uint32_t handle) { Table().erase(handle); }

// The match is exact: an object entered as a derived class is not found under its base.
void* Find(std::uint32_t handle, const std::type_info& type) {
  const auto it = Table().find(handle);
  return it != Table().end() && *it->second.type == type ? it->second.object : nullptr;
}

void Attach(QObject* peer, std::uint32_t handle) { peer->setProperty(kPeerProperty, QVariant::fromValue(handle)); }

std::uint32_t Of(const QObject* peer) {
  const QVariant v = peer->property(kPeerProperty);
  return v.isValid() ? v.value<std::uint32_t>() : 0;
}
}  // namespace handles
