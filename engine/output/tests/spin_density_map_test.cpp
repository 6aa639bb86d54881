// The spin-density map of a ferromagnet (one Fe moment at the origin of a
// cubic P 1 cell of 4 A, as in the flipping-ratio tests): the reflection
// list, the grid sizes, and the grid values at two points against a direct
// Fourier sum over the listed structure factors (and their Friedel mates);
// a full reflection list stops the map with its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/output/spin_density_map.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"

namespace brovenix::testing {
namespace {

constexpr float A = 4.0f;

class Spin_Density : public Output_Test {
 protected:
  void SetUp() override {
    Output_Test::SetUp();
    SCATT_TABLES.reset();
    RUN_ARRAYS.MaxREFLX = 3000;
    ALLOC_ARRAYS();
    auto& ps = PHASE_SETTINGS;
    zorl::Cell_Metrics_Setup(zorl::RealVec3{A, A, A}, zorl::RealVec3{90, 90, 90}, ps.PHASE_CELL(1));
    zorl::Set_SpaceGroup("P 1", ps.PHASE_SPG(1));
    ps.Nsym(1) = ps.PHASE_SPG(1).Num_Reduced_Ops;
    ps.Cen(1) = 1;
    ps.Jbt(1) = 10;
    ps.OCC_NORM(1) = 1.0f;
    ps.Nat(1) = 1;
    auto& at = ATOM_ARRAYS;
    at.ATOM_LABEL(1) = rt::fit("Fe", 6);
    at.Typ(1) = "MPOL";
    at.ATOM_PAR(1, 4) = 0.3f;
    at.ATOM_PAR(1, 5) = 1.0f;
    at.ATOM_PAR(1, 19) = 2.5f;
    at.N_type(1) = 4;
    at.ATOM_SPECIES(1, 1, 1) = -1;
    at.ATOM_SPECIES(1, 2, 1) = -2;
    const float j0[7] = {0.4f, 15.0f, 0.6f, 5.0f, 0, 0, 0};
    for (int i = 0; i < 7; ++i) SCATT_TABLES.SCATT_DATA(1 + i, 2, 1) = j0[i];
    SCATT_TABLES.DFP(1, 1) = 0.945f;
    PATTERN_SETTINGS.Lambda = 0.84f;
    PATTERN_SETTINGS.Polarp = 1.0f;
  }
  void TearDown() override {
    SCATT_TABLES.reset();
    Output_Test::TearDown();
  }
  // The grid file: sizes and values (i fastest).
  static std::vector<float> Grid(std::array<int32_t, 3>& n) {
    const std::string bytes = Read_File("job_dens.pgrid");
    if (bytes.size() < 202) return {};
    std::memcpy(n.data(), bytes.data() + 162, 12);
    std::vector<float> v(static_cast<size_t>(n[0]) * n[1] * n[2]);
    std::memcpy(v.data(), bytes.data() + 202, v.size() * 4);
    return v;
  }
};

TEST_F(Spin_Density, GridValuesAreTheFourierSumOfTheListedFactors) {
  GEN_FOURIER_DENSITY(1, 1, 0, 1);
  std::ifstream fou("job_dens.fou");
  struct Term {
    int h, k, l;
    double f, phi;
  };
  std::vector<Term> terms;
  for (Term t; fou >> t.h >> t.k >> t.l >> t.f >> t.f >> t.phi;) terms.push_back(t);
  ASSERT_GT(terms.size(), 500u);
  std::array<int32_t, 3> n{};
  const std::vector<float> rho = Grid(n);
  // 4 A / 0.2 A = 20 points, the indices reach 8: 64 per axis.
  ASSERT_EQ(n, (std::array<int32_t, 3>{64, 64, 64}));
  const double volume = A * A * A;
  auto direct = [&](double x, double y, double z) {
    double sum = 0.0;
    for (const Term& t : terms) {
      const double arg = t.phi * M_PI / 180.0 - 2.0 * M_PI * (t.h * x + t.k * y + t.l * z);
      sum += 2.0 * t.f * std::cos(arg);  // the reflection and its Friedel mate
    }
    return sum / volume;
  };
  auto at = [&](int i, int j, int k) { return rho[static_cast<size_t>(i + 64 * (j + 64 * k))]; };
  const double origin = direct(0, 0, 0), half = direct(0.5, 0, 0), quarter = direct(0.25, 0.25, 0);
  EXPECT_GT(origin, 0.0);
  EXPECT_NEAR(at(0, 0, 0), origin, 1e-3 * std::fabs(origin));
  EXPECT_NEAR(at(32, 0, 0), half, 1e-3 * std::fabs(origin));
  EXPECT_NEAR(at(16, 16, 0), quarter, 1e-3 * std::fabs(origin));
  // The moment sits at the origin: the density is largest there.
  EXPECT_EQ(std::max_element(rho.begin(), rho.end()) - rho.begin(), 0);
  // One trace line per reflection and operator before the grid dump.
  std::ifstream inf("do_fft_Brovenix.inf");
  std::string first;
  std::getline(inf, first);
  EXPECT_EQ(first.size(), 61u);
}

// A grid asked far finer than the transform can hold, on an axis shorter
// than another, takes the largest transform on every axis (before, the longer
// axis over the tiny step passed the integer range).
TEST_F(Spin_Density, AnAbsurdGridRequestTakesTheLargestTransform) {
  auto& ps = PHASE_SETTINGS;
  zorl::Cell_Metrics_Setup(zorl::RealVec3{1.0f, A, A}, zorl::RealVec3{90, 90, 90}, ps.PHASE_CELL(1));
  ps.N_CMD_LINES(1) = 1;
  ps.CMD_LINES(1, 1) = rt::fit("NN_GRID 2000000000 0 0", 132);
  GEN_FOURIER_DENSITY(1, 1, 0, 1);
  std::array<int32_t, 3> n{};
  const std::vector<float> rho = Grid(n);
  EXPECT_EQ(n, (std::array<int32_t, 3>{128, 128, 128}));
  ASSERT_FALSE(rho.empty());
  EXPECT_EQ(std::max_element(rho.begin(), rho.end()) - rho.begin(), 0);
}

TEST_F(Spin_Density, AFullReflectionListStopsTheMap) {
  RUN_ARRAYS.MaxREFLX = 50;
  GEN_FOURIER_DENSITY(1, 1, 0, 1);
  rt::flush(Log_Unit);
  const std::string log = Read_File("job.log");
  EXPECT_NE(log.find(" => Maximum number or reflections attained! Increase MaxREFLX above      50"), std::string::npos)
      << log;
  EXPECT_NE(log.find(" => Spin Density not calculated!"), std::string::npos);
  EXPECT_EQ(Read_File("job_dens.fou"), "");
  EXPECT_FALSE(std::filesystem::exists("job_dens.pgrid"));
}

}  // namespace
}  // namespace brovenix::testing
