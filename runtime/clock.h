// Date, time and clock counts of the run time (date_and_time, system_clock,
// cpu_time). Everything reads one "now" that tests can replace, so a run that
// passes midnight or a long wait is checked without waiting.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rt {

// The local date and time, as the eight values of date_and_time: year, month,
// day, minutes from universal time, hour, minute, second, millisecond.
struct DateTime {
  int32_t year = 0, month = 0, day = 0, zone_minutes = 0, hour = 0, minute = 0, second = 0, millisecond = 0;

  std::array<int32_t, 8> values() const {
    return {year, month, day, zone_minutes, hour, minute, second, millisecond};
  }
  std::string date() const;  // "ccyymmdd"
  std::string time() const;  // "hhmmss.sss"
  std::string zone() const;  // "+hhmm"
};

// The current local date and time.
DateTime date_and_time();

// The system clock as the engine counts it with 32-bit integers: milliseconds
// since local midnight (so the count restarts each day), rate 1000 counts per
// second, largest count 86399999.
struct ClockCount {
  int32_t count = 0, rate = 1000, max = 86399999;
};
ClockCount system_clock();

// Processor time used by the process, in seconds.
double cpu_time();

// Replaces the source of "now" (an empty function restores the real clock).
void set_now_source(std::function<std::chrono::system_clock::time_point()> now);

}  // namespace rt
