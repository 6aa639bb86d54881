// The phase blocks of the control file: the phase header with its command
// block, phase lines and space group (READ_PHASE_HEADER), the operator lines
// (READ_PHASE_SYMMETRY), the atom lines (READ_ATOMS) and the soft distance,
// angle and moment constraints (READ_SOFT_RESTRAINTS). Each reports through
// the status of zorl::Line_Reader_State (0 on success, 100 with message lines
// for the reader's own errors) and returns at once on a failure.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/input_value_ranges.h"

namespace brovenix {

// Reads the header and the symmetry of the phase; nat receives Nat of the
// phase once its phase lines are read.
void READ_PHASE_HEADER(int32_t phase, int32_t& nat);
// The operator tables of a phase (called by READ_PHASE_HEADER).
void READ_PHASE_SYMMETRY(int32_t phase, const std::string& symbol, int32_t max_magnetic_matrices = 8);
void READ_ATOMS(int32_t phase, int32_t nat);
// A single-precision number of 2^23 or more has no fractional part: such a
// fractional coordinate (3E38 typed for 0.25) has lost the atom's place in
// the cell, and its phase angles overflow to NaN structure factors. The atom
// readers refuse it with its line (a smaller one beyond 1.2 is only warned
// about), so the control-file writer must not write one.
// The limits are the range table's "Coordinate".
bool Coordinate_Has_Fraction(float x);
// The values of the atoms, as they stand, that the atom readers would refuse
// (coordinates with no fractional part, Biso, Occ, betas and moment values
// outside their ranges, rigid-group internal lengths beyond 1000 A), one
// message each.
std::vector<std::string> Refused_Atom_Values();
// The values of an atom (global index) of a phase that carry a range
// besides Biso and Occ, each with its name, entry and ATOM_PAR slot: the
// anisotropic values (slots 13 to 18) of every atom that holds them there;
// in a rigid-body phase (Jbt 4, -4) its plain atoms' anisotropic values, a
// group head's orientation THETA, PHI, CHI and origin X0 Y0 Z0, and the
// internal angles of heads and members by their KIND; the moment values of a
// magnetic atom by the phase's description of its moments (components,
// basis-function coefficients, which take C7 to C9 in the betas' slots of
// the magnetic atom lines, modulus and angles, a helix, a cone, the waves of
// a superspace atom). Their readers, the run and the writer check the same
// slots.
std::vector<Ranged_Slot> Ranged_Atom_Slots(int32_t phase, int32_t atom);
// The value of such a slot as the control file holds it: the angles of a
// rigid group that the run holds in radians (DEG 1 or more) in degrees.
double Ranged_Atom_Value(int32_t phase, int32_t atom, const Ranged_Slot& slot);
// The mode block after the atoms of a symmetry-mode phase (Jbt 6 or -6);
// called by READ_ATOMS.
void READ_SYMMETRY_MODES(int32_t phase);
// The phase's profile blocks in every pattern it contributes to, then its
// propagation vectors and chiral fractions.
void READ_PHASE_PROFILE(int32_t phase);
// The phase's blocks hold the peak-shift lines (Sol 1; the phase lines
// take no Sol but 0 and 1). The reader reads them, the writer writes them and
// the checks of the ranged slots take theirs by this one test, so that what
// is written reads back line for line.
bool Phase_Has_Peak_Shift_Lines(int32_t phase);
// The scale factors of a single-crystal block: Num_ScaleFact, or one per
// domain in an integrated block (Irf 4 or -4) of a phase with domains. Sc22
// to Sc24 lie in slots 36 to 38, beside items 2 to 4 of the x-Lambda/2 line.
int32_t Crystal_Block_Scale_Factors(int32_t phase, int32_t pattern);
// Some propagation vector of the phase, as stored, is not equivalent to its
// opposite (in the lattice of the phase's space group): a single such vector
// of a magnetic phase is taken only with its opposite (Nvk -1).
bool Some_K_Not_Equivalent_To_Minus_K(int32_t phase);
void READ_SOFT_RESTRAINTS(int32_t phase);

// Atom labels in rigid-body phases: true when no digit 1 to 9 occurs before
// the trailing blanks (a plain atom).
bool UNNUMBERED_LABEL(std::string_view label);
// True when the number after the first one or two characters (an element
// symbol) reads as the integer 1 (the head of a rigid group).
bool FIRST_NUMBERED_LABEL(std::string_view label);

// The readers of magnetic and superspace groups from a kept block of lines
// report a failure through Group_Reader_State; the phase reading then ends
// with status 100 and the message.
struct Group_Reader_State_Type {
  bool error = false;
  std::string message;
  int32_t line = 0;  // the line of the group lines (from 1) the error stands on, 0 when none
  void reset() { *this = Group_Reader_State_Type{}; }
};
inline Group_Reader_State_Type Group_Reader_State;

// The indices of each special reflection, rows by phase and pattern: h, k, l
// and the propagation-vector number of an ordinary phase, or h, k, l and
// the d satellite indices (d = 1 to 3) of a superspace phase, so that a row
// holds up to six integers (the unused ones 0). Created by the first phase
// that lists special reflections (200 rows, or that phase's count when
// larger) and released when the reading of a control file starts.
struct Special_Reflection_Table_Type {
  static constexpr int32_t Columns = 6;
  int32_t Rows = 0, Phases = 0, Patterns = 0;
  std::vector<int32_t> Index;
  // Creates the table when it does not exist; the rows it holds.
  int32_t rows(int32_t wanted);
  // Position of (column, row, phase, pattern) in Index.
  size_t at(int32_t column, int32_t row, int32_t phase, int32_t pattern) const;
  void reset() { *this = Special_Reflection_Table_Type{}; }
};
inline Special_Reflection_Table_Type Special_Reflection_Table;

void Readn_Set_Magnetic_Space_Group(const std::vector<std::string>& lines, int32_t first, int32_t last,
                                    zorl::MAGNETIC_SPACE_GROUP_TYPE& group, const std::string& source,
                                    const std::string& notation);
// The phase's ordinary space group from its magnetic group: the operators
// without time reversal, the centrings followed by the anti-translations.
void SPG_FROM_MAGNETIC_GROUP(const zorl::MAGNETIC_SPACE_GROUP_TYPE& magnetic_group, zorl::SPACE_GROUP_TYPE& group);
void Readn_set_SuperSpace_Group(const std::string& database_folder, const std::vector<std::string>& lines,
                                int32_t phase);
// Builds the magnetic group of a superspace phase from its superspace group.
void SET_SSG_PHASE(int32_t phase, zorl::MAGNETIC_SPACE_GROUP_TYPE& group);

}  // namespace brovenix
