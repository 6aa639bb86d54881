// BROVENIX_CODES: the refinement code words of the problem. Every refinable
// value carries a code word c = sign x (10 x N + |m|): N the refined-parameter
// number (0 none), m the multiplier. This module decodes the five code groups
// (atom slots, propagation-vector components, magnetic-domain populations,
// phase-parameter slots, pattern-parameter slots) into numbers and
// multipliers, numbers the automatic codes, encodes them back, scans them,
// and derives the codes that site symmetry and the control file's VARY, FIX,
// FIX_, SAME, DLIM and MDLI keywords impose.
//
// Errors go to zorl::Line_Reader_State (status 100 and two message lines), as
// the control-file reader reports its own; nothing here stops the run.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace brovenix {

struct BROVENIX_CODES_Type {
  // The code arrays hold multipliers and parameter numbers (set by MOD_CODES)
  // instead of code words (cleared by RESTORE_CODES).
  bool Codes_Decoded = false;
  // Highest parameter number met by the last decode pass (before automatic
  // numbering); the symmetry constraints hand out numbers above it.
  int32_t HIGHEST_CODE_NUMBER = 0;
  // cos alpha, cos beta, cos gamma of the last Hel = 1 phase decoded.
  float Cos_Alpha = 0.0f, Cos_Beta = 0.0f, Cos_Gamma = 0.0f;
  void reset() { *this = BROVENIX_CODES_Type{}; }
};
inline BROVENIX_CODES_Type BROVENIX_CODES;

// One code word split into its parameter number and signed multiplier, in
// single precision. False (N and m untouched) for a bad code: a number above
// max_param, however large, or a code word that is not finite.
bool Split_Code_Word(float code, int32_t max_param, int32_t& number, float& multiplier);
// The code word of (number, multiplier); a slot without number is 0 with the
// Aut flag off and its multiplier with it on. The sign of a zero multiplier is
// not kept (-0 gives +10 x N).
float Join_Code_Word(int32_t number, float multiplier, bool aut);
// Parameter number of a code word as read: integer part of |c| / 10; -1 when
// it does not fit a 32-bit integer or the code is not finite.
int32_t Code_Word_Number(float code);

// Decode pass, automatic numbering when the Aut flag is set, HIGHEST_CODE_NUMBER
// stored; leaves Codes_Decoded set (also after a bad code).
void MOD_CODES();
// Encodes every code slot back into a code word; clears Codes_Decoded.
void RESTORE_CODES();
// The decode pass alone (no numbering; Aut, N_Refined, HIGHEST_CODE_NUMBER and
// Codes_Decoded untouched); highest: 0 at entry, the highest number met.
void DECODE_CODES(int32_t& highest);
// The atom part of the decode pass for one phase (its nat atoms follow the
// `before` atoms of the phases before it); clear sets every code word to 0
// first. Returns at once for |Jbt| 2 or 3.
void DECODE_ATOM_CODES(int32_t phase, int32_t nat, int32_t before, int32_t& highest, bool clear);
// Automatic numbering on decoded codes, with highest number H.
void MODIFY_CODES(int32_t highest);

// PHASE_UNREFINED (NO_DERIV_PHASE) set for every phase without a refined
// atom slot (or further parameter of a rigid-body or rigid-group phase);
// needs the decoded form. Nothing sets a flag back.
void FLAG_UNREFINED_PHASES();
// Highest parameter number referenced by the code words as they stand.
int32_t GET_CODE_MAX(int32_t& highest);

// Symmetry and keyword constraints on the code words as read (see
// symmetry_code_constraints.cpp); debug writes <job code>_debug.inf.
void SYMM_CODE_CONSTRAINTS(bool debug);

// The propagation vectors a phase has once SYMM_CODE_CONSTRAINTS has added
// the opposite of each of its nvk (Nvk given negative): the opposites are
// added only when all of them fit the 24 slots.
constexpr int32_t Max_Propagation_Vectors = 24;
inline int32_t Vectors_With_Opposites(int32_t nvk, bool augmented) {
  return augmented && 2 * nvk <= Max_Propagation_Vectors ? 2 * nvk : nvk;
}

// The site stabilizer of an atom: operator numbers (identity first) and the
// lattice shift of each, as Site_Stabilizer gives them.
struct Site_Stabilizer_List {
  int32_t count = 0;
  std::vector<int32_t> ops;
  std::vector<zorl::RealVec3> shifts;
};

// Codes of x, y, z from the site symmetry (fixed coordinates 0, tied ones one
// number with multipliers 1, -1, 2 or 0.5). highest is raised by every new
// number; the stabilizer is formed here when absent; debug_unit > 0 traces.
void Get_atompos_ctr(const zorl::RealVec3& position, const zorl::SPACE_GROUP_TYPE& group, int32_t& highest,
                     zorl::RealVec3& codes, const Site_Stabilizer_List* stabilizer = nullptr,
                     int32_t debug_unit = 0);
// Codes and values of the six betas (11 22 33 12 13 23) from the site symmetry.
void get_atombet_ctr(const zorl::RealVec3& position, rt::FArray<float, 6>& betas,
                     const zorl::SPACE_GROUP_TYPE& group, int32_t& highest, rt::FArray<float, 6>& codes,
                     const Site_Stabilizer_List* stabilizer = nullptr, int32_t debug_unit = 0);
// Six betas and codes from Biso and its code word, through the phase's cell.
void BISO_TO_BETAS(int32_t phase, float biso, float biso_code, rt::FArray<float, 6>& betas,
                   rt::FArray<float, 6>& codes);

}  // namespace brovenix
