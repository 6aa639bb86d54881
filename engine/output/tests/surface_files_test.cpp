// Size and strain surfaces: every data line and the voxel block of the
// diagram recomputed independently with numpy (data/check_surface_file.py)
// for an orthorhombic phase with refined parameters; the exact head lines;
// the limit Smax; an energy-dispersive pattern; two-digit phase names; and
// the engine's microstructure step calling both surfaces for Jvi = 5.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/output/tests/output_test_support.h"
#include "engine/run/refined_parameter_arrays.h"

namespace brovenix::testing {
namespace {

bool Numpy_Installed() {
  static const bool installed = Python({"-c", "import numpy"});
  return installed;
}

std::string Checker() {
  return (std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "data" / "check_surface_file.py").string();
}

std::vector<std::string> Numbers(std::initializer_list<double> values) {
  std::vector<std::string> out;
  char text[64];
  for (double v : values) {
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(v)));
    out.emplace_back(text);
  }
  return out;
}

class Surface_Files : public Output_Test {
 protected:
  static constexpr float A = 5.0f, B = 6.0f, C = 7.0f;

  // Phase n of pattern 1: an orthorhombic 5 x 6 x 7 cell, group P m m m, and
  // the refined-parameter numbers 1.. with their sigmas and names.
  void Phase(int32_t n) {
    RUN_ARRAYS.Nph = std::max(RUN_ARRAYS.Nph, n);
    auto& ph = PHASE_SETTINGS;
    auto& pp = PHASE_PATTERN_PARAMETERS;
    zorl::Cell_Metrics_Setup({A, B, C}, {90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(n));
    zorl::Set_SpaceGroup("P m m m", ph.PHASE_SPG(n));
    const float cell[6] = {A, B, C, 90.0f, 90.0f, 90.0f};
    for (int32_t c = 1; c <= 6; ++c) pp.CELL_PAR(n, c, 1) = cell[c - 1];
    for (int32_t c = 0; c < 3; ++c) pp.PHASE_PAR(n, 6 + c, 1) = 1.0f / (cell[c] * cell[c]);
  }
  void Refined(int32_t n, int32_t slot, int32_t number, float value, float sigma, const std::string& name) {
    auto& pp = PHASE_PATTERN_PARAMETERS;
    auto& r = REFINED_PARAMETER_ARRAYS;
    pp.PHASE_PAR(n, slot, 1) = value;
    pp.PHASE_PAR_NUM(n, slot, 1) = number;
    r.SVALX(number) = sigma;
    r.NAMPAR(number) = rt::fit(name, 50);
  }
  void Fixed(int32_t n, int32_t slot, float value) { PHASE_PATTERN_PARAMETERS.PHASE_PAR(n, slot, 1) = value; }
};

#define REQUIRE_NUMPY()                                                               \
  if (!Numpy_Installed()) {                                                           \
    if (std::getenv("CI")) FAIL() << "python3-numpy is not installed";                \
    GTEST_SKIP() << "python3-numpy not installed (scripts/deps/engine-output.txt)"; \
  }

TEST_F(Surface_Files, SizeSurfaceMatchesAnIndependentRecomputation) {
  REQUIRE_NUMPY();
  Phase(1);
  PHASE_SETTINGS.Size_Model(1) = 30;  // the quadratic form of six parameters
  Refined(1, 34, 1, 0.002f, 0.0004f, "GauSiz_ph1_pat1");
  Refined(1, 16, 2, 0.01f, 0.002f, "Y_ph1_pat1");
  Refined(1, 51, 3, 0.05f, 0.004f, "Size1_ph1_pat1");
  Refined(1, 52, 4, 0.02f, 0.003f, "Size2_ph1_pat1");
  Fixed(1, 53, 0.08f);
  Fixed(1, 56, 0.01f);
  const float lambda = PATTERN_SETTINGS.Lambda1(1), smax = 900.0f;
  GEN_SIZEF(1, 1, smax);
  const auto lines = Lines("job_size_1.siz");
  ASSERT_EQ(lines.size(), 32877u);
  EXPECT_EQ(lines[0], "  FILE containing size/correlation length (Angstroms) along any direction in space");
  EXPECT_EQ(lines[1], "  " + std::string(80, '-'));
  EXPECT_EQ(lines[4], "    5.0000    6.0000    7.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(lines[6], "        Isotropic   Gaussian size parameter:   0.002000   +/-  0.000400");
  EXPECT_EQ(lines[9], "             P( 1)  :     0.050000   +/-    0.004000    Size1_ph1_pat1      ");
  EXPECT_EQ(lines[11], "             P( 3)  :     0.080000   +/-    0.000000                        ");
  EXPECT_EQ(lines[18], "");
  EXPECT_EQ(lines[20], "           5.000000      0.000000      0.000000");
  EXPECT_EQ(lines[25], " " + std::string(92, '-'));
  std::vector<std::string> args = {Checker(), "size", "job_size_1"};
  for (auto& s : Numbers({A, B, C, lambda, 0.002, 0.0004, 0.01, 0.002, 0.05, 0.02, 0.08, 0, 0, 0.01, 0.004, 0.003, 0, 0,
                          0, 0, smax}))
    args.push_back(s);
  EXPECT_TRUE(Python(args));
  EXPECT_FALSE(Read_File("job_size_1.vts").empty());
  EXPECT_FALSE(Read_File("job_size_1.ggrid").empty());
}

TEST_F(Surface_Files, StrainSurfaceMatchesAnIndependentRecomputation) {
  REQUIRE_NUMPY();
  Phase(1);
  PHASE_SETTINGS.Str(1) = 1;
  PHASE_SETTINGS.Strain_Model(1) = 14;  // cubic quartic form of two parameters
  Refined(1, 3, 1, 0.004f, 0.001f, "U_ph1_pat1");
  Refined(1, 15, 2, 0.02f, 0.005f, "X_ph1_pat1");
  Refined(1, 33, 3, 0.4f, 0.05f, "LorStr_ph1_pat1");
  Refined(1, 18, 4, 3.0f, 0.3f, "Str1_ph1_pat1");
  Refined(1, 19, 5, -1.5f, 0.2f, "Str2_ph1_pat1");
  GEN_STRAINF(1, 1);
  const auto lines = Lines("job_strain_1.str");
  ASSERT_EQ(lines.size(), 32884u);
  EXPECT_EQ(lines[0], "  FILE containing strain along any direction in space");
  EXPECT_EQ(lines[8], "    Anisotropic mixing parameter Xi:   0.400000   +/-  0.050000");
  EXPECT_EQ(lines[31], "  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  std::vector<std::string> args = {Checker(), "strain", "job_strain_1"};
  for (auto& s : Numbers({A, B, C, 0.004, 0.001, 0.02, 0.005, 0.4, 0.05, 3.0, -1.5, 0.3, 0.2})) args.push_back(s);
  EXPECT_TRUE(Python(args));
}

// Smax 0 limits every size to 0: the grid stays unscaled zeros and only the
// origin voxel lies inside the surface. An energy-dispersive pattern has no
// strain constant: every strain is 0. Phase 12 names its files with two digits.
TEST_F(Surface_Files, ZeroSurfacesAndTwoDigitPhaseNames) {
  Phase(12);
  Fixed(12, 16, 0.05f);
  GEN_SIZEF(12, 1, 0.0f);
  const auto size = Lines("job_size_12.siz");
  ASSERT_EQ(size.size(), 32877u);
  EXPECT_EQ(size[26], "    0.00    0.00    0.0000    0.0000   0.000   0.000   7.000        0.00000  0.00000  1.00000");
  const std::string bin = Read_File("job_size_12.bin");
  constexpr size_t voxels = 61 * 61 * 61;
  ASSERT_GT(bin.size(), 4 * voxels);
  std::vector<float> v(voxels);
  std::memcpy(v.data(), bin.data() + bin.size() - 4 * voxels, 4 * voxels);
  size_t inside = 0;
  for (float x : v) inside += x == 20.0f ? 1 : 0;
  EXPECT_EQ(inside, 1u);
  EXPECT_EQ(v[(30 * 61 + 30) * 61 + 30], 20.0f);

  PATTERN_SETTINGS.Uni(1) = 2;
  Fixed(12, 18, 3.0f);
  PHASE_SETTINGS.Str(12) = 1;
  PHASE_SETTINGS.Strain_Model(12) = 14;
  GEN_STRAINF(12, 1);
  const auto strain = Lines("job_strain_12.str");
  ASSERT_EQ(strain.size(), 32884u);
  for (size_t i = 33; i < strain.size(); i += 997) EXPECT_EQ(strain[i].substr(16, 20), "    0.0000    0.0000") << i;
}

// A phase with Jvi 5 in a pattern with a resolution function: closing its
// microstructure file writes both surfaces and their diagrams.
TEST_F(Surface_Files, MicrostructureStepWritesBothSurfaces) {
  Phase(1);
  auto& pp = PHASE_PATTERN_PARAMETERS;
  PATTERN_SETTINGS.Res(1) = 1;
  pp.Npr(1, 1) = 7;
  PHASE_SETTINGS.Jvi(1) = 5;
  Fixed(1, 3, 0.01f);
  Fixed(1, 15, 0.2f);
  Fixed(1, 16, 0.03f);
  auto& r = REFLECTION_ARRAYS;
  int32_t word = 0;
  Pack_Irefs(1, 1, 1, 1, 1, word);
  r.IREFS(1, 1) = word;
  r.REFS(1, 1, 1) = 0.25f;
  r.REFS(1, 2, 1) = 30.0f;
  r.REFS(1, 4, 1) = 2.976f;
  r.GAM(1, 1) = 0.4f;
  r.HALFG(1, 1) = 0.2f;
  r.HALFL(1, 1) = 0.08f;
  r.GGI(1, 1) = 0.01f;
  r.CCI(1, 1) = 0.03f;
  Open_Microstructure_File(1, 1);
  Microstructure_Reflection(1, 1, 100.0f, 100.0f);
  Close_Microstructure_File(1, 1);
  for (const char* f : {"job_size_1.siz", "job_size_1.bin", "job_size_1.vts", "job_size_1.ggrid", "job_strain_1.str",
                        "job_strain_1.bin", "job_strain_1.vts", "job_strain_1.ggrid"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  // The size limit is the one reflection's size: no direction exceeds it.
  const float smax = EXPUT_MOD.Mic.Smax;
  EXPECT_GT(smax, 0.0f);
  const auto size = Lines("job_size_1.siz");
  ASSERT_EQ(size.size(), 32877u);
  for (size_t i = 26; i < size.size(); i += 1001) EXPECT_LE(std::stof(size[i].substr(16, 10)), smax + 1e-3f) << i;
}

}  // namespace
}  // namespace brovenix::testing
