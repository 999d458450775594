#pragma once
// The two clocks the random source seeds from, shaped after the system calls
// each edition was written against: the system time in UTC with milliseconds,
// and the local time of day with hundredths.
#include <cstdint>

struct SYSTEMTIME {
  std::uint16_t wYear;
  std::uint16_t wMonth;      // 1..12
  std::uint16_t wDayOfWeek;  // 0 = Sunday
  std::uint16_t wDay;        // 1..31
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};

// Current time in UTC.
void GetSystemTime(SYSTEMTIME& out);

struct DOSTIME {
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t hundredths;
};

// Current local time of day.
DOSTIME DosGetTime();

// Lets a test pin a clock to one reading so that a roll becomes repeatable.
// Fix() holds until Release(); the program never calls these.
namespace clock_seam {
void Fix(const SYSTEMTIME& reading);
void Fix(const DOSTIME& reading);
void Release();  // both clocks read the system clock again
}  // namespace clock_seam
