// Derivatives of the Cartesian matrix, the metric report (golden text) and
// the unformatted cell record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "crystlib/metrics/tests/metrics_test_support.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace metrics_test;

// Opened in binary so that record bytes and line ends come through unchanged. A file that cannot
// be opened gives an empty string, not an error, so callers notice it through their size checks.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// getline drops the line end and a final newline adds no extra entry: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// The sign of a zero rounded from +-1e-17 (cos 90 degrees in single
// precision) is not part of the report's definition.
std::string unsigned_zeros(std::string line) {
  // Each "-0." is followed past its zeros. If a blank or the line end comes next, the number is
  // zero and its sign becomes a blank, which keeps the column width: "-0.000" turns into " 0.000",
  // while "-0.050" stops at the 5 and keeps its sign. The search resumes one character on, so
  // several zeros in a line are handled.
  for (size_t at = line.find("-0."); at != std::string::npos; at = line.find("-0.", at + 1)) {
    size_t end = at + 3;
    while (end < line.size() && line[end] == '0') ++end;
    if (end == line.size() || line[end] == ' ') line[at] = ' ';
  }
  return line;
}

class Report : public ::testing::Test {
 protected:
  // The error state is shared by all tests in the program, so a failure provoked by one test must
  // not be seen by the next.
  void SetUp() override { Metrics_Error_State.reset(); }
  std::string path(const char* name) { return ::testing::TempDir() + "metrics_" + name; }
};

TEST_F(Report, CubicCellMatchesTheGoldenReport) {
  const CELL_TYPE cell = make_cell(4, 4, 4, 90, 90, 90);
  const std::string file = path("report.txt");
  rt::open(21, {.file = file, .status = rt::Status::Replace});
  Write_Cell_Metrics_Info(cell, 21);
  rt::close(21);
  const auto got = lines_of(read_file(file));
  const auto want = lines_of(read_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/metric_report_cubic_a4.txt"));
  // Fatal, because the loop below indexes got by the length of want.
  ASSERT_EQ(got.size(), want.size());
  // Only the produced line is normalised, so the golden file itself has to be stored without signs
  // on its zeros.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(unsigned_zeros(got[i]), want[i]) << "line " << i + 1;

  // Without a unit the report goes to the console.
  rt::ConsoleCapture console;
  Write_Cell_Metrics_Info(cell);
  // Compared byte for byte, signed zeros included, since both texts come from the same cell.
  EXPECT_EQ(console.out(), read_file(file));
}

TEST_F(Report, FrameLineFollowsTheRecordsCode) {
  // Lower case selects the same frame as upper case, and "b" alone gives the line of "BC". The
  // trailing blanks are part of the expected text.
  const struct {
    const char* code;
    const char* line;
  } cases[] = {
      {"BA", " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   "},
      {"ba", " =>  Cartesian frame: y // b; z is in the bc-plane; x is y ^ z = a*   "},
      {"BC", " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   "},
      {"b", " =>  Cartesian frame: y // b; x is in the ab-plane; z is x ^ y = c*   "},
      {"CA", " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z = a*  "},
      {"AC", " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y = c*   "},
      {"CB", " =>  Cartesian frame: z // c; x is in the ac-plane; y is z ^ x = b*   "},
  };
  for (const auto& c : cases) {
    rt::ConsoleCapture console;
    Write_Cell_Metrics_Info(make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2, c.code));
    const auto lines = lines_of(console.out());
    // The frame line is the 24th of the report, index 23 below, so a shorter report has to end the
    // test here.
    ASSERT_GE(lines.size(), 24u);
    EXPECT_EQ(lines[23], c.line) << c.code;
  }
}

// The third index of d is the cell parameter: 1 to 3 for a, b, c and 4 to 6 for alpha, beta,
// gamma. Angle derivatives are per radian.
TEST_F(Report, DerivativesOfTheCartesianMatrix) {
  RealDeriv336 d{};
  const CELL_TYPE cub = make_cell(5, 5, 5, 90, 90, 90);
  Get_Deriv_Orth_Cell(cub, d);
  // For a cubic cell the matrix is diag(a, b, c), so each length moves just its own diagonal
  // element, at rate 1.
  for (int k = 1; k <= 3; ++k)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(d(i, j, k), i == j && j == k ? 1 : 0, 1e-6);
  EXPECT_NEAR(d(2, 2, 4), 0, 1e-6);
  // In the default frame b is (0, b sin alpha, b cos alpha). Its z component changes by -b sin
  // alpha, which is -5 at 90 degrees, and its y component by b cos alpha, which is 0.
  EXPECT_NEAR(d(3, 2, 4), -5, 1e-6);
  EXPECT_NEAR(d(1, 1, 4), 0, 1e-6);

  // First-order agreement with the change of Cr_Orth_cel for each parameter.
  const double p0[6] = {5.1, 6.3, 7.7, 81, 97.5, 103.2};
  for (const char* frame : {"CA", "AC", "a", "c"}) {
    // The one-letter codes "a" and "c" are checked against the matrices of "AC" and "CA"; the
    // letter itself is passed only to the derivative routine.
    const std::string code = std::string(frame) == "a" ? "AC" : (std::string(frame) == "c" ? "CA" : frame);
    const CELL_TYPE cell = make_cell(p0[0], p0[1], p0[2], p0[3], p0[4], p0[5], code.c_str());
    Get_Deriv_Orth_Cell(cell, d, frame);
    ASSERT_FALSE(Metrics_Error_State.error);
    for (int k = 0; k < 6; ++k) {
      // The steps are large enough for single precision. Elements near 7 are spaced about 4.8e-7
      // apart, which over 0.2 degrees (0.00349 rad) makes an error of about 1.4e-4 in the slope,
      // below the 1e-3 tolerance.
      const double h = k < 3 ? 1e-2 : 1e-1;  // angstrom or degree
      double p1[6], p2[6];
      std::copy(p0, p0 + 6, p1);
      std::copy(p0, p0 + 6, p2);
      p1[k] += h;
      p2[k] -= h;
      RealMat3 m1{}, m2{};
      Get_Cryst_Orthog_Matrix(vec3(p1[0], p1[1], p1[2]), vec3(p1[3], p1[4], p1[5]), m1, code);
      Get_Cryst_Orthog_Matrix(vec3(p2[0], p2[1], p2[2]), vec3(p2[3], p2[4], p2[5]), m2, code);
      // Full width of the central difference, with angles converted to radians to match the
      // derivatives.
      const double step = k < 3 ? 2 * h : 2 * h * M_PI / 180;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          EXPECT_NEAR(d(i, j, k + 1), (m1(i, j) - m2(i, j)) / step, 1e-3 * std::fmax(1.0, std::fabs(d(i, j, k + 1))))
              << frame << " " << i << j << k + 1;
    }
  }

  const struct {
    const char* code;
    const char* message;
  } bad[] = {
      {"b", "CarType not supported in  Get_Deriv_Orth_Cell"},
      {"BA", "CarType not supported in  Get_Deriv_Orth_Cell"},
      {"cb", "CarType not supported in  Get_Deriv_Orth_Cell"},
      {"AB", "Invalid CarType in call to Get_Deriv_Orth_Cell"},
  };
  for (const auto& b : bad) {
    Metrics_Error_State.reset();
    // A nonzero value put in beforehand shows that a refused code clears the whole array instead
    // of leaving old derivatives behind.
    d(1, 1, 1) = 9;
    Get_Deriv_Orth_Cell(cub, d, b.code);
    EXPECT_EQ(Metrics_Error_State.message, rt::fit(b.message, 150)) << b.code;
    EXPECT_EQ(d, RealDeriv336{});
  }
  // The last refused code left the error set. A blank code must then be accepted and give the same
  // result as passing none.
  Metrics_Error_State.reset();
  Get_Deriv_Orth_Cell(cub, d, "   ");
  EXPECT_FALSE(Metrics_Error_State.error);
  EXPECT_NEAR(d(1, 1, 1), 1, 1e-6);
}

TEST_F(Report, UnformattedRecordReadsBack) {
  const std::string file = path("cell.bin");
  CELL_TYPE cell;
  Cell_Metrics_Setup(vec3(5.1, 6.3, 7.7), vec3(81, 97.5, 103.2), cell, "BA", vec3(0.01, 0.02, 0.03),
                     vec3(0.1, 0.2, 0.3));
  // Nonzero flags make it visible below that the record does not carry them.
  cell.Length_Flags = IntVec3{{1, 2, 3}};
  rt::open(22, {.file = file, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                .access = rt::Access::Stream});
  Write_Cell_Unformatted(cell, 22);
  Write_Cell_Unformatted(make_cell(3, 3, 3, 90, 90, 90), 22);
  rt::close(22);

  // 298 bytes per record, no markers: a, then the frame code at 296.
  const std::string bytes = read_file(file);
  ASSERT_EQ(bytes.size(), 2u * 298u);
  float a = 0, vol = 0;
  std::memcpy(&a, bytes.data(), 4);
  // Volume follows 72 reals, at byte 288. With the 8 bytes from there the reals end at 296, where
  // the two-character frame code starts.
  std::memcpy(&vol, bytes.data() + 72 * 4, 4);
  EXPECT_EQ(a, cell.Lengths(1));
  EXPECT_EQ(vol, cell.Volume);
  EXPECT_EQ(bytes.substr(296, 2), "BA");
  // A cell set up without a frame code is stored as "CA".
  EXPECT_EQ(bytes.substr(298 + 296, 2), "CA");

  rt::open(22, {.file = file, .status = rt::Status::Old, .form = rt::Form::Unformatted, .access = rt::Access::Stream});
  CELL_TYPE back;
  // This marker must survive the read, because the record holds no Volume_Sigma.
  back.Volume_Sigma = 42;
  bool ok = false;
  Read_Cell_Unformatted(back, 22, ok);
  EXPECT_TRUE(ok);
  CELL_TYPE expect = cell;
  expect.Volume_Sigma = 42;
  expect.Length_Flags = {};
  EXPECT_EQ(back.Lengths, expect.Lengths);
  EXPECT_EQ(back.Angle_Sigmas, expect.Angle_Sigmas);
  EXPECT_EQ(back.GR, expect.GR);
  EXPECT_EQ(back.BL_Minv, expect.BL_Minv);
  EXPECT_EQ(back.Recip_Volume, expect.Recip_Volume);
  EXPECT_EQ(back.CarType, "BA");
  EXPECT_EQ(back.Volume_Sigma, 42.0f);
  EXPECT_EQ(back.Length_Flags, IntVec3{});
  // The second read has to start exactly at byte 298; a wrong field size in the first would shift
  // these lengths.
  Read_Cell_Unformatted(back, 22, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Lengths, vec3(3, 3, 3));
  Read_Cell_Unformatted(back, 22, ok);  // end of file
  EXPECT_FALSE(ok);
  rt::close(22);
}

TEST_F(Report, TruncatedRecordKeepsWhatWasReadAndNothingElse) {
  const std::string file = path("short.bin");
  const CELL_TYPE cell = make_cell(5.1, 6.3, 7.7, 81, 97.5, 103.2);
  rt::open(23, {.file = file, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                .access = rt::Access::Stream});
  Write_Cell_Unformatted(cell, 23);
  rt::close(23);
  // Cut inside GD (after the six triples and two of its nine reals).
  const std::string bytes = read_file(file).substr(0, 18 * 4 + 8);
  // The temporary stream closes at the end of this statement, so the 80 bytes are on file before
  // the unit is opened.
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  // The old cell differs from the written one in lengths, angles and metric, so each comparison
  // below tells a field that was read from one that was kept.
  CELL_TYPE back = make_cell(3, 3, 3, 90, 90, 90);
  const CELL_TYPE old = back;
  rt::open(23, {.file = file, .status = rt::Status::Old, .form = rt::Form::Unformatted, .access = rt::Access::Stream});
  // Starts as true, so the false expected below must come from the read.
  bool ok = true;
  Read_Cell_Unformatted(back, 23, ok);
  rt::close(23);
  EXPECT_FALSE(ok);
  EXPECT_EQ(back.Lengths, cell.Lengths);
  EXPECT_EQ(back.Recip_Angles, cell.Recip_Angles);
  EXPECT_EQ(back.GD, old.GD);  // the field cut in two is left whole
  EXPECT_EQ(back.Volume, old.Volume);
  EXPECT_EQ(back.CarType, "CA");

  // An empty file.
  std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
  rt::open(23, {.file = file, .status = rt::Status::Old, .form = rt::Form::Unformatted, .access = rt::Access::Stream});
  Read_Cell_Unformatted(back, 23, ok);
  rt::close(23);
  EXPECT_FALSE(ok);
}

}  // namespace
