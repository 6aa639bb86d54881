// The symmetry-mode blocks of a mode phase (Jbt 6 and -6) and the atom lines
// of superspace phases (Jbt 7 and -7) as the control-file writer writes them,
// in the layouts the reader takes back.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

// Writes the symmetry-mode sections and the superspace atom lines from the shared phase and atom
// tables. WRITE_SYMMETRY_MODES prints each tag with its count and then the records, first the
// vectors and functions, then the amplitudes. The amplitudes of all three kinds share one run of
// phase slots, ordinary first, then magnetic, then occupational, so mode_line needs only a running
// index. switch_code packs the flags of the single modes into the field after the A_MODES count.
// Write_Pcr_Superspace_Atom_Lines works apart from these, on atom slots, and puts a line of codes
// under each line of values.
constexpr int32_t Switch_Entries = 830;
// Amplitude k lies in slot 97 + k, so this is the highest k that still fits the phase slots.
constexpr int32_t Max_Amplitudes = Max_Phase_Slots - 97;

// Writes at most count records of the phase. A table that is not allocated, or has no column for
// this phase, gives no lines, and a count above the first dimension is cut to it, so no element
// outside the array is read.
void vector_lines(int32_t unit, const rt::Array<Vector_Mode_Record, 2>& table, int32_t count, int32_t phase) {
  if (!table.allocated() || phase > table.ubound(2)) return;
  for (int32_t i = 1; i <= std::min(count, static_cast<int32_t>(table.ubound(1))); ++i) {
    const Vector_Mode_Record& r = table(i, phase);
    pcr_writer::write(unit, "(I4,2X,A,2X,A,2X,3F10.6,F12.6)", r.Nm, rt::fit(r.Atm, 6), rt::fit(r.Irrep, 12), r.Vector(1),
                      r.Vector(2), r.Vector(3), r.Coeff);
  }
}

// Amplitude k of the phase: its name, value and code.
void mode_line(int32_t unit, int32_t phase, int32_t k, const char* format) {
  // The callers add counts to form k without checking the result, so the range is checked here and
  // an index outside it writes no line. Values and codes come from pattern 1, since the amplitudes
  // belong to the phase as a whole.
  if (k < 1 || k > Max_Amplitudes) return;
  pcr_writer::write(unit, format, "      " + rt::fit(P().PAR_NAMES(97 + k, phase), 14), PP().PHASE_PAR(phase, 97 + k, 1),
                    PP().PHASE_CODE(phase, 97 + k, 1));
}

// The single-mode switches after the amplitude count, in a form that the
// reader decodes back to the same switches.
std::string switch_code(int32_t phase, int32_t n) {
  const auto flag = [phase](int32_t j) { return P().Single_Mode_Switch(j, phase); };
  const int32_t last = std::min(n, Switch_Entries);
  const int32_t first = flag(1);
  // A first flag of 2 or -2 is written alone and stands for the whole set, so this test has to
  // come before the flags are counted.
  if (first == 2 || first == -2) return rt::write_string("(I2)", first);
  // Flags other than 1 and 0, such as -1, enter neither count. A sum below last therefore shows
  // that special flags are present.
  int32_t ones = 0, zeros = 0;
  for (int32_t j = 1; j <= last; ++j) {
    ones += flag(j) == 1 ? 1 : 0;
    zeros += flag(j) == 0 ? 1 : 0;
  }
  std::vector<int32_t> flags;
  for (int32_t j = 1; j <= last; ++j) flags.push_back(flag(j));
  // All on is written as the count and all off as minus the count: 5 or -5 for five amplitudes.
  // With no amplitudes this first test already holds and 0 is written.
  if (ones == last) return rt::write_string("(I5)", n);
  if (zeros == last) return rt::write_string("(I5)", -n);
  if (ones + zeros == last) return rt::write_string("(400I2)", flags);
  // The reader takes -3 for all -1, except with three amplitudes, where -3
  // is minus the count (all 0): there the flags themselves are written.
  if (ones + zeros == 0 && n != 3) return rt::write_string("(I2)", -3);
  // Flags read as written when the first lies within +-2 and all fit the
  // 100 values the reader takes.
  if (last <= 100 && first >= -2 && first <= 2) return rt::write_string("(100I5)", flags);
  // Otherwise the list: the number of amplitudes switched on, then j for each
  // one on and -j for each one off.
  std::vector<int32_t> list{ones};
  // Flags below zero add no entry. As an illustration, the flags 1, 0, -1 would give the list 1,
  // 1, -2: one mode on, then mode 1 on and mode 2 off.
  for (int32_t j = 1; j <= last; ++j)
    if (flag(j) >= 0) list.push_back(flag(j) == 0 ? -j : flag(j) == 1 ? j : 0);
  return rt::write_string("(100I5)", list);
}

}  // namespace

// The V_MODES and A_MODES lines are written even for a count of zero. The magnetic sections depend
// on Jbt being -6, and the occupational ones on their own counts being above zero.
void WRITE_SYMMETRY_MODES(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  const bool magnetic = p.Jbt(phase) == -6;
  line(unit, "! Polarisation Vectors of Symmetry Modes for each atom ");
  pcr_writer::write(unit, "(A,I4)", "V_MODES ", p.N_vector_modes(phase));
  line(unit, "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
  vector_lines(unit, p.VECTOR_MODES, p.N_vector_modes(phase), phase);
  if (magnetic) {
    line(unit, "! Basis Vectors of Magnetic Symmetry Modes for each atom ");
    pcr_writer::write(unit, "(A,I4)", "M_MODES ", p.N_mag_vector_modes(phase));
    line(unit, "! Nm  Atm     Irrep               Mx        My        Mz         Coeff");
    vector_lines(unit, p.MAG_VECTOR_MODES, p.N_mag_vector_modes(phase), phase);
  }
  const int32_t scalars = p.N_scalar_modes(phase);
  if (scalars > 0) {
    line(unit, "! Basis functions of Occupational Symmetry Modes for each atom ");
    pcr_writer::write(unit, "(A,I4)", "O_MODES ", scalars);
    line(unit, "! No  Atm     Irrep          Occ_funct");
    const auto& table = p.SCALAR_MODES;
    // The same bounds as in vector_lines, repeated because these records are of another type.
    if (table.allocated() && phase <= table.ubound(2))
      for (int32_t i = 1; i <= std::min(scalars, static_cast<int32_t>(table.ubound(1))); ++i) {
        const Scalar_Mode_Record& r = table(i, phase);
        pcr_writer::write(unit, "(I4,2X,A,2X,A,2X,F10.6)", r.Nm, rt::fit(r.Atm, 6), rt::fit(r.Irrep, 12), r.Occ_funct);
      }
  }
  const int32_t na = p.N_amplitudes(phase), nm = p.N_mag_amplitudes(phase), no = p.N_occ_amplitudes(phase);
  line(unit, "! Amplitudes of Symmetry Modes  ");
  pcr_writer::write(unit, "(A,I4,4X,A)", "A_MODES ", na, switch_code(phase, na));
  if (p.Max_Amplitude_Given(phase)) pcr_writer::write(unit, "(A,F9.4)", "Max_Amplitude ", p.Max_Amplitude(phase));
  for (int32_t j = 1; j <= na; ++j) mode_line(unit, phase, j, "(A,2F14.6)");
  // Occupational amplitudes follow both other kinds, and the magnetic count is included even when
  // the phase is not magnetic. Negative counts are taken as 0. With na 4 and nm 3 the first
  // occupational amplitude has index 8, slot 105.
  const int32_t before_occ = std::max(na, 0) + std::max(nm, 0);
  if (magnetic) {
    line(unit, "! Amplitudes of Magnetic Symmetry Modes  ");
    pcr_writer::write(unit, "(A,I4)", "MA_MODES ", nm);
    if (p.Max_Mag_Amplitude_Given(phase))
      pcr_writer::write(unit, "(A,F9.4)", "Max_Amplitude ", p.Max_Mag_Amplitude(phase));
    for (int32_t j = 1; j <= nm; ++j) mode_line(unit, phase, std::max(na, 0) + j, "(A,2F18.6)");
  }
  if (no > 0) {
    line(unit, "! Amplitudes of Occupational Symmetry Modes ");
    pcr_writer::write(unit, "(A,I4)", "OA_MODES ", no);
    line(unit, "! No  Atm     Irrep               Occ_funct       ");
    for (int32_t j = 1; j <= no; ++j) mode_line(unit, phase, before_occ + j, "(A,2F14.6)");
  }
}

// Headings for all line kinds are written once, before the atoms. Each atom then gives its main
// line and codes, followed by the groups its N_t asks for. Adding offset turns the atom's number
// within the phase into its index in the shared atom arrays.
void Write_Pcr_Superspace_Atom_Lines(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  ATOM_ARRAYS_Type& at = ATOM_ARRAYS;
  const int32_t offset = Atom_Offset(phase), nat = p.Nat(phase);
  // k slots from first, or their codes.
  auto slots = [](int32_t a, int32_t first, int32_t k, bool codes) { return atom_slots(a, first, first + k - 1, codes); };
  line(unit, "!Atom   Typ  Max_Qcoeff         X          Y           Z         Biso         Occ   N_type Spc / Line "
             "below:Codes");
  line(unit, p.Jbt(phase) == -7 ? "!                      Rcos      Phicos    Thetacos        Rsin      Phisin    "
                                  "Thetasin       / Line below:Codes"
                                : "!                     Mcosx       Mcosy       Mcosz       Msinx       Msiny       "
                                  "Msinz        / Line below:Codes");
  // One atom with a negative Mag is enough to call for the displacement heading. The scan has the
  // same limits as the writing loop, so it looks at the same atoms.
  bool displacements = false;
  for (int32_t n = 1; n <= nat && offset + n <= Max_Atoms; ++n) displacements = displacements || at.Mag(offset + n) < 0;
  if (displacements)
    line(unit, "!                     Ucosx       Ucosy       Ucosz       Usinx       Usiny       Usinz       / Line "
               "below:Codes");
  line(unit, "!                   beta11      beta22      beta33      beta12      beta13     beta23          / Line "
             "below:Codes");
  for (int32_t n = 1; n <= nat; ++n) {
    const int32_t a = offset + n;
    if (a > Max_Atoms) break;
    pcr_writer::write(unit, "(A,1X,A,3X,I4,5X,5F12.5,2I5,2X,A)", rt::fit(at.ATOM_LABEL(a), 6), rt::fit(at.Typ(a), 4), at.Mag(a),
                      slots(a, 1, 5, false), at.N_t(a), at.Spc(a), rt::trim(at.ATOM_INFO_TEXT(a)));
    pcr_writer::write(unit, "(23X,5F12.5)", slots(a, 1, 5, true));
    const int32_t nt = at.N_t(a);
    // The reader keeps at most six harmonics (three with displacements).
    const int32_t harmonics = std::min(std::abs(at.Mag(a)), 6);
    // N_t -3 as well: the reader takes its moment lines.
    if (nt == 1 || nt == 3 || nt == -3) {
      pcr_writer::write(unit, "(A,3F12.5,A)", "  MagM0-Moment:", slots(a, 6, 3, false), "   <- Homogeneous magnetic moment");
      pcr_writer::write(unit, "(15X,3F12.5)", slots(a, 6, 3, true));
      // Each harmonic takes six slots, three cosine and three sine terms: harmonic 1 has slots 21
      // to 26 and harmonic 2 has 27 to 32.
      for (int32_t h = 1; h <= harmonics; ++h) {
        pcr_writer::write(unit, "(A,I1,A,6F12.5,A)", "   Mcos-Msin-", h, ":", slots(a, 21 + 6 * (h - 1), 6, false),
                          "   <-Amplitudes of Modulated moments");
        pcr_writer::write(unit, "(15X,6F12.5)", slots(a, 21 + 6 * (h - 1), 6, true));
      }
      // A negative Mag marks an atom that has displacement waves besides its moment waves. Their
      // sets begin at slots 41, 47 and 53.
      if (at.Mag(a) < 0)
        for (int32_t h = 1; h <= std::min(harmonics, 3); ++h) {
          pcr_writer::write(unit, "(A,I1,A,6F12.5,A)", "   Dcos-Dsin-", h, ":", slots(a, 41 + 6 * (h - 1), 6, false),
                            "   <-Amplitudes of Modulated displacements");
          pcr_writer::write(unit, "(15X,6F12.5)", slots(a, 41 + 6 * (h - 1), 6, true));
        }
    }
    // N_t 3 passes this test and the one above, so such an atom gets both moment and beta lines,
    // while -3 gets moment lines only.
    if (nt == 2 || nt == 3) {
      pcr_writer::write(unit, "(A,6F12.5,A)", "   Beta_0(i,j):", slots(a, 13, 6, false), "   <-Betas");
      pcr_writer::write(unit, "(15X,6F12.5)", slots(a, 13, 6, true));
    }
  }
}

}  // namespace brovenix
