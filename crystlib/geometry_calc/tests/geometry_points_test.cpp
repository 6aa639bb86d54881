// Point geometry: torsion sign conventions, reductions, angles and distances,
// point lists, and standard deviations against first-order propagation by
// central differences (in double, from an independent Cartesian frame).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// The routines get coordinates rounded to float while the references below keep the doubles, so
// the tolerances have to cover that rounding.
RealVec3 V(double x, double y, double z) {
  return RealVec3{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}};
}

// sig holds the spreads of the three lengths and then of the three angles in degrees, all zero by
// default. Without a frame std::nullopt is passed on, which leaves the choice of frame to
// Cell_Metrics_Setup.
CELL_TYPE make_cell(double a, double b, double c, double al, double be, double ga, const char* frame = nullptr,
                    std::array<double, 6> sig = {}) {
  CELL_TYPE cell;
  const RealVec3 ls = V(sig[0], sig[1], sig[2]), as = V(sig[3], sig[4], sig[5]);
  if (frame)
    Cell_Metrics_Setup(V(a, b, c), V(al, be, ga), cell, frame, ls, as);
  else
    Cell_Metrics_Setup(V(a, b, c), V(al, be, ga), cell, std::nullopt, ls, as);
  return cell;
}

class Geometry : public ::testing::Test {
 protected:
  // Several tests check that no error was raised, so a refusal left over from an earlier test has
  // to be cleared first.
  void SetUp() override { Reset_Geom_Error(); }
};

using D3 = std::array<double, 3>;
D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dotd(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double normd(const D3& a) { return std::sqrt(dotd(a, a)); }

// The usual torsion: atan2(|b2| b1 . (b2 x b3), (b1 x b2) . (b2 x b3)), degrees.
double atan2_torsion(const D3& p1, const D3& p2, const D3& p3, const D3& p4) {
  // For (1,0,0), (0,0,0), (0,0,1), (0,1,1) the bonds are (-1,0,0), (0,0,1), (0,1,0). Then b2 x b3
  // = (-1,0,0) and b1 x b2 = (0,1,0), so the result is atan2(1, 0) = 90 degrees.
  const D3 b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
  return std::atan2(normd(b2) * dotd(b1, cross(b2, b3)), dotd(cross(b1, b2), cross(b2, b3))) * 180.0 / M_PI;
}

// Crystal-to-Cartesian matrix of the "CA" frame (c along z, b in the yz
// plane) in double, row-major, from the six parameters (angles in radians).
using M3 = std::array<std::array<double, 3>, 3>;
M3 ca_matrix(const std::array<double, 6>& p) {
  const double ca = std::cos(p[3]), cb = std::cos(p[4]), cg = std::cos(p[5]);
  const double sa = std::sin(p[3]), sb = std::sin(p[4]);
  // cgs and sgs are the cosine and sine of the reciprocal angle gamma*. With three right angles
  // they are 0 and 1, and the matrix becomes diag(a, b, c).
  const double cgs = (ca * cb - cg) / (sa * sb), sgs = std::sqrt(1 - cgs * cgs);
  // The columns are the cell axes in Cartesian axes. The signs make the first two columns have the
  // dot product a b cos(gamma).
  return M3{{{p[0] * sb * sgs, 0, 0}, {-p[0] * sb * cgs, p[1] * sa, 0}, {p[0] * cb, p[1] * ca, p[2]}}};
}
D3 mat_times(const M3& m, const D3& x) {
  return {dotd(D3{m[0][0], m[0][1], m[0][2]}, x), dotd(D3{m[1][0], m[1][1], m[1][2]}, x),
          dotd(D3{m[2][0], m[2][1], m[2][2]}, x)};
}

// First-order standard deviation of f over independent variables with the
// given spreads, by central differences.
template <class F>
double propagated(F f, std::vector<double> vars, const std::vector<double>& spreads) {
  // vars is a private copy, so the variables can be shifted here without touching the caller's.
  // Adding squares with no cross terms is what makes the variables independent.
  double var = 0;
  for (size_t i = 0; i < vars.size(); ++i) {
    // A zero spread adds nothing, so callers can switch a variable off by zeroing its spread.
    if (spreads[i] == 0) continue;
    // The step scales with the variable but never falls below 1e-6, so a coordinate of 0 still
    // gets a usable step. A length of 7.3 is moved by 7.3e-6.
    const double h = 1e-6 * std::max(1.0, std::fabs(vars[i])), v0 = vars[i];
    vars[i] = v0 + h;
    const double fp = f(vars);
    vars[i] = v0 - h;
    const double fm = f(vars);
    // Has to be restored before the next pass, or the next difference would be taken at a shifted
    // point and not be a partial derivative at the original one.
    vars[i] = v0;
    const double g = (fp - fm) / (2 * h);
    var += g * g * spreads[i] * spreads[i];
  }
  return std::sqrt(var);
}

TEST_F(Geometry, TorsionSignsOfTheTwoRoutines) {
  // In a unit cube crystal and Cartesian coordinates coincide, so the same points can go to both
  // routines.
  const CELL_TYPE unit = make_cell(1, 1, 1, 90, 90, 90);
  const RealVec3 zero{};
  float tau = 0, sigma = 0;
  // Here Torsion_Angle gives -90 where the atan2 reference and Torsion_With_Sigma give +90. This
  // opposite sign is the convention the random comparison below relies on.
  EXPECT_NEAR(Torsion_Angle(V(1, 0, 0), V(0, 0, 0), V(0, 0, 1), V(0, 1, 1)), -90.0f, 1e-4);
  Torsion_With_Sigma(unit, V(1, 0, 0), V(0, 0, 0), V(0, 0, 1), V(0, 1, 1), zero, zero, zero, zero, tau, sigma);
  EXPECT_FALSE(Geom_Error_State.error);
  EXPECT_NEAR(tau, 90.0f, 1e-4);
  EXPECT_EQ(sigma, 0.0f);
  // A flat trans arrangement is reported as exactly -180, not +180. The next line has a zero first
  // bond, for which the angle is 0.
  EXPECT_EQ(Torsion_Angle(V(1, 0, 0), V(0, 0, 0), V(0, 0, 1), V(-1, 0, 1)), -180.0f);
  EXPECT_EQ(Torsion_Angle(V(0, 0, 0), V(0, 0, 0), V(0, 0, 1), V(0, 1, 1)), 0.0f);

  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int k = 0; k < 200; ++k) {
    const D3 p[4] = {{u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)}, {u(gen), u(gen), u(gen)},
                     {u(gen), u(gen), u(gen)}};
    const double t = atan2_torsion(p[0], p[1], p[2], p[3]);
    RealVec3 q[4];
    for (int i = 0; i < 4; ++i) q[i] = V(p[i][0], p[i][1], p[i][2]);
    // Near a half turn rounding may pick either sign: a = -180 with t = -179.99 sums to -359.99,
    // which is 0.01 from a full turn. Elsewhere flip is 0 and the second alternative adds nothing
    // to the first.
    const double flip = std::fabs(std::fabs(t) - 180) < 0.05 ? 360 : 0;  // -180 and 180 are one angle
    const double a = Torsion_Angle(q[0], q[1], q[2], q[3]);
    // The sum is tested because Torsion_Angle has the opposite sign to the reference; for
    // Torsion_With_Sigma below it is the difference.
    EXPECT_TRUE(std::fabs(a + t) < 0.02 || std::fabs(std::fabs(a + t) - flip) < 0.02) << a << " " << t;
    Torsion_With_Sigma(unit, q[0], q[1], q[2], q[3], zero, zero, zero, zero, tau, sigma);
    if (Geom_Error_State.error) continue;  // three atoms nearly in line
    EXPECT_TRUE(std::fabs(tau - t) < 0.02 || std::fabs(std::fabs(tau - t) - flip) < 0.02) << tau << " " << t;
  }
}

TEST_F(Geometry, ReductionsAnglesAndDistances) {
  // These two inputs are neighbouring floats on either side of pi: the lower is kept, the upper
  // wraps to the negative end.
  EXPECT_EQ(Reduce_Angle(3.1415925f), 3.1415925f);
  EXPECT_EQ(Reduce_Angle(3.1415927f), -3.1415925f);
  EXPECT_NEAR(Reduce_Angle(4.712389f), -1.5707964f, 1e-6);
  // -25 gains three full turns, 18.849556, and ends at -6.150444, so a negative input can come out
  // below -pi.
  EXPECT_NEAR(Reduce_Angle(-25.0f), -6.150444f, 1e-5);
  const std::vector<float> angles{3.1415925f, 4.712389f};
  EXPECT_EQ(Reduce_Angle(angles), (std::vector<float>{Reduce_Angle(3.1415925f), Reduce_Angle(4.712389f)}));

  // The expected values fit adding 10 and taking the remainder by 1. -0.25 becomes 9.75 and then
  // 0.75, while -10.5 becomes -0.5 and keeps its sign. 0.3 returns as 0.3000002 because floats
  // near 10 are about 1e-6 apart.
  EXPECT_EQ(Reduce_To_Cell(-0.25f), 0.75f);
  EXPECT_EQ(Reduce_To_Cell(1.0f), 0.0f);
  EXPECT_EQ(Reduce_To_Cell(-10.5f), -0.5f);
  EXPECT_EQ(Reduce_To_Cell(0.3f), 0.3000002f);
  EXPECT_EQ(Reduce_To_Cell(std::vector<float>{-0.25f, 1.0f}), (std::vector<float>{0.75f, 0.0f}));

  EXPECT_NEAR(Vector_Angle(std::vector<int32_t>{1, 0, 0}, std::vector<int32_t>{1, 1, 0}), 45.0f, 1e-4);
  // A zero vector has no direction; the result is 0 and not the NaN of a division by zero.
  EXPECT_EQ(Vector_Angle(std::vector<int32_t>{1, 0, 0}, std::vector<int32_t>{0, 0, 0}), 0.0f);
  // In a metric: a and b of a hexagonal cell make 120 degrees.
  const CELL_TYPE hex = make_cell(3, 3, 5, 90, 90, 120);
  // The metric gives a . b = 3 * 3 * cos(120) = -4.5, and -4.5 / 9 = -0.5 is the cosine of 120
  // degrees. Without it the same components would make 90.
  EXPECT_NEAR(Vector_Angle(std::vector<float>{1, 0, 0}, std::vector<float>{0, 1, 0}, Matrix_View<const float>(hex.GD)),
              120.0f, 1e-3);
  EXPECT_NEAR(Vector_Angle(std::vector<float>{1, 0}, std::vector<float>{1, 1}), 45.0f, 1e-4);  // any length

  // Two radii of length 1 at right angles are sqrt(2) apart.
  EXPECT_NEAR(Distance_Coord_Type(V(1, 90, 0), V(1, 90, 90), "S"), 1.4142135f, 1e-6);
  // The differences 3, 4 and 0 give 5, with the lower-case letter as well as with the default
  // type.
  EXPECT_NEAR(Distance_Coord_Type(V(1, 2, 3), V(4, 6, 3), "c"), 5.0f, 1e-6);
  EXPECT_NEAR(Distance_Coord_Type(V(1, 2, 3), V(4, 6, 3)), 5.0f, 1e-6);
  // An unknown type letter gives distance 0, which a caller cannot tell from coincident points.
  EXPECT_EQ(Distance_Coord_Type(V(1, 2, 3), V(4, 6, 3), "X"), 0.0f);

  const CELL_TYPE tric = make_cell(5.1, 6.2, 7.3, 81, 97, 104);
  const RealVec3 x0 = V(0.1, 0.2, 0.3), x1 = V(0.7, -0.4, 1.2);
  // The double overload serves as reference for the float one, with a tolerance relative to the
  // distance.
  const double dd = Cell_Distance(DoubleVec3{{0.1, 0.2, 0.3}}, DoubleVec3{{0.7, -0.4, 1.2}}, tric);
  EXPECT_NEAR(Cell_Distance(x0, x1, tric), dd, 1e-5 * dd);
  float d = 0, s = 0;
  // With no derivatives and no spreads only the distance is of interest, and it must equal that of
  // Cell_Distance exactly.
  Distance_With_Sigma(tric, RealDeriv336{}, x0, x1, RealVec3{}, RealVec3{}, d, s);
  EXPECT_EQ(d, Cell_Distance(x0, x1, tric));
}

TEST_F(Geometry, PointLists) {
  POINT_LIST_TYPE list;
  int32_t err = -1;
  // A request for no points is refused with status 1 and allocates nothing. Starting err at -1
  // shows that both statuses were written.
  Init_Point_List(0, list, err);
  EXPECT_EQ(err, 1);
  EXPECT_FALSE(list.Labels.allocated());
  Init_Point_List(4, list, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(list.Num_Points, 0);
  ASSERT_EQ(list.Labels.size(), 4);
  ASSERT_EQ(list.Coords.size(1), 3);
  ASSERT_EQ(list.Coords.size(2), 4);
  for (const std::string& l : list.Labels) EXPECT_EQ(l, std::string(20, ' '));
  for (int32_t t : list.Tags) EXPECT_EQ(t, 0);
  // Used, then initialised again for another size: the arrays keep their size
  // and are cleared.
  list.Num_Points = 2;
  // Dirties one element of each array, including the last column of Coords, so that the clearing
  // can be seen afterwards.
  list.Labels(2) = rt::fit("O1", 20);
  list.Tags(3) = 7;
  list.Coords(2, 4) = 0.5f;
  Init_Point_List(9, list, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(list.Num_Points, 0);
  EXPECT_EQ(list.Labels.size(), 4);
  EXPECT_EQ(list.Labels(2), std::string(20, ' '));
  EXPECT_EQ(list.Tags(3), 0);
  EXPECT_EQ(list.Coords(2, 4), 0.0f);
  Deallocate_Point_List(list);
  EXPECT_FALSE(list.Coords.allocated());
  // A failed allocation gives the allocation status; the arrays that could
  // be had are allocated and cleared (400 tags fit the cap, 100 labels and
  // 3 x 100 coordinates do not).
  rt::set_allocation_cap(512);
  // 100 four-byte tags need 400 of the 512 bytes, which is why this one array is obtained between
  // two that fail.
  Init_Point_List(100, list, err);
  // The cap is global, so it is lifted before the assertions: a failing ASSERT leaves the test at
  // once and would keep the cap for later tests.
  rt::set_allocation_cap(SIZE_MAX);
  EXPECT_EQ(err, rt::kAllocationFailed);
  EXPECT_FALSE(list.Labels.allocated());
  ASSERT_TRUE(list.Tags.allocated());
  EXPECT_EQ(list.Tags.size(), 100);
  EXPECT_FALSE(list.Coords.allocated());
}

TEST_F(Geometry, DistanceSigmaKnownValuesAndCoincidentPoints) {
  const CELL_TYPE cubic = make_cell(5, 5, 5, 90, 90, 90);
  RealDeriv336 deriv{};
  Get_Deriv_Orth_Cell(cubic, deriv);
  float d = 0, s = 0;
  const RealVec3 s0 = V(0.001, 0, 0);
  // The separation is 0.2 * 5 = 1. Each end contributes 0.001 * 5 = 0.005 along the line, and
  // sqrt(2) * 0.005 = 0.0070711.
  Distance_With_Sigma(cubic, deriv, V(0, 0, 0), V(0.2, 0, 0), s0, s0, d, s);
  EXPECT_NEAR(d, 1.0f, 1e-6);
  EXPECT_NEAR(s, 0.0070711f, 1e-6);
  // At distance zero the direction, and with it the derivative, is undefined. The spread is
  // returned as 0 although both points have one.
  Distance_With_Sigma(cubic, deriv, V(0.2, 0.1, 0), V(0.2, 0.1, 0), s0, s0, d, s);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(s, 0.0f);
}

// Distances in a triclinic cell with coordinate and cell standard deviations,
// in the frame of Get_Deriv_Orth_Cell ("CA"); in another frame the cell's
// part is left out and the coordinates' part stays.
TEST_F(Geometry, DistanceSigmaIsTheFirstOrderPropagation) {
  const std::array<double, 6> p{5.1, 6.2, 7.3, 81, 97, 104}, sp{0.002, 0.003, 0.001, 0.05, 0.02, 0.04};
  const CELL_TYPE cell = make_cell(p[0], p[1], p[2], p[3], p[4], p[5], nullptr, sp);
  RealDeriv336 deriv{};
  Get_Deriv_Orth_Cell(cell, deriv);
  const D3 x0{0.12, 0.23, 0.31}, x1{0.41, -0.18, 0.57}, s0{0.001, 0.002, 0.0015}, s1{0.0005, 0.001, 0.002};
  // variables: x0 (3), x1 (3), a b c alpha beta gamma (angles in radians)
  auto distance = [](const std::vector<double>& v) {
    // Entries 6 to 11 are the cell parameters, so the matrix is rebuilt for every shifted value
    // and the cell's spreads reach the distance.
    const M3 m = ca_matrix({v[6], v[7], v[8], v[9], v[10], v[11]});
    return normd(mat_times(m, sub(D3{v[3], v[4], v[5]}, D3{v[0], v[1], v[2]})));
  };
  const double r = M_PI / 180;
  std::vector<double> vars{x0[0], x0[1], x0[2], x1[0], x1[1], x1[2], p[0], p[1], p[2], p[3] * r, p[4] * r, p[5] * r};
  // The angle spreads are scaled to radians like the angles themselves, since propagated
  // multiplies each spread by a derivative per unit of its variable.
  std::vector<double> spreads{s0[0], s0[1], s0[2], s1[0], s1[1], s1[2], sp[0], sp[1], sp[2],
                              sp[3] * r, sp[4] * r, sp[5] * r};
  float d = 0, s = 0;
  Distance_With_Sigma(cell, deriv, V(x0[0], x0[1], x0[2]), V(x1[0], x1[1], x1[2]), V(s0[0], s0[1], s0[2]),
                      V(s1[0], s1[1], s1[2]), d, s);
  EXPECT_NEAR(d, distance(vars), 2e-6 * d);
  const double expected = propagated(distance, vars, spreads);
  EXPECT_NEAR(s, expected, 1e-4 * expected);

  // Frame "BC": no cell derivatives, so only the coordinates count.
  const CELL_TYPE bc = make_cell(p[0], p[1], p[2], p[3], p[4], p[5], "BC", sp);
  RealDeriv336 none{};
  // For a frame other than "CA" the derivatives stay zero. This removes the cell's part although
  // bc was set up with the spreads sp.
  Get_Deriv_Orth_Cell(bc, none, "BC");
  EXPECT_EQ(none, RealDeriv336{});
  Distance_With_Sigma(bc, none, V(x0[0], x0[1], x0[2]), V(x1[0], x1[1], x1[2]), V(s0[0], s0[1], s0[2]),
                      V(s1[0], s1[1], s1[2]), d, s);
  // Zeroing the last six spreads makes propagated skip the cell parameters. The distance does not
  // depend on the frame, so the "CA" matrix still serves as reference.
  for (int k = 6; k < 12; ++k) spreads[static_cast<size_t>(k)] = 0;
  const double coordinates_only = propagated(distance, vars, spreads);
  EXPECT_NEAR(s, coordinates_only, 1e-4 * coordinates_only);
  // Makes sure the cell's part is not zero for these numbers; otherwise the two comparisons could
  // not tell whether it was included.
  EXPECT_LT(coordinates_only, expected);
}

TEST_F(Geometry, AngleWithSigma) {
  const CELL_TYPE unit = make_cell(1, 1, 1, 90, 90, 90);
  RealDeriv336 deriv{};
  Get_Deriv_Orth_Cell(unit, deriv);
  const RealVec3 zero{};
  float angle = -1, sigma = -1;
  // The middle point is the vertex of the angle. Exact coordinates must give a spread of exactly
  // 0.
  Angle_With_Sigma(unit, deriv, V(1, 0, 0), V(0, 0, 0), V(0, 1, 0), zero, zero, zero, angle, sigma);
  EXPECT_FALSE(Geom_Error_State.error);
  EXPECT_NEAR(angle, 90.0f, 1e-4);
  EXPECT_EQ(sigma, 0.0f);
  // The spread is formed from the three distances' spreads taken as
  // independent: arms 1 +- 0.01, far side sqrt(2) +- 0.01 sqrt(2) give
  // 57.29578 sqrt((0.02)^2 + 0.01^2 + 0.01^2) degrees (more than the 0.81
  // that the atoms' own spreads across the arms would give).
  const RealVec3 s = V(0.01, 0.01, 0.01);
  // The centre is exact, so each arm takes 0.01 from its outer atom, while the far side takes 0.01
  // from both ends, 0.01 sqrt(2) in all.
  Angle_With_Sigma(unit, deriv, V(1, 0, 0), V(0, 0, 0), V(0, 1, 0), s, zero, s, angle, sigma);
  EXPECT_NEAR(sigma, 57.29578f * std::sqrt(0.0006f), 1e-4);
  // The first two atoms coincide, so one arm has no length. Angle and spread are set to 0 and do
  // not keep the values of the call before.
  Angle_With_Sigma(unit, deriv, V(1, 0, 0), V(1, 0, 0), V(0, 1, 0), zero, zero, zero, angle, sigma);
  EXPECT_TRUE(Geom_Error_State.error);
  EXPECT_EQ(Geom_Error_State.message, rt::fit("Some of the distances between atoms are zero! ", 150));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(sigma, 0.0f);
}

// The torsion's standard deviation equals first-order propagation of
// isotropic Cartesian spreads sigma_i = |(|M| s_i)| / sqrt(3) per atom.
TEST_F(Geometry, TorsionSigmaIsThePropagationOfIsotropicSpreads) {
  const std::array<double, 6> p{5.1, 6.2, 7.3, 81, 97, 104};
  // The cell is given no spreads, so the torsion's spread comes from the atoms alone.
  const CELL_TYPE cell = make_cell(p[0], p[1], p[2], p[3], p[4], p[5]);
  const M3 m = ca_matrix({p[0], p[1], p[2], p[3] * M_PI / 180, p[4] * M_PI / 180, p[5] * M_PI / 180});
  const D3 x[4] = {{0.11, 0.42, 0.05}, {0.23, 0.31, 0.21}, {0.41, 0.35, 0.29}, {0.47, 0.22, 0.46}};
  const D3 s[4] = {{0.001, 0.002, 0.001}, {0.0005, 0.0005, 0.0008}, {0.002, 0.001, 0.0004}, {0.001, 0.001, 0.003}};
  std::vector<double> vars, spreads;
  for (int i = 0; i < 4; ++i) {
    const D3 X = mat_times(m, x[i]);
    D3 S{};
    // Absolute matrix elements add up the contributions of the three crystal axes, so terms of
    // opposite sign cannot cancel.
    for (int r = 0; r < 3; ++r)
      S[static_cast<size_t>(r)] = std::fabs(m[r][0]) * s[i][0] + std::fabs(m[r][1]) * s[i][1] + std::fabs(m[r][2]) * s[i][2];
    // Three equal components iso have the same norm as S, so the atom's total spread is kept and
    // only its direction is lost.
    const double iso = normd(S) / std::sqrt(3.0);
    for (int k = 0; k < 3; ++k) {
      vars.push_back(X[static_cast<size_t>(k)]);
      spreads.push_back(iso);
    }
  }
  // The twelve variables are already Cartesian, three per atom in order, so no cell matrix is
  // needed here.
  auto torsion = [](const std::vector<double>& v) {
    return atan2_torsion({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]});
  };
  float tau = 0, sigma = 0;
  Torsion_With_Sigma(cell, V(x[0][0], x[0][1], x[0][2]), V(x[1][0], x[1][1], x[1][2]), V(x[2][0], x[2][1], x[2][2]),
                     V(x[3][0], x[3][1], x[3][2]), V(s[0][0], s[0][1], s[0][2]), V(s[1][0], s[1][1], s[1][2]),
                     V(s[2][0], s[2][1], s[2][2]), V(s[3][0], s[3][1], s[3][2]), tau, sigma);
  ASSERT_FALSE(Geom_Error_State.error) << Geom_Error_State.message;
  EXPECT_NEAR(tau, torsion(vars), 2e-3);
  const double expected = propagated(torsion, vars, spreads);
  EXPECT_NEAR(sigma, expected, 2e-3 * expected);

  // Three atoms in line, and a zero bond.
  const RealVec3 zero{};
  // With the first three atoms on one line b1 x b2 is zero and their plane is undefined, so the
  // routine reports a problem and zeroes both outputs.
  Torsion_With_Sigma(cell, V(0, 0, 0), V(0.1, 0, 0), V(0.2, 0, 0), V(0.2, 0.1, 0), zero, zero, zero, zero, tau,
                     sigma);
  EXPECT_EQ(Geom_Error_State.message, rt::fit("Problem in Torsion and Sigma routine!. Please check!", 150));
  EXPECT_EQ(tau, 0.0f);
  EXPECT_EQ(sigma, 0.0f);
  // A zero bond would also make that cross product vanish, but it has a message of its own. The
  // state is not reset in between, so this message must replace the previous one.
  Torsion_With_Sigma(cell, V(0, 0, 0), V(0, 0, 0), V(0.2, 0, 0), V(0.2, 0.1, 0), zero, zero, zero, zero, tau, sigma);
  EXPECT_EQ(Geom_Error_State.message, rt::fit("Some of the distances between atoms are zero! ", 150));
}

}  // namespace
