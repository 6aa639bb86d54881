// Every kind of refinable parameter the control file can name (the stems of
// the parameter-name tables) moves the calculated profile, and the
// derivative the cycle accumulates for it equals the central difference of
// that profile. The table below holds one row per stem: the jobs on which it
// is checked, or why it is inert or not applicable there, or that no job of
// this sweep reaches it yet. A stem added to the name tables without a row
// fails the sweep; the table is printed by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/parameter_names.h"
#include "engine/profiles/background_point.h"
#include "engine/refinement/cycle_background.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "engine/refinement/tests/cycle_test_fixture.h"

namespace brovenix::testing {
namespace {

using testing_support::Fd_Parameter;
using testing_support::Tied_Slot;

enum class Status { Checked, Inert, Not_Applicable, Not_Covered };

class Kind_Sweep_Test : public Cycle_Test {
 public:
  using Cycle_Test::problem;
  using Cycle_Test::SetUp;
  using Cycle_Test::TearDown;
  using Cycle_Test::Build_Time_Of_Flight;
  using Cycle_Test::Profile_Driver;
  using Cycle_Test::Background_Points;
  using Cycle_Test::Background_Profile;
  // Zinc oxide from its atoms on a 2-theta X-ray pattern (20 to 90 degrees),
  // profile kind npr, the general routines (or the fast routines of the
  // pattern's own calculation mode), and a polynomial background that every
  // cycle recomputes; the values are away from zero so that every term has a
  // slope.
  void Zinc_Oxide(int32_t npr, bool fast = false) {
    Build_Zinc_Oxide();
    auto& s = PATTERN_SETTINGS;
    PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = npr;
    s.CALC_MODE(Pat) = 0;
    problem.value(Ph, ps::U, Pat, 0.03f).value(Ph, ps::V, Pat, -0.01f).value(Ph, ps::W, Pat, 0.012f);
    problem.value(Ph, ps::X, Pat, npr == 5 ? 0.002f : 0.02f).value(Ph, ps::Y, Pat, 0.04f);
    problem.value(Ph, ps::Asy1, Pat, 0.02f).value(Ph, ps::Asy2, Pat, 0.01f);
    problem.value(Ph, ps::Asy3, Pat, 0.01f).value(Ph, ps::Asy4, Pat, 0.01f);
    problem.value(Ph, ps::GauSiz, Pat, 0.001f).value(Ph, ps::Shape1, Pat, 0.4f).value(Ph, ps::LorStr, Pat, 0.01f);
    if (npr == 7) problem.value(Ph, ps::S_L, Pat, 0.02f).value(Ph, ps::D_L, Pat, 0.015f);
    // The fast pseudo-Voigt routines have no mixing that follows the width.
    if (fast && npr == 5) problem.value(Ph, ps::LorStr, Pat, 0.0f);
    if (fast) s.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
    s.PATTERN_PARAMS(pattern_slot::SyCos, Pat) = 0.01f;
    s.PATTERN_PARAMS(pattern_slot::SySin, Pat) = 0.005f;
    s.Nba(Pat) = 0;
    s.Nba_Sign(Pat) = 1;
    s.Bkpos(Pat) = 55.0f;
    s.Ymax(Pat) = 1.0e9f;
    s.PATTERN_PARAMS(14, Pat) = Background;
    s.PATTERN_PARAMS(15, Pat) = 2.0f;
    s.PATTERN_PARAMS(16, Pat) = 1.0f;
    s.BKG_REFINED(Pat) = true;
  }

  // The calculated counts: the pattern's background recomputed as a cycle
  // does, the Bragg profile, and the background each point routine reads.
  static std::vector<double> Model(bool derivatives) {
    const int32_t keep = RUN_ARRAYS.N_Refined, npts = PATTERN_SETTINGS.NPTS(Pat);
    if (!derivatives) RUN_ARRAYS.N_Refined = 0;
    PROFILE_LOOP_STATE.BKG_MODEL(Pat) = Background_Model_Flag(Pat);
    PATTERN_SETTINGS.BKG_TRANSFORM(Pat) = PATTERN_SETTINGS.Nba(Pat) == 1 && PATTERN_SETTINGS.Nba_Sign(Pat) == 1;
    if (Background_Recomputed(Pat)) Cycle_Background(Pat);
    int32_t gf = 0, lf = 0;
    Profile_Driver(Pat, gf, lf);
    RUN_ARRAYS.N_Refined = keep;
    std::vector<double> v(static_cast<size_t>(npts));
    for (int32_t i = 1; i <= npts; ++i)
      v[static_cast<size_t>(i - 1)] = static_cast<double>(POINT_ARRAYS.YC(i, Pat)) + BKG_AT_POINT(i, Pat);
    return v;
  }

  // The parameter (refined as number 1 alone) moves the counts, and the
  // normal equations the engine accumulates for it are those of the
  // central difference.
  // Parameter 1 alone refined, the windows as the cycle orders them, then no
  // cut inside them (an edge that moves with a width would add its jump to
  // the quotients); the calculated counts.
  static std::vector<double> Start_Check() {
    RUN_ARRAYS.N_Refined = 1;
    REFINED_PARAMETER_ARRAYS.NAMPAR(1) = rt::fit("P1", 50);
    Compute_Ordered();
    PATTERN_SETTINGS.Wdt(Pat) = 1000.0f;
    return Model(false);
  }
  void Check(const Fd_Parameter& p, const std::function<void(const Fd_Parameter&)>& step_check = nullptr,
             double tolerance = 2.0e-2) {
    const std::vector<double> y0 = Start_Check();
    if (step_check) step_check(p);
    zorl::Reset_Random_Saved_State();
    rt::random_seed_put(std::array<int32_t, 2>{2027, 47});
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      const double mean = std::max(y0[static_cast<size_t>(i - 1)], 1.0);
      POINT_ARRAYS.Y(i, Pat) = static_cast<float>(zorl::Random_Poisson(static_cast<float>(mean)));
      POINT_ARRAYS.VAR(i, Pat) = static_cast<float>(mean);
    }
    rt::random_reset();
    // (1) A step of a thousand difference steps moves the counts.
    std::vector<float> x;
    for (const Tied_Slot& t : p.slots) x.push_back(*t.value);
    const float h = 1000.0f * std::max(p.relative_step * std::fabs(x.front()), p.least_step);
    for (size_t i = 0; i < x.size(); ++i) *p.slots[i].value = x[i] + p.slots[i].mult * h;
    const std::vector<double> y1 = Model(false);
    for (size_t i = 0; i < x.size(); ++i) *p.slots[i].value = x[i];
    double top = 0.0, moved = 0.0;
    for (size_t i = 0; i < y0.size(); ++i) {
      top = std::max(top, std::fabs(y0[i]));
      moved = std::max(moved, std::fabs(y1[i] - y0[i]));
    }
    EXPECT_GT(moved, 1.0e-5 * top) << "a step of the value does not move the calculated counts";
    // (2) The accumulated normal equations against the central difference.
    testing_support::Fd_Observations obs;
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      obs.observed.push_back(POINT_ARRAYS.Y(i, Pat));
      obs.weight.push_back(1.0 / POINT_ARRAYS.VAR(i, Pat));
    }
    testing_support::Expect_Finite_Difference_Normal_Equations(
        {p}, [] { return Model(false); }, obs, [] { Model(true); }, tolerance);
  }

  // A kind inert in this configuration: a step moves no count, and the
  // cycle gives it no derivative (a column of the normal matrix that stands
  // for nothing would let the fit move it at will).
  static void Check_Inert(const Fd_Parameter& p) {
    const std::vector<double> y0 = Start_Check();
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(Pat); ++i) {
      POINT_ARRAYS.Y(i, Pat) = static_cast<float>(y0[static_cast<size_t>(i - 1)]) + 10.0f;
      POINT_ARRAYS.VAR(i, Pat) = static_cast<float>(std::max(y0[static_cast<size_t>(i - 1)], 1.0));
    }
    const float x = *p.slots.front().value, h = 1000.0f * std::max(p.relative_step * std::fabs(x), p.least_step);
    *p.slots.front().value = x + h;
    const std::vector<double> y1 = Model(false);
    *p.slots.front().value = x;
    EXPECT_EQ(y1, y0) << "a step of the value moves the calculated counts";
    REFINED_PARAMETER_ARRAYS.VX(1) = 0.0f;
    REFINED_PARAMETER_ARRAYS.RJAC(1, 1) = 0.0f;
    Model(true);
    EXPECT_EQ(REFINED_PARAMETER_ARRAYS.VX(1), 0.0f) << "the cycle gives it a derivative";
    EXPECT_EQ(REFINED_PARAMETER_ARRAYS.RJAC(1, 1), 0.0f) << "the cycle gives it a derivative";
  }

  // Refines phase slot k as parameter 1.
  Fd_Parameter Phase_Slot(int32_t k, float least = 1.0e-5f, float relative = 1.0e-3f) {
    problem.refine(Ph, k, Pat, 1);
    return {{{&PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, k, Pat), 1.0f}}, least, relative};
  }
  // Refines pattern entry k as parameter 1 (value_of: the value the
  // calculation reads, when it is not the entry itself).
  Fd_Parameter Pattern_Slot(int32_t k, float least = 1.0e-5f, float relative = 1.0e-3f, float* value_of = nullptr) {
    problem.refine_pattern(k, Pat, 1);
    return {{{value_of != nullptr ? value_of : &PATTERN_SETTINGS.PATTERN_PARAMS(k, Pat), 1.0f}}, least, relative};
  }
  // Refines slot k of atom a as parameter 1.
  static Fd_Parameter Atom_Slot(int32_t a, int32_t k, float least = 1.0e-4f) {
    ATOM_ARRAYS.ATOM_NUM(a, k) = 1;
    ATOM_ARRAYS.ATOM_PAR_MULT(a, k) = ATOM_ARRAYS.ATOM_CODE(a, k) = 1.0f;
    return {{{&ATOM_ARRAYS.ATOM_PAR(a, k), 1.0f}}, least, 1.0e-3f};
  }
  // A second wavelength (1.5444, intensity ratio 0.5): the reflections below
  // 60 degrees, each with its second component, in increasing angle.
  void Two_Wavelengths() {
    auto& s = PATTERN_SETTINGS;
    s.Lambda2(Pat) = 1.5444f;
    s.Ratio(Pat) = 0.5f;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    struct Component {
      int32_t h, k, l, c;
      float tth;
    };
    std::vector<Component> list;
    for (int32_t r = 1; r <= pp.NREF_PHASE(Ph, Pat); ++r) {
      int32_t p = 0, c = 0, h = 0, k = 0, l = 0;
      Decode_IREFS(REFLECTION_ARRAYS.IREFS(r, Pat), p, c, h, k, l);
      const float q = Q_Of(Metric_Of(Ph), static_cast<float>(h), static_cast<float>(k), static_cast<float>(l));
      for (int32_t comp = 1; comp <= 2; ++comp) {
        const float lambda = comp == 1 ? s.Lambda1(Pat) : s.Lambda2(Pat);
        const float tth = 2.0f * std::asin(lambda * std::sqrt(q) / 2.0f) * zorl::Degrees_Per_Radian_F;
        if (2.0f * std::asin(s.Lambda1(Pat) * std::sqrt(q) / 2.0f) * zorl::Degrees_Per_Radian_F < 60.0f)
          list.push_back({h, k, l, comp, tth});
      }
    }
    std::sort(list.begin(), list.end(), [](const Component& a, const Component& b) { return a.tth < b.tth; });
    ASSERT_LE(static_cast<int32_t>(list.size()), RUN_ARRAYS.MaxREFLX);
    pp.NREF_PHASE(Ph, Pat) = static_cast<int32_t>(list.size());
    for (size_t r = 0; r < list.size(); ++r) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(list[r].h, list[r].k, list[r].l, list[r].c, Ph, w));
      const int32_t k = static_cast<int32_t>(r) + 1;
      REFLECTION_ARRAYS.IREFS(k, Pat) = w;
      REFLECTION_ARRAYS.REFS(k, 3, Pat) = 1.5f;
    }
  }
  // Reflection k is special: its five corrections from slot 98 on.
  void Special_Reflection(int32_t k) {
    REFLECTION_ARRAYS.SPEC_REF(k, Pat) = true;
    REFLECTION_ARRAYS.ICOD(k, Pat) = 98;
    PHASE_PATTERN_PARAMETERS.Nsp_Ref(Ph, Pat) = 1;
    if (PATTERN_SETTINGS.CALC_MODE(Pat) != 0) PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
    const float v[] = {0.002f, 0.01f, 0.01f, 0.01f, 0.01f};
    for (int32_t j = 0; j < 5; ++j) problem.value(Ph, 98 + j, Pat, v[j]);
  }
  void TestBody() override {}
};

// One job on which a kind is checked: its name and the set-up that builds
// the job and refines one parameter of the kind.
struct Job_Case {
  const char* job;
  std::function<Fd_Parameter(Kind_Sweep_Test&)> setup;
  bool inert = false;  // the kind is inert on this job: no count moves, no derivative
  // What must hold over the difference step (called with the job's
  // reflections in place, before the difference is taken).
  std::function<void(const Fd_Parameter&)> step_check = nullptr;
  double tolerance = 2.0e-2;  // share of the scale of each normal-equation entry
};
Job_Case Inert_On(Job_Case c) {
  c.inert = true;
  return c;
}

struct Kind_Row {
  const char* stem;
  Status status;
  const char* note;  // why inert or not applicable; what job is missing
  std::vector<Job_Case> cases;
};

Job_Case Cw(const char* job, int32_t npr, std::function<Fd_Parameter(Kind_Sweep_Test&)> refine, bool fast = false) {
  return {job, [npr, refine, fast](Kind_Sweep_Test& t) {
            t.Zinc_Oxide(npr, fast);
            return refine(t);
          }};
}

// The zinc oxide job as an energy-dispersive pattern: E = StE1/d with StE1
// 60 keV A, 18 to 62 keV, widths of a few tenths of a keV. Its U, V, W, X
// and Y slots have no names (the name tables name none of them for this
// abscissa), so they are refined by their codes alone.
Job_Case Ed(const char* job, int32_t npr, std::function<Fd_Parameter(Kind_Sweep_Test&)> refine) {
  return {job, [npr, refine](Kind_Sweep_Test& t) {
            t.Zinc_Oxide(npr);
            auto& s = PATTERN_SETTINGS;
            t.problem.pattern(Pat, 2, 60.0f).points(Pat, 18.0f, 44.0f / static_cast<float>(Long_Points), Long_Points);
            s.PATTERN_PARAMS(pattern_slot::Zero, Pat) = 0.0f;
            s.PATTERN_PARAMS(3, Pat) = s.EFFECTIVE_DTT(2, Pat) = 0.0f;
            s.Bkpos(Pat) = 40.0f;
            t.problem.value(Ph, ps::U, Pat, 2.0e-5f).value(Ph, ps::V, Pat, 1.0e-4f).value(Ph, ps::W, Pat, 0.03f);
            t.problem.value(Ph, ps::X, Pat, 2.0e-3f).value(Ph, ps::Y, Pat, 0.02f).value(Ph, ps::GauSiz, Pat, 0.0f);
            t.problem.value(Ph, ps::Shape1, Pat, 0.4f).value(Ph, ps::LorStr, Pat, 0.0f);
            return refine(t);
          }};
}
std::vector<Job_Case> Ed_Phase(int32_t k, float least) {
  const auto refine = [=](Kind_Sweep_Test& t) { return t.Phase_Slot(k, least); };
  return {Ed("ZnO energy dispersive pV", 5, refine), Ed("ZnO energy dispersive TCH", 7, refine)};
}
// Phase slot k, pattern entry k, on the pseudo-Voigt (5) and TCH (7) jobs,
// by the general routines and by the fast routines of their modes.
std::vector<Job_Case> Cw_Jobs(const std::function<Fd_Parameter(Kind_Sweep_Test&)>& refine) {
  return {Cw("ZnO X-rays pV", 5, refine), Cw("ZnO X-rays TCH", 7, refine),
          Cw("ZnO X-rays pV, fast mode", 5, refine, true), Cw("ZnO X-rays TCH, fast mode", 7, refine, true)};
}
std::vector<Job_Case> Cw_Phase(int32_t k, float least = 1.0e-5f, float relative = 1.0e-3f) {
  return Cw_Jobs([=](Kind_Sweep_Test& t) { return t.Phase_Slot(k, least, relative); });
}
std::vector<Job_Case> Cw_Pattern(int32_t k, float least = 1.0e-5f, float relative = 1.0e-3f) {
  return Cw_Jobs([=](Kind_Sweep_Test& t) { return t.Pattern_Slot(k, least, relative); });
}
std::vector<Job_Case> Cw_Atom(int32_t a, int32_t k) {
  return {Cw("ZnO X-rays pV", 5, [=](Kind_Sweep_Test&) {
    // Off the special position, where the slope of a coordinate is zero.
    if (k <= 2) ATOM_ARRAYS.ATOM_PAR(a, k) += 0.02f;
    return Kind_Sweep_Test::Atom_Slot(a, k);
  })};
}
// The time-of-flight job of the fixture (back-to-back exponentials, kind 9),
// with the Gaussian terms away from zero.
Job_Case Tof(std::function<Fd_Parameter(Kind_Sweep_Test&)> refine) {
  return {"cubic time of flight", [refine](Kind_Sweep_Test& t) {
            t.Build_Time_Of_Flight();
            t.problem.value(Ph, 3, Pat, 1.0f).value(Ph, 5, Pat, 2.0f);
            return refine(t);
          }};
}
Job_Case Tof_Phase(int32_t k, float least = 1.0e-5f, float relative = 1.0e-3f) {
  return Tof([=](Kind_Sweep_Test& t) { return t.Phase_Slot(k, least, relative); });
}
// Dtt1 and Dtt2 are entries 2 and 3; the calculation reads their
// effective values (the entry plus the resolution file's term).
Job_Case Tof_Dtt(int32_t k) {
  return Tof([=](Kind_Sweep_Test& t) {
    return t.Pattern_Slot(k, 1.0e-2f, 1.0e-4f, &PATTERN_SETTINGS.EFFECTIVE_DTT(k - 1, Pat));
  });
}
// A pattern entry that only adds to the peak time. The time T (9,000 to
// 17,000 microseconds here) is summed in single precision, so it moves in
// steps of about 0.001 microseconds: a difference step must span many of
// them, or the rounding of T takes a share of the quotient (a step of 0.01
// loses 2.4% of it, and so does any power-of-two multiple of 0.01 small
// enough to be rounded the same way).
Job_Case Tof_Pattern(int32_t k, float least) {
  return Tof([=](Kind_Sweep_Test& t) { return t.Pattern_Slot(k, least); });
}
// Phase slot k of the time-of-flight job set to value first (a term that is
// zero there would have no slope to check).
Job_Case Tof_Phase_At(int32_t k, float value, float least) {
  return Tof([=](Kind_Sweep_Test& t) {
    t.problem.value(Ph, k, Pat, value);
    return t.Phase_Slot(k, least);
  });
}
// The same job with an absorption correction (Iabscor) or an extinction
// term, whose factors the intensity correction of the kind applies.
Job_Case Tof_Absorption(int32_t k) {
  return Tof([=](Kind_Sweep_Test& t) {
    PATTERN_SETTINGS.Iabscor(Pat) = 1;
    t.problem.value(Ph, 41, Pat, 0.1f).value(Ph, 42, Pat, 0.05f);
    return t.Phase_Slot(k, 1.0e-4f);
  });
}
Job_Case Tof_Extinction() {
  return Tof([](Kind_Sweep_Test& t) {
    PHASE_PATTERN_PARAMETERS.CELL_VOLUME(1, Ph, Pat) = 512.0f;
    t.problem.value(Ph, 17, Pat, 1.0f);
    return t.Phase_Slot(17, 1.0e-3f);
  });
}
// The two-channel kind (Npr 10): epithermal and thermal conversions joined
// by an error function at x-cross (1/d), rise and decay constants of both
// channels, the cross-over inside the range of 1/d (0.30 to 0.54).
Job_Case Tof_Two_Channel(const char* job, std::function<Fd_Parameter(Kind_Sweep_Test&)> refine) {
  return {job, [refine](Kind_Sweep_Test& t) {
            t.Build_Time_Of_Flight();
            auto& s = PATTERN_SETTINGS;
            PHASE_PATTERN_PARAMETERS.Npr(Ph, Pat) = 10;
            s.PATTERN_PARAMS(4, Pat) = 8.0f;   // Zerot
            s.PATTERN_PARAMS(7, Pat) = 0.42f;  // x-cross
            s.PATTERN_PARAMS(8, Pat) = 12.0f;  // Width
            s.EFFECTIVE_DTT(4, Pat) = 4990.0f;  // Dtt1t
            s.EFFECTIVE_DTT(5, Pat) = 3.0f;     // Dtt2t
            const int32_t slots[] = {14, 36, 35, 37, 60, 62, 61, 63};
            const float values[] = {4.0f, 2.0f, 20.0f, 4.0f, 6.0f, 1.0f, 25.0f, 8.0f};
            for (int32_t j = 0; j < 8; ++j) t.problem.value(Ph, slots[j], Pat, values[j]);
            t.problem.value(Ph, 15, Pat, 20.0f);
            return refine(t);
          }};
}
Job_Case Tof_Two_Channel_Phase(int32_t k, float least) {
  return Tof_Two_Channel("two-channel time of flight", [=](Kind_Sweep_Test& t) { return t.Phase_Slot(k, least); });
}
// Pattern entry k of the two-channel job (value_of: what the calculation reads).
Job_Case Tof_Two_Channel_Pattern(int32_t k, float least, float* value_of = nullptr, float relative = 1.0e-3f) {
  return Tof_Two_Channel("two-channel time of flight",
                         [=](Kind_Sweep_Test& t) { return t.Pattern_Slot(k, least, relative, value_of); });
}
std::vector<Job_Case> With(std::vector<Job_Case> jobs, const Job_Case& more) {
  jobs.push_back(more);
  return jobs;
}

// The phase's own zero and displacement terms, switched on for the pattern.
std::vector<Job_Case> Cw_Phase_Shift(int32_t k) {
  const auto refine = [k](Kind_Sweep_Test& t) {
    PHASE_SETTINGS.Ph_Shift(Ph, Pat) = 1;
    t.problem.value(Ph, k, Pat, 0.01f);
    return t.Phase_Slot(k, 2.0e-3f);
  };
  return {Cw("ZnO X-rays pV", 5, refine), Cw("ZnO X-rays TCH", 7, refine)};
}
// The background kinds the control file accepts, each with the terms of its
// own that it refines (entries of PATTERN_PARAMS); each is checked alone and
// with an additional profile (MORE 2) on top, and the profile's coefficient
// is checked on every kind: a term that moves nothing in one combination
// (a background the cycle never recomputes) fails here.
struct Background_Kind {
  const char* name;
  std::function<void()> build;
  std::vector<int32_t> own;
  float least;
};
std::vector<Background_Kind> Background_Kinds() {
  const auto points = [](int32_t, int32_t sign, std::vector<float> pos, std::vector<float> height) {
    return [=] { Kind_Sweep_Test::Background_Points(sign, pos, height); };
  };
  const auto model = [](int32_t nba, int32_t sign) {
    return [=] {
      PATTERN_SETTINGS.Nba(Pat) = nba;
      PATTERN_SETTINGS.Nba_Sign(Pat) = sign;
    };
  };
  // A curve read from a file, transformed by a, b, c, d. (Kind -2, filtered
  // at the end of each cycle, refines no profile coefficient: the reader
  // refuses one.)
  const auto file = [](int32_t nba, int32_t sign) {
    return [=] {
      auto& s = PATTERN_SETTINGS;
      s.Nba(Pat) = nba;
      s.Nba_Sign(Pat) = sign;
      s.BKG_FROM_FILE(Pat) = nba == 1;
      for (int32_t i = 1; i <= s.NPTS(Pat); ++i)
        POINT_ARRAYS.BK(i, Pat) = 20.0f + 10.0f * std::sin(POINT_ARRAYS.TXV(i, Pat) / 7.0f);
      const float abcd[] = {1.1f, 2.0f, 0.002f, 0.05f};
      if (nba == 1)
        for (int32_t k = 0; k < 4; ++k) s.PATTERN_PARAMS(14 + k, Pat) = abcd[k];
    };
  };
  const auto debye = [] {
    auto& s = PATTERN_SETTINGS;
    s.Nba(Pat) = 1;
    s.Nba_Sign(Pat) = -1;
    s.PATTERN_PARAMS(26, Pat) = 30.0f;  // amplitude of the first term
    s.PATTERN_PARAMS(32, Pat) = 2.5f;   // its distance
    for (int32_t k = 33; k <= 37; ++k) s.PATTERN_PARAMS(k, Pat) = 1.0f;
  };
  return {
      {"polynomial", model(0, 1), {15}, 1.0e-3f},
      {"polynomial (Nba -3)", model(3, -1), {15, 23}, 1.0e-3f},
      // Heights at 25, 50 and 80 degrees, joined by straight lines; the
      // pattern runs on to 90, where the last point carries the last height.
      {"background points", points(3, 1, {25.0f, 50.0f, 80.0f}, {30.0f, 20.0f, 25.0f}), {16, 13 + 3}, 1.0e-2f},
      // A cubic spline through six heights, extended to 90 by the last one.
      {"spline background",
       points(6, -1, {22.0f, 35.0f, 48.0f, 60.0f, 72.0f, 84.0f}, {30.0f, 24.0f, 20.0f, 22.0f, 26.0f, 23.0f}),
       {14, 16, 13 + 6},
       1.0e-2f},
      {"background from a file", file(1, 1), {14, 15, 16, 17}, 1.0e-3f},
      {"Chebyshev background", model(5, -1), {17}, 1.0e-2f},
      {"Fourier background", model(4, -1), {16}, 1.0e-2f},
      {"Debye terms", debye, {26, 32}, 1.0e-3f},
  };
}
const char* Lasting(const std::string& text) {
  static std::deque<std::string> names;
  return names.emplace_back(text).c_str();
}
std::vector<Job_Case> Background_Cases() {
  // Small enough that no kind's background reaches 0, where the cycle clamps it.
  const auto profile = [] { Kind_Sweep_Test::Background_Profile(4.0f); };
  std::vector<Job_Case> cases;
  for (const Background_Kind& kind : Background_Kinds()) {
    for (const bool with_profile : {false, true}) {
      std::vector<int32_t> slots = kind.own;
      if (with_profile) slots.push_back(391);
      for (const int32_t slot : slots) {
        const std::string name = "ZnO " + std::string(kind.name) + (with_profile ? " with a profile" : "") + ", entry " +
                                 std::to_string(slot);
        const float least = slot == 391 ? 1.0e-3f : kind.least;
        const auto refine = [kind, with_profile, slot, least, profile](Kind_Sweep_Test& t) {
          kind.build();
          if (with_profile) profile();
          return t.Pattern_Slot(slot, least);
        };
        cases.push_back(Cw(Lasting(name), 5, refine));
        // The fast routines of the pseudo-Voigt calculation mode differentiate
        // the background by themselves.
        cases.push_back(Cw(Lasting(name + ", fast mode"), 5, refine, true));
      }
    }
  }
  return cases;
}

// Pearson VII (kind 6): the exponent m = MPears + 100 X/2theta + 10^4 Y/2theta^2
// (1.8 to 3.3 here).
std::function<Fd_Parameter(Kind_Sweep_Test&)> Pearson(int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    t.problem.value(Ph, ps::Shape1, Pat, 1.5f).value(Ph, ps::X, Pat, 0.2f).value(Ph, ps::Y, Pat, 0.1f);
    return t.Phase_Slot(k, least);
  };
}
// Split pseudo-Voigt (kind 11): the right half's U, V, W, eta0 and X in
// slots 46-50; S_L widens the left half below 90 degrees.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Split_Pv(int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    t.problem.value(Ph, 46, Pat, 0.02f).value(Ph, 47, Pat, -0.005f).value(Ph, 48, Pat, 0.015f);
    t.problem.value(Ph, 49, Pat, 0.5f).value(Ph, 50, Pat, 0.002f).value(Ph, ps::S_L, Pat, 0.002f);
    t.problem.value(Ph, ps::X, Pat, 0.002f);
    return t.Phase_Slot(k, least);
  };
}
// Tripled pseudo-Voigt (kind 4): side peaks at -+ Shp1 x 57.3 tan(theta)
// weighted X and Shp2 tan(theta) + Y.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Triple_Pv(int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    t.problem.value(Ph, ps::S_L, Pat, 0.001f).value(Ph, ps::D_L, Pat, 0.05f);
    t.problem.value(Ph, ps::X, Pat, 0.1f).value(Ph, ps::Y, Pat, 0.05f).value(Ph, ps::Shape1, Pat, 0.4f);
    return t.Phase_Slot(k, least);
  };
}

// Preferred orientation along c* (model Nor 0: exponential, 1: March-Dollase;
// 2: two March-Dollase axes, c* and a*, the second taking what the first
// leaves).
std::function<Fd_Parameter(Kind_Sweep_Test&)> Orientation(int32_t nor, int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    auto& po = PHASE_PATTERN_PARAMETERS.PREF_ORIENT;
    const float g0 = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A, Pat);
    const float g2 = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A + 2, Pat);
    PATTERN_SETTINGS.Nor(Pat) = nor;
    po(Ph, 3, 1, Pat) = 1.0f;
    po(Ph, 4, 1, Pat) = g2;
    po(Ph, 1, 2, Pat) = 1.0f;
    po(Ph, 4, 2, Pat) = g0;
    PHASE_SETTINGS.naxes(Ph, Pat) = 2;
    t.problem.value(Ph, 12, Pat, nor == 0 ? 0.2f : 0.8f).value(Ph, 13, Pat, 0.3f);
    t.problem.value(Ph, 85, Pat, 0.8f).value(Ph, 86, Pat, 0.6f).value(Ph, 87, Pat, 1.2f);
    return t.Phase_Slot(k, least);
  };
}
// Anisotropic strain of the quartic form of the triclinic class (Str 1,
// model 1: fifteen terms), every term away from zero.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Strain(int32_t k) {
  return [=](Kind_Sweep_Test& t) {
    PHASE_SETTINGS.Str(Ph) = 1;
    PHASE_SETTINGS.Strain_Model(Ph) = 1;
    for (int32_t j = 0; j < 15; ++j) t.problem.value(Ph, ps::Strain1 + j, Pat, 0.5f + 0.1f * static_cast<float>(j % 4));
    return t.Phase_Slot(k, 1.0e-3f);
  };
}
// Anisotropic size of the quadratic form (Size_Model 30: six terms), which
// the TCH Lorentzian width carries.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Size(int32_t k) {
  return [=](Kind_Sweep_Test& t) {
    PHASE_SETTINGS.Size_Model(Ph) = 30;
    for (int32_t j = 0; j < 6; ++j) t.problem.value(Ph, ps::Size1 + j, Pat, 0.3f + 0.05f * static_cast<float>(j));
    return t.Phase_Slot(k, 1.0e-3f);
  };
}
// Shifts: along c* (ModS 1) or of the hexagonal Laue class's quadratic and
// quartic forms (ModS 100 + class).
std::function<Fd_Parameter(Kind_Sweep_Test&)> Shift(int32_t mods, int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    auto& s = PHASE_SETTINGS;
    s.ModS(Ph) = mods;
    s.Sol(Ph) = 1;
    s.SHIFT_DIR(3, Ph) = 1.0f;
    s.SHIFT_DIR(4, Ph) = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A + 2, Pat);
    t.problem.value(Ph, ps::Shift1, Pat, 0.05f);
    for (int32_t j = 0; j < 21; ++j) t.problem.value(Ph, ps::Shift_Model1 + j, Pat, 0.2f);
    // A job of a fast mode: the mode as the engine chooses it for this phase.
    if (PATTERN_SETTINGS.CALC_MODE(Pat) != 0) PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
    return t.Phase_Slot(k, least);
  };
}
// Slots 38 and 39 of a time-of-flight phase: alphQ and betaQ of the rise
// and decay constants, and the first two shift slots. A shift model that
// reads Shift1 (along a direction, ModS 1) owns slot 38, so the rise constant
// then takes alphQ from the resolution file alone; no shift model reads slot
// 39, and the Laue-class forms (ModS 101) read neither.
Job_Case Tof_Shift_Slot(const char* job, int32_t mods, int32_t k, float least) {
  Job_Case c = Tof([=](Kind_Sweep_Test& t) {
    auto& s = PHASE_SETTINGS;
    s.ModS(Ph) = mods;
    s.SHIFT_DIR(3, Ph) = 1.0f;
    s.SHIFT_DIR(4, Ph) = PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::Cell_A + 2, Pat);
    t.problem.value(Ph, 38, Pat, 0.5f).value(Ph, 39, Pat, 0.5f);
    return t.Phase_Slot(k, least);
  });
  c.job = job;
  return c;
}
std::vector<Job_Case> Pv_And_Tch(const char* pv, const char* tch,
                                 const std::function<Fd_Parameter(Kind_Sweep_Test&)>& refine) {
  return {Cw(pv, 5, refine), Cw(tch, 7, refine)};
}
std::vector<Job_Case> Strain_Jobs(int32_t k) {
  return Pv_And_Tch("ZnO X-rays pV, quartic strain", "ZnO X-rays TCH, quartic strain", Strain(k));
}
// Size of the triclinic harmonics (Size_Model 22), six coefficients.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Harmonic_Size(int32_t k) {
  return [=](Kind_Sweep_Test& t) {
    PHASE_SETTINGS.Size_Model(Ph) = 22;
    for (int32_t j = 0; j < 6; ++j) t.problem.value(Ph, ps::Size1 + j, Pat, 0.3f - 0.05f * static_cast<float>(j % 3));
    return t.Phase_Slot(k, 1.0e-3f);
  };
}
// Size by hkl conditions (Size_Model -9: nine conditions, the first that
// holds gives its own size term): conditions 1-6 hold for no reflection of
// the range (h = 500 modulo 1000), 7 for l odd, 8 for h odd, 9 for the rest.
std::function<Fd_Parameter(Kind_Sweep_Test&)> Conditional_Size(int32_t k) {
  return [=](Kind_Sweep_Test& t) {
    auto& ph = PHASE_SETTINGS;
    ph.Size_Model(Ph) = -9;
    ph.N_SIZE_COND(Ph) = 9;
    const float cond[9][5] = {{1, 0, 0, 1000, 500}, {1, 0, 0, 1000, 500}, {1, 0, 0, 1000, 500},
                              {1, 0, 0, 1000, 500}, {1, 0, 0, 1000, 500}, {1, 0, 0, 1000, 500},
                              {0, 0, 1, 2, 1},      {1, 0, 0, 2, 1},      {0, 1, 0, 1, 0}};
    for (int32_t i = 1; i <= 9; ++i) {
      for (int32_t j = 1; j <= 3; ++j) ph.SIZE_COND_INT(j, i, Ph) = 0;
      for (int32_t j = 1; j <= 5; ++j) ph.SIZE_COND_REAL(j, i, Ph) = cond[i - 1][j - 1];
      t.problem.value(Ph, ps::Size1 + i - 1, Pat, 0.25f + 0.05f * static_cast<float>(i % 3));
    }
    return t.Phase_Slot(k, 1.0e-3f);
  };
}
std::vector<Job_Case> Size_Jobs(int32_t k) {
  return {Cw("ZnO X-rays TCH, quadratic size", 7, Size(k)), Cw("ZnO X-rays TCH, harmonic size", 7, Harmonic_Size(k))};
}

// Slot k on the two-wavelength job (with the second wavelength's own U, V,
// W: UVW_LAMBDA2_ON).
std::function<Fd_Parameter(Kind_Sweep_Test&)> Second_Wavelength(int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    t.Two_Wavelengths();
    PATTERN_SETTINGS.UVW_LAMBDA2_ON(Pat) = true;
    t.problem.value(Ph, ps::U_Lam2, Pat, 0.035f).value(Ph, ps::U_Lam2 + 1, Pat, -0.012f).value(Ph, ps::W_Lam2, Pat, 0.014f);
    return t.Phase_Slot(k, least);
  };
}
// The special reflection's corrections (the tenth reflection, 62.9 degrees).
std::function<Fd_Parameter(Kind_Sweep_Test&)> Special(int32_t k, float least) {
  return [=](Kind_Sweep_Test& t) {
    t.Special_Reflection(10);
    return t.Phase_Slot(k, least);
  };
}

// Slot k (13-18) of an anisotropic oxygen (N_t 2), every beta away from zero;
// by the general routines and by the fast ones of the pseudo-Voigt and TCH
// modes.
std::vector<Job_Case> Beta_Jobs(int32_t k) {
  const auto refine = [k](Kind_Sweep_Test&) {
    ATOM_ARRAYS.N_t(2) = 2;
    const float b[] = {0.012f, 0.011f, 0.006f, 0.004f, 0.002f, 0.003f};
    for (int32_t j = 0; j < 6; ++j) ATOM_ARRAYS.ATOM_PAR(2, 13 + j) = b[j];
    return Kind_Sweep_Test::Atom_Slot(2, k, 1.0e-3f);
  };
  return {Cw("ZnO X-rays pV, anisotropic oxygen", 5, refine),
          Cw("ZnO X-rays pV, anisotropic oxygen, fast mode", 5, refine, true),
          Cw("ZnO X-rays TCH, anisotropic oxygen, fast mode", 7, refine, true)};
}

// The other shapes of the general routines: Gaussian (0), Lorentzian (1),
// the modified and intermediate Lorentzians (2, 3) and the pseudo-Voigt
// with axial divergence (12).
std::vector<Job_Case> Other_Shapes(int32_t k) {
  const auto refine = [k](Kind_Sweep_Test& t) { return t.Phase_Slot(k); };
  return {Cw("ZnO X-rays Gaussian", 0, refine), Cw("ZnO X-rays Lorentzian", 1, refine),
          Cw("ZnO X-rays modified Lorentzian", 2, refine), Cw("ZnO X-rays intermediate Lorentzian", 3, refine),
          Cw("ZnO X-rays pV with axial divergence", 12, refine)};
}
std::vector<Job_Case> With(std::vector<Job_Case> jobs, const std::vector<Job_Case>& more) {
  jobs.insert(jobs.end(), more.begin(), more.end());
  return jobs;
}

// Every constant-wavelength peak shape with its asymmetry and without it
// (all four terms 0), the general routines: the same term must act on each.
std::vector<Job_Case> Every_Shape(const std::function<Fd_Parameter(Kind_Sweep_Test&)>& refine) {
  struct Shape {
    const char* name;
    int32_t npr;
  };
  const Shape shapes[] = {{"Gaussian", 0}, {"Lorentzian", 1}, {"modified Lorentzian", 2}, {"intermediate Lorentzian", 3},
                          {"pV", 5}, {"Pearson VII", 6}, {"TCH", 7}, {"pV with axial divergence", 12}};
  std::vector<Job_Case> cases;
  for (const Shape& shape : shapes)
    for (const bool asymmetric : {true, false}) {
      const std::string name = "ZnO X-rays " + std::string(shape.name) + (asymmetric ? ", asymmetric" : ", no asymmetry");
      cases.push_back(Cw(Lasting(name), shape.npr, [=](Kind_Sweep_Test& t) {
        if (!asymmetric)
          for (const int32_t k : {ps::Asy1, ps::Asy2, ps::Asy3, ps::Asy4}) t.problem.value(Ph, k, Pat, 0.0f);
        // The exponent of Pearson VII as the Pearson rows take it (1.8 to 3.3).
        if (shape.npr == 6) t.problem.value(Ph, ps::Shape1, Pat, 1.5f).value(Ph, ps::X, Pat, 0.2f).value(Ph, ps::Y, Pat, 0.1f);
        return refine(t);
      }));
    }
  return cases;
}
// The additional profile on a background read from a file.
Fd_Parameter Profile_On_File_Background(Kind_Sweep_Test& t) {
  for (const Background_Kind& kind : Background_Kinds())
    if (std::string(kind.name) == "background from a file") kind.build();
  Kind_Sweep_Test::Background_Profile(4.0f);
  return t.Pattern_Slot(391, 1.0e-3f);
}

// The microabsorption terms (MORE 1), entry k refined.
Job_Case Microabsorption(int32_t k) {
  return Cw("ZnO microabsorption", 5, [k](Kind_Sweep_Test& t) {
    auto& s = PATTERN_SETTINGS;
    s.More(Pat) = 1;
    s.PATTERN_PARAMS(10, Pat) = 0.1f;
    s.PATTERN_PARAMS(11, Pat) = 0.3f;
    s.PATTERN_PARAMS(12, Pat) = 0.2f;
    return t.Pattern_Slot(k, 1.0e-3f);
  });
}

const char* const Time_Of_Flight = "time-of-flight kind: no time-of-flight job in this sweep yet";
const char* const Job_Sweep = "a kind of magnetic, rigid-group or single-crystal jobs: checked on the example jobs of "
                              "parameter_kind_sweep_jobs_test.cpp";

// The axial-divergence asymmetry of kinds 7 and 12 with a D_L that matters
// (0.0145 against S_L 0.02), the peaks at the reflections' own angles (no
// zero or displacement terms). The quadrature's rule size follows the
// asymmetric range, and its nodes change form at the plateau edge and where
// the weight is cut next to 2theta_B, so the value is smooth in S_L and D_L
// only piece by piece: the difference step is held inside one piece, and
// every reflection's rule and node forms are asserted the same at both ends
// of it (a step across an edge would add the jump of the value to the
// quotient). Inside a piece the value is still computed in single precision:
// the lowest angle and the nodes move in steps of a few units of the last
// place and the weight next to the cut is steep, so central differences of
// steps this small scatter by a few per cent about the slope; the tolerance
// (6% of each normal-equation entry, 3% of the derivative) allows that and
// no more.
Job_Case Axial_Divergence(const char* job, int32_t npr, int32_t k, float step, bool fast = false) {
  Job_Case c = Cw(job, npr, [k, step](Kind_Sweep_Test& t) {
    auto& s = PATTERN_SETTINGS;
    for (int32_t e : {pattern_slot::Zero, pattern_slot::SyCos, pattern_slot::SySin}) s.PATTERN_PARAMS(e, Pat) = 0.0f;
    t.problem.value(Ph, ps::S_L, Pat, 0.02f).value(Ph, ps::D_L, Pat, 0.0145f);
    return t.Phase_Slot(k, step, 0.0f);
  }, fast);
  c.tolerance = 6.0e-2;
  c.step_check = [](const Fd_Parameter& p) {
    float& x = *p.slots.front().value;
    const float x0 = x, h = std::max(p.relative_step * std::fabs(x0), p.least_step);
    const auto layouts = [](float at, float& slot) {
      slot = at;
      std::vector<zorl::Asym_Layout> v;
      for (int32_t r = 1; r <= PHASE_PATTERN_PARAMETERS.NREF_PHASE(Ph, Pat); ++r) {
        const float t2t = REFLECTION_ARRAYS.REFS(r, 2, Pat);
        const float sl = REFLECTION_ARRAYS.SL_I(r, Pat) + PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::S_L, Pat);
        const float dl = REFLECTION_ARRAYS.DL_I(r, Pat) + PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, ps::D_L, Pat);
        v.push_back(zorl::Asym_Node_Layout(t2t, sl, dl, 0));
      }
      return v;
    };
    const std::vector<zorl::Asym_Layout> lower = layouts(x0 - h, x), upper = layouts(x0 + h, x);
    x = x0;
    ASSERT_EQ(lower.size(), upper.size());
    bool plateau = false;
    for (size_t r = 0; r < lower.size(); ++r) {
      EXPECT_EQ(lower[r].rule, upper[r].rule) << "reflection " << r + 1 << ": the step changes the rule size";
      EXPECT_TRUE(lower[r].nodes == upper[r].nodes) << "reflection " << r + 1 << ": the step moves a node across an edge";
      plateau = plateau || std::count(lower[r].nodes.begin(), lower[r].nodes.end(), zorl::Asym_Node::Plateau) > 0;
    }
    EXPECT_TRUE(plateau) << "no reflection has nodes on its plateau: the step holds nothing";
  };
  return c;
}

std::vector<Kind_Row> Rows() {
  using S = Status;
  return {
      // Pattern entries (Table P).
      {"Zero", S::Checked, "", With(Cw_Pattern(pattern_slot::Zero, 2.0e-3f), Tof_Pattern(pattern_slot::Zero, 0.5f))},
      {"SyCos", S::Checked, "", Cw_Pattern(pattern_slot::SyCos, 2.0e-3f)},
      {"SySin", S::Checked, "", Cw_Pattern(pattern_slot::SySin, 2.0e-3f)},
      {"Dtt1", S::Checked, "", {Tof_Dtt(2)}},
      {"Dtt2", S::Checked, "", {Tof_Dtt(3)}},
      {"Ztherm", S::Checked, "", {Tof_Two_Channel_Pattern(4, 0.5f)}},
      {"Dtt1t", S::Checked, "", {Tof_Two_Channel_Pattern(5, 1.0e-2f, &PATTERN_SETTINGS.EFFECTIVE_DTT(4, Pat), 1.0e-4f)}},
      {"Dtt2t", S::Checked, "", {Tof_Two_Channel_Pattern(6, 1.0e-1f, &PATTERN_SETTINGS.EFFECTIVE_DTT(5, Pat))}},
      {"Xcross", S::Checked, "", {Tof_Two_Channel_Pattern(7, 2.0e-3f)}},
      {"Wcross", S::Checked, "", {Tof_Two_Channel_Pattern(8, 0.2f)}},
      {"Lambda", S::Checked, "", {Cw("ZnO X-rays pV", 5, [](Kind_Sweep_Test& t) {
         // The cycle copies entry 9 into the wavelength the calculation reads.
         return t.Pattern_Slot(pattern_slot::Lambda, 1.0e-5f, 1.0e-4f, &PATTERN_SETTINGS.Lambda1(Pat));
       })}},
      {"TOF_2Theta", S::Not_Applicable, "the bank angle: the reader fixes its code to 0", {}},
      {"P0_mabs", S::Checked, "", {Microabsorption(10)}},
      {"Cp_mabs", S::Checked, "", {Microabsorption(11)}},
      {"Tau_mabs", S::Checked, "", {Microabsorption(12)}},
      {"Lambda_rat", S::Checked, "", {Cw("ZnO X-rays pV, two wavelengths", 5, [](Kind_Sweep_Test& t) {
         t.Two_Wavelengths();
         PATTERN_SETTINGS.PATTERN_PARAMS(13, Pat) = 0.5f;
         return t.Pattern_Slot(13, 1.0e-4f);
       })}},
      {"Bck_", S::Checked, "", With(Background_Cases(), Every_Shape(Profile_On_File_Background))},
      // Atom slots (Table A).
      {"X_", S::Checked, "", Cw_Atom(2, 1)},
      {"Y_", S::Checked, "", Cw_Atom(2, 2)},
      {"Z_", S::Checked, "", Cw_Atom(2, 3)},
      {"Biso_", S::Checked, "", Cw_Atom(1, 4)},
      {"Occ_", S::Checked, "", Cw_Atom(2, 5)},
      {"C1_", S::Not_Applicable, Job_Sweep, {}}, {"Rx_", S::Not_Applicable, Job_Sweep, {}},
      {"Rmom_", S::Not_Applicable, Job_Sweep, {}}, {"Mr_", S::Not_Applicable, Job_Sweep, {}},
      {"C2_", S::Not_Applicable, Job_Sweep, {}}, {"Ry_", S::Not_Applicable, Job_Sweep, {}},
      {"RPhi_", S::Not_Applicable, Job_Sweep, {}}, {"ThRGB_", S::Not_Applicable, Job_Sweep, {}},
      {"Mi_", S::Not_Applicable, Job_Sweep, {}}, {"C3_", S::Not_Applicable, Job_Sweep, {}},
      {"Rz_", S::Not_Applicable, Job_Sweep, {}}, {"RThet_", S::Not_Applicable, Job_Sweep, {}},
      {"PhRGB_", S::Not_Applicable, Job_Sweep, {}}, {"HChi_", S::Not_Applicable, Job_Sweep, {}},
      {"C4_", S::Not_Applicable, Job_Sweep, {}}, {"Ix_", S::Not_Applicable, Job_Sweep, {}},
      {"Imon_", S::Not_Applicable, Job_Sweep, {}}, {"Dm_In_", S::Not_Applicable, Job_Sweep, {}},
      {"HPhi_", S::Not_Applicable, Job_Sweep, {}}, {"C5_", S::Not_Applicable, Job_Sweep, {}},
      {"Iy_", S::Not_Applicable, Job_Sweep, {}}, {"IPhi_", S::Not_Applicable, Job_Sweep, {}},
      {"TheIn_", S::Not_Applicable, Job_Sweep, {}}, {"HThet_", S::Not_Applicable, Job_Sweep, {}},
      {"C6_", S::Not_Applicable, Job_Sweep, {}}, {"Iz_", S::Not_Applicable, Job_Sweep, {}},
      {"IThet_", S::Not_Applicable, Job_Sweep, {}}, {"PhiIn_", S::Not_Applicable, Job_Sweep, {}},
      {"Mphas_", S::Not_Applicable, Job_Sweep, {}}, {"X_RGB_", S::Not_Applicable, Job_Sweep, {}},
      {"C7_", S::Not_Applicable, Job_Sweep, {}}, {"Y_RGB_", S::Not_Applicable, Job_Sweep, {}},
      {"C8_", S::Not_Applicable, Job_Sweep, {}}, {"Z_RGB_", S::Not_Applicable, Job_Sweep, {}},
      {"C9_", S::Not_Applicable, Job_Sweep, {}}, {"ChRGB_", S::Not_Applicable, Job_Sweep, {}},
      {"bet11_", S::Checked, "", Beta_Jobs(13)},
      {"bet22_", S::Checked, "", Beta_Jobs(14)},
      {"bet33_", S::Checked, "", Beta_Jobs(15)},
      {"bet12_", S::Checked, "", Beta_Jobs(16)},
      {"bet13_", S::Checked, "", Beta_Jobs(17)},
      {"bet23_", S::Checked, "", Beta_Jobs(18)},
      {"FF", S::Not_Applicable, Job_Sweep, {}},
      // Phase-in-pattern slots (Table H).
      {"Scale", S::Checked, "", With(Cw_Phase(1), Tof_Phase(1))},
      {"Scale1", S::Checked, "slot 1, the same as Scale", Cw_Phase(1)},
      {"Bover", S::Checked, "", Cw_Phase(2, 1.0e-3f)},
      {"U-cagl", S::Checked, "energy dispersive: the same slot without a name, refined by its code",
       With(With(Cw_Phase(ps::U), Ed_Phase(ps::U, 1.0e-7f)), Cw("ZnO X-rays pV, mixing that follows the width", 5, [](Kind_Sweep_Test& t) {
         t.problem.value(Ph, ps::LorStr, Pat, 0.5f);
         return t.Phase_Slot(ps::U);
       }))},
      {"V-cagl", S::Checked, "energy dispersive: the same slot without a name, refined by its code", With(Cw_Phase(ps::V), Ed_Phase(ps::V, 1.0e-6f))},
      {"W-cagl", S::Checked, "energy dispersive: the same slot without a name, refined by its code",
       With(With(With(Cw_Phase(ps::W), Other_Shapes(ps::W)), Ed_Phase(ps::W, 1.0e-4f)),
            Every_Shape([](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::W); }))},
      {"Cell_A", S::Checked, "", With(Cw_Phase(ps::Cell_A, 1.0e-6f, 1.0e-4f), Tof_Phase(ps::Cell_A, 1.0e-7f, 1.0e-4f))},
      {"Cell_B", S::Checked, "", Cw_Phase(ps::Cell_A + 1, 1.0e-6f, 1.0e-4f)},
      {"Cell_C", S::Checked, "", Cw_Phase(ps::Cell_A + 2, 1.0e-6f, 1.0e-4f)},
      {"Cell_D", S::Checked, "", Cw_Phase(ps::Cell_A + 3, 1.0e-5f)},
      {"Cell_E", S::Checked, "", Cw_Phase(ps::Cell_A + 4, 1.0e-5f)},
      {"Cell_F", S::Checked, "", Cw_Phase(ps::Cell_A + 5, 1.0e-5f)},
      {"Asym1", S::Checked, "", Cw_Phase(ps::Asy1)},
      {"Asym2", S::Checked, "", Cw_Phase(ps::Asy2)},
      {"Asym3", S::Checked, "", Cw_Phase(ps::Asy3)},
      {"Asym4", S::Checked, "", Cw_Phase(ps::Asy4)},
      {"X-tan", S::Checked, "energy dispersive: the same slot without a name, refined by its code",
       With(With(With(Cw_Phase(ps::X), Cw("ZnO X-rays Pearson VII", 6, Pearson(ps::X, 1.0e-3f))),
                 Cw("ZnO X-rays tripled pV", 4, Triple_Pv(ps::X, 1.0e-4f))),
            Ed_Phase(ps::X, 1.0e-5f))},
      {"Y-cos", S::Checked, "TCH, Pearson VII and tripled pV: the pseudo-Voigt of kind 5 has no Y term; energy "
                            "dispersive TCH: the same slot without a name, refined by its code",
       {Cw("ZnO X-rays TCH", 7, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::Y); }),
        Ed("ZnO energy dispersive TCH", 7, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::Y, 1.0e-4f); }),
        Inert_On(Ed("ZnO energy dispersive pV", 5, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::Y, 1.0e-4f); })),
        Cw("ZnO X-rays Pearson VII", 6, Pearson(ps::Y, 1.0e-3f)), Cw("ZnO X-rays tripled pV", 4, Triple_Pv(ps::Y, 1.0e-4f))}},
      {"EtaPV", S::Checked, "kinds 5 and 12: the TCH mixing comes from the widths",
       {Cw("ZnO X-rays pV", 5, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::Shape1); }),
        Cw("ZnO X-rays pV with axial divergence", 12, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::Shape1); })}},
      {"G-Size", S::Checked, "", Cw_Phase(ps::GauSiz, 1.0e-4f)},
      {"LorStr", S::Checked, "pV and split pV: the slope of eta with the width; TCH: it splits the strain term",
       {Cw("ZnO X-rays pV", 5, [](Kind_Sweep_Test& t) { return t.Phase_Slot(ps::LorStr, 1.0e-3f); }),
        // A pattern whose pseudo-Voigt sets it is not left to the fast routines.
        Cw("ZnO X-rays pV, fast mode", 5, [](Kind_Sweep_Test& t) {
          t.problem.value(Ph, ps::LorStr, Pat, 0.01f);
          PATTERN_SETTINGS.CALC_MODE(Pat) = Calc_Mode_Of_Pattern(Pat);
          return t.Phase_Slot(ps::LorStr, 1.0e-3f);
        }, true),
        Cw("ZnO X-rays split pV", 11, Split_Pv(ps::LorStr, 1.0e-3f)),
        Cw("ZnO X-rays TCH, quartic strain", 7, [](Kind_Sweep_Test& t) {
          t.problem.value(Ph, ps::LorStr, Pat, 0.3f);
          return Strain(ps::LorStr)(t);
        })}},
      {"SL_asym", S::Checked, "split pV: the left width term below 90 degrees; TCH and pV with axial divergence: as DL_asym",
       {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::S_L, 6.0e-5f)),
        Axial_Divergence("ZnO X-rays TCH, axial divergence", 7, ps::S_L, 6.0e-5f),
        Axial_Divergence("ZnO X-rays pV with axial divergence", 12, ps::S_L, 6.0e-5f)}},
      {"DL_asym", S::Checked,
       "TCH and pV with axial divergence; the difference step is held inside one piece of the quadrature (rule size "
       "and node forms asserted the same at both ends), as the value jumps where they change",
       {Axial_Divergence("ZnO X-rays TCH, axial divergence", 7, ps::D_L, 6.0e-5f),
        Axial_Divergence("ZnO X-rays TCH, axial divergence, fast mode", 7, ps::D_L, 6.0e-5f, true),
        Axial_Divergence("ZnO X-rays pV with axial divergence", 12, ps::D_L, 6.0e-5f)}},
      {"phZero", S::Checked, "", Cw_Phase_Shift(ps::Zero_ph)},
      {"phSyCos", S::Checked, "", Cw_Phase_Shift(ps::Zero_ph + 1)},
      {"phSySin", S::Checked, "", Cw_Phase_Shift(ps::SySin_ph)},
      {"MPears", S::Checked, "", {Cw("ZnO X-rays Pearson VII", 6, Pearson(ps::Shape1, 1.0e-3f))}},
      {"U-left", S::Checked, "",
       {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::U, 1.0e-5f)),
        Cw("ZnO X-rays split pV, mixing that follows the width", 11, [](Kind_Sweep_Test& t) {
          t.problem.value(Ph, ps::LorStr, Pat, 0.5f);
          return Split_Pv(ps::U, 1.0e-5f)(t);
        })}},
      {"V-left", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::V, 1.0e-5f))}},
      {"W-left", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::W, 1.0e-5f))}},
      {"X-left", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::X, 1.0e-5f))}},
      {"Y-left", S::Inert, "the split pseudo-Voigt has no Y term", {Cw("ZnO X-rays split pV", 11, Split_Pv(ps::Y, 1.0e-3f))}},
      {"U-Rght", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(46, 1.0e-5f))}},
      {"V-Rght", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(47, 1.0e-5f))}},
      {"W-Rght", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(48, 1.0e-5f))}},
      {"EtaRght0", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(49, 1.0e-4f))}},
      {"X-Rght", S::Checked, "", {Cw("ZnO X-rays split pV", 11, Split_Pv(50, 1.0e-5f))}},
      {"Shp1", S::Checked, "", {Cw("ZnO X-rays tripled pV", 4, Triple_Pv(ps::S_L, 1.0e-6f))}},
      {"Shp2", S::Checked, "", {Cw("ZnO X-rays tripled pV", 4, Triple_Pv(ps::D_L, 6.0e-5f))}},
      {"U-Lam2", S::Checked, "", {Cw("ZnO X-rays pV, two wavelengths", 5, Second_Wavelength(ps::U_Lam2, 1.0e-5f)), Cw("ZnO X-rays TCH, two wavelengths", 7, Second_Wavelength(ps::U_Lam2, 1.0e-5f))}},
      {"V-Lam2", S::Checked, "", {Cw("ZnO X-rays pV, two wavelengths", 5, Second_Wavelength(ps::U_Lam2 + 1, 1.0e-5f))}},
      {"W-Lam2", S::Checked, "", {Cw("ZnO X-rays pV, two wavelengths", 5, Second_Wavelength(ps::W_Lam2, 1.0e-5f))}},
      {"Or1", S::Checked, "",
       {Cw("ZnO X-rays pV, exponential orientation", 5, Orientation(0, 12, 1.0e-3f)),
        Cw("ZnO X-rays pV, March-Dollase orientation", 5, Orientation(1, 12, 1.0e-3f))}},
      {"Or2", S::Checked, "",
       {Cw("ZnO X-rays pV, exponential orientation", 5, Orientation(0, 13, 1.0e-3f)),
        Cw("ZnO X-rays pV, March-Dollase orientation", 5, Orientation(1, 13, 1.0e-3f))}},
      {"PO_MDol_", S::Checked, "", {Cw("ZnO X-rays pV, two March-Dollase axes", 5, Orientation(2, 85, 1.0e-3f)),
                                    Cw("ZnO X-rays pV, two March-Dollase axes", 5, Orientation(2, 87, 1.0e-3f))}},
      {"PO_Frac_", S::Checked, "", {Cw("ZnO X-rays pV, two March-Dollase axes", 5, Orientation(2, 86, 1.0e-3f))}},
      {"Strain1", S::Checked, "", Strain_Jobs(ps::Strain1 + 0)},
      {"Strain2", S::Checked, "", Strain_Jobs(ps::Strain1 + 1)},
      {"Strain3", S::Checked, "", Strain_Jobs(ps::Strain1 + 2)},
      {"Strain4", S::Checked, "", Strain_Jobs(ps::Strain1 + 3)},
      {"Strain5", S::Checked, "", Strain_Jobs(ps::Strain1 + 4)},
      {"Strain6", S::Checked, "", Strain_Jobs(ps::Strain1 + 5)},
      {"Strain7", S::Checked, "", Strain_Jobs(ps::Strain1 + 6)},
      {"Strain8", S::Checked, "", Strain_Jobs(ps::Strain1 + 7)},
      {"Strain9", S::Checked, "", Strain_Jobs(ps::Strain1 + 8)},
      {"Strain10", S::Checked, "", Strain_Jobs(ps::Strain1 + 9)},
      {"Strain11", S::Checked, "", Strain_Jobs(ps::Strain1 + 10)},
      {"Strain12", S::Checked, "", Strain_Jobs(ps::Strain1 + 11)},
      {"Strain13", S::Checked, "", Strain_Jobs(ps::Strain1 + 12)},
      {"Strain14", S::Checked, "", Strain_Jobs(ps::Strain1 + 13)},
      {"Strain15", S::Checked, "", Strain_Jobs(ps::Strain1 + 14)},
      {"G-Str", S::Inert, "enters no time-of-flight width (a constant-wavelength Y slot elsewhere)", {Tof_Phase_At(16, 5.0f, 1.0e-2f)}},
      {"Size1", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 0)},
      {"Size2", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 1)},
      {"Size3", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 2)},
      {"Size4", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 3)},
      {"Size5", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 4)},
      {"Size6", S::Checked, "TCH: the pseudo-Voigt has no size term", Size_Jobs(ps::Size1 + 5)},
      {"Size7", S::Checked, "only a size model of 7 or more hkl conditions reads it", {Cw("ZnO X-rays TCH, size by hkl conditions", 7, Conditional_Size(ps::Size1 + 6))}},
      {"Size8", S::Checked, "only a size model of 8 or more hkl conditions reads it", {Cw("ZnO X-rays TCH, size by hkl conditions", 7, Conditional_Size(ps::Size1 + 7))}},
      {"Size9", S::Checked, "only a size model of 9 or more hkl conditions reads it", {Cw("ZnO X-rays TCH, size by hkl conditions", 7, Conditional_Size(ps::Size1 + 8))}},
      {"L-Size", S::Checked, "slot 51, the first size term", Size_Jobs(ps::Size1)},
      {"Shift1", S::Checked, "the uniaxial shift; no term of the Laue-class forms; time of flight: alphQ unless the shift "
                             "model reads it",
       {Tof_Shift_Slot("cubic time of flight, alphQ", 0, 38, 1.0e-3f),
        Tof_Shift_Slot("cubic time of flight, shift along c*", 1, 38, 5.0e-2f),
        Tof_Shift_Slot("cubic time of flight, Laue-class shift forms, alphQ", 101, 38, 1.0e-3f),
        Cw("ZnO X-rays pV, shift along c*", 5, Shift(1, ps::Shift1, 1.0e-3f)),
        Cw("ZnO X-rays TCH, shift along c*", 7, Shift(1, ps::Shift1, 1.0e-3f)),
        Cw("ZnO X-rays TCH, shift along c*, fast mode", 7, Shift(1, ps::Shift1, 1.0e-3f), true),
        Cw("ZnO X-rays pV, shift along c*, fast mode", 5, Shift(1, ps::Shift1, 1.0e-3f), true),
        Inert_On(Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift1, 1.0e-3f)))}},
      {"Shift2", S::Checked, "time of flight: betaQ (no shift model reads it); inert on constant wavelength",
       {Tof_Shift_Slot("cubic time of flight, betaQ", 0, 39, 1.0e-3f),
        Tof_Shift_Slot("cubic time of flight, shift along c*, betaQ", 1, 39, 1.0e-3f),
        Tof_Shift_Slot("cubic time of flight, Laue-class shift forms, betaQ", 101, 39, 1.0e-3f),
        Inert_On(Cw("ZnO X-rays pV, shift along c*", 5, Shift(1, ps::Shift1 + 1, 1.0e-3f))),
        Inert_On(Cw("ZnO X-rays TCH, shift along c*, fast mode", 7, Shift(1, ps::Shift1 + 1, 1.0e-3f), true)),
        Inert_On(Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift1 + 1, 1.0e-3f)))}},
      {"Shift3", S::Inert, "no constant-wavelength shift model reads it",
       {Cw("ZnO X-rays TCH, shift along c*, fast mode", 7, Shift(1, ps::Shift3, 1.0e-3f), true),
        Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift3, 1.0e-3f))}},
      {"D2_Shf", S::Checked, "the quadratic form's second term (slot 65)",
       {Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift_Model1 + 1, 2.0e-2f))}},
      {"D4_Shf", S::Checked, "the quartic form's first term",
       {Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift_Model1 + 6, 2.0e-2f))}},
      {"Shf", S::Checked, "the Laue-class forms; not the uniaxial shift",
       {Tof_Shift_Slot("cubic time of flight, Laue-class shift forms", 101, ps::Shift_Model1, 1.0e-4f),
        Cw("ZnO X-rays pV, hexagonal shift forms", 5, Shift(112, ps::Shift_Model1, 2.0e-2f)),
        Cw("ZnO X-rays TCH, hexagonal shift forms", 7, Shift(112, ps::Shift_Model1, 2.0e-2f)),
        Inert_On(Cw("ZnO X-rays pV, shift along c*", 5, Shift(1, ps::Shift_Model1, 2.0e-2f))),
        Cw("ZnO X-rays pV, hexagonal shift forms, Sol 0", 5, [](Kind_Sweep_Test& t) {
          const Fd_Parameter p = Shift(112, ps::Shift_Model1, 2.0e-2f)(t);
          PHASE_SETTINGS.Sol(Ph) = 0;
          return p;
        })}},
      {"DHG2_ref", S::Checked, "",
       {Cw("ZnO X-rays pV, a special reflection", 5, Special(98, 1.0e-4f)),
        Cw("ZnO X-rays TCH, a special reflection", 7, Special(98, 1.0e-4f)),
        Cw("ZnO X-rays pV, a special reflection, fast mode", 5, Special(98, 1.0e-4f), true),
        Cw("ZnO X-rays TCH, a special reflection, fast mode", 7, Special(98, 1.0e-4f), true)}},
      {"DHLo_ref", S::Checked, "TCH: the pseudo-Voigt has no Lorentzian width", {Cw("ZnO X-rays TCH, a special reflection", 7, Special(99, 1.0e-4f)), Inert_On(Cw("ZnO X-rays pV, a special reflection", 5, Special(99, 1.0e-4f)))}},
      {"Shft_ref", S::Checked, "", {Cw("ZnO X-rays pV, a special reflection", 5, Special(100, 2.0e-3f)), Cw("ZnO X-rays TCH, a special reflection", 7, Special(100, 2.0e-3f))}},
      {"Sig-2", S::Checked, "", {Tof_Phase(3, 1.0e-3f)}}, {"Sig-1", S::Checked, "", {Tof_Phase(4, 1.0e-2f)}},
      {"Sig-0", S::Checked, "", {Tof_Phase(5, 1.0e-2f)}}, {"Sig-Q", S::Checked, "", {Tof_Phase_At(15, 20.0f, 1.0e-2f), Tof_Two_Channel_Phase(15, 1.0e-2f)}},
      {"Alpha0", S::Checked, "", {Tof_Phase(14, 1.0e-4f), Tof_Two_Channel_Phase(14, 1.0e-3f)}},
      {"Beta0", S::Checked, "", {Tof_Phase(35, 1.0e-4f), Tof_Two_Channel_Phase(35, 1.0e-3f)}},
      {"Alpha1", S::Checked, "", {Tof_Phase(36, 1.0e-4f), Tof_Two_Channel_Phase(36, 1.0e-3f)}},
      {"Beta1", S::Checked, "", {Tof_Phase(37, 1.0e-5f), Tof_Two_Channel_Phase(37, 1.0e-3f)}},
      {"Alph0t", S::Checked, "", {Tof_Two_Channel_Phase(60, 1.0e-3f)}}, {"Beta0t", S::Checked, "", {Tof_Two_Channel_Phase(61, 1.0e-3f)}},
      {"Alph1t", S::Checked, "", {Tof_Two_Channel_Phase(62, 1.0e-3f)}}, {"Beta1t", S::Checked, "", {Tof_Two_Channel_Phase(63, 1.0e-3f)}},
      {"ExtTOF", S::Checked, "", {Tof_Extinction()}}, {"TOF_Abs1", S::Checked, "", {Tof_Absorption(41)}},
      {"TOF_Abs2", S::Checked, "", {Tof_Absorption(42)}}, {"Gam-2", S::Checked, "", {Tof_Phase_At(46, 0.5f, 1.0e-3f)}},
      {"Gam-1", S::Checked, "", {Tof_Phase(47, 1.0e-3f)}}, {"Gam-0", S::Checked, "", {Tof_Phase_At(48, 5.0f, 1.0e-2f)}},
      {"LStr", S::Checked, "", {Tof_Phase_At(49, 1.0f, 1.0e-3f)}}, {"LSiz", S::Inert, "enters no time-of-flight width", {Tof_Phase_At(50, 1.0f, 1.0e-3f)}},
      {"Z1", S::Checked, "G-Size of the time-of-flight width", {Tof_Phase_At(34, 0.5f, 1.0e-3f)}}, {"Z0", S::Checked, "the first size term (here of the quadratic form)",
       {Tof([](Kind_Sweep_Test& t) {
         PHASE_SETTINGS.Size_Model(Ph) = 30;
         t.problem.value(Ph, ps::Size1, Pat, 0.5f);
         return t.Phase_Slot(ps::Size1, 1.0e-2f);
       })}},
      {"Ext1", S::Not_Applicable, Job_Sweep, {}}, {"Ext2", S::Not_Applicable, Job_Sweep, {}},
      {"Ext3", S::Not_Applicable, Job_Sweep, {}}, {"Ext4", S::Not_Applicable, Job_Sweep, {}},
      {"Ext5", S::Not_Applicable, Job_Sweep, {}}, {"Ext6", S::Not_Applicable, Job_Sweep, {}},
      {"Ext7", S::Inert, "no extinction model reads a seventh value (shown in parameter_kind_sweep_jobs_test.cpp)", {}},
      {"Scale2", S::Not_Applicable, Job_Sweep, {}}, {"Scale3", S::Not_Applicable, Job_Sweep, {}},
      {"Scale4", S::Not_Applicable, Job_Sweep, {}}, {"Scale5", S::Not_Applicable, Job_Sweep, {}},
      {"Scale6", S::Not_Applicable, Job_Sweep, {}}, {"Scale7", S::Not_Applicable, Job_Sweep, {}},
      {"Scale8", S::Not_Applicable, Job_Sweep, {}}, {"Scale9", S::Not_Applicable, Job_Sweep, {}},
      {"Scale10", S::Not_Applicable, Job_Sweep, {}}, {"Scale11", S::Not_Applicable, Job_Sweep, {}},
      {"Scale12", S::Not_Applicable, Job_Sweep, {}}, {"Scale13", S::Not_Applicable, Job_Sweep, {}},
      {"Scale14", S::Not_Applicable, Job_Sweep, {}}, {"Scale15", S::Not_Applicable, Job_Sweep, {}},
      {"Scale16", S::Not_Applicable, Job_Sweep, {}}, {"Scale17", S::Not_Applicable, Job_Sweep, {}},
      {"Scale18", S::Not_Applicable, Job_Sweep, {}}, {"Scale19", S::Not_Applicable, Job_Sweep, {}},
      {"Scale20", S::Not_Applicable, Job_Sweep, {}}, {"Scale21", S::Not_Applicable, Job_Sweep, {}},
      {"Scale22", S::Not_Applicable, Job_Sweep, {}}, {"Scale23", S::Not_Applicable, Job_Sweep, {}},
      {"Scale24", S::Not_Applicable, Job_Sweep, {}},
  };
}

const char* Status_Name(Status s) {
  switch (s) {
    case Status::Checked: return "checked";
    case Status::Inert: return "inert by the model";
    case Status::Not_Applicable: return "not applicable";
    case Status::Not_Covered: return "NOT COVERED YET";
  }
  return "";
}

// Every stem of the name tables has exactly one row; the table is printed.
TEST(Parameter_Kind_Sweep, EveryNamedKindHasARow) {
  const std::vector<Kind_Row> rows = Rows();
  std::set<std::string> named, listed;
  for (const Param_Stem& s : Pattern_Stems) named.insert(std::string(s.stem));
  for (const Param_Stem& s : Atom_Stems) named.insert(std::string(s.stem));
  for (const Param_Stem& s : Phase_Stems) named.insert(std::string(s.stem));
  for (const Kind_Row& r : rows) {
    EXPECT_TRUE(listed.insert(r.stem).second) << "two rows for " << r.stem;
    EXPECT_TRUE(named.count(r.stem)) << r.stem << " is not a stem of the name tables";
    // A checked row names its jobs; an inert one may name jobs on which it is shown inert.
    if (r.status == Status::Checked) {
      EXPECT_FALSE(r.cases.empty()) << r.stem << ": a checked row names its jobs";
    } else if (r.status != Status::Inert) {
      EXPECT_TRUE(r.cases.empty()) << r.stem << ": only checked and inert rows name jobs";
    }
    if (r.status != Status::Checked) {
      EXPECT_STRNE(r.note, "") << r.stem << " says why";
    }
  }
  for (const std::string& n : named) EXPECT_TRUE(listed.count(n)) << "no row for the parameter kind " << n;
  std::printf("%-12s %-18s %s\n", "kind", "status", "jobs, or why");
  for (const Kind_Row& r : rows) {
    std::string jobs;
    for (const Job_Case& c : r.cases) jobs += (jobs.empty() ? "" : "; ") + std::string(c.job);
    std::printf("%-12s %-18s %s%s%s\n", r.stem, Status_Name(r.status), jobs.c_str(),
                (!jobs.empty() && r.note[0] != '\0') ? " - " : "", r.note);
  }
}

// The stems of the rows with jobs, one test each.
std::vector<std::string> Checked_Stems() {
  std::vector<std::string> stems;
  for (const Kind_Row& r : Rows())
    if (!r.cases.empty()) stems.emplace_back(r.stem);
  return stems;
}

// Every checked row on every one of its jobs: a step moves the counts and
// the accumulated derivative is the central difference; an inert row's jobs:
// a step moves nothing and there is no derivative.
class Checked_Kind : public ::testing::TestWithParam<std::string> {};

TEST_P(Checked_Kind, MovesTheModelWithItsFiniteDifferenceDerivative) {
  for (const Kind_Row& r : Rows()) {
    if (GetParam() != r.stem) continue;
    for (const Job_Case& c : r.cases) {
      SCOPED_TRACE(std::string(r.stem) + " on " + c.job);
      Kind_Sweep_Test t;
      t.SetUp();
      const Fd_Parameter p = c.setup(t);
      if (r.status == Status::Inert || c.inert) t.Check_Inert(p);
      else t.Check(p, c.step_check, c.tolerance);
      t.TearDown();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parameter_Kind_Sweep, Checked_Kind, ::testing::ValuesIn(Checked_Stems()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace brovenix::testing
