// The refined values checked against the ranges the control-file reader
// reads them with.
#include "engine/refinement/refined_value_ranges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The cell's six values in the order of its line, held as the direct cell
// in CELL_PAR; the refinement codes sit in the phase slots from 6 on.
constexpr std::array<std::string_view, 6> Cell_Names = {"a", "b", "c", "alpha", "beta", "gamma"};
// Scale_Slot and Zero_Slot are both 1 but index different tables, PHASE_PAR and PATTERN_PARAMS.
// For the cell only the refinement codes start at slot 6, while the values are read from CELL_PAR
// with k from 1 to 6.
constexpr int32_t Scale_Slot = 1, First_Cell_Slot = 6, Zero_Slot = 1;
// The atom values with a range (slots of ATOM_PAR); the profile's are the
// reader's Ranged_Profile_Slots.
constexpr std::pair<std::string_view, int32_t> Atom_Slots[] = {{"Biso", 4}, {"Occ", 5}};

// The refined Biso, occupation and anisotropic values of every atom, and
// the orientation, origin and internal coordinates of rigid groups.
void check_atoms(std::vector<std::string>& out) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  int32_t offset = 0;
  // The offset moves on in the loop header, so the continue for an excluded phase still steps over
  // its atoms. With 3, 5 and 2 atoms and phase 2 excluded, phase 3 starts at offset 8, that is at
  // atom 9.
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; offset += PHASE_SETTINGS.Nat(ph), ++ph) {
    if (PHASE_SETTINGS.PHASE_EXCLUDED(ph)) continue;
    // The cap keeps the atom index inside the store even when the phases' atom counts add up to
    // more than Max_Atoms.
    const int32_t last = std::min(offset + PHASE_SETTINGS.Nat(ph), Max_Atoms);
    // The internal-length test below applies only to phases whose atom slots do not hold betas,
    // since the same slot numbers mean something else there.
    const bool rigid = !Atom_Slots_Hold_Betas(PHASE_SETTINGS.Jbt(ph));
    for (int32_t a = offset + 1; a <= last; ++a) {
      const std::string of = "of atom " + rt::trim(at.ATOM_LABEL(a)) + " of phase " + std::to_string(ph) + " (refined)";
      for (const auto& [name, slot] : Atom_Slots)
        if (at.ATOM_NUM(a, slot) != 0) Check_Refined_Value(out, name, at.ATOM_PAR(a, slot), of);
      // Which slots have a range depends on the phase and the atom, so the list is asked for anew
      // per atom. The code comes from the slot itself, but the value goes through
      // Ranged_Atom_Value instead of being read straight from ATOM_PAR.
      for (const Ranged_Slot& r : Ranged_Atom_Slots(ph, a))
        if (at.ATOM_NUM(a, r.slot) != 0) Check_Refined_Value(out, r.range, Ranged_Atom_Value(ph, a, r), of, r.item);
      if (!rigid || UNNUMBERED_LABEL(at.ATOM_LABEL(a))) continue;
      // The comparison is written as a negated "less than" so that a NaN, for which every
      // comparison is false, is reported too; a plain "greater than" would let it pass.
      for (int32_t s : Internal_Length_Slots(at.Mag(a)))
        if (at.ATOM_NUM(a, s) != 0 && !(std::fabs(at.ATOM_PAR(a, s)) < Max_Internal_Length))
          out.push_back(rt::write_string("(A,G14.6,A,A,A,I2,A)", "The internal coordinate", at.ATOM_PAR(a, s),
                                         " A of the rigid-group atom ", rt::trim(at.ATOM_LABEL(a)), " of phase", ph,
                                         " (refined) lies outside -1000 to 1000 A"));
    }
  }
}

// The refined components of every phase's propagation vectors.
void check_propagation_vectors(std::vector<std::string>& out) {
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) {
    if (p.PHASE_EXCLUDED(ph)) continue;
    // Nvk can be negative, so its magnitude gives the number of vectors: -2 checks vectors 1 and
    // 2. No more than 24 are looked at.
    for (int32_t n = 1; n <= std::min(std::abs(p.Nvk(ph)), 24); ++n)
      for (int32_t c = 1; c <= 3; ++c)
        if (p.PVK_PARNUM(c, n, ph) != 0)
          Check_Refined_Value(out, Propagation_Vector_Components[static_cast<size_t>(c - 1)], p.PVK(c, n, ph),
                              "of propagation vector " + std::to_string(n) + " of phase " + std::to_string(ph) +
                                  " (refined)");
  }
}

}  // namespace

// Appends two lines per offending value, the message and then the indented reason, so the size of
// out is not the number of values. Whether the value is refined is not tested here; callers look
// at its code first.
void Check_Refined_Value(std::vector<std::string>& out, std::string_view range_name, double value,
                         std::string_view of, std::string_view item) {
  const Input_Value_Range& range = Input_Value_Range_Of(range_name);
  if (In_Input_Range(range, value)) return;
  out.push_back(rt::adjustl(Out_Of_Range_Message(range, value, of, item)));
  out.push_back("  " + std::string(range.reason));
}

// Walks the patterns and, inside each, the contributing phases, then the atoms and propagation
// vectors, which belong to a phase and not to a pattern and so are checked once. A nonzero
// parameter number marks a value as refined; values without one are passed over even if they lie
// outside their range.
std::vector<std::string> Refined_Values_Out_Of_Range() {
  std::vector<std::string> out;
  const auto& s = PATTERN_SETTINGS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    // Skipping a pattern also skips the scale, cell and profile values its phases have in it.
    if (s.Pattern_Flag(p) != 1) continue;
    const std::string pattern = "of pattern " + std::to_string(p) + " (refined)";
    if (s.PATTERN_PAR_NUM(Zero_Slot, p) != 0) Check_Refined_Value(out, "Zero", s.PATTERN_PARAMS(Zero_Slot, p), pattern);
    const bool powder = s.Cry == 0;
    // The sign of Nba is dropped for the count, so -12 checks points 1 to 12, and the count is
    // capped at Max_Background_Points.
    if (powder && !JOB_NAMES.INT_PATTERN(p))
      for (int32_t i = 1; i <= std::min(std::abs(s.Nba(p)), Max_Background_Points); ++i)
        if (s.PATTERN_PAR_NUM(Background_Slot(i), p) != 0)
          Check_Refined_Value(out, "Background", s.PATTERN_PARAMS(Background_Slot(i), p),
                              "of point " + std::to_string(i) + " " + pattern);
    // The four terms of the transform of a background file (Nba 1).
    if (powder && !JOB_NAMES.INT_PATTERN(p) && s.Nba(p) == 1 && s.Nba_Sign(p) == 1)
      for (int32_t slot = 14; slot <= 17; ++slot)
        if (s.PATTERN_PAR_NUM(slot, p) != 0)
          Check_Refined_Value(out, "Background transform", s.PATTERN_PARAMS(slot, p), pattern,
                              std::array<std::string_view, 4>{"Scale", "Offset", "Dilation", "Shift"}[slot - 14]);
    for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
      // Phase parameters are stored per pattern, so a phase that contributes to two patterns is
      // checked in both and can be named twice, each time with its pattern number.
      if (PHASE_SETTINGS.PHASE_EXCLUDED(n) || pp.Phase_Contribution(n, p) == 0) continue;
      const std::string phase = "of phase " + std::to_string(n) + " in pattern " + std::to_string(p) + " (refined)";
      if (pp.PHASE_PAR_NUM(n, Scale_Slot, p) != 0) Check_Refined_Value(out, "Scale", pp.PHASE_PAR(n, Scale_Slot, p), phase);
      // Slot 5 + k holds the code of cell value k: k = 1 reads slot 6 for a, k = 6 reads slot 11
      // for gamma.
      for (int32_t k = 1; k <= 6; ++k)
        if (pp.PHASE_PAR_NUM(n, First_Cell_Slot - 1 + k, p) != 0)
          Check_Refined_Value(out, Cell_Names[static_cast<size_t>(k - 1)], pp.CELL_PAR(n, k, p), phase);
      for (const Ranged_Slot& r : Ranged_Block_Slots(n, p))
        if (pp.PHASE_PAR_NUM(n, r.slot, p) != 0)
          Check_Refined_Value(out, r.range, pp.PHASE_PAR(n, r.slot, p), phase, r.item);
    }
  }
  check_atoms(out);
  check_propagation_vectors(out);
  return out;
}

// ITER calls this after its cycle loop and returns on true, before it announces the normal end. On
// false, stopped keeps the value it had.
bool Refined_Values_Ran_Away(int32_t& stopped) {
  std::vector<std::string> lines = Refined_Values_Out_Of_Range();
  if (lines.empty()) return false;
  // The heading goes in only after the emptiness test, because an empty list is what tells that
  // every value lies inside.
  lines.insert(lines.begin(), "==> A refined value left the range the control file is read with:");
  for (const char* line : {"==> Please, fix some parameters or lower the relaxation factors of the cycle line",
                           "WARNING: Abnormal end: the results cannot be taken, the control file is kept as it was"})
    lines.emplace_back(line);
  for (const std::string& line : lines) WRITE_MESSAGE_AND_LISTING(line);
  // The unit may or may not be open at this point, hence the test before closing it.
  if (rt::is_open(Control_File_Unit)) rt::close(Control_File_Unit);
  stopped = 1;
  return true;
}

}  // namespace brovenix
