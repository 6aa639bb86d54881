// The phase the tests of the magnetic structure factor from coefficients
// (Fourier coefficients or basis vectors) start from: pattern 1, phase 1 in a
// 4 x 5 x 6 orthorhombic cell, the identity operator, and one magnetic atom
// Fe1 whose form factor <j0> is 1 at every s.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/profiles/tests/profile_test_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/text.h"

namespace brovenix::testing {

inline constexpr int32_t Pat = 1, Ph = 1, Refl = 1;
// The magnetic scattering length of one Bohr magneton (10^-12 cm).
inline constexpr double C = 0.269542;

class Mag_SF_Test : public Profile_Test {
 protected:
  void SetUp() override {
    Profile_Test::SetUp();
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    problem.arrays(40, 5, 40, 3).pattern(Pat, 0, 2.4f).phase(Ph, {4.0f, 5.0f, 6.0f, 90, 90, 90}, 3);
    PHASE_SETTINGS.Jbt(Ph) = 1;
    PHASE_SETTINGS.SF_FACTOR(Ph) = 2.0f;
    PHASE_SETTINGS.SF_FACTOR_SQ(Ph) = 4;
    Operators({{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {{0, 0, 0}});
    // Species 1: <j0> = 1 at every s (A = 1, the rest 0).
    SCATT_TABLES.SCATT_DATA(1, 1, Pat) = 1.0f;
    Atoms(1);
  }
  void TearDown() override {
    ATOM_ARRAYS.reset();
    SCATT_TABLES.reset();
    Profile_Test::TearDown();
  }
  // The phase's operators (rotations by rows, translations) and, when mag is
  // given, the signed rotation-table entries of magnetic matrix sets 1 and 2.
  static void Operators(const std::vector<std::array<int32_t, 9>>& rot, const std::vector<std::array<float, 3>>& tr,
                        const std::vector<int32_t>& mag = {}) {
    auto& ops = PHASE_SETTINGS.PHASE_SPG(Ph).Ops;
    const int32_t n = static_cast<int32_t>(rot.size());
    ops.allocate(n);
    for (int32_t o = 1; o <= n; ++o) {
      for (int32_t i = 1; i <= 3; ++i) {
        for (int32_t c = 1; c <= 3; ++c) ops(o).Rotation(i, c) = rot[static_cast<size_t>(o - 1)][static_cast<size_t>(3 * (i - 1) + c - 1)];
        ops(o).Translation(i) = tr[static_cast<size_t>(o - 1)][static_cast<size_t>(i - 1)];
      }
      if (!mag.empty())
        for (int32_t set = 1; set <= 2; ++set) PHASE_SETTINGS.MagMatIndex(set, o, Ph) = mag[static_cast<size_t>(o - 1)];
    }
    PHASE_SETTINGS.Nsym(Ph) = n;
  }
  // Atoms Fe1 .. Fe<nat>: magnetic, of species 1, occupancy 1.
  static void Atoms(int32_t nat) {
    PHASE_SETTINGS.Nat(Ph) = nat;
    for (int32_t a = 1; a <= nat; ++a) {
      ATOM_ARRAYS.ATOM_LABEL(a) = rt::fit("Fe" + std::to_string(a), 6);
      ATOM_ARRAYS.N_t(a) = 1;
      ATOM_ARRAYS.Mag(a) = 1;
      ATOM_ARRAYS.ATOM_PAR(a, 5) = 1.0f;
      ATOM_ARRAYS.ATOM_SPECIES(a, 2, Pat) = 1;
    }
  }
  static float S2(const std::array<float, 3>& h) { return Q_Of(Metric_Of(Ph), h[0], h[1], h[2]) / 4.0f; }
};

}  // namespace brovenix::testing
