// Site-symmetry constraints of one atom: codes of the coordinates from the
// rotations of its site stabilizer (the shifts they leave alone), codes and
// values of the betas from a test tensor averaged over the stabilizer, and
// betas from Biso.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "engine/input/brovenix_codes.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// A code word split for the site constraints: the number held as a real and
// the remainder of c / 10 with the sign of c.
struct Split_Code {
  float number = 0.0f;
  float mult = 0.0f;
};
Split_Code split(float c) {
  Split_Code s;
  s.number = std::trunc(std::fabs(c) / 10.0f);
  s.mult = c - std::copysign(10.0f * s.number, c);
  return s;
}
float join(const Split_Code& s) {
  if (std::fabs(s.mult) < 0.001f) return 0.0f;
  return std::copysign(10.0f * std::fabs(s.number) + std::fabs(s.mult), s.mult);
}
float new_number(int32_t& highest) { return static_cast<float>(++highest); }

zorl::RealVec3 reduced(const zorl::RealVec3& x) {
  const std::vector<float> r = zorl::Reduce_Into_Cell(std::vector<float>{x(1), x(2), x(3)});
  return zorl::RealVec3{r[0], r[1], r[2]};
}

Site_Stabilizer_List stabilizer_of(const zorl::RealVec3& r, const zorl::SPACE_GROUP_TYPE& group) {
  Site_Stabilizer_List s;
  zorl::Site_Stabilizer(r, group, s.count, s.ops, s.shifts);
  s.count = std::min<int32_t>(s.count, static_cast<int32_t>(std::min(s.ops.size(), s.shifts.size())));
  return s;
}

// What linear constraints rows . v = 0 allow each component of v: its own
// parameter (source itself), a multiple of the parameter of an earlier
// component (source j < k, factor), or nothing (source -1, fixed).
template <size_t N>
struct Component_Ties {
  std::array<int, N> source{};
  std::array<double, N> factor{};
};

// Eliminating from the last component down to the first makes the later
// components the dependent ones, so that each is written in the earlier free
// ones, as code words tie them. A component tied to two others at once cannot
// be written with one code word and is fixed (no site of the table needs
// that). The rows of the site constraints hold small integers: elimination in
// doubles is exact to far below the tolerance.
template <size_t N>
Component_Ties<N> tied_components(std::vector<std::array<double, N>> rows) {
  constexpr double eps = 1.0e-9;
  std::array<int, N> pivot_row;
  pivot_row.fill(-1);
  size_t used = 0;
  for (size_t c = N; c-- > 0;) {
    size_t best = used;
    for (size_t r = used; r < rows.size(); ++r)
      if (std::fabs(rows[r][c]) > std::fabs(rows[best][c])) best = r;
    if (best >= rows.size() || std::fabs(rows[best][c]) < eps) continue;
    std::swap(rows[best], rows[used]);
    const double p = rows[used][c];
    for (double& v : rows[used]) v /= p;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r == used || std::fabs(rows[r][c]) < eps) continue;
      const double f = rows[r][c];
      for (size_t k = 0; k < N; ++k) rows[r][k] -= f * rows[used][k];
    }
    pivot_row[c] = static_cast<int>(used++);
  }
  Component_Ties<N> t;
  for (size_t c = 0; c < N; ++c) {
    t.source[c] = static_cast<int>(c), t.factor[c] = 1.0;
    if (pivot_row[c] < 0) continue;  // free
    const auto& row = rows[static_cast<size_t>(pivot_row[c])];
    int terms = 0;
    size_t j = 0;
    for (size_t k = 0; k < c; ++k)
      if (std::fabs(row[k]) > eps) ++terms, j = k;
    t.source[c] = terms == 1 ? static_cast<int>(j) : -1;
    t.factor[c] = terms == 1 ? -row[j] : 0.0;
  }
  return t;
}

using Coordinate_Ties = Component_Ties<3>;

// The shifts d of a position that every rotation R of the stabilizer leaves
// alone solve (R - I) d = 0.
Coordinate_Ties position_ties(const std::vector<const zorl::IntMat3*>& rotations) {
  std::vector<std::array<double, 3>> rows;
  for (const zorl::IntMat3* R : rotations)
    for (int i = 1; i <= 3; ++i)
      rows.push_back({static_cast<double>((*R)(i, 1) - (i == 1)), static_cast<double>((*R)(i, 2) - (i == 2)),
                      static_cast<double>((*R)(i, 3) - (i == 3))});
  return tied_components<3>(std::move(rows));
}

// The code string of a coordinate for the debug file: "  0" fixed, the
// letter of the parameter it carries, with its factor ("  a", " -a", " 2a",
// "a/2").
std::string tie_text(const Coordinate_Ties& t, int k) {
  if (t.source[k] < 0) return "  0";
  const char letter = static_cast<char>('a' + t.source[k]);
  const double f = t.factor[k];
  std::string text;
  if (std::fabs(std::fabs(f) - 0.5) < 1.0e-6) text = std::string(1, letter) + "/2";
  else if (std::fabs(std::fabs(f) - 1.0) < 1.0e-6) text = std::string(1, letter);
  else text = rt::trim(rt::write_string("(F4.1)", std::fabs(f))) + letter;
  if (f < 0.0) text = "-" + text;
  return text.size() >= 3 ? text : std::string(3 - text.size(), ' ') + text;
}

}  // namespace

void Get_atompos_ctr(const zorl::RealVec3& position, const zorl::SPACE_GROUP_TYPE& group, int32_t& highest,
                     zorl::RealVec3& codes, const Site_Stabilizer_List* stabilizer, int32_t debug_unit) {
  const zorl::RealVec3 r = reduced(position);
  const Site_Stabilizer_List stab = stabilizer ? *stabilizer : stabilizer_of(r, group);
  std::array<Split_Code, 3> c;
  for (int k = 0; k < 3; ++k) {
    c[k] = split(codes(k + 1));
    if (c[k].number == 0.0f && std::fabs(c[k].mult) > 0.001f) c[k].number = new_number(highest);
  }
  const bool debug = debug_unit > 0;
  if (debug) {
    rt::write_line(debug_unit, "");
    rt::write(debug_unit, "(A,3F10.5)", " => Atom Position:", r(1), r(2), r(3));
  }
  // The ties come from the rotations of the stabilizer alone: a coordinate
  // takes the tie of any element, whatever the order the elements come in.
  std::vector<const zorl::IntMat3*> rotations;
  Coordinate_Ties ties;
  if (stab.count >= 2) {
    if (debug) rt::write_line(debug_unit, " => List of symmetry element of the stabilizer without identity:");
    const int32_t nops = group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0;
    for (int32_t k = 2; k <= stab.count; ++k) {
      const int32_t op = stab.ops[static_cast<size_t>(k - 1)];
      if (op < 1 || op > nops) continue;
      rotations.push_back(&group.Ops(op).Rotation);
      if (!debug) continue;
      ties = position_ties(rotations);
      zorl::RealVec3 t = group.Ops(op).Translation;
      for (int i = 1; i <= 3; ++i) t(i) += stab.shifts[static_cast<size_t>(k - 1)](i);
      std::string op_text(40, ' '), element(40, ' ');
      zorl::Op_Symbol_From_Matrix(group.Ops(op).Rotation, t, op_text);
      zorl::Op_Symbol_To_Symmetry_Element(op_text, element);
      std::string line = "     Operator " + rt::write_string("(I2)", k) + ": ";
      line = rt::fit(line, 19) + rt::trim(op_text);
      line = rt::fit(line, 54) + rt::trim(element);
      line = rt::fit(line, 89) + "  ssymb:";
      for (int i = 0; i < 3; ++i) line += "  " + tie_text(ties, i);
      rt::write_line(debug_unit, line);
    }
  }
  ties = position_ties(rotations);
  std::array<Split_Code, 3> tied = c;
  for (int k = 0; k < 3; ++k) {
    const int j = ties.source[k];
    if (j < 0) tied[k] = {};
    else if (j != k) tied[k] = {c[j].number, static_cast<float>(ties.factor[k]) * c[j].mult};
  }
  for (int k = 0; k < 3; ++k) codes(k + 1) = join(tied[k]);
  if (debug) {
    rt::write(debug_unit, "(A,3F10.4)", "     Codes positions: ", codes(1), codes(2), codes(3));
    rt::write_line(debug_unit, "     Codes   string : ( " + tie_text(ties, 0) + tie_text(ties, 1) + tie_text(ties, 2) + " )");
    rt::write_line(debug_unit, "     End of calculation of symmetry constraints in atom positions ");
    rt::write_line(debug_unit, "");
  }
}

namespace {

// One row of the beta constraints: letters (0 a fixed beta), table
// multipliers, the beta whose number each beta takes (0 its own), and the
// value of each beta as a multiple of another (source 0: its own value;
// factor 0 with source 0: set to 0).
struct Beta_Rule {
  const char* letters;
  std::array<float, 6> t;
  std::array<int, 6> tie;
  std::array<int, 6> source;
  std::array<float, 6> factor;
};

constexpr Beta_Rule No_Constraint{"abcdef", {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}};

// Betas in the order 11 22 33 12 13 23 (indices 1..6).
const Beta_Rule* beta_rule(const rt::FArray<int32_t, 3, 3>& ib) {
  const int32_t b11 = ib(1, 1), b22 = ib(2, 2), b33 = ib(3, 3), b12 = ib(1, 2), b13 = ib(1, 3), b23 = ib(2, 3);
  // Group 1: B11 = B22 = B33.
  static const Beta_Rule r1{"aaaddd", {1, 1, 1, 1, 1, 1}, {0, 1, 1, 0, 4, 4}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, 1}};
  static const Beta_Rule r2{"aaa000", {1, 1, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  static const Beta_Rule r3{"aaaddd", {1, 1, 1, 1, 1, -1}, {0, 1, 1, 0, 4, 4}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, -1}};
  static const Beta_Rule r4{"aaaddd", {1, 1, 1, 1, -1, -1}, {0, 1, 1, 0, 4, 4}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, -1, -1}};
  static const Beta_Rule r5{"aaaddd", {1, 1, 1, 1, -1, 1}, {0, 1, 1, 0, 4, 4}, {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, -1, 1}};
  // Group 2: B11 = B22, not B33.
  static const Beta_Rule r7{"aac000", {1, 1, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 3, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  static const Beta_Rule r8{"aacdee", {1, 1, 1, 1, 1, 1}, {0, 1, 0, 0, 0, 5}, {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, 1}};
  static const Beta_Rule r9{"aaca00", {1, 1, 1, 0.5f, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 1, 3, 1, 0, 0}, {1, 1, 1, 0.5f, 0, 0}};
  static const Beta_Rule r10{"aacd00", {1, 1, 1, 1, 0, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 3, 4, 0, 0}, {1, 1, 1, 1, 0, 0}};
  static const Beta_Rule r11{"aacdee", {1, 1, 1, 1, 1, -1}, {0, 1, 0, 0, 0, 5}, {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}};
  // Group 3: B11 = B33, not B22.
  static const Beta_Rule r13{"abaded", {1, 1, 1, 1, 1, 1}, {0, 0, 1, 0, 0, 4}, {1, 2, 1, 4, 5, 4}, {1, 1, 1, 1, 1, 1}};
  static const Beta_Rule r14{"aba0e0", {1, 1, 1, 0, 1, 0}, {0, 0, 1, 0, 0, 0}, {1, 2, 1, 0, 5, 0}, {1, 1, 1, 0, 1, 0}};
  static const Beta_Rule r15{"aba000", {1, 1, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 2, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  static const Beta_Rule r16{"abaded", {1, 1, 1, 1, 1, -1}, {0, 0, 1, 0, 0, 4}, {1, 2, 1, 4, 5, 4}, {1, 1, 1, 1, 1, -1}};
  // Group 4: B22 = B33, not B11.
  static const Beta_Rule r18{"abbddf", {1, 1, 1, 1, 1, 1}, {0, 0, 2, 0, 4, 0}, {1, 2, 2, 4, 4, 6}, {1, 1, 1, 1, 1, 1}};
  static const Beta_Rule r19{"abb00f", {1, 1, 1, 0, 0, 1}, {0, 0, 2, 0, 0, 0}, {1, 2, 2, 0, 0, 6}, {1, 1, 1, 0, 0, 1}};
  static const Beta_Rule r20{"abb000", {1, 1, 1, 0, 0, 0}, {0, 0, 2, 0, 0, 0}, {1, 2, 2, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  static const Beta_Rule r21{"abbddf", {1, 1, 1, 1, -1, 1}, {0, 0, 2, 0, 4, 0}, {1, 2, 2, 4, 4, 6}, {1, 1, 1, 1, -1, 1}};
  // Group 5: all three diagonal elements different.
  static const Beta_Rule r23{"abc00f", {1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 6}, {1, 1, 1, 0, 0, 1}};
  static const Beta_Rule r24{"abc000", {1, 1, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};
  static const Beta_Rule r25{"abca00", {1, 1, 1, 0.5f, 0, 0}, {0, 0, 0, 1, 0, 0}, {1, 2, 3, 1, 0, 0}, {1, 1, 1, 0.5f, 0, 0}};
  static const Beta_Rule r26{"abcb00", {1, 1, 1, 0.5f, 0, 0}, {0, 0, 0, 2, 0, 0}, {1, 2, 3, 2, 0, 0}, {1, 1, 1, 0.5f, 0, 0}};
  static const Beta_Rule r27{"abcd00", {1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 0, 0}, {1, 1, 1, 1, 0, 0}};
  static const Beta_Rule r28{"abc0e0", {1, 1, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 5, 0}, {1, 1, 1, 0, 1, 0}};
  static const Beta_Rule r29{"abca0f", {1, 1, 1, 0.5f, 0, 1}, {0, 0, 0, 1, 0, 0}, {1, 2, 3, 1, 0, 6}, {1, 1, 1, 0.5f, 0, 1}};
  static const Beta_Rule r30{"abcbe0", {1, 1, 1, 0.5f, 1, 0}, {0, 0, 0, 2, 0, 0}, {1, 2, 3, 2, 5, 0}, {1, 1, 1, 0.5f, 1, 0}};
  static const Beta_Rule r31{"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}, {0, 0, 0, 2, 6, 0}, {1, 2, 3, 2, 6, 6}, {1, 1, 1, 0.5f, 0.5f, 1}};
  static const Beta_Rule r32{"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}, {0, 0, 0, 1, 0, 5}, {1, 2, 3, 1, 5, 5}, {1, 1, 1, 0.5f, 1, 0.5f}};

  if (b11 == b22 && b22 == b33) {
    if (b12 == b13 && b13 == b23 && b12 != 0) return &r1;
    if (b12 == 0 && b13 == 0 && b23 == 0) return &r2;
    if (b13 == b12 && b23 == -b12) return &r3;
    if (b13 == -b12 && b23 == -b12) return &r4;
    if (b13 == -b12 && b23 == b12) return &r5;
    return &No_Constraint;
  }
  if (b11 == b22) {
    if (b12 == 0 && b13 == 0 && b23 == 0) return &r7;
    if (b13 == b23 && b13 != 0) return &r8;
    if (b13 == 0 && b23 == 0 && b12 == b11 / 2) return &r9;
    if (b13 == 0 && b23 == 0) return &r10;
    if (b13 == -b23 && b13 != 0) return &r11;
    return &No_Constraint;
  }
  if (b11 == b33) {
    if (b12 == b23 && b12 != 0) return &r13;
    if (b12 == 0 && b23 == 0 && b13 != 0) return &r14;
    if (b12 == 0 && b13 == 0 && b23 == 0) return &r15;
    if (b23 == -b12 && b12 != 0) return &r16;
    return &No_Constraint;
  }
  if (b22 == b33) {
    if (b12 == b13 && b12 != 0) return &r18;
    if (b12 == 0 && b13 == 0 && b23 != 0) return &r19;
    if (b12 == 0 && b13 == 0 && b23 == 0) return &r20;
    if (b13 == -b12 && b12 != 0) return &r21;
    return &No_Constraint;
  }
  if (b12 == 0 && b13 == 0) return b23 != 0 ? &r23 : &r24;
  if (b13 == 0 && b23 == 0) {
    if (b12 == b11 / 2) return &r25;
    if (b12 == b22 / 2) return &r26;
    return &r27;
  }
  if (b12 == 0 && b23 == 0 && b13 != 0) return &r28;
  if (b12 == b11 / 2 && b13 == 0) return &r29;
  if (b12 == b22 / 2 && b23 == 0) return &r30;
  if (b12 == b22 / 2 && b13 == b23 / 2) return &r31;
  if (b12 == b11 / 2 && b23 == b13 / 2) return &r32;
  return &No_Constraint;
}

}  // namespace

void get_atombet_ctr(const zorl::RealVec3& position, rt::FArray<float, 6>& betas,
                     const zorl::SPACE_GROUP_TYPE& group, int32_t& highest, rt::FArray<float, 6>& codes,
                     const Site_Stabilizer_List* stabilizer, int32_t debug_unit) {
  std::array<Split_Code, 6> c;
  std::array<float, 6> incoming{};
  float total = 0.0f;
  for (int k = 0; k < 6; ++k) {
    c[k] = split(codes(k + 1));
    incoming[k] = c[k].mult;
    total += std::fabs(codes(k + 1));
    if (c[k].number == 0.0f && std::fabs(c[k].mult) > 0.01f) c[k].number = new_number(highest);
  }
  if (total < 0.01f) return;
  const zorl::RealVec3 r = reduced(position);
  const Site_Stabilizer_List stab = stabilizer ? *stabilizer : stabilizer_of(r, group);
  // The test tensor averaged (summed) over the stabilizer: B0 + sum R B0 R^T.
  const double b0[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  double tot[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tot[i][j] = b0[i][j];
  const int32_t nops = group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0;
  for (int32_t k = 2; k <= stab.count; ++k) {
    const int32_t op = stab.ops[static_cast<size_t>(k - 1)];
    if (op < 1 || op > nops) continue;
    const zorl::IntMat3& R = group.Ops(op).Rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        for (int m = 0; m < 3; ++m)
          for (int n = 0; n < 3; ++n) s += R(i + 1, m + 1) * b0[m][n] * R(j + 1, n + 1);
        tot[i][j] += s;
      }
  }
  rt::FArray<int32_t, 3, 3> ib{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ib(i + 1, j + 1) = zorl::nint(1000.0 * tot[i][j]);
  const Beta_Rule& rule = *beta_rule(ib);
  for (int k = 0; k < 6; ++k)
    if (rule.tie[k] != 0) c[k].number = c[rule.tie[k] - 1].number;
  for (int k = 0; k < 6; ++k)
    if (rule.letters[k] == '0') c[k].number = 0.0f;
  const std::array<float, 6> old{betas(1), betas(2), betas(3), betas(4), betas(5), betas(6)};
  for (int k = 0; k < 6; ++k) betas(k + 1) = rule.source[k] == 0 ? 0.0f : rule.factor[k] * old[rule.source[k] - 1];
  for (int k = 0; k < 6; ++k) {
    if (std::fabs(incoming[k]) < 0.01f || rule.letters[k] == '0') codes(k + 1) = 0.0f;
    else codes(k + 1) = std::copysign(10.0f * std::fabs(c[k].number) + std::fabs(rule.t[k]), rule.t[k]);
  }
  if (debug_unit > 0) {
    rt::write(debug_unit, "(A,6F10.4)", "     Codes on Betas       : ", codes);
    std::string letters = "     Codes and multipliers:  ";
    for (int k = 0; k < 6; ++k) letters += std::string(1, rule.letters[k]) + " ";
    rt::write(debug_unit, "(A,6F7.3)", letters, rule.t);
    rt::write_line(debug_unit, "     Beta_TOT matrix:  ");
    for (int i = 0; i < 3; ++i)
      rt::write(debug_unit, "(22X,3F12.4)", static_cast<float>(tot[i][0]), static_cast<float>(tot[i][1]),
                static_cast<float>(tot[i][2]));
  }
}

void BISO_TO_BETAS(int32_t phase, float biso, float biso_code, rt::FArray<float, 6>& betas,
                   rt::FArray<float, 6>& codes) {
  const zorl::RealMat3& M = PHASE_SETTINGS.PHASE_CELL(std::clamp(phase, 1, Max_Phases)).Orth_Cr_cel;
  auto g = [&M](int i, int j) {
    float s = 0.0f;
    for (int k = 1; k <= 3; ++k) s += M(i, k) * M(j, k);
    return s;
  };
  const float q = biso / 4.0f;
  betas = {q * g(1, 1), q * g(2, 2), q * g(3, 3), q * g(1, 2), q * g(1, 3), q * g(2, 3)};
  if (std::fabs(biso_code) > 1.0e-5f) codes = {biso_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  else codes = {};
}

}  // namespace brovenix
