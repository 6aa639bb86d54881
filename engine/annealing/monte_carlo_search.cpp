// The Monte Carlo (or grid) search for starting configurations: random
// configurations of the limited parameters of each integrated-intensity
// phase rated by RF2 against the observed integrated intensities, the best
// ones ranked, reported and written as configuration files.
#include "engine/annealing/monte_carlo_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/annealing/annealing_tables.h"
#include "engine/annealing/configuration_files.h"
#include "engine/input/intensity_corrections.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/random.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
auto& RA = REFLECTION_ARRAYS;

// An empty rank of the list (the annealing run starts its list higher).
constexpr float Empty_Rank = 9.9999e24f;

struct Rating {
  int32_t n = 0, p = 0, a0 = 0;
  int32_t upper = 0, lower = 1;
  float S = 0.0f;  // observed sum of the rated reflections
  float scale = 1.0f;
};

// RF2 of the current model over the rated reflections (upper down to lower);
// the scale that puts the calculated sum on the observed one is kept.
float Rate(Rating& g) {
  const int32_t n = g.n, p = g.p;
  auto& D = REFINED_PARAMETER_ARRAYS.DERIV;
  const int32_t npar = D.allocated() ? std::min<int32_t>(RUN_ARRAYS.N_Refined, static_cast<int32_t>(D.size())) : 0;
  std::array<float, 6> m{};
  for (int32_t j = 0; j < 6; ++j) m[static_cast<size_t>(j)] = PP().PHASE_PAR(p, 6 + j, n);
  const float lambda = PS().Phase_Lambda(p, n);
  double calc = 0.0;
  for (int32_t i = g.upper; i >= g.lower; --i) {
    if (RA.ICOD(i, n) == 0) continue;
    int32_t pc = 0, cc = 0, h = 0, k = 0, l = 0;
    Decode_IREFS(RA.IREFS(i, n), pc, cc, h, k, l);
    const std::array<float, 3> H = SA_Scattering_Vector(n, i, p);
    const float s2 = 0.25f * (m[0] * H[0] * H[0] + m[1] * H[1] * H[1] + m[2] * H[2] * H[2] + m[3] * H[1] * H[2] +
                              m[4] * H[0] * H[2] + m[5] * H[0] * H[1]);
    // the structure-factor services add derivatives; a rating needs none
    for (int32_t q = 1; q <= npar; ++q) D(q) = 0.0f;
    float f2 = 0.0f;
    CALC_REFL_INTENSITY(n, i, p, PS().Nsym(p), PS().Nat(p), g.a0, PS().Cen(p), {h, k, l}, H, s2, f2);
    RA.FF(i, n) = f2;
    EXTINCTION_SX(n, i, p, H, s2, PP().Jtyp(p, n) == -1 ? RA.REFS(i, 5, n) : lambda);
    calc += static_cast<double>(PP().PHASE_PAR(p, Scale_Slot_Of_Code(std::abs(RA.ICOD(i, n))), n)) * f2 * RA.CORR(i, n);
  }
  // no calculated intensity at all: the configuration is rated unscaled
  g.scale = PATTERN_SETTINGS.Nscalef != 0 && calc > 0.0 ? static_cast<float>(g.S / calc) : 1.0f;
  double R = 0.0, A = 0.0;
  for (int32_t i = g.upper; i >= g.lower; --i) {
    if (RA.ICOD(i, n) == 0) continue;
    const float P = PP().PHASE_PAR(p, Scale_Slot_Of_Code(std::abs(RA.ICOD(i, n))), n);
    A += static_cast<double>(g.scale) * P * RA.CORR(i, n) * RA.FF(i, n);
    if (RA.FOBS(i, n) >= PP().RMub(p, n) * RA.SIGM(i, n)) {
      R += std::fabs(RA.FOBS(i, n) - A);
      A = 0.0;
    }
  }
  // without observed intensity the sum of differences itself is the rating
  return static_cast<float>(g.S > 0.0f ? 100.0 * R / g.S : R);
}

// The limited parameters in groups of eight: numbers, then the values of rank q.
void Parameter_Lines(int32_t q, bool to_files, const char* numbers_format, const char* values_format) {
  const auto& R = REFINED_PARAMETER_ARRAYS;
  const int32_t nre = PATTERN_SETTINGS.Nre;
  for (int32_t first = 1; first <= nre; first += 8) {
    std::vector<int32_t> numbers;
    std::vector<float> values;
    for (int32_t m = first; m <= std::min(first + 7, nre); ++m) {
      numbers.push_back(R.ILI(m));
      values.push_back(R.SOLUC(R.ILI(m), q));
    }
    const std::string a = rt::write_string(numbers_format, numbers), b = rt::write_string(values_format, values);
    WRITE_MESSAGE(a);
    if (to_files)
      for (const int unit : {Listing_Unit, Summary_Unit}) rt::write_line(unit, a);
    WRITE_MESSAGE(b);
    if (to_files)
      for (const int unit : {Listing_Unit, Summary_Unit}) rt::write_line(unit, b);
  }
}

void Insert(Rating& g, int32_t q, float rf2) {
  auto& rank = SEARCH_SOLUTIONS.RF2_SOL;
  auto& sol = REFINED_PARAMETER_ARRAYS.SOLUC;
  const int32_t nsolu = std::min(PATTERN_SETTINGS.Nsolu, Max_Stored_Solutions);
  for (int32_t s = nsolu; s > q; --s) {
    rank(s) = rank(s - 1);
    for (int32_t k = 1; k <= sol.size(1); ++k) sol(k, s) = sol(k, s - 1);
  }
  rank(q) = rf2;
  Store_Limited_Parameters(g.n, g.p, q);
}

void Search_Phase(int32_t n, int32_t p, int32_t a0, const std::string& title) {
  auto& s = PATTERN_SETTINGS;
  const int32_t np = std::max(PS().NREF_SX(p, n), 0);
  Rating g;
  g.n = n, g.p = p, g.a0 = a0;
  g.upper = RUN_ARRAYS.MaxREFLX - Integrated_Reflections_Before(n, p - 1);
  g.lower = std::max(0, g.upper - Searched_Reflections(np)) + 1;
  if (std::abs(PP().Irf(p, n)) != 4) return;
  for (int32_t i = g.upper; i >= g.lower; --i)
    if (RA.FOBS(i, n) >= PP().RMub(p, n) * RA.SIGM(i, n) && RA.FOBS(i, n) > 0.0f) g.S += RA.FOBS(i, n);
  const int32_t nsolu = std::min(s.Nsolu, Max_Stored_Solutions);
  for (int32_t k = 1; k <= Max_Stored_Solutions; ++k) SEARCH_SOLUTIONS.RF2_SOL(k) = Empty_Rank;
  int32_t insertions = 0;
  RUN_ARRAYS.Current_Cycle = s.Nconfg < 1 ? 0 : 1;
  for (int32_t t = 1; t <= s.Nconfg; ++t) {
    Set_Limited_Parameters(n, p, false, [](int32_t k) {
      const auto& R = REFINED_PARAMETER_ARRAYS;
      return R.VLIM1(k) + (R.VLIM2(k) - R.VLIM1(k)) * rt::random_uniform();
    });
    const float rf2 = Rate(g);
    ++RUN_ARRAYS.Current_Cycle;
    // a single configuration is never ranked (there is nothing to compare)
    if (s.Nconfg <= 1) continue;
    int32_t q = 0;
    for (int32_t k = 1; k <= nsolu && q == 0; ++k)
      if (SEARCH_SOLUTIONS.RF2_SOL(k) > rf2) q = k;
    if (q == 0) continue;
    if (++insertions % 4 == 1) {
      WRITE_MESSAGE(" ");
      WRITE_MESSAGE(title);
      WRITE_MESSAGE(" ");
    }
    WRITE_MESSAGE(" ");
    WRITE_MESSAGE(rt::fit(rt::write_string("(a,i2,a,f8.3)", " => RF2-Factor for the best", q, "th solution: ", rf2), 80));
    Insert(g, q, rf2);
    if (t != 1) WRITE_MESSAGE_VALUES(" -> Parameters of configuration no.: ", t, 0.0f, 1);
    Parameter_Lines(q, false, "(8i9)", "(8f9.4)");
  }

  // the best configuration back into the model (a list left empty keeps the model as drawn last)
  if (SEARCH_SOLUTIONS.RF2_SOL(1) < Empty_Rank)
    Set_Limited_Parameters(n, p, false, [](int32_t k) { return REFINED_PARAMETER_ARRAYS.SOLUC(k, 1); });
  WRITE_MESSAGE(" ");
  const std::string best = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
  WRITE_MESSAGE_VALUES(best, p, 0.0f, 1);
  for (const int unit : {Listing_Unit, Summary_Unit}) rt::write(unit, "(/,5x,a,i3,/)", best, p);
  std::string head = rt::fit(" -> Configuration parameters (       reflections):", 80);
  head.replace(30, 6, rt::write_string("(i6)", s.Num_Ref));
  WRITE_MESSAGE(head);
  for (const int unit : {Listing_Unit, Summary_Unit}) rt::write(unit, "(a,/)", head);
  for (int32_t k = 1; k <= nsolu; ++k) {
    WRITE_MESSAGE(" ");
    const float rf2 = SEARCH_SOLUTIONS.RF2_SOL(k);
    WRITE_MESSAGE(rt::write_string("(a,i2,a,f8.3,a)", " Sol#:", k, " RF2=", rf2, " :: "));
    for (const int unit : {Summary_Unit, Listing_Unit}) rt::write(unit, "(/,a,i2,a,f8.3,a)", " Sol#:", k, " RF2=", rf2, " :: ");
    Parameter_Lines(k, true, "(2x,8i9)", "(2x,8f9.4)");
  }

  // the closing rating over every reflection of the phase
  g.lower = std::max(g.upper - np + 1, 1);
  g.S = PS().SumF2(p, n);
  const float rf2 = Rate(g);
  WRITE_MESSAGE(" ");
  WRITE_MESSAGE(rt::write_string("(a,f8.3)", " => RF2-Factor for the best solution (all reflections): ", rf2));
  WRITE_MESSAGE(" ");
  if (s.Nscalef != 0)
    for (const int32_t slot : {1, 2, 3, 4, 5, 12}) PP().PHASE_PAR(p, slot, n) *= g.scale;
}

}  // namespace

void MONTE_CARLO_SEARCH(int32_t pattern) {
  auto& s = PATTERN_SETTINGS;
  std::array<int32_t, 8> seed{};
  for (int32_t i = 1; i <= 8; ++i) seed[static_cast<size_t>(i - 1)] = s.Seed(i);
  INIT_RANDOM_SEED(seed);
  // a job without a searched phase leaves the list empty (no configuration files)
  for (int32_t k = 1; k <= Max_Stored_Solutions; ++k) SEARCH_SOLUTIONS.RF2_SOL(k) = Empty_Rank;
  const std::string title = s.Cry == -2 ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                        : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
  int32_t a0 = 0;
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph; a0 += PS().Nat(p), ++p) Search_Phase(pattern, p, a0, title);
  WRITE_CONFIGS(pattern);
}

}  // namespace brovenix
