// Simulation of a magnetic phase with two magnetic domains: the value of the
// reflection is the population-weighted sum of the domain intensities, and
// in the first cycle of a pattern with Hkl 10 the magnetic-domain file gets
// the line H, M and the intensity of each domain (each the magnetic member
// called with that domain's matrix).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/refinement/single_crystal_simulation.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/structure_factors/magnetic_structure_factors.h"
#include "engine/structure_factors/tests/mag_sf_test_support.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Simulation_Domains : public Mag_SF_Test {
 protected:
  // One atom with a moment; one reflection (h k l) of the phase at the top
  // of the reflection rows (ihkl: its propagation vector, 0 fundamental); the
  // reciprocal metric of the 4 x 5 x 6 cell; two domains, the identity and a
  // two-fold axis along c.
  static int32_t One_Reflection_Two_Domains(int32_t h, int32_t k, int32_t l, int32_t ihkl) {
    auto& ps = PHASE_SETTINGS;
    auto& R = REFLECTION_ARRAYS;
    ps.MagMatIndex(1, 1, Ph) = 1;  // the identity as the magnetic matrix of the operator
    ps.Cen(Ph) = 1;
    ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.1f, ATOM_ARRAYS.ATOM_PAR(1, 2) = 0.2f, ATOM_ARRAYS.ATOM_PAR(1, 3) = 0.3f;
    ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.0f, ATOM_ARRAYS.ATOM_PAR(1, 7) = 0.5f, ATOM_ARRAYS.ATOM_PAR(1, 8) = 1.0f;
    const int32_t row = RUN_ARRAYS.MaxREFLX;
    ps.NREF_SX(Ph, Pat) = 1;
    int32_t word = 0;
    EXPECT_TRUE(Pack_Irefs(h, k, l, 1, Ph, word));
    R.IREFS(row, Pat) = word, R.IHKL(row, Pat) = ihkl, R.ICOD(row, Pat) = 1;
    PHASE_PATTERN_PARAMETERS.Irf(Ph, Pat) = 4;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 6, Pat) = 1.0f / 16, PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 7, Pat) = 1.0f / 25;
    PHASE_PATTERN_PARAMETERS.PHASE_PAR(Ph, 8, Pat) = 1.0f / 36;
    ps.Mag_Domain_Set(Ph) = 1;
    ps.MD_N_Domains(1) = 2;
    for (int32_t i = 1; i <= 3; ++i) {
      ps.MD_Matrix(i, i, 1, 1) = 1;
      ps.MD_Matrix(i, i, 2, 1) = i == 3 ? 1 : -1;
    }
    PATTERN_SETTINGS.Cry = 4;
    return row;
  }
  // The intensity of domain d by itself through the magnetic member.
  static float Domain_Intensity(int32_t row, int32_t d, const std::array<float, 3>& H, bool chirality) {
    Mag_SF_Options o;
    o.mode = 'N';
    o.chirality = chirality;
    std::array<int32_t, 9> m{};
    for (int32_t c = 1; c <= 3; ++c)
      for (int32_t i = 1; i <= 3; ++i) m[static_cast<size_t>(3 * (c - 1) + i - 1)] = PHASE_SETTINGS.MD_Matrix(i, c, d, 1);
    o.domain_matrix = m;
    float v = 0.0f;
    MAG_SF_KVEC(Pat, row, Ph, 1, 1, 0, 1, H, S2(H), v, o);
    return v;
  }
};

TEST_F(Simulation_Domains, DomainIntensitiesOfTheFirstCycleGoToTheDomainFile) {
  auto& ps = PHASE_SETTINGS;
  auto& R = REFLECTION_ARRAYS;
  ps.Nvk(Ph) = 1;
  ps.PVK(3, 1, Ph) = 0.5f;
  ps.K_Equiv_Minus_K(1, Ph) = 1;
  // (1 0 0) + k
  const int32_t row = One_Reflection_Two_Domains(1, 0, 0, 1);
  ps.Pop_MagD(1, 1) = 0.7f, ps.Pop_MagD(2, 1) = 0.3f;
  PATTERN_SETTINGS.Hkl(Pat) = 10;
  RUN_ARRAYS.Current_Cycle = 1;
  const std::string path = ::testing::TempDir() + "simulation_mdom_" + std::to_string(::getpid()) + ".hkl";
  const int32_t unit = INTEGRATED_INTENSITY_SERVICES.mdom_unit;
  rt::open(unit, rt::Open{.file = path, .status = rt::Status::Replace});
  SIMUL_SX_INTENSITIES(Pat);
  rt::close(unit);

  // each domain by itself through the magnetic member
  const std::array<float, 3> H{1.0f, 0.0f, 0.5f};
  const float d[2] = {Domain_Intensity(row, 1, H, false), Domain_Intensity(row, 2, H, false)};
  ASSERT_GT(d[0], 0.0f);
  const float M = 0.7f * d[0] + 0.3f * d[1];
  EXPECT_NEAR(R.FF(row, Pat), M, 1e-5f * M);
  std::ifstream in(path);
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  ASSERT_EQ(values.size(), 6u);
  EXPECT_NEAR(values[0], 1.0, 1e-9);
  EXPECT_NEAR(values[2], 0.5, 1e-9);
  EXPECT_NEAR(values[3], M, 1e-4);
  EXPECT_NEAR(values[4], d[0], 1e-4);
  EXPECT_NEAR(values[5], d[1], 1e-4);
  std::filesystem::remove(path);
}

// A crystal-and-magnetic phase (Jbt 10, k = 0) whose domain set has the
// chirality flag: a fundamental reflection's magnetic part adds each
// domain's chirality partner with its own population.
TEST_F(Simulation_Domains, FundamentalReflectionsTakeTheChiralityPartners) {
  auto& ps = PHASE_SETTINGS;
  auto& R = REFLECTION_ARRAYS;
  ps.Jbt(Ph) = 10;
  ps.Nvk(Ph) = 0;
  ps.MagMat(Ph) = 1;
  const int32_t row = One_Reflection_Two_Domains(1, 1, 0, 0);
  ps.Pop_MagD(1, 1) = 0.5f, ps.Pop_MagD(2, 1) = 0.2f;
  ps.Pop_Chir_MagD(1, 1) = 0.2f, ps.Pop_Chir_MagD(2, 1) = 0.1f;
  const auto value = [&](bool chirality) {
    ps.MD_Chirality(1) = chirality;
    SIMUL_SX_INTENSITIES(Pat);
    return R.FF(row, Pat);
  };
  const float without = value(false), with = value(true);
  // each chirality partner by itself through the magnetic member
  const std::array<float, 3> H{1.0f, 1.0f, 0.0f};
  const float partners = 0.2f * Domain_Intensity(row, 1, H, true) + 0.1f * Domain_Intensity(row, 2, H, true);
  ASSERT_GT(partners, 0.0f);
  EXPECT_NEAR(with - without, partners, 1.0e-4f * with);
}

}  // namespace
}  // namespace brovenix::testing
