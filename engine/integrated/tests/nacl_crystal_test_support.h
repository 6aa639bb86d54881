// A NaCl neutron phase (F m -3 m, a = 5.64, B(Na) 1.2, B(Cl) 1.0) with
// integrated-intensity reflections, shared by the tests of the integrated
// intensities and of the structure search: its |F|^2 reference values come
// from python3-cctbx (the reference of the nuclear structure factor,
// engine/structure_factors/tests/data/structure_factor_reference.csv).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/reflection_generation.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/tests/integrated_test_support.h"
#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {

// M |F|^2 of the reference for (1 1 1), (2 0 0), (2 2 2), (4 0 0)
constexpr float F2_111 = 5.42909056f, F2_200 = 26.1170942f, F2_222 = 22.8738011f, F2_400 = 21.4069735f;

struct Sa_Reflection {
  int h, k, l;
  float fobs, sigma;
  int code = 1;
};

// SetUp puts the crystal into the global arrays as phase 1 of pattern 1; a test then calls
// Reflections to add its data and First to find where they begin.
class Nacl_Crystal_Test : public Profile_Test {
 public:
  // MaxR is also the row where filling starts, so a list may hold at most 40 reflections before
  // the row index drops below 1.
  static constexpr int32_t MaxR = 40, MaxP = 60, MaxPar = 60;

 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    // These arrays are global and outlive a test, so they are cleared before the new phase is
    // written.
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    problem.arrays(MaxP, MaxR, MaxPar, 3).pattern(1, 0, 1.0f).phase(1, {5.64f, 5.64f, 5.64f, 90, 90, 90}, 14);
    auto& ps = PHASE_SETTINGS;
    zorl::Set_SpaceGroup("F m -3 m", ps.PHASE_SPG(1));
    const zorl::SPACE_GROUP_TYPE& g = ps.PHASE_SPG(1);
    ps.Nsym(1) = g.Num_Reduced_Ops;
    ps.Cen(1) = g.Centre_Code == 2 ? 2 : 1;
    // With Cen 2 and the 4 lattice points of an F cell this is 8, and its square below is 64.
    ps.SF_FACTOR(1) = static_cast<float>(ps.Cen(1) * g.Num_Lattice_Points);
    ps.SF_FACTOR_SQ(1) = ps.Cen(1) * g.Num_Lattice_Points * ps.Cen(1) * g.Num_Lattice_Points;
    ps.Nat(1) = 2;
    const char* labels[2] = {"Na", "Cl"};
    const float b[2] = {1.2f, 1.0f};
    for (int32_t a = 1; a <= 2; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit(labels[a - 1], 6);
      ATOM_ARRAYS.Typ(a) = rt::fit(labels[a - 1], 4);
      // Na sits at (0 0 0) and Cl at (1/2 1/2 1/2).
      for (int32_t c = 1; c <= 3; ++c) ATOM_ARRAYS.ATOM_PAR(a, c) = a == 1 ? 0.0f : 0.5f;
      ATOM_ARRAYS.ATOM_PAR(a, 4) = b[a - 1];
      // Occupancy as site multiplicity over general multiplicity: both sites are 4-fold, and F m
      // -3 m has 192 general positions.
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 4.0f / 192;
      ATOM_ARRAYS.N_t(a) = 2;
    }
    auto& pp = PHASE_PATTERN_PARAMETERS;
    pp.Jtyp(1, 1) = 1;
    SET_SCATT_SPECIES(1, 1, 2, 0, 3, 1);
    pp.Irf(1, 1) = 4;
    pp.RMua(1, 1) = 1.0f;
    ps.Phase_Lambda(1, 1) = 1.0f;
    // The six metric terms go to parameters 6 to 11 of the phase; the cell must already be set.
    const Reciprocal_Metric m = Metric_Of(1);
    for (int32_t j = 0; j < 6; ++j) pp.PHASE_PAR(1, 6 + j, 1) = m[static_cast<size_t>(j)];
    pp.PHASE_PAR(1, 1, 1) = 1.0f;  // scale
    PATTERN_SETTINGS.W_PAT(1) = 1.0f;
  }
  // reflections of phase 1 in file order (the first at MaxR); their
  // sin(theta)/lambda in REFS row 4
  void Reflections(const std::vector<Sa_Reflection>& list) {
    PHASE_SETTINGS.NREF_SX(1, 1) = static_cast<int32_t>(list.size());
    PHASE_SETTINGS.Nobserv(1, 1) = static_cast<int32_t>(list.size());
    auto& R = REFLECTION_ARRAYS;
    const Reciprocal_Metric m = Metric_Of(1);
    // Rows are filled downwards: three reflections take rows 40, 39 and 38.
    int32_t r = MaxR;
    for (const Sa_Reflection& o : list) {
      int32_t w = 0;
      ASSERT_TRUE(Pack_Irefs(o.h, o.k, o.l, 1, 1, w));
      R.IREFS(r, 1) = w, R.ICOD(r, 1) = o.code, R.FOBS(r, 1) = o.fobs, R.SIGM(r, 1) = o.sigma;
      R.CORR(r, 1) = 1.0f;
      // q is 1/d^2; the cross terms take no factor 2 here, so the metric must already contain it.
      // For (2 0 0), q = 4/5.64^2 = 0.12575, and half its root is 0.1773.
      const float q = m[0] * o.h * o.h + m[1] * o.k * o.k + m[2] * o.l * o.l + m[3] * o.k * o.l + m[4] * o.h * o.l +
                      m[5] * o.h * o.k;
      R.REFS(r, 4, 1) = 0.5f * std::sqrt(q);
      --r;
    }
  }
  // Lowest filled row, the last reflection of the list: 38 for three, and MaxR + 1 for an empty
  // list.
  static int32_t First() { return MaxR - PHASE_SETTINGS.NREF_SX(1, 1) + 1; }
};

}  // namespace brovenix::testing
