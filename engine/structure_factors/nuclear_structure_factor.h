// Nuclear structure factor of one reflection of a phase described by atoms:
// the Friedel-averaged squared modulus, the real and imaginary parts in ASFA
// and BSFA, the phase in FHASEN when asked for, and the derivatives of the
// intensity with respect to the refined atom parameters added to DERIV.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

// Reflection r of pattern j, phase k summed over its first nops operators
// (or each atom's In..Fin range), nat atoms after a0 atoms of the phases
// before; cen 1: acentric (sine sums formed). h: the indices as reals;
// s2 = (sin(theta)/lambda)^2. intensity = SF_FACTOR_SQ times the Friedel
// average of |F|^2 (or |F|^2 for single integrated reflections). no_deriv:
// f'' is taken as 0 and no derivatives are formed (the output driver's call).
void NUC_SF(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
            const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv = false);

// The structure factor of the pseudo-Voigt calculation mode for a Jbt 0
// phase: the first nops operators (the reduced set), coefficient scattering
// factors with f' and f'' (Mott-Bethe for Jtyp +-4), intensity = SF_FACTOR_SQ
// times the Friedel mean (|F|^2 itself for single integrated reflections);
// derivatives added to DERIV times each slot's multiplier.
void NUC_SF_PV(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
               const std::array<float, 3>& h, float s2, float& intensity);

// Where the nuclear structure factor adds its derivatives on the calling
// thread: DERIV, unless a team computing reflections gave the thread a row
// of its own (parameter i at row[i - 1], i up to size; higher parameter
// numbers are left out).
struct Deriv_Row {
  float* row = nullptr;
  int32_t size = 0;
};
Deriv_Row& This_Thread_Deriv_Row();

// While a caller computes many reflections with the atoms' codes held as
// they are, the check of which of atoms first..last refine a slot past an
// atom's own (the 62 object slots, which an anisotropic atom that is no
// scattering object has too) is made once for them, where the structure
// factor made it for every atom of every reflection, and the codes of
// their own slots are taken once. Made and ended in serial code, the codes
// unchanged while it lives; the team's threads read it. An atom outside it
// is checked and taken as before.
class Held_Atom_Codes {
 public:
  Held_Atom_Codes(int32_t first, int32_t last);
  ~Held_Atom_Codes();
  Held_Atom_Codes(const Held_Atom_Codes&) = delete;
  Held_Atom_Codes& operator=(const Held_Atom_Codes&) = delete;
  // 1 when atom a refines a slot past its own, 0 when not, -1 when a is not held
  int Past_Own(int32_t a) const {
    return a >= first_ && a <= last_ ? past_own_[static_cast<size_t>(a - first_)] : -1;
  }
  // A refined slot of an atom's own (1-5 and 13-18) and its code (1 or more).
  struct Own_Code {
    int32_t slot, par;
  };
  // Atom a's refined own slots in the order of the slots, or null when a is not held.
  const std::vector<Own_Code>* Own_Codes(int32_t a) const {
    return a >= first_ && a <= last_ ? &own_codes_[static_cast<size_t>(a - first_)] : nullptr;
  }

 private:
  const Held_Atom_Codes* outer_;
  int32_t first_, last_;
  std::vector<uint8_t> past_own_;
  std::vector<std::vector<Own_Code>> own_codes_;
};

// The change of one value of an atom (a coordinate, its occupancy or a
// moment component) per unit amplitude of a refined mode.
struct Mode_Displacement {
  int32_t mode = 0;       // amplitude number in the phase's whole list
  int32_t component = 0;  // 1 x, 2 y, 3 z (0 for the occupancy)
  float weight = 0.0f;    // Coeff times the vector component (or Occ_funct)
};

// Adds d, the derivative with respect to one value (component) of an atom,
// to the refined amplitudes of phase k that move that value (steps: the
// atom's changes by mode), each times its multiplier.
void Pass_To_Mode_Amplitudes(int32_t k, const std::vector<Mode_Displacement>& steps, int32_t component, double d);

// Positions and occupancies of the atoms of symmetry-mode phases, prepared
// once per phase and cycle (ModesApplied of the phase), with their changes by
// refined mode (held per atom as a list: the dense atoms x modes table would
// be 18 MB of zeros).
struct MODE_POSITION_TABLES_Type {
  rt::FixedArray<float, rt::Dim<1, 3>, Atom_Dim> POSITION;
  rt::FixedArray<float, Atom_Dim> OCCUPANCY;
  std::vector<std::vector<Mode_Displacement>> DISPLACEMENTS = std::vector<std::vector<Mode_Displacement>>(Atom_Dim::extent);
  std::vector<std::vector<Mode_Displacement>> OCCUPANCY_STEPS =
      std::vector<std::vector<Mode_Displacement>>(Atom_Dim::extent);

  void reset() { *this = MODE_POSITION_TABLES_Type{}; }
};
inline MODE_POSITION_TABLES_Type& MODE_POSITION_TABLES = *new MODE_POSITION_TABLES_Type();

// A mode record's atom label names atom a: their first 6 characters agree.
bool Names_Atom(const std::string& atm, int32_t a);

// Positions and occupancies of the nat atoms after a0 of symmetry-mode phase
// k from the current amplitudes into MODE_POSITION_TABLES (displacive modes
// move the atoms, occupational ones, numbered after the displacive and the
// magnetic amplitudes, change Occ), with the change of each value per refined
// mode; sets ModesApplied(k).
void Prepare_Mode_Positions(int32_t k, int32_t nat, int32_t a0);

// NUC_SF of a phase refined by symmetry-mode amplitudes: the coordinates are
// the reference positions displaced by the modes, and the derivative of each
// coordinate that is not refined by itself goes to the refined amplitudes.
void NUC_SF_MODES(int32_t j, int32_t r, int32_t k, int32_t nops, int32_t nat, int32_t a0, int32_t cen,
                  const std::array<float, 3>& h, float s2, float& intensity, bool no_deriv = false);

}  // namespace brovenix
