#pragma once
// The one table of the platform's objects and their handles: windows (HWND),
// icons (HICON), and the controls and menu items whose Qt widgets and
// actions must lead back to them. A handle is a 32-bit number above zero,
// never used twice in a run; 0 is no handle. An object is found only under
// the type it was entered with.
#include <cstdint>
#include <typeinfo>

class QObject;

namespace handles {
std::uint32_t Enter(void* object, const std::type_info& type);
void Remove(std::uint32_t handle);
void* Find(std::uint32_t handle, const std::type_info& type);

// A Qt object standing for one of ours carries its handle.
void Attach(QObject* peer, std::uint32_t handle);
std::uint32_t Of(const QObject* peer);  // 0 when it carries none
}  // namespace handles

template <class T>
std::uint32_t AllocateHandle(T* object) {
  return handles::Enter(object, typeid(T));
}
inline void ReleaseHandle(std::uint32_t handle) { handles::Remove(handle); }
template <class T>
T* FindHandle(std::uint32_t handle) {
  return static_cast<T*>(handles::Find(handle, typeid(T)));
}
// The object a Qt widget or action stands for, or nullptr.
template <class T>
T* PeerObject(const QObject* peer) {
  return peer ? FindHandle<T>(handles::Of(peer)) : nullptr;
}
