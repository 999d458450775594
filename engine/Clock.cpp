#include "engine/Clock.h"

#include <chrono>
#include <ctime>
#include <optional>

namespace {

std::optional<SYSTEMTIME> fixedSystemTime;
std::optional<DOSTIME> fixedDosTime;

}  // namespace

void GetSystemTime(SYSTEMTIME& out) {
  if (fixedSystemTime) {
    out = *fixedSystemTime;
    return;
  }
  // Every roll reads this clock. gmtime_r costs about as much as the roll
  // itself; splitting the seconds by hand and leaving only the calendar to
  // <chrono> keeps the reading close to the cost of clock_gettime.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  constexpr long kSecondsPerDay = 86400;
  long day = now.tv_sec / kSecondsPerDay;
  long second = now.tv_sec % kSecondsPerDay;
  if (second < 0) {  // before 1970: division rounds towards zero, days start at midnight
    second += kSecondsPerDay;
    --day;
  }
  const std::chrono::sys_days today{std::chrono::days{day}};
  const std::chrono::year_month_day date{today};
  out.wYear = static_cast<std::uint16_t>(static_cast<int>(date.year()));
  out.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
  out.wDayOfWeek = static_cast<std::uint16_t>(std::chrono::weekday{today}.c_encoding());
  out.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
  out.wHour = static_cast<std::uint16_t>(second / 3600);
  out.wMinute = static_cast<std::uint16_t>(second / 60 % 60);
  out.wSecond = static_cast<std::uint16_t>(second % 60);
  out.wMilliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
}

DOSTIME DosGetTime() {
  if (fixedDosTime) return *fixedDosTime;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  DOSTIME out;
  out.hour = static_cast<std::uint8_t>(local.tm_hour);
  out.minute = static_cast<std::uint8_t>(local.tm_min);
  out.second = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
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
