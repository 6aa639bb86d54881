// Reports of single magnetic groups: the formatted report in the standard
// and a shifted setting, the compact listing and the unformatted records,
// one group of each type, against golden texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

class MagneticReports : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    Reset_Magnetic_Database_Module();
    reset_symmetry_module();
    ASSERT_TRUE(load_generated_database());
    folder_ = scratch_folder("reports");
  }
  void TearDown() override {
    Reset_Magnetic_Database_Module();
    reset_symmetry_module();
    std::filesystem::current_path(start_);
  }

  // What the report of g writes to a unit of its own.
  template <class... A>
  std::vector<std::string> to_unit(int32_t g, A&&... more) {
    const std::string file = folder_ + "/report.txt";
    rt::open(41, {.file = file, .status = rt::Status::Replace});
    write_magnetic_data(g, 41, std::forward<A>(more)...);
    rt::close(41);
    return lines_of(read_file(file));
  }

  static void expect_golden(const std::vector<std::string>& got, const char* name) {
    const auto want = lines_of(read_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/database/golden/" + name));
    ASSERT_FALSE(want.empty()) << name;
    EXPECT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i)
      EXPECT_EQ(got[i], want[i]) << name << " line " << i + 1;
  }

  std::filesystem::path start_;
  std::string folder_;
};

// Group numbers in BNS order: 1.2 P11' is 2, 1.3 P_S1 is 3, 3.3 P2' is 10,
// 143.1 P3 is 1231.
constexpr int32_t P11_prime = 2, P_S1 = 3, P2_prime = 10, P3 = 1231, P_b2_12_12 = 118;

TEST_F(MagneticReports, OneGroupOfEachTypeMatchesItsGoldenReport) {
  Current_Hexagonal = false;
  expect_golden(to_unit(P11_prime), "magnetic_report_p11prime.txt");  // type 2
  expect_golden(to_unit(P_S1), "magnetic_report_ps1.txt");            // type 4
  RealMat3 identity{};
  for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0f;
  RealVec3 origin{};
  origin(1) = 0.25f;
  expect_golden(to_unit(P2_prime, identity, origin), "magnetic_report_p2prime_shifted.txt");  // type 3

  // Type 1 on hexagonal axes, on standard output with several cells to a line.
  Current_Hexagonal = true;
  rt::ConsoleCapture console;
  write_magnetic_data(P3);
  expect_golden(lines_of(console.out()), "magnetic_report_p3.txt");
}

TEST_F(MagneticReports, DescriptionChoiceOfATypeFourGroup) {
  RealMat3 identity{};
  for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0f;
  const RealVec3 origin{};
  // The OG description in a non-standard setting: the head, the OG head with
  // the setting text, the OG positions and the closing line; no BNS part.
  const std::vector<std::string> og = to_unit(P_S1, identity, origin, true, "OG");
  const std::vector<std::string> expected_tail = {
      "",
      "   --------------------------------------------------------- ",
      "   Opechowski-Guccione Description in a non-standard setting ",
      "   --------------------------------------------------------- ",
      "",
      "   The operators are transformed from the standard setting to: (a,b,c; 0,0,0)",
      "  ",
      "  Number of OG Wyckoff positions:   1",
      "  ",
      "   Wyckoff site #  1:    2   2a",
      "   #  1: " + std::string(35 - 13, ' ') + "(x,y,z;u,v,w)",
      // The constant part is brought into the cell: z+1 becomes z.
      "   #  2: " + std::string(35 - 16, ' ') + "(x,y,z;-u,-v,-w)",
      "  "};
  ASSERT_EQ(og.size(), 5 + expected_tail.size());
  for (size_t i = 0; i < expected_tail.size(); ++i) EXPECT_EQ(og[5 + i], expected_tail[i]) << i;

  // The same letters in lower case name neither description.
  for (const std::string& line : to_unit(P_S1, std::nullopt, std::nullopt, std::nullopt, "og"))
    EXPECT_EQ(line.find("Wyckoff"), std::string::npos) << line;
  // Types 1 to 3 ignore the choice.
  bool bns_positions = false;
  for (const std::string& line : to_unit(P11_prime, std::nullopt, std::nullopt, std::nullopt, "OG"))
    bns_positions = bns_positions || line == "  Number of Wyckoff positions:   1";
  EXPECT_TRUE(bns_positions);
}

TEST_F(MagneticReports, DirectFalsePrintsTheRoundedInverseAndMinusTheOrigin) {
  RealMat3 m{};
  m(1, 1) = 2.0f;  // a' = 2a
  m(2, 2) = 1.0f;
  m(3, 3) = 1.0f;
  RealVec3 origin{};
  origin(3) = 0.5f;
  const auto lines = to_unit(P11_prime, m, origin, false);
  // The inverse of M is (1/2, 1, 1), rounded half away from zero to (1, 1, 1).
  EXPECT_EQ(lines[10], "   The operators are transformed from the standard setting to: (a,b,c; 0,0,-1/2)");
}

TEST_F(MagneticReports, SingularSettingWritesOnlyTheMessageOnStandardOutput) {
  RealMat3 singular{};
  singular(1, 1) = 1.0f;
  const RealVec3 origin{};
  rt::ConsoleCapture console;
  EXPECT_TRUE(to_unit(P11_prime, singular, origin).empty());
  EXPECT_EQ(console.out(), " => Inversion Matrix Failed in: write_magnetic_data!\n");
}

TEST_F(MagneticReports, ListingOfATypeFourGroupMatchesItsGolden) {
  Current_Hexagonal = false;
  const std::string file = folder_ + "/listing.txt";
  rt::open(42, {.file = file, .status = rt::Status::Replace});
  Write_Magnetic_Group_Listing(P_S1, 42);
  rt::close(42);
  const auto want = lines_of(read_file(std::string(MORVELAN_TEST_SOURCE_DIR) + "/database/golden/magnetic_listing_ps1.txt"));
  EXPECT_EQ(lines_of(read_file(file)), want);
}

// OG positions are written with the OG matrices: in P_b2_12_12 the OG cell
// is the BNS cell with permuted axes, and OG site d lies at 1/2,y,1/4.
TEST_F(MagneticReports, OgPositionsUseTheirOwnMatrices) {
  ASSERT_EQ(rt::trim(MAGNETIC_DATABASE.Bns_Symbol(P_b2_12_12)), "P_b2_12_12");
  const std::string file = folder_ + "/listing118.txt";
  rt::open(43, {.file = file, .status = rt::Status::Replace});
  Write_Magnetic_Group_Listing(P_b2_12_12, 43);
  rt::close(43);
  const auto lines = lines_of(read_file(file));
  auto og = std::find(lines.begin(), lines.end(), "# Wyckoff sites (OG):   5");
  ASSERT_NE(og, lines.end());
  auto site_d = std::find(og, lines.end(), "Wyckoff site #  2:    4   4d");
  ASSERT_NE(site_d, lines.end());
  EXPECT_EQ(*(site_d + 1), "(1/2,y,1/4;0,v,0)");
  auto bns_d = std::find(lines.begin(), og, "Wyckoff site #  2:    4   4d");
  ASSERT_NE(bns_d, og);
  EXPECT_EQ(*(bns_d + 1), "(0,0,z;0,0,w)");
}

// The records of P_S1 read back with their 4-byte length markers.
TEST_F(MagneticReports, RecordsCarryTheListingItemsOneToARecord) {
  Current_Hexagonal = false;
  const std::string file = folder_ + "/records.bin";
  rt::open(44, {.file = file, .status = rt::Status::Replace, .form = rt::Form::Unformatted});
  Write_Magnetic_Group_Records(P_S1, 44);
  rt::close(44);
  const std::string bytes = read_file(file);
  std::vector<std::string> records;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    ASSERT_GE(n, 0);
    ASSERT_LE(at + 8 + static_cast<size_t>(n), bytes.size());
    records.push_back(bytes.substr(at + 4, static_cast<size_t>(n)));
    int32_t closing = 0;
    std::memcpy(&closing, bytes.data() + at + 4 + n, 4);
    EXPECT_EQ(closing, n);
    at += 8 + static_cast<size_t>(n);
  }
  auto integer = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto site = [&](int32_t count, int32_t multiplicity, const char* letter) {
    return integer(count) + integer(multiplicity) + letter;
  };
  const std::vector<std::string> expected = {
      integer(3), integer(4), rt::fit("BNS:1.3          P_S1", 34), rt::fit(" OG:1.3.3        P_2s1", 34),
      "(0,0,0; a,b,2c)",
      integer(2), rt::fit("(1|0,0,0)", 30), rt::fit("(1|0,0,1/2)'", 30),
      integer(3), rt::fit("( 1,0,0)", 30), rt::fit("(0, 1,0)", 30), rt::fit("(0,0, 1)", 30),
      integer(1), site(2, 2, "a"), rt::fit("(x,y,z;u,v,w)", 35), rt::fit("(x,y,z+1/2;-u,-v,-w)", 35),
      integer(2), rt::fit("(1|0,0,0)", 30), rt::fit("(1|0,0,1)'", 30),
      integer(3), rt::fit("( 1,0,0)", 30), rt::fit("(0, 1,0)", 30), rt::fit("(0,0, 2)", 30),
      integer(1), site(2, 2, "a"), rt::fit("(x,y,z;u,v,w)", 35), rt::fit("(x,y,z+1;-u,-v,-w)", 35)};
  EXPECT_EQ(records, expected);
}

}  // namespace
