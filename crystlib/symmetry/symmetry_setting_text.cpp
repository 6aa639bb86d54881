// Texts of changes of setting (linear expressions over a, b, c with an
// origin), fraction vectors and the product of two operator texts.
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

std::string whole_translation_text(const RealVec3& t) {
  std::string s;
  Translation_To_Text(t, s);
  return rt::trim(s);
}

}  // namespace

void Linear_Symbol_From_Row(const RealMat3& m, std::string& text, char l1, char l2, char l3) {
  // The text library writes exactly this notation (the reader's inverse).
  Symbol_From_Rows(m, l1, l2, l3, text);
}

// Builds one line such as "a'=a, b'=b, c'=c  -> Origin: ...": the three rows are written in x, y,
// z, labelled, renamed to a, b, c, and only then joined to the origin. A row without terms is
// written as "0", so no expression is left blank.
void Setting_Change_Text(const RealMat3& mat, const RealVec3& origin, std::string& text,
                         std::optional<std::string_view> opt) {
  const bool it_convention = it_columns(opt);
  RealMat3 t{};
  // Row i of t must hold the coefficients of new axis i; under the convention tested above they
  // stand in column i of mat, hence the transposition.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = it_convention ? mat(j, i) : mat(i, j);
  static constexpr char letters[3] = {'x', 'y', 'z'};
  std::string s;
  for (int i = 1; i <= 3; ++i) {
    const std::string row = linear_terms(t, i, letters);
    s += row.empty() ? "0" : row;
    if (i < 3) s += ",";
  }
  const size_t first = s.find(',');
  const size_t last = s.rfind(',');
  if (first != std::string::npos && last != std::string::npos && last > first) {
    // The later comma goes first, since an insertion shifts everything behind it. "x,y,z" has
    // commas at 1 and 3: inserting at 4, then at 2, gives "x, b'=y, c'=z".
    s.insert(last + 1, " c'=");
    s.insert(first + 1, " b'=");
  }
  s = "a'=" + s;
  rename_xyz(s, "abc");
  s = rt::trim(s) + "  -> Origin: " + whole_translation_text(origin);
  assign_out(text, s);
}

void Transformation_Text(const IntMat3& m, const RealVec3& origin, std::string& text,
                         std::optional<bool> form) {
  // Rows as an operator text without translation; an empty row stays empty.
  std::string basis = rt::fit(Op_Symbol_From_Matrix(m, RealVec3{}), 40);
  rename_xyz(basis, "abc");
  basis = rt::trim(basis);
  std::string origin_text;
  for (int k = 1; k <= 3; ++k) origin_text += fraction_text(origin(k)) + ",";
  origin_text.back() = ';';
  std::string cleaned;
  for (char c : origin_text)
    if (c != '+' && c != ' ') cleaned += c;
  std::string result;
  // The presence of form picks the layout, whatever its value: basis before origin with it, origin
  // before basis without it.
  if (form.has_value()) {
    cleaned.pop_back();  // the final ";"
    result = "(" + basis + "; " + cleaned + ")";
  } else {
    result = "(" + cleaned + " " + basis + ")";
  }
  assign_out(text, result);
}

void Fraction_Vector_Text(const RealVec3& v, std::string& text) {
  std::string s;
  for (int k = 1; k <= 3; ++k) s += fraction_text(v(k)) + ",";
  s.back() = ' ';
  for (char& c : s)
    if (c == '+') c = ' ';
  assign_out(text, "(" + rt::trim(s) + ")");
}

// The product applies op2 first: R1(R2 x + t2) + t1 has rotation R1 R2 and translation R1 t2 + t1.
void Op_Symbol_Product(std::string_view op1, std::string_view op2, std::string& text,
                       std::optional<bool> reduce) {
  IntMat3 r1{}, r2{};
  RealVec3 t1{}, t2{};
  Read_Symmetry_Op(op1, 1, r1, &t1, false);
  Read_Symmetry_Op(op2, 1, r2, &t2, false);
  RealVec3 t = times(r1, t2);
  for (int i = 1; i <= 3; ++i) t(i) += t1(i);
  // Reduction is the default; only an explicit false keeps whole cells. "-x,-y,z+1/2" times itself
  // gives a z translation of 1/2 + 1/2 = 1.
  if (!reduce.has_value() || *reduce) t = reduce_into_cell(t);
  Op_Symbol_From_Matrix(product(r1, r2), t, text);
}

}  // namespace zorl
