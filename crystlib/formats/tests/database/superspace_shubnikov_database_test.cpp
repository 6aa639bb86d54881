// A superspace group named by the Shubnikov symbol of its magnetic group
// (SHUBGR), which comes from the magnetic database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "crystlib/superspace/zorl_superspacegroups.h"
#include "runtime/text.h"

namespace {

using namespace zorl;
using namespace magdb_test;

TEST(SuperspaceFromShubnikovSymbol, TheMagneticGroupOfTheDatabaseBecomesTheSuperspaceGroup) {
  Reset_Magnetic_Database_Module();
  Reset_IO_Formats_Module();
  HomeVariable home(generated_home());
  MAGNETIC_SPACE_GROUP_TYPE reference;
  Set_Magnetic_Group_From_Database("P_c4/mcc", " ", reference);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;

  SUPERSPACEGROUP_TYPE g;
  SSG_Error_State.reset();
  Readn_set_SuperSpace_Group("nowhere", {"SHUBGR P_c4/mcc"}, g);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  EXPECT_EQ(g.Multiplicity, reference.Multiplicity);
  SUPERSPACEGROUP_TYPE direct;
  SSG_From_Magnetic_Group(reference, direct);
  EXPECT_EQ(g.Multiplicity, direct.Multiplicity);
  EXPECT_EQ(g.Num_aLat, direct.Num_aLat);

  // A symbol the database does not know is refused, not built empty.
  SSG_Error_State.reset();
  Readn_set_SuperSpace_Group("nowhere", {"SHUBGR P_q4/xyz"}, g);
  EXPECT_TRUE(SSG_Error_State.error);
  EXPECT_NE(SSG_Error_State.message.find("the magnetic group P_q4/xyz was not found"), std::string::npos)
      << SSG_Error_State.message;
  Reset_Magnetic_Database_Module();
  Reset_IO_Formats_Module();
}

}  // namespace
