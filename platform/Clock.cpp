/*
 * Reads the real-time clock as UTC with milliseconds or as local time with hundredths of a second.
 * Each of the two can be pinned on its own through clock_seam, and then returns that same reading
 * until Release clears both. The pinned readings are plain globals without a lock.
 */
#include "platform/Clock.h"

#include <ctime>
#include <optional>

namespace {

std::optional<SYSTEMTIME> fixedSystemTime;
std::optional<DOSTIME> fixedDosTime;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

void GetSystemTime(SYSTEMTIME& out) {
  if (fixedSystemTime) {
    out = *fixedSystemTime;
    return;
  }
  const timespec now = Now();
  std::tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  out.wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
  out.wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
  out.wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
  out.wDay = static_cast<std::uint16_t>(utc.tm_mday);
  out.wHour = static_cast<std::uint16_t>(utc.tm_hour);
  out.wMinute = static_cast<std::uint16_t>(utc.tm_min);
  // A leap second shows as 60 in struct tm; the Windows call never goes past 59.
  out.wSecond = static_cast<std::uint16_t>(utc.tm_sec > 59 ? 59 : utc.tm_sec);
  out.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
}

DOSTIME DosGetTime() {
  if (fixedDosTime) return *fixedDosTime;
  const timespec now = Now();
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  DOSTIME out;
  out.hour = static_cast<std::uint8_t>(local.tm_hour);
  out.minute = static_cast<std::uint8_t>(local.tm_min);
  out.second = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // 987'654'321 ns gives 98: the division drops the rest, so the result stays within 0 to 99.
  out.hundredths = static_cast<std::uint8_t>(now.tv_nsec / 10'000'000);
  return out;
}

namespace clock_seam {

void Fix(const SYSTEMTIME& reading) { fixedSystemTime = reading; }
void Fix(const DOSTIME& reading) { fixedDosTime = reading; }

void Release() {
  fixedSystemTime.reset();
  fixedDosTime.reset();
}

}  // namespace clock_seam
