// Engine jobs that real data once showed wrong (engine-real-faults/ of the
// shared test data), each run by the built executable in a scratch copy as a
// user runs it, and checked for the values it must end with: a rigid group in
// a centrosymmetric space group refines, a code on a Z-matrix torsion refines
// it, and negative F^2 with a weighting scheme of b > 0 keep the scale of the
// listing's formula.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Changed;
using testing::Final_Parameters;
using testing::Refined;
using testing::Run_Brovenix;

const std::filesystem::path Jobs = std::filesystem::path(MORVELAN_TESTDATA_DIR) / "engine-real-faults";
const std::filesystem::path Rigid_SO4_Data =
    std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "rigid-so4" / "rigid_so4.dat";

// Rp, Rwp, Re and chi^2 of every "Conventional Rietveld" line of a listing,
// in order (two a cycle: all points, then the background-subtracted ones).
std::vector<std::vector<double>> Rietveld_Factors(const std::string& listing) {
  std::vector<std::vector<double>> out;
  const std::string mark = " => Conventional Rietveld Rp,Rwp,Re and Chi2:";
  for (size_t at = listing.find(mark); at != std::string::npos; at = listing.find(mark, at + 1)) {
    std::istringstream w(listing.substr(at + mark.size(), 80));
    std::vector<double> row(4);
    if (w >> row[0] >> row[1] >> row[2] >> row[3]) out.push_back(row);
  }
  return out;
}

// The P 21/a job as P 21 with the inversion partner of every atom written out
// as a fixed atom: the subgroup of P 21/a that holds its screw axis,
// (1/2 - x, 1/2 + y, -z), is P 21 with the origin moved by 1/4 along a. The
// group's atoms are where its start values place them (as the P 21/a run's
// listing prints them). Both jobs describe one structure, so they start from
// one calculated pattern.
std::string Written_Out_In_P21(std::string control) {
  struct Atom {
    const char *name, *type;
    double x, y, z;
  };
  const Atom partners[] = {{"Ki", "K+1", 0.66500, 0.08500, 0.16500}, {"Kj", "K+1", 0.01500, 0.69500, 0.32500},
                           {"Si", "S", 0.22500, 0.42500, 0.24500},   {"Oi", "O", 0.31753, 0.45557, 0.46357},
                           {"Oj", "O", 0.32229, 0.48587, 0.05060},   {"Ok", "O", 0.04199, 0.47819, 0.25338},
                           {"Ol", "O", 0.21819, 0.28038, 0.21246}};
  std::string lines;
  for (const Atom& a : partners) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%-7s%-6s%9.5f%9.5f%9.5f  1.00000  1.00000   0.0   0.0   0.0   0\n"
                  "                 0.00     0.00     0.00     0.00     0.00     0.00\n",
                  a.name, a.type, -a.x - 0.25, -a.y, -a.z);
    lines += line;
  }
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"P 21/a                   <--Space group symbol", "P 1 21 1                 <--Space group symbol"},
           {"   7   0   0 0.0 0.0 1.0   4", "  14   0   0 0.0 0.0 1.0   4"},
           {"K+1    0.66500", "K+1    0.41500"},
           {"K+1    0.01500", "K+1   -0.23500"},
           {"0.22500  0.42500  0.24500", "-0.02500  0.42500  0.24500"},
           {"!-------> Profile Parameters", lines + "!-------> Profile Parameters"}})
    control = Changed(control, from, to);
  return control;
}

struct Job {
  const char* name;
  // The job's files as copied into the scratch folder: the source and its
  // name there.
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  const char* code;
  // What the run must end with, given its listing and console.
  std::function<void(const std::string& listing, const std::string& console)> check;
};

void PrintTo(const Job& job, std::ostream* out) { *out << job.name; }

class Real_Fault_Job : public testing::Driver_Folder_Test, public ::testing::WithParamInterface<Job> {
 public:
  // The SO4 group of rigid-so4 in P 21/a: every coordinate and orientation
  // derivative of the group was zero in a centric group and the run stopped on
  // a singular matrix. It starts where the same structure in P 21 starts and
  // refines from there.
  static void Rigid_Group_In_P21a(const std::string& listing, const std::string&) {
    const auto centric = Rietveld_Factors(listing);
    ASSERT_GE(centric.size(), 4u);
    std::filesystem::create_directory("p21");
    std::filesystem::current_path("p21");
    Write_File("p21.pcr", Written_Out_In_P21(Read_File((Jobs / "f1_rigid_centric.pcr").string())));
    Write_File("p21.dat", Read_File(Rigid_SO4_Data.string()));
    ASSERT_EQ(Run_Brovenix({"p21"}), 0) << Read_File("out.txt");
    const auto written_out = Rietveld_Factors(Read_File("p21.out"));
    std::filesystem::current_path("..");
    ASSERT_FALSE(written_out.empty());
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(centric[0][i], written_out[0][i], 1e-3 * written_out[0][i]) << i;
    // Rwp from 273 to below 40 in its 30 cycles (a group that cannot move
    // leaves the fit far above that).
    EXPECT_LT(centric[centric.size() - 2][1], 0.15 * centric[0][1]);
    const auto refined = Final_Parameters(listing);
    for (const char* name :
         {"X_RGB_S1_ph1", "Y_RGB_S1_ph1", "Z_RGB_S1_ph1", "ThRGB_S1_ph1", "PhRGB_S1_ph1", "ChRGB_S1_ph1"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(refined.count(name), 1u);
      EXPECT_GT(refined.at(name).sigma, 0.0);
    }
  }

  // The SO4 group as a Z-matrix molecule with a code on the torsion of S4: the
  // molecule's atoms had no derivative for it and the run stopped on a singular
  // matrix. The torsion, 120 degrees at the start, refines to a value of its
  // own with an esd and stays the tetrahedron's within a few esd.
  static void Z_Matrix_Torsion(const std::string& listing, const std::string&) {
    const auto refined = Final_Parameters(listing);
    ASSERT_EQ(refined.count("PhiIn_S4_ph1"), 1u);
    const Refined torsion = refined.at("PhiIn_S4_ph1");
    EXPECT_GT(torsion.sigma, 0.01);
    EXPECT_LT(torsion.sigma, 1.0);
    EXPECT_GT(std::fabs(torsion.value - 120.0), 1e-3);
    EXPECT_LT(std::fabs(torsion.value - 120.0), 3.0 * torsion.sigma);
    const auto factors = Rietveld_Factors(listing);
    ASSERT_GE(factors.size(), 2u);
    EXPECT_LT(factors[factors.size() - 2][1], 7.0);  // the example's own 6.87
  }

  // Eight thpp reflections with RMub -1000 and a weighting scheme of b 0.5: a
  // negative F^2 enters P as zero, as the listing prints the formula, and the
  // scale refines to 0.1365 (P taken as Fo^2 gave variances below zero and the
  // scale -1.586). The RMub limit on the "N_eff Reflect." line is a number.
  static void Negative_Variance_Weight(const std::string& listing, const std::string& console) {
    const auto refined = Final_Parameters(listing);
    ASSERT_EQ(refined.count("Scale1"), 1u);
    EXPECT_NEAR(refined.at("Scale1").value, 0.1365, 0.0002);
    EXPECT_GT(refined.at("Scale1").sigma, 0.0);
    EXPECT_NE(listing.find("=>  N_eff Reflect.:      8 with I > -1000.00 sigma"), std::string::npos);
    EXPECT_NE(console.find("=>  N_eff Reflect.:       8 and   -1000.     * sigma < Int"), std::string::npos);
    // The whole line readable (the limit was asterisks).
    for (const std::string& text : {listing, console}) {
      const size_t at = text.find("N_eff Reflect.");
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(text.substr(at, text.find('\n', at) - at).find("**"), std::string::npos);
    }
  }
};

TEST_P(Real_Fault_Job, EndsWithTheValuesAUserExpects) {
  const Job& job = GetParam();
  if (!std::filesystem::is_directory(Jobs)) {
    if (std::getenv("CI")) FAIL() << "no folder " << Jobs;
    GTEST_SKIP() << "no folder " << Jobs << ": put the test data beside the checkout or set MORVELAN_TESTDATA_DIR";
  }
  for (const auto& [from, to] : job.files) Write_File(to, Read_File(from.string()));
  ASSERT_EQ(Run_Brovenix({job.code}), 0) << Read_File("out.txt");
  const std::string listing = Read_File(std::string(job.code) + ".out");
  const std::string console = Read_File("out.txt");
  for (const std::string& text : {listing, console}) EXPECT_EQ(text.find("Singular matrix"), std::string::npos);
  EXPECT_NE(console.find("Normal end"), std::string::npos);
  job.check(listing, console);
}

INSTANTIATE_TEST_SUITE_P(EngineRealFaults, Real_Fault_Job,
                         ::testing::Values(Job{"RigidGroupInCentricGroup",
                                               {{Jobs / "f1_rigid_centric.pcr", "f1_rigid_centric.pcr"},
                                                {Rigid_SO4_Data, "f1_rigid_centric.dat"}},
                                               "f1_rigid_centric",
                                               Real_Fault_Job::Rigid_Group_In_P21a},
                                           Job{"ZMatrixTorsionCode",
                                               {{Jobs / "f3_zmatrix_torsion.pcr", "f3_zmatrix_torsion.pcr"},
                                                {Rigid_SO4_Data, "f3_zmatrix_torsion.dat"}},
                                               "f3_zmatrix_torsion",
                                               Real_Fault_Job::Z_Matrix_Torsion},
                                           Job{"NegativeObservationsWithWeightB",
                                               {{Jobs / "negative-variance-weight" / "thpp.pcr", "thpp.pcr"},
                                                {Jobs / "negative-variance-weight" / "thpp.int", "thpp.int"}},
                                               "thpp",
                                               Real_Fault_Job::Negative_Variance_Weight}),
                         [](const ::testing::TestParamInfo<Job>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brovenix
