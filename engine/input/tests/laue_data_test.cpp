// Laue raw-intensity files: what the reader stores, counts, excludes and
// writes, the stops on files that cannot serve, and the assignment of each
// observation to a unique reflection with the wavelength histogram.
#include "engine/input/laue_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/reflection_generation.h"
#include "engine/input/tests/input_test_support.h"
#include "engine/run/job_files.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "runtime/console.h"
#include "runtime/stop.h"

namespace brovenix {
namespace {

// Rutile: P 42/m n m, a = 4.5937, c = 2.9587 A (00l with l odd and h0l with
// h + l odd are absent).
class Laue_Data_Test : public testing::Codes_Folder_Test {
 protected:
  void SetUp() override {
    Codes_Folder_Test::SetUp();
    REFLECTION_ARRAYS.reset();
    POINT_ARRAYS.reset();
    LAUE_DATA.reset();
    RUN_ARRAYS.MaxPOINT = 200;
    RUN_ARRAYS.MaxREFLX = 200;
    RUN_ARRAYS.MaxOVERL = 10;
    RUN_ARRAYS.Nph = 2;
    ALLOC_ARRAYS();
    Phase(1);
    Phase(2);
    auto& s = PATTERN_SETTINGS;
    s.Uni(1) = 10;
    s.Laue_Sets(1) = 1;
    s.Intensity_Files(1, 1) = rt::fit("a.int", 80);
    s.Lambda_min(1) = 0.8f;
    s.Lambda_max(1) = 3.2f;
    s.SinTL_Min(1) = 0.05f;
    s.SinTL_Max(1) = 0.5f;
    s.SinTL_Step(1) = 0.002f;
    PHASE_PATTERN_PARAMETERS.Irf(1, 1) = 4;
    PHASE_PATTERN_PARAMETERS.RMub(1, 1) = 3.0f;
    rt::open(Listing_Unit, {.file = "job.out", .status = rt::Status::Replace});
  }
  void TearDown() override {
    rt::close_all_units();
    REFLECTION_ARRAYS.reset();
    POINT_ARRAYS.reset();
    LAUE_DATA.reset();
    Codes_Folder_Test::TearDown();
  }
  static void Phase(int32_t p) {
    zorl::Set_SpaceGroup("P 42/m n m", PHASE_SETTINGS.PHASE_SPG(p));
    zorl::RealVec3 lengths{4.5937f, 4.5937f, 2.9587f}, angles{90.0f, 90.0f, 90.0f};
    zorl::Cell_Metrics_Setup(lengths, angles, PHASE_SETTINGS.PHASE_CELL(p));
  }
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::vector<std::string> Listing() {
    rt::close(Listing_Unit);
    std::ifstream in("job.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  static std::string Stop_Text(const std::function<void()>& run) {
    rt::ConsoleCapture console;
    EXPECT_THROW(run(), rt::Stop);
    return console.out();
  }
  static std::array<int32_t, 3> Hkl(int32_t slot) {
    int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
    Unpack_Irefs(REFLECTION_ARRAYS.IREFS(slot, 1), h, k, l, code, phase);
    return {h, k, l};
  }
};

// One reflection line: h k l Iobs sigma aux1 d aux2 nu lambda aux4 aux5.
std::string Line(const std::string& hkl, float iobs, float sigma, float d, float nu, float lambda) {
  std::ostringstream s;
  s << hkl << " " << iobs << " " << sigma << " 0.5 " << d << " 0.25 " << nu << " " << lambda << " 7 8\n";
  return s.str();
}

TEST_F(Laue_Data_Test, ReaderStoresCountsExcludesAndReports) {
  PHASE_SETTINGS.dlim(1, 1) = 0.5f;
  Write("a.int", "title line, not read\n! comment\n# comment\n" + Line("1 1 0", 100, 5, 3.24825f, 30, 1.5f) +
                     Line("0 0 1", 50, 2, 2.9587f, 0, 1.2f) +     // absent: forbidden
                     Line("2 0 0", 80, 0, 2.29685f, 10, 4.0f) +   // outside the window, sigma 0 -> 2
                     Line("5 5 5", 90, 3, 0.4f, 0, 1.0f) +       // below dmin: dropped unseen
                     Line("1 0 1", 10, 5, 2.4736f, 0, 1.0f) +     // not observed (10 < 3 x 5)
                     Line("0 0 0", 1, 1, 1.0f, 0, 1.0f) + Line("2 2 0", 1, 1, 1.0f, 0, 1.0f));
  Write("b.int", "second file\n" + Line("-1 -1 0", 64, 4, 3.24825f, 60, 2.0f) + "\n");
  PATTERN_SETTINGS.Laue_Sets(1) = 2;
  PATTERN_SETTINGS.Intensity_Files(2, 1) = rt::fit("b.int", 80);
  {
    rt::ConsoleCapture console;
    READ_LAUE_DATA(1, 1);
    EXPECT_NE(console.out().find(" => Reading Laue intensities from file b.int"), std::string::npos);
  }
  const auto& r = REFLECTION_ARRAYS;
  const auto& ph = PHASE_SETTINGS;
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  ASSERT_EQ(ph.NREF_SX(1, 1), 5);
  struct Want {
    std::array<int32_t, 3> hkl;
    int32_t code, file;
    float sigma;
  };
  const Want want[] = {{{1, 1, 0}, 1, 1, 5}, {{0, 0, 1}, 0, 1, 2}, {{2, 0, 0}, 0, 1, 2}, {{1, 0, 1}, 1, 1, 5},
                       {{-1, -1, 0}, 1, 2, 4}};
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t slot = top - i;
    EXPECT_EQ(Hkl(slot), want[i].hkl) << i;
    EXPECT_EQ(r.ICOD(slot, 1), want[i].code) << i;
    EXPECT_EQ(POINT_ARRAYS.IWW(slot, 1), want[i].file) << i;
    EXPECT_FLOAT_EQ(r.SIGM(slot, 1), want[i].sigma) << i;
    EXPECT_EQ(r.Code_ph(slot, 1), 1) << i;
  }
  // the first line: Lorentz-type factor 4 (d/lambda)^2, sin(theta)/lambda, wavelength, d and the kept values
  EXPECT_NEAR(r.REFS(top, 3, 1), 4.0f * (3.24825f / 1.5f) * (3.24825f / 1.5f), 1e-4f);
  EXPECT_NEAR(r.REFS(top, 4, 1), 0.5f / 3.24825f, 1e-7f);
  EXPECT_FLOAT_EQ(r.REFS(top, 5, 1), 1.5f);
  EXPECT_FLOAT_EQ(r.HALFL(top, 1), 3.24825f);
  EXPECT_FLOAT_EQ(r.HALFG(top, 1), 0.5f);
  EXPECT_FLOAT_EQ(r.ALFI(top, 1), 0.25f);
  EXPECT_FLOAT_EQ(r.BETI(top, 1), 30.0f);
  EXPECT_FLOAT_EQ(r.SL_I(top, 1), 7.0f);
  EXPECT_FLOAT_EQ(r.DL_I(top, 1), 8.0f);
  // observed and included: 100 (sigma 5) and 64 (sigma 4)
  EXPECT_EQ(ph.Nobserv(1, 1), 2);
  EXPECT_EQ(ph.Nobs_Fund(1, 1), 2);
  EXPECT_FLOAT_EQ(ph.SumF2(1, 1), 164.0f);
  EXPECT_FLOAT_EQ(ph.SumF(1, 1), 18.0f);
  EXPECT_NEAR(ph.SumF2w(1, 1), 400.0f + 256.0f, 1e-3f);
  EXPECT_NEAR(ph.MeanVariance(1, 1), (25.0f + 16.0f) / 2.0f, 1e-4f);
  EXPECT_TRUE(LAUE_DATA.Laue_Data_Read[0]);

  // a second phase of the same pattern reads nothing and still reports
  PHASE_PATTERN_PARAMETERS.RMub(2, 1) = 3.0f;
  PHASE_SETTINGS.SumF2(2, 1) = 99.0f;
  READ_LAUE_DATA(1, 2);
  EXPECT_EQ(ph.NREF_SX(2, 1), 0);
  EXPECT_EQ(ph.Nobserv(2, 1), 0);
  EXPECT_FLOAT_EQ(ph.SumF2(2, 1), 0.0f);

  const auto lines = Listing();
  for (const char* line :
       {" => Reading Laue (or monochromatic) raw intensity data:",
        " => Only reflections with d > dmin:  0.5000 Angstroms are considered",
        " -> Reflection: (   0   0   1) with intensity:       50.00(        2.00)  of set  1 is forbidden (excluded)",
        " -> Reflection: (   2   0   0) with intensity:       80.00(        0.00)  of set  1 is excluded",
        "    because it is outside then considered wavelength range. Observed Lambda = 4.00000",
        " -> Reflections included only when F2> 3.0* sF2",
        " -> Nobserv (I>n*sigma):      2 -> Total Number of reflections:          5",
        " -> SumF:        18.0 SumF2:       164.0 SumF2w:       656.0", " => Weighting Scheme:",
        " => Conventional weight: w(H)=1.0/Variance(GobsH)",
        " -> Nobserv (I>n*sigma):      0 -> Total Number of reflections:          0"})
    EXPECT_TRUE(Has(lines, line)) << line;
}

TEST_F(Laue_Data_Test, UnitWeightsAndAnOpenWindowForAConstantCurve) {
  // Lambda_min = Lambda_max = 0 (a constant curve): no observation is excluded
  PATTERN_SETTINGS.Lambda_min(1) = PATTERN_SETTINGS.Lambda_max(1) = 0.0f;
  PATTERN_SETTINGS.Iwg(1) = 1;
  Write("a.int", "t\n" + Line("1 1 0", 100, 5, 3.24825f, 0, 7.5f) + Line("2 1 1", 30, 5, 1.5f, 0, 0.9f));
  READ_LAUE_DATA(1, 1);
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  EXPECT_EQ(REFLECTION_ARRAYS.ICOD(top, 1), 1);
  EXPECT_EQ(REFLECTION_ARRAYS.ICOD(top - 1, 1), 1);
  EXPECT_NEAR(PHASE_SETTINGS.MeanVariance(1, 1), 25.0f, 1e-5f);
  EXPECT_NEAR(PHASE_SETTINGS.SumF2w(1, 1), (400.0f + 36.0f) / 25.0f, 1e-4f);
  const auto lines = Listing();
  EXPECT_TRUE(Has(lines, " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance"));
  EXPECT_TRUE(Has(lines, "    Mean Variance for unit Weighting:        25.0"));
}

TEST_F(Laue_Data_Test, FilesThatCannotServeStopTheRun) {
  const auto run = [] { READ_LAUE_DATA(1, 1); };
  Write("a.int", "only a title\n0 0 0 1 1 0 1 0 0 1 0 0\n");
  EXPECT_NE(Stop_Text(run).find("Zero reflections!!"), std::string::npos);
  Write("a.int", "");
  EXPECT_NE(Stop_Text(run).find("has no title line"), std::string::npos);
  Write("a.int", "t\n" + Line("200 0 0", 1, 1, 1.0f, 0, 1.0f));
  EXPECT_NE(Stop_Text(run).find("outside -128..127"), std::string::npos);
  // Only 0 0 0 or the end of the file ends the data: a damaged line (the
  // letter O for a zero) or a value beyond the reals stops the run with its line.
  Write("a.int", "t\n" + Line("1 1 0", 10, 1, 3.24825f, 0, 1.5f) + "\n1 0 1 1O.5 1 0.5 2.4 0.25 0 1.5 7 8\n" +
                     Line("1 1 1", 10, 1, 2.1f, 0, 1.5f));
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file a.int, line 4: the line is not a reflection of the Laue layout"),
            std::string::npos);
  // a decimal comma: one number more than the layout, the values after it shifted
  Write("a.int", "t\n1 0 1 10,5 1 0.5 2.4 0.25 0 1.5 7 8\n");
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file a.int, line 2: the line is not a reflection of the Laue layout: "
                                "value 4 (\"10,5\") holds a decimal comma"),
            std::string::npos);
  Write("a.int", "t\n1 1 0 1.0E+40 1 0.5 3.24825 0.25 0 1.5 7 8\n");
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file a.int, line 2: the line is not a reflection of the Laue layout: "
                                "value 4 (\"1.0E+40\") is not a finite number"),
            std::string::npos);
  Write("a.int", "t\n1 1 0 1.0E+30 1 0.5 3.24825 0.25 0 1.5 7 8\n");
  EXPECT_NE(Stop_Text(run).find(" => Error reading the file a.int, line 2: a value too large for the sums of the statistics"),
            std::string::npos);
  // before, a "/" line ended the data, and a "/" inside a line kept the
  // reflection with Gobs = sigma = 0; a number too few or too many, a
  // damaged byte are refused too, a line of tabs holds no reflection
  const struct {
    const char* records;
    const char* message;
  } refused[] = {
      {"1 1 0 10 1 0.5 3.24825 0.25 0 1.5 7 8\n/\n1 1 1 10 1 0.5 2.1 0.25 0 1.5 7 8\n", "line 3: the line is not a reflection of the Laue layout: a \"/\" among the numbers"},
      {"1 1 0 / 10 1 0.5 3.24825 0.25 0 1.5 7 8\n", "line 2: the line is not a reflection of the Laue layout: a \"/\" among the numbers"},
      {"1 1 0 10 1 0.5 3.24825 0.25 0 1.5 7\n", "line 2: the line is not a reflection of the Laue layout: the line holds 11 numbers, not the 12"},
      {"1 1 0 10 1 0.5 3.24825 0.25 0 1.5 7 8 9\n", "line 2: the line is not a reflection of the Laue layout: more numbers than the 12"},
      {"1 1 0 10 1 0.5 3.2\x01" "4825 0.25 0 1.5 7 8\n", "line 2: the line is not a reflection of the Laue layout: a control character (code 1)"},
  };
  for (const auto& c : refused) {
    Write("a.int", std::string("t\n") + c.records);
    EXPECT_NE(Stop_Text(run).find(std::string(" => Error reading the file a.int, ") + c.message), std::string::npos) << c.message;
  }
  Write("a.int", "t\n" + Line("1 1 0", 10, 1, 3.24825f, 0, 1.5f) + "\t\n \t \r\n" + Line("1 1 1", 10, 1, 2.1f, 0, 1.5f));
  run();
  EXPECT_EQ(PHASE_SETTINGS.NREF_SX(1, 1), 2);
  LAUE_DATA.reset();
  std::filesystem::remove("a.int");
  EXPECT_THROW(run(), rt::Stop);
  // more observations than reflection slots: the file is read to its end first
  RUN_ARRAYS.MaxREFLX = 2;
  std::string many = "t\n";
  for (int i = 0; i < 4; ++i) many += Line("1 1 0", 10, 1, 3.24825f, 0, 1.5f);
  Write("a.int", many);
  EXPECT_NE(Stop_Text(run).find("Too many reflections"), std::string::npos);
  RUN_ARRAYS.MaxREFLX = 300;  // beyond the point arrays that hold each observation's file
  EXPECT_NE(Stop_Text(run).find("MaxREFLX <= MaxPOINT"), std::string::npos);
}

TEST_F(Laue_Data_Test, ObservationsAssignedToUniqueReflectionsAndHistogram) {
  // observations of 110 under two settings, 200 and one whose d matches no
  // equivalent within the indexing width; wavelengths below and above the range
  Write("a.int", "t\n" + Line("1 1 0", 100, 5, 3.24825f, 0, 0.5f) + Line("-1 1 0", 90, 5, 3.24825f, 0, 1.5f) +
                     Line("0 2 0", 80, 5, 2.29685f, 0, 2.0f) + Line("2 1 0", 70, 5, 3.0f, 0, 9.0f));
  PATTERN_SETTINGS.Lambda_min(1) = 0.0f;  // the window open: every wavelength is kept
  PATTERN_SETTINGS.Lambda_max(1) = 0.0f;
  READ_LAUE_DATA(1, 1);
  PATTERN_SETTINGS.Lambda_min(1) = 0.8f;
  PATTERN_SETTINGS.Lambda_max(1) = 3.2f;
  std::string console;
  {
    rt::ConsoleCapture capture;
    LAUE_LAMBDA_HISTOGRAM();
    console = capture.out();
  }
  const int32_t top = RUN_ARRAYS.MaxREFLX;
  const int32_t c = LAUE_DATA.Column_Of_Phase[0];
  ASSERT_EQ(c, 1);
  const auto& unique = LAUE_DATA.Unique[0];
  const auto at = [&](int32_t slot) { return static_cast<int32_t>(POINT_ARRAYS.KR(slot, 1)); };
  ASSERT_GT(at(top), 0);
  EXPECT_EQ(at(top), at(top - 1));  // one unique reflection for both settings of 110
  EXPECT_EQ(unique[static_cast<size_t>(at(top) - 1)].hkl, (std::array<int32_t, 3>{1, 1, 0}));
  ASSERT_GT(at(top - 2), 0);
  EXPECT_EQ(unique[static_cast<size_t>(at(top - 2) - 1)].hkl, (std::array<int32_t, 3>{2, 0, 0}));
  EXPECT_EQ(at(top - 3), 0);
  int32_t observed = 0;
  for (const auto& u : unique) observed += u.observed ? 1 : 0;
  EXPECT_EQ(observed, 2);
  EXPECT_NE(console.find(" => Unasigned    reflections:     1"), std::string::npos);
  EXPECT_NE(console.find(" => Asigned      reflections:     3"), std::string::npos);
  EXPECT_NE(console.find(" => Non measured reflections: " + rt::write_string("(I5)", static_cast<int32_t>(unique.size()) - 2)),
            std::string::npos);
  // 0.5 A falls in the first bin, 9.0 A in the last one
  std::ifstream in(Laue_Histogram_File);
  std::string head;
  std::getline(in, head);
  EXPECT_EQ(head, "     0.80000     0.02424     3.20000  !  Histogram of observed wavelengths");
  std::vector<int32_t> counts;
  for (int32_t v; in >> v;) counts.push_back(v);
  ASSERT_EQ(counts.size(), 100u);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[99], 1);
  int32_t total = 0;
  for (int32_t v : counts) total += v;
  EXPECT_EQ(total, 4);
}

// A phase measured in no Laue pattern takes no part in the unique lists: its
// large cell neither sizes the lists of the measured phase nor asks memory.
TEST_F(Laue_Data_Test, PhaseOutsideTheLauePatternsSizesNoList) {
  PHASE_PATTERN_PARAMETERS.Phase_Contribution(1, 1) = 1;
  PHASE_PATTERN_PARAMETERS.Phase_Contribution(2, 1) = 0;
  const auto unique_of_phase_1 = [] {
    rt::ConsoleCapture capture;
    LAUE_LAMBDA_HISTOGRAM();
    EXPECT_EQ(LAUE_DATA.Column_Of_Phase[0], 1);
    EXPECT_EQ(LAUE_DATA.Column_Of_Phase[1], 0);
    return LAUE_DATA.Unique.at(0).size();
  };
  const size_t rutile_beside = unique_of_phase_1();
  ASSERT_GT(rutile_beside, 0u);
  zorl::Set_SpaceGroup("P 1", PHASE_SETTINGS.PHASE_SPG(2));
  zorl::RealVec3 lengths{400.0f, 400.0f, 400.0f}, angles{90.0f, 90.0f, 90.0f};
  zorl::Cell_Metrics_Setup(lengths, angles, PHASE_SETTINGS.PHASE_CELL(2));
  struct Cap {
    Cap() { rt::set_allocation_cap(size_t{64} << 20); }
    ~Cap() { rt::set_allocation_cap(SIZE_MAX); }
  } cap;
  size_t large_beside = 0;
  EXPECT_NO_THROW(large_beside = unique_of_phase_1());
  EXPECT_EQ(large_beside, rutile_beside);
}

}  // namespace
}  // namespace brovenix
