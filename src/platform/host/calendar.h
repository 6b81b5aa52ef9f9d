#pragma once
// The host's local date and time with its offset from UTC, for what is
// dated in messages to other systems (a packet's date, a time-zone kludge)
// and for counting by local calendar day.
#include <cstdint>

struct CalendarTime {
  uint16_t year = 1970;   // four digits
  uint8_t month = 1;      // 1 to 12
  uint8_t day = 1;        // 1 to 31
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;     // 0 to 60 (a leap second)
  int16_t utcOffsetMinutes = 0;  // local time minus UTC, e.g. 60 or -300
  uint32_t dayNumber = 0;        // days since 1970-01-01 of the local date
};

// The host's local time now (TZ as the environment sets it).
CalendarTime platformLocalCalendar();
// The local time of a moment given as seconds since 1970 (UTC).
CalendarTime platformLocalCalendarAt(int64_t unixSeconds);
// Seconds since 1970 (UTC) now.
int64_t platformUnixSeconds();
