// The generator table against the generator lines in tests/fixtures (their
// operators are checked against cctbx in spacegroup_reference_test.cpp), and the look-up
// Table_Generators with its error state.
#include <gtest/gtest.h>

#include "crystlib/tables/tests/fixture_rows.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

using test::read_fixture;

class GeneratorTable : public ::testing::Test {
 protected:
  void SetUp() override { reset_spacegroup_tables(); }
  void TearDown() override { reset_spacegroup_tables(); }

  // The constructor's call: symbol in a 20-character field, 130-character result.
  std::string generators(const std::string& symbol, std::string start = std::string(130, '#')) {
    Table_Generators(rt::fit(symbol, 20), start);
    return start;
  }
};

const std::string error_text =
    rt::fit(" Error in the symbol or number of the space group", 150);

TEST_F(GeneratorTable, EveryLineHoldsItsGenerators) {
  const auto rows = read_fixture("generator_lines.txt");
  ASSERT_EQ(rows.size(), 230u);
  EXPECT_FALSE(Generator_Table_Loaded);
  Fill_Generator_Table();
  EXPECT_TRUE(Generator_Table_Loaded);
  for (const auto& row : rows) {
    const int n = std::stoi(row[0]);
    SCOPED_TRACE("line " + row[0]);
    const std::string& line = Generator_Table(n);
    ASSERT_EQ(line.size(), 120u);
    EXPECT_EQ(rt::sub(line, 1, 10), rt::fit(row[1], 10));
    EXPECT_EQ(rt::sub(line, 11, 12), ": ");
    EXPECT_EQ(line.substr(12), rt::fit(row[2], 108));
  }
}

TEST_F(GeneratorTable, SymbolsNameSettingsOfTheirGroup) {
  Fill_Generator_Table();
  Fill_Setting_Table();
  for (int n = 1; n <= Num_Generator_Lines; ++n) {
    const std::string symbol = rt::fit(rt::upper(rt::sub(Generator_Table(n), 1, 10)), 12);
    bool found = false;
    for (int i = 1; i <= Num_Setting_Records && !found; ++i)
      found = Setting_Table(i).Number == n && Setting_Table(i).HM_Symbol == symbol;
    EXPECT_TRUE(found) << "line " << n;
  }
}

TEST_F(GeneratorTable, LookupBySymbolOrNumber) {
  const std::string p21c = rt::fit(" -x,y+1/2,-z+1/2; -x,-y,-z", 130);
  EXPECT_EQ(generators("P 21/c"), p21c);
  EXPECT_TRUE(Generator_Table_Loaded);  // the first look-up filled the table
  EXPECT_FALSE(Tables_Error_State.error);
  EXPECT_EQ(generators("p 21/C"), p21c);
  EXPECT_EQ(generators("14"), p21c);
  EXPECT_EQ(generators("  14"), p21c);

  EXPECT_EQ(generators("P n n n"), rt::fit(" -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; -x,-y,-z", 130));
  EXPECT_EQ(generators("R 3").substr(0, 19), " x+1/3,y+2/3,z+2/3;");
  EXPECT_EQ(generators("F d -3 m"),
            rt::fit(" x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;z,x,y;"
                    "y+3/4,x+1/4,-z+1/2;-x,-y,-z",
                    130));
  EXPECT_EQ(generators("P 21 21 21"), rt::fit(" -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2", 130));
  EXPECT_EQ(generators("230"), rt::fit(" x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; "
                                       "y+3/4,x+1/4,-z+1/4; -x,-y,-z",
                                       130));
}

TEST_F(GeneratorTable, ResultTakesTheCallersLength) {
  std::string shortfield(10, '#');
  Table_Generators("P 21/c", shortfield);
  EXPECT_EQ(shortfield, " -x,y+1/2,");
  // a short request compares with the first characters of each symbol: the
  // first match wins
  std::string out(130, '#');
  Table_Generators("P 2", out);
  EXPECT_EQ(out, rt::fit(" -x,y,-z", 130));
  std::string any;
  Table_Generators("1", any);
  EXPECT_EQ(any, rt::fit(" x,y,z", 109));
}

TEST_F(GeneratorTable, FailuresSetTheErrorState) {
  const std::string untouched(130, '#');
  for (const char* number : {"0", "231", "-3"}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(generators(number), rt::fit(" x,y,z", 130));
    EXPECT_TRUE(Tables_Error_State.error);
    EXPECT_EQ(Tables_Error_State.message, error_text);
  }
  for (const char* symbol : {"P 1 21/c 1", "P21/c", "X 99", "", "14x"}) {
    SCOPED_TRACE(symbol);
    EXPECT_EQ(generators(symbol), untouched);
    EXPECT_TRUE(Tables_Error_State.error);
  }
  std::string out = untouched;
  Table_Generators("", out);  // a text of no characters names no group
  EXPECT_TRUE(Tables_Error_State.error);
  EXPECT_EQ(out, untouched);

  // the next call starts with a clear flag; the message keeps its text
  EXPECT_EQ(generators("P 1"), rt::fit(" x,y,z", 130));
  EXPECT_FALSE(Tables_Error_State.error);
  EXPECT_EQ(Tables_Error_State.message, error_text);
}

}  // namespace
}  // namespace zorl
