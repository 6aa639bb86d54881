// Ostrevan's phase store and load filters: memory slots and temporary files,
// the phase limit, load limits, the inorganic filter and private folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "suite/batch/ostrevan/phase_store.h"
#include "suite/batch/ostrevan/tests/test_support.h"
#include "suite/common/file_io.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace ostrevan {
namespace {

using namespace morvelan;
using ostrevan_test::CifBlock;
using ostrevan_test::NaClBlock;
namespace fs = std::filesystem;

// Gives each test an open store with a temporary folder and collects the lines of refused phases.
// Loading again into the same store numbers the phases from 1 again, which the tests with several
// loads rely on.
class Store : public ostrevan_test::OstrevanTest {
 protected:
  void SetUp() override {
    OstrevanTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test works on a store
    // without its folder.
    ASSERT_TRUE(store.OpenTempFolder(dir));
  }
  LoadResult Load(const std::string& text, const LoadLimits& limits = LoadLimits()) {
    // Emptied for each load, so the expected lists hold the refusals of the last load alone,
    // numbered from 01 again.
    rejected.clear();
    const std::string path = Write("list.cif", text);
    LoadEvents events;
    events.Rejected = [this](const std::string& line) { rejected.push_back(line); };
    return LoadPhases(PhaseFileKind::Cif, path, store, limits, 0, events);
  }
  PhaseStore store;
  std::vector<std::string> rejected;
};

TEST_F(Store, PhaseBeyondTheMemorySlotsGoesToTheFirstTemporaryFile) {
  std::string text;
  // Phase k has the code 1000 + k, so a code tells which phase came back: 1007 is phase 7 and 1101
  // is phase 101, the first one beyond the 100 memory slots.
  for (int k = 1; k <= 101; ++k) text += NaClBlock(1000 + k);
  const LoadResult r = Load(text);
  ASSERT_EQ(r.Phases, 101);
  EXPECT_EQ(store.InMemory(), 100);
  int file = 0;
  // Starts at a value that is no valid offset, so the 0 expected below must have been set by
  // PhaseLocation.
  int64_t offset = -1;
  ASSERT_TRUE(store.PhaseLocation(101, file, offset));
  EXPECT_EQ(file, 1);
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(fs::is_regular_file(store.TempCryFileName(1)));
  EXPECT_EQ(fs::path(store.TempCryFileName(1)).filename().string(), "CryTmp001_001.$$$");

  // Phase 101 read again on its own and expanded as the loader did, against
  // the store's record of it.
  VzdSlot slot;
  auto c = std::make_unique<tcry>();
  ASSERT_TRUE(store.GetPhase(101, slot.Record(), *c));
  EXPECT_EQ(c->Code, 1101);
  EXPECT_EQ(slot.Record().Title.str(), "NaCl  ICSD:001101");
  // 192 is the 48 operations of the cubic point group times the 4 lattice points of a face-centred
  // cell, so the operators came back expanded.
  EXPECT_EQ(slot.Record().SymOpCount, 192);
  // Packing turns both records into bytes, so the comparison further down covers whatever
  // PackPhase writes and not just a few chosen fields.
  const std::vector<char> fetched = PackPhase(slot.Record(), *c);
  PhaseStore single;
  ASSERT_TRUE(single.OpenTempFolder(dir));
  std::string result;
  LoadTimes times;
  TextFile f;
  ASSERT_EQ(f.Open(Write("one.cif", NaClBlock(1101))), 0);
  VzdSlot again;
  auto c2 = std::make_unique<tcry>();
  // Read under the same number 101 and with default limits, as in the load above, but into a
  // separate store, so the first store's record is not touched.
  ASSERT_TRUE(ReadPhase(PhaseFileKind::Cif, f, again.Record(), result, *c2, 101, single, LoadLimits(), times));
  const std::vector<char> direct = PackPhase(again.Record(), *c2);
  // Equal sizes are required first, as the loop indexes both vectors by the size of one.
  ASSERT_EQ(direct.size(), fetched.size());
  for (size_t i = 0; i < direct.size(); ++i) ASSERT_EQ(direct[i], fetched[i]) << "byte " << i;
  // A memory phase comes back the same way.
  ASSERT_TRUE(store.GetPhase(7, slot.Record(), *c));
  EXPECT_EQ(c->Code, 1007);
  // One past the last phase is refused by the return value.
  EXPECT_FALSE(store.GetPhase(102, slot.Record(), *c));
}

// A record that is one byte short must be refused as a whole. The structure passed in held two
// atoms before, and its count has to be 0 afterwards, so a caller that goes on finds no half-read
// atoms.
TEST_F(Store, PackedRecordsRefuseBrokenBytes) {
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  v.AtomCount = 2;
  v.Label[2] = "Cl1 ";
  c->Remark[2] = "second";
  std::vector<char> bytes = PackPhase(v, *c);
  ASSERT_TRUE(UnpackPhase(bytes, v, *c));
  EXPECT_EQ(v.Label[2].str(), "Cl1 ");
  EXPECT_EQ(c->Remark[2].str(), "second");
  bytes.pop_back();
  EXPECT_FALSE(UnpackPhase(bytes, v, *c));
  EXPECT_EQ(v.AtomCount, 0);
}

TEST_F(Store, ThousandPhasesAtMost) {
  std::string text;
  // The code equals the block's position, so code 1000 in phase 1000 shows that the later blocks
  // neither replaced nor shifted the stored ones.
  for (int k = 1; k <= 1500; ++k) text += CifBlock(k, "Na", "P 1", 4, "Na1 Na 0 0 0\n");
  const LoadResult r = Load(text);
  EXPECT_EQ(r.Phases, 1000);
  // Read stops at 1000 as well: the 500 blocks left are not read and then dropped, and the limit
  // is reported once, not per block.
  EXPECT_EQ(r.Read, 1000);
  EXPECT_EQ(store.Total(), 1000);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Maximum number of phases reached (1000)"});
  VzdSlot slot;
  auto c = std::make_unique<tcry>();
  ASSERT_TRUE(store.GetPhase(1000, slot.Record(), *c));
  EXPECT_EQ(c->Code, 1000);
}

TEST_F(Store, LoadLimitsAndInorganicFilter) {
  LoadLimits limits;
  limits.Use = true;
  const std::string warm = NaClBlock(12, "_diffrn_ambient_temperature 310\n");
  const std::string pressed = NaClBlock(14, "_diffrn_ambient_pressure 100000\n");
  const LoadResult r = Load(NaClBlock(11) + warm + pressed, limits);
  EXPECT_EQ(r.Phases, 1);
  // The leading number counts refusals, not blocks: the second block is 01. The block without a
  // temperature shows 297, and a pressure of 100000 in the file shows as 1.00.
  EXPECT_EQ(rejected, (std::vector<std::string>{"01: 12: T=310 P=0.00", "02: 14: T=297 P=1.00"}));

  const std::string organic =
      CifBlock(21, "C H N O", "P 1", 5, "C1 C 0 0 0\nH1 H 0.1 0 0\nN1 N 0.2 0 0\nO1 O 0.3 0 0\n");
  const std::string withCu = CifBlock(22, "C Cu O", "P 1", 5, "C1 C 0 0 0\nCu1 Cu 0.1 0 0\nO1 O 0.3 0 0\n");
  const std::string noCarbon = CifBlock(23, "H N O", "P 1", 5, "H1 H 0.1 0 0\nN1 N 0.2 0 0\nO1 O 0.3 0 0\n");
  // With default limits the inorganic filter is on. Carbon with H, N and O alone is refused;
  // copper beside the carbon, or no carbon at all, lets a structure pass.
  EXPECT_EQ(Load(organic + withCu + noCarbon).Phases, 2);
  EXPECT_EQ(rejected, std::vector<std::string>{"01: 21: Inorg false"});
  LoadLimits all;
  all.Inorganic = false;
  EXPECT_EQ(Load(organic, all).Phases, 1);

  // A structure without atoms is never stored; its messages follow the reason.
  EXPECT_EQ(Load("data_empty\n_database_code_ICSD 5\n#End\n" + NaClBlock(6)).Phases, 1);
  EXPECT_EQ(rejected, std::vector<std::string>{"01: 5: no atoms, "});
}

TEST_F(Store, DamagedCellsAndAtomNumbersAreRefusedWithTheReason) {
  // Cells that close no volume and a B that overflows to Inf gave phases of
  // volume 0, -108 or Inf that went on into rows, exports and patterns.
  std::string noCell = NaClBlock(1);
  // The 20 characters replaced are the whole text searched for. Angles of 90, 90 and 200 add up to
  // 380, more than the 360 degrees a cell can have. If NaClBlock stopped writing this text, find
  // would return npos and replace would throw.
  noCell.replace(noCell.find("_cell_angle_gamma 90"), 20, "_cell_angle_gamma 200");
  // The cells fail at two stages. Lengths of 0 and -5 are refused while reading, with block and
  // line. 1e300 reads as a number, but its volume of 1e900 is beyond a double, so the check of the
  // finished cell refuses it.
  const struct {
    std::string block, reason;
  } cases[] = {
      {CifBlock(2, "Na", "P 1", 0, "Na1 Na 0 0 0\n"), "01: 2: data_2: line 4: _cell_length_a '0.000000' cannot be read"},
      {CifBlock(3, "Na", "P 1", -5, "Na1 Na 0 0 0\n"), "01: 3: data_3: line 4: _cell_length_a '-5.000000' cannot be read"},
      {CifBlock(4, "Na", "P 1", 1e300, "Na1 Na 0 0 0\n"), "01: 4: no valid cell (1E300 1E300 1E300 90 90 90)"},
      {noCell, "01: 1: no valid cell (5.6402 5.6402 5.6402 90 90 200)"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reason);
    // A good block follows each bad one and must be the single phase stored.
    EXPECT_EQ(Load(k.block + NaClBlock(9)).Phases, 1);
    EXPECT_EQ(rejected, std::vector<std::string>{k.reason});
  }
  // An ICSD text U of 1E307 is an Inf B after conversion.
  const std::string icsd =
      "*data for ICSD #  7\nColl Code  7\nUnit Cell  5 5 5 90 90 90\nSpace Group P 1\nZ          1\n"
      "Atom  # OX SITE x y z SOF H ITF(U)\n Fe    1 +3 1 a 0 0 0 1. 0 1E307\n*end for ICSD #  7\n";
  // Load writes a CIF, so this text goes to LoadPhases directly and the list has to be emptied by
  // hand.
  rejected.clear();
  LoadEvents events;
  events.Rejected = [this](const std::string& line) { rejected.push_back(line); };
  EXPECT_EQ(LoadPhases(PhaseFileKind::IcsdText, Write("u.txt", icsd), store, LoadLimits(), 0, events).Phases, 0);
  EXPECT_EQ(rejected, std::vector<std::string>{"01: 7: atom Fe1: position, occupancy or B out of range"});
}

// Two stores opened on the same parent folder must not share files: closing one removes its folder
// and leaves the other's in place.
TEST_F(Store, RunsUseFoldersOfTheirOwn) {
  PhaseStore other;
  ASSERT_TRUE(other.OpenTempFolder(dir));
  EXPECT_NE(other.TempFolder(), store.TempFolder());
  struct stat st {};
  ASSERT_EQ(::stat(store.TempFolder().c_str(), &st), 0);
  // The mask drops the file-type bits. 0700 leaves the folder to its owner, with no access for
  // group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Copied before the close, so the check below has the name whatever the store keeps afterwards.
  const std::string folder = other.TempFolder();
  other.CloseTempFiles();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(store.TempFolder()));
}

// A CIF gives neither symbol: both are derived from the expanded structure
// (the charges of the type symbols tell cations from anions), and a
// database's own symbols are kept.
TEST_F(Store, PearsonAndAnxOfStructuresWithoutThem) {
  // Fe and Ni share one position at half occupancy each. The Pearson symbol counts occupied sites,
  // so the face-centred cell gives cF4 and not cF8 for eight atom entries.
  const std::string mixed =
      "data_7\n_database_code_ICSD 7\n_cell_length_a 3.6\n_cell_length_b 3.6\n_cell_length_c 3.6\n"
      "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "_atom_site_occupancy\nFe1 Fe 0 0 0 0.5\nNi1 Ni 0 0 0 0.5\n#End\n";
  struct Case {
    std::string block, pearson, anx;
  };
  // The number in the Pearson symbol is the sum of the site multiplicities. For the fourth case
  // that is 8 Mg + 16 Al + 32 O = 56. In the second symbol cations are A, B and so on and anions
  // X; structures without an anion, such as Si and Cu3Au, use N and O.
  const std::vector<Case> cases = {
      {CifBlock(1, "Na Cl", "F m -3 m", 5.6402, "Na1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n"), "cF8", "AX"},
      {CifBlock(2, "Ca F2", "F m -3 m", 5.46, "Ca1 Ca2+ 0 0 0\nF1 F1- 0.25 0.25 0.25\n"), "cF12", "AX2"},
      {CifBlock(3, "Sr Ti O3", "P m -3 m", 3.905, "Sr1 Sr2+ 0 0 0\nTi1 Ti4+ 0.5 0.5 0.5\nO1 O2- 0.5 0.5 0\n"), "cP5",
       "ABX3"},
      {CifBlock(4, "Mg Al2 O4", "F d -3 m :2", 8.08,
                "Mg1 Mg2+ 0.125 0.125 0.125\nAl1 Al3+ 0.5 0.5 0.5\nO1 O2- 0.2624 0.2624 0.2624\n"),
       "cF56", "AB2X4"},
      {CifBlock(5, "Si", "F d -3 m :1", 5.431, "Si1 Si 0 0 0\n"), "cF8", "N"},
      {CifBlock(6, "Cu3 Au", "P m -3 m", 3.75, "Au1 Au 0 0 0\nCu1 Cu 0 0.5 0.5\n"), "cP4", "NO3"},
      {mixed, "cF4", "NO"},  // one site shared half and half
      // A group without a listing: no system, lattice or cell content known.
      {CifBlock(8, "Fe", "Q -1", 4.0, "Fe1 Fe 0.1 0.2 0.3\n"), "", ""},
      // Bare type symbols: the most electronegative element is the anion.
      {CifBlock(9, "Ba F2", "F m -3 m", 6.2, "Ba1 Ba 0 0 0\nF1 F 0.25 0.25 0.25\n"), "cF12", "AX2"},
      {CifBlock(10, "Ca C O3", "P m -3 m", 4.0, "Ca1 Ca 0 0 0\nC1 C 0.5 0.5 0.5\nO1 O 0.5 0.5 0\n"), "cP5", "ABX3"},
  };
  std::string all;
  for (const Case& k : cases) all += k.block;
  // All blocks must load, since phase n + 1 is compared with case n below; one refusal would shift
  // every later pair.
  ASSERT_EQ(Load(all).Phases, static_cast<int>(cases.size()));
  tvzd& v = vzdp[1];
  auto c = std::make_unique<tcry>();
  for (size_t n = 0; n < cases.size(); ++n) {
    ASSERT_TRUE(store.GetPhase(static_cast<int>(n + 1), v, *c));
    EXPECT_EQ(c->Pearson.str(), cases[n].pearson) << c->Formula.str();
    EXPECT_EQ(c->Anx.str(), cases[n].anx) << c->Formula.str();
    const std::vector<std::string> row = PhaseRowTexts(v, *c, static_cast<int>(n + 1));
    // The grid puts a blank before the Pearson symbol, also when there is none: the group without
    // a listing gives a cell of one blank.
    EXPECT_EQ(row[4], " " + cases[n].pearson);
    EXPECT_EQ(row[5], cases[n].anx);
  }
  // Origin choice 1 in the grid with the program's setting mark.
  ASSERT_TRUE(store.GetPhase(5, v, *c));
  EXPECT_EQ(PhaseRowTexts(v, *c, 5)[2], " Fd-3m :1");
}

// The real files' symbols against a second derivation (python3-gemmi: the
// group of the file's operators, the occupied images in the cell).
TEST_F(Store, PearsonOfTheRealFilesAgainstGemmi) {
  const std::string dataDir = std::string(MORVELAN_TESTDATA_DIR) + "/real";
  std::vector<std::string> files;
  std::error_code ec;
  // The error code keeps a missing folder from throwing; the file list then stays empty and is
  // dealt with below.
  if (fs::is_directory(dataDir, ec))
    for (const auto& e : fs::directory_iterator(dataDir))
      if (LowerCase(e.path().extension().string()) == ".cif") files.push_back(e.path().string());
  if (files.empty()) {
    // Missing data fails the test where the CI variable is set and skips it elsewhere, so an
    // automatic run cannot pass without having compared anything.
    if (std::getenv("CI")) FAIL() << "no test data in " << dataDir;
    GTEST_SKIP() << "no test data in " << dataDir;
  }
  const std::string script = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/pearson_with_gemmi.py";
  tvzd& v = vzdp[1];
  auto c = std::make_unique<tcry>();
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    int code = -1;
    // The return value tells whether the program could be started, and code is its own exit
    // status. They are checked apart because a script that started may still fail.
    ASSERT_EQ(StartProgram("/usr/bin/python3", {script, file, Path("pearson.txt")}, true, &code, nullptr), 0);
    // Outside CI, any failing exit of the script skips the rest of the test, including the files
    // not yet read.
    if (code != 0 && !std::getenv("CI")) GTEST_SKIP() << "python3-gemmi not installed";
    ASSERT_EQ(code, 0);
    std::string expected;
    // Takes the first word of the script's output; without one, expected stays empty and the
    // comparison below decides.
    std::ifstream(Path("pearson.txt")) >> expected;
    ASSERT_EQ(LoadPhases(PhaseFileKind::Cif, file, store, LoadLimits(), 0, LoadEvents()).Phases, 1);
    ASSERT_TRUE(store.GetPhase(1, v, *c));
    EXPECT_EQ(c->Pearson.str(), expected);
  }
}

// A final S becomes :1 and a final R becomes :R. Other symbols pass unchanged, including one
// ending in H and the empty one.
TEST(OstrevanTexts, ShownSymbolMarksTheSetting) {
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"Fd-3mS", "Fd-3m :1"}, {"P4/nmmS", "P4/nmm :1"}, {"R-3cR", "R-3c :R"}, {"R-3c", "R-3c"},
           {"Fd-3m", "Fd-3m"}, {"P63/mmc", "P63/mmc"}, {"P1", "P1"}, {"", ""}, {"R-3CH", "R-3CH"}})
    EXPECT_EQ(ShownSymbol(in), out) << in;
}

TEST(OstrevanTexts, ValueEsdTextAndRemarks) {
  // The uncertainty is shown in units of the last printed decimal: 0.0002 at three decimals is 0.2
  // and rounds to 0, 0.002 gives 2, and 0.0012 at four decimals gives 12. The value is padded on
  // the left.
  EXPECT_EQ(ValueEsdText(3, 0.0002, 5.6402), "  5.640 (0)");
  EXPECT_EQ(ValueEsdText(3, 0.002, 5.6402), "  5.640 (2)");
  EXPECT_EQ(ValueEsdText(4, 0.0012, -0.25), " -0.2500 (12)");
  auto c = std::make_unique<tcry>();
  ClearCryPhase(*c);
  AddRemark(*c, "first");
  AddRemark(*c, std::string(250, 'x'));
  EXPECT_EQ(c->RemarkCount, 2);
  // The separator is added to the first remark once another follows. The 250 characters do not
  // join it but open a second slot.
  EXPECT_EQ(c->Remark[1].str(), "first; ");
  // Four more long remarks meet two free slots: the count stops at 4, and the fourth slot starts
  // with the new text.
  for (int k = 0; k < 4; ++k) AddRemark(*c, std::string(250, 'y'));
  EXPECT_EQ(c->RemarkCount, 4);
  EXPECT_EQ(c->Remark[4].str().substr(0, 3), "yyy");
}

}  // namespace
}  // namespace ostrevan
