// Nuclear structure factor of the pseudo-Voigt calculation mode: the reduced
// operator set of an atom-described phase, coefficient scattering factors
// (no tabulated curves, no scattering objects) and the derivatives by atom.
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/run/atom_arrays.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/scattering_tables.h"

namespace brovenix {

namespace {

// Computes one reflection's intensity in two passes over the atoms. The first pass sums each atom
// over the operators and adds it to four phase totals: v and w weight the cosine sums with f' and
// f'', b and u the sine sums. From these come the real part v - u, the imaginary part b + w, the
// intensity and, on request, the phase. The second pass needs the finished totals, because each
// derivative multiplies an atom's own sums by them; the per-atom sums are therefore kept until the
// end.
constexpr double Two_Pi = 6.283185307179586;

// Sums of one atom over the operators.
struct PV_Atom_Sums {
  double c = 0, s = 0;
  std::array<double, 3> x{}, y{};      // h'_k T sin, h'_k T cos
  std::array<double, 6> bc{}, bs{};    // h'_k h'_l T cos / sin: 11 22 33 12 13 23
  // Both weights already contain occupancy and the isotropic damping, so the derivative pass uses
  // them as they are and divides the occupancy out again for slot 5.
  double fr = 0, fi = 0;               // f' occ DW, f'' occ DW
};

}  // namespace

void NUC_SF_PV(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
               const std::array<float, 3>& h, float s2, float& intensity) {
  const PHASE_SETTINGS_Type& ps = PHASE_SETTINGS;
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const SCATT_TABLES_Type& st = SCATT_TABLES;
  const double fc = ps.SF_FACTOR(k);
  const double fc2 = static_cast<double>(ps.SF_FACTOR_SQ(k));
  const bool acentric = cen == 1;
  // Without derivatives the loops skip the x, y, bc and bs sums, which only the second pass reads.
  const bool derivs = RUN_ARRAYS.N_Refined != 0 && std::abs(PATTERN_SETTINGS.Cry) != 2;
  const bool electrons = std::abs(PHASE_PATTERN_PARAMETERS.Jtyp(k, j)) == 4;
  const auto& ops = ps.PHASE_SPG(k).Ops;
  // An operator list that is not allocated gives 0 operators: the sums stay zero and the atoms add
  // nothing.
  const int32_t last_op = std::min<int32_t>(nops, ops.allocated() ? static_cast<int32_t>(ops.ubound(1)) : 0);
  std::vector<PV_Atom_Sums> sums(static_cast<size_t>(std::max(nat, 0)));
  double v = 0, w = 0, u = 0, b = 0;
  for (int32_t m = 1; m <= nat; ++m) {
    const int32_t a = a0 + m;
    PV_Atom_Sums& as = sums[static_cast<size_t>(m - 1)];
    const int32_t l = at.ATOM_SPECIES(a, 1, j);
    double fx = 0.0, fpp = 0.0;
    if (l >= 1) {
      for (int32_t g = 0; g < 4; ++g)
        fx += st.SCATT_DATA(2 * g + 1, l, j) * std::exp(-st.SCATT_DATA(2 * g + 2, l, j) * s2);
      fx += st.SCATT_DATA(9, l, j) + st.DFP(l, j);
      fpp = st.DFPP(l, j);
    }
    // fx already includes f' here, so for electrons the dispersion term goes through the
    // conversion as well. A species number below 1 leaves f and f'' at zero.
    double f = fx;
    // Mott-Bethe: no value at s = 0 (the direct beam), where no reflection lies.
    if (electrons && l >= 1 && s2 > 0.0f) f = 0.023934 * (st.SCATT_DATA(11, l, j) - fx) / s2;
    const double occ = at.ATOM_PAR(a, 5), dw = std::exp(-at.ATOM_PAR(a, 4) * s2);
    as.fr = f * occ * dw;
    as.fi = fpp * occ * dw;
    const std::array<double, 3> x{at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    const std::array<double, 6> beta{at.ATOM_PAR(a, 13), at.ATOM_PAR(a, 14), at.ATOM_PAR(a, 15),
                                     at.ATOM_PAR(a, 16), at.ATOM_PAR(a, 17), at.ATOM_PAR(a, 18)};
    for (int32_t op = 1; op <= last_op; ++op) {
      const auto& R = ops(op).Rotation;
      const auto& t = ops(op).Translation;
      std::array<double, 3> hp{};
      // The index row times the rotation, so that h.(Rx + t) becomes hp.x + h.t and the position x
      // stays untransformed. With R = diag(-1,-1,1), h = (1,2,3) gives hp = (-1,-2,3) and q =
      // (1,4,9,2,-3,-6).
      for (int c = 1; c <= 3; ++c) hp[static_cast<size_t>(c - 1)] = h[0] * R(1, c) + h[1] * R(2, c) + h[2] * R(3, c);
      const std::array<double, 6> q{hp[0] * hp[0], hp[1] * hp[1], hp[2] * hp[2],
                                    hp[0] * hp[1], hp[0] * hp[2], hp[1] * hp[2]};
      const double tt = std::exp(-(beta[0] * q[0] + beta[1] * q[1] + beta[2] * q[2] +
                                   2 * (beta[3] * q[3] + beta[4] * q[4] + beta[5] * q[5])));
      const double phi = Two_Pi * (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + h[0] * t(1) + h[1] * t(2) + h[2] * t(3));
      const double tc = tt * std::cos(phi), ts = tt * std::sin(phi);
      as.c += tc;
      // In the centric case s, y and bs stay zero, so the formulas below serve both cases without
      // a branch.
      if (acentric) as.s += ts;
      if (!derivs) continue;
      for (size_t c = 0; c < 3; ++c) {
        as.x[c] += hp[c] * ts;
        if (acentric) as.y[c] += hp[c] * tc;
      }
      for (size_t c = 0; c < 6; ++c) {
        as.bc[c] += q[c] * tc;
        if (acentric) as.bs[c] += q[c] * ts;
      }
    }
    v += as.fr * as.c;
    w += as.fi * as.c;
    if (acentric) {
      u += as.fi * as.s;
      b += as.fr * as.s;
    }
  }
  const int32_t irf = PHASE_PATTERN_PARAMETERS.Irf(k, j);
  auto& asfa = REFLECTION_ARRAYS.ASFA;
  auto& bsfa = REFLECTION_ARRAYS.BSFA;
  // In these two modes ASFA and BSFA are input: they hold a contribution already scaled by fc,
  // which is divided out before it joins the totals. They must be filled before the call and are
  // not overwritten here. The derivatives then use the combined totals.
  if (irf == 3 || irf == -4) {
    v += asfa(r, j) / fc;
    b += bsfa(r, j) / fc;
  } else {
    asfa(r, j) = static_cast<float>((v - u) * fc);
    bsfa(r, j) = static_cast<float>((b + w) * fc);
  }
  const double big_a = v - u, big_b = b + w;
  const int32_t kind = ps.INT_DATA_KIND(k, j);
  const bool exact = std::abs(irf) == 4 && (kind == 0 || std::abs(kind) == 1);
  // The Friedel mate has parts v + u and w - b. Averaging both squared moduli cancels the cross
  // terms in vu and bw, which leaves the plain sum of four squares.
  const double in = exact ? big_a * big_a + big_b * big_b : v * v + w * w + u * u + b * b;
  intensity = static_cast<float>(fc2 * in);
  if (PATTERN_SETTINGS.Fou(j) != 0) {
    const double f2 = big_a * big_a + big_b * big_b;
    // asin covers only -90 to 90 degrees, so the sign of the real part picks the half plane and
    // negative angles get a full turn. For A = B = -1, g is -0.785 and the angle 3.927 (225
    // degrees). The clamp keeps rounding from pushing the ratio outside the domain of asin.
    const double hh = f2 < 1.0e-5 ? 0.0 : std::clamp(big_b / std::sqrt(f2), -1.0, 1.0);
    const double g = f2 >= 1.0e-7 ? std::asin(hh) : 0.0;
    double angle = big_a < 0.0 ? 3.141592653589793 - g : g;
    if (angle < 0.0) angle += Two_Pi;
    REFLECTION_ARRAYS.FHASEN(r, j) = static_cast<float>(angle);
  }
  if (!derivs) return;
  auto& deriv = REFINED_PARAMETER_ARRAYS.DERIV;
  for (int32_t m = 1; m <= nat; ++m) {
    const int32_t a = a0 + m;
    const PV_Atom_Sums& as = sums[static_cast<size_t>(m - 1)];
    const double fr = as.fr, fi = as.fi, occ = at.ATOM_PAR(a, 5);
    auto add = [&](int32_t slot, double d) {
      const int32_t par = at.ATOM_NUM(a, slot);
      // Code numbers below 1 or past the end of DERIV are passed over, so callers need not test
      // whether a slot is refined.
      if (par < 1 || par > deriv.ubound(1)) return;
      deriv(par) += static_cast<float>(fc2 * at.ATOM_PAR_MULT(a, slot) * d);
    };
    // Sum S of the derivative forms shared by B and occupancy.
    const double common = exact ? big_a * (fr * as.c - fi * as.s) + big_b * (fi * as.c + fr * as.s)
                                : fr * (v * as.c + b * as.s) + fi * (w * as.c + u * as.s);
    for (size_t c = 0; c < 3; ++c) {
      const double d = exact ? 2 * Two_Pi * (-big_a * (fr * as.x[c] + fi * as.y[c]) + big_b * (fr * as.y[c] - fi * as.x[c]))
                             : 2 * Two_Pi * (fr * (b * as.y[c] - v * as.x[c]) + fi * (u * as.y[c] - w * as.x[c]));
      add(static_cast<int32_t>(c) + 1, d);
    }
    // common is half the derivative with respect to a relative change of the atom's weight. exp(-B
    // s2) brings down -s2, hence -2 s2 common.
    add(4, -2.0 * s2 * common);
    // The intensity weight is linear in occupancy, so dividing by it gives the derivative; the
    // test avoids dividing by zero.
    if (occ != 0.0) add(5, 2.0 * common / occ);
    if (at.N_t(a) >= 2)
      for (size_t c = 0; c < 6; ++c) {
        // The off-diagonal terms stand twice in the exponent, so their derivatives carry a factor
        // 2.
        const double kappa = c < 3 ? 1.0 : 2.0;
        const double d = exact ? -2 * kappa * (big_a * (fr * as.bc[c] - fi * as.bs[c]) + big_b * (fi * as.bc[c] + fr * as.bs[c]))
                               : -2 * kappa * (fr * (v * as.bc[c] + b * as.bs[c]) + fi * (w * as.bc[c] + u * as.bs[c]));
        add(13 + static_cast<int32_t>(c), d);
      }
  }
}

}  // namespace brovenix
