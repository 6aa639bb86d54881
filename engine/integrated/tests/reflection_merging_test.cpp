// Data reduction of reflections: Fourier files merged against python3-cctbx
// (scripts/references/make-merge-reference wrote the files of tests/data), a set of
// equivalents checked by hand (weights, phases carried over by the
// operators' translations), damaged and empty Fourier files, and the merged
// integrated intensities of a magnetic phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/reflection_merging.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/run/job_names.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/console.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

constexpr int Unit = 9;
const std::filesystem::path Data_Dir = std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data";

std::vector<std::string> Lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The number after the colon of the listing line that starts with the text.
double Listed(const std::vector<std::string>& listing, const std::string& start) {
  for (const std::string& l : listing)
    if (l.rfind(start, 0) == 0) return std::stod(l.substr(l.rfind(':') + 1));
  ADD_FAILURE() << "no line " << start;
  return -1.0;
}

// The counts and R-factors (in %, as listed to four decimals) of a listing.
void Expect_Counts_And_R_Factors(const std::vector<std::string>& listing, int32_t read, int32_t independent, double rint,
                                 double rw) {
  EXPECT_EQ(Listed(listing, " => Number of reflections read"), read);
  EXPECT_EQ(Listed(listing, " => Number of independent reflections"), independent);
  EXPECT_NEAR(Listed(listing, " => Rint "), rint, 1e-4);
  EXPECT_NEAR(Listed(listing, " => Rwint "), rw, 1e-4);
}

class Merge_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Integrated_Arrays(12);
    REFLECTION_ARRAYS.GAM.allocate(12, 1);
    JOB_NAMES.reset();
    JOB_NAMES.CODFIL = rt::fit("mjob", Name_Length);
    Merge_Listing_State.reset();
  }
  void TearDown() override {
    rt::close_all_units();
    JOB_NAMES.reset();
    REFLECTION_ARRAYS.reset();
  }
  static void Group(const std::string& symbol) { zorl::Set_SpaceGroup(symbol, PHASE_SETTINGS.PHASE_SPG(1)); }
  // Opens the job's Fourier file on its unit as the output side does.
  static void Open_Fourier() { rt::open(Unit, {.file = "mjob.fou", .status = rt::Status::Unknown}); }
  Own_Folder folder_{"merge"};
};

struct Reference_Set {
  std::string name, symbol;
  int32_t unique = 0;
  double rint = 0, rw = 0;
  struct Row {
    zorl::IntVec3 h;
    double f, sigma;
  };
  std::vector<Row> merged;
  std::map<std::array<int32_t, 3>, double> phase;
};

std::vector<Reference_Set> Read_Reference() {
  std::vector<Reference_Set> sets;
  std::ifstream in(Data_Dir / "merge_reference.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "set") {
      sets.emplace_back();
      s >> sets.back().name;
      std::getline(s, sets.back().symbol);
      sets.back().symbol = rt::trim(rt::adjustl(sets.back().symbol));
    } else if (key == "unique") {
      s >> sets.back().unique;
    } else if (key == "rint") {
      s >> sets.back().rint;
    } else if (key == "rw") {
      s >> sets.back().rw;
    } else if (key == "merged") {
      Reference_Set::Row r{};
      s >> r.h(1) >> r.h(2) >> r.h(3) >> r.f >> r.sigma;
      sets.back().merged.push_back(r);
    } else if (key == "phase") {
      std::array<int32_t, 3> h{};
      double p = 0;
      s >> h[0] >> h[1] >> h[2] >> p;
      sets.back().phase[h] = p;
    }
  }
  return sets;
}

double Angle_Difference(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

TEST_F(Merge_Test, FourierFilesAgreeWithCctbx) {
  const auto sets = Read_Reference();
  ASSERT_EQ(sets.size(), 2u);
  for (const Reference_Set& ref : sets) {
    SCOPED_TRACE(ref.symbol);
    Group(ref.symbol);
    Merge_Listing_State.reset();
    std::filesystem::copy_file(Data_Dir / ("merge_" + ref.name + ".fou"), "mjob.fou",
                               std::filesystem::copy_options::overwrite_existing);
    Open_Fourier();
    MERGE_REFLECTIONS(Unit, 1);
    EXPECT_FALSE(rt::is_open(Unit));
    const auto lines = Lines("mjob.fou");
    ASSERT_EQ(static_cast<int32_t>(lines.size()), ref.unique);
    std::vector<bool> used(ref.merged.size(), false);
    for (const std::string& l : lines) {
      zorl::IntVec3 h{};
      float f = 0, sigma = 0, phase = 0;
      ASSERT_EQ(rt::read_ios(l, "(3I4,3F14.6)", h(1), h(2), h(3), f, sigma, phase), 0) << l;
      size_t match = ref.merged.size();
      for (size_t i = 0; i < ref.merged.size(); ++i)
        if (zorl::Hkl_Equivalent(h, ref.merged[i].h, PHASE_SETTINGS.PHASE_SPG(1), true)) match = i;
      ASSERT_LT(match, ref.merged.size()) << l;
      EXPECT_FALSE(used[match]) << l;
      used[match] = true;
      EXPECT_NEAR(f, ref.merged[match].f, 2e-5 * ref.merged[match].f) << l;
      EXPECT_NEAR(sigma, ref.merged[match].sigma, 2e-6) << l;
      // the phase carried to the written index is the structure's phase there
      const auto at = ref.phase.find({h(1), h(2), h(3)});
      ASSERT_NE(at, ref.phase.end()) << l;
      EXPECT_LT(Angle_Difference(phase, at->second), 1e-3) << l;
    }
    const auto listing = Lines("mjob.mrg");
    EXPECT_EQ(Listed(listing, " => Number of independent reflections"), ref.unique);
    EXPECT_NEAR(Listed(listing, " => Rint "), 100.0 * ref.rint, 6e-5);
    EXPECT_NEAR(Listed(listing, " => Rwint "), 100.0 * ref.rw, 6e-5);
  }
}

// Two sets in P 1 21/c 1 and a single reflection. (1 2 3) F 10(1) phase 30,
// (-1 2 -3) F 12(2) phase -150 (the 2-fold screw axis: h.t = 2.5, so
// 30 - 900 = -150), (-1 -2 -3) F 11(1) phase -30 (the Friedel mate): weights
// 1, 1/4, 1 give <F> = 24/2.25 = 10.666667, sigma 1/sqrt(2.25) = 0.666667,
// phase 30. (2 0 0) F 5(1) and (-2 0 0) F 7(1), phase 180: 6, 0.707107.
// (0 1 1) F 4(0.5) alone. Rint = (2/3 + 4/3 + 1/3 + 1 + 1) / 45 = 9.6296 %;
// Rw = sqrt((4/9 + 16/9/4 + 1/9 + 1 + 1) / 331) = 9.5202 %; average sigma
// (0.666667 + 0.707107 + 0.5) / 3 = 0.6246.
// A listing that cannot be made stops the merge with the file and the
// system's reason (a folder in its place), never the run time's text.
TEST_F(Merge_Test, ListingThatCannotBeOpenedStopsWithTheReason) {
  Group("P 1 21/c 1");
  std::filesystem::create_directory("mjob.mrg");
  Open_Fourier();
  rt::write(Unit, "(3i4,5f14.6,a)", 1, 2, 3, 9.0f, 30.0f, 10.0f, 1.0f, 0.25f, std::string("     "));
  rt::ConsoleCapture console;
  EXPECT_THROW(MERGE_REFLECTIONS(Unit, 1), rt::Stop);
  EXPECT_EQ(console.out(), " => The data-reduction listing mjob.mrg cannot be opened: Is a directory\n");
}

TEST_F(Merge_Test, HandCheckedSetsCarryWeightsAndPhases) {
  Group("P 1 21/c 1");
  Open_Fourier();
  struct Line {
    int h, k, l;
    float f, phase, sigma;
  };
  const Line in[] = {{1, 2, 3, 10, 30, 1},   {-1, 2, -3, 12, -150, 2}, {2, 0, 0, 5, 180, 1},
                     {-1, -2, -3, 11, -30, 1}, {0, 1, 1, 4, 0, 0.5f},     {-2, 0, 0, 7, 180, 1}};
  for (const Line& x : in)
    rt::write(Unit, "(3i4,5f14.6,a)", x.h, x.k, x.l, 9.0f, x.phase, x.f, x.sigma, 0.25f, std::string("     "));
  MERGE_REFLECTIONS(Unit, 1);
  const std::vector<std::string> expected = {"   1   2   3     10.666667      0.666667     30.000000",
                                             "   2   0   0      6.000000      0.707107    180.000000",
                                             "   0   1   1      4.000000      0.500000      0.000000"};
  EXPECT_EQ(Lines("mjob.fou"), expected);
  const auto listing = Lines("mjob.mrg");
  Expect_Counts_And_R_Factors(listing, 6, 3, 9.6296, 9.5202);
  EXPECT_NEAR(Listed(listing, " => Average sigma"), 0.6246, 1e-4);
  // a second merge of the run appends to the listing
  Open_Fourier();
  MERGE_REFLECTIONS(Unit, 1);
  EXPECT_GT(Lines("mjob.mrg").size(), listing.size());
}

// A measured absence (Fcal 0) has a sigma(F) beyond F14.6: the line holds it
// in exponent form, the merge reads it back and the merged file keeps it so.
TEST_F(Merge_Test, ValuesBeyondTheFixedFieldsReadBack) {
  Group("P 1 21/c 1");
  Open_Fourier();
  EXPECT_EQ(Fourier_Field(9999999.0f), "F14.6");
  EXPECT_EQ(Fourier_Field(4.066919e7f), "ES14.6");
  EXPECT_EQ(Fourier_Field(-1.0e6f), "ES14.6");
  const float sigma = 4.066919e7f;
  rt::write(Unit, "(3i4,3f14.6," + Fourier_Field(sigma) + ",f14.6,a)", 0, 0, 9, 0.0f, 0.0f, 0.683586f, sigma, 0.462763f,
            std::string("     "));
  rt::flush(Unit);
  EXPECT_EQ(Lines("mjob.fou")[0], "   0   0   9      0.000000      0.000000      0.683586  4.066919E+07      0.462763     ");
  MERGE_REFLECTIONS(Unit, 1);
  EXPECT_EQ(Lines("mjob.fou"), std::vector<std::string>{"   0   0   9      0.683586  4.066919E+07      0.000000"});
}

TEST_F(Merge_Test, DamagedAndEmptyFourierFiles) {
  Group("P 1 21/c 1");
  struct Case {
    const char* text;
    const char* stop;  // nullptr: merged
  };
  const Case cases[] = {
      {"", nullptr},
      {"   1   2   3      9.000000     30.000000     10.000000      1.000000      0.250000\n"
       "   1   2   x      9.000000     30.000000     10.000000      1.000000      0.250000\n",
       "line 2 of the Fourier file"},
      {"   1   2   3      9.000000           nan     10.000000      1.000000      0.250000\n", "line 1 of the Fourier file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Merge_Listing_State.reset();
    std::ofstream("mjob.fou") << c.text;
    Open_Fourier();
    if (c.stop == nullptr) {
      MERGE_REFLECTIONS(Unit, 1);
      EXPECT_TRUE(Lines("mjob.fou").empty());
      const auto listing = Lines("mjob.mrg");
      EXPECT_EQ(Listed(listing, " => Number of reflections read"), 0);
      EXPECT_EQ(Listed(listing, " => Rint "), 0.0);
      for (const std::string& l : listing) EXPECT_EQ(rt::lower(l).find("nan"), std::string::npos) << l;
      continue;
    }
    rt::ConsoleCapture console;
    try {
      MERGE_REFLECTIONS(Unit, 1);
      ADD_FAILURE() << "no stop";
    } catch (const rt::Stop& stop) {
      EXPECT_NE(stop.status, 0);
    }
    const std::string text = console.out();
    EXPECT_NE(text.find(c.stop), std::string::npos) << text;
    EXPECT_NE(text.find("mjob.fou"), std::string::npos) << text;
    // the file is left as it was written
    EXPECT_EQ(Lines("mjob.fou").size(), static_cast<size_t>(std::count(c.text, c.text + std::strlen(c.text), '\n')));
    rt::close_all_units();
  }
}

// A magnetic phase with k = (1/2 0 0) in P 1 21/c 1, F data read as F and
// kept as F^2 (the merged file says Itypdata 0): (1 0 0)+k and (-2 0 0)+k are
// the vectors (1.5 0 0) and (-1.5 0 0), one set: 105 with sigma 7.0711;
// (1 0 0) of the fundamental is another reflection; (0 0 1)+k and (-1 0 -1)+k
// are equivalent but of different domains; unused lines are copied, one
// seen through its lambda/2 harmonic with that harmonic's code negated.
// Rint = 10 / 210 = 4.7619 %, Rw = sqrt(0.5 / 221) = 4.7565 %.
TEST_F(Merge_Test, MagneticIntensitiesMergeByScatteringVector) {
  Group("P 1 21/c 1");
  auto& ps = PHASE_SETTINGS;
  JOB_NAMES.JOB_TITLE = rt::fit("Merge test", Name_Length);
  ps.Nvk(1) = 1;
  ps.PVK(1, 1, 1) = 0.5f, ps.PVK(2, 1, 1) = 0.0f, ps.PVK(3, 1, 1) = 0.0f;
  ps.itypd(1, 1) = 1;
  ps.ipow(1, 1) = 0;
  ps.Phase_Lambda(1, 1) = 1.5f;
  struct Row {
    int h, k, l, ivk, code;
    float g, sigma;
  };
  const Row rows[] = {{1, 0, 0, 1, 1, 100, 10}, {-2, 0, 0, 1, 1, 110, 10}, {1, 0, 0, 0, 1, 50, 5},
                      {0, 1, 0, 1, 0, 7, 1},     {0, 0, 1, 1, 1, 20, 2},     {-1, 0, -1, 1, 2, 30, 3},
                      {0, 2, 0, 0, 0, 9, 1}};
  ps.NREF_SX(1, 1) = 7;
  POINT_ARRAYS.IWW.allocate(12, 1);
  POINT_ARRAYS.IWW.fill(0);
  POINT_ARRAYS.IWW(6, 1) = 2;  // the last line, unused, seen through its harmonic (code -2 in its file)
  auto& R = REFLECTION_ARRAYS;
  int32_t r = 12;
  for (const Row& x : rows) {
    int32_t w = 0;
    ASSERT_TRUE(Pack_Irefs(x.h, x.k, x.l, 1, 1, w));
    R.IREFS(r, 1) = w, R.IHKL(r, 1) = x.ivk, R.ICOD(r, 1) = x.code, R.FOBS(r, 1) = x.g, R.SIGM(r, 1) = x.sigma;
    R.CORR(r, 1) = 1.0f, R.GAM(r, 1) = 0.0f, R.REFS(r, 4, 1) = 0.2f;
    --r;
  }
  int32_t result = -1;
  MERGE_REFLECTIONS_K(1, 1, result);
  EXPECT_EQ(result, 6);
  const std::vector<std::string> expected = {
      "Merge test",
      "(4i4,2f13.4,i3,4f8.4)",
      "!  Lambda  Itypdata  iPow ",
      "  1.5000       0       0",
      "    1",
      "    1   0.50000   0.00000   0.00000",
      "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)",
      "   1   0   0   1     105.0000       7.0711  1        1.0000        0.0000       1.5000   0.0000   0.0000",
      "   1   0   0   0      50.0000       5.0000  1        1.0000        0.0000       1.0000   0.0000   0.0000",
      "   0   1   0   1       7.0000       1.0000  0        1.0000        0.0000       0.5000   1.0000   0.0000",
      "   0   0   1   1      20.0000       2.0000  1        1.0000        0.0000       0.5000   0.0000   1.0000",
      "  -1   0  -1   1      30.0000       3.0000  2        1.0000        0.0000      -0.5000   0.0000  -1.0000",
      "   0   2   0   0       9.0000       1.0000 -2        1.0000        0.0000       0.0000   2.0000   0.0000"};
  EXPECT_EQ(Lines("mjob_ph1_pat1_merged.int"), expected);
  Expect_Counts_And_R_Factors(Lines("mjob.mrg"), 5, 4, 4.7619, 4.7565);
}

}  // namespace
}  // namespace brovenix::testing
