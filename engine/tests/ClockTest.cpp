#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "engine/Clock.h"

namespace {

class Clock : public ::testing::Test {
 protected:
  void TearDown() override { clock_seam::Release(); }
};

TEST_F(Clock, SystemTimeIsUtcNow) {
  using namespace std::chrono;
  const auto before = floor<milliseconds>(system_clock::now());
  SYSTEMTIME st{};
  GetSystemTime(st);
  const auto after = floor<milliseconds>(system_clock::now());

  const sys_days date{year{st.wYear} / month{st.wMonth} / day{st.wDay}};
  const auto read = date + hours{st.wHour} + minutes{st.wMinute} + seconds{st.wSecond} + milliseconds{st.wMilliseconds};
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  EXPECT_EQ(st.wDayOfWeek, weekday{date}.c_encoding());
}

TEST_F(Clock, DosTimeIsLocalTimeOfDay) {
  // The same clock as the reading: time() runs on a coarser one that can lag
  // a few milliseconds behind it at the turn of a second.
  auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
  const std::time_t before = now();
  const DOSTIME t = DosGetTime();
  const std::time_t after = now();

  auto secondOfDay = [](std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  };
  const int read = (t.hour * 60 + t.minute) * 60 + t.second;
  // Across midnight the later reading wraps to 0; only then may read exceed it.
  if (secondOfDay(before) <= secondOfDay(after)) {
    EXPECT_GE(read, secondOfDay(before));
    EXPECT_LE(read, secondOfDay(after));
  }
  EXPECT_LT(t.hundredths, 100);
}

TEST_F(Clock, SeamPinsEachClockUntilReleased) {
  const SYSTEMTIME pinnedSystem{1999, 12, 5, 31, 23, 59, 59, 999};
  const DOSTIME pinnedDos{7, 8, 9, 10};
  clock_seam::Fix(pinnedSystem);
  clock_seam::Fix(pinnedDos);

  SYSTEMTIME st{};
  GetSystemTime(st);
  EXPECT_EQ(st.wYear, 1999);
  EXPECT_EQ(st.wHour, 23);
  EXPECT_EQ(st.wMilliseconds, 999);
  const DOSTIME t = DosGetTime();
  EXPECT_EQ(t.hour, 7);
  EXPECT_EQ(t.hundredths, 10);

  clock_seam::Release();
  GetSystemTime(st);
  EXPECT_GE(st.wYear, 2024);  // the system clock again, not the pinned 1999
}

}  // namespace
