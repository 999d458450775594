#include "platform/shell/FontStart.h"

#include <fontconfig/fontconfig.h>
#include <locale.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace {
std::mutex g_mutex;
std::thread g_reader;

// Joins the reader when the program ends before anything waited for it.
struct ReaderJoin {
  ~ReaderJoin() { AwaitFontConfiguration(); }
} g_join;

void Read() {
  // The toolkit sets the process's locale meanwhile; numbers in the
  // configuration files are read the same in any locale, so this thread
  // keeps to its own and never races that change.
  const locale_t own = newlocale(LC_ALL_MASK, "C", locale_t{});
  if (own) uselocale(own);
  // fontconfig keeps the result as its current configuration, which the
  // toolkit's font database then takes as it is.
  FcInit();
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
  try {
    g_reader = std::thread(Read);
  } catch (const std::system_error&) {
    // No thread to be had: the toolkit reads it itself, as without this.
  }
}

void AwaitFontConfiguration() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_reader.joinable()) g_reader.join();
}
