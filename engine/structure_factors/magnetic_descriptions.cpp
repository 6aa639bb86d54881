// See magnetic_descriptions.h.
#include "engine/structure_factors/magnetic_descriptions.h"

#include <cstdlib>

#include "crystlib/math/zorl_math_general.h"
#include "engine/run/phase_settings.h"

namespace brovenix {

int32_t First_Irrep_Of(int32_t phase) {
  int32_t base = 0;
  for (int32_t q = 1; q < phase; ++q) {
    const int32_t a = std::abs(PHASE_SETTINGS.Jbt(q));
    if (PHASE_SETTINGS.Isy(q) == -2 && (a == 1 || a == 5 || a == 10)) base += std::abs(PHASE_SETTINGS.MagMat(q));
  }
  return base;
}

void Helix_Axes(float chi, float phi, float theta, std::array<float, 3>& u, std::array<float, 3>& w) {
  using zorl::Cos_Deg, zorl::Sin_Deg;
  u = {Cos_Deg(phi) * Cos_Deg(theta) * Cos_Deg(chi) - Sin_Deg(phi) * Sin_Deg(chi),
       Sin_Deg(phi) * Cos_Deg(theta) * Cos_Deg(chi) + Cos_Deg(phi) * Sin_Deg(chi), -Sin_Deg(theta) * Cos_Deg(chi)};
  w = {-Cos_Deg(phi) * Cos_Deg(theta) * Sin_Deg(chi) - Sin_Deg(phi) * Cos_Deg(chi),
       -Sin_Deg(phi) * Cos_Deg(theta) * Sin_Deg(chi) + Cos_Deg(phi) * Cos_Deg(chi), Sin_Deg(theta) * Sin_Deg(chi)};
}

void Cone_Frame(float phi, float theta, std::array<float, 3>& e1, std::array<float, 3>& e2, std::array<float, 3>& e3) {
  using zorl::Cos_Deg, zorl::Sin_Deg;
  e1 = {Cos_Deg(phi) * Cos_Deg(theta), Sin_Deg(phi) * Cos_Deg(theta), -Sin_Deg(theta)};
  e2 = {-Sin_Deg(phi), Cos_Deg(phi), 0.0f};
  e3 = {Cos_Deg(phi) * Sin_Deg(theta), Sin_Deg(phi) * Sin_Deg(theta), Cos_Deg(theta)};
}

}  // namespace brovenix
