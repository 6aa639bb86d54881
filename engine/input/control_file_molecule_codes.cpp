/*
 * Walks one phase's atoms in order, tracks the current molecule by the numbers in the labels, and
 * stops at the first nonzero code on a coordinate that places no atom.
 */
#include "engine/input/control_file_molecule_codes.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

bool Refuse_Placeless_Molecule_Codes(int32_t phase, int32_t nat, int32_t offset) {
  const ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  // Each name leaves its bracket open; the message closes it after the code.
  static const char* const names[3] = {"distance (P9", "bond angle (P10", "torsion (P11"};
  static const char* const reasons[3] = {
      "the first atom of a molecule is its centre and has no internal coordinates",
      "the second atom of a molecule lies on its axis: its distance alone places it",
      "the third atom of a molecule lies in its plane: its torsion places nothing"};
  int32_t head = 0;  // the first atom of the molecule being read, 0 outside molecules
  for (int32_t a = offset + 1; a <= offset + nat; ++a) {
    std::string prefix;
    int32_t number = 0;
    SPLIT_GROUP_LABEL(at.ATOM_LABEL(a), prefix, number);
    if (number == 0) {
      head = 0;
      continue;
    }
    // Number 1 alone starts or ends tracking: a head of another option clears it, so that group's
    // members are skipped. The sign of the option is ignored.
    if (number == 1) head = std::abs(static_cast<int32_t>(std::lround(at.ATOM_PAR(a, 6)))) == 4 ? a : 0;
    if (head == 0) continue;
    // Counted by position, not by label number: with the head at 12, atom 14 is row 3.
    const int32_t place = a - head + 1;  // the atom's row in the molecule's Z-matrix
    // Row 1 checks q 0 to 2, row 2 checks 1 and 2, row 3 only 2.
    for (int32_t q = place - 1; q < 3 && place <= 3; ++q) {
      const float code = at.ATOM_CODE(a, 9 + q);
      if (code == 0.0f) continue;
      pcr::Fail({" The Z-matrix atom " + rt::trim(at.ATOM_LABEL(a)) + " of phase" + pcr::Phase_Tag3(phase) + " refines its " +
                     names[q] + ", code" + rt::write_string("(F9.2)", code) + ")",
                 " which places no atom: " + std::string(reasons[place - 1])});
      return false;
    }
  }
  return true;
}

}  // namespace brovenix
