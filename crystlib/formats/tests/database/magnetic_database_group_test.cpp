// Magnetic space groups built from the database: every group of the
// generated database against spglib's magnetic database and the exact
// operator sets decoded from pymatgen's sqlite (reference written by
// scripts/references/make-magnetic-group-reference), then the lookup, naming, parent,
// setting and failure rules on chosen groups and on synthetic databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/formats/tests/database/magnetic_formats_test_support.h"
#include "crystlib/groups/tests/database/magnetic_test_support.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace magdb_test;

// Builds magnetic groups through Set_Magnetic_Group_From_Database and compares them with a
// reference file or with values written into the tests. The tests point the home folder at the
// generated database or a synthetic one and look groups up by number or symbol. Small helpers
// reduce a group to sorted texts, so that the order of its operators does not matter. The loaded
// database and the error flags are global and outlive a call; the tests on reading and releasing
// the database depend on that state.
class MagneticGroupFromDatabase : public Magnetic_Formats_Test {};

bool is_identity(const IntMat3& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

int time_reversal(const MSYM_OPER_TYPE& m) { return m.Phase < 0.0f ? -1 : 1; }

// The canonical text of the reference script: operators sorted, each
// "r11,...,r33,t1,t2,t3,tr" with translations in 48ths (0..47).
std::string canonical_operators(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  // Each operator becomes 13 integers: nine rotation elements row by row, three translations and
  // the time reversal. Ops and MOps share the index k, so both parts belong to the same operator.
  std::vector<std::vector<int>> ops;
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    std::vector<int> op;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) op.push_back(g.Ops(k).Rotation(i, j));
    for (int i = 1; i <= 3; ++i) {
      // Rounding removes the float error of thirds and sixths, and the remainder removes whole
      // cells. The remainder keeps its sign in C++, hence the correction below: -1/4 gives -12 and
      // then 36, while 1 gives 48 and then 0.
      int t = static_cast<int>(std::lround(g.Ops(k).Translation(i) * 48.0f)) % 48;
      op.push_back(t < 0 ? t + 48 : t);
    }
    op.push_back(time_reversal(g.MOps(k)));
    ops.push_back(op);
  }
  // Vectors compare element by element, so the text does not depend on the order in which the
  // group lists its operators.
  std::sort(ops.begin(), ops.end());
  std::string text;
  for (const auto& op : ops) {
    if (!text.empty()) text += ';';
    for (size_t i = 0; i < op.size(); ++i) text += (i ? "," : "") + std::to_string(op[i]);
  }
  return text;
}

// Hashes the text byte by byte: exclusive or, then a multiplication that wraps at 64 bits. The
// result is compared with hashes stored in the reference file, so neither the constants nor the
// 16-digit lower-case form may change on this side alone.
std::string fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(h));
  return buffer;
}

// Counts the operators by trace, determinant and time reversal; the map keeps the keys sorted. P-1
// gives "-3,-1,1=1;3,1,1=1", one inversion and one identity. Translations play no part, so a group
// that agrees here but not in its hash has the right kinds of operators with other matrices or
// translations.
std::string triples(const MAGNETIC_SPACE_GROUP_TYPE& g) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (int32_t k = 1; k <= g.Multiplicity; ++k) {
    const IntMat3& r = g.Ops(k).Rotation;
    ++counts[{r(1, 1) + r(2, 2) + r(3, 3), Determinant_Int3(r), time_reversal(g.MOps(k))}];
  }
  std::string text;
  for (const auto& [key, count] : counts) {
    if (!text.empty()) text += ';';
    text += std::to_string(std::get<0>(key)) + "," + std::to_string(std::get<1>(key)) + "," +
            std::to_string(std::get<2>(key)) + "=" + std::to_string(count);
  }
  return text;
}

// One row of the reference file. bns and og hold the group's numbers, not its symbols; hash and
// triples hold the texts expected from the two functions above.
struct Reference {
  int n = 0;
  std::string bns, og, hash, triples;
  int type = 0, multiplicity = 0;
};

std::vector<Reference> read_reference() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/database/magnetic_groups_reference.txt");
  std::vector<Reference> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    Reference r;
    // Fields are split at white space, so none of them may contain a blank. A file that cannot be
    // opened gives no rows at all, which the size check in the test reports.
    s >> r.n >> r.bns >> r.og >> r.type >> r.multiplicity >> r.hash >> r.triples;
    rows.push_back(r);
  }
  return rows;
}

// The crystal system changes exactly at these numbers (first of the next system).
const std::set<int> System_Starts = {8, 99, 661, 1231, 1339, 1503};

// Walks through the rows in file order. The crystal system is compared with that of the row
// before, so the reference has to be in ascending number.
TEST_F(MagneticGroupFromDatabase, EveryGroupAgreesWithSpglibAndTheSqliteOperators) {
  ASSERT_TRUE(std::filesystem::exists(generated_file())) << "run scripts/generate.d/magnetic-database first";
  const std::vector<Reference> reference = read_reference();
  ASSERT_EQ(reference.size(), 1651u);
  HomeVariable home(generated_home());
  std::string previous_system;
  int centred[3] = {0, 0, 0};
  for (const Reference& r : reference) {
    MAGNETIC_SPACE_GROUP_TYPE g;
    // The last argument keeps the database loaded, so the file is not read again for each of the
    // 1651 groups.
    Set_Magnetic_Group_From_Database(std::to_string(r.n), " ", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(IO_Formats_Error) << r.n << ": " << IO_Formats_Error_Text;
    ASSERT_TRUE(Magnetic_Db_Loaded);
    EXPECT_EQ(g.Shubnikov_Number, r.n);
    EXPECT_EQ(rt::trim(g.BNS_Number), r.bns) << r.n;
    EXPECT_EQ(rt::trim(g.OG_Number), r.og) << r.n;
    EXPECT_EQ(g.MagType, r.type) << r.n;
    ASSERT_EQ(g.Multiplicity, r.multiplicity) << r.n << " " << r.bns;
    EXPECT_EQ(triples(g), r.triples) << r.n << " " << r.bns;
    EXPECT_EQ(fnv1a(canonical_operators(g)), r.hash) << r.n << " " << r.bns << ": " << canonical_operators(g);

    int plain = 0, reversed = 0;
    for (int32_t k = 1; k <= g.Multiplicity; ++k)
      if (is_identity(g.Ops(k).Rotation)) ++(g.MOps(k).Phase > 0.0f ? plain : reversed);
    EXPECT_EQ(g.Num_Lat, plain) << r.n;
    // In a grey group (type 2) the reversed identities are 1' itself and its centred copies. They
    // do not count as anti-translations, so 0 is expected whatever reversed holds.
    EXPECT_EQ(g.Num_aLat, r.type == 2 ? 0 : reversed) << r.n;
    // NumOps leaves out the centring copies and, with the inversion at the origin, the inverted
    // half. For C2/m this gives 2 * 2 * 2 = 8.
    EXPECT_EQ(g.Multiplicity, g.NumOps * g.Num_Lat * (g.Centred == 2 ? 2 : 1)) << r.n;
    ++centred[g.Centred];

    const std::string system = rt::trim(g.Crystal_System);
    // Checks both directions: the system changes at each listed number and at no other. Group 1
    // has no predecessor to compare with.
    if (r.n > 1) { EXPECT_EQ(system != previous_system, System_Starts.count(r.n) == 1) << r.n << " " << system; }
    previous_system = system;
  }
  EXPECT_EQ(previous_system, "Cubic");
  // Every code of the centrosymmetry occurs.
  EXPECT_GT(centred[0], 0);
  // Code 1, an inversion off the origin, is tested on a synthetic group in
  // InversionOffTheOriginGivesItsCentre.
  EXPECT_GT(centred[2], 0);
  EXPECT_TRUE(Magnetic_Db_Loaded);
}

// One group by BNS symbol (database kept, so a test reads the file once).
MAGNETIC_SPACE_GROUP_TYPE group(std::string_view symbol, std::optional<std::string_view> parent = std::nullopt,
                                std::string_view setting = " ", std::optional<bool> mxyz = std::nullopt) {
  MAGNETIC_SPACE_GROUP_TYPE g;
  Set_Magnetic_Group_From_Database(symbol, setting, g, parent, mxyz, true);
  // An ASSERT cannot be used in a function that returns a value. After a failed lookup the caller
  // therefore still gets g and goes on with its own checks.
  EXPECT_FALSE(IO_Formats_Error) << symbol << ": " << IO_Formats_Error_Text;
  return g;
}

// Runs one group of each magnetic type, 1 to 4, through the same checks. The stored texts are
// padded with blanks to fixed lengths, so rt::fit brings the expected ones to the same length.
TEST_F(MagneticGroupFromDatabase, NamesPointGroupsParentsAndLattices) {
  HomeVariable home(generated_home());
  struct Case {
    const char* symbol;
    int number, type;
    const char* point_group;
    const char* lattice;
    int parent_number;
    const char* parent_symbol;
  };
  const Case cases[] = {
      {"P2_1'/c", 84, 3, "2'/m", "P", 14, "P2_1/c"},
      {"P_a2_1/c", 87, 4, "2/m1'", "P_a", 14, "P2_1/c"},
      {"P2_11'", 15, 2, "21'", "P", 4, "P2_1"},
      {"P-1", 4, 1, "-1", "P", 2, "P-1"},
  };
  for (const Case& c : cases) {
    const MAGNETIC_SPACE_GROUP_TYPE g = group(c.symbol);
    EXPECT_EQ(g.Shubnikov_Number, c.number) << c.symbol;
    EXPECT_EQ(g.MagType, c.type) << c.symbol;
    EXPECT_EQ(g.Mag_Point_Group, rt::fit(c.point_group, 34)) << c.symbol;
    EXPECT_EQ(g.Lattice_Type, rt::fit(c.lattice, 3)) << c.symbol;
    EXPECT_EQ(g.Lattice_Symbol, rt::fit(c.lattice, 4)) << c.symbol;
    EXPECT_EQ(g.Parent_Number, c.parent_number) << c.symbol;
    EXPECT_EQ(g.Parent_Symbol, rt::fit(c.parent_symbol, 20)) << c.symbol;
    EXPECT_TRUE(g.Standard_Setting);
    EXPECT_FALSE(g.Mx_Form);
    EXPECT_TRUE(g.Cell_Known);
    EXPECT_FALSE(g.Constraints_Given);
    // No parent text was passed, so both parent transformations stay blank although the parent's
    // number and symbol are known.
    EXPECT_EQ(g.From_Parent, std::string(80, ' '));
    EXPECT_EQ(g.To_Parent, std::string(80, ' '));
    EXPECT_EQ(g.To_Standard, rt::fit("a,b,c;0,0,0", 80));
    EXPECT_EQ(g.From_Standard, rt::fit("a,b,c;0,0,0", 80));
    // Numbers 1 to 7 are triclinic, since 8 is the first entry of System_Starts.
    EXPECT_EQ(g.Crystal_System, rt::fit(c.number <= 7 ? "Triclinic" : "Monoclinic", 12));
  }

  // The grey group: no anti-translations although its 1' is a pure translation.
  const MAGNETIC_SPACE_GROUP_TYPE grey = group("P2_11'");
  EXPECT_EQ(grey.Num_aLat, 0);
  EXPECT_EQ(grey.Multiplicity, 4);
  // The type-4 group: one anti-translation (a/2) with time reversal.
  const MAGNETIC_SPACE_GROUP_TYPE black = group("P_a2_1/c");
  ASSERT_EQ(black.Num_aLat, 1);
  // The first index is the axis and the second the vector, so these three lines read one vector,
  // (1/2, 0, 0).
  EXPECT_FLOAT_EQ(black.aLatt(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(black.aLatt(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(black.aLatt(3, 1), 0.0f);
  // The zero translation counts as a lattice vector, so a cell without centring has Num_Lat 1, not
  // 0.
  ASSERT_EQ(black.Num_Lat, 1);
  EXPECT_FLOAT_EQ(black.Latt(1, 1), 0.0f);
}

TEST_F(MagneticGroupFromDatabase, CentringsOperatorTextsAndCentrosymmetry) {
  HomeVariable home(generated_home());
  // P-1: the inversion at the origin halves the reduced set.
  const MAGNETIC_SPACE_GROUP_TYPE p1bar = group("P-1");
  // Code 2 stands for a plain inversion at the origin. It is left out of the reduced set, so one
  // operator times 2 gives the multiplicity 2.
  EXPECT_EQ(p1bar.Centred, 2);
  EXPECT_EQ(p1bar.Centre, rt::fit("Centrosymmetric, -1@the origin ", 80));
  EXPECT_EQ(p1bar.NumOps, 1);
  EXPECT_EQ(p1bar.Multiplicity, 2);
  // P-1': the inversion goes with time reversal and does not count.
  const MAGNETIC_SPACE_GROUP_TYPE primed = group("P-1'");
  EXPECT_EQ(primed.Centred, 0);
  EXPECT_EQ(primed.Centre, rt::fit("Non-Centrosymmetric", 80));
  EXPECT_EQ(primed.NumOps, 2);
  EXPECT_EQ(rt::trim(primed.Op_Symbols(2)), "-x,-y,-z");
  // A moment is an axial vector, which an inversion alone leaves unchanged; the minus signs come
  // from the time reversal.
  EXPECT_EQ(rt::trim(primed.MOp_Symbols(2)), "-u,-v,-w");
  EXPECT_FLOAT_EQ(primed.MOps(2).Phase, -1.0f);

  // C2/m (BNS 12.58): the C centring copies each operator with (1/2,1/2,0).
  const MAGNETIC_SPACE_GROUP_TYPE c2m = group("C2/m");
  ASSERT_EQ(c2m.Num_Lat, 2);
  EXPECT_FLOAT_EQ(c2m.Latt(1, 2), 0.5f);
  EXPECT_FLOAT_EQ(c2m.Latt(2, 2), 0.5f);
  ASSERT_EQ(c2m.Multiplicity, 8);
  EXPECT_EQ(c2m.NumOps, 2);
  // With 8 operators and 2 lattice vectors the blocks are 4 long, and operator m + 4 is operator m
  // moved by the centring. That move changes neither the rotation nor the action on the moment.
  for (int32_t m = 1; m <= 4; ++m) {
    EXPECT_EQ(c2m.Ops(m + 4).Rotation, c2m.Ops(m).Rotation);
    EXPECT_EQ(c2m.MOp_Symbols(m + 4), c2m.MOp_Symbols(m));
    EXPECT_EQ(c2m.MOps(m + 4), c2m.MOps(m));
  }
  EXPECT_EQ(rt::trim(c2m.Op_Symbols(1)), "x,y,z");
  EXPECT_EQ(rt::trim(c2m.Op_Symbols(5)), "x+1/2,y+1/2,z");
  EXPECT_EQ(rt::trim(c2m.MOp_Symbols(1)), "u,v,w");

  // Moment notation: the texts become the words of "x,y,z mx,my,mz +1".
  const MAGNETIC_SPACE_GROUP_TYPE mx = group("P-1'", std::nullopt, " ", true);
  EXPECT_TRUE(mx.Mx_Form);
  EXPECT_EQ(rt::trim(mx.Op_Symbols(2)), "-x,-y,-z");
  EXPECT_EQ(rt::trim(mx.MOp_Symbols(2)), "-mx,-my,-mz");
}

TEST_F(MagneticGroupFromDatabase, ParentTextsAndSettings) {
  HomeVariable home(generated_home());
  const MAGNETIC_SPACE_GROUP_TYPE three = group("P2_1'/c", "P2_1/c 14 a,b,c;0,0,0");
  EXPECT_EQ(three.Parent_Symbol, rt::fit("P2_1/c", 20));
  EXPECT_EQ(three.Parent_Number, 14);
  EXPECT_EQ(three.From_Parent, rt::fit("a,b,c;0,0,0", 80));
  const MAGNETIC_SPACE_GROUP_TYPE two = group("P2_1'/c", "P2_1/c a,b,c;0,0,0");
  EXPECT_EQ(two.Parent_Symbol, rt::fit("P2_1/c", 20));
  // The number is not looked up from the symbol: a parent text without one gives 0.
  EXPECT_EQ(two.Parent_Number, 0);
  EXPECT_EQ(two.From_Parent, rt::fit("a,b,c;0,0,0", 80));
  // Leading blanks do not cut the symbol.
  const MAGNETIC_SPACE_GROUP_TYPE indented = group("P2_1'/c", "   P2_1/c 14 -a,b,-c;0,0,0");
  EXPECT_EQ(indented.Parent_Symbol, rt::fit("P2_1/c", 20));
  EXPECT_EQ(indented.From_Parent, rt::fit("-a,b,-c;0,0,0", 80));

  // Blank and the plain standard text need no change; any other text does.
  const MAGNETIC_SPACE_GROUP_TYPE standard = group("C2/m", std::nullopt, "a,b,c;0,0,0");
  const MAGNETIC_SPACE_GROUP_TYPE blank = group("C2/m", std::nullopt, " ");
  EXPECT_EQ(standard.From_Standard, rt::fit("a,b,c;0,0,0", 80));
  EXPECT_EQ(canonical_operators(standard), canonical_operators(blank));
  // Clears errors left by earlier calls, so the check below speaks only of this setting change.
  Symmetry_State.reset();
  // The two leading blanks make this text differ from the plain standard one, so the setting
  // change runs although it is the identity. The blank From_Standard shows that it ran, and the
  // multiplicity stays 8.
  const MAGNETIC_SPACE_GROUP_TYPE changed = group("C2/m", std::nullopt, "  a,b,c;0,0,0");
  EXPECT_FALSE(Symmetry_State.Symmetry_Error) << Symmetry_State.Symmetry_Error_Message;
  EXPECT_EQ(changed.From_Standard, std::string(80, ' '));  // written by the setting change
  EXPECT_EQ(changed.Multiplicity, 8);
  // A cell doubled along a holds two primitive cells: 2 lattice vectors and 2 * 2 = 4 operators.
  const MAGNETIC_SPACE_GROUP_TYPE doubled = group("P-1", std::nullopt, "2a,b,c;0,0,0");
  EXPECT_EQ(doubled.Multiplicity, 4);
  EXPECT_EQ(doubled.Num_Lat, 2);

  // A setting that cannot be read gives no group: a failure of this module
  // too (the symmetry module's message says why), not an empty group.
  MAGNETIC_SPACE_GROUP_TYPE g;
  Set_Magnetic_Group_From_Database("P-1", "q,r,s;0,0,0", g, std::nullopt, std::nullopt, true);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(rt::trim(IO_Formats_Error_Text), " The setting 'q,r,s;0,0,0' of the magnetic group makes no transformation");
  EXPECT_TRUE(Symmetry_State.Symmetry_Error);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_FALSE(g.Ops.allocated());
}

TEST_F(MagneticGroupFromDatabase, IllegalNumbersAndSymbolsLeaveTheInitialGroup) {
  HomeVariable home(generated_home());
  struct Case {
    std::string symbol;
    std::string message;
  };
  // 0 and 1652 lie just outside the valid range 1 to 1651. The number is printed four columns
  // wide, so 99999 turns into asterisks. A text that starts with a number, such as "-5, P1", is
  // taken as that number; the others are looked up as symbols, where case and leading blanks
  // count.
  const std::vector<Case> cases = {
      {"0", " => The number of the Shubnikov group:    0 is illegal!"},
      {"1652", " => The number of the Shubnikov group: 1652 is illegal!"},
      {"99999", " => The number of the Shubnikov group: **** is illegal!"},
      {"-5, P1", " => The number of the Shubnikov group:   -5 is illegal!"},
      {" P-1", " => The BNS symbol:  P-1 is illegal! "},
      {"p-1", " => The BNS symbol: p-1 is illegal! "},
      {"", " => The BNS symbol:  is illegal! "},
      // (a long symbol quoted whole: the message is never cut)
      {std::string(10000, 'Q'), " => The BNS symbol: " + std::string(10000, 'Q') + " is illegal! "},
  };
  for (const Case& c : cases) {
    // Starts from a valid group, so the checks after the failure prove that its old contents were
    // cleared.
    MAGNETIC_SPACE_GROUP_TYPE g = group("P-1");
    ASSERT_EQ(g.Multiplicity, 2) << "before " << c.symbol.substr(0, 20) << ": " << IO_Formats_Error_Text;
    Set_Magnetic_Group_From_Database(c.symbol, " ", g, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(IO_Formats_Error) << c.symbol.substr(0, 20);
    EXPECT_EQ(IO_Formats_Error_Text, rt::fit(c.message, std::max<int>(150, static_cast<int>(c.message.size()))))
        << c.symbol.substr(0, 20);
    EXPECT_EQ(g.Shubnikov_Number, 0);
    EXPECT_EQ(g.Multiplicity, 0);
    EXPECT_FALSE(g.Ops.allocated());
    EXPECT_EQ(g.BNS_Symbol, std::string(34, ' '));
    EXPECT_TRUE(g.Cell_Known);
    // The failure keeps the database when asked to.
    EXPECT_TRUE(Magnetic_Db_Loaded);
  }
  // "1 P-1" and "1/" are the number 1; " P-1 " left-adjusted is found.
  EXPECT_EQ(group("1 P-1").Shubnikov_Number, 1);
  EXPECT_EQ(group("1/").Shubnikov_Number, 1);
  EXPECT_EQ(group("P-1   ").Shubnikov_Number, 4);
  // By OG symbol.
  EXPECT_EQ(group("P_2s-1").Shubnikov_Number, 7);

  // Without the keep argument the database goes, after success and failure.
  MAGNETIC_SPACE_GROUP_TYPE g;
  // Without the keep argument the database is released, so the next call has to read the file
  // again; its success also clears the error flag set here.
  Set_Magnetic_Group_From_Database("0", " ", g);
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_FALSE(Magnetic_Db_Loaded);
  Set_Magnetic_Group_From_Database("P-1", " ", g);
  EXPECT_FALSE(IO_Formats_Error);
  EXPECT_EQ(g.Multiplicity, 2);
  EXPECT_FALSE(Magnetic_Db_Loaded);
}

// Synthetic databases: group 1 carries the OG symbol "Q1" that group 2 has as
// its BNS symbol; the earlier number wins.
TEST_F(MagneticGroupFromDatabase, AnOgMatchAtAnEarlierNumberWins) {
  // small_group writes "P1" for both symbols, BNS first. Once the first is replaced, the second
  // find meets the OG symbol; this needs a bns other than P1.
  auto named = [](int number, const std::string& bns, const std::string& og) {
    std::string text = small_group(number);
    const std::string plain = "\"P1\"";
    text.replace(text.find(plain), plain.size(), "\"" + bns + "\"");
    text.replace(text.find(plain), plain.size(), "\"" + og + "\"");
    return text;
  };
  std::string database = point_tables() + named(1, "A1", "Q1") + named(2, "Q1", "B1");
  for (int g = 3; g <= Magnetic_Db_Groups; ++g) database += small_group(g);
  HomeVariable home(home_with("og_first", database));
  EXPECT_EQ(group("Q1").Shubnikov_Number, 1);
  EXPECT_EQ(group("B1").Shubnikov_Number, 2);
  EXPECT_EQ(group("A1").Shubnikov_Number, 1);
}

// A kept database whose file is unchanged is not read again (a mark put into
// the loaded arrays is found); once the file changes, or the database was
// released, it is.
TEST_F(MagneticGroupFromDatabase, AKeptDatabaseIsReadAgainOnlyWhenItsFileChanges) {
  const std::string home_folder = home_with("kept", database_with_first_group(small_group(1)));
  HomeVariable home(home_folder);
  EXPECT_EQ(group("2").Shubnikov_Number, 2);
  // The mark exists only in memory, so finding it proves that the arrays were not filled from the
  // file again.
  MAGNETIC_DATABASE.Bns_Symbol(5) = rt::fit("MARK", Magnetic_Db_Symbol_Length);
  EXPECT_EQ(group("MARK").Shubnikov_Number, 5);

  std::string changed = database_with_first_group(small_group(1));
  const std::string plain = "\"P1\"";
  changed.replace(changed.find(plain), plain.size(), "\"ZZ1\"");
  // The temporary stream closes at the end of this statement, so the new text is complete on disk
  // before the next lookup.
  std::ofstream(home_folder + "/Databases/magnetic_data.txt", std::ios::binary) << changed;
  EXPECT_EQ(group("ZZ1").Shubnikov_Number, 1);
  MAGNETIC_SPACE_GROUP_TYPE g;
  // Called directly, since group() would report the expected error as a test failure.
  Set_Magnetic_Group_From_Database("MARK", " ", g, std::nullopt, std::nullopt, true);
  EXPECT_TRUE(IO_Formats_Error) << "the mark outlived a changed file";

  // Sets the mark again, then releases and allocates the arrays without reading. Finding ZZ1
  // afterwards shows that allocated arrays alone do not count as a loaded database.
  MAGNETIC_DATABASE.Bns_Symbol(5) = rt::fit("MARK", Magnetic_Db_Symbol_Length);
  Remove_Magnetic_Database();
  Allocate_Magnetic_Database();
  EXPECT_EQ(group("ZZ1").Shubnikov_Number, 1);  // allocated again is not read
}

// An inversion without time reversal off the origin: Centred 1 and the
// centre half its translation (the generated database puts every such
// inversion at the origin).
TEST_F(MagneticGroupFromDatabase, InversionOffTheOriginGivesItsCentre) {
  const std::string group1 =
      "1 1 \"1.1\" \"P-1\" 1 1 1 \"1.1.1\" \"P-1\"\n1\n2\n1 0 0 0 1 1 1 1 0 0 2 1\n3\n"
      "1 0 0 1 0 1 0 1 0 0 1 1\n1\n2 2 \"a\"\n"
      "0 0 0 1 1 0 0 0 1 0 0 0 1 1 0 0 0 1 0 0 0 1\n"
      "1 0 0 2 -1 0 0 0 -1 0 0 0 -1 1 0 0 0 1 0 0 0 1\n";
  HomeVariable home(home_with("off_origin", database_with_first_group(group1)));
  const MAGNETIC_SPACE_GROUP_TYPE g = group("P-1");
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.Centre, rt::fit("Centrosymmetric, -1 not @the origin ", 80));
  // The inversion is -x+1/2,-y,-z, which maps x = 1/4 onto itself: -1/4 + 1/2 = 1/4.
  EXPECT_FLOAT_EQ(g.Centre_coord(1), 0.25f);
  EXPECT_FLOAT_EQ(g.Centre_coord(2), 0.0f);
  // Off the origin the inversion stays in the reduced set, so there are 2 operators and no factor
  // 2 in the multiplicity.
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.Multiplicity, 2);
  EXPECT_EQ(rt::trim(g.Op_Symbols(2)), "-x+1/2,-y,-z");
  EXPECT_FLOAT_EQ(g.MOps(2).Phase, 1.0f);
}

TEST_F(MagneticGroupFromDatabase, UnreadableDatabasesFailOrStopNeverCrash) {
  MAGNETIC_SPACE_GROUP_TYPE g;
  {
    // No engine home: the database service's message.
    const char* old = std::getenv("BROVENIX");
    // Copied before unsetenv, because the pointer from getenv need not stay valid once the
    // environment changes. Afterwards old only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::unsetenv("BROVENIX");
    Set_Magnetic_Group_From_Database("1", " ", g, std::nullopt, std::nullopt, true);
    if (old) ::setenv("BROVENIX", saved.c_str(), 1);
    EXPECT_TRUE(IO_Formats_Error);
    EXPECT_EQ(IO_Formats_Error_Text.substr(0, 54), " => The BROVENIX environment variable is not defined! ");
    EXPECT_EQ(g.Shubnikov_Number, 0);
  }
  {
    HomeVariable home(scratch_folder("no_database"));
    Set_Magnetic_Group_From_Database("1", " ", g, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(IO_Formats_Error);
    // The path after the slash depends on the scratch folder, so only the 35 characters up to it
    // are compared.
    EXPECT_EQ(rt::trim(IO_Formats_Error_Text).substr(0, 35), "     Error opening the data base: /");
    EXPECT_FALSE(Magnetic_Db_Loaded);
  }
  {
    // A misnumbered point table: the reader's message.
    HomeVariable home(home_with("misnumbered", point_tables(2, 1)));
    Set_Magnetic_Group_From_Database("1", " ", g, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(IO_Formats_Error);
    EXPECT_EQ(rt::trim(IO_Formats_Error_Text), "Error in numbering of nonhexagonal point operators");
    EXPECT_EQ(g.Multiplicity, 0);
  }
  std::string noise;
  // 131 is odd, so 256 successive values of i give every byte once, null and line feed included.
  // The sequence starts 0, 131, 6 and is the same in each run.
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 131) % 256);
  const std::string whole = read_file(generated_file());
  // Four texts: an empty file, the noise, the first third of the generated database, and point
  // tables followed by 10000 digits where the groups should begin. They end in a thrown rt::Stop,
  // not in the error flag checked above.
  for (const std::string& text : {std::string(), noise, whole.substr(0, whole.size() / 3),
                                  point_tables() + std::string(10000, '7') + "\n"}) {
    HomeVariable home(home_with("hostile", text));
    try {
      Set_Magnetic_Group_From_Database("1", " ", g, std::nullopt, std::nullopt, true);
      ADD_FAILURE() << "an unreadable database gave no stop";
    } catch (const rt::Stop& stop) {
      EXPECT_NE(stop.status, 0);
    }
    // A read that was broken off must not leave the database marked as loaded, or a later lookup
    // would search half-filled arrays.
    EXPECT_FALSE(Magnetic_Db_Loaded);
    EXPECT_EQ(g.Multiplicity, 0);
  }
}

}  // namespace
