// Expansion of atom lists over space groups: general and special positions,
// inactive atoms, the reduced operator set, labels and the copied record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/atoms/tests/atoms_test_support.h"
#include "crystlib/atoms/zorl_atoms.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace atoms_test;

// Expands small atom lists with Expand_Atom_List and compares the number, positions, labels and
// copied fields of the results with known crystallographic values. atom_at and list_of build the
// input, and has_position looks for a point anywhere in the output, so the position checks do not
// depend on operator order. The last argument of the expansion selects all operators or the
// reduced set.
ATOM_TYPE atom_at(const std::string& label, float x, float y, float z) {
  ATOM_TYPE a;
  a.Label = rt::fit(label, 20);
  a.X(1) = x, a.X(2) = y, a.X(3) = z;
  a.Mult = 7;
  return a;
}

ATOM_LIST_TYPE list_of(const std::vector<ATOM_TYPE>& atoms) {
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(static_cast<int32_t>(atoms.size()), list);
  for (size_t i = 0; i < atoms.size(); ++i) list.Atoms(static_cast<int32_t>(i + 1)) = atoms[i];
  return list;
}

// Coordinates are compared within 1e-5 and without wrapping, so a value just below 1 does not
// match 0 and expected points must already lie in [0, 1).
bool has_position(const ATOM_LIST_TYPE& list, float x, float y, float z) {
  for (int i = 1; i <= list.Num_Atoms; ++i) {
    const RealVec3& p = list.Atoms(i).X;
    if (std::abs(p(1) - x) < 1e-5f && std::abs(p(2) - y) < 1e-5f && std::abs(p(3) - z) < 1e-5f) return true;
  }
  return false;
}

TEST(ExpandAtomList, SpecialAndGeneralPositionsOfP21c) {
  ATOM_TYPE fe = atom_at("Fe", 0.0f, 0.0f, 0.0f);  // 2a, on the inversion centre
  fe.Charge = 2.0f;
  fe.Index(1) = 3;
  fe.Free_Vars(5) = 1.5f;
  ATOM_TYPE off = atom_at("Skip", 0.3f, 0.3f, 0.3f);
  off.Active = false;
  const ATOM_LIST_TYPE in = list_of({fe, off, atom_at("O1", 0.1f, 0.2f, 0.3f)});
  for (bool all_ops : {true, false}) {  // no centring: the reduced set doubled is every operator
    ATOM_LIST_TYPE out;
    Expand_Atom_List(group_of("P 21/c"), in, out, all_ops);
    // Fe on the inversion centre gives 2 atoms, the inactive atom none and O1 in a general
    // position 4.
    ASSERT_EQ(out.Num_Atoms, 6);
    EXPECT_EQ(rt::trim(out.Atoms(1).Label), "Fe_1");
    EXPECT_EQ(rt::trim(out.Atoms(2).Label), "Fe_2");
    EXPECT_TRUE(has_position(out, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(has_position(out, 0.0f, 0.5f, 0.5f));
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(out.Atoms(i).Charge, 2.0f);
      EXPECT_EQ(out.Atoms(i).Index(1), 3);
      EXPECT_EQ(out.Atoms(i).Free_Vars(5), 1.5f);
      // atom_at sets Mult to 7, so a 1 here shows that the expansion writes its own value instead
      // of copying the field.
      EXPECT_EQ(out.Atoms(i).Mult, 1);
      EXPECT_TRUE(out.Atoms(i).Active);
    }
    // Numbering restarts for each input atom, so outputs 3 to 6 are O1_1 to O1_4.
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(rt::trim(out.Atoms(i).Label), "O1_" + std::to_string(i - 2));
    // x,y,z; -x,1/2+y,1/2-z; -x,-y,-z; x,1/2-y,1/2+z, reduced into [0, 1).
    EXPECT_TRUE(has_position(out, 0.1f, 0.2f, 0.3f));
    // The operator -x, 1/2+y, 1/2-z takes (0.1, 0.2, 0.3) to (-0.1, 0.7, 0.2), and adding 1 brings
    // x to 0.9.
    EXPECT_TRUE(has_position(out, 0.9f, 0.7f, 0.2f));
    EXPECT_TRUE(has_position(out, 0.9f, 0.8f, 0.7f));
    EXPECT_TRUE(has_position(out, 0.1f, 0.3f, 0.8f));
  }
}

TEST(ExpandAtomList, WyckoffMultiplicitiesOfCentredGroups) {
  const struct {
    const char* group;
    float x, y, z;
    // Expected counts with all operators and with the reduced set; -1 leaves out the reduced run.
    int all, reduced;
  } cases[] = {
      {"F m -3 m", 0.0f, 0.0f, 0.0f, 4, 1},      // 4a
      {"F m -3 m", 0.25f, 0.25f, 0.25f, 8, 8},   // 8c: (+-1/4, +-1/4, +-1/4) without centring
      {"F m -3 m", 0.2f, 0.0f, 0.0f, 24, 6},     // 24e
      {"F m -3 m", 0.1f, 0.2f, 0.3f, 96, 48},    // 96k: y + z = 1/2
      {"F m -3 m", 0.11f, 0.23f, 0.37f, 192, 48},  // general
      {"R -3 m", 0.0f, 0.0f, 0.0f, 3, 1},        // 3a
      {"R -3 m", 0.0f, 0.0f, 0.5f, 3, 1},        // 3b
      {"R -3 m", 0.0f, 0.0f, 0.25f, 6, 2},       // 6c
      {"R -3 m", 0.5f, 0.0f, 0.0f, 9, 3},        // 9d
      {"I 41/a m d", 0.0f, 0.0f, 0.0f, 8, -1},   // 8c of origin choice 2, the default
      {"P 63/m m c", 1.0f / 3, 2.0f / 3, 0.25f, 2, 2},  // 2c
      {"P 63/m m c", 0.3333f, 0.6667f, 0.25f, 2, 2},    // the same with rounded coordinates
  };
  // The reduced count is not simply the full one divided by the centring. For (0.1, 0.2, 0.3), x,
  // -z, -y gives (0.1, -0.3, -0.2), which meets the start only after adding (0, 1/2, 1/2). Without
  // centring all 48 points stay distinct, though the full set has 96 and not 192.
  for (const auto& c : cases) {
    const ATOM_LIST_TYPE in = list_of({atom_at("A", c.x, c.y, c.z)});
    ATOM_LIST_TYPE out;
    Expand_Atom_List(group_of(c.group), in, out, true);
    EXPECT_EQ(out.Num_Atoms, c.all) << c.group << " " << c.x << " " << c.y << " " << c.z;
    if (c.reduced < 0) continue;
    Expand_Atom_List(group_of(c.group), in, out, false);
    EXPECT_EQ(out.Num_Atoms, c.reduced) << c.group << " reduced " << c.x << " " << c.y << " " << c.z;
    for (int i = 1; i <= out.Num_Atoms; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_GE(out.Atoms(i).X(j), 0.0f);
        EXPECT_LT(out.Atoms(i).X(j), 1.0f);
      }
  }
}

TEST(ExpandAtomList, LongLabelsKeepTheirNumberAndAGroupWithoutOperatorsFails) {
  const ATOM_LIST_TYPE in = list_of({atom_at("ABCDEFGHIJKLMNOPQRST", 0.1f, 0.2f, 0.3f)});
  ATOM_LIST_TYPE out;
  Expand_Atom_List(group_of("P -1"), in, out, true);
  ASSERT_EQ(out.Num_Atoms, 2);
  // The label already fills its 20 characters, so the suffix takes the place of the final "ST": 18
  // letters plus "_1".
  EXPECT_EQ(out.Atoms(1).Label, "ABCDEFGHIJKLMNOPQR_1");
  EXPECT_EQ(out.Atoms(2).Label, "ABCDEFGHIJKLMNOPQR_2");

  // The output may be the input list itself.
  ATOM_LIST_TYPE same = in;
  // With one list as input and output, the input atoms must not be lost before they have been
  // expanded.
  Expand_Atom_List(group_of("P -1"), same, same, true);
  EXPECT_EQ(same.Num_Atoms, 2);

  Init_Atoms_Error();
  Expand_Atom_List(SPACE_GROUP_TYPE{}, in, out, true);
  EXPECT_TRUE(Atoms_Error_State.error);
  // out still held the two atoms of the P -1 run, so this shows that a failed expansion also
  // discards earlier results.
  EXPECT_EQ(out.Num_Atoms, 0);
  EXPECT_FALSE(out.Atoms.allocated());
}

}  // namespace
