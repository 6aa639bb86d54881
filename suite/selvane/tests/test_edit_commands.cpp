// Edit commands through the prompter (volume, Z, rotation of a polyhedron)
// and the fit parameter table built from the refinable-parameter text.
#include <gtest/gtest.h>

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/distance_listings.h"
#include "suite/selvane/fit_parameters.h"
#include "suite/selvane/structure_edits.h"
#include "suite/selvane/tests/listing_test_support.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

// Runs the edit commands against small structures and checks the changed cell, atoms and fit
// table. Scripted answers stand in for the user, so a test queues them, calls a command, then
// reads the structure, the recorded prompts and the change count of the view. Commands and
// listings share global state: ListDistances fills DistanceState, which the rotation depends on,
// while BuildFitParameters turns ConstraintState.ConstraintText into FitState. That makes the
// order of calls within a test part of what is checked.
class EditCommands : public ListingTest {
protected:
  // Being a fixture member, it outlives the PrompterScope that a test body opens on it.
  ScriptedPrompter prompter;
};

TEST_F(EditCommands, VolumeAndFormulaUnitsThroughThePrompter) {
  tvzd& v = RockSalt();
  PrompterScope scope(prompter);
  RecordingView view;
  ListDistances(view, 1, 1, false, 3.0, false, true, 0);
  const double before = DistanceState.DistList[1].Dist;
  // The answers are consumed in order: three by the volume command, two by the Z command. The
  // third is a cancelled prompt, so its 50 must not reach the cell.
  prompter.inputs = {{true, "110%"}, {true, "0"}, {false, "50"}, {true, "0.5"}, {true, "-4"}};
  ChangeCellVolume(view);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "New volume: Vnew[A3] or Vnew%[%]");
  // 110% of the volume scales each edge by the cube root of 1.1, which is 1.0322801.
  EXPECT_NEAR(v.CellLen[0], 5.6402 * 1.0322801, 1e-6);
  EXPECT_EQ(view.changes, 1);
  // The list is built again because the bond length must grow by the same factor as the edge.
  ListDistances(view, 1, 1, false, 3.0, false, true, 0);
  EXPECT_NEAR(DistanceState.DistList[1].Dist / before, 1.0322801, 1e-7);
  for (int k = 0; k < 2; ++k) ChangeCellVolume(view);  // 0, then cancelled
  EXPECT_NEAR(v.CellLen[0], 5.6402 * 1.0322801, 1e-6);
  EXPECT_EQ(view.changes, 1);
  EditFormulaUnits(view);
  EXPECT_EQ(prompter.calls.back().text, "Z=");
  // The answer 0.5 ends up as -1, whereas -4 below is stored as typed. Both count as changes,
  // raising the total from 1 to 3.
  EXPECT_EQ(v.FormulaUnits, -1);
  EditFormulaUnits(view);
  EXPECT_EQ(v.FormulaUnits, -4);
  EXPECT_EQ(view.changes, 3);
}

TEST_F(EditCommands, RotatePolyhedronAboutZ) {
  tvzd& v = Structure("P1", 10, 10, 10);
  Atom(v, "Mg1", {0.5, 0.5, 0.5}, 2);
  Atom(v, "O1", {0.6, 0.5, 0.5}, -2);  // 1 A along x from the centre
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  PrompterScope scope(prompter);
  RecordingView view;
  RotatePolyhedra(view);  // no distance list yet
  EXPECT_TRUE(prompter.calls.empty());
  ListDistances(view, 1, 1, false, 1.5, false, true, 0);
  ASSERT_EQ(DistanceState.DistCount, 1);
  prompter.inputs = {{true, "90"}};
  RotatePolyhedra(view);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Angle(deg)");
  // The offset from the centre turns from (0.1, 0, 0) to (0, 0.1, 0), so O1 moves from x 0.6 to y
  // 0.6.
  EXPECT_NEAR(v.Xyz[2][0], 0.5, 1e-12);
  EXPECT_NEAR(v.Xyz[2][1], 0.6, 1e-12);
  EXPECT_NEAR(v.Xyz[2][2], 0.5, 1e-12);
  // The move empties the distance list, so a further rotation needs a new listing first.
  EXPECT_EQ(DistanceState.DistCount, 0);
  EXPECT_EQ(view.changes, 1);
  // More than one operator: refused before asking.
  RockSalt();
  // Without this new list the command would stop for lack of distances and the operator check
  // would not be reached.
  ListDistances(view, 1, 1, false, 3.0, false, true, 0);
  RotatePolyhedra(view);
  EXPECT_EQ(prompter.calls.size(), 1u);
}

TEST_F(EditCommands, FitParametersFromTheRefinableText) {
  tvzd& v = Structure("P1", 4, 5, 6, 90, 100, 90);
  Atom(v, "O1", {0.1, 0.2, 0.3});
  Atom(v, "O2", {0.4, 0.5, 0.6});
  ConstraintState.ConstraintText = "-1,a=a 1,x=x+ 1,z=z ";
  // The argument 'z' selects the coordinate: the x item is dropped, while the lattice item stays.
  BuildFitParameters('z');
  FitStateType& f = FitState;
  ASSERT_EQ(f.FitParamCount, 2);
  EXPECT_EQ(f.FitParams[1].Name.str(), "Latt,a");
  EXPECT_EQ(f.FitParams[1].Value, 4);
  EXPECT_EQ(f.FitParams[1].MaxValue, 1000);
  EXPECT_EQ(f.FitParams[1].Decimals, 5);
  EXPECT_EQ(f.FitParams[1].Step, 0.0001);
  EXPECT_EQ(f.FitParams[2].Name.str(), "O1,z");
  EXPECT_EQ(f.FitParams[2].Kind, 1);
  EXPECT_EQ(f.FitParams[2].Component, 2);
  EXPECT_EQ(f.FitParams[2].InitValue, 0.3);
  EXPECT_EQ(f.FitParams[2].MinValue, -1.5);
  // Code holds the entry's own number when the parameter is free, and the master's number when it
  // is tied.
  EXPECT_EQ(f.FitParams[2].Code, 2);

  // Ties: y follows x with the factor -1 and z twice x; angles by component.
  ConstraintState.ConstraintText = "2,x=x  2,y=x- 2,z=x2 -2,b=b";
  BuildFitParameters(' ');
  ASSERT_EQ(f.FitParamCount, 4);
  EXPECT_EQ(f.FitParams[1].Code, 1);
  EXPECT_EQ(f.FitParams[1].TieGroup, 1);  // the master holds its own number
  EXPECT_EQ(f.FitParams[2].Code, 1);
  EXPECT_EQ(f.FitParams[2].TieGroup, 1);
  // Mult carries the tie factor relative to the master's 0.2: -1 gives -0.2 and 2 gives 0.4.
  EXPECT_DOUBLE_EQ(f.FitParams[2].Mult, -0.2);
  EXPECT_DOUBLE_EQ(f.FitParams[3].Mult, 0.4);
  EXPECT_EQ(f.FitParams[3].Code, 1);
  EXPECT_EQ(f.FitParams[3].Relation.str(), "x2");
  EXPECT_DOUBLE_EQ(f.FitParams[1].Mult, 0.2);
  EXPECT_EQ(f.FitParams[4].Name.str(), "Angl,b");
  EXPECT_EQ(f.FitParams[4].Value, 100);
  EXPECT_EQ(f.FitParams[4].MaxValue, 180);
  EXPECT_EQ(f.FitParams[4].Decimals, 3);
  // The number is the position in the table, not a count of free parameters: this is the second
  // free one, yet its code is 4.
  EXPECT_EQ(f.FitParams[4].Code, 4);
  EXPECT_EQ(f.FitParams[4].TieGroup, 0);

  // 501 items: the last replaces entry 500.
  std::string text;
  // These items fill the table exactly, so the one appended next is the first to overflow.
  for (int k = 0; k < 500; ++k) text += "1,x=x ";
  ConstraintState.ConstraintText = text + "2,y=y";
  BuildFitParameters(' ');
  EXPECT_EQ(f.FitParamCount, 500);
  EXPECT_EQ(f.FitParams[499].Name.str(), "O1,x");
  EXPECT_EQ(f.FitParams[500].Name.str(), "O2,y");
  EXPECT_EQ(f.FitParams[500].Value, 0.5);

  // Items naming no atom of the structure or no coordinate are passed over.
  ConstraintState.ConstraintText = "7,x=x 1,q=q 0,a=a x,y=y 1,y";
  BuildFitParameters(' ');
  // The count falls from 500 to 0, so a rebuild does not keep earlier entries.
  EXPECT_EQ(f.FitParamCount, 0);
}

TEST_F(EditCommands, FitPreparationOfRockSalt) {
  // The table file has to exist before LoadBvsTables runs, and the report checked at the end
  // starts with its bond-valence columns.
  WriteData("BVS08.tab", "t\r\nB= 0 0.37\r\nC= 3.2 3.2 3.2\r\n\r\nNa 0 1.803\r\n");
  LoadBvsTables();
  RockSalt();
  RecordingView view;
  const int count = PrepareStructureFit(view, ' ');
  // The cubic cell has one free length; the atoms sit on fixed sites.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(view.status, ConstraintState.ConstraintText);
  ASSERT_GE(FitState.FitParamCount, 1);
  EXPECT_EQ(FitState.FitParams[1].Name.str(), "Latt,a");
  // Further entries may exist, but they must be tied to entry 1, the cell length. With a single
  // entry the loop does not run.
  for (int e = 2; e <= FitState.FitParamCount; ++e) EXPECT_EQ(FitState.FitParams[e].Code, 1) << e;
  // The bond-valence table came first, then the refinable-coordinate report.
  ASSERT_FALSE(view.lines.empty());
  EXPECT_EQ(view.lines[0].substr(0, 14), "Atom   BVS(O) ");
  EXPECT_EQ(view.lines.back(), "Refinable: 1");
}

}  // namespace
