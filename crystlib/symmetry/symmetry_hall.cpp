// Hall symbols: the interpreter that turns a Hall symbol into the reduced
// operator set of its space group, and the identification of a tabulated
// setting from a group's operators through the Hall symbol they spell.
#include <algorithm>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// Translation letters in twelfths.
bool translation_letter(char c, int v[3]) {
  // Clearing v first means an unknown letter leaves it at zero. Halves are 6 and quarters 3, and
  // callers add letters up, so "AD" gives (9, 3, 3). Only capitals match, which is why the symbol
  // is upper-cased before it is split.
  v[0] = v[1] = v[2] = 0;
  switch (c) {
    case 'A': v[0] = 6; return true;
    case 'B': v[1] = 6; return true;
    case 'C': v[2] = 6; return true;
    case 'N': v[0] = v[1] = v[2] = 6; return true;
    case 'U': v[0] = 3; return true;
    case 'V': v[1] = 3; return true;
    case 'W': v[2] = 3; return true;
    case 'D': v[0] = v[1] = v[2] = 3; return true;
    default: return false;
  }
}


// Rotation of Hall's notation for (order, axis); axis one of X Y Z ' " *;
// first_axis is the axis of the first matrix token. False when the
// combination is not accepted.
bool hall_matrix(int order, char axis, char first_axis, IntMat3& m) {
  switch (order) {
    case 1:
      // The identity has no axis, but one of the three cell axes is still demanded, so a quote or
      // star after order 1 is refused.
      if (axis != 'X' && axis != 'Y' && axis != 'Z') return false;
      m = identity3();
      return true;
    case 2:
      if (axis == 'X') m = rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
      else if (axis == 'Y') m = rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
      else if (axis == 'Z') m = rows({-1, 0, 0, 0, -1, 0, 0, 0, 1});
      else if (axis == '\'') {
        // A diagonal twofold axis lies in the plane perpendicular to the first token's axis, so
        // the same mark gives a different matrix for each first axis. A first axis of '*' counts
        // as Z here, but only for the single quote; with the double quote it is refused.
        if (first_axis == 'X') m = rows({-1, 0, 0, 0, 0, -1, 0, -1, 0});
        else if (first_axis == 'Y') m = rows({0, 0, -1, 0, -1, 0, -1, 0, 0});
        else if (first_axis == 'Z' || first_axis == '*') m = rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
        else return false;
      } else if (axis == '"') {
        if (first_axis == 'X') m = rows({-1, 0, 0, 0, 0, 1, 0, 1, 0});
        else if (first_axis == 'Y') m = rows({0, 0, 1, 0, -1, 0, 1, 0, 0});
        else if (first_axis == 'Z') m = rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
        else return false;
      } else {
        return false;
      }
      return true;
    case 3:
      if (axis == 'X') m = rows({1, 0, 0, 0, 0, -1, 0, 1, -1});
      else if (axis == 'Y') m = rows({-1, 0, 1, 0, 1, 0, -1, 0, 0});
      else if (axis == 'Z') m = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
      else if (axis == '*') m = rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
      else return false;
      return true;
    case 4:
      if (axis == 'X') m = rows({1, 0, 0, 0, 0, -1, 0, 1, 0});
      else if (axis == 'Y') m = rows({0, 0, 1, 0, 1, 0, -1, 0, 0});
      else if (axis == 'Z') m = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
      else return false;
      return true;
    case 6:
      if (axis == 'X') m = rows({1, 0, 0, 0, 1, -1, 0, 1, 0});
      else if (axis == 'Y') m = rows({0, 0, 1, 0, 1, 0, -1, 0, 1});
      else if (axis == 'Z') m = rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
      else return false;
      return true;
    default:
      return false;
  }
}

// True when t (twelfths, 0..11) is a centring vector of the lattice letter.
bool is_centring_twelfths(char letter, const int t[3]) {
  static constexpr struct {
    char letter;
    int v[3];
  } vectors[9] = {{'A', {0, 6, 6}}, {'B', {6, 0, 6}}, {'C', {6, 6, 0}}, {'I', {6, 6, 6}}, {'R', {8, 4, 4}},
                  {'R', {4, 8, 8}}, {'F', {0, 6, 6}}, {'F', {6, 0, 6}}, {'F', {6, 6, 0}}};
  // P has no row, so the answer is false for it even when t is zero; the caller tests the zero
  // vector separately.
  for (const auto& c : vectors)
    if (c.letter == letter && c.v[0] == t[0] && c.v[1] == t[1] && c.v[2] == t[2]) return true;
  return false;
}

// The result is an index into a translation, or -1 for a diagonal axis. The parser uses the -1 to
// refuse a screw digit there, since such a translation would not lie along one cell axis.
int axis_component(char axis) { return axis == 'X' ? 0 : (axis == 'Y' ? 1 : (axis == 'Z' ? 2 : -1)); }

}  // namespace

void Get_SO_From_Hall(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                      int32_t& count, Rotation_List& rotations, Translation_List& translations,
                      std::string& lattice_symbol, RealVec3& centre, int32_t& num_generators,
                      std::string_view symbol) {
  // The lists are grown but never shrunk, and then cleared over their full length, so operators
  // from an earlier call cannot remain behind the new count.
  if (rotations.size() < static_cast<size_t>(Operator_Table::capacity))
    rotations.resize(Operator_Table::capacity);
  if (translations.size() < rotations.size()) translations.resize(rotations.size());
  for (auto& r : rotations) r = IntMat3{};
  for (auto& t : translations) t = RealVec3{};
  crystal_system = 0;
  centre_code = 1;
  lattice_index = 0;
  // count receives its real value only after the table has closed, so a failing symbol leaves it
  // at 0. centre_code, centre and num_generators can already have changed by then, so they do not
  // tell success from failure.
  count = 0;
  assign_out(lattice_symbol, "");
  centre = RealVec3{};
  num_generators = 1;
  Reset_Symmetry_Error();
  // The symbol is read whole: a character or token that has no place in
  // the notation is an error naming the symbol, never skipped.
  const std::string given = rt::trim(rt::adjustl(symbol));
  std::string s = given;
  Upper_Case_In_Place(s);
  auto fail = [&](const std::string& why) {
    Set_Symmetry_Error(" Hall symbol '" + (given.size() > 40 ? given.substr(0, 37) + "..." : given) + "': " + why);
  };

  // Tokens: blank-separated, an origin shift "( . . . )" as one token.
  std::vector<std::string> tokens;
  // A bracketed shift holds blanks itself, so it is cut at its closing bracket instead of the next
  // blank. A bracket inside another token gets no such treatment and is refused later as an
  // unreadable character.
  for (size_t p = 0; p < s.size();) {
    if (s[p] == ' ') {
      ++p;
      continue;
    }
    size_t end = s[p] == '(' ? s.find(')', p) : s.find(' ', p);
    if (s[p] == '(') {
      if (end == std::string::npos) {
        fail("origin shift without ')'");
        return;
      }
      ++end;
    }
    if (end == std::string::npos) end = s.size();
    tokens.push_back(s.substr(p, end - p));
    p = end;
  }

  // Lattice token: an optional "-" (inversion at the origin) and a letter.
  const std::string lattice_token = tokens.empty() ? std::string() : tokens[0];
  const bool minus_lattice = !lattice_token.empty() && lattice_token[0] == '-';
  const char letter = lattice_token.size() > (minus_lattice ? 1u : 0u) ? lattice_token[minus_lattice ? 1 : 0] : ' ';
  // The order of the letters in this string fixes the lattice number, which is the position plus
  // one: P is 1, A is 2, and so on up to F, which is 7.
  const size_t lat = std::string_view("PABCIRF").find(letter);
  if (letter == ' ' || lat == std::string_view::npos) {
    Set_Symmetry_Error(" IBRAVL is Equal Zero");
    return;
  }
  // The letter must stand alone, so "P4" stops here and "P 4" goes on.
  if (lattice_token.size() != (minus_lattice ? 2u : 1u)) {
    fail("the first token is no lattice letter");
    return;
  }
  if (s.size() > 16) {
    fail("longer than 16 characters");
    return;
  }
  const int lattice = static_cast<int>(lat) + 1;
  if (minus_lattice) centre_code = 2;

  std::vector<Twelfths_Op> generators;
  bool inversion = false;  // an explicit "-1" token was read
  int inversion_t[3] = {0, 0, 0};
  bool shifted = false;
  int first_order = 0;
  char first_axis = ' ';
  int token_number = 0;
  for (size_t q0 = 1; q0 < tokens.size(); ++q0) {
    const std::string& token = tokens[q0];
    // The shift moves what has been read so far, so a later token would escape it. It therefore
    // has to be the last token.
    if (shifted) {
      fail("'" + token + "' after the origin shift");
      return;
    }
    if (token[0] == '(') {
      // Origin shift: three integers in twelfths.
      std::vector<std::string> parts;
      std::string inner = token.substr(1, token.size() - 2);
      for (size_t p = 0; p < inner.size();) {
        if (inner[p] == ' ') {
          ++p;
          continue;
        }
        size_t e = inner.find(' ', p);
        if (e == std::string::npos) e = inner.size();
        parts.push_back(inner.substr(p, e - p));
        p = e;
      }
      int shift[3] = {0, 0, 0};
      bool ok = parts.size() == 3;
      for (size_t k = 0; ok && k < 3; ++k) {
        const std::string& v = parts[k];
        const size_t digits = v.size() - (v[0] == '-' ? 1 : 0);
        // The limit of two digits also keeps std::stoi from overflowing, and a lone "-" fails
        // because it leaves no digit.
        ok = digits >= 1 && digits <= 2 &&
             std::all_of(v.begin() + (v[0] == '-' ? 1 : 0), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (ok) shift[k] = std::stoi(v);
      }
      if (!ok) {
        fail("the origin shift '" + token + "' is not three integers (twelfths)");
        return;
      }
      for (Twelfths_Op& g : generators)
        for (int i = 1; i <= 3; ++i) {
          int rs = 0;
          for (int j = 1; j <= 3; ++j) rs += g.r(i, j) * shift[j - 1];
          // Moving the origin by s turns a translation t into t + s - R s. For a twofold axis
          // along z and s = (3, 0, 0), R s is (-3, 0, 0), so t gains (6, 0, 0). The part of s
          // along the axis cancels. The sum may leave 0..11 and is reduced only when the table is
          // filled.
          g.t[i - 1] += shift[i - 1] - rs;
        }
      // The inversion's translation t becomes t + 2 s.
      for (int i = 0; i < 3; ++i) inversion_t[i] += 2 * shift[i];
      shifted = true;
      continue;
    }
    // The shift was handled above, so it is the one token that may still follow an inversion.
    if (inversion) {
      fail("'" + token + "' after the inversion token");
      return;
    }
    // A token starting with "-1" is taken here and never reaches the matrix code, so it adds no
    // generator and does not count towards the four matrix tokens.
    if (token.size() >= 2 && token[0] == '-' && token[1] == '1') {
      // The inversion, with translation letters (twice its centre).
      if (minus_lattice) {
        fail("the inversion is given twice");
        return;
      }
      for (size_t q = 2; q < token.size(); ++q) {
        int v[3];
        if (!translation_letter(token[q], v)) {
          fail("cannot read '" + std::string(1, token[q]) + "' in '" + token + "'");
          return;
        }
        for (int i = 0; i < 3; ++i) inversion_t[i] += v[i];
      }
      inversion = true;
      continue;
    }
    if (token_number == 4) {
      fail("more than four matrix tokens");
      return;
    }
    ++token_number;
    size_t q = 0;
    int sign = 1;
    if (token[q] == '-') {
      sign = -1;
      ++q;
    }
    const char order_char = q < token.size() ? token[q] : ' ';
    if (std::string_view("12346").find(order_char) == std::string_view::npos || order_char == ' ') {
      fail("'" + token + "' has no rotation order 1, 2, 3, 4 or 6");
      return;
    }
    const int order = order_char - '0';
    ++q;
    char axis = ' ';
    int t[3] = {0, 0, 0};
    int screw = 0;
    for (; q < token.size(); ++q) {
      const char c = token[q];
      int v[3];
      if (c == 'X' || c == 'Y' || c == 'Z' || c == '\'' || c == '"' || c == '*') {
        if (axis != ' ') {
          fail("two axes in '" + token + "'");
          return;
        }
        axis = c;
      } else if (translation_letter(c, v)) {
        // Letters are summed in any order and may pass 11; the reduction comes later.
        for (int i = 0; i < 3; ++i) t[i] += v[i];
      } else if (c >= '1' && c <= '5' && screw == 0 && c - '0' < order && order >= 3) {
        // A digit counts as a screw only for orders 3, 4 and 6 and only below the order. A twofold
        // screw along z is therefore spelled "2c", and "21" ends in the error below.
        screw = c - '0';
        t[0] = t[1] = t[2] = 0;
      } else {
        fail("cannot read '" + std::string(1, c) + "' in '" + token + "'");
        return;
      }
    }
    // An axis left out is filled in from the token's position and order. "P 2 2 3" reads as z, x
    // and the body diagonal, while the twofold axis in "P 3 2" becomes the single quote, because
    // the first order is 3. Identify_Setting_From_Operators leaves out marks by relying on these
    // defaults, so the two must change together.
    if (axis == ' ') {
      if (token_number == 1)
        axis = 'Z';
      else if (token_number == 2)
        axis = (order == 2 && (first_order == 3 || first_order == 6)) ? '\'' : 'X';
      else if (token_number == 3)
        axis = order == 3 ? '*' : 'X';
      else
        axis = 'X';
    }
    if (order == 1 && (t[0] != 0 || t[1] != 0 || t[2] != 0)) {
      fail("a translation on the identity in '" + token + "'");
      return;
    }
    if (screw != 0) {
      const int c = axis_component(axis);
      if (c < 0) {
        fail("a screw along no cell axis in '" + token + "'");
        return;
      }
      // The division is exact because 3, 4 and 6 all divide 12: "61" adds 2, "42" adds 6 and "31"
      // adds 4. The digit was kept until now because it may stand before the axis mark.
      t[c] += screw * 12 / order;
    }
    // These must be set before hall_matrix is called, since a later quote mark is resolved against
    // the first axis.
    if (token_number == 1) {
      first_order = order;
      first_axis = axis;
    }
    IntMat3 m{};
    if (!hall_matrix(order, axis, first_axis, m) ||
        (token_number == 1 && (axis == '\'' || axis == '"'))) {
      fail("no rotation of order " + std::to_string(order) + " about that axis in '" + token + "'");
      return;
    }
    Twelfths_Op g;
    // A leading minus stands for the rotation times the inversion, so the matrix is negated and
    // the translation stays as written.
    g.r = sign > 0 ? m : negated(m);
    for (int i = 0; i < 3; ++i) g.t[i] = t[i];
    generators.push_back(g);
  }
  // The inversion goes into centre_code and centre and not into the operator table, so the copied
  // operators do not contain the half it would generate.
  if (inversion) {
    int t[3];
    for (int i = 0; i < 3; ++i) {
      t[i] = mod12(inversion_t[i]);
      // The inversion sends x to t - x, so its fixed point is t / 2. With t in twelfths that is t
      // / 24: "-1ab" has t = (6, 6, 0) and its centre at (0.25, 0.25, 0).
      centre(i + 1) = static_cast<float>(t[i]) / 24.0f;
    }
    // An inversion whose translation is a centring vector of the lattice
    // also lies at the origin ("B 2ab 2c -1ac").
    const bool at_origin = (t[0] == 0 && t[1] == 0 && t[2] == 0) || is_centring_twelfths(letter, t);
    centre_code = at_origin ? 2 : 0;
    if (at_origin) centre = RealVec3{};
  }
  // A bare lattice letter is refused, with or without its minus, but "P -1" passes with zero
  // generators because the inversion alone describes a group.
  if (token_number == 0 && !inversion) {
    fail("no matrix token");
    return;
  }
  num_generators = static_cast<int32_t>(generators.size());

  Operator_Table table;
  table.lattice = lattice;
  Twelfths_Op e;
  e.r = identity3();
  // The identity goes in first, so the generators are entries 2 to last, counted from 1. For "P 1"
  // the loop stops at once, last is 1 and that range is empty.
  table.entries.push_back(e);
  for (const Twelfths_Op& g0 : generators) {
    if (generators.size() == 1 && g0.r == identity3()) break;  // "P 1": no generator entry
    Twelfths_Op g = g0;
    for (int i = 0; i < 3; ++i) g.t[i] = mod12(g.t[i] + 48);
    table.entries.push_back(g);
  }
  const int last = static_cast<int>(table.entries.size());
  if (!table.add_powers(2, last)) {
    Set_Symmetry_Error(" Dimension of Table exceeded (I)");
    return;
  }
  if (!table.close()) {
    Set_Symmetry_Error(" Dimension of Table exceeded (II)");
    return;
  }
  count = table.copy_out(rotations, translations);
  lattice_index = lattice;
  std::string family(1, ' ');
  Crystal_System_From_Rotations(count, rotations, crystal_system, family);
  assign_out(lattice_symbol, std::string(1, family[0]) + letter);
  Set_Lattice_Letter(std::string(1, letter));
}

}  // namespace zorl

namespace zorl {

using namespace symmetry_detail;

namespace {

// The order is negative for an improper rotation and -1 for the inversion. Marks and letters are
// lower case here, unlike in the parser, which works on capitals.
struct Hall_Entry {
  int order = 0;
  char m1 = ' ';
  char m2 = ' ';
  std::string translation;  // up to three letters or one screw digit
};

// For a quoted mark, m2 names the axis that the diagonal is perpendicular to; in the other rows it
// is blank.
struct Axis_Row {
  int order;
  const char* text;
  char m1;
  char m2;
};
// Hall_Axis_Matrices: the rotations that mark an axis, in the order tried.
constexpr Axis_Row hall_axis_rows[19] = {
    {2, "x,-y,-z", 'x', ' '},   {2, "-x,y,-z", 'y', ' '},   {2, "-x,-y,z", 'z', ' '},
    {3, "x,-z,y-z", 'x', ' '},  {3, "-x+z,y,-x", 'y', ' '}, {3, "-y,x-y,z", 'z', ' '},
    {4, "x,-z,y", 'x', ' '},    {4, "z,y,-x", 'y', ' '},    {4, "-y,x,z", 'z', ' '},
    {6, "x,y-z,y", 'x', ' '},   {6, "z,y,-x+z", 'y', ' '},  {6, "x-y,x,z", 'z', ' '},
    {2, "-x,-z,-y", '\'', 'x'}, {2, "-z,-y,-x", '\'', 'y'}, {2, "-y,-x,-z", '\'', 'z'},
    {2, "-x,z,y", '"', 'x'},    {2, "z,-y,x", '"', 'y'},    {2, "y,x,-z", '"', 'z'},
    {3, "z,x,y", '*', ' '}};

IntMat3 matrix_of(const char* text) {
  IntMat3 m{};
  Read_Symmetry_Op(text, 1, m, nullptr, false);
  return m;
}

// Element i belongs to row i of hall_axis_rows, and the identification below uses one index for
// both, so the order must stay the same. The list is built once, on first use.
const std::vector<IntMat3>& axis_matrices() {
  static const std::vector<IntMat3> m = [] {
    std::vector<IntMat3> v;
    for (const Axis_Row& r : hall_axis_rows) v.push_back(matrix_of(r.text));
    return v;
  }();
  return m;
}

// Procedure R: the smallest reduction of t by the centring vectors.
void centring_reduce(char letter, int t[3]) {
  // Translations that differ by a centring vector describe the same operator in a centred lattice,
  // so the one with the smallest component sum is chosen. With C, (6, 6, 3) becomes (0, 0, 3).
  static const std::vector<std::array<int, 3>> A{{0, 6, 6}}, B{{6, 0, 6}}, C{{6, 6, 0}},
      I{{6, 6, 6}}, R{{8, 4, 4}, {4, 8, 8}}, F{{6, 6, 0}, {6, 0, 6}, {0, 6, 6}};
  const std::vector<std::array<int, 3>>* list = nullptr;
  switch (letter) {
    case 'A': list = &A; break;
    case 'B': list = &B; break;
    case 'C': list = &C; break;
    case 'I': list = &I; break;
    case 'R': list = &R; break;
    case 'F': list = &F; break;
    default: return;
  }
  int best[3] = {t[0], t[1], t[2]};
  for (const auto& L : *list) {
    int c[3];
    for (int i = 0; i < 3; ++i) c[i] = (t[i] - L[i] + 48) % 12;
    // The strict comparison keeps the earlier candidate on a tie: with A, (0, 6, 0) stays although
    // (0, 0, 6) has the same sum, and so it is written as b and not c.
    if (c[0] + c[1] + c[2] < best[0] + best[1] + best[2])
      for (int i = 0; i < 3; ++i) best[i] = c[i];
  }
  for (int i = 0; i < 3; ++i) t[i] = best[i];
}

// Procedure T: translation letters for what is left of t.
std::string translation_letters(int t[3]) {
  static constexpr struct {
    char letter;
    int v[3];
  } symbols[8] = {{'n', {6, 6, 6}}, {'a', {6, 0, 0}}, {'b', {0, 6, 0}}, {'c', {0, 0, 6}},
                  {'d', {3, 3, 3}}, {'u', {3, 0, 0}}, {'v', {0, 3, 0}}, {'w', {0, 0, 3}}};
  std::string letters;
  // Each round subtracts the first symbol that fits, so the table order decides the spelling: n is
  // tried before a, b and c, and d before u, v and w. (6, 6, 0) gives "ab" and (9, 3, 3) gives
  // "ad". The array t is used up on the way.
  for (int round = 0; round < 3; ++round) {
    if (t[0] == 0 && t[1] == 0 && t[2] == 0) break;
    for (const auto& s : symbols) {
      if (t[0] - s.v[0] >= 0 && t[1] - s.v[1] >= 0 && t[2] - s.v[2] >= 0) {
        letters += s.letter;
        for (int i = 0; i < 3; ++i) t[i] -= s.v[i];
        break;
      }
    }
  }
  return letters;
}

// The argument is a space group number, and the result is the operator count without centring and
// inversion: 2 for monoclinic groups, 4 for orthorhombic ones. Tetragonal groups need 4 up to
// number 88 and 8 from 89 on. From 149 upwards any count is accepted.
int32_t required_reduced_ops(int32_t number) {
  if (number <= 2) return 1;
  if (number <= 15) return 2;
  if (number <= 88) return 4;
  if (number <= 142) return 8;
  if (number <= 148) return 3;
  return 0;  // not checked
}

}  // namespace

void Identify_Setting_From_Operators(SPACE_GROUP_TYPE& group, std::string* hall) {
  const std::vector<IntMat3>& axes = axis_matrices();
  // The count is held within the operators actually allocated. The work below zeroes and reorders
  // matrices, so it runs on copies and leaves the group's own list alone.
  const int32_t nred = std::clamp<int32_t>(
      group.Num_Reduced_Ops, 0,
      std::min<int32_t>(Max_Lattice_Vectors, group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0));
  std::vector<IntMat3> rot(static_cast<size_t>(nred));
  std::vector<RealVec3> tra(static_cast<size_t>(nred));
  for (int32_t k = 0; k < nred; ++k) {
    rot[static_cast<size_t>(k)] = group.Ops(k + 1).Rotation;
    tra[static_cast<size_t>(k)] = group.Ops(k + 1).Translation;
  }
  const char letter = rt::char_at(group.Lattice_Letter, 1);
  std::string text = group.Centre_Code == 2 ? std::string("-") + letter : std::string(1, letter);
  std::vector<Hall_Entry> entries;
  if (group.Centre_Code == 0) {
    int t[3];
    // This reverses the division by 24 in Get_SO_From_Hall: a centre at 0.25 gives 6, which is
    // written as a half translation.
    for (int i = 0; i < 3; ++i) t[i] = nint(24.0f * group.Centre_At(i + 1));
    centring_reduce(letter, t);
    entries.push_back({-1, 'z', ' ', translation_letters(t)});
  }
  // Keep the classifiable operators.
  auto classifiable = [&](const IntMat3& r) {
    // The identity is in no row, so it drops out here. So does the reverse sense of a threefold,
    // fourfold or sixfold axis, because the list holds one sense of each.
    for (const IntMat3& a : axes)
      if (r == a || r == negated(a)) return true;
    return false;
  };
  for (auto& r : rot)
    if (!classifiable(r)) r = IntMat3{};
  // Order by decreasing |order|.
  int32_t front = 0;
  // Each pass swaps the operators of one order to the front, moving rotation and translation
  // together. Zeroed matrices are skipped and end up behind front, so the first g slots hold just
  // the classified operators.
  for (int n = 6; n >= 1; --n)
    for (int32_t k = 0; k < nred; ++k) {
      if (is_zero(rot[static_cast<size_t>(k)])) continue;
      if (std::abs(Get_Rotation_Type(rot[static_cast<size_t>(k)])) != n) continue;
      std::swap(rot[static_cast<size_t>(k)], rot[static_cast<size_t>(front)]);
      std::swap(tra[static_cast<size_t>(k)], tra[static_cast<size_t>(front)]);
      ++front;
    }
  const int32_t g = front;
  if (g == 0) entries.push_back({1, 'z', ' ', ""});
  int counter[7] = {};
  for (int32_t k = 0; k < g; ++k) ++counter[std::abs(Get_Rotation_Type(rot[static_cast<size_t>(k)]))];
  // A sixfold axis already contains the threefold one as its square. Clearing the count makes the
  // loop below skip threefold operators.
  if (counter[6] > 0) counter[3] = 0;
  for (int32_t k = 0; k < g; ++k) {
    const IntMat3& r = rot[static_cast<size_t>(k)];
    const int N = Get_Rotation_Type(r);
    const int n = std::abs(N);
    if (counter[n] == 0) continue;
    char m1 = ' ', m2 = ' ';
    // The rows list proper rotations only, so an improper operator is compared through its
    // negative. The sign is kept in N and written later.
    const IntMat3 proper = N > 0 ? r : negated(r);
    for (int a = 0; a < 19; ++a)
      if (hall_axis_rows[a].order == n && proper == axes[static_cast<size_t>(a)]) {
        m1 = hall_axis_rows[a].m1;
        m2 = hall_axis_rows[a].m2;
        break;
      }
    int t[3];
    // Adding 48 before the remainder keeps small negative translations in range: -0.25 gives -3,
    // then 45, then 9.
    for (int i = 0; i < 3; ++i) t[i] = (nint(12.0f * tra[static_cast<size_t>(k)](i + 1)) + 48) % 12;
    centring_reduce(letter, t);
    std::string part;
    if ((n == 3 || n == 6) && (m1 == 'x' || m1 == 'y' || m1 == 'z')) {
      const int axis = m1 - 'x';
      const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
      // A digit can stand only for a translation purely along the axis. For order 6, 2 along the
      // axis is written as "1" and 10 as "5", while 6 has no digit and becomes a half-translation
      // letter. Fourfold screws skip this block, so 3 along z is written "4w".
      if (t[o1] == 0 && t[o2] == 0) {
        const int a = t[axis];
        const char* digit = nullptr;
        if (n == 3) digit = a == 4 ? "1" : (a == 8 ? "2" : nullptr);
        else digit = a == 2 ? "1" : a == 4 ? "2" : a == 8 ? "4" : a == 10 ? "5" : nullptr;
        if (digit) {
          part = digit;
          t[axis] = 0;
        }
      }
    }
    part += translation_letters(t);
    bool take = false;
    char e1 = m1, e2 = ' ';
    // Only operators that serve as generators are kept, chosen by the highest kind of axis
    // present. With a fourfold axis these are the fourfold along z, the threefold along the body
    // diagonal and the twofold along x.
    if (g == 1) {
      take = true;
    } else if (counter[6] > 0) {
      if (n == 6 && m1 == 'z') take = true;
      if (n == 2 && (m1 == '\'' || m1 == '"') && m2 == 'z') {
        take = true;
        e2 = m2;
      }
    } else if (counter[4] > 0) {
      take = (n == 4 && m1 == 'z') || (n == 3 && m1 == '*') || (n == 2 && m1 == 'x');
    } else if (counter[3] > 0) {
      if (n == 3 && (m1 == 'z' || m1 == '*')) take = true;
      if (n == 2 && (m1 == 'z' || m1 == 'x' || m1 == '\'' || m1 == '"')) {
        take = true;
        e2 = m2;
      }
    } else {
      take = n == 2 && (m1 == 'z' || m1 == 'x');
    }
    if (!take) continue;
    // The limit of four includes the inversion entry. Returning here leaves group and hall
    // untouched.
    if (entries.size() == 4) {
      Set_Symmetry_Error(" Error in generators");
      return;
    }
    entries.push_back({N, e1, e2, part});
  }
  // One diagonal axis only.
  if (entries.size() >= 2) {
    int prime = -1, dprime = -1;
    for (size_t k = 0; k < entries.size(); ++k) {
      if (entries[k].m1 == '\'') prime = static_cast<int>(k);
      if (entries[k].m1 == '"') dprime = static_cast<int>(k);
    }
    // One diagonal axis yields the other: the twofold along z contained in a sixfold axis turns
    // "-y,-x,-z" into "y,x,-z". Writing both would name a generator twice. The single quote wins
    // if its m2 is z.
    if (prime >= 0 && dprime >= 0)
      entries.erase(entries.begin() + (entries[static_cast<size_t>(prime)].m2 == 'z' ? dprime : prime));
  }
  // Order the entries.
  auto two_rule = [&]() {
    const int a = std::abs(entries[0].order), b = std::abs(entries[1].order);
    // The higher order comes first; between equal orders the axis along z does, since z is the
    // default of the first token.
    if (b > a || (b == a && entries[1].m1 == 'z')) std::swap(entries[0], entries[1]);
  };
  auto to_end = [&](size_t k) {
    // The entry is copied before the erase, because a reference into the vector would not survive
    // it.
    const Hall_Entry e = entries[k];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(k));
    entries.push_back(e);
  };
  auto absn = [&](size_t k) { return std::abs(entries[k].order); };
  if (entries.size() == 2) {
    two_rule();
  } else if (entries.size() == 3) {
    if (absn(0) == 1 || absn(0) == 3) to_end(0);
    // A threefold axis belongs in third place, where the parser reads it as the body diagonal:
    // entries of order 4, 3, 2 become 4, 2, 3.
    if (absn(1) == 1 || absn(1) == 3) std::swap(entries[1], entries[2]);
    two_rule();
  } else if (entries.size() == 4) {
    // The inversion must end up last, since the parser accepts no matrix token after it, and the
    // threefold goes to third place. Orders -1, 3, 2, 2 become 3, 2, 2, -1 and then 2, 2, 3, -1.
    if (absn(0) == 1) to_end(0);
    if (absn(1) == 1) to_end(1);
    if (absn(2) == 1) std::swap(entries[2], entries[3]);
    if (absn(0) == 3) {
      const Hall_Entry e = entries[0];
      entries.erase(entries.begin());
      entries.insert(entries.begin() + 2, e);
    }
    if (absn(1) == 3) std::swap(entries[1], entries[2]);
    two_rule();
  }
  // Write the Hall text.
  const size_t n = entries.size();
  for (size_t i = 0; i < n; ++i) {
    const Hall_Entry& e = entries[i];
    text += ' ';
    text += e.order < 0 ? "-" + std::to_string(-e.order) : std::to_string(e.order);
    const int a1 = std::abs(entries[0].order);
    bool mark = false;
    // The mark z is dropped on the first entry. In a text of two entries the second also loses its
    // mark if it equals the parser's default, x after order 2 or 4 and the single quote after 3 or
    // 6.
    if (i == 0) mark = e.m1 != 'z';
    else if (i == 1 && n == 2) mark = ((a1 == 2 || a1 == 4) && e.m1 != 'x') || ((a1 == 3 || a1 == 6) && e.m1 != '\'');
    else if (i == 1) mark = n != 1 && n != 2;
    else if (i == 2) mark = n != 1 && n != 3;
    // The inversion has no axis: its mark is never written ("P 4ab -1ab").
    if (mark && e.m1 != ' ' && e.order != -1) text += e.m1;
    text += rt::trim(e.translation);
  }
  // A centric text keeps one minus sign besides the lattice's: the improper
  // entry is the product of a proper one with the inversion. (An acentric
  // text keeps its signs: "P -4 -2" and "P -4 2" are different groups.)
  if (!text.empty() && text[0] == '-' && std::count(text.begin(), text.end(), '-') >= 2)
    text.erase(text.rfind('-'), 1);
  text = rt::fit(text, 40);
  // Look up.
  int32_t match = -1;
  // The parser accepts at most 16 characters too, so the comparison uses that length.
  const std::string key = rt::sub(text, 1, 16);
  for (int32_t k = 1; k <= Num_Setting_Records && match < 0; ++k)
    if (rt::same(Setting_Table(k).Hall_Symbol, key)) match = k;
  if (match > 0) {
    // The text spells only the chosen generators, so the operator count serves as a second check
    // before a match is accepted.
    const int32_t required = required_reduced_ops(Setting_Table(match).Number);
    if (required != 0 && required != group.Num_Reduced_Ops) match = -1;
  }
  // The blank fills the place of the minus, so the lattice letter stands in the second column
  // either way. It is added after the lookup because the key has to begin with the letter.
  if (text[0] != '-') text = rt::fit(" " + text, 40);
  if (match > 0) {
    take_table_data(group, match);
    assign(group.Setting_Type, "Tabulated Setting", SG_Setting_Type_Length);
  } else {
    // Without a match only these three texts are replaced here; the group's operators and other
    // data stay as they were.
    assign(group.HM_Symbol, "Unknown", SG_HM_Length);
    assign(group.Setting_Choice, "Gen. ", SG_Class_Length);
    assign(group.Setting_Type, "Non-standard Setting", SG_Setting_Type_Length);
  }
  // The text is handed back whether or not a setting was found, so a caller can still show the
  // symbol of a non-standard one.
  if (hall) assign_out(*hall, text);
}

}  // namespace zorl
