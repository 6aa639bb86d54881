// Flipping ratio R = I+/I- of polarised neutrons for one reflection of a
// crystal-and-magnetic phase. The magnetic structure factor is a scalar sum
// of the atoms' magnetic form factors: the direction of the magnetisation
// enters only through Q = sin^2 of the angle between scattering vector and
// polarisation axis (GAM of the reflection).
#include "engine/structure_factors/flipping_ratio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/scattering/zorl_console_messages.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/extinction_factor.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/orbital_form_factors.h"
#include "engine/structure_factors/scattering_tables.h"
#include "engine/structure_factors/structure_factor_internal.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

using detail_sf::Two_Pi;
using cplx = std::complex<double>;
constexpr float Pi = 3.14159265f;

// One atom's share of the sums: FN += nb A, FM += mr B.
struct Atom_Terms {
  int32_t atom = 0;
  float occ = 0;
  // nb and mr already hold the occupancy and the isotropic temperature factor, while A and B are
  // the bare sums over the operators. The occupancy derivative can therefore be had by dividing an
  // atom's share by occ.
  cplx nb, mr, A, B;
  Form_Factor_Derivs rel{};  // d fr/dp / fr of an MPOL atom (0 where fr is negligible)
  std::array<cplx, 81> dB{};  // d B/dp of an orbital atom (operator sums of the form-factor derivatives)
};

// FM is kept without the scale factor, which F2_INTENSITY_SF applies afterwards. FN stays 0 when
// the nuclear part is read from file. The atoms' terms are kept so that the derivatives need no
// second pass over the operators.
struct Phase_Sums {
  cplx FN, FM;
  std::vector<Atom_Terms> atoms;
};

// MPOL is not in this list: its form factor depends on s2 alone and is taken once per atom,
// whereas these kinds are evaluated for each operator with a direction.
bool Orbital_Kind(const std::string& t) {
  static const char* const kinds[] = {"DIPO", "DISP", "HXAP", "MULT", "OCTU", "QUAD"};
  for (const char* k : kinds)
    if (rt::same(t, k)) return true;
  return false;
}

// The sums over atoms and operators. nuclear: also the nuclear part; derivs:
// keep the relative radial derivatives of MPOL atoms.
Phase_Sums Sum_Phase(int32_t j, int32_t k, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                     const std::array<float, 3>& h, float s2, bool nuclear, bool derivs) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const auto& ops = PHASE_SETTINGS.PHASE_SPG(k).Ops;
  // With cen other than 1 only the cosines are summed, since the sine parts of a position and its
  // inverse cancel; Normalisation brings in the factor cen.
  const bool acentric = cen == 1;
  Phase_Sums out;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    Atom_Terms t;
    t.atom = a;
    t.occ = at.ATOM_PAR(a, 5);
    const std::string kind = rt::fit(at.Typ(a), 4);
    const bool orbital = Orbital_Kind(kind);
    const float ti = std::exp(-at.ATOM_PAR(a, 4) * s2);
    // The sign of the code decides the atom's role: positive is nuclear only, negative carries
    // operator-dependent factors as well. Its absolute value selects the scattering length, and b
    // stays 0 for code 0.
    const int32_t c = at.ATOM_SPECIES(a, 1, j);
    cplx b;
    if (c != 0) b = cplx(SCATT_TABLES.DFP(std::abs(c), j), SCATT_TABLES.DFPP(std::abs(c), j));
    // A species code of 0 is magnetic without operator factors and without
    // a nuclear length.
    cplx fr, m_default;
    // The magnetic part is split in two: fr is the factor common to the operators, m the one that
    // may change with each. A nuclear atom has both 0, MPOL puts its form factor in fr with m = 1,
    // and an orbital atom has fr = 1 with its form factor in m.
    if (c >= 1) {
      fr = 0.0;
    } else if (rt::same(kind, "MPOL")) {
      // The species of the radial table is stored with a negative sign, hence the minus.
      const int32_t species = -at.ATOM_SPECIES(a, 2, j);
      float f = 0, g = 0;
      Form_Factor_Derivs dre{};
      JL_FORM_FACTORS(j, species, a, s2, f, g, derivs ? &dre : nullptr, nullptr);
      fr = cplx(f, g);
      m_default = 1.0;
      // The slopes are stored relative to f because mr already contains it. Where f is negligible
      // the division is avoided and the slopes stay 0, so such a reflection adds nothing to these
      // parameters.
      if (derivs && std::abs(f) > 1e-6f)
        for (size_t p = 1; p < dre.size(); ++p) t.rel[p] = dre[p] / f;
    } else {
      fr = 1.0;
    }
    // Orbital atoms: the local frame of the orbital and the unit scattering vector.
    const bool orbital_ff = orbital && c < 0;
    float Lf[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    zorl::RealVec3 u{0, 0, 0};
    if (orbital_ff) {
      const int32_t r = at.ORBITAL_INDEX(a);
      // An index outside 1 to 50 has no record to read, and the identity set above stays in force.
      if (r >= 1 && r <= 50) {
        const auto& rot = at.ORBITAL_RECORD(r).Rotation;
        bool any = false;
        for (int i = 0; i < 3; ++i)
          for (int q = 0; q < 3; ++q) any = any || rot(i + 1, q + 1) != 0.0f;
        if (any)  // a record without a frame keeps the cell's Cartesian frame
          for (int i = 0; i < 3; ++i)
            for (int q = 0; q < 3; ++q) Lf[i][q] = rot(i + 1, q + 1);
      }
      u = zorl::Hkl_Unit_Cartesian(zorl::RealVec3{h[0], h[1], h[2]}, PHASE_SETTINGS.PHASE_CELL(k));
    }
    const float b11 = at.ATOM_PAR(a, 13), b22 = at.ATOM_PAR(a, 14), b33 = at.ATOM_PAR(a, 15);
    const float b12 = at.ATOM_PAR(a, 16), b13 = at.ATOM_PAR(a, 17), b23 = at.ATOM_PAR(a, 18);
    const float x[3] = {at.ATOM_PAR(a, 1), at.ATOM_PAR(a, 2), at.ATOM_PAR(a, 3)};
    // The loop stops at the shorter of nsym and the operator table, so a larger nsym cannot index
    // past the table.
    for (int32_t op = 1; op <= nsym && op <= ops.ubound(1); ++op) {
      const auto& R = ops(op).Rotation;
      const auto& tr = ops(op).Translation;
      float hp[3];
      // The index row is multiplied by the rotation, so that h.(R x + t) = hp.x + h.t and the
      // atom's own x and b values serve for each operator. With R = diag(-1, 1, 1), h = (1, 2, 3)
      // gives hp = (-1, 2, 3).
      for (int q = 1; q <= 3; ++q) hp[q - 1] = h[0] * R(1, q) + h[1] * R(2, q) + h[2] * R(3, q);
      const float ta = std::exp(-(b11 * hp[0] * hp[0] + b22 * hp[1] * hp[1] + b33 * hp[2] * hp[2] +
                                  2 * b12 * hp[0] * hp[1] + 2 * b13 * hp[0] * hp[2] + 2 * b23 * hp[1] * hp[2]));
      // The translation takes the original h, not hp, because it is added after the rotation.
      const float phi = Two_Pi * (hp[0] * x[0] + hp[1] * x[1] + hp[2] * x[2] + h[0] * tr(1) + h[1] * tr(2) + h[2] * tr(3));
      cplx fo = 1.0;
      // The object form factor is needed only when FN is really computed. SPIN_DENSITY_TERMS
      // passes nuclear = false and reads FM alone, so it is spared this call.
      if (c < 0 && nuclear && !PATTERN_SETTINGS.FN_From_File) {
        float re = 1.0f, im = 0.0f;
        OBJECT_FORM_FACTOR(j, k, c, a, s2, {hp[0], hp[1], hp[2]}, re, im);
        fo = cplx(re, im);
      }
      // The exponential has modulus 1 in the acentric case; in the centric case its real part
      // alone is kept.
      const cplx e = acentric ? cplx(std::cos(phi), std::sin(phi)) : cplx(std::cos(phi), 0.0);
      t.A += fo * static_cast<double>(ta) * e;
      cplx m = m_default;
      if (orbital_ff) {
        // v = Cr_Orth R Orth_Cr L u: the scattering vector in the rotated local frame.
        const auto& cell = PHASE_SETTINGS.PHASE_CELL(k);
        // R acts on crystal-axis components while L and u are Cartesian, hence the conversion
        // before the rotation and back after it. The order of the products matters.
        float w1[3], w2[3], w3[3];
        for (int i = 0; i < 3; ++i) w1[i] = Lf[i][0] * u(1) + Lf[i][1] * u(2) + Lf[i][2] * u(3);
        for (int i = 0; i < 3; ++i)
          w2[i] = cell.Orth_Cr_cel(i + 1, 1) * w1[0] + cell.Orth_Cr_cel(i + 1, 2) * w1[1] + cell.Orth_Cr_cel(i + 1, 3) * w1[2];
        for (int i = 0; i < 3; ++i) w3[i] = R(i + 1, 1) * w2[0] + R(i + 1, 2) * w2[1] + R(i + 1, 3) * w2[2];
        zorl::RealVec3 v;
        for (int i = 0; i < 3; ++i)
          v(i + 1) = cell.Cr_Orth_cel(i + 1, 1) * w3[0] + cell.Cr_Orth_cel(i + 1, 2) * w3[1] + cell.Cr_Orth_cel(i + 1, 3) * w3[2];
        float fre = 0.0f, fim = 0.0f;
        // The value-only routine is used when no derivatives are wanted. Otherwise the slopes are
        // summed with the same weight ta e as B itself, which makes dB the exact derivative of B;
        // the parameters start at index 19.
        if (derivs) {
          Form_Factor_Derivs dre{}, dim{};
          ORBITAL_FORMF(j, a, s2, v, fre, fim, &dre, &dim);
          const cplx te = static_cast<double>(ta) * e;
          for (size_t p = 19; p < dre.size(); ++p) t.dB[p] += cplx(dre[p], dim[p]) * te;
        } else {
          ORBITAL_FORMF_VALUE(j, a, s2, v, fre, fim);
        }
        m = cplx(fre, fim);
      }
      t.B += m * static_cast<double>(ta) * e;
    }
    t.nb = static_cast<double>(t.occ * ti) * b;
    t.mr = static_cast<double>(t.occ * ti) * fr;
    if (!PATTERN_SETTINGS.FN_From_File) out.FN += t.nb * t.A;
    out.FM += t.mr * t.B;
    // Atoms with no magnetic or nuclear share are stored too, so the list holds one entry per atom
    // of the phase.
    out.atoms.push_back(t);
  }
  return out;
}

// Applied to the stored and listed structure factors; the ratio itself is formed from the sums
// without it. With cen = 2, 4 lattice points and a normaliser of 0.5 the factor is 16.
float Normalisation(int32_t k, int32_t cen) {
  const float norm = PHASE_SETTINGS.OCC_NORM(k);
  // An unset normaliser counts as 1 rather than making every stored value infinite.
  return static_cast<float>(cen * PHASE_SETTINGS.PHASE_SPG(k).Num_Lattice_Points) / (norm > 0.0f ? norm : 1.0f);
}

// Phase of a complex value in [0, 2 pi) as the listings expect it.
float Phase_Of(cplx F, int32_t cen) {
  // A centric structure factor is real, so its phase can only be 0 or pi.
  if (cen != 1) return F.real() < 0 ? Pi : 0.0f;
  const double m2 = std::norm(F);
  // Values with a squared modulus below 1e-5 get s = 0, and the phase then follows from the sign
  // of the real part alone.
  double s = m2 >= 1e-5 ? F.imag() / std::sqrt(m2) : 0.0;
  // Rounding may push the quotient just past 1, where asin would return a NaN.
  s = std::clamp(s, -1.0, 1.0);
  const double phi0 = m2 >= 1e-6 ? std::asin(s) : 0.0;
  // The arcsine covers only the right half plane, so a negative real part is reflected through pi.
  // F = -1 - i has phi0 = -0.785 and phase 3.927; F = 1 - i gives -0.785, moved to 5.498 by the
  // next line.
  double phi = F.real() < 0 ? Pi - phi0 : phi0;
  if (phi < 0) phi += 2 * Pi;
  return static_cast<float>(phi);
}

// Adds to the entry rather than setting it, so parameters that share a code gather their
// derivatives there, each weighted by its own multiplier. A code of 0 or less, or one past the
// array, is ignored.
void Add_Deriv(int32_t code, float mult, double v) {
  auto& d = REFINED_PARAMETER_ARRAYS.DERIV;
  if (code <= 0 || !d.allocated() || code > d.ubound(1)) return;
  d(code) += static_cast<float>(mult * v);
}

// Stores a value only if the array is allocated and holds the element, so results for arrays that
// a run does not use are dropped without a message.
template <class Arr>
void Put(Arr& arr, int32_t i, int32_t j, float v) {
  if (arr.allocated() && i >= arr.lbound(1) && i <= arr.ubound(1) && j >= arr.lbound(2) && j <= arr.ubound(2))
    arr(i, j) = v;
}

// The polarised intensities and the coefficients of their derivatives.
struct Intensities {
  double H = 1, J = 0, K = 1, I = 0, yc = 1;  // step 7 coefficients (no extinction: P+, -P-)
  double Ip = 0, Im = 0;
};

Intensities Polarised(cplx FN, cplx FM, double Q, double pp, double pm, bool ext, double yp, double ym, double yc) {
  Intensities r;
  if (ext) {
    r.H = (yp * (1 + pp) + ym * (1 - pp)) / 2;
    r.J = (yp * (1 + pp) - ym * (1 - pp)) / 2;
    r.K = (yp * (1 - pm) + ym * (1 + pm)) / 2;
    r.I = (yp * (1 - pm) - ym * (1 + pm)) / 2;
    r.yc = yc;
  } else {
    r.J = pp;
    r.I = -pm;
  }
  const double d = FN.real() * FM.real() + FN.imag() * FM.imag();
  // The last term, c, does not depend on the polarisation and enters both intensities alike; it
  // vanishes for Q = 0 and Q = 1.
  const double u = std::norm(FN) + Q * Q * std::norm(FM), c = r.yc * Q * (1 - Q) * std::norm(FM);
  r.Ip = u * r.H + 2 * Q * r.J * d + c;
  r.Im = u * r.K + 2 * Q * r.I * d + c;
  return r;
}

}  // namespace

// Shortcut for callers that need no derivatives.
void JL_FORM_FACTOR_VALUE(int32_t j, int32_t species, int32_t a, float s2, float& f, float& g) {
  JL_FORM_FACTORS(j, species, a, s2, f, g, nullptr, nullptr);
}

// Forms four radial functions from the species' table and weights them with atom parameters 19 to
// 22. The result is real, so g and d_im are always 0.
void JL_FORM_FACTORS(int32_t j, int32_t species, int32_t a, float s2, float& f, float& g, Form_Factor_Derivs* d_re,
                     Form_Factor_Derivs* d_im) {
  const auto& d = SCATT_TABLES.SCATT_DATA;
  std::array<float, 4> e{};
  for (int32_t l = 0; l < 4; ++l) {
    // Each function takes seven rows: three pairs of amplitude and exponent, then a constant. For
    // l = 2 these are rows 15 to 21.
    const int32_t o = 7 * l;
    float v = 0.0f;
    // A species below 1 has no table column; its functions stay 0, and so does f.
    if (species >= 1)
      v = d(o + 1, species, j) * std::exp(-d(o + 2, species, j) * s2) +
          d(o + 3, species, j) * std::exp(-d(o + 4, species, j) * s2) +
          d(o + 5, species, j) * std::exp(-d(o + 6, species, j) * s2) + d(o + 7, species, j);
    // All but the first function carry a factor s2 and therefore vanish at zero scattering angle.
    e[static_cast<size_t>(l)] = l == 0 ? v : s2 * v;
  }
  const auto& at = ATOM_ARRAYS;
  f = Magnetic_Scattering_Constant * (at.ATOM_PAR(a, 19) * e[0] + at.ATOM_PAR(a, 20) * e[1] +
                                      at.ATOM_PAR(a, 21) * e[2] + at.ATOM_PAR(a, 22) * e[3]);
  g = 0.0f;
  if (d_re) {
    d_re->fill(0.0f);
    // Slopes are filled only for refined coefficients; the others keep the 0 set above.
    for (int32_t l = 0; l < 4; ++l)
      if (at.ATOM_NUM(a, 19 + l) != 0)
        (*d_re)[static_cast<size_t>(19 + l)] = Magnetic_Scattering_Constant * e[static_cast<size_t>(l)];
  }
  if (d_im) d_im->fill(0.0f);
}

namespace {
// The extinction factors with dy/dI of each of the three intensity arguments.
void Flipping_Extinction(int32_t j, int32_t r, int32_t k, const std::array<float, 3>& h, float s2, float re_fn,
                         float im_fn, float re_fm, float im_fm, float& yp, float& ym, float& yc,
                         std::array<float, 6>& dp, std::array<float, 6>& dm, std::array<float, 6>& dc,
                         std::array<float, 6>& dF, std::array<float, 3>& slope) {
  // All outputs are reset before the first return, so a reflection that is not corrected leaves
  // with y = 1 and no slopes.
  dp.fill(0), dm.fill(0), dc.fill(0), dF.fill(0);
  slope.fill(0);
  yp = ym = yc = 1.0f;
  // The sum of the absolute indices is rounded first, so fractional indices that add up to less
  // than 0.5 count as the origin too.
  if (std::lround(std::abs(h[0]) + std::abs(h[1]) + std::abs(h[2])) == 0 || std::abs(PHASE_SETTINGS.ipow(k, j)) >= 2)
    return;
  const int32_t model = PHASE_SETTINGS.Ext_Model(k);
  const float lambda = PATTERN_SETTINGS.Lambda, Q = REFLECTION_ARRAYS.GAM(r, j);
  // s2 is (sin theta / lambda) squared, so this is sin^2 theta and s2t below is sin 2 theta. With
  // lambda = 1 and s2 = 0.25, s2t is 0.866, for 2 theta = 60 degrees.
  const float sin2 = s2 * lambda * lambda;
  // The lower bound of 0 keeps the root real if sin2 exceeds 1; such a reflection then leaves at
  // the next line, before any division by s2t.
  const float s2t = 2.0f * std::sqrt(std::max(sin2 * (1.0f - sin2), 0.0f));
  if (s2t <= 0.0f) return;
  const float E = 0.001f * lambda * lambda * lambda;
  const float fm2 = re_fm * re_fm + im_fm * im_fm, d = re_fn * re_fm + im_fn * im_fm;
  const float fn2 = re_fn * re_fn + im_fn * im_fn;
  // The first two arguments are the I+ and I- that Polarised gives for full polarisation without
  // extinction, the third is its polarisation-independent term. FN = 2, FM = 1 and Q = 0.5 give
  // 6.5, 2.5 and 0.25.
  const float args[3] = {fn2 + Q * (fm2 + 2 * d), fn2 + Q * (fm2 - 2 * d), fm2 * Q * (1 - Q)};
  float* ys[3] = {&yp, &ym, &yc};
  std::array<float, 6>* ds[3] = {&dp, &dm, &dc};
  // dI/dRe FM and dI/dIm FM of the three arguments.
  const float dI[3][2] = {{2 * Q * (re_fm + re_fn), 2 * Q * (im_fm + im_fn)},
                          {2 * Q * (re_fm - re_fn), 2 * Q * (im_fm - im_fn)},
                          {2 * Q * (1 - Q) * re_fm, 2 * Q * (1 - Q) * im_fm}};
  const auto& PP = PHASE_PATTERN_PARAMETERS;
  auto par = [&](int32_t slot) { return PP.PHASE_PAR(k, slot, j); };
  for (int i = 0; i < 3; ++i) {
    const float I = args[i];
    float& y = *ys[i];
    float dy_dI = 0.0f;
    if (model == 1) {
      const float c = E / s2t;
      y = 1.0f / std::sqrt(1.0f + par(13) * I * c);
      (*ds[i])[0] = -(I * c) / 2 * y * y * y;
      dy_dI = -0.5f * par(13) * c * y * y * y;
      // For a nearly vanishing argument the slope is dropped, so y is then treated as constant
      // with respect to the structure factors.
      if (std::abs(I) <= 0.001f) dy_dI = 0.0f;
    } else if (model == 4) {
      // The single parameter of model 1 is replaced by a quadratic form in the indices with six
      // coefficients, in slots 13 to 18. The order of m fixes which slot belongs to which product,
      // and the derivatives are stored in that same order.
      const float m[6] = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[0] * h[1], h[0] * h[2], h[1] * h[2]};
      float g = 0.0f;
      for (int q = 0; q < 6; ++q) g += par(13 + q) * m[q];
      const float c = s2 > 0.0f ? E / s2t * 0.25f / s2 : 0.0f;
      y = 1.0f / std::sqrt(1.0f + g * I * c);
      for (int q = 0; q < 6; ++q) (*ds[i])[static_cast<size_t>(q)] = -(I * c) / 2 * y * y * y * m[q];
      dy_dI = I >= 1e-5f ? -0.5f * g * c * y * y * y : 0.0f;
    } else if (model == 2 || model == 3) {
      // Becker-Coppens, Gaussian (model 2) or Lorentzian (model 3) mosaic, with
      // Ext1 and Ext2. The slope by the argument carries the factors'
      // dependence on FM into the occupancy and form-factor derivatives, as
      // model 1's does.
      const auto& R = REFLECTION_ARRAYS;
      const Extinction_Record record{R.REFS(r, 1, j), lambda / s2t, R.REFS(r, 2, j), R.REFS(r, 3, j)};
      // One refined parameter is enough to request both derivatives; Add_Deriv later ignores the
      // one without a code.
      const bool refined = PP.PHASE_PAR_NUM(k, 13, j) != 0 || PP.PHASE_PAR_NUM(k, 14, j) != 0;
      float d13 = 0.0f, d14 = 0.0f;
      // The kind passed is model - 1, so model 2 selects the Gaussian and model 3 the Lorentzian
      // form. The slope by the argument is requested even if neither parameter is refined, because
      // occupancies and form factors need it.
      EXTINCTION_FACTOR(I, record, par(13), par(14), model - 1, y, refined ? &d13 : nullptr, refined ? &d14 : nullptr,
                        &dy_dI);
      (*ds[i])[0] = d13;
      (*ds[i])[1] = d14;
    }
    // slope keeps dy/dI for the dependence on FN, while dF holds the products already formed for
    // FM, as real and imaginary pairs in the order y+, y-, yc. F2_INTENSITY_SF relies on this
    // layout.
    slope[static_cast<size_t>(i)] = dy_dI;
    dF[static_cast<size_t>(2 * i)] = dy_dI * dI[i][0];
    dF[static_cast<size_t>(2 * i + 1)] = dy_dI * dI[i][1];
  }
}
}  // namespace

void Write_Initial_Magnetic_Form_Factor(int32_t unit, int32_t j, int32_t a) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const std::string kind = rt::fit(at.Typ(a), 4);
  rt::write(unit, "(A,A,2X,A)", " => Initial magnetic form-factor for atom: ", rt::fit(at.ATOM_LABEL(a), 6), kind);
  rt::write(unit, "(A)",
            "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ");
  std::vector<float> v(100);
  for (int32_t k = 1; k <= 100; ++k) {
    const float stl = 0.01f * static_cast<float>(k);
    float f = 0, g = 0;
    if (rt::same(kind, "MPOL"))
      JL_FORM_FACTOR_VALUE(j, -at.ATOM_SPECIES(a, 2, j), a, stl * stl, f, g);
    else
      ORBITAL_FORMF_VALUE(j, a, stl * stl, zorl::RealVec3{1, 0, 0}, f, g);
    // Only the real part is listed; g is discarded.
    v[static_cast<size_t>(k - 1)] = f;
  }
  for (int32_t l = 0; l < 10; ++l) {
    const float* x = &v[static_cast<size_t>(10 * l)];
    rt::write(unit, "(10F12.5)", x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], x[8], x[9]);
  }
}

void FLIPPING_EXTINCTION(int32_t j, int32_t r, int32_t k, const std::array<float, 3>& h, float s2, float re_fn,
                         float im_fn, float re_fm, float im_fm, float& yp, float& ym, float& yc,
                         std::array<float, 6>& dp, std::array<float, 6>& dm, std::array<float, 6>& dc,
                         std::array<float, 6>& dF) {
  // The slopes by the argument are computed but not handed out; F2_INTENSITY_SF calls the inner
  // routine directly to get them.
  std::array<float, 3> slope;
  Flipping_Extinction(j, r, k, h, s2, re_fn, im_fn, re_fm, im_fm, yp, ym, yc, dp, dm, dc, dF, slope);
}

// Sums the phase, scales FM, corrects for extinction if a model is set, and forms the ratio; then
// come the Fourier values and, last, the derivatives. The later steps reuse the same FN, FM and y,
// so the order must be kept.
void F2_INTENSITY_SF(int32_t j, int32_t r, int32_t k, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                     const std::array<float, 3>& h, float s2, float& ratio) {
  auto& RA = REFLECTION_ARRAYS;
  const auto& PP = PHASE_PATTERN_PARAMETERS;
  const PATTERN_SETTINGS_Type& pset = PATTERN_SETTINGS;
  const bool derivs = RUN_ARRAYS.N_Refined != 0 && std::abs(pset.Cry) <= 1;
  const float N = Normalisation(k, cen);
  Phase_Sums sums = Sum_Phase(j, k, nsym, nat, a0, cen, h, s2, true, derivs);
  cplx FN = sums.FN;
  if (pset.FN_From_File) FN = cplx(RA.REFS(r, 5, j), RA.REFS(r, 6, j));

  // Codes 1 to 5 name their scale slot directly and 6 stands for slot 12. Any other code gives
  // scale 0, hence FM = 0 and, for a nonzero FN, a ratio of 1.
  const int32_t n = std::abs(RA.ICOD(r, j));
  int32_t scale_slot = 0;
  if (n >= 1 && n <= 5) scale_slot = n;
  else if (n == 6) scale_slot = 12;
  else zorl::Write_Error_Message("  Warning!!, Integer identifying scale factor larger than 6. A zero is assumed.");
  const double scale = scale_slot ? PP.PHASE_PAR(k, scale_slot, j) : 0.0;
  // Only the magnetic part is scaled. The ratio would not change under a factor common to FN and
  // FM without extinction, so this scale measures FM against FN.
  const cplx FM = scale * sums.FM;

  Put(RA.GGI, r, j, static_cast<float>(N * FN.real()));
  Put(RA.CCI, r, j, static_cast<float>(N * FN.imag()));
  Put(RA.ASFA, r, j, static_cast<float>(N * FM.real() / Magnetic_Scattering_Constant));
  Put(RA.BSFA, r, j, static_cast<float>(N * FM.imag() / Magnetic_Scattering_Constant));
  // The values go to the last MaxREFLX rows of the array: with MaxPOINT = 1000 and MaxREFLX = 100,
  // reflection 1 lands in row 901 and reflection 100 in row 1000.
  Put(POINT_ARRAYS.BK, r + RUN_ARRAYS.MaxPOINT - RUN_ARRAYS.MaxREFLX, j, static_cast<float>(N * N * std::norm(FM)));

  const double Q = RA.GAM(r, j), pp = pset.Polarp, pm = pset.Polarm;
  const bool ext = PHASE_SETTINGS.Ext_Model(k) >= 1 && PHASE_SETTINGS.Ext_Model(k) <= 4;
  float yp = 1, ym = 1, yc = 1;
  std::array<float, 6> dyp{}, dym{}, dyc{}, dF{};
  std::array<float, 3> slope{};
  if (ext) {
    Flipping_Extinction(j, r, k, h, s2, static_cast<float>(FN.real()), static_cast<float>(FN.imag()),
                        static_cast<float>(FM.real()), static_cast<float>(FM.imag()), yp, ym, yc, dyp, dym, dyc, dF,
                        slope);
    // These three arrays hold the factors y+, y- and yc of the reflection here, and they are left
    // untouched when no extinction model is set.
    Put(RA.HALFL, r, j, yp);
    Put(RA.HALFG, r, j, ym);
    Put(RA.CORR, r, j, yc);
  }
  const Intensities in = Polarised(FN, FM, Q, pp, pm, ext, yp, ym, yc);
  // A reflection without any scattering (both intensities 0) has no ratio
  // to measure; 1 keeps a NaN out of the agreement sums.
  const bool silent = in.Ip == 0.0 && in.Im == 0.0;
  const double R = silent ? 1.0 : in.Ip / in.Im;
  ratio = static_cast<float>(R);

  if (pset.Fou(j) != 0) {
    Put(RA.FHASEN, r, j, Phase_Of(FM, cen));
    if (cen != 1) {
      // Reads back the normalised value stored above, so the Fourier amplitudes are on the
      // listing's scale.
      const float asfa = RA.ASFA.allocated() ? RA.ASFA(r, j) : 0.0f;
      float alfi = asfa, beti = 0.0f, aux1 = asfa, aux2 = asfa;
      const bool two_roots = std::abs(pset.Fou(j)) == 6 && std::abs(pset.Cry) != 4;
      if (two_roots) {
        // The magnetic structure factor that reproduces the observed ratio W.
        const double W = RA.FOBS(r, j), ggi = RA.GGI(r, j);
        const double a = (1 - Q) * in.yc * (W - 1) + in.K * W - in.H, bq = 2 * (W * in.I - in.J),
                     cq = in.K * W - in.H;
        // A negative discriminant is taken as 0, which makes both roots equal; if a is 0, both are
        // set to 0.
        const double D = bq * bq - 4 * a * cq, X = D > 0 ? std::sqrt(D) : 0.0;
        const double x1 = a != 0 ? (X - bq) / (2 * a) : 0.0, x2 = a != 0 ? -(bq + X) / (2 * a) : 0.0;
        aux1 = static_cast<float>(std::abs(x1 * ggi) / Magnetic_Scattering_Constant);
        aux2 = static_cast<float>(std::abs(x2 * ggi) / Magnetic_Scattering_Constant);
        // Of the two candidates the one closer in size to the calculated value is kept, the first
        // on a tie. For a calculated 2.0 and roots 1.5 and 4.0, that is 1.5.
        const bool first = std::abs(aux1 - std::abs(asfa)) <= std::abs(aux2 - std::abs(asfa));
        alfi = first ? aux1 : aux2;
        // X, a and Q all appear as divisors in the error estimate; if one is negligible, beti
        // stays 0.
        if (std::abs(X) > 1e-6 && std::abs(a) > 1e-6 && std::abs(Q) > 1e-6) {
          const double s = first ? -1.0 : 1.0;
          const double dd = 0.5 * in.K * (2 * s * a * cq + (s * X + bq) * X) / (a * a * X) -
                            (X + s * bq) * in.I / (X * a) + s * in.K / (X * Q);
          beti = static_cast<float>(std::abs(RA.SIGM(r, j) * ggi * dd) / Magnetic_Scattering_Constant);
        }
      }
      Put(RA.ALFI, r, j, alfi);
      Put(RA.BETI, r, j, beti);
      // The first index is the number of the root and the second the reflection. Where no roots
      // were solved for, both entries hold the calculated value.
      if (std::abs(pset.Fou(j)) == 6) {
        Put(RA.Aux_Arr, 1, r, aux1);
        Put(RA.Aux_Arr, 2, r, aux2);
      }
    }
  }
  // For a silent reflection R is a fixed 1, and dR below would divide by Im = 0.
  if (!derivs || silent) return;

  // Partial derivatives of I+ and I- (FN, FM and the factors y held fixed).
  const double d = FN.real() * FM.real() + FN.imag() * FM.imag(), fm2 = std::norm(FM);
  const double u = std::norm(FN) + Q * Q * fm2;
  auto dI_dFM = [&](double fn_c, double fm_c, double coefH, double coefJ) {
    return 2 * Q * Q * fm_c * coefH + 2 * Q * coefJ * fn_c + 2 * in.yc * Q * (1 - Q) * fm_c;
  };
  auto dI_dFN = [&](double fn_c, double fm_c, double coefH, double coefJ) { return 2 * fn_c * coefH + 2 * Q * coefJ * fm_c; };
  // Quotient rule for R = I+/I-. With FN = 2, FM = 1, Q = 1 and full polarisation, R = 9 and the
  // slopes by FM are 6 and -2, so dR is (6 + 18) / 1 = 24.
  auto dR = [&](double dp, double dm) { return (dp - R * dm) / in.Im; };
  // dR/dy+, dR/dy-, dR/dyc.
  double dR_dy[3] = {0, 0, 0};
  if (ext) {
    // y+ and y- each enter both intensities, because an incomplete polarisation mixes the two spin
    // states; with pp = 1 the share of y- in I+ disappears.
    const double dIp_dyp = u * (1 + pp) / 2 + 2 * Q * d * (1 + pp) / 2, dIp_dym = u * (1 - pp) / 2 - 2 * Q * d * (1 - pp) / 2;
    const double dIm_dyp = u * (1 - pm) / 2 + 2 * Q * d * (1 - pm) / 2, dIm_dym = u * (1 + pm) / 2 - 2 * Q * d * (1 + pm) / 2;
    // The yc term is the same in both intensities, so its slope is passed twice to dR.
    const double dI_dyc = Q * (1 - Q) * fm2;
    dR_dy[0] = dR(dIp_dyp, dIm_dyp), dR_dy[1] = dR(dIp_dym, dIm_dym), dR_dy[2] = dR(dI_dyc, dI_dyc);
  }
  // Total dR/d(Re FM'), dR/d(Im FM'), the factors y following FM'.
  double dR_dFM[2], dR_dFN[2];
  // The first pass handles the real parts, the second the imaginary parts. The explicit dependence
  // on the structure factor and the one through the y factors are added here, so the parameter
  // loops below need only dFN and dFM.
  for (int c = 0; c < 2; ++c) {
    const double fn_c = c == 0 ? FN.real() : FN.imag(), fm_c = c == 0 ? FM.real() : FM.imag();
    dR_dFM[c] = dR(dI_dFM(fn_c, fm_c, in.H, in.J), dI_dFM(fn_c, fm_c, in.K, in.I)) + dR_dy[0] * dF[static_cast<size_t>(c)] +
                dR_dy[1] * dF[static_cast<size_t>(2 + c)] + dR_dy[2] * dF[static_cast<size_t>(4 + c)];
    // The factors y+ and y- also follow FN (through I+ and I-).
    dR_dFN[c] = dR(dI_dFN(fn_c, fm_c, in.H, in.J), dI_dFN(fn_c, fm_c, in.K, in.I)) +
                dR_dy[0] * slope[0] * (2 * fn_c + 2 * Q * fm_c) + dR_dy[1] * slope[1] * (2 * fn_c - 2 * Q * fm_c);
  }
  // FM is proportional to the scale, so its derivative is FM / scale. The step is skipped for a
  // scale near 0, where the division loses its meaning.
  if (scale_slot && std::abs(scale) > 1e-4)
    Add_Deriv(PP.PHASE_PAR_NUM(k, scale_slot, j), PP.PHASE_PAR_MULT(k, scale_slot, j),
              (FM.real() / scale) * dR_dFM[0] + (FM.imag() / scale) * dR_dFM[1]);
  if (ext)
    for (int32_t q = 0; q < 6; ++q)
      Add_Deriv(PP.PHASE_PAR_NUM(k, 13 + q, j), PP.PHASE_PAR_MULT(k, 13 + q, j),
                dR_dy[0] * dyp[static_cast<size_t>(q)] + dR_dy[1] * dym[static_cast<size_t>(q)] +
                    dR_dy[2] * dyc[static_cast<size_t>(q)]);
  const auto& at = ATOM_ARRAYS;
  for (const Atom_Terms& t : sums.atoms) {
    const int32_t a = t.atom;
    // An atom's share is linear in its occupancy, so share / occ is the derivative; an occupancy
    // of exactly 0 has to be left out. A nuclear part read from file does not depend on the
    // occupancy, hence the zero dfn.
    if (at.ATOM_NUM(a, 5) != 0 && t.occ != 0.0f) {
      const cplx dfn = pset.FN_From_File ? cplx() : t.nb * t.A / static_cast<double>(t.occ);
      const cplx dfm = scale * t.mr * t.B / static_cast<double>(t.occ);
      Add_Deriv(at.ATOM_NUM(a, 5), at.ATOM_PAR_MULT(a, 5),
                dR_dFN[0] * dfn.real() + dR_dFN[1] * dfn.imag() + dR_dFM[0] * dfm.real() + dR_dFM[1] * dfm.imag());
    }
    if (at.N_type(a) <= 3) continue;
    for (int32_t p = 19; p <= 80; ++p) {
      const size_t q = static_cast<size_t>(p);
      // An MPOL atom has entries in rel only and an orbital atom in dB only, so a parameter is
      // passed over when both are 0.
      if (at.ATOM_NUM(a, p) == 0 || (t.rel[q] == 0.0f && t.dB[q] == cplx())) continue;
      // dFM/dp = occ Ti (fr B dfr/dp / fr + fr dB/dp): MPOL has dB/dp = 0, the
      // orbital kinds fr = 1.
      const cplx dfm = scale * t.mr * (t.B * static_cast<double>(t.rel[q]) + t.dB[q]);
      // Form-factor parameters act on FM alone, so no dR_dFN term appears here.
      Add_Deriv(at.ATOM_NUM(a, p), at.ATOM_PAR_MULT(a, p), dR_dFM[0] * dfm.real() + dR_dFM[1] * dfm.imag());
    }
  }
}

void SPIN_DENSITY_TERMS(int32_t j, int32_t k, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                        const std::array<float, 3>& h, float s2, std::array<float, 2>& modphase,
                        std::array<float, 2>* reim) {
  // Neither the nuclear factors nor the derivatives are requested, as only FM is used from here
  // on.
  const Phase_Sums sums = Sum_Phase(j, k, nsym, nat, a0, cen, h, s2, false, false);
  // The phase's scale factor is not applied, unlike in F2_INTENSITY_SF: the result is the
  // normalised sum divided by the magnetic constant.
  const cplx F = sums.FM * static_cast<double>(Normalisation(k, cen)) / static_cast<double>(Magnetic_Scattering_Constant);
  modphase[0] = static_cast<float>(std::abs(F));
  modphase[1] = Phase_Of(F, cen);
  // The components are optional; a null pointer skips them.
  if (reim) *reim = {static_cast<float>(F.real()), static_cast<float>(F.imag())};
}

}  // namespace brovenix
