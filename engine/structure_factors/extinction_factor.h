// The Becker-Coppens extinction factor of one intensity argument: shared by
// the single-crystal intensity corrections and the flipping ratios.
#pragma once

#include <cstdint>

namespace brovenix {

// Becker-Coppens extinction factor y for the intensity argument x; record =
// (t, q, A, B); kind 1 Gaussian, 2 Lorentzian mosaic, else b = 0. The
// derivatives by p1, p2 and by the argument x are formed when asked for.
struct Extinction_Record {
  float t = 0, q = 0, A = 0, B = 0;
};
void EXTINCTION_FACTOR(float x, const Extinction_Record& record, float p1, float p2, int32_t kind, float& y,
                       float* dy_dp1 = nullptr, float* dy_dp2 = nullptr, float* dy_dx = nullptr);

}  // namespace brovenix
