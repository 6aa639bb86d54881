// Costs of a trial structure in percent: how far every atom's bond-valence
// sum lies from the magnitude of its charge, weighted by its atoms in the
// cell, with a repulsion of ions of like charge that come too close. The
// neighbours are those of Coordination_Table, filled by the caller for the
// atoms of A in the same order.
#include <cmath>

#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"

namespace zorl {
namespace {

float power18(float x) {
  const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  return x8 * x8 * x2;
}

float sign_of(float q) { return q < 0.0f ? -1.0f : 1.0f; }

// Sum of the bond valences and of the counter-ion occupancies around atom
// i; like-sign neighbours are handed to like(j, d).
template <class Like>
void sums_around(const ATOMS_CONF_LIST_TYPE& A, int32_t i, float t, float& v, float& o, Like like) {
  const COORDINATION_TABLE_TYPE& ct = Coordination_Table;
  const ATOM_TYPE& ai = A.Atom(i);
  const int32_t si = ai.Index(1);
  v = 0.0f;
  o = 0.0f;
  // An atom outside the species found has no parameters to be judged by.
  if (si < 1 || si > A.N_Species) return;
  const int32_t n = i <= ct.Atoms_Count ? ct.Neighbour_Count(i) : 0;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t j = ct.Neighbour_Atom(k, i);
    if (j < 1 || j > A.N_Atoms) continue;
    const ATOM_TYPE& aj = A.Atom(j);
    const int32_t sj = aj.Index(1);
    if (sj < 1 || sj > A.N_Species) continue;
    const float d = ct.Neighbour_Dist(k, i);
    const float rr = A.Radius(si) + A.Radius(sj);
    if (sign_of(ai.Charge) == sign_of(aj.Charge)) {
      like(j, d, rr);
    } else if (d <= rr * (1.0f + t)) {
      o += aj.Free_Vars(1);
      v += aj.Free_Vars(1) * std::exp((BVS_D0(si, sj) - d) / BVS_B0(si, sj));
    }
  }
}

float tolerance_of(const ATOMS_CONF_LIST_TYPE& A) {
  const float t = A.Radius_Tol / 100.0f;
  return t <= 0.001f ? 0.2f : t;
}

// 100 s / Total_Atoms; a structure without atoms in the cell costs nothing.
float percent(float s, float total) { return total > 0.0f ? 100.0f * s / total : 0.0f; }

}  // namespace

void BVS_Cost(ATOMS_CONF_LIST_TYPE& A, float& cost, float* repulsion, bool rms_form) {
  const float t = tolerance_of(A);
  float s1 = 0.0f, s2 = 0.0f, p = 0.0f;
  for (int32_t i = 1; i <= A.N_Atoms; ++i) {
    ATOM_TYPE& ai = A.Atom(i);
    if (ai.Free_Vars(5) > 0.01f) continue;  // an atom the caller holds out
    float v = 0.0f, o = 0.0f;
    sums_around(A, i, t, v, o, [&](int32_t, float d, float rr) { p += power18(0.8f * rr / d); });
    ai.Free_Vars(3) = o;
    const float delta = v - std::fabs(ai.Charge);
    const float w = static_cast<float>(ai.Mult) * ai.Free_Vars(1);
    s1 += w * std::fabs(delta);
    s2 += w * delta * delta;
  }
  if (repulsion) *repulsion = p;
  cost = rms_form ? (A.Total_Atoms > 0.0f ? 100.0f * std::sqrt(s2 / A.Total_Atoms) : 0.0f) : percent(s1, A.Total_Atoms);
}

void BVS_Coulomb_Cost(ATOMS_CONF_LIST_TYPE& A, float& cost, float& coulomb_repulsion) {
  const float t = tolerance_of(A);
  float s1 = 0.0f, c = 0.0f;
  for (int32_t i = 1; i <= A.N_Atoms; ++i) {
    ATOM_TYPE& ai = A.Atom(i);
    float v = 0.0f, o = 0.0f;
    sums_around(A, i, t, v, o, [&](int32_t j, float d, float rr) {
      c += ai.Charge * A.Atom(j).Charge / d + power18(rr / d);
    });
    ai.Free_Vars(3) = o;
    s1 += static_cast<float>(ai.Mult) * ai.Free_Vars(1) * std::fabs(v - std::fabs(ai.Charge));
  }
  coulomb_repulsion = c;
  cost = percent(s1, A.Total_Atoms);
}

}  // namespace zorl
