// Propagation-vector groups: equivalence rules, little groups and stars of
// k-vectors in cubic, hexagonal, tetragonal and rhombohedral groups against
// hand-derived results, the space group of G(k) and the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/groups/zorl_propagation_vectors.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;

// Runs small k-vectors with known symmetry through the propagation-vector routines and compares
// the results with hand-derived values. Most tests build a space group from its symbol, pass it
// with k to Group_Of_K, and then inspect the resulting GROUP_K_TYPE or hand it on to
// SpaceGroup_Of_K, Is_Equivalent_Under_Gk or the report writer. Components are in
// reciprocal-lattice units and indexed from 1, and the lattice letter decides which integer
// differences count as lattice vectors. Symmetry errors are module state, so the fixture resets
// that module before each test.
RealVec3 vec(float a, float b, float c) {
  RealVec3 v{};
  v(1) = a;
  v(2) = b;
  v(3) = c;
  return v;
}

// Set_SpaceGroup reports failure through Symmetry_Error, so the check sits here and names the
// symbol. It is an EXPECT because a function that returns a value cannot use ASSERT; after a
// failure the caller still goes on with g.
SPACE_GROUP_TYPE group(const char* symbol) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(Symmetry_Error) << symbol << ": " << Symmetry_Error_Message;
  return g;
}

class PropagationVectors : public ::testing::Test {
 protected:
  void SetUp() override { reset_symmetry_module(); }
};

TEST_F(PropagationVectors, KAndMinusKByLatticeLetter) {
  struct Case {
    RealVec3 k;
    const char* lattice;
    bool equivalent;
  };
  // k and -k are equivalent when 2k is a reciprocal-lattice vector of the centred lattice. For C,
  // (1/2,0,0) gives 2k = (1,0,0) with h+k odd, so false, while (1/2,1/2,0) gives (1,1,0), so true.
  // (1/2,1/2,1/2) gives (1,1,1): all odd suits F, but the odd sum fails I. For R, (0,0,3/2) gives
  // (0,0,3), which meets the rule of threes. The letter may be in either case, and an unknown one
  // such as Z is false even for k = 0.
  const Case cases[] = {
      {vec(0, 0, 0), "P", true},          {vec(0.5f, 0, 0), "P", true},
      {vec(0.5f, 0, 0), "C", false},      {vec(0.5f, 0.5f, 0), "C", true},
      {vec(0.5f, 0, 0), "c", false},      {vec(0, 0.5f, 0.5f), "A", true},
      {vec(0, 0.5f, 0), "A", false},      {vec(0.5f, 0, 0.5f), "B", true},
      {vec(0.5f, 0, 0), "B", false},      {vec(0.5f, 0.5f, 0.5f), "I", false},
      {vec(1, 0, 0), "I", true},          {vec(1, 0, 0), "F", true},
      {vec(0.5f, 0.5f, 0.5f), "F", true}, {vec(0.5f, 0, 0), "F", false}, {vec(1.0f / 3, 1.0f / 3, 1.0f / 3), "R", false},
      {vec(0, 0, 1.5f), "R", true},       {vec(0, 0, 1.5f), "r", true},
      {vec(0.5f, 0, 0), "R", false},      {vec(0, 0, 0), "Z", false},
      {vec(0.3f, 0, 0), "P", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Is_K_Equiv_Minus_K(c.k, c.lattice), c.equivalent)
        << c.lattice << " (" << c.k(1) << "," << c.k(2) << "," << c.k(3) << ")";
  EXPECT_TRUE(Is_K_Equivalent(vec(0.5f, 0, 0), vec(-0.5f, 1, 0), "P"));
  EXPECT_TRUE(Is_K_Equivalent(vec(0.5f, 0, 0), vec(-0.5f, 1, 0), "I"));
  EXPECT_FALSE(Is_K_Equivalent(vec(0.5f, 0, 0), vec(-0.5f, 0, 0), "I"));
  EXPECT_TRUE(Is_K_Equivalent(vec(1, 0, 0), vec(0, 1, 0), "I"));
  EXPECT_FALSE(Is_K_Equivalent(vec(1, 0, 0), vec(0, 1, 0), "F"));
}

// One hand-worked star. gk_order is the order of G(k) without the extension by -k, and the arms
// may be listed in any order.
struct StarCase {
  const char* symbol;
  RealVec3 k;
  int32_t gk_order;
  bool minus_k_equivalent;
  bool minus_k_in_star;
  std::vector<RealVec3> arms;  // hand-derived, up to lattice vectors
};

// Checks the star against the hand-derived arms and the coset decomposition
// for consistency: each column holds Num_Gk operators sending k onto its
// arm, the representative first, and every examined operator appears once.
void check_star(const StarCase& c) {
  SCOPED_TRACE(std::string(c.symbol) + " k=(" + std::to_string(c.k(1)) + "," + std::to_string(c.k(2)) + "," +
               std::to_string(c.k(3)) + ")");
  const SPACE_GROUP_TYPE g = group(c.symbol);
  GROUP_K_TYPE gk;
  Group_Of_K(c.k, g, gk);
  const std::string& letter = g.Lattice_Letter;
  EXPECT_EQ(gk.Num_Gk, c.gk_order);
  EXPECT_EQ(gk.Minus_K_Equivalent, c.minus_k_equivalent);
  EXPECT_EQ(gk.Minus_K_In_Star, c.minus_k_in_star);
  // The assertion leaves only this helper, so the remaining cases of the caller's loop still run.
  ASSERT_EQ(gk.Num_Arms, static_cast<int32_t>(c.arms.size()));
  for (const RealVec3& expected : c.arms) {
    int matches = 0;
    for (int32_t s = 1; s <= gk.Num_Arms; ++s)
      matches += Is_K_Equivalent(vec(gk.Star_Arms(1, s), gk.Star_Arms(2, s), gk.Star_Arms(3, s)), expected, letter);
    // Exactly one match rules out both a missing arm and two computed arms that differ by a
    // lattice vector.
    EXPECT_EQ(matches, 1) << "arm (" << expected(1) << "," << expected(2) << "," << expected(3) << ")";
  }
  // Centre code 1 examines the reduced operators alone; any other code examines twice as many, the
  // second half being products with the inversion. Arms times the order of G(k) must give that
  // total: for P m -3 m with k = (1/2,0,0), 3 * 16 = 48.
  const int32_t examined = g.Centre_Code == 1 ? g.Num_Reduced_Ops : 2 * g.Num_Reduced_Ops;
  EXPECT_EQ(gk.Num_Arms * gk.Num_Gk, examined);
  // A multiset keeps repeats, so comparing its size with that of a plain set further down exposes
  // an operator filed in two cosets.
  std::multiset<int32_t> seen;
  for (int32_t s = 1; s <= gk.Num_Arms; ++s) {
    const int32_t representative = gk.Cosets(1, s);
    // Op_Numbers is filled from both ends: G(k) from 1 upwards, the representatives from 192
    // downwards, so arm 1 is at 192 and arm 2 at 191.
    EXPECT_EQ(gk.Op_Numbers(193 - s), representative);
    const RealVec3 image = Int_Matrix_Times_Real3(c.k, g.Ops(representative).Rotation);
    // Compared exactly, not up to a lattice vector: an arm is stored as the plain image of k,
    // without reduction to a cell.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(gk.Star_Arms(i, s), image(i)) << "arm " << s << " is k R of its representative";
    int32_t n = 0;
    // A column ends at its first zero or, when G(k) has all 48 operators, at row 48; the row limit
    // keeps the index within the column in that case.
    for (int32_t row = 1; row <= 48 && gk.Cosets(row, s) != 0; ++row, ++n) {
      const int32_t j = gk.Cosets(row, s);
      seen.insert(j);
      EXPECT_TRUE(Is_K_Equivalent(Int_Matrix_Times_Real3(c.k, g.Ops(j).Rotation),
                                  vec(gk.Star_Arms(1, s), gk.Star_Arms(2, s), gk.Star_Arms(3, s)), letter));
      if (row > 1) {
        EXPECT_GT(j, gk.Cosets(row - 1, s)) << "increasing after the representative";
      }
    }
    EXPECT_EQ(n, gk.Num_Gk) << "column " << s;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(examined));
  EXPECT_EQ(std::set<int32_t>(seen.begin(), seen.end()).size(), seen.size());
  // The first coset is G(k) itself, so column 1 must repeat the front of Op_Numbers.
  for (int32_t i = 1; i <= gk.Num_Gk; ++i) EXPECT_EQ(gk.Op_Numbers(i), gk.Cosets(i, 1));
}

TEST_F(PropagationVectors, StarsAndLittleGroupsOfCubicGroups) {
  const float h = 0.5f;
  const StarCase cases[] = {
      {"P m -3 m", vec(0, 0, 0), 48, true, true, {vec(0, 0, 0)}},
      {"P m -3 m", vec(h, h, h), 48, true, true, {vec(h, h, h)}},
      {"P m -3 m", vec(h, 0, 0), 16, true, true, {vec(h, 0, 0), vec(0, h, 0), vec(0, 0, h)}},
      {"P m -3 m", vec(h, h, 0), 16, true, true, {vec(h, h, 0), vec(h, 0, h), vec(0, h, h)}},
      {"P m -3 m", vec(0.2f, 0, 0), 8, false, true,
       {vec(0.2f, 0, 0), vec(-0.2f, 0, 0), vec(0, 0.2f, 0), vec(0, -0.2f, 0), vec(0, 0, 0.2f), vec(0, 0, -0.2f)}},
      {"P m -3 m", vec(0.1f, 0.1f, 0.1f), 6, false, true,
       {vec(0.1f, 0.1f, 0.1f), vec(-0.1f, 0.1f, 0.1f), vec(0.1f, -0.1f, 0.1f), vec(0.1f, 0.1f, -0.1f),
        vec(-0.1f, -0.1f, 0.1f), vec(-0.1f, 0.1f, -0.1f), vec(0.1f, -0.1f, -0.1f), vec(-0.1f, -0.1f, -0.1f)}},
      {"F m -3 m", vec(1, 0, 0), 16, true, true, {vec(1, 0, 0), vec(0, 1, 0), vec(0, 0, 1)}},
      {"I m -3 m", vec(1, 0, 0), 48, true, true, {vec(1, 0, 0)}},
  };
  for (const StarCase& c : cases) check_star(c);
  // A general vector: 48 arms, G(k) the identity alone.
  GROUP_K_TYPE gk;
  Group_Of_K(vec(0.1f, 0.2f, 0.3f), group("P m -3 m"), gk);
  EXPECT_EQ(gk.Num_Gk, 1);
  EXPECT_EQ(gk.Num_Arms, 48);
}

TEST_F(PropagationVectors, StarsAndLittleGroupsOfHexagonalTetragonalAndRhombohedralGroups) {
  const float t = 1.0f / 3, h = 0.5f;
  // At (1/3,1/3,0) the 24 operators split into 2 arms of 12: -k differs from k by (2/3,2/3,0),
  // which is no lattice vector, yet an operator reaches it, so it is a separate arm of the star.
  const StarCase cases[] = {
      {"P 6/m m m", vec(t, t, 0), 12, false, true, {vec(t, t, 0), vec(-t, -t, 0)}},
      {"P 6/m m m", vec(h, 0, 0), 8, true, true, {vec(h, 0, 0), vec(0, h, 0), vec(h, h, 0)}},
      {"P 6/m m m", vec(0, 0, h), 24, true, true, {vec(0, 0, h)}},
      {"P 4/m m m", vec(h, h, 0), 16, true, true, {vec(h, h, 0)}},
      {"P 4/m m m", vec(h, 0, 0), 8, true, true, {vec(h, 0, 0), vec(0, h, 0)}},
      {"P 4/m m m", vec(0, 0, 0.3f), 8, false, true, {vec(0, 0, 0.3f), vec(0, 0, -0.3f)}},
      {"I 4/m m m", vec(0, 0, 1), 16, true, true, {vec(0, 0, 1)}},
      // Acentric, no operator reverses k: -k lies outside the star.
      {"P 4", vec(0.1f, 0.2f, 0.3f), 1, false, false,
       {vec(0.1f, 0.2f, 0.3f), vec(-0.2f, 0.1f, 0.3f), vec(-0.1f, -0.2f, 0.3f), vec(0.2f, -0.1f, 0.3f)}},
      {"R -3 m", vec(0, 0, 1.5f), 12, true, true, {vec(0, 0, 1.5f)}},
  };
  for (const StarCase& c : cases) check_star(c);
}

TEST_F(PropagationVectors, ExtensionAppendsTheCosetOfMinusKAndGroupsOfKAreBuilt) {
  const SPACE_GROUP_TYPE p2m = group("P 1 2/m 1");
  const RealVec3 k = vec(0.3f, 0, 0.1f);
  // The two results differ only in the request for the extension. Num_Gk stays 2 in both, since it
  // counts G(k) alone; the coset of -k follows it in Op_Numbers, and a zero ends the list.
  GROUP_K_TYPE plain, extended;
  Group_Of_K(k, p2m, plain);
  Group_Of_K(k, p2m, extended, true);
  ASSERT_EQ(plain.Num_Gk, 2);
  EXPECT_EQ(extended.Num_Gk, 2);
  EXPECT_EQ(plain.Op_Numbers(3), 0);
  // Operators 2 (two-fold) and 3 (inversion) send k onto -k.
  EXPECT_EQ(extended.Op_Numbers(3), 2);
  EXPECT_EQ(extended.Op_Numbers(4), 3);
  EXPECT_EQ(extended.Op_Numbers(5), 0);

  // G(k) = {1, m}: the mirror is a product with the inversion without the
  // inversion itself, and the group built is still P m, not P 1.
  SPACE_GROUP_TYPE gk_group;
  SpaceGroup_Of_K(plain, gk_group);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
  EXPECT_EQ(gk_group.Multiplicity, 2);
  SpaceGroup_Of_K(extended, gk_group, true);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
  EXPECT_EQ(gk_group.Multiplicity, 4);
  EXPECT_EQ(gk_group.Centre_Code, 2);

  // The X point of F m -3 m: 4/mmm with the parent's F centring.
  GROUP_K_TYPE x;
  Group_Of_K(vec(1, 0, 0), group("F m -3 m"), x);
  SpaceGroup_Of_K(x, gk_group);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
  // 4/mmm has 16 operators and F centring 4 lattice points, so 16 * 4 = 64.
  EXPECT_EQ(gk_group.Multiplicity, 64);
  EXPECT_EQ(rt::trim(gk_group.Lattice_Letter), "F");
  EXPECT_EQ(rt::trim(gk_group.Laue_Class), "4/mmm");

  // A general k of P 1: no generators at all, the group is P 1.
  GROUP_K_TYPE general;
  Group_Of_K(vec(0.1f, 0.2f, 0.3f), group("P 1"), general);
  SpaceGroup_Of_K(general, gk_group);
  ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
  EXPECT_EQ(gk_group.Multiplicity, 1);
}

TEST_F(PropagationVectors, EquivalenceUnderTheLittleGroup) {
  GROUP_K_TYPE x;
  Group_Of_K(vec(0.5f, 0, 0), group("P m -3 m"), x);
  EXPECT_TRUE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(-0.5f, 0, 0), x));  // the inversion is in G(k)
  EXPECT_FALSE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(0, 0.5f, 0), x));  // another arm
  EXPECT_FALSE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(1.5f, 0, 0), x));  // no lattice vector is added

  // P 1 with k = (1/2,0,0): only the negative option finds -k.
  GROUP_K_TYPE p1;
  Group_Of_K(vec(0.5f, 0, 0), group("P 1"), p1);
  // Here -k equals k minus the lattice vector (1,0,0). Is_Equivalent_Under_Gk adds no lattice
  // vectors and the only operator is the identity, so it cannot find -k unless the last argument
  // allows the sign change; leaving that argument out acts like false.
  ASSERT_TRUE(p1.Minus_K_Equivalent);
  EXPECT_FALSE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(-0.5f, 0, 0), p1));
  EXPECT_FALSE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(-0.5f, 0, 0), p1, false));
  EXPECT_TRUE(Is_Equivalent_Under_Gk(vec(0.5f, 0, 0), vec(-0.5f, 0, 0), p1, true));
}

TEST_F(PropagationVectors, OtherLatticeLetterMakesEveryOperatorItsOwnArm) {
  SPACE_GROUP_TYPE g = group("P m m m");
  // Changed after the group is built, so its 8 operators stay as they were. No two vectors are
  // equivalent under an unknown letter, not even 0 and 0, so no operator joins the coset of
  // another.
  g.Lattice_Letter = "Z";
  GROUP_K_TYPE gk;
  Group_Of_K(vec(0, 0, 0), g, gk);
  EXPECT_EQ(gk.Num_Gk, 1);
  EXPECT_EQ(gk.Num_Arms, 8);
  EXPECT_FALSE(gk.Minus_K_Equivalent);
}

// Binary mode keeps any carriage return in the line, so line endings are compared too. A file that
// cannot be opened gives an empty list.
std::vector<std::string> lines_of_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> report(const GROUP_K_TYPE& gk) {
  const std::string file = ::testing::TempDir() + "group_of_k_report_" + std::to_string(::getpid()) + ".txt";
  // The unit is closed before the file is read back, so that the whole report is on disk. The
  // process id in the name keeps parallel test runs apart.
  rt::open(31, {.file = file, .status = rt::Status::Replace});
  Write_Group_Of_K_Info(gk, 31);
  rt::close(31);
  auto lines = lines_of_file(file);
  std::filesystem::remove(file);
  return lines;
}

void expect_golden(const std::vector<std::string>& got, const char* name) {
  const auto want = lines_of_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name);
  // An absent or empty golden file fails here instead of being compared as zero lines.
  ASSERT_FALSE(want.empty()) << name;
  EXPECT_EQ(got.size(), want.size()) << name;
  // The shorter length bounds the loop, so a report of the wrong length still shows which lines
  // differ.
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) EXPECT_EQ(got[i], want[i]) << name << " line " << i + 1;
}

TEST_F(PropagationVectors, ReportsMatchTheGoldenTexts) {
  GROUP_K_TYPE gk;
  Group_Of_K(vec(0.3f, 0, 0.1f), group("P 1 2/m 1"), gk);
  expect_golden(report(gk), "group_of_k_p2m_general.txt");
  Group_Of_K(vec(0.1f, 0.2f, 0.3f), group("P 1"), gk);
  expect_golden(report(gk), "group_of_k_p1_general.txt");

  // With the extension the numerals list the coset of -k.
  Group_Of_K(vec(0.3f, 0, 0.1f), group("P 1 2/m 1"), gk, true);
  // Index 8 is the ninth line. G(k) = {1, 4} comes first, then the coset {2, 3} of -k.
  EXPECT_EQ(report(gk)[8], " => Numerals of the extended little group operators:  {  1,  4,  2,  3 }");
  // k = 0 prints the first status line.
  Group_Of_K(vec(0, 0, 0), group("P 1 2/m 1"), gk);
  EXPECT_EQ(report(gk)[5], " =>  K .. IS .. equivalent to -K, the extended little group is G(k) ");
}

// More than 48 numerals continue on a new line that starts with the 49th.
TEST_F(PropagationVectors, LongNumeralListsWrapAfterFortyEightNumbers) {
  GROUP_K_TYPE gk;
  Group_Of_K(vec(0, 0, 0), group("P m -3 m"), gk);
  ASSERT_EQ(gk.Num_Gk, 48);
  gk.Minus_K_Equivalent = false;  // forces n_ext = 2 Num_Gk = 96 (the second half zeros)
  const auto lines = report(gk);
  std::string expected = " => Numerals of the extended little group operators:  {";
  // Each numeral takes three characters and a comma, and the comma after the 48th stays at the end
  // of the line.
  for (int i = 1; i <= 48; ++i) expected += rt::write_string("(I3)", gk.Op_Numbers(i)) + ",";
  EXPECT_EQ(lines[8], expected);
  std::string second;
  // Numerals 49 to 96 are zeros because k = 0 has a single arm, whose representative is stored far
  // behind them at 192. The last one is closed by a brace in place of a comma.
  for (int i = 49; i <= 96; ++i) second += "  0" + std::string(i < 96 ? "," : " }");
  EXPECT_EQ(lines[9], second);
}

}  // namespace
