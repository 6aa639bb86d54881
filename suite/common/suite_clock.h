// The one clock of the suite: every wait, timer and time stamp goes through
// it, so tests can replace it with a virtual clock (an hour-long measurement
// then runs in a second). The real clock counts milliseconds on a 64-bit
// monotonic counter, which never wraps as the Windows tick count did.
#pragma once
#include <cstdint>

namespace morvelan {

class SuiteClock {
public:
  virtual ~SuiteClock() = default;
  // Milliseconds since an arbitrary start (the tick count).
  virtual int64_t TickMs() = 0;
  // The current date and time as a count of days since 30.12.1899 (local time).
  virtual double NowDateTime() = 0;
  // Lets `ms` milliseconds pass (the real clock sleeps).
  virtual void SleepMs(int64_t ms) = 0;
};

class RealClock : public SuiteClock {
public:
  int64_t TickMs() override;
  double NowDateTime() override;
  void SleepMs(int64_t ms) override;
};

// A clock that only moves when told to, and by `stepMs` each time it is read,
// so that busy waits end. NowDateTime follows the ticks from `startDateTime`.
class VirtualClock : public SuiteClock {
public:
  explicit VirtualClock(int64_t stepMs = 1, double startDateTime = 45000.0)
      : step_(stepMs), start_(startDateTime) {}
  int64_t TickMs() override { now_ += step_; return now_ - step_; }
  double NowDateTime() override { return start_ + static_cast<double>(TickMs()) / 86400000.0; }
  void SleepMs(int64_t ms) override { if (ms > 0) now_ += ms; }
  void Advance(int64_t ms) { now_ += ms; }
  int64_t Peek() const { return now_; }  // the time without advancing it

private:
  int64_t now_ = 0;
  int64_t step_;
  double start_;
};

SuiteClock& GetClock();
void SetClock(SuiteClock* clock);  // nullptr restores the real clock

// RAII: installs a clock for a scope.
class ClockScope {
public:
  explicit ClockScope(SuiteClock& c);
  ~ClockScope();
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;

private:
  SuiteClock* previous_;
};

// Seconds since the clock's start, as a real (milliseconds / 1000).
double TimeSec();
int64_t TickCount();
double Now();
// Waits until more than `ms` milliseconds have passed; 0 returns at once.
// WaitMs does not process user-interface events; WaitMsProcess calls
// ProcessMessages in every round.
void WaitMs(int64_t ms);
void WaitMsProcess(int64_t ms);
// A wait given in seconds (rounded to milliseconds), processing messages
// (the suite's WaitSecProcess). Interval timers: suite_timers.h.
void WaitSec(double seconds);

}  // namespace morvelan
