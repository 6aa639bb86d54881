// The run time's uniform random-number generator: one state for the whole
// program, guarded by a lock so parallel callers never corrupt it. The
// algorithm is L'Ecuyer's combined multiplicative generator (two 31-bit
// congruential streams, period about 2.3e18), whose seed is two integers.
#pragma once

#include <cstdint>
#include <span>

namespace rt {

// One value in [0, 1) (random_number of a single-precision real).
float random_uniform();
void random_number(float& x);
void random_number(double& x);

// Number of integers in a seed: 2.
int random_seed_size();

// Puts a seed of at least random_seed_size() integers (any values; each is
// folded into its stream's valid range, so 0 and negative values are allowed
// and the same pair always gives the same sequence).
void random_seed_put(std::span<const int32_t> seed);
// Reads the current state (random_seed_size() integers); putting it back
// continues the same sequence.
void random_seed_get(std::span<int32_t> seed);
// Seeds from the current time and clock (a different sequence in every run).
void random_seed_from_clock();
// Back to the state at program start (tests call this).
void random_reset();

}  // namespace rt
