// The start-up thread: what is handed to it is done there, one piece after
// another in the order handed, and the wait returns once all of it is done.
// With no thread, and once it has been waited for, work is done at once by
// whoever hands it over. Each case runs in a process of its own, so each
// starts with no thread.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>

#include <QFile>
#include <QLibraryInfo>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/FontStart.h"

TEST(StartUpThread, WithNoThreadWorkIsDoneAtOnceByTheCaller) {
  std::thread::id ranOn;
  DoAside([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(StartUpThread, WorkIsDoneAsideInTheOrderHandedAndTheWaitWaitsForAllOfIt) {
  StartFontConfiguration();
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> order;
  std::set<std::thread::id> threads;
  constexpr int kPieces = 6;
  for (int i = 0; i < kPieces; ++i)
    DoAside([&, i] {
      // Holds the rest back until the caller has looked (bounded: done by
      // the caller, it would wait for itself).
      if (i == 0) released.wait_for(std::chrono::seconds(5));
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
    });
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(order.empty()) << "handing work over did it";
  }
  release.set_value();
  AwaitFontConfiguration();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(threads.size(), 1u) << "the work was spread over threads";
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(StartUpThread, AfterTheWaitWorkIsDoneAtOnceAndNoThreadStartsAgain) {
  StartFontConfiguration();
  AwaitFontConfiguration();
  StartFontConfiguration();
  std::thread::id ranOn;
  DoAside([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  AwaitFontConfiguration();  // a second wait returns at once
}

TEST(StartUpThread, RunsOffTheProcessorItWasStartedOn) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor: nowhere else to go";
  StartFontConfiguration();
  cpu_set_t own;
  CPU_ZERO(&own);
  int got = -1;
  DoAside([&] { got = pthread_getaffinity_np(pthread_self(), sizeof own, &own); });
  AwaitFontConfiguration();
  ASSERT_EQ(got, 0);
  EXPECT_EQ(CPU_COUNT(&own), CPU_COUNT(&allowed) - 1) << "the thread may run where it was started";
}

// The start-up thread loads the toolkit's X11 display plugin ahead only
// where the toolkit will choose that one plugin from its own folder; where
// it may choose another, loading it would be memory spent for nothing.
struct DisplayPluginCase {
  const char* name;
  const char* platform;    // QT_QPA_PLATFORM; nullptr: not set
  const char* display;     // DISPLAY
  const char* session;     // XDG_SESSION_TYPE
  const char* pluginPath;  // QT_PLUGIN_PATH
  bool loadedAhead;
};

class DisplayPluginAhead : public testing::TestWithParam<DisplayPluginCase> {};

namespace {
void SetOrUnset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

bool DisplayPluginLoaded() {
  const QByteArray path = QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqxcb.so");
  return dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}
}  // namespace

TEST_P(DisplayPluginAhead, OnlyWhereTheToolkitWillLoadIt) {
  const DisplayPluginCase& c = GetParam();
  SetOrUnset("QT_QPA_PLATFORM", c.platform);
  SetOrUnset("DISPLAY", c.display);
  SetOrUnset("XDG_SESSION_TYPE", c.session);
  SetOrUnset("QT_PLUGIN_PATH", c.pluginPath);
  ASSERT_FALSE(DisplayPluginLoaded()) << "loaded before the start";
  StartFontConfiguration();
  AwaitFontConfiguration();
  EXPECT_EQ(DisplayPluginLoaded(), c.loadedAhead);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayPluginAhead,
    testing::Values(DisplayPluginCase{"X11", nullptr, ":0", "x11", nullptr, true},
                    DisplayPluginCase{"X11Named", "xcb", ":0", nullptr, nullptr, true},
                    DisplayPluginCase{"Offscreen", "offscreen", ":0", nullptr, nullptr, false},
                    DisplayPluginCase{"WaylandNamed", "wayland", ":0", nullptr, nullptr, false},
                    DisplayPluginCase{"WaylandSession", nullptr, ":0", "wayland", nullptr, false},
                    DisplayPluginCase{"NoDisplay", nullptr, nullptr, "x11", nullptr, false},
                    DisplayPluginCase{"OwnPluginFolder", nullptr, ":0", "x11", "/opt/plugins", false}),
    [](const testing::TestParamInfo<DisplayPluginCase>& each) { return std::string(each.param.name); });
