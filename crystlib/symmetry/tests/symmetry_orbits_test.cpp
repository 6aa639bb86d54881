// Wyckoff orbits filled by Set_SpaceGroup, and the multiplicities, orbits
// and site stabilizers of positions, against cctbx.
#include "crystlib/symmetry/tests/symmetry_reference.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace symmetry_test {
namespace {

// The module keeps its tolerance, its tables and Symmetry_Error in shared state, so each test here
// starts from a reset one. The tables have to be filled before a test body runs, because the
// bodies read Setting_Table and Wyckoff_Table directly and not just through Set_SpaceGroup.
class OrbitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_symmetry_module();
    Reset_Epsilon();
    Fill_Setting_Table();
    Fill_Wyckoff_Table();
  }
};

// Every special position of the Wyckoff table expands to the multiplicity
// cctbx gives for the same setting.
TEST_F(OrbitsTest, EveryWyckoffTextExpandsToItsMultiplicity) {
  // A fixture file that cannot be opened yields no rows and no error, and the loop below would
  // then pass without checking anything.
  ASSERT_GT(reference().wyckoff.size(), 1000u);
  std::string built_symbol;
  SPACE_GROUP_TYPE g;
  int failures = 0;
  for (const Reference_Wyckoff& w : reference().wyckoff) {
    // Consecutive rows of one symbol share the built group, so the fixture's grouping by symbol
    // saves rebuilding. Rows in another order would still be checked correctly, just more slowly.
    if (w.symbol != built_symbol) {
      Set_SpaceGroup(w.symbol, g, nullptr, std::nullopt, "HMS");
      ASSERT_FALSE(Symmetry_Error) << w.symbol << ": " << Symmetry_Error_Message;
      built_symbol = w.symbol;
      EXPECT_EQ(g.Wyckoff_Info.Num_Orbits, Wyckoff_Table(w.row).Num_Orbits) << w.symbol;
    }
    // The letter is an integer index into the orbits, not a character.
    const WYCKOFF_ORBIT_TYPE& orbit = g.Wyckoff_Info.Orbits(w.letter);
    // The increment sits behind the mismatch test, so it counts mismatches alone. The first 20 are
    // reported in detail and the check after the loop gives the total.
    if (orbit.Orbit_Multiplicity != w.multiplicity && ++failures <= 20)
      ADD_FAILURE() << w.symbol << " orbit " << w.letter << " '" << w.text << "': " << orbit.Orbit_Multiplicity
                    << " != " << w.multiplicity;
    // The table may name another point of the same orbit than the reference
    // did; the multiplicity does not depend on it.
    EXPECT_EQ(rt::trim(orbit.Positions(1)), rt::trim(rt::adjustl(Wyckoff_Table(w.row).Orbits(w.letter)))) << w.symbol;
    // The listed positions leave out centring copies: with 4 lattice points, 2 listed positions
    // stand for a multiplicity of 8.
    EXPECT_EQ(orbit.Orbit_Multiplicity, orbit.Num_Positions * g.Num_Lattice_Points);
  }
  EXPECT_EQ(failures, 0);
}

// Compares two points up to whole cell translations by measuring how far each difference lies from
// its nearest integer. Coordinates 0.9999 and 0.0 differ by 0.9999, which is 0.0001 from 1 and
// within the 0.0002 allowed, so they count as the same.
bool same_modulo_cell(const RealVec3& a, const RealVec3& b) {
  for (int i = 1; i <= 3; ++i) {
    const float d = a(i) - b(i);
    if (std::fabs(d - std::round(d)) > 2.0e-4f) return false;
  }
  return true;
}

// The Wyckoff positions of a dozen groups (both origins of F d -3 m, both
// axes of R -3 m, ...): multiplicity, orbit and site-symmetry order.
TEST_F(OrbitsTest, WyckoffPositionsOfADozenGroups) {
  ASSERT_GT(reference().orbits.size(), 100u);
  for (const Reference_Orbit& o : reference().orbits) {
    SPACE_GROUP_TYPE g;
    // The Hall symbol fixes origin and axes together, so the group matches the very setting the
    // reference point was computed in.
    Set_SpaceGroup(rt::trim(Setting_Table(o.record).Hall_Symbol), g, nullptr, std::nullopt, "HAL");
    ASSERT_FALSE(Symmetry_Error);
    const std::string where = rt::trim(Setting_Table(o.record).HM_Symbol) + " " + o.letter;
    EXPECT_EQ(Position_Multiplicity(o.point, g), o.multiplicity) << where;
    int32_t count = 0;
    std::vector<RealVec3> images;
    std::vector<int32_t> numbers;
    Point_Orbit(o.point, g, count, images, &numbers);
    // The count is asserted before the loops below use it as the bound for indexing images and
    // numbers.
    ASSERT_EQ(count, o.multiplicity) << where;
    for (const RealVec3& r : o.images) {
      bool found = false;
      // Images are searched for rather than compared by index, since the reference may list them
      // in another order or in neighbouring cells.
      for (int32_t k = 0; k < count && !found; ++k) found = same_modulo_cell(images[static_cast<size_t>(k)], r);
      EXPECT_TRUE(found) << where << " misses an image";
    }
    for (int32_t k = 0; k < count; ++k)  // each image is what its operator gives
      EXPECT_TRUE(same_modulo_cell(images[static_cast<size_t>(k)], Apply_Real_Op(g.Ops(numbers[static_cast<size_t>(k)]), o.point)));
    Orbit_Options lattice;
    // With this option images that differ by a centring vector count once, so the count has to be
    // multiplied by the lattice points to regain the full multiplicity.
    lattice.group_lattice = true;
    Point_Orbit(o.point, g, count, images, nullptr, lattice);
    EXPECT_EQ(count * g.Num_Lattice_Points, o.multiplicity) << where;
    int32_t order = 0;
    std::vector<int32_t> ops;
    std::vector<RealVec3> shifts;
    Site_Stabilizer(o.point, g, order, ops, shifts);
    EXPECT_EQ(order, o.site_order) << where;
    for (int32_t k = 0; k < order; ++k) {
      RealVec3 y = Apply_Real_Op(g.Ops(ops[static_cast<size_t>(k)]), o.point);
      // Pins the meaning of the shifts: operator applied to the point, plus its shift, gives the
      // point back. The shift is added after the operator.
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(y(i) + shifts[static_cast<size_t>(k)](i), o.point(i), 4e-4f) << where;
    }
    // The factor is the share of the general multiplicity, so a general position gives 1. The cast
    // keeps the division from being done in integers, where 2 / 8 would be 0.
    EXPECT_FLOAT_EQ(Position_Occupancy_Factor(o.point, g), static_cast<float>(o.multiplicity) / g.Multiplicity);
  }
}

TEST_F(OrbitsTest, MultiplicityRestoresTheTolerance) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P 2/m", g);
  // An unusual value, so that the check further down can tell whether the multiplicity calls put
  // the caller's tolerance back or left another one behind.
  Set_Epsilon(3.0e-5f);
  EXPECT_EQ(Position_Multiplicity(RealVec3{{0.1f, 0.2f, 0.3f}}, g), 4);
  EXPECT_EQ(Position_Multiplicity(RealVec3{{0.0f, 0.0f, 0.0f}}, g), 1);
  // 0.0008 off a mirror counts as on it at the multiplicity tolerance only.
  EXPECT_EQ(Position_Multiplicity(RealVec3{{0.1f, 0.0004f, 0.3f}}, g), 2);
  int32_t count = 0;
  std::vector<RealVec3> images;
  // The same point keeps four images here: the mirror takes y = 0.0004 to -0.0004, and that 0.0008
  // gap is not closed at the tolerance now set.
  Point_Orbit(RealVec3{{0.1f, 0.0004f, 0.3f}}, g, count, images);
  EXPECT_EQ(count, 4);
  EXPECT_FLOAT_EQ(Get_Epsilon(), 3.0e-5f);
  Set_SpaceGroup("C 2/m", g);
  EXPECT_EQ(Position_Multiplicity(RealVec3{{0.0f, 0.0f, 0.0f}}, g), 2);
  // Of the 8 operators of C 2/m, the origin has 2 distinct images, itself and (1/2,1/2,0), hence 2
  // / 8 = 0.25.
  EXPECT_FLOAT_EQ(Position_Occupancy_Factor(RealVec3{{0.0f, 0.0f, 0.0f}}, g), 0.25f);
}

TEST_F(OrbitsTest, OrbitOptionsAndStabilizerShifts) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("C 2/m", g);
  int32_t count = 0;
  std::vector<RealVec3> images;
  Point_Orbit(RealVec3{{1.25f, 0.1f, 0.2f}}, g, count, images);
  EXPECT_EQ(count, 8);  // centring images kept apart without the option
  EXPECT_FLOAT_EQ(images[0](1), 1.25f);
  Orbit_Options o;
  o.group_lattice = true;
  o.shift = true;
  Point_Orbit(RealVec3{{1.25f, 0.1f, 0.2f}}, g, count, images, nullptr, o);
  EXPECT_EQ(count, 4);
  // The shift takes 1.25 to 0.25. An image at -1.25 must likewise come out below 0.5, so it cannot
  // be placed at 0.75.
  EXPECT_FLOAT_EQ(images[0](1), 0.25f);
  for (int32_t k = 0; k < count; ++k)
    for (int i = 1; i <= 3; ++i) EXPECT_LT(images[static_cast<size_t>(k)](i), 0.5f);

  Set_SpaceGroup("P -1", g);
  int32_t order = 0;
  std::vector<int32_t> ops;
  std::vector<RealVec3> shifts;
  Site_Stabilizer(RealVec3{{0.5f, 0.0f, 0.0f}}, g, order, ops, shifts);
  ASSERT_EQ(order, 2);
  EXPECT_EQ(ops[1], 2);
  // Inversion sends (0.5,0,0) to (-0.5,0,0), and one cell along the first axis brings it back.
  EXPECT_FLOAT_EQ(shifts[1](1), 1.0f);
  Site_Stabilizer(RealVec3{{1.0f, 0.0f, 0.0f}}, g, order, ops, shifts);
  EXPECT_EQ(order, 1);  // the inversion would need the shift (2,0,0)

  // Classes of the orbit of a general point of P 2/m under the subgroup {1, 2}.
  Set_SpaceGroup("P 2/m", g);
  std::vector<int32_t> classes;
  Point_Orbit_Split(RealVec3{{0.1f, 0.2f, 0.3f}}, g, {1, 2, 0}, count, images, classes);
  ASSERT_EQ(count, 4);
  // Checks how the images are divided, not which class number each part gets: images 0 and 1 are
  // joined by operator 2, and images 2 and 3 form the other class.
  EXPECT_EQ(classes[0], classes[1]);
  EXPECT_EQ(classes[2], classes[3]);
  EXPECT_NE(classes[0], classes[2]);
  // With no operator named, the images stay in class 0.
  Point_Orbit_Split(RealVec3{{0.1f, 0.2f, 0.3f}}, g, {0}, count, images, classes);
  for (int32_t k = 0; k < count; ++k) EXPECT_EQ(classes[static_cast<size_t>(k)], 0);
}

TEST_F(OrbitsTest, LatticeVectorTests) {
  struct Case {
    RealVec3 v;
    const char* letter;
    bool expected;
  };
  // The cases cover letters in either case, trailing blanks, a two-character text that is no
  // letter, and vectors outside the cell: (-1/3,1/3,1/3) is the R vector (2/3,1/3,1/3) less one
  // cell. Whole-cell vectors belong to P as well.
  const Case cases[] = {{{{0.5f, 0.5f, 0.0f}}, "C", true},         {{{0.5f, 0.5f, 0.0f}}, "c", true},
                        {{{0.5f, 0.5f, 0.0f}}, "P", false},        {{{1.0f, 0.0f, -2.0f}}, "P", true},
                        {{{2.0f / 3, 1.0f / 3, 1.0f / 3}}, "R", true}, {{{-1.0f / 3, 1.0f / 3, 1.0f / 3}}, "R", true},
                        {{{0.5f, 0.5f, 0.5f}}, "F", false},        {{{0.5f, 0.5f, 0.0f}}, "C  ", true},
                        {{{0.5f, 0.5f, 0.0f}}, "CC", false}};
  for (const Case& c : cases) EXPECT_EQ(Is_Lattice_Vector(c.v, c.letter), c.expected) << c.letter;
  rt::Array<float, 2> v(3, 4);
  std::string letter(1, ' ');
  // Fills the first k columns of v and passes k along. Columns left from earlier calls stay in the
  // array, so k alone says which are valid; an empty list passes 0 and gives P.
  auto letter_of = [&](std::initializer_list<RealVec3> list) {
    int k = 0;
    for (const RealVec3& x : list) {
      ++k;
      for (int i = 1; i <= 3; ++i) v(i, k) = x(i);
    }
    Lattice_Letter_From_Vectors(k, v, letter);
    return letter;
  };
  // Two face centrings are enough for F, because their sum is the third modulo the cell.
  EXPECT_EQ(letter_of({{{0, 0.5f, 0.5f}}, {{0.5f, 0, 0.5f}}}), "F");
  EXPECT_EQ(letter_of({{{0.5f, 0.5f, 0.5f}}}), "I");
  EXPECT_EQ(letter_of({{{0.5f, 0.5f, 0}}, {{0.5f, 0.5f, 0.5f}}}), "I");
  EXPECT_EQ(letter_of({{{0.25f, 0, 0}}}), "Z");
  EXPECT_EQ(letter_of({}), "P");
  EXPECT_EQ(letter_of({{{0.5f, 0.5f, 0}}, {{0.5f, 0, 0.5f}}, {{0, 0.5f, 0.5f}}, {{0.5f, 0.5f, 0.5f}}}), "Z");
}

TEST_F(OrbitsTest, MagneticGroupTolerances) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P -1", g);
  MAGNETIC_SPACE_GROUP_TYPE m;
  m.Multiplicity = g.Multiplicity;
  m.Num_Lat = 1;
  m.Lattice_Type = "P  ";
  m.Ops.allocate(2);
  m.MOps.allocate(2);
  // The moment matrices are plain copies of the rotations, so the inversion turns the moment
  // (1,2,3) into (-1,-2,-3), which the last checks rely on.
  for (int k = 1; k <= 2; ++k) {
    m.Ops(k) = g.Ops(k);
    m.MOps(k).Rotation = g.Ops(k).Rotation;
  }
  // 0.0006 off the centre: fixed for the magnetic tolerance, not for the other.
  const RealVec3 x{{0.0003f, 0.0f, 0.0f}};
  int32_t order = 0;
  std::vector<int32_t> ops;
  std::vector<RealVec3> shifts;
  Site_Stabilizer(x, g, order, ops, shifts);
  EXPECT_EQ(order, 1);
  Site_Stabilizer_Mag(x, m, order, ops, shifts);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(Position_Multiplicity_Mag(RealVec3{{0.1f, 0.2f, 0.3f}}, m), 2);
  int32_t count = 0;
  std::vector<RealVec3> images, moments;
  Point_Moment_Orbit_Mag(RealVec3{{0.1f, 0.2f, 0.3f}}, RealVec3{{1, 2, 3}}, m, count, images, moments);
  ASSERT_EQ(count, 2);
  EXPECT_FLOAT_EQ(moments[1](1), -1.0f);
  EXPECT_FLOAT_EQ(moments[1](3), -3.0f);
}

}  // namespace
}  // namespace symmetry_test
