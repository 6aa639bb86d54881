// Correction factors and calculated intensities of Laue patterns (see
// laue_intensities.h).
#include "engine/integrated/laue_intensities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/data_input.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/laue_data.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/integrated_normal_rows.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int32_t Curve_First_Slot = 41;  // coefficient 1 or node 1 of the incident spectrum
constexpr int32_t Max_Curve_Coefficients = 60;
constexpr int32_t Efficiency_Coefficients = 12;
constexpr int32_t Ext_First_Slot = 13;  // Ext1 .. Ext6 in slots 13 .. 18

PATTERN_SETTINGS_Type& PS() { return PATTERN_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
auto& RA = REFLECTION_ARRAYS;

float Global(int32_t slot, int32_t p) { return PS().PATTERN_PARAMS(slot, p); }
bool Refined(int32_t slot, int32_t p) { return PS().PATTERN_PAR_NUM(slot, p) > 0; }

void Set_Warning(const std::array<float, 3>& H) {
  EXTINCTION_WARNING.flag = true;
  EXTINCTION_WARNING.text = rt::fit(" ----> WARNING!: Extinction correction fixed to 1.0 for reflection: " +
                                        rt::write_string("(3F8.3)", H[0], H[1], H[2]) + "  Check cell parameters !!!",
                                    120);
}

// The number of Chebyshev coefficients taken: the leading ones whose
// magnitude exceeds 1.0E-10, and at least up to the last refined one (a
// refined coefficient that starts at 0 must reach the derivatives).
int32_t Chebyshev_Count(int32_t p) {
  int32_t N = 0;
  while (N < Max_Curve_Coefficients && std::fabs(Global(Curve_First_Slot + N, p)) > 1.0e-10f) ++N;
  for (int32_t k = Max_Curve_Coefficients; k > N; --k)
    if (Refined(Curve_First_Slot + k - 1, p)) return k;
  return N;
}

std::vector<float> Curve_Coefficients(int32_t p, int32_t first, int32_t count) {
  std::vector<float> c(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) c[static_cast<size_t>(k)] = Global(first + k, p);
  return c;
}

// The extinction factor y by the phase's model, with the relative derivatives
// of Ext1..Ext6; false when sin(theta) exceeds 1 (y = 1, warning set).
bool Extinction(int32_t p, int32_t l, const std::array<float, 3>& H, float s, float lambda, float F2, float& y,
                std::array<float, 6>& dy) {
  y = 1.0f;
  dy.fill(0.0f);
  const int32_t model = PHASE_SETTINGS.Ext_Model(l);
  if (model != 1 && model != 4) return true;
  const float sin_t = s * lambda;
  if (std::fabs(sin_t) > 1.0f) {
    Set_Warning(H);
    return false;
  }
  const float theta = std::asin(sin_t);
  const float sin2t = std::sin(2.0f * theta);
  if (!(sin2t > 0.0f)) return true;
  float Y = 0.0f, q = 0.0f;
  std::array<float, 6> mono{1, 0, 0, 0, 0, 0};
  if (model == 1) {
    // a negative isotropic parameter is moved to 1.0E-5 in place: the
    // formula has no meaning for it
    if (PP().PHASE_PAR(l, Ext_First_Slot, p) < 0.0f) PP().PHASE_PAR(l, Ext_First_Slot, p) = 1.0e-5f;
    Y = 0.001f * F2 * lambda * lambda * lambda / sin2t;
    q = PP().PHASE_PAR(l, Ext_First_Slot, p);
  } else {
    const int32_t jt = PP().Jtyp(l, p);
    const float f = jt == 0 || jt == 2 ? 1.0e-6f : 0.001f;  // X-rays scatter 1000 times more weakly per unit
    Y = f * F2 * lambda * lambda * lambda / sin2t * 0.25f / (s * s);
    mono = {H[0] * H[0], H[1] * H[1], H[2] * H[2], H[0] * H[1], H[0] * H[2], H[1] * H[2]};
    for (size_t j = 0; j < 6; ++j) q += PP().PHASE_PAR(l, Ext_First_Slot + static_cast<int32_t>(j), p) * mono[j];
  }
  const float base = 1.0f + Y * q;
  if (!(base > 0.0f)) return true;
  y = 1.0f / std::sqrt(base);
  if (y >= 1.0e-10f)
    for (size_t j = 0; j < 6; ++j) dy[j] = mono[j] * (-0.5f * Y * y * y);
  return true;
}

}  // namespace

std::vector<double> Chebyshev_Terms(int32_t p, float lambda, int32_t N) {
  std::vector<double> t(static_cast<size_t>(std::max(N, 0)), 0.0);
  const double width = static_cast<double>(PS().Lambda_max(p)) - PS().Lambda_min(p);
  if (N < 1 || !(std::fabs(width) > 0.0)) return t;
  const double centre = 0.5 * (static_cast<double>(PS().Lambda_min(p)) + PS().Lambda_max(p));
  const double x = 2.0 * (lambda - centre) / width, x0 = 2.0 * (PS().Lambda_norm(p) - centre) / width;
  double a1 = 1.0, a = x, b1 = 1.0, b = x0;  // T_(n-1) and T_n at x and x0
  for (int32_t n = 1; n <= N; ++n) {
    t[static_cast<size_t>(n - 1)] = a - b;
    const double an = 2.0 * x * a - a1, bn = 2.0 * x0 * b - b1;
    a1 = a, a = an, b1 = b, b = bn;
  }
  return t;
}

void Chebyshev_Series(int32_t p, float lambda, int32_t N, const std::vector<float>& c, float& S, std::vector<float>* t) {
  N = std::min<int32_t>(N, static_cast<int32_t>(c.size()));
  const std::vector<double> terms = Chebyshev_Terms(p, lambda, N);
  double sum = 0.0;
  for (int32_t n = 0; n < N; ++n) sum += c[static_cast<size_t>(n)] * terms[static_cast<size_t>(n)];
  S = static_cast<float>(sum);
  if (t) t->assign(terms.begin(), terms.end());
}

void Incident_Spectrum_Chebyshev(int32_t p, float lambda, int32_t N, const std::vector<float>& c, float& phi,
                                  std::vector<float>* dphi) {
  phi = 1.0f;
  if (N < 1) return;
  float S = 0.0f;
  std::vector<float> t;
  Chebyshev_Series(p, lambda, N, c, S, &t);
  phi = std::exp(-S);
  if (dphi) {
    dphi->resize(t.size());
    for (size_t n = 0; n < t.size(); ++n) (*dphi)[n] = -phi * t[n];
  }
}

void Incident_Spectrum_Histogram(int32_t p, float lambda, float& phi, int32_t& code1, float& w1, int32_t& code2,
                                  float& w2, bool& inside) {
  phi = 1.0f;
  inside = false;
  const int32_t nodes = std::min(PS().Inc_Spect(p), 360);
  if (nodes < 2) return;
  std::vector<float> x(static_cast<size_t>(nodes));
  for (int32_t i = 1; i <= nodes; ++i) x[static_cast<size_t>(i - 1)] = PS().BKG_POS(i, p);
  if (lambda < x.front() || lambda > x.back()) return;
  const int32_t i = std::min(zorl::Locate_In_Table(x, nodes, lambda), nodes - 1);
  if (i == 0) return;
  const float dx = x[static_cast<size_t>(i)] - x[static_cast<size_t>(i - 1)];
  const float t = dx > 0.0f ? (lambda - x[static_cast<size_t>(i - 1)]) / dx : 0.0f;
  const float f1 = Global(Curve_First_Slot + i - 1, p), f2 = Global(Curve_First_Slot + i, p);
  phi = f1 + (f2 - f1) * t;
  // A node moves by its multiplier (its decoded code word) times the shift
  // of its parameter.
  code1 = PS().PATTERN_PAR_NUM(Curve_First_Slot + i - 1, p);
  w1 = code1 > 0 ? PS().PATTERN_CODES(Curve_First_Slot + i - 1, p) * (1.0f - t) : 0.0f;
  code2 = PS().PATTERN_PAR_NUM(Curve_First_Slot + i, p);
  w2 = code2 > 0 ? PS().PATTERN_CODES(Curve_First_Slot + i, p) * t : 0.0f;
  inside = true;
}

void Incident_Spectrum_Interpolate(int32_t p, int32_t r, int32_t l, const std::array<float, 3>& H, float s,
                                    float lambda, float F2, int32_t n) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  auto& list = LAUE_DATA.Corrections;
  if (n >= 1 && static_cast<size_t>(n) > list.size()) list.resize(static_cast<size_t>(n));
  Laue_Correction dummy;
  Laue_Correction& entry = n >= 1 ? list[static_cast<size_t>(n - 1)] : dummy;
  entry = Laue_Correction{};
  entry.lambda = lambda;
  const int32_t curve = PS().Inc_Spect(p), efficiency = PS().Det_Eff(p);
  const bool plain = curve == 0 && PS().Abs_Model(p) == 0 && efficiency == 0;
  float L = plain ? 1.0f : RA.REFS(r, 3, p);
  if (rt::same(ph.K_Augmented(l), "Y") && ph.EFF_MOMENT(l) && RA.IHKL(r, p) != 0) L *= static_cast<float>(ph.Nvk(l));
  RA.CORR(r, p) = L;
  if (std::fabs(H[0]) + std::fabs(H[1]) + std::fabs(H[2]) <= 1.0e-5f) return;
  float y = 1.0f;
  std::array<float, 6> dy{};
  const bool fits = Extinction(p, l, H, s, lambda, F2, y, dy);
  // with the anisotropic model an impossible reflection keeps L alone
  if (!fits && ph.Ext_Model(l) == 4) return;
  RA.CORR(r, p) = L * y;
  entry.extinction = y;
  for (int32_t j = 0; j < 6; ++j) Add_Phase_Deriv(l, Ext_First_Slot + j, p, dy[static_cast<size_t>(j)]);
  entry.hkl = {static_cast<int32_t>(std::lround(H[0])), static_cast<int32_t>(std::lround(H[1])),
               static_cast<int32_t>(std::lround(H[2]))};
  if (plain) return;

  float phi = 1.0f;
  if (curve == 1) {
    const int32_t N = Chebyshev_Count(p);
    std::vector<float> dphi;
    Incident_Spectrum_Chebyshev(p, lambda, N, Curve_Coefficients(p, Curve_First_Slot, N), phi, &dphi);
    if (phi >= 1.0e-10f)
      for (int32_t k = 0; k < N; ++k) Add_Pattern_Deriv(Curve_First_Slot + k, p, dphi[static_cast<size_t>(k)] / phi);
  } else if (curve == 2) {
    // The fixed table is interpolated linearly; beyond its ends the end
    // values hold (the table need not span the data's window).
    const auto& x = LAUE_DATA.Hist_Lambda[static_cast<size_t>(p - 1)];
    const auto& f = LAUE_DATA.Hist_Flux[static_cast<size_t>(p - 1)];
    const int32_t m = static_cast<int32_t>(std::min(x.size(), f.size()));
    if (m >= 2) {
      if (lambda <= x.front()) {
        phi = f.front();
      } else if (lambda >= x.back()) {
        phi = f.back();
      } else {
        const auto i = static_cast<size_t>(std::clamp(zorl::Locate_In_Table(x, m, lambda), 1, m - 1));
        phi = f[i - 1] + (f[i] - f[i - 1]) * (lambda - x[i - 1]) / (x[i] - x[i - 1]);
      }
    }
  } else if (curve >= 3) {
    int32_t c1 = 0, c2 = 0;
    float w1 = 0.0f, w2 = 0.0f;
    bool inside = false;
    Incident_Spectrum_Histogram(p, lambda, phi, c1, w1, c2, w2, inside);
    if (!inside) {
      rt::write(Console_Unit, "(A)", std::string("  Error in Incident_Spectrum_Interpolate"));
    } else if (phi >= 1.0e-10f) {
      // the node weights are the derivatives of phi; relative to phi here
      auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
      if (c1 > 0) D(c1) += w1 / phi;
      if (c2 > 0) D(c2) += w2 / phi;
    }
  }
  entry.flux = phi;
  const float K = RA.CORR(r, p) * phi;

  float A = 1.0f;
  const double cos_nu = std::cos(static_cast<double>(RA.BETI(r, p)) * Pi / 180.0);
  // An angle nu of 90 degrees has no obliquity factor: such an observation is
  // taken without it rather than with an infinite one.
  const bool oblique = std::fabs(cos_nu) >= 1.0e-5;
  if (efficiency == 0) {
    A = oblique ? static_cast<float>(1.0 / cos_nu) : 1.0f;
  } else if (efficiency == 1 && oblique) {
    const std::vector<double> t = Chebyshev_Terms(p, lambda, Efficiency_Coefficients);
    double sum = 0.0;
    for (int32_t k = 0; k < Efficiency_Coefficients; ++k) sum += Global(1 + k, p) * t[static_cast<size_t>(k)];
    A = static_cast<float>(1.0 + sum / cos_nu);
    if (A >= 1.0e-10f)
      for (int32_t k = 0; k < Efficiency_Coefficients; ++k)
        Add_Pattern_Deriv(1 + k, p, static_cast<float>(t[static_cast<size_t>(k)] / cos_nu) / A);
  }
  entry.efficiency = A;
  RA.CORR(r, p) = A * K;
}

namespace {

// The unique reflections of one phase measured in the pattern: their F^2
// and derivatives (one row of npar per reflection) and the slot whose
// structure-factor call stands for each (it holds the magnetic part).
struct Phase_Uniques {
  int32_t count = 0, a0 = 0;
  std::vector<Laue_Unique_Reflection>* unique = nullptr;
  std::vector<float> dersto;
  std::vector<int32_t> first_slot;
};

}  // namespace

void SX_LAUE_INTENSITIES(int32_t p, int32_t npar) {
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
  const int32_t mx = RUN_ARRAYS.MaxREFLX, nph = std::min(RUN_ARRAYS.Nph, 16);
  const auto width = static_cast<size_t>(std::max(npar, 0));
  for (int32_t r = 1; r <= mx; ++r) RA.FF(r, p) = 0.0f;
  // The files of a pattern are held by the first phase that reads them; in a
  // pattern shared by several phases (Multiphase) each observation names its
  // phase (Code_ph), whose unique reflections, scale and extinction it takes,
  // and an overlap group may join observations of several phases.
  std::array<Phase_Uniques, 16> phases{};
  int32_t a0 = 0;
  for (int32_t l = 1; l <= nph; a0 += ph.Nat(l), ++l) {
    if (PP().Phase_Contribution(l, p) == 0) continue;
    const int32_t c = LAUE_DATA.Column_Of_Phase[static_cast<size_t>(l - 1)];
    if (c == 0) continue;
    Phase_Uniques& u = phases[static_cast<size_t>(l - 1)];
    u.unique = &LAUE_DATA.Unique[static_cast<size_t>(c - 1)];
    u.count = static_cast<int32_t>(u.unique->size());
    u.a0 = a0;
    u.first_slot.assign(static_cast<size_t>(u.count) + 1, 0);
  }
  // The owner of an observation and its unique reflection, 0 when it has none
  // (no assignment, or a phase that does not contribute).
  const auto owner_of = [&](int32_t r, int32_t l, int32_t& j) {
    const int32_t q = Laue_Observation_Phase(p, r, l);
    j = static_cast<int32_t>(POINT_ARRAYS.KR(r, p));
    if (q == 0 || phases[static_cast<size_t>(q - 1)].count == 0 || j < 1 || j > phases[static_cast<size_t>(q - 1)].count)
      return 0;
    return q;
  };
  for (int32_t l = 1; l <= nph; ++l) {
    const Integrated_Block b = Integrated_Block_Of(p, l);
    for (int32_t r = b.last; r >= b.first; --r) {
      int32_t j = 0;
      if (const int32_t q = owner_of(r, l, j); q != 0) {
        int32_t& first = phases[static_cast<size_t>(q - 1)].first_slot[static_cast<size_t>(j)];
        if (first == 0) first = r;
      }
    }
  }
  for (int32_t l = 1; l <= nph; ++l) {
    Phase_Uniques& pu = phases[static_cast<size_t>(l - 1)];
    if (pu.count == 0) continue;
    pu.dersto.assign(static_cast<size_t>(pu.count) * width, 0.0f);
    for (int32_t j = 1; j <= pu.count; ++j) {
      auto& u = (*pu.unique)[static_cast<size_t>(j - 1)];
      const int32_t rep = pu.first_slot[static_cast<size_t>(j)];
      if (!u.observed || rep == 0) continue;
      const std::array<float, 3> H{static_cast<float>(u.hkl[0]), static_cast<float>(u.hkl[1]), static_cast<float>(u.hkl[2])};
      for (int32_t i = 1; i <= npar; ++i) D(i) = 0.0f;
      float F2 = 0.0f;
      RA.FMAG(rep, p) = 0.0f;
      CALC_REFL_INTENSITY(p, rep, l, ph.Nsym(l), ph.Nat(l), pu.a0, ph.Cen(l), u.hkl, H, u.stl * u.stl, F2);
      u.f2 = F2;
      u.f2_mag = RA.FMAG(rep, p);
      for (int32_t i = 1; i <= npar; ++i) pu.dersto[static_cast<size_t>(j - 1) * width + static_cast<size_t>(i - 1)] = D(i);
    }
  }
  // One correction list for the pattern, in the order of the observations.
  LAUE_DATA.Corrections.clear();
  int32_t n = 0;
  std::vector<double> g(width + 1, 0.0);
  // each group's terms w g_i g_k and w d g_i, the weight's product first
  Integrated_Normal_Rows normal(npar, Normal_Term_Order::Weight_First);
  for (int32_t l = 1; l <= nph; ++l) {
    if (PP().Phase_Contribution(l, p) == 0) continue;
    const Integrated_Block b = Integrated_Block_Of(p, l);
    double sum = 0.0;
    std::fill(g.begin(), g.end(), 0.0);
    for (int32_t r = b.last; r >= b.first; --r) {
      for (int32_t i = 1; i <= npar; ++i) D(i) = 0.0f;
      int32_t j = 0;
      const int32_t q = owner_of(r, l, j);
      if (q == 0) continue;
      const Phase_Uniques& pu = phases[static_cast<size_t>(q - 1)];
      const auto& u = (*pu.unique)[static_cast<size_t>(j - 1)];
      double ical = 0.0;
      const int32_t code = RA.ICOD(r, p);
      if (code != 0) {
        ++n;
        const int32_t slot = Scale_Slot_Of_Code(std::abs(code));
        const float S = PP().PHASE_PAR(q, slot, p);
        const float lambda = RA.REFS(r, 5, p);
        const std::array<float, 3> H{static_cast<float>(u.hkl[0]), static_cast<float>(u.hkl[1]),
                                     static_cast<float>(u.hkl[2])};
        const float F2 = u.f2;
        const size_t row = static_cast<size_t>(j - 1) * width;
        for (int32_t i = 1; i <= npar; ++i) D(i) = F2 < 1.0e-10f ? 0.0f : pu.dersto[row + static_cast<size_t>(i - 1)] / F2;
        Incident_Spectrum_Interpolate(p, r, q, H, u.stl, lambda, F2, n);
        ical = static_cast<double>(F2) * RA.CORR(r, p) * S;
        const int32_t num = PP().PHASE_PAR_NUM(q, slot, p);
        if (num >= 1 && num <= npar && S >= 1.0e-15f) D(num) += PP().PHASE_PAR_MULT(q, slot, p) / S;
        for (int32_t i = 1; i <= npar; ++i) g[static_cast<size_t>(i)] += ical * D(i);
        RA.FF(r, p) = F2;
        RA.FMAG(r, p) = u.f2_mag;
        // the phase and parts of the structure factor, for the Fourier lines
        const int32_t rep = pu.first_slot[static_cast<size_t>(j)];
        RA.ASFA(r, p) = RA.ASFA(rep, p);
        RA.BSFA(r, p) = RA.BSFA(rep, p);
        RA.FHASEN(r, p) = RA.FHASEN(rep, p);
      } else {
        RA.FF(r, p) = 0.0f;
        RA.FMAG(r, p) = 0.0f;
        RA.CORR(r, p) = 1.0f;
      }
      sum += ical;
      // The group rule: a negative observation joins the next one processed.
      // The weights are those of the phase that holds the observations (its
      // statistics count them all).
      const float io = RA.FOBS(r, p), sigma = RA.SIGM(r, p);
      const Observation_Use use = Integrated_Observation_Use(p, l, io, sigma, code != 0);
      if (use == Observation_Use::Used) {
        double qw = 1.0;
        const double v = Integrated_Variance(p, l, io, sum, sigma, RA.REFS(r, 4, p), 0.01, qw);
        // A variance not above zero gives no weight: the group is left out
        // here as the statistics leave it out (and count it).
        if (v > 0.0) normal.Add(g.data() + 1, PS().W_PAT(p) * PP().RMua(l, p) * qw / std::max(v, 1.0e-10), io - sum);
        sum = 0.0;
        std::fill(g.begin(), g.end(), 0.0);
      } else if (use == Observation_Use::Unused) {
        sum = 0.0;
        std::fill(g.begin(), g.end(), 0.0);
      }
    }
  }
  normal.Flush();
  if (EXTINCTION_WARNING.flag) WRITE_MESSAGE(EXTINCTION_WARNING.text);
}

}  // namespace brovenix
