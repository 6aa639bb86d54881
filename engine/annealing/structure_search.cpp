// The structure search by simulated annealing: phase by phase, temperature
// by temperature, one random move of every annealing parameter per cycle,
// accepted by the Metropolis rule, with Corana's step control, keeping the
// best configurations found.
#include "engine/annealing/structure_search.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/annealing/annealing_cost.h"
#include "engine/annealing/annealing_parameters.h"
#include "engine/annealing/annealing_reports.h"
#include "engine/annealing/annealing_tables.h"
#include "engine/annealing/configuration_files.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

// Runs one annealing per phase whose Irf is 4 or -4, each in three stages: set-up rates a starting
// configuration, the schedule loops over temperatures and cycles, and the finish reapplies the
// best configuration and rates it on the whole reflection block. A move changes the model in
// place, so a refused one must be undone before the next trial. The phase object keeps the
// accepted cost and parameter values beside the model, and the two must stay in step. Acceptance
// counts and the sigma history live in a run-wide state shared by the phases, while limits, steps
// and ranked solutions sit in global tables.
constexpr float Empty_Cost = 9.9999e34f;
constexpr int32_t History_Rows = 20;

auto& R() { return REFINED_PARAMETER_ARRAYS; }
auto& S() { return PATTERN_SETTINGS; }

// i is a position in the limits list, but the limits are stored under the parameter number ILI(i).
// The LIM_ arrays (LIM_VX, LIM_DVX, LIM_JPOUT) are indexed by the list position itself, so the two
// kinds of index must not be mixed.
float Lower(int32_t i) { return R().VLIM1(R().ILI(i)); }
float Upper(int32_t i) { return R().VLIM2(R().ILI(i)); }
float Range(int32_t i) { return Upper(i) - Lower(i); }
// A flagged parameter starts with its listed step even under NAlgor 0, and the uniform draw of the
// start configuration passes it over.
bool Fixed_Step(int32_t i) { return R().LIM_VX(i) > 0.01f; }

// The run-wide state that lasts over the phases.
struct Run_State {
  // Length of the limits list, never negative; it sizes the per-parameter vectors below.
  int32_t n = 0;
  std::vector<int32_t> accepted;                 // per parameter, in the counted cycles of a temperature
  std::vector<std::vector<float>> history;       // 20 rows of sigmas
  int32_t row = 0;                               // the history row of the last temperature
  std::vector<float> steps;                      // of the last annealed phase
  // Stays false when no phase was annealed; steps is then empty and must not be read.
  bool any_phase = false;
};

// One annealed phase.
class Phase_Search {
 public:
  Phase_Search(int32_t pattern, int32_t phase, int32_t a0, Run_State& run)
      : pattern_(pattern), phase_(phase), a0_(a0), nat_(PHASE_SETTINGS.Nat(phase)), run_(run), n_(run.n) {}

  void Run() {
    Set_Up();
    Schedule();
    Finish();
  }

 private:
  // Rates the model as it stands now over the searched reflections first_ to f1_, so any trial
  // change must already be in the model.
  float Cost(bool plot = false) {
    float c = 0.0f;
    SA_COST(pattern_, phase_, a0_, f1_, first_, sum_obs_, c, plot);
    return c;
  }

  void Set_Up() {
    auto& s = S();
    SA_Phase_Cost_Label(pattern_, phase_);
    SA_Phase_Headers(pattern_, phase_, n_);
    const Integrated_Block b = Integrated_Block_Of(pattern_, phase_);
    f0_ = b.first, f1_ = b.last;
    const int32_t nref = std::max(f1_ - f0_ + 1, 0);
    SETUP_SF_TABLES(pattern_, phase_, a0_, f1_, f0_, SA_Phase_Metric(pattern_, phase_));
    const int32_t used = Searched_Reflections(nref);
    if (s.Ipr(pattern_) == -1 || s.Ipr(pattern_) == -2) Keep_Profile_Reflections(nref);
    // The searched reflections are the top slots of the block. With a block of 901 to 1000 and 40
    // searched, first_ is 961 and slots 961 to 1000 are rated; f0_ is kept for the final rating
    // over the whole block.
    first_ = f1_ - used + 1;
    RUN_ARRAYS.Current_Cycle = 0;
    const auto& ra = REFLECTION_ARRAYS;
    const float rmub = PHASE_PATTERN_PARAMETERS.RMub(phase_, pattern_);
    sum_obs_ = 0.0f;
    for (int32_t j = first_; j <= f1_; ++j)
      if (ra.FOBS(j, pattern_) >= rmub * ra.SIGM(j, pattern_) && ra.FOBS(j, pattern_) > 0.0f) sum_obs_ += ra.FOBS(j, pattern_);
    // The list starts afresh for each annealed phase; the filler cost marks a rank as still empty.
    for (int32_t k = 1; k <= Nsolu(); ++k) SEARCH_SOLUTIONS.RF2_SOL(k) = Empty_Cost;
    v_.assign(static_cast<size_t>(n_), 0.0f);
    c_.assign(static_cast<size_t>(n_), 2.0f);
    // Under NAlgor 0 an unflagged parameter may at first jump across its whole range; otherwise
    // the step comes from the limits list, which is only overwritten after the last phase.
    for (int32_t i = 1; i <= n_; ++i)
      v_[static_cast<size_t>(i - 1)] = s.NAlgor == 0 && !Fixed_Step(i) ? Range(i) : R().LIM_DVX(i);
    Start_Configuration();
    BUILD_SA_OCCURRENCES(pattern_, phase_, a0_, nat_, n_);
    RUN_ARRAYS.Current_Cycle = 1;
    // The start counts as the first best and is stored at rank 1 at once, so Finish has a
    // configuration to apply even if no temperature runs or no move improves on it.
    C_ = Cost();
    best_ = C_;
    initial_ = C_;
    STORE_SA_SOLUTION(pattern_, phase_, a0_, nat_, 1, C_);
    SA_Initial_Report(C_, x_);
  }

  // The reflection count of a run on profile points and the positions of its
  // reflections (2theta of the pattern's first wavelength, from the top of
  // the block down), which its profile file shows.
  void Keep_Profile_Reflections(int32_t nref) {
    PHASE_SETTINGS.SA_NREF_PHASE(phase_, pattern_) = nref;
    auto& positions = POINT_ARRAYS.SA_REFLECTION_POSITIONS;
    // The count above is kept in any case; the positions need an allocated array and Uni 0.
    if (!positions.allocated() || S().Uni(pattern_) != 0) return;
    const float lambda = S().Lambda1(pattern_) > 0.0f ? S().Lambda1(pattern_) : PHASE_SETTINGS.Phase_Lambda(phase_, pattern_);
    int32_t k = 0;
    for (int32_t j = f1_; j >= f0_ && k < positions.ubound(1); --j) {
      // Column 4 holds sin(theta)/lambda. With lambda 1.54 and a value of 0.3, sin(theta) is 0.462
      // and 2theta about 55.0 degrees. A sine of 1 or more has no usable arcsine and is shown at
      // 180.
      const float sin_t = lambda * REFLECTION_ARRAYS.REFS(j, 4, pattern_);
      positions(++k) = sin_t < 1.0f ? static_cast<float>(2.0 * std::asin(sin_t) * zorl::Degrees_Per_Radian) : 180.0f;
    }
  }

  // At least 1, because the start and every new best are stored at rank 1.
  static int32_t Nsolu() { return std::clamp(S().Nsolu, 1, Max_Stored_Solutions); }

  void Start_Configuration() {
    x_.assign(static_cast<size_t>(n_), 0.0f);
    // the current values: the start under InitConf 1, and the value kept by a
    // flagged parameter that no rule below draws
    GET_SA_VALUES(pattern_, phase_, a0_, nat_);
    for (int32_t i = 1; i <= n_; ++i) x_[static_cast<size_t>(i - 1)] = R().DVX(R().ILI(i));
    if (S().InitConf == 1) return;
    if (SA_Dependent_Population(phase_) != nullptr) Random_Domain_Populations();
    for (int32_t i = 1; i <= n_; ++i)
      if (!Fixed_Step(i)) x_[static_cast<size_t>(i - 1)] = Lower(i) + rt::random_uniform() * Range(i);
    // Every parameter is written back, flagged ones included, so that the model and x_ agree
    // before the first cost is taken.
    for (int32_t i = 1; i <= n_; ++i) SET_SA_PARAMETER(pattern_, phase_, a0_, nat_, R().ILI(i), x_[static_cast<size_t>(i - 1)]);
  }

  // The flagged parameters of a phase with domains are drawn together as
  // populations summing to 1 with the dependent one. Without a flagged
  // parameter the populations stay as they are.
  void Random_Domain_Populations() {
    std::vector<int32_t> flagged;
    for (int32_t i = 1; i <= n_; ++i)
      if (Fixed_Step(i)) flagged.push_back(i);
    if (flagged.empty()) return;
    std::vector<float> w;
    for (int32_t i : flagged) w.push_back(Lower(i) + rt::random_uniform() * Range(i));
    // The dependent population has no entry in the list, so its weight is drawn between the limits
    // of the last flagged parameter. Two flagged draws of 0.6 and 0.3 with an extra 0.3 sum to 1.2
    // and give 0.5, 0.25 and a dependent 0.25.
    w.push_back(Lower(flagged.back()) + rt::random_uniform() * Range(flagged.back()));
    float sum = 0.0f;
    for (float y : w) sum += y;
    if (sum == 0.0f) return;
    for (float& y : w) y /= sum;
    for (size_t k = 0; k < flagged.size(); ++k) {
      const int32_t i = flagged[k];
      x_[static_cast<size_t>(i - 1)] = w[k];
      for (const SA_Place& p : SA_Places(pattern_, phase_, a0_, nat_))
        if (p.kind == SA_Kind::Domain && p.number == R().ILI(i)) *p.value = w[k];
    }
    *SA_Dependent_Population(phase_) = w.back();
  }

  // Metropolis: downhill always, uphill with probability exp(-dC/T).
  bool Accepted(float dc) const {
    // A random number is drawn only for an uphill move, so the random sequence depends on the
    // costs met. With T 10 a rise of 5 passes with probability exp(-0.5), about 0.61. At T 0 the
    // quotient is infinite and the cut-off below makes the probability 0.
    if (dc <= 0.0f) return true;
    const float t = dc / T_;
    const float p = t > 88.7228f ? 0.0f : std::exp(-t);
    return rt::random_uniform() < p;
  }

  void Count_Accepted(float cnew, float dc, bool counted, bool is_switch) {
    // A new best is kept even in an uncounted cycle; only the temperature's statistics are limited
    // to counted ones. The model must still hold the accepted trial here, and an equal cost does
    // not replace the best.
    if (cnew < best_) {
      best_ = cnew;
      STORE_SA_SOLUTION(pattern_, phase_, a0_, nat_, 1, cnew);
    }
    if (!counted) return;
    ++acc_moves_;
    if (is_switch) ++acc_switch_;
    sum_cost_ += cnew, sum_dc_ += dc, sum_dc2_ += static_cast<double>(dc) * dc, sum_abs_dc_ += std::fabs(dc);
  }

  void Move(int32_t i, bool counted) {
    const size_t k = static_cast<size_t>(i - 1);
    const float r = rt::random_uniform();
    // The trial is uniform within one step either side of the current value: x 0.5, step 0.2 and r
    // 0.75 give 0.6.
    float xt = x_[k] + (2.0f * r - 1.0f) * v_[k];
    const float lo = Lower(i), hi = Upper(i), range = Range(i);
    if (R().LIM_JPOUT(i) == 0) {
      if (xt < lo) xt = lo * (1.0f + 0.1f * r);
      if (xt > hi) xt = hi * (1.0f - 0.1f * r);
    } else {
      // A nonzero LIM_JPOUT makes the range periodic: between 0 and 1, a trial of 1.05 re-enters
      // at 0.05.
      if (xt < lo) xt += range;
      if (xt > hi) xt -= range;
    }
    float d = xt - x_[k];
    bool halved = false;
    // The shift may alter d and says so through halved; xt is then rebuilt from the shift really
    // made, so that x_ does not drift from the model.
    SHIFT_SA_PARAMETER(i, d, halved);
    if (halved) xt = x_[k] + d;
    ++RUN_ARRAYS.Current_Cycle, ++evaluations_;
    const float cnew = Cost();
    const float dc = cnew - C_;
    last_dc_ = dc;
    if (!Accepted(dc)) {
      // The opposite of the applied shift restores the model; x_ and C_ were not yet touched.
      float back = -d;
      SHIFT_SA_PARAMETER(i, back, halved);
      return;
    }
    C_ = cnew;
    x_[k] = xt;
    if (counted) ++run_.accepted[k];
    Count_Accepted(cnew, dc, counted, false);
  }

  void Switch_Moves(bool counted) {
    auto& s = S();
    for (int32_t k = 1; k <= std::min(s.Var_Real_Imag, 12); ++k) {
      const int32_t j = s.Real_Imag_Switch(k);
      if (j < 1 || j > 12) continue;
      int32_t& selector = PHASE_SETTINGS.Ci_Imag_Flag(j, phase_);
      // selector refers to the phase setting itself, so the cost sees the drawn value at once and
      // a refusal needs only the old value put back. The draw may repeat the old value, and that
      // trial is evaluated like any other.
      const int32_t old = selector;
      selector = rt::random_uniform() < 0.5f ? 0 : 1;
      ++RUN_ARRAYS.Current_Cycle, ++evaluations_;
      const float cnew = Cost();
      const float dc = cnew - C_;
      last_dc_ = dc;
      if (!Accepted(dc)) {
        selector = old;
        continue;
      }
      C_ = cnew;
      Count_Accepted(cnew, dc, counted, true);
    }
  }

  void Schedule() {
    auto& s = S();
    // Divided once beforehand because the loop multiplies on entry: T_ini 10 and Anneal 0.9 give
    // 10, 9, 8.1 and so on.
    T_ = s.T_ini / s.Anneal;
    int32_t NT = 1;
    float prev_step = 99999.0f, prev_cost = initial_;
    bool switch_stop = false;
    if (s.NumTemps < 1) return;
    std::vector<double> sx(static_cast<size_t>(n_)), sx2(static_cast<size_t>(n_));
    while (true) {
      T_ *= s.Anneal;
      acc_moves_ = acc_switch_ = 0;
      sum_cost_ = sum_dc_ = sum_dc2_ = sum_abs_dc_ = 0.0;
      std::fill(sx.begin(), sx.end(), 0.0);
      std::fill(sx2.begin(), sx2.end(), 0.0);
      std::vector<float> threshold(static_cast<size_t>(n_), 1.0f);
      for (int32_t l = 1; l <= s.NCyclM; ++l) {
        const bool counted = l > s.NumThCyc;
        for (int32_t i = 1; i <= n_; ++i) Move(i, counted);
        SA_Cycle_Output(pattern_, phase_, a0_, NT, T_, C_, x_);
        if (counted)
          for (size_t k = 0; k < static_cast<size_t>(n_); ++k) sx[k] += x_[k], sx2[k] += static_cast<double>(x_[k]) * x_[k];
        if (s.Var_Real_Imag > 0 && !switch_stop) Switch_Moves(counted);
      }
      // End of the temperature. With no counted cycle (NumThCyc >= NCyclM)
      // the averages are the current values and nothing counts as accepted.
      // A negative NumThCyc counts every cycle (the sums hold NCyclM of them);
      // the difference is taken in 64 bits (NumThCyc -2147483647).
      const int32_t N = static_cast<int32_t>(
          std::max<int64_t>(static_cast<int64_t>(s.NCyclM) - std::max(s.NumThCyc, 0), 0));
      const double M = static_cast<double>(n_) * N;
      // Once accepted switches fall below 5 percent of the counted parameter moves, switching ends
      // for the rest of this phase. With 6 parameters and 40 counted cycles M is 240, so 11
      // accepted switches stop it and 12 do not.
      if (M <= 0.0 || 100.0 * acc_switch_ / M < 5.0) switch_stop = true;
      SA_Temperature_Stats st;
      st.NT = NT, st.T = T_, st.evaluations = evaluations_;
      st.acc_percent = M > 0.0 ? static_cast<float>(100.0 * acc_moves_ / M) : 0.0f;
      if (acc_moves_ > 0) {
        // The heat capacity is the variance of the accepted cost changes over T squared: changes
        // of +1 and -1 at T 0.5 give 1 / 0.25 = 4. The clamp keeps the result within what a float
        // can hold.
        const double mdc = sum_dc_ / acc_moves_;
        st.mean_cost = static_cast<float>(sum_cost_ / acc_moves_);
        st.mean_abs_dc = static_cast<float>(sum_abs_dc_ / acc_moves_);
        // A temperature cooled below the smallest float is 0: no heat capacity.
        const double cp = T_ > 0.0f ? (sum_dc2_ / acc_moves_ - mdc * mdc) / (static_cast<double>(T_) * T_) : 0.0;
        const double most = std::numeric_limits<float>::max();
        st.cp = static_cast<float>(std::clamp(cp, -most, most));
      } else {
        st.mean_cost = C_, st.mean_abs_dc = std::fabs(last_dc_), st.cp = 0.0f;
      }
      // The rows form a ring: row 20 is followed by row 1, overwriting the oldest sigmas.
      run_.row = run_.row % History_Rows + 1;
      auto& sigma_row = run_.history[static_cast<size_t>(run_.row - 1)];
      st.averages.resize(static_cast<size_t>(n_));
      st.sigmas.resize(static_cast<size_t>(n_));
      for (int32_t i = 1; i <= n_; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        const double a = N > 0 ? sx[k] / N : x_[k];
        // Rounding can make the variance of a nearly constant parameter slightly negative; the
        // absolute value keeps the square root defined.
        const double sg = N > 0 ? std::sqrt(std::fabs(sx2[k] / N - a * a)) : 0.0;
        st.averages[k] = static_cast<float>(a);
        st.sigmas[k] = static_cast<float>(sg);
        sigma_row[k] = static_cast<float>(sg);
        const std::string name = rt::fit(R().NAMPAR(R().ILI(i)), 50);
        if (name.find("Mom") != std::string::npos) threshold[k] = 2.0f;
        else if (name.find("Theta") != std::string::npos || name.find("Phi") != std::string::npos) threshold[k] = 4.0f;
        else if (name.find("X_") != std::string::npos || name.find("Y_") != std::string::npos ||
                 name.find("Z_") != std::string::npos)
          threshold[k] = 3.0f;
        else threshold[k] = 1.0f;
      }
      double vsum = 0.0;
      for (float v : v_) vsum += v;
      st.mean_step = n_ > 0 ? static_cast<float>(vsum / n_) : 0.0f;
      st.steps = v_;
      for (int32_t i = 1; i <= n_; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        const int32_t q = R().ILI(i);
        R().VALX(q) = st.averages[k];
        float sg = 0.0f;
        // The largest sigma of the kept temperatures is taken, so one quiet temperature does not
        // shrink it. Rows not yet filled are zero and have no effect.
        for (const auto& row : run_.history) sg = std::max(sg, row[k]);
        const float a = st.averages[k];
        if (std::fabs(a) > 1.0e-4f)
          for (int32_t t = 0; t < 5 && threshold[k] > 100.0f * sg / a; ++t) sg *= 2.0f;
        R().SVALX(q) = sg;
      }
      SA_Temperature_Report(st);
      float mean_cost = st.mean_cost;
      if (s.Ls2(pattern_) == 4) {
        // The cost is returned in mean_cost, so with Ls2 4 the convergence test compares costs of
        // the current configuration; the mean already reported in st is unchanged.
        SA_COST(pattern_, phase_, a0_, f1_, first_, sum_obs_, mean_cost, true);
        EMPTY_HOOK_1(NT);
      }
      // tests and step control
      if (st.acc_percent <= s.Accept) break;
      if (s.NAlgor == 0 || s.NAlgor == 1) {
        // Convergence may end the run only in the second half of the schedule: with NumTemps 5,
        // from temperature 3 on.
        if (NT > s.NumTemps / 2 &&
            (st.mean_step < s.Accept ||
             (std::fabs(prev_step - st.mean_step) < 0.0005f && std::fabs(mean_cost - prev_cost) < 0.0005f)))
          break;
        for (int32_t i = 1; i <= n_; ++i) {
          const size_t k = static_cast<size_t>(i - 1);
          // Acceptance between 0.4 and 0.6 leaves the step alone. As c_ is 2 throughout, a ratio
          // of 0.8 doubles the step, 0.2 halves it, and 1 or 0 multiplies or divides it by 3. The
          // cap below keeps a step within the parameter's range.
          const float A = N > 0 ? static_cast<float>(run_.accepted[k]) / static_cast<float>(N) : 0.0f;
          if (A > 0.6f) v_[k] *= 1.0f + c_[k] * (A - 0.6f) / 0.4f;
          else if (A < 0.4f) v_[k] /= 1.0f + c_[k] * (0.4f - A) / 0.4f;
          v_[k] = std::min(v_[k], Range(i));
        }
      }
      Renormalise_Domains();
      // The ratio above is per temperature, so the counts must be cleared after the steps are
      // adjusted and before the next cycles.
      std::fill(run_.accepted.begin(), run_.accepted.end(), 0);
      prev_step = st.mean_step;
      prev_cost = mean_cost;
      if (++NT > s.NumTemps) break;
    }
  }

  // The 2 x (number of domains) populations divided by their sum; a sum of 0
  // leaves them as they are.
  void Renormalise_Domains() {
    const int32_t set = PHASE_SETTINGS.Mag_Domain_Set(phase_);
    if (set < 1 || set > 3) return;
    const int32_t nd = std::clamp(PHASE_SETTINGS.MD_N_Domains(set), 0, 24);
    if (nd < 1) return;
    float sum = 0.0f;
    // Each domain adds two populations: 0.6 and 0.6 with 0.4 and 0.4 sum to 2 and become 0.3, 0.3,
    // 0.2 and 0.2.
    for (int32_t d = 1; d <= nd; ++d) sum += PHASE_SETTINGS.Pop_MagD(d, set) + PHASE_SETTINGS.Pop_Chir_MagD(d, set);
    if (sum == 0.0f) return;
    for (int32_t d = 1; d <= nd; ++d) PHASE_SETTINGS.Pop_MagD(d, set) /= sum, PHASE_SETTINGS.Pop_Chir_MagD(d, set) /= sum;
  }

  void Finish() {
    // This must come before the cost below, since the model still holds the last accepted
    // configuration, not the best one.
    APPLY_SA_BEST(pattern_, phase_, a0_, nat_);
    ++RUN_ARRAYS.Current_Cycle;
    const auto& ps = PHASE_SETTINGS;
    // The final cost runs from f0_, not first_, so the observed sum is replaced by the phase's
    // stored total. The final cost can therefore differ from the best cost of the search.
    sum_obs_ = ps.itypd(phase_, pattern_) == 2 ? ps.SUM_FLIP(phase_, pattern_) : ps.SumF2(phase_, pattern_);
    float c = 0.0f;
    SA_COST(pattern_, phase_, a0_, f1_, f0_, sum_obs_, c);
    SIMULATED_ANNEALING_RESULTS.Final_Cost[static_cast<size_t>(phase_)] = c;
    // the profile chi-square of the pattern, as the profile file and the CIF show it
    if (S().Ipr(pattern_) == -2 && S().SA_PROFILE_FLAG) S().CHI2_PATTERN(pattern_) = c;
    SA_Final_Report(phase_, n_);
    run_.steps = v_;
    run_.any_phase = true;
  }

  int32_t pattern_, phase_, a0_, nat_;
  Run_State& run_;
  int32_t n_;
  int32_t f0_ = 1, f1_ = 0, first_ = 1;
  float sum_obs_ = 0.0f;
  // Current values (matching the model), largest step per move, and step-control factor, each
  // indexed by list position minus 1.
  std::vector<float> x_, v_, c_;
  float C_ = 0.0f, best_ = 0.0f, initial_ = 0.0f, T_ = 1.0f, last_dc_ = 0.0f;
  // evaluations_ runs on through the whole phase; the two acceptance counts restart at each
  // temperature.
  int32_t evaluations_ = 0, acc_moves_ = 0, acc_switch_ = 0;
  double sum_cost_ = 0, sum_dc_ = 0, sum_dc2_ = 0, sum_abs_dc_ = 0;
};

}  // namespace

void SIMULATED_ANNEALING(int32_t pattern, int32_t n) {
  auto& s = S();
  SIMULATED_ANNEALING_RESULTS.reset();
  // Seeded once per run, so later phases continue the same random sequence. The span reads eight
  // consecutive seeds.
  INIT_RANDOM_SEED(std::span<const int32_t>(&s.Seed(1), 8));
  Run_State run;
  run.n = std::max(n, 0);
  run.accepted.assign(static_cast<size_t>(run.n), 0);
  run.history.assign(History_Rows, std::vector<float>(static_cast<size_t>(run.n), 0.0f));
  SA_Run_Cost_Label(pattern);
  SA_Open_Run_Files(pattern);
  int32_t a0 = 0;
  // a0 is the number of atoms in the preceding phases, and skipped phases count too: with 4, 6 and
  // 3 atoms, phase 3 gets 10. Nat(f) must be added before f advances.
  for (int32_t f = 1; f <= RUN_ARRAYS.Nph; a0 += PHASE_SETTINGS.Nat(f), ++f) {
    if (std::abs(PHASE_PATTERN_PARAMETERS.Irf(f, pattern)) != 4) continue;
    Phase_Search(pattern, f, a0, run).Run();
  }
  // Written back only after all phases, so each phase starts from the listed steps and the list
  // ends with those of the last annealed one.
  if (run.any_phase)
    for (int32_t i = 1; i <= run.n; ++i) R().LIM_DVX(i) = run.steps[static_cast<size_t>(i - 1)];
  SA_Close_Run_Files(pattern);
  WRITE_CONFIGS(pattern);
}

}  // namespace brovenix
