// Operator texts: reading "x,y,z"-style operators into matrices, writing
// integer and real operators back as texts, and checking generator texts.
#include <cctype>

#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace {
bool is_xyz(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y' || c == 'z' || c == 'Z'; }
// Setting bit 0x20 turns an ASCII capital into its small letter, so 'Y' and 'y' both give column
// 2. Valid only for characters that is_xyz accepts.
int xyz_column(char c) { return (c | 0x20) - 'x' + 1; }
}  // namespace

// Scans each component character by character, collecting signed letters for the matrix and a
// decimal or fraction for the translation. Positions count from 1, and a start below 1 is raised
// to 1. A null translation pointer drops the constants. On an error the matrix may already be
// partly filled.
void Read_Symmetry_Op(std::string_view text, int32_t start, IntMat3& rotation,
                      RealVec3* translation, bool check) {
  Reset_Symmetry_Error();
  rotation = IntMat3{};
  if (translation) *translation = RealVec3{};
  const int32_t n = rt::len_trim(text);
  int32_t p = std::max<int32_t>(start, 1);
  for (int i = 1; i <= 3; ++i) {
    // All scan state is declared inside the loop, so no sign, digit or fraction carries over into
    // the next component.
    int sign = 1, multiplier = 1, constant_sign = 1, decimals = 0;
    float value = 0.0f;
    int64_t denominator = 0;
    bool seen = false, after_bar = false, after_point = false, separated = false;
    int32_t k = p;
    for (; k <= n; ++k) {
      const char c = text[static_cast<size_t>(k - 1)];
      if (c == ' ') continue;
      if (c == ',' || c == '*') {
        separated = true;
        break;
      }
      seen = true;
      if (is_xyz(c)) {
        // "xx" or "x-x" in one component is no operator.
        if (rotation(i, xyz_column(c)) != 0) {
          Set_Symmetry_Error(std::string(" Repeated letter ") + c + " in operator string");
          return;
        }
        // Sign and multiplier belong to this letter only and are reset after it: "-2x+y" stores -2
        // for x and 1 for y.
        rotation(i, xyz_column(c)) = sign * multiplier;
        sign = 1;
        multiplier = 1;
      } else if (c == '+') {
        sign = 1;
      } else if (c == '-') {
        sign = -1;
      } else if (c == '/') {
        after_bar = true;
      } else if (c == '.') {
        after_point = true;
      } else if (c >= '0' && c <= '9') {
        const int d = c - '0';
        // A digit directly before a letter is that letter's coefficient; other digits build the
        // constant. As k counts from 1, text[k] is already the following character.
        const char next = k < n ? text[static_cast<size_t>(k)] : ' ';
        if (is_xyz(next)) {
          multiplier = d;
        } else {
          // The sign is saved with the digits because a later letter may change it. In "-1/4+y"
          // the constant keeps its minus while y gets a plus, giving -0.25 and 1.
          constant_sign = sign;
          if (after_bar) {
            // Denominators beyond a few digits mean nothing here; stop growing.
            if (denominator < 100000000) denominator = 10 * denominator + d;
          } else if (after_point) {
            ++decimals;
            // Each digit after the point is worth a tenth of the one before: ".25" adds 2/10 and
            // then 5/100.
            value += static_cast<float>(d) / std::pow(10.0f, static_cast<float>(decimals));
          } else {
            value = 10.0f * value + static_cast<float>(d);
          }
        }
      } else {
        Set_Symmetry_Error(std::string(" Invalid character... ") + c + " in operator string");
        return;
      }
    }
    // Catches "1/0" as well as a bar without digits after it, before the division below.
    if (after_bar && denominator == 0) {
      Set_Symmetry_Error(" Zero denominator in operator string");
      return;
    }
    if (translation) {
      float t = value;
      if (after_bar && denominator != 0) t /= static_cast<float>(denominator);
      (*translation)(i) = static_cast<float>(constant_sign) * t;
    }
    // A component of blanks only is refused, so a zero row has to be written as "0".
    if (!seen) {
      Set_Symmetry_Error(" Blank operator field");
      return;
    }
    // Without a separator the next component is read again from p.
    if (separated) p = k + 1;
    // Anything after the third component is a fourth one.
    if (i == 3 && separated)
      for (int32_t q = p; q <= n; ++q)
        if (text[static_cast<size_t>(q - 1)] != ' ') {
          Set_Symmetry_Error(" More than three components in operator string");
          return;
        }
  }
  // This also catches texts with too few components: "x,y" has no separator after y, so the third
  // row reads y again, two rows are equal and the determinant is 0.
  if (check && Determinant_Int3(rotation) == 0)
    Set_Symmetry_Error(" The above operator is wrong: " + rt::trim(text));
}

// Builds the text row by row from signed terms, then drops a leading plus. A row without letters
// and without a translation above Symmetry_Eps is left empty, not written as "0"; callers that
// need a zero there must add it.
std::string Op_Symbol_From_Matrix(const IntMat3& rotation, const RealVec3& translation) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    std::string row;
    for (int j = 1; j <= 3; ++j) {
      // Coefficients other than 1 and -1 are written with their size. They are widened to 64 bits
      // before abs, because the smallest 32-bit integer has no positive counterpart of that width.
      const int32_t c = rotation(i, j);
      if (c == 0) continue;
      if (c == 1)
        row += std::string("+") + letters[j - 1];
      else if (c == -1)
        row += std::string("-") + letters[j - 1];
      else
        row += (c > 0 ? "+" : "-") + std::to_string(std::abs(static_cast<int64_t>(c))) + letters[j - 1];
    }
    if (std::fabs(translation(i)) > Symmetry_Eps) row += fraction_text(translation(i));
    if (!row.empty() && row[0] == '+') row.erase(0, 1);
    out += row;
    if (i < 3) out += ",";
  }
  return out;
}

void Op_Symbol_From_Matrix(const IntMat3& rotation, const RealVec3& translation, std::string& text) {
  assign_out(text, Op_Symbol_From_Matrix(rotation, translation));
}

// Writes row i of a real matrix as signed terms, without a plus in front; a zero row gives an
// empty string. The row (0.5, -1, 0) becomes "x/2-y".
std::string symmetry_detail::linear_terms(const RealMat3& m, int i, const char letters[3]) {
  std::string row;
  for (int j = 1; j <= 3; ++j) {
    const float c = m(i, j);
    // Written as a negated comparison so that NaN is skipped along with zero.
    if (!(std::fabs(c) > 0.0f)) continue;
    std::string term = fraction_text(c);
    // Within 0.0002 of a unit only the sign is written, also where the
    // fraction text shows decimals (0.9999 is written "x", not "0.9999x").
    if (std::fabs(std::fabs(c) - 1.0f) <= Symmetry_Eps)
      term = c < 0.0f ? "-" : (row.empty() ? "" : "+");
    else if (row.empty() && !term.empty() && term[0] == '+')
      term.erase(0, 1);
    // The letter replaces a numerator 1 (x/2) and otherwise stands before
    // the bar (3x/2, 11x/2: the 1 of 11 is no numerator 1).
    const size_t bar = term.find('/');
    if (bar == std::string::npos)
      term += letters[j - 1];
    else if (term[bar - 1] == '1' && (bar == 1 || !std::isdigit(static_cast<unsigned char>(term[bar - 2]))))
      term[bar - 1] = letters[j - 1];
    else
      term.insert(bar, 1, letters[j - 1]);
    row += term;
  }
  return row;
}

std::string Op_Symbol_From_Real_Matrix(const RealMat3& matrix, const RealVec3& translation) {
  static constexpr char letters[3] = {'x', 'y', 'z'};
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    std::string row = linear_terms(matrix, i, letters);
    const float sum = std::fabs(matrix(i, 1)) + std::fabs(matrix(i, 2)) + std::fabs(matrix(i, 3));
    // An empty row gets its translation even when that is negligible, so unlike the integer
    // version no component depends on letters to be filled.
    if (std::fabs(translation(i)) > Symmetry_Eps || row.empty()) {
      std::string s = fraction_text(translation(i));
      // The plus is needed only as a link to a preceding letter; with no coefficients in the row
      // it is removed, so "+1/2" stands as "1/2".
      if (sum <= Symmetry_Eps_Row && !s.empty() && s[0] == '+') s.erase(0, 1);
      row += s;
    }
    out += row;
    if (i < 3) out += ",";
  }
  return Remove_Blanks(out);
}

void Op_Symbol_From_Real_Matrix(const RealMat3& matrix, const RealVec3& translation,
                                std::string& text) {
  assign_out(text, Op_Symbol_From_Real_Matrix(matrix, translation));
}

namespace {

// Looks at positions from up to but not including to, and knows small letters only, so the text
// must be lowered beforehand.
bool has_letter(const std::string& s, size_t from, size_t to) {
  for (size_t k = from; k < to && k < s.size(); ++k)
    if (s[k] == 'x' || s[k] == 'y' || s[k] == 'z') return true;
  return false;
}

// The variable terms of one component of a generator text.
std::string variable_terms(std::string c) {
  // Removes a constant from the end or the front of the component: "x+1/2" and "1/2+x" both become
  // "x". The minus signs are tried only when the plus signs led to no removal.
  bool removed = false;
  const size_t last_plus = c.rfind('+');
  if (last_plus != std::string::npos) {
    if (!has_letter(c, last_plus + 1, c.size())) {
      c = c.substr(0, last_plus);
      removed = true;
    } else {
      const size_t first_plus = c.find('+');
      if (first_plus > 0 && !has_letter(c, 0, first_plus)) {
        c = c.substr(first_plus + 1);
        removed = true;
      }
    }
  }
  if (!removed && c.find('-') != std::string::npos) {
    const size_t last_minus = c.rfind('-');
    if (!has_letter(c, last_minus + 1, c.size())) {
      c = c.substr(0, last_minus);
    } else {
      const size_t first_minus = c.find('-');
      // The minus stays, as it belongs to the variable: "1/2-x" becomes "-x". In the plus case
      // above the sign can go.
      if (first_minus > 0 && !has_letter(c, 0, first_minus)) c = c.substr(first_minus);
    }
  }
  return c;
}

}  // namespace

// Judges only the linear part of a generator: constants are stripped, the three components become
// matrix rows, and ok turns true when the elements are integers and the determinant is 1 or -1.
void Check_Generator_Symbol(std::string_view text, bool& ok, std::string* type_name) {
  Reset_Symmetry_Error();
  ok = false;
  const std::string s(text);
  const size_t first = s.find(',');
  const size_t last = s.rfind(',');
  std::string parts[3];
  // The split uses the first and last comma, so anything between them, further commas included,
  // goes to the second component.
  if (first != std::string::npos && last != first) {
    parts[0] = s.substr(0, first);
    parts[1] = s.substr(first + 1, last - first - 1);
    parts[2] = s.substr(last + 1);
  } else if (first != std::string::npos) {
    parts[0] = s.substr(0, first);
    parts[1] = s.substr(first + 1);
  } else {
    parts[0] = s;
  }
  RealMat3 m{};
  for (int i = 0; i < 3; ++i) {
    const std::string c = variable_terms(rt::lower(Remove_Blanks(parts[i])));
    Parse_Linear_Symbol(c, 'x', 'y', 'z', m(i + 1, 1), m(i + 1, 2), m(i + 1, 3));
  }
  const float det = Determinant_Real3(m);
  const int32_t d = nint(det);
  // Determinant and trace identify the type, since a rotation by angle a has trace 1 + 2 cos a: 60
  // degrees gives 2, 90 gives 1, 120 gives 0, 180 gives -1. Improper operators have the opposite
  // trace, hence 1 for a mirror.
  if (type_name) {
    const int32_t tr = nint(m(1, 1) + m(2, 2) + m(3, 3));
    const char* name = nullptr;
    if (d == 1) {
      switch (tr) {
        case 3: name = "1"; break;
        case 2: name = "6 or 61,62,..."; break;
        case 1: name = "4 or 41,42..."; break;
        case 0: name = "3 or 31/32"; break;
        case -1: name = "2 or 21"; break;
        default: break;
      }
    } else if (d == -1) {
      switch (tr) {
        case 1: name = "m or g"; break;
        case 0: name = "-3"; break;
        case -1: name = "-4"; break;
        case -2: name = "-6"; break;
        case -3: name = "-1"; break;
        default: break;
      }
    }
    // When no type fits, the caller's own text is kept, trimmed, with the suffix added. This
    // happens before the tests below, so a name may be returned although ok is false.
    std::string value = name ? std::string(name) : rt::trim(*type_name);
    assign_out(*type_name, value + "  [undet. loc.]");
  }
  // Sums the distances to the nearest integer over all nine elements, so the tolerance applies to
  // the matrix as a whole.
  float off = 0.0f;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) off += std::fabs(static_cast<float>(nint(m(i, j))) - m(i, j));
  // Integer values are tested first, so a matrix that fails both tests reports its non-integer
  // elements.
  if (off > Symmetry_Eps)
    Set_Symmetry_Error("The matrix corresponding to a generator has non-integer values!");
  else if (std::fabs(std::fabs(det) - 1.0f) > Symmetry_Eps)
    Set_Symmetry_Error(
        "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  else
    ok = true;
}

void SymOp_To_Symmetry_Element(const SYM_OPER_TYPE& op, std::string& text) {
  Symmetry_Element_Symbol(op.Rotation, op.Translation, text);
}

void Op_Symbol_To_Symmetry_Element(std::string_view symbol, std::string& text) {
  IntMat3 rotation{};
  RealVec3 translation{};
  // The translation is read along with the rotation because the matrix alone cannot tell a screw
  // axis from a plain one: "x,-y,-z" and "x+1/2,-y,-z" share the same rotation.
  Read_Symmetry_Op(symbol, 1, rotation, &translation);
  Symmetry_Element_Symbol(rotation, translation, text);
}

}  // namespace zorl
