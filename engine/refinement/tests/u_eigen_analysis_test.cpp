// The listing's eigen analysis of displacement tensors against
// numpy.linalg.eigh (reference by scripts/references/make-u-eigen-reference), and its
// report of a tensor that is not positive definite.
#include "engine/refinement/u_eigen_analysis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/refinement/tests/refinement_test_support.h"
#include "engine/run/job_files.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

// Both tests hand a unit cell and six betas to one helper, which sets up the phase, runs the
// analysis and returns the listing as lines, so results are checked as printed text at the
// listing's own precision. The first test takes its cases from a reference table and finds values
// by line position, so a changed layout breaks it. The second builds tensors with a negative and a
// zero eigenvalue and searches the lines for what must or must not appear.
constexpr int32_t Ph = 1;

class U_Eigen_Test : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    folder_ = std::filesystem::temp_directory_path() / ("engine_u_eigen_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    rt::open(Listing_Unit, rt::Open{.file = "job7", .status = rt::Status::Replace});
  }
  void TearDown() override {
    rt::close(Listing_Unit);
    Profile_Test::TearDown();
    // The working directory has to leave the folder before the folder is deleted.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // The listing lines written by one analysis.
  static std::vector<std::string> Analyse(const std::array<float, 6>& cell, const std::array<float, 6>& betas) {
    // Replace empties the file, so a second call within one test returns its own lines only,
    // counted from 0.
    rt::open(Listing_Unit, rt::Open{.file = "job7", .status = rt::Status::Replace});
    Small_Problem().phase(Ph, cell, 1);
    U_EIGEN_ANALYSIS(Ph, betas);
    return File_Lines("job7");
  }
  // Reading stops at the first word that is not a number, so labelled lines must be cut past their
  // label first. A minus sign is lost as well, so only the leading eigenvalue is used from the
  // rows that also print vector components.
  static std::vector<double> Numbers(const std::string& line) {
    std::string s = line;
    std::replace(s.begin(), s.end(), '-', ' ');  // the "----" separators; the values here are not negative
    std::istringstream in(s);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
  }

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(U_Eigen_Test, AgreesWithNumpyEigh) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/u_eigen_reference.csv");
  ASSERT_TRUE(in.good());
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<double> v;
    std::istringstream s(line);
    for (std::string f; std::getline(s, f, ',');) v.push_back(std::stod(f));
    // Columns: 0-5 cell, 6-11 betas, 12-14 eigenvalues in ascending order, 15 Uequiv, 16-24 the
    // angles with a, b, c, three for each eigenvalue.
    ASSERT_EQ(v.size(), 25u);
    std::array<float, 6> cell{}, betas{};
    for (size_t i = 0; i < 6; ++i) cell[i] = static_cast<float>(v[i]), betas[i] = static_cast<float>(v[6 + i]);
    SCOPED_TRACE(line.substr(0, 60));
    const std::vector<std::string> out = Analyse(cell, betas);
    ASSERT_GE(out.size(), 13u);
    EXPECT_EQ(out[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    // The eigenvalues in the order the diagonalisation leaves them; match each to numpy's.
    std::vector<double> values;
    for (size_t k = 2; k < 5; ++k) values.push_back(Numbers(out[k]).at(0));
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(sorted[k], v[12 + k], 1.5e-5);
    EXPECT_NE(out[6].find("Uequiv(A**2): "), std::string::npos);
    EXPECT_NEAR(Numbers(out[6].substr(46)).at(0), v[15], 1e-4);
    EXPECT_NEAR(Numbers(out[7].substr(46)).at(0), v[15] * 8 * 9.869604401, 1e-4);
    EXPECT_EQ(out[9], "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
    const bool degenerate = std::fabs(v[12] - v[14]) < 1e-9;
    for (size_t k = 0; k < 3; ++k) {
      const std::vector<double> row = Numbers(out[10 + k]);
      ASSERT_EQ(row.size(), 4u) << out[10 + k];
      // Row k of both tables belongs to the same axis, so the amplitude is the root of the
      // eigenvalue printed in row k.
      EXPECT_NEAR(row[0], std::sqrt(values[k]), 2e-4);
      if (degenerate) {
        // Equal eigenvalues: any orthonormal set of axes; in a cubic cell the
        // direction cosines with a, b, c of each axis square to one.
        double sum = 0;
        for (size_t c = 0; c < 3; ++c) sum += std::pow(std::cos(row[1 + c] * zorl::Radians_Per_Degree), 2);
        EXPECT_NEAR(sum, 1.0, 1e-4);
        continue;
      }
      // The exact comparison works because sorted holds copies of the same numbers. With values
      // 0.03, 0.01, 0.02, row 0 has rank 2 and its reference angles start at column 22.
      const size_t j = static_cast<size_t>(std::find(sorted.begin(), sorted.end(), values[k]) - sorted.begin());
      for (size_t c = 0; c < 3; ++c) {
        const double ref = v[16 + 3 * j + c];
        // An eigenvector's sign is free: theta or 180 - theta.
        EXPECT_NEAR(std::min(std::fabs(row[1 + c] - ref), std::fabs(row[1 + c] - (180.0 - ref))), 0.0, 0.02)
            << "axis " << k << " cell axis " << c;
      }
    }
    EXPECT_EQ(out.back(), " ");
    ++cases;
  }
  // Without this count an empty table would pass.
  EXPECT_EQ(cases, 4);
}

TEST_F(U_Eigen_Test, NonPositiveTensorHasNoAmplitudes) {
  // beta11 negative in an orthorhombic cell: one negative eigenvalue.
  const std::vector<std::string> out = Analyse({5, 6, 7, 90, 90, 90}, {-10.0f, 15.0f, 9.0f, 0, 0, 0});
  const auto warnings = std::count(out.begin(), out.end(), "   -> Matrix U non-positive definite! ");
  EXPECT_EQ(warnings, 1);
  // With right angles U is diagonal: about -0.00127, 0.00274 and 0.00223, mean 0.00123. The
  // negative term still counts in Uequiv.
  const double u11 = -10.0 * 25 / (2 * 9.869604401) * 1e-4, u22 = 15.0 * 36 / (2 * 9.869604401) * 1e-4,
               u33 = 9.0 * 49 / (2 * 9.869604401) * 1e-4;
  std::string uequiv;
  for (const std::string& l : out)
    if (l.find("Uequiv") != std::string::npos) uequiv = l;
  // If no line held Uequiv, substr throws on the empty string and the test fails.
  EXPECT_NEAR(std::stod(uequiv.substr(46)), (u11 + u22 + u33) / 3, 1e-4);
  for (const std::string& l : out) EXPECT_EQ(l.find("R.M.S."), std::string::npos);
  // A zero eigenvalue is allowed: amplitude 0.
  const std::vector<std::string> zero = Analyse({5, 6, 7, 90, 90, 90}, {0.0f, 15.0f, 9.0f, 0, 0, 0});
  EXPECT_EQ(std::count(zero.begin(), zero.end(), "   -> Matrix U non-positive definite! "), 0);
  bool amplitude_zero = false;
  for (const std::string& l : zero)
    if (l.rfind("        0.00000          ----", 0) == 0) amplitude_zero = true;
  EXPECT_TRUE(amplitude_zero);
}

}  // namespace
}  // namespace brovenix::testing
