// Magnetic groups named by lines that send them to the database: the
// four-line form, the SHUBNIKOV keyword line, and a control-file block in the
// explicit form that must give the same operators as the database's group.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/formats/tests/database/magnetic_formats_test_support.h"
#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

class MagneticGroupLinesDatabase : public Magnetic_Formats_Test {
 protected:
  void SetUp() override {
    Magnetic_Formats_Test::SetUp();
    reset_symmetry_module();
  }
};

std::vector<std::string> block(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(rt::fit(line, 256));
  return lines;
}

MAGNETIC_SPACE_GROUP_TYPE read(const std::string& text, std::string_view mode,
                               std::optional<std::string_view> notation = std::nullopt) {
  const std::vector<std::string> lines = block(text);
  MAGNETIC_SPACE_GROUP_TYPE g;
  Readn_Set_Magnetic_Space_Group(lines, 1, static_cast<int32_t>(lines.size()), g, mode, notation);
  return g;
}

// Each operator as rotation, translation in 48ths and moment part.
std::set<std::string> operator_set(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  std::set<std::string> out;
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    std::string s;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s += std::to_string(g.Ops(k).Rotation(i, j)) + ",";
    for (int i = 1; i <= 3; ++i) {
      const float t = g.Ops(k).Translation(i) - std::floor(g.Ops(k).Translation(i));
      s += std::to_string(static_cast<int>(std::lround(48 * t)) % 48) + ",";
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) s += std::to_string(g.MOps(k).Rotation(i, j)) + ",";
    out.insert(s);
  }
  return out;
}

// The A-type antiferromagnet of the mn-af example in its doubled cell, as the
// control file writes it.
const char* Explicit_Block =
    "P_c4/mcc  number:124.360 <--Magnetic Space Group\n"
    "Transform to standard: a,b,c;0,0,0\n"
    "Parent Space Group: P4/mmm  IT_number:  123\n"
    "Transform from Parent: a,b,2c;0,0,0\n"
    "! N_Clat\n"
    "   8   2   0   1\n"
    "! Anti-Centring vectors\n"
    "  0.0 0.0 0.5\n"
    " 1 x,y,z,+1\n 2 -x,-y,z,+1\n 3 -y,x,z,+1\n 4 y,-x,z,+1\n"
    " 5 x,-y,-z+1/2,+1\n 6 -x,y,-z+1/2,+1\n 7 y,x,-z+1/2,+1\n 8 -y,-x,-z+1/2,+1\n";

TEST_F(MagneticGroupLinesDatabase, TheThreeFormsGiveTheDatabaseGroup) {
  HomeVariable home(generated_home());
  MAGNETIC_SPACE_GROUP_TYPE reference;
  Set_Magnetic_Group_From_Database("P_c4/mcc", " ", reference);
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  ASSERT_EQ(reference.Multiplicity, 32);

  const MAGNETIC_SPACE_GROUP_TYPE explicit_form = read(Explicit_Block, "PCR", "uvw");
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(operator_set(explicit_form), operator_set(reference));
  EXPECT_EQ(explicit_form.Centred, reference.Centred);
  EXPECT_EQ(explicit_form.Num_aLat, reference.Num_aLat);
  EXPECT_EQ(rt::trim(explicit_form.BNS_Number), rt::trim(reference.BNS_Number));

  // Four lines, with the parent group; case of the marks does not matter for
  // the choice of form.
  const MAGNETIC_SPACE_GROUP_TYPE four = read(
      "P_c4/mcc   number: 124.360   <--Magnetic Space Group\n"
      "Transform to standard:  a,b,c;0,0,0    <--NonMagnetic\n"
      "Parent space group: P4/mmm   IT_number: 123   <--\n"
      "Transform from Parent:  a,b,2c;0,0,0    <--\n",
      "PCR", "uvw");
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(operator_set(four), operator_set(reference));
  EXPECT_EQ(rt::trim(four.Parent_Symbol), "P4/mmm");
  EXPECT_EQ(four.Parent_Number, 123);
  EXPECT_EQ(rt::trim(four.From_Parent), "a,b,2c;0,0,0");

  // The superspace reader's four lines: an empty parent template names no
  // parent, so the parent comes from the database.
  const MAGNETIC_SPACE_GROUP_TYPE template_lines = read(
      "P_c4/mcc   number:   <--Magnetic Space Group\n"
      "Transform to standard:  a,b,c;0,0,0    <--\n"
      "Parent Space Group:       IT_number:   <--\n"
      "Transform from Parent:  a,b,c;0,0,0    <--\n",
      "database");
  ASSERT_FALSE(IO_Formats_Error) << IO_Formats_Error_Text;
  EXPECT_EQ(template_lines.Parent_Number, reference.Parent_Number);
  EXPECT_EQ(rt::trim(template_lines.Parent_Symbol), rt::trim(reference.Parent_Symbol));

  // The keyword line, by symbol and by number, with and without a comment.
  const std::string number = std::to_string(reference.Shubnikov_Number);
  for (const std::string& line : {std::string("SHUBNIKOV P_c4/mcc  setting: a,b,c;0,0,0 ! doubled cell"),
                                  std::string("  shubnikov ") + number + " Setting: a,b,c;0,0,0"}) {
    const MAGNETIC_SPACE_GROUP_TYPE keyword = read("Title\n" + line + "\n", "cfl", "mx");
    ASSERT_FALSE(IO_Formats_Error) << line << ": " << IO_Formats_Error_Text;
    EXPECT_EQ(operator_set(keyword), operator_set(reference)) << line;
    EXPECT_TRUE(keyword.Mx_Form) << line;
  }
  const MAGNETIC_SPACE_GROUP_TYPE unknown = read("SHUBNIKOV P_q4/xyz setting: a,b,c;0,0,0\n", "CFL");
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(rt::trim(IO_Formats_Error_Text), " => The BNS symbol: P_q4/xyz is illegal!");
  EXPECT_EQ(unknown.Multiplicity, 0);
}

}  // namespace
