#include "platform/shell/Resources.h"

#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "platform/shell/Fatal.h"

namespace {
// Above FD_SETSIZE a select() anywhere in a library would break; the
// program needs some dozens at most.
constexpr rlim_t kFdCeiling = 1024;
// What opening the windows takes: the display, the session and
// accessibility buses, Qt's event queue, bus and painting threads, the
// signal pipe, and the font and theme files read on the way; in memory,
// the heap and the fonts besides three threads' stacks.
constexpr long kFdsToStart = 11;
constexpr std::size_t kBytesToStart = 16u << 20;
// What the help viewer takes besides its painting threads, once when it is
// made and on each command (the help file is read again).
constexpr long kFdsForWindow = 2;
constexpr std::size_t kBytesForWindow = 16u << 20;
constexpr long kFdsPerCommand = 1;
constexpr std::size_t kBytesPerCommand = 4u << 20;
// What the program opens and takes once its windows are on screen (the
// accessibility bus, the notification area), which the painting threads
// must leave.
constexpr long kFdsLater = 2;
constexpr std::size_t kBytesLater = 4u << 20;
constexpr std::size_t kMB = 1u << 20;

std::string g_program = "vondrel";
char g_outOfMemory[160];  // made before it is needed: saying it must not allocate
std::size_t g_outOfMemoryLength = 0;
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void OutOfMemory() { EndWithText(g_outOfMemory, g_outOfMemoryLength); }

// A std::bad_alloc nobody caught (Qt throws its own past the new handler).
void Terminated() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    } catch (...) {
    }
  }
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

std::optional<std::size_t> AddressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t AddressSpaceUsed() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

long DescriptorsOpen() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) return 0;
  long open = -1;  // the directory's own
  while (::readdir(dir)) ++open;
  ::closedir(dir);
  return std::max(0L, open - 2);  // "." and ".."
}

long DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return static_cast<long>(kFdCeiling);
  return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, kFdCeiling * 64));  // a huge limit is plenty
}

// What a thread Qt starts takes of the address space: its stack and guard.
std::size_t ThreadBytes() {
  pthread_attr_t attr;
  std::size_t stack = 8 * kMB, guard = 0;
  if (::pthread_getattr_default_np(&attr) == 0) {
    ::pthread_attr_getstacksize(&attr, &stack);
    ::pthread_attr_getguardsize(&attr, &guard);
    ::pthread_attr_destroy(&attr);
  }
  return stack + guard;
}

struct Room {
  long fds;
  std::optional<std::size_t> bytes;  // none: no limit
};

Room Left() {
  Room room{DescriptorLimit() - DescriptorsOpen(), std::nullopt};
  if (const auto limit = AddressSpaceLimit()) room.bytes = *limit - std::min(*limit, AddressSpaceUsed());
  return room;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min(limit.rlim_max, kFdCeiling);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void PrepareOutOfMemoryLine() {
  const auto limit = AddressSpaceLimit();
  const int n = limit ? std::snprintf(g_outOfMemory, sizeof g_outOfMemory,
                                      "%s: out of memory (the address space is limited to %zu MB: ulimit -v)\n",
                                      g_program.c_str(), *limit / kMB)
                      : std::snprintf(g_outOfMemory, sizeof g_outOfMemory, "%s: out of memory\n", g_program.c_str());
  g_outOfMemoryLength = std::min(sizeof g_outOfMemory - 1, static_cast<std::size_t>(std::max(n, 0)));
}
}  // namespace

void WatchResources(const std::string& program) {
  g_program = program;
  PrepareOutOfMemoryLine();
  std::set_new_handler(OutOfMemory);
  g_previousTerminate = std::set_terminate(Terminated);
  // Each thread's own allocator arena reserves 64 MB; under a limit they
  // would take the room that Qt's thread stacks need.
  if (AddressSpaceLimit()) ::mallopt(M_ARENA_MAX, 1);
  RaiseDescriptorLimit();
  const Room room = Left();
  if (room.fds < kFdsToStart)
    EndWithLine(g_program, "too few file descriptors to open the windows: " + std::to_string(room.fds) + " free, " +
                               std::to_string(kFdsToStart) + " needed (ulimit -n)");
  const std::size_t bytes = kBytesToStart + 3 * ThreadBytes();  // the event queue, the bus, one painter
  if (room.bytes && *room.bytes < bytes)
    EndWithLine(g_program, "out of memory: " + std::to_string(*room.bytes / kMB) + " MB of address space free, " +
                               std::to_string(bytes / kMB) + " MB needed to open the windows (ulimit -v)");
}

void BudgetPaintingThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  const long threads = pool->maxThreadCount();
  const long window = kFdsForWindow + kFdsPerCommand;  // in memory about as much as three threads
  const Room room = Left();
  long affordable = room.fds - kFdsLater - window;
  if (room.bytes) {
    const long spare =
        static_cast<long>(*room.bytes) - static_cast<long>(kBytesLater + kBytesForWindow + kBytesPerCommand);
    affordable = std::min(affordable, spare / static_cast<long>(ThreadBytes()));
  }
  // With room for them all twice over and the viewer once more, nothing is
  // held back: the check before each command holds with every thread alive.
  if (affordable >= 2 * threads + window) return;
  pool->setMaxThreadCount(static_cast<int>(std::clamp(affordable, 1L, threads)));
  // An idle thread gives its descriptor and its stack back at once.
  pool->setExpiryTimeout(0);
}

std::string ShortOfResourcesForWindow(bool made) {
  const long threads = QThreadPool::globalInstance()->maxThreadCount();
  const Room room = Left();
  const long fds = threads + kFdsPerCommand + (made ? 0 : kFdsForWindow);
  if (room.fds < fds)
    return "too few file descriptors are left (" + std::to_string(room.fds) + " free, " + std::to_string(fds) +
           " needed)";
  const std::size_t bytes =
      static_cast<std::size_t>(threads) * ThreadBytes() + kBytesPerCommand + (made ? 0 : kBytesForWindow);
  if (room.bytes && *room.bytes < bytes)
    return "too little memory is left (" + std::to_string(*room.bytes / kMB) + " MB of address space free, " +
           std::to_string(bytes / kMB) + " MB needed)";
  return {};
}
