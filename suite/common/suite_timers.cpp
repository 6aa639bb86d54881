// The timer list and its pump.
#include "suite/common/suite_timers.h"

#include <algorithm>
#include <vector>

#include "suite/common/suite_clock.h"

namespace morvelan {

namespace {
// Live timers in creation order. A timer destroyed while the pump runs
// leaves a null slot, removed when the outermost pump ends, so the indices
// of a running pump stay valid.
std::vector<TTimer*> timers;
int pumpDepth = 0;

void Compact() {
  if (pumpDepth == 0) timers.erase(std::remove(timers.begin(), timers.end(), nullptr), timers.end());
}
}  // namespace

TTimer::TTimer() { timers.push_back(this); }

TTimer::TTimer(int64_t intervalMs, std::function<void()> onTimer, bool enabled)
    : OnTimer(std::move(onTimer)), interval_(intervalMs) {
  timers.push_back(this);
  SetEnabled(enabled);
}

TTimer::~TTimer() {
  std::replace(timers.begin(), timers.end(), this, static_cast<TTimer*>(nullptr));
  Compact();
}

void TTimer::Restart() {
  if (enabled_ && interval_ > 0) last_ = GetClock().TickMs();
}

void TTimer::SetInterval(int64_t ms) {
  interval_ = ms;
  Restart();
}

void TTimer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

void RunDueTimers() {
  bool any = false;
  for (TTimer* t : timers)
    if (t && t->enabled_ && t->interval_ > 0 && !t->running_) any = true;
  if (!any) return;
  int64_t now = GetClock().TickMs();
  ++pumpDepth;
  // Timers created by a callback are appended and looked at in this round
  // too; they are not due yet.
  for (size_t i = 0; i < timers.size(); ++i) {
    TTimer* t = timers[i];
    if (!t || !t->enabled_ || t->interval_ <= 0 || t->running_) continue;
    if (now - t->last_ < t->interval_) continue;
    t->last_ = now;
    if (!t->OnTimer) continue;
    t->running_ = true;
    t->OnTimer();
    if (timers[i] == t) t->running_ = false;  // unless it was destroyed
  }
  --pumpDepth;
  Compact();
}

}  // namespace morvelan
