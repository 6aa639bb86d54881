// The atom lines of crystal-structure and profile-matching phases as the
// control-file writer writes them: each atom's values with its comment and
// its codes, the betas, form-factor parameters and form-factor objects.
#include <algorithm>
#include <cmath>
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

// Lays out the atom-related lines of the control file, with each group of stored values followed
// by the refinement codes that belong to it. The phase writers turn a phase and a position in it
// into an index in the shared atom arrays through Atom_Offset, then let the atom's N_t decide
// which extra lines follow. Form-factor objects and orbital records are not looked up by atom: two
// running counters in CONTROL_FILE_WRITER hand them out in writing order. Phases and atoms must
// therefore be written in the order in which those records are stored.
ATOM_ARRAYS_Type& A() { return ATOM_ARRAYS; }

// Slots 19 to 25 and then 26 to 32 go out as two pairs of lines, seven values above their seven
// codes.
void form_factor_lines(int32_t unit, int32_t atom) {
  line(unit, "! Form-factor refinable parameters");
  for (int32_t first : {19, 26})
    pcr_writer::write(unit, "(7F10.4,/,7F10.2)", atom_slots(atom, first, first + 6, false), atom_slots(atom, first, first + 6, true));
}

// The form-factor object of the next "SASH" atom.
void form_factor_object_lines(int32_t unit) {
  // The counter moves on before the range test, so an atom beyond the table still takes a number.
  // Both the nuclear and the magnetic atom writers draw on it, so an extra or skipped call would
  // give later atoms another atom's record.
  const int32_t n = ++CONTROL_FILE_WRITER.FORM_FACTOR_OBJECT_COUNT;
  if (n < 1 || n > 50) return;  // no record stored beyond the table
  const HARMONIC_SET_Record& h = A().HARMONIC_SET(n);
  // The second index runs fastest, so the nine numbers come out as (1,1), (1,2), (1,3), (2,1) and
  // so on.
  std::vector<float> frame;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) frame.push_back(h.Frame(i, j));
  pcr_writer::write(unit, "(A,I3,9F8.4)", rt::fit(h.Kind, 4), h.N_Terms, frame);
  // The clamp keeps the loops below within twelve terms, and a negative count gives no indices.
  const int32_t terms = std::clamp(h.N_Terms, 0, 12);
  std::vector<int32_t> indices;
  // The kind is compared after being fitted to four characters, which is why "klj " carries a
  // trailing blank. A "ylmp" term has three indices and a "klj " term two; another kind gets the
  // head line alone.
  if (rt::fit(h.Kind, 4) == "ylmp") {
    for (int32_t t = 1; t <= terms; ++t)
      for (int32_t c = 1; c <= 3; ++c) indices.push_back(h.Terms(c, t));
    pcr_writer::write(unit, "(12(1X,3I3))", indices);
  } else if (rt::fit(h.Kind, 4) == "klj ") {
    for (int32_t t = 1; t <= terms; ++t)
      for (int32_t c = 1; c <= 2; ++c) indices.push_back(h.Terms(c, t));
    pcr_writer::write(unit, "(11(2X,2I3))", indices);
  }
}

}  // namespace

// Gives one multiplier for each of the atom slots 1 to 5, of which at most one differs from 1.
// With a layer axis of 3 and a third cell length of 20, a stored z of 0.25 is written as 5.0. An
// axis outside 1 to 3 leaves all five values as stored.
std::array<float, 5> Layer_Factors(int32_t phase) {
  std::array<float, 5> factor{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const int32_t axis = P().LAYER_AXIS(phase);
  if (axis >= 1 && axis <= 3) factor[static_cast<size_t>(axis - 1)] = P().PHASE_CELL(phase).Lengths(axis);
  return factor;
}

// Atoms of all phases lie one after another, so a phase starts after the sum of the earlier
// counts. With 4 and 6 atoms in phases 1 and 2, phase 3 has offset 10 and its first atom is number
// 11; phase 1 has offset 0.
int32_t Atom_Offset(int32_t phase) {
  int32_t offset = 0;
  for (int32_t q = 1; q < phase; ++q) offset += P().Nat(q);
  return offset;
}

void WRITE_ATOM_LINES(int32_t unit, int32_t phase) {
  ATOM_ARRAYS_Type& at = A();
  const std::array<float, 5> f = Layer_Factors(phase);
  line(unit, std::string("!Atom   Typ       X        Y        Z     Biso") + "       Occ     In Fin N_t Spc /Codes");
  // This heading depends on the phase's setting, while the beta lines themselves depend on each
  // atom's N_t.
  if (P().PHASE_ANISO_LEVEL(phase) != 0)
    line(unit, std::string("!    beta11   beta22   beta33   beta12") + "   beta13   beta23  /Codes");
  const int32_t offset = Atom_Offset(phase);
  for (int32_t n = 1; n <= P().Nat(phase); ++n) {
    const int32_t a = offset + n;
    // Indices grow with n, so once one passes the end of the arrays the rest of the phase would
    // too.
    if (a > Max_Atoms) break;
    // The layer factors apply to the values only; the codes go out as stored. The 13X of the
    // second record equals the width of label, blank, type and gap (6+1+4+2), which puts each code
    // under its value.
    pcr_writer::write(unit, "(A,1X,A,2X,4F9.5,F10.5,3I4,I5,2X,A,/,13X,4F9.2,F10.2)", rt::fit(at.ATOM_LABEL(a), 6),
                      rt::fit(at.Typ(a), 4), at.ATOM_PAR(a, 1) * f[0], at.ATOM_PAR(a, 2) * f[1], at.ATOM_PAR(a, 3) * f[2],
                      at.ATOM_PAR(a, 4) * f[3], at.ATOM_PAR(a, 5) * f[4], at.In(a), at.Fin(a), at.N_t(a), at.Spc(a),
                      rt::trim(at.ATOM_INFO_TEXT(a)), atom_slots(a, 1, 5, true));
    const int32_t nt = at.N_t(a);
    // N_t 3 carries betas too: the reader takes them, so the file reads back.
    if (nt == 2 || nt == 3)
      pcr_writer::write(unit, "(4X,5F9.5,F10.5,/,4X,5F9.2,F10.2)", atom_slots(a, 13, 18, false), atom_slots(a, 13, 18, true));
    // The reader takes the form-factor lines for N_t 4 and 5 of either sign.
    if (nt == 4 || nt == 5 || nt == -4 || nt == -5) Write_Pcr_Form_Factor_Lines(unit, a, nt);
  }
}

// The order is fixed: form-factor slots, then the object of a "SASH" atom, then the betas. Only
// N_t 5 adds betas; 4, -4 and -5 end before them.
void Write_Pcr_Form_Factor_Lines(int32_t unit, int32_t a, int32_t nt) {
  form_factor_lines(unit, a);
  if (A().Typ(a) == "SASH") form_factor_object_lines(unit);
  if (nt == 5)
    pcr_writer::write(unit, "(4X,5F9.5,F10.5,A,/,4X,5F9.2,F10.2)", atom_slots(a, 13, 18, false), " <- Betas 11,22,33,12,13,21",
                      atom_slots(a, 13, 18, true));
}

}  // namespace brovenix

namespace brovenix {

// Nothing is written for a phase without atoms or with Jdi other than 2 or -2.
void Write_Pcr_Cell_Transformation(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Nat(phase) == 0 || (p.Jdi(phase) != 2 && p.Jdi(phase) != -2)) return;
  line(unit, "! Multiple Cell Transformation (origin in old cell)");
  // The sign of Jdi changes only this heading; the matrix below is printed the same way for both
  // conventions.
  line(unit, p.Jdi(phase) == -2 ? "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  "
                                : "! IT convention : (a',b',c') = (a, b, c) . M ");
  // Each line holds the three matrix elements with first index j, followed by component j of the
  // origin.
  for (int32_t j = 1; j <= 3; ++j)
    pcr_writer::write(unit, "(3F6.1,F9.4)", p.CELL_TRANSFORM(j, 1, phase), p.CELL_TRANSFORM(j, 2, phase),
                      p.CELL_TRANSFORM(j, 3, phase), p.CELL_ORIGIN(j, phase));
}

}  // namespace brovenix

namespace brovenix {

// The sign of Jbt has no influence here: 1 and -1 both give true, while 0 and the magnitudes 2, 4,
// 6, 7 and 10 give false.
bool Inline_Magnetic_Atoms(int32_t phase) {
  const int32_t jbt = P().Jbt(phase);
  const int32_t kind = std::abs(jbt);
  return !(jbt == 0 || kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 10);
}

// Writes four records for each atom whatever its N_t. Jbt, Isy and Hel select only the two heading
// lines, which name the same slots differently; the number layout does not change.
void Write_Pcr_Magnetic_Atom_Lines(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  ATOM_ARRAYS_Type& at = A();
  const int32_t jbt = p.Jbt(phase);
  const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
  if (jbt == 1 && p.Isy(phase) != -2) {
    line(unit, head + "   Biso    Occ      Rx      Ry      Rz");
    line(unit, std::string("!     Ix     Iy     Iz    beta11  beta22  ") + "beta33    MagPh");
  } else if (jbt == 1) {
    line(unit, head + "   Biso    Occ      C1      C2      C3");
    line(unit, "!     C4     C5     C6      C7      C8      C9      MagPh");
  } else if (jbt == -1 && p.Hel(phase) != 2) {
    line(unit, head + "   Biso    Occ      Rm      Rphi  Rtheta");
    line(unit, "!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh");
  } else if (jbt == -1) {
    line(unit, head + "   Biso    Occ      Mr       Mi     Chi");
    line(unit, "!   Phi    Theta  unused  beta11  beta22  beta33    MagPh");
  } else {
    line(unit, head + "   Biso    Occ      Mom     Phic   Phase");
    line(unit, "!   Phi & Theta  of Cone-axis + unused params");
  }
  const std::array<float, 5> f = Layer_Factors(phase);
  const int32_t offset = Atom_Offset(phase);
  for (int32_t n = 1; n <= p.Nat(phase); ++n) {
    const int32_t a = offset + n;
    if (a > Max_Atoms) break;
    std::vector<float> first;
    // Only slots 1 to 5 have a layer factor; the three moment parameters in slots 6 to 8 are added
    // unscaled to complete the eight values of the first record.
    for (int32_t s = 1; s <= 5; ++s) first.push_back(at.ATOM_PAR(a, s) * f[static_cast<size_t>(s - 1)]);
    for (int32_t s = 6; s <= 8; ++s) first.push_back(at.ATOM_PAR(a, s));
    std::vector<float> third, third_codes;
    // Slot 12 is taken last because the headings place MagPh after the three betas. Values and
    // codes are gathered in the same loop so that both follow this order.
    for (int32_t s : {9, 10, 11, 13, 14, 15, 12}) {
      third.push_back(at.ATOM_PAR(a, s));
      third_codes.push_back(at.ATOM_CODE(a, s));
    }
    // The records alternate: eight values, their codes, seven values, their codes. The 18X matches
    // the columns taken by label, type, Mag and Vek (6+1+4+3+1+2+1).
    pcr_writer::write(unit, "(A,1X,A,I3,1X,I2,1X,4F8.5,F9.5,3F8.3,2X,A,/,18X,4F8.2,F9.2,3F8.2,/,2X,6F8.3,F9.5,/,2X,6F8.2,F9.2)",
                      rt::fit(at.ATOM_LABEL(a), 6), rt::fit(at.Typ(a), 4), at.Mag(a), at.Vek(a), first,
                      rt::trim(at.ATOM_INFO_TEXT(a)), atom_slots(a, 1, 8, true), third, third_codes);
  }
}

}  // namespace brovenix

namespace brovenix {

namespace {

// k slots from first with a tag, then their codes (7F10.5,A / 7F10.2 and the like).
void slot_pair(int32_t unit, int32_t atom, int32_t first, int32_t k, const char* tag = "") {
  // The count is built into the format and also fixes the last slot. With first 47 and k 4 the
  // format is "(4F10.5,A,/,4F10.2)" and the slots are 47 to 50.
  const std::string n = std::to_string(k);
  pcr_writer::write(unit, "(" + n + "F10.5,A,/," + n + "F10.2)", atom_slots(atom, first, first + k - 1, false), tag,
                    atom_slots(atom, first, first + k - 1, true));
}

// The scattering-description lines of a multipole or orbital species, with
// the exponents and the local frame of its record.
void orbital_lines(int32_t unit, int32_t a, const std::string& species) {
  struct Block {
    const char* head;  // nullptr: no comment line
    int32_t first, k;
    const char* tag;
  };
  // Each species has its own table of consecutive slot ranges starting at 19. "MULT" covers 19 to
  // 50 in blocks of 7, 7, 7, 7 and 4, whereas "QUAD" stops at 29 (7 and 4). A block's k must agree
  // with the names in its heading.
  std::vector<Block> blocks;
  const char* exponents = "! Exponent(n) & Radial Model :";
  int32_t integers = 2;
  if (species == "MULT") {
    blocks = {{"!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ", 19, 7, " <-Multipole"},
              {"!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ", 26, 7, ""},
              {"!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ", 33, 7, ""},
              {"!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", 40, 7, ""},
              {"!   A(42+)    A(43+)    A(44+)    Zed(4)", 47, 4, ""}};
    exponents = "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):";
    integers = 6;
  } else if (species == "DIPO") {
    blocks = {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", 19, 7, " <- p-orbital"},
              {nullptr, 26, 7, ""}};
  } else if (species == "QUAD") {
    blocks = {{"!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)", 19, 7, " <- d-orbital"},
              {"! Phi(21-)    A(20+)  Phi(20+)      Zeff", 26, 4, ""}};
  } else if (species == "HXAP") {
    blocks = {{"!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)", 19, 7, " <- f-orbital"},
              {"! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", 26, 7, ""},
              {"!     Zeff", 33, 1, ""}};
  } else {  // DISP
    blocks = {{"!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", 19, 7, " <- sp-hybrid orbital"},
              {"! Phi(00+)   Zeff(p)   Zeff(s)", 26, 3, ""}};
    exponents = "! Exponents(np, ns) & Radial Model :";
    integers = 3;
  }
  // Taken once for each orbital atom, before anything is written. An atom past the table still
  // gets its slot lines and loses only the exponents and the frame.
  const int32_t n = ++CONTROL_FILE_WRITER.MULTIPOLE_RECORD_COUNT;
  for (const Block& b : blocks) {
    if (b.head) line(unit, b.head);
    slot_pair(unit, a, b.first, b.k, b.tag);
  }
  if (n < 1 || n > 50) return;  // no record stored beyond the table
  const Orbital_Record& o = A().ORBITAL_RECORD(n);
  line(unit, exponents);
  std::vector<int32_t> k;
  // The species decides how many integers of the record are written: six for "MULT", three for
  // "DISP", two for the others.
  for (int32_t i = 1; i <= integers; ++i) k.push_back(o.Integers(i));
  pcr_writer::write(unit, "(" + std::to_string(integers) + "I3)", k);
  // The local frame has two forms: a text line naming atoms, or four reals giving an angle and an
  // axis. The flag picks one, and the heading changes with it.
  if (o.Text_Flag != 0) {
    line(unit, "! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    line(unit, rt::trim(o.Text));
  } else {
    line(unit, "! Angle and axis of rotation matrix to local orthogonal frame");
    pcr_writer::write(unit, "(F8.4,2X,3F8.4)", o.Reals(1), o.Reals(2), o.Reals(3), o.Reals(4));
  }
}

}  // namespace

// Unlike Write_Pcr_Magnetic_Atom_Lines, this layout varies by atom: N_t decides whether moments,
// betas or form factors follow the position lines.
void WRITE_MAGNETIC_ATOM_LINES(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  ATOM_ARRAYS_Type& at = A();
  const int32_t jbt = p.Jbt(phase), offset = Atom_Offset(phase), nat = p.Nat(phase);
  line(unit, std::string("!Atom   Typ    Mag Vek      X         Y    ") +
                 "     Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  // The heading is chosen once for the whole phase. A negative Jbt other than -6 selects the
  // spherical names, and so does a single atom whose slot 12 lies within 0.001 of 2, for instance
  // 2.0004.
  bool spherical = jbt < 0 && jbt != -6;
  for (int32_t n = 1; n <= nat && offset + n <= Max_Atoms; ++n)
    spherical = spherical || std::fabs(at.ATOM_PAR(offset + n, 12) - 2.0f) < 0.001f;
  if (spherical && p.Hel(phase) == 2)
    line(unit, std::string("!       Mr       Mi        Chi        Phi   ") + "   Theta   unused      MagPh  / Line below:Codes");
  else if (spherical)
    line(unit, std::string("!       Rm      Rphi   Rtheta        Im   ") + "    Rphi     Rtheta      MagPh  / Line below:Codes");
  else if (p.Isy(phase) == -2)
    line(unit, std::string("!       C1       C2        C3        C4   ") + "     C5        C6      MagPh  / Line below:Codes");
  else
    line(unit, std::string("!       Rx       Ry        Rz        Ix   ") + "     Iy        Iz      MagPh  / Line below:Codes");
  line(unit, std::string("!      beta11   beta22   beta33   beta12") + "   beta13   beta23  / Line below:Codes");
  for (int32_t n = 1; n <= nat; ++n) {
    const int32_t a = offset + n;
    if (a > Max_Atoms) break;
    const std::string species = rt::fit(at.Typ(a), 4);
    pcr_writer::write(unit, "(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A,/,22X,5F10.2)", rt::fit(at.ATOM_LABEL(a), 6), species,
                      at.Mag(a), at.Vek(a), atom_slots(a, 1, 5, false), at.N_t(a), at.Spc(a), rt::trim(at.ATOM_INFO_TEXT(a)),
                      atom_slots(a, 1, 5, true));
    const int32_t nt = at.N_t(a);
    // Negative N_t as the reader takes them: moments for -3, form factors for -5.
    if (nt == 1 || nt == 3 || nt == -3)
      pcr_writer::write(unit, "(2X,7F10.5,A,/,2X,7F10.2)", atom_slots(a, 6, 12, false), " <-MagPar", atom_slots(a, 6, 12, true));
    if (nt == 2 || nt == 3) pcr_writer::write(unit, "(2X,6F10.5,A,/,2X,6F10.2)", atom_slots(a, 13, 18, false), " <-Betas",
                                              atom_slots(a, 13, 18, true));
    // Other values of N_t have no scattering lines, and here that includes -4.
    if (nt != 4 && nt != 5 && nt != -5) continue;
    bool orbital = false;
    for (const char* k : {"MULT", "DIPO", "QUAD", "HXAP", "DISP"}) orbital = orbital || species == k;
    // Orbital species use a record from the orbital table and slot ranges of their own. Other
    // species get the fixed slots 19 to 32, plus a form-factor object for "SASH".
    if (orbital) {
      orbital_lines(unit, a, species);
    } else {
      slot_pair(unit, a, 19, 7, " <-FormFactor");
      slot_pair(unit, a, 26, 7);
      if (species == "SASH") form_factor_object_lines(unit);
    }
    // The betas come after all scattering lines, from the same slots 13 to 18 that N_t 2 and 3
    // use; -5 has none.
    if (nt == 5) {
      line(unit, "! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
      pcr_writer::write(unit, "(6F10.5,A,/,6F10.2)", atom_slots(a, 13, 18, false), " <-Betas", atom_slots(a, 13, 18, true));
    }
  }
}

}  // namespace brovenix
