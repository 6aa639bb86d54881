// Rational operators of any dimension: symbols, products, closure of a set of
// generators and the completion of a group record (centring, centre, reduced set).
#include "crystlib/superspace/zorl_rational_groups.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"

namespace zorl {

// Errors in this file travel through one shared state instead of return values; set raises the
// flag and replaces any earlier message. Generate_Group and Group_From_Generator_List clear the
// state on entry, but Symm_Oper_From_Symbol only raises it, so a caller reading a single symbol
// must reset first to know whether that symbol failed.
void Group_Error_State_Type::set(const std::string& text) {
  error = true;
  message = rt::fit(text, message_length);
}

rt::Array<RATIONAL, 2> Rational_Identity_Matrix(int32_t order) {
  rt::Array<RATIONAL, 2> m(order, order);
  for (int32_t i = 1; i <= order; ++i) m(i, i) = Rational_From_Int(1);
  return m;
}

// Every entry starts as the identity without time inversion, so one that is never overwritten is
// still a valid operator. Group_From_Generator_List relies on this for entry 1. A negative n gives
// an empty array.
void Allocate_Operators(int32_t order, int32_t n, rt::Array<SYMM_OPER_TYPE, 1>& ops) {
  ops.allocate(std::max(n, 0));
  for (int32_t i = 1; i <= n; ++i) {
    ops(i).Time_Inv = 1;
    ops(i).Det = 1;
    ops(i).Mat = Rational_Identity_Matrix(order);
  }
}

void Allocate_Group(int32_t D, int32_t multiplicity, GROUP_TYPE& group) {
  group.Multiplicity = multiplicity;
  group.Op_Dimension = D;
  group.Op.allocate(std::max(multiplicity, 0));
  group.Symb_Op.allocate(std::max(multiplicity, 0));
  for (int32_t i = 1; i <= multiplicity; ++i) {
    group.Op(i).Mat.allocate(D, D);
    group.Symb_Op(i) = std::string(80, ' ');
  }
}

// From order 4 on this is the determinant of the external 3x3 block. At order 3 the bottom row 0 0
// 1 makes it equal to that of the 2x2 rotation block. Smaller matrices report 1 without a look at
// their entries.
int32_t Det_Of_Block3(const rt::Array<RATIONAL, 2>& m) {
  if (m.size(1) < 3) return 1;
  const RATIONAL d = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                     m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                     m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
  return Rational_Nint(d);
}

namespace {

const char* const Xyz_Letters[] = {"x", "y", "z", "t", "u", "v", "w", "p", "q", "r"};

// Coordinate name of position k (1-based) in the chosen letter set.
std::string coordinate_name(int32_t k, const std::string& letters) {
  const std::string l = rt::trim(rt::lower(letters));
  // The letter set is recognised by how it begins: "x1" numbers the coordinates, "abc" counts
  // letters from a, and other text takes the table. Position 4 is therefore x4, d or t. Beyond ten
  // the table runs out and the numbered form steps in.
  if (l.rfind("x1", 0) == 0) return "x" + std::to_string(k);
  if (l.rfind("abc", 0) == 0) return std::string(1, static_cast<char>('a' + k - 1));
  if (k >= 1 && k <= 10) return Xyz_Letters[k - 1];
  return "x" + std::to_string(k);
}

bool read_int_item(const std::string& s, int32_t& value) {
  const std::string t = rt::trim(rt::adjustl(s));
  if (t.empty()) return false;
  const char* b = t.data() + ((t[0] == '+') ? 1 : 0);
  // The item must be a whole number to its last character: "1/2" stops at the slash and is
  // refused. By then value may already hold the 1, so callers must not use it after false.
  const auto r = std::from_chars(b, t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

// Reads an unsigned number "n", "n/m" or "0.25" at pos; false when none.
bool read_number(const std::string& s, size_t& pos, RATIONAL& value) {
  // pos moves only on success, so read_row can look for a coordinate at the same place when no
  // number is found.
  size_t p = pos;
  while (p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.')) ++p;
  if (p == pos) return false;
  const std::string num = s.substr(pos, p - pos);
  if (num.find('.') != std::string::npos) {
    char* end = nullptr;
    const double x = std::strtod(num.c_str(), &end);
    if (end != num.c_str() + num.size()) return false;
    value = Rational_From_Double(x);
  } else {
    int64_t n = 0;
    if (std::from_chars(num.data(), num.data() + num.size(), n).ec != std::errc()) return false;
    value = Rational_From_Int64(n);
  }
  if (p < s.size() && s[p] == '/') {
    size_t q = p + 1;
    while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
    int64_t den = 0;
    // A slash without digits, a denominator that overflows 64 bits and a zero denominator all
    // refuse the number. "3/4" divides 3 by 4 and leaves pos behind the 4.
    if (q == p + 1 || std::from_chars(s.data() + p + 1, s.data() + q, den).ec != std::errc() || den == 0)
      return false;
    value = Rational_Divide_Int(value, den);
    p = q;
  }
  pos = p;
  return true;
}

// Index (1-based) of the coordinate named at pos, 0 when none stands there.
int32_t read_coordinate(const std::string& s, size_t& pos) {
  if (pos >= s.size()) return 0;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
  // The numbered form has to be tried before the table, which would take the x of "x4" as
  // coordinate 1 and leave the 4 behind.
  if (c == 'x' && pos + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[pos + 1]))) {
    size_t q = pos + 1;
    while (q < s.size() && std::isdigit(static_cast<unsigned char>(s[q]))) ++q;
    int32_t k = 0;
    std::from_chars(s.data() + pos + 1, s.data() + q, k);
    pos = q;
    return k;
  }
  for (int32_t k = 0; k < 10; ++k)
    if (c == Xyz_Letters[k][0]) {
      ++pos;
      return k + 1;
    }
  // None of the letters a to j stands in the table, so trying the abc set last causes no clash.
  if (c >= 'a' && c <= 'j') {
    ++pos;
    return c - 'a' + 1;
  }
  return 0;
}

// One row of the matrix from one coordinate item; false on a malformed item.
bool read_row(const std::string& item, int32_t row, int32_t D, rt::Array<RATIONAL, 2>& mat) {
  std::string s;
  for (char c : item)
    if (c != ' ' && c != '\t') s += c;
  if (s.empty()) return false;
  size_t pos = 0;
  // Each pass takes one term: sign, number, optional star, coordinate. In "-x+1/2" the first pass
  // adds -1 to column 1; the second finds 1/2 without a coordinate and adds it to the translation
  // column D. Terms accumulate, so "x+x" gives 2.
  while (pos < s.size()) {
    int sign = 1;
    if (s[pos] == '+' || s[pos] == '-') {
      sign = s[pos] == '-' ? -1 : 1;
      ++pos;
    }
    RATIONAL coef = Rational_From_Int(1);
    const bool has_number = read_number(s, pos, coef);
    if (pos < s.size() && s[pos] == '*') ++pos;
    const int32_t k = read_coordinate(s, pos);
    if (k == 0 && !has_number) return false;
    // Column D holds the translation, so a coordinate number that would reach it, such as x4 in a
    // three-dimensional symbol, is refused.
    if (k > D - 1) return false;
    if (sign < 0) coef = Rational_Negate(coef);
    if (k == 0)
      mat(row, D) = mat(row, D) + coef;
    else
      mat(row, k) = mat(row, k) + coef;
    // A further term has to open with its own sign; "xy" is malformed, not x+y.
    if (pos < s.size() && s[pos] != '+' && s[pos] != '-') return false;
  }
  return true;
}

// Empty pieces are kept, so "x,,z" yields three items and the middle one then fails in read_row.
// An empty text yields one empty item.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

// Sign 1 finds pure translations and sign -1 inversions. The translation column and Time_Inv are
// not looked at, so callers test those themselves.
bool is_identity_block(const rt::Array<RATIONAL, 2>& m, int32_t n, int sign) {
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j)
      if (!Rational_Equal_Int(m(i, j), i == j ? sign : 0)) return false;
  return true;
}

bool translation_is_zero(const rt::Array<RATIONAL, 2>& m, int32_t n) {
  for (int32_t k = 1; k <= n; ++k)
    if (Rational_Not_Equal_Int(m(k, n + 1), 0)) return false;
  return true;
}

// Operators that differ by whole cells count as the same. Bringing column D into [0, 1) gives them
// one form, so that exact comparison works: 1/2 + 1/2 becomes 0. Without this the powers of a
// screw axis would never repeat and the closure would not end.
void reduce_translation(rt::Array<RATIONAL, 2>& m) {
  const int32_t D = static_cast<int32_t>(m.size(1));
  for (int32_t k = 1; k < D; ++k) Rational_Into_Unit_Interval(m(k, D));
}

}  // namespace

void Symm_Oper_From_Symbol(const std::string& symbol, SYMM_OPER_TYPE& op) {
  std::vector<std::string> items = split(rt::trim(symbol), ',');
  int32_t time_inv = 1;
  int32_t D;
  // With two items or more, a whole number in last place is taken as the time-inversion sign, not
  // as a row. "x,y,z,-1" has four items, loses one and gives D = 4: three rows and the translation
  // column.
  if (items.size() >= 2 && read_int_item(items.back(), time_inv)) {
    items.pop_back();
    D = static_cast<int32_t>(items.size()) + 1;
  } else {
    // A refused item may still have changed time_inv, as "-1/2+x" leaves -1 there, so the default
    // is put back.
    time_inv = 1;
    D = static_cast<int32_t>(items.size()) + 1;
  }
  op = SYMM_OPER_TYPE{};
  op.Mat = rt::Array<RATIONAL, 2>(D, D);
  // The bottom row 0 ... 0 1 lets a plain matrix product combine rotations and translations
  // together.
  op.Mat(D, D) = Rational_From_Int(1);
  op.Time_Inv = time_inv < 0 ? -1 : 1;
  if (D < 2 || (time_inv != 1 && time_inv != -1)) {
    Group_Error_State.set(" Wrong operator symbol: " + rt::trim(symbol));
    return;
  }
  for (int32_t row = 1; row < D; ++row)
    if (!read_row(items[row - 1], row, D, op.Mat)) {
      Group_Error_State.set(" Wrong operator symbol: " + rt::trim(symbol));
      return;
    }
  // A symbol that lost a digit ("x1,x2,x,x4": x read as x1) still reads as
  // rows, but as a singular matrix: no symmetry operator, and a group built
  // from it is wrong without a word.
  if (!Rational_Operator_Invertible(op.Mat)) {
    Group_Error_State.set(" The operator " + rt::trim(symbol) + " is not invertible (its matrix is singular)");
    return;
  }
  op.Det = Det_Of_Block3(op.Mat);
}

// The linear block decides alone, because a bottom row of 0 ... 0 1 gives the full matrix the same
// determinant. The view addresses the first D-1 rows and columns in the matrix's own storage, with
// D as the step from one line to the next.
bool Rational_Operator_Invertible(const rt::Array<RATIONAL, 2>& mat) {
  const int32_t D = static_cast<int32_t>(mat.size(1));
  if (D < 2 || mat.size(2) != D) return false;
  const Matrix_View<const RATIONAL> block(mat.data(), D - 1, D - 1, 1, D);
  return Rational_Not_Equal_Int(Rational_Determinant(block), 0);
}

// Writes each row as terms that read_row understands: -1 0 0 with translation 1/2 becomes
// "-x+1/2". A coefficient of 1 is left out, and an empty row becomes "0" to keep its place between
// the commas. A null time_inv omits the sign item. The result is fitted to 80 characters, so trim
// it before comparing.
std::string Get_Symb_Op_From_Mat(const rt::Array<RATIONAL, 2>& mat, const std::string& letters,
                                 const int32_t* time_inv) {
  const int32_t D = static_cast<int32_t>(mat.size(1));
  std::string out;
  for (int32_t i = 1; i < D; ++i) {
    std::string row;
    for (int32_t j = 1; j < D; ++j) {
      const RATIONAL c = Rational_Simplify(mat(i, j));
      if (Rational_Equal_Int(c, 0)) continue;
      const bool negative = c.numerator < 0;
      const RATIONAL a = Rational_Abs(c);
      row += negative ? "-" : (row.empty() ? "" : "+");
      if (!Rational_Equal_Int(a, 1)) row += rt::trim(Rational_To_Text(a));
      row += coordinate_name(j, letters);
    }
    const RATIONAL t = Rational_Simplify(mat(i, D));
    if (Rational_Not_Equal_Int(t, 0)) {
      const std::string text = rt::trim(Rational_To_Text(t));
      // A negative translation brings its own minus sign; only the others need a plus.
      if (!row.empty() && text[0] != '-') row += "+";
      row += text;
    }
    if (row.empty()) row = "0";
    out += (i > 1 ? "," : "") + row;
  }
  if (time_inv) out += *time_inv < 0 ? ",-1" : ",1";
  return rt::fit(out, 80);
}

// The product applies b first and then a, so the order of the arguments matters. Multiplying the
// two Det values is right as long as the external rows contain no internal coordinate, for then
// the external blocks multiply among themselves.
SYMM_OPER_TYPE Multiply_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
  SYMM_OPER_TYPE c;
  c.Mat = Rational_Matrix_Product(a.Mat, b.Mat);
  reduce_translation(c.Mat);
  c.Time_Inv = a.Time_Inv * b.Time_Inv;
  c.Det = a.Det * b.Det;
  return c;
}

// The comparison is exact, so both translations must already be reduced; otherwise the same
// symmetry one cell apart would look new.
bool Equal_Symm_Oper(const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
  return a.Time_Inv == b.Time_Inv && Rational_Equal_Matrices(a.Mat, b.Mat);
}

// ops is input and output: its first n entries are the generators, its size is the largest order
// allowed, and the group ends up in the first multiplicity entries. When the closure outgrows the
// array the error is set, the partial list stays and table is not written.
void Generate_Group(int32_t n, rt::Array<SYMM_OPER_TYPE, 1>& ops, int32_t& multiplicity,
                    rt::Array<int32_t, 2>* table) {
  Group_Error_State.reset();
  const int32_t capacity = static_cast<int32_t>(ops.size());
  multiplicity = 0;
  // The given operators, translations into [0, 1) and duplicates dropped.
  for (int32_t i = 1; i <= std::min(n, capacity); ++i) {
    // Duplicates are squeezed out in place. multiplicity is below i at this point, so a kept
    // operator lands on an entry that has already been read.
    SYMM_OPER_TYPE op = ops(i);
    op.Det = Det_Of_Block3(op.Mat);
    reduce_translation(op.Mat);
    bool known = false;
    for (int32_t k = 1; k <= multiplicity && !known; ++k) known = Equal_Symm_Oper(ops(k), op);
    if (!known) ops(++multiplicity) = op;
  }
  // Closure: every product of two members joins until nothing new appears.
  for (int32_t i = 1; i <= multiplicity; ++i) {
    for (int32_t j = 1; j <= multiplicity; ++j) {
      // Both orders are needed. An operator appended after i has finished meets that earlier one
      // only when it becomes i itself, and the swapped pair then supplies the product with the
      // earlier operator on the left.
      for (const auto& [x, y] : {std::pair{i, j}, std::pair{j, i}}) {
        SYMM_OPER_TYPE p = Multiply_Symm_Oper(ops(x), ops(y));
        bool known = false;
        for (int32_t k = 1; k <= multiplicity && !known; ++k) known = Equal_Symm_Oper(ops(k), p);
        if (known) continue;
        if (multiplicity >= capacity) {
          Group_Error_State.set(" Max_Order (" + std::to_string(capacity) +
                                ") reached! The provided generators may not form a group!");
          return;
        }
        ops(++multiplicity) = std::move(p);
      }
    }
  }
  if (table) {
    table->allocate(multiplicity, multiplicity);
    // Entry (i, j) is the position of ops(i) times ops(j). The list is closed by now, so the
    // search finds a match.
    for (int32_t i = 1; i <= multiplicity; ++i)
      for (int32_t j = 1; j <= multiplicity; ++j) {
        const SYMM_OPER_TYPE p = Multiply_Symm_Oper(ops(i), ops(j));
        for (int32_t k = 1; k <= multiplicity; ++k)
          if (Equal_Symm_Oper(ops(k), p)) {
            (*table)(i, j) = k;
            break;
          }
      }
  }
}

// Only the first 256 characters are read. Blank pieces are skipped, so a closing semicolon does no
// harm, and a generator without a sign item gets ",1": "-x,-y,-z" becomes "-x,-y,-z,1".
void Get_Generators_From_String(const std::string& text, int32_t& dimension, int32_t& number,
                                std::vector<std::string>& generators) {
  generators.clear();
  number = 0;
  dimension = 0;
  for (const std::string& part : split(text.substr(0, std::min<size_t>(text.size(), 256)), ';')) {
    std::string g = rt::trim(rt::adjustl(part));
    if (g.empty()) continue;
    const std::vector<std::string> items = split(g, ',');
    int32_t sign = 0;
    if (items.size() < 2 || !read_int_item(items.back(), sign)) g += ",1";
    generators.push_back(rt::fit(g, 40));
  }
  number = static_cast<int32_t>(generators.size());
  // The sign item is counted too, which makes this the matrix order: "x,y,z,1" gives 4.
  if (number > 0) dimension = static_cast<int32_t>(split(rt::trim(generators[0]), ',').size());
}

// Expects Op to hold a closed list with reduced translations, as Generate_Group leaves it. The
// operators are copied first because Op is rewritten in a new order further down.
void Complete_Rational_Group(SPG_TYPE& g, const std::string& letters) {
  const int32_t D = g.Op_Dimension, n = D - 1, m = g.Multiplicity;
  std::vector<SYMM_OPER_TYPE> ops;
  for (int32_t i = 1; i <= m; ++i) ops.push_back(g.Op(i));
  // Pure translations: centring (Time_Inv 1) and anti-translations.
  std::vector<std::vector<RATIONAL>> lat, alat;
  for (int32_t i = 0; i < m; ++i) {
    // The identity and time inversion by itself carry no shift and are not counted, so Num_Lat is
    // 0 for a primitive lattice.
    if (!is_identity_block(ops[i].Mat, n, 1) || translation_is_zero(ops[i].Mat, n)) continue;
    std::vector<RATIONAL> t(n);
    for (int32_t k = 1; k <= n; ++k) t[k - 1] = ops[i].Mat(k, D);
    (ops[i].Time_Inv == 1 ? lat : alat).push_back(t);
  }
  g.Num_Lat = static_cast<int32_t>(lat.size());
  g.Num_aLat = static_cast<int32_t>(alat.size());
  g.Centring_Translations.allocate(n, g.Num_Lat);
  for (int32_t j = 1; j <= g.Num_Lat; ++j)
    for (int32_t k = 1; k <= n; ++k) g.Centring_Translations(k, j) = lat[j - 1][k - 1];
  g.Anti_Translations.allocate(n, g.Num_aLat);
  for (int32_t j = 1; j <= g.Num_aLat; ++j)
    for (int32_t k = 1; k <= n; ++k) g.Anti_Translations(k, j) = alat[j - 1][k - 1];
  if (g.Num_Lat > 0) g.Lattice_Letter = "X";
  // Centre of symmetry: the first operator whose block is minus the identity.
  g.Centre_coord.allocate(n);
  g.Centred = 1;
  int32_t inversion = -1;
  for (int32_t i = 0; i < m; ++i)
    if (is_identity_block(ops[i].Mat, n, -1)) {
      inversion = i;
      break;
    }
  if (inversion >= 0) {
    // Centred is 1 without a centre, 2 with the centre at the origin and 0 with it elsewhere.
    g.Centred = translation_is_zero(ops[inversion].Mat, n) ? 2 : 0;
    g.Anti_Centred = ops[inversion].Time_Inv;
    // The operator -x+t leaves the point t/2 in place, so a translation of 1/2 puts the centre at
    // 1/4.
    for (int32_t k = 1; k <= n; ++k) g.Centre_coord(k) = Rational_Divide_Int(ops[inversion].Mat(k, D), 2);
  }
  // Reduced set: one operator per coset of the centring translations, and of
  // the inversion in a centrosymmetric group. Op is rewritten as the reduced
  // set, its inversion images, then one block per centring translation, so
  // that the reduced set stands at the head of Op as its users expect.
  auto same_mod_centring = [&](const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b) {
    if (a.Time_Inv != b.Time_Inv) return false;
    if (Rational_Equal_Matrices(a.Mat, b.Mat)) return true;
    for (const auto& t : lat) {
      // Adding t to the translation column is the same as applying the centring translation after
      // b. The sum has to be reduced again before it can equal a stored operator.
      rt::Array<RATIONAL, 2> c = b.Mat;
      for (int32_t k = 1; k <= n; ++k) c(k, D) = c(k, D) + t[k - 1];
      reduce_translation(c);
      if (Rational_Equal_Matrices(a.Mat, c)) return true;
    }
    return false;
  };
  std::vector<SYMM_OPER_TYPE> reduced, images;
  auto covered = [&](const SYMM_OPER_TYPE& op) {
    for (const auto& r : reduced)
      if (same_mod_centring(r, op)) return true;
    for (const auto& r : images)
      if (same_mod_centring(r, op)) return true;
    return false;
  };
  for (int32_t i = 0; i < m; ++i) {
    if (covered(ops[i])) continue;
    reduced.push_back(ops[i]);
    // The image is recorded at once, so that a later operator differing from this one by the
    // inversion counts as covered. In a centrosymmetric group the reduced set is thus half of each
    // block.
    if (inversion >= 0) images.push_back(Multiply_Symm_Oper(ops[inversion], ops[i]));
  }
  std::vector<SYMM_OPER_TYPE> ordered = reduced;
  ordered.insert(ordered.end(), images.begin(), images.end());
  const size_t block = ordered.size();
  for (const auto& t : lat) {
    // Only Mat is set, so Time_Inv and Det enter the products with the type's default values.
    SYMM_OPER_TYPE L;
    L.Mat = Rational_Identity_Matrix(D);
    for (int32_t k = 1; k <= n; ++k) L.Mat(k, D) = t[k - 1];
    // With L on the right the shift is rotated by the operator, but rotations of the group map the
    // centring vectors onto each other, so the blocks still cover each coset once.
    for (size_t i = 0; i < block; ++i) ordered.push_back(Multiply_Symm_Oper(ordered[i], L));
  }
  // The sizes must multiply up to the order. With a centre, one centring vector and two reduced
  // operators, 2 x 2 x 2 gives 8. On a mismatch Op keeps its old order.
  if (static_cast<int32_t>(ordered.size()) == m) {
    for (int32_t i = 1; i <= m; ++i) g.Op(i) = ordered[i - 1];
    g.NumOps = static_cast<int32_t>(reduced.size());
  } else {
    g.NumOps = m;  // no coset structure found: the whole list is the reduced set
  }
  // The symbols are written only after the reordering, so that Symb_Op(i) describes Op(i).
  g.Symb_Op.allocate(m);
  for (int32_t i = 1; i <= m; ++i) g.Symb_Op(i) = Get_Symb_Op_From_Mat(g.Op(i).Mat, letters, &g.Op(i).Time_Inv);
  g.Symbol_Letters = rt::trim(letters).substr(0, 6);
  bool any_time_inversion = false, grey = false;
  for (int32_t i = 1; i <= m; ++i) {
    if (g.Op(i).Time_Inv < 0) any_time_inversion = true;
    if (g.Op(i).Time_Inv < 0 && is_identity_block(g.Op(i).Mat, n, 1) && translation_is_zero(g.Op(i).Mat, n))
      grey = true;
  }
  g.MagType = g.Num_aLat > 0 ? 4 : grey ? 2 : any_time_inversion ? 3 : 1;
}

// group is not touched until the closure has succeeded, so after an error it keeps its earlier
// content. The identity goes into the table first and stays Op(1) after the reordering, which
// SSG_SITE_STABILIZER depends on.
void Group_From_Generator_List(const std::vector<std::string>& symbols, SPG_TYPE& group) {
  Group_Error_State.reset();
  if (symbols.empty()) {
    Group_Error_State.set(" No generators given");
    return;
  }
  std::vector<SYMM_OPER_TYPE> gens;
  for (const std::string& s : symbols) {
    SYMM_OPER_TYPE op;
    Symm_Oper_From_Symbol(s, op);
    if (Group_Error_State.error) return;
    // Operators of different order cannot be multiplied, so the first generator fixes the order
    // for all.
    if (!gens.empty() && op.Mat.size(1) != gens.front().Mat.size(1)) {
      Group_Error_State.set(" Generators of different dimensions: " + rt::trim(s));
      return;
    }
    gens.push_back(std::move(op));
  }
  const int32_t D = static_cast<int32_t>(gens.front().Mat.size(1));
  rt::Array<SYMM_OPER_TYPE, 1> table;
  Allocate_Operators(D, Max_Group_Order, table);
  int32_t count = 1;  // the identity first
  for (auto& g : gens) table(++count) = std::move(g);
  int32_t multiplicity = 0;
  Generate_Group(count, table, multiplicity);
  if (Group_Error_State.error) return;
  group.Op_Dimension = D;
  group.Multiplicity = multiplicity;
  group.Op.allocate(multiplicity);
  for (int32_t i = 1; i <= multiplicity; ++i) group.Op(i) = table(i);
  Complete_Rational_Group(group, "xyz");
  std::string list;
  for (size_t i = 0; i < symbols.size(); ++i) list += (i ? ";" : "") + rt::trim(symbols[i]);
  group.Generators_List = list.substr(0, 256);
}

void Group_From_Generator_String(const std::string& text, SPG_TYPE& group) {
  int32_t dimension = 0, number = 0;
  std::vector<std::string> generators;
  Get_Generators_From_String(text, dimension, number, generators);
  Group_From_Generator_List(generators, group);
  // The caller's own text replaces the list joined from the completed generators, which carry an
  // added ",1" where the sign was missing.
  if (!Group_Error_State.error) group.Generators_List = rt::trim(text).substr(0, 256);
}

// vectors needs at least three rows. Zero vectors and repeats modulo whole cells are dropped, so
// the count in v is of distinct centrings: (1/2,1/2,0) together with (3/2,1/2,1) still gives C.
// Sets that match no standard pattern give Z.
void Get_Lattice_Type(int32_t n, const rt::Array<RATIONAL, 2>& vectors, std::string& letter) {
  // Standard centrings by their vectors' 3-D parts (integer parts ignored).
  auto frac = [](const RATIONAL& r) {
    RATIONAL x = r;
    Rational_Into_Unit_Interval(x);
    return Rational_To_Double(x);
  };
  std::vector<std::array<double, 3>> v;
  for (int32_t j = 1; j <= n; ++j) {
    std::array<double, 3> t{frac(vectors(1, j)), frac(vectors(2, j)), frac(vectors(3, j))};
    if (t[0] == 0 && t[1] == 0 && t[2] == 0) continue;
    if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
  }
  // The comparison of doubles is exact, without a tolerance, so the thirds must come out of
  // Rational_To_Double as the same quotients.
  auto has = [&](double a, double b, double c) {
    return std::find(v.begin(), v.end(), std::array<double, 3>{a, b, c}) != v.end();
  };
  letter = "Z";
  if (v.empty()) letter = "P";
  else if (v.size() > 3) letter = "Z";
  else if (v.size() == 1 && has(0, 0.5, 0.5)) letter = "A";
  else if (v.size() == 1 && has(0.5, 0, 0.5)) letter = "B";
  else if (v.size() == 1 && has(0.5, 0.5, 0)) letter = "C";
  else if (v.size() == 1 && has(0.5, 0.5, 0.5)) letter = "I";
  else if (v.size() == 2 && has(2.0 / 3, 1.0 / 3, 1.0 / 3) && has(1.0 / 3, 2.0 / 3, 2.0 / 3)) letter = "R";
  else if (v.size() == 3 && has(0, 0.5, 0.5) && has(0.5, 0, 0.5) && has(0.5, 0.5, 0)) letter = "F";
}

namespace {

// The 3-D point group through the space-group builder of the symmetry module:
// a symmorphic group of the distinct rotation blocks.
void point_group_and_laue(const SPG_TYPE& g, std::string& point_group, std::string& laue) {
  std::vector<std::string> gens;
  for (int32_t i = 1; i <= g.Multiplicity; ++i) {
    rt::Array<RATIONAL, 2> r(4, 4);
    for (int32_t a = 1; a <= 3; ++a)
      for (int32_t b = 1; b <= 3; ++b) r(a, b) = g.Op(i).Mat(a, b);
    r(4, 4) = Rational_From_Int(1);
    // The text without translation or time inversion serves as the key, so operators sharing a
    // rotation block give one generator.
    const std::string s = rt::trim(Get_Symb_Op_From_Mat(r, "xyz"));
    if (s != "x,y,z" && std::find(gens.begin(), gens.end(), s) == gens.end()) gens.push_back(s);
  }
  point_group.clear();
  laue.clear();
  if (gens.empty()) gens.push_back("x,y,z");
  // The symmetry module reports through its own global error state. It is saved and restored so
  // that a failed identification does not disturb the caller; failure shows only as two empty
  // texts.
  const bool saved_error = Symmetry_Error;
  const std::string saved_message = Symmetry_Error_Message;
  SPACE_GROUP_TYPE sg;
  Set_SpaceGroup(" ", sg, &gens, static_cast<int32_t>(gens.size()), "GEN");
  if (!Symmetry_Error) {
    point_group = rt::trim(sg.Point_Group);
    laue = rt::trim(sg.Laue_Class);
  }
  Symmetry_Error = saved_error;
  Symmetry_Error_Message = saved_message;
}

}  // namespace

void Identify_Crystallographic_Point_Group(SPG_TYPE& group) {
  std::string laue;
  point_group_and_laue(group, group.Point_Group, laue);
}

void Identify_Laue_Class(SPG_TYPE& group) {
  std::string pg;
  point_group_and_laue(group, pg, group.Laue_Class);
}

}  // namespace zorl
