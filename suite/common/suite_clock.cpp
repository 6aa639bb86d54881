// Real and virtual clocks and the waits built on them.
#include "suite/common/suite_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include "suite/common/messages.h"

namespace morvelan {

int64_t RealClock::TickMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::NowDateTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  // Taken from the same `now` as the calendar fields, so the milliseconds belong to the second in
  // `lt` even when the clock ticks over meanwhile.
  int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // days since 1899-12-30 of the local calendar date
  int y = lt.tm_year + 1900, m = lt.tm_mon + 1, d = lt.tm_mday;
  // January and February count as the end of the previous year, which puts the leap day last.
  // Example: 1 March 2000 gives era 5, yoe 0 and doy 0, so days1970 is 5 * 146097 - 719468 =
  // 11017, and the result starts at 11017 + 25569 = 36586.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days1970 = era * 146097 + doe - 719468;
  double frac = (lt.tm_hour * 3600000.0 + lt.tm_min * 60000.0 + lt.tm_sec * 1000.0 + ms) / 86400000.0;
  return static_cast<double>(days1970 + 25569) + frac;
}

void RealClock::SleepMs(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
RealClock realClock;
// Not owned; null selects realClock. An installed clock must outlive its use.
SuiteClock* currentClock = nullptr;
}  // namespace

SuiteClock& GetClock() { return currentClock ? *currentClock : realClock; }
void SetClock(SuiteClock* clock) { currentClock = clock; }

// Each scope remembers the clock it replaced, so nested scopes must end in reverse order.
ClockScope::ClockScope(SuiteClock& c) : previous_(currentClock) { currentClock = &c; }
ClockScope::~ClockScope() { currentClock = previous_; }

double TimeSec() { return static_cast<double>(GetClock().TickMs()) / 1000.0; }
int64_t TickCount() { return GetClock().TickMs(); }
double Now() { return GetClock().NowDateTime(); }

namespace {
// The test is strict: with ms = 5 the loop ends once 6 ms are counted. The clock is fetched once,
// so a handler that installs another does not disturb a running wait.
void WaitLoop(int64_t ms, bool process) {
  if (ms <= 0) return;
  SuiteClock& c = GetClock();
  int64_t start = c.TickMs();
  for (;;) {
    int64_t passed = c.TickMs() - start;
    if (passed > ms) break;
    if (process) ProcessMessages();
    // Yield the processor for a moment instead of spinning (the real clock
    // sleeps; a virtual clock jumps ahead).
    c.SleepMs(ms - passed > 10 ? 1 : 0);
  }
}
}  // namespace

void WaitMs(int64_t ms) { WaitLoop(ms, false); }
void WaitMsProcess(int64_t ms) { WaitLoop(ms, true); }

void WaitSec(double seconds) {
  // Excludes NaN and infinity before llround, which has no usable result for them.
  if (!std::isfinite(seconds) || seconds <= 0) return;
  WaitMsProcess(static_cast<int64_t>(std::llround(seconds * 1000.0)));
}

}  // namespace morvelan
