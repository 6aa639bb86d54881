// Site-symmetry constraints of one atom: codes of the coordinates from the
// texts of the symmetry elements of its site stabilizer, codes and values of
// the betas from a test tensor averaged over the stabilizer, and betas from
// Biso.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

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

// One locus field of a symmetry element reduced to its coordinate letters:
// "  0" when it holds none of x, y, z; otherwise the letters with a leading
// "-" or "2", right-justified in three characters.
std::string field_code(std::string f) {
  for (char& ch : f)
    if (ch != ' ' && ch != 'x' && ch != 'y' && ch != 'z' && ch != '-' && ch != '2') ch = ' ';
  if (f.find_first_of("xyz") == std::string::npos) return "  0";
  const size_t last = f.find_last_not_of(' ');
  if (const size_t two = f.find('2'); two != std::string::npos && two == last) f.resize(two);
  const size_t last2 = f.find_last_not_of(' ');
  if (const size_t minus = f.find('-'); minus != std::string::npos && minus == last2) f.resize(minus);
  f = rt::trim(rt::adjustl(f));
  f = f.substr(0, 3);
  return std::string(3 - f.size(), ' ') + f;
}

bool contains(const std::string& s, const char* t) { return s.find(t) != std::string::npos; }
bool one_of(const std::string& s, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&s](const char* t) { return s == t; });
}

void map_letter(std::string& code) {
  char& ch = code.back();
  if (ch == 'x') ch = 'a';
  else if (ch == 'y') ch = 'b';
  else if (ch == 'z') ch = 'c';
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
  std::array<std::string, 3> cs = {"  x", "  y", "  z"};
  const bool debug = debug_unit > 0;
  if (debug) {
    rt::write_line(debug_unit, "");
    rt::write(debug_unit, "(A,3F10.5)", " => Atom Position:", r(1), r(2), r(3));
  }
  if (stab.count < 2) {
    cs = {"  a", "  b", "  c"};
  } else {
    if (debug) rt::write_line(debug_unit, " => List of symmetry element of the stabilizer without identity:");
    const int32_t nops = group.Ops.allocated() ? static_cast<int32_t>(group.Ops.size()) : 0;
    for (int32_t k = 2; k <= stab.count; ++k) {
      const int32_t op = stab.ops[static_cast<size_t>(k - 1)];
      if (op < 1 || op > nops) continue;
      zorl::RealVec3 t = group.Ops(op).Translation;
      for (int i = 1; i <= 3; ++i) t(i) += stab.shifts[static_cast<size_t>(k - 1)](i);
      std::string op_text(40, ' '), element(40, ' ');
      zorl::Op_Symbol_From_Matrix(group.Ops(op).Rotation, t, op_text);
      zorl::Op_Symbol_To_Symmetry_Element(op_text, element);
      element = rt::fit(element, 40);
      bool on_point = false;
      if (const size_t s = element.find(';'); s != std::string::npos) {
        zorl::IntMat3 rot{};
        zorl::RealVec3 p{};
        zorl::Read_Symmetry_Op(element.substr(s + 1), 1, rot, &p, false);
        on_point = std::fabs(r(1) - p(1)) + std::fabs(r(2) - p(2)) + std::fabs(r(3) - p(3)) < 0.001f;
        if (on_point) cs = {"  0", "  0", "  0"};
        else element = rt::fit(element.substr(0, s), 40);
      }
      if (!on_point) {
        const size_t paren = element.find(')');
        const size_t from = paren == std::string::npos ? 0 : paren + 1;
        size_t blank = element.find(' ', from);
        size_t start = blank == std::string::npos ? element.size() : blank + 1;
        const size_t c1 = element.find(',', from);
        const size_t c2 = c1 == std::string::npos ? std::string::npos : element.find(',', c1 + 1);
        auto cut = [&](size_t b, size_t e) {
          if (b >= element.size() || e <= b) return std::string(10, ' ');
          return rt::fit(element.substr(b, e - b), 10);
        };
        const std::string f1 = cut(start, c1 == std::string::npos ? element.size() : c1);
        const std::string f2 = c1 == std::string::npos ? std::string(10, ' ') : cut(c1 + 1, c2 == std::string::npos ? element.size() : c2);
        const std::string f3 = c2 == std::string::npos ? std::string(10, ' ') : cut(c2 + 1, element.size());
        const std::string k1 = field_code(f1), k2 = field_code(f2), k3 = field_code(f3);
        // A coordinate that one element fixes stays fixed; a free one takes the
        // first expression met that ties it to an earlier coordinate.
        if (k1 == "  0" || !one_of(cs[0], {"  0", "  a"})) cs[0] = k1;
        if (k2 == "  0" || !one_of(cs[1], {"  0", "  a", "  b", " -a", " 2a"})) cs[1] = k2;
        if (k3 == "  0" || !one_of(cs[2], {"  0", "  a", "  b", "  c", " -a", " -b", " 2a", " 2b"})) cs[2] = k3;
        for (std::string& s : cs) map_letter(s);
      }
      if (debug) {
        std::string line = "     Operator " + rt::write_string("(I2)", k) + ": ";
        line = rt::fit(line, 19) + rt::trim(op_text);
        line = rt::fit(line, 54) + rt::trim(element);
        line = rt::fit(line, 89) + "  ssymb:";
        for (const std::string& s : cs) line += "  " + s;
        rt::write_line(debug_unit, line);
      }
    }
  }
  for (int k = 0; k < 3; ++k)
    if (cs[k] == "  0") c[k] = {};
  if (contains(cs[0], "a")) {
    for (int k = 1; k < 3; ++k) {
      if (contains(cs[k], "-a")) {
        c[k] = {c[0].number, -c[0].mult};
      } else if (contains(cs[k], "a")) {
        c[k] = c[0];
        if (contains(cs[k], "2")) c[k].mult *= 2.0f;
        else if (contains(cs[0], "2")) c[k].mult *= 0.5f;
      }
    }
  } else if (contains(cs[1], "b") && contains(cs[2], "b")) {
    c[2].number = c[1].number;
    if (cs[1] == cs[2]) c[2].mult = c[1].mult;
    else if ((cs[1] == " -b" && cs[2] == "  b") || (cs[1] == "  b" && cs[2] == " -b")) c[2].mult = -c[1].mult;
  }
  for (int k = 0; k < 3; ++k) codes(k + 1) = join(c[k]);
  if (debug) {
    rt::write(debug_unit, "(A,3F10.4)", "     Codes positions: ", codes(1), codes(2), codes(3));
    rt::write_line(debug_unit, "     Codes   string : ( " + cs[0] + cs[1] + cs[2] + " )");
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
