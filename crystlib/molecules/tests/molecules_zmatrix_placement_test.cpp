// The Z-matrix placement in double precision: its derivatives against
// central differences of the placement itself, over Z-matrices that take
// every rule (the first three atoms, both bondings of atom 3, angles past
// 180, near-linear angles, an atom that keeps its values); one-sided
// differences where the placement has a kink; how each atom was placed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/molecules/zorl_molecular_crystals.h"

namespace zorl {
namespace {

using Vec = Zmatrix_Vector<double>;

struct Zmatrix_Case {
  std::string name;
  std::vector<Vec> values;
  std::vector<std::array<int32_t, 3>> refs;
};

Zmatrix_Placement<double> placed(const Zmatrix_Case& c) {
  Zmatrix_Placement<double> z;
  z.Values = c.values;
  z.Refs = c.refs;
  Place_Zmatrix(z);
  return z;
}

// The step of value q in its own unit (angstrom, or degrees for a step of
// h radians).
double step_of(int32_t q, double h) { return q == 1 ? h : h * Degrees_Per_Radian; }

std::vector<Vec> positions_with(const Zmatrix_Case& c, size_t atom, int32_t q, double shift) {
  Zmatrix_Case moved = c;
  moved.values[atom][static_cast<size_t>(q - 1)] += shift;
  return placed(moved).Position;
}

const std::vector<Zmatrix_Case>& cases() {
  static const std::vector<Zmatrix_Case> c = {
      {"a chain, atom 3 on atom 1, a torsion past 180",
       {{0, 0, 0}, {1.53, 0, 0}, {1.52, 111.0, 0}, {1.54, 109.0, 62.0}, {1.09, 108.0, -175.0}, {1.10, 112.0, 240.0}},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}, {{3, 1, 2}}, {{4, 3, 1}}, {{4, 3, 5}}}},
      {"atom 3 on atom 2, atoms placed from later references, a bond angle past 180",
       {{0, 0, 0}, {1.4, 0, 0}, {1.3, 120.0, 0}, {1.2, 115.0, 30.0}, {1.0, 100.0, -60.0}, {1.1, 109.0, 150.0},
        {1.0, 200.0, 30.0}},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}, {{2, 3, 4}}, {{5, 2, 3}}, {{6, 5, 4}}}},
      {"near-linear angles and near-collinear references",
       {{0, 0, 0}, {1.2, 0, 0}, {1.16, 179.5, 0}, {1.06, 178.8, 45.0}, {1.3, 0.7, -30.0}, {1.4, 95.0, 179.6}},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{3, 2, 1}}, {{4, 3, 2}}, {{5, 4, 3}}}},
      {"an atom that keeps its values, another placed from it",
       {{0, 0, 0}, {1.5, 0, 0}, {1.4, 110.0, 0}, {0.5, 0.8, 1.1}, {1.2, 105.0, 70.0}},
       {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}, {{1, 0, 2}}, {{4, 1, 2}}}},
  };
  return c;
}

// Every value of every atom: the moves of all atoms against central
// differences of steps of 1e-6 angstrom or radian.
TEST(Zmatrix_Placement, DerivativesAgreeWithCentralDifferences) {
  constexpr double h = 1.0e-6;
  for (const Zmatrix_Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Zmatrix_Placement<double> z = placed(c);
    for (size_t k = 0; k < c.values.size(); ++k)
      for (int32_t q = 1; q <= 3; ++q) {
        std::vector<Vec> move;
        Zmatrix_Position_Derivatives(z, static_cast<int32_t>(k + 1), q, move);
        ASSERT_EQ(move.size(), c.values.size());
        const std::vector<Vec> plus = positions_with(c, k, q, step_of(q, h));
        const std::vector<Vec> minus = positions_with(c, k, q, -step_of(q, h));
        for (size_t j = 0; j < move.size(); ++j)
          for (size_t r = 0; r < 3; ++r)
            EXPECT_NEAR(move[j][r], (plus[j][r] - minus[j][r]) / (2.0 * h), 1.0e-7)
                << "atom " << j + 1 << " component " << r + 1 << " by value " << q << " of atom " << k + 1;
      }
  }
}

// At a bond angle of 0 or 180 and a torsion of 180 or -180 the placement has
// a kink (it takes |sin|): the move is the slope from inside 0..180 and
// -180..180, never the zero of a central difference.
TEST(Zmatrix_Placement, KinksTakeTheSlopeFromInsideTheRange) {
  struct Kink {
    std::string name;
    Vec values;  // of atom 4
    int32_t q;
    double side;  // -1: the slope from below, 1: from above
  };
  const std::vector<Kink> kinks = {
      {"bond angle 180", {1.2, 180.0, 60.0}, 2, -1.0},
      {"bond angle 0", {1.2, 0.0, 60.0}, 2, 1.0},
      {"torsion 180", {1.2, 110.0, 180.0}, 3, -1.0},
      {"torsion -180", {1.2, 110.0, -180.0}, 3, 1.0},
  };
  // The step is not smaller: next to a linear angle sqrt(1 - cos^2) keeps
  // only about half the digits.
  constexpr double h = 1.0e-5;
  for (const Kink& k : kinks) {
    SCOPED_TRACE(k.name);
    const Zmatrix_Case c{k.name,
                         {{0, 0, 0}, {1.5, 0, 0}, {1.4, 110.0, 0}, k.values},
                         {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}, {{3, 1, 2}}}};
    const Zmatrix_Placement<double> z = placed(c);
    std::vector<Vec> move;
    Zmatrix_Position_Derivatives(z, 4, k.q, move);
    const std::vector<Vec> moved = positions_with(c, 3, k.q, k.side * step_of(k.q, h));
    double size = 0;
    for (size_t r = 0; r < 3; ++r) {
      EXPECT_NEAR(move[3][r], k.side * (moved[3][r] - z.Position[3][r]) / h, 2.0e-5) << "component " << r + 1;
      size += move[3][r] * move[3][r];
    }
    EXPECT_NEAR(std::sqrt(size), k.q == 2 ? 1.2 : 1.2 * std::sin(110.0 / Degrees_Per_Radian), 1.0e-9);
  }
}

// How each atom is placed: a reference 0 or outside 1..i-1 keeps the atom's
// values; collinear references of an atom off their line give a fixed frame,
// finite; one or two atoms are not placed.
TEST(Zmatrix_Placement, EveryAtomSaysHowItWasPlaced) {
  using P = Zmatrix_Placing;
  struct Placing_Case {
    std::string name;
    std::array<int32_t, 3> refs;  // of atom 4
    double angle;                 // of atom 4
    P placing;
  };
  // Atom 3 at bond angle 180 from atom 2: atoms 1, 2, 3 on one line.
  const std::vector<Placing_Case> table = {
      {"placed on the line of its references", {3, 2, 1}, 180.0, P::Placed},
      {"off the line of collinear references", {3, 2, 1}, 90.0, P::Collinear_References},
      {"a reference 0", {3, 0, 1}, 90.0, P::Missing_Reference},
      {"a reference to itself", {3, 4, 1}, 90.0, P::Reference_Not_Earlier},
      {"a negative reference", {-1, 2, 1}, 90.0, P::Reference_Not_Earlier},
  };
  for (const Placing_Case& t : table) {
    SCOPED_TRACE(t.name);
    const Zmatrix_Placement<double> z =
        placed({t.name,
                {{0, 0, 0}, {1.5, 0, 0}, {1.0, 180.0, 0}, {1.2, t.angle, 60.0}},
                {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, t.refs}});
    ASSERT_EQ(z.Placing.size(), 4u);
    EXPECT_EQ(z.Placing[2], P::Placed);
    EXPECT_EQ(z.Placing[3], t.placing);
    const Vec& p = z.Position[3];
    if (t.placing == P::Missing_Reference || t.placing == P::Reference_Not_Earlier) {
      EXPECT_EQ(p, (Vec{1.2, t.angle, 60.0}));
      continue;
    }
    // At 1.2 from atom 3 (2.5, 0, 0), at the given angle to the line.
    const Vec off{p[0] - 2.5, p[1], p[2]};
    EXPECT_NEAR(std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]), 1.2, 1e-12);
    EXPECT_NEAR(off[0], -1.2 * std::cos(t.angle / Degrees_Per_Radian), 1e-12);
  }
  const Zmatrix_Placement<double> two = placed({"two atoms", {{0, 0, 0}, {1.5, 10.0, 20.0}}, {{{0, 0, 0}}, {{1, 0, 0}}}});
  EXPECT_EQ(two.Placing, (std::vector<P>{P::Too_Few_Atoms, P::Too_Few_Atoms}));
  EXPECT_EQ(two.Position[1], (Vec{1.5, 10.0, 20.0}));
}

}  // namespace
}  // namespace zorl
