/*
 * Breaks a UTC moment into local calendar fields with localtime_r, and counts days from the local
 * date rather than from the seconds, so the day number turns at local midnight.
 */
#include "platform/host/calendar.h"

#include <ctime>

namespace {
// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: 1970-01-01 becomes year 1969, yoe
  // 369, doy 306, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

int64_t platformUnixSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

CalendarTime platformLocalCalendar() { return platformLocalCalendarAt(platformUnixSeconds()); }

CalendarTime platformLocalCalendarAt(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  CalendarTime c;
  // A failed conversion returns the defaults, 1970-01-01 00:00 with offset 0.
  if (!::localtime_r(&t, &local)) return c;
  c.year = static_cast<uint16_t>(local.tm_year + 1900);
  c.month = static_cast<uint8_t>(local.tm_mon + 1);
  c.day = static_cast<uint8_t>(local.tm_mday);
  c.hour = static_cast<uint8_t>(local.tm_hour);
  c.minute = static_cast<uint8_t>(local.tm_min);
  c.second = static_cast<uint8_t>(local.tm_sec);
  c.utcOffsetMinutes = static_cast<int16_t>(local.tm_gmtoff / 60);
  const int64_t days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday));
  // The field is unsigned, so dates before 1970 are held at 0.
  c.dayNumber = days > 0 ? static_cast<uint32_t>(days) : 0;
  return c;
}
