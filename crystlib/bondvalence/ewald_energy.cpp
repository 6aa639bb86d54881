// Electrostatic energy of point charges on the sites of a cell by the Ewald
// method: screened real-space sum, reciprocal-space sum and self term, with
// the splitting parameter and cut-offs fixed so that the energies of charge
// solutions of one structure are comparable.
#include <cmath>
#include <vector>

#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"

namespace zorl {
namespace {

constexpr float Alpha = 0.4f;                       // 1/angstrom
constexpr float Four_Alpha2 = 0.64f;
constexpr float Real_Cut2 = 144.0f;                  // (12 angstrom)^2
constexpr float Recip_Cut2 = 16.0f;                  // (4 / angstrom)^2
constexpr double Half_K = 7.199819885;               // e^2/(4 pi eps0)/2, eV angstrom
constexpr double Self_Numerator = 5.759855908;       // 2 alpha k/2
constexpr double Sqrt_Pi = 1.7724538509055159;
constexpr double Two_Pi_K = 90.47560503154284;
constexpr float Two_Pi = 6.283185307179586f;

using V3 = std::array<float, 3>;

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const V3& a) { return static_cast<float>(std::sqrt(static_cast<double>(dot(a, a)))); }

}  // namespace

void Ewald_Energy(const RealMat3& cr_orth_cel, float volume, const ATOMS_CELL_TYPE& sites, double& energy) {
  energy = 0.0;
  const int32_t n = sites.Cell_Atom_Count;
  // No sites, no energy (and no division by the count).
  if (n <= 0 || volume <= 0.0f) return;
  std::array<V3, 3> a{};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) a[i][c] = cr_orth_cel(c + 1, i + 1);
  std::array<V3, 3> b{cross(a[1], a[2]), cross(a[2], a[0]), cross(a[0], a[1])};
  for (V3& v : b)
    for (float& c : v) c = Two_Pi * c / volume;
  int32_t nr[3], mr[3];
  for (int i = 0; i < 3; ++i) {
    const float ba = dot(b[i], a[i]);
    nr[i] = static_cast<int32_t>(4.0f * length(a[i]) / ba) + 1;
    mr[i] = static_cast<int32_t>(12.0f * length(b[i]) / ba) + 1;
  }
  std::vector<V3> r(static_cast<size_t>(n));
  std::vector<float> q(static_cast<size_t>(n));
  for (int32_t l = 0; l < n; ++l) {
    for (int c = 0; c < 3; ++c)
      r[l][c] = cr_orth_cel(c + 1, 1) * sites.Cell_Coords(1, l + 1) + cr_orth_cel(c + 1, 2) * sites.Cell_Coords(2, l + 1) +
                cr_orth_cel(c + 1, 3) * sites.Cell_Coords(3, l + 1);
    q[l] = sites.Cell_Charges(l + 1);
  }
  // Reciprocal vectors inside the cut-off with their weights.
  std::vector<std::pair<V3, float>> kept;
  for (int32_t g1 = -nr[0]; g1 <= nr[0]; ++g1)
    for (int32_t g2 = -nr[1]; g2 <= nr[1]; ++g2)
      for (int32_t g3 = -nr[2]; g3 <= nr[2]; ++g3) {
        V3 g{};
        for (int c = 0; c < 3; ++c) g[c] = g1 * b[0][c] + g2 * b[1][c] + g3 * b[2][c];
        const float g2len = dot(g, g);
        if (g2len <= 0.0f || g2len > Recip_Cut2) continue;
        kept.emplace_back(g, static_cast<float>(std::exp(-static_cast<double>(g2len) / Four_Alpha2) / g2len));
      }
  // Real-space pair sums over the lattice translations.
  double o = 0.0;
  for (int32_t l = 0; l < n; ++l)
    for (int32_t m = 0; m < n; ++m) {
      float s_lm = 0.0f;
      for (int32_t t1 = -mr[0]; t1 <= mr[0]; ++t1)
        for (int32_t t2 = -mr[1]; t2 <= mr[1]; ++t2)
          for (int32_t t3 = -mr[2]; t3 <= mr[2]; ++t3) {
            if (l == m && t1 == 0 && t2 == 0 && t3 == 0) continue;
            V3 d{};
            for (int c = 0; c < 3; ++c) d[c] = r[m][c] - r[l][c] + t1 * a[0][c] + t2 * a[1][c] + t3 * a[2][c];
            const float d2 = dot(d, d);
            if (d2 > Real_Cut2) continue;
            const double rr = std::sqrt(static_cast<double>(d2));
            s_lm += static_cast<float>(std::erfc(Alpha * rr) / rr);
          }
      o += static_cast<double>(q[l]) * q[m] * s_lm;
    }
  double z = 0.0, s = 0.0;
  for (int32_t l = 0; l < n; ++l) z += static_cast<double>(q[l]) * q[l];
  for (const auto& [g, w] : kept) {
    double c = 0.0, si = 0.0;
    for (int32_t l = 0; l < n; ++l) {
      const double phase = dot(g, r[l]);
      c += q[l] * std::cos(phase);
      si += q[l] * std::sin(phase);
    }
    s += w * (c * c + si * si);
  }
  energy = (Half_K * o - Self_Numerator * z / Sqrt_Pi + Two_Pi_K * s / volume) / n;
}

}  // namespace zorl
