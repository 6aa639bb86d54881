// The magnetic database: the whole generated table read and checked against
// facts of the magnetic groups, the binary cache round trip, and the
// reader's failures on synthetic, cut and oversized files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>

#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

class MagneticDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    Reset_Magnetic_Database_Module();
  }
  void TearDown() override {
    Reset_Magnetic_Database_Module();
    std::filesystem::current_path(start_);
  }
  std::filesystem::path start_;
};

// The group number (file order) of a BNS number.
int32_t group_of(int32_t bns1, int32_t bns2) {
  for (int32_t g = 1; g <= Magnetic_Db_Groups; ++g)
    if (MAGNETIC_DATABASE.Bns_Number(1, g) == bns1 && MAGNETIC_DATABASE.Bns_Number(2, g) == bns2) return g;
  return 0;
}

std::array<int32_t, 9> rows_of(const rt::Array<int32_t, 3>& m, int32_t n) {
  std::array<int32_t, 9> r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r[3 * (i - 1) + j - 1] = m(i, j, n);
  return r;
}

TEST_F(MagneticDatabase, WholeTableLoadsWithItsCountsAndReachesEveryLimitExactly) {
  ASSERT_TRUE(load_generated_database());
  const auto& d = MAGNETIC_DATABASE;
  EXPECT_TRUE(Magnetic_Db_Loaded);
  EXPECT_EQ(rt::trim(Magnetic_Db_Path), generated_file());

  std::map<int32_t, int> by_type;
  int32_t max_ops = 0, max_lattice = 0, max_sites = 0, max_positions = 0;
  for (int32_t g = 1; g <= Magnetic_Db_Groups; ++g) {
    ++by_type[d.Mag_Type(g)];
    max_ops = std::max(max_ops, d.Ops_Count(g));
    max_lattice = std::max({max_lattice, d.Bns_Lattice_Count(g), d.Og_Lattice_Count(g)});
    max_sites = std::max(max_sites, d.Wyckoff_Count(g));
    for (int32_t s = 1; s <= d.Wyckoff_Count(g); ++s) max_positions = std::max(max_positions, d.Wyckoff_Pos_Count(s, g));
    if (g > 1) {  // groups run in BNS order
      const auto prev = std::make_pair(d.Bns_Number(1, g - 1), d.Bns_Number(2, g - 1));
      EXPECT_LT(prev, std::make_pair(d.Bns_Number(1, g), d.Bns_Number(2, g))) << "group " << g;
    }
  }
  EXPECT_EQ(by_type, (std::map<int32_t, int>{{1, 230}, {2, 230}, {3, 674}, {4, 517}}));
  EXPECT_EQ(max_ops, Magnetic_Db_Max_Ops);
  EXPECT_EQ(max_lattice, Magnetic_Db_Max_Lattice);
  EXPECT_EQ(max_sites, Magnetic_Db_Max_Sites);
  EXPECT_EQ(max_positions, Magnetic_Db_Max_Positions);

  // First and last groups, and the first type-4 group: P_S1, whose BNS cell
  // doubles c of the OG cell (matrix rows a, b, 2c; stored by columns).
  EXPECT_EQ(rt::trim(d.Bns_Number_Text(1)), "1.1");
  EXPECT_EQ(rt::trim(d.Bns_Symbol(1)), "P1");
  EXPECT_EQ(rt::trim(d.Og_Number_Text(1)), "1.1.1");
  EXPECT_EQ(rt::trim(d.Bns_Number_Text(4)), "2.4");
  EXPECT_EQ(rt::trim(d.Bns_Symbol(4)), "P-1");
  EXPECT_EQ(d.Bns_Number(1, Magnetic_Db_Groups), 230);
  const int32_t ps1 = group_of(1, 3);
  ASSERT_EQ(ps1, 3);
  EXPECT_EQ(rt::trim(d.Bns_Symbol(ps1)), "P_S1");
  EXPECT_EQ(rt::trim(d.Og_Symbol(ps1)), "P_2s1");
  EXPECT_EQ(d.Mag_Type(ps1), 4);
  EXPECT_EQ(rows_of(d.Og_Bns_Matrix, ps1), (std::array<int32_t, 9>{1, 0, 0, 0, 1, 0, 0, 0, 2}));
  EXPECT_EQ(d.Ops_Count(ps1), 2);
  EXPECT_EQ(d.Bns_Op_Time_Reversal(2, ps1), -1);
  EXPECT_EQ(d.Bns_Op_Translation(3, 2, ps1), 1);
  EXPECT_EQ(d.Bns_Op_Denominator(2, ps1), 2);

  // Sites run from the general position down to "a"; a 27th site is "A":
  // Pmmm (BNS 47.249) has its general position 8A and 1a at the origin.
  const int32_t pmmm = group_of(47, 249);
  ASSERT_NE(pmmm, 0);
  EXPECT_EQ(rt::trim(d.Bns_Symbol(pmmm)), "Pmmm");
  ASSERT_EQ(d.Wyckoff_Count(pmmm), 27);
  EXPECT_EQ(d.Wyckoff_Letter(1, pmmm), "A");
  EXPECT_EQ(d.Wyckoff_Multiplicity(1, pmmm), 8);
  EXPECT_EQ(d.Wyckoff_Letter(27, pmmm), "a");
  EXPECT_EQ(d.Wyckoff_Multiplicity(27, pmmm), 1);
  EXPECT_EQ(d.Wyckoff_Letter(26, pmmm), "b");  // 1b at 1/2,0,0
  EXPECT_EQ(d.Bns_Wyckoff_Translation(1, 1, 26, pmmm), 1);
  EXPECT_EQ(d.Bns_Wyckoff_Denominator(1, 26, pmmm), 2);
  // F m -3 m (BNS 225.116): 48 listed positions on four lattice points.
  const int32_t fm3m = group_of(225, 116);
  ASSERT_NE(fm3m, 0);
  EXPECT_EQ(d.Wyckoff_Pos_Count(1, fm3m), 48);
  EXPECT_EQ(d.Wyckoff_Multiplicity(1, fm3m), 192);
  EXPECT_EQ(d.Bns_Lattice_Count(fm3m), 6);
}

TEST_F(MagneticDatabase, PointOperatorTablesCarryTheNamesAndMatricesOfTheirForms) {
  ASSERT_TRUE(load_generated_database());
  const auto& d = MAGNETIC_DATABASE;
  // The names in the database's numbering, as the operator-text tables list them.
  const char* cubic[48] = {"1",       "2x",      "2y",       "2z",       "3xyz-1",   "3xy-z",   "3-xyz",   "3x-yz",
                           "3xyz",    "3x-yz-1", "3xy-z-1",  "3-xyz-1",  "2-xy",     "4z",      "4z-1",    "2xy",
                           "2-yz",    "2yz",     "4x",       "4x-1",     "2-xz",     "4y-1",    "2xz",     "4y",
                           "-1",      "mx",      "my",       "mz",       "-3xyz-1",  "-3xy-z",  "-3-xyz",  "-3x-yz",
                           "-3xyz",   "-3x-yz-1", "-3xy-z-1", "-3-xyz-1", "m-xy",     "-4z",     "-4z-1",   "mxy",
                           "m-yz",    "myz",     "-4x",      "-4x-1",    "m-xz",     "-4y-1",   "mxz",     "-4y"};
  const char* hexagonal[24] = {"1",  "6z",  "3z",  "2z",    "3z-1",  "6z-1", "2x", "21", "2xy", "22", "2y", "23",
                               "-1", "-6z", "-3z", "mz",    "-3z-1", "-6z-1", "mx", "m1", "mxy", "m2", "my", "m3"};
  for (int n = 1; n <= 48; ++n) EXPECT_EQ(rt::trim(d.Db_Nonhex_Op_Name(n)), cubic[n - 1]) << n;
  for (int n = 1; n <= 24; ++n) EXPECT_EQ(rt::trim(d.Db_Hex_Op_Name(n)), hexagonal[n - 1]) << n;

  // M(i, j) is the coefficient of coordinate j in component i of the image.
  EXPECT_EQ(rt::trim(d.Db_Nonhex_Op_Xyz(5)), "y,z,x");
  EXPECT_EQ(rows_of(d.Db_Nonhex_Op_Matrix, 5), (std::array<int32_t, 9>{0, 1, 0, 0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(rt::trim(d.Db_Hex_Op_Xyz(2)), "x-y,x,z");
  EXPECT_EQ(rows_of(d.Db_Hex_Op_Matrix, 2), (std::array<int32_t, 9>{1, -1, 0, 1, 0, 0, 0, 0, 1}));
}

// Every position of every general site is the image of x,y,z under one of
// the group's operators: the point matrices, the operator numbers and the
// position matrices are all read the right way round.
TEST_F(MagneticDatabase, GeneralPositionsAreTheImagesUnderTheOperators) {
  ASSERT_TRUE(load_generated_database());
  const auto& d = MAGNETIC_DATABASE;
  int checked = 0;
  for (int32_t g = 1; g <= Magnetic_Db_Groups; ++g) {
    const bool hexagonal = d.Bns_Number(1, g) >= 143 && d.Bns_Number(1, g) <= 194;
    const auto& table = hexagonal ? d.Db_Hex_Op_Matrix : d.Db_Nonhex_Op_Matrix;
    std::set<std::array<int32_t, 9>> rotations;
    for (int32_t j = 1; j <= d.Ops_Count(g); ++j) rotations.insert(rows_of(table, d.Bns_Op_Point(j, g)));
    for (int32_t k = 1; k <= d.Wyckoff_Pos_Count(1, g); ++k) {
      std::array<int32_t, 9> r{};
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[3 * (i - 1) + j - 1] = d.Bns_Wyckoff_Xyz(i, j, k, 1, g);
      EXPECT_TRUE(rotations.count(r)) << "group " << g << " position " << k;
      ++checked;
    }
    for (int32_t s = 1; s <= d.Wyckoff_Count(g); ++s)
      EXPECT_EQ(d.Wyckoff_Multiplicity(s, g), d.Wyckoff_Pos_Count(s, g) * (d.Bns_Lattice_Count(g) - 2))
          << "group " << g << " site " << s;
  }
  EXPECT_GT(checked, 10000);
}

// A type-4 group whose OG description (another cell) lists other sites than
// its BNS one: reading the OG part leaves the BNS sites as the BNS part gave
// them, the cache carries both, and an OG operator count that differs from
// the BNS one is refused.
std::string type4_group(int og_operators) {
  const std::string position = "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  std::string og_ops = og_operators == 1 ? "1 0 0 0 1 1\n" : "1 0 0 0 1 1 1 0 0 0 1 -1\n";
  return "1 1 \"1.1\" \"P_S1\" 1 1 1 \"1.1.1\" \"P_2s1\"\n4\n1 0 0 0 1 0 0 0 1 0 0 0 1\n"
         "1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 1 0 0 1 1\n1\n1 1 \"a\"\n" + position +
         std::to_string(og_operators) + "\n" + og_ops + "4\n1 0 0 1 0 1 0 1 0 0 1 1 1 1 1 2\n2\n1 2 \"b\"\n" + position +
         "2 4 \"a\"\n" + position + position;
}

TEST_F(MagneticDatabase, TypeFourGroupsKeepTheirBnsAndOgSitesApart) {
  {
    HomeVariable home(home_with("type4", database_with_first_group(type4_group(1))));
    Read_Magnetic_Database();
    ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
    const auto& d = MAGNETIC_DATABASE;
    EXPECT_EQ(d.Wyckoff_Count(1), 1);
    EXPECT_EQ(d.Wyckoff_Pos_Count(1, 1), 1);
    EXPECT_EQ(d.Wyckoff_Multiplicity(1, 1), 1);
    EXPECT_EQ(d.Wyckoff_Letter(1, 1), "a");
    EXPECT_EQ(d.Og_Wyckoff_Count(1), 2);
    EXPECT_EQ(d.Og_Wyckoff_Multiplicity(1, 1), 2);
    EXPECT_EQ(d.Og_Wyckoff_Letter(1, 1), "b");
    EXPECT_EQ(d.Og_Wyckoff_Pos_Count(2, 1), 2);
    EXPECT_EQ(d.Og_Wyckoff_Multiplicity(2, 1), 4);
    EXPECT_EQ(d.Og_Wyckoff_Count(2), 0);  // types 1-3 have no OG sites

    const uint64_t from_text = fingerprint_of_data_block();
    scratch_folder("type4_binary");
    Write_Magnetic_Binary();
    Remove_Magnetic_Database();
    Allocate_Magnetic_Database();
    Read_Magnetic_Binary();
    ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
    EXPECT_EQ(fingerprint_of_data_block(), from_text);
  }
  HomeVariable home(home_with("type4_ops", database_with_first_group(type4_group(2))));
  Read_Magnetic_Database();
  EXPECT_TRUE(Magnetic_Db_Error);
  EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message),
            " => Error in the magnetic data base, group 1: OG operator count 2 differs from the BNS count 1");
  EXPECT_FALSE(Magnetic_Db_Loaded);
}

// A site whose multiplicity is not its positions times the centrings would
// size the group builders' operator lists wrongly: refused.
TEST_F(MagneticDatabase, SiteMultiplicityOutOfStepWithTheLatticeIsRefused) {
  std::string group = small_group(1);
  const size_t at = group.find("1 1 \"a\"");
  ASSERT_NE(at, std::string::npos);
  group.replace(at, 3, "1 2");
  HomeVariable home(home_with("multiplicity", database_with_first_group(group)));
  Read_Magnetic_Database();
  EXPECT_TRUE(Magnetic_Db_Error);
  EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message),
            " => Error in the magnetic data base, group 1: BNS Wyckoff site 1 has multiplicity 2 for 1 positions and 3 "
            "lattice translations");
  EXPECT_FALSE(Magnetic_Db_Loaded);
}

TEST_F(MagneticDatabase, BinaryCacheRoundTripGivesIdenticalArraysAndTheLayoutSize) {
  ASSERT_TRUE(load_generated_database());
  const uint64_t from_text = fingerprint_of_data_block();
  const auto& d = MAGNETIC_DATABASE;
  // The byte counts of the cache's parts.
  uint64_t size = (48 + 24) * 58;
  for (int32_t g = 1; g <= Magnetic_Db_Groups; ++g) {
    const int descriptions = d.Mag_Type(g) == 4 ? 2 : 1;
    size += 72 + 4 + (descriptions == 2 ? 52 : 0);
    for (int n = 0; n < descriptions; ++n) {
      const int32_t lattice = n == 0 ? d.Bns_Lattice_Count(g) : d.Og_Lattice_Count(g);
      const auto& sites = n == 0 ? d.Wyckoff_Count : d.Og_Wyckoff_Count;
      const auto& positions = n == 0 ? d.Wyckoff_Pos_Count : d.Og_Wyckoff_Pos_Count;
      size += 4 + 24 * d.Ops_Count(g) + 4 + 16 * lattice + 4;
      for (int32_t s = 1; s <= sites(g); ++s) size += 9 + 88 * positions(s, g);
    }
  }
  scratch_folder("binary");
  Write_Magnetic_Binary();
  ASSERT_FALSE(Magnetic_Db_Error);
  EXPECT_EQ(std::filesystem::file_size("magnetic_data.bin"), size);

  Remove_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Db_Complete);
  Allocate_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Db_Complete);  // allocated is not read
  EXPECT_NE(fingerprint_of_data_block(), from_text);  // the fresh block is empty
  Read_Magnetic_Binary();
  ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
  EXPECT_TRUE(Magnetic_Db_Complete);
  EXPECT_EQ(fingerprint_of_data_block(), from_text);

  // A cut cache ends the run with a read error.
  std::filesystem::resize_file("magnetic_data.bin", size / 2);
  try {
    Read_Magnetic_Binary();
    FAIL() << "a cut cache was read without a stop";
  } catch (const rt::Stop& stop) {
    EXPECT_NE(stop.status, 0);
  }
}

TEST_F(MagneticDatabase, CutDatabaseEndsTheRunWithAReadErrorAndReleasesTheTable) {
  ASSERT_TRUE(std::filesystem::exists(generated_file())) << "run scripts/generate.d/magnetic-database first";
  const std::string whole = read_file(generated_file());
  // Inside the point tables, in the middle of a group, and a value cut in two.
  for (size_t cut : {size_t{1000}, whole.size() / 2, whole.size() - 3}) {
    HomeVariable home(home_with("cut", whole.substr(0, cut)));
    try {
      Read_Magnetic_Database();
      ADD_FAILURE() << "a database cut at byte " << cut << " was read without a stop";
    } catch (const rt::Stop& stop) {
      EXPECT_NE(stop.status, 0) << cut;
      EXPECT_NE(stop.text.find("magnetic_data.txt"), std::string::npos) << stop.text;
    }
    EXPECT_FALSE(Magnetic_Db_Loaded) << cut;
    EXPECT_EQ(rt::unit_of_file(rt::trim(Magnetic_Db_Path)), -1) << "the unit was left open";
  }
}

TEST_F(MagneticDatabase, MisnumberedPointTablesStopTheReadWithTheirMessages) {
  struct Case {
    int nonhex_first, hex_first;
    const char* message;
  };
  for (const Case& c : {Case{2, 1, "Error in numbering of nonhexagonal point operators"},
                        Case{1, 3, "Error in numbering of hexagonal point operators"}}) {
    HomeVariable home(home_with("numbering", point_tables(c.nonhex_first, c.hex_first)));
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Db_Error);
    EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message), c.message);
    EXPECT_EQ(Magnetic_Db_Error_Message.size(), 256u);
    EXPECT_FALSE(Magnetic_Db_Loaded) << "a half-read table is released";
    EXPECT_FALSE(Magnetic_Db_Complete);
  }
}

// Counts beyond the data block would write past its arrays: refused.
TEST_F(MagneticDatabase, CountsAboveTheLimitsAreRefusedWithAModuleError) {
  const std::string header = "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n";
  const std::string one_op = "1\n1 0 0 0 1 1\n";
  const std::string lattice = "3\n1 0 0 1 0 1 0 1 0 0 1 1\n";
  struct Case {
    std::string group;
    const char* expected;
  };
  const Case cases[] = {
      {header + "97\n", "BNS operator count 97 is outside 0..96"},
      {header + "-1\n", "BNS operator count -1 is outside 0..96"},
      {header + one_op + "7\n", "BNS lattice translation count 7 is outside 0..6"},
      {header + one_op + lattice + "28\n", "BNS Wyckoff site count 28 is outside 0..27"},
      {header + one_op + lattice + "1\n97 97 \"a\"\n", "BNS Wyckoff position count 97 is outside 0..96"},
      {header + "1\n49 0 0 0 1 1\n", "BNS operator 1 refers to point operator 49, outside 1..48"},
      {"1 3 \"1.3\" \"P_S1\" 1 3 3 \"1.3.3\" \"P_2s1\"\n4\n1 0 0 0 1 0 0 0 2 0 0 0 1\n" + one_op + lattice +
           "0\n100\n",
       "OG operator count 100 is outside 0..96"},
  };
  for (const Case& c : cases) {
    HomeVariable home(home_with("limits", point_tables() + c.group));
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Db_Error) << c.expected;
    EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message),
              std::string(" => Error in the magnetic data base, group 1: ") + c.expected);
    EXPECT_FALSE(Magnetic_Db_Loaded);
  }
}

// A group of types 1 to 3 has no OG part; an empty operator or lattice list
// still takes its line; a second read reuses the allocated arrays.
TEST_F(MagneticDatabase, EmptyListsTakeALineAndASecondReadReusesTheArrays) {
  const std::string empty_group =
      "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n3\n0\n\n0\n\n1\n1 1 \"a\"\n"
      "1 1 1 2 1 0 0 0 1 0 0 0 1 -1 0 0 0 -1 0 0 0 -1   trailing words are ignored\n";
  HomeVariable home(home_with("empty", database_with_first_group(empty_group)));
  Read_Magnetic_Database();
  ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
  const auto& d = MAGNETIC_DATABASE;
  EXPECT_EQ(d.Mag_Type(1), 3);
  EXPECT_EQ(d.Ops_Count(1), 0);
  EXPECT_EQ(d.Bns_Lattice_Count(1), 0);
  EXPECT_EQ(d.Bns_Wyckoff_Moment(3, 3, 1, 1, 1), -1);
  EXPECT_EQ(d.Bns_Wyckoff_Denominator(1, 1, 1), 2);
  EXPECT_EQ(rt::trim(d.Bns_Symbol(2)), "P1");
  EXPECT_EQ(rt::trim(d.Og_Number_Text(Magnetic_Db_Groups)), "1.1.1651");
  EXPECT_EQ(rt::trim(d.Db_Nonhex_Op_Name(48)), "op48");

  EXPECT_TRUE(Magnetic_Db_Complete);
  const int32_t* before = d.Bns_Wyckoff_Xyz.data();
  Read_Magnetic_Database();
  EXPECT_FALSE(Magnetic_Db_Error);
  EXPECT_TRUE(Magnetic_Db_Complete);
  EXPECT_EQ(d.Bns_Wyckoff_Xyz.data(), before);
  Allocate_Magnetic_Database();
  EXPECT_EQ(d.Bns_Wyckoff_Xyz.data(), before);
}

TEST_F(MagneticDatabase, BinaryCacheNeedsAnAllocatedTable) {
  scratch_folder("unallocated");
  Write_Magnetic_Binary();
  EXPECT_TRUE(Magnetic_Db_Error);
  EXPECT_FALSE(std::filesystem::exists("magnetic_data.bin"));
  Read_Magnetic_Binary();
  EXPECT_TRUE(Magnetic_Db_Error);
  EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message), " => Read_Magnetic_Binary: the magnetic data base is not allocated");
  EXPECT_FALSE(Magnetic_Db_Loaded);
}

// The cache is checked as the text file is: an operator number outside the
// point-operator table (a damaged byte) stops the read with the module error.
TEST_F(MagneticDatabase, DamagedCacheOperatorNumberIsRefusedLikeTheTextFiles) {
  HomeVariable home(home_with("damaged", database_with_first_group(small_group(1))));
  Read_Magnetic_Database();
  ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
  Write_Magnetic_Binary();
  ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
  // Point tables, group 1's numbers and symbols (72 bytes), its type and its
  // operator count: then the point number of its first operator.
  const std::streamoff at = (48 + 24) * 58 + 72 + 4 + 4;
  {
    std::fstream f("magnetic_data.bin", std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(at);
    int32_t point = 0;
    f.read(reinterpret_cast<char*>(&point), 4);
    ASSERT_EQ(point, 1);
    point = 49;
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(&point), 4);
  }
  Read_Magnetic_Binary();
  EXPECT_TRUE(Magnetic_Db_Error);
  EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message),
            " => Error in the magnetic data base, group 1: BNS operator 1 refers to point operator 49, outside 1..48");
  EXPECT_FALSE(Magnetic_Db_Loaded);
}

// The cache is written whole: when the disk refuses the bytes half way
// (here a file-size limit), the run ends and the previous cache stays intact.
TEST_F(MagneticDatabase, CacheThatCannotBeWrittenWholeLeavesThePreviousOne) {
  HomeVariable home(home_with("whole", database_with_first_group(small_group(1))));
  Read_Magnetic_Database();
  ASSERT_FALSE(Magnetic_Db_Error) << Magnetic_Db_Error_Message;
  Write_Magnetic_Binary();
  const std::string previous = read_file("magnetic_data.bin");
  ASSERT_GT(previous.size(), 100000u);

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 65536;
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool stopped = false;
  try {
    Write_Magnetic_Binary();
  } catch (const rt::Stop& stop) {
    stopped = true;
    EXPECT_NE(stop.status, 0);
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(stopped) << "a cache cut by the disk was reported as written";
  EXPECT_EQ(read_file("magnetic_data.bin"), previous);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 2) << "the cache and the Databases folder only, no temporary file left";
}

// A zero denominator would make infinite or undefined fractions in every
// report of the group: the reader refuses it as it refuses a bad count.
TEST_F(MagneticDatabase, ZeroDenominatorsAreRefusedWithAModuleError) {
  const std::string header = "1 1 \"1.1\" \"P1\" 1 1 1 \"1.1.1\" \"P1\"\n1\n";
  const std::string lattice = "3\n1 0 0 1 0 1 0 1 0 0 1 1\n";
  const std::string site = "1\n1 1 \"a\"\n0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n";
  struct Case {
    std::string group;
    const char* expected;
  };
  const Case cases[] = {
      {header + "1\n1 0 0 0 0 1\n" + lattice + site, "BNS operator 1 has the denominator 0"},
      {header + "1\n1 0 0 0 1 1\n3\n1 0 0 1 0 1 0 0 0 0 1 1\n" + site,
       "BNS lattice translation 2 has the denominator 0"},
      {header + "1\n1 0 0 0 1 1\n" + lattice + "1\n1 1 \"a\"\n0 0 0 0 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n",
       "BNS Wyckoff position 1 of site 1 has the denominator 0"},
      {"1 3 \"1.3\" \"P_S1\" 1 3 3 \"1.3.3\" \"P_2s1\"\n4\n1 0 0 0 1 0 0 0 2 0 0 0 0\n",
       "the OG to BNS origin has the denominator 0"},
  };
  for (const Case& c : cases) {
    HomeVariable home(home_with("denominators", database_with_first_group(c.group)));
    Read_Magnetic_Database();
    EXPECT_TRUE(Magnetic_Db_Error) << c.expected;
    EXPECT_EQ(rt::trim(Magnetic_Db_Error_Message),
              std::string(" => Error in the magnetic data base, group 1: ") + c.expected);
    EXPECT_FALSE(Magnetic_Db_Loaded);
  }
}

}  // namespace
