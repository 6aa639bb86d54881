#include "engine/integrated/integrated_intensities.h"
#include "engine/structure_factors/flipping_ratio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <omp.h>

#include "engine/input/data_input.h"
#include "engine/input/intensity_corrections.h"
#include "engine/integrated/integrated_normal_rows.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/team_places.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/superspace_structure_factor.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
auto& RA = REFLECTION_ARRAYS;

[[noreturn]] void Refuse(const std::string& text) {
  STOP_MESSAGE(text, 1);
  throw rt::Stop{Fatal_Stop_Status, text};  // not reached: STOP_MESSAGE throws
}

float Slot_Value(int32_t f, int32_t slot, int32_t n) { return PP().PHASE_PAR(f, slot, n); }
int32_t Slot_Number(int32_t f, int32_t slot, int32_t n) { return PP().PHASE_PAR_NUM(f, slot, n); }
float Slot_Mult(int32_t f, int32_t slot, int32_t n) { return PP().PHASE_PAR_MULT(f, slot, n); }

// Adds the derivative v of a slot at its parameter number, times the slot's
// multiplier: the slot moves by multiplier x the parameter's shift, so a
// parameter shared by several slots takes the sum of multiplier x slot
// derivative.
void Add_Deriv(int32_t num, float mult, float v) {
  auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
  if (num >= 1 && D.allocated() && num <= D.size()) D(num) += mult * v;
}

Mag_SF_Options Plain_Call(bool opposite_chirality = false) {
  Mag_SF_Options o;
  o.chirality = opposite_chirality;
  o.mode = 'N';
  return o;
}

void Call_Magnetic(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                   const std::array<float, 3>& H, float s2, float& v, const Mag_SF_Options& opt) {
  v = 0.0f;
  if (INTEGRATED_INTENSITY_SERVICES.magnetic)
    INTEGRATED_INTENSITY_SERVICES.magnetic(n, r, f, nsym, nat, a0, cen, H, s2, v, opt);
  else
    Magnetic_Structure_Factor(n, r, f, nsym, nat, a0, cen, H, s2, v, opt);
}

// One service call whose value enters the result times weight (a domain
// population, 1 - c or c of a chiral mixture): the services add the
// derivatives of the value they return unweighted, so those of this call are
// scaled here by the same weight, leaving what earlier calls added alone.
template <class Call>
void Weighted_Call(float weight, Call&& call) {
  auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
  const auto n = D.allocated() ? static_cast<int32_t>(D.size()) : 0;
  if (n < 1 || weight == 1.0f) {
    call();
    return;
  }
  std::vector<float> before(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) before[static_cast<size_t>(i - 1)] = D(i), D(i) = 0.0f;
  call();
  for (int32_t i = 1; i <= n; ++i) D(i) = before[static_cast<size_t>(i - 1)] + weight * D(i);
}

// The sum of the populations of a set's domains (p+ only).
float Population_Sum(int32_t set) {
  float sum = 0.0f;
  for (int32_t i = 1; i <= std::clamp(PS().MD_N_Domains(set), 0, 24); ++i) sum += PS().Pop_MagD(i, set);
  return sum;
}

// Population derivatives of a magnetic part summed over the domains of a set:
// plus(i) the value of domain i, minus(i) that of its chirality partner
// (empty when the sum leaves the partners out: their values count as 0). The
// populations sum to 1; the last one (with chirality the last partner's) is
// the dependent one, so each refined population's derivative is its value
// less the dependent one's. The decoded code of a population holds its
// multiplier.
void Add_Population_Derivs(int32_t set, const std::vector<float>& plus, const std::vector<float>& minus) {
  const auto nd = static_cast<int32_t>(plus.size());
  if (nd < 1) return;
  const auto at = [](const std::vector<float>& v, int32_t i) {
    return v.empty() ? 0.0f : v[static_cast<size_t>(i - 1)];
  };
  if (!PS().MD_Chirality(set)) {
    for (int32_t i = 1; i < nd; ++i)
      Add_Deriv(static_cast<int32_t>(PS().Pop_MagD_ParNum(i, set)), PS().Pop_MagD_Code(i, set), at(plus, i) - at(plus, nd));
    return;
  }
  const float dependent = at(minus, nd);
  for (int32_t i = 1; i <= nd; ++i) {
    Add_Deriv(static_cast<int32_t>(PS().Pop_MagD_ParNum(i, set)), PS().Pop_MagD_Code(i, set), at(plus, i) - dependent);
    Add_Deriv(static_cast<int32_t>(PS().Pop_Chir_MagD_ParNum(i, set)), PS().Pop_Chir_MagD_Code(i, set),
              at(minus, i) - dependent);
  }
}

// Magnetic part summed over the phase's magnetic domains (set > 0), with the
// chirality partners when asked, and the population derivatives.
float Domain_Sum(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                 const std::array<float, 3>& H, float s2, int32_t set, bool chirality, bool with_translation) {
  const int32_t nd = std::clamp(PS().MD_N_Domains(set), 0, 24);
  chirality = chirality && PS().MD_Chirality(set);
  std::vector<float> plus(static_cast<size_t>(nd), 0.0f), minus;
  if (chirality) minus.assign(static_cast<size_t>(nd), 0.0f);
  float m = 0.0f;
  for (int32_t i = 1; i <= nd; ++i) {
    Mag_SF_Options opt;
    opt.mode = PS().MD_Twin(set) ? 'T' : 'N';
    opt.domain_matrix = Domain_Matrix(set, i);
    if (with_translation && PS().MD_Translation(set)) opt.domain_translation = Domain_Translation(set, i);
    float v = 0.0f;
    Weighted_Call(PS().Pop_MagD(i, set), [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, v, opt); });
    plus[static_cast<size_t>(i - 1)] = v;
    m += PS().Pop_MagD(i, set) * v;
    if (chirality) {
      opt.chirality = true;
      Weighted_Call(PS().Pop_Chir_MagD(i, set), [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, v, opt); });
      minus[static_cast<size_t>(i - 1)] = v;
      m += PS().Pop_Chir_MagD(i, set) * v;
    }
  }
  Add_Population_Derivs(set, plus, minus);
  Write_Domain_Line(n, H, m, plus, minus);
  return m;
}

void Call_Crystal_And_Magnetic(int32_t n, int32_t r, int32_t f, int32_t nat, int32_t a0, int32_t cen,
                               const std::array<float, 3>& H, float s2, float& nuc, float& mag,
                               const Magnetic_Domain* d = nullptr) {
  nuc = 0.0f, mag = 0.0f;
  if (INTEGRATED_INTENSITY_SERVICES.crystal_and_magnetic)
    INTEGRATED_INTENSITY_SERVICES.crystal_and_magnetic(n, r, f, nat, a0, cen, H, s2, nuc, mag, d);
  else
    NUC_SF_AB(n, r, f, nat, a0, cen, H, s2, nuc, mag, false, d);
}

// Magnetic value of a purely magnetic reflection (Jbt +-1, satellites of +-10):
// domains with chirality and population derivatives, else the chiral mixture.
float Magnetic_Value(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                     const std::array<float, 3>& H, float s2) {
  const bool kvec = PS().Hel(f) != 2 && PS().Isy(f) != -2;
  if (const int32_t set = Domain_Set(f))
    return Domain_Sum(n, r, f, nsym, nat, a0, cen, H, s2, set, true, kvec);
  float plus = 0.0f;
  if (!PS().Chiral_Fraction_On(f)) {
    Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, plus, Plain_Call());
    return plus;
  }
  const float c = Slot_Value(f, Chiral_Fraction_Slot, n);
  float minus = 0.0f;
  Weighted_Call(1.0f - c, [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, plus, Plain_Call()); });
  Weighted_Call(c, [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, minus, Plain_Call(true)); });
  Add_Deriv(Slot_Number(f, Chiral_Fraction_Slot, n), Slot_Mult(f, Chiral_Fraction_Slot, n), minus - plus);
  return (1.0f - c) * plus + c * minus;
}

// A phase of magnetic symmetry modes (Jbt -6): its member returns nuclear +
// magnetic and keeps the magnetic part in FMAG itself. With magnetic domains
// the nuclear part is that of the plain call and the magnetic part the sum
// over the domains (no chirality partners); the derivatives are weighted as
// for the Isy 2 sums.
float Mode_Value(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                 const std::array<float, 3>& H, float s2) {
  float total = 0.0f;
  const int32_t set = Domain_Set(f);
  if (!set) {
    Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, total, Plain_Call());
    return total;
  }
  Weighted_Call(1.0f - Population_Sum(set),
                [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, total, Plain_Call()); });
  const float nuc = total - RA.FMAG(r, n);
  const int32_t nd = std::clamp(PS().MD_N_Domains(set), 0, 24);
  std::vector<float> plus(static_cast<size_t>(nd), 0.0f);
  float mag = 0.0f;
  for (int32_t i = 1; i <= nd; ++i) {
    Mag_SF_Options opt;
    opt.mode = PS().MD_Twin(set) ? 'T' : 'N';
    opt.domain_matrix = Domain_Matrix(set, i);
    if (PS().MD_Translation(set)) opt.domain_translation = Domain_Translation(set, i);
    float v = 0.0f;
    Weighted_Call(PS().Pop_MagD(i, set), [&] { Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, v, opt); });
    plus[static_cast<size_t>(i - 1)] = RA.FMAG(r, n);
    mag += PS().Pop_MagD(i, set) * plus[static_cast<size_t>(i - 1)];
  }
  Add_Population_Derivs(set, plus, {});
  Write_Domain_Line(n, H, mag, plus, {});
  RA.FMAG(r, n) = mag;
  return nuc + mag;
}

}  // namespace

void Write_Domain_Line(int32_t n, const std::array<float, 3>& H, float m, const std::vector<float>& plus,
                       const std::vector<float>& minus) {
  const int32_t unit = INTEGRATED_INTENSITY_SERVICES.mdom_unit;
  if (PATTERN_SETTINGS.Hkl(n) != 10 || RUN_ARRAYS.Current_Cycle != 1 || !rt::is_open(unit)) return;
  std::vector<float> values{m};
  values.insert(values.end(), plus.begin(), plus.end());
  values.insert(values.end(), minus.begin(), minus.end());
  rt::write(unit, "(3F7.2,48F10.4)", H[0], H[1], H[2], values);
}

// Matrix of domain i of a set, by columns.
std::array<int32_t, 9> Domain_Matrix(int32_t set, int32_t i) {
  std::array<int32_t, 9> md{};
  for (int32_t col = 1; col <= 3; ++col)
    for (int32_t row = 1; row <= 3; ++row) md[static_cast<size_t>(3 * (col - 1) + row - 1)] = PS().MD_Matrix(row, col, i, set);
  return md;
}

std::array<float, 3> Domain_Translation(int32_t set, int32_t i) {
  return {PS().MD_Trans(1, i, set), PS().MD_Trans(2, i, set), PS().MD_Trans(3, i, set)};
}

int32_t Domain_Set(int32_t f) {
  const int32_t set = PS().Mag_Domain_Set(f);
  return set >= 1 && set <= 3 && PS().MD_N_Domains(set) >= 1 ? set : 0;
}

int32_t Scale_Slot_Of_Code(int32_t code) {
  if (code < 0 || code > 24) Refuse(" Domain code outside 0..24: " + std::to_string(code));
  return SCALE_SLOT_TABLE[static_cast<size_t>(code)];
}

int32_t Integrated_Reflections_Before(int32_t n, int32_t f) {
  int32_t s = 0;
  for (int32_t q = 1; q <= f; ++q) s += std::max(PS().NREF_SX(q, n), 0);
  return s;
}

Integrated_Block Integrated_Block_Of(int32_t n, int32_t f) {
  const int32_t mx = RUN_ARRAYS.MaxREFLX;
  return {std::max(mx - Integrated_Reflections_Before(n, f), 0) + 1, mx - Integrated_Reflections_Before(n, f - 1)};
}

// The codes are held by profile point; a reflection row beyond them is
// refused, never read.
int32_t Harmonic_Code(int32_t r, int32_t n) {
  // Raw single-crystal intensities (Uni 10) hold no harmonic codes (IWW
  // keeps the file of each observation): the lambda/2 harmonic of an
  // observation is diffracted by its own domain, and an excluded one has none.
  if (PATTERN_SETTINGS.Uni(n) == 10) return RA.ICOD(r, n);
  const auto& iww = POINT_ARRAYS.IWW;
  if (!iww.allocated() || r < 1 || r > iww.size(1) || n > iww.size(2))
    Refuse(" Lambda/2 harmonics of pattern " + std::to_string(n) + ": the harmonic codes (IWW) have no row for reflection " +
           std::to_string(r));
  return iww(r, n);
}

int32_t Laue_Observation_Phase(int32_t p, int32_t r, int32_t l) {
  // a simulation generates the reflections of each phase in its own block
  if (!PATTERN_SETTINGS.Multiphase(p) || PATTERN_SETTINGS.Cry == 4) return l;
  const int32_t q = RA.Code_ph(r, p);
  return q >= 1 && q <= std::min(RUN_ARRAYS.Nph, 16) ? q : 0;
}

namespace {
// Phase ow of pattern n takes part and has a lambda/2 fraction (refined or
// above 1e-4): its observations with a harmonic code take a harmonic.
bool Phase_Takes_Harmonics(int32_t n, int32_t ow) { return ow != 0 && Integrated_Phase(n, ow) && Has_Lambda_Half(n, ow); }

// No observation of phase f in pattern n can take a harmonic: outside raw
// intensities every observation of the phase is the phase's own, so its
// lambda/2 fraction answers for all of them at once, with no walk of its
// reflections in the checks of every cycle.
bool Block_Without_Harmonics(int32_t n, int32_t f) {
  return PATTERN_SETTINGS.Uni(n) != 10 && !Phase_Takes_Harmonics(n, f);
}
}  // namespace

bool Takes_Harmonic(int32_t n, int32_t r, int32_t f) {
  const int32_t ow = PATTERN_SETTINGS.Uni(n) == 10 ? Laue_Observation_Phase(n, r, f) : f;
  return Phase_Takes_Harmonics(n, ow) && Harmonic_Code(r, n) != 0;
}

int32_t Harmonics_Before(int32_t n, int32_t f) {
  int32_t m = 0;
  for (int32_t q = 1; q < f; ++q) {
    if (!Integrated_Phase(n, q) || Block_Without_Harmonics(n, q)) continue;
    const Integrated_Block b = Integrated_Block_Of(n, q);
    for (int32_t r = b.last; r >= b.first; --r) m += Takes_Harmonic(n, r, q) ? 1 : 0;
  }
  return m;
}

bool Integrated_Phase(int32_t n, int32_t f) { return std::abs(PP().Irf(f, n)) == 4 || PATTERN_SETTINGS.Cry == 4; }

bool Has_Lambda_Half(int32_t n, int32_t f) {
  return Slot_Number(f, Lambda_Half_Slot, n) != 0 || Slot_Value(f, Lambda_Half_Slot, n) > 1.0e-4f;
}

void CALC_REFL_INTENSITY(int32_t n, int32_t r, int32_t f, int32_t nsym, int32_t nat, int32_t a0, int32_t cen,
                         const std::array<int32_t, 3>& hkl, const std::array<float, 3>& H, float s2, float& value) {
  (void)hkl;  // the services take the scattering vector; the indices are the caller's
  const int32_t jbt = PS().Jbt(f);
  const bool kvec = PS().Hel(f) != 2 && PS().Isy(f) != -2;
  switch (jbt) {
    case 0:
      NUC_SF(n, r, f, nsym, nat, a0, cen, H, s2, value);
      return;
    case 6:
      NUC_SF_MODES(n, r, f, nsym, nat, a0, cen, H, s2, value);
      return;
    case 1: case -1:
      value = Magnetic_Value(n, r, f, nsym, nat, a0, cen, H, s2);
      RA.FMAG(r, n) = value;
      return;
    case 4:
      RIGID_BODY_STRFAC(n, r, f, nsym, nat, a0, cen, H, s2, value);
      return;
    case 5: case -5:
      // Conical spirals have their member.
      Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, value, Plain_Call());
      RA.FMAG(r, n) = value;
      return;
    case -6:
      value = Mode_Value(n, r, f, nsym, nat, a0, cen, H, s2);
      return;
    case 7: case -7: {
      // The lambda/2 harmonic comes under its parent's number with the
      // doubled scattering vector: the structure factor then doubles the
      // listed superspace indices.
      std::array<float, 3> own{};
      int32_t order = 1;
      if (SSG_Scattering_Vector(n, r, f, own)) {
        float diff = 0.0f, size = 0.0f;
        for (size_t c = 0; c < 3; ++c) diff += std::fabs(H[c] - 2.0f * own[c]), size += std::fabs(own[c]);
        if (size > 1.0e-6f && diff < 1.0e-4f * size) order = 2;
      }
      value = SSG_Reflection_Intensity(n, r, f, nat, a0, cen, order);
      return;
    }
    case 10: case -10: {
      if (PS().itypd(f, n) == 2) {
        if (INTEGRATED_INTENSITY_SERVICES.flipping)
          INTEGRATED_INTENSITY_SERVICES.flipping(n, r, f, nsym, nat, a0, cen, H, s2, value);
        else
          F2_INTENSITY_SF(n, r, f, nsym, nat, a0, cen, H, s2, value);
        return;
      }
      float nuc = 0.0f, mag = 0.0f;
      if (PS().Isy(f) == 2) {
        const int32_t set = Domain_Set(f);
        // With domains the nuclear part is that of this call and the
        // magnetic part the domains' sum. Each domain's call returns the
        // (same) nuclear part too, so with derivatives weighted by the
        // populations the domain calls carry the nuclear part's derivatives
        // by the populations' sum and this call the share they leave: exact
        // when the populations sum to 1. (With the chirality flag, whose
        // partners these sums leave out, they need not; this call's
        // magnetic derivatives then keep that share.)
        const float share = set ? 1.0f - Population_Sum(set) : 1.0f;
        Weighted_Call(share, [&] { Call_Crystal_And_Magnetic(n, r, f, nat, a0, cen, H, s2, nuc, mag); });
        if (set) {
          const int32_t nd = std::clamp(PS().MD_N_Domains(set), 0, 24);
          std::vector<float> plus(static_cast<size_t>(nd));
          mag = 0.0f;
          for (int32_t i = 1; i <= nd; ++i) {
            Magnetic_Domain d;
            d.Md = Domain_Matrix(set, i);
            if (PS().MD_Translation(set)) d.td = Domain_Translation(set, i);
            d.on_indices = PS().MD_Twin(set);
            float ni = 0.0f, mi = 0.0f;
            Weighted_Call(PS().Pop_MagD(i, set),
                          [&] { Call_Crystal_And_Magnetic(n, r, f, nat, a0, cen, H, s2, ni, mi, &d); });
            plus[static_cast<size_t>(i - 1)] = mi;
            mag += PS().Pop_MagD(i, set) * mi;
          }
          Add_Population_Derivs(set, plus, {});
          Write_Domain_Line(n, H, mag, plus, {});
        }
      } else if (RA.IHKL(r, n) != 0) {
        mag = Magnetic_Value(n, r, f, nsym, nat, a0, cen, H, s2);
      } else {
        if (RA.ICOD(r, n) >= 1 || Harmonic_Code(r, n) >= 1) NUC_SF(n, r, f, nsym, nat, a0, cen, H, s2, nuc);
        if ((PS().MagMat(f) >= 1 && PS().Nvk(f) == 0) || PS().Time_Reversal_Mode(f) != 0) {
          if (const int32_t set = Domain_Set(f))
            mag = Domain_Sum(n, r, f, nsym, nat, a0, cen, H, s2, set, false, kvec);
          else
            Call_Magnetic(n, r, f, nsym, nat, a0, cen, H, s2, mag, Plain_Call());
        }
      }
      value = nuc + mag;
      RA.FMAG(r, n) = mag;
      return;
    }
    default:
      return;  // profile-matching and other kinds keep their value
  }
}

double Weighting_Formula_Variance(const WGHT_Record& w, double gobs, double gcalc, double sigma2, double stl, double& q) {
  q = 1.0;
  if (w.c < -1.0e-4f) q = 1.0 - std::exp(w.c * stl * stl);
  else if (w.c > 1.0e-4f) q = std::exp(w.c * stl * stl);
  const double P = w.f * std::max(gobs, 0.0) + (1.0 - w.f) * gcalc;
  return sigma2 + w.d + w.e * stl + (w.a * P) * (w.a * P) + w.b * P;
}

double Integrated_Variance(int32_t n, int32_t f, double gobs, double gcalc, double sigma, double stl, double modified,
                           double& q) {
  double var = 0.0;
  q = 1.0;
  switch (PATTERN_SETTINGS.Iwg(n)) {
    case 1: var = PS().MeanVariance(f, n); break;
    case 2: {
      const double gg = (2.0 * gcalc + gobs) / 3.0;
      var = sigma * sigma + modified * gg * gg;
      break;
    }
    // the pattern's record read where it is (a copy of it on the stack, for
    // every observation of every cycle, cost its loads a stall each)
    case 3: var = Weighting_Formula_Variance(Pattern_Weights(n), gobs, gcalc, sigma * sigma, stl, q); break;
    default: var = sigma * sigma;
  }
  // before the first chi-square of the intensities exists (0 in the first
  // cycle) the variances stay as they are, as the statistics do
  if (PP().RMuc(f, n) > 0.9f && PS().Chi2_Intens(f, n) > 0.1f) var *= PS().Chi2_Intens(f, n);
  return var;
}

bool Groups_Negative_Observations(int32_t n, int32_t f) {
  return PATTERN_SETTINGS.Uni(n) == 10 || PS().ipow(f, n) != 0;
}

Observation_Use Integrated_Observation_Use(int32_t n, int32_t f, float gobs, float sigma, bool has_value) {
  if (gobs < 0.0f && Groups_Negative_Observations(n, f)) return Observation_Use::Member;
  if (has_value && gobs >= PP().RMub(f, n) * sigma) return Observation_Use::Used;
  return Observation_Use::Unused;
}

namespace {

enum class Variant { Codes, Twins, Trial };

float S_Of(const std::array<float, 6>& g, const std::array<float, 3>& H) {
  return 0.25f * (g[0] * H[0] * H[0] + g[1] * H[1] * H[1] + g[2] * H[2] * H[2] + g[3] * H[1] * H[2] +
                  g[4] * H[0] * H[2] + g[5] * H[0] * H[1]);
}

// Checks made before anything is written: block lengths that can be summed,
// domain codes, room for the harmonics below the blocks, and rows of IWW
// for them. (Without harmonics a reflection of code 0 is never evaluated,
// so no harmonic code is read.)
void Check_Pattern(int32_t n, Variant variant) {
  const int32_t nph = RUN_ARRAYS.Nph, mx = RUN_ARRAYS.MaxREFLX;
  const int32_t total = Integrated_Reflections_Before(n, nph);
  const std::string pat = std::to_string(n);
  if (total > mx)
    Refuse(" Integrated-intensity reflections of pattern " + pat + " exceed the reflection arrays (" +
           std::to_string(total) + " > " + std::to_string(mx) + ")");
  int32_t previous = 0, harmonics = 0;
  for (int32_t f = 1; f <= nph; ++f) {
    if (!Integrated_Phase(n, f)) continue;
    if (variant == Variant::Codes && previous != 0 && PS().NREF_SX(f, n) != PS().NREF_SX(previous, n))
      Refuse(" Integrated intensities of pattern " + pat + ": phases " + std::to_string(previous) + " and " +
             std::to_string(f) + " list different numbers of reflections (" + std::to_string(PS().NREF_SX(previous, n)) +
             " and " + std::to_string(PS().NREF_SX(f, n)) + "); their intensities cannot be summed");
    previous = f;
    // a code names its multiplier's slot; a twinned phase has 23 fractions
    const auto check_code = [&](int32_t code) {
      (void)Scale_Slot_Of_Code(std::abs(code));
      if (variant == Variant::Twins && std::abs(code) > 23)
        Refuse(" Domain code " + std::to_string(code) + " in pattern " + pat + ", phase " + std::to_string(f) +
               ": a phase with twin domains has 23 domain fractions");
    };
    const Integrated_Block b = Integrated_Block_Of(n, f);
    for (int32_t r = b.last; r >= b.first; --r) check_code(RA.ICOD(r, n));
    if (Block_Without_Harmonics(n, f)) continue;
    // every phase keeps its harmonics in rows of its own, below those of
    // the phases before it, so that its listing reads them back
    for (int32_t r = b.last; r >= b.first; --r)
      if (Takes_Harmonic(n, r, f)) {
        check_code(Harmonic_Code(r, n));
        ++harmonics;
      }
  }
  if (mx - total - harmonics < 1 && harmonics > 0)
    Refuse(" Lambda/2 harmonics of pattern " + pat + " do not fit below its integrated-intensity reflections (" +
           std::to_string(total) + " + " + std::to_string(harmonics) + " >= " + std::to_string(mx) + ")");
}

// The extinction factor a reflection's value is still to be multiplied by: a
// flipping ratio holds its extinction (the cross-term factor stays in CORR
// for the list), and its derivatives are those of the ratio as computed, so
// multiplying by CORR again would count extinction twice.
float Own_Correction(int32_t r, int32_t n, bool flipping) { return flipping ? 1.0f : RA.CORR(r, n); }

void Zero_Deriv(int32_t npar) {
  if (npar >= 1) std::fill_n(&REFINED_PARAMETER_ARRAYS.DERIV(1), npar, 0.0f);
}

// DERIV(1..npar), where the serial walk keeps a reflection's derivatives
// (null without parameters).
float* Deriv_Start(int32_t npar) { return npar >= 1 ? &REFINED_PARAMETER_ARRAYS.DERIV(1) : nullptr; }

// d(0 .. npar - 1) = from(0 .. npar - 1) times m, one vector pass; from may
// be d itself.
void Scale_Row(const float* from, float* d, int32_t npar, float m) {
#pragma omp simd
  for (int32_t i = 0; i < npar; ++i) d[i] = from[i] * m;
}

// a(0 .. npar - 1) += d(i) c, each product in single precision.
void Accumulate_Row(double* a, const float* d, int32_t npar, float c) {
#pragma omp simd
  for (int32_t i = 0; i < npar; ++i) a[i] += d[i] * c;
}

struct Multipliers {
  Variant variant{};
  int32_t n = 0, f = 0, nd = 0;
  float scale = 0, scale_mult = 0;
  int32_t scale_num = 0;
  std::array<float, 25> df{};       // twin fractions by code (0 unused)
  std::array<int32_t, 25> df_num{};
  std::array<float, 25> df_mult{};  // their multipliers

  void Setup(Variant v, int32_t pat, int32_t phase) {
    variant = v, n = pat, f = phase;
    if (v != Variant::Twins) return;
    scale = Slot_Value(f, 1, n), scale_num = Slot_Number(f, 1, n), scale_mult = Slot_Mult(f, 1, n);
    for (int32_t k = 1; k <= 23; ++k) {
      const int32_t slot = SCALE_SLOT_TABLE[static_cast<size_t>(k + 1)];
      df[static_cast<size_t>(k)] = Slot_Value(f, slot, n), df_num[static_cast<size_t>(k)] = Slot_Number(f, slot, n);
      df_mult[static_cast<size_t>(k)] = Slot_Mult(f, slot, n);
    }
    nd = std::clamp(PS().N_Domains(f), 0, 23);
    if (nd >= 1) {
      float sum = 0.0f;
      for (int32_t k = 1; k < nd; ++k) sum += df[static_cast<size_t>(k)];
      df[static_cast<size_t>(nd)] = 1.0f - sum, df_num[static_cast<size_t>(nd)] = 0;
    }
  }
  float Value(int32_t code) const {
    if (variant != Variant::Twins) return Slot_Value(f, Scale_Slot_Of_Code(code), n);
    return code >= 1 && code <= 23 ? scale * df[static_cast<size_t>(code)] : 0.0f;
  }
  // Adds the derivatives with respect to the multipliers of a term fv
  // (without M) to the row of derivatives d (parameter q at d[q - 1]), each
  // slot's times its refinement multiplier (a scale may share its parameter
  // with another slot).
  void Set_Derivs(int32_t code, float fv, int32_t npar, float* d) const {
    const auto D = [d](int32_t q) -> float& { return d[q - 1]; };
    auto ok = [npar](int32_t q) { return q >= 1 && q <= npar; };
    if (variant == Variant::Codes) {
      if (code < 1) return;
      const int32_t slot = Scale_Slot_Of_Code(code), q = Slot_Number(f, slot, n);
      if (ok(q)) D(q) += Slot_Mult(f, slot, n) * fv;
      return;
    }
    if (code < 1 || code > 23) return;
    const auto c = static_cast<size_t>(code);
    if (ok(scale_num)) D(scale_num) += scale_mult * df[c] * fv;
    if (code != nd) {
      if (ok(df_num[c])) D(df_num[c]) += df_mult[c] * scale * fv;
    } else {
      for (size_t k = 1; k < static_cast<size_t>(nd); ++k)
        if (ok(df_num[k])) D(df_num[k]) -= df_mult[k] * scale * fv;
    }
  }
};

void Write_Extinction_Warning() {
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(EXTINCTION_WARNING.text);
}

// What a phase brings to the calculation of its reflections in a pattern.
struct Phase_Setup {
  int32_t nsym = 0, nat = 0, cen = 0, jbt = 0, a0 = 0;
  std::array<float, 6> g{};  // reciprocal metric
  int32_t x2_num = 0;
  float x2 = 0, x2_mult = 0;
  bool l2 = false, flipping = false;
  Multipliers mult;
};

// The phase whose calculation observation r of phase f's block takes (in a
// raw-intensity pattern shared by several phases, Multiphase, the phase it
// names); 0 for an observation of no phase taking part.
int32_t Observation_Phase(int32_t n, int32_t r, int32_t f) {
  const int32_t ow = PATTERN_SETTINGS.Uni(n) == 10 ? Laue_Observation_Phase(n, r, f) : f;
  return ow == 0 || !Integrated_Phase(n, ow) ? 0 : ow;
}

// The indices of reflection r of phase ow and its scattering vector.
struct Reflection_Vector {
  std::array<int32_t, 3> hkl{};
  std::array<float, 3> H{};
};
float Reflection_Lambda(int32_t n, int32_t r, int32_t ow) {
  return PP().Jtyp(ow, n) == -1 ? RA.REFS(r, 5, n) : PS().Phase_Lambda(ow, n);
}

// No phase of pattern n has a negative isotropic extinction of model 1,
// which EXTINCTION_SX moves in place where it meets it.
bool No_Negative_Model_One_Extinction(int32_t n, int32_t nph) {
  for (int32_t q = 1; q <= nph; ++q)
    if (PS().Ext_Model(q) == 1 && PP().PHASE_PAR(q, 13, n) < 0.0f) return false;
  return true;
}

Reflection_Vector Vector_Of(int32_t n, int32_t r, int32_t ow) {
  int32_t p = 0, cc = 0, h = 0, k = 0, l = 0;
  Decode_IREFS(RA.IREFS(r, n), p, cc, h, k, l);
  const int32_t v = RA.IHKL(r, n);
  Reflection_Vector rv{{h, k, l}, {static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}};
  if (PS().SSG_INDEXED(ow)) {
    // (h k l) + sum m_i k_i of the reflection's superspace list entry; an
    // entry outside the list keeps (h k l) and its structure factor stops
    std::array<float, 3> hs{};
    if (SSG_Scattering_Vector(n, r, ow, hs)) rv.H = hs;
  } else if (v >= 1 && v <= 24) {
    for (int32_t j = 0; j < 3; ++j) rv.H[static_cast<size_t>(j)] += PS().PVK(j + 1, v, ow);
  }
  return rv;
}

// True when the reflections of pattern n can be computed on the team ahead
// of the walk that takes them in order: every phase taking part is one of
// atoms without scattering objects (whose form factors share one cache),
// whose structure factor writes nothing but the reflection's own rows and
// the thread's derivative row; no lambda/2 harmonic (evaluated after its
// parent under the parent's row), no flipping ratios. The trial
// calculation (no parameters) takes the values alone.
bool Team_Computes_Reflections(int32_t n, const std::vector<Phase_Setup>& setups) {
  for (int32_t q = 1; q < static_cast<int32_t>(setups.size()); ++q) {
    if (!Integrated_Phase(n, q)) continue;
    const Phase_Setup& o = setups[static_cast<size_t>(q)];
    if (o.jbt != 0 || o.l2 || o.flipping || PS().SSG_INDEXED(q)) return false;
    for (int32_t w = 1; w <= o.nat; ++w)
      if (ATOM_ARRAYS.ATOM_SPECIES(o.a0 + w, 1, n) < 0) return false;
  }
  return true;
}

// A stretch of a phase's reflections (hi down to lo) computed on the team:
// their values and the derivatives of their structure factors, each thread
// putting a reflection's into the reflection's own row, with the
// reflection's extinction where that depends on the reflection alone (its
// derivatives into the row, at the few parameters it refines; its warning
// flagged for the walk). The walk then takes them in order: it sets each
// value and its multiplier, and its extinction where the team could not, as
// if it had computed the reflection itself, and the rest of a
// reflection's derivatives -- times its multiplier, the multipliers' own,
// times its extinction -- is worked out on the team as its observation's
// row of the normal equations is filled (Fill), in the same single-precision
// steps as the walk took them: the same sums, in the same order.
class Team_Reflections {
 public:
  explicit Team_Reflections(int32_t npar) : npar_(std::max(npar, 0)) {}
  // Takes the stretch hi down to lo (its reflections then computed by
  // Compute_One); what the walk last took of the stretch before goes to
  // DERIV first, as the walk left it. Serial code only.
  void Prepare(int32_t lo, int32_t hi) {
    Leave_Last_In_Deriv();
    lo_ = lo, hi_ = hi;
    const int32_t count = hi - lo + 1;
    values_.resize(static_cast<size_t>(count));
    // cleared with the stretch: a reflection the team does not evaluate
    // keeps no flag of one in the stretch before
    warned_.assign(static_cast<size_t>(count), 0);
    finishes_.assign(static_cast<size_t>(count), Finish{});
    // The rows are cleared by the threads that compute their reflections (a
    // reflection never evaluated is never taken), so their room is made
    // without clearing it: some hundreds of kilobytes for every pattern of
    // every cycle, which this thread, whose walk the team waits for, would
    // clear first.
    const size_t room = static_cast<size_t>(std::max(count, 0)) * static_cast<size_t>(npar_);
    if (room > rows_room_) rows_.reset(new float[room]), rows_room_ = room;
  }
  int32_t Count() const { return hi_ - lo_ + 1; }
  int32_t Lo() const { return lo_; }
  int32_t Hi() const { return hi_; }
  // Reflection i of the stretch (hi - i), whole on the calling thread, with
  // its extinction when `extinction` (its value then the reflection's FF, as
  // the walk sets it).
  void Compute_One(int32_t n, int32_t f, int32_t i, const std::vector<Phase_Setup>& setups, bool extinction) {
    const int32_t r = hi_ - i, ow = Observation_Phase(n, r, f);
    if (ow == 0 || RA.ICOD(r, n) == 0) return;  // never evaluated (no harmonics here)
    const Phase_Setup& o = setups[static_cast<size_t>(ow)];
    const Reflection_Vector rv = Vector_Of(n, r, ow);
    const float s2 = S_Of(o.g, rv.H);
    float* const row = Row(i);
    std::fill_n(row, npar_, 0.0f);
    float& value = values_[static_cast<size_t>(i)];
    value = 0.0f;
    // with no parameters (the trial) a row of none: nothing goes to DERIV
    static float none = 0.0f;
    Deriv_Row& own = This_Thread_Deriv_Row();
    own = {npar_ > 0 ? row : &none, npar_};
    CALC_REFL_INTENSITY(n, r, ow, o.nsym, o.nat, o.a0, o.cen, rv.hkl, rv.H, s2, value);
    own = {};
    if (!extinction) return;
    RA.FF(r, n) = value;
    Extinction_Row into{row, npar_};
    EXTINCTION_SX(n, r, ow, rv.H, s2, Reflection_Lambda(n, r, ow), &into);
    warned_[static_cast<size_t>(i)] = into.warned;
  }
  // Reflection r's extinction, computed with it, fixed its correction to 1.
  bool Warned(int32_t r) const { return warned_[static_cast<size_t>(hi_ - r)] != 0; }
  // Reflection r's value.
  float Value(int32_t r) const { return values_[static_cast<size_t>(hi_ - r)]; }
  // EXTINCTION_SX for reflection r of phase ow in the walk, its derivatives
  // added to the reflection's row and its warning raised.
  void Extinction(int32_t n, int32_t r, int32_t ow, const std::array<float, 3>& H, float s2, float lambda) {
    Extinction_Row into{Row(hi_ - r), npar_};
    EXTINCTION_SX(n, r, ow, H, s2, lambda, &into);
    if (into.warned) Warn_Extinction_Fixed(H);
  }
  // What is left of reflection r's derivatives once the walk has taken it:
  // times M, the multipliers' derivatives of its value ff (code cabs of
  // mult), then each times its extinction corr.
  void Taken(int32_t r, float M, const Multipliers& mult, int32_t cabs, float ff, float corr) {
    const auto i = static_cast<size_t>(hi_ - r);
    finishes_[i] = {&mult, M, ff, corr, cabs};
    last_ = static_cast<int32_t>(i);
  }
  // d(0 .. npar - 1): reflection i's derivatives as the walk left them in
  // DERIV (times M, with the multipliers').
  void Final_Derivs(int32_t i, float* d) const {
    const Finish& e = finishes_[static_cast<size_t>(i)];
    Scale_Row(Row(i), d, npar_, e.M);  // copied and scaled in one pass
    e.mult->Set_Derivs(e.cabs, e.ff, npar_, d);
  }
  // Reflection i's derivatives times its extinction, added to a(0 .. npar - 1).
  void Accumulate(int32_t i, double* a) const {
    thread_local std::vector<float> d;
    d.resize(static_cast<size_t>(npar_));
    Final_Derivs(i, d.data());
    Accumulate_Row(a, d.data(), npar_, finishes_[static_cast<size_t>(i)].corr);
  }
  // The row of an observation of reflection r alone: its terms added to
  // zero, which Accumulate_Row makes in single precision (0 + d c, so a
  // product of -0 is +0 as there).
  int32_t Tag(int32_t r) const { return hi_ - r; }
  void Fill(int32_t i, float* a) const {
    Final_Derivs(i, a);
    const float c = finishes_[static_cast<size_t>(i)].corr;
#pragma omp simd
    for (int32_t q = 0; q < npar_; ++q) a[q] = 0.0f + a[q] * c;
  }
  // DERIV(1..npar) as the walk leaves it: the derivatives of the last
  // reflection taken.
  void Leave_Last_In_Deriv() {
    if (last_ >= 0 && npar_ >= 1) Final_Derivs(last_, &REFINED_PARAMETER_ARRAYS.DERIV(1));
    last_ = -1;
  }
  // The walk has taken a reflection of this stretch since it was prepared;
  // one taken later elsewhere makes this one's last no longer the last.
  bool Took() const { return last_ >= 0; }
  void Forget_Last() { last_ = -1; }

 private:
  struct Finish {
    const Multipliers* mult = nullptr;
    float M = 0, ff = 0, corr = 0;
    int32_t cabs = 0;
  };
  float* Row(int32_t i) { return rows_.get() + static_cast<size_t>(i) * static_cast<size_t>(npar_); }
  const float* Row(int32_t i) const { return rows_.get() + static_cast<size_t>(i) * static_cast<size_t>(npar_); }

  int32_t npar_ = 0, lo_ = 1, hi_ = 0, last_ = -1;
  std::vector<float> values_;
  std::vector<uint8_t> warned_;  // set with the values when the extinction is computed with them
  std::unique_ptr<float[]> rows_;  // the stretch's rows of npar_, room for rows_room_ floats
  size_t rows_room_ = 0;
  std::vector<Finish> finishes_;
};

// Reflections the team computes at once: about four million derivatives.
int32_t Team_Stretch(int32_t npar) { return std::clamp((1 << 22) / std::max(npar, 1), 256, 16384); }

// Reflections of a stretch the walk takes while the team computes the next:
// up to sixteen stretches a phase, so that the first stretch's computation
// and the last one's walk, which nothing overlaps, stay short, but of 512
// reflections or more, since every stretch costs a region (its start and
// end some 10 to 15 us on 32 threads: thpp's 3,089 reflections ran 54 ms in
// sixteen stretches, 50-51 in four to eight, 52.5 in two); never more than
// a block of rows holds, so that no block is added inside a walk. The
// trial's values (no parameters) are one stretch: its walk is short and it
// adds no rows, so the stretches would overlap nothing and only cost their
// regions.
int32_t Pipeline_Stretch(int32_t npar, int32_t count, int32_t capacity) {
  const int32_t most = std::max(1, std::min(Team_Stretch(npar), capacity - 1));
  if (INTEGRATED_STRETCH > 0) return std::min(INTEGRATED_STRETCH, most);
  if (npar == 0) return std::clamp(count, 1, most);
  const int32_t stretches = std::clamp(count / 512, 1, 16);
  return std::clamp((count + stretches - 1) / stretches, 1, most);
}

// The walk over the reflections of phase f's block b computed on the team, a
// stretch at a time: the team computes the first stretch, then in one
// region a stretch the calling thread walks it (take(held, buffer, rows, r)
// for each reflection, hi down to lo, its observations' rows into `rows`)
// while the other threads fill and add the rows of the stretch before and
// then compute the next, the walker joining them when it is done. Three
// stretches are alive (the one whose rows are added, the one walked, the
// one computed), and two blocks of rows, each a stretch's. Every
// reflection is computed whole by one thread, the walk takes them in order
// and every element of the matrix takes its terms in that order, so the
// stretches change nothing in the bits.
template <class Take>
void Walk_Stretches(int32_t n, int32_t f, const Integrated_Block& b, int32_t npar, bool extinction,
                    const std::vector<Phase_Setup>& setups, std::array<Team_Reflections, 3>& computed,
                    std::array<Integrated_Normal_Rows, 2>& normal, Take&& take) {
  const int32_t count = b.last - b.first + 1;
  if (count < 1) return;
  const int32_t size = Pipeline_Stretch(npar, count, normal[0].Capacity());
  const int32_t stretches = (count + size - 1) / size;
  const auto prepare = [&](int32_t s) {
    const int32_t hi = b.last - s * size;
    computed[static_cast<size_t>(s % 3)].Prepare(std::max(b.first, hi - size + 1), hi);
  };
  for (Integrated_Normal_Rows& rows : normal) {
    rows.Flush();         // rows of the phase before
    rows.Reserve(size);   // a stretch's rows, made at once
  }
  prepare(0);
  {
    Team_Reflections& first = computed[0];
    const int32_t c0 = first.Count();
    rt::ParallelStop guard;
#pragma omp parallel for schedule(dynamic, 8) if (c0 > 1)
    for (int32_t i = 0; i < c0; ++i) guard.run([&] { first.Compute_One(n, f, i, setups, extinction); });
    guard.rethrow();
  }
  for (int32_t s = 0; s < stretches; ++s) {
    Team_Reflections& held = computed[static_cast<size_t>(s % 3)];
    Team_Reflections& next = computed[static_cast<size_t>((s + 1) % 3)];
    Integrated_Normal_Rows& into = normal[static_cast<size_t>(s & 1)];
    Integrated_Normal_Rows& before = normal[static_cast<size_t>((s + 1) & 1)];  // the stretch before's
    const bool computes = s + 1 < stretches;
    if (computes) prepare(s + 1);
    const int32_t team = omp_get_max_threads();
    if (!before.Begin_Shared(std::max(team - 1, 1))) before.Flush();
    const int32_t ahead = computes ? next.Count() : 0;
    rt::ParallelStop walking, computing;
    std::atomic<int32_t> handed{0};
    Team_Places places;  // the walk is this thread's alone
#pragma omp parallel
    {
      if (places.Take() == 0)
        walking.run([&] {
          for (int32_t r = held.Hi(); r >= held.Lo(); --r) take(held, s % 3, into, r);
        });
      before.Share();
      // a few reflections at a time to whichever thread is free
      for (int32_t i0 = handed.fetch_add(8, std::memory_order_relaxed); i0 < ahead;
           i0 = handed.fetch_add(8, std::memory_order_relaxed))
        for (int32_t i = i0; i < std::min(i0 + 8, ahead); ++i)
          computing.run([&] { next.Compute_One(n, f, i, setups, extinction); });
    }
    before.End_Shared();
    // what the walk stopped on comes before what the next stretch stopped on
    walking.rethrow();
    computing.rethrow();
    if (held.Took())
      for (Team_Reflections& t : computed)
        if (&t != &held) t.Forget_Last();
  }
}

void Leave_Last_In_Deriv(std::array<Team_Reflections, 3>& computed) {
  for (Team_Reflections& t : computed) t.Leave_Last_In_Deriv();  // one of them at most holds a last
}

// The work of a pattern's reflections in the units of the point loop's
// (Point_Work_Per_Thread): the matrix triangle of every observation and
// its structure factor, some hundred units an atom and operator.
double Reflection_Work(int32_t n, int32_t npar, const std::vector<Phase_Setup>& setups) {
  double work = 0.0;
  for (int32_t q = 1; q < static_cast<int32_t>(setups.size()); ++q) {
    if (!Integrated_Phase(n, q)) continue;
    const Phase_Setup& o = setups[static_cast<size_t>(q)];
    const double each = Point_Matrix_Work(npar) + 100.0 * std::max(o.nat, 0) * std::max(o.nsym, 1);
    work += each * std::max(PS().NREF_SX(q, n), 0);
  }
  return work;
}

// One pattern: the normal-equation variants and the trial calculation. In a
// raw-intensity pattern shared by several phases (Multiphase) every
// observation is calculated with the phase it names. The observations'
// normal-equation terms are added a block at a time
// (Integrated_Normal_Rows), the reflections of phases of atoms computed on
// the team ahead of the walk (Team_Reflections), which then does for each
// only what depends on the reflections before it (the overlap groups, the
// weights, the extinction warning) and leaves each observation's row of
// derivatives to be worked out on the team: the same sums, bit for bit, on
// any number of threads.
void Integrated_Pattern(int32_t n, int32_t npar, Variant variant, std::array<float, 16>* ratio) {
  Check_Pattern(n, variant);
  // outside a cycle (the trial before the first) the team follows the load
  const Load_Following_Team following;
  const int32_t nph = RUN_ARRAYS.Nph, mx = RUN_ARRAYS.MaxREFLX;
  const int32_t total = Integrated_Reflections_Before(n, nph);
  const bool trial = variant == Variant::Trial;
  if (trial) npar = 0;
  auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
  std::vector<double> acc(static_cast<size_t>(std::max(npar, 0)) + 1, 0.0);
  std::vector<Phase_Setup> setups(static_cast<size_t>(std::max(nph, 0)) + 1);
  int32_t a0 = 0;
  for (int32_t q = 1; q <= nph; a0 += PS().Nat(q), ++q) {
    Phase_Setup& o = setups[static_cast<size_t>(q)];
    o.nsym = PS().Nsym(q), o.nat = PS().Nat(q), o.cen = PS().Cen(q), o.jbt = PS().Jbt(q), o.a0 = a0;
    for (int32_t j = 0; j < 6; ++j) o.g[static_cast<size_t>(j)] = Slot_Value(q, 6 + j, n);
    o.x2_num = Slot_Number(q, Lambda_Half_Slot, n);
    o.x2 = Slot_Value(q, Lambda_Half_Slot, n), o.x2_mult = Slot_Mult(q, Lambda_Half_Slot, n);
    o.l2 = Has_Lambda_Half(n, q);
    o.flipping = std::abs(o.jbt) == 10 && PS().itypd(q, n) == 2;
    o.mult.Setup(variant, n, q);
  }
  const bool team = Team_Computes_Reflections(n, setups);
  // no code changes while the pattern's reflections are computed
  const Held_Atom_Codes held_codes(1, a0);
  // three stretches alive: the walk takes one while the team adds the rows
  // of the one before and computes the next (Walk_Stretches)
  std::array<Team_Reflections, 3> computed{Team_Reflections(npar), Team_Reflections(npar), Team_Reflections(npar)};
  std::array<Integrated_Normal_Rows, 2> normal{Integrated_Normal_Rows(npar, Normal_Term_Order::Rows_First, 0),
                                                Integrated_Normal_Rows(npar, Normal_Term_Order::Rows_First, 1)};
  // a row's tag: four times its reflection's place in the stretch, plus the stretch's buffer
  for (Integrated_Normal_Rows& rows : normal)
    rows.Fill_With([&computed](int32_t tag, float* a) { computed[static_cast<size_t>(tag & 3)].Fill(tag >> 2, a); });
  if (!trial) {
    // the team grows to this work in a first cycle, and the next cycle is sized to it
    PROFILE_LOOP_STATE.POINT_WORK += Reflection_Work(n, npar, setups);
    Grow_Cycle_Team();
  }
  // the harmonics of all phases one below the other (Harmonics_Before)
  int32_t m = 0;
  for (int32_t f = 1; f <= nph; ++f) {
    if (!Integrated_Phase(n, f)) continue;
    const Integrated_Block b = Integrated_Block_Of(n, f);
    std::fill(acc.begin(), acc.end(), 0.0);
    bool grouped = false;  // acc holds the terms of members of the group
    double gcalc = 0.0, bsum = 0.0, wsum = 0.0;
    // the stretch the walk takes (its buffer `which`) when the team computes
    // them, and the block its rows go into
    Team_Reflections* cur = nullptr;
    int32_t which = 0;
    // The team computes each reflection's extinction with it where the
    // reflection's FF is its own value and the extinction writes nothing
    // the other reflections read; the walk then raises its warning.
    const bool extinction_ahead =
        team && npar > 0 && !(variant == Variant::Codes && f > 1) && No_Negative_Model_One_Extinction(n, nph);
    Integrated_Normal_Rows* rows_to = &normal[0];
    // the phase's count of reflections: a code sum takes the row that far
    // into the phase before
    const int32_t below = PS().NREF_SX(f, n);
    const auto walk = [&](int32_t r) {
      const int32_t ow = Observation_Phase(n, r, f);
      if (ow == 0) return;  // an observation of no phase taking part
      const Phase_Setup& o = setups[static_cast<size_t>(ow)];
      const int32_t nsym = o.nsym, nat = o.nat, cen = o.cen;
      const auto& g = o.g;
      const int32_t x2_num = o.x2_num;
      const float x2 = o.x2, x2_mult = o.x2_mult;
      const bool l2 = o.l2, flipping = o.flipping;
      const Multipliers& mult = o.mult;
      // The reflection's indices, scattering vector, s^2 and wavelength,
      // worked out where first asked: a reflection the team computed with
      // its extinction asks them only for the extinction's warning.
      struct Geometry {
        Reflection_Vector rv;
        float s2 = 0, lambda = 0;
      };
      std::optional<Geometry> known;
      const auto geometry = [&]() -> const Geometry& {
        if (!known) {
          const Reflection_Vector rv = Vector_Of(n, r, ow);
          known = Geometry{rv, S_Of(g, rv.H), Reflection_Lambda(n, r, ow)};
        }
        return *known;
      };
      const int32_t c = RA.ICOD(r, n);
      const int32_t cabs = std::abs(c);  // within 0..24: checked above
      float M = 0.0f, T = 0.0f;
      int32_t pending = -1;  // the team's tag of the reflection's derivatives still to finish
      int32_t code_of_m = cabs;
      bool multiplier_derivs = true;
      if (!l2 && c == 0) {
        RA.FF(r, n) = 0.0f, RA.CORR(r, n) = 1.0f;
      } else {
        if (c != 0 || !l2) {
          float I = 0.0f;
          if (team) {
            I = cur->Value(r);
          } else {
            const Geometry& e = geometry();
            Zero_Deriv(npar);
            CALC_REFL_INTENSITY(n, r, ow, nsym, nat, o.a0, cen, e.rv.hkl, e.rv.H, e.s2, I);
          }
          RA.FF(r, n) = (variant == Variant::Codes && f > 1 && r + below <= mx) ? I + RA.FF(r + below, n) : I;
          if (flipping) {
            M = 1.0f, multiplier_derivs = false;
            if (trial && PATTERN_SETTINGS.Cry == 4) RA.FOBS(r, n) = RA.FF(r, n);
          } else {
            M = mult.Value(cabs);
            if (team) {
              if (!extinction_ahead) {
                const Geometry& e = geometry();
                cur->Extinction(n, r, ow, e.rv.H, e.s2, e.lambda);
              } else if (cur->Warned(r)) {
                Warn_Extinction_Fixed(geometry().rv.H);
              }
              cur->Taken(r, M, mult, cabs, RA.FF(r, n), Own_Correction(r, n, flipping));
              pending = cur->Tag(r);
            } else {
              const Geometry& e = geometry();
              EXTINCTION_SX(n, r, ow, e.rv.H, e.s2, e.lambda);
              Scale_Row(Deriv_Start(npar), Deriv_Start(npar), npar, M);
              mult.Set_Derivs(cabs, RA.FF(r, n), npar, Deriv_Start(npar));
            }
          }
          if (!team) Accumulate_Row(acc.data() + 1, Deriv_Start(npar), npar, Own_Correction(r, n, flipping));
        }
        if (l2) {
          if (c == 0) {
            RA.FF(r, n) = 0.0f, RA.CORR(r, n) = 1.0f;
            code_of_m = std::abs(Harmonic_Code(r, n));
            M = mult.Value(code_of_m);
          }
          if (Harmonic_Code(r, n) != 0) {
            ++m;
            const int32_t rh = mx - total - m;
            const Geometry& e = geometry();
            const std::array<int32_t, 3>& hkl = e.rv.hkl;
            const std::array<float, 3>& H = e.rv.H;
            const std::array<float, 3> H2{2 * H[0], 2 * H[1], 2 * H[2]};
            const float s22 = S_Of(g, H2);
            Zero_Deriv(npar);
            // the harmonic is evaluated under the parent's number: the
            // parent keeps its own magnetic part
            const float own_mag = RA.FMAG(r, n);
            float I2 = 0.0f;
            CALC_REFL_INTENSITY(n, r, ow, nsym, nat, o.a0, cen, {2 * hkl[0], 2 * hkl[1], 2 * hkl[2]}, H2, s22, I2);
            RA.FMAG(r, n) = own_mag;
            RA.FF(rh, n) = I2;
            EXTINCTION_SX(n, rh, ow, H2, s22, e.lambda / 2.0f);
            const float y2 = RA.CORR(rh, n);
            Scale_Row(Deriv_Start(npar), Deriv_Start(npar), npar, M);
            if (multiplier_derivs) mult.Set_Derivs(code_of_m, I2, npar, Deriv_Start(npar));
            for (int32_t i = 1; i <= npar; ++i) acc[static_cast<size_t>(i)] += D(i) * y2 * x2;
            if (x2_num >= 1 && x2_num <= npar) acc[static_cast<size_t>(x2_num)] += x2_mult * M * I2 * y2;
            if (!trial) T = x2 * I2 * y2;
          }
        }
      }
      gcalc += static_cast<double>(M) * (T + RA.FF(r, n) * Own_Correction(r, n, flipping));
      const float gobs = RA.FOBS(r, n), sigma = RA.SIGM(r, n);
      // a code-0 line is used only when it is seen through its harmonic
      const bool has_value = c != 0 || (l2 && Harmonic_Code(r, n) != 0);
      const Observation_Use use = Integrated_Observation_Use(n, f, gobs, sigma, has_value);
      if (use == Observation_Use::Member) {  // its value and derivatives go on to the next
        if (pending >= 0) cur->Accumulate(pending, acc.data() + 1), grouped = true;
        return;
      }
      if (use == Observation_Use::Unused) {
        gcalc = 0.0, std::fill(acc.begin(), acc.end(), 0.0), grouped = false;
        return;
      }
      if (trial) {
        bsum += gobs, wsum += gcalc, gcalc = 0.0;
        return;
      }
      double q = 1.0;
      const double raw = Integrated_Variance(n, f, gobs, gcalc, sigma, RA.REFS(r, 4, n), 0.01, q);
      if (raw <= 0.0) {  // no weight exists: left out here as in the statistics, which count it
        gcalc = 0.0, std::fill(acc.begin(), acc.end(), 0.0), grouped = false;
        return;
      }
      const double var = std::max(raw, 1.0e-10);
      const double wt = PATTERN_SETTINGS.W_PAT(n) * PP().RMua(f, n) * q / var;
      if (pending >= 0 && !grouped) {
        // an observation of its own: its row is worked out on the team
        rows_to->Add_Filled_Later(4 * pending + which, wt, gobs - gcalc);
        gcalc = 0.0;
        return;
      }
      if (pending >= 0) cur->Accumulate(pending, acc.data() + 1);
      rows_to->Add(acc.data() + 1, wt, gobs - gcalc);
      gcalc = 0.0, std::fill(acc.begin(), acc.end(), 0.0), grouped = false;
    };
    if (!team) {
      for (int32_t r = b.last; r >= b.first; --r) walk(r);
    } else {
      Walk_Stretches(n, f, b, npar, extinction_ahead, setups, computed, normal,
                     [&](Team_Reflections& held, int32_t buffer, Integrated_Normal_Rows& rows, int32_t r) {
                       cur = &held, which = buffer, rows_to = &rows;
                       walk(r);
                     });
    }
    if (trial && f <= 16) (*ratio)[static_cast<size_t>(f - 1)] = wsum > 0.0 ? static_cast<float>(bsum / wsum) : 0.0f;
  }
  for (Integrated_Normal_Rows& rows : normal) rows.Flush();
  Leave_Last_In_Deriv(computed);
  Write_Extinction_Warning();
}

}  // namespace

float Observation_Multiplier(int32_t n, int32_t f, int32_t code) {
  Multipliers m;
  // a phase with domains makes the run one with domains
  const bool twins = RUN_ARRAYS.Domains_Present || PS().N_Domains(f) != 0;
  m.Setup(twins ? Variant::Twins : Variant::Codes, n, f);
  return m.Value(code);
}

void CALC_INTEGRATED_INT(int32_t n, int32_t npar) { Integrated_Pattern(n, npar, Variant::Codes, nullptr); }
void CALC_INTEGRATED_INT_B(int32_t n, int32_t npar) { Integrated_Pattern(n, npar, Variant::Twins, nullptr); }
void SIMUL_FLIPPING_RATIOS(int32_t n, std::array<float, 16>& ratio) {
  Integrated_Pattern(n, 0, Variant::Trial, &ratio);
}

}  // namespace brovenix
