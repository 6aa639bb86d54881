// Operators from a Hermann-Mauguin symbol: the symbol is read as a lattice
// letter and up to three direction fields, checked, and the reduced
// operator set is built by fixed rules per crystal system (no table search).
#include "crystlib/symmetry/symmetry_internal.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

// Both sets hold upper case only, so fields must be upper-cased before they are tested against
// them.
constexpr std::string_view plane_chars = "ABCDMN";
constexpr std::string_view digit_chars = "123456";
bool in(std::string_view set, char c) { return c != '\0' && set.find(c) != std::string_view::npos; }

// Direction fields as characters F(i, p), i = 1..3, p = 1..4 (blank default).
struct Fields {
  char f[3][4];
  Fields() {
    // Blank marks an unused position; the checks and the builders below rely on it to tell a short
    // field from a full one.
    for (auto& row : f)
      for (char& c : row) c = ' ';
  }
  char& operator()(int i, int p) { return f[i - 1][p - 1]; }
  char operator()(int i, int p) const { return f[i - 1][p - 1]; }
};

Fields fields_of(const Direction_Fields_Type& d) {
  Fields F;
  for (int i = 1; i <= 3; ++i)
    for (int p = 1; p <= 4; ++p) F(i, p) = rt::char_at(d(i), p);
  return F;
}

// Checks a to d; false (with the error set) at the first fault.
bool check_fields(const Fields& F) {
  // A 5 is refused only in the first position, because later it can be a screw subscript, as in
  // 65.
  for (int i = 1; i <= 3; ++i)
    for (int p = 1; p <= 4; ++p) {
      const char c = F(i, p);
      if (!in("123456ABCDMNP/- ", c)) {
        Set_Symmetry_Error(std::string(" The symbol: ") + c + " is not allowed");
        return false;
      }
      if (p == 1 && c == '5') {
        Set_Symmetry_Error(" The fivefold axis is not allowed");
        return false;
      }
    }
  const std::string cr(1, '\r');
  // p stops at 3 so that the look at p + 1 stays inside the field. The adjacency tests turn down
  // "2M" but accept "2/M", where the slash stands between axis and plane.
  for (int i = 1; i <= 3; ++i)
    for (int p = 1; p <= 3; ++p) {
      const char c = F(i, p);
      if (c == ' ') continue;
      for (int q = p + 1; q <= 4; ++q)
        if (F(i, q) == c) {
          Set_Symmetry_Error(std::string(" The symbol: ") + c +
                             " has been repeated within the same symmetry direction");
          return false;
        }
      if (in(digit_chars, c) && in(plane_chars, F(i, p + 1))) {
        Set_Symmetry_Error(" A rotation axis cannot be immediately followed by a plane" + cr +
                           " within the same symmetry direction");
        return false;
      }
      if (in(plane_chars, c) && in(digit_chars, F(i, p + 1))) {
        Set_Symmetry_Error(" A mirror plane cannot be immediately followed by a rotation axis" + cr +
                           " within the same symmetry direction");
        return false;
      }
    }
  // Two different planes side by side, such as "MN", get past the repetition and adjacency tests
  // and are caught here.
  for (int i = 1; i <= 3; ++i) {
    int planes = 0;
    for (int p = 1; p <= 4; ++p) planes += in(plane_chars, F(i, p)) ? 1 : 0;
    if (planes > 1) {
      Set_Symmetry_Error(" There is more than one plane within the same symmetry direction");
      return false;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    int digits = 0;
    for (int p = 1; p <= 4; ++p) digits += in(digit_chars, F(i, p)) ? 1 : 0;
    // A screw subscript must be smaller than its axis: "21" and "63" pass, while "23" written as
    // one word fails because 2 < 3. Equal digits were already refused as a repetition.
    if (digits > 1 && static_cast<unsigned char>(F(i, 1)) < static_cast<unsigned char>(F(i, 2))) {
      Set_Symmetry_Error(std::string(" Screw axis: ") + F(i, 1) + " " + F(i, 2) + " not allowed");
      return false;
    }
  }
  return true;
}

// For axis 2 this gives diag(-1, 1, -1).
IntMat3 twofold(int axis) {
  IntMat3 m = negated(identity3());
  m(axis, axis) = 1;
  return m;
}
// For axis 3 this gives diag(1, 1, -1), which is minus the twofold about the same axis.
IntMat3 reflection(int axis) {
  IntMat3 m = identity3();
  m(axis, axis) = -1;
  return m;
}
bool near(float a, float b) { return std::fabs(a - b) <= Symmetry_Eps; }

}  // namespace

// The outcome is left in the module's error state, holding the first fault found. Case is not
// folded here, so lower-case letters are reported as not allowed.
void Check_HM_Symbol(const Direction_Fields_Type& fields) {
  Reset_Symmetry_Error();
  check_fields(fields_of(fields));
}

void Reduce_Translations(int32_t n, int32_t no_inversion, Translation_List& translations,
                         int32_t* centre_code) {
  for (int32_t k = 0; k < n && k < static_cast<int32_t>(translations.size()); ++k)
    translations[static_cast<size_t>(k)] = reduce_into_cell(translations[static_cast<size_t>(k)]);
  // no_inversion 1 gives centre code 1 (no centre) and 0 gives code 2 (centre at the origin). A
  // null centre_code skips this output.
  if (centre_code) *centre_code = 2 - no_inversion;
}

// Parses the symbol, picks the crystal system, checks the fields, writes the first N operators
// and, for symbols with a further generator, doubles them by one coset operator. Failure shows in
// the module's error state, with count left at 1 and the identity in entry 1. A wrong lattice
// letter returns before crystal_system, bravais and centre_code are written; a bad field returns
// after the first two are set but before centre_code is.
void GET_SO_FROM_HMS(int32_t& crystal_system, int32_t& centre_code, int32_t& lattice_index,
                     int32_t& count, Rotation_List& rotations, Translation_List& translations,
                     std::string& bravais, std::string_view symbol) {
  // Entry 24 is the highest one written, by the doubling of 12 cubic operators; larger arrays keep
  // their size and their later entries.
  if (rotations.size() < 24) rotations.resize(24);
  if (translations.size() < rotations.size()) translations.resize(rotations.size());
  int32_t N = 1;
  count = 1;
  lattice_index = 0;
  int no_inv = 1;
  // Clearing matters because the branches below set only the non-zero translation components and
  // in places add to what is there.
  for (int k = 0; k < 24; ++k) {
    rotations[static_cast<size_t>(k)] = IntMat3{};
    translations[static_cast<size_t>(k)] = RealVec3{};
  }
  rotations[0] = identity3();
  IntMat3 M{};
  RealVec3 v{};
  Fields F;
  Reset_Symmetry_Error();
  // Characters after the twentieth are ignored.
  std::string s = rt::fit(symbol, 20);
  Upper_Case_In_Place(s);

  // Reading the symbol.
  const int32_t n = rt::len_trim(s);
  // direction is -1 until the lattice letter is read, 0 just after it, then 1 to 3 for the current
  // field. The letter does not open a word, so "P21/C" and "P 21/C" both put "21/C" into field 1.
  int direction = -1, position = 0;
  bool in_word = false;
  char letter = ' ';
  for (int32_t k = 1; k <= n; ++k) {
    const char c = s[static_cast<size_t>(k - 1)];
    if (c == ' ') {
      in_word = false;
      position = 0;
      continue;
    }
    if (direction < 0) {
      const size_t l = std::string_view("PABCFIR").find(c);
      if (l == std::string_view::npos) {
        Set_Symmetry_Error(" Wrong space-group symbol: " + rt::trim(symbol));
        return;
      }
      static constexpr int numbers[7] = {1, 2, 3, 4, 7, 5, 6};
      lattice_index = numbers[l];
      letter = c;
      direction = 0;
      continue;
    }
    // Both counters saturate: a fourth word is written over field 3 from its start, and a fifth
    // character of a word replaces the fourth.
    if (!in_word) direction = std::min(direction + 1, 3);
    position = std::min(position + 1, 4);
    F(direction, position) = c;
    in_word = true;
    // A slash means an axis with a plane normal to it, which implies a centre of inversion.
    if (c == '/') no_inv = 0;
  }
  int nf = std::max(direction, 0);

  // Crystal system and Bravais symbol.
  int cls = 0;  // 1 tri, 2 mono, 3 ortho, 4 tetra, 5/6 trig-hex, 7 cubic
  // Positions are scanned from the left so that the axis outranks its subscript: "43" is
  // tetragonal and "63" hexagonal because position 1 decides before the 3 is seen. A 3 opening
  // field 2, as in "P 21 3", makes the symbol cubic.
  for (int p = 1; p <= 4 && cls == 0; ++p) {
    if (F(2, p) == '3') cls = 7;
    else if (F(1, p) == '3') cls = 5;
    else if (F(1, p) == '6') cls = 6;
    else if (F(1, p) == '4') cls = 4;
  }
  if (cls == 0) {
    if (nf >= 2) {
      // A 1 opening field 1 or 2 covers the three full monoclinic settings "2 1 1", "1 2 1" and "1
      // 1 2"; without one the symbol is orthorhombic.
      cls = (F(1, 1) == '1' || F(2, 1) == '1') ? 2 : 3;
    } else if (F(1, 1) == '1' || F(1, 1) == '-') {
      cls = 1;
    } else {
      cls = 2;  // short monoclinic symbol: unique axis b
      // Rewrites "P 21/C" as "P 1 21/C 1", so that the monoclinic branch sees just the full form.
      // The move must come before field 1 is overwritten with 1.
      for (int p = 1; p <= 4; ++p) {
        F(2, p) = F(1, p);
        F(1, p) = ' ';
        F(3, p) = ' ';
      }
      F(1, 1) = '1';
      F(3, 1) = '1';
    }
  }
  crystal_system = cls;
  static constexpr char family[8] = {' ', 'a', 'm', 'o', 't', 'h', 'h', 'c'};
  // System 6 is given "hP" whatever the letter, while system 5 keeps its letter and so can yield
  // "hR".
  assign_out(bravais, cls == 6 ? std::string("hP") : std::string(1, family[cls]) + letter);

  Reset_Symmetry_Error();
  // The check runs on the expanded fields, and the module's lattice letter is changed only once
  // they have passed.
  if (!check_fields(F)) return;
  Set_Lattice_Letter(std::string(1, letter));
  Reset_Symmetry_Error();

  auto R = [&](int k) -> IntMat3& { return rotations[static_cast<size_t>(k - 1)]; };
  auto T = [&](int k) -> RealVec3& { return translations[static_cast<size_t>(k - 1)]; };
  // Taken after the short monoclinic form was expanded, so d1 to d3 are the first characters of
  // the full symbol.
  const char d1 = F(1, 1), d2 = F(2, 1), d3 = F(3, 1);
  bool doubling = false;

  if (cls == 1) {
    N = 1;
    if (d1 == '-') no_inv = 0;
  } else if (cls == 2) {
    // u ends as the last field that does not start with 1, and its number is also the number of
    // the unique axis.
    int u = 0;
    for (int i = 1; i <= 3; ++i)
      if (F(i, 1) != '1') u = i;
    if (u == 0) {
      N = 1;  // "P 1 1 1" has no unique direction: read as triclinic
    } else {
      N = 2;
      // For "2/M" the twofold is stored and the mirror follows from it through the centre noted at
      // the slash.
      R(2) = F(u, 1) == '2' ? twofold(u) : reflection(u);
      // The screw half lies along the axis and the glide halves across it, so they combine: "1
      // 21/C 1" gives (0, 1/2, 1/2) and "1 21/N 1" gives (1/2, 1/2, 1/2).
      for (int i = 1; i <= 3; ++i) {
        if (F(i, 1) == '2' && F(i, 2) == '1') T(2)(i) += 0.5f;
        for (int p = 1; p <= 4; ++p) {
          const char c = F(i, p);
          if (c == 'A' || c == 'B' || c == 'C') T(2)(c - 'A' + 1) = 0.5f;
          if (c == 'N')
            for (int a = 1; a <= 3; ++a)
              if (a != i) T(2)(a) = 0.5f;
        }
      }
    }
  } else if (cls == 3) {
    N = 4;
    const bool any2 = d1 == '2' || d2 == '2' || d3 == '2';
    // Three planes and no twofold, as in "M M M", imply a centre. Twofolds are then stored in
    // place of the planes, whose images come from the inversion.
    if (!any2) no_inv = 0;
    const bool centric = no_inv == 0;
    bool has_d = false;
    for (int i = 1; i <= 3; ++i) {
      // Entry i + 1 belongs to axis i; later steps use this fixed pairing of T(2), T(3), T(4) with
      // a, b, c.
      R(i + 1) = (F(i, 1) == '2' || !any2) ? twofold(i) : reflection(i);
      if (F(i, 1) == '2' && F(i, 2) == '1') T(i + 1)(i) = 0.5f;
      for (int p = 1; p <= 4; ++p) {
        const char c = F(i, p);
        if (c == 'A' || c == 'B' || c == 'C') T(i + 1)(c - 'A' + 1) = 0.5f;
        if (c == 'N')
          for (int a = 1; a <= 3; ++a)
            if (a != i) T(i + 1)(a) = 0.5f;
        if (c == 'D') {
          has_d = true;
          // Without a centre the quarter also applies along the plane's own normal; with one it is
          // left out there.
          for (int a = 1; a <= 3; ++a)
            if (!centric || a != i) T(i + 1)(a) = 0.25f;
        }
      }
    }
    if (!has_d) {
      if (centric) {
        // The fields gave the glide parts across each axis; the part along it must be the sum of
        // the other two for the three twofolds to close. "P N M A" starts from (0, 1/2, 1/2), (0,
        // 0, 0), (1/2, 0, 0) and ends as (1/2, 1/2, 1/2), (0, 1/2, 0), (1/2, 0, 1/2). Two halves
        // add up to 1 and are set to 0.
        T(2)(1) = T(3)(1) + T(4)(1);
        if (near(T(2)(1), 1.0f)) T(2)(1) = 0.0f;
        T(3)(2) = T(2)(2) + T(4)(2);
        if (near(T(3)(2), 1.0f)) T(3)(2) = 0.0f;
        T(4)(3) = T(2)(3) + T(3)(3);
        if (near(T(4)(3), 1.0f)) T(4)(3) = 0.0f;
        if (lattice_index >= 2 && lattice_index <= 5) {
          bool marked[4] = {false, false, false, false};
          int nmarked = 0;
          for (int i = 1; i <= 3; ++i) {
            for (int p = 1; p <= 4; ++p)
              if (F(i, p) == 'M') marked[i] = true;
            nmarked += marked[i] ? 1 : 0;
          }
          bool shift = false;
          RealVec3 sh{};
          if (lattice_index == 5) {
            shift = nmarked == 2;
            sh = RealVec3{{0.25f, 0.25f, 0.25f}};
          } else {
            const int free_axis = lattice_index - 1;  // A: a, B: b, C: c
            shift = (nmarked == 1 || nmarked == 2) && !marked[free_axis];
            sh = RealVec3{{0.25f, 0.25f, 0.25f}};
            sh(free_axis) = 0.0f;
          }
          if (shift)
            for (int k = 1; k <= N; ++k) {
              const RealVec3 rs = times(R(k), sh);
              for (int a = 1; a <= 3; ++a) {
                // Moving an operator by s changes its translation to t + s - R s. For the twofold
                // along a and s = (1/4, 1/4, 0) this adds (0, 1/2, 0). The identity stays
                // unchanged.
                float t = T(k)(a) + sh(a) - rs(a);
                if (t < 0.0f) t += 1.0f;
                if (t >= 1.0f) t -= 1.0f;
                T(k)(a) = t;
              }
            }
        }
      } else if (d1 == '2' && d2 == '2' && d3 == '2') {
        // The sum counts the screw axes in halves: up to 0.5 is none or one, 1.0 is two, 1.5 is
        // three. Each case adds the halves across the axes that make the product of two operators
        // equal the third. "21 21 2" gives (1/2, 1/2, 0) twice and a plain twofold along c.
        const float sum = T(2)(1) + T(3)(2) + T(4)(3);
        if (sum <= 0.5f) {
          if (std::fabs(T(2)(1)) >= Symmetry_Eps) T(4)(1) = 0.5f;
          if (std::fabs(T(3)(2)) >= Symmetry_Eps) T(2)(2) = 0.5f;
          if (std::fabs(T(4)(3)) >= Symmetry_Eps) T(3)(3) = 0.5f;
        } else if (sum <= 1.0f) {
          if (std::fabs(T(2)(1)) < 1.0e-6f) T(3)(3) = T(4)(2) = 0.5f;
          if (std::fabs(T(3)(2)) < 1.0e-6f) T(4)(1) = T(2)(3) = 0.5f;
          if (std::fabs(T(4)(3)) < 1.0e-6f) T(2)(2) = T(3)(1) = 0.5f;
        } else {
          T(2)(2) = T(3)(3) = T(4)(1) = 0.5f;
        }
      } else {
        // w is the entry holding the proper rotation; the other two are planes.
        int w = 0;
        for (int k = 2; k <= 4; ++k)
          if (Determinant_Int3(R(k)) == 1) w = k;
        const char d[3] = {d1, d2, d3};
        for (int k = 1; k <= 3; ++k) {
          const float sum = T(2)(k) + T(3)(k) + T(4)(k);
          // Along each axis the three translations must add up to 0 or 1, otherwise the operators
          // do not close.
          if (near(sum, 0.0f) || near(sum, 1.0f)) continue;
          if (d[(k - 1) % 3] == 'M' && d[k % 3] == 'N') {
            static constexpr int target[3] = {4, 2, 3};
            // "P M N 21" has a lone half along a, from the N plane. The M-N pair at k = 1 selects
            // entry 4, so the screw axis becomes (1/2, 0, 1/2).
            T(target[k - 1])(k) = 0.5f;
          } else {
            // Otherwise a plane lacking the half receives it. In "P N A 21" the N plane gains 1/2
            // along a and the A plane 1/2 along b, giving (1/2, 1/2, 1/2) and (1/2, 1/2, 0).
            for (int q = 2; q <= 4; ++q)
              if (q != w && !near(T(q)(k), 0.5f)) T(q)(k) = 0.5f;
          }
        }
      }
    }
  } else if (cls == 4) {
    N = 4;  // eight after the doubling of a three-field symbol
    const bool centric = no_inv == 0;
    // The fourbar matrix is minus the fourfold one, and its translation t stays zero.
    R(2) = d1 == '-' ? rows({0, 1, 0, -1, 0, 0, 0, 0, -1}) : rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
    RealVec3 t{};
    if (d1 != '-') {
      const char f12 = F(1, 2);
      if (f12 == '1') t(3) = 0.25f;
      if (f12 == '2') t(3) = 0.5f;
      if (f12 == '3') t(3) = 0.75f;
      // An N after the slash sits at position 3 for "4/N" and at position 4 when a screw subscript
      // comes first, as in "42/N".
      if (F(1, 3) == 'N') t(1) = 0.5f;
      if (F(1, 4) == 'N') {
        if (nf == 3) t(1) = 0.5f;
        else t(2) = 0.5f;
      }
      bool skip4 = false;
      if (f12 == '1' && lattice_index == 5) {
        if (!centric) {
          t(2) = 0.5f;
        } else if (nf == 3) {
          t(1) = 0.25f;
          t(2) = 0.75f;
        } else {
          t(1) = 0.75f;
          t(2) = 0.25f;
        }
        skip4 = true;
      }
      if (!skip4 && (F(2, 2) == '1' || (F(1, 4) != 'N' && d2 == 'N' && d3 == 'M'))) {
        t(1) = 0.5f;
        t(2) = 0.5f;
      }
    }
    T(2) = t;
    for (int k = 3; k <= 4; ++k) {
      // Entries 3 and 4 are the square and cube of entry 2, translation included: a 41 axis gives
      // 1/4, 1/2, 3/4 along c. They need T(2) to be final.
      R(k) = product(R(2), R(k - 1));
      const RealVec3 rt2 = times(R(2), T(k - 1));
      for (int a = 1; a <= 3; ++a) T(k)(a) = rt2(a) + t(a);
    }
    // The second field chooses the extra generator: a mirror normal to a, a twofold along a, or a
    // twofold along the a+b diagonal when fields 2 and 3 are both 2.
    if (nf == 3) {
      doubling = true;
      auto v_from_d2 = [&]() {
        if (d2 == 'C') v = RealVec3{{0.0f, 0.0f, 0.5f}};
        else if (d2 == 'N') v = RealVec3{{0.5f, 0.5f, 0.5f}};
        else if (d2 == 'B') v = RealVec3{{0.5f, 0.5f, 0.0f}};
      };
      if (centric) {
        M = rows({-1, 0, 0, 0, 1, 0, 0, 0, 1});
        v_from_d2();
        // Added to any half already set; the full 1 that results for an N in field 2 is removed by
        // the final reduction.
        if (F(1, 3) == 'N' || F(1, 4) == 'N') v(1) += 0.5f;
      } else if (d2 == '2' && d3 == '2') {
        M = rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
        if (F(2, 2) == ' ' && lattice_index != 5) {
          // The diagonal twofold takes the complement of the screw step: 3/4 for 41 and 1/4 for
          // 43.
          if (F(1, 2) == '1') v(3) = 0.75f;
          if (F(1, 2) == '2') v(3) = 0.5f;
          if (F(1, 2) == '3') v(3) = 0.25f;
        }
      } else if (d2 == '2') {
        M = rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
        if (d3 == 'C') v(3) = 0.5f;
        if (d3 == 'D') {
          v(3) = 0.25f;
          v(2) = 0.5f;
        }
        if (F(2, 2) == '1') v(1) = v(2) = 0.5f;
      } else {
        M = rows({-1, 0, 0, 0, 1, 0, 0, 0, 1});
        v_from_d2();
      }
    }
  } else if (cls == 5 || cls == 6) {
    // r3b is the square of r3, so entries 1 to 3 form the complete threefold group.
    const IntMat3 r3 = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
    const IntMat3 r3b = rows({-1, 1, 0, -1, 0, 0, 0, 0, 1});
    if (d1 == '3' || (d1 == '-' && (F(1, 2) == '3' || F(1, 2) == '6'))) {
      N = 3;
      R(2) = r3;
      R(3) = r3b;
      if (d1 == '3') {
        if (F(1, 2) == '1') T(2)(3) = 1.0f / 3.0f;
        if (F(1, 2) == '2') T(2)(3) = 2.0f / 3.0f;
        // For a 32 axis the square gives 4/3, brought back to 1/3.
        T(3)(3) = 2.0f * T(2)(3);
        if (T(3)(3) >= 1.0f) T(3)(3) -= 1.0f;
      } else if (F(1, 2) == '3') {
        no_inv = 0;
      } else {
        N = 6;
        // A sixbar axis is a threefold with a mirror normal to it, so entries 4 to 6 repeat 1 to 3
        // with the z row negated. A C in field 2 or 3 of a three-field symbol adds 1/2 along c to
        // them.
        for (int k = 1; k <= 3; ++k) {
          R(k + 3) = R(k);
          for (int j = 1; j <= 3; ++j) R(k + 3)(3, j) = -R(k)(3, j);
          if (nf == 3 && (d2 == 'C' || d3 == 'C')) T(k + 3)(3) = 0.5f;
        }
      }
    } else if (d1 == '6') {
      N = 6;
      R(2) = rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
      // The subscript counts sixths, so 63 gives 3/6. The slash of "6/M" and a blank lie outside
      // the range and leave zero.
      if (F(1, 2) >= '1' && F(1, 2) <= '5') T(2)(3) = static_cast<float>(F(1, 2) - '0') / 6.0f;
      for (int k = 3; k <= 6; ++k) {
        R(k) = product(R(2), R(k - 1));
        const RealVec3 rt2 = times(R(2), T(k - 1));
        for (int a = 1; a <= 3; ++a) T(k)(a) = rt2(a) + T(2)(a);
        if (T(k)(3) > 1.0f) T(k)(3) -= 1.0f;
      }
    }
    // The position of the 1 matters: "3 1 2" and "3 2 1" use different twofolds, and "3 1 M" and
    // "3 M 1" different mirrors.
    if (nf >= 2) {
      doubling = true;
      if (d2 == '1' && d3 == '2') {
        M = rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
        // Twice the screw step: 31 gives 2/3, and 32 gives 4/3, which becomes 1/3.
        v(3) = 2.0f * T(2)(3);
        if (v(3) > 1.0f) v(3) -= 1.0f;
      } else if (d2 == '1') {
        M = rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
        if (d3 == 'C') v(3) = 0.5f;
      } else if (d2 == '2') {
        M = rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
        v(3) = (d1 == '3' && (F(1, 2) == '1' || F(1, 2) == '2')) ? 0.0f : 2.0f * T(2)(3);
      } else {
        M = rows({0, -1, 0, -1, 0, 0, 0, 0, 1});
        if (d2 == 'C') v(3) = 0.5f;
      }
    }
  } else if (cls == 7) {
    N = 12;  // 24 after the doubling of a three-field symbol
    // A first field that starts with a plane, as in "M 3", implies the centre; 2, 4 and fourbar do
    // not, unless a slash has already set it.
    if (!(d1 == '2' || d1 == '4' || d1 == '-')) no_inv = 0;
    for (int k = 2; k <= 4; ++k) {
      const int axis = k - 1;
      R(k) = twofold(axis);
      for (int a = 1; a <= 3; ++a) {
        if (a == axis) continue;
        if (d1 == 'N') T(k)(a) = 0.5f;
        if (d1 == 'D') T(k)(a) = 0.25f;
      }
    }
    // Replaces any N or D translations set just above. The subscript test matches 21, 41 and 43
    // axes; F lattices keep the values from the loop.
    if ((d1 == 'A' || d3 == 'D' || F(1, 2) == '3' || F(1, 2) == '1') && letter != 'F') {
      T(2) = RealVec3{{0.5f, 0.5f, 0.0f}};
      T(3) = RealVec3{{0.0f, 0.5f, 0.5f}};
      T(4) = RealVec3{{0.5f, 0.0f, 0.5f}};
    }
    // C takes (x, y, z) to (y, z, x), the threefold along the body diagonal. C and its square turn
    // entries 1 to 4 into 5 to 8 and 9 to 12, and the translations are permuted in the same way.
    // Entries 1 to 4 must be final here.
    const IntMat3 C = rows({0, 1, 0, 0, 0, 1, 1, 0, 0});
    for (int k = 1; k <= 4; ++k) {
      R(k + 4) = product(C, R(k));
      T(k + 4) = RealVec3{{T(k)(2), T(k)(3), T(k)(1)}};
      R(k + 8) = product(C, R(k + 4));
      T(k + 8) = RealVec3{{T(k)(3), T(k)(1), T(k)(2)}};
    }
    if (nf == 3) {
      doubling = true;
      M = d3 == '2' ? rows({0, 1, 0, 1, 0, 0, 0, 0, -1}) : rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
      const char f12 = F(1, 2);
      // The order counts, as later lines override earlier ones: an N or a 42 axis fills in three
      // halves, then a D or a 41 or 43 axis replaces them by quarters. The lattice letter turns
      // some of those into 3/4, so "P 41 3 2" ends with (3/4, 1/4, 1/4).
      if (d3 == 'C') v(3) = 0.5f;
      if (d3 == 'N' || f12 == '2') v(1) = v(2) = 0.5f;
      if (d3 == 'D' || f12 == '1' || f12 == '3') v(1) = v(2) = 0.25f;
      if (d3 == 'N' || f12 == '2') v(3) = 0.5f;
      if (d3 == 'D' || f12 == '1' || f12 == '3') {
        v(3) = 0.25f;
        if (f12 == '1') {
          if (letter == 'P') v(1) = 0.75f;
          if (letter == 'I') v(2) = v(3) = 0.75f;
        }
        if (f12 == '3' && letter == 'P') v(2) = v(3) = 0.75f;
      }
    }
  }

  // Doubling by the coset operator: at most 12 small products, far less
  // than waking even a team of two threads costs, so on this thread.
  if (doubling) {
    const IntMat3 Mc = M;
    const RealVec3 vc = v;
    // Entry N + k is the coset operator times entry k: rotation M R, translation M t + v. The
    // first half is only read, and k = 1 reproduces the coset operator itself.
    for (int k = 1; k <= N; ++k) {
      IntMat3& r = rotations[static_cast<size_t>(N + k - 1)];
      r = IntMat3{};
      const IntMat3& rk = rotations[static_cast<size_t>(k - 1)];
      for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b)
          for (int c = 1; c <= 3; ++c) r(a, b) += Mc(a, c) * rk(c, b);
      const RealVec3 mt = times(Mc, translations[static_cast<size_t>(k - 1)]);
      for (int a = 1; a <= 3; ++a) translations[static_cast<size_t>(N + k - 1)](a) = mt(a) + vc(a);
    }
    N *= 2;
  }
  // The count leaves out inversion images and centring copies; centre_code and lattice_index carry
  // that information. Translations may still be negative or above 1 until the reduction that
  // follows.
  count = N;
  Reduce_Translations(N, no_inv, translations, &centre_code);
}

}  // namespace zorl
