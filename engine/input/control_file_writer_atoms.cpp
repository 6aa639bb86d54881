// The atom lines of crystal-structure and profile-matching phases as the
// control-file writer writes them: each atom's values with its comment and
// its codes, the betas, form-factor parameters and form-factor objects.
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

ATOM_ARRAYS_Type& A() { return ATOM_ARRAYS; }

std::vector<float> atom_slots(int32_t atom, int32_t first, int32_t last, bool codes) {
  std::vector<float> out;
  for (int32_t s = first; s <= last; ++s) out.push_back(codes ? A().ATOM_CODE(atom, s) : A().ATOM_PAR(atom, s));
  return out;
}

void form_factor_lines(int32_t unit, int32_t atom) {
  line(unit, "! Form-factor refinable parameters");
  for (int32_t first : {19, 26})
    rt::write(unit, "(7F10.4,/,7F10.2)", atom_slots(atom, first, first + 6, false), atom_slots(atom, first, first + 6, true));
}

// The form-factor object of the next "SASH" atom.
void form_factor_object_lines(int32_t unit) {
  const int32_t n = ++CONTROL_FILE_WRITER.FORM_FACTOR_OBJECT_COUNT;
  if (n < 1 || n > 50) return;  // no record stored beyond the table
  const HARMONIC_SET_Record& h = A().HARMONIC_SET(n);
  std::vector<float> frame;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) frame.push_back(h.Frame(i, j));
  rt::write(unit, "(A,I3,9F8.4)", rt::fit(h.Kind, 4), h.N_Terms, frame);
  const int32_t terms = std::clamp(h.N_Terms, 0, 12);
  std::vector<int32_t> indices;
  if (rt::fit(h.Kind, 4) == "ylmp") {
    for (int32_t t = 1; t <= terms; ++t)
      for (int32_t c = 1; c <= 3; ++c) indices.push_back(h.Terms(c, t));
    rt::write(unit, "(12(1X,3I3))", indices);
  } else if (rt::fit(h.Kind, 4) == "klj ") {
    for (int32_t t = 1; t <= terms; ++t)
      for (int32_t c = 1; c <= 2; ++c) indices.push_back(h.Terms(c, t));
    rt::write(unit, "(11(2X,2I3))", indices);
  }
}

}  // namespace

std::array<float, 5> Layer_Factors(int32_t phase) {
  std::array<float, 5> factor{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  const int32_t axis = P().LAYER_AXIS(phase);
  if (axis >= 1 && axis <= 3) factor[static_cast<size_t>(axis - 1)] = P().PHASE_CELL(phase).Lengths(axis);
  return factor;
}

int32_t Atom_Offset(int32_t phase) {
  int32_t offset = 0;
  for (int32_t q = 1; q < phase; ++q) offset += P().Nat(q);
  return offset;
}

void WRITE_ATOM_LINES(int32_t unit, int32_t phase) {
  ATOM_ARRAYS_Type& at = A();
  const std::array<float, 5> f = Layer_Factors(phase);
  line(unit, std::string("!Atom   Typ       X        Y        Z     Biso") + "       Occ     In Fin N_t Spc /Codes");
  if (P().PHASE_ANISO_LEVEL(phase) != 0)
    line(unit, std::string("!    beta11   beta22   beta33   beta12") + "   beta13   beta23  /Codes");
  const int32_t offset = Atom_Offset(phase);
  for (int32_t n = 1; n <= P().Nat(phase); ++n) {
    const int32_t a = offset + n;
    if (a > Max_Atoms) break;
    rt::write(unit, "(A,1X,A,2X,4F9.5,F10.5,3I4,I5,2X,A,/,13X,4F9.2,F10.2)", rt::fit(at.ATOM_LABEL(a), 6),
              rt::fit(at.Typ(a), 4), at.ATOM_PAR(a, 1) * f[0], at.ATOM_PAR(a, 2) * f[1], at.ATOM_PAR(a, 3) * f[2],
              at.ATOM_PAR(a, 4) * f[3], at.ATOM_PAR(a, 5) * f[4], at.In(a), at.Fin(a), at.N_t(a), at.Spc(a),
              rt::trim(at.ATOM_INFO_TEXT(a)), atom_slots(a, 1, 5, true));
    const int32_t nt = at.N_t(a);
    // N_t 3 carries betas too: the reader takes them, so the file reads back.
    if (nt == 2 || nt == 3)
      rt::write(unit, "(4X,5F9.5,F10.5,/,4X,5F9.2,F10.2)", atom_slots(a, 13, 18, false), atom_slots(a, 13, 18, true));
    if (nt == 4 || nt == 5) {
      form_factor_lines(unit, a);
      if (at.Typ(a) == "SASH") form_factor_object_lines(unit);
      if (nt == 5)
        rt::write(unit, "(4X,5F9.5,F10.5,A,/,4X,5F9.2,F10.2)", atom_slots(a, 13, 18, false),
                  " <- Betas 11,22,33,12,13,21", atom_slots(a, 13, 18, true));
    }
  }
}

}  // namespace brovenix

namespace brovenix {

void Write_Pcr_Cell_Transformation(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Nat(phase) == 0 || (p.Jdi(phase) != 2 && p.Jdi(phase) != -2)) return;
  line(unit, "! Multiple Cell Transformation (origin in old cell)");
  line(unit, p.Jdi(phase) == -2 ? "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  "
                                : "! IT convention : (a',b',c') = (a, b, c) . M ");
  for (int32_t j = 1; j <= 3; ++j)
    rt::write(unit, "(3F6.1,F9.4)", p.CELL_TRANSFORM(j, 1, phase), p.CELL_TRANSFORM(j, 2, phase),
              p.CELL_TRANSFORM(j, 3, phase), p.CELL_ORIGIN(j, phase));
}

}  // namespace brovenix

namespace brovenix {

bool Inline_Magnetic_Atoms(int32_t phase) {
  const int32_t jbt = P().Jbt(phase);
  const int32_t kind = std::abs(jbt);
  return !(jbt == 0 || kind == 2 || kind == 4 || kind == 6 || kind == 7 || kind == 10);
}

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
    for (int32_t s = 1; s <= 5; ++s) first.push_back(at.ATOM_PAR(a, s) * f[static_cast<size_t>(s - 1)]);
    for (int32_t s = 6; s <= 8; ++s) first.push_back(at.ATOM_PAR(a, s));
    std::vector<float> third, third_codes;
    for (int32_t s : {9, 10, 11, 13, 14, 15, 12}) {
      third.push_back(at.ATOM_PAR(a, s));
      third_codes.push_back(at.ATOM_CODE(a, s));
    }
    rt::write(unit, "(A,1X,A,I3,1X,I2,1X,4F8.5,F9.5,3F8.3,2X,A,/,18X,4F8.2,F9.2,3F8.2,/,2X,6F8.3,F9.5,/,2X,6F8.2,F9.2)",
              rt::fit(at.ATOM_LABEL(a), 6), rt::fit(at.Typ(a), 4), at.Mag(a), at.Vek(a), first,
              rt::trim(at.ATOM_INFO_TEXT(a)), atom_slots(a, 1, 8, true), third, third_codes);
  }
}

}  // namespace brovenix
