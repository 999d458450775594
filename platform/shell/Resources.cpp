#include "platform/shell/Resources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/Fatal.h"

namespace {
// Above FD_SETSIZE a select() anywhere in a library would break; the
// program needs some dozens at most.
constexpr rlim_t kFdCeiling = 1024;
// The help viewer reads its file, and a font or icon file may be read on
// the way.
constexpr long kFdsForWindow = 2;
// What opening the windows takes: the display, the session and
// accessibility buses, Qt's event queue, bus and painting threads, the
// signal pipe, and the font and theme files read on the way; in memory,
// the heap and the fonts besides three threads' stacks.
constexpr long kFdsToStart = 11;
constexpr std::size_t kBytesToStart = 16u << 20;
constexpr std::size_t kMB = 1u << 20;

std::string g_program = "vondrel";
char g_outOfMemory[160];  // made before it is needed: saying it must not allocate
std::size_t g_outOfMemoryLength = 0;
std::terminate_handler g_previousTerminate = nullptr;
long g_fdsEverAllowed = 0;  // the highest limit seen: no descriptor lies above it

// What opening the first window took of the address space, measured here.
std::size_t g_windowBytes = 0;

[[noreturn]] void OutOfMemory() { EndWithText(g_outOfMemory, g_outOfMemoryLength); }

// "PROGRAM: LINE" made on the stack: said also where nothing can be allocated.
[[noreturn]] void End(const char* line) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, "%s: %s\n", g_program.c_str(), line);
  EndWithText(text, std::min(sizeof text - 1, static_cast<std::size_t>(std::max(n, 0))));
}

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

// GLib's structured log record and writer (gmessages.h, stable since 2.50).
// GLib is Qt's event loop here; it is asked for by name so that the program
// needs no GLib of its own.
struct GLogField {
  const char* key;
  const void* value;
  ssize_t length;
};
using GLogWriter = int (*)(int level, const GLogField* fields, std::size_t count, void* data);
constexpr int kGLogLevelError = 1 << 2;
GLogWriter g_glibWriter = nullptr;

// GLib ends the process on an error of its own (a descriptor or memory it
// could not have): it says why in one line first, and ends with status 1.
int GLibSaid(int level, const GLogField* fields, std::size_t count, void* data) {
  if (level & kGLogLevelError) {
    // Threads that fail together say it once: the others wait for the end.
    static std::atomic<bool> ending{false};
    while (ending.exchange(true)) ::pause();
    const char* message = "";
    for (std::size_t i = 0; i < count; ++i)
      if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = static_cast<const char*>(fields[i].value);
    // A thread's stack is memory too.
    if (std::strstr(message, "allocate") || std::strstr(message, "creating thread")) OutOfMemory();
    char line[400];
    const bool fds = std::strstr(message, std::strerror(EMFILE)) || std::strstr(message, std::strerror(ENFILE));
    std::snprintf(line, sizeof line, fds ? "too few file descriptors (%s: ulimit -n)" : "GLib cannot go on: %s",
                  message);
    End(line);
  }
  return g_glibWriter ? g_glibWriter(level, fields, count, data) : 0;
}

void WatchGLib() {
  using SetWriter = void (*)(GLogWriter, void*, void (*)(void*));
  auto* set = reinterpret_cast<SetWriter>(::dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
  g_glibWriter = reinterpret_cast<GLogWriter>(::dlsym(RTLD_DEFAULT, "g_log_writer_default"));
  if (set && g_glibWriter) set(GLibSaid, nullptr, nullptr);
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

std::optional<std::size_t> AddressSpaceLimit();

// GLib before 2.76 ends the process itself when its slice allocator finds no
// memory, and it chose that allocator before main. Under a memory limit the
// program starts again at once with GLib told to use the system allocator,
// whose failures GLib says through its log.
void AllocateAsGLibCanSay(const std::string& program) {
  using CheckVersion = const char* (*)(unsigned, unsigned, unsigned);
  auto* check = reinterpret_cast<CheckVersion>(::dlsym(RTLD_DEFAULT, "glib_check_version"));
  if (!AddressSpaceLimit() || std::getenv("G_SLICE") || !check || !check(2, 76, 0)) return;
  ::setenv("G_SLICE", "always-malloc", 1);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv("/proc/self/exe", argv);
}

std::optional<std::size_t> AddressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

long DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return static_cast<long>(kFdCeiling);
  return static_cast<long>(std::min<rlim_t>(limit.rlim_cur, kFdCeiling * 64));  // a huge limit is plenty
}

// Asks each slot in turn: needs no descriptor of its own, so it is right
// with none left.
long DescriptorsOpen() {
  g_fdsEverAllowed = std::max(g_fdsEverAllowed, DescriptorLimit());
  long open = 0;
  for (int fd = 0; fd < g_fdsEverAllowed; ++fd) open += ::fcntl(fd, F_GETFD) != -1;
  return open;
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min(limit.rlim_max, kFdCeiling);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::string OutOfMemoryReason() {
  const auto limit = AddressSpaceLimit();
  return limit ? "out of memory (the address space is limited to " + std::to_string(*limit / kMB) + " MB: ulimit -v)"
               : "out of memory";
}

void PrepareOutOfMemoryLine() {
  const int n =
      std::snprintf(g_outOfMemory, sizeof g_outOfMemory, "%s: %s\n", g_program.c_str(), OutOfMemoryReason().c_str());
  g_outOfMemoryLength = std::min(sizeof g_outOfMemory - 1, static_cast<std::size_t>(std::max(n, 0)));
}

// Whether `count` descriptors could be had now: counted, then taken and let go.
bool RoomForDescriptors(long count) {
  if (DescriptorLimit() - DescriptorsOpen() < count) return false;
  std::vector<int> taken;
  while (static_cast<long>(taken.size()) < count) {
    const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  for (const int fd : taken) ::close(fd);
  return static_cast<long>(taken.size()) == count;
}

// Whether as much address space as the first window took could be had now:
// mapped, then let go.
bool RoomForWindow() {
  if (!g_windowBytes) return true;
  void* bytes = ::mmap(nullptr, g_windowBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (bytes == MAP_FAILED) return false;
  ::munmap(bytes, g_windowBytes);
  return true;
}

std::string TooLittleMemory() {
  const std::size_t limit = AddressSpaceLimit().value_or(0);
  const std::size_t free = limit - std::min(limit, AddressSpaceInUse());
  return std::to_string(free / kMB) + " MB of address space free, " + std::to_string((g_windowBytes + kMB - 1) / kMB) +
         " MB needed";
}
}  // namespace
void WatchResources(const std::string& program) {
  g_program = program;
  AllocateAsGLibCanSay(program);
  PrepareOutOfMemoryLine();
  std::set_new_handler(OutOfMemory);
  g_previousTerminate = std::set_terminate(Terminated);
  WatchGLib();
  // Each thread's own allocator arena reserves 64 MB; under a limit they
  // would take the room that the toolkit's needs.
  if (AddressSpaceLimit()) ::mallopt(M_ARENA_MAX, 1);
  RaiseDescriptorLimit();
  const long fds = DescriptorLimit() - DescriptorsOpen();
  if (fds < kFdsToStart)
    End(("too few file descriptors to open the windows: " + std::to_string(fds) + " free, " +
         std::to_string(kFdsToStart) + " needed (ulimit -n)")
            .c_str());
  if (const auto limit = AddressSpaceLimit()) {
    const std::size_t free = *limit - std::min(*limit, AddressSpaceInUse());
    const std::size_t bytes = kBytesToStart + 3 * ThreadBytes();  // the event queue, the bus, the fonts
    if (free < bytes)
      End(("out of memory: " + std::to_string(free / kMB) + " MB of address space free, " +
           std::to_string(bytes / kMB) + " MB needed to open the windows (ulimit -v)")
              .c_str());
  }
  // No window memory shared with the X server: its descriptor would come
  // back over the connection, where one that finds no free slot is lost
  // and the toolkit waits for it for good. The pixels go over the
  // connection instead.
  ::setenv("QT_XCB_NO_MITSHM", "1", 0);
  // Qt 6.6 and later paint large images on a thread pool of their own that
  // starts threads as it likes; this keeps them on the threads they are
  // asked from. Older Qt paints on the global pool, held below.
  ::setenv("QT_NO_GUI_THREADPOOL", "1", 0);
  // One painting thread at most, started once the main window is made and
  // kept: a thread started later could find no descriptor or stack left,
  // and would end the process. It converts images in slices: shallow work.
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  pool->setStackSize(1u << 20);
}

std::size_t AddressSpaceInUse() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void WindowsOpened(std::size_t inUseBeforeWindows) {
  if (AddressSpaceLimit()) g_windowBytes = AddressSpaceInUse() - std::min(AddressSpaceInUse(), inUseBeforeWindows);
  // With no room for a window more, a box saying so could not be shown either.
  if (!RoomForWindow()) End(("out of memory: " + TooLittleMemory() + " to open a window more (ulimit -v)").c_str());
  QThreadPool::globalInstance()->start([] {});
}

std::string ShortOfResourcesForWindow() {
  if (!RoomForDescriptors(kFdsForWindow))
    return "too few file descriptors are left (" + std::to_string(std::max(0L, DescriptorLimit() - DescriptorsOpen())) +
           " free, " + std::to_string(kFdsForWindow) + " needed)";
  if (!RoomForWindow()) return "too little memory is left (" + TooLittleMemory() + ")";
  return {};
}
