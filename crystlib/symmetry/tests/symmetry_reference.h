// The cctbx reference data of the space-group tests (fixtures/
// symmetry_reference.txt, written once by scripts/references/make-symmetry-reference)
// and the comparison of a built group with it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"

namespace symmetry_test {

using namespace zorl;
using Op_Key = std::array<int, 12>;  // 9 rotation integers, translation in 24ths (0..23)

// One tabulated setting. The record number is its key, and the operators are sorted so that two
// lists can be compared with == whatever order they were produced in.
struct Reference_Setting {
  int record = 0, number = 0, centre_code = 0, order = 0;
  std::string crystal_system, laue, point_group, letter;
  std::vector<Op_Key> ops;  // sorted
};
// One special position. The row indexes Wyckoff_Table and the letter is a 1-based orbit index. The
// reader fills this type by member order, so moving a member would silently swap the integers.
struct Reference_Wyckoff {
  int row = 0, letter = 0, multiplicity = 0;
  std::string symbol, text;
};
// A point with all it is expected to give. The record indexes Setting_Table, and the images are
// the coordinates of its orbit.
struct Reference_Orbit {
  int record = 0, multiplicity = 0, site_order = 0;
  std::string letter;
  RealVec3 point{};
  std::vector<RealVec3> images;
};
// Settings are looked up by record number, while the two lists keep the order of the fixture.
struct Reference {
  std::map<int, Reference_Setting> settings;
  std::vector<Reference_Wyckoff> wyckoff;
  std::vector<Reference_Orbit> orbits;
};

// Empty fields inside the text are kept, but one after a final separator is dropped: "a||b" gives
// three parts and "a|" gives one. An empty text gives none.
inline std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, c)) parts.push_back(part);
  return parts;
}

// Reads three blank-separated numbers; components missing at the end stay 0.
inline RealVec3 read3(const std::string& s) {
  std::istringstream in(s);
  RealVec3 v{};
  in >> v(1) >> v(2) >> v(3);
  return v;
}

// Sorted operator keys of a ";"-separated list of 12 integers each.
inline std::vector<Op_Key> read_op_keys(const std::string& text) {
  std::vector<Op_Key> keys;
  for (const std::string& op : split(text, ';')) {
    std::istringstream o(op);
    Op_Key k{};
    for (int& v : k) o >> v;
    keys.push_back(k);
  }
  // The order must be the same as in op_keys, because the two lists are compared element by
  // element.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Calls take(kind, fields) for every line "<kind> <f1>|<f2>|..." of a
// fixture file (comment lines start with #).
template <class Take>
void read_fixture(const std::string& name, Take take) {
  // A file that cannot be opened gives no lines and raises nothing, so callers have to check that
  // data arrived.
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The line is cut at its first blank alone, so fields such as "P 21/c" may contain blanks
    // themselves.
    const size_t blank = line.find(' ');
    take(line.substr(0, blank), split(line.substr(blank + 1), '|'));
  }
}

inline const Reference& reference() {
  // The fixture is parsed at the first call and then kept, so all tests of a program share one
  // constant copy.
  static const Reference data = [] {
    Reference r;
    read_fixture("symmetry_reference.txt", [&](const std::string& kind, const std::vector<std::string>& f) {
      if (kind == "setting") {
        Reference_Setting s;
        s.record = std::stoi(f[0]);
        s.number = std::stoi(f[1]);
        s.crystal_system = f[2];
        s.laue = f[3];
        s.point_group = f[4];
        s.centre_code = std::stoi(f[5]);
        s.letter = f[6];
        s.order = std::stoi(f[7]);
        s.ops = read_op_keys(f[8]);
        // A second line with the same record number would replace the first.
        r.settings[s.record] = s;
      } else if (kind == "wyckoff") {
        // The fields are reordered here to match the members: integers first, then the two texts.
        r.wyckoff.push_back({std::stoi(f[0]), std::stoi(f[2]), std::stoi(f[4]), f[1], f[3]});
      } else if (kind == "orbit") {
        Reference_Orbit o;
        o.record = std::stoi(f[0]);
        o.letter = f[1];
        o.multiplicity = std::stoi(f[2]);
        o.site_order = std::stoi(f[3]);
        o.point = read3(f[4]);
        for (const std::string& p : split(f[5], ';')) o.images.push_back(read3(p));
        r.orbits.push_back(o);
      }
    });
    return r;
  }();
  return data;
}

// Turns a group's operators into integer keys, rotation row by row in places 0 to 8 and
// translation in 9 to 11. R(2,3), for example, goes to 3 * 1 + 2 = 5.
inline std::vector<Op_Key> op_keys(const SPACE_GROUP_TYPE& g) {
  std::vector<Op_Key> keys;
  for (int k = 1; k <= g.Multiplicity; ++k) {
    Op_Key key{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) key[static_cast<size_t>(3 * (i - 1) + j - 1)] = g.Ops(k).Rotation(i, j);
    // Rounding to 24ths removes float noise, and the double remainder brings negative values into
    // 0..23, since % keeps the sign in C++: -1/3 gives -8, then 16. A full cell gives 24, then 0.
    for (int i = 1; i <= 3; ++i)
      key[static_cast<size_t>(8 + i)] = ((nint(24.0f * g.Ops(k).Translation(i)) % 24) + 24) % 24;
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The orientation-free name of a Laue class or point group, as cctbx writes it.
inline std::string plain_class(const std::string& name) {
  static const std::map<std::string, std::string> same{
      {"-3 R", "-3"},  {"-3m R", "-3m"}, {"-3m1", "-3m"}, {"-31m", "-3m"}, {"m3", "m-3"},
      {"m3m", "m-3m"}, {"m2m", "mm2"},   {"2mm", "mm2"},  {"-4m2", "-42m"}, {"312", "32"},
      {"31m", "3m"},   {"-6m2", "-62m"}};
  const std::string t = rt::trim(name);
  const auto it = same.find(t);
  // Names without an entry are returned trimmed but otherwise unchanged.
  return it == same.end() ? t : it->second;
}

// Differences between a built group and the reference setting (empty when none).
inline std::string compare_group(const SPACE_GROUP_TYPE& g, const Reference_Setting& s) {
  // Collects all differences instead of stopping at the first, so one failure message shows the
  // whole picture. Class names go through plain_class on both sides, so a different orientation,
  // such as -3m1 against -31m, is no difference.
  std::ostringstream d;
  if (g.Multiplicity != s.order) d << " multiplicity " << g.Multiplicity << " != " << s.order << ";";
  if (op_keys(g) != s.ops) d << " operator set differs;";
  if (g.Number != s.number) d << " number " << g.Number << " != " << s.number << ";";
  if (rt::trim(g.Crystal_System) != s.crystal_system)
    d << " crystal system '" << rt::trim(g.Crystal_System) << "' != " << s.crystal_system << ";";
  if (plain_class(g.Laue_Class) != plain_class(s.laue)) d << " Laue '" << rt::trim(g.Laue_Class) << "' != " << s.laue << ";";
  if (plain_class(g.Point_Group) != plain_class(s.point_group))
    d << " point group '" << rt::trim(g.Point_Group) << "' != " << s.point_group << ";";
  if (g.Centre_Code != s.centre_code) d << " centre code " << g.Centre_Code << " != " << s.centre_code << ";";
  if (rt::trim(g.Lattice_Letter) != s.letter) d << " lattice '" << g.Lattice_Letter << "' != " << s.letter << ";";
  return d.str();
}

}  // namespace symmetry_test
