// Waiting for another thread by spinning, and then by short sleeps.
#pragma once

#include <chrono>
#include <thread>

namespace rt {

// A pause of a thread that waits for another, kinder to the processor than
// reading the flag at full speed.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One wait of a thread for another: pause() spins for the first
// Spin_Pauses calls (about half a millisecond), then sleeps Nap a call. A
// wait that long means the thread waited for lost its processor (a busy
// machine, a team larger than the processors free): spinning on, or only
// yielding, the waiter kept a processor from it, and a held team of four
// on four shared processors was seen to take seconds for a tenth of a
// second's work. The sleeps give the processor back.
class Spin_Wait {
 public:
  static constexpr int Spin_Pauses = 20000;
  static constexpr std::chrono::microseconds Nap{20};
  void pause() {
    if (spins_ < Spin_Pauses) {
      ++spins_;
      spin_pause();
    } else {
      std::this_thread::sleep_for(Nap);
    }
  }

 private:
  int spins_ = 0;
};

}  // namespace rt
