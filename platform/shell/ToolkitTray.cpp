#include "platform/shell/ToolkitTray.h"

#include <QGuiApplication>
#include <QMetaType>
#include <QSystemTrayIcon>
#include <thread>

namespace {
// Registered by the toolkit's StatusNotifier icon when it makes one.
bool BusIconMade() { return QMetaType::fromName("QXdgDBusImageStruct").isValid(); }
}  // namespace

ToolkitTray& ToolkitTray::Session() {
  static auto* tray = new ToolkitTray;
  return *tray;
}

ToolkitTray::ToolkitTray() {
  // Without a GUI application the toolkit has no tray to decide on.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  // Made before we asked: it may have decided for the bus already.
  if (BusIconMade()) {
    answer_ = Answer::Bus;
    return;
  }
  // Nothing else asks the toolkit's tray until this thread is done. A hung
  // watcher holds the thread (never the program) until the bus gives up on it.
  std::thread([this] {
    QSystemTrayIcon::supportsMessages();  // decides, and makes a bus icon only if it took the bus
    Decided(BusIconMade() ? Answer::Bus : Answer::Embedded);
  }).detach();
}

ToolkitTray::Answer ToolkitTray::Current() const {
  std::lock_guard lock(mutex_);
  return answer_;
}

ToolkitTray::Answer ToolkitTray::WaitUntil(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  decided_.wait_until(lock, deadline, [this] { return answer_ != Answer::Waiting; });
  return answer_;
}

void ToolkitTray::Decided(Answer answer) {
  {
    std::lock_guard lock(mutex_);
    answer_ = answer;
  }
  decided_.notify_all();
  QMetaObject::invokeMethod(
      this, [this] { emit Changed(); }, Qt::QueuedConnection);
}
