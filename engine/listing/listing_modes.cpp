// The symmetry-mode lists of a phase refined through mode amplitudes: the
// polarisation vectors, the magnetic basis vectors (renormalised so that the
// magnetic amplitudes come out in Bohr magnetons when a reference cell is
// given), the occupational basis functions, and their amplitudes.
#include <cmath>
#include <string>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

// Lists the symmetry modes of a phase in up to three blocks: structural, magnetic and
// occupational. Write_Symmetry_Modes prints each table of vectors or functions, then warnings for
// labels that match no atom, then the amplitudes. The amplitudes of the three kinds lie one after
// another in the parameter slots of the phase, so the counts of the earlier kinds give the start
// of the next. Renormalise_Magnetic_Modes changes the stored coefficients and must run before the
// magnetic table is printed.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

const char* const Vector_Head = " NumMode    Atom_Label    Mode_label              Vx        Vy        Vz       Coeff";
const char* const Magnetic_Head = " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff";
const char* const Amplitude_Head = "   Amplitude_Name         Amplitude_value      Refinement_code     ";

// The mode applies only when its label names an atom of the phase, all six characters alike.
bool Label_In_Phase(int32_t p, const std::string& label) {
  const int32_t off = Atom_Offset_Of(p);
  // Both labels are brought to six characters before they are compared, so a difference in
  // trailing blanks doesn't matter. The comparison itself is exact, including upper and lower
  // case.
  const std::string want = rt::fit(label, 6);
  for (int32_t i = 1; i <= PH().Nat(p); ++i)
    if (rt::fit(AT().ATOM_LABEL(off + i), 6) == want) return true;
  return false;
}

void Warn_Missing_Label(const std::string& label) {
  const std::string atom = rt::fit(label, 6);
  // The same warning goes to the listing and to the message channel, so it is also seen by a user
  // who doesn't read the listing.
  rt::write(Listing_Unit, "(A)", "  The atom label " + atom + " is not in the asymmetric unit! ");
  WRITE_MESSAGE("  W A R N I N G! The atom label " + atom + " is not in the asymmetric unit! ");
}

// Every vector mode whose atom is not in the phase, after the list: it stays
// in the list, the warning says it is not applied.
void Check_Vector_Labels(int32_t p, const rt::Array<Vector_Mode_Record, 2>& modes, int32_t n, const char* heading) {
  // Runs through the whole list again instead of warning inside the table loop, which keeps the
  // table unbroken. Each mode that fails the test repeats its own row under the heading, so
  // several modes on one missing atom give several warnings.
  for (int32_t i = 1; i <= n; ++i) {
    const Vector_Mode_Record& m = modes(i, p);
    if (Label_In_Phase(p, m.Atm)) continue;
    rt::write(Listing_Unit, "(/,A)", std::string(heading));
    rt::write(Listing_Unit, "(I8,2(8X,A),2X,3F10.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12), m.Vector(1),
              m.Vector(2), m.Vector(3));
    Warn_Missing_Label(m.Atm);
  }
}

void Write_Amplitudes(int32_t p, const char* title, int32_t first, int32_t count) {
  rt::write(Listing_Unit, "(/,A)", std::string(title));
  rt::write(Listing_Unit, "(A,I4)", "       Number of independent modes: ", count);
  rt::write(Listing_Unit, "(/,A)", std::string(Amplitude_Head));
  // Amplitude m sits in slot 97 + m. With 4 structural and 3 magnetic modes the magnetic call gets
  // first = 5 and prints slots 102 to 104. The values shown are those of pattern 1. The loop ends
  // at Max_Phase_Slots so that it can't read past the slots of a phase.
  for (int32_t m = first; m < first + count; ++m) {
    const int32_t slot = 97 + m;
    if (slot > Max_Phase_Slots) break;
    rt::write(Listing_Unit, "(6X,A,3X,F14.6,10X,F10.4)", rt::fit(PH().PAR_NAMES(slot, p), 14), PP().PHASE_PAR(p, slot, 1),
              PP().PHASE_CODE(p, slot, 1));
  }
}

// Coefficients that make each magnetic basis vector of unit length in the
// reference cell; a null vector keeps its coefficient.
void Renormalise_Magnetic_Modes(int32_t p) {
  zorl::CELL_TYPE cell;
  const zorl::RealVec3 lengths{PH().Reference_Cell(1, p), PH().Reference_Cell(2, p), PH().Reference_Cell(3, p)};
  const zorl::RealVec3 angles{PH().Reference_Cell(4, p), PH().Reference_Cell(5, p), PH().Reference_Cell(6, p)};
  zorl::Cell_Metrics_Setup(lengths, angles, cell, "A");
  float n[3][3];
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      // Dividing the metric tensor by the two lengths leaves the cosines between the axes, with 1
      // on the diagonal. A zero length would divide by zero, so its entries become 0.
      const float d = lengths(i) * lengths(j);
      n[i - 1][j - 1] = d > 0.0f ? cell.GD(i, j) / d : 0.0f;
    }
  for (int32_t i = 1; i <= PH().N_mag_vector_modes(p); ++i) {
    Vector_Mode_Record& m = PH().MAG_VECTOR_MODES(i, p);
    // The components are scaled by the cell lengths first, so that q, formed with the cosines, is
    // the squared length of the vector. For lengths 5, 5, 7 with right angles and vector (1, 0,
    // 0), u is (5, 0, 0), q is 25 and Coeff becomes 0.2. The result depends on the vector and the
    // cell but not on the old Coeff, so a repeated call gives the same value.
    const float u[3] = {m.Vector(1) * lengths(1), m.Vector(2) * lengths(2), m.Vector(3) * lengths(3)};
    float q = 0.0f;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) q += u[a] * n[a][b] * u[b];
    if (q > 1.0e-5f) m.Coeff = 1.0f / std::sqrt(q);
  }
}

}  // namespace

void Write_Symmetry_Modes(int32_t p) {
  const int32_t ns = PH().N_amplitudes(p);
  // The magnetic count is forced to 0 unless Jbt is -6, because it also shifts the start of the
  // occupational amplitudes below.
  const int32_t nm = PH().Jbt(p) == -6 ? PH().N_mag_amplitudes(p) : 0;
  const int32_t nv = PH().N_vector_modes(p);
  rt::write(Listing_Unit, "(/,A)", std::string(" ==>  Polarisation Vectors of Symmetry Modes for each atom "));
  rt::write(Listing_Unit, "(A,I4)", "      Number of vector modes: ", nv);
  rt::write(Listing_Unit, "(/,A)", std::string(Vector_Head));
  for (int32_t i = 1; i <= nv; ++i) {
    const Vector_Mode_Record& m = PH().VECTOR_MODES(i, p);
    rt::write(Listing_Unit, "(I8,2(8X,A),2X,3F10.6,F12.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12), m.Vector(1),
              m.Vector(2), m.Vector(3), m.Coeff);
  }
  Check_Vector_Labels(p, PH().VECTOR_MODES, nv,
                      "  W A R N I N G! The following polarisation vector contribution not applied ");
  Write_Amplitudes(p, " ==>   Amplitudes of Symmetry Modes  ", 1, ns);

  // The older build lists only the structural modes; its magnetic
  // coefficients stay as read (no renormalisation in the reference cell).
  if (Run_Mode.BROVENIX32) return;
  if (PH().Jbt(p) == -6) {
    const bool reference = PH().Reference_Cell_Given(p);
    const int32_t nb = PH().N_mag_vector_modes(p);
    // Must come before the table, which prints the new Coeff. Each effective vector in the extra
    // columns is Coeff times component times cell length: 0.2 * 1 * 5 = 1 in the example above.
    if (reference) Renormalise_Magnetic_Modes(p);
    rt::write(Listing_Unit, "(/,A)", std::string(" ==>  Basis Vectors of Magnetic Symmetry Modes for each atom "));
    if (reference)
      rt::write(Listing_Unit, "(A)", std::string("      Coefficients have been re-calculated in order to obtain "
                                                 "Amplitudes of magnetic modes in Bohr magnetons "));
    rt::write(Listing_Unit, "(A,I4)", "      Number of magnetic vector modes: ", nb);
    if (reference)
      rt::write(Listing_Unit, "(/,A)", std::string(Magnetic_Head) + "     Effective (unitary) basis vectors");
    else
      rt::write(Listing_Unit, "(/,A)", std::string(Magnetic_Head));
    for (int32_t i = 1; i <= nb; ++i) {
      const Vector_Mode_Record& m = PH().MAG_VECTOR_MODES(i, p);
      if (reference)
        rt::write(Listing_Unit, "(I8,2(8X,A),2X,3F10.6,F12.6,3F12.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12),
                  m.Vector(1), m.Vector(2), m.Vector(3), m.Coeff, m.Coeff * m.Vector(1) * PH().Reference_Cell(1, p),
                  m.Coeff * m.Vector(2) * PH().Reference_Cell(2, p), m.Coeff * m.Vector(3) * PH().Reference_Cell(3, p));
      else
        rt::write(Listing_Unit, "(I8,2(8X,A),2X,3F10.6,F12.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12),
                  m.Vector(1), m.Vector(2), m.Vector(3), m.Coeff);
    }
    Check_Vector_Labels(p, PH().MAG_VECTOR_MODES, nb,
                        "  W A R N I N G! The following basis vector contribution not applied ");
    Write_Amplitudes(p, " ==>   Amplitudes of Magnetic Symmetry Modes  ", ns + 1, nm);
  }

  // Without the flag, or with a count of 0, the block is left out completely, headings included.
  const int32_t no = PH().Has_Occupational_Modes(p) ? PH().N_occ_amplitudes(p) : 0;
  if (no < 1) return;
  const int32_t nsc = PH().N_scalar_modes(p);
  rt::write(Listing_Unit, "(/,A)", std::string(" ==>  Basis Vectors of Occupational Symmetry Modes for each atom "));
  rt::write(Listing_Unit, "(A,I4)", "      Number of occuparion scalar modes: ", nsc);
  rt::write(Listing_Unit, "(/,A)", std::string(" NumMode    Atom_Label    Mode_label              Occ_funct"));
  for (int32_t i = 1; i <= nsc; ++i) {
    const Scalar_Mode_Record& m = PH().SCALAR_MODES(i, p);
    rt::write(Listing_Unit, "(I8,2(8X,A),2X,F12.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12), m.Occ_funct);
  }
  // Repeats the label check of Check_Vector_Labels because these records hold a single function
  // value instead of a vector.
  for (int32_t i = 1; i <= nsc; ++i) {
    const Scalar_Mode_Record& m = PH().SCALAR_MODES(i, p);
    if (Label_In_Phase(p, m.Atm)) continue;
    rt::write(Listing_Unit, "(/,A)",
              std::string("  W A R N I N G! The following basis function contribution not applied "));
    rt::write(Listing_Unit, "(I8,2(8X,A),2X,F10.6)", m.Nm, rt::fit(m.Atm, 6), rt::fit(m.Irrep, 12), m.Occ_funct);
    Warn_Missing_Label(m.Atm);
  }
  // The occupational amplitudes follow the structural and magnetic ones, hence the start at ns +
  // nm + 1.
  Write_Amplitudes(p, " ==>   Amplitudes of Occupational Modes  ", ns + nm + 1, no);
}

}  // namespace brovenix
