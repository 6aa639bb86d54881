// Ostrevan's patterns through the engine's batch script (real child
// processes on the real clock), cards from reflection lists, names, the
// distance listing and the atom table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "suite/batch/ostrevan/ostrevan_pattern.h"
#include "suite/batch/ostrevan/tests/test_support.h"
#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/pdf_unit.h"
#include "suite/structure/cell_metric.h"

namespace ostrevan {
namespace {

using namespace morvelan;
using ostrevan_test::CifBlock;
using ostrevan_test::NaClBlock;
namespace fs = std::filesystem;

const std::string Fixtures = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/";

class Patterns : public ostrevan_test::OstrevanTest {
 protected:
  void SetUp() override {
    OstrevanTest::SetUp();
    previousDir = fs::current_path();
    fs::current_path(dir);
    fs::create_directories(Path("exe"));
    ::setenv("OSTREVAN_TEST_HKL", (Fixtures + "nacl_gemmi.hkl").c_str(), 1);
    ASSERT_TRUE(store.OpenTempFolder(dir));
    ASSERT_EQ(AllocVzdp(), 1);
  }
  void TearDown() override {
    FreeVzdp(1);
    SetProcessMessagesHook(nullptr);
    ::unsetenv("OSTREVAN_TEST_HKL");
    fs::current_path(previousDir);
    OstrevanTest::TearDown();
  }
  // The phases of a CIF text into the store; phase n into v and c.
  void Phase(const std::string& text, int n = 1) {
    const LoadResult r = LoadPhases(PhaseFileKind::Cif, Write("p.cif", text), store, LoadLimits(), 0, LoadEvents());
    ASSERT_GE(r.Phases, n);
    ASSERT_TRUE(store.GetPhase(n, v, *c));
  }
  // The phase of a real CIF of the test data into v and c (kept in `real`);
  // false without the file (under CI that fails).
  bool RealPhase(const std::string& name) {
    const std::string file = std::string(MORVELAN_TESTDATA_DIR) + "/real/" + name;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
      if (std::getenv("CI")) ADD_FAILURE() << "no " << file;
      return false;
    }
    real = std::make_unique<PhaseStore>();
    EXPECT_TRUE(real->OpenTempFolder(dir));
    EXPECT_EQ(LoadPhases(PhaseFileKind::Cif, file, *real, LoadLimits(), 0, LoadEvents()).Phases, 1);
    return real->GetPhase(1, v, *c);
  }
  void Script(const std::string& name) {
    fs::copy_file(Fixtures + name, Path("exe/vexat"), fs::copy_options::overwrite_existing);
  }
  // One pattern of phase 1 with the summary lines collected.
  // The three clean-up options of the settings as given.
  bool Run(std::string& job, bool delPcr = false, bool delHkl = false, bool delPrf = false) {
    PatternOptions o;
    o.DelPcr = delPcr;
    o.DelHkl = delHkl;
    o.DelPrf = delPrf;
    o.ExeDir = Path("exe");
    o.MemoLine = [this](const std::string& s) { memo.push_back(s); };
    PatternRun run(o);
    const bool ok = run.CalcPattern(v, *g, *c, job, 2, 0);
    card = std::make_unique<tpatt>(run.Card());
    return ok;
  }
  std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::string s = line, item;
    while (!s.empty()) {
      CutHead(s, item, '\t');
      f.push_back(DelBlanks(item));
    }
    return f;
  }
  fs::path previousDir;
  PhaseStore store;
  std::unique_ptr<PhaseStore> real;
  // Work slot 1 of the pool, taken in SetUp (after the pool's reset): the
  // structure units take free slots for themselves while they work.
  tvzd& v = vzdp[1];
  std::unique_ptr<tcry> c = std::make_unique<tcry>();
  std::unique_ptr<tvzdgen> g = std::make_unique<tvzdgen>();
  std::unique_ptr<tpatt> card;
  std::vector<std::string> memo;
};

TEST_F(Patterns, FirstAttemptMakesTheCard) {
  Phase(NaClBlock(12345));
  Script("vexat_writes_list");
  std::string job;
  ASSERT_TRUE(Run(job));
  EXPECT_EQ(job, "012345_NaCl");
  EXPECT_TRUE(fs::is_regular_file(Path("012345_NaCl.pcr")));
  EXPECT_TRUE(fs::is_regular_file(Path("012345_NaCl.pnd")));
  EXPECT_FALSE(fs::exists(Path(LockFileName)));
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(Fields(memo[0]), (std::vector<std::string>{"012345_NaCl", "179.43", "160", "1", "1", "16/16"}));
}

// Each clean-up option of the settings removes its own file of the job
// after a successful pattern, and only that one.
TEST_F(Patterns, CleanUpOptionsRemoveTheirFiles) {
  Phase(NaClBlock(12345));
  Script("vexat_writes_list");
  struct Case {
    bool pcr, hkl, prf;
  };
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{false, false, true}, Case{true, true, true}}) {
    SaveWholeFile(Path("012345_NaCl.prf"), "profile of the engine\n");
    std::string job;
    ASSERT_TRUE(Run(job, c.pcr, c.hkl, c.prf));
    const std::string at = FormatText("pcr %d hkl %d prf %d", int(c.pcr), int(c.hkl), int(c.prf));
    EXPECT_EQ(fs::exists(Path("012345_NaCl.pcr")), !c.pcr) << at;
    EXPECT_EQ(fs::exists(Path("012345_NaCl.hkl")), !c.hkl) << at;
    EXPECT_EQ(fs::exists(Path("012345_NaCl.prf")), !c.prf) << at;
    EXPECT_TRUE(fs::exists(Path("012345_NaCl.pnd"))) << at;
  }
}

// Silicon in origin choice 1 (the real CIF) goes to the engine moved to the
// origin at an inversion centre, with its 8 atoms of the cell: the move
// generated the working record's atoms from a table of another structure,
// which left P1 and no pattern.
TEST_F(Patterns, OffOriginSiliconGoesToTheEngineWithItsAtoms) {
  if (!RealPhase("Silicon.cif")) GTEST_SKIP() << "no test data";
  ASSERT_TRUE(v.InversionOffOrigin);
  // The working record holds another structure, as after a phase shown before.
  Phase(NaClBlock(12345));
  CopyVzd(vzdp[0], v);
  GenerateNeighbours(vzdp[0], vzdgen());
  ASSERT_TRUE(real->GetPhase(1, v, *c));
  Script("vexat_writes_list");
  std::string job;
  ASSERT_TRUE(Run(job)) << MessageCollector.text;
  EXPECT_FALSE(v.InversionOffOrigin);
  EXPECT_NE(v.SpaceGroup.str(), "P1");
  int cellAtoms = 0;
  for (int i = 1; i <= v.AtomCount; ++i)
    for (int o = 1; o <= v.SymOpCount; ++o)
      if (g->GenDup[PairIndex(v.SymOpCount, i, o)] == 0) ++cellAtoms;
  EXPECT_EQ(cellAtoms, 8);
}

TEST_F(Patterns, SecondAttemptAt80Degrees) {
  Phase(NaClBlock(12345));
  Script("vexat_second_attempt");
  std::string job;
  ASSERT_TRUE(Run(job));
  ASSERT_EQ(memo.size(), 1u);
  const std::vector<std::string> f = Fields(memo[0]);
  EXPECT_EQ(f[2], "80");
  EXPECT_EQ(f[3], "2");
  EXPECT_EQ(f[4], "1");
}

TEST_F(Patterns, LockFileRemovedByHandEndsTheWait) {
  Phase(NaClBlock(12345));
  Script("vexat_keeps_lock");
  int calls = 0;
  SetProcessMessagesHook([&calls] {
    if (++calls % 5 == 0) fs::remove(LockFileName);
  });
  std::string job;
  EXPECT_FALSE(Run(job));
  EXPECT_GE(calls, 15);
  ASSERT_EQ(memo.size(), 1u);
  EXPECT_EQ(Fields(memo[0]), (std::vector<std::string>{"012345_NaCl", "179.43", "60", "3", "0", "0/0"}));
}

TEST_F(Patterns, StaleListIsNotTakenAndARewriteIs) {
  Phase(NaClBlock(12345));
  fs::copy_file(Fixtures + "nacl_gemmi.hkl", Path("012345_NaCl.hkl"));
  Script("vexat_writes_nothing");
  std::string job;
  EXPECT_FALSE(Run(job));
  EXPECT_FALSE(fs::exists(Path("012345_NaCl.pnd")));
  memo.clear();
  Script("vexat_rewrites_in_place");
  const FileIdentity before = IdentityOf(Path("012345_NaCl.hkl"));
  EXPECT_TRUE(Run(job));
  const FileIdentity after = IdentityOf(Path("012345_NaCl.hkl"));
  EXPECT_EQ(before.inode, after.inode);
  EXPECT_EQ(before.size, after.size);
  EXPECT_TRUE(fs::exists(Path("012345_NaCl.pnd")));
  EXPECT_EQ(Fields(memo.at(0))[3], "1");
}

TEST_F(Patterns, LockFileOfAnEarlierRunAndMissingScript) {
  Phase(NaClBlock(12345));
  SaveWholeFile(LockFileName, "");
  std::string job;
  EXPECT_FALSE(Run(job));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Finish previous calculation or delete file OstrevanRun.$$$"});
  EXPECT_FALSE(fs::exists(Path("012345_NaCl.pcr")));
  ClearMessages();
  fs::remove(LockFileName);
  EXPECT_FALSE(Run(job));  // no script in the Exe folder
  EXPECT_EQ(PendingMessages(),
            (std::vector<std::string>{"Error while executing " + Path("exe/vexat"), "ERROR_FILE_NOT_FOUND"}));
  EXPECT_FALSE(fs::exists(LockFileName));
  EXPECT_TRUE(memo.empty());
}

// The card of gemmi's NaCl list: d-spacings as gemmi computed them.
TEST_F(Patterns, CardAgainstGemmi) {
  Phase(NaClBlock(12345));
  GenerateNeighbours(v, *g);
  fs::copy_file(Fixtures + "nacl_gemmi.hkl", Path("nacl.hkl"));
  tpatt k;
  ASSERT_TRUE(HklToCard(Path("nacl.hkl"), *c, v, 2, k));
  std::ifstream ref(Fixtures + "nacl_gemmi_d.txt");
  int n = 0, h = 0, kk = 0, l = 0;
  double d = 0;
  while (ref >> h >> kk >> l >> d) {
    ++n;
    ASSERT_LE(n, k.N);
    EXPECT_NEAR(k.Pos[static_cast<size_t>(n)], d, 1e-5) << n;
    EXPECT_EQ(k.Label[static_cast<size_t>(n)], FormatText("%d%d%d", h, kk, l));
  }
  EXPECT_EQ(n, k.N);
  EXPECT_EQ(k.CardText, CardDigits("12345"));
  EXPECT_EQ(k.CellText, "5.6402 5.6402 5.6402 90 90 90");
  tpatt back;
  EXPECT_EQ(ReadPnd(Path("nacl.pnd"), back), 0);
  EXPECT_EQ(back.N, n);
}

// A card lists each line by the indices crystallographers use, whichever
// equivalent the engine met first: calcite's 110, 012, 113 (the engine
// wrote 2 -1 0, 1 0 -2, 2 -1 3), a cubic 210, a monoclinic 1 0 -2.
TEST_F(Patterns, CardListsTheUsualIndices) {
  if (!RealPhase("Calcite.cif")) GTEST_SKIP() << "no test data";
  ASSERT_GE(v.SymOpCount, 12);
  const double w = 1.54051;
  struct Line {
    std::array<int, 3> written;
    std::string label;
  };
  // 1 0 10 is written run together and reads also as 10 1 0: its d decides.
  const std::vector<Line> lines = {{{2, -1, 0}, "110"}, {{1, 0, -2}, "012"}, {{2, -1, 3}, "113"},
                                   {{-1, 0, -4}, "104"}, {{1, 0, 10}, "1010"}, {{0, 0, 6}, "006"}};
  std::string hkl = "C\n";
  for (const Line& l : lines) {
    const double d = DSpacing(v, {double(l.written[0]), double(l.written[1]), double(l.written[2])});
    hkl += FormatText("1 %d %d %d 1 %.6f %.5f 1.0 0 10.0\n", l.written[0], l.written[1], l.written[2], d,
                      2 * std::asin(w / (2 * d)) * 180 / M_PI);
  }
  Write("calcite.hkl", hkl);
  tpatt k;
  ASSERT_TRUE(HklToCard(Path("calcite.hkl"), *c, v, 2, k));
  ASSERT_EQ(k.N, static_cast<int>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(k.Label[i + 1], lines[i].label) << i;
  tpatt back;
  ASSERT_EQ(ReadPnd(Path("calcite.pnd"), back), 0);
  EXPECT_EQ(back.Label[1], "110");

  Phase(NaClBlock(12345));
  const std::vector<std::pair<std::array<int, 3>, std::array<int, 3>>> cubic = {
      {{0, 1, 2}, {2, 1, 0}}, {{1, -1, 0}, {1, 1, 0}}, {{-1, -1, -1}, {1, 1, 1}}, {{0, 0, -4}, {4, 0, 0}}};
  for (const auto& [in, out] : cubic) EXPECT_EQ(UsualIndices(in, v), out) << in[0] << in[1] << in[2];
  // P 1 2/m 1: no index changes place, only signs.
  v.SymOpCount = 2;
  v.SymOp[1] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  v.SymOp[2] = {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}}};
  EXPECT_EQ(UsualIndices({-1, 0, 2}, v), (std::array<int, 3>{1, 0, -2}));
  EXPECT_EQ(UsualIndices({1, 0, 2}, v), (std::array<int, 3>{1, 0, 2}));
  EXPECT_EQ(UsualIndices({-1, -2, 3}, v), (std::array<int, 3>{1, 2, -3}));
}

TEST_F(Patterns, CardLineRulesAndFile) {
  Phase(NaClBlock(12345));
  GenerateNeighbours(v, *g);
  auto line = [](int h, int k, int l, double d, double pos, double in) {
    return FormatText("1 %d %d %d 1 %.5f %.4f 1.0 0 %.3f\n", h, k, l, d, pos, in);
  };
  const double w = 1.54051;
  auto dOf = [w](double tth) { return w / (2 * std::sin(tth / 2 * M_PI / 180)); };
  Write("r.hkl", "C\n" + line(1, -1, 0, dOf(20), 20, 0.5) + line(2, 0, 0, dOf(30), 30, 0.5) +
                     line(2, 2, 0, dOf(40), 40, 100) + line(3, 1, 1, dOf(50), 50, 2));
  tpatt k;
  ASSERT_TRUE(HklToCard(Path("r.hkl"), *c, v, 1, k));
  ASSERT_EQ(k.N, 3);  // the weak line above 25 degrees is left out
  EXPECT_EQ(k.Label[1], "110");  // 1 -1 0 as cubic cards list it
  EXPECT_EQ(k.Label[3], "311");
  ASSERT_TRUE(HklToCard(Path("r.hkl"), *c, v, 2, k));
  EXPECT_EQ(k.N, 4);
  EXPECT_EQ(k.PndType, 2);
  // Time of flight: positions above 1000, the card uses 1.54051.
  Write("t.hkl", "C\n" + line(1, 1, 1, 2.0, 200000, 10));
  ASSERT_TRUE(HklToCard(Path("t.hkl"), *c, v, 2, k));
  EXPECT_NEAR(k.Pos[1], TwoThetaToD(1.54051, 200000 / 9385.98), 1e-9);

  // The card file in the card writer's formats: keys, the strongest line's
  // intensity times 1000 as the reference-intensity ratio, then d in 9.6,
  // the intensity scaled to 100 in 8.3 and the label.
  std::ifstream in(Path("r.pnd"));
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(TrimRightSpaces(s.substr(0, s.find('\r'))));
  const std::vector<std::string> golden = {"_PATTERN=" + CardDigits("12345"),
                                           "_FORMULA=NaCl",
                                           "_QUALITY=3",
                                           "_SUBFILE=0",
                                           "_LATTICE=F",
                                           "_NAME=COD12345",
                                           "_SGR=Fm-3m",
                                           "_LATTPAR=5.6402 5.6402 5.6402 90 90 90",
                                           "_TEMP(K)=297",
                                           "_II0BROV=66000",
                                           "_PNDTYPE=2",
                                           "_DATA",
                                           FormatText("%9.6f %8.3f  110", dOf(20), 0.5),
                                           FormatText("%9.6f %8.3f  200", dOf(30), 0.5),
                                           FormatText("%9.6f %8.3f  220", dOf(40), 100.0),
                                           FormatText("%9.6f %8.3f  311", dOf(50), 2.0)};
  EXPECT_EQ(lines, golden);
}

TEST(OstrevanNames, JobAndFileNames) {
  struct Case {
    int code;
    std::string formula, job, proposed;
  } cases[] = {
      {0, "Fe2 O3", "000000_Fe2_O3", "Fe2_O3_000000"},
      {12345, "NaCl", "012345_NaCl", "NaCl_012345"},
      {1234, "NaCl", "001234_NaCl", "NaCl_001234"},
      {7, "Na/../Cl", "000007_Na..Cl", "Na..Cl_000007"},
      {8, "..", "000008_", "_000008"},
      {9, "Ca(OH)2;rm *", "000009_CaOH2rm_", "CaOH2rm__000009"},
  };
  for (const Case& k : cases) {
    auto c = std::make_unique<tcry>();
    c->Code = k.code;
    c->Formula = k.formula;
    EXPECT_EQ(JobName(k.code, k.formula), k.job);
    EXPECT_EQ(ProposedName(*c), k.proposed);
  }
}

TEST(OstrevanNames, PhaseTitle) {
  auto c = std::make_unique<tcry>();
  ClearCryPhase(*c);
  c->Authors = "A. Author";
  c->CitationTitle = "Salt";
  c->Journal = "J 1";
  c->Experiment = "XRD powder";
  c->Temperature = 297.15;
  EXPECT_EQ(PhaseTitle(*c), "A. Author, Salt, J 1|EXP: XRD powder");
  c->Temperature = 100;
  c->Pressure = 1.5;
  c->Doi = "10.1/x";
  EXPECT_EQ(PhaseTitle(*c), "A. Author, Salt, J 1 DOI:10.1/x|EXP: XRD powder; T=100.0K; p=1.500kbar");
}

TEST_F(Patterns, DistanceListings) {
  Phase(NaClBlock(1) + CifBlock(2, "Na Cl", "F m -3 m", 5.6402, "Na1 Na+ 0 0 0\nCl1 Cl- 0.5 0.5 0.5\n") +
            CifBlock(3, "Mg O", "F m -3 m", 4.21, "Mg1 Mg2+ 0 0 0\nO1 O2- 0.5 0.5 0.5\n"),
        1);
  GenerateNeighbours(v, *g);
  std::vector<std::string> lines = DistanceListing(v, *g, 1, 3.0, "1.NaCl");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1.NaCl: 6(6.00) bonds");
  EXPECT_EQ(lines[1], " Na1 - Cl1   2.820(0) 6x");

  ASSERT_TRUE(store.GetPhase(3, v, *c));
  GenerateNeighbours(v, *g);
  lines = DistanceListing(v, *g, 2, 3.0, "3.MgO");
  EXPECT_EQ(lines[0], "3.MgO: 6(6.00) bonds");  // the twelve O at 2.977 are left out
  EXPECT_EQ(lines[1], " O1  - Mg1   2.105(0) 6x");
  EXPECT_EQ(DistanceLimitOf("0"), 3.0);
  EXPECT_EQ(DistanceLimitOf("abc"), 3.0);
  EXPECT_EQ(DistanceLimitOf("2.5"), 2.5);
}

// The real CIFs of the test data: every site's neighbours up to 3.5 A
// against the reference of scripts/references/ostrevan_distances_gemmi.py.
TEST_F(Patterns, DistancesOfRealFilesAgainstGemmi) {
  const std::string dataDir = std::string(MORVELAN_TESTDATA_DIR) + "/real";
  std::error_code ec;
  if (!fs::is_directory(dataDir, ec)) {
    if (std::getenv("CI")) FAIL() << "no test data in " << dataDir;
    GTEST_SKIP() << "no test data in " << dataDir;
  }
  std::ifstream ref(Fixtures + "distances_gemmi.txt");
  int compared = 0;
  std::string current;
  bool usable = false;
  for (std::string line; std::getline(ref, line);) {
    std::istringstream in(line);
    std::string file;
    int site = 0;
    in >> file >> site;
    std::vector<double> expected;
    for (double d = 0; in >> d;) expected.push_back(d);
    if (file != current) {
      current = file;
      PhaseStore one;
      ASSERT_TRUE(one.OpenTempFolder(dir));
      LoadLimits all;
      all.Inorganic = false;
      const std::string path = dataDir + "/" + file;
      ASSERT_EQ(LoadPhases(PhaseFileKind::Cif, path, one, all, 0, LoadEvents()).Phases, 1) << file;
      ASSERT_TRUE(one.GetPhase(1, v, *c));
      // The symmetry folder holds no file for some old-style symbols
      // ("F d 3 m"); such a file cannot be compared.
      usable = GenerateNeighbours(v, *g);
      ClearMessages();
    }
    if (!usable) continue;
    SCOPED_TRACE(file + " site " + std::to_string(site));
    DistanceListing(v, *g, site, 3.5, file);
    std::vector<double> got;
    for (int i = 1; i <= DistanceState.DistCount; ++i) got.push_back(DistanceState.DistList[i].Dist);
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-4);
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

TEST_F(Patterns, PolarisationLines) {
  Phase(NaClBlock(1) + CifBlock(2, "Na Cl", "P 1", 5, "Na1 Na1+ 0 0 0\nCl1 Cl1- 0 0 0.3\n"), 1);
  v.FileName = "NaCl";
  GenerateNeighbours(v, *g);
  EXPECT_TRUE(PhasePolarisation(1, v, *g, 0.1).empty());  // centrosymmetric
  ASSERT_TRUE(store.GetPhase(2, v, *c));
  v.FileName = Path("polar");
  ASSERT_TRUE(GenerateNeighbours(v, *g));
  const std::vector<std::string> lines = PhasePolarisation(2, v, *g, 0.1);
  ASSERT_FALSE(lines.empty());
  // A charge pair along c: the value is the structure units'; the line
  // names the phase and the structure.
  double p = 0;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "  2: %lf uC/cm2;", &p), 1) << lines[0];
  EXPECT_GT(p, 0.1);
  EXPECT_EQ(lines[0], FormatText("  2: %5.2f uC/cm2; %s", p, Path("polar")));
  EXPECT_TRUE(fs::exists(Path("polar_1.polarkk")));
}

TEST_F(Patterns, RhombohedralAxesBecomeHexagonal) {
  std::string cif = CifBlock(12345, "Bi2 Te3", "R -3 m :R", 10.473, "Bi1 Bi 0.40046 0.40046 0.40046\nTe1 Te 0 0 0\n");
  for (const char* angle : {"alpha", "beta", "gamma"})
    cif.replace(cif.find(std::string("_cell_angle_") + angle + " 90"), 12 + std::strlen(angle) + 3,
                std::string("_cell_angle_") + angle + " 24.17");
  Phase(cif);
  Script("vexat_writes_list");
  std::vector<std::string> status;
  PatternOptions o;
  o.ExeDir = Path("exe");
  o.Status = [&status](const std::string& s) { status.push_back(s); };
  PatternRun run(o);
  std::string job;
  EXPECT_TRUE(run.CalcPattern(v, *g, *c, job, 2, 0));
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "012345_Bi2Te3: Rhombohedral lattice => Hexagonal");
  EXPECT_NEAR(v.CellAng[2], 120, 1e-9);
  EXPECT_NEAR(v.CellLen[0], 2 * 10.473 * std::sin(24.17 / 2 * M_PI / 180), 1e-3);
  EXPECT_TRUE(fs::is_regular_file(Path("012345_Bi2Te3.pcr")));
}

TEST_F(Patterns, AtomTable) {
  std::string text = "fe,o;Ba";
  const ElementList list = ParseAtomList(text);
  EXPECT_EQ(list.Numbers, (std::vector<int>{26, 8, 56}));
  std::string split = "FeO";
  EXPECT_EQ(ParseAtomList(split).Symbols, (std::vector<std::string>{"Fe", "O"}));
  std::string user = "Fe O";
  const ElementList fo = ParseAtomList(user);
  Phase(CifBlock(5, "Ba Ti O3", "P m -3 m", 4.0, "Ba1 Ba 0 0 0\nTi1 Ti 0.5 0.5 0.5\nO1 O 0.5 0.5 0\n"));
  std::vector<std::string> memo;
  ASSERT_TRUE(WriteAtomTable(Path("t.sca"), fo, store, memo));
  EXPECT_EQ(memo,
            (std::vector<std::string>{"1: Ba Ti ", "Saved in " + Path("t.sca"), "Phases read: 1  Phases saved: 1"}));
  std::ifstream in(Path("t.sca"));
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  EXPECT_EQ(header,
            "No.\tForm\tRef\tExp\ta\tb\tc\talfa\tbeta\tgama\tV/Z\tZ\tSGR\tT(K)\tp(kbar)\tType\tMineral\tFe\tO\t");
  EXPECT_EQ(row,
            "5\tBaTiO3\t: \t\t4.0000\t4.0000\t4.0000\t90.00\t90.00\t90.00\t64.000\t1\tPm-3m\t297\t0.000\t\t\t"
            "0.000\t3.000\tBa\t1.000\tTi\t1.000\t");
  // Into a folder that is gone: false, the file named, nothing written,
  // and the memo does not say saved.
  ClearMessages();
  EXPECT_FALSE(WriteAtomTable(Path("gone/t.sca"), fo, store, memo));
  EXPECT_NE(MessageCollector.text.find(Path("gone/t.sca")), std::string::npos) << MessageCollector.text;
  EXPECT_FALSE(fs::exists(Path("gone")));
  for (const std::string& line : memo) EXPECT_EQ(line.find("Saved"), std::string::npos) << line;
  ClearMessages();
}

}  // namespace
}  // namespace ostrevan
