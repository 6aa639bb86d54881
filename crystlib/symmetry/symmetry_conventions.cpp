// Change of a space group's operators between the setting conventions of the
// convention table ("IT" and the four further conventions ML, KO, BC, ZA,
// crystlib/tables/convention_table_data.cpp), and the inverse of an operator.
#include <cmath>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// An operator as a 4 x 4 integer matrix, translations in 24ths of the edges.
using Augmented = std::array<std::array<int64_t, 4>, 4>;

int64_t to_24ths(float t) { return ((static_cast<int64_t>(std::lround(24.0f * t)) + 48) % 24 + 24) % 24; }

Augmented augmented(const IntMat3& r, const RealVec3& t) {
  Augmented a{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) a[i][j] = r(i + 1, j + 1);
    a[i][3] = to_24ths(t(i + 1));
  }
  a[3][3] = 1;
  return a;
}

Augmented identity4() {
  Augmented a{};
  for (int i = 0; i < 4; ++i) a[i][i] = 1;
  return a;
}

Augmented times4(const Augmented& a, const Augmented& b) {
  Augmented c{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

struct Read_Transformation {
  bool ok = false;
  std::string text;
  IntMat3 r{};
  RealVec3 t{};
  IntMat3 inverse_r{};
  RealVec3 inverse_t{};
};

// Reads and inverts the transformation of convention `code` for the group.
Read_Transformation read_transformation(int32_t number, const std::string& code) {
  Read_Transformation x;
  const std::string& record = Convention_Table(number);
  Convention_Field field{};
  if (code == "ML") field = Convention_ML;
  else if (code == "KO") field = Convention_KO;
  else if (code == "BC") field = Convention_BC;
  else if (code == "ZA") field = Convention_ZA;
  if (field.width > 0) x.text = rt::fit(rt::sub(record, field.first, field.first + field.width - 1), 35);
  else x.text = std::string(35, ' ');
  Read_Symmetry_Op(rt::adjustl(x.text), 1, x.r, &x.t, false);
  Invert_Symmetry_Op(x.r, x.t, x.inverse_r, x.inverse_t);
  x.ok = !Symmetry_Error;
  return x;
}

bool is_convention(const std::string& code) {
  return code == "IT" || code == "ML" || code == "KO" || code == "BC" || code == "ZA";
}

}  // namespace

void Invert_Symmetry_Op(const IntMat3& rotation, const RealVec3& translation, IntMat3& inverse_rotation,
                        RealVec3& inverse_translation) {
  Reset_Symmetry_Error();
  inverse_rotation = IntMat3{};
  inverse_translation = RealVec3{};
  RealMat3 inverse{};
  int32_t ifail = 0;
  Invert_Real_Matrix3(real_of(rotation), inverse, ifail);
  if (ifail != 0) {
    Set_Symmetry_Error("Inversion Matrix Failed");
    return;
  }
  inverse_rotation = nearest_int(inverse);
  for (int i = 1; i <= 3; ++i) {
    float s = 0.0f;
    for (int k = 1; k <= 3; ++k) s += inverse(i, k) * translation(k);
    inverse_translation(i) = -s;
  }
}

void Setting_Change_Conv(std::string_view from_code, std::string_view to_code, SPACE_GROUP_TYPE& g,
                         std::string& text, std::string& second_text) {
  Reset_Symmetry_Error();
  if (!Convention_Table.allocated()) Fill_Convention_Table();
  text = std::string(35, ' ');
  second_text = std::string(35, ' ');
  std::string from = rt::trim(from_code), to = rt::trim(to_code);
  Upper_Case_In_Place(from);
  Upper_Case_In_Place(to);
  if (from.empty() || to.empty()) {
    Set_Symmetry_Error(" Blank Option");
    return;
  }
  if (g.Number < 1 || g.Number > 230) {
    Set_Symmetry_Error(" Space Group Not Defined...");
    return;
  }
  g.Setting_Type = rt::fit("Changed from " + from + " to " + to, SG_Setting_Type_Length);
  if (from == to) return;

  // The factors of A (applied right to left): A = T_to . T_from^-1, with
  // T_IT the identity; a code that is none of the five leaves A the identity
  // except from "IT", where its blank text cannot be inverted.
  std::vector<Read_Transformation> used;
  Augmented a = identity4(), a_inverse = identity4();
  RealVec3 second_translation{};
  IntMat3 second_rotation = identity3();
  if (from == "IT" && to != "IT") {
    const Read_Transformation x = read_transformation(g.Number, to);
    text = x.text;
    if (!x.ok) return;
    used.push_back(x);
    a = augmented(x.r, x.t);
    a_inverse = augmented(x.inverse_r, x.inverse_t);
    second_translation = x.inverse_t;
  } else if (is_convention(from) && to == "IT") {
    const Read_Transformation x = read_transformation(g.Number, from);
    text = x.text;
    if (!x.ok) return;
    used.push_back(x);
    a = augmented(x.inverse_r, x.inverse_t);
    a_inverse = augmented(x.r, x.t);
    second_translation = x.t;
  } else if (is_convention(from) && is_convention(to)) {
    const Read_Transformation x = read_transformation(g.Number, from);
    text = x.text;
    if (!x.ok) return;
    const Read_Transformation y = read_transformation(g.Number, to);
    text = y.text;
    if (!y.ok) return;
    used = {x, y};
    a = times4(augmented(y.r, y.t), augmented(x.inverse_r, x.inverse_t));
    a_inverse = times4(augmented(x.r, x.t), augmented(y.inverse_r, y.inverse_t));
    second_rotation = y.inverse_r;
    second_translation = y.inverse_t;
  }
  second_text = rt::fit(Op_Symbol_From_Matrix(second_rotation, second_translation), 35);

  // A transformation of determinant other than +-1 changes the cell: its
  // inverse is not an integer matrix, and the group's centring, multiplicity
  // and symbols (which this change keeps) would no longer fit the operators.
  for (const Read_Transformation& x : used) {
    const int32_t d = Determinant_Int3(x.r);
    if (d != 1 && d != -1) {
      Set_Symmetry_Error(" Convention change needs a change of cell (determinant " + std::to_string(d) +
                         "): operators left unchanged");
      return;
    }
  }

  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    const Augmented w = times4(times4(a, augmented(g.Ops(k).Rotation, g.Ops(k).Translation)), a_inverse);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) g.Ops(k).Rotation(i, j) = static_cast<int32_t>(w[i - 1][j - 1]);
      const int64_t t = ((w[i - 1][3] % 24) + 24) % 24;
      g.Ops(k).Translation(i) = static_cast<float>(t) / 24.0f;
    }
  }
  for (int32_t k = 1; k <= g.Multiplicity; ++k)
    g.Op_Texts(k) = rt::fit(Op_Symbol_From_Matrix(g.Ops(k).Rotation, g.Ops(k).Translation), SG_Op_Text_Length);
}

}  // namespace zorl
