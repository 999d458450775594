#include "platform/shell/FontStart.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QWidget>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
std::mutex g_mutex;
std::condition_variable g_handed;
std::deque<std::function<void()>> g_work;
bool g_closed = false;
std::thread g_thread;
std::mutex g_joinMutex;

// The session bus's own thread (below).
enum class BusStep { Waiting, Connect, Cancelled };
std::mutex g_busMutex;
std::condition_variable g_busHanded;
BusStep g_busStep = BusStep::Waiting;
std::thread g_busThread;
std::mutex g_busJoinMutex;

// Joins the threads when the program ends before anything waited for them;
// made after what it joins, so that it goes first.
struct ThreadJoin {
  ~ThreadJoin() {
    AwaitFontConfiguration();
    AwaitSessionBus();
  }
} g_join;

// The toolkit's X11 display plugin, where the toolkit will load it: loading
// it (and the twenty libraries it needs) here first leaves the toolkit only
// to find it loaded. Where another plugin may be chosen, or found first,
// nothing is loaded ahead.
QByteArray DisplayPluginToLoad() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return {};
  if (qEnvironmentVariableIsEmpty("DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland" ||
      !qEnvironmentVariableIsEmpty("QT_PLUGIN_PATH"))
    return {};
  return QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqxcb.so");
}

QByteArray g_displayPlugin;

// A new thread starts on its creator's processor, and some schedulers leave
// it there for milliseconds, each of the two running half the time while the
// toolkit starts. The start-up thread is sent to another processor at once;
// it ends once start-up is done.
void KeepOffThisProcessor(std::thread& thread) {
  const int here = sched_getcpu();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed)) return;
  CPU_CLR(here, &allowed);
  if (CPU_COUNT(&allowed) > 0) pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
}

void Run() {
  // Kept loaded for good, as the toolkit keeps it.
  if (!g_displayPlugin.isEmpty()) (void)dlopen(g_displayPlugin.constData(), RTLD_LAZY);
  // The toolkit sets the process's locale meanwhile; numbers in the
  // configuration files are read the same in any locale, so this thread
  // keeps to its own and never races that change.
  const locale_t own = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (own) uselocale(own);
  // fontconfig keeps the result as its current configuration, which the
  // toolkit's font database then takes as it is.
  FcInit();
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(g_mutex);
      g_handed.wait(lock, [] { return !g_work.empty() || g_closed; });
      if (g_work.empty()) break;
      work = std::move(g_work.front());
      g_work.pop_front();
    }
    work();
  }
  if (own) {
    uselocale(LC_GLOBAL_LOCALE);
    freelocale(own);
  }
}
}  // namespace

void StartFontConfiguration() {
  std::lock_guard<std::mutex> lock(g_mutex);
  static bool started = false;
  if (started) return;
  started = true;
  g_displayPlugin = DisplayPluginToLoad();
  try {
    g_thread = std::thread(Run);
    KeepOffThisProcessor(g_thread);
  } catch (const std::system_error&) {
    // No thread to be had: the toolkit reads it itself, as without this.
  }
}

void DoAside(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_thread.joinable() && !g_closed) {
      g_work.push_back(std::move(work));
      g_handed.notify_one();
      return;
    }
  }
  work();
}

void AwaitFontConfiguration() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_closed = true;
  }
  g_handed.notify_all();
  std::lock_guard<std::mutex> join(g_joinMutex);
  if (g_thread.joinable()) g_thread.join();
}

void LoadFontListAside() {
  // The list of fonts is kept for every thread. A face opened here would not
  // be: measuring text here too would save the main thread a fraction of a
  // millisecond, and leave a quarter of a megabyte of this thread's memory
  // in pieces once it ends.
  DoAside([] { (void)QFontDatabase::families(); });
}

namespace {
// The session bus, connected on a thread of its own from early in the
// toolkit's start. The toolkit's application object exists from near the
// beginning of its constructor, long before the constructor returns. The
// first logging category the toolkit makes on the main thread after that
// (as it sets out to load its display plugin) is the sign: the filter that
// sees it comes first in the logging's chain of filters until the
// application object is up.
pthread_t g_mainThread;
QLoggingCategory::CategoryFilter g_nextFilter = nullptr;
// The main thread's own, as is the filter's use of them.
bool g_busWatched = false;
bool g_busBegun = false;

void BeginSessionBus() {
  if (g_busBegun) return;
  g_busBegun = true;
  {
    std::lock_guard<std::mutex> lock(g_busMutex);
    if (g_busStep == BusStep::Waiting) g_busStep = BusStep::Connect;
  }
  g_busHanded.notify_one();
}

void WatchForApplication(QLoggingCategory* category) {
  if (g_nextFilter) g_nextFilter(category);
  if (pthread_equal(pthread_self(), g_mainThread) && QCoreApplication::instance()) BeginSessionBus();
}

void ConnectWhenHanded() {
  {
    std::unique_lock<std::mutex> lock(g_busMutex);
    g_busHanded.wait(lock, [] { return g_busStep != BusStep::Waiting; });
    if (g_busStep == BusStep::Cancelled) return;
  }
  (void)QDBusConnection::sessionBus();
}
}  // namespace

void ConnectSessionBusEarly() {
  if (g_busWatched || g_busThread.joinable() || QCoreApplication::instance()) return;
  try {
    g_busThread = std::thread(ConnectWhenHanded);
    KeepOffThisProcessor(g_busThread);
  } catch (const std::system_error&) {
    return;  // connected aside once the application object is up, as without this
  }
  g_mainThread = pthread_self();
  g_busWatched = true;
  g_nextFilter = QLoggingCategory::installFilter(WatchForApplication);
}

void ConnectSessionBusAside() {
  if (g_busWatched) {
    // The watch is over: the application object is up.
    g_busWatched = false;
    const QLoggingCategory::CategoryFilter current = QLoggingCategory::installFilter(g_nextFilter);
    if (current != WatchForApplication) QLoggingCategory::installFilter(current);
    BeginSessionBus();
    return;
  }
  if (g_busThread.joinable()) return;
  // Connecting is waiting on the bus daemon's answers, most of it; the
  // connection is the toolkit's one for the whole program.
  DoAside([] { (void)QDBusConnection::sessionBus(); });
}

void AwaitSessionBus() {
  {
    std::lock_guard<std::mutex> lock(g_busMutex);
    if (g_busStep == BusStep::Waiting) g_busStep = BusStep::Cancelled;
  }
  g_busHanded.notify_one();
  std::lock_guard<std::mutex> join(g_busJoinMutex);
  if (g_busThread.joinable()) g_busThread.join();
}

void LoadFontsOf(const QWidget* window) {
  if (!window) return;
  // Polished first, as showing it would: the style may give a control
  // another font.
  window->ensurePolished();
  QList<const QWidget*> widgets{window};
  for (const QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisibleTo(window)) widgets.push_back(w);
  QSet<QString> seen;
  for (const QWidget* w : widgets) {
    const QFont font = w->font();
    const QString key = font.key();
    if (seen.contains(key)) continue;
    seen.insert(key);
    // Measured for the control's own screen, as its painting will be.
    (void)QFontMetricsF(font, w).height();
  }
}
