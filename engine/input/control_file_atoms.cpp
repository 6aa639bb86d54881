// The atom lines of a phase: the driver (numbering over all phases, choice of
// the reader by Jbt, the multiple-cell transformation and the CONN words of
// the info texts), the checks and line groups the readers share, and the
// nuclear and magnetic atom lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/control_file_lines.h"
#include "engine/input/control_file_molecule_codes.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/control_file_phase_support.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr;

namespace {

constexpr int32_t Max_Records = 50;  // SASH records, and orbital records, per problem
constexpr int32_t Max_Harmonic_Terms = 12;

ATOM_ARRAYS_Type& A() { return ATOM_ARRAYS; }

// The reader's own state for one phase.
struct Atom_Reader {
  int32_t ph = 0;
  int32_t atom = 0;  // the current global index
  bool layered = false;
};

float& value(int32_t a, int32_t slot) { return A().ATOM_PAR(a, slot); }
float& code(int32_t a, int32_t slot) { return A().ATOM_CODE(a, slot); }

void warn(std::string_view text, int32_t a, std::string_view tail) {
  WRITE_MESSAGE(std::string(text) + rt::fit(A().ATOM_LABEL(a), 6) + std::string(tail));
}

// The info text: the atom line from its first "#" on.
void take_info_text(int32_t a, const std::string& line) {
  const size_t hash = line.find('#');
  if (hash != std::string::npos) A().ATOM_INFO_TEXT(a) = rt::fit(line.substr(hash), 80);
}

// The line number of the last atom line, which the checks after its code
// lines name.
int32_t Atom_Line = 0;

// Item k (from 1) of an atom line as written, "" when the line holds fewer:
// the items are blank-separated up to the info text or a comment.
std::string Item_Word(const std::string& line, int32_t k) {
  std::string items = line.substr(0, std::min(line.find('#'), line.find('!')));
  std::replace(items.begin(), items.end(), '\t', ' ');
  std::istringstream words(items);
  std::string word;
  for (int32_t i = 1; i <= k; ++i)
    if (!(words >> word)) return "";
  return word;
}

// A line that gives some of its trailing switches but not all, and whose last
// value is written as a whole number, has most likely lost a value: the
// first switch (always a whole number) has moved into the last value and
// every switch after it one place on. The item number of that value (the
// label and the species are items 1 and 2), or 0.
// A line holding every switch is not suspect, nor is one holding its values
// alone (but see Occupancy_Taken_From_Switch).
int32_t Value_Taken_From_Switch(const std::string& line, std::string_view mask, int32_t found) {
  const int32_t last_value = static_cast<int32_t>(mask.find_last_of("fF")) + 1;
  if (found <= last_value || found >= static_cast<int32_t>(mask.size())) return 0;
  const std::string word = Item_Word(line, last_value);
  return !word.empty() && word.find_first_of(".eEdD") == std::string::npos ? last_value : 0;
}

// A line holding its values alone (every switch left out, which other
// programs do) whose occupancy is written 0 without a decimal point, as a
// switch is written, has most likely lost a value before it: every value
// after the gap moved one place left and the first switch became the
// occupancy (a line that lost B and kept one switch reads Occ 0). The item
// number of the occupancy (the fifth value), or 0 when the line is not
// suspect.
int32_t Occupancy_Taken_From_Switch(const std::string& line, std::string_view mask, int32_t found) {
  const int32_t last_value = static_cast<int32_t>(mask.find_last_of("fF")) + 1;
  if (found != last_value || found >= static_cast<int32_t>(mask.size())) return 0;
  int32_t occupancy = 0;
  for (int32_t k = 0, values = 0; k < static_cast<int32_t>(mask.size()) && occupancy == 0; ++k)
    if ((mask[static_cast<size_t>(k)] == 'f' || mask[static_cast<size_t>(k)] == 'F') && ++values == 5) occupancy = k + 1;
  if (occupancy == 0) return 0;
  const std::string word = Item_Word(line, occupancy);
  if (word.empty() || word.find_first_of(".eEdD") != std::string::npos) return 0;
  const size_t digits = word.find_first_not_of("+-");
  if (digits == std::string::npos || digits > 1 || word.find_first_not_of('0', digits) != std::string::npos) return 0;
  return occupancy;
}

// The atom line: label, species and the items given, and the info text.
template <class... Items>
bool read_atom_line(std::string_view mask, int32_t a, Items&&... items) {
  std::string label(6, ' '), species(4, ' '), line;
  if (!Read_Items_Line(mask, line)) return false;
  Atom_Line = zorl::Line_Reader_State.line_count;
  // The switches at the end of an atom line may be left out (they read as
  // 0, and other programs write the line without them), but every value must
  // be there: a line that ends before its last value has lost a field, and
  // the values after the gap would land in the wrong slots.
  const int32_t needed = static_cast<int32_t>(mask.find_last_of("fF")) + 1;
  const int32_t found = zorl::Line_Reader_State.items_found;
  if (found < needed) {
    Fail({" Error reading the atom line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) + ": " +
              std::to_string(found) + " items, but its values need " + std::to_string(needed),
          " " + rt::trim(line)});
    return false;
  }
  if (found < static_cast<int32_t>(mask.size())) {
    if (const int32_t lost = Value_Taken_From_Switch(line, mask, found); lost > 0) {
      Fail({" Error reading the atom line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
                ": a value is missing, and the switches after it moved into the values",
            " " + rt::trim(line),
            " (its number " + std::to_string(lost - 2) + ", a value, is a whole number, and the line ends before its last switch:",
            "  write every value with a decimal point, or give every switch)"});
      return false;
    }
  }
  if (const int32_t occupancy = Occupancy_Taken_From_Switch(line, mask, found); occupancy > 0) {
    Fail({" Error reading the atom line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count) +
              ": a value is missing, and a switch moved into the occupancy",
          " " + rt::trim(line),
          " (its number " + std::to_string(occupancy - 2) + ", the occupancy, is written 0 as a switch is, and the line " +
              "gives no switch:",
          "  write the occupancy with a decimal point, or give every switch)"});
    return false;
  }
  if (rt::read_ios(line, Last_Item_Format, rt::chars(label, 6), rt::chars(species, 4), items...) != 0) {
    Fail({" Error reading the atom line " + rt::write_string("(I6)", zorl::Line_Reader_State.line_count)});
    return false;
  }
  if (!Finite_Items(line, items...)) return false;
  A().ATOM_LABEL(a) = rt::fit(label, 6);
  A().Typ(a) = rt::fit(species, 4);
  take_info_text(a, line);
  return true;
}

// Whether the reader of the phase's atom lines refuses a coordinate as
// written: the crystal and magnetic and the superspace readers always, the
// others unless the phase has a layer axis (its coordinates along it are
// lengths). A symmetry-mode phase (Jbt -6) brings every coordinate into the
// cell before the test, and a profile-matching phase has no atom lines read.
bool coordinates_checked(int32_t phase) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  if (jbt == -6 || std::abs(jbt) == 3) return false;
  if (jbt == 10 || jbt == -10 || jbt == 7 || jbt == -7) return true;
  return PHASE_SETTINGS.LAYER_AXIS(phase) == 0;
}

// A value of the atom line inside its range of the table, else refused with
// the atom and its line.
bool atom_value_in_range(const Atom_Reader& r, std::string_view name, float v, std::string_view item = {},
                         int32_t line = 0) {
  const Input_Value_Range& range = Input_Value_Range_Of(name);
  if (In_Input_Range(range, v)) return true;
  Fail({Out_Of_Range_Message(range, v,
                             "of atom " + rt::trim(A().ATOM_LABEL(r.atom)) + " (line" +
                                 rt::write_string("(I6)", line > 0 ? line : Atom_Line) + ")",
                             item),
        "  " + std::string(range.reason)});
  return false;
}

bool check_coordinates(const Atom_Reader& r, std::string_view text) {
  // Lengths along a layer axis are not brought into a cell, but no more
  // hold a fraction beyond the range than coordinates do.
  if (r.layered) {
    for (int32_t s = 1; s <= 3; ++s)
      if (!atom_value_in_range(r, "Coordinate", value(r.atom, s))) return false;
    return true;
  }
  for (int32_t s = 1; s <= 3; ++s) {
    const float x = value(r.atom, s);
    if (!Coordinate_Has_Fraction(x)) {
      Fail({rt::write_string("(A,G14.6,A,A,A,I6,A)", " The fractional coordinate", x, " of atom ",
                             rt::trim(A().ATOM_LABEL(r.atom)), " (line", Atom_Line,
                             ") has no fractional part in single precision")});
      return false;
    }
    if (std::fabs(x) > 1.2f) warn(text, r.atom, " exceeds 1.2!");
  }
  return true;
}

// Mag selects one of the phase's sets of magnetic matrices (or one of its
// representations): 0 takes none, and a phase holds at most 8 sets. A number
// outside the sets the phase has would select matrices that are not there.
constexpr int32_t Max_Magnetic_Sets = 8;

bool check_magnetic_set(const Atom_Reader& r) {
  const int32_t mag = A().Mag(r.atom), sets = std::abs(PHASE_SETTINGS.MagMat(r.ph));
  const int32_t limit = sets > 0 ? std::min(sets, Max_Magnetic_Sets) : Max_Magnetic_Sets;
  if (mag >= 0 && mag <= limit) return true;
  Fail({rt::write_string("(A,I11,A,A,A,I6,A,I2)", " The set of magnetic matrices Mag", mag, " of atom ",
                         rt::trim(A().ATOM_LABEL(r.atom)), " (line", Atom_Line, ") lies outside 0 to", limit)});
  return false;
}

bool check_biso_occ(const Atom_Reader& r, float occ_limit) {
  if (!atom_value_in_range(r, "Biso", value(r.atom, 4)) || !atom_value_in_range(r, "Occ", value(r.atom, 5))) return false;
  if (value(r.atom, 4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", r.atom, " is strongly negative !");
  if (value(r.atom, 5) < occ_limit) warn(" Warning!!, Occupation factor of atom ", r.atom, " is negative !");
  return true;
}

// The anisotropic displacement values in slots 13 to 18 (betas or Uij),
// refused with the line just read that holds them.
bool check_betas(const Atom_Reader& r) {
  for (size_t i = 0; i < std::size(Beta_Names); ++i)
    if (!atom_value_in_range(r, "Beta", value(r.atom, First_Beta_Slot + static_cast<int32_t>(i)), Beta_Names[i],
                             zorl::Line_Reader_State.line_count))
      return false;
  for (int32_t s = 13; s <= 18; ++s)
    if (std::fabs(value(r.atom, s)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", r.atom, " exceeds 0.5!");
  return true;
}

// The moment values of the atom in slots first to last, refused with the
// line that holds them.
std::vector<Ranged_Slot> moment_slots(int32_t phase, int32_t atom);
bool phase_atoms_hold_betas(int32_t phase);

bool check_moments(const Atom_Reader& r, int32_t first, int32_t last, int32_t line) {
  for (const Ranged_Slot& m : moment_slots(r.ph, r.atom))
    if (m.slot >= first && m.slot <= last && !atom_value_in_range(r, m.range, value(r.atom, m.slot), m.item, line))
      return false;
  return true;
}

// Displacement group: six betas into slots 13 to 18 and their codes.
bool read_displacement_group(const Atom_Reader& r, std::string_view code_mask) {
  const int32_t a = r.atom;
  if (!Read_Items("ffffff", value(a, 13), value(a, 14), value(a, 15), value(a, 16), value(a, 17), value(a, 18)))
    return false;
  if (!check_betas(r)) return false;
  if (code_mask.size() == 6)
    return Read_Items(code_mask, code(a, 13), code(a, 14), code(a, 15), code(a, 16), code(a, 17), code(a, 18));
  float unused = 0.0f;  // the seventh code of a seven-item code line is not taken
  return Read_Items_Short(code_mask, code(a, 13), code(a, 14), code(a, 15), code(a, 16), code(a, 17), code(a, 18), unused);
}

// k pairs of form-factor lines into slots 19 on.
bool read_form_factor_pairs(const Atom_Reader& r, int32_t k) {
  const int32_t a = r.atom;
  for (int32_t i = 0; i < k; ++i) {
    const int32_t s = 19 + 7 * i;
    if (!Read_Items_Short("fffffff", value(a, s), value(a, s + 1), value(a, s + 2), value(a, s + 3), value(a, s + 4),
                    value(a, s + 5), value(a, s + 6)))
      return false;
    if (!Read_Items_Short("fffffff", code(a, s), code(a, s + 1), code(a, s + 2), code(a, s + 3), code(a, s + 4),
                    code(a, s + 5), code(a, s + 6)))
      return false;
  }
  return true;
}

// The next of the problem's SASH or orbital records (at most 50 of each),
// whose number becomes Spc of the atom; false past the last.
bool take_record(int32_t& count, const char* atoms, const Atom_Reader& r, int32_t& n) {
  if (count >= Max_Records) {
    Fail({std::string(" Too many ") + atoms + " in the control file (at most 50). Phase: " + Phase_Tag3(r.ph)});
    return false;
  }
  n = ++count;
  A().Spc(r.atom) = n;
  return true;
}

// The SASH block of an atom whose species is SASH.
bool read_sash_block(const Atom_Reader& r) {
  ATOM_ARRAYS_Type& at = A();
  int32_t n = 0;
  if (!take_record(at.N_HARMONIC_SET, "SASH atoms", r, n)) return false;
  HARMONIC_SET_Record& h = at.HARMONIC_SET(n);
  h = HARMONIC_SET_Record{};
  std::string type(4, ' ');
  auto& f = h.Frame;
  if (!Read_Items("4ifffffffff", rt::chars(type, 4), h.N_Terms, f(1, 1), f(1, 2), f(1, 3), f(2, 1), f(2, 2), f(2, 3),
                  f(3, 1), f(3, 2), f(3, 3)))
    return false;
  float sum = 0.0f;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) sum += std::fabs(f(i, j));
  if (static_cast<int32_t>(sum) == 0) f(1, 1) = f(2, 2) = f(3, 3) = 1.0f;
  h.Kind = rt::fit(zorl::Lower_Case(type), 4);
  const std::string kind = rt::trim(h.Kind);
  if (kind != "ylmp" && kind != "klj") {
    Fail({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  if (h.N_Terms < 0 || h.N_Terms > Max_Harmonic_Terms) {
    Fail({" A SASH atom has 0 to 12 terms. Phase: " + Phase_Tag3(r.ph)});
    return false;
  }
  std::vector<int32_t> indices(36, 0);
  if (!Read_Items(std::string(36, 'i'), indices)) return false;
  const int32_t per_term = kind == "ylmp" ? 3 : 2;
  for (int32_t t = 1; t <= h.N_Terms; ++t)
    for (int32_t c = 1; c <= per_term; ++c) h.Terms(c, t) = indices[static_cast<size_t>(per_term * (t - 1) + c - 1)];
  return true;
}

// Nuclear atom lines (Jbt 0, 2, -2 and 6).
bool read_atoms_nuc(Atom_Reader& r, int32_t nat, int32_t offset) {
  ATOM_ARRAYS_Type& at = A();
  const int32_t jbt = PHASE_SETTINGS.Jbt(r.ph);
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = r.atom = offset + k;
    if (!read_atom_line("64fffffiiii", a, value(a, 1), value(a, 2), value(a, 3), value(a, 4), value(a, 5), at.In(a),
                        at.Fin(a), at.N_t(a), at.Spc(a)))
      return false;
    if (!check_coordinates(r, " Warning!!, Fractional coordidate of atom ")) return false;
    if (!check_biso_occ(r, -1.0f)) return false;
    if (!Read_Items("fffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5))) return false;
    const int32_t n = at.N_t(a);
    if (n == 2 || n == 3) {
      if (!read_displacement_group(r, "ffffff")) return false;
    } else if (n == 4 || n == 5 || n == -4 || n == -5) {
      if (!read_form_factor_pairs(r, 2)) return false;
      if (at.Typ(a) == "SASH" && !read_sash_block(r)) return false;
      if (n == 5 && !read_displacement_group(r, "ffffff")) return false;
    }
    // Nothing of the atoms of a profile-matching phase is refined.
    if (std::abs(jbt) == 2 || std::abs(jbt) == 3)
      for (int32_t s = 1; s <= Max_Atom_Slots; ++s) code(a, s) = 0.0f;
  }
  return true;
}

bool orbital_species(const std::string& species) {
  for (const char* k : {"MULT", "DIPO", "QUAD", "HXAP", "DISP"})
    if (species == k) return true;
  return false;
}

// The orbital block: six integers, then the frame line, either the angle and
// axis of the rotation to the local frame or two integers and four atom labels.
bool read_orbital_block(const Atom_Reader& r) {
  ATOM_ARRAYS_Type& at = A();
  int32_t n = 0;
  if (!take_record(at.N_ORBITAL_RECORD, "atoms with an orbital block", r, n)) return false;
  at.ORBITAL_INDEX(r.atom) = n;
  Orbital_Record& o = at.ORBITAL_RECORD(n);
  auto& k = o.Integers;
  if (!Read_Items_Short("iiiiii", k(1), k(2), k(3), k(4), k(5), k(6))) return false;
  const zorl::Line_Reader_State_Type before = zorl::Line_Reader_State;
  std::string line;
  if (Read_Items_Line("ffff", line)) {
    if (rt::read_ios(line, Last_Item_Format, o.Reals(1), o.Reals(2), o.Reals(3), o.Reals(4)) != 0) {
      Fail({" Error reading the frame line of an orbital block, line " +
            rt::write_string("(I6)", zorl::Line_Reader_State.line_count)});
      return false;
    }
    if (!Finite_Items(line, o.Reals(1), o.Reals(2), o.Reals(3), o.Reals(4))) return false;
  } else {
    // The same line checked again as the frame given by atoms; the first
    // attempt leaves no trace but the line it counted.
    const int32_t counted = zorl::Line_Reader_State.line_count;
    zorl::Line_Reader_State = before;
    zorl::Line_Reader_State.line_count = counted - 1;
    std::string format;
    zorl::Read_Line_Items(0, line, "ii6666", format);
    if (failed()) return false;
    o.Text_Flag = -1;
    o.Text = rt::fit(rt::trim(line), 80);
  }
  if (std::fabs(o.Reals(2)) + std::fabs(o.Reals(3)) + std::fabs(o.Reals(4)) <= 1.0e-7f) {
    o.Reals(2) = o.Reals(3) = 0.0f;
    o.Reals(4) = 1.0f;
  }
  return true;
}

// How the moment lines of a phase's atoms describe a moment, as its
// structure factors take them.
enum class Moment_Kind { None, Components, Coefficients, Spherical, Helix, Cone };

Moment_Kind moment_kind(int32_t phase, int32_t atom) {
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  switch (const int32_t jbt = p.Jbt(phase)) {
    case 1: case -1: case 10: case -10:
      if (p.Hel(phase) == 2) return Moment_Kind::Helix;
      if (p.Isy(phase) == -2) return Moment_Kind::Coefficients;
      return jbt < 0 ? Moment_Kind::Spherical : Moment_Kind::Components;
    case -6: return value(atom, 12) > 1.0f ? Moment_Kind::Spherical : Moment_Kind::Components;
    case 5: case -5: return Moment_Kind::Cone;
    default: return Moment_Kind::None;
  }
}

// The atom lines a phase's Jbt gives its atoms: the magnetic atom lines for
// every Jbt that no other layout takes.
enum class Atom_Lines { Nuclear, Nuclear_Magnetic, Rigid, Superspace, Magnetic };

Atom_Lines atom_lines(int32_t jbt) {
  switch (jbt) {
    case 0: case 2: case -2: case 6: return Atom_Lines::Nuclear;
    case -6: case 10: case -10: return Atom_Lines::Nuclear_Magnetic;
    case 4: case -4: return Atom_Lines::Rigid;
    case 7: case -7: return Atom_Lines::Superspace;
    default: return Atom_Lines::Magnetic;
  }
}

bool magnetic_lines_reader(int32_t jbt) { return atom_lines(jbt) == Atom_Lines::Magnetic; }

bool moment_lines(int32_t n_t) { return n_t == 1 || n_t == 3 || n_t == -3; }

constexpr std::string_view M = "Moment", Angle = "Moment angle", D = "Displacement wave";

// The names of the waves of a superspace atom, as its value lines head them,
// with the harmonic: "Mcosx of harmonic 2". Kept for the Ranged_Slot names.
struct Wave_Names {
  std::array<std::array<std::string, 6>, 6> components, angles, displacements;
};
const Wave_Names& wave_names() {
  static const Wave_Names names = [] {
    Wave_Names w;
    static constexpr std::string_view components[] = {"Mcosx", "Mcosy", "Mcosz", "Msinx", "Msiny", "Msinz"};
    static constexpr std::string_view angles[] = {"Rcos", "Phicos", "Thetacos", "Rsin", "Phisin", "Thetasin"};
    static constexpr std::string_view displacements[] = {"Ucosx", "Ucosy", "Ucosz", "Usinx", "Usiny", "Usinz"};
    for (size_t h = 0; h < 6; ++h)
      for (size_t i = 0; i < 6; ++i) {
        const std::string of = " of harmonic " + std::to_string(h + 1);
        w.components[h][i] = std::string(components[i]) + of;
        w.angles[h][i] = std::string(angles[i]) + of;
        w.displacements[h][i] = std::string(displacements[i]) + of;
      }
    return w;
  }();
  return names;
}

// The waves of a superspace atom: the homogeneous moment, then six values a
// harmonic, of the moment from slot 21 and of the displacements from 41
// (the reader takes at most six moment harmonics, three with displacements).
void superspace_slots(int32_t phase, int32_t atom, std::vector<Ranged_Slot>& out) {
  const bool spherical = PHASE_SETTINGS.Jbt(phase) < 0;
  static constexpr Ranged_Slot homogeneous[2][3] = {
      {{"Mx of MagM0", M, 6}, {"My of MagM0", M, 7}, {"Mz of MagM0", M, 8}},
      {{"R of MagM0", M, 6}, {"Phi of MagM0", Angle, 7}, {"Theta of MagM0", Angle, 8}}};
  for (const Ranged_Slot& r : homogeneous[spherical ? 1 : 0]) out.push_back(r);
  const Wave_Names& names = wave_names();
  const int32_t q = A().Mag(atom), m = std::min(std::abs(q), 6);
  for (int32_t h = 1; h <= m; ++h)
    for (int32_t i = 0; i < 6; ++i) {
      const auto hi = static_cast<size_t>(h - 1), ii = static_cast<size_t>(i);
      const bool modulus = i % 3 == 0;
      out.push_back({spherical ? names.angles[hi][ii] : names.components[hi][ii], spherical && !modulus ? Angle : M,
                     21 + 6 * (h - 1) + i});
    }
  if (q < 0)
    for (int32_t h = 1; h <= std::min(m, 3); ++h)
      for (int32_t i = 0; i < 6; ++i)
        out.push_back({names.displacements[static_cast<size_t>(h - 1)][static_cast<size_t>(i)], D, 41 + 6 * (h - 1) + i});
}

// The moment values an atom holds, by the phase's description of its
// moments: components, the coefficients of basis functions, modulus and
// angles, a helix or a cone, and the waves of a superspace atom; none for an
// atom without moment lines.
std::vector<Ranged_Slot> moment_slots(int32_t phase, int32_t atom) {
  std::vector<Ranged_Slot> out;
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  const bool magnetic_reader = magnetic_lines_reader(jbt);
  // The magnetic atom lines hold moments whatever N_t; the others only for
  // the N_t of a magnetic atom.
  if (!magnetic_reader && !moment_lines(A().N_t(atom))) return out;
  if (jbt == 7 || jbt == -7) {
    superspace_slots(phase, atom, out);
    return out;
  }
  static constexpr std::string_view C = "Coefficient", P = "MagPh";
  static constexpr Ranged_Slot components[] = {{"Rx", M, 6}, {"Ry", M, 7}, {"Rz", M, 8},
                                               {"Ix", M, 9}, {"Iy", M, 10}, {"Iz", M, 11}};
  // The magnetic atom lines hold C7 to C9 where the other descriptions hold
  // beta11 to beta33; the crystal and magnetic lines only C1 to C6.
  static constexpr Ranged_Slot coefficients[] = {{"C1", C, 6},  {"C2", C, 7},  {"C3", C, 8},
                                                 {"C4", C, 9},  {"C5", C, 10}, {"C6", C, 11},
                                                 {"C7", C, 13}, {"C8", C, 14}, {"C9", C, 15}};
  static constexpr Ranged_Slot spherical[] = {{"Rm", M, 6}, {"Rphi", Angle, 7},  {"Rtheta", Angle, 8},
                                              {"Im", M, 9}, {"Iphi", Angle, 10}, {"Itheta", Angle, 11}};
  // The sixth item of a helix and of a cone is not used: it keeps what it reads.
  static constexpr Ranged_Slot helix[] = {
      {"Mr", M, 6}, {"Mi", M, 7}, {"Chi", Angle, 8}, {"Phi", Angle, 9}, {"Theta", Angle, 10}};
  static constexpr Ranged_Slot cone[] = {
      {"Mom", M, 6}, {"Phic", Angle, 7}, {"Phase", P, 8}, {"Phi", Angle, 9}, {"Theta", Angle, 10}};
  std::span<const Ranged_Slot> items;
  switch (moment_kind(phase, atom)) {
    case Moment_Kind::Components: items = components; break;
    case Moment_Kind::Coefficients: items = std::span(coefficients).first(magnetic_reader ? 9 : 6); break;
    case Moment_Kind::Spherical: items = spherical; break;
    case Moment_Kind::Helix: items = helix; break;
    case Moment_Kind::Cone: items = cone; break;
    case Moment_Kind::None: return out;
  }
  out.assign(items.begin(), items.end());
  out.push_back({"MagPh", P, 12});
  return out;
}

// Slots 13 to 18 of the phase's atoms hold anisotropic displacement values,
// but where the magnetic atom lines hold the basis-function coefficients C7
// to C9 there (and in a rigid-body phase).
bool phase_atoms_hold_betas(int32_t phase) {
  const int32_t jbt = PHASE_SETTINGS.Jbt(phase);
  return Atom_Slots_Hold_Betas(jbt) && !(magnetic_lines_reader(jbt) && moment_kind(phase, 0) == Moment_Kind::Coefficients);
}

}  // namespace

bool Coordinate_Has_Fraction(float x) {
  static const Input_Value_Range& range = Input_Value_Range_Of("Coordinate");
  return In_Input_Range(range, x);
}

std::vector<Ranged_Slot> Ranged_Atom_Slots(int32_t phase, int32_t atom) {
  std::vector<Ranged_Slot> slots;
  const std::string& label = A().ATOM_LABEL(atom);
  const bool rigid = !Atom_Slots_Hold_Betas(PHASE_SETTINGS.Jbt(phase));
  // A plain atom of a rigid-body phase holds anisotropic values only with
  // the displacement group its N_t reads (2 or 5).
  const int32_t nt = A().N_t(atom);
  if (!rigid || (UNNUMBERED_LABEL(label) && (nt == 2 || nt == 5))) {
    if (phase_atoms_hold_betas(phase))
      for (size_t i = 0; i < std::size(Beta_Names); ++i)
        slots.push_back({Beta_Names[i], "Beta", First_Beta_Slot + static_cast<int32_t>(i)});
    if (!rigid)
      for (const Ranged_Slot& m : moment_slots(phase, atom)) slots.push_back(m);
    return slots;
  }
  if (UNNUMBERED_LABEL(label)) return slots;
  if (FIRST_NUMBERED_LABEL(label))
    slots.insert(slots.end(), {{"P6", "Group option", 6},
                               {"THETA", "Group angle", 7},
                               {"PHI", "Group angle", 8},
                               {"X0", "Coordinate", 12},
                               {"Y0", "Coordinate", 13},
                               {"Z0", "Coordinate", 14},
                               {"CHI", "Group angle", 15},
                               {"P16", "Group reference", 16}});
  for (const auto& [slot, name] : Internal_Angle_Slots(A().Mag(atom))) slots.push_back({name, "Group angle", slot});
  return slots;
}

double Ranged_Atom_Value(int32_t phase, int32_t atom, const Ranged_Slot& slot) {
  const double v = value(atom, slot.slot);
  const bool in_radians = PHASE_SETTINGS.Rigid_Angles_In_Radians(phase) && A().Vek(atom) >= 1;
  return slot.range == "Group angle" && in_radians ? v * zorl::Degrees_Per_Radian : v;
}

std::vector<std::string> Refused_Atom_Values() {
  std::vector<std::string> refused;
  int32_t offset = 0;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; offset += PHASE_SETTINGS.Nat(ph), ++ph) {
    const int32_t last = std::min(offset + PHASE_SETTINGS.Nat(ph), Max_Atoms);
    if (coordinates_checked(ph))
      for (int32_t a = offset + 1; a <= last; ++a)
        for (int32_t s = 1; s <= 3; ++s)
          if (!Coordinate_Has_Fraction(value(a, s)))
            refused.push_back(rt::write_string("(A,G14.6,A,A,A,I2,A)", " => The new coordinate", value(a, s), " of atom ",
                                               rt::trim(A().ATOM_LABEL(a)), " of phase", ph,
                                               " has no fractional part in single precision: the reader refuses it"));
    for (int32_t a = offset + 1; a <= last; ++a) {
      const std::string of = "of atom " + rt::trim(A().ATOM_LABEL(a)) + " of phase" + rt::write_string("(I2)", ph);
      const auto check = [&](const Ranged_Slot& slot) {
        const Input_Value_Range& range = Input_Value_Range_Of(slot.range);
        const double v = Ranged_Atom_Value(ph, a, slot);
        if (!In_Input_Range(range, v))
          refused.push_back(" =>" + Out_Of_Range_Message(range, v, of, slot.item) + " the reader refuses it");
      };
      check({{}, "Biso", 4});
      check({{}, "Occ", 5});
      for (const Ranged_Slot& slot : Ranged_Atom_Slots(ph, a)) check(slot);
    }
    if (std::abs(PHASE_SETTINGS.Jbt(ph)) != 4) continue;
    for (int32_t a = offset + 1; a <= last; ++a) {
      if (UNNUMBERED_LABEL(A().ATOM_LABEL(a))) continue;
      for (int32_t s : Internal_Length_Slots(A().Mag(a)))
        if (!(std::fabs(value(a, s)) < Max_Internal_Length))
          refused.push_back(rt::write_string("(A,G14.6,A,A,A,I2,A)", " => The new internal coordinate", value(a, s),
                                             " A of the rigid-group atom ", rt::trim(A().ATOM_LABEL(a)), " of phase", ph,
                                             " lies outside -1000 to 1000 A: the reader refuses it"));
    }
  }
  return refused;
}

int32_t Form_Factor_Line_Pairs(const std::string& species) {
  if (species == "MULT") return 5;
  return species == "HXAP" ? 3 : 2;
}

namespace {

// Crystal and magnetic atom lines (Jbt 10, -10 and -6).
bool read_atoms_nucmag(Atom_Reader& r, int32_t nat, int32_t offset) {
  ATOM_ARRAYS_Type& at = A();
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = r.atom = offset + k;
    if (!read_atom_line("64iifffffii", a, at.Mag(a), at.Vek(a), value(a, 1), value(a, 2), value(a, 3), value(a, 4),
                        value(a, 5), at.N_t(a), at.Spc(a)))
      return false;
    if (!check_magnetic_set(r)) return false;
    at.N_type(a) = at.N_t(a);
    if (p.Nvk(r.ph) == 0) at.Vek(a) = 0;
    // Symmetry-mode phases keep their coordinates in the cell: [0, 1) for any above -10.
    if (p.Jbt(r.ph) == -6)
      for (int32_t s = 1; s <= 3; ++s) value(a, s) = value(a, s) + 10.0f - std::trunc(value(a, s) + 10.0f);
    Atom_Reader always = r;
    always.layered = false;
    if (!check_coordinates(always, " Warning!!, Fractional coordinate of atom ")) return false;
    if (!check_biso_occ(r, 0.0f)) return false;
    if (!Read_Items("fffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5))) return false;
    const int32_t n = at.N_t(a);
    if (n == 1 || n == 3 || n == -3) {
      if (!Read_Items("fffffff", value(a, 6), value(a, 7), value(a, 8), value(a, 9), value(a, 10), value(a, 11),
                      value(a, 12)) ||
          !check_moments(r, 6, 12, zorl::Line_Reader_State.line_count))
        return false;
      if (!Read_Items("fffffff", code(a, 6), code(a, 7), code(a, 8), code(a, 9), code(a, 10), code(a, 11), code(a, 12)))
        return false;
    }
    if ((n == 2 || n == 3) && !read_displacement_group(r, "fffffff")) return false;
    if (n == 4 || n == 5 || n == -5) {
      const std::string& typ = at.Typ(a);
      if (!read_form_factor_pairs(r, Form_Factor_Line_Pairs(typ))) return false;
      if (typ == "SASH" && !read_sash_block(r)) return false;
      if (orbital_species(typ) && !read_orbital_block(r)) return false;
      if (n == 5 && !read_displacement_group(r, "ffffff")) return false;
    }
  }
  return true;
}

// Internal coordinates (slots 9 to 11) of a rigid-body atom from the system
// they are written in to the one KIND asks for; angles in degrees when DEG
// is 1 or more, else in radians.
void convert_internal_coordinates(int32_t a) {
  const int32_t kind = A().Mag(a);
  const std::string_view unit = A().Vek(a) >= 1 ? "D" : "";
  float& x = value(a, 9);
  float& y = value(a, 10);
  float& z = value(a, 11);
  zorl::RealVec3 v{};
  switch (kind) {
    case -21: zorl::Cylindrical_To_Cartesian(x, y, z, v, unit); x = v(1), y = v(2), z = v(3); break;
    case -20:
      zorl::Cylindrical_To_Cartesian(x, y, z, v, unit);
      zorl::Cartesian_To_Spherical_Coords(v, x, y, z, unit);
      break;
    case -12: zorl::Cartesian_To_Cylindrical(zorl::RealVec3{x, y, z}, x, y, z, unit); break;
    case -10: zorl::Cartesian_To_Spherical_Coords(zorl::RealVec3{x, y, z}, x, y, z, unit); break;
    case -2:
      zorl::Spherical_Coords_To_Cartesian(x, y, z, v, unit);
      zorl::Cartesian_To_Cylindrical(v, x, y, z, unit);
      break;
    case -1: zorl::Spherical_Coords_To_Cartesian(x, y, z, v, unit); x = v(1), y = v(2), z = v(3); break;
    default: break;
  }
}

bool check_internal_lengths(const Atom_Reader& r) {
  const int32_t a = r.atom;
  for (int32_t s : Internal_Length_Slots(A().Mag(a))) {
    const float length = value(a, s);
    if (std::fabs(length) < Max_Internal_Length) continue;
    Fail({rt::write_string("(A,G14.6,A,A,A,I6,A)", " The internal coordinate", length, " A of the rigid-group atom ",
                           rt::trim(A().ATOM_LABEL(a)), " (line", zorl::Line_Reader_State.line_count,
                           ") lies outside -1000 to 1000 A")});
    return false;
  }
  return true;
}

// Angles written in radians (DEG negative) are stored in degrees.
void radians_to_degrees(int32_t a, bool head) {
  constexpr float to_degrees = zorl::Degrees_Per_Radian_F;
  if (A().Vek(a) >= 0) return;
  if (head)
    for (int32_t s : {7, 8, 15}) value(a, s) *= to_degrees;
  for (const auto& [slot, name] : Internal_Angle_Slots(A().Mag(a))) value(a, slot) *= to_degrees;
}

// The orientation, origin and internal angles of a group atom as they are
// kept (converted, in degrees unless DEG is 0), refused with the line that
// holds them: the atom line holds THETA and PHI, the value line the rest.
bool check_group_values(const Atom_Reader& r, int32_t value_line) {
  for (const Ranged_Slot& slot : Ranged_Atom_Slots(r.ph, r.atom))
    if (slot.range != "Beta" && !atom_value_in_range(r, slot.range, value(r.atom, slot.slot), slot.item,
                                                     slot.slot <= 8 ? Atom_Line : value_line))
      return false;
  return true;
}

// Rigid-body atom lines (Jbt 4 and -4): the label tells a plain atom, the head
// of a rigid group (number 1) or a member of the last group.
bool read_atoms_rigid(Atom_Reader& r, int32_t nat, int32_t offset) {
  ATOM_ARRAYS_Type& at = A();
  int32_t head = 0;
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = r.atom = offset + k;
    at.N_t(a) = 0;
    if (!read_atom_line("64ffffffffi", a, value(a, 1), value(a, 2), value(a, 3), value(a, 4), value(a, 5), value(a, 6),
                        value(a, 7), value(a, 8), at.Spc(a)))
      return false;
    // A rigid-body atom line ends in one switch after its eight values: a
    // line one item short cannot be told from one that lost a value (B lost,
    // the occupancy read from the next value), so it holds every item.
    if (!Items_Count_Allowed({11}, Last_Item_Line)) return false;
    float unused[5] = {};
    int32_t value_line = 0;  // the line of the internal coordinates
    if (UNNUMBERED_LABEL(at.ATOM_LABEL(a))) {
      at.N_t(a) = static_cast<int32_t>(std::lround(value(a, 6)));
      // the five codes, or six as older files write them
      if (!Read_Items_Needing(5, "ffffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), unused[0]))
        return false;
      const int32_t n = at.N_t(a);
      if (n == 2 && !read_displacement_group(r, "ffffff")) return false;
      if (n == 4 || n == 5 || n == -4 || n == -5) {
        if (!read_form_factor_pairs(r, 2)) return false;
        if (at.Typ(a) == "SASH" && !read_sash_block(r)) return false;
        if (n == 5 && !read_displacement_group(r, "ffffff")) return false;
      }
      at.Vek(a) = at.Mag(a) = 0;
    } else if (FIRST_NUMBERED_LABEL(at.ATOM_LABEL(a))) {
      if (!Read_Items("ffffffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), code(a, 6), code(a, 7),
                      code(a, 8)))
        return false;
      if (!Read_Items("ffffffffii", value(a, 9), value(a, 10), value(a, 11), value(a, 12), value(a, 13), value(a, 14),
                      value(a, 15), value(a, 16), at.Vek(a), at.Mag(a)))
        return false;
      value_line = zorl::Line_Reader_State.line_count;
      // DEG is kept as its absolute value, which the least integer has not.
      if (!Items_In_Range("Switch", "DEG KIND", at.Vek(a), at.Mag(a)) || !check_internal_lengths(r)) return false;
      head = a;
      if (!Read_Items("fffffff", code(a, 9), code(a, 10), code(a, 11), code(a, 12), code(a, 13), code(a, 14),
                      code(a, 15)))
        return false;
    } else {
      if (head == 0) {
        Fail({" The rigid-group atom " + rt::trim(at.ATOM_LABEL(a)) + " comes before the head of its group. Phase: " +
              Phase_Tag3(r.ph)});
        return false;
      }
      // The three connectivity items of a member name atoms of the group: a
      // value beyond any atom number would be written back as another number.
      for (int32_t s = 6; s <= 8; ++s) {
        if (std::fabs(value(a, s)) <= static_cast<float>(Max_Atoms)) continue;
        Fail({" The connectivity of the rigid-group atom " + rt::trim(at.ATOM_LABEL(a)) + " is not an atom number:" +
                  rt::write_string("(G14.6)", value(a, s)) + ". Phase: " + Phase_Tag3(r.ph)});
        return false;
      }
      at.Vek(a) = at.Vek(head);
      at.Mag(a) = at.Mag(head);
      // the codes of the five values (alone, or with the three the writer
      // writes after them), of the three internal coordinates
      if (!Read_Items_Counts({5, 8}, "ffffffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), unused[0],
                             unused[1], unused[2]))
        return false;
      if (!Read_Items_Needing(3, "ffffffff", value(a, 9), value(a, 10), value(a, 11), unused[0], unused[1], unused[2], unused[3],
                      unused[4]))
        return false;
      value_line = zorl::Line_Reader_State.line_count;
      if (!check_internal_lengths(r)) return false;
      if (!Read_Items_Needing(3, "fffffff", code(a, 9), code(a, 10), code(a, 11), unused[0], unused[1], unused[2], unused[3]))
        return false;
    }
    if (!check_coordinates(r, " Warning!!, Fractional coordidate of atom ")) return false;
    if (!check_biso_occ(r, -1.0f)) return false;
    convert_internal_coordinates(a);
    radians_to_degrees(a, head == a);
    if (!UNNUMBERED_LABEL(at.ATOM_LABEL(a)) && !check_group_values(r, value_line)) return false;
  }
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = offset + k;
    at.Vek(a) = std::abs(at.Vek(a));
    switch (at.Mag(a)) {
      case -21: case -1: at.Mag(a) = 1; break;
      case -20: case -10: at.Mag(a) = 0; break;
      case -12: case -2: at.Mag(a) = 2; break;
      default: break;
    }
  }
  return true;
}

// Magnetic atom lines (every Jbt that no other reader takes).
bool read_atoms_mag(Atom_Reader& r, int32_t nat, int32_t offset) {
  ATOM_ARRAYS_Type& at = A();
  const PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = r.atom = offset + k;
    at.N_t(a) = 1;
    if (!read_atom_line("64iiffffffff", a, at.Mag(a), at.Vek(a), value(a, 1), value(a, 2), value(a, 3), value(a, 4),
                        value(a, 5), value(a, 6), value(a, 7), value(a, 8)))
      return false;
    if (!check_magnetic_set(r) || !check_moments(r, 6, 8, Atom_Line)) return false;
    if (p.Nvk(r.ph) == 0) at.Vek(a) = 0;
    if (!Read_Items("ffffffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5), code(a, 6), code(a, 7),
                    code(a, 8)))
      return false;
    // The fourth to ninth items, then MagPh.
    if (!Read_Items("fffffff", value(a, 9), value(a, 10), value(a, 11), value(a, 13), value(a, 14), value(a, 15),
                    value(a, 12)))
      return false;
    if (!check_moments(r, 9, 15, zorl::Line_Reader_State.line_count)) return false;
    if (phase_atoms_hold_betas(r.ph) && !check_betas(r)) return false;
    if (!Read_Items("fffffff", code(a, 9), code(a, 10), code(a, 11), code(a, 13), code(a, 14), code(a, 15),
                    code(a, 12)))
      return false;
    if (!check_coordinates(r, " Warning!!, Fractional coordidate of atom ")) return false;
    if (!check_biso_occ(r, -1.0f)) return false;
    if (p.Jbt(r.ph) == 1)
      for (int32_t s = 6; s <= 11; ++s)
        if (std::fabs(value(a, s)) > 14.0f) warn(" Warning!!, Some magnetic moment component of atom ", a, " exceeds 14 muB!");
  }
  return true;
}

// A value line of a superspace atom: a word (the writer's label), then the values.
template <class... Values>
bool read_worded(std::string_view mask, Values&... values) {
  std::string word(14, ' ');
  return Read_Items(mask, rt::chars(word, 14), values...);
}

// Six harmonic values into slots first to first + 5, then their codes.
bool read_harmonic(const Atom_Reader& r, int32_t first) {
  const int32_t a = r.atom;
  if (!read_worded("effffff", value(a, first), value(a, first + 1), value(a, first + 2), value(a, first + 3),
                   value(a, first + 4), value(a, first + 5)) ||
      !check_moments(r, first, first + 5, zorl::Line_Reader_State.line_count))
    return false;
  return Read_Items("ffffff", code(a, first), code(a, first + 1), code(a, first + 2), code(a, first + 3),
                    code(a, first + 4), code(a, first + 5));
}

// Superspace atom lines (Jbt 7 and -7): Max_Qcoeff in Mag, the homogeneous
// moment, moment harmonics from slot 21 and, for a negative Max_Qcoeff,
// displacement harmonics from slot 41, six slots each; the betas.
bool read_atoms_ssg(Atom_Reader& r, int32_t nat, int32_t offset) {
  ATOM_ARRAYS_Type& at = A();
  for (int32_t k = 1; k <= nat; ++k) {
    const int32_t a = r.atom = offset + k;
    if (!read_atom_line("64ifffffii", a, at.Mag(a), value(a, 1), value(a, 2), value(a, 3), value(a, 4), value(a, 5),
                        at.N_t(a), at.Spc(a)))
      return false;
    at.N_type(a) = at.N_t(a);
    Atom_Reader always = r;
    always.layered = false;
    if (!check_coordinates(always, " Warning!!, Fractional coordinate of atom ")) return false;
    // Up to six moment harmonics fit slots 21 to 56; displacement harmonics
    // from slot 41 would overlap the fourth moment harmonic on, so a negative
    // Max_Qcoeff takes at most three of each.
    const int32_t q = at.Mag(a);
    if (std::abs(q) > 6 || q <= -4) {
      Fail({" Error in the number of harmonics for atom: " + rt::trim(at.ATOM_LABEL(a)) +
            (q < 0 ? ", the maximum allowed with displacements is nharm=3 ! "
                   : ", the maximum allowed is nharm=6 ! ")});
      return false;
    }
    if (!check_biso_occ(r, 0.0f)) return false;
    if (!Read_Items("fffff", code(a, 1), code(a, 2), code(a, 3), code(a, 4), code(a, 5))) return false;
    const int32_t n = at.N_t(a);
    if (n == 1 || n == 3 || n == -3) {
      if (!read_worded("efff", value(a, 6), value(a, 7), value(a, 8)) ||
          !check_moments(r, 6, 8, zorl::Line_Reader_State.line_count))
        return false;
      if (!Read_Items("fff", code(a, 6), code(a, 7), code(a, 8))) return false;
      const int32_t m = std::abs(q);
      for (int32_t h = 1; h <= m; ++h)
        if (!read_harmonic(r, 21 + 6 * (h - 1))) return false;
      if (q < 0)
        for (int32_t h = 1; h <= m; ++h)
          if (!read_harmonic(r, 41 + 6 * (h - 1))) return false;
    }
    if (n == 2 || n == 3) {
      if (!read_worded("effffff", value(a, 13), value(a, 14), value(a, 15), value(a, 16), value(a, 17), value(a, 18)))
        return false;
      if (!check_betas(r)) return false;
      float unused = 0.0f;  // the seventh code of the code line is not taken
      if (!Read_Items_Short("fffffff", code(a, 13), code(a, 14), code(a, 15), code(a, 16), code(a, 17), code(a, 18), unused))
        return false;
    }
  }
  return true;
}

// The CONN words of an info text: element symbols in their usual case, charges blanked.
void normalise_conn(std::string& text) {
  text = rt::fit(text, 80);
  const size_t found = zorl::Upper_Case(text).find("CONN");
  if (found == std::string::npos) return;
  const int32_t v = static_cast<int32_t>(found) + 1;  // 1-based
  const int32_t length = rt::len_trim(text);
  auto at = [&text](int32_t pos) -> char { return pos >= 1 && pos <= 80 ? text[pos - 1] : ' '; };
  auto put = [&text](int32_t pos, char c) {
    if (pos >= 1 && pos <= 80) text[pos - 1] = c;
  };
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  int32_t words = 0;
  int32_t pos = v + 4;
  for (int32_t step = 0; step < length - v - 3 && words < 2 && pos <= 80; ++step, ++pos) {
    const char c = at(pos);
    if (c == ' ') continue;
    const char next = at(pos + 1);
    ++words;
    put(pos, upper(c));
    if (next == ' ') continue;
    if (next == '+' || next == '-') {
      put(pos + 1, ' ');
      put(pos + 2, ' ');
      pos += 2;
      continue;
    }
    put(pos + 1, lower(next));
    const char sign = at(pos + 2);
    if (sign == '+' || sign == '-') {
      put(pos + 2, ' ');
      put(pos + 3, ' ');
      pos += 3;
    }
    pos += 1;
  }
}

}  // namespace

void READ_ATOMS(int32_t ph, int32_t nat) {
  PHASE_SETTINGS_Type& p = PHASE_SETTINGS;
  int32_t offset = 0;
  for (int32_t q = 1; q < ph; ++q) offset += p.Nat(q);
  // Summed wide: a Nat near the integer limit must be refused, not overflow.
  const int64_t total = static_cast<int64_t>(offset) + nat;
  if (nat < 0 || total > Max_Atoms) {
    Fail({" Too many atoms:" + rt::write_string("(I6)", total) + " in the phases up to phase " + Phase_Tag3(ph),
          " The atoms of all phases are limited to:" + rt::write_string("(I4)", Max_Atoms)});
    return;
  }
  Atom_Reader r;
  r.ph = ph;
  r.layered = p.LAYER_AXIS(ph) != 0;
  const int32_t jbt = p.Jbt(ph);
  bool ok = true;
  switch (atom_lines(jbt)) {
    case Atom_Lines::Nuclear: ok = read_atoms_nuc(r, nat, offset); break;
    case Atom_Lines::Nuclear_Magnetic: ok = read_atoms_nucmag(r, nat, offset); break;
    case Atom_Lines::Rigid: ok = read_atoms_rigid(r, nat, offset); break;
    case Atom_Lines::Superspace: ok = read_atoms_ssg(r, nat, offset); break;
    case Atom_Lines::Magnetic: ok = read_atoms_mag(r, nat, offset); break;
  }
  if (!ok || failed()) return;
  if (std::abs(jbt) == 4 && !Refuse_Placeless_Molecule_Codes(ph, nat, offset)) return;
  if (std::abs(jbt) == 6) {
    READ_SYMMETRY_MODES(ph);
    if (failed()) return;
  }
  for (int32_t i = 1; i <= 3; ++i) {
    for (int32_t j = 1; j <= 3; ++j) p.CELL_TRANSFORM(i, j, ph) = i == j ? 1.0f : 0.0f;
    p.CELL_ORIGIN(i, ph) = 0.0f;
  }
  if (std::abs(p.Jdi(ph)) == 2)
    for (int32_t i = 1; i <= 3; ++i)
      if (!Read_Items("ffff", p.CELL_TRANSFORM(i, 1, ph), p.CELL_TRANSFORM(i, 2, ph), p.CELL_TRANSFORM(i, 3, ph),
                      p.CELL_ORIGIN(i, ph)))
        return;
  for (int32_t k = 1; k <= nat; ++k) normalise_conn(ATOM_ARRAYS.ATOM_INFO_TEXT(offset + k));
}

}  // namespace brovenix
