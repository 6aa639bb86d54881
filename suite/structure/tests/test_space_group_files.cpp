// Space-group listings and symmetry loading: the committed listings against
// python3-spglib (fixtures/spg_listing_reference.txt, written by
// scripts/references/make-spg-listing-reference), symbols, loading, lattice fitting,
// the .spg and .sym formats, operator routines and names read from
// structure files that must stay in their folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
namespace fs = std::filesystem;

namespace {

// Loads the committed space-group listings through the same path lookup as the programs and
// compares them with reference operators, then checks the routines around them. The fixture builds
// a suite root whose spg folder links to this directory, points MORVELAN at it and takes three
// work slots that the tests fill with Structure. LoadSymmetry is the centre of most tests: it
// turns a symbol, or a file named in its place, into operators, names and crystal system. SpgDir,
// the message list, Options and the slots are global, so they are reset after a test.
const std::string ListingSource = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";

// A suite root whose spg folder is the committed listings, found through
// MORVELAN as the programs find it; a scratch folder beside it.
class SpaceGroups : public ::testing::Test {
protected:
  void SetUp() override {
    ResetVzdp();
    for (int s = 1; s <= 3; ++s) ASSERT_EQ(AllocVzdp(), s);  // the tests' slots; the routines take the next
    ClearMessages();
    // The process number keeps test processes that run at the same time out of each other's
    // folder.
    root = fs::path(::testing::TempDir()) / ("spg_root_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "work");
    // A link, not a copy: remove_all does not follow symbolic links, so clearing the root in
    // TearDown deletes the link and leaves the committed listings alone.
    fs::create_directory_symlink(ListingSource, root / "spg");
    // The variable has to be set before the root is reset and looked up again; SpgDirectory then
    // fills SpgDir, which the tests use to build expected paths and messages.
    setenv("MORVELAN", root.c_str(), 1);
    ResetSuiteRoot();
    InitMorvIni();
    SpgDirectory();
    work = (root / "work").string();
  }
  void TearDown() override {
    unsetenv("MORVELAN");
    ResetSuiteRoot();
    SpgDir.clear();
    ResetVzdp();
    ClearMessages();
    Options.reset();
    fs::remove_all(root);
  }
  // Work slot s (1..3) with its symbol (and a title for the messages).
  tvzd& Structure(int s, const std::string& symbol) {
    tvzd& v = vzdp[s];
    ClearVzd(v);
    v.Title = "T";
    v.SpaceGroup = symbol;
    return v;
  }
  void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  fs::path root;
  std::string work;
};

void AddAtom(tvzd& v) {
  // Atoms count from 1, so the counter is raised before it is used as an index.
  int i = ++v.AtomCount;
  v.Label[i] = "A" + std::to_string(i);
  v.Xyz[i] = {0.1, 0.2, 0.3};
}

void SetCell(tvzd& v, double a, double b, double c, double al, double be, double ga) {
  v.CellLen = {a, b, c};
  v.CellAng = {al, be, ga};
  // Recomputes what the record derives from the cell; without it those values would still belong
  // to the previous lengths and angles.
  CalcCell(v);
}

// An operator as the reference writes it: the rotation entries from "-0+",
// then the translation times 24 modulo 24.
std::string Token(const Op34& op) {
  // The identity becomes "+000+000+.0.0.0". Writing operators as text lets sets of them be
  // compared without regard to order or to whole-cell shifts.
  std::string s;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double x = op[r][c];
      EXPECT_TRUE(x == -1 || x == 0 || x == 1) << x;
      s += "-0+"[static_cast<int>(x) + 1];
    }
  for (int r = 0; r < 3; ++r) {
    // In 24ths the usual fractions are whole numbers: 1/2 is 12, 1/3 is 8 and 1/8 is 3.
    double t = op[r][3] * 24;
    long n = std::lround(t);
    EXPECT_NEAR(t, static_cast<double>(n), 1e-9);
    // The remainder of a negative number is negative in C++, hence the second step: -1/4 gives -6,
    // then 18, the same as 3/4.
    s += "." + std::to_string(((n % 24) + 24) % 24);
  }
  return s;
}

// A set hides repeated operators, so a caller that cares compares its size with SymOpCount.
std::set<std::string> Tokens(const tvzd& v) {
  std::set<std::string> s;
  for (int n = 1; n <= v.SymOpCount; ++n) s.insert(Token(v.SymOp[n]));
  return s;
}

// One setting of the reference, stored there as two lines: the first holds stem, Hall number,
// group number, centric flag and operator count, the second the operators in the form Token
// writes.
struct RefSetting {
  std::string stem;
  int hall = 0, number = 0, count = 0;
  bool centric = false;
  std::set<std::string> ops;
};

std::vector<RefSetting> ReadReference() {
  std::ifstream f(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/spg_listing_reference.txt");
  EXPECT_TRUE(f.good());
  std::vector<RefSetting> r;
  std::string head, ops;
  while (std::getline(f, head) && std::getline(f, ops)) {
    RefSetting s;
    int centric = 0;
    std::istringstream(head) >> s.stem >> s.hall >> s.number >> centric >> s.count;
    s.centric = centric != 0;
    std::istringstream o(ops);
    for (std::string t; o >> t;) s.ops.insert(t);
    r.push_back(s);
  }
  return r;
}

// spglib names five orthorhombic groups with the newer glide letter e where
// the listings keep the older a, b or c of each setting.
bool StemMatches(const std::string& reference, const std::string& listing) {
  // An 'e' in the reference accepts a, b or c in the listing, so Cmce matches Cmca, but not the
  // other way round. The first character, the lattice letter, must be equal.
  if (reference.size() != listing.size()) return false;
  for (size_t i = 0; i < reference.size(); ++i)
    if (reference[i] != listing[i] && !(i > 0 && reference[i] == 'e' && std::string("abc").find(listing[i]) != std::string::npos))
      return false;
  return true;
}

using test::ReadLines;

}  // namespace

TEST_F(SpaceGroups, EveryListingHasSpglibsOperatorsOfItsSetting) {
  std::vector<RefSetting> ref = ReadReference();
  // 530 is the number of Hall settings spglib knows; the listings must offer as many files,
  // aliases not counted.
  ASSERT_EQ(ref.size(), 530u);
  std::vector<std::string> names = SpgFileNames();
  ASSERT_EQ(names.size(), 530u);  // aliases left out
  std::set<std::string> lowerStems;
  // Settings whose operator sets are equal (Ccca:1 and Cccb:1) match each other's listings.
  std::set<int> matched;  // Hall numbers matched by some listing
  for (const std::string& name : names) {
    std::string stem = name.substr(0, name.size() - 4);
    // Lower case, because symbols are accepted in any case: two stems that differ only in case
    // could not be told apart.
    EXPECT_TRUE(lowerStems.insert(LowerCase(stem)).second) << "stem not unique: " << stem;
    EXPECT_EQ(NormaliseGroupSymbol(stem), stem) << "the loader could not find " << name;
    tvzd& v = Structure(1, stem);
    ASSERT_EQ(LoadSymmetry(v), 0) << stem;
    EXPECT_EQ(v.SymFileName.str(), name);
    EXPECT_TRUE(SpgFileMatchesGroup(v)) << stem << " / " << v.GroupName.str();
    EXPECT_FALSE(v.GroupRest.empty()) << stem;
    EXPECT_NE(v.CrystalSystem, ' ');
    // Token folds translations into one cell and would hide a shifted one, so the range is checked
    // on the raw values. The bounds admit +1/2 and exclude -1/2, which gives each translation a
    // single form.
    for (int n = 1; n <= v.SymOpCount; ++n)
      for (int r = 0; r < 3; ++r) {
        EXPECT_GE(v.SymOp[n][r][3], -0.49) << stem << " op " << n;
        EXPECT_LT(v.SymOp[n][r][3], 0.51) << stem << " op " << n;
      }
    std::set<std::string> ops = Tokens(v);
    ASSERT_EQ(static_cast<int>(ops.size()), v.SymOpCount) << stem << ": repeated operator";
    int matches = 0;
    for (const RefSetting& r : ref) {
      // The name alone is not enough, as the name and the operators together identify a setting.
      // More than one reference entry may pass, hence the check for at least one match below.
      if (!StemMatches(r.stem, stem) || r.ops != ops) continue;
      ++matches;
      matched.insert(r.hall);
      EXPECT_EQ(v.GroupNumber, r.number) << stem;
      EXPECT_EQ(v.Centrosymmetric, r.centric) << stem;
      EXPECT_EQ(v.SymOpCount, r.count);
      // the inversion flags agree with the operators
      Op34 inversion{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}}};
      // Looks for the inversion with zero translation. A centric group without it has its
      // inversion centre away from the origin, and that is what InversionOffOrigin must say.
      bool atOrigin = false;
      for (int n = 1; n <= v.SymOpCount; ++n) atOrigin = atOrigin || v.SymOp[n] == inversion;
      EXPECT_EQ(v.InversionOffOrigin, r.centric && !atOrigin) << stem;
    }
    EXPECT_GE(matches, 1) << stem << ": no spglib setting of the same name and operators";
  }
  // The opposite direction: the loop above shows that each listing has a reference setting, this
  // one that no reference setting lacks a listing.
  for (const RefSetting& r : ref) EXPECT_EQ(matched.count(r.hall), 1u) << "hall " << r.hall << " " << r.stem;
}

TEST_F(SpaceGroups, AliasesCopyOneOriginCubicListings) {
  std::vector<std::string> aliases;
  for (const auto& e : fs::directory_iterator(ListingSource))
    if (IsSpgAlias(e.path().string())) aliases.push_back(e.path().filename().string());
  // A directory is read in no defined order, so the names are sorted before the comparison.
  std::sort(aliases.begin(), aliases.end());
  EXPECT_EQ(aliases, (std::vector<std::string>{"Fm3.spg", "Fm3c.spg", "Fm3m.spg", "Ia3.spg", "Ia3d.spg", "Im3.spg",
                                               "Im3m.spg", "Pa3.spg", "Pm3.spg", "Pm3m.spg", "Pm3n.spg"}));
  for (const std::string& a : aliases) {
    std::vector<std::string> lines = ReadLines(ListingSource + "/" + a);
    ASSERT_FALSE(lines.empty());
    // The first line of an alias holds the mark, then the file it copies up to a colon. The rest
    // of the file repeats the lines of that target.
    std::string head = lines[0].substr(SpgAliasMark.size());
    std::string target = head.substr(0, head.find(':'));
    std::string targetStem = target.substr(0, target.size() - 4);
    // The alias is the target's name without its first minus sign: Fm-3m.spg gives Fm3m.spg.
    EXPECT_EQ(a, targetStem.substr(0, targetStem.find('-')) + targetStem.substr(targetStem.find('-') + 1) + ".spg");
    ASSERT_TRUE(fs::exists(ListingSource + "/" + target)) << a;
    EXPECT_FALSE(IsSpgAlias(ListingSource + "/" + target));
    EXPECT_FALSE(fs::exists(ListingSource + "/" + targetStem + "S.spg")) << target << " has two origins";
    std::vector<std::string> original = ReadLines(ListingSource + "/" + target);
    // The form with both end iterators also fails when one file is longer than the other.
    EXPECT_TRUE(std::equal(lines.begin() + 1, lines.end(), original.begin() + 1, original.end())) << a;
    tvzd& v = Structure(1, targetStem);
    ASSERT_EQ(LoadSymmetry(v), 0);
    // Number 195 is the first cubic space group.
    EXPECT_GE(v.GroupNumber, 195);
    EXPECT_TRUE(v.Centrosymmetric);
    EXPECT_FALSE(v.InversionOffOrigin);
  }
  // the two-origin groups have none: their bar-less symbols do not say the origin
  for (const char* s : {"Pn3", "Fd3", "Pn3n", "Pn3m", "Fd3m", "Fd3c"})
    EXPECT_FALSE(fs::exists(ListingSource + "/" + s + ".spg")) << s;
}

// The distinct positions of one site in the cell under the structure's operators.
int PositionsInCell(const tvzd& v, const Vec3& site) {
  std::vector<Vec3> seen;
  for (int n = 1; n <= v.SymOpCount; ++n) {
    Vec3 p{};
    for (int r = 0; r < 3; ++r) {
      double x = v.SymOp[n][r][3];
      for (int c = 0; c < 3; ++c) x += v.SymOp[n][r][c] * site[c];
      // Folds the coordinate into the cell. The small addend takes a value such as 0.9999999 to
      // just below 0 instead of leaving it near 1.
      p[r] = x - std::floor(x + 1e-6);
    }
    auto same = [&p](const Vec3& q) {
      for (int r = 0; r < 3; ++r) {
        const double d = std::fabs(p[r] - q[r]);
        // Distance across the cell edge: 0.000001 and 0.999999 differ by 0.999998, but 1 - d is
        // 0.000002, so they count as one position.
        if (std::min(d, 1 - d) > 1e-5) return false;
      }
      return true;
    };
    if (std::none_of(seen.begin(), seen.end(), same)) seen.push_back(p);
  }
  return static_cast<int>(seen.size());
}

TEST_F(SpaceGroups, BarlessCubicSymbolsTakeTheOriginOfTheFilesOperators) {
  // The operators of a listing, in reverse order and with translations
  // shifted by whole cells, as a structure file may write them.
  auto operatorsOf = [this](const std::string& symbol) {
    // Works in slot 3 and returns copies, so the next call may overwrite the slot.
    tvzd& g = Structure(3, symbol);
    EXPECT_EQ(LoadSymmetry(g), 0) << symbol;
    std::vector<Op34> ops;
    for (int n = g.SymOpCount; n >= 1; --n) {
      Op34 op = g.SymOp[n];
      // Odd operators move by +1 and even ones by -1 along all three axes, so a match needs
      // translations compared modulo whole cells.
      for (int r = 0; r < 3; ++r) op[r][3] += n % 2 ? 1 : -1;
      ops.push_back(op);
    }
    return ops;
  };
  struct Row {
    const char* symbol;
    const char* operatorsFrom;  // "" none
    const char* found;
  };
  for (const Row& r : {Row{"Fd3m", "Fd-3m", "Fd-3m"}, Row{"Fd3m", "Fd-3mS", "Fd-3mS"}, Row{"Fd3mS", "Fd-3mS", "Fd-3mS"},
                       Row{"Pn3n", "Pn-3nS", "Pn-3nS"}, Row{"Pn3m", "Pn-3m", "Pn-3m"}, Row{"Fd3", "Fd-3S", "Fd-3S"},
                       Row{"Pn3", "Pn-3", "Pn-3"}, Row{"Fd3c", "Fd-3cS", "Fd-3cS"},
                       // without operators, or with those of another group, nothing is guessed
                       Row{"Fd3m", "", "Fd3m"}, Row{"Fd3m", "Fm-3m", "Fd3m"}, Row{"Pn3n", "Pn-3m", "Pn3n"},
                       // a listing of the symbol as written is taken as before
                       Row{"Fm3m", "Fm-3m", "Fm3m"}, Row{"Fd-3m", "Fd-3mS", "Fd-3m"},
                       // no other kind of symbol is rewritten
                       Row{"P3m1", "P3m1", "P3m1"}, Row{"Xx99", "Fd-3m", "Xx99"}}) {
    // An empty source symbol stands for a file without operators. The expected result is then the
    // symbol as written, the same as for operators of another group.
    const std::vector<Op34> ops = *r.operatorsFrom ? operatorsOf(r.operatorsFrom) : std::vector<Op34>{};
    EXPECT_EQ(ListingSymbolOfOperators(r.symbol, ops), r.found) << r.symbol << " with " << r.operatorsFrom;
  }
  std::vector<Op34> fewer = operatorsOf("Fd-3mS");
  // One operator short of the full set of the listing is enough to leave the symbol alone.
  fewer.pop_back();
  EXPECT_EQ(ListingSymbolOfOperators("Fd3m", fewer), "Fd3m");
}

TEST_F(SpaceGroups, RealCifWithBarlessSymbolLoadsItsGroup) {
  const std::string file = std::string(MORVELAN_TESTDATA_DIR) + "/real/Silicon.cif";
  if (!fs::exists(file)) {
    // A missing data file fails the test where CI is set and only skips it elsewhere, so the check
    // cannot drop out of the automatic runs unnoticed.
    if (std::getenv("CI")) FAIL() << "missing " << file;
    GTEST_SKIP() << "no " << file;
  }
  // 'F d 3 m' with the operators of origin choice 1 and silicon at 0,0,0:
  // the diamond structure, eight atoms in the cell (origin 2 would make 16)
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadCifFile(file, v), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "Fd-3mS");
  // Messages from reading the CIF are dropped, so the check below covers the loading of the
  // symmetry alone.
  ClearMessages();
  UpdateVzd(v);
  ASSERT_EQ(LoadSymmetry(v), 0);
  EXPECT_TRUE(PendingMessages().empty());
  EXPECT_EQ(v.SymFileName.str(), "Fd-3mS.spg");
  EXPECT_EQ(v.GroupNumber, 227);
  EXPECT_EQ(v.SymOpCount, 192);
  // Silicon sits on a special position: the 192 operators take it to only 8 distinct places, 24
  // operators to each.
  EXPECT_EQ(PositionsInCell(v, v.Xyz[1]), 8);
}

TEST_F(SpaceGroups, GroupLineNamesAndHall) {
  struct Row {
    const char* symbol;
    const char* shortName;
    const char* name;
    const char* hall;
    int number;
  };
  for (const Row& r : {Row{"Pbnm", "Pbnm", "P b n m", "-P 2c 2ab", 62}, Row{"Pnma", "Pnma", "P n m a", "-P 2ac 2n", 62},
                       Row{"I4/mmm", "I4/mmm", "I 4/m m m", "-I 4 2", 139},
                       Row{"Fd-3mS", "Fd-3mS", "F d 3 ms", "F 4d 2 3 -1d", 227},
                       Row{"Fd-3m", "Fd-3m", "F d 3 m", "-F 4vw 2vw 3", 227},
                       Row{"R-3mR", "R-3m", "R -3 m", "-P 3* 2", 166}, Row{"R-3m", "R-3m", "R -3 m", "-R 3 2\"", 166},
                       Row{"P21/c", "P21/c", "P 21/c", "-P 2ybc", 14}, Row{"P12a1", "P12/a1", "P 1 2/a 1", "-P 2ya", 13}}) {
    tvzd& v = Structure(1, r.symbol);
    ASSERT_EQ(LoadSymmetry(v), 0) << r.symbol;
    // The short name loses the R of R-3mR but keeps the S of Fd-3mS, so it does not tell the two
    // settings of R-3m apart.
    EXPECT_EQ(v.GroupShortName.str(), r.shortName) << r.symbol;
    EXPECT_EQ(v.GroupName.str(), r.name) << r.symbol;
    EXPECT_EQ(v.GroupRest.str(), r.hall) << r.symbol;
    EXPECT_EQ(v.GroupNumber, r.number) << r.symbol;
    EXPECT_FALSE(v.FromSginfo);
  }
}

TEST_F(SpaceGroups, SymbolsAndLoading) {
  struct Row {
    // A symbol goes in as typed; the record gets back one with its letter case settled but its
    // blanks kept, while the file name has neither blanks nor slashes. An empty symbol loads P1.
    // The result -1 means that no listing was found and the structure brought no operators.
    const char* symbol;
    int result;
    const char* spaceGroup;
    const char* file;
    int count;
  };
  for (const Row& r : {Row{"fm-3m", 0, "Fm-3m", "Fm-3m.spg", 192}, Row{"r-3mr", 0, "R-3mR", "R-3mR.spg", 12},
                       Row{"Fm3m", 0, "Fm3m", "Fm3m.spg", 192}, Row{"F m 3 m", 0, "F m 3 m", "Fm3m.spg", 192},
                       Row{"p 21/c", 0, "P 21/c", "P21c.spg", 4}, Row{"", 0, "P1", "P1.spg", 1},
                       Row{"Fd3m", -1, "Fd3m", "", 0}, Row{"Xx99", -1, "Xx99", "", 0}}) {
    ClearMessages();
    tvzd& v = Structure(1, r.symbol);
    EXPECT_EQ(LoadSymmetry(v), r.result) << r.symbol;
    EXPECT_EQ(v.SpaceGroup.str(), r.spaceGroup) << r.symbol;
    EXPECT_EQ(v.SymFileName.str(), r.file) << r.symbol;
    EXPECT_EQ(v.SymOpCount, r.count) << r.symbol;
    if (r.result == 0) {
      EXPECT_TRUE(SpgFileMatchesGroup(v)) << r.symbol;
      EXPECT_EQ(SpgFilePath(v), SpgDir + "/" + r.file);
      EXPECT_TRUE(PendingMessages().empty());
    } else {
      std::string stem = r.symbol;
      // Rebuilds the file name the loader tried, since the message names the path and not the
      // symbol.
      GroupFileStem(stem);
      EXPECT_EQ(PendingMessages(), std::vector<std::string>{"T: " + SpgDir + "/" + stem + ".spg not found"});
      EXPECT_TRUE(v.GroupName.empty());
      EXPECT_EQ(SpgFilePath(v), "");
    }
  }
  // the batch programs' bulk output also logs a missing symmetry file
  ClearDiagnosticLines();
  EXPECT_EQ(LoadSymmetry(Structure(1, "Xx99")), -1);
  EXPECT_TRUE(DiagnosticLines().empty());
  Options.BatchOutput = true;
  ClearMessages();
  EXPECT_EQ(LoadSymmetry(Structure(1, "Xx99")), -1);
  // With BatchOutput set the same message goes to the diagnostic lines as well; just above,
  // without it, they stayed empty.
  EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{"T: " + SpgDir + "/Xx99.spg not found"});
  EXPECT_EQ(PendingMessages(), DiagnosticLines());
  ClearDiagnosticLines();
  struct Text {
    const char* in;
    const char* normalised;
    const char* stem;
    const char* stripped;
  };
  for (const Text& t : {Text{"fm-3m", "Fm-3m", "fm-3m", "fm-3m"}, Text{"r-3mr", "R-3mR", "r-3mr", "r-3mr"},
                        Text{"FD-3MS", "Fd-3mS", "FD-3MS", "FD-3MS"}, Text{"P 4/n m m", "P 4/n m m", "P4nmm", "P 4/n m m"},
                        Text{"P63/mmcH", "P63/mmch", "P63mmcH", "P63/mmc"}, Text{"Pmmnz", "Pmmnz", "Pmmnz", "Pmmn"},
                        Text{"R3h", "R3h", "R3h", "R3"}, Text{"Ph", "Ph", "Ph", "Ph"}, Text{"..\\x", "..\\x", "..x", "..\\x"},
                        Text{"", "", "", ""}}) {
    EXPECT_EQ(NormaliseGroupSymbol(t.in), t.normalised) << t.in;
    // Both routines change their argument in place, so each starts again from the original text.
    std::string s = t.in;
    GroupFileStem(s);
    EXPECT_EQ(s, t.stem) << t.in;
    s = t.in;
    StripSettingLetter(s);
    EXPECT_EQ(s, t.stripped) << t.in;
  }
  // 150 characters go in and 100 come out: a symbol longer than that is cut.
  EXPECT_EQ(NormaliseGroupSymbol(std::string(150, 'p')).size(), 100u);
}

TEST_F(SpaceGroups, FormattedNames) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"Fm-3m", "F m 3 m"}, {"Pm-3", "P m 3"}, {"P4/mmm", "P 4/m m m"}, {"P63/mmc", "P 63/m m c"},
           {"P21/c", "P 21/c"}, {"P213", "P 21 3"}, {"R-3m", "R -3 m"}, {"I41/amd", "I 41/a m d"},
           {"Pnma", "P n m a"}, {"fd-3ms", "F d 3 ms"}, {"P 21 21 21", "P 21 21 21"}, {"P1", "P 1"}, {"P-1", "P -1"},
           {"P12/a1", "P 1 2/a 1"}}) {
    EXPECT_EQ(FormattedGroupName(in), out) << in;
  }
  tvzd& v = Structure(1, "");
  FormatGroupName(v);
  EXPECT_TRUE(v.GroupName.empty());
  // Shown: the listing's setting letter as the setting mark, not run into
  // the last part (silicon's origin choice 1 showed "F d 3 ms").
  for (const auto& [stem, in, out] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Fd-3mS.spg", "Fd-3mS", "F d 3 m :1"}, {"R-3cR.spg", "R-3cR", "R -3 c :R"},
           {"Fd-3m.spg", "Fd-3m", "F d 3 m"}, {"P4nS.spg", "P4/nS", "P 4/n :1"}, {"R-3c.spg", "R-3c", "R -3 c"},
           {"Pnma.spg", "Pnma", "P n m a"}, {"", "Pbnm", "P b n m"}}) {
    // The file name and the group name are set together because the shown text depends on both: an
    // S listing is marked ":1", an R listing ":R", and without a file name the formatted name is
    // shown as it is.
    v.SymFileName = stem;
    v.GroupName = FormattedGroupName(in);
    EXPECT_EQ(ShownGroupName(v), out) << in;
  }
  v.GroupName = "";
  v.SymFileName = "";
  // Here the text to format is already in GroupName, with SpaceGroup empty; the result replaces it
  // in the same field.
  v.GroupName = "i41/amd";
  FormatGroupName(v);
  EXPECT_EQ(v.GroupName.str(), "I 41/a m d");
  // no symbol text of any length or content breaks the formatter
  for (const std::string& s : {std::string("-"), std::string("//"), std::string("P/"), std::string(300, '2'),
                               std::string("P-3-3-3"), std::string("9/8/7/6")})
    EXPECT_LE(FormattedGroupName(s).size(), 100u) << s;
}

TEST_F(SpaceGroups, RhombohedralSymbolFollowsTheCell) {
  tvzd& v = Structure(1, "R-3mR");
  // A hexagonal cell under a symbol for rhombohedral axes. The load switches to the listing that
  // fits the cell, changes the symbol and notes the change in LastChange.
  SetCell(v, 3, 3, 10, 90, 90, 120);
  AddAtom(v);
  VzdpState.LastChange.clear();
  EXPECT_EQ(LoadSymmetry(v), 0);

  EXPECT_EQ(v.SpaceGroup.str(), "R-3m");
  EXPECT_EQ(VzdpState.LastChange, "R-3mR => R-3m");
  EXPECT_EQ(v.SymFileName.str(), "R-3m.spg");
  // The hexagonal cell holds three lattice points, so the 12 operators of the rhombohedral setting
  // become 36.
  EXPECT_EQ(v.SymOpCount, 36);
  EXPECT_EQ(v.CrystalSystem, '3');

  tvzd& w = Structure(2, "R-3m");
  SetCell(w, 5, 5, 5, 60, 60, 60);
  AddAtom(w);
  EXPECT_EQ(LoadSymmetry(w), 0);
  EXPECT_EQ(w.SpaceGroup.str(), "R-3mR");
  EXPECT_EQ(VzdpState.LastChange, "R-3m => R-3mR");
  EXPECT_EQ(w.SymOpCount, 12);
  // The letter tells the axes apart: 'R' for rhombohedral axes, '3' for the hexagonal cell above.
  EXPECT_EQ(w.CrystalSystem, 'R');
  EXPECT_EQ(w.CrystalSystemText.str(), "Trigonal R");

  struct Row {
    const char* symbol;
    std::array<double, 6> cell;
    // 0 is a cell that fits the group, 1 a cell with more symmetry than the group asks for, such
    // as a cubic cell for Pnma, and -1 a cell the group does not allow. Only the last makes
    // LoadSymmetry return -2.
    int match;  // MatchGroupToLattice after the load
  };
  for (const Row& r : {Row{"Pnma", {5, 6, 7, 90, 90, 90}, 0}, Row{"Pnma", {5, 5, 5, 90, 90, 90}, 1},
                       Row{"Fm-3m", {3, 3, 10, 90, 90, 120}, -1}, Row{"P21/c", {5, 6, 7, 90, 100, 90}, 0},
                       Row{"P1121a", {5, 6, 7, 90, 90, 100}, 0}, Row{"P21/c", {5, 6, 7, 90, 90, 100}, -1},
                       Row{"P-1", {5, 6, 7, 80, 100, 110}, 0}, Row{"P63/mmc", {3, 3, 5, 90, 90, 120}, 0}}) {
    tvzd& x = Structure(3, r.symbol);
    SetCell(x, r.cell[0], r.cell[1], r.cell[2], r.cell[3], r.cell[4], r.cell[5]);
    AddAtom(x);
    EXPECT_EQ(LoadSymmetry(x), r.match < 0 ? -2 : 0) << r.symbol;
    EXPECT_EQ(MatchGroupToLattice(x), r.match) << r.symbol;
  }
  // No cell and no atom are set, so this load looks only at what the listing says about the axes.
  tvzd& m = Structure(3, "P12a1");
  EXPECT_EQ(LoadSymmetry(m), 0);
  EXPECT_EQ(m.CrystalSystem, 'M');
  EXPECT_EQ(m.GroupAxis, 'y');
  EXPECT_EQ(m.GroupLattice, 'P');
  EXPECT_EQ(m.CrystalSystemText.str(), "Monoclinic-y P");
}

TEST_F(SpaceGroups, OperatorsOfTheStructureFileAreKept) {
  tvzd& listing = Structure(2, "Fm-3m");
  ASSERT_EQ(LoadSymmetry(listing), 0);
  tvzd& v = Structure(1, "Fm-3m");
  // Takes operators 48 down to 1 of the listing. The reversed order and the count of 48 instead of
  // 192 show afterwards whether the load kept them or put the listing's own in their place.
  for (int n = 1; n <= 48; ++n) v.SymOp[n] = listing.SymOp[49 - n];
  v.SymOpCount = 48;
  AddAtom(v);
  SetCell(v, 4, 4, 4, 90, 90, 90);
  EXPECT_EQ(LoadSymmetry(v), 0);
  EXPECT_EQ(v.SymOpCount, 48);
  for (int n = 1; n <= 48; ++n) EXPECT_EQ(v.SymOp[n], listing.SymOp[49 - n]);
  // Names, number and crystal system still come from the listing, although its operators are not
  // taken.
  EXPECT_EQ(v.GroupNumber, 225);
  EXPECT_EQ(v.GroupName.str(), "F m 3 m");
  EXPECT_TRUE(v.Centrosymmetric);
  EXPECT_EQ(v.CrystalSystem, 'C');
  EXPECT_EQ(v.PointOpCount, 48);

  // a missing listing: the operators stay, the names go, the message is the caller's to show
  ClearMessages();
  v.SpaceGroup = "Fd3m";
  // Returns 0 despite the missing listing because the structure has operators of its own; without
  // them the same symbol gives -1.
  EXPECT_EQ(LoadSymmetry(v), 0);
  EXPECT_EQ(v.SymOpCount, 48);
  EXPECT_TRUE(v.GroupName.empty());
  EXPECT_FALSE(PendingMessages().empty());
}

TEST_F(SpaceGroups, ListingFormatAsRead) {
  std::string path = work + "/t.spg";
  WriteFile(path,
            "made by SGINFO.EXE\n"
            "Space Group  14:b  C2h^5  P21/c:b = P121/c1 = P21/c -P 2ybc\n"
            "Inversion-Flag\r\n"
            "Inversion operation off origin\n"
            " 1 := matrix [[-1, 0, 0, 1/2], [0, 1, 0, 0], [0, 0, -1, 1/2]]\n"
            " 2 := matrix [1,0,0,0] [0,1,0,1/0] [0,0,1,-3/4]\n");
  tvzd& v = Structure(1, "");
  EXPECT_EQ(ReadSpgFile(path, v), 0);
  // Set by the first line of the file, which names SGINFO; the later listing with another first
  // line leaves it false.
  EXPECT_TRUE(v.FromSginfo);
  EXPECT_EQ(v.GroupNumber, 14);
  EXPECT_EQ(v.GroupName.str(), "P121/c1");
  EXPECT_EQ(v.GroupShortName.str(), "P21/c");
  EXPECT_EQ(v.GroupRest.str(), "-P 2ybc");
  EXPECT_TRUE(v.Centrosymmetric);
  EXPECT_TRUE(v.InversionOffOrigin);
  ASSERT_EQ(v.SymOpCount, 2);
  EXPECT_EQ(v.SymOp[1], (Op34{{{-1, 0, 0, 0.5}, {0, 1, 0, 0}, {0, 0, -1, 0.5}}}));
  // This line has no outer brackets and is read all the same. A fraction with denominator 0 gives
  // 0, and -3/4 keeps its sign.
  EXPECT_EQ(v.SymOp[2], (Op34{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -0.75}}}));

  // a second read starts from nothing: no flag of the first file stays
  WriteFile(path, "listing\nSpace Group 2 Ci^1 P-1\n 1 := matrix [[1,0,0,0],[0,1,0,0],[0,0,1,0]]\n");
  EXPECT_EQ(ReadSpgFile(path, v), 0);
  EXPECT_FALSE(v.FromSginfo || v.Centrosymmetric || v.InversionOffOrigin);
  EXPECT_EQ(v.GroupName.str(), "P-1");
  EXPECT_EQ(v.GroupShortName.str(), "P-1");
  EXPECT_EQ(v.GroupRest.str(), "");

  // operator lines that cannot be read
  for (const char* bad : {" 1 := matrix [[1,0,0,0],[0,1,0,0],[0,0,1]]\n", " 1 := matrix [[1,0,0,0],[0,1,0,0],[0,0,1,x]]\n",
                          " 1 := matrix [[1,0,0,0],[0,1,0,0],[0,0,1,0,5]]\n", " 1 := matrix\n"}) {
    ClearMessages();
    WriteFile(path, std::string("listing\n") + bad);
    EXPECT_EQ(ReadSpgFile(path, v), 2) << bad;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{path + ": line 2 cannot be read"});
  }

  // 193 operator lines
  std::string big = "listing\nSpace Group 1 C1^1 P1\n";
  // Operator lines without a leading number count as well; 193 of them are one more than a record
  // takes.
  for (int n = 1; n <= 193; ++n) big += " := matrix [[1,0,0,0],[0,1,0,0],[0,0,1,0]]\n";
  WriteFile(path, big);
  ClearMessages();
  EXPECT_EQ(ReadSpgFile(path, v), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too big general position, maximum is 192"});
  // loaded beside a structure: the load fails and leaves no partial operator set
  tvzd& s = Structure(2, "t.spg");
  s.FileName = work + "/s.vze";
  ClearMessages();
  EXPECT_EQ(LoadSymmetry(s), -1);
  EXPECT_EQ(s.SymOpCount, 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too big general position, maximum is 192"});
  // ... and a structure that brought operators keeps them
  tvzd& c = Structure(3, "");
  SetP1Symmetry(c);
  AddCentring(c, 'C');
  c.SpaceGroup = "t.spg";
  c.FileName = work + "/s.vze";
  // The result tells the two failures apart: -1 leaves the structure without operators, -2 means
  // the listing could not be used but the two operators brought along are still there.
  EXPECT_EQ(LoadSymmetry(c), -2);
  EXPECT_EQ(c.SymOpCount, 2);
  EXPECT_EQ(c.SymOp[2], (Op34{{{1, 0, 0, 0.5}, {0, 1, 0, 0.5}, {0, 0, 1, 0}}}));

  // a listing without a "Laue" line has no crystal system
  WriteFile(path, "listing\nSpace Group 1 C1^1 P1\n := matrix [[1,0,0,0],[0,1,0,0],[0,0,1,0]]\n");
  // Pointed at the scratch folder so that t.spg is found there; the call of SpgDirectory at the
  // end restores it.
  SpgDir = work;
  tvzd& n = Structure(1, "t");
  n.SymFileName = "t.spg";
  n.SymOpCount = 1;
  EXPECT_EQ(ReadCrystalSystem(n), -1);
  SpgDirectory();
}

TEST_F(SpaceGroups, SymmetryFileRoundTrip) {
  tvzd& v = Structure(1, "P21/c");
  ASSERT_EQ(LoadSymmetry(v), 0);
  // A negative zero, placed in operator 2 to check that the writer does not print it with a sign.
  v.SymOp[2][0][2] = -0.0;
  std::string name = work + "/p21c";
  ASSERT_TRUE(SaveSym(name, v));
  // the file as its format describes it
  std::vector<std::string> lines = ReadLines(name + ".sym");
  // Symbol, a fixed second line, the operator count with the lattice letter, then one line for
  // each of the four operators. Operator n is therefore at index 2 + n.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], " P 21/c");
  EXPECT_EQ(lines[1], "    1  3.5000");
  EXPECT_EQ(lines[2], "    4" + std::string(10, ' ') + "P");
  EXPECT_EQ(lines[3], "   1   0   0  0.000000   0   1   0  0.000000   0   0   1  0.000000");
  for (int n = 1; n <= 4; ++n) {
    std::istringstream s(lines[static_cast<size_t>(2 + n)]);
    for (int k = 0; k < 12; ++k) {
      double x = 0;
      s >> x;
      EXPECT_EQ(x, v.SymOp[n][k / 4][k % 4] + 0.0) << n << " " << k;
    }
  }
  EXPECT_EQ(lines[4].find("-0"), std::string::npos);

  tvzd& w = Structure(2, "");
  EXPECT_EQ(ReadSymFile(name + ".sym", w), 0);
  EXPECT_EQ(w.GroupName.str(), "P 21/c");
  EXPECT_TRUE(SameSymmetry(v, w));

  // a structure naming its symmetry file reads it from its own folder
  tvzd& s = Structure(3, "p21c.sym");
  s.FileName = work + "/x.vze";
  // A triclinic cell does not suit P21/c, yet the load returns 0: a .sym file brings operators but
  // no listing to take a crystal system from, and the system becomes '1'.
  SetCell(s, 5, 6, 7, 80, 100, 110);
  AddAtom(s);
  EXPECT_EQ(LoadSymmetry(s), 0);
  EXPECT_EQ(s.SymOpCount, 4);
  EXPECT_EQ(s.SymFileName.str(), "p21c.sym");
  EXPECT_EQ(SpgFilePath(s), "");  // no listing: no crystal system
  EXPECT_EQ(s.CrystalSystem, '1');

  // counts above 192 and lines that cannot be read are refused
  ClearMessages();
  WriteFile(work + "/big.sym", " P 1\n    1  3.5000\n  193          P\n");
  EXPECT_EQ(ReadSymFile(work + "/big.sym", w), 2);
  // The four operators read into this record before are gone: a refused file leaves none, old or
  // new.
  EXPECT_EQ(w.SymOpCount, 0);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too big general position, maximum is 192"});
  // Two operators announced but one given, a negative count, a count that is no number, and an
  // operator with eleven values. Each must leave exactly one message and no operators.
  for (const char* body : {"    2          P\n   1   0   0  0.000000   0   1   0  0.000000   0   0   1  0.000000\n",
                           "   -1          P\n", "    x          P\n",
                           "    1          P\n   1   0   0  0.000000   0   1   0  0.000000   0   0   1\n"}) {
    ClearMessages();
    WriteFile(work + "/bad.sym", std::string(" P 1\n    1  3.5000\n") + body);
    EXPECT_EQ(ReadSymFile(work + "/bad.sym", w), 2) << body;
    EXPECT_EQ(w.SymOpCount, 0);
    EXPECT_EQ(PendingMessages().size(), 1u);
  }
  // a name with an extension keeps it
  ASSERT_TRUE(SaveSym(work + "/q.txt", v));
  EXPECT_TRUE(fs::exists(work + "/q.txt"));
  // a folder that does not exist: nothing written, a message
  ClearMessages();
  EXPECT_FALSE(SaveSym(work + "/none/q", v));
  EXPECT_EQ(PendingMessages().size(), 1u);
}

TEST_F(SpaceGroups, NamesFromStructureFilesStayInTheirFolder) {
  fs::create_directories(root / "work" / "struct" / "sub");
  tvzd& p1 = Structure(2, "P21/c");
  ASSERT_EQ(LoadSymmetry(p1), 0);
  // A readable symmetry file, so that refusing "../outside.sym" below is due to the path in the
  // name and not to a missing or damaged file.
  ASSERT_TRUE(SaveSym(work + "/outside.sym", p1));
  ASSERT_TRUE(SaveSym(work + "/struct/local.sym", p1));
  fs::copy_file(ListingSource + "/Pnma.spg", root / "work" / "struct" / "sub" / "x.spg");
  for (const std::string& name : {std::string("../outside.sym"), std::string("sub/x.spg"), std::string("sub\\x.spg"),
                                  SpgDir + "/Fm-3m.spg", work + "/outside.sym"}) {
    ClearMessages();
    tvzd& v = Structure(1, name);
    v.FileName = work + "/struct/s.vze";
    EXPECT_EQ(LoadSymmetry(v), -1) << name;
    EXPECT_EQ(v.SymOpCount, 0);
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{"T: " + name + " not found"});
  }
  // The counterpart: a plain name beside the structure file is loaded, so the refusals above are
  // not caused by FileName or the folder.
  tvzd& v = Structure(1, "local.sym");
  v.FileName = work + "/struct/s.vze";
  ClearMessages();
  EXPECT_EQ(LoadSymmetry(v), 0);
  EXPECT_EQ(v.SymOpCount, 4);
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(SpaceGroups, CentringAndPointOperators) {
  tvzd& v = Structure(1, "Pnma");
  ASSERT_EQ(LoadSymmetry(v), 0);
  ASSERT_EQ(v.SymOpCount, 8);
  // Finds the operator with translation (1/2, 0, 1/2) by its values, so the test does not depend
  // on the order within the listing.
  int e = 0;
  for (int n = 1; n <= 8; ++n)
    if (v.SymOp[n][0][3] == 0.5 && v.SymOp[n][1][3] == 0 && v.SymOp[n][2][3] == 0.5) e = n;
  ASSERT_NE(e, 0);
  AddCentring(v, 'I');
  EXPECT_EQ(v.SymOpCount, 16);
  EXPECT_EQ(v.SpaceGroup.str(), "Inma");
  // Centred copies follow the originals in the same order, so the copy of e is at 8 + e. Adding
  // (1/2, 1/2, 1/2) gives (1, 1/2, 1), stored as (0, 1/2, 0).
  EXPECT_EQ(v.SymOp[8 + e][0][3], 0);
  EXPECT_EQ(v.SymOp[8 + e][1][3], 0.5);
  EXPECT_EQ(v.SymOp[8 + e][2][3], 0);
  CountPointOperators(v);
  // The 16 operators have only 8 different rotations, since a centred copy differs from its
  // original in the translation alone.
  EXPECT_EQ(v.PointOpCount, 8);
  for (int i = 1; i <= 16; ++i) {
    // A positive entry gives the partner's index, and the partner points back with the negative
    // index. The sign thus tells which of the two is which.
    int j = v.SymOpTwin[i];
    if (j > 0) {
      EXPECT_EQ(v.SymOpTwin[j], -i);
    }
  }

  // F on the identity, R, unknown letters and the 192 limit
  tvzd& w = Structure(2, "");
  AddCentring(w, 'F');
  EXPECT_EQ(w.SymOpCount, 4);
  EXPECT_EQ(w.SpaceGroup.str(), "F");
  EXPECT_EQ(w.SymOp[4], (Op34{{{1, 0, 0, 0.5}, {0, 1, 0, 0.5}, {0, 0, 1, 0}}}));
  tvzd& r = Structure(2, "P-3m1");
  ASSERT_EQ(LoadSymmetry(r), 0);
  AddCentring(r, 'R');
  tvzd& hex = Structure(3, "R-3m");
  ASSERT_EQ(LoadSymmetry(hex), 0);
  EXPECT_TRUE(SameSymmetry(r, hex)) << "P-3m1 with R centring is R-3m on hexagonal axes";
  EXPECT_EQ(r.SpaceGroup.str(), "R-3m1");
  int before = hex.SymOpCount;
  AddCentring(hex, 'X');
  // An unknown centring letter changes nothing.
  EXPECT_EQ(hex.SymOpCount, before);
  tvzd& f = Structure(3, "Fm-3m");
  ASSERT_EQ(LoadSymmetry(f), 0);
  EXPECT_EQ(f.PointOpCount, 48);
  // The record is already at its limit of 192 operators, so the centring is not added and the
  // symbol keeps its F.
  AddCentring(f, 'I');
  EXPECT_EQ(f.SymOpCount, 192);
  EXPECT_EQ(f.SpaceGroup.str(), "Fm-3m");
  SetP1Symmetry(f);
  EXPECT_TRUE(IsP1Symmetry(f));
}

TEST_F(SpaceGroups, ComparingOperatorSets) {
  tvzd& a = Structure(1, "Fm-3m");
  tvzd& b = Structure(2, "Fm-3m");
  ASSERT_EQ(LoadSymmetry(a), 0);
  ASSERT_EQ(LoadSymmetry(b), 0);
  // Operators start at index 1, so the range runs from there over all 192. Only the order changes,
  // and the order must not matter to the comparison.
  std::reverse(&b.SymOp[1], &b.SymOp[1] + 192);
  EXPECT_TRUE(SameSymmetry(a, b));
  EXPECT_TRUE(SymmetryContained(b, a));
  // Changes one translation, by as little as 0.0000001 where it was 1/2. A single operator without
  // a partner in the other set is enough to fail.
  b.SymOp[7][1][3] = b.SymOp[7][1][3] == 0.5 ? 0.4999999 : 0.3333333;
  EXPECT_FALSE(SymmetryContained(b, a));
  tvzd& c = Structure(3, "Pm-3m");
  ASSERT_EQ(LoadSymmetry(c), 0);
  // The count must agree too: the operators of Pm-3m all occur in Fm-3m, but the result is false.
  EXPECT_FALSE(SymmetryContained(c, a)) << "48 of 192 is no equal set";
}

TEST_F(SpaceGroups, ListingNamesInByteOrder) {
  std::vector<std::string> p = SpgFileNames("P*.spg");
  ASSERT_FALSE(p.empty());
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
  // In byte order '-' comes before '1'. A sort by language rules may ignore the sign and order
  // these names differently.
  EXPECT_LT(std::find(p.begin(), p.end(), "P-1.spg"), std::find(p.begin(), p.end(), "P1.spg"));
  for (const std::string& n : p) {
    EXPECT_EQ(n[0], 'P');
    EXPECT_NE(n, "Pm3m.spg");  // an alias
  }
  EXPECT_NE(std::find(p.begin(), p.end(), "Pm-3m.spg"), p.end());
  SpgDir = work + "/missing";
  EXPECT_TRUE(SpgFileNames().empty());
  // An empty folder name must give no files, rather than a search in the current directory.
  SpgDir.clear();
  EXPECT_TRUE(SpgFileNames().empty());
}
