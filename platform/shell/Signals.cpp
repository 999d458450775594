#include "platform/shell/Signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace {
// How long the event loop has to end the program once told to.
constexpr timespec kBound{0, 700'000'000};

// The signal handler only writes a byte here and wakes the watch; the
// event loop reads the byte.
int g_pipe[2] = {-1, -1};
sem_t g_told;
std::function<void()> g_handler;

void Noted(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);  // full pipe: one is pending anyway
  ::sem_post(&g_told);
  errno = saved;
}

// Waits for a signal, gives the event loop the bound, then ends the
// program itself: _exit() skips what a blocked thread may hold.
void* Watch(void*) {
  while (::sem_wait(&g_told) != 0) {
  }
  timespec left = kBound;
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  ::_exit(0);
}

// The pipe and the handler, once; false when there is no pipe to be had.
bool Install() {
  static const bool installed = [] {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::sem_init(&g_told, 0, 0) != 0) return false;
    struct sigaction action {};
    action.sa_handler = Noted;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
  }();
  return installed;
}
}  // namespace

void WatchTerminationSignals() {
  if (!Install()) return;  // the signals keep ending the program outright
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setstacksize(&attr, PTHREAD_STACK_MIN + (64u << 10));  // it only waits
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t watch;
  ::pthread_create(&watch, &attr, Watch, nullptr);
  ::pthread_attr_destroy(&attr);
}

void OnTerminationSignal(std::function<void()> handler) {
  g_handler = std::move(handler);
  static const bool listening = [] {
    if (!QCoreApplication::instance() || !Install()) return false;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
      char bytes[64];
      while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
      }
      if (g_handler) g_handler();
    });
    return true;
  }();
  (void)listening;
}
