// The running build's choice of tables and asymmetric shape: the older build
// (Run_Mode.BROVENIX32) gets the library's older rows, pairing, reference list
// and shape, the current build the others.
#include "engine/run/build_variant_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/run/run_mode.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

// Run_Mode and the library's magnetic and bond-valence tables are shared by the whole process. The
// build switch is therefore reset both before and after a test, and TearDown also removes the
// tables, so that the next test has to fill its own.
class Build_Tables : public ::testing::Test {
 protected:
  void SetUp() override { Run_Mode.reset(); }
  void TearDown() override {
    Run_Mode.reset();
    zorl::Remove_Magnetic_Form_Tables();
    zorl::Remove_BVS_Param_Table();
  }
};

// Gives "-" for a null row, the same mark the expectation tables use for "no partner", so absent
// and present rows go through one string comparison.
std::string Code(const zorl::MAGNETIC_FORM_TYPE* row) { return row ? rt::trim(row->Ion_Code) : std::string("-"); }

TEST_F(Build_Tables, MagneticRowsFollowTheRunningBuild) {
  // One row number with the code expected there in each layout. Rows count from 1.
  struct Spot {
    int32_t row;
    const char* current;
    const char* older;
  };
  // Rows where the two layouts differ: the older one drops MMN5 to the end,
  // MXX1/MXX2 and PR3.
  const Spot j0[] = {{22, "MMN4", "MMN4"}, {23, "MMN5", "MFE0"}, {98, "MO1", "JCE2"}, {117, "JTM3", "MMN5"}};
  // Moving MN5 to the end lets FE0 slide up from row 24 to row 23. The older table also lacks PR3,
  // so its 96 rows end with MN5, where the current layout still has AM7.
  const Spot j2[] = {{23, "MN5", "FE0"}, {96, "AM7", "MN5"}};
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "brovenix32" : "brovenix");
    Run_Mode.BROVENIX32 = older;
    Fill_Magnetic_Form_Tables_Of_Build();
    // 119 rows less MXX1 and MXX2 give 117; moving MMN5 does not change the count. The other three
    // tables lose just PR3, hence 97 to 96 and 39 to 38.
    EXPECT_EQ(zorl::Magnetic_J0_Table.size(), older ? 117 : 119);
    EXPECT_EQ(zorl::Magnetic_J2_Table.size(), older ? 96 : 97);
    EXPECT_EQ(zorl::Magnetic_J4_Table.size(), older ? 96 : 97);
    EXPECT_EQ(zorl::Magnetic_J6_Table.size(), older ? 38 : 39);
    for (const Spot& s : j0) EXPECT_EQ(rt::trim(zorl::Magnetic_J0_Table(s.row).Ion_Code), older ? s.older : s.current);
    for (const Spot& s : j2) EXPECT_EQ(rt::trim(zorl::Magnetic_J2_Table(s.row).Ion_Code), older ? s.older : s.current);
    // The same code keeps its coefficients in both layouts (<j2> MN5 as printed).
    const zorl::MAGNETIC_FORM_TYPE& mn5 = zorl::Magnetic_J2_Table(older ? 96 : 23);
    // Stops the test here on missing coefficients, since the next two lines dereference them.
    ASSERT_TRUE(mn5.Coeff);
    EXPECT_FLOAT_EQ((*mn5.Coeff)(1), -0.11904f);
    EXPECT_FLOAT_EQ((*mn5.Coeff)(7), 0.00776f);
  }
}

TEST_F(Build_Tables, EnsureRefillsATableOfTheOtherLayout) {
  zorl::Fill_Magnetic_Form_Tables();
  Ensure_Magnetic_Form_Tables_Of_Build();  // the current layout is kept as it is
  EXPECT_EQ(zorl::Magnetic_J0_Table.size(), 119);
  // The table filled above has the current layout, so this Ensure call must replace it and not
  // merely notice that a table exists.
  Run_Mode.BROVENIX32 = true;
  Ensure_Magnetic_Form_Tables_Of_Build();
  EXPECT_EQ(zorl::Magnetic_J0_Table.size(), 117);
  EXPECT_EQ(rt::trim(zorl::Magnetic_J0_Table(117).Ion_Code), "MMN5");
}

// Every pairing the layout makes joins rows of one ion ("MFE2" with "FE2 "),
// and the rows that pair with nothing are the ones the layout names.
TEST_F(Build_Tables, PairedRowsBelongToOneIon) {
  // The j2 code is expected for both the second and the third set; "-" means that the set must be
  // null.
  struct Case {
    bool older;
    int32_t row;
    const char* j0;
    const char* j2;
    const char* j6;
  };
  // The same ion can sit on different rows: MCE2 is row 59 in the current layout and 58 in the
  // older one, because MMN5 has left row 23. MMN5 pairs with MN5 on row 23, but with nothing on
  // row 117.
  const Case spots[] = {
      {false, 23, "MMN5", "MN5", "-"}, {false, 58, "MPD1", "PD1", "-"}, {false, 59, "MCE2", "CE2", "CE2"},
      {false, 97, "MPR3", "PR3", "PR3"}, {false, 98, "MO1", "-", "-"}, {true, 57, "MPD1", "PD1", "-"},
      {true, 58, "MCE2", "CE2", "CE2"},  {true, 95, "MAM7", "AM7", "AM7"}, {true, 96, "MPR3", "-", "-"},
      {true, 117, "MMN5", "-", "-"}};
  for (const Case& c : spots) {
    SCOPED_TRACE(std::to_string(c.row) + (c.older ? " older" : " current"));
    Run_Mode.BROVENIX32 = c.older;
    Ensure_Magnetic_Form_Tables_Of_Build();
    // The array starts uninitialised and all four entries are read below, so the call has to set
    // each one, with null where there is no partner.
    const zorl::MAGNETIC_FORM_TYPE* sets[4];
    Magnetic_Form_Sets_Of_Build(c.row, sets);
    EXPECT_EQ(Code(sets[0]), c.j0);
    EXPECT_EQ(Code(sets[1]), c.j2);
    EXPECT_EQ(Code(sets[2]), c.j2);
    EXPECT_EQ(Code(sets[3]), c.j6);
  }
  for (bool older : {false, true}) {
    Run_Mode.BROVENIX32 = older;
    Ensure_Magnetic_Form_Tables_Of_Build();
    for (int32_t r = 1; r <= zorl::Magnetic_J0_Table.size(); ++r) {
      const zorl::MAGNETIC_FORM_TYPE* sets[4];
      Magnetic_Form_Sets_Of_Build(r, sets);
      // Dropping the first letter of the <j0> code leaves the ion: "MFE2" becomes "FE2", which the
      // other sets must carry.
      const std::string ion = Code(sets[0]).substr(1);
      for (int s = 1; s < 4; ++s)
        if (sets[s]) {
          EXPECT_EQ(Code(sets[s]), ion) << "row " << r << " term " << s << (older ? " older" : "");
        }
    }
  }
}

TEST_F(Build_Tables, BondValenceTableAndReferencesOfTheRunningBuild) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "brovenix32" : "brovenix");
    Run_Mode.BROVENIX32 = older;
    Fill_BVS_Param_Table_Of_Build();
    const zorl::BVS_PARAM_TYPE& h = zorl::BVS_Param_Table(zorl::BVS_Param_Index("H+1"));
    // The anion index is looked up by its code, so the test does not depend on the column order.
    const int f = zorl::BV_Anion_Index("F-1");
    if (older) {
      EXPECT_EQ(h.R0(f), 0.0f);
      EXPECT_EQ(h.Ref_Index(f), 0);
    } else {
      // Reference 34 lies beyond the older list, which ends at 32; the older table has zeros for
      // this pair.
      EXPECT_EQ(h.Ref_Index(f), 34);
    }
    std::string text, message;
    EXPECT_TRUE(BV_Reference_Of_Build(32, text, message));
    EXPECT_EQ(text, zorl::BV_References(32));
    EXPECT_TRUE(BV_Reference_Of_Build(0, text, message));
    if (older) {
      EXPECT_EQ(rt::trim(text), "Unknown");
    }
    // Number 33 is the first one past the older list, so the same call must succeed in one build
    // and fail in the other.
    EXPECT_EQ(BV_Reference_Of_Build(33, text, message), !older);
    if (older) {
      EXPECT_EQ(message, "Bond-valence reference 33 is not in this build's list (0 to 32)");
    }
    EXPECT_FALSE(BV_Reference_Of_Build(-1, text, message));
    EXPECT_FALSE(BV_Reference_Of_Build(36, text, message));
  }
}

TEST_F(Build_Tables, AsymmetricShapeOfTheRunningBuild) {
  // The shape functions use a quadrature that must be set up first; the guard avoids repeating
  // this when it is already done.
  if (!zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
  struct Out {
    float dpos = 0, dfwhm = 0, deta = 0, dr = 0, ds = 0, p = 0;
  };
  // Calls the library function of the chosen build directly, which gives the expected values
  // without going through the selection under test. The fixed arguments must stay equal to those
  // in the wrapper call below.
  auto library = [](bool older, float x, float s_l, float d_l) {
    Out o;
    (older ? zorl::Pseudo_Voigt_Asym_Older_Build : zorl::Pseudo_Voigt_Asym)(
        0.4f, 0.2f, s_l, d_l, x, 89.98f, o.dpos, o.dfwhm, o.deta, o.dr, o.ds, o.p, 1, 0);
    return o;
  };
  bool differ = false;
  for (float x : {89.7f, 89.9f, 89.98f, 90.1f}) {
    const Out cur = library(false, x, 0.02f, 0.015f), old = library(true, x, 0.02f, 0.015f);
    // If both shapes gave the same numbers everywhere, the comparisons would pass whichever one
    // was selected. One differing point is enough to rule that out.
    differ = differ || cur.p != old.p;
    for (bool older : {false, true}) {
      Run_Mode.BROVENIX32 = older;
      Out o;
      Pseudo_Voigt_Asym_Of_Build(0.4f, 0.2f, 0.02f, 0.015f, x, 89.98f, o.dpos, o.dfwhm, o.deta, o.dr, o.ds, o.p, 1,
                                 0);
      const Out& want = older ? old : cur;
      // Exact equality is right here, without a tolerance: the same function with the same
      // arguments must return the same bits.
      EXPECT_EQ(o.p, want.p) << x << older;
      EXPECT_EQ(o.dpos, want.dpos) << x << older;
      EXPECT_EQ(o.ds, want.ds) << x << older;
    }
  }
  EXPECT_TRUE(differ) << "the cases do not tell the two shapes apart";
}

}  // namespace
}  // namespace brovenix
