// Reflection rows of a pattern: the packed code, the ordering by position and
// the Laue-symmetry generator, whose sets, multiplicities and absences are
// checked against python3-cctbx (scripts/references/make-reflection-generation-reference).
#include "engine/input/reflection_generation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/intensity_corrections.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/console.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

TEST(Irefs_Packing, FieldsOfEveryPhaseAndTheRefusedIndices) {
  struct Case {
    int32_t h, k, l, code, phase;
  };
  for (const Case& c : {Case{0, 0, 1, 1, 1}, Case{-128, 127, -5, 2, 8}, Case{127, -128, 127, 7, 9}, Case{3, -4, 5, 1, 16},
                        Case{-1, -1, -1, 0, 12}}) {
    int32_t w = 0, h = 0, k = 0, l = 0, code = 0, phase = 0;
    ASSERT_TRUE(Pack_Irefs(c.h, c.k, c.l, c.code, c.phase, w));
    EXPECT_EQ(w < 0, c.phase > 8);
    Unpack_Irefs(w, h, k, l, code, phase);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(phase, c.phase);
  }
  int32_t w = 0;
  ASSERT_TRUE(Pack_Irefs(1, 2, 3, 1, 2, w));
  EXPECT_EQ(w, (1 << 24) + 2 * (1 << 27) + 129 * 65536 + 130 * 256 + 131);
  ASSERT_TRUE(Pack_Irefs(1, 2, 3, 1, 10, w));
  EXPECT_EQ(w, -((1 << 24) + 2 * (1 << 27) + 129 * 65536 + 130 * 256 + 131));
  w = 77;
  for (const Case& c : {Case{128, 0, 0, 1, 1}, Case{0, -129, 0, 1, 1}, Case{0, 0, 300, 1, 1}, Case{0, 0, 0, 8, 1},
                        Case{0, 0, 0, 1, 0}, Case{0, 0, 0, 1, 17}})
    EXPECT_FALSE(Pack_Irefs(c.h, c.k, c.l, c.code, c.phase, w));
  EXPECT_EQ(w, 77);  // never wrapped into another reflection
}

class Generation_Test : public testing::Codes_Test {
 protected:
  void SetUp() override {
    Codes_Test::SetUp();
    REFLECTION_ARRAYS.reset();
    RUN_ARRAYS.MaxPOINT = 100;
    RUN_ARRAYS.MaxREFLX = 2000;
    RUN_ARRAYS.MaxOVERL = 100;
    RUN_ARRAYS.Nph = 2;
    ALLOC_ARRAYS();
    auto& s = PATTERN_SETTINGS;
    s.Job(1) = 1;  // neutrons
    s.Uni(1) = 0;
    s.Lambda1(1) = 1.5406f;
    s.Lambda2(1) = 1.5406f;
    s.Thmin(1) = 1.0f;
    s.Thmax(1) = 170.0f;
    s.Wdt(1) = 4.0f;
    s.Cthm(1) = 1.0f;
  }
  void TearDown() override {
    REFLECTION_ARRAYS.reset();
    Codes_Test::TearDown();
  }
  static void Phase(int32_t p, const std::string& symbol, const std::array<float, 6>& cell) {
    zorl::Set_SpaceGroup(symbol, PHASE_SETTINGS.PHASE_SPG(p));
    zorl::RealVec3 lengths{cell[0], cell[1], cell[2]}, angles{cell[3], cell[4], cell[5]};
    zorl::Cell_Metrics_Setup(lengths, angles, PHASE_SETTINGS.PHASE_CELL(p));
  }
  static int32_t Rows(int32_t p) { return PHASE_PATTERN_PARAMETERS.NREF_PHASE(p, 1); }
};

struct Reference_Set {
  std::string group;
  std::array<float, 6> cell{};
  struct Row {
    zorl::IntVec3 h{};
    int32_t mult = 0;
    double d = 0;
  };
  std::vector<Row> rows;
};

std::vector<Reference_Set> Reference_Sets() {
  std::vector<Reference_Set> sets;
  for (const std::string& line : testing::Data_Lines("reflection_generation_reference.txt")) {
    std::istringstream s(line);
    if (line.rfind("group", 0) == 0) {
      Reference_Set r;
      std::string word;
      s >> word >> r.group;
      for (float& c : r.cell) s >> c;
      sets.push_back(r);
      continue;
    }
    Reference_Set::Row row;
    s >> row.h(1) >> row.h(2) >> row.h(3) >> row.mult >> row.d;
    sets.back().rows.push_back(row);
  }
  return sets;
}

TEST_F(Generation_Test, ReflectionSetsMultiplicitiesAndAbsencesMatchCctbx) {
  const std::map<std::string, std::string> symbols{{"P_1_21/c_1", "P 21/c"},
                                                   {"F_m_-3_m", "F m -3 m"},
                                                   {"R_-3_c_:H", "R -3 c"},
                                                   {"P_63/m_m_c", "P 63/m m c"}};
  const std::vector<Reference_Set> sets = Reference_Sets();
  ASSERT_EQ(sets.size(), 4u);
  for (const Reference_Set& ref : sets) {
    SCOPED_TRACE(ref.group);
    Phase(1, symbols.at(ref.group), ref.cell);
    PHASE_SETTINGS.dlim(1, 1) = 0.9999f;  // the reference stops at d = 1
    GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
    const auto& r = REFLECTION_ARRAYS;
    std::vector<bool> used(static_cast<size_t>(Rows(1)) + 1, false);
    int32_t matched = 0;
    for (const auto& row : ref.rows) {
      bool found = false;
      for (int32_t i = 1; i <= Rows(1) && !found; ++i) {
        if (used[static_cast<size_t>(i)] || std::fabs(r.REFS(i, 4, 1) - row.d) > 2e-4 * row.d) continue;
        int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
        Unpack_Irefs(r.IREFS(i, 1), h, k, l, code, phase);
        if (!zorl::Hkl_Equivalent(zorl::IntVec3{h, k, l}, row.h, PHASE_SETTINGS.PHASE_SPG(1), true)) continue;
        found = used[static_cast<size_t>(i)] = true;
        EXPECT_EQ(r.MLT(i, 1), row.mult) << row.h(1) << row.h(2) << row.h(3);
        EXPECT_EQ(code, 1);
        EXPECT_EQ(phase, 1);
      }
      EXPECT_TRUE(found) << row.h(1) << " " << row.h(2) << " " << row.h(3);
      matched += found;
    }
    // nothing more: no absent or duplicated reflection
    EXPECT_EQ(Rows(1), matched);
    // ordered by position, REFS(3) = Lp, position and d agree
    for (int32_t i = 1; i <= Rows(1); ++i) {
      if (i > 1) { EXPECT_LE(r.REFS(i - 1, 2, 1), r.REFS(i, 2, 1)); }
      const float theta = r.REFS(i, 2, 1) * 0.5f * static_cast<float>(M_PI / 180.0);
      EXPECT_NEAR(1.5406f / (2 * std::sin(theta)), r.REFS(i, 4, 1), 1e-4f * r.REFS(i, 4, 1));
      float lp = 0;
      REFL_CORRECTIONS(1, 1, r.REFS(i, 4, 1), std::sin(theta), std::cos(theta), r.REFS(i, 2, 1), lp, 1);
      EXPECT_NEAR(r.REFS(i, 3, 1), lp, 1e-4f * r.REFS(i, 3, 1));
    }
  }
}

// An absurd cell stops the run before the search over its (h, k, l), with
// the estimate and the limit named; a cell whose reflections fill most of
// the rows is still generated whole.
TEST_F(Generation_Test, ACellFarBeyondTheReflectionRowsStopsBeforeTheSearch) {
  Phase(1, "F m -3 m", {360.0f, 360.0f, 360.0f, 90, 90, 90});
  std::string text;
  {
    rt::ConsoleCapture console;
    EXPECT_THROW(GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1), rt::Stop);
    text = console.out();
  }
  EXPECT_NE(text.find(" => The cell of phase 1 (volume 46656000.0 A^3) gives about "), std::string::npos) << text;
  EXPECT_NE(text.find(" reflections in the range of pattern 1: more than the 2000 rows left (MaxREFLX). Check the cell, "
                      "or raise MaxREFLX in brovenix.dim"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" =>  Too many reflections"), std::string::npos) << text;
  // a volume that F16.1 cannot hold is written in exponent form, not as asterisks
  Phase(1, "F m -3 m", {1.0e6f, 1.0e6f, 1.0e6f, 90, 90, 90});
  {
    rt::ConsoleCapture console;
    EXPECT_THROW(GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1), rt::Stop);
    text = console.out();
  }
  EXPECT_NE(text.find(" => The cell of phase 1 (volume 1.000E+18 A^3) gives about "), std::string::npos) << text;
  // P 1 with a = 7: about 1600 reflections of the 2000 rows.
  Phase(1, "P 1", {7.0f, 7.0f, 7.0f, 90, 90, 90});
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  EXPECT_GT(Rows(1), 1000);
}

// The split pseudo-Voigt (Npr 11): the first cycle orders the windows of the
// points from the generated widths before the cycle's own reflection routine
// has run, and keeps them for the run (Ias 0). Each row carries both halves
// as that routine gives them: the left (REFS 1) from U V W, with S_L below
// 90 degrees, the right (HALFL) from Ur Vr Wr, with D_L above. Without the
// right half every window ended at its peak's centre: the run fitted peaks
// cut in half and the next run began far above where it ended.
TEST_F(Generation_Test, SplitPeaksCarryBothHalvesForTheFirstCycle) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  Phase(1, "F m -3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90});
  s.Thmin(1) = 20.0f;
  s.Thmax(1) = 150.0f;
  P.Npr(1, 1) = 11;
  const float u = 0.01f, v = -0.01f, w = 0.02f, ig = 0.001f, ur = 0.03f, vr = -0.005f, wr = 0.015f, sl = 0.002f,
              dl = 0.004f;
  for (const auto& [slot, value] : std::vector<std::pair<int32_t, float>>{
           {3, u}, {4, v}, {5, w}, {34, ig}, {46, ur}, {47, vr}, {48, wr}, {41, sl}, {42, dl}})
    P.PHASE_PAR(1, slot, 1) = value;
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  const auto& r = REFLECTION_ARRAYS;
  ASSERT_GT(Rows(1), 10);
  bool below = false, above = false;
  for (int32_t i = 1; i <= Rows(1); ++i) {
    const double pos = r.REFS(i, 2, 1), th = pos * M_PI / 360.0, t = std::tan(th), c2 = std::cos(th) * std::cos(th);
    const double left = u * t * t + v * t + w + ig / c2 + (pos <= 90.0 ? sl / (t * t) : 0.0);
    const double right = ur * t * t + vr * t + wr + ig / c2 + (pos > 90.0 ? dl / (t * t) : 0.0);
    EXPECT_NEAR(r.REFS(i, 1, 1), std::sqrt(left), 1e-5) << pos;
    EXPECT_NEAR(r.HALFL(i, 1), std::sqrt(right), 1e-5) << pos;
    (pos <= 90.0 ? below : above) = true;
  }
  EXPECT_TRUE(below && above);
}

TEST_F(Generation_Test, TwoWavelengthsSecondPhaseAndLimits) {
  auto& s = PATTERN_SETTINGS;
  Phase(1, "F m -3 m", {5.64f, 5.64f, 5.64f, 90, 90, 90});
  Phase(2, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  s.Thmin(1) = 20.0f;
  s.Thmax(1) = 60.0f;
  s.Lambda2(1) = 1.5444f;
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 2);
  const auto& r = REFLECTION_ARRAYS;
  // between 20 and 60 degrees, at both wavelengths: rock salt 111 200 220 311 222 (d 3.26 .. 1.63),
  // P m -3 m 100 110 111 200 210 211 (d 4.0 .. 1.63)
  EXPECT_EQ(Rows(1), 10);
  EXPECT_EQ(Rows(2), 12);
  for (int32_t i = 1; i <= Rows(1) + Rows(2); ++i) {
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(r.IREFS(i, 1), h, k, l, code, phase);
    EXPECT_EQ(phase, i <= 10 ? 1 : 2);
    const float lambda = code == 1 ? 1.5406f : 1.5444f;
    EXPECT_NEAR(2 * std::asin(lambda / (2 * r.REFS(i, 4, 1))) * 180 / M_PI, r.REFS(i, 2, 1), 1e-3f);
  }
  // a user dmin of 2.5 keeps the rows with d above it
  PHASE_SETTINGS.dlim(2, 1) = 2.5f;
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 2);
  EXPECT_EQ(Rows(2), 4);  // 100 and 110 at both wavelengths
  for (int32_t i = 11; i <= 14; ++i) EXPECT_GT(r.REFS(i, 4, 1), 2.5f);
}

// A symmetry-mode phase with magnetic modes (Jbt -6) is described by its
// magnetic group: the anti-translation (0, 0, 1/2) of a doubled cell makes the
// reflections of odd l purely magnetic (IHKL 1) and those of even l purely
// nuclear (IHKL 0); MAG_ONLY keeps the magnetic ones alone. A nuclear mode
// phase (Jbt 6) keeps the rows of its space group.
TEST_F(Generation_Test, MagneticModePhasesTakeTheKindsOfTheirMagneticGroup) {
  struct Case {
    int32_t jbt;
    bool mag_only;
  };
  for (const Case c : {Case{-6, false}, Case{-6, true}, Case{6, false}}) {
    SCOPED_TRACE(::testing::Message() << "Jbt " << c.jbt << (c.mag_only ? ", MAG_ONLY" : ""));
    Phase(1, "P -1", {4.0f, 4.5f, 8.0f, 90, 95, 90});
    PHASE_SETTINGS.Jbt(1) = c.jbt;
    PHASE_SETTINGS.Isy(1) = c.jbt == -6 ? 2 : 0;
    PHASE_SETTINGS.MAG_ONLY(1) = c.mag_only;
    zorl::MAGNETIC_SPACE_GROUP_TYPE& g = PHASE_SETTINGS.PHASE_MAG_GROUP(1);
    g.Num_Lat = 1;
    g.Latt.allocate(3, 1);
    g.Latt.fill(0.0f);
    g.Num_aLat = 1;
    g.aLatt.allocate(3, 1);
    g.aLatt.fill(0.0f);
    g.aLatt(3, 1) = 0.5f;
    PATTERN_SETTINGS.Thmax(1) = 60.0f;
    GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
    const auto& r = REFLECTION_ARRAYS;
    int32_t odd = 0, even = 0;
    for (int32_t i = 1; i <= Rows(1); ++i) {
      int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
      Unpack_Irefs(r.IREFS(i, 1), h, k, l, code, phase);
      const bool odd_l = l % 2 != 0;
      (odd_l ? odd : even) += 1;
      EXPECT_EQ(r.IHKL(i, 1), c.jbt == -6 && odd_l ? 1 : 0) << h << " " << k << " " << l;
    }
    EXPECT_GT(odd, 5);
    if (c.mag_only)
      EXPECT_EQ(even, 0);
    else
      EXPECT_GT(even, 5);
    PHASE_SETTINGS.PHASE_MAG_GROUP(1) = zorl::MAGNETIC_SPACE_GROUP_TYPE{};
    PHASE_SETTINGS.MAG_ONLY(1) = false;
  }
}

TEST_F(Generation_Test, SortIsStableAndMovesEveryArray) {
  auto& r = REFLECTION_ARRAYS;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1) = 3;
  PHASE_PATTERN_PARAMETERS.NREF_PHASE(2, 1) = 3;
  const float pos[] = {30, 10, 20, 5, 25, 25};
  for (int32_t i = 1; i <= 6; ++i) {
    r.REFS(i, 2, 1) = pos[i - 1];
    r.REFS(i, 4, 1) = static_cast<float>(i);
    r.MLT(i, 1) = i;
    r.FF(i, 1) = 10.0f * static_cast<float>(i);
    r.IREFS(i, 1) = 100 + i;
  }
  SORT_REFLECTIONS(1, RUN_ARRAYS.MaxREFLX, 2);  // the second phase's rows 4-6 only
  const int32_t by_phase[] = {1, 2, 3, 4, 5, 6};
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(r.MLT(i, 1), by_phase[i - 1]);
  SORT_REFLECTIONS(1, RUN_ARRAYS.MaxREFLX, 1000);
  const int32_t all[] = {4, 2, 3, 5, 6, 1};  // 25 and 25 keep their order
  for (int32_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(r.MLT(i, 1), all[i - 1]);
    EXPECT_EQ(r.IREFS(i, 1), 100 + all[i - 1]);
    EXPECT_FLOAT_EQ(r.FF(i, 1), 10.0f * static_cast<float>(all[i - 1]));
    EXPECT_FLOAT_EQ(r.REFS(i, 4, 1), static_cast<float>(all[i - 1]));
  }
}

TEST_F(Generation_Test, TooManyReflectionsAndIndicesBeyondAByteStopTheRun) {
  Phase(1, "P 1", {20.0f, 21.0f, 22.0f, 90, 90, 90});
  rt::ConsoleCapture console;
  EXPECT_THROW(GEN_HKL_LAUE(1, 50, 1), rt::Stop);
  EXPECT_NE(console.out().find("Too many reflections"), std::string::npos);
  // h up to 260 at d 0.77, in a cell small enough for the rows
  Phase(1, "P 1", {200.0f, 1.5f, 1.5f, 90, 90, 90});
  PATTERN_SETTINGS.Lambda1(1) = PATTERN_SETTINGS.Lambda2(1) = 0.5f;
  PHASE_SETTINGS.dlim(1, 1) = 0.7f;
  EXPECT_THROW(GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1), rt::Stop);
  EXPECT_NE(console.out().find("beyond -128..127"), std::string::npos) << console.out();
}


TEST_F(Generation_Test, TimeOfFlightRowsWithTheResolutionTerms) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  s.Uni(1) = 1;
  s.Job(1) = -1;
  s.Thmin(1) = 4000.0f;
  s.Thmax(1) = 20000.0f;
  s.EFFECTIVE_DTT(1, 1) = 5000.0f;  // d from 0.65 (less the margin) to 4 angstrom
  s.EFFECTIVE_DTT(2, 1) = -2.0f;
  s.PATTERN_PARAMS(1, 1) = 3.0f;
  s.Res(1) = 5;
  s.IRF_PARAMS(8, 1) = 0.01f;   // alph0 of the instrument
  s.IRF_PARAMS(12, 1) = 0.02f;  // beta1 of the instrument
  s.IRF_PARAMS(3, 1) = 25.0f;   // Sig-0
  P.Npr(1, 1) = 9;
  P.PHASE_PAR(1, 14, 1) = 0.05f;  // alph0
  P.PHASE_PAR(1, 36, 1) = 0.4f;   // alph1
  P.PHASE_PAR(1, 35, 1) = 0.03f;  // beta0
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  const auto& r = REFLECTION_ARRAYS;
  ASSERT_GT(Rows(1), 10);
  for (int32_t i = 1; i <= Rows(1); ++i) {
    const float d = r.REFS(i, 4, 1);
    EXPECT_FLOAT_EQ(r.REFS(i, 2, 1), 5000.0f * d);
    EXPECT_FLOAT_EQ(r.REFS(i, 3, 1), d * d * d * d);
    EXPECT_NEAR(r.REFS(i, 5, 1), 0.06f + 0.4f / d, 1e-5f);
    EXPECT_NEAR(r.REFS(i, 6, 1), 0.02f / (d * d * d * d) + 0.03f, 1e-5f);
    EXPECT_FLOAT_EQ(r.HALFG(i, 1), 25.0f);
    EXPECT_NEAR(r.REFS(i, 1, 1), std::sqrt(5.5451775f * 25.0f), 1e-4f);
    // inside the window once the zero and Dtt2 terms are added
    const float t = 3.0f + 5000.0f * d - 2.0f * d * d;
    EXPECT_GE(t, 5000.0f * 0.5f);
    EXPECT_LE(t, 40000.0f);
  }
  EXPECT_GT(r.REFS(Rows(1), 4, 1), 0.5f);
  EXPECT_LE(r.REFS(Rows(1), 4, 1), 4.0f);
}

// Energy-dispersive rows: E = StE1/d, the intensity factor d^2 of a white
// beam at a fixed angle, and the detector's widths (HG^2 = U E^2 + V E + W,
// HL = X E + Y with the Thompson-Cox-Hastings total for Npr 7), which the
// windows of the first cycle are ordered from.
TEST_F(Generation_Test, EnergyDispersiveRowsCarryTheirWidths) {
  auto& s = PATTERN_SETTINGS;
  auto& P = PHASE_PATTERN_PARAMETERS;
  Phase(1, "F m -3 m", {5.4626f, 5.4626f, 5.4626f, 90, 90, 90});
  s.Uni(1) = 2;
  s.Job(1) = 0;
  s.Thmin(1) = 15.0f;
  s.Thmax(1) = 72.0f;
  const float ste1 = 12.398419f / (2.0f * std::sin(5.0f * 0.017453292f));  // 2theta = 10 degrees
  s.EFFECTIVE_DTT(1, 1) = ste1;
  const float u = 1.0e-4f, v = 0.002f, w = 0.02f, x = 0.003f, y = 0.05f;
  P.PHASE_PAR(1, 3, 1) = u;
  P.PHASE_PAR(1, 4, 1) = v;
  P.PHASE_PAR(1, 5, 1) = w;
  P.PHASE_PAR(1, 15, 1) = x;
  P.PHASE_PAR(1, 16, 1) = y;
  for (int32_t npr : {5, 7}) {
    SCOPED_TRACE(npr);
    P.Npr(1, 1) = npr;
    GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
    const auto& r = REFLECTION_ARRAYS;
    ASSERT_EQ(Rows(1), 11);  // 111 200 220 311 222 400 331 420 422 511 333
    for (int32_t i = 1; i <= Rows(1); ++i) {
      const double d = r.REFS(i, 4, 1), e = ste1 / d;
      EXPECT_NEAR(r.REFS(i, 2, 1), e, 1e-4);
      EXPECT_GE(e, 15.0);
      EXPECT_LE(e, 72.0);
      EXPECT_NEAR(r.REFS(i, 3, 1), d * d, 1e-5 * d * d);
      const double hg = std::sqrt(u * e * e + v * e + w), hl = x * e + y;
      double h = hg;
      if (npr == 7) {
        h = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                         4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                     0.2);
        EXPECT_NEAR(r.HALFG(i, 1), hg, 1e-5);
        EXPECT_NEAR(r.HALFL(i, 1), hl, 1e-5);
      }
      EXPECT_NEAR(r.REFS(i, 1, 1), h, 1e-5) << "E " << e;
    }
  }
}

TEST_F(Generation_Test, ProfileMatchingStartsFromTheObservedPeak) {
  auto& s = PATTERN_SETTINGS;
  auto& pa = POINT_ARRAYS;
  Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  PHASE_SETTINGS.Jbt(1) = 2;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;  // scale
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 5, 1) = 0.01f;  // W: FWHM 0.1 degree
  s.Thmin(1) = 20.0f;
  s.Step(1) = 0.5f;
  s.Thmax(1) = 60.0f;
  s.NPTS(1) = 81;
  s.CONSTANT_STEP(1) = 1;
  for (int32_t i = 1; i <= 81; ++i) {
    pa.TXV(i, 1) = 20.0f + 0.5f * static_cast<float>(i - 1);
    pa.Y(i, 1) = 100.0f + static_cast<float>(i);
    pa.BK(i, 1) = 10.0f;
  }
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  const auto& r = REFLECTION_ARRAYS;
  ASSERT_EQ(Rows(1), 6);
  const float volume = 64.0f, k = volume * 0.8772982f * 0.5f / (1.5406f * 1.5406f * 1.5406f);
  for (int32_t i = 1; i <= Rows(1); ++i) {
    const float pos = r.REFS(i, 2, 1), th = pos * static_cast<float>(M_PI / 360.0);
    const int32_t point = static_cast<int32_t>((pos - 20.0f) / 0.5f + 1.5f);
    const float q = k * std::sin(th) * std::sin(th) * std::cos(th);
    const float i0 = std::max((90.0f + static_cast<float>(point)) * r.REFS(i, 1, 1) / std::max(1.0f, q), 0.001f);
    EXPECT_NEAR(r.FF(i, 1), i0 / (r.REFS(i, 3, 1) * static_cast<float>(r.MLT(i, 1)) * 2.0f), 1e-4f * r.FF(i, 1)) << i;
  }
}

TEST_F(Generation_Test, SpecialReflectionsAreMarkedWithTheirFirstParameter) {
  Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  Phase(2, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  auto& P = PHASE_PATTERN_PARAMETERS;
  RUN_ARRAYS.NPATT = 1;
  Special_Reflection_Table_Type& t = Special_Reflection_Table;
  t.rows(3);
  const auto set_row = [&](int32_t row, int32_t phase, std::array<int32_t, 4> c) {
    for (int32_t i = 0; i < 4; ++i) t.Index[t.at(i + 1, row, phase, 1)] = c[static_cast<size_t>(i)];
  };
  P.Nsp_Ref(1, 1) = 2;
  set_row(1, 1, {1, 1, 0, 0});
  set_row(2, 1, {2, 0, 0, 1});  // a propagation vector the phase has not: no row matches
  P.Nsp_Ref(2, 1) = 1;
  set_row(1, 2, {1, 1, 1, 0});
  PHASE_SETTINGS.Last_Named_Slot(1) = 97;
  PHASE_SETTINGS.Last_Named_Slot(2) = 120;
  PATTERN_SETTINGS.Thmax(1) = 60.0f;
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 2);
  const auto& r = REFLECTION_ARRAYS;
  int32_t marked = 0;
  for (int32_t i = 1; i <= Rows(1) + Rows(2); ++i) {
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(r.IREFS(i, 1), h, k, l, code, phase);
    const bool special = (phase == 1 && h == 1 && k == 1 && l == 0) || (phase == 2 && h == 1 && k == 1 && l == 1);
    EXPECT_EQ(r.SPEC_REF(i, 1), special) << i;
    if (!special) continue;
    ++marked;
    // phase 2 counts the two special reflections of phase 1 before its own
    EXPECT_EQ(r.ICOD(i, 1), phase == 1 ? 98 : 120 + 5 * 2 + 1);
  }
  EXPECT_EQ(marked, 2);
}

// A single-crystal simulation (Cry 4) of a tetragonal primitive cell at
// 2.4 angstrom: a nuclear phase has its independent h k l, a magnetic one the
// independent H + k of k = (0 0 1/2) (without a vector, the lattice points as
// vector 0), a crystal-and-magnetic phase with the vector both. Under 4/m m m
// a point is known by (max(|h|,|k|), min(|h|,|k|), |l|), with l counted in
// halves for H + k; the generated rows must be exactly those points.
TEST_F(Generation_Test, SingleCrystalSimulationOfMagneticPhases) {
  struct Case {
    int32_t jbt, nvk;
    bool nuclear, satellites;
  };
  const float a = 3.9f, c = 4.3f, lambda = 2.4f;
  using Key = std::tuple<int32_t, int32_t, int32_t>;
  auto expected = [&](bool half) {
    std::set<Key> keys;
    for (int32_t h = -6; h <= 6; ++h)
      for (int32_t k = -6; k <= 6; ++k)
        for (int32_t l = -6; l <= 6; ++l) {
          const double lz = half ? l + 0.5 : l;
          const double s2 = ((h * h + k * k) / double(a * a) + lz * lz / double(c * c)) / 4.0;
          if (s2 < 1e-12 || s2 > 1.0 / (double(lambda) * lambda)) continue;
          keys.insert({std::max(std::abs(h), std::abs(k)), std::min(std::abs(h), std::abs(k)),
                       half ? std::abs(2 * l + 1) : std::abs(l)});
        }
    return keys;
  };
  const std::set<Key> lattice = expected(false), shifted = expected(true);
  ASSERT_GT(lattice.size(), 10u);
  ASSERT_GT(shifted.size(), 10u);
  auto& s = PATTERN_SETTINGS;
  s.Lambda = lambda;
  s.itypd = 0;
  s.ipow = 0;
  for (const Case& t : {Case{0, 0, true, false}, Case{1, 0, true, false}, Case{1, 1, false, true}, Case{10, 1, true, true},
                        Case{15, 1, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "Jbt " << t.jbt << ", Nvk " << t.nvk);
    REFLECTION_ARRAYS.IREFS.fill(0);
    Phase(1, "P 4/m m m", {a, a, c, 90, 90, 90});
    auto& ph = PHASE_SETTINGS;
    ph.Jbt(1) = t.jbt;
    ph.Nvk(1) = t.nvk;
    ph.PVK(1, 1, 1) = ph.PVK(2, 1, 1) = 0.0f;
    ph.PVK(3, 1, 1) = 0.5f;
    ph.NREF_SX(1, 1) = 0;
    GEN_REFL_XTAL(1, RUN_ARRAYS.MaxREFLX, 1);
    const auto& r = REFLECTION_ARRAYS;
    const int32_t rows = ph.NREF_SX(1, 1);
    std::set<Key> zero, one;
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t slot = RUN_ARRAYS.MaxREFLX - i;  // from the top down
      int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
      Unpack_Irefs(r.IREFS(slot, 1), h, k, l, code, phase);
      EXPECT_EQ(code, 1);
      EXPECT_EQ(phase, 1);
      EXPECT_EQ(r.MLT(slot, 1), 1);
      EXPECT_EQ(r.ICOD(slot, 1), 1);
      const int32_t v = r.IHKL(slot, 1);
      ASSERT_TRUE(v == 0 || v == 1) << v;
      const double lz = v == 1 ? l + 0.5 : l;
      const double s2 = ((h * h + k * k) / double(a * a) + lz * lz / double(c * c)) / 4.0;
      EXPECT_NEAR(r.REFS(slot, 4, 1), std::sqrt(s2), 1e-5);
      const Key key{std::max(std::abs(h), std::abs(k)), std::min(std::abs(h), std::abs(k)),
                    v == 1 ? std::abs(2 * l + 1) : std::abs(l)};
      (v == 1 ? one : zero).insert(key);
    }
    EXPECT_EQ(zero, t.nuclear ? lattice : std::set<Key>{});
    EXPECT_EQ(one, t.satellites ? shifted : std::set<Key>{});
    // one row per independent reflection
    EXPECT_EQ(rows, static_cast<int32_t>((t.nuclear ? lattice.size() : 0) + (t.satellites ? shifted.size() : 0)));
  }
  // A superspace phase is not simulated: its simulated-intensity file has no
  // reflection lines.
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = true;
  rt::ConsoleCapture console;
  EXPECT_THROW(GEN_REFL_XTAL(1, RUN_ARRAYS.MaxREFLX, 1), rt::Stop);
  EXPECT_NE(console.out().find("Simulating the single-crystal intensities of a superspace phase (Cry 4)"), std::string::npos)
      << console.out();
}

// A phase of nuclear and magnetic atoms with a propagation vector (Jbt 10,
// and the modulated-structure phase, Jbt 15) has the powder rows of its
// crystal structure (those of a Jbt 0 phase, vector 0) beside the satellites
// H + k of its moments (those of a Jbt 1 phase), row for row; declared
// magnetic only it keeps the satellites alone.
TEST_F(Generation_Test, CrystalAndMagneticPhaseWithAVectorHasLatticeAndSatelliteRows) {
  using Row = std::array<int32_t, 3>;  // IREFS, IHKL, MLT
  auto rows_of = [](int32_t jbt, int32_t nvk, bool mag_only) {
    Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
    PATTERN_SETTINGS.Thmax(1) = 90.0f;
    auto& ph = PHASE_SETTINGS;
    ph.Jbt(1) = jbt;
    ph.Nvk(1) = nvk;
    ph.PVK(1, 1, 1) = ph.PVK(2, 1, 1) = 0.0f;
    ph.PVK(3, 1, 1) = 0.5f;
    ph.MAG_ONLY(1) = mag_only;
    GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
    std::multiset<Row> rows;
    for (int32_t i = 1; i <= Rows(1); ++i)
      rows.insert({REFLECTION_ARRAYS.IREFS(i, 1), REFLECTION_ARRAYS.IHKL(i, 1), REFLECTION_ARRAYS.MLT(i, 1)});
    ph.MAG_ONLY(1) = false;
    return rows;
  };
  const std::multiset<Row> nuclear = rows_of(0, 0, false), magnetic = rows_of(1, 1, false);
  ASSERT_GT(nuclear.size(), 5u);
  ASSERT_GT(magnetic.size(), 5u);
  for (const Row& r : nuclear) EXPECT_EQ(r[1], 0);
  for (const Row& r : magnetic) EXPECT_EQ(r[1], 1);
  // (1 0 0) of m-3m: six equivalents
  int32_t word = 0;
  ASSERT_TRUE(Pack_Irefs(1, 0, 0, 1, 1, word));
  EXPECT_EQ(nuclear.count(Row{word, 0, 6}), 1u);
  std::multiset<Row> both = nuclear;
  both.insert(magnetic.begin(), magnetic.end());
  struct Case {
    int32_t jbt;
    bool mag_only;
    const std::multiset<Row>* expected;
  };
  for (const Case& c : {Case{10, false, &both}, Case{-10, false, &both}, Case{15, false, &both}, Case{10, true, &magnetic}}) {
    SCOPED_TRACE(::testing::Message() << "Jbt " << c.jbt << (c.mag_only ? ", MAG_ONLY" : ""));
    EXPECT_EQ(rows_of(c.jbt, 1, c.mag_only), *c.expected);
  }
}

// Reflections files of profile-matching and profile-fitting phases, in a
// folder of their own.
class Reading_Test : public Generation_Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    folder_ = std::filesystem::temp_directory_path() /
              ("reflread_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    Generation_Test::SetUp();
    JOB_NAMES.reset();
    Job_Files_State.reset();
    Engine_Error_State.reset();
    JOB_NAMES.CODFIL = rt::fit("job", Name_Length);
    Phase(1, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
    PATTERN_SETTINGS.Thmax(1) = 60.0f;
  }
  void TearDown() override {
    rt::close_all_units();
    JOB_NAMES.reset();
    Job_Files_State.reset();
    Engine_Error_State.reset();
    Special_Reflection_Table.reset();
    Generation_Test::TearDown();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::string Stop_Text(const std::function<void()>& run) {
    rt::ConsoleCapture console;
    EXPECT_THROW(run(), rt::Stop);
    return console.out();
  }
  // The row of (h, k, l) and wavelength 1 of phase 1 in pattern 1, 0 when absent.
  static int32_t Row_Of(int32_t h, int32_t k, int32_t l) {
    for (int32_t i = 1; i <= Rows(1); ++i) {
      int32_t a = 0, b = 0, c = 0, code = 0, phase = 0;
      Unpack_Irefs(REFLECTION_ARRAYS.IREFS(i, 1), a, b, c, code, phase);
      if (a == h && b == k && c == l && code == 1) return i;
    }
    return 0;
  }

 private:
  std::filesystem::path previous_, folder_;
};

TEST_F(Reading_Test, ProfileMatchingIntensitiesOfTheJobsOwnFile) {
  // the layout the engine writes for an extracted phase: title, count, records
  Write("job1.hkl",
        " Pattern#  1 Phase No.:   1 cubic                Lambda: 1.540600 CELL:     4.0000    4.0000\n"
        "       4       0    0.00  SPGr: P m -3 m  <-- The number of effective reflections may be lower\n"
        "   1   0   0    6        600.000         10.000       22.2000       0.1000\n"
        "   1   1   0   12       2400.000         20.000       31.6000       0.1000\n"
        "   1   1   1    8        800.000         30.000       39.0000       0.1000\n"
        "   3   3   3    8        800.000         30.000      150.0000       0.1000\n");  // beyond the range
  PHASE_SETTINGS.Jbt(1) = 2;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 2.0f;  // scale
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 5, 1) = 0.01f;
  GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1);
  ASSERT_EQ(Rows(1), 3);
  const auto& r = REFLECTION_ARRAYS;
  struct Want {
    int32_t h, k, l, mult;
    float f;
  };
  for (const Want& w : {Want{1, 0, 0, 6, 600.0f}, Want{1, 1, 0, 12, 2400.0f}, Want{1, 1, 1, 8, 800.0f}}) {
    const int32_t i = Row_Of(w.h, w.k, w.l);
    ASSERT_GT(i, 0) << w.h << w.k << w.l;
    EXPECT_EQ(r.MLT(i, 1), w.mult);
    const float d = 4.0f / std::sqrt(static_cast<float>(w.h * w.h + w.k * w.k + w.l * w.l));
    EXPECT_NEAR(r.REFS(i, 4, 1), d, 1e-5f);
    EXPECT_NEAR(r.REFS(i, 2, 1), 2.0f * std::asin(1.5406f / (2.0f * d)) * static_cast<float>(180.0 / M_PI), 1e-3f);
    EXPECT_NEAR(r.FF(i, 1), w.f / (r.REFS(i, 3, 1) * 2.0f * static_cast<float>(w.mult) * r.CORR(i, 1)),
                1e-5f * r.FF(i, 1));
  }
  // rows in increasing position, as the generator leaves them
  for (int32_t i = 2; i <= Rows(1); ++i) EXPECT_LE(r.REFS(i - 1, 2, 1), r.REFS(i, 2, 1));
  EXPECT_FALSE(rt::is_open(15));
}

TEST_F(Reading_Test, AnUnreadableLineOfAReflectionListStopsTheRunWithItsNumber) {
  // Before, the damaged line ended the list and the reflections after it
  // were dropped without a word.
  Write("job1.hkl",
        " title\n"
        "       3\n"
        "   1   0   0    6        600.000\n"
        "   1   1   0   12  unreadable\n"
        "   1   1   1    8        800.000\n");
  PHASE_SETTINGS.Jbt(1) = 2;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
  const std::string text = Stop_Text([] { GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1); });
  EXPECT_NE(text.find(" => Error reading the file job1.hkl, line 4: the line is not h k l mult and its values"),
            std::string::npos)
      << text;
  EXPECT_FALSE(rt::is_open(15));
}

TEST_F(Reading_Test, NamedFileBlocksPropagationVectorsAndStructureFactorParts) {
  Write("ext.hkl",
        "! Phase No.:   1 other\n"
        "   1\n"
        "   1   0   0    6   5.0\n"
        "! Phase No.:   3 wanted\n"
        "   2\n"
        " Number of propagation vectors:  1\n"
        "  1    0.50000   0.00000   0.00000\n"
        "   1   0   0   1    6   4.0   1.0\n"
        "   1   1   0   0   12   3.0  -2.0\n");
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("ext.hkl", 512);
  PHASE_SETTINGS.HKL_PHASE(1) = 3;
  PHASE_SETTINGS.Jbt(1) = -3;
  PHASE_SETTINGS.Nvk(1) = 1;
  PHASE_SETTINGS.PVK(1, 1, 1) = 0.5f;
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 3;
  GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1);
  ASSERT_EQ(Rows(1), 2);
  const auto& r = REFLECTION_ARRAYS;
  const int32_t sat = Row_Of(1, 0, 0), main = Row_Of(1, 1, 0);
  ASSERT_GT(sat, 0);
  ASSERT_GT(main, 0);
  EXPECT_EQ(r.IHKL(sat, 1), 1);
  EXPECT_EQ(r.IHKL(main, 1), 0);
  EXPECT_NEAR(r.REFS(sat, 4, 1), 4.0f / 1.5f, 1e-5f);  // (1.5, 0, 0)
  EXPECT_FLOAT_EQ(r.ASFA(sat, 1), 4.0f);
  EXPECT_FLOAT_EQ(r.BSFA(sat, 1), 1.0f);
  EXPECT_FLOAT_EQ(r.BSFA(main, 1), -2.0f);
  EXPECT_FLOAT_EQ(r.FF(sat, 1), 16.0f);  // Jbt -3: |F| squared
  EXPECT_FLOAT_EQ(r.FF(main, 1), 9.0f);
}

TEST_F(Reading_Test, FilesThatCannotServeStopTheRun) {
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
  PHASE_SETTINGS.Jbt(1) = 2;
  const auto run = [] { GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1); };
  EXPECT_NE(Stop_Text(run).find(" => Error opening a (hkl)-file: job1.hkl,hkl1.hkl,"), std::string::npos);
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("none.hkl", 512);
  EXPECT_NE(Stop_Text(run).find(" => Error opening the file none.hkl"), std::string::npos);
  Write("other.hkl", "! Phase No.:   2\n   1\n   1   0   0    6   5.0\n");
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("other.hkl", 512);
  EXPECT_NE(Stop_Text(run).find(" Error reading the phase number in file:other.hkl"), std::string::npos);
  Write("kvec.hkl", "! Phase No.:   1\n   1\n Number of propagation vectors:  2\n");
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("kvec.hkl", 512);
  PHASE_SETTINGS.Nvk(1) = 1;
  const std::string text = Stop_Text(run);
  EXPECT_NE(text.find(" => Header:  Number of propagation vectors:  2"), std::string::npos) << text;
  EXPECT_NE(text.find(" Wrong number of k-vectors!!"), std::string::npos);
  Write("badk.hkl", "! Phase No.:   1\n   1\n Number of propagation vectors:  1\n  1 0.5 0 0\n   1   0   0   4    6   5.0\n");
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("badk.hkl", 512);
  EXPECT_NE(Stop_Text(run).find("Propagation-vector number out of range"), std::string::npos);
  // a list that ends before the count of its header: before, the missing
  // reflections were left out without a word
  PHASE_SETTINGS.Nvk(1) = 0;
  Write("short.hkl", "! Phase No.:   1\n   3\n   1   0   0    6   5.0\n   1   1   0   12   4.0\n");
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("short.hkl", 512);
  const std::string short_text = Stop_Text(run);
  EXPECT_NE(short_text.find(" => Error reading the file short.hkl: it ends after 2 of the 3 reflections its header announces"),
            std::string::npos)
      << short_text;
  EXPECT_FALSE(rt::is_open(15));
}

TEST_F(Reading_Test, IntegratedIntensitiesFillTheTopOfTheArraysWithTheirSums) {
  // the layout the engine's integrated-intensity writer gives, F with sigma(F)
  Write("job1.hkl",
        "cubic test\n"
        "(3i4,2f13.4,i3,4f8.4)\n"
        "!  Lambda  Itypdata  iPow \n"
        "  0.8400       1       0\n"
        "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n"
        "   1   0   0      10.0000       1.0000  1  0.9000  0.2000\n"
        "   1   1   0       2.0000       1.0000  1\n"    // F^2 4 < 3 sigma(F^2) 12: not observed
        "   2   0   0       5.0000       0.5000  0\n"    // code 0: not used
        "   1   1   1       4.0000       0.2000  2\n"
        "   0   0   0       0.0000       0.0000  0\n"
        "   2   2   0       9.0000       1.0000  1\n");  // after the closing line
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 3.0f;
  READ_INTEGRATED(1, 1);
  auto& ph = PHASE_SETTINGS;
  const auto& r = REFLECTION_ARRAYS;
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  ASSERT_EQ(ph.NREF_SX(1, 1), 4);
  EXPECT_FLOAT_EQ(ph.Phase_Lambda(1, 1), 0.84f);
  EXPECT_EQ(ph.itypd(1, 1), 1);
  EXPECT_EQ(ph.ipow(1, 1), 0);
  struct Want {
    int32_t h, k, l, code;
    float g, sigma;
  };
  const Want want[] = {{1, 0, 0, 1, 100.0f, 20.0f}, {1, 1, 0, 1, 4.0f, 4.0f}, {2, 0, 0, 0, 25.0f, 5.0f},
                       {1, 1, 1, 2, 16.0f, 1.6f}};
  for (int32_t i = 0; i < 4; ++i) {
    const Want& w = want[i];
    const int32_t slot = top - i;  // the first line at the highest slot
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(r.IREFS(slot, 1), h, k, l, code, phase);
    EXPECT_EQ(h * 100 + k * 10 + l, w.h * 100 + w.k * 10 + w.l) << i;
    EXPECT_EQ(phase, 1);
    EXPECT_EQ(r.ICOD(slot, 1), w.code) << i;
    EXPECT_FLOAT_EQ(r.FOBS(slot, 1), w.g) << i;
    EXPECT_NEAR(r.SIGM(slot, 1), w.sigma, 1e-5f) << i;
    EXPECT_NEAR(r.REFS(slot, 4, 1), 0.125f * std::sqrt(static_cast<float>(w.h * w.h + w.k * w.k + w.l * w.l)), 1e-6f);
  }
  EXPECT_FLOAT_EQ(r.GAM(top, 1), 0.2f);
  // observed and used: 100 (sigma 20) and 16 (sigma 1.6)
  EXPECT_EQ(ph.Nobserv(1, 1), 2);
  EXPECT_EQ(ph.Nobs_Fund(1, 1), 2);
  EXPECT_FLOAT_EQ(ph.SumF2(1, 1), 116.0f);
  EXPECT_FLOAT_EQ(ph.SumF(1, 1), 14.0f);
  EXPECT_NEAR(ph.SumF2w(1, 1), 25.0f + 100.0f, 1e-3f);
  EXPECT_NEAR(ph.MeanVariance(1, 1), (400.0f + 2.56f) / 2.0f, 1e-3f);

  // a second phase lies below the first; flipping ratios with polarisations,
  // UB and a propagation vector; unit weights normalise by the mean variance
  Phase(2, "P m -3 m", {4.0f, 4.0f, 4.0f, 90, 90, 90});
  Write("flip.int",
        "flipping ratios\n"
        "(4i4,2f13.4,i3,4f8.4)\n"
        "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat \n"
        "  0.8400       2       0   0.00000   0.95000    1\n"
        "   0.1   0.0   0.0\n   0.0   0.2   0.0\n   0.0   0.0   0.3\n"
        "    1\n"
        "    1   0.50000   0.00000   0.00000\n"
        "   1   0   0   1       1.5000       0.1000  1\n"
        "   1   1   0   0       0.5000       0.1000  1\n");
  ph.HKL_FILE(2, 1) = rt::fit("flip.int", 512);
  ph.Nvk(2) = 1;
  ph.PVK(1, 1, 2) = 0.5f;
  PHASE_PATTERN_PARAMETERS.RMub(2, 1) = 3.0f;
  PATTERN_SETTINGS.Iwg(1) = 1;
  READ_INTEGRATED(1, 2);
  ASSERT_EQ(ph.NREF_SX(2, 1), 2);
  EXPECT_EQ(r.IHKL(top - 4, 1), 1);
  EXPECT_EQ(r.IHKL(top - 5, 1), 0);
  EXPECT_NEAR(r.REFS(top - 4, 4, 1), 0.125f * 1.5f, 1e-6f);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Polarp, 1.0f);  // 0 given
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.Polarm, 0.95f);
  EXPECT_TRUE(PATTERN_SETTINGS.UB_Given);
  EXPECT_FLOAT_EQ(PATTERN_SETTINGS.UB(3, 3), 0.3f);
  EXPECT_EQ(ph.Nobs_Sat(2, 1), 1);
  EXPECT_FLOAT_EQ(ph.SUM_FLIP(2, 1), 2.0f);
  EXPECT_NEAR(ph.SUM_W_FLIP2(2, 1), 225.0f + 25.0f, 1e-2f);
  EXPECT_NEAR(ph.MeanVariance(2, 1), 0.01f, 1e-7f);
  // the F^2 sums hold |1 - Flipobs| and w (1 - Flipobs)^2, the denominators of R(1-Flip)
  EXPECT_NEAR(ph.SumF2(2, 1), 1.0f, 1e-5f);
  EXPECT_NEAR(ph.SumF2_Sat(2, 1), 0.5f, 1e-5f);
  EXPECT_NEAR(ph.SumF2w(2, 1), 50.0f / 0.01f, 1.0f);
  EXPECT_NEAR(ph.SumF2w_Sat(2, 1), 25.0f / 0.01f, 1.0f);
}

TEST_F(Reading_Test, IntegratedLinesAreReadWholeAndBlankLikeLinesHoldNone) {
  const auto run = [] { READ_INTEGRATED(1, 1); };
  const auto file = [](const std::string& records) {
    Write("job1.hkl", "t\n(3i4,2f13.4,i3)\n!  Lambda  Itypdata  iPow \n  0.8400       0       0\n" + records);
  };
  // Before, a line of one tab was read by the file's format as 0 0 0 and
  // ended the data: the reflections after it were lost without a word.
  file("   1   0   0      10.0000       1.0000  1\n\t\n   1   1   0      20.0000       1.0000  1\n \x0b\r\n"
       "   1   1   1      30.0000       1.0000  1\n");
  run();
  EXPECT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 3);
  // fields that the file's format joined (sigma 1.0, code -24) are read by the format
  file("   1   0   0      10.0000       1.0000-24\n");
  run();
  ASSERT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 1);
  EXPECT_FLOAT_EQ(REFLECTION_ARRAYS.SIGM(RUN_ARRAYS.MaxREFLX, 1), 1.0f);
  const struct {
    const char* records;
    const char* message;
  } refused[] = {
      {"   1   0   0      10.0000       1.0000  1\n/\n", "line 6: the line is not h k l Gobs sigma code [y q]: a \"/\" among"},
      {"   1   0   0      10.0000 /     1.0000  1\n", "line 5: the line is not h k l Gobs sigma code [y q]: a \"/\" among"},
      {"   1   0   0      10.0000\n", "line 5: the line is not h k l Gobs sigma code [y q]: the line holds 4 numbers, not the 6"},
      {"   1   0   0      10.0000  1.0000  1  0.5  0.1  7\n", "line 5: the line is not h k l Gobs sigma code [y q]: more numbers"},
      {"   1   0   0      10.0\x01" "000       1.0000  1\n", "line 5: the line is not h k l Gobs sigma code [y q]: a control character"},
      {"   1   0 99999999999  10.0000  1.0000  1\n", "line 5: the line is not h k l Gobs sigma code [y q]: value 3 (\"99999999999\") is beyond"},
  };
  for (const auto& c : refused) {
    file(c.records);
    EXPECT_NE(Stop_Text(run).find(std::string(" => Error reading the file job1.hkl, ") + c.message), std::string::npos)
        << c.message;
  }
}

TEST_F(Reading_Test, IntegratedFilesThatCannotServeStopTheRun) {
  const auto run = [] { READ_INTEGRATED(1, 1); };
  const auto file = [](const std::string& records) {
    Write("job1.hkl", "t\n(3i4,2f13.4,i3)\n!  Lambda  Itypdata  iPow \n  0.8400       0       0\n" + records);
  };
  file("   1   0   0      10.0000       1.0000 25\n");
  EXPECT_NE(Stop_Text(run).find("Domain code outside -24..24"), std::string::npos);
  // Only the line 0 0 0 or the end of the file ends the data: a damaged line
  // (a decimal comma) or a number beyond the reals stops the run, named.
  file("   1   0   0      10.0000       1.0000  1\n   1   1   0      10,0000       1.0000  1\n"
       "   1   1   1      10.0000       1.0000  1\n");
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file job1.hkl, line 6: the line is not h k l Gobs sigma code"),
            std::string::npos);
  // a decimal comma in an optional column: one number more than the layout has
  file("   1   0   0      10.0000       1.0000  1  0,5  0.1\n");
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file job1.hkl, line 5: the line is not h k l Gobs sigma code [y q]: "
                                "value 7 (\"0,5\") holds a decimal comma"),
            std::string::npos);
  for (const char* value : {"1.0E+40", "NaN", "Infinity"}) {
    file("   1   0   0      " + std::string(value) + "       1.0000  1\n");
    EXPECT_NE(Stop_Text(run).find(" => Error reading the file job1.hkl, line 5: the line is not h k l Gobs sigma code [y q]: "
                                  "value 4 (\"" + std::string(value) + "\") is not a finite number"),
              std::string::npos)
        << value;
  }
  // finite, but its square (or its square over sigma^2) overflows the sums of the statistics
  for (const char* values : {"      1.0E+30       1.0000", "      1.0E+15       1.0E-15", "      10.0000       3.0E+20"}) {
    file("   1   0   0" + std::string(values) + "  1\n");
    EXPECT_NE(Stop_Text(run).find(" => Error reading the file job1.hkl, line 5: a value too large for the sums of the statistics"),
              std::string::npos)
        << values;
  }
  file("   1   0   0      10.0000       1.0000-25\n");
  EXPECT_NE(Stop_Text(run).find("Domain code outside -24..24"), std::string::npos);
  file("");
  EXPECT_NE(Stop_Text(run).find(" No reflections read from the integrated-intensity file: job1.hkl"), std::string::npos);
  Write("job1.hkl", "t\n(3i4)\n!  Lambda  Itypdata  iPow \n  0.8400       5       0\n");
  EXPECT_NE(Stop_Text(run).find("Illegal Itypdata or iPow"), std::string::npos);
  Write("job1.hkl", "t\n");
  EXPECT_NE(Stop_Text(run).find("Error reading the header"), std::string::npos);
  // A superspace phase whose group was never set up.
  file("   1   0   0   0      10.0000       1.0000  1\n");
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = true;
  EXPECT_NE(Stop_Text(run).find(" The superspace group of phase 1 is not set"), std::string::npos);
  PHASE_SETTINGS.SUPERSPACE_PHASE(1) = false;
  // indices that run together are read by the file's own format; a zero sigma leaves the line unused
  file("-100-100   1      10.0000       0.0000  1\n");
  {
    Phase(1, "P 1", {40.0f, 40.0f, 40.0f, 90, 90, 90});
    rt::ConsoleCapture console;
    READ_INTEGRATED(1, 1);
  }
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(REFLECTION_ARRAYS.IREFS(top, 1), h, k, l, code, phase);
  EXPECT_EQ(h, -100);
  EXPECT_EQ(k, -100);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(REFLECTION_ARRAYS.ICOD(top, 1), 0);
  EXPECT_EQ(PHASE_SETTINGS.Nobserv(1, 1), 0);
  EXPECT_FALSE(rt::is_open(15));
}

// A superspace phase with one modulation vector k = (0 0 0.3), first-order
// satellites and the trivial superspace group x,y,z,t (H and -H merged).
class Superspace_Generation_Test : public Reading_Test {
 protected:
  void SetUp() override {
    Reading_Test::SetUp();
    Superspace_Phase_Store.reset();
    Group_Reader_State.reset();
    Phase(1, "P 1", {4.0f, 5.0f, 6.0f, 90, 90, 90});
    PHASE_SETTINGS.Jbt(1) = 7;
    PHASE_SETTINGS.SUPERSPACE_PHASE(1) = true;
    PHASE_SETTINGS.Nvk(1) = 1;
    PHASE_SETTINGS.PVK(3, 1, 1) = 0.3f;
    Readn_set_SuperSpace_Group("Databases", {"DIMD 1", "KVEC 0 0 0.3", "GENERATORS x,y,z,t"}, 1);
    ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
    KVECT_INFO_TYPE& k = Superspace_Phase_Store.Kinfo[0];
    zorl::Init_Kvect_Info(1, 1, k);
    k.Kv(3, 1) = 0.3f;
    PATTERN_SETTINGS.Lambda2(1) = PATTERN_SETTINGS.Lambda1(1);
    PATTERN_SETTINGS.Thmin(1) = 1.0f;
    PATTERN_SETTINGS.Thmax(1) = 23.0f;
  }
  void TearDown() override {
    Superspace_Phase_Store.reset();
    PHASE_SETTINGS.SUPERSPACE_PHASE(1) = false;
    PHASE_SETTINGS.PHASE_SSG(1) = nullptr;
    PHASE_SETTINGS.PHASE_SREFLECT(1) = nullptr;
    Reading_Test::TearDown();
  }
  static float S_Of(int32_t h, int32_t k, int32_t l, int32_t m) {
    const float q3 = (static_cast<float>(l) + 0.3f * static_cast<float>(m)) / 6.0f;
    return 0.5f * std::sqrt(static_cast<float>(h * h) / 16.0f + static_cast<float>(k * k) / 25.0f + q3 * q3);
  }
  // The rows of phase 1 as (h k l m) taken through IHKL, with -H folded onto H.
  static std::set<std::vector<int32_t>> Row_Indices() {
    std::set<std::vector<int32_t>> got;
    const SREFLECT_LIST_TYPE* list = PHASE_SETTINGS.PHASE_SREFLECT(1);
    for (int32_t i = 1; i <= Rows(1); ++i) {
      const int32_t at = REFLECTION_ARRAYS.IHKL(i, 1);
      EXPECT_TRUE(at >= 1 && at <= list->NRef);
      const auto& r = list->Ref[static_cast<size_t>(at - 1)];
      int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
      Unpack_Irefs(REFLECTION_ARRAYS.IREFS(i, 1), h, k, l, code, phase);
      EXPECT_EQ((std::vector<int32_t>{h, k, l}), (std::vector<int32_t>{r.H(1), r.H(2), r.H(3)}));
      EXPECT_EQ(REFLECTION_ARRAYS.MLT(i, 1), r.Mult);
      EXPECT_NEAR(REFLECTION_ARRAYS.REFS(i, 4, 1), 0.5f / S_Of(r.H(1), r.H(2), r.H(3), r.H(4)), 1e-4f);
      std::vector<int32_t> v{r.H(1), r.H(2), r.H(3), r.H(4)}, minus{-r.H(1), -r.H(2), -r.H(3), -r.H(4)};
      got.insert(std::max(v, minus));
    }
    return got;
  }
};

TEST_F(Superspace_Generation_Test, SatellitesOfThePatternMatchABruteForceList) {
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);  // handed on to the superspace generator
  // Every (h k l m), |m| <= 1, between the limits of the window: 1..23 degrees at 1.5406 A.
  const float smin = std::sin(0.5f * static_cast<float>(M_PI) / 180.0f) / 1.5406f,
              smax = std::sin(11.5f * static_cast<float>(M_PI) / 180.0f) / 1.5406f;
  std::set<std::vector<int32_t>> expected;
  for (int32_t h = -3; h <= 3; ++h)
    for (int32_t k = -3; k <= 3; ++k)
      for (int32_t l = -3; l <= 3; ++l)
        for (int32_t m = -1; m <= 1; ++m) {
          const float s = S_Of(h, k, l, m);
          std::vector<int32_t> v{h, k, l, m}, minus{-h, -k, -l, -m};
          if (s >= smin && s <= smax) expected.insert(std::max(v, minus));
        }
  // the satellite (0 1 1 -1) of a main reflection beyond the window is inside it
  EXPECT_EQ(expected.count({0, 1, 1, -1}), 1u);
  ASSERT_EQ(Rows(1), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(Row_Indices(), expected);
  for (int32_t i = 1; i <= Rows(1); ++i) {
    EXPECT_EQ(REFLECTION_ARRAYS.MLT(i, 1), 2);
    if (i > 1) { EXPECT_LE(REFLECTION_ARRAYS.REFS(i - 1, 2, 1), REFLECTION_ARRAYS.REFS(i, 2, 1)); }
  }
  // A magnetic dmin cuts the purely magnetic records beyond it; the others stay.
  PHASE_SETTINGS.dmin_mag(1, 1) = 10.0f;
  GEN_HKL_LAUE(1, RUN_ARRAYS.MaxREFLX, 1);
  for (const auto& r : PHASE_SETTINGS.PHASE_SREFLECT(1)->Ref)
    if (r.S > 0.05f) { EXPECT_NE(r.Mag_Kind, 1); }
}

// Integrated intensities of a superspace phase: h k l m per line by the
// file's format line, no vector block; each reflection becomes an entry of
// the phase's superspace list that IHKL addresses, satellites counted apart.
TEST_F(Superspace_Generation_Test, IntegratedIntensitiesWithSatelliteIndices) {
  Write("ssg.int",
        "modulated single crystal\n"
        "(4i4,2f13.4,i3,4f8.4)\n"
        "!  Lambda  Itypdata  iPow \n"
        "  0.8400       0       0\n"
        "   1   0   0   0      40.0000       2.0000  1\n"
        "   0   0   1  -1       9.0000       1.0000  1  0.9000  0.2500\n"
        "   0   1   0   1       0.5000       1.0000  1\n");  // below 3 sigma: not observed
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("ssg.int", 512);
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
  PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 3.0f;
  READ_INTEGRATED(1, 1);
  auto& ph = PHASE_SETTINGS;
  const auto& r = REFLECTION_ARRAYS;
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  ASSERT_EQ(ph.NREF_SX(1, 1), 3);
  const SREFLECT_LIST_TYPE* list = ph.PHASE_SREFLECT(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->NRef, 3);
  EXPECT_TRUE(ph.SSG_INDEXED(1));
  const int32_t want[3][4] = {{1, 0, 0, 0}, {0, 0, 1, -1}, {0, 1, 0, 1}};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t slot = top - i;
    const int32_t at = r.IHKL(slot, 1);
    ASSERT_TRUE(at >= 1 && at <= list->NRef) << i;
    const auto& e = list->Ref[static_cast<size_t>(at - 1)];
    for (int32_t c = 1; c <= 4; ++c) EXPECT_EQ(e.H(c), want[i][c - 1]) << i;
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(r.IREFS(slot, 1), h, k, l, code, phase);
    EXPECT_EQ((std::vector<int32_t>{h, k, l}), (std::vector<int32_t>{want[i][0], want[i][1], want[i][2]}));
    const float s = S_Of(want[i][0], want[i][1], want[i][2], want[i][3]);
    EXPECT_NEAR(r.REFS(slot, 4, 1), s, 1e-6f) << i;
    EXPECT_NEAR(e.S, s, 1e-6f) << i;
  }
  EXPECT_FLOAT_EQ(r.FOBS(top - 1, 1), 9.0f);
  EXPECT_FLOAT_EQ(r.GAM(top - 1, 1), 0.25f);
  EXPECT_EQ(ph.Nobserv(1, 1), 2);
  EXPECT_EQ(ph.Nobs_Fund(1, 1), 1);
  EXPECT_EQ(ph.Nobs_Sat(1, 1), 1);
  EXPECT_FLOAT_EQ(ph.SumF2_Sat(1, 1), 9.0f);
  // A line whose modulation index cannot be read is refused with its line.
  Write("short.int",
        "modulated single crystal\n(4i4,2f13.4,i3,4f8.4)\n  0.8400       0       0\n"
        "   1   0   0   x      40.0000       2.0000  1\n");
  ph.HKL_FILE(1, 1) = rt::fit("short.int", 512);
  EXPECT_NE(Stop_Text([] { READ_INTEGRATED(1, 1); }).find("the line is not h k l m.. Gobs sigma code"), std::string::npos);
}

TEST_F(Superspace_Generation_Test, ReflectionsFileWithSatelliteIndices) {
  const auto file = [](const std::string& count) {
    Write("ssg.hkl",
          "! Phase No.:   1 modulated\n"
          "   " + count + "\n"
          " Number of propagation vectors:  1\n"
          "  1    0.00000   0.00000   0.30000\n"
          "   0   0   1   -1    2    2    1    0.058333   5.0\n"
          "   1   0   0    0    2    0    0    0.125000   7.0\n"
          "   0   0   1   x\n");
  };
  PHASE_SETTINGS.HKL_FILE(1, 1) = rt::fit("ssg.hkl", 512);
  PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 2;
  // Before, a damaged line or the end of the file ended the list silently.
  file("3");
  std::string text = Stop_Text([] { GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1); });
  EXPECT_NE(text.find(" => Error reading the file ssg.hkl, line 7: the line is not the 4 indices, Mult, Mag_Kind,"),
            std::string::npos)
      << text;
  Write("ssg.hkl", "! Phase No.:   1\n   2\n Number of propagation vectors:  1\n  1 0 0 0.3\n"
                   "   1   0   0    0    2    0    0    0.125000   7.0\n");
  text = Stop_Text([] { GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1); });
  EXPECT_NE(text.find(" => Error reading the file ssg.hkl: it ends after 1 of the 2 reflections its header announces"),
            std::string::npos)
      << text;
  // the count of the header ends the list: the damaged line after it is not read
  file("2");
  GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1);
  const SREFLECT_LIST_TYPE* list = PHASE_SETTINGS.PHASE_SREFLECT(1);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->NRef, 2);
  EXPECT_EQ(list->Ref[0].H(4), -1);
  EXPECT_EQ(list->Ref[0].Mag_Kind, 2);
  EXPECT_EQ(list->Ref[0].Harmonic, 1);
  EXPECT_EQ(Rows(1), 2);
  const std::set<std::vector<int32_t>> expected{{0, 0, 1, -1}, {1, 0, 0, 0}};
  EXPECT_EQ(Row_Indices(), expected);
  EXPECT_FALSE(rt::is_open(15));
  // A special reflection names all four indices: (0 0 1 -1) is marked with
  // its first parameter, (1 0 0 1) matches no row (its h, k, l alone would).
  Special_Reflection_Table_Type& t = Special_Reflection_Table;
  t.rows(2);
  const int32_t special[2][4] = {{1, 0, 0, 1}, {0, 0, 1, -1}};
  for (int32_t j = 1; j <= 2; ++j) std::copy_n(special[j - 1], 4, &t.Index[t.at(1, j, 1, 1)]);
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(1, 1) = 2;
  PHASE_SETTINGS.Last_Named_Slot(1) = 100;
  GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1);
  ASSERT_EQ(Rows(1), 2);
  for (int32_t i = 1; i <= 2; ++i) {
    const bool satellite = PHASE_SETTINGS.PHASE_SREFLECT(1)->Ref[static_cast<size_t>(REFLECTION_ARRAYS.IHKL(i, 1) - 1)].H(4) == -1;
    EXPECT_EQ(REFLECTION_ARRAYS.SPEC_REF(i, 1), satellite) << i;
    if (satellite) { EXPECT_EQ(REFLECTION_ARRAYS.ICOD(i, 1), 100 + 5 + 1); }
  }
  PHASE_PATTERN_PARAMETERS.Nsp_Ref(1, 1) = 0;
  // A file whose vector count differs from the phase's stops the run.
  PHASE_SETTINGS.Nvk(1) = 2;
  text = Stop_Text([] { GEN_REFL_POWDER(1, RUN_ARRAYS.MaxREFLX, 1); });
  EXPECT_NE(text.find(" Wrong number of k-vectors!!"), std::string::npos) << text;
}

}  // namespace
}  // namespace brovenix
