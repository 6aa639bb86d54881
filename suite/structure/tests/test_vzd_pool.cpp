// The structure record and its pool: cleared values, work slots and the
// program end when none is free, deleting and sorting atoms, file kinds,
// folders, the angle constants and the options' start values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

using namespace morvelan;

namespace {

// Carries the end status out of the code under test, so that a test can catch it in place of a
// real program end.
struct ProgramEnded {
  int status;
};

// Resets the shared pool, trace and message list around each test, because these are globals and
// slots left taken or text left pending would change the next test's counts.
class Pool : public ::testing::Test {
protected:
  void SetUp() override {
    ResetVzdp();
    VzdTrace.reset();
    ClearMessages();
    // The hook has to throw. EndProgram ends the process even when its hook returns, so an
    // ordinary return here would stop the whole test run.
    SetProgramEndHook([this](int status) {
      ++ends;
      throw ProgramEnded{status};  // unwinds to the test
    });
  }
  void TearDown() override {
    // The hook holds this fixture's pointer, so it must be gone before the fixture is destroyed.
    SetProgramEndHook(nullptr);
    VzdTrace.reset();
    ResetVzdp();
  }
  int ends = 0;
};

// Atoms count from 1: the count is raised first and then used as the index, so entry 0 stays
// unused. The third atom gets x = 0.3. The caller must stay within MaxAtoms, as nothing is checked
// here.
void AddAtom(tvzd& v, const std::string& label, double z) {
  int i = ++v.AtomCount;
  v.Label[i] = label;
  v.Xyz[i] = {0.1 * i, 0.2, z};
}

}  // namespace

TEST_F(Pool, ClearedRecordAndClearingLists) {
  tvzd& v = vzdp[0];
  EXPECT_EQ(v.FormulaUnits, -1);
  EXPECT_EQ(v.Occupancy[1], 1.0);
  // MaxAtoms itself is a valid index, since atoms start at 1. Testing both ends shows that the
  // whole array was set to 1.
  EXPECT_EQ(v.Occupancy[MaxAtoms], 1.0);
  EXPECT_EQ(v.CellLattice, ' ');
  EXPECT_EQ(v.CellAxis, ' ');
  EXPECT_EQ(v.CrystalSystem, ' ');
  EXPECT_EQ(v.GroupLattice, ' ');
  EXPECT_EQ(v.GroupAxis, ' ');
  EXPECT_EQ(v.AtomCount, 0);
  EXPECT_EQ(v.SymOpCount, 0);
  EXPECT_TRUE(v.Title.empty());

  // Sets values from each group of fields, so that the three clearing functions can be told apart
  // by what they leave behind.
  auto fill = [](tvzd& r) {
    r.Title = "title";
    r.SpaceGroup = "Pnma";
    r.AtomCount = 1;
    r.Label[1] = "Fe1";
    r.LocalRot[1] = "0 1 0";
    r.FromSginfo = true;
    r.CellLattice = 'O';
    r.SiteLink[1] = 2;
    r.SiteCount = 1;
    r.Bvs[1] = 2.9;
    r.Multiplicity[1] = 4;
    r.SymOpCount = 8;
    r.SymOp[8][0][3] = 0.5;
    r.Wyckoff[1] = "4c";
    r.SiteOcc[1] = 0.5;
    r.Formula = "Fe";
    r.Magnetic = true;
  };
  fill(v);
  ClearSpaceGroup(v);
  EXPECT_EQ(v.SymOpCount, 0);
  // The entry is read beyond the new count of 0, which shows that the operators are zeroed and not
  // merely uncounted.
  EXPECT_EQ(v.SymOp[8][0][3], 0);
  EXPECT_TRUE(v.Wyckoff[1].empty());
  EXPECT_EQ(v.SiteOcc[1], 0);
  EXPECT_TRUE(v.Formula.empty());
  EXPECT_FALSE(v.Magnetic);
  // kept by ClearSpaceGroup, cleared by ClearVzdSymmetry
  EXPECT_TRUE(v.FromSginfo);
  EXPECT_EQ(v.CellLattice, 'O');
  EXPECT_EQ(v.SiteLink[1], 2);
  EXPECT_EQ(v.SiteCount, 1);
  EXPECT_EQ(v.Bvs[1], 2.9);
  EXPECT_EQ(v.Multiplicity[1], 4);
  // Runs on what ClearSpaceGroup left, so the fields checked next still hold the values from fill.
  ClearVzdSymmetry(v);
  EXPECT_FALSE(v.FromSginfo);
  EXPECT_EQ(v.CellLattice, ' ');
  EXPECT_EQ(v.SiteLink[1], 0);
  EXPECT_EQ(v.SiteCount, 0);
  EXPECT_EQ(v.Bvs[1], 0);
  EXPECT_EQ(v.Multiplicity[1], 0);
  // atoms, cell, title and symbol stay
  EXPECT_EQ(v.Title, std::string("title"));
  EXPECT_EQ(v.SpaceGroup, std::string("Pnma"));
  EXPECT_EQ(v.Label[1], std::string("Fe1"));
  EXPECT_EQ(v.LocalRot[1], "0 1 0");
  VzdpState.BetaConverted = true;
  ClearVzd(v);
  EXPECT_TRUE(v.Title.empty());
  EXPECT_EQ(v.AtomCount, 0);
  EXPECT_TRUE(v.LocalRot[1].empty());
  EXPECT_FALSE(VzdpState.BetaConverted);
  // a copy is whole and independent
  fill(vzdp[1]);
  // The target comes first, the source second. Changing the source's label afterwards would show
  // up in the copy if the two shared storage.
  CopyVzd(vzdp[2], vzdp[1]);
  vzdp[1].Label[1] = "O1";
  EXPECT_EQ(vzdp[2].Label[1], std::string("Fe1"));
  EXPECT_EQ(vzdp[2].LocalRot[1], "0 1 0");
}

TEST_F(Pool, WorkSlotsAndTheEndWhenNoneIsFree) {
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  VzdpState.BetaConverted = true;
  std::vector<int> got;
  // Slot 0 is the main record and is not handed out, so the eight work slots are 1 to 8.
  for (int k = 0; k < 8; ++k) got.push_back(AllocVzdp());
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(VzdpState.UsedCount, 8);
  EXPECT_TRUE(VzdpState.BetaConverted);  // a work slot leaves the pool's flag alone
  try {
    // The hook's exception leaves AllocVzdp before it can return an index, so the failure line is
    // reached only if a slot was given.
    AllocVzdp();
    ADD_FAILURE() << "a ninth slot was given";
  } catch (const ProgramEnded& e) {
    EXPECT_NE(e.status, 0);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Program ERROR: no free vzdp (8)"});
  // a freed slot is the next one given, cleared
  vzdp[3].AtomCount = 7;
  FreeVzdp(3);
  EXPECT_EQ(VzdpState.UsedCount, 7);
  EXPECT_EQ(AllocVzdp(), 3);
  EXPECT_EQ(vzdp[3].AtomCount, 0);
  // Slot 3 was taken again above, so all eight are in use here and the count falls from 8 to 0.
  for (int s = 1; s <= 8; ++s) FreeVzdp(s);
  EXPECT_EQ(VzdpState.UsedCount, 0);
  // the guard returns its slot on every path, an exception's too
  try {
    VzdSlot a;
    EXPECT_EQ(a.Index(), 1);
    VzdSlot b;
    EXPECT_EQ(b.Index(), 2);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(VzdpState.UsedCount, 0);
}

TEST_F(Pool, SlotTrace) {
  std::vector<std::pair<int, std::string>> lines;
  int shown = 0;
  VzdTrace.On = true;
  VzdTrace.Line = [&](int memo, const std::string& line) { lines.emplace_back(memo, line); };
  VzdTrace.Show = [&] { ++shown; };
  int a = AllocVzdp();
  AllocVzdp();
  FreeVzdp(a);
  AllocVzdp();
  // Four calls give three lines, because freeing a slot writes none.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::make_pair(1, std::string(" 1:  1 0 0 0 0 0 0 0")));
  EXPECT_EQ(lines[1].second, " 2:  1 1 0 0 0 0 0 0");
  // Slot 1 was freed and taken again, so the count went 2, 1, 2 and this line equals the one
  // before.
  EXPECT_EQ(lines[2].second, " 2:  1 1 0 0 0 0 0 0");
  EXPECT_EQ(shown, 3);
}

TEST_F(Pool, DeleteAtom) {
  tvzd& v = vzdp[0];
  // Each atom carries its own number in its fields, so a value found later tells which atom it
  // came from. 120 atoms are more than the anisotropic arrays hold, which tests both sides of that
  // limit.
  for (int i = 1; i <= 120; ++i) {
    AddAtom(v, "A" + std::to_string(i), i / 1000.0);
    v.Biso[i] = i;
    v.LocalRot[i] = std::to_string(i);
    v.AtomicNumber[i] = i;
    if (i <= MaxAnisoAtoms) {
      v.Aniso[i].fill(static_cast<float>(i));
      v.AnisoEsd[i].fill(static_cast<float>(-i));
    }
    if (i <= MaxSymOps) v.AtomOperator[i][0][0] = i;
  }
  for (int outside : {0, 121, -5}) {
    DeleteAtom(v, outside);
    EXPECT_EQ(v.AtomCount, 120) << outside;  // nothing removed, not even the last atom
    EXPECT_EQ(v.Label[120], std::string("A120"));
  }
  DeleteAtom(v, 50);
  EXPECT_EQ(v.AtomCount, 119);
  EXPECT_EQ(v.Label[49], std::string("A49"));
  EXPECT_EQ(v.Label[50], std::string("A51"));
  EXPECT_EQ(v.Label[119], std::string("A120"));
  EXPECT_EQ(v.Biso[50], 51);
  EXPECT_EQ(v.LocalRot[119], "120");
  EXPECT_EQ(v.AtomicNumber[60], 61);
  EXPECT_EQ(v.Xyz[50][2], 0.051);
  EXPECT_EQ(v.Aniso[50][0], 51);
  EXPECT_EQ(v.Aniso[99][5], 100);
  EXPECT_EQ(v.AnisoEsd[99][5], -100);
  // Entry 100 moved down to 99 and atom 101 had no anisotropic values to move up, so the last
  // entry must become zero instead of keeping a duplicate.
  EXPECT_EQ(v.Aniso[100], AnisoValues{});
  EXPECT_EQ(v.AnisoEsd[100], AnisoValues{});
  EXPECT_EQ(v.AtomOperator[50][0][0], 50);  // operators stay
  // beyond the anisotropic entries only the atoms move
  DeleteAtom(v, 110);
  EXPECT_EQ(v.AtomCount, 118);
  // After the first deletion index 110 held A111, so removing it brings A112 here.
  EXPECT_EQ(v.Label[110], std::string("A112"));
  EXPECT_EQ(v.Aniso[99][0], 100);
}

TEST_F(Pool, SortAtoms) {
  tvzd& v = vzdp[0];
  for (auto [label, z] : std::vector<std::pair<std::string, double>>{
           {"O2", 0.5}, {"O10", 0.2}, {"Ca1", 0.5}, {"O1", 0.1}, {"O", 0.5}})
    AddAtom(v, label, z);
  v.SymOpCount = 4;
  v.Aniso[3].fill(3);
  v.AtomOperator[3][1][1] = 3;
  SortAtoms(1, 5, 0);
  std::vector<std::string> labels;
  for (int i = 1; i <= 5; ++i) labels.push_back(v.Label[i]);
  // Key 0 sorts by label, character by character: O10 comes before O2, and O before O1.
  EXPECT_EQ(labels, (std::vector<std::string>{"Ca1", "O", "O1", "O10", "O2"}));
  EXPECT_EQ(v.Aniso[1][0], 3);  // Ca1's entries went with it
  EXPECT_EQ(v.Aniso[3][0], 0);
  EXPECT_EQ(v.SymOpCount, 0);  // the symmetry is cleared, generating operators too
  EXPECT_EQ(v.AtomOperator[3][1][1], 0);
  EXPECT_EQ(VzdpState.UsedCount, 0);
  // by z: equal values keep their order
  SortAtoms(1, 5, 3);
  labels.clear();
  for (int i = 1; i <= 5; ++i) labels.push_back(v.Label[i]);
  // Ca1, O and O2 share z = 0.5 and stay in the order the label sort gave them.
  EXPECT_EQ(labels, (std::vector<std::string>{"O1", "O10", "Ca1", "O", "O2"}));
  // only the range given moves
  SortAtoms(3, 5, 0);
  EXPECT_EQ(v.Label[1], std::string("O1"));
  // A label sort of all five would put Ca1 first; it stays third because atoms 1 and 2 lie outside
  // the range.
  EXPECT_EQ(v.Label[3], std::string("Ca1"));
  EXPECT_EQ(v.Label[5], std::string("O2"));
}

TEST(StructureFiles, KindsFoldersAndConstants) {
  struct Row {
    const char* name;
    int kind;
  };
  // The last extension decides, in upper or lower case, and -1 means no known kind.
  for (const Row& r : {Row{"X.CIF", 5}, Row{"a.txt", -1}, Row{"/d/s.vze", 1}, Row{"s.Struct", 4}, Row{"s.rpa", 10},
                       Row{"s.vzd", 8}, Row{"noext", -1}, Row{"s.cif.bak", -1}})
    EXPECT_EQ(StructureFileKind(r.name), r.kind) << r.name;
  // Kinds count from 1 but this table from 0, so kind 1 (.vze) is entry 0 and kind 10 (.rpa) is
  // entry 9.
  EXPECT_STREQ(StructureFileKinds[0].DisplayName, "NEX VZE files");
  EXPECT_STREQ(StructureFileKinds[9].DisplayName, "Brovenix RPA");

  std::string root = ::testing::TempDir() + "/structure_root";
  mkdir(root.c_str(), 0777);
  setenv("MORVELAN", root.c_str(), 1);
  // Needed after each change of the variable, so that the root is worked out anew and later tests
  // don't keep the temporary folder.
  ResetSuiteRoot();
  InitMorvIni();
  SpgDirectory();
  EXPECT_EQ(SpgDir, root + "/spg");
  unsetenv("MORVELAN");
  ResetSuiteRoot();

  // The angle is arccos(-1/3), and the second constant is its supplement.
  EXPECT_NEAR(TetrahedralAngle, 109.4712206, 1e-7);
  EXPECT_NEAR(TetrahedralAngle2, 70.5287794, 1e-7);
  EXPECT_NEAR(TetrahedralAngle + TetrahedralAngle2, 180, 1e-12);
}

TEST(StructureOptions, StartValuesAndReset) {
  Options.reset();
  EXPECT_EQ(Options.DecimalsDistances, 3);
  EXPECT_EQ(Options.AmongAtoms, 1);
  EXPECT_EQ(Options.LimitAdjust, 1.1);
  EXPECT_EQ(Options.LimitDistances, 3.0);
  EXPECT_EQ(Options.LimitBvs, 3.5);
  EXPECT_TRUE(Options.TestAllValencies);
  EXPECT_TRUE(Options.WienOpenSymm);
  EXPECT_EQ(Options.VzeDecimals, -1);
  EXPECT_EQ(Options.Dif2ThetaEnd, 100.0);
  EXPECT_EQ(Options.FormWidth, -1);
  EXPECT_EQ(Options.CoordTolerance, 0);
  // A value other than the default is needed here, or the second reset would prove nothing.
  Options.LimitDistances = 5;
  Options.reset();
  EXPECT_EQ(Options.LimitDistances, 3.0);
}

// Without a hook of its own a program ends with a non-zero status, never 0.
TEST(ProgramEnd, DefaultEndsTheProcess) {
  SetProgramEndHook(nullptr);
  // EXPECT_EXIT runs the call in a child process, so the test program itself survives.
  EXPECT_EXIT(EndProgram(3), ::testing::ExitedWithCode(3), "");
  // Status 0 is turned into 1, so an ended program can't look like a success.
  EXPECT_EXIT(EndProgram(0), ::testing::ExitedWithCode(1), "");
  // a hook that returns does not keep the program alive
  SetProgramEndHook([](int) {});
  EXPECT_EXIT(EndProgram(2), ::testing::ExitedWithCode(2), "");
  SetProgramEndHook(nullptr);
}

TEST(StructureUpdate, UpdateComputesTheCell) {
  // This test has no fixture, so it resets the pool itself, before and after.
  ResetVzdp();
  tvzd& v = vzdp[0];
  v.SpaceGroup = "P4/mmm";
  v.CellLen = {3, 3, 4};
  UpdateVzd(v);
  EXPECT_EQ(v.CellLattice, 'T');
  // 3 * 3 * 4 = 36, which holds only with right angles, although the test sets no angles.
  EXPECT_NEAR(v.Volume, 36, 1e-12);
  EXPECT_EQ(VzdpState.UsedCount, 0);
  ResetVzdp();
}
