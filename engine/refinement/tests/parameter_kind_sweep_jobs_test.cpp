// The parameter kinds of the job kinds beyond the powder profile: magnetic
// phases (moments as components, spherical angles, helices and basis
// coefficients, by propagation vector and by Shubnikov group, magnetic form
// factors), modulated moments of superspace phases (powder and single
// crystal), rigid groups (with TLS tensors), symmetry modes, single-crystal intensities and
// flipping ratios, energy-dispersive patterns. Each job is an example job read from
// its control file by the engine's reader and set up by the listing writer;
// one value is refined as a further parameter, and (1) a step of it moves the
// calculated counts, intensities or ratios, (2) the derivative the cycle
// accumulates for it equals the central difference of those values. The
// table of kinds is printed by the test.
#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "crystlib/numerics/zorl_random_deviates.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/parameter_names.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/cycle_background.h"
#include "engine/refinement/integrated_cycle.h"
#include "engine/refinement/point_contributions.h"
#include "engine/refinement/refinement_cycle_state.h"
#include "engine/refinement/tests/cycle_test_fixture.h"
#include "engine/refinement/tests/finite_difference_normal_equations.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/sequential_settings.h"
#include "engine/structure_factors/object_form_factors.h"
#include "engine/structure_factors/rigid_body.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/random.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

using testing_support::Fd_Parameter;

bool Powder_Pattern(int32_t p) { return PATTERN_SETTINGS.Pattern_Flag(p) != 0 && !JOB_NAMES.INT_PATTERN(p); }

// The caches of the phases that a cycle clears before its first reflection.
void New_Cycle() {
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    PHASE_SETTINGS.SF_Ready(ph) = 0;
    PHASE_SETTINGS.ModesApplied(ph) = 0;
    PHASE_SETTINGS.MomentsReady(ph) = 0;
  }
}

// The calculated counts of every powder pattern, as the cycle forms them:
// the background recomputed, the profile, the background each point reads.
std::vector<double> Powder_Counts() {
  New_Cycle();
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (Powder_Pattern(p) && Background_Recomputed(p)) Cycle_Background(p);
  CALCULATE_PATTERN_PROFILES();
  std::vector<double> v;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (Powder_Pattern(p))
      for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(p); ++i)
        v.push_back(static_cast<double>(POINT_ARRAYS.YC(i, p)) + BKG_AT_POINT(i, p));
  return v;
}

// One observation of an integrated-intensity pattern as the cycle weighs it.
struct Integrated_Observation {
  double calculated, observed, weight;
};

// The calculated value of every observation of the integrated patterns (a
// group of reflections summed into the observation that closes it), with its
// observed value and weight; for jobs of one scale per domain code and no
// lambda/2 harmonics.
std::vector<Integrated_Observation> Integrated_Observations() {
  New_Cycle();
  Integrated_Data_Of_Cycle(RUN_ARRAYS.N_Refined);
  const auto& ra = REFLECTION_ARRAYS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  std::vector<Integrated_Observation> obs;
  for (int32_t n = 1; n <= RUN_ARRAYS.NPATT; ++n) {
    if (PATTERN_SETTINGS.Pattern_Flag(n) == 0 || !JOB_NAMES.INT_PATTERN(n)) continue;
    for (int32_t f = 1; f <= RUN_ARRAYS.Nph; ++f) {
      if (!Integrated_Phase(n, f)) continue;
      const bool flipping = std::abs(PHASE_SETTINGS.Jbt(f)) == 10 && PHASE_SETTINGS.itypd(f, n) == 2;
      const Integrated_Block b = Integrated_Block_Of(n, f);
      double group = 0.0;
      for (int32_t r = b.last; r >= b.first; --r) {
        const int32_t code = std::abs(ra.ICOD(r, n));
        if (flipping) group += ra.FF(r, n);
        else if (code != 0) group += pp.PHASE_PAR(f, Scale_Slot_Of_Code(code), n) * ra.FF(r, n) * ra.CORR(r, n);
        const float gobs = ra.FOBS(r, n), sigma = ra.SIGM(r, n);
        if (gobs < pp.RMub(f, n) * sigma) {
          if (gobs >= 0.0f) group = 0.0;
          continue;
        }
        double q = 1.0;
        const double v = Integrated_Variance(n, f, gobs, group, sigma, ra.REFS(r, 4, n), 0.01, q);
        if (v <= 0.0) {  // no weight: not an observation of the fit
          group = 0.0;
          continue;
        }
        const double var = std::max(v, 1.0e-10);
        obs.push_back({group, gobs, PATTERN_SETTINGS.W_PAT(n) * pp.RMua(f, n) * q / var});
        group = 0.0;
      }
    }
  }
  return obs;
}

// Marks one value of the job refined as parameter n and gives its address.
using Refined_Value = std::function<float*(int32_t n)>;

// Slot k of the a-th atom of the job (counted over all phases); start, when
// given, is put in first (away from a value where the slope vanishes).
Refined_Value Atom(int32_t a, int32_t k, float start = NAN) {
  return [=](int32_t n) {
    auto& at = ATOM_ARRAYS;
    if (!std::isnan(start)) at.ATOM_PAR(a, k) = start;
    at.ATOM_NUM(a, k) = n;
    at.ATOM_PAR_MULT(a, k) = 1.0f;
    at.ATOM_CODE(a, k) = 10.0f * static_cast<float>(n) + 1.0f;
    return &at.ATOM_PAR(a, k);
  };
}
// Slot k of phase ph in pattern 1.
Refined_Value Phase(int32_t ph, int32_t k, float start = NAN) {
  return [=](int32_t n) {
    auto& pp = PHASE_PATTERN_PARAMETERS;
    if (!std::isnan(start)) pp.PHASE_PAR(ph, k, 1) = start;
    pp.PHASE_PAR_NUM(ph, k, 1) = n;
    pp.PHASE_PAR_MULT(ph, k, 1) = 1.0f;
    pp.PHASE_CODE(ph, k, 1) = 10.0f * static_cast<float>(n) + 1.0f;
    return &pp.PHASE_PAR(ph, k, 1);
  };
}
// Amplitude k of the symmetry modes of phase ph.
Refined_Value Mode(int32_t ph, int32_t k) {
  return [=](int32_t n) {
    auto& s = PHASE_SETTINGS;
    s.Mode_Amplitude_Code(k, ph) = n;
    s.Mode_Amplitude_Mult(k, ph) = 1.0f;
    return &s.Mode_Amplitude(k, ph);
  };
}

// Pattern entry k of pattern 1.
Refined_Value Pattern(int32_t k) {
  return [=](int32_t n) {
    auto& ps = PATTERN_SETTINGS;
    ps.PATTERN_PAR_NUM(k, 1) = n;
    ps.PATTERN_CODES(k, 1) = 1.0f;
    return &ps.PATTERN_PARAMS(k, 1);
  };
}
// The value, once the job is changed as given.
Refined_Value After(std::function<void()> change, Refined_Value value) {
  return [=](int32_t n) {
    change();
    return value(n);
  };
}
// Every other observation of the first integrated phase takes domain code c,
// whose multiplier (Scale2 .. Scale24) is then refined from the value 0.6.
Refined_Value Domain_Scale(int32_t c) {
  return After(
      [c] {
        const Integrated_Block b = Integrated_Block_Of(1, 1);
        for (int32_t r = b.first; r <= b.last; r += 2) REFLECTION_ARRAYS.ICOD(r, 1) = c;
      },
      Phase(1, SCALE_SLOT_TABLE[static_cast<size_t>(c)], 0.6f));
}

using Edits = std::vector<std::pair<std::string, std::string>>;

struct Job_Case {
  std::string kind;     // the kind as the user meets it
  std::string stem;     // its stem in the parameter-name tables, or "" where it has none
  std::string example;  // the example job
  Refined_Value value;
  float least_step = 1.0e-4f, relative_step = 1.0e-3f;
  // Texts of the control file replaced before it is read (from, to).
  Edits edits{};
  // Why the value does not reach the calculation on this job ("" when it does).
  std::string inert{};
};

class Job_Kind_Sweep : public Cycle_Test {
 protected:
  void SetUp() override {
    Cycle_Test::SetUp();
    base_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(base_);
    Cycle_Test::TearDown();
  }
  // Every store a job read from its control file fills.
  static void Reset_Job() {
    Reset_Profile_Problem();
    Reset_Cycle_Stores();
    Job_Files_State.reset();
    SEQUENTIAL_SETTINGS.reset();
    WRITE_OUT_MOD.reset();
    zorl::Line_Reader_State.reset();
    // A group set-up left by the job before would count as done for the new one.
    RIGID_GROUP_ARRAYS.reset();
  }

  // Reads the example job from its control file in a folder of its own and
  // sets it up as the run does before its cycles.
  void Load(const std::string& example, const Edits& edits, bool must_read = true) {
    Reset_Job();
    const std::filesystem::path folder = base_ / example;
    std::filesystem::create_directories(folder);
    std::string code = example;
    std::replace(code.begin(), code.end(), '-', '_');
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(MORVELAN_SOURCE_DIR) / "examples" / example))
      std::filesystem::copy_file(e.path(), folder / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
    if (!edits.empty()) {
      std::ifstream in(code + ".pcr");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const auto& [from, to] : edits) {
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
      }
      std::ofstream(code + ".pcr") << text;
    }
    JOB_NAMES.CODFIL = rt::fit(code, Name_Length);
    JOB_NAMES.DATA_FILE(1) = rt::fit(code, Name_Length);
    OPEN_JOB_FILES(Open_Control_File, 1, 1);
    OPEN_JOB_FILES(Open_Listing_And_Summary, 1, 1);
    READ_PCR();
    if (!must_read) return;
    ASSERT_EQ(zorl::Line_Reader_State.status, 0) << rt::trim(zorl::Line_Reader_State.message_lines(1));
    WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE = 1;
    WRITE_OUT();
    ASSERT_LE(zorl::Line_Reader_State.status, 0) << rt::trim(zorl::Line_Reader_State.message_lines(1));
    PROFILE_SERVICES.Pref_Orient = PREF_ORIENT;
    PROFILE_SERVICES.Pref_Orient_ED = PREF_ORIENT_ED;
    PROFILE_SERVICES.Pref_Orient_TOF = PREF_ORIENT_TOF;
    for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
      if (!Powder_Pattern(p)) continue;
      PROFILE_LOOP_STATE.BKG_MODEL(p) = Background_Model_Flag(p);
      PATTERN_SETTINGS.BKG_TRANSFORM(p) = PATTERN_SETTINGS.Nba(p) == 1 && PATTERN_SETTINGS.Nba_Sign(p) == 1;
      ORDER_POINT_CONTRIBUTIONS(p, PATTERN_SETTINGS.NPTS(p));
    }
  }

  // The job's values refined as they are, and one more: the value of the
  // case, whose moves and cycle derivative are checked.
  // The job of the case read, its value refined as one parameter more (its
  // number n); nullptr when the job could not be set up.
  float* Load_Refined(const Job_Case& c, int32_t& n) {
    Load(c.example, c.edits);
    if (HasFatalFailure()) return nullptr;
    n = RUN_ARRAYS.N_Refined + 1;
    EXPECT_LE(n, RUN_ARRAYS.MaxPARAM);
    if (n > RUN_ARRAYS.MaxPARAM) return nullptr;
    float* value = c.value(n);
    RUN_ARRAYS.N_Refined = n;
    return value;
  }

  void Check(const Job_Case& c) {
    int32_t n = 0;
    float* value = Load_Refined(c, n);
    if (value == nullptr) return;
    const Fd_Parameter p{{{value, 1.0f}}, c.least_step, c.relative_step};
    bool powder = false;
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k) powder = powder || Powder_Pattern(k);
    testing_support::Fd_Observations obs;
    std::function<std::vector<double>()> model;
    std::function<void()> accumulate;
    if (powder) {
      // Observed counts: Poisson deviates of the calculated ones (seeded).
      model = [] {
        const int32_t keep = RUN_ARRAYS.N_Refined;
        RUN_ARRAYS.N_Refined = 0;
        std::vector<double> v = Powder_Counts();
        RUN_ARRAYS.N_Refined = keep;
        return v;
      };
      accumulate = [] { Powder_Counts(); };
      const std::vector<double> y0 = model();
      zorl::Reset_Random_Saved_State();
      rt::random_seed_put(std::array<int32_t, 2>{2029, 47});
      size_t j = 0;
      for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
        if (Powder_Pattern(k))
          for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(k); ++i, ++j) {
            const double mean = std::max(y0[j], 1.0);
            POINT_ARRAYS.Y(i, k) = static_cast<float>(zorl::Random_Poisson(static_cast<float>(mean)));
            POINT_ARRAYS.VAR(i, k) = static_cast<float>(mean);
            obs.observed.push_back(POINT_ARRAYS.Y(i, k));
            obs.weight.push_back(1.0 / POINT_ARRAYS.VAR(i, k));
          }
      rt::random_reset();
    } else {
      model = [] {
        const int32_t keep = RUN_ARRAYS.N_Refined;
        RUN_ARRAYS.N_Refined = 0;
        std::vector<double> v;
        for (const Integrated_Observation& o : Integrated_Observations()) v.push_back(o.calculated);
        RUN_ARRAYS.N_Refined = keep;
        return v;
      };
      accumulate = [] { Integrated_Observations(); };
      for (const Integrated_Observation& o : Integrated_Observations()) {
        obs.observed.push_back(o.observed);
        obs.weight.push_back(o.weight);
      }
    }
    // (1) A step of a thousand difference steps moves the calculated values.
    const std::vector<double> y0 = model();
    ASSERT_FALSE(y0.empty());
    const float x = *value, h = 1000.0f * std::max(p.relative_step * std::fabs(x), p.least_step);
    *value = x + h;
    const std::vector<double> y1 = model();
    *value = x;
    double top = 0.0, moved = 0.0;
    for (size_t i = 0; i < y0.size(); ++i) {
      top = std::max(top, std::fabs(y0[i]));
      moved = std::max(moved, std::fabs(y1[i] - y0[i]));
    }
    if (!c.inert.empty()) {
      EXPECT_LE(moved, 1.0e-6 * top) << "a value the table calls inert moves the calculated values";
      return;
    }
    EXPECT_GT(moved, 1.0e-5 * top) << "a step of the value does not move the calculated values";
    // (2) The cycle's normal equations of the value against the central difference.
    testing_support::Expect_Finite_Difference_Normal_Equations({p}, model, obs, accumulate, 2.0e-2, n);
  }

  // A powder job whose observed counts are its own calculated ones, the
  // value of the case shifted by `shift` and refined alone by the cycle's
  // normal equations (Newton steps VX / RJAC): it returns to its start.
  void Return_To_Start(const Job_Case& c, float shift) {
    int32_t n = 0;
    float* value = Load_Refined(c, n);
    if (value == nullptr) return;
    const float start = *value;
    const int32_t keep = RUN_ARRAYS.N_Refined;
    RUN_ARRAYS.N_Refined = 0;
    const std::vector<double> y0 = Powder_Counts();
    RUN_ARRAYS.N_Refined = keep;
    size_t j = 0;
    for (int32_t k = 1; k <= RUN_ARRAYS.NPATT; ++k)
      if (Powder_Pattern(k))
        for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(k); ++i, ++j) {
          POINT_ARRAYS.Y(i, k) = static_cast<float>(y0[j]);
          POINT_ARRAYS.VAR(i, k) = static_cast<float>(std::max(y0[j], 1.0));
        }
    *value = start + shift;
    auto& r = REFINED_PARAMETER_ARRAYS;
    for (int step = 0; step < 8; ++step) {
      r.VX(n) = 0.0f, r.RJAC(n, n) = 0.0f;
      Powder_Counts();
      if (!(r.RJAC(n, n) > 0.0f)) {  // not fatal: the table's other rows still run
        ADD_FAILURE() << "the value has no derivative";
        return;
      }
      *value += r.VX(n) / r.RJAC(n, n);
    }
    EXPECT_NEAR(*value, start, 2.0e-3f * std::fabs(shift)) << "from " << start + shift;
  }

 private:
  std::filesystem::path base_;
};

// The example jobs: in mn-af, mn-af-basis and mn-af-msg the Mn of the
// magnetic phase is atom 3 (after Mn and O of the nuclear phase); in mn-sdw
// (moments modulated by their Fourier components) and mn-sdw-spherical (the
// same in spherical form) Mn is atom 1; the rigid SO4 group of rigid-so4 is
// centred on atom 3 (S1), its oxygens 4 to 7 placed by internal coordinates.
std::vector<Job_Case> Cases() {
  // mn-af with its magnetic phase in spherical form: modulus 3.5, azimuth
  // 30 and polar angle 60 degrees.
  const Edits Spherical{{"   1   0   0 0.0 0.0 1.0   1   0  -1", "   1   0   0 0.0 0.0 1.0  -1   0  -1"},
                        {"1.00000   0.000   0.000   3.500", "1.00000   3.500  30.000  60.000"}};
  // A second Mn at (1/2 1/2 0) in the magnetic phase of mn-af (atom 4).
  const Edits Two_Moments{
      {"   1   0   0 0.0 0.0 1.0   1   0  -1", "   2   0   0 0.0 0.0 1.0   1   0  -1"},
      {"                  0.00    0.00    0.00    0.00    0.00    0.00    0.00\n!------->",
       "                  0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
       "Mn2    MMN2   1  0  0.50000 0.50000 0.00000 0.50000 1.00000   0.000   0.000   3.500\n"
       "                 0.00    0.00    0.00    0.00    0.00      0.00    0.00    0.00\n"
       "                 0.000   0.000   0.000   0.000   0.000   0.000   0.000\n"
       "                  0.00    0.00    0.00    0.00    0.00    0.00    0.00\n!------->"}};
  // The magnetic phase of mn-af as a helix (Hel 2 on its further phase
  // line): amplitudes Mr 3 and Mi 2, chi 30, phi 20 and theta 40 degrees.
  const Edits Helix{{"   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   5   0\n",
                     "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0         0.000   1   5   1\n"
                     "   0   0   2   0   0   0  1.0000  0.0000  0.0000  0.0000   1   0   0   0\n"}};
  const auto Helical = [] {
    EXPECT_EQ(PHASE_SETTINGS.Hel(2), 2) << "the phase is not read as a helix";
    const float v[] = {3.0f, 2.0f, 30.0f, 20.0f, 40.0f};
    for (int32_t k = 6; k <= 10; ++k) ATOM_ARRAYS.ATOM_PAR(3, k) = v[k - 6];
  };
  // An imaginary part of modulus 1 at 40 degrees from c.
  const auto Imaginary = [] { ATOM_ARRAYS.ATOM_PAR(3, 9) = 1.0f, ATOM_ARRAYS.ATOM_PAR(3, 11) = 40.0f; };
  std::vector<Job_Case> c = {
      // Moments of a phase described by its propagation vector (Cartesian components).
      {"moment along c, k-vector phase", "Rz_", "mn-af", Atom(3, 8)},
      {"moment along a, k-vector phase", "Rx_", "mn-af", Atom(3, 6, 1.0f)},
      {"moment along b, k-vector phase", "Ry_", "mn-af", Atom(3, 7, 1.0f)},
      {"imaginary moment along a, k-vector phase", "Ix_", "mn-af", Atom(3, 9, 0.5f)},
      {"imaginary moment along b, k-vector phase", "Iy_", "mn-af", Atom(3, 10, 0.5f)},
      {"imaginary moment along c, k-vector phase", "Iz_", "mn-af", Atom(3, 11, 0.5f)},
      {"magnetic phase of the only magnetic atom", "Mphas_", "mn-af", Atom(3, 12, 0.1f), 1.0e-4f, 1.0e-3f, {},
       "one magnetic atom: its phase is the phase of the whole structure factor"},
      {"magnetic phase of a second magnetic atom", "Mphas_", "mn-af", Atom(4, 12, 0.1f), 1.0e-4f, 1.0e-3f, Two_Moments},
      {"displacement of a magnetic atom", "Biso_", "mn-af", Atom(3, 4)},
      {"occupation of a magnetic atom", "Occ_", "mn-af", Atom(3, 5)},
      // Moments of a k-vector phase in spherical form (Jbt -1): modulus, azimuth, polar angle.
      {"moment modulus, spherical", "Rmom_", "mn-af", Atom(3, 6), 1.0e-4f, 1.0e-3f, Spherical},
      {"moment azimuth, spherical", "RPhi_", "mn-af", Atom(3, 7), 1.0e-2f, 1.0e-5f, Spherical},
      {"moment polar angle, spherical", "RThet_", "mn-af", Atom(3, 8), 1.0e-2f, 1.0e-5f, Spherical},
      {"imaginary moment modulus, spherical", "Imon_", "mn-af", Atom(3, 9, 1.0f), 1.0e-4f, 1.0e-3f, Spherical},
      {"imaginary moment azimuth, spherical", "IPhi_", "mn-af", After(Imaginary, Atom(3, 10, 30.0f)), 1.0e-2f, 1.0e-5f,
       Spherical},
      {"imaginary moment polar angle, spherical", "IThet_", "mn-af", After(Imaginary, Atom(3, 11)), 1.0e-2f,
       1.0e-5f, Spherical},
      // Moments of a helix: amplitudes and angles.
      {"helix real amplitude", "Mr_", "mn-af", After(Helical, Atom(3, 6)), 1.0e-4f, 1.0e-3f, Helix},
      {"helix imaginary amplitude", "Mi_", "mn-af", After(Helical, Atom(3, 7)), 1.0e-4f, 1.0e-3f, Helix},
      {"helix angle chi", "HChi_", "mn-af", After(Helical, Atom(3, 8)), 1.0e-2f, 1.0e-5f, Helix},
      {"helix angle phi", "HPhi_", "mn-af", After(Helical, Atom(3, 9)), 1.0e-2f, 1.0e-5f, Helix},
      {"helix angle theta", "HThet_", "mn-af", After(Helical, Atom(3, 10)), 1.0e-2f, 1.0e-5f, Helix},
      // Moments as coefficients of basis vectors.
      {"basis coefficient 1", "C1_", "mn-af-basis", Atom(3, 6)},
      {"basis coefficient 2 of a single basis vector", "C2_", "mn-af-basis", Atom(3, 7, 1.0f), 1.0e-4f, 1.0e-3f, {},
       "one basis vector (N_Bas 1): no second vector for the coefficient"},
      // Moments in a Shubnikov group.
      {"moment along c, Shubnikov group", "Rz_", "mn-af-msg", Atom(3, 8)},
      {"moment along a, Shubnikov group", "Rx_", "mn-af-msg", Atom(3, 6), 1.0e-4f, 1.0e-3f, {},
       "the fourfold axis through Mn in P_c4/mcc keeps its moment along c"},
      {"moment along b, Shubnikov group", "Ry_", "mn-af-msg", Atom(3, 7), 1.0e-4f, 1.0e-3f, {},
       "the fourfold axis through Mn in P_c4/mcc keeps its moment along c"},
      // Modulated moments: Fourier amplitudes, Cartesian and spherical.
      {"cosine amplitude along x of the first harmonic", "", "mn-sdw", Atom(1, 21)},
      {"cosine amplitude along z of the first harmonic", "", "mn-sdw", Atom(1, 23)},
      {"sine amplitude along x of the first harmonic", "", "mn-sdw", Atom(1, 24, 0.5f), 1.0e-4f, 1.0e-3f, {},
       "the inversion of P-1(abg)0 through Mn makes the modulation even: no sine term"},
      {"static moment along z of a modulated phase", "", "mn-sdw", Atom(1, 8, 0.5f)},
      {"cosine modulus of the first harmonic", "", "mn-sdw-spherical", Atom(1, 21)},
      {"cosine polar angle of the first harmonic", "", "mn-sdw-spherical", Atom(1, 23), 1.0e-2f, 1.0e-5f},
      {"cosine azimuth of the first harmonic", "", "mn-sdw-spherical", Atom(1, 22, 30.0f), 1.0e-2f, 1.0e-5f, {},
       "the satellites of (h k l) and (k h l) fall together in the tetragonal cell, and their sum does not depend on "
       "the in-plane direction of the moment"},
      // A modulated phase on single-crystal intensities (main reflections and satellites).
      {"cosine amplitude along x, single crystal", "", "cr-helix-sx", Atom(1, 21)},
      {"cosine amplitude along z, single crystal", "", "cr-helix-sx", Atom(1, 23)},
      {"sine amplitude along x, single crystal", "", "cr-helix-sx", Atom(1, 24, 0.5f)},
      {"sine amplitude along y, single crystal", "", "cr-helix-sx", Atom(1, 25)},
      {"position of an oxygen, single crystal of a modulated phase", "X_", "cr-helix-sx", Atom(2, 1)},
      // A rigid group: orientation, position of its centre, internal coordinates.
      {"rigid group orientation theta", "ThRGB_", "rigid-so4", Atom(3, 7), 1.0e-2f},
      {"rigid group orientation phi", "PhRGB_", "rigid-so4", Atom(3, 8), 1.0e-2f},
      {"rigid group orientation chi", "ChRGB_", "rigid-so4", Atom(3, 15), 1.0e-2f},
      {"rigid group centre x", "X_RGB_", "rigid-so4", Atom(3, 12)},
      {"rigid group centre y", "Y_RGB_", "rigid-so4", Atom(3, 13)},
      {"rigid group centre z", "Z_RGB_", "rigid-so4", Atom(3, 14)},
      {"internal distance of a group atom", "Dm_In_", "rigid-so4", Atom(6, 9)},
      {"internal polar angle of a group atom", "TheIn_", "rigid-so4", Atom(6, 10), 1.0e-2f},
      {"internal azimuth of a group atom", "PhiIn_", "rigid-so4", Atom(6, 11), 1.0e-2f},
      {"displacement of a group atom", "Biso_", "rigid-so4", Atom(4, 4)},
      // Symmetry modes.
      {"amplitude of the first mode", "", "bto-modes", Mode(1, 1)},
      {"amplitude of the second mode", "", "bto-modes", Mode(1, 2)},
      // Single-crystal intensities.
      {"scale of the intensities", "Scale1", "nacl-sx", Phase(1, 1)},
      {"displacement, single crystal", "Biso_", "nacl-sx", Atom(1, 4)},
      {"isotropic extinction", "Ext1", "nacl-sx", Phase(1, 13)},
      {"seventh extinction value", "Ext7", "nacl-sx", Phase(1, 19, 0.5f), 1.0e-4f, 1.0e-3f, {},
       "no extinction model reads a seventh value"},
      // Flipping ratios (the form-factor values: Form_Factor_Cases below).
      {"displacement, flipping ratios", "Biso_", "fe-flip", Atom(1, 4), 1.0e-4f, 1.0e-3f, {},
       "the temperature factor is common to the nuclear and magnetic parts and cancels in the ratio"},

      // Energy-dispersive pattern.
      {"zero, energy dispersive", "Zero", "caf2-ed", Pattern(1), 1.0e-3f},
      {"scale, energy dispersive", "Scale", "caf2-ed", Phase(1, 1)},
      {"displacement, energy dispersive", "Biso_", "caf2-ed", Atom(1, 4)},
      {"cell, energy dispersive", "Cell_A", "caf2-ed", Phase(1, 6), 1.0e-7f, 1.0e-4f},
  };
  // rigid-so4 with its SO4 group a TLS group (option 5 on S1) and the 21
  // TLS values named under the phase's further parameters (Furth 21), in the
  // order T11 T22 T33 T12 T13 T23, L11 .. L23, S11 S22 S33 S12 S13 S23 S21 S31 S32.
  static const char* const tls_names[21] = {"T11", "T22", "T33", "T12", "T13", "T23", "L11",
                                            "L22", "L33", "L12", "L13", "L23", "S11", "S22",
                                            "S33", "S12", "S13", "S23", "S21", "S31", "S32"};
  static const float tls_values[21] = {0.010f,  0.012f,  0.015f,  0.001f,  -0.002f, 0.0015f, 0.002f,
                                       0.003f,  0.0025f, 0.0004f, 0.0002f, -0.0003f, 0.001f, -0.0015f,
                                       0.0005f, -0.0005f, 0.0003f, -0.0002f, 0.0004f, 0.0001f, -0.0003f};
  std::string tls_block = "! TLS parameters: \n";
  for (int32_t t = 0; t < 21; ++t) tls_block += rt::write_string("(A14,F14.6,F14.6)", std::string(tls_names[t]), tls_values[t], 0.0f) + "\n";
  const Edits Tls{{"   4   0   0   0   0         0.000", "   4   0   0   0  21         0.000"},
                  {"1.00000  1.00000   1.0  31.0  24.0", "1.00000  1.00000   5.0  31.0  24.0"},
                  {"!  2Th1/TOF1", tls_block + "!  2Th1/TOF1"}};
  // A TLS value t is slot 97 + t of the phase; S22 is not a value of its
  // own: the group takes -(S11 + S33) for it, the trace of S being zero.
  for (int32_t t = 1; t <= 21; ++t)
    c.push_back({std::string("TLS ") + tls_names[t - 1] + " of a rigid group", "", "rigid-so4", Phase(1, 97 + t),
                 1.0e-5f, 1.0e-3f, Tls, t == 14 ? "S22 is set to -(S11 + S33) at each set-up of the group" : ""});
  // Nine basis vectors in mn-af-basis: coefficients 2 to 9 (slots 7 to 11, 13 to 15).
  const Edits Nine_Vectors{{"   1     1     1     1     1\n", "   1     1     1     1     9\n"},
                           {"  0\n!\nSYMM", "  0 0 0 0 0 0 0 0 0\n!\nSYMM"},
                           {"BASR  0 0 1\n", "BASR  0 0 1  1 0 0  0 1 0  1 1 0  1 -1 0  1 0 1  0 1 1  1 1 1  1 -1 1\n"}};
  const std::array<int32_t, 8> coefficient_slots{7, 8, 9, 10, 11, 13, 14, 15};
  for (size_t j = 0; j < coefficient_slots.size(); ++j)
    c.push_back({"basis coefficient " + std::to_string(j + 2), "C" + std::to_string(j + 2) + "_", "mn-af-basis",
                 Atom(3, coefficient_slots[j], 0.5f), 1.0e-4f, 1.0e-3f, Nine_Vectors});
  // Anisotropic extinction: the six coefficients of Ext-Model 4.
  const Edits anisotropic{{"   1.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    1",
                           "   1.00000   0.50000   0.40000   0.20000   0.10000   0.30000   0.00000    4"}};
  for (int32_t j = 1; j <= 6; ++j)
    c.push_back({"anisotropic extinction " + std::to_string(j), "Ext" + std::to_string(j), "nacl-sx", Phase(1, 12 + j),
                 1.0e-3f, 1.0e-3f, anisotropic});
  // Domain multipliers 2 to 24.
  for (int32_t k = 2; k <= 24; ++k)
    c.push_back({"multiplier of domain code " + std::to_string(k), "Scale" + std::to_string(k), "nacl-sx", Domain_Scale(k)});
  return c;
}

// The form-factor values of a magnetic atom, kind by kind, on flipping
// ratios: the bcc Fe of fe-flip as the only atom of a cell in P 1 (no
// operator averages its density over the cubic site), its species set to
// the kind, with the form-factor lines and orbital block the kind reads.
struct Form_Factor_Kind {
  std::string species;
  std::vector<float> values;  // slots 19 on
  std::string integers;       // the orbital block's integers line ("" when the kind has no block)
  // The slots (counted from 19) that the kind's form factor reads, with their names.
  std::vector<std::string> names;
  std::string inert;  // why the slots beyond the named ones move nothing
};

std::vector<Form_Factor_Kind> Form_Factor_Kinds() {
  return {
      {"MPOL", {1.5f, 0.1f, 0.05f, 0.02f}, "", {"c0 of <j0>", "c2 of <j2>", "c4 of <j4>", "c6 of <j6>"},
       "the <jl> combination reads slots 19 to 22 only"},
      // A p orbital, Slater radial function of power 3 (exponent 3 per angstrom).
      {"DIPO", {1.5f, 0.8f, 0.5f, 30.0f, 0.4f, 20.0f, 3.0f}, "  1 -3",
       {"population", "A(11+)", "A(11-)", "Phi(11-)", "A(10+)", "Phi(10+)", "radial parameter"},
       "a p orbital reads slots 19 to 25 only"},
      // A d orbital, hydrogen-like 4d radial function.
      {"QUAD", {1.2f, 0.7f, 0.3f, 40.0f, 0.5f, 50.0f, 0.2f, 60.0f, 0.6f, 70.0f, 4.5f}, "  2  4",
       {"population", "A(22+)", "A(22-)", "Phi(22-)", "A(21+)", "Phi(21+)", "A(21-)", "Phi(21-)", "A(20+)",
        "Phi(20+)", "Zeff"},
       "a d orbital reads slots 19 to 29 only"},
      // An f orbital, hydrogen-like 5f radial function.
      {"HXAP", {0.9f, 0.6f, 0.2f, 10.0f, 0.3f, 20.0f, 0.4f, 30.0f, 0.1f, 40.0f, 0.2f, 50.0f, 0.5f, 60.0f, 5.0f},
       "  3  5",
       {"population", "A(33+)", "A(33-)", "Phi(33-)", "A(32+)", "Phi(32+)", "A(32-)", "Phi(32-)", "A(31+)",
        "Phi(31+)", "A(31-)", "Phi(31-)", "A(30+)", "Phi(30+)", "Zeff"},
       "an f orbital reads slots 19 to 33 only"},
      // An s-p hybrid, Slater functions 3p and 3s.
      {"DISP", {1.1f, 0.5f, 0.4f, 15.0f, 0.3f, 25.0f, 0.6f, 35.0f, 3.5f, 2.5f}, "  3  3 -1",
       {"population", "A(11+)", "A(11-)", "Phi(11-)", "A(10+)", "Phi(10+)", "A(00+)", "Phi(00+)", "zeta(p)",
        "zeta(s)"},
       "an s-p hybrid reads slots 19 to 28 only"},
      // A multipole expansion to order 4, Slater densities of powers 2, 2, 2, 2, 3, 4.
      {"MULT",
       {0.2f, 3.0f, 0.9f, 2.5f, 0.1f, 0.2f, 0.3f, 2.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 2.2f, 0.1f, 0.2f,
        0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 2.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 2.6f},
       "  2  2  2  2  3  4",
       {"A(00+)", "Zed(s1)", "B(00+)", "Zed(s2)", "A(11-)", "A(10+)", "A(11+)", "Zed(1)", "A(22-)", "A(21-)",
        "A(20+)", "A(21+)", "A(22+)", "Zed(2)", "A(33-)", "A(32-)", "A(31-)", "A(30+)", "A(31+)", "A(32+)",
        "A(33+)", "Zed(3)", "A(44-)", "A(43-)", "A(42-)", "A(41-)", "A(40+)", "A(41+)", "A(42+)", "A(43+)",
        "A(44+)", "Zed(4)"},
       "the expansion ends at the exponent of order 4 (slot 50)"},
      {"OCTU", {1.0f, 0.5f}, "", {}, "no form-factor routine serves the kind: the atom adds no magnetic scattering"},
  };
}

// fe-flip with the kind's lines: the species, the form-factor lines of the
// kind holding its values (the first two still refined, as the job has
// them), and the orbital block (its local frame turned 40 degrees about
// (1 2 3)). The values are in the file because the set-up already lists the
// initial form factor of the atom. The other kinds than MPOL in P 1 with a
// second, non-magnetic atom (O1), so that the imaginary part of the form
// factor (odd orders, s-p terms) moves the ratios at first order, through
// the nuclear-magnetic interference, and not through |FM|^2 alone.
Edits Form_Factor_Job(const Form_Factor_Kind& k, const std::string& label = "Fe3") {
  const std::string lines =
      "   1.50000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "     11.00    21.00     0.00     0.00     0.00     0.00     0.00\n"
      "   0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "      0.00     0.00     0.00     0.00     0.00     0.00     0.00\n!------->";
  std::string ours;
  const int32_t pairs = Form_Factor_Line_Pairs(k.species);
  for (int32_t i = 0; i < 7 * pairs; ++i) {
    const size_t j = static_cast<size_t>(i);
    ours += rt::write_string("(F10.5)", j < k.values.size() ? k.values[j] : 0.0f) + (i % 7 == 6 ? "\n" : "");
    if (i % 7 == 6) ours += i == 6 ? "     11.00    21.00     0.00     0.00     0.00     0.00     0.00\n"
                                   : "      0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
  }
  if (!k.integers.empty()) ours += k.integers + "\n 40.0000    1.0000  2.0000  3.0000\n";
  if (k.species == "MPOL") return {{"Fe3  MPOL", label + "  " + k.species}, {lines, ours + "!------->"}};
  ours += "O1   O     0   0  0.23000 0.41000 0.17000 0.50000 0.020833  0   0\n"
          "              0.00    0.00    0.00    0.00    0.00\n";
  return {{"   1   0   0 0.0 0.0 1.0  10   4", "   2   0   0 0.0 0.0 1.0  10   4"},
          {"I m -3 m", "P 1     "},
          {"Fe3  MPOL", label + "  " + k.species},
          {lines, ours + "!------->"}};
}

// One row per form-factor slot that the reader reads for each kind.
std::vector<Job_Case> Form_Factor_Cases() {
  std::vector<Job_Case> c;
  for (const Form_Factor_Kind& k : Form_Factor_Kinds()) {
    const std::string species = k.species;
    const auto read_as_kind = [species] {
      EXPECT_EQ(rt::trim(ATOM_ARRAYS.Typ(1)), species) << "the atom is not read as its kind";
    };
    const int32_t last = 18 + 7 * Form_Factor_Line_Pairs(k.species);
    for (int32_t slot = 19; slot <= last; ++slot) {
      const size_t i = static_cast<size_t>(slot - 19);
      const bool named = i < k.names.size();
      std::string name = named ? k.names[i] : "unused";
      // The tables give <j6> to the rare earths only: that term is shown on holmium.
      const bool j6 = species == "MPOL" && slot == 22;
      if (j6) name += " of holmium";
      // Phases in degrees take steps of half a degree: a hundredth moves
      // the ratios by less than the single-precision values resolve.
      const bool angle = name.starts_with("Phi");
      c.push_back({species + " " + name + " (slot " + std::to_string(slot) + "), flipping ratios", "FF", "fe-flip",
                   After(read_as_kind, Atom(1, slot)), angle ? 0.5f : 1.0e-4f, angle ? 1.0e-5f : 1.0e-3f,
                   Form_Factor_Job(k, j6 ? "Ho3" : "Fe3"), named ? "" : k.inert});
    }
  }
  // The other radial models: hydrogen-like functions of a p orbital and of
  // an s-p hybrid (3p and 3s), and the tabulated <jL> of the species that
  // the label names (Fe3: Fe3+) for p, d and f orbitals.
  struct Radial_Model {
    std::string species, integers, model;
    std::vector<std::pair<int32_t, std::string>> slots;  // slot and why it is inert ("" when it moves)
  };
  const Radial_Model models[] = {
      {"DIPO", "  1  3", "hydrogen-like", {{25, ""}}},
      {"DISP", "  3  3  0", "hydrogen-like", {{27, ""}, {28, ""}}},
      {"DIPO", "  1  0", "tabulated", {{19, ""}, {20, ""}, {25, "the tabulated functions take no radial parameter"}}},
      {"QUAD", "  2  2", "tabulated", {{19, ""}, {27, ""}, {29, "the tabulated functions take no radial parameter"}}},
      {"HXAP", "  3  1", "tabulated", {{19, ""}, {31, ""}, {33, "the tabulated functions take no radial parameter"}}},
  };
  for (const Radial_Model& m : models)
    for (Form_Factor_Kind k : Form_Factor_Kinds()) {
      if (k.species != m.species) continue;
      k.integers = m.integers;
      for (const auto& [slot, inert] : m.slots)
        c.push_back({k.species + " " + k.names[static_cast<size_t>(slot - 19)] + ", " + m.model + " radial function (slot " +
                         std::to_string(slot) + "), flipping ratios",
                     "FF", "fe-flip", Atom(1, slot), 1.0e-4f, 1.0e-3f, Form_Factor_Job(k), inert});
    }
  return c;
}

// Every magnetic form-factor kind that an atom's species can name has a row
// for every slot its form-factor lines fill, and each row moves the ratios
// with its finite-difference derivative, or is shown inert.
TEST_F(Job_Kind_Sweep, EveryFormFactorSlotOfEveryMagneticKind) {
  const std::vector<Job_Case> cases = Form_Factor_Cases();
  std::set<std::string> rows;
  for (const Job_Case& c : cases) rows.insert(c.kind);
  for (size_t j = Form_Factor_Objects; j < Object_Keywords.size(); ++j) {
    const std::string species(Object_Keywords[j]);
    for (int32_t slot = 19; slot <= 18 + 7 * Form_Factor_Line_Pairs(species); ++slot) {
      const std::string tag = "(slot " + std::to_string(slot) + "), flipping ratios";
      const bool found = std::any_of(rows.begin(), rows.end(), [&](const std::string& r) {
        return r.starts_with(species + " ") && r.ends_with(tag);
      });
      EXPECT_TRUE(found) << "no row for slot " << slot << " of the form-factor kind " << species;
    }
  }
  std::printf("%-18s %s\n", "job", "kind");
  for (const Job_Case& c : cases) {
    std::printf("%-18s %s%s%s\n", c.example.c_str(), c.kind.c_str(), c.inert.empty() ? "" : " - inert: ", c.inert.c_str());
    SCOPED_TRACE(c.kind);
    Check(c);
  }
}

TEST_F(Job_Kind_Sweep, EveryCaseMovesTheModelWithItsFiniteDifferenceDerivative) {
  std::set<std::string> stems;
  for (const Param_Stem& s : Pattern_Stems) stems.insert(std::string(s.stem));
  for (const Param_Stem& s : Atom_Stems) stems.insert(std::string(s.stem));
  for (const Param_Stem& s : Phase_Stems) stems.insert(std::string(s.stem));
  std::printf("%-12s %-18s %s\n", "stem", "job", "kind");
  for (const Job_Case& c : Cases()) {
    std::printf("%-12s %-18s %s%s%s\n", c.stem.c_str(), c.example.c_str(), c.kind.c_str(),
                c.inert.empty() ? "" : " - inert: ", c.inert.c_str());
    if (!c.stem.empty()) {
      EXPECT_TRUE(stems.count(c.stem)) << c.stem << " is not a stem of the name tables";
    }
    SCOPED_TRACE(c.kind + " on " + c.example);
    Check(c);
  }
}

// The SO4 group of rigid-so4 as a Z-matrix molecule (P6 4): S1 its centre,
// S2 to S5 placed by distance, bond angle and torsion from S1, S2 and S3.
Edits Z_Matrix_SO4() {
  return {{"P16:SAT   DEG  KIND", "Connectiv DEG  KIND"},
          {"1.00000  1.00000   1.0  31.0  24.0", "1.00000  1.00000   4.0  31.0  24.0"},
          {"S2     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0",
           "S2     O      0.00000  0.00000  0.00000  1.00000  1.00000     1   0   0"},
          {"S3     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0",
           "S3     O      0.00000  0.00000  0.00000  1.00000  1.00000     1   2   0"},
          {"S4     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0",
           "S4     O      0.00000  0.00000  0.00000  1.00000  1.00000     1   2   3"},
          {"S5     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0",
           "S5     O      0.00000  0.00000  0.00000  1.00000  1.00000     1   2   3"},
          {"1.47000  109.471  240.000", "1.47000  109.471 -120.000"}};
}

// A satellite group (P6 2.01: of group 1) on rigid-so4 whose origin is S2
// (atom 4, P16 4): T1 (atom 8, empty) at the origin, T2 (atom 9) placed from it.
Edits Satellite_SO4() {
  return {{"   7   0   0 0.0 0.0 1.0   4", "   9   0   0 0.0 0.0 1.0   4"},
      {"!-------> Profile Parameters",
       "T1     O      0.00000  0.00000  0.00000  1.00000  0.00000  2.01   0.0   0.0   0\n"
       "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
       "    0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  20.000    4.000     1     0\n"
       "     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
       "T2     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0   0\n"
       "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
       "    1.30000   60.000   30.000\n"
       "     0.00     0.00     0.00\n"
       "!-------> Profile Parameters"}};
}

// Every refinable value of a rigid group, for every kind of group, in an
// acentric (P 21 21 21) and a centric (P 21/a) space group: the rigid SO4 of
// rigid-so4 with its internal coordinates spherical (as written), Cartesian
// (KIND -1: read as spherical, held as x, y, z) or cylindrical (KIND -2), as
// a Z-matrix molecule (P6 4: distance, bond angle and torsion), as a TLS
// group (P6 5), and with a satellite group on one of its oxygens (its chi and
// its atom's internal coordinates besides): each value, refined alone from a
// shifted start through the whole job's counts, returns to its start. (Each
// kind's derivatives against central differences, in acentric and centric
// groups, are the rigid-body structure factor's tests; the job's counts'
// derivatives for the group's values, the case table's.)
TEST_F(Job_Kind_Sweep, EveryRigidGroupValueInCentricAndAcentricGroupsReturnsToItsStart) {
  struct Group_Kind {
    std::string name;
    Edits edits;
  };
  const Edits z_matrix = Z_Matrix_SO4();
  const Edits satellite = Satellite_SO4();
  const std::vector<Group_Kind> kinds = {
      {"spherical internal coordinates", {}},
      {"Cartesian internal coordinates", {{"11.000    0.000     1     0", "11.000    0.000     1    -1"}}},
      {"cylindrical internal coordinates", {{"11.000    0.000     1     0", "11.000    0.000     1    -2"}}},
      {"Z-matrix molecule", z_matrix},
      {"TLS group", {{"1.00000  1.00000   1.0  31.0  24.0", "1.00000  1.00000   5.0  31.0  24.0"}}},
      {"satellite group", satellite},
  };
  struct Value {
    std::string name;
    int32_t atom, slot;
    float least_step, shift;
    bool satellite = false;  // a value of the satellite group
  };
  // S1 (atom 3) heads the group; S4 (atom 6) is a member away from every axis.
  const std::vector<Value> values = {
      {"centre x", 3, 12, 1.0e-4f, 2.0e-3f}, {"centre y", 3, 13, 1.0e-4f, 2.0e-3f},
      {"centre z", 3, 14, 1.0e-4f, 2.0e-3f}, {"theta", 3, 7, 1.0e-2f, 3.0e-2f},
      {"phi", 3, 8, 1.0e-2f, 3.0e-2f},       {"chi", 3, 15, 1.0e-2f, 3.0e-2f},
      {"internal 1 of S4", 6, 9, 1.0e-3f, 2.0e-2f}, {"internal 2 of S4", 6, 10, 1.0e-2f, 2.0e-2f},
      {"internal 3 of S4", 6, 11, 1.0e-2f, 2.0e-2f},
      {"satellite chi", 8, 15, 1.0e-2f, 3.0e-2f, true},  {"internal 1 of T2", 9, 9, 1.0e-3f, 2.0e-2f, true},
      {"internal 2 of T2", 9, 10, 1.0e-2f, 2.0e-2f, true}, {"internal 3 of T2", 9, 11, 1.0e-2f, 2.0e-2f, true},
  };
  const std::pair<std::string, Edits> groups[] = {
      {"P 21 21 21", {}},
      {"P 21/a", {{"P 21 21 21               <--Space group symbol", "P 21/a                   <--Space group symbol"}}}};
  std::printf("%-12s %-34s %s\n", "group", "kind", "value");
  for (const auto& [group, group_edits] : groups)
    for (const Group_Kind& k : kinds)
      for (const Value& v : values) {
        if (v.satellite && &k != &kinds.back()) continue;
        Edits edits = group_edits;
        edits.insert(edits.end(), k.edits.begin(), k.edits.end());
        const Job_Case c{v.name + ", " + k.name + ", " + group, "", "rigid-so4", Atom(v.atom, v.slot), v.least_step,
                         1.0e-3f, edits};
        std::printf("%-12s %-34s %s\n", group.c_str(), k.name.c_str(), v.name.c_str());
        SCOPED_TRACE(c.kind);
        Return_To_Start(c, v.shift);
      }
}

// The rigid-body structure factors of a cycle, computed ahead on a team of
// 1, 2, 5 and 8 threads (TEAM_FOLLOWS_LOAD off: the teams asked for): the
// normal equations, the calculated counts and the reflections' values and
// stored structure factors are the same bits, for the rigid SO4 of
// rigid-so4 in an acentric and a centric group, with cylindrical internal
// coordinates, as a TLS group, with a satellite group and as a Z-matrix
// molecule; on more than one thread the
// reflections are taken from those computed ahead.
TEST_F(Job_Kind_Sweep, RigidBodyStructureFactorsOnATeamChangeNothing) {
  const std::pair<std::string, Edits> cases[] = {
      {"P 21 21 21", {}},
      {"P 21/a", {{"P 21 21 21               <--Space group symbol", "P 21/a                   <--Space group symbol"}}},
      {"cylindrical internal coordinates", {{"11.000    0.000     1     0", "11.000    0.000     1    -2"}}},
      {"TLS group", {{"1.00000  1.00000   1.0  31.0  24.0", "1.00000  1.00000   5.0  31.0  24.0"}}},
      {"satellite group", Satellite_SO4()},
      {"Z-matrix molecule", Z_Matrix_SO4()}};
  const int32_t threads = omp_get_max_threads();
  for (const auto& [name, edits] : cases) {
    SCOPED_TRACE(name);
    Load("rigid-so4", edits);
    if (HasFatalFailure()) return;
    auto& r = REFINED_PARAMETER_ARRAYS;
    const int32_t np = RUN_ARRAYS.N_Refined, nref = PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1);
    ASSERT_GT(np, 0);
    ASSERT_GT(nref, 100);
    std::vector<float> first;
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = false;
    for (const int32_t t : {1, 2, 5, 8}) {
      omp_set_num_threads(t);
      for (int32_t j = 1; j <= np; ++j) {
        r.VX(j) = 0.0f;
        for (int32_t i = 1; i <= np; ++i) r.RJAC(i, j) = 0.0f;
      }
      const int64_t taken = Rigid_Body_Reflections_Taken();
      std::vector<float> bits;
      for (const double c : Powder_Counts()) bits.push_back(static_cast<float>(c));
      for (int32_t j = 1; j <= np; ++j) {
        bits.push_back(r.VX(j));
        for (int32_t i = 1; i <= j; ++i) bits.push_back(r.RJAC(i, j));
      }
      for (int32_t k = 1; k <= nref; ++k)
        for (const float v : {REFLECTION_ARRAYS.FF(k, 1), REFLECTION_ARRAYS.ASFA(k, 1), REFLECTION_ARRAYS.BSFA(k, 1)})
          bits.push_back(v);
      if (t == 1) first = bits;
      else EXPECT_GT(Rigid_Body_Reflections_Taken() - taken, nref / 2) << t << " threads";
      ASSERT_EQ(bits.size(), first.size());
      EXPECT_EQ(std::memcmp(bits.data(), first.data(), bits.size() * sizeof(float)), 0) << t << " threads";
    }
    PROFILE_LOOP_STATE.TEAM_FOLLOWS_LOAD = true;
    omp_set_num_threads(threads);
  }
}

// A code on an internal coordinate of a molecule's first three atoms that
// places no atom (the torsion of S3, the bond angle of S2, any of S1) is
// refused as the control file is read, with the atom and the reason; the
// torsion of S4 reads.
TEST_F(Job_Kind_Sweep, MoleculeCodesThatPlaceNoAtomAreRefusedWhenRead) {
  struct Case {
    std::string from, to, message;
  };
  const std::string s3 = "    1.47000  109.471    0.000\n     0.00     0.00     0.00";
  const std::string s2 = "    1.47000    0.000    0.000\n     0.00     0.00     0.00";
  const std::vector<Case> cases = {
      {s3, "    1.47000  109.471    0.000\n     0.00     0.00   261.00",
       "The Z-matrix atom S3 of phase  1 refines its torsion (P11, code   261.00)|the third atom of a molecule lies in "
       "its plane: its torsion places nothing"},
      {s2, "    1.47000    0.000    0.000\n     0.00   261.00     0.00",
       "The Z-matrix atom S2 of phase  1 refines its bond angle (P10, code   261.00)|the second atom of a molecule lies "
       "on its axis"},
      {"0.24500  11.000    0.000     1     0\n     0.00     0.00     0.00   131.00",
       "0.24500  11.000    0.000     1     0\n   261.00     0.00     0.00   131.00",
       "The Z-matrix atom S1 of phase  1 refines its distance (P9, code   261.00)|the first atom of a molecule is its "
       "centre"},
      {"    1.47000  109.471  120.000\n     0.00     0.00     0.00", "    1.47000  109.471  120.000\n     0.00     0.00   261.00",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Edits edits = Z_Matrix_SO4();
    edits.push_back({"    25    !Number of refined parameters", "    26    !Number of refined parameters"});
    edits.push_back({c.from, c.to});
    Load("rigid-so4", edits, false);
    if (HasFatalFailure()) return;
    const auto& L = zorl::Line_Reader_State;
    if (c.message.empty()) {
      EXPECT_EQ(L.status, 0) << rt::trim(L.message_lines(1));
      continue;
    }
    ASSERT_EQ(L.status, 100);
    ASSERT_GE(L.message_count, 2);
    const size_t bar = c.message.find('|');
    EXPECT_NE(L.message_lines(1).find(c.message.substr(0, bar)), std::string::npos) << L.message_lines(1);
    EXPECT_NE(L.message_lines(2).find(c.message.substr(bar + 1)), std::string::npos) << L.message_lines(2);
  }
}

// rigid-so4 with a second rigid-body phase of the negative kind (Jbt -4): the
// SO4 group head S1 and one member S2, whose group values share the first
// phase's parameters (centre 131 to 151, chi 161). A member's internal
// coordinates fill slots 9 to 11, which in a magnetic phase would be
// imaginary moment components; the second phase's structure factor is none,
// so its profile values stay fixed.
Edits Second_Rigid_Phase_Of_Negative_Kind() {
  return {{"   0   5   1   3   0", "   0   5   2   3   0"},
          {"!  2Th1/TOF1",
           "!-------------------------------------------------------------------------------\n"
           "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:     0.00\n"
           "!-------------------------------------------------------------------------------\n"
           "SO4 alone\n"
           "!\n"
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
           "   2   0   0 0.0 0.0 1.0  -4   0   0   0   0         0.000   0   5   0\n"
           "!\n"
           "P 21 21 21               <--Space group symbol\n"
           "S1     S      0.00000  0.00000  0.00000  1.00000  1.00000   1.0  31.0  24.0   0\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
           "    0.00000  0.00000  0.00000  0.22500  0.42500  0.24500  11.000    0.000     1     0\n"
           "     0.00     0.00     0.00   131.00   141.00   151.00   161.00\n"
           "S2     O      0.00000  0.00000  0.00000  1.00000  1.00000   0.0   0.0   0.0   0\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
           "    1.47000    0.000    0.000\n"
           "     0.00     0.00     0.00\n"
           "!-------> Profile Parameters for Pattern #  1\n"
           "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
           "  0.0018   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
           "      0.00000     0.000     0.000     0.000     0.000     0.000\n"
           "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
           "   0.010000  -0.010000   0.015000   0.000000   0.000000   0.000000   0.000000    0\n"
           "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
           "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
           "   7.475000  10.075000   5.765000  90.000000  90.000000  90.000000\n"
           "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
           "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
           "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00\n"
           "!  2Th1/TOF1"}};
}

// One cycle of that job on its own data: the group values of the second
// phase move with the parameters they share with the first. Decoding the
// codes gave a rigid-body phase of the negative kind the anisotropic level of
// imaginary moments (2) from its member's internal coordinates, and the end
// of cycle then skipped the block of the group values (slots 9 to 15): they
// stayed where they started while the same parameters moved the first phase.
TEST_F(Job_Kind_Sweep, GroupValuesOfARigidPhaseOfNegativeKindFollowTheirParameters) {
  Load("rigid-so4", Second_Rigid_Phase_Of_Negative_Kind());
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(RUN_ARRAYS.Nph, 2);
  ASSERT_EQ(PHASE_SETTINGS.Jbt(2), -4);
  EXPECT_EQ(PHASE_SETTINGS.PHASE_ANISO_LEVEL(2), PHASE_SETTINGS.PHASE_ANISO_LEVEL(1));
  // S1 is atom 3 of the first phase and atom 8 of the job in the second.
  constexpr int32_t First = 3, Second = 8;
  auto& at = ATOM_ARRAYS;
  std::array<float, 4> start{};
  for (int32_t s = 12; s <= 15; ++s) {
    ASSERT_EQ(at.ATOM_NUM(Second, s), at.ATOM_NUM(First, s)) << "slot " << s;
    ASSERT_NE(at.ATOM_NUM(Second, s), 0) << "slot " << s;
    start[static_cast<size_t>(s - 12)] = at.ATOM_PAR(Second, s);
  }
  PATTERN_SETTINGS.NCY = 1;
  int32_t stopped = 0;
  ITER(stopped, RUN_ARRAYS.N_Refined);
  ASSERT_EQ(stopped, 0);
  for (int32_t s = 12; s <= 15; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    EXPECT_NE(at.ATOM_PAR(First, s), start[static_cast<size_t>(s - 12)]) << "the first phase's value did not move";
    EXPECT_FLOAT_EQ(at.ATOM_PAR(Second, s), at.ATOM_PAR(First, s));
  }
}

// The atoms of a phase of nuclear and magnetic atoms carry magnetic
// form-factor codes (MMN2): on an X-ray pattern such an atom scatters as its
// element, as it does for the nuclear part of a neutron pattern.
TEST_F(Job_Kind_Sweep, ModulatedMagneticPhaseOnXraysScattersAsItsElements) {
  Load("mn-sdw", {{"   1   5   1   3", "   0   5   1   3"}});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(PHASE_SETTINGS.MAGNETIC_ATOMS_FLAG(1));
  const int32_t mn = ATOM_ARRAYS.ATOM_SPECIES(1, 1, 1);
  ASSERT_GE(mn, 1);
  EXPECT_EQ(rt::trim(SCATT_TABLES.SPECIES_SYMBOL(mn, 1)), "mn");
  // The nuclear peaks stand above the background.
  RUN_ARRAYS.N_Refined = 0;
  const std::vector<double> y = Powder_Counts();
  double low = 1.0e30, high = 0.0;
  for (double v : y) low = std::min(low, v), high = std::max(high, v);
  EXPECT_GT(high - low, 10.0);
}

}  // namespace
}  // namespace brovenix::testing
