// The moment listings after the last cycle: crystallographic components of
// spherical moments (with the phase's moment list) and spherical components
// of component moments, with the Fourier coefficients of phases with
// propagation vectors.
#include "engine/listing/magnetic_moment_listings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix::testing {
namespace {

class Moment_Listings : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() / ("enginemomlist_" + std::to_string(::getpid()) + ".out");
    PHASE_SETTINGS.reset();
    ATOM_ARRAYS.reset();
    REFINED_PARAMETER_ARRAYS.reset();
    rt::open(Listing_Unit, rt::Open{.file = file_.string(), .status = rt::Status::Replace});
    auto& ph = PHASE_SETTINGS;
    zorl::Cell_Metrics_Setup(zorl::RealVec3{4.0f, 5.0f, 6.0f}, zorl::RealVec3{90.0f, 90.0f, 90.0f}, ph.PHASE_CELL(1));
    ph.Nat(1) = 1;
    ATOM_ARRAYS.ATOM_LABEL(1) = rt::fit("Fe1", 6);
    ATOM_ARRAYS.N_t(1) = 1;
  }
  void TearDown() override {
    rt::close(Listing_Unit);
    std::filesystem::remove(file_);
    PHASE_SETTINGS.reset();
    ATOM_ARRAYS.reset();
    REFINED_PARAMETER_ARRAYS.reset();
  }
  std::vector<std::string> Lines() {
    rt::flush(Listing_Unit);
    std::ifstream in(file_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::filesystem::path file_;
};

TEST_F(Moment_Listings, OrthogonalCellsWhateverTheirLengths) {
  // Rm 2, Rphi 0, Rtheta 90: R = (2, 0, 0) along a, whatever a is.
  PHASE_SETTINGS.Jbt(1) = -1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 90.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 12) = 0.5f;
  WRITE_MOM_FOURIER_CRYST(1, 0);
  auto out = Lines();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[1], " => Crystallographic components of Fourier Coefficients of Magnetic Moments");
  EXPECT_EQ(out[3], "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
  // (6X, A6, 7F10.4); the matrix may give a negative zero.
  EXPECT_EQ(out[5].substr(0, 22), "      Fe1       2.0000");
  std::istringstream values(out[5].substr(12));
  for (float expected : {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f}) {
    float v = -1;
    values >> v;
    EXPECT_FLOAT_EQ(v, expected);
  }
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Mom_Cryst(1, 1, 1), 2.0f);

  // Rx 2 in a phase given by components: 2, phi 0, theta 90.
  rt::open(Listing_Unit, rt::Open{.file = file_.string(), .status = rt::Status::Replace});
  PHASE_SETTINGS.Jbt(1) = 1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 2.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 0.0f;
  WRITE_MOM_FOURIER_SPHER(1, 0);
  out = Lines();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[1], " => Spherical components of Fourier Coefficients of Magnetic Moments");
  EXPECT_EQ(out[5], "      Fe1       2.0000    0.0000   90.0000    0.0000    0.0000    0.0000    0.5000");
}

TEST_F(Moment_Listings, FourierCoefficientsOfAPhaseWithVectors) {
  // k = 0 and MagPh 0: T is (R, I) itself; k = (1/2 0 0) at x = 1/2 turns it by pi/2.
  auto& ph = PHASE_SETTINGS;
  ph.Jbt(1) = 1;
  ph.Nvk(1) = 1;
  ATOM_ARRAYS.ATOM_PAR(1, 6) = 1.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 10) = 2.0f;
  WRITE_MOM_FOURIER_SPHER(1, 0);
  auto out = Lines();
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[6], "      Tcoeff: [    1.0000    0.0000    0.0000    0.0000    2.0000    0.0000 ]");
  EXPECT_EQ(out[7], "  T-spher: [    1.0000    0.0000   90.0000    2.0000   90.0000   90.0000 ]");
  rt::open(Listing_Unit, rt::Open{.file = file_.string(), .status = rt::Status::Replace});
  ph.PVK(1, 1, 1) = 0.5f;
  ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.5f;
  WRITE_MOM_FOURIER_SPHER(1, 0);
  out = Lines();
  ASSERT_EQ(out.size(), 8u);
  // (R + i I) exp(i pi/2) = -I + i R
  EXPECT_EQ(out[6], "      Tcoeff: [    0.0000   -2.0000    0.0000    1.0000    0.0000    0.0000 ]");
  // Nothing for a crystal structure.
  rt::open(Listing_Unit, rt::Open{.file = file_.string(), .status = rt::Status::Replace});
  ph.Jbt(1) = 0;
  WRITE_MOM_FOURIER_SPHER(1, 0);
  WRITE_MOM_FOURIER_CRYST(1, 0);
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace brovenix::testing
