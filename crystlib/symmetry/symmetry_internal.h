// Helpers shared by the implementation files of the symmetry module: small
// 3x3 integer arithmetic, twelfths, fraction texts and fixed-width fields.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl::symmetry_detail {

inline IntMat3 identity3() {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i) m(i, i) = 1;
  return m;
}
inline IntMat3 negated(const IntMat3& a) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = -a(i, j);
  return m;
}
inline IntMat3 product(const IntMat3& a, const IntMat3& b) {
  IntMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) m(i, j) += a(i, k) * b(k, j);
  return m;
}
// A matrix from its nine elements, row by row.
inline IntMat3 rows(std::initializer_list<int> v) {
  IntMat3 m{};
  auto it = v.begin();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = *it++;
  return m;
}
inline RealVec3 times(const IntMat3& a, const RealVec3& v) {
  RealVec3 w{};
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) w(i) += static_cast<float>(a(i, k)) * v(k);
  return w;
}
inline RealMat3 real_of(const IntMat3& r) {
  RealMat3 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = static_cast<float>(r(i, j));
  return m;
}
// Each element rounded to the nearest integer (halves away from zero).
inline IntMat3 nearest_int(const RealMat3& a) {
  IntMat3 r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = static_cast<int32_t>(std::lround(a(i, j)));
  return r;
}
inline bool is_identity(const IntMat3& a) { return a == identity3(); }
inline bool is_minus_identity(const IntMat3& a) { return a == negated(identity3()); }
inline bool is_zero(const IntMat3& a) { return a == IntMat3{}; }

// Each component x + 10 minus its integer part (into [0, 1) for x > -10).
inline RealVec3 reduce_into_cell(const RealVec3& v) {
  const std::vector<float> r = Reduce_Into_Cell(Vector_View<const float>(v.data(), 3));
  return RealVec3{{r[0], r[1], r[2]}};
}

// Signed fraction text of x without blanks ("+1/2", "-1", "0", "+0.1230").
inline std::string fraction_text(float x) {
  std::string field(30, ' ');
  Real_To_Fraction_Text(x, field);
  return Remove_Blanks(field);
}

// The module's centring texts by lattice index 1..8 (P A B C I R F Z),
// for the space-group record and for groups in a new setting.
inline constexpr const char* Bravais_Texts[8] = {
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+"};

// Row of a rotation in the point-operation tables of the current axes
// (cubic 1..48, or hexagonal 1..24 when Current_Hexagonal); 0, with the
// module error of the lookup, when the rotation is not among them.
int32_t current_table_row(const IntMat3& rotation);
// "{<operation>|...}": each translation component that is one of the 16
// tabulated fractions (within 0.0002) as "-" or a blank and the fraction's
// text; a component that is none of them is left out.
std::string seitz_brace(std::string_view operation, const RealVec3& translation);

// Every x, y and z of a text replaced by letters[0], letters[1], letters[2]
// (the a, b, c of a setting change, the u, v, w of a moment).
inline void rename_xyz(std::string& s, const char letters[3]) {
  for (char& c : s)
    if (c >= 'x' && c <= 'z') c = letters[c - 'x'];
}

// True when a setting option selects the International Tables reading of a
// transformation matrix, its columns being the new axes: an option whose
// first two characters are exactly "it" or "IT".
inline bool it_columns(std::optional<std::string_view> opt) {
  return opt && (opt->substr(0, 2) == "it" || opt->substr(0, 2) == "IT");
}

// Vectors 1..n of the module's current lattice (column 1 the null one).
inline rt::Array<float, 2> current_lattice_vectors(int32_t n) {
  rt::Array<float, 2> v(3, n);
  for (int32_t k = 1; k <= n; ++k)
    for (int i = 1; i <= 3; ++i) v(i, k) = Current_Lattice.Vectors(i, k);
  return v;
}

// The terms of row i of a real matrix over three letters, without blanks
// and without a constant: a unit coefficient (within 0.0002) as its sign
// alone, a leading "+" of the row dropped, the letter in place of a
// numerator 1 ("x/2") or before the bar ("3x/2"); empty for a zero row.
// Operator texts from real matrices and setting-change texts share it.
std::string linear_terms(const RealMat3& m, int i, const char letters[3]);

// Assignment into a fixed text of n characters.
inline void assign(std::string& field, std::string_view value, int n) { field = rt::fit(value, n); }
// Assignment into an output argument whose length is the caller's field
// width; an empty argument takes the whole value.
inline void assign_out(std::string& field, std::string_view value) {
  if (field.empty())
    field = std::string(value);
  else
    field = rt::fit(value, static_cast<int>(field.size()));
}

// An operator of the group builders: rotation and translation in twelfths
// of the cell edges (0..11 inside the operator table).
struct Twelfths_Op {
  IntMat3 r{};
  int t[3] = {0, 0, 0};
  bool operator==(const Twelfths_Op& o) const {
    return r == o.r && t[0] == o.t[0] && t[1] == o.t[1] && t[2] == o.t[2];
  }
};

// Copies number, symbols, classes, setting code and asymmetric unit of
// setting-table record j into the group (symmetry_spacegroup.cpp).
void take_table_data(SPACE_GROUP_TYPE& group, int32_t j);

// The largest order of a space group (F m -3 m): a longer operator list is
// no space group.
inline constexpr int32_t Max_Group_Order = 192;

// The full operator list of a reduced set: the reduced operators, their
// inversion images (centre code 0 about centre, 2 at the origin), and
// copies of both by the centring vectors 2..nlat of lattice (3 x nlat).
std::vector<SYM_OPER_TYPE> expand_operators(int32_t nred, const Rotation_List& rotations,
                                            const Translation_List& translations, int32_t centre_code,
                                            const RealVec3& centre, const rt::Array<float, 2>& lattice,
                                            int32_t nlat);
// Why an operator list built by expand_operators is no space group
// (repeated operators, not closed modulo the lattice, more than 192
// operators, a translation no multiple of 1/24); empty when it is one.
std::string check_operator_group(const std::vector<SYM_OPER_TYPE>& ops, int32_t nred, int32_t nlat,
                                 bool centric);
// The setting record of a Hermann-Mauguin symbol written with or without
// blanks, in full or short form, with e glides, with an optional suffix
// (":1", ":R"); -1 when none. A symbol that names records of different
// groups is an error listing them (and -1).
int32_t find_hm_record(std::string_view symbol);
// The first setting record with lattice letter (upper case) whose group has
// exactly these operators; -1 when none.
int32_t record_with_operators(const std::vector<SYM_OPER_TYPE>& ops, char lattice_letter);

inline int mod12(int x) { return ((x % 12) + 12) % 12; }

// The operator table of the generator and Hall builders: at most 24 entries
// (the reduced set: no inversion images, no centring copies), entry 1 the
// identity, closed by powers and products with the lattice's centring
// reductions and equivalence tests (lattice index 1..8; Z uses the moduli).
struct Operator_Table {
  static constexpr int capacity = 24;
  std::vector<Twelfths_Op> entries;
  int lattice = 1;
  std::vector<int> z_moduli;
  // Writes the entries into rotations and translations (fractions of the
  // cell edges) from position 0 on; returns their number.
  int32_t copy_out(std::vector<IntMat3>& rotations, std::vector<RealVec3>& translations) const;
  // Adds the powers of entries first..last (1-based); false on overflow.
  bool add_powers(int first, int last);
  // Closes the table under products; false on overflow.
  bool close();
  // Centring reduction of a translation in place; true when it rejects
  // (only meaningful for the powers stage).
  bool reduce(int t[3]) const;
  bool equivalent(const int s[3]) const;
};

}  // namespace zorl::symmetry_detail
