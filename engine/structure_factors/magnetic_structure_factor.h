// Nuclear and magnetic structure factor of a phase whose atoms carry both
// (Jbt +-10 with Isy 2, and the symmetry-mode phases of Jbt -6): the
// Friedel-mean nuclear intensity and the squared magnetic interaction vector
// over the operators of the phase's magnetic space group, with their
// derivatives with respect to the refined atom parameters (and mode
// amplitudes). The moments of each phase are prepared once per cycle
// (MomentsReady of the phase) into the moment table below.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/run/store_registry.h"
#include "engine/structure_factors/nuclear_structure_factor.h"
#include "runtime/array.h"

namespace brovenix {

struct MAGNETIC_MOMENT_TABLES_Type {
  // Moment of every atom along a, b, c (Bohr magnetons).
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> MOMENT;
  // Spherical moments: d(Cartesian moment)/d(phi) and d/d(theta), per degree.
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> DU_DPHI;
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> DU_DTHETA;
  // Symmetry-mode phases: the change of each moment component per unit
  // amplitude of a refined magnetic mode.
  std::vector<std::vector<Mode_Displacement>> MOMENT_STEPS =
      std::vector<std::vector<Mode_Displacement>>(Atom_Dim::extent);
  // a, b, c, cos(alpha), cos(beta), cos(gamma) of each phase, prepared with its moments.
  rt::FixedArray<float, rt::Dim<1, 6>, Phase_Dim> CELL;

  void reset() { *this = MAGNETIC_MOMENT_TABLES_Type{}; }
};
inline MAGNETIC_MOMENT_TABLES_Type& MAGNETIC_MOMENT_TABLES = *new MAGNETIC_MOMENT_TABLES_Type();

// A twin or magnetic domain of a single-crystal phase: its integer matrix
// (column by column: Md(i, j) is element 3 (j - 1) + i - 1), its translation
// when the domain moves the positions (r' = Md r + td), and whether it acts on
// the indices (h'' = h Md, the option "T").
struct Magnetic_Domain {
  std::array<int32_t, 9> Md{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::optional<std::array<float, 3>> td;
  bool on_indices = false;
  int32_t operator()(int i, int j) const { return Md[static_cast<size_t>(3 * (j - 1) + i - 1)]; }
};

// Reflection r of pattern j, phase k (nat atoms after a0), cen 1: acentric;
// h: indices as reals (propagation vector added); s2 = (sin(theta)/lambda)^2.
// in: nuclear intensity; im: magnetic intensity (|M|^2 less the square of
// its projection on the scattering vector). no_deriv: f'' = 0 and no
// derivatives. The magnetic space group of the phase supplies the operators
// and their magnetic matrices.
// With a domain, positions move and indices turn as the domain says; the
// derivatives are those with respect to the stored (unmoved) parameters.
void NUC_SF_AB(int32_t j, int32_t r, int32_t k, int32_t nat, int32_t a0, int32_t cen, const std::array<float, 3>& h,
               float s2, float& in, float& im, bool no_deriv = false, const Magnetic_Domain* domain = nullptr);

// The same intensities for a trial configuration of the annealing search:
// no derivatives are formed.
void NUC_SF_SA(int32_t j, int32_t r, int32_t k, int32_t nat, int32_t a0, int32_t cen, const std::array<float, 3>& h,
               float s2, float& in, float& im, const Magnetic_Domain* domain = nullptr, bool no_fpp = false);

}  // namespace brovenix
