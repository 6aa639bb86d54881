// Small operator helpers: comparison and products of operators, comparison
// of groups, the centring-record allocator, Laue and point-group indices,
// magnetic operator letters and the character tests of the symbol reader.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

// Translations are compared as they stand, not modulo the cell, so 0 and 1 along an axis count as
// different; rotations must match exactly.
bool Equal_Sym_Op(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a.Translation(i) - b.Translation(i)) > Symmetry_Eps) return false;
  return a.Rotation == b.Rotation;
}

// Looser than Equal_Sym_Op: the translations may differ by any vector that Is_Lattice_Vector
// accepts for this lattice letter.
bool Equiv_Sym_Op_Lattice(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b, std::string_view letter) {
  RealVec3 d{};
  for (int i = 1; i <= 3; ++i) d(i) = a.Translation(i) - b.Translation(i);
  return Is_Lattice_Vector(d, letter) && a.Rotation == b.Rotation;
}

// Looks at the first n entries or the whole list, whichever is shorter, so an empty list or n = 0
// makes every operator new.
bool Is_New_Sym_Op(const SYM_OPER_TYPE& op, int32_t n, const std::vector<SYM_OPER_TYPE>& list) {
  for (int32_t k = 0; k < n && k < static_cast<int32_t>(list.size()); ++k)
    if (Equal_Sym_Op(op, list[static_cast<size_t>(k)])) return false;
  return true;
}

// The product acts as b first, then a: b's translation is carried through a. The result is not
// brought back into the cell.
SYM_OPER_TYPE Product_Sym_Op(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b) {
  SYM_OPER_TYPE p;
  p.Rotation = product(a.Rotation, b.Rotation);
  p.Translation = Apply_Real_Op(a, b.Translation);
  return p;
}

// Leaving reduce unset means reduce; an explicit false is needed to keep the raw translation.
SYM_OPER_TYPE Product_Sym_Op_Cell(const SYM_OPER_TYPE& a, const SYM_OPER_TYPE& b, std::optional<bool> reduce) {
  SYM_OPER_TYPE p = Product_Sym_Op(a, b);
  if (!reduce || *reduce) p.Translation = reduce_into_cell(p.Translation);
  return p;
}

// A group with multiplicity 0 or without operator texts equals nothing, not even itself.
bool Equal_Space_Groups(const SPACE_GROUP_TYPE& g1, const SPACE_GROUP_TYPE& g2) {
  if (g1.Multiplicity == 0 || g2.Multiplicity == 0 || g1.Multiplicity != g2.Multiplicity) return false;
  if (!g1.Op_Texts.allocated() || !g2.Op_Texts.allocated()) return false;
  return Equal_Word_Sets(Vector_View<const std::string>(g1.Op_Texts.data(), static_cast<int32_t>(g1.Op_Texts.size())),
                         g1.Multiplicity,
                         Vector_View<const std::string>(g2.Op_Texts.data(), static_cast<int32_t>(g2.Op_Texts.size())),
                         g2.Multiplicity);
}

// On hexagonal axes some rotation has two non-zero entries in column 1 or 2: the threefold (0 -1 0
// / 1 -1 0 / 0 0 1) gives 1 + 1 = 2 in column 2, while signed axis permutations give 1. The scan
// starts at 2 because entry 1 is taken to be the identity.
bool Has_Hexagonal_Rotations(int32_t n, const Rotation_List& rotations) {
  for (int32_t k = 2; k <= n && k <= static_cast<int32_t>(rotations.size()); ++k) {
    const IntMat3& r = rotations[static_cast<size_t>(k - 1)];
    for (int c = 1; c <= 2; ++c)
      if (std::abs(r(1, c)) + std::abs(r(2, c)) + std::abs(r(3, c)) > 1) return true;
  }
  return false;
}

void Allocate_Lattice_Centring(LATTICE_CENTRING_TYPE& record, int32_t n, std::optional<bool> four_rows) {
  // The whole record is reset first, so centring vectors held before the call are lost.
  record = LATTICE_CENTRING_TYPE{};
  record.Centring_Vectors.allocate((four_rows && *four_rows) ? 4 : 3, std::max(n, 0));
  record.Num_Centring_Vectors = n;
  record.Is_Set = false;
}

namespace {
// The name tables are compared as blank-padded five-character texts, so the symbol must be brought
// to that width before the == test.
std::string first_five(std::string_view symbol) { return rt::fit(rt::adjustl(symbol), 5); }
}  // namespace

int32_t Laue_Class_Index(std::string_view symbol) {
  const std::string s = first_five(symbol);
  // Entries 15 and 16 are alternative names that share the indices 13 and 14; 0 means no match.
  for (int32_t k = 1; k <= 16; ++k)
    if (Laue_Class_Names(k) == s) return k == 15 ? 13 : (k == 16 ? 14 : k);
  return 0;
}

int32_t Point_Group_Index(std::string_view symbol) {
  const std::string s = first_five(symbol);
  // Entries 40 and 41 are second spellings of classes 36 and 39. The spelling "-3m1" is handled
  // after the loop and gives 23.
  for (int32_t k = 1; k <= 41; ++k)
    if (Point_Group_Names(k) == s) return k == 40 ? 36 : (k == 41 ? 39 : k);
  return s == "-3m1 " ? 23 : 0;
}

// Blanks are dropped and the result is padded or cut to the length of text. With moment_letters
// each x, y or z grows by one character, so the field needs trailing blanks to hold "mx,my,mz".
std::string Magnetic_Symbol_From_Xyz(std::string_view text, bool moment_letters) {
  std::string out;
  const int32_t n = rt::len_trim(text);
  for (int32_t k = 0; k < n; ++k) {
    const char c = text[static_cast<size_t>(k)];
    if (c == 'x' || c == 'y' || c == 'z')
      out += moment_letters ? std::string("m") + c : std::string(1, static_cast<char>('u' + (c - 'x')));
    else if (c != ' ')
      out += c;
  }
  return rt::fit(out, static_cast<int>(text.size()));
}

bool Is_Axis_Order_Char(std::string_view c) {
  const std::string t = rt::trim(c);
  return t.size() == 1 && t[0] >= '1' && t[0] <= '6';
}
// Upper case only, unlike Is_Xyz_Char, which takes both cases.
bool Is_Plane_Char(std::string_view c) {
  const std::string t = rt::trim(c);
  return t.size() == 1 && std::string_view("ABCDMN").find(t[0]) != std::string_view::npos;
}
bool Is_Xyz_Char(std::string_view c) {
  const std::string t = rt::trim(c);
  return t.size() == 1 && std::string_view("xXyYzZ").find(t[0]) != std::string_view::npos;
}
// Here c is not trimmed, unlike in the tests above.
bool Is_Digit_Char(std::string_view c) { return rt::index("0123456789", c) > 0; }

}  // namespace zorl
