// Timing helper shared by the benchmarks: the reference that a benchmark's
// ratio counter divides by is measured with it in the same run.
#pragma once

#include <chrono>

namespace bench {

// Seconds per call of f, repeated for at least 0.2 s (after one warm-up call).
template <class F>
double seconds_per_call(F&& f) {
  using clock_type = std::chrono::steady_clock;
  f();
  int calls = 0;
  const auto start = clock_type::now();
  double elapsed = 0;
  do {
    f();
    ++calls;
    elapsed = std::chrono::duration<double>(clock_type::now() - start).count();
  } while (elapsed < 0.2);
  return elapsed / calls;
}

}  // namespace bench
