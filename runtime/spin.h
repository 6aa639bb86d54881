// Waiting for another thread by spinning.
#pragma once

namespace rt {

// A pause of a thread that waits for another, kinder to the processor than
// reading the flag at full speed.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace rt
