// The atom lines of rigid-group phases (Jbt 4 and -4) as the control-file
// writer writes them: free atoms like ordinary atoms, the first atom of each
// group with its origin, orientation and internal coordinates, the other group
// atoms with their connectivity and internal coordinates; angles of atoms
// with DEG 1 or more in degrees with three decimals.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

ATOM_ARRAYS_Type& A() { return ATOM_ARRAYS; }

// Stored single-precision value times 180/pi, computed in double precision.
void to_degrees(float& v) { v = static_cast<float>(static_cast<double>(v) * zorl::Degrees_Per_Radian); }

// The limits of annealing parameters on rigid-group angles, still in radians
// (VL_Ch set), converted once.
void convert_angle_limits() {
  REFINED_PARAMETER_ARRAYS_Type& R = REFINED_PARAMETER_ARRAYS;
  if (S().Cry != 3 || !R.VL_Ch.allocated() || !R.ILI.allocated()) return;
  const int32_t entries = std::min<int32_t>(S().Nre, static_cast<int32_t>(R.ILI.ubound(1)));
  for (int32_t j = 1; j <= entries; ++j) {
    const int32_t p = R.ILI(j);
    if (p < 1 || p > R.VL_Ch.ubound(1) || !R.VL_Ch(j) || p > R.NAMPAR.ubound(1)) continue;
    const std::string name = rt::fit(R.NAMPAR(p), 50);
    if (name.substr(1, 4) != "hRGB" && name.substr(0, 5) != "PhiIn") continue;
    R.VL_Ch(j) = false;
    for (rt::Array<float>* v : {&R.VLIM1, &R.VLIM2, &R.VALX, &R.SVALX})
      if (v->allocated() && p >= v->lbound(1) && p <= v->ubound(1)) to_degrees((*v)(p));
    if (R.LIM_DVX.allocated() && j <= R.LIM_DVX.ubound(1)) to_degrees(R.LIM_DVX(j));
  }
}

// Angles of an atom held in radians back to degrees before the atom is written.
void angles_to_degrees(int32_t a, bool first) {
  if (first)
    for (int32_t s : {7, 8, 15}) to_degrees(A().ATOM_PAR(a, s));
  for (const auto& [slot, name] : Internal_Angle_Slots(A().Mag(a))) to_degrees(A().ATOM_PAR(a, slot));
  convert_angle_limits();
}

// The internal-coordinate field layout for angles in degrees (three
// decimals), by KIND; "" when the atom's angles take five decimals.
std::string degree_fields(int32_t deg, int32_t kind) {
  if (deg < 1) return "";
  switch (kind) {
    case 0: case 3: return "F9.5,2F9.3";
    case 1: return "3F9.5";
    case 2: return "F9.5,F9.3,F9.5";
    default: return "";  // a KIND outside 0 to 3 keeps every value with five decimals
  }
}

}  // namespace

void WRITE_RIGID_GROUP_LINES(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  ATOM_ARRAYS_Type& at = A();
  const int32_t offset = Atom_Offset(phase), nat = p.Nat(phase);
  const std::array<float, 5> f = Layer_Factors(phase);
  line(unit, "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool z_matrix = false;
  for (int32_t n = 1; n <= nat && offset + n <= Max_Atoms && !z_matrix; ++n)
    z_matrix = std::lround(std::fabs(at.ATOM_PAR(offset + n, 6))) == 4;
  line(unit, z_matrix ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                      : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  for (int32_t n = 1; n <= nat; ++n) {
    const int32_t a = offset + n;
    if (a > Max_Atoms) break;
    const std::string label = rt::fit(at.ATOM_LABEL(a), 6), species = rt::fit(at.Typ(a), 4);
    const std::string comment = rt::trim(at.ATOM_INFO_TEXT(a));
    const bool free_atom = UNNUMBERED_LABEL(label), first = !free_atom && FIRST_NUMBERED_LABEL(label);
    const int32_t deg = at.Vek(a), kind = at.Mag(a);
    // Only angles held in radians are turned back into degrees.
    if (!free_atom && deg >= 1 && p.Rigid_Angles_In_Radians(phase)) angles_to_degrees(a, first);
    const std::string degrees = degree_fields(deg, kind);
    if (first) {
      std::vector<float> origin = atom_slots(a, 12, 16, false);
      for (size_t i = 0; i < 5; ++i) origin[i] *= f[i];
      const std::string line1 = degrees.empty() ? "8F9.5" : "6F9.5,2F9.3";
      const std::string line3 = degrees.empty() ? "8F9.5" : kind == 1 ? "6F9.5,2F9.3" : degrees + ",3F9.5,2F9.3";
      pcr_writer::write(unit, "(A,1X,A,2X," + line1 + ",I3,2X,A,/,13X,8F9.2,/,4X," + line3 + ",2I6,/,4X,7F9.2)", label,
                        species, atom_slots(a, 1, 8, false), at.Spc(a), comment, atom_slots(a, 1, 8, true), atom_slots(a, 9, 11, false),
                        origin, deg, kind, atom_slots(a, 9, 15, true));
    } else if (!free_atom) {
      std::vector<int32_t> connectivity;
      for (int32_t s = 6; s <= 8; ++s) connectivity.push_back(static_cast<int32_t>(std::lround(at.ATOM_PAR(a, s))));
      pcr_writer::write(unit, "(A,1X,A,2X,5F9.5,8X,3I4,7X,I3,2X,A,/,13X,5F9.2,/,4X," +
                          (degrees.empty() ? std::string("3F9.5") : degrees) + ",/,4X,3F9.2)",
                label, species, atom_slots(a, 1, 5, false), connectivity, at.Spc(a), comment, atom_slots(a, 1, 5, true),
                atom_slots(a, 9, 11, false), atom_slots(a, 9, 11, true));
    } else {
      std::vector<float> values = atom_slots(a, 1, 5, false);
      for (size_t i = 0; i < 5; ++i) values[i] *= f[i];
      const int32_t nt = at.N_t(a);
      pcr_writer::write(unit, "(A,1X,A,2X,5F9.5,20X,4I3,2X,A,/,13X,5F9.2)", label, species, values, nt, 0, 0, at.Spc(a),
                        comment, atom_slots(a, 1, 5, true));
      if (nt == 2) pcr_writer::write(unit, "(4X,6F9.5,/,4X,6F9.2)", atom_slots(a, 13, 18, false), atom_slots(a, 13, 18, true));
      // The reader takes the form-factor lines for N_t 4 and 5 of either sign.
      if (nt == 4 || nt == 5 || nt == -4 || nt == -5) Write_Pcr_Form_Factor_Lines(unit, a, nt);
    }
  }
  // The angles are held in degrees from here on.
  p.Rigid_Angles_In_Radians(phase) = false;
}

}  // namespace brovenix
