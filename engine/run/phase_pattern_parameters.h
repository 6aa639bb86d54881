// PHASE_PATTERN_PARAMETERS: the values of each phase (16 slots) in each pattern (80 slots) that
// move with their pattern: the phase's items of the pattern's lines, its reflection count and
// R-factors, preferred orientation, the cell by pattern, and the 1800 refinable slots of the phase
// in the pattern (value, refinement code as written, refined-parameter number, multiplier). The
// pattern index is last in every array, so one pattern is one slice.
//
// Filled by the control-file reader, the code handling and initial values, the refinement cycle
// (results and refined values). Read by the profile and structure-factor routines, the listing
// writer, the output writers and the control-file writer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

struct PHASE_PATTERN_PARAMETERS_Type {
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Irf;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Npr;  // the phase's profile kind in the pattern
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Jtyp;
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Nsp_Ref;
  // also Contributions, the contribution flag
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> Phase_Contribution;
  // the reflections of each phase in each pattern
  rt::FixedArray<int32_t, Phase_Dim, Pattern_Dim> NREF_PHASE;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> Brind;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> RMua;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> RMub;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> RMuc;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> R_BRAGG;  // the current Bragg R-factor
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> R_MAGNETIC;
  // the nuclear and the pure-magnetic R-factor of a phase with a magnetic contribution
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> R_NUCLEAR;
  rt::FixedArray<float, Phase_Dim, Pattern_Dim> R_PURE_MAGNETIC;
  // Pr1 Pr2 Pr3 and the axes (h, k, l, squared reciprocal length), ratios and fractions of the
  // multi-axial models
  rt::FixedArray<float, Phase_Dim, rt::Dim<1, 4>, rt::Dim<1, 5>, Pattern_Dim> PREF_ORIENT;
  // also CellByPattern, the regularised cell
  rt::FixedArray<float, Phase_Dim, rt::Dim<1, 6>, Pattern_Dim> CELL_PAR;
  rt::FixedArray<int32_t, Phase_Dim, rt::Dim<1, 6>, Pattern_Dim> CELL_PARNUM;
  rt::FixedArray<float, rt::Dim<1, 3>, Phase_Dim, Pattern_Dim> CELL_VOLUME;
  // the parameter slot values; also PHASE_PROFILE_PARAMS, PHASE_PROFILE_PAR (slots named Scale, Bov,
  // Asy1, ..., Zero_ph, SyCos_ph, SySin_ph)
  rt::FixedArray<float, Phase_Dim, rt::Dim<1, Max_Phase_Slots>, Pattern_Dim> PHASE_PAR;
  // the parameter slot codes as written
  rt::FixedArray<float, Phase_Dim, rt::Dim<1, Max_Phase_Slots>, Pattern_Dim> PHASE_CODE;
  // also PHASE_PROFILE_CODES
  rt::FixedArray<int32_t, Phase_Dim, rt::Dim<1, Max_Phase_Slots>, Pattern_Dim> PHASE_PAR_NUM;
  // the code multipliers
  rt::FixedArray<float, Phase_Dim, rt::Dim<1, Max_Phase_Slots>, Pattern_Dim> PHASE_PAR_MULT;

  PHASE_PATTERN_PARAMETERS_Type();
  // Every field back to its initial value, in place.
  void reset();

  template <class V>
  void visit(V& v) {
    v.field("Irf", Irf);
    v.field("Npr", Npr);
    v.field("Jtyp", Jtyp);
    v.field("Nsp_Ref", Nsp_Ref);
    v.field("Phase_Contribution", Phase_Contribution);
    v.field("NREF_PHASE", NREF_PHASE);
    v.field("Brind", Brind);
    v.field("RMua", RMua);
    v.field("RMub", RMub);
    v.field("RMuc", RMuc);
    v.field("R_BRAGG", R_BRAGG);
    v.field("R_MAGNETIC", R_MAGNETIC);
    v.field("R_NUCLEAR", R_NUCLEAR);
    v.field("R_PURE_MAGNETIC", R_PURE_MAGNETIC);
    v.field("PREF_ORIENT", PREF_ORIENT);
    v.field("CELL_PAR", CELL_PAR);
    v.field("CELL_PARNUM", CELL_PARNUM);
    v.field("CELL_VOLUME", CELL_VOLUME);
    v.field("PHASE_PAR", PHASE_PAR);
    v.field("PHASE_CODE", PHASE_CODE);
    v.field("PHASE_PAR_NUM", PHASE_PAR_NUM);
    v.field("PHASE_PAR_MULT", PHASE_PAR_MULT);
  }
};
// Held on the heap for the whole program: the store is too large for a copy
// on the stack, and reset() works in place. Made in zeroed memory: its 37
// megabytes are mostly slots of patterns and phases a job never uses.
inline PHASE_PATTERN_PARAMETERS_Type& PHASE_PATTERN_PARAMETERS =
    New_Zeroed_Store<PHASE_PATTERN_PARAMETERS_Type>("PHASE_PATTERN_PARAMETERS");

}  // namespace brovenix
