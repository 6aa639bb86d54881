// Refinable coordinates of the structure on screen: the table text, the
// constraint text and the count for free, fixed and coupled coordinates in
// several groups, the snapping of a coupled coordinate, linked atoms and
// the entries a line gives.
#include <gtest/gtest.h>

#include <string>

#include "suite/structure/refinable_coords.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// Compares the refinable-coordinate table, the constraint text and the parameter count with
// literal expected strings. A case fills record 0, generates its neighbours and calls
// RefinableCoords, which returns the count, replaces the table text and leaves the constraint
// entries in the global ConstraintState. That state outlives a call, so it is reset around the
// tests and again before a case. The second test hands single table lines to AppendConstraintText
// to check the step from a line to its entries alone.
class Refinable : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    ConstraintState.reset();
  }
  void TearDown() override {
    ConstraintState.reset();
    GeneratedAtomsTest::TearDown();
  }
  tvzd& Structure(const std::string& symbol, const std::array<double, 6>& cell,
                  const std::vector<std::pair<std::string, Vec3>>& atoms) {
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.Title = "T";
    v.SpaceGroup = symbol;
    v.CellLen = {cell[0], cell[1], cell[2]};
    v.CellAng = {cell[3], cell[4], cell[5]};
    for (const auto& a : atoms) AddAtom(v, a.first, a.second);
    return v;
  }
};

// The lines of the table joined with CR LF, each line ending with one.
std::string Lines(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& l : lines) r += l + "\r\n";
  return r;
}

TEST_F(Refinable, TableConstraintTextAndCount) {
  const struct {
    const char* name;
    const char* symbol;
    std::array<double, 6> cell;
    std::vector<std::pair<std::string, Vec3>> atoms;
    // Independent parameters, cell included: the P63/mmc case has a and c of the cell plus x and z
    // of O1, which makes 4, because y = 2x adds none.
    int count;
    std::vector<std::string> table;
    // Entries read "atom,coordinate=variable". Cell lengths use atom -1 and angles -2, both with
    // a, b, c as coordinates, so the free beta of P21/c is "-2,b=b".
    const char* constraints;
  } cases[] = {
      {"P1 with two atoms", "P1", {5, 6, 7, 80, 95, 100}, {{"O1", {0.1, 0.2, 0.3}}, {"Na1", {0.6, 0.7, 0.8}}}, 12,
       {"a b c al be ga", "O1     x  y  z", "Na1    x  y  z", "Refinable: 12"},
       "-1,a=a -1,b=b -1,c=c -2,a=a -2,b=b -2,c=c 1,x=x 1,y=y 1,z=z 2,x=x 2,y=y 2,z=z "},
      {"4a and 4b of Fm-3m", "Fm-3m", {5.64, 5.64, 5.64, 90, 90, 90}, {{"Na1", {0, 0, 0}}, {"Cl1", {0.5, 0.5, 0.5}}},
       1, {"a a a -- -- --", "Na1   -- -- --", "Cl1   -- -- --", "Refinable: 1"}, "-1,a=a -1,b=a -1,c=a "},
      {"x x x of Fd-3m", "Fd-3m", {8.083, 8.083, 8.083, 90, 90, 90},
       {{"Mg1", {0.125, 0.125, 0.125}}, {"Al1", {0.5, 0.5, 0.5}}, {"O1", {0.2624, 0.2624, 0.2624}}}, 2,
       {"a a a -- -- --", "Mg1   -- -- --", "Al1   -- -- --", "O1    +x +x +x", "Refinable: 2"},
       "-1,a=a -1,b=a -1,c=a 3,x=x+ 3,y=x+ 3,z=x+ "},
      {"x 2x z of P63/mmc", "P63/mmc", {3, 3, 5, 90, 90, 120}, {{"O1", {0.2, 0.40004, 0.07}}}, 4,
       {"a a c -- -- --", "O1    +x 2x  z", "Refinable: 4"}, "-1,a=a -1,b=a -1,c=c 1,x=x+ 1,y=x2 1,z=z "},
      {"P21/c, unique axis b", "P21/c", {5, 6, 7, 90, 100, 90},
       {{"C1", {0.1, 0.2, 0.3}}, {"N1", {0, 0, 0}}, {"O1", {0.5, 0, 0.5}}}, 7,
       {"a b c -- be --", "C1     x  y  z", "N1    -- -- --", "O1    -- -- --", "Refinable: 7"},
       "-1,a=a -1,b=b -1,c=c -2,b=b 1,x=x 1,y=y 1,z=z "},
      {"an atom sharing a site gets no line", "Fm-3m", {5.64, 5.64, 5.64, 90, 90, 90},
       {{"Na1", {0, 0, 0}}, {"Cl1", {0.5, 0.5, 0.5}}, {"K1", {0, 0, 0}}}, 1,
       {"a a a -- -- --", "Na1   -- -- --", "Cl1   -- -- --", "Refinable: 1"}, "-1,a=a -1,b=a -1,c=a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConstraintState.reset();
    tvzd& v = Structure(c.symbol, c.cell, c.atoms);
    ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
    // A copy, not a reference: RefinableCoords can write snapped coordinates back into the record.
    const Vec3 first = v.Xyz[1];
    std::string table = "old";
    EXPECT_EQ(RefinableCoords(table), c.count);
    EXPECT_EQ(table, Lines(c.table));
    EXPECT_EQ(ConstraintState.ConstraintText, c.constraints);
    EXPECT_EQ(VzdpState.UsedCount, TestSlots);
    // The y given, 0.40004, lies close to 2x = 0.4, so the record itself is changed to the exact
    // multiple while x stays. In the other cases the first atom must come back unchanged.
    if (std::string(c.symbol) == "P63/mmc") {
      EXPECT_EQ(v.Xyz[1][1], 2 * v.Xyz[1][0]);  // y snapped to exactly 2x
      EXPECT_EQ(v.Xyz[1][0], 0.2);
    } else {
      EXPECT_EQ(v.Xyz[1], first);
    }
  }
}

TEST_F(Refinable, AppendConstraintTextByLineKind) {
  const struct {
    const char* line;
    // 0 marks the cell line, a positive number the atom that the entries name, and -1 a line that
    // gives no entries, such as the count.
    int atom;
    const char* entries;
  } cases[] = {
      {"a a a al al al", 0, "-1,a=a -1,b=a -1,c=a -2,a=a -2,b=a -2,c=a "},
      {"a b c -- -- ga", 0, "-1,a=a -1,b=b -1,c=c -2,c=c "},
      {"", 0, ""},
      {"O1    +x -x 2x", 7, "7,x=x+ 7,y=x- 7,z=x2 "},
      {"Fe 1  -- +y  z", 2, "2,y=y+ 2,z=z "},
      {"Refinable: 3", -1, ""},
  };
  for (const auto& c : cases) {
    ConstraintState.reset();
    std::string table = "x\r\n";
    AppendConstraintText(table, c.line, c.atom);
    // The line is appended with CR LF even when it is empty or gives no entries.
    EXPECT_EQ(table, "x\r\n" + std::string(c.line) + "\r\n");
    EXPECT_EQ(ConstraintState.ConstraintText, c.entries) << c.line;
  }
}

}  // namespace
