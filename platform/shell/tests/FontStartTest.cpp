// The start-up thread: what is handed to it is done there, one piece after
// another in the order handed, and the wait returns once all of it is done.
// With no thread, and once it has been waited for, work is done at once by
// whoever hands it over. Each case runs in a process of its own, so each
// starts with no thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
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
