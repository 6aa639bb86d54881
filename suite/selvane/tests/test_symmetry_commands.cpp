// Symmetry commands of the structure program: trial origins and the
// space-group search (against python3-spglib), site symmetry and subgroups
// (against python3-cctbx; fixtures/symmetry_reference.txt, written by
// scripts/references/make-selvane-symmetry-reference), lower symmetry, axis
// permutations and the cell transformations.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/selvane/axis_commands.h"
#include "suite/selvane/cell_commands.h"
#include "suite/selvane/space_group_commands.h"
#include "suite/selvane/subgroups.h"
#include "suite/selvane/tests/listing_test_support.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_transform.h"

using namespace morvelan;
using namespace morvelan::selvane;
using namespace morvelan::selvane::test;

namespace {

using Lines = std::vector<std::string>;

// The reference lines by their first two words.
const std::map<std::string, std::vector<std::string>>& Reference() {
  // The lambda runs on the first call and its map is shared by the tests that follow. A file that
  // cannot be opened gives an empty map without an error here, and the callers' at() then throws
  // std::out_of_range.
  static const std::map<std::string, std::vector<std::string>> ref = [] {
    std::map<std::string, std::vector<std::string>> r;
    std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/symmetry_reference.txt");
    for (std::string line; std::getline(f, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string kind, name, word;
      in >> kind >> name;
      // The key is two words joined by a blank, such as "search rutile" or "site Ca1". A second
      // line with the same two words would append to the same list, and the size checks in the
      // tests would then fail.
      std::vector<std::string>& words = r[kind + " " + name];
      while (in >> word) words.push_back(word);
    }
    return r;
  }();
  return ref;
}

// The fixture's helpers work on slot 0 of the global vzdp, which the commands under test also read
// and replace. A reference returned by Group therefore shows whatever a later command leaves in
// that slot.
class SymmetryCommands : public ListingTest {
protected:
  // A test fills inputs with pairs of accepted flag and text, answered in order, and puts a
  // PrompterScope on this object before the command that asks. The recorded calls show how often
  // and with what text it was asked.
  ScriptedPrompter prompter;
  // The group's structure in slot 0, generated.
  tvzd& Group(const std::string& symbol, double a, double c, const std::vector<std::pair<std::string, Vec3>>& atoms,
              double b = 0) {
    // Leaving b out (or 0) repeats a, which suits the cubic and tetragonal groups. Orthorhombic
    // tests pass b last, so Group("Pmmm", 4, 6, atoms, 5) is a cell of 4, 5, 6.
    tvzd& v = Structure(symbol, a, b > 0 ? b : a, c);
    for (const auto& [label, xyz] : atoms) Atom(v, label, xyz);
    // This has to be EXPECT_TRUE: the fatal ASSERT macros return without a value and do not
    // compile in a function that returns a reference.
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
  // The labels of slot 0.
  static Lines Labels() {
    Lines l;
    // Atoms are numbered from 1 to AtomCount inclusive. Blanks are removed so that the labels
    // compare with plain literals.
    for (int i = 1; i <= vzdp[0].AtomCount; ++i) l.push_back(DelBlanks(vzdp[0].Label[i].str()));
    return l;
  }
};

TEST_F(SymmetryCommands, TrialOriginTable) {
  // The table is filled from index 1, and the returned count is also the index of the last valid
  // entry.
  InversionShifts t{};
  ASSERT_EQ(AddGridOrigins(t, 0), 8);
  const Vec3 expected[8] = {{0, 0, 0},    {0, 0, .25},  {0, .25, 0},  {0, .25, .25},
                            {.25, 0, 0}, {.25, 0, .25}, {.25, .25, 0}, {.25, .25, .25}};
  // The z component runs fastest and x slowest, so entry 2 is (0, 0, 1/4) and entry 5 is (1/4, 0,
  // 0).
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t[i + 1], expected[i]) << i;
  // Centres found: the grid only with ShiftOriginWithInversion.
  t = {};
  t[1] = {0.1, 0.1, 0.1};
  t[2] = {0.2, 0.2, 0.2};
  // With two centres already in the table and the option off, nothing is appended. With it on, the
  // eight grid points follow them, 2 + 8 = 10, and the centres keep their places at the front.
  EXPECT_EQ(AddGridOrigins(t, 2), 2);
  Options.ShiftOriginWithInversion = true;
  EXPECT_EQ(AddGridOrigins(t, 2), 10);
  EXPECT_EQ(t[1], (Vec3{0.1, 0.1, 0.1}));
  EXPECT_EQ(t[10], (Vec3{.25, .25, .25}));
  t[3] = {0.3, 0.3, 0.3};
  // Three centres and eight grid points would need 11 entries, but the count stops at 10. Grid
  // points 1 to 6 go to entries 4 to 9, the seventh goes to entry 10 and the eighth replaces it
  // there.
  EXPECT_EQ(AddGridOrigins(t, 3), 10);  // later grid points overwrite the tenth
  EXPECT_EQ(t[9], (Vec3{.25, 0, .25}));
  EXPECT_EQ(t[10], (Vec3{.25, .25, .25}));
  Options.SubgOriginDivisor = 0;
  t = {};
  // Divisor 0 reduces the grid to the plain origin, so an empty table still yields one trial.
  EXPECT_EQ(AddGridOrigins(t, 0), 1);
  EXPECT_EQ(t[1], (Vec3{0, 0, 0}));
}

TEST_F(SymmetryCommands, SearchFindsTheGroupOfShiftedExpansions) {
  const struct {
    const char* name;
    const char* symbol;
    double a, c;
    std::vector<std::pair<std::string, Vec3>> atoms;
  } cases[] = {{"rutile", "P42/mnm", 4.594, 2.959, {{"Ti1", {0, 0, 0}}, {"O1", {0.3053, 0.3053, 0}}}},
               {"rocksalt", "Fm-3m", 5.6402, 5.6402, {{"Na1", {0, 0, 0}}, {"Cl1", {0.5, 0.5, 0.5}}}}};
  for (const auto& c : cases) {
    const std::vector<std::string>& ref = Reference().at(std::string("search ") + c.name);
    // The three words are read as group number, multiplicity and atoms in the P1 cell, in that
    // order. The size is checked first because the code below indexes them directly.
    ASSERT_EQ(ref.size(), 3u);
    Group(c.symbol, c.a, c.c, c.atoms);
    ASSERT_TRUE(ExpandToP1());
    ASSERT_EQ(vzdp[0].AtomCount, std::stoi(ref[2])) << c.name;
    // The shift moves the atoms off the special positions of the standard origin, so the search
    // has to find an origin as well as a group. The neighbours were generated for the old
    // coordinates and are generated again before the search.
    ShiftAtoms(vzdp[0], {0.1, 0.2, 0.3});
    ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
    RecordingView view;
    const SpaceGroupSearchResult best = SearchSpaceGroups(view, vzdp[0], true);
    EXPECT_EQ(best.Multiplicity, std::stoi(ref[1])) << c.name;
    {
      // The found group is loaded into a slot of its own and compared by number, which does not
      // depend on how the symbol is spelled. The block ends the slot's life before the group of
      // slot 0 is changed.
      VzdSlot slot;
      slot.Record().SpaceGroup = best.GroupFile;
      ASSERT_EQ(LoadSymmetry(slot.Record()), 0) << best.GroupFile;
      EXPECT_EQ(slot.Record().GroupNumber, std::stoi(ref[0])) << c.name;
    }
    EXPECT_EQ(view.lines.front(), "Xelim: 0.0001000");
    EXPECT_EQ(view.lines[view.lines.size() - 2], std::string(40, '-'));
    EXPECT_EQ(view.lines.back(), best.Line);
    ChangeSpaceGroup(best.Text);
    // Applying the found text must undo the expansion: the 6 atoms of the rutile cell (2 Ti, 4 O)
    // and the 8 of rock salt each fold back to the two atoms the case started with.
    EXPECT_EQ(vzdp[0].AtomCount, 2) << c.name << ": " << best.Text;
  }
}

TEST_F(SymmetryCommands, SearchPrefersTheShiftWithFewerComponents) {
  // Unshifted rock salt fits Fm-3m at the origin and with Cl at the origin.
  Group("Fm-3m", 5.6402, 5.6402, {{"Na1", {0, 0, 0}}, {"Cl1", {0.5, 0.5, 0.5}}});
  RecordingView view;
  const SpaceGroupSearchResult best = SearchSpaceGroups(view, vzdp[0], false);
  // The last argument switches the listing: false records no lines, while the test above passes
  // true and reads the trial lines and the best line from the view.
  EXPECT_TRUE(view.lines.empty());
  EXPECT_EQ(best.Text, "Fm-3m   0.0000000 0.0000000 0.0000000");
  PrompterScope scope(prompter);
  // The result's text, a symbol followed by three shifts, is itself a valid answer to the
  // command's prompt, so it is fed back unchanged.
  prompter.inputs = {{true, best.Text}};
  RecordingView command;
  SearchSpaceGroupCommand(command);  // slot 0 is now P1: the larger group is proposed
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Space Group name without spaces!\r\ne.g.: R-3cR 0.25 0.25 0.25\r\n"
                                    "SpaceGroup  OriginShift_X  Y  Z");
  EXPECT_EQ(vzdp[0].AtomCount, 2);
  // Fm-3m has 48 point operations, and the face centring multiplies them by 4 lattice points: 48 *
  // 4 = 192.
  EXPECT_EQ(vzdp[0].SymOpCount, 192);
}

TEST_F(SymmetryCommands, SiteSymmetryAgainstCctbx) {
  EXPECT_TRUE(IsSymmorphicPSymbol("P m m m"));
  EXPECT_TRUE(IsSymmorphicPSymbol("P -4 3 m"));
  // The 42 axis and the n glide carry translations, which rules this symbol out. F m -3 m below
  // has neither in its symbol but fails too, because the function also asks for a P lattice.
  EXPECT_FALSE(IsSymmorphicPSymbol("P 42/m n m"));
  EXPECT_FALSE(IsSymmorphicPSymbol("P n m a"));
  EXPECT_FALSE(IsSymmorphicPSymbol("F m -3 m"));
  // The expected line is built from the reference with the listing's own format; the third word is
  // printed before the second. The ASSERT in the lambda leaves the lambda, not the whole test.
  auto expect = [](const std::string& line, const std::string& label) {
    const std::vector<std::string>& ref = Reference().at("site " + label);
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_EQ(line, FormatText("%s: (%3d/%3d)  %-7s", PadTo(label, 4), std::stoi(ref[2]), std::stoi(ref[1]), ref[0]));
  };
  Group("Fm-3m", 5.463, 5.463, {{"Ca1", {0, 0, 0}}, {"F1", {0.25, 0.25, 0.25}}});
  RecordingView view;
  ListSiteSymmetry(view, 1, 2);
  ASSERT_EQ(view.lines.size(), 2u);
  expect(view.lines[0], "Ca1");
  expect(view.lines[1], "F1");
  // Listing the sites must leave slot 0 and the origin divisor as they were, since later commands
  // go on working with both.
  EXPECT_EQ(vzdp[0].SymOpCount, 192);  // the structure is back
  EXPECT_EQ(Options.SubgOriginDivisor, 4);
  tvzd& v = Structure("P-1", 4, 5, 6, 80, 85, 95);
  // These coordinates lie on no inversion centre of P-1, so this covers an atom on a general
  // position.
  Atom(v, "O1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  RecordingView general;
  ListSiteSymmetry(general, 1, 1);
  ASSERT_EQ(general.lines.size(), 1u);
  expect(general.lines[0], "O1");
}

TEST_F(SymmetryCommands, SubgroupsAgainstCctbx) {
  for (const char* group : {"Pmmm", "P4mmm"}) {
    VzdSlot slot;
    PrompterScope scope(prompter);
    prompter.inputs = {{true, group}};
    ASSERT_TRUE(AskGroupStructure(slot.Index(), "List subgroups"));
    RecordingView view;
    ListSubgroups(view, slot.Record());
    Lines unshifted;
    int total = 0;
    for (size_t i = 0; i < view.lines.size(); ++i) {
      const std::string& l = view.lines[i];
      const size_t open = l.find("[ ");
      // The heading also contains "[ ", as in "47:Pmmm [ Pmmm ] M=8 i - subgroups:", so the first
      // three lines are skipped by index and do not count as subgroups.
      if (open == std::string::npos || i < 3) continue;
      ++total;
      std::istringstream in(l.substr(open + 2));
      std::string stem, x, y, z;
      in >> stem >> x >> y >> z;
      // The shift is compared as text because a zero component is printed as a bare "0", as in "[
      // F222 0 0 0 ]".
      if (x == "0" && y == "0" && z == "0") unshifted.push_back(stem);
      // The map line: for each operator of the subgroup, the equal one of the group.
      ASSERT_LT(i + 1, view.lines.size());
      std::istringstream map(view.lines[i + 1]);
      int k = 0, count = 0;
      while (map >> k) {
        ++count;
        EXPECT_GE(k, 1);
        EXPECT_LE(k, slot.Record().SymOpCount);
      }
      // The listed subgroups have index 2, so each map line holds half of the group's operators: 4
      // numbers for the 8 of Pmmm. Reading stops at the first word that is no number.
      EXPECT_EQ(count * 2, slot.Record().SymOpCount) << l;
    }
    const std::vector<std::string>& ref = Reference().at(std::string("subgroups ") + group);
    EXPECT_EQ(unshifted, ref) << group;
    EXPECT_EQ(view.status, FormatText("Found space groups: Total=%d   Without origin shift=%d", total,
                                      static_cast<int>(unshifted.size())));
  }
}

TEST_F(SymmetryCommands, SubgroupShiftsAndTheirOrder) {
  const std::vector<Vec3> shifts = SubgroupShifts(4);
  ASSERT_EQ(shifts.size(), 8u);
  // The order is the reverse of the trial origin table: the full quarter shift comes first and the
  // zero shift last. This is what puts shifted lines ahead of unshifted ones in the listing.
  EXPECT_EQ(shifts.front(), (Vec3{.25, .25, .25}));
  EXPECT_EQ(shifts[1], (Vec3{.25, .25, 0}));
  EXPECT_EQ(shifts.back(), (Vec3{0, 0, 0}));
  EXPECT_EQ(SubgroupShifts(0), std::vector<Vec3>{Vec3{}});
  // Divisor 0: only unshifted trials, so Total equals "Without origin shift".
  Options.SubgOriginDivisor = 0;
  VzdSlot slot;
  PrompterScope scope(prompter);
  // The second answer, "Qxyz", stays queued until the second AskGroupStructure call further down.
  prompter.inputs = {{true, "Pmmm"}, {true, "Qxyz"}};
  ASSERT_TRUE(AskGroupStructure(slot.Index(), "List subgroups"));
  RecordingView view;
  ListSubgroups(view, slot.Record());
  // The point group mmm is generated by three independent operations of order 2, which gives 2 * 2
  // * 2 - 1 = 7 subgroups of index 2: P222, three P2/m and three Pmm2 settings.
  EXPECT_EQ(view.status, "Found space groups: Total=7   Without origin shift=7");
  EXPECT_EQ(view.lines[1], "47:Pmmm [ Pmmm ] M=8 i - subgroups:");
  // An unknown symbol lists nothing.
  EXPECT_FALSE(AskGroupStructure(slot.Index(), "List subgroups"));
  // A subgroup fitting unshifted and with (1/4, 1/4, 1/4): the shifted line comes first.
  Options.SubgOriginDivisor = 4;
  VzdSlot larger, smaller;
  larger.Record().SpaceGroup = "Fmmm";
  smaller.Record().SpaceGroup = "F222";
  ASSERT_EQ(LoadSymmetry(larger.Record()), 0);
  ASSERT_EQ(LoadSymmetry(smaller.Record()), 0);
  std::vector<int> map;
  EXPECT_TRUE(IsSubgroupWithShift(larger.Record(), smaller.Record(), {0, 0, 0}, map));
  // Moving the origin by a quarter along each axis turns (-x, -y, z) into (-x + 1/2, -y + 1/2, z).
  // The added (1/2, 1/2, 0) is an F centring vector, so the operator is still in Fmmm.
  EXPECT_TRUE(IsSubgroupWithShift(larger.Record(), smaller.Record(), {.25, .25, .25}, map));
  RecordingView both;
  ListSubgroups(both, larger.Record());
  int first = -1, second = -1;
  for (size_t i = 0; i < both.lines.size(); ++i) {
    // The test on first keeps the earliest shifted line, while second keeps the last unshifted
    // one. Both start at -1, so a missing line fails the checks below.
    if (both.lines[i].find("[ F222 0.25 0.25 0.25 ]") != std::string::npos && first < 0) first = static_cast<int>(i);
    if (both.lines[i].find("[ F222 0 0 0 ]") != std::string::npos) second = static_cast<int>(i);
  }
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
}

TEST_F(SymmetryCommands, LowerSymmetrySplitsOrbits) {
  // Pmmm with O1 on a general position (8 positions) and Ti on 1a.
  tvzd& v = Group("Pmmm", 4, 6, {{"Ti12", {0, 0, 0}}, {"O1", {0.1, 0.2, 0.3}}}, 5);
  (void)v;
  VzdSlot slot;
  RecordingView view;
  // The result goes to the given slot, and slot 0 stays the source. The view receives the group
  // line, the cosets and then one line for each atom.
  ASSERT_TRUE(LowerSymmetry(view, "P222", {0, 0, 0}, slot.Record()));
  ASSERT_EQ(view.lines.size(), 4u);
  EXPECT_EQ(view.lines[0], "Pmmm => P222");
  EXPECT_EQ(view.lines[1].substr(0, 3), "1:[");
  EXPECT_NE(view.lines[1].find("] 2:["), std::string::npos);
  EXPECT_EQ(view.lines[1].find(",]"), std::string::npos);
  EXPECT_EQ(view.lines[3].substr(0, 5), "O1   ");
  // P222 has 4 operators, so the 8 general positions of O1 split into two orbits of 4. Ti sits on
  // a single position and stays one atom, which leaves three atoms in the result.
  EXPECT_EQ(view.lines[3].substr(view.lines[3].size() - 4), ",4,4");
  const tvzd& t = slot.Record();
  Lines labels;
  for (int i = 1; i <= t.AtomCount; ++i) labels.push_back(t.Label[i].str());
  EXPECT_EQ(labels, (Lines{"Ti11", "O11", "O12"}));  // Ti12 keeps its first three characters
  // Failures leave slot 0 alone with their messages.
  ClearMessages();
  EXPECT_FALSE(LowerSymmetry(view, "Qxyz", {0, 0, 0}, slot.Record()));
  // P4mmm has fourfold axes that Pmmm lacks, so the group loads but is refused as a subgroup. This
  // message names the shift as well, unlike the one for an unknown symbol.
  EXPECT_FALSE(LowerSymmetry(view, "P4mmm", {0.1, 0, 0}, slot.Record()));
  const std::vector<std::string> messages = PendingMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Qxyz not found"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Space group: P4mmm, Origin shift:0.10 0.00 0.00 is not a subgroup"),
            messages.end());
  EXPECT_EQ(vzdp[0].AtomCount, 2);
  // Through the prompt: the structure on screen is replaced.
  PrompterScope scope(prompter);
  prompter.inputs = {{true, "P222 0 0 0"}};
  RecordingView prompt;
  LowerSymmetryPrompt(prompt);
  EXPECT_EQ(Labels(), (Lines{"Ti11", "O11", "O12"}));
  EXPECT_EQ(DelBlanks(vzdp[0].SpaceGroup.str()), "P222");
}

TEST_F(SymmetryCommands, ComposeOperatorsAndCosetText) {
  // P-1 of Pmmm's subgroups: the coset of the identity is 1:[1,5].
  Group("Pmmm", 4, 6, {{"O1", {0.1, 0.2, 0.3}}}, 5);
  EXPECT_EQ(ComposeOperators(vzdp[0], 1, 1), 1);
  EXPECT_EQ(ComposeOperators(vzdp[0], 2, 3), 4);  // 2z then 2x is 2y
  // Operator 5 is the inversion here, so applying it twice gives the identity.
  EXPECT_EQ(ComposeOperators(vzdp[0], 5, 5), 1);
  const Op34 op = Matrix4ToOperator(OperatorToMatrix4({{{1, 0, 0, 1.5}, {0, 1, 0, -0.5}, {0, 0, 1, 0.49}}}));
  // Whole cells are added or removed: 1.5 - 1 = 0.5, -0.5 + 1 = 0.5, and 0.49 is already in range.
  EXPECT_DOUBLE_EQ(op[0][3], 0.5);  // into [-0.49, 0.51)
  EXPECT_DOUBLE_EQ(op[1][3], 0.5);
  EXPECT_DOUBLE_EQ(op[2][3], 0.49);
  VzdSlot slot;
  RecordingView view;
  ASSERT_TRUE(LowerSymmetry(view, "P-1", {0, 0, 0}, slot.Record()));
  // Eight operators over the two of P-1 make four cosets, each an operator with its product with
  // the inversion: 2 pairs with 6, 3 with 7 and 4 with 8.
  EXPECT_EQ(view.lines[1], "1:[1,5] 2:[2,6] 3:[3,7] 4:[4,8] ");
}

TEST_F(SymmetryCommands, AxisPermutations) {
  // Permutation 4 exchanges a and b in two ways: the first two symbol positions swap, and a glide
  // letter a becomes b. So 21/n 21/m 21/a becomes 21/m 21/n 21/b.
  EXPECT_EQ(PermutedGroupSymbol("P 21/n 21/m 21/a", AxisPermutation(4)), "P21/m21/n21/b");
  // Permutation 3 exchanges b and c. The A centring lies on the bc face and keeps its letter,
  // while C, on the ab face, becomes B.
  EXPECT_EQ(PermutedGroupSymbol("A 2 2 2", AxisPermutation(3)), "A222");
  EXPECT_EQ(PermutedGroupSymbol("C 2 2 2", AxisPermutation(3)), "B222");
  EXPECT_EQ(PermutedGroupSymbol("P 1 21/c 1", AxisPermutation(4)), "P21/c11");
  // A monoclinic cell: "a <-> b" keeps gamma and takes beta from alpha.
  tvzd& v = Structure("P21/c", 5, 6, 7, 90, 100, 90);
  Atom(v, "O1", {0.1, 0.2, 0.3});
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  ASSERT_EQ(v.CrystalSystem, 'M');
  PrompterScope scope(prompter);
  prompter.inputs = {{true, "P21/c11"}};
  RecordingView view;
  ShiftAxes(view, 4);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "New space group");
  EXPECT_EQ(vzdp[0].CellLen, (Vec3{6, 5, 7}));
  // The angle of 100 was beta, opposite the old b axis; that axis is now a, so the angle moves to
  // alpha. The atom's x likewise takes the old y, 0.2.
  EXPECT_EQ(vzdp[0].CellAng, (Vec3{100, 90, 90}));
  EXPECT_NEAR(vzdp[0].Xyz[1][0], 0.2, 1e-9);
  // Tetragonal: refused with the message.
  Group("P4mmm", 4, 6, {{"O1", {0, 0, 0}}});
  ClearMessages();
  ShiftAxes(view, 4);
  // The count is still 1 from the monoclinic case: the refusal comes before the prompt for a new
  // symbol.
  EXPECT_EQ(prompter.calls.size(), 1u);
  ASSERT_FALSE(PendingMessages().empty());
  EXPECT_EQ(PendingMessages().front(), "Not allowed for " + vzdp[0].CrystalSystemText.str());
}

TEST_F(SymmetryCommands, OperatorOriginAndCellMatrix) {
  tvzd& v = Group("P-1", 4, 4, {{"Na1", {0, 0, 0}}});
  ASSERT_EQ(v.SymOpCount, 2);
  // Half a cell along a leads from one inversion centre of P-1 to the next, so the translation of
  // -x changes by a whole cell and stays 0.
  ShiftOperatorOrigin(v, {0.5, 0, 0});
  EXPECT_EQ(v.SymOp[2][0][3], 0);  // -x: 0 - (-0.5) - 0.5
  EXPECT_EQ(v.SymOp[1][0][3], 0);  // the identity stays the identity
  // The factors are per axis and multiply to 4, while the determinant of this matrix is 2. They
  // are not the volume ratio: the cell below grows from 64 to 128.
  EXPECT_EQ(CellMatrixFactors({{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}), (std::array<int, 3>{2, 2, 1}));
  // A P1 cube of one atom: the doubled cell has two atoms and Z unknown.
  tvzd& c = Group("P1", 4, 4, {{"Na1", {0, 0, 0}}});
  c.FormulaUnits = -4;
  RecordingView view;
  ApplyCellMatrix(view, {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}});
  EXPECT_EQ(vzdp[0].AtomCount, 2);
  EXPECT_EQ(vzdp[0].FormulaUnits, -1);
  EXPECT_NEAR(vzdp[0].Volume, 128, 1e-6);
  // A C-centred P1 cell: the half matrix gives the primitive cell with half Z.
  tvzd& h = Group("P1", 4, 3, {{"Na1", {0, 0, 0}}, {"Na2", {0.5, 0.5, 0}}});
  h.FormulaUnits = -4;
  // The determinant is 0.25 + 0.25 = 0.5, so the volume goes from 4 * 4 * 3 = 48 to 24. Na2 at
  // (1/2, 1/2, 0) is a lattice point of the new cell and falls together with Na1.
  ApplyCellMatrix(view, {{{0.5, 0.5, 0}, {-0.5, 0.5, 0}, {0, 0, 1}}});
  EXPECT_EQ(vzdp[0].AtomCount, 1);
  EXPECT_EQ(vzdp[0].FormulaUnits, -2);
  EXPECT_NEAR(vzdp[0].Volume, 24, 1e-6);
  // A singular matrix changes nothing.
  ApplyCellMatrix(view, {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}});
  EXPECT_NEAR(vzdp[0].Volume, 24, 1e-6);
}

TEST_F(SymmetryCommands, ShiftOriginPrompt) {
  Group("P1", 4, 4, {{"Na1", {0.1, 0.2, 0.3}}, {"Cl1", {0.5, 0.5, 0.5}}});
  PrompterScope scope(prompter);
  // The prompt takes either three numbers, which are added to the coordinates, or an atom label,
  // which moves that atom to the origin.
  prompter.inputs = {{true, "0.25 0 0"}, {true, "Cl1"}, {true, "0 0 0"}, {false, "1 1 1"}};
  RecordingView view;
  ShiftOriginPrompt(view);
  EXPECT_NEAR(vzdp[0].Xyz[1][0], 0.35, 1e-12);
  EXPECT_EQ(view.status, " 0.25000 0.00000 0.00000");
  ShiftOriginPrompt(view);
  EXPECT_NEAR(vzdp[0].Xyz[2][0], 0, 1e-12);
  // The first shift had put Cl1 at x = 0.75, so its move to the origin subtracts 0.75. Na1 goes
  // from 0.35 to -0.4, which is brought back into the cell as 0.6.
  EXPECT_NEAR(vzdp[0].Xyz[1][0], 0.6, 1e-12);
  EXPECT_EQ(view.status, "Cl1: -0.75000 -0.50000 -0.50000");
  const int changes = view.changes;
  ShiftOriginPrompt(view);  // 0 0 0: only the P1 expansion
  ShiftOriginPrompt(view);  // cancelled
  EXPECT_EQ(view.changes, changes + 2);
  EXPECT_NEAR(vzdp[0].Xyz[1][0], 0.6, 1e-12);
}

TEST_F(SymmetryCommands, ReduceCellOfADoubledCube) {
  Group("P1", 4, 4, {{"Na1", {0, 0, 0}}, {"Cl1", {0.5, 0.5, 0.5}}});
  {
    VzdSlot work;
    // The supercell is built in a work slot because slot 0 is the source, and is then copied over
    // it. Its neighbours are generated afterwards, for the four atoms (2 * 2) of the doubled cell.
    MakeSupercell({2, 1, 1}, vzdp[0], vzdgen(), work.Record(), true, true);
    CopyVzd(vzdp[0], work.Record());
  }
  ASSERT_TRUE(GenerateNeighbours(vzdp[0], vzdgen()));
  ASSERT_EQ(vzdp[0].AtomCount, 4);
  bool shown = false;
  CellVectorTable.ShowCellMatDialog = [&shown] { shown = true; };
  RecordingView view;
  ReduceCell(view, 1);
  const CellVectorTableType& t = CellVectorTable;
  EXPECT_EQ(view.lines[0], "Xelim: 0.0001000");
  EXPECT_EQ(view.lines[1].substr(0, 20), "All vectors Na1 -Na1");
  // The original cell: a/2 of the doubled cell with b and c, cubic, volume ratio 1/2.
  bool original = false;
  for (const auto& row : t.CellList) {
    // The first three columns of a row are indices into CellVectorCoef, whose vectors are given in
    // units of the doubled cell's axes.
    const Vec3 &v1 = t.CellVectorCoef[std::stoi(row[0])], &v2 = t.CellVectorCoef[std::stoi(row[1])],
               &v3 = t.CellVectorCoef[std::stoi(row[2])];
    // The wanted cell is cubic with volume 4 * 4 * 4 = 64, half of the doubled 128. The sign of
    // the ratio is dropped because it depends on the order and direction of the three vectors.
    if (row[8] == "C" && row[4] == "   64.00" && std::fabs(std::fabs(std::stod(row[3])) - 0.5) < 1e-9) {
      const double lengths[3] = {std::fabs(v1[0]) + std::fabs(v1[1]) + std::fabs(v1[2]),
                                 std::fabs(v2[0]) + std::fabs(v2[1]) + std::fabs(v2[2]),
                                 std::fabs(v3[0]) + std::fabs(v3[1]) + std::fabs(v3[2])};
      // Half of the doubled a axis plus whole b and c gives 0.5 + 1 + 1 = 2.5 when the three
      // vectors lie along the axes. Halves are exact in binary, so the comparison needs no
      // tolerance.
      original = original || (lengths[0] + lengths[1] + lengths[2] == 2.5);
    }
  }
  EXPECT_TRUE(original);
  EXPECT_TRUE(shown);
  EXPECT_EQ(t.CellListTotal, static_cast<int>(t.CellList.size()));
  // The crystal repeats after half the doubled a axis, so each vector from one Na to another maps
  // the whole structure onto itself and must be marked as a translation.
  for (int n = 1; n <= t.CellVectorCount; ++n) EXPECT_TRUE(t.CellVectorTranslation[n]);
}

}  // namespace
