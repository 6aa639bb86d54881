// Interval timers on the suite clock, as the window timers of the desktop
// programs behave: an enabled timer fires its callback when its interval
// has passed since it was enabled or last fired, at most once per pump
// however late it is, and never inside its own callback. The pump is
// RunDueTimers: ProcessMessages() calls it (so timers fire inside
// WaitMsProcess, WaitSec and every message loop of a long operation, never
// inside WaitMs and never because the clock was read), and the Qt layer
// calls it from the event loop. On a VirtualClock they fire in virtual time.
#pragma once
#include <cstdint>
#include <functional>

namespace morvelan {

class TTimer {
public:
  TTimer();
  explicit TTimer(int64_t intervalMs, std::function<void()> onTimer = nullptr, bool enabled = false);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int64_t Interval() const { return interval_; }
  // A new interval counts from now; 0 (or less) stops the firing.
  void SetInterval(int64_t ms);
  bool Enabled() const { return enabled_; }
  // Enabling starts the interval from now; disabling stops the firing, also
  // from inside the callback.
  void SetEnabled(bool on);
  std::function<void()> OnTimer;

private:
  friend void RunDueTimers();
  void Restart();
  int64_t interval_ = 1000;
  bool enabled_ = false;
  bool running_ = false;  // inside its callback
  int64_t last_ = 0;      // clock tick of the start or the last firing
};

// Fires every enabled timer that is due. Reads the clock only while some
// timer is enabled. A timer may be stopped, started or destroyed inside
// any callback.
void RunDueTimers();

}  // namespace morvelan
