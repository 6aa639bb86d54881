// The control-file reader's superspace-group step: the phase's stored lines
// become the phase's superspace group, and a failure becomes the reader's error.
#include <gtest/gtest.h>

#include "engine/input/control_file_phase.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

TEST(SuperspaceGroupReading, PhaseGroupFromItsLines) {
  Superspace_Phase_Store.reset();
  Group_Reader_State.reset();
  Readn_set_SuperSpace_Group("Databases", {"DIMD 1", "KVEC 0 0 0.31", "GENERATORS -x,-y,z,t+1/2;-x,-y,-z,-t"}, 2);
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  const ESSGROUP_TYPE* g = PHASE_SETTINGS.PHASE_SSG(2);
  ASSERT_EQ(g, &Superspace_Phase_Store.Group[1]);
  EXPECT_EQ(g->Multiplicity, 4);
  EXPECT_EQ(g->d, 1);
  EXPECT_FLOAT_EQ(g->Kvec(3, 1), 0.31f);
  EXPECT_EQ(g->Real_Ops.size(3), 4);

  zorl::MAGNETIC_SPACE_GROUP_TYPE mg;
  SET_SSG_PHASE(2, mg);
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  EXPECT_EQ(mg.Multiplicity, 4);  // -x,-y,z and the inversion: 2/m
  EXPECT_EQ(mg.Centred, 2);

  // A group without generators has nothing to derive the average group from.
  Readn_set_SuperSpace_Group("Databases", {"SPGR P 21 21 21"}, 4);
  ASSERT_FALSE(Group_Reader_State.error) << Group_Reader_State.message;
  SET_SSG_PHASE(4, mg);
  EXPECT_TRUE(Group_Reader_State.error);
  Group_Reader_State.reset();

  Readn_set_SuperSpace_Group("Databases", {"DIMD 1", "KVEC 0 0 0.31", "KVEC 0 0 0.2"}, 3);
  EXPECT_TRUE(Group_Reader_State.error);
  EXPECT_EQ(Group_Reader_State.message, " The number of k-vector exceed the d-value provided in DIM instruction");
}

}  // namespace
}  // namespace brovenix
