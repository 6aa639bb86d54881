// Symmetry elements of operators in the notation of the International
// Tables, Volume A (type, sense, screw or glide part, location), and the
// operators that realise the elements of a Hermann-Mauguin symbol.
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

bool near(float a, float b) { return std::fabs(a - b) <= Symmetry_Eps; }

// Solves a x = b, which the callers use as (R - I) x = -t for the fixed points. It leaves a point
// in x, the direction in ts and the renamed parameters in free, which sense() needs afterwards.
// Solver parameters (2,2,3), for example, come out as (1,1,3).
std::string location(const IntMat3& a, const RealVec3& b, RealVec3& x, RealVec3& ts, IntVec3& free) {
  Solve_System3(a, b, x, ts, free);
  // A parameter is written with the letter of the first coordinate that
  // follows it, as the International Tables write locations: 2x,x,z for
  // the plane x = 2y, where the solver's parameter is the y coordinate.
  // Only the letters change; the points and the sense stay the same.
  IntVec3 named{};
  for (int i = 1; i <= 3; ++i) {
    // The search needs no bound: k reaches i at the latest, where the two values are equal.
    int k = 1;
    while (free(i) != 0 && free(k) != free(i)) ++k;
    named(i) = free(i) != 0 ? k : 0;
  }
  free = named;
  std::string text(80, ' ');
  Element_Location_Text(x, ts, free, text);
  return rt::trim(text);
}

// With zero coefficients and no free parameter, Element_Location_Text writes the three coordinates
// as plain fractions.
std::string point_text(const RealVec3& p) {
  std::string text(80, ' ');
  Element_Location_Text(p, RealVec3{}, IntVec3{}, text);
  return rt::trim(text);
}

// R x + t = x is the same as (R - I) x = -t, so this is the matrix whose solutions are the fixed
// points.
IntMat3 minus_identity_of(const IntMat3& r) {
  IntMat3 m = r;
  for (int i = 1; i <= 3; ++i) m(i, i) -= 1;
  return m;
}

// Sense of a rotation about the axis x0 + ts p (proper rule: "+" for a
// positive determinant; a rotoinversion takes the opposite).
char sense(const IntMat3& r, const RealVec3& t, const RealVec3& x0, const RealVec3& ts,
           const IntVec3& free, bool proper) {
  // A and B are two points of the axis one parameter step apart; their difference is the direction
  // against which the turn is judged.
  RealVec3 A = x0, B = x0;
  for (int i = 1; i <= 3; ++i)
    if (free(i) != 0) B(i) = x0(i) + ts(i);
  RealVec3 q{};
  // q is chosen so that B.q = 0, dividing by the first positive component of B. For m = 3, B3 q3 =
  // -(0.5 B1^2 + 0.7 B2^2) cancels the other two products.
  int m = 0;
  for (int i = 1; i <= 3 && m == 0; ++i)
    if (B(i) > 0.0f) m = i;
  if (m == 1) {
    q(3) = 0.5f * B(3);
    q(2) = 0.7f * B(2);
    q(1) = -(0.7f * B(2) * B(2) + B(3) * q(3)) / B(1);
  } else if (m == 2) {
    q(1) = 0.5f * B(1);
    q(3) = 0.7f * B(3);
    q(2) = -(0.5f * B(1) * B(1) + B(3) * q(3)) / B(2);
  } else if (m == 3) {
    q(1) = 0.5f * B(1);
    q(2) = 0.7f * B(2);
    q(3) = -(0.5f * B(1) * B(1) + 0.7f * B(2) * B(2)) / B(3);
  } else {
    // No positive component: any point off the axis gives the same sign.
    q = RealVec3{{0.31f, 0.57f, 0.83f}};
  }
  // A coordinate of q that coincides with that of A is moved, because a q on the axis would make
  // the triple product 0. With A = 0 and B = (0,0,1), q = (0,0,0) becomes (0.5, 1, 1.5).
  static constexpr float add[3] = {0.5f, 1.0f, 1.5f};
  for (int i = 1; i <= 3; ++i)
    if (near(q(i), A(i))) q(i) = q(i) * q(i) + add[i - 1];
  RealVec3 d{}, u{}, w{};
  const RealVec3 rq = times(r, q);
  for (int i = 1; i <= 3; ++i) {
    d(i) = B(i) - A(i);
    u(i) = q(i) - A(i);
    w(i) = rq(i) + t(i) - A(i);
  }
  // w is the image of q under the whole operator; a screw shift is parallel to d and does not
  // change D. For -y,x,z and the q above, w = (-1, 0.5, 1.5) and D = 0.5 x 0.5 + 1 x 1 = 1.25,
  // hence "+".
  const float D = Triple_Product_Real3(d, u, w);
  const bool plus = proper ? D > 0.0f : !(D > 0.0f);
  return plus ? '+' : '-';
}

bool matches3(const RealVec3& v, float a, float b, float c) { return near(v(1), a) && near(v(2), b) && near(v(3), c); }

}  // namespace

void Element_Location_Text(const RealVec3& point, const RealVec3& coefficients, const IntVec3& free,
                           std::string& text) {
  RealVec3 c = coefficients;
  // One coefficient of a half doubles all three, which only rescales the parameter: (1/2, 1, 0) is
  // written with (1, 2, 0), so the same line reads x,2x instead of x/2,x.
  bool half = false;
  for (int i = 1; i <= 3; ++i)
    if (fraction_text(c(i)).find("1/2") != std::string::npos) half = true;
  if (half)
    for (int i = 1; i <= 3; ++i) c(i) *= 2.0f;
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) out += ", ";
    if (std::fabs(c(i)) > Symmetry_Eps) {
      std::string s = fraction_text(c(i));
      if (s == "+1") s = "";
      else if (s == "-1") s = "-";
      else if (!s.empty() && s[0] == '+') s.erase(0, 1);
      out += s;
      const int f = free(i);
      out += (f >= 1 && f <= 3) ? std::string(1, static_cast<char>('x' + f - 1)) : std::string();
      // The offset keeps its sign here because it follows the parameter term; a coordinate without
      // a parameter drops a leading "+".
      if (point(i) != 0.0f && std::fabs(point(i)) > 1.0e-6f) out += fraction_text(point(i));
    } else {
      std::string s = fraction_text(point(i));
      if (!s.empty() && s[0] == '+') s.erase(0, 1);
      out += s;
    }
  }
  assign_out(text, Remove_Blanks(out));
}

void Symmetry_Element_Symbol(const IntMat3& rotation, const RealVec3& translation, std::string& text) {
  std::string out;
  const int k = Get_Rotation_Type(rotation);
  // An error raised while finding the type is cleared here, so a rotation type that none of the
  // branches below handles ends as an empty text, without an error.
  Reset_Symmetry_Error();
  const RealVec3& t = translation;
  RealVec3 x{}, ts{};
  IntVec3 free{};
  const IntMat3 rm = minus_identity_of(rotation);
  if (k == 1) {
    if (std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3)) <= Symmetry_Eps_Row)
      out = "1";
    else
      out = "t (" + point_text(t) + ")";
  } else if (k == -1) {
    // -x + t = x gives the inversion point x = t/2.
    RealVec3 c{};
    for (int i = 1; i <= 3; ++i) c(i) = 0.5f * t(i);
    out = "-1 " + point_text(c);
  } else if (k == -2) {
    // The square of the operator is the pure translation R t + t, because R R = I. If it vanishes,
    // the plane is a true mirror; otherwise half of it is the glide vector.
    RealVec3 u = times(rotation, t);
    for (int i = 1; i <= 3; ++i) u(i) += t(i);
    if (std::fabs(u(1)) <= Symmetry_Eps && std::fabs(u(2)) <= Symmetry_Eps && std::fabs(u(3)) <= Symmetry_Eps) {
      RealVec3 b{};
      for (int i = 1; i <= 3; ++i) b(i) = -t(i);
      out = "m " + location(rm, b, x, ts, free);
    } else {
      // The glide part must leave t before solving, or the plane would have no fixed points. For
      // x,-y+1/2,z+1/2, u = (0,0,1) and w = (0,0,1/2), so b = (0,-1/2,0), -2y = -1/2 and the
      // result is "c" at x,1/4,z.
      RealVec3 w{}, b{};
      for (int i = 1; i <= 3; ++i) {
        w(i) = 0.5f * u(i);
        b(i) = -(t(i) - w(i));
      }
      const std::string loc = location(rm, b, x, ts, free);
      // Later tests override earlier ones: "g" stands unless an axial, then a diagonal, then a
      // quarter glide is recognised.
      char letter = 'g';
      if (near(w(1), 0.5f) && near(w(2), 0.0f)) letter = near(w(3), 0.0f) ? 'a' : 'g';
      if (near(w(2), 0.5f) && near(w(1), 0.0f) && near(w(3), 0.0f)) letter = 'b';
      if (near(w(3), 0.5f) && near(w(2), 0.0f) && near(w(1), 0.0f)) letter = 'c';
      static constexpr float nlist[7][3] = {{0.5f, 0.5f, 0.0f},  {0.0f, 0.5f, 0.5f},  {0.5f, 0.0f, 0.5f},
                                            {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                            {0.5f, 0.5f, -0.5f}};
      for (const auto& v : nlist)
        if (matches3(w, v[0], v[1], v[2])) {
          letter = 'n';
          break;
        }
      RealVec3 r{};
      for (int i = 1; i <= 3; ++i) {
        // Brings the component into (-1/2, 1/2], so that 3/4 is compared as -1/4. The added 10
        // keeps y positive for truncation; the printed vector is still w.
        const float y = w(i) + 10.0f;
        r(i) = y - std::trunc(y);
        if (r(i) > 0.5f) r(i) -= 1.0f;
      }
      auto pm = [&](float a, float b) { return near(a, b) || near(a, -b); };
      const float q = 0.25f;
      const bool d =
          (near(r(1), q) && pm(r(2), q) && near(r(3), 0.0f)) || (near(r(1), 0.0f) && near(r(2), q) && pm(r(3), q)) ||
          (pm(r(1), q) && near(r(2), 0.0f) && near(r(3), q)) || (near(r(1), q) && near(r(2), q) && pm(r(3), q)) ||
          (pm(r(1), q) && near(r(2), q) && near(r(3), q)) || (near(r(1), q) && pm(r(2), q) && near(r(3), q)) ||
          (near(r(1), -q) && near(r(2), q) && pm(r(3), q)) || (pm(r(1), q) && near(r(2), -q) && near(r(3), q)) ||
          (near(r(1), q) && pm(r(2), q) && near(r(3), -q));
      if (d) letter = 'd';
      out = std::string(1, letter) + " ";
      if (letter == 'n' || letter == 'd' || letter == 'g') out += "(" + point_text(w) + ") ";
      out += loc;
    }
  } else if (k == 2 || k == 3 || k == 4 || k == 6) {
    // s adds t, R t, ... up to R^(k-1) t, the translation of the k-th power. Its k-th part is the
    // screw vector: -x,-y,z+1/2 gives s = (0,0,1) and w = (0,0,1/2).
    RealVec3 s = t, term = t;
    for (int j = 1; j < k; ++j) {
      term = times(rotation, term);
      for (int i = 1; i <= 3; ++i) s(i) += term(i);
    }
    const bool screw = std::fabs(s(1)) > Symmetry_Eps || std::fabs(s(2)) > Symmetry_Eps || std::fabs(s(3)) > Symmetry_Eps;
    RealVec3 w{}, b{};
    for (int i = 1; i <= 3; ++i) {
      w(i) = screw ? s(i) / static_cast<float>(k) : 0.0f;
      b(i) = -(t(i) - w(i));
    }
    const std::string loc = location(rm, b, x, ts, free);
    out = std::to_string(k);
    // A twofold turn is the same in both directions, so it gets no sense.
    if (k != 2) out += sense(rotation, t, x, ts, free, true);
    if (screw) out += " (" + point_text(w) + ")";
    out += " " + loc;
  } else if (k == -3 || k == -4 || k == -6) {
    RealVec3 b{};
    for (int i = 1; i <= 3; ++i) b(i) = -t(i);
    RealVec3 xi{}, tsi{};
    IntVec3 fi{};
    const std::string inversion = location(rm, b, xi, tsi, fi);
    // The axis comes from the square of the operator, a proper rotation about the same line. The
    // operator fixes its inversion point, so the square fixes it too and has no screw part to
    // remove.
    const IntMat3 r2 = product(rotation, rotation);
    RealVec3 b2 = times(rotation, t);
    for (int i = 1; i <= 3; ++i) b2(i) = -(b2(i) + t(i));
    const std::string axis = location(minus_identity_of(r2), b2, x, ts, free);
    out = std::to_string(k) + sense(rotation, t, x, ts, free, false) + " " + axis + "; " + inversion;
  }
  assign_out(text, out);
}

void Get_HM_Representatives(const SPACE_GROUP_TYPE& group, std::vector<std::string>& texts,
                            std::vector<int32_t>& numbers, int32_t& count) {
  // The first character, the lattice letter, and a setting suffix from ":" on take no part in the
  // matching.
  std::string hm = rt::trim(rt::adjustl(group.HM_Symbol.size() > 1 ? group.HM_Symbol.substr(1) : ""));
  const size_t colon = hm.find(':');
  if (colon != std::string::npos) hm = hm.substr(0, colon);
  std::vector<std::string> symbols;
  size_t p = 0;
  int fields = 0;
  while (p < hm.size() && fields < 3) {
    while (p < hm.size() && hm[p] == ' ') ++p;
    if (p >= hm.size()) break;
    size_t e = hm.find(' ', p);
    if (e == std::string::npos) e = hm.size();
    const std::string field = hm.substr(p, e - p);
    ++fields;
    // A field such as "21/c" stands for two elements in one direction and yields "21" and "c"
    // separately.
    const size_t bar = field.find('/');
    if (bar == std::string::npos) {
      symbols.push_back(field.substr(0, 6));
    } else {
      symbols.push_back(field.substr(0, std::min<size_t>(bar, 6)));
      symbols.push_back(field.substr(bar + 1, 6));
    }
    p = e;
  }
  std::vector<std::string> kept;
  static const char* screws[11] = {"21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"};
  for (std::string s : symbols) {
    // Fields of "1" name no element. Screw symbols are cut to their rotation digit, since
    // Symmetry_Element_Symbol writes the screw as a vector after the digit; "1 21/c 1" thus leaves
    // "2" and "c".
    if (s.empty() || s[0] == '1') continue;
    for (const char* sc : screws)
      if (s == sc) s = std::string(1, sc[0]);
    kept.push_back(s);
  }
  count = static_cast<int32_t>(kept.size());
  // A symbol that finds no operator keeps the number 0 and a blank text, while count still
  // includes it.
  numbers.assign(kept.size(), 0);
  texts.assign(kept.size(), std::string(SG_Op_Text_Length, ' '));
  size_t assigned = 0;
  // The identity at position 1 is passed over. Each operator serves at most one symbol, the first
  // open one that fits, so equal symbols as in "m m 2" are filled in operator order, without a
  // check of direction.
  for (int32_t j = 2; j <= group.Multiplicity && assigned < kept.size(); ++j) {
    IntMat3 r{};
    RealVec3 t{};
    Read_Symmetry_Op(group.Op_Texts(j), 1, r, &t);
    std::string element(80, ' ');
    Symmetry_Element_Symbol(r, t, element);
    const std::string word = rt::trim(element).substr(0, rt::trim(element).find(' '));
    for (size_t k = 0; k < kept.size(); ++k) {
      if (numbers[k] != 0) continue;
      // A substring is enough because the word may carry a sense: "4" has to fit "4+" and "4-".
      if (!word.empty() && word.find(kept[k]) != std::string::npos) {
        numbers[k] = j;
        texts[k] = group.Op_Texts(j);
        ++assigned;
        break;
      }
    }
  }
}

}  // namespace zorl
