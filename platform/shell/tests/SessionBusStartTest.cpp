// The session bus is connected from early in the toolkit's start, on a
// thread of its own. These cases make their own application object (the
// program has none to begin with), each in a process of its own. The bus is
// a socket of the test's own that takes each connection and closes it at
// once, so no connecting waits.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/shell/FontStart.h"

namespace {
class SessionBusEarly : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QByteArray path = QFile::encodeName(dir_.filePath("bus"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::copy(path.begin(), path.end(), address.sun_path);
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener_, 0);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 8), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).constData(), 1);
    bus_ = std::thread([this] {
      for (;;) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) == 1) {
          const int peer = accept(listener_, nullptr, nullptr);
          if (peer >= 0) close(peer);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            ++connections_;
          }
          connected_.notify_all();
        }
        if (closing_) return;
      }
    });
  }
  void TearDown() override {
    StopTaking();
    if (listener_ >= 0) close(listener_);
  }

  void StopTaking() {
    closing_ = true;
    if (bus_.joinable()) bus_.join();
  }

  // Every connection made so far: taken, or still waiting to be.
  int AllConnections() {
    StopTaking();
    pollfd p{listener_, POLLIN, 0};
    return connections_ + (poll(&p, 1, 0) == 1 ? 1 : 0);
  }

  // Waits up to `wait` for the bus to have seen `count` connections.
  int ConnectionsWithin(int count, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    connected_.wait_for(lock, wait, [&] { return connections_ >= count; });
    return connections_;
  }

  static QLoggingCategory::CategoryFilter CurrentFilter() {
    const QLoggingCategory::CategoryFilter current = QLoggingCategory::installFilter(nullptr);
    QLoggingCategory::installFilter(current);
    return current;
  }

  QTemporaryDir dir_;
  int listener_ = -1;
  std::thread bus_;
  std::atomic<bool> closing_{false};
  std::mutex mutex_;
  std::condition_variable connected_;
  int connections_ = 0;
};

int g_argc = 1;
char g_name[] = "vondrel-test";
char* g_argv[] = {g_name, nullptr};
}  // namespace

TEST_F(SessionBusEarly, BeginsWhileTheApplicationObjectIsMadeAndOnlyOnce) {
  const QLoggingCategory::CategoryFilter before = CurrentFilter();
  ConnectSessionBusEarly();
  {
    QGuiApplication app(g_argc, g_argv);
    // Nothing has said the application object is up: the connection began
    // while it was made.
    EXPECT_EQ(ConnectionsWithin(1, std::chrono::seconds(10)), 1) << "no connection without being told";
    ConnectSessionBusAside();
    EXPECT_EQ(CurrentFilter(), before) << "the logging's filters are not as they were";
    AwaitSessionBus();
  }
  // The thread has ended: any connecting it did is over.
  EXPECT_EQ(AllConnections(), 1) << "connected twice";
}

TEST_F(SessionBusEarly, BeingToldConnectsWhereTheStartGaveNoSign) {
  // The application object is made before the watch, so the watch sees it
  // being made no more: being told it is up is what starts the connecting.
  QGuiApplication app(g_argc, g_argv);
  ConnectSessionBusEarly();  // too late: nothing is watched
  ConnectSessionBusAside();
  EXPECT_EQ(ConnectionsWithin(1, std::chrono::seconds(10)), 1);
}

TEST_F(SessionBusEarly, WithNoApplicationObjectNeverConnects) {
  ConnectSessionBusEarly();
  AwaitSessionBus();
  EXPECT_EQ(AllConnections(), 0);
}

TEST_F(SessionBusEarly, LoggingRulesStillApplyWhileWatching) {
  QLoggingCategory::setFilterRules("vondrel.watched.debug=false");
  ConnectSessionBusEarly();
  const QLoggingCategory made("vondrel.watched");
  EXPECT_FALSE(made.isDebugEnabled());
  EXPECT_TRUE(made.isWarningEnabled());
  AwaitSessionBus();
}

TEST(SessionBusEnd, AProgramEndingBeforeItsApplicationObjectEndsCleanly) {
  // Nothing waited for the thread: the program's own end joins it.
  EXPECT_EXIT(
      {
        ConnectSessionBusEarly();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}
