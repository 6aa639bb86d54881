// Scattering-factor tables of a reflection block and the squared structure
// factors of the structure searches and simulations, computed from them
// without derivatives.
//
// The table is POINT_ARRAYS.SF_TERMS (MaxPOINT x 2), the store the annealing
// members of the magnetic and superspace structure factors read: for a block
// upper, upper - 1, ..., lower of a phase with nat atoms, the row of atom i
// and reflection j is (upper - j) * nat + i; column 1 the scattering factor
// with f', column 2 the magnetic form factor <j0>.
#pragma once

#include <array>
#include <cstdint>

namespace brovenix {

// Reciprocal-metric coefficients A, B, C, D, E, F of a phase:
// 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k.
using SA_Metric = std::array<float, 6>;

// The phase's coefficients from its parameter slots 6 to 11 for the pattern.
SA_Metric SA_Phase_Metric(int32_t pattern, int32_t phase);

// The real scattering vector of reflection j of the pattern: its packed
// indices plus the propagation vector IHKL (ordinary phases) or the
// satellite sum of the superspace list entry IHKL.
std::array<float, 3> SA_Scattering_Vector(int32_t pattern, int32_t j, int32_t phase);

// The count of reflections of a block of `available` that a search rates its
// configurations on: Num_Ref, where 0 or more than the block holds means all
// of them (Num_Ref then becomes that count, in the control file written back
// too). A negative Num_Ref is no count and ends the run naming it: taken as
// it is, -2147483648 would overflow the block's first index.
int32_t Searched_Reflections(int32_t available);

// Fills the table for reflections upper down to lower of the phase (atoms
// after offset a0); sets CORR through the extinction model (FF = FOBS first
// when the phase has one). More rows than MaxPOINT stop the run with the
// two warning lines.
void SETUP_SF_TABLES(int32_t pattern, int32_t phase, int32_t a0, int32_t upper, int32_t lower, const SA_Metric& metric);

// M |F|^2 of reflection j of a crystal phase (Jbt 0) from the table filled
// with the same upper; H the scattering vector, s2 = (sin(theta)/lambda)^2.
// Stores ASFA/BSFA, or adds them when Irf is 3 or -4.
void ATOM_SF_TERM(int32_t pattern, int32_t upper, int32_t j, int32_t phase, int32_t nops, int32_t nat, int32_t a0,
                  int32_t cen, const std::array<float, 3>& H, float s2, float& value);

// The same for a phase given by symmetry-mode amplitudes (Jbt 6): the
// positions are rebuilt once per evaluation (while ModesApplied is 0).
void MODES_SF_TERM(int32_t pattern, int32_t upper, int32_t j, int32_t phase, int32_t nops, int32_t nat, int32_t a0,
                   int32_t cen, const std::array<float, 3>& H, float s2, float& value);

// The orbit of every atom of the phase, one line per position (3F14.8,10X,A):
// labelled "<species>  <label>" on the first call of the run, blank after.
void WRITE_ATOM_ORBITS(int32_t phase, int32_t a0, int32_t unit);

struct ANNEALING_TABLES_Type {
  bool Orbit_Labels = true;  // the one-shot label flag of WRITE_ATOM_ORBITS
  void reset() { *this = ANNEALING_TABLES_Type{}; }
};
inline ANNEALING_TABLES_Type ANNEALING_TABLES;

}  // namespace brovenix
