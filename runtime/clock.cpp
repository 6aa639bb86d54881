// Date, time and clock counts (see clock.h).
#include "runtime/clock.h"

#include <ctime>
#include <mutex>

namespace rt {
namespace {

// Turns one reading of the current time into calendar fields, their text forms and a millisecond
// count. The reading comes from a replaceable source or the real clock, and system_clock builds on
// date_and_time, so both follow a replaced source. cpu_time does not: it reads the process's CPU
// clock.
std::mutex g_mutex;
std::function<std::chrono::system_clock::time_point()> g_now;

std::chrono::system_clock::time_point now() {
  // The source runs under this lock, so it must not call set_now_source or read this clock itself.
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_now ? g_now() : std::chrono::system_clock::now();
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

std::string DateTime::date() const {
  std::string y = std::to_string(year);
  while (y.size() < 4) y = "0" + y;
  return y + two(month) + two(day);
}

std::string DateTime::time() const {
  std::string ms = std::to_string(millisecond);
  while (ms.size() < 3) ms = "0" + ms;
  return two(hour) + two(minute) + two(second) + "." + ms;
}

std::string DateTime::zone() const {
  // The sign comes off first, since / and % would give negative parts: -330 becomes 330, then 5
  // and 30, so "-0530".
  int m = zone_minutes < 0 ? -zone_minutes : zone_minutes;
  return std::string(zone_minutes < 0 ? "-" : "+") + two(m / 60) + two(m % 60);
}

DateTime date_and_time() {
  auto t = now();
  // Rounding down, not toward zero, keeps ms within 0 to 999 even before 1970: -0.25 s gives
  // second -1 and 750 ms.
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count();
  std::time_t tt = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.zone_minutes = static_cast<int32_t>(tm.tm_gmtoff / 60);
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int32_t>(ms);
  return d;
}

ClockCount system_clock() {
  DateTime d = date_and_time();
  ClockCount c;
  c.count = ((d.hour * 60 + d.minute) * 60 + d.second) * 1000 + d.millisecond;
  return c;
}

double cpu_time() {
  std::timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void set_now_source(std::function<std::chrono::system_clock::time_point()> source) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_now = std::move(source);
}

}  // namespace rt
