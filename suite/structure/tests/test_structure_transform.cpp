// Structure transformations: supercells with and without scaling and their
// limit, the P1 expansion, rhombohedral and hexagonal axes there and back,
// the change to a supergroup and the move of an off-origin spinel to the
// standard origin, both checked by orbits against python3-cctbx
// (fixtures/structure_generation_reference.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// Each test loads a reference structure into slot 0 of vzdp, fills vzdgen() through
// GenerateNeighbours, runs one transformation and checks cell, symbol, counts and positions. The
// generation has to come first, because the transformations and ExpectOrbits work from those
// generated atoms. MakeSupercell writes to a separate target, here slot 1, while ExpandToP1,
// ChangeSpaceGroup and TransformOffOrigin take no structure and act on slot 0. Tests of operations
// that borrow work slots also compare VzdpState.UsedCount with TestSlots, so a slot not given back
// shows up.
class Transform : public GeneratedAtomsTest {
protected:
  // Rock salt (Z = 4) in slot 0 with its generated atoms.
  tvzd& RockSalt() {
    tvzd& v = Load("rocksalt");
    v.FormulaUnits = -4;
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
    // cannot stand in a function that returns a reference.
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // Each atom's orbit equals the reference orbit of its label.
  void ExpectOrbits(const tvzd& v, const std::string& name) {
    const auto& orbits = Reference().at(name).Orbits;
    std::set<std::string> seen;
    for (int i = 1; i <= v.AtomCount; ++i) {
      const std::string label = TrimRightSpaces(v.Label[i].str());
      seen.insert(label);
      // The map is keyed by the label without padding, and at() throws for a label the reference
      // lacks.
      EXPECT_TRUE(OrbitIs(v, vzdgen(), i, orbits.at(label))) << label;
    }
    // Catches a reference orbit that no atom covers. Atoms sharing a label count once here, so
    // callers check AtomCount themselves.
    EXPECT_EQ(seen.size(), orbits.size());
  }
};

TEST_F(Transform, SupercellWithAndWithoutScaling) {
  const tvzd& s = RockSalt();
  for (bool scale : {true, false}) {
    for (bool perAtom : {false, true}) {
      SCOPED_TRACE(std::to_string(scale) + std::to_string(perAtom));
      tvzd& t = vzdp[1];
      MakeSupercell({2, 1, 1}, s, vzdgen(), t, scale, perAtom);
      ASSERT_EQ(t.AtomCount, 16);  // 4 Na and 4 Cl positions, twice
      EXPECT_EQ(t.SpaceGroup.str(), "P1");
      // With scaling the cell doubles, 2 * 5.64 = 11.28, and x is halved to fit; without it the
      // cell stays 5.64 and the second copy lies at x from 1 to 2.
      EXPECT_NEAR(t.CellLen[0], scale ? 11.28 : 5.64, 1e-12);
      EXPECT_NEAR(t.CellLen[1], 5.64, 1e-12);
      EXPECT_GT(t.Volume, 0);
      EXPECT_EQ(t.FormulaUnits, scale ? -8 : -4);
      double xmax = 0;
      int sodium = 0;
      for (int i = 1; i <= 16; ++i) {
        xmax = std::max(xmax, t.Xyz[i][0]);
        EXPECT_EQ(t.Wyckoff[i].str(), "1-");
        if (t.Label[i].str() == s.Label[1].str()) ++sodium;
      }
      EXPECT_EQ(sodium, 8);
      EXPECT_LT(xmax, scale ? 1.0 : 2.0);
      // The lower bound proves that the second copy was really shifted. Rock salt has x of 0 and
      // 0.5, so the largest x is 1.5 unscaled and 0.75 scaled.
      EXPECT_GT(xmax, scale ? 0.5 : 1.0);
      // per atom: all Na first; per translation: the home cell's Na and Cl first
      EXPECT_EQ(t.Label[5].str(), s.Label[perAtom ? 1 : 2].str());
      // Atom 9 opens the second half of the list: the first atom of the shifted cell when ordered
      // per translation, but the first Cl of the home cell when ordered per atom.
      EXPECT_EQ(t.Xyz[9][0] >= (scale ? 0.5 : 1.0), !perAtom);
    }
  }
  // A factor below 1 changes nothing.
  vzdp[1].Title = "kept";
  MakeSupercell({0, 1, 1}, s, vzdgen(), vzdp[1], true, false);
  EXPECT_EQ(vzdp[1].Title.str(), "kept");
}

TEST_F(Transform, SupercellBeyondTheAtomCapacity) {
  const tvzd& s = RockSalt();
  tvzd& t = vzdp[1];
  MakeSupercell({40, 40, 4}, s, vzdgen(), t, true, false);  // 51200 positions
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too many generated atoms, maximum is 38400"});
  // The list is cut at the capacity, yet the cell below still has its full size: 40 * 5.64 = 225.6
  // and 4 * 5.64 = 22.56.
  EXPECT_EQ(t.AtomCount, MaxAtoms);
  EXPECT_EQ(t.SpaceGroup.str(), "P1");
  EXPECT_NEAR(t.CellLen[0], 225.6, 1e-9);
  EXPECT_NEAR(t.CellLen[2], 22.56, 1e-9);
}

TEST_F(Transform, ExpandToP1) {
  RockSalt();
  ASSERT_TRUE(ExpandToP1());
  const tvzd& v = vzdp[0];
  EXPECT_EQ(v.SpaceGroup.str(), "P1");
  ASSERT_EQ(v.AtomCount, 8);
  EXPECT_EQ(v.SymOpCount, 1);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(v.Multiplicity[i], 1);
  EXPECT_EQ(v.Formula.str(), "NaCl");
}

TEST(RhombohedralSetting, BySymbol) {
  const struct {
    const char* symbol;
    // A leading R gives 1, a further R at the end gives -1, and everything else, the empty symbol
    // included, gives 0. Case does not matter, and a lone R is not taken as its own suffix.
    int setting;
  } cases[] = {{"R-3R", -1}, {"R-3", 1}, {"P-3", 0}, {"r-3mr", -1}, {"R32", 1}, {"", 0}, {"R", 1}};
  for (const auto& c : cases) {
    ResetVzdp();
    vzdp[0].SpaceGroup = c.symbol;
    EXPECT_EQ(RhombohedralSetting(vzdp[0]), c.setting) << c.symbol;
  }
  ResetVzdp();
}

TEST_F(Transform, HexagonalToRhombohedralAxesAndBack) {
  tvzd& v = Load("corundum");
  v.FormulaUnits = -6;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // Copies, not references, since the conversion overwrites v in place.
  const Vec3 al = v.Xyz[1], o = v.Xyz[2];
  // The same call serves both directions; the current setting of v decides which one is taken.
  ConvertRhombohedralAxes(v, vzdgen());
  EXPECT_EQ(v.SpaceGroup.str(), "R-3cR");
  EXPECT_EQ(v.SymOpCount, 12);
  EXPECT_NEAR(v.CellLen[0], v.CellLen[2], 1e-9);
  EXPECT_NEAR(v.CellAng[0], v.CellAng[1], 1e-9);
  // The hexagonal cell, a * a * c * sqrt(3) / 2, holds three primitive cells. Operators,
  // multiplicities and formula units shrink by the same factor, as in -6 to -2.
  EXPECT_NEAR(v.Volume * 3, 4.7589 * 4.7589 * 12.991 * std::sqrt(3.0) / 2, 1e-6);
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Multiplicity[1], 4);
  EXPECT_EQ(v.Multiplicity[2], 6);
  EXPECT_EQ(v.FormulaUnits, -2);
  ConvertRhombohedralAxes(v, vzdgen());
  EXPECT_EQ(v.SpaceGroup.str(), "R-3c");
  EXPECT_NEAR(v.CellLen[0], 4.7589, 1e-9);
  EXPECT_NEAR(v.CellLen[2], 12.991, 1e-9);
  EXPECT_NEAR(v.CellAng[2], 120, 1e-9);
  EXPECT_EQ(v.FormulaUnits, -6);
  // The same position, or one moved by a centring vector of R: reducing the
  // primitive coordinates into the cell moves them by a primitive translation.
  auto sameUpToCentring = [](const Vec3& a, const Vec3& b) {
    for (const Vec3& t : {Vec3{0, 0, 0}, Vec3{2.0 / 3, 1.0 / 3, 1.0 / 3}, Vec3{1.0 / 3, 2.0 / 3, 2.0 / 3}})
      if (SameSite(a, {b[0] + t[0], b[1] + t[1], b[2] + t[2]}, 1e-6)) return true;
    return false;
  };
  EXPECT_TRUE(sameUpToCentring(v.Xyz[1], al));
  EXPECT_TRUE(sameUpToCentring(v.Xyz[2], o));
  ExpectOrbits(v, "corundum");
}

TEST_F(Transform, ChangeSpaceGroupOfTheP1Expansion) {
  RockSalt();
  ASSERT_TRUE(ExpandToP1());
  ClearMessages();
  // The extra blanks are deliberate: the text is a symbol followed by an origin shift, and the
  // spacing must not matter.
  ChangeSpaceGroup("  Fm-3m   0 0 0 ");
  const tvzd& v = vzdp[0];
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{});
  EXPECT_EQ(v.SpaceGroup.str(), "Fm-3m");
  ASSERT_EQ(v.AtomCount, 2);
  EXPECT_EQ(v.Formula.str(), "NaCl");
  // Nothing regenerates the atoms in between, so ChangeSpaceGroup itself must leave vzdgen()
  // matching the new group.
  ExpectOrbits(v, "rocksalt");
}

TEST_F(Transform, ChangeSpaceGroupFailuresLeaveTheP1Expansion) {
  const struct {
    const char* text;
    const char* message;  // the last one
  } cases[] = {
      {"Fm-3m 0.1 0 0", "Fm-3m 0.1 0 0: is not Supergroup"},
      {"Fd-3m", "Fd-3m: is not Supergroup"},
      {"P6/mmm", "Space group P6/mmm: does not match lattice"},
      {"Xyz12 0 0 0", "Space group Xyz12: not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RockSalt();
    ClearMessages();
    // ExpandToP1 is not called here, so the P1 cell of 8 atoms found below comes from
    // ChangeSpaceGroup itself. A refusal does not bring Fm-3m back.
    ChangeSpaceGroup(c.text);
    const std::vector<std::string> m = PendingMessages();
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back(), c.message);
    EXPECT_EQ(vzdp[0].SpaceGroup.str(), "P1");
    EXPECT_EQ(vzdp[0].AtomCount, 8);
    EXPECT_EQ(VzdpState.UsedCount, TestSlots);  // every work slot returned
  }
}

TEST_F(Transform, OffOriginSpinelToTheStandardOrigin) {
  tvzd& v = Load("spinel1");
  v.FormulaUnits = -8;
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  // Without this flag the test would prove nothing, as a structure already at the standard origin
  // is left as it is.
  ASSERT_TRUE(v.InversionOffOrigin);
  ClearMessages();
  TransformOffOrigin();
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{});
  EXPECT_EQ(vzdp[0].SpaceGroup.str(), "Fd-3m");
  ASSERT_EQ(vzdp[0].AtomCount, 3);
  EXPECT_EQ(vzdp[0].Formula.str(), "MgAl(2)O(4)");
  ExpectOrbits(vzdp[0], "spinel2from1");
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
}

TEST_F(Transform, OnlyAnOffOriginSettingIsMoved) {
  tvzd& v = Load("spinel2");
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  TransformOffOrigin();
  EXPECT_EQ(vzdp[0].SpaceGroup.str(), "Fd-3m");
  EXPECT_EQ(vzdp[0].AtomCount, 3);
}

TEST_F(Transform, CoordToleranceAndStoichiometry) {
  for (double option : {0.0, -1.0}) {
    // Zero and negative options both fall back to 0.0001; a positive one is used unchanged.
    Options.CoordTolerance = option;
    EXPECT_EQ(CoordTolerance(), 0.0001);
  }
  Options.CoordTolerance = 0.002;
  EXPECT_EQ(CoordTolerance(), 0.002);
  RockSalt();
  EXPECT_TRUE(CheckStoichiometry("NaCl"));
  EXPECT_TRUE(PendingMessages().empty());
  // The argument is the earlier formula, which the message puts before the arrow, with the formula
  // of the current structure after it.
  EXPECT_FALSE(CheckStoichiometry("NaCl2"));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"ERROR: Stoichiometry has changed NaCl2=>NaCl"});
}

}  // namespace
