/*
 * Turns termination signals into event-loop work through a pipe: the signal handler writes a byte,
 * a socket notifier wakes the loop, and the stored handler runs there.
 */
#include "platform/shell/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {
// The signal handler only writes a byte here; the event loop reads it.
int g_pipe[2] = {-1, -1};
std::function<void()> g_handler;

void Noted(int signal) {
  // write() may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);  // full pipe: one is pending anyway
  errno = saved;
}

bool Install() {
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char bytes[64];
    // Emptied before the handler runs, so signals that piled up give one call.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (g_handler) g_handler();
  });
  struct sigaction action {};
  action.sa_handler = Noted;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}
}  // namespace

void OnTerminationSignal(std::function<void()> handler) {
  g_handler = std::move(handler);
  // Tried once, so the application object must exist by the first call.
  static const bool installed = QCoreApplication::instance() && Install();
  (void)installed;
}
