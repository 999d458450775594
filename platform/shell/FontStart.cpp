#include "platform/shell/FontStart.h"

#include <QDBusConnection>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLibraryInfo>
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

// Joins the thread when the program ends before anything waited for it.
struct ThreadJoin {
  ~ThreadJoin() { AwaitFontConfiguration(); }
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
  DoAside([] {
    // The list of fonts, and each face's substitutes for characters it
    // lacks, are kept for every thread; the faces themselves are not.
    (void)QFontDatabase::families();
    (void)QFontMetricsF(QGuiApplication::font()).height();
  });
}

void ConnectSessionBusAside() {
  // Connecting is waiting on the bus daemon's answers, most of it; the
  // connection is the toolkit's one for the whole program.
  DoAside([] { (void)QDBusConnection::sessionBus(); });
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
