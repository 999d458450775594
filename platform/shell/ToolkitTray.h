#pragma once
// The toolkit's own tray icon (QSystemTrayIcon) decides once in the life of
// the process whether it shows icons in a window the notification area
// embeds or as a StatusNotifier item, and to decide it asks the watcher on
// the session bus with calls that wait up to 25 s. Having decided for the
// bus, each of its icons (and each of its answers whether there is a tray)
// asks the watcher that way again.
//
// So the decision is made here, on a thread of its own, and QSystemTrayIcon
// is used only once it is known to embed: then it asks the bus nothing.
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>

class ToolkitTray : public QObject {
  Q_OBJECT
 public:
  enum class Answer { Waiting, Embedded, Bus };
  // The process's one, deciding from its first use.
  static ToolkitTray& Session();
  Answer Current() const;
  // The answer, waiting for it until `deadline` at most.
  Answer WaitUntil(std::chrono::steady_clock::time_point deadline) const;

 signals:
  void Changed();  // on the thread the object lives in, once, when decided

 private:
  ToolkitTray();
  void Decided(Answer answer);

  mutable std::mutex mutex_;
  mutable std::condition_variable decided_;
  Answer answer_ = Answer::Waiting;
};
