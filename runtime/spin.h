// Waiting for another thread: spinning while the run's processors are free,
// short sleeps when they are not.
#pragma once

#include <sys/prctl.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include <omp.h>

namespace rt {

// A pause of a thread that waits for another, kinder to the processor than
// reading the flag at full speed.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The processors the run's teams have free, as the last reading of the load
// found them (rt::Free_Processors_Now publishes it at every reading; its own
// threads' processors count as free); 0 before any reading. Read by waiting
// threads of any team, so an atomic of its own.
void Publish_Free_Processors(int32_t free);
int32_t Published_Free_Processors();

// One wait of a thread for another. pause() spins for the wait's first
// Spin_Time (half a millisecond by the clock, looked at every Clock_Pauses
// pauses: a pause takes some 24 ns here, but from a few to over a hundred
// nanoseconds on other processors and clock rates, so a count of pauses
// would spin a different time on each), and after it spins on while the calling
// team has its processors (its threads no more than the processors published
// free, looked at every Check_Pauses pauses), else sleeps Nap a call. A wait
// that long on a busy machine means the thread waited for lost its processor:
// spinning on, or only yielding, the waiter kept a processor from it, and a
// held team of four on four shared processors was seen to take seconds for a
// tenth of a second's work. On a machine with processors to spare the sleeps
// only cost a wake-up at every wait of a short region: the 100,001-point cycle
// of a millisecond lost a third of its speed to them.
//
// A nap asks Nap of sleep with the thread's timer slack cut to a
// microsecond: at the default slack of 50 us a nap of 20 us took some 88 us
// (the kernel groups wake-ups within the slack), at one microsecond some
// 37 us (its wake-up).
class Spin_Wait {
 public:
  static constexpr int Clock_Pauses = 64, Check_Pauses = 1024;
  static constexpr std::chrono::microseconds Spin_Time{500}, Nap{20};
  void pause() {
    if (!spun_) {
      if (spins_++ % Clock_Pauses == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (spins_ == 1)
          start_ = now;
        else
          spun_ = now - start_ >= Spin_Time;
      }
      if (!spun_) {
        spin_pause();
        return;
      }
    }
    if (checked_-- == 0) {
      checked_ = Check_Pauses - 1;
      spin_on_ = omp_get_num_threads() <= Published_Free_Processors();
    }
    if (spin_on_) {
      spin_pause();
      return;
    }
    Short_Timer_Slack();
    ++naps_;
    std::this_thread::sleep_for(Nap);
  }
  // The naps this wait took; whether its first spin is over.
  int64_t naps() const { return naps_; }
  bool spun() const { return spun_; }

 private:
  static void Short_Timer_Slack() {
    thread_local const bool set = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
    (void)set;
  }
  std::chrono::steady_clock::time_point start_;
  int64_t spins_ = 0;
  int checked_ = 0;
  bool spun_ = false, spin_on_ = false;
  int64_t naps_ = 0;
};

}  // namespace rt
