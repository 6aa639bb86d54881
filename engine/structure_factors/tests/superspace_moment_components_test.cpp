// Moment components from spherical slots on a cubic cell with a = 4.
#include <gtest/gtest.h>

#include "engine/run/atom_arrays.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/structure_factors/superspace_moment_components.h"

namespace brovenix {
namespace {

class MomentComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cell = PHASE_SETTINGS.PHASE_CELL(1);
    ATOM_ARRAYS.reset();
    zorl::RealVec3 l{}, a{};
    for (int i = 1; i <= 3; ++i) {
      l(i) = 4.0f;
      a(i) = 90.0f;
    }
    zorl::Cell_Metrics_Setup(l, a, PHASE_SETTINGS.PHASE_CELL(1));
    ATOM_ARRAYS.N_t(1) = 1;
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    PHASE_SETTINGS.PHASE_CELL(1) = saved_cell;
  }
  zorl::CELL_TYPE saved_cell;
  void set(float mr, float pr, float tr, float mi, float pi, float ti) {
    const float v[6] = {mr, pr, tr, mi, pi, ti};
    for (int s = 0; s < 6; ++s) ATOM_ARRAYS.ATOM_PAR(1, 21 + s) = v[s];
  }
};

TEST_F(MomentComponents, ComponentsAlongTheAxes) {
  set(2, 0, 90, 2, 0, 0);
  std::array<float, 6> comp{};
  std::array<float, 18> deriv{};
  GET_MOMENT_COMPONENTS(1, 1, 21, comp, nullptr, &deriv);
  const std::array<float, 6> expected{2, 0, 0, 0, 0, 2};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(comp[i], expected[i], 1e-5f) << i;
  // d/dphi_R of (2, 0, 0) is (0, 2 pi/180, 0); d/dtheta_I of (0, 0, 2) is (2 pi/180, 0, 0).
  EXPECT_NEAR(deriv[7], 2.0f * 0.0174532925f, 1e-6f);
  EXPECT_NEAR(deriv[15], 2.0f * 0.0174532925f, 1e-6f);

  // A tiny component is written as 0; an atom without a moment is left alone.
  set(1, 0, 0.0025f, 0, 0, 0);  // x component 1 * sin(0.0025 deg) = 4.4e-5
  GET_MOMENT_COMPONENTS(1, 1, 21, comp);
  EXPECT_EQ(comp[0], 0.0f);
  ATOM_ARRAYS.N_t(1) = 2;
  comp.fill(7.0f);
  GET_MOMENT_COMPONENTS(1, 1, 21, comp);
  EXPECT_EQ(comp[2], 7.0f);
}

TEST_F(MomentComponents, UncertaintiesFromRefinedSlots) {
  set(2, 0, 90, 0, 0, 0);
  REFINED_PARAMETER_ARRAYS.SVALX.allocate(rt::Bounds(0, 5));
  REFINED_PARAMETER_ARRAYS.SVALX(3) = 0.1f;   // modulus
  REFINED_PARAMETER_ARRAYS.SVALX(4) = 10.0f;  // azimuth, degrees
  ATOM_ARRAYS.ATOM_NUM(1, 21) = 3;
  ATOM_ARRAYS.ATOM_NUM(1, 22) = 4;
  std::array<float, 6> comp{}, sigma{};
  GET_MOMENT_COMPONENTS(1, 1, 21, comp, &sigma);
  EXPECT_NEAR(sigma[0], 0.1f, 1e-5f);
  EXPECT_NEAR(sigma[1], 2.0f * 10.0f * 0.0174532925f, 1e-5f);
  EXPECT_EQ(sigma[2], 0.0f);
  EXPECT_EQ(sigma[3], 0.0f);  // unrefined slots contribute nothing
  REFINED_PARAMETER_ARRAYS.SVALX = rt::Array<float>{};
}

}  // namespace
}  // namespace brovenix
