#include "platform/shell/Display.h"

#include <QString>
#include <QtGlobal>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::string g_program = "vondrel";
std::atomic<bool> g_opened{false};
QtMessageHandler g_previous = nullptr;
std::mutex g_heldMutex;
std::vector<std::pair<QtMsgType, std::string>> g_held;  // what Qt said while opening the display

std::string DisplayName() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x = std::getenv("DISPLAY");
  const std::string platform = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (platform.rfind("wayland", 0) == 0) return wayland && *wayland ? std::string(wayland) : std::string();
  if (x && *x) return x;
  return wayland && *wayland ? std::string(wayland) : std::string();
}

[[noreturn]] void End(const std::string& line) {
  const std::string text = g_program + ": " + line + "\n";
  // write() and _exit(): safe from any thread, and nothing half torn down runs.
  ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
  ::_exit(1);
}

bool Says(const QString& message, const char* start) { return message.startsWith(QLatin1String(start)); }

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (!g_opened) {
    if (type == QtFatalMsg) {
      const std::string name = DisplayName();
      End(name.empty() ? "cannot open the display: no display is set (DISPLAY is empty)"
                       : "cannot open the display \"" + name +
                             "\": is a display server running there, and may this user use it?");
    }
    // The platform's own account of the failure stays unsaid; kept for a success.
    if (context.category && QString(context.category).startsWith(QLatin1String("qt.qpa"))) {
      std::lock_guard<std::mutex> lock(g_heldMutex);
      g_held.emplace_back(type, message.toStdString());
      return;
    }
  }
  // Said from the thread that reads the display, just before Qt would end the
  // process itself with destructors racing the windows still in use.
  if (Says(message, "The X11 connection broke") || Says(message, "The Wayland connection broke"))
    End("the display went away (" + message.toStdString() + ")");
  if (g_previous) g_previous(type, context, message);
}
}  // namespace

void WatchDisplay(const std::string& program) {
  g_program = program;
  // A display that died under a write must not kill the program with
  // SIGPIPE: the write fails instead, and the connection is seen broken.
  std::signal(SIGPIPE, SIG_IGN);
  g_previous = qInstallMessageHandler(Handle);
}

void DisplayOpened() {
  g_opened = true;
  std::vector<std::pair<QtMsgType, std::string>> held;
  {
    std::lock_guard<std::mutex> lock(g_heldMutex);
    held.swap(g_held);
  }
  for (const auto& [type, text] : held)
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", text.c_str());
}
