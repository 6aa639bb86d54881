// Life cycle shared by the module's tables: unallocated at start, a fill
// allocates once and rewrites every row in place, a release frees, and the
// tables are independent of each other.
#include <gtest/gtest.h>

#include "crystlib/bondvalence/zorl_bond_valence_data.h"

namespace zorl {
namespace {

// Drives the module's global tables through their fill, release and lookup functions and checks
// storage, bounds and sample values after each step. The record tables are described by an array
// of function pointers, so one parameterized test covers them singly, and a second test releases
// them in turn while the rest stay filled. The oxidation-state and electronegativity tables are
// spoiled and refilled in a separate test, and the last test searches before and after a fill.
// Because the tables outlive a test, the fixture resets them on both sides of it.
class BondValenceLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { reset_bond_valence_data(); }
  void TearDown() override { reset_bond_valence_data(); }
};

// One case per record table: how to fill, release, see and spoil it.
struct TableCase {
  const char* name;
  void (*fill)();
  void (*remove)();
  bool (*allocated)();
  rt::index_t (*lower)();
  rt::index_t (*upper)();
  // An untyped address lets tables of different record types share this signature; it is only
  // compared, never read through.
  const void* (*storage)();
  // Must change something that pristine reads, or the check made right after spoiling fails.
  void (*spoil)();       // changes one value of row 1
  bool (*pristine)();    // row 1 holds its built-in value again
  // Doubles as the expected upper bound, since the lower bound is 1.
  int rows;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in place of the
// struct's raw bytes.
void PrintTo(const TableCase& t, std::ostream* os) { *os << t.name; }

// The comparisons are exact, so float fields need literals with the f suffix: 0.37 as a double
// would not equal the stored 0.37f. Some rows also spoil an entry whose built-in value is zero,
// such as Ref_Index(5) or d0(14), which catches a refill that writes only the nonzero values.
const TableCase kTables[] = {
    {"Species_Info_Table", Fill_Species_Info_Table, Remove_Species_Info_Table,
     [] { return Species_Info_Table.allocated(); }, [] { return Species_Info_Table.lbound(); },
     [] { return Species_Info_Table.ubound(); },
     []() -> const void* { return Species_Info_Table.data(); },
     [] { Species_Info_Table(1).Radius = 9.0f; Species_Info_Table(1).Symbol = "XX+1"; },
     [] { return Species_Info_Table(1).Radius == 0.37f && Species_Info_Table(1).Symbol == "H+1 "; },
     183},
    {"Cation_Param_Table", Fill_Cation_Param_Table, Remove_Cation_Param_Table,
     [] { return Cation_Param_Table.allocated(); }, [] { return Cation_Param_Table.lbound(); },
     [] { return Cation_Param_Table.ubound(); },
     []() -> const void* { return Cation_Param_Table.data(); },
     [] { Cation_Param_Table(1).D0 = -1.0f; },
     [] { return Cation_Param_Table(1).D0 == 1.8858f; }, 132},
    {"BVS_Param_Table", Fill_BVS_Param_Table, Remove_BVS_Param_Table,
     [] { return BVS_Param_Table.allocated(); }, [] { return BVS_Param_Table.lbound(); },
     [] { return BVS_Param_Table.ubound(); },
     []() -> const void* { return BVS_Param_Table.data(); },
     [] { BVS_Param_Table(1).R0(1) = 0.0f; BVS_Param_Table(1).Ref_Index(5) = 7; },
     [] { return BVS_Param_Table(1).R0(1) == 2.24f && BVS_Param_Table(1).Ref_Index(5) == 0; }, 247},
    {"Soft_BVS_Table", Fill_SBVS_Param_Table, Remove_SBVS_Param_Table,
     [] { return Soft_BVS_Table.allocated(); }, [] { return Soft_BVS_Table.lbound(); },
     [] { return Soft_BVS_Table.ubound(); },
     []() -> const void* { return Soft_BVS_Table.data(); },
     [] { Soft_BVS_Table(1).Coord_Num(1) = 1.0f; Soft_BVS_Table(1).d0(14) = 3.0f; },
     [] { return Soft_BVS_Table(1).Coord_Num(1) == 4.438f && Soft_BVS_Table(1).d0(14) == 0.0f; }, 168},
};

class RecordTable : public BondValenceLifecycle, public ::testing::WithParamInterface<TableCase> {};

TEST_P(RecordTable, FillAllocatesOnceRefillRestoresRemoveFrees) {
  const TableCase& t = GetParam();
  EXPECT_FALSE(t.allocated());
  t.remove();  // releasing an unallocated table does nothing
  EXPECT_FALSE(t.allocated());

  t.fill();
  ASSERT_TRUE(t.allocated());
  EXPECT_EQ(t.lower(), 1);
  EXPECT_EQ(t.upper(), t.rows);
  ASSERT_TRUE(t.pristine());
  // Taken before the refill, so that a table freed and allocated anew at another address is
  // noticed.
  const void* storage = t.storage();

  t.spoil();
  EXPECT_FALSE(t.pristine());
  t.fill();  // same storage, same bounds, every row written again
  EXPECT_EQ(t.storage(), storage);
  EXPECT_EQ(t.upper(), t.rows);
  EXPECT_TRUE(t.pristine());

  t.remove();
  EXPECT_FALSE(t.allocated());
  t.remove();
  EXPECT_FALSE(t.allocated());
  // After a release the address is not compared, because the allocator may return any block.
  t.fill();
  ASSERT_TRUE(t.allocated());
  EXPECT_EQ(t.lower(), 1);
  EXPECT_EQ(t.upper(), t.rows);
  EXPECT_TRUE(t.pristine());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BondValence, RecordTable, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BondValenceLifecycle, ReleasingOneTableLeavesTheOthers) {
  for (const TableCase& t : kTables) t.fill();
  for (const TableCase& gone : kTables) {
    // Brings back the table released in the previous round; without it the second round would find
    // the first table unallocated.
    for (const TableCase& t : kTables) t.fill();
    gone.remove();
    for (const TableCase& t : kTables) {
      if (&t == &gone) {
        EXPECT_FALSE(t.allocated()) << t.name;
      } else {
        EXPECT_TRUE(t.allocated()) << t.name << " after releasing " << gone.name;
        EXPECT_TRUE(t.pristine()) << t.name;
      }
    }
  }
}

TEST_F(BondValenceLifecycle, ElementTablesKeepBoundsAndAreRewritten) {
  EXPECT_FALSE(Usual_Oxidation_States.allocated());
  EXPECT_FALSE(Reported_Oxidation_States.allocated());
  EXPECT_FALSE(Electronegativity_Table.allocated());

  Fill_Oxidation_States_8();
  Fill_Oxidation_States_11();
  Fill_Electronegativity_Table();
  // These stop the test on a wrong bound, since the writes below reach the last column and the
  // last row.
  ASSERT_EQ(Usual_Oxidation_States.ubound(1), 8);
  ASSERT_EQ(Usual_Oxidation_States.ubound(2), 108);
  ASSERT_EQ(Reported_Oxidation_States.ubound(1), 11);
  ASSERT_EQ(Reported_Oxidation_States.ubound(2), 108);
  ASSERT_EQ(Electronegativity_Table.lbound(), 1);
  ASSERT_EQ(Electronegativity_Table.ubound(), 108);

  const int32_t* usual = Usual_Oxidation_States.data();
  const int32_t* reported = Reported_Oxidation_States.data();
  const double* chi = Electronegativity_Table.data();
  Usual_Oxidation_States(2, 26) = 5;
  // The far corner, normally 0: a refill that stops early or skips zeros would leave the 1 here.
  Usual_Oxidation_States(8, 108) = 1;
  Reported_Oxidation_States(11, 76) = 0;
  Electronegativity_Table(1) = 9.0;

  Fill_Oxidation_States_8();
  Fill_Oxidation_States_11();
  Fill_Electronegativity_Table();
  EXPECT_EQ(Usual_Oxidation_States.data(), usual);
  EXPECT_EQ(Reported_Oxidation_States.data(), reported);
  EXPECT_EQ(Electronegativity_Table.data(), chi);
  EXPECT_EQ(Usual_Oxidation_States(2, 26), 3);
  EXPECT_EQ(Usual_Oxidation_States(8, 108), 0);
  EXPECT_EQ(Reported_Oxidation_States(11, 76), 8);
  EXPECT_EQ(Electronegativity_Table(1), 2.20);
}

TEST_F(BondValenceLifecycle, LookupsFindNothingInAnUnfilledTable) {
  // Rows count from 1, so 0 can only mean not found.
  EXPECT_EQ(Species_Info_Index("O-2"), 0);
  EXPECT_EQ(BVS_Param_Index("AC+3"), 0);
  EXPECT_EQ(Cation_Param_Index("H+1"), 0);
  EXPECT_EQ(Soft_BVS_Index("AG+1"), 0);
  Fill_BVS_Param_Table();
  // The same key now gives row 1, so the earlier 0 came from the unfilled table and not from the
  // spelling of the key.
  EXPECT_EQ(BVS_Param_Index("AC+3"), 1);
}

}  // namespace
}  // namespace zorl
