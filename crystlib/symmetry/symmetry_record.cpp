// The space-group record of the binary diagram file: items written one after
// another in native little-endian form (4-byte integers, IEEE single reals,
// logicals as -1/0, texts at their full declared widths) on a stream unit,
// and the reader that rebuilds the group from them.
#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "runtime/units.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// A text item at its declared width; a field never filled (the orbit text)
// is written as zero bytes, as the record's owner leaves it.
std::string item(const std::string& field, int width, char pad = ' ') {
  std::string s = field.substr(0, std::min<size_t>(field.size(), static_cast<size_t>(width)));
  s.resize(static_cast<size_t>(width), pad);
  return s;
}

}  // namespace

void Write_SpaceGroup_Unformatted(const SPACE_GROUP_TYPE& g, int32_t unit) {
  const int32_t hexagonal = g.Hexagonal_Axes ? -1 : 0;
  std::vector<float> centring;
  if (g.Lattice_Vectors.allocated())
    for (int j = g.Lattice_Vectors.lbound(2); j <= g.Lattice_Vectors.ubound(2); ++j)
      for (int i = g.Lattice_Vectors.lbound(1); i <= g.Lattice_Vectors.ubound(1); ++i)
        centring.push_back(g.Lattice_Vectors(i, j));
  rt::write_unformatted(unit, g.Number, item(g.HM_Symbol, SG_HM_Length),
                        item(g.Hall_Symbol, SG_Hall_Length),
                        item(g.Crystal_System, SG_Crystal_System_Length),
                        item(g.Laue_Class, SG_Class_Length), item(g.Point_Group, SG_Class_Length),
                        item(g.Setting_Choice, SG_Class_Length),
                        item(g.Setting_Type, SG_Setting_Type_Length), hexagonal,
                        item(g.Lattice_Letter, 1), item(g.Lattice_Symbol, 2), g.Num_Lattice_Points,
                        centring, item(g.Bravais_Text, SG_Bravais_Length),
                        item(g.Centrosymmetry, SG_Centrosymmetry_Length), g.Centre_Code,
                        g.Centre_At, g.Num_Reduced_Ops, g.Multiplicity, g.Num_Generators);
  for (int32_t i = 1; i <= g.Multiplicity; ++i) {
    const SYM_OPER_TYPE& op = g.Ops(i);
    int32_t r[9];
    for (int c = 1; c <= 3; ++c)
      for (int row = 1; row <= 3; ++row) r[3 * (c - 1) + (row - 1)] = op.Rotation(row, c);
    rt::write_unformatted(unit, r, op.Translation);
    rt::write_unformatted(unit, item(g.Op_Texts(i), SG_Op_Text_Length));
  }
  float asym[6];
  for (int c = 1; c <= 2; ++c)
    for (int i = 1; i <= 3; ++i) asym[3 * (c - 1) + (i - 1)] = g.Asym_Unit(i, c);
  rt::write_unformatted(unit, asym);
  rt::write_unformatted(unit, g.Wyckoff_Info.Num_Orbits);
  for (int32_t o = 1; o <= std::min(g.Wyckoff_Info.Num_Orbits, Max_Orbits); ++o) {
    const WYCKOFF_ORBIT_TYPE& orbit = g.Wyckoff_Info.Orbits(o);
    rt::write_unformatted(unit, orbit.Num_Positions);
    rt::write_unformatted(unit, item(orbit.Representative, 40, '\0'));
    for (int32_t k = 1; k <= std::min(orbit.Num_Positions, Max_Wyckoff_Positions); ++k)
      rt::write_unformatted(unit, item(orbit.Positions(k), 40));
  }
}

namespace {
constexpr std::string_view short_record_message = "Space-group record: the file ends inside the record";

template <class Fail>
void read_record(SPACE_GROUP_TYPE& g, int32_t unit, Fail fail) {
  const std::string_view short_file = short_record_message;
  std::string hm(SG_HM_Length, ' '), hall(SG_Hall_Length, ' '), system(SG_Crystal_System_Length, ' '),
      laue(SG_Class_Length, ' '), point(SG_Class_Length, ' '), choice(SG_Class_Length, ' '),
      setting(SG_Setting_Type_Length, ' '), letter(1, ' '), symbol(2, ' ');
  int32_t hexagonal = 0;
  if (rt::read_unformatted_ios(unit, g.Number, hm, hall, system, laue, point, choice, setting,
                               hexagonal, letter, symbol, g.Num_Lattice_Points) != 0)
    return fail(short_file);
  g.HM_Symbol = hm;
  g.Hall_Symbol = hall;
  g.Crystal_System = system;
  g.Laue_Class = laue;
  g.Point_Group = point;
  g.Setting_Choice = choice;
  g.Setting_Type = setting;
  g.Hexagonal_Axes = hexagonal != 0;
  g.Lattice_Letter = letter;
  g.Lattice_Symbol = symbol;
  // Counts read from a file are checked before anything is sized by them.
  if (g.Num_Lattice_Points > Max_Record_Centring)
    return fail("Space-group record: more than 192 centring vectors");
  if (g.Num_Lattice_Points < 0) return fail("Space-group record: a negative number of centring vectors");
  std::vector<float> centring(static_cast<size_t>(3 * std::max(g.Num_Lattice_Points, 0)));
  g.Lattice_Vectors.allocate({1, 3}, {1, std::max(g.Num_Lattice_Points, 0)});
  std::string bravais(SG_Bravais_Length, ' '), centre(SG_Centrosymmetry_Length, ' ');
  if (rt::read_unformatted_ios(unit, centring, bravais, centre, g.Centre_Code, g.Centre_At,
                               g.Num_Reduced_Ops, g.Multiplicity, g.Num_Generators) != 0)
    return fail(short_file);
  for (int32_t j = 1; j <= g.Num_Lattice_Points; ++j)
    for (int i = 1; i <= 3; ++i) g.Lattice_Vectors(i, j) = centring[static_cast<size_t>(3 * (j - 1) + i - 1)];
  g.Bravais_Text = bravais;
  g.Centrosymmetry = centre;
  if (g.Multiplicity > Max_Record_Operators)
    return fail("Space-group record: more than 192 operators");
  // The counts must agree with each other: the reports index the operators
  // by the reduced count and the centring vectors by their count.
  if (g.Multiplicity < 0 || g.Num_Reduced_Ops < 0 || g.Num_Generators < 0)
    return fail("Space-group record: a negative operator count");
  if (g.Num_Reduced_Ops > g.Multiplicity)
    return fail("Space-group record: more reduced operators than operators");
  if (g.Centre_Code < 0 || g.Centre_Code > 2) return fail("Space-group record: a centre code other than 0, 1 or 2");
  const int32_t n = std::max(g.Multiplicity, 0);
  g.Ops.allocate({1, n});
  g.Op_Texts.allocate({1, n});
  for (int32_t i = 1; i <= n; ++i) g.Op_Texts(i) = std::string(SG_Op_Text_Length, ' ');
  for (int32_t i = 1; i <= n; ++i) {
    int32_t r[9];
    RealVec3 t{};
    std::string text(SG_Op_Text_Length, ' ');
    if (rt::read_unformatted_ios(unit, r, t, text) != 0) return fail(short_file);
    for (int c = 1; c <= 3; ++c)
      for (int row = 1; row <= 3; ++row) g.Ops(i).Rotation(row, c) = r[3 * (c - 1) + (row - 1)];
    g.Ops(i).Translation = t;
    g.Op_Texts(i) = text;
  }
  float asym[6];
  if (rt::read_unformatted_ios(unit, asym) != 0) return fail(short_file);
  for (int c = 1; c <= 2; ++c)
    for (int i = 1; i <= 3; ++i) g.Asym_Unit(i, c) = asym[3 * (c - 1) + (i - 1)];
  int32_t orbits = 0;
  if (rt::read_unformatted_ios(unit, orbits) != 0) return fail(short_file);
  if (orbits > Max_Orbits) return fail("Space-group record: more than 26 Wyckoff orbits");
  if (orbits < 0) return fail("Space-group record: a negative number of Wyckoff orbits");
  g.Wyckoff_Info.Num_Orbits = orbits;
  for (int32_t o = 1; o <= orbits; ++o) {
    WYCKOFF_ORBIT_TYPE& orbit = g.Wyckoff_Info.Orbits(o);
    int32_t positions = 0;
    std::string text(40, '\0');
    if (rt::read_unformatted_ios(unit, positions) != 0) return fail(short_file);
    if (positions > Max_Wyckoff_Positions)
      return fail("Space-group record: more than 48 positions in a Wyckoff orbit");
    if (positions < 0) return fail("Space-group record: a negative number of positions in a Wyckoff orbit");
    orbit.Num_Positions = positions;
    if (rt::read_unformatted_ios(unit, text) != 0) return fail(short_file);
    // An orbit text never filled is zero bytes in the file and empty here.
    while (!text.empty() && text.back() == '\0') text.pop_back();
    orbit.Representative = text;
    for (int32_t k = 1; k <= positions; ++k) {
      std::string p(40, ' ');
      if (rt::read_unformatted_ios(unit, p) != 0) return fail(short_file);
      orbit.Positions(k) = p;
    }
  }
}
}  // namespace

void Read_SpaceGroup_Unformatted(SPACE_GROUP_TYPE& result, int32_t unit, bool& ok, std::string* message) {
  // The record is read into a work copy. A file that ends early gives the
  // fields read so far; counts that contradict the record's room or each
  // other leave the caller's record as it was (nothing read after them
  // would be aligned).
  SPACE_GROUP_TYPE g;
  ok = true;
  bool bad_counts = false;
  auto fail = [&](std::string_view why) {
    ok = false;
    bad_counts = why != short_record_message;
    if (message) *message = std::string(why);
  };
  if (message) message->clear();
  read_record(g, unit, fail);
  if (!bad_counts) result = std::move(g);
}


}  // namespace zorl
