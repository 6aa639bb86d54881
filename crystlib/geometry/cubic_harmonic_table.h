// The table of cubic harmonics of ZORL_SPHERICAL_HARMONICS (written by
// scripts/tables/gen_cubic_harmonics.py into cubic_harmonic_table.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace zorl {

struct Cubic_Harmonic_Term {
  int32_t m;     // order of the real harmonic
  int32_t kind;  // 1 cos(m phi), 0 sin(m phi)
  double coefficient;
};

struct Cubic_Harmonic_Row {
  int32_t l;
  int32_t j;
  int32_t count;  // terms in use
  std::array<Cubic_Harmonic_Term, 6> terms;
};

inline constexpr int Cubic_Harmonic_Count = 11;
extern const std::array<Cubic_Harmonic_Row, Cubic_Harmonic_Count> Cubic_Harmonic_Table;

}  // namespace zorl
