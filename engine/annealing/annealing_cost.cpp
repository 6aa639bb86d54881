// The cost of a trial configuration of the structure search.
#include "engine/annealing/annealing_cost.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/annealing/annealing_tables.h"
#include "engine/input/intensity_corrections.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/flipping_ratio.h"
#include "engine/structure_factors/magnetic_structure_factor.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/superspace_structure_factor.h"

namespace brovenix {

namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
auto& RA = REFLECTION_ARRAYS;

// The magnetic member of the phase: multi-helix (Hel 2), basis vectors
// (Isy -2), modes (Jbt -6), else the Fourier coefficients from the table.
float Magnetic_Member(const Reflection_Call& c, const Mag_SF_Options& opt, bool basis_or_kvec_only = false) {
  // The tests run in order, so a phase with Hel 2 and Isy -2 takes the helix routine. With
  // basis_or_kvec_only the helix and modes branches are passed over, and the same phase then goes
  // to the basis-vector routine.
  float v = 0.0f;
  if (!basis_or_kvec_only && PS().Hel(c.f) == 2) {
    // The helix hands the trial's interaction vector back with the intensity;
    // the cost itself sums intensities only.
    std::array<float, 6> interaction{};
    // opt is const and shared with the caller, so the pointer goes into a copy. It points at a
    // local array and must not be kept beyond this block.
    Mag_SF_Options o = opt;
    o.interaction_vector = &interaction;
    MAG_SF_HELIX(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, v, o);
  } else if (PS().Isy(c.f) == -2)
    MAG_SF_BASIS_SA(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, v, opt);
  else if (!basis_or_kvec_only && PS().Jbt(c.f) == -6) {
    float nuclear = 0.0f, magnetic = 0.0f;  // both parts of the mode phase's reflection
    MAG_SF_MODES_SA(c.n, c.upper, c.j, c.f, c.nat, c.a0, c.cen, c.H, c.s2, nuclear, magnetic, opt);
    v = nuclear + magnetic;
  }
  else
    MAG_SF_KVEC_SA(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, v, opt);
  return v;
}

}  // namespace

// The magnetic intensity of the reflection over the phase's domains (with
// their chirality partners when asked), or the chiral mixture, or one call.
float Magnetic_Intensity(const Reflection_Call& c, char& letter, bool chirality_partners, bool mixture,
                         bool basis_or_kvec_only, Domain_Intensities* domains) {
  // The lists below only grow by push_back, so they are emptied first. Otherwise the domains of an
  // earlier reflection would stay in front of the new ones.
  if (domains) *domains = Domain_Intensities{};
  if (const int32_t set = Domain_Set(c.f)) {
    // letter belongs to the caller. SA_COST uses one letter for all its reflections, so a T set
    // here also holds for the reflections that follow in that call.
    if (PS().MD_Twin(set)) letter = 'T';
    if (domains) domains->summed = true;
    float m = 0.0f;
    // The count is held to 0 to 24: a negative count gives intensity 0, and a count of 30 uses the
    // first 24 domains.
    for (int32_t d = 1; d <= std::clamp(PS().MD_N_Domains(set), 0, 24); ++d) {
      // Options are built anew for each domain, because the partner step below switches chirality
      // on in them and that must not carry over to the next domain.
      Mag_SF_Options o;
      o.mode = letter;
      o.domain_matrix = Domain_Matrix(set, d);
      if (PS().MD_Translation(set)) o.domain_translation = Domain_Translation(set, d);
      const float v = Magnetic_Member(c, o, basis_or_kvec_only);
      // Populations are used as they stand, without dividing by their sum: 0.6 and 0.4 with member
      // values 100 and 50 give 80. The lists in domains receive the unweighted values.
      m += PS().Pop_MagD(d, set) * v;
      if (domains) domains->plus.push_back(v);
      if (chirality_partners && PS().MD_Chirality(set)) {
        o.chirality = true;
        const float w = Magnetic_Member(c, o, basis_or_kvec_only);
        m += PS().Pop_Chir_MagD(d, set) * w;
        if (domains) domains->minus.push_back(w);
      }
    }
    return m;
  }
  Mag_SF_Options o;
  o.mode = letter;
  const float plus = Magnetic_Member(c, o, basis_or_kvec_only);
  // Reached only by a phase without a domain set, as the domain sum has returned by now. The
  // second, costly call is made only when a mixture is both asked for and switched on.
  if (!mixture || !PS().Chiral_Fraction_On(c.f)) return plus;
  o.chirality = true;
  const float minus = Magnetic_Member(c, o, basis_or_kvec_only);
  const float x = PP().PHASE_PAR(c.f, Chiral_Fraction_Slot, c.n);
  // x is the share of the chirality partner: with x = 0.25, plus = 100 and minus = 60 the result
  // is 75 + 15 = 90.
  return (1.0f - x) * plus + x * minus;
}

namespace {

// V and the magnetic part M of one reflection by the phase's Jbt.
void Reflection_Value(const Reflection_Call& c, char& letter, float& V, float& M) {
  // Both start from zero because several branches set only V, and the default branch sets neither.
  V = M = 0.0f;
  switch (PS().Jbt(c.f)) {
    case 0: ATOM_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return;
    case 4: RIGID_BODY_STRFAC_SA(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return;
    case 6: MODES_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V); return;
    case 5: case -5: {
      Mag_SF_Options o;
      o.mode = letter;
      MAG_SF_CONICAL(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, M, o);
      V = M;
      return;
    }
    case 7: case -7: {
      float nuc = 0.0f;
      SSG_STRFAC_SA(c.n, c.upper, c.j, c.f, c.nat, c.a0, c.cen, c.H, c.s2, nuc, M);
      V = nuc + M;
      return;
    }
    case 1: case -1: M = V = Magnetic_Intensity(c, letter, true, true); return;
    case -6: {
      // the modes member returns the nuclear plus the magnetic part
      M = Magnetic_Intensity(c, letter, false, false);
      V = M;
      return;
    }
    case 10: case -10: {
      // This case returns before any magnetic step, so M stays 0 and the result is in V alone.
      if (PS().itypd(c.f, c.n) == 2) {
        F2_INTENSITY_SF(c.n, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, V);
        return;
      }
      float nuc = 0.0f;
      if (PS().Isy(c.f) == 2) {
        if (const int32_t set = Domain_Set(c.f)) {
          for (int32_t d = 1; d <= std::clamp(PS().MD_N_Domains(set), 0, 24); ++d) {
            Magnetic_Domain dom;
            dom.Md = Domain_Matrix(set, d);
            if (PS().MD_Translation(set)) dom.td = Domain_Translation(set, d);
            dom.on_indices = PS().MD_Twin(set);
            // mi starts at zero for each domain and is weighted by the population. nuc is shared
            // by the calls and is not weighted here.
            float mi = 0.0f;
            NUC_SF_SA(c.n, c.j, c.f, c.nat, c.a0, c.cen, c.H, c.s2, nuc, mi, &dom);
            M += PS().Pop_MagD(d, set) * mi;
          }
        } else {
          NUC_SF_SA(c.n, c.j, c.f, c.nat, c.a0, c.cen, c.H, c.s2, nuc, M);
        }
      } else if (RA.IHKL(c.j, c.n) != 0) {
        M = Magnetic_Intensity(c, letter, true, false);
      } else {
        ATOM_SF_TERM(c.n, c.upper, c.j, c.f, c.nsym, c.nat, c.a0, c.cen, c.H, c.s2, nuc);
        // the domains with their chirality partners, no two-chirality mixture
        if ((PS().MagMat(c.f) > 0 && PS().Nvk(c.f) == 0) || PS().Time_Reversal_Mode(c.f) != 0)
          M = Magnetic_Intensity(c, letter, true, false, true);
      }
      V = nuc + M;
      return;
    }
    default: return;  // profile-matching and other kinds are not searched
  }
}

// Kinds 6 and -6 are left out, so the M that Reflection_Value sets for -6 is not stored separately
// and enters the cost only through V.
bool Stores_Magnetic_Part(int32_t jbt) {
  const int32_t a = std::abs(jbt);
  return a == 1 || a == 5 || a == 7 || a == 10;
}

// Variance of an observation by the weighting scheme (1 mean, 2 with the
// calculated value, 3 the weighting formula with its factor q, a negative
// observation entering its P as zero).
double Variance(int32_t scheme, double obs, double calc, double sigma2, double mean, double u, const WGHT_Record& w,
                double& q) {
  switch (scheme) {
    case 1: return mean;
    case 2: {
      // Two thirds of the weight lies on the calculated value: obs = 100 and calc = 70 give g =
      // 80, which adds 0.04 * 6400 = 256 to sigma2.
      const double g = (obs + 2.0 * calc) / 3.0;
      return sigma2 + 0.04 * g * g;
    }
    case 3: return Weighting_Formula_Variance(w, obs, calc, sigma2, u, q);
    default: return sigma2;
  }
}

// Cost against the profile points of the pattern.
float Profile_Point_Cost(int32_t n, int32_t f, bool plot) {
  auto& pts = POINT_ARRAYS.PROFILE_POINTS;
  const int32_t P = POINT_ARRAYS.NPROFILE_POINTS;
  const int32_t mx = RUN_ARRAYS.MaxREFLX;
  // Reads RA.FF, so SA_COST must have filled it for the current trial first. The scale multiplies
  // the reflections only; the background p.Bck is added unscaled.
  auto calc_of = [&](const PROFILE_POINT_TYPE& p, float scale) {
    double s = 0.0;
    // the reflections lie from the lowest slot (Slot_last) up; the
    // coefficients run the other way
    for (int32_t i = 1; i <= p.N_contrib && i <= static_cast<int32_t>(p.Coef.size()); ++i) {
      // With Slot_last = 10 and N_contrib = 3, slot 10 takes Coef[2], slot 11 Coef[1] and slot 12
      // Coef[0]. Slots outside 1 to MaxREFLX are passed over.
      const int32_t r = p.Slot_last + i - 1;
      if (r < 1 || r > mx) continue;
      s += p.Coef[static_cast<size_t>(p.N_contrib - i)] * scale * RA.FF(r, n);
    }
    return s + p.Bck;
  };
  double sum_obs = 0.0;
  for (int32_t i = 1; i <= P; ++i) sum_obs += pts(i).Yobs;
  if (PATTERN_SETTINGS.Nscalef != 0) {
    double sum_calc = 0.0;
    for (int32_t i = 1; i <= P; ++i) sum_calc += calc_of(pts(i), PP().PHASE_PAR(f, 1, n));
    if (sum_calc != 0.0) PP().PHASE_PAR(f, 1, n) *= static_cast<float>(sum_obs / sum_calc);
  }
  // Read only after the rescaling above, so that the values stored in Ycalc and the cost use the
  // new scale.
  const float scale = PP().PHASE_PAR(f, 1, n);
  const WGHT_Record& w = Pattern_Weights(n);
  const double mean = [&] {
    double v = 0.0;
    for (int32_t i = 1; i <= P; ++i) v += pts(i).Var;
    return P > 0 ? v / P : 0.0;
  }();
  double diff = 0.0, chi = 0.0;
  for (int32_t i = 1; i <= P; ++i) {
    PROFILE_POINT_TYPE& p = pts(i);
    p.Ycalc = static_cast<float>(calc_of(p, scale));
    diff += std::fabs(p.Yobs - p.Ycalc);
    double q = 1.0;
    const double var = Variance(PATTERN_SETTINGS.Iwg(n), p.Yobs, p.Ycalc, p.Var, mean, 0.0, w, q);
    // A variance of zero or less would make the quotient meaningless, so such a point adds nothing
    // to chi; it still counts in diff.
    if (var > 0.0) chi += (p.Yobs - p.Ycalc) * (p.Yobs - p.Ycalc) / var;
    if (plot && i <= POINT_ARRAYS.Y.ubound(1)) {
      POINT_ARRAYS.Y(i, n) = p.Yobs, POINT_ARRAYS.YC(i, n) = p.Ycalc, POINT_ARRAYS.TXV(i, n) = p.Pos;
    }
  }
  if (plot) PATTERN_SETTINGS.NPTS(n) = P;
  // Without the flag the cost is a percentage: diff = 300 over sum_obs = 2000 gives 15. With it,
  // it is chi per degree of freedom: chi = 250 with 120 points and Nre = 20 gives 2.5. A divisor
  // that is not positive gives 0.
  if (!PATTERN_SETTINGS.SA_PROFILE_FLAG) return sum_obs > 0.0 ? static_cast<float>(100.0 * diff / sum_obs) : 0.0f;
  const int32_t dof = P - PATTERN_SETTINGS.Nre;
  return dof > 0 ? static_cast<float>(chi / dof) : 0.0f;
}

}  // namespace

// Works in two passes: the first computes the intensity of each reflection into RA.FF, the second
// compares these with the profile points or with the integrated observations. When Nscalef is not
// zero the call also changes the phase's scales, which stay changed afterwards. sum_obs serves the
// integrated comparison only; the profile branch sums its own observations.
void SA_COST(int32_t n, int32_t f, int32_t a0, int32_t upper, int32_t lower, float sum_obs, float& cost, bool plot) {
  char letter = 'N';
  PS().ModesApplied(f) = 0;
  PS().MomentsReady(f) = 0;
  PS().SF_Ready(f) = 0;  // the moment store of a modulated phase
  const int32_t nsym = PS().Nsym(f), nat = PS().Nat(f), cen = PS().Cen(f), jbt = PS().Jbt(f);
  const int32_t mx = RUN_ARRAYS.MaxREFLX, mp = RUN_ARRAYS.MaxPOINT;
  const bool flipping = PS().itypd(f, n) == 2;
  for (int32_t j = upper; j >= lower; --j) {
    Reflection_Call c{n, upper, j, f, nsym, nat, a0, cen, SA_Scattering_Vector(n, j, f), 0.0f};
    const float u = RA.REFS(j, 4, n);
    // c was built with s2 = 0, so this must come before the extinction call and Reflection_Value,
    // which both take it.
    c.s2 = u * u;
    if (!flipping && PS().ipow(f, n) == 0) EXTINCTION_SX(n, j, f, c.H, c.s2, PS().Phase_Lambda(f, n));
    float V = 0.0f, M = 0.0f;
    Reflection_Value(c, letter, V, M);
    RA.FF(j, n) = V;
    if (Stores_Magnetic_Part(jbt)) {
      RA.FMAG(j, n) = M;
      // the listings also find the magnetic part at the top of the background column
      const int32_t row = mp - mx + j;
      if (POINT_ARRAYS.BK.allocated() && row >= 1 && row <= POINT_ARRAYS.BK.ubound(1)) POINT_ARRAYS.BK(row, n) = M;
    }
  }
  const int32_t ipr = PATTERN_SETTINGS.Ipr(n);
  if (ipr == -1 || ipr == -2) {
    cost = Profile_Point_Cost(n, f, plot);
    return;
  }
  // The sign of the code plays no part in choosing the slot, and codes beyond 24 share entry 24:
  // -3 reads entry 3, 30 reads entry 24.
  auto scale_of = [&](int32_t code) { return PP().PHASE_PAR(f, SCALE_SLOT_TABLE[static_cast<size_t>(std::min(std::abs(code), 24))], n); };
  if (PATTERN_SETTINGS.Nscalef != 0) {
    double S = 0.0;
    for (int32_t j = upper; j >= lower; --j)
      if (RA.ICOD(j, n) != 0) S += scale_of(RA.ICOD(j, n)) * RA.CORR(j, n) * RA.FF(j, n);
    if (S != 0.0) {
      // Brings the calculated total to sum_obs: 500 against S = 400 multiplies the scales by 1.25.
      const float ratio = static_cast<float>(sum_obs / S);
      // every scale slot named by codes 1 to 24 (slot 1 once)
      for (int32_t code = 1; code <= 24; ++code) PP().PHASE_PAR(f, SCALE_SLOT_TABLE[static_cast<size_t>(code)], n) *= ratio;
    }
  }
  const WGHT_Record& w = Pattern_Weights(n);
  const int32_t scheme = PATTERN_SETTINGS.Iwg(n);
  double A = 0.0, diff = 0.0, chi = 0.0, q = 1.0;
  int32_t points = 0;
  for (int32_t j = upper; j >= lower; --j) {
    if (RA.ICOD(j, n) == 0) continue;
    // A gathers a group of overlapping reflections. A negative FOBS means the group goes on, and
    // the first observation of zero or more closes it: contributions 10, 15 and 20 with FOBS -1,
    // -1 and 50 compare 45 with 50. The loop must therefore run from upper down to lower, with the
    // observation on the last member of its group.
    A += scale_of(RA.ICOD(j, n)) * RA.CORR(j, n) * RA.FF(j, n);
    const float obs = RA.FOBS(j, n);
    if (obs < 0.0f) continue;
    diff += std::fabs(obs - A);
    const double sig = RA.SIGM(j, n);
    const double var = Variance(scheme, obs, A, sig * sig, PS().MeanVariance(f, n), RA.REFS(j, 4, n), w, q);
    if (var > 0.0) chi += q * (obs - A) * (obs - A) / var;
    // points counts the closed groups stored, not reflections, so the plot arrays fill without
    // gaps and NPTS matches what they hold. A full array ends the storing but not the sums for the
    // cost.
    if (plot && points < POINT_ARRAYS.Y.ubound(1)) {
      ++points;
      POINT_ARRAYS.YC(points, n) = static_cast<float>(A), POINT_ARRAYS.Y(points, n) = obs;
      POINT_ARRAYS.TXV(points, n) = RA.REFS(j, 4, n);
    }
    // Cleared only after a comparison; the two continue statements above leave an open group's sum
    // untouched.
    A = 0.0;
  }
  if (plot) PATTERN_SETTINGS.NPTS(n) = points;
  if (!PATTERN_SETTINGS.SA_PROFILE_FLAG) {
    cost = sum_obs != 0.0f ? static_cast<float>(100.0 * diff / sum_obs) : 0.0f;
    return;
  }
  // Here the count of observations comes from Nobserv, not from the groups met in the loop. If it
  // does not exceed the number of parameters, the cost is 0.
  const int32_t dof = PS().Nobserv(f, n) - PS().Npar_Phase(f);
  cost = dof > 0 ? static_cast<float>(chi / dof) : 0.0f;
}

}  // namespace brovenix
