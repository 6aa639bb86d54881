// Control-file records and writer: the default file of a one-atom cubic
// structure against a golden file written by hand from the format's line
// table (fixtures/pcr_default_golden.pcr), the refinement-code table, the
// scattering-type codes, B limits, wavelength texts, PcrPar.ini chains and
// decimal commas, refusals and a failed write that keeps the old file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/pcr_writer.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// Binary mode keeps carriage returns and line feeds as they stand in the file. A file that cannot
// be opened reads as an empty string, so a check against ReadAll alone does not show that the file
// exists.
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class Pcr : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    // PcrState outlives a test, and the tests below change its flags and its code counter. It is
    // reset before and after each test so that a leftover NeutralTypeCodes or CodeCounter cannot
    // alter the next one.
    PcrState.reset();
    ResetAnodeWaves();
  }
  void TearDown() override {
    PcrState.reset();
    GeneratedAtomsTest::TearDown();
  }
  // Copper metal in Fm-3m, generated (multiplicity 4, GroupName set).
  tvzd& Copper() {
    // Every call clears and refills the same shared slot, so loops can call Copper() again to undo
    // a row's changes, but a reference from an earlier call then sees the new contents. Tests that
    // build a structure by hand use vzdp[1] instead.
    tvzd& v = vzdp[0];
    ClearVzd(v);
    v.FileName = dir + "/cu.vze";
    v.Title = "Cu metal";
    v.SpaceGroup = "Fm-3m";
    v.CellLen = {3.615, 3.615, 3.615};
    v.CellAng = {90, 90, 90};
    v.FormulaUnits = -4;
    AddAtom(v, "Cu1", {0, 0, 0});
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_TRUE(GenerateNeighbours(v, vzdgen()));
    return v;
  }
};

TEST_F(Pcr, DefaultFileOfACubicStructure) {
  tvzd& v = Copper();
  ASSERT_TRUE(SavePcrMacro(Path("cu.pcr"), v, 0));
  EXPECT_EQ(ReadLines(Path("cu.pcr")),
            ReadLines(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/pcr_default_golden.pcr"));
  // The line comparison above gives a readable difference; this one also covers the exact bytes,
  // including line endings and the end of the file.
  EXPECT_EQ(ReadAll(Path("cu.pcr")), ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/pcr_default_golden.pcr"));
  // The header takes 7 codes and the phase 8: scale, one shared cell length, W, V, U, two
  // asymmetry terms and Shape1, which makes 15.
  EXPECT_EQ(PcrState.CodeCounter, 15);
  EXPECT_TRUE(PendingMessages().empty());
}

TEST_F(Pcr, RecordDefaults) {
  tpcrhead h;
  TPcrJob job;
  // Bov and TypeCode[5] get values that differ from the defaults, so the checks can tell a field
  // that InitPcrJob resets from one it leaves alone.
  job.Bov = 7;
  job.TypeCode[5] = "O-1";
  InitPcrJob(job);
  EXPECT_EQ(job.Pr3, 1);
  EXPECT_EQ(job.Scale, 0.001);
  EXPECT_EQ(job.W, 0.01);
  EXPECT_EQ(job.Bov, 7);  // not one of its fields
  EXPECT_TRUE(job.TypeCode[5].empty());
  // The counter and the comment are made dirty first to show that InitPcrDefaults clears both. Its
  // third argument becomes Thmax.
  PcrState.CodeCounter = 9;
  h.Comm = "x";
  InitPcrDefaults(h, job, 90);
  EXPECT_EQ(h.Thmax, 90);
  EXPECT_EQ(h.Comm, "");
  EXPECT_EQ(PcrState.CodeCounter, 0);
  EXPECT_EQ(h.Lambda1, 1.54051);
  EXPECT_EQ(h.Lambda2, 1.54433);
  EXPECT_EQ(h.Nba, -5);
  // Neutron jobs 1 and 3 get scale 1, the others 0.001. A structure without atoms gets Jbt 2
  // instead of 0.
  const struct {
    int job, atoms;
    double scale;
    int jbt;
  } cases[] = {{3, 1, 1.0, 0}, {1, 1, 1.0, 0}, {2, 1, 0.001, 0}, {0, 0, 0.001, 2}};
  for (const auto& c : cases) {
    tvzd& v = vzdp[1];
    ClearVzd(v);
    v.AtomCount = c.atoms;
    h.Job = c.job;
    // A value already loaded into the job must survive InitPcrJobForVzd, which adapts the job to
    // the structure and does not restore the general defaults.
    job.U = 0.3;
    InitPcrJobForVzd(job, h, v);
    EXPECT_EQ(job.Scale, c.scale) << c.job;
    EXPECT_EQ(job.Jbt, c.jbt) << c.job;
    EXPECT_EQ(job.U, 0.3);
    EXPECT_EQ(job.Pref1, 1.0);
  }
  EXPECT_TRUE(IsNeutronJob(1));
  EXPECT_TRUE(IsNeutronJob(3));
  EXPECT_FALSE(IsNeutronJob(2));
}

TEST_F(Pcr, PhaseCodeTable) {
  TPcrJob job;
  tvzd& v = vzdp[1];
  ClearVzd(v);
  v.CellLen = {3, 3, 5};
  v.CellAng = {90, 90, 120};
  AssignPhaseCodes(1, job, v);
  // This is a reference to the live global, so each check reads what the latest AssignPhaseCodes
  // call stored.
  const PcrStateType& s = PcrState;
  // A code is ten times the parameter's counter value plus 1: the first parameter gets 11, the
  // ninth 91 and the tenth 101. Equal codes tie parameters together, here b to a.
  EXPECT_EQ(s.ScaleCode, 11);
  EXPECT_EQ(s.CellLenCode[1], 21);
  EXPECT_EQ(s.CellLenCode[2], 21);
  EXPECT_EQ(s.CellLenCode[3], 31);
  EXPECT_EQ(s.CellAngCode[1], 0);
  // With a = b and gamma 120, gamma carries the code of a. At 90 degrees it is 0, as the
  // orthorhombic case below shows.
  EXPECT_EQ(s.CellAngCode[3], 21);
  const double profile[6] = {s.WCode, s.VCode, s.UCode, s.AsyCode[1], s.AsyCode[2], s.Shape1Code};
  const double expected[6] = {41, 51, 61, 71, 81, 91};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(profile[k], expected[k]) << k;
  EXPECT_EQ(s.CodeCounter, 9);
  // Phase 2 (orthorhombic) takes new scale and cell codes but phase 1's
  // profile codes, and the counter does not move past them.
  v.CellLen = {3, 4, 5};
  v.CellAng = {90, 90, 90};
  AssignPhaseCodes(2, job, v);
  EXPECT_EQ(s.ScaleCode, 101);
  EXPECT_EQ(s.CellLenCode[3], 131);
  EXPECT_EQ(s.CellAngCode[3], 0);
  const double again[6] = {s.WCode, s.VCode, s.UCode, s.AsyCode[1], s.AsyCode[2], s.Shape1Code};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(again[k], expected[k]) << k;
  // Scale, a, b and c take counter values 10 to 13. The reused profile codes 41 to 91 add nothing.
  EXPECT_EQ(s.CodeCounter, 13);
  // c equal to b (not a) shares b's code
  v.CellLen = {3, 4, 4};
  AssignPhaseCodes(2, job, v);
  // The counter runs on from the previous call, so these checks compare codes with each other and
  // not with fixed numbers.
  EXPECT_EQ(s.CellLenCode[3], s.CellLenCode[2]);
  EXPECT_NE(s.CellLenCode[2], s.CellLenCode[1]);
  PcrState.ParametersCode = false;
  AssignPhaseCodes(1, job, v);
  // With ParametersCode off the codes are zero. One sum covers several of them, as a code handed
  // out is positive and would show.
  EXPECT_EQ(s.ScaleCode + s.CellLenCode[1] + s.WCode + s.Shape1Code + s.AsyCode[2], 0);
}

TEST_F(Pcr, ScatteringTypeCodes) {
  // Codes are upper case and padded to four characters. The charge is rounded, so Fe 2.6 gives
  // FE+3. It is dropped for neutron jobs 1 and 3, when NeutralTypeCodes is set, and for ions such
  // as S-2, H+1, C+4 and P+5, while O-2 becomes O-1.
  const struct {
    const char* element;
    double charge;
    int job;
    bool neutral;
    const char* code;
  } cases[] = {
      {"O", -2, 0, false, "O-1 "}, {"S", -2, 0, false, "S   "},  {"Cu", 2, 0, false, "CU+2"},
      {"Cu", 2, 1, false, "CU  "}, {"Cu", 2, 3, false, "CU  "},  {"Cu", 2, 2, true, "CU  "},
      {"H", 1, 0, false, "H   "},  {"C", 4, 0, false, "C   "},   {"P", 5, 0, false, "P   "},
      {"Fe", 3, 2, false, "FE+3"}, {"Si", 0, 0, false, "SI  "}, {"Cl", -1, 0, false, "CL-1"},
      {"Fe", 2.6, 0, false, "FE+3"},
  };
  for (const auto& c : cases) {
    tvzd& v = vzdp[1];
    ClearVzd(v);
    v.AtomCount = 2;
    v.ElementSymbol[1] = c.element;
    v.Charge[1] = c.charge;
    // The second atom has the same element and charge as the first but a code already set, which
    // must not be replaced.
    v.ElementSymbol[2] = c.element;
    TPcrJob job;
    job.TypeCode[2] = "XX";  // set codes are kept
    tpcrhead h;
    h.Job = c.job;
    PcrState.NeutralTypeCodes = c.neutral;
    SetAtomTypeCodes(job, h, v);
    EXPECT_EQ(job.TypeCode[1].str(), c.code) << c.element << c.charge << " job " << c.job;
    EXPECT_EQ(job.TypeCode[2].str(), "XX");
  }
}

TEST_F(Pcr, AtomLinesTitleAndDisplacementLimits) {
  tvzd& v = Copper();
  AddAtom(v, "Cu2", {0.25, 0.25, 0.25});  // 8c
  // Copper() generated the structure with one atom, so it has to be generated again before the
  // second atom has a multiplicity.
  ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
  v.Biso[1] = 12.5;
  v.Biso[2] = 0.35;
  TPcrJob job;
  InitPcrJob(job);
  // A nonzero ZValue is copied to ATZ and also appended to the title line as {ATZQQ=4.000}.
  job.ZValue = 4;
  tpcrhead h;
  const std::string text = PcrPhaseText(1, job, h, v);
  std::istringstream in(text);
  std::vector<std::string> lines;
  // getline splits at the line feed, and the last character dropped here is the carriage return
  // before it.
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[3], "Cu metal {ATZQQ=4.000}");
  EXPECT_EQ(lines[4].substr(0, 4), "   2");
  // B is cut from 12.5 to 10. The occupation is the site multiplicity over the 192 general
  // positions of Fm-3m: 4/192 = 0.02083 here and 8/192 = 0.04167 for Cu2.
  EXPECT_EQ(lines[6], "Cu1  CU      0.00000  0.00000  0.00000 10.00000  0.02083   0   0   0");
  EXPECT_EQ(lines[8], "Cu2  CU      0.25000  0.25000  0.25000  0.35000  0.04167   0   0   0");
  EXPECT_EQ(job.ATZ, 4);
  // An empty title becomes one blank in the structure.
  v.Title = "";
  job.ZValue = 0;
  // The returned text is not needed; the call is made for its effect on the structure, whose title
  // it changes.
  PcrPhaseText(1, job, h, v);
  EXPECT_EQ(v.Title.str(), " ");
}

TEST_F(Pcr, WavelengthTextsAndRange) {
  // A negative wavelength means neutrons and its absolute value is written. The job is 1 for
  // neutrons plus 2 for a calculation, so "-1.594" with calculation on gives 3. A number leaves
  // Lambda2 and the ratio at 0, an anode name gives a pair with ratio 0.5, and an unknown name
  // falls back to the default pair. Limits of 0 or below become 2 and 160.
  const struct {
    const char* text;
    bool calculation;
    double lower, upper;
    const char* job;          // line 4, first column
    const char* wavelengths;  // line 10: Lambda1, Lambda2, Ratio
    const char* range;        // line 13: Thmin, Step, Thmax
  } cases[] = {
      {"-1.594", false, 0, 0, "   1", " 1.594000 0.000000  0.0000", "      2.0000     0.0200   160.0000"},
      {"-1.594", true, 5, 90, "   3", " 1.594000 0.000000  0.0000", "      5.0000     0.0200    90.0000"},
      {"0,7093", true, -1, 0, "   2", " 0.709300 0.000000  0.0000", "      2.0000     0.0200   160.0000"},
      {"Mo", false, 0, 120, "   0", " 0.709260 0.713540  0.5000", "      2.0000     0.0200   120.0000"},
      {"mo K-alpha", false, 0, 0, "   0", " 0.709260 0.713540  0.5000", "      2.0000     0.0200   160.0000"},
      {"Xx", false, 0, 0, "   0", " 1.540510 1.544330  0.5000", "      2.0000     0.0200   160.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tvzd& v = Copper();
    PcrState.PatternCalculation = c.calculation;
    ASSERT_TRUE(SavePcrForPattern(Path("p.pcr"), v, c.text, c.lower, c.upper));
    const std::vector<std::string> l = ReadLines(Path("p.pcr"));  // no resolution-file line
    ASSERT_GE(l.size(), 13u);
    EXPECT_EQ(l[3].substr(0, 4), c.job);
    EXPECT_EQ(l[9], std::string(c.wavelengths) + " 30.0000 10.0000  1.0000  0.0000   50.00    0.0000");
    EXPECT_EQ(l[12], "  4 0.10 0.50 0.50 0.50 0.50" + std::string(c.range) + "  0.000  0.000");
  }
}

TEST_F(Pcr, ParameterFileSectionsAndChains) {
  // Default= names the section that supplies keys the current one lacks. From A the chain runs
  // through B to C, so U comes from A, V from B and W from C. Loop names itself.
  Write("PcrPar.ini",
        "[Loop]\r\nDefault=Loop\r\nU=0.5\r\n"
        "[A]\r\nDefault=B\r\nU=1\r\nJob=1\r\nResolution_file=a.irf\r\n"
        "[B]\r\nDefault=C\r\nU=2\r\nV=2\r\nLambda1=0.5\r\n"
        "[C]\r\nU=3\r\nV=3\r\nW=3\r\nAsy4=0.25\r\nThmax=90\r\nmuR=7\r\n"
        "[Comma]\r\nU=0,004\r\nV=abc\r\nNpr=x\r\nBkpos=12.5\r\n");
  const std::string file = Path("PcrPar.ini");
  tpcrhead h;
  TPcrJob job;
  LoadPcrPar(file, h, job, "A");
  EXPECT_EQ(job.U, 1);
  EXPECT_EQ(job.V, 2);
  EXPECT_EQ(job.W, 3);
  EXPECT_EQ(job.Asy4, 0.25);
  EXPECT_EQ(h.Job, 1);
  EXPECT_EQ(h.ResolutionFile, "a.irf");
  EXPECT_EQ(h.Lambda1, 0.5);
  EXPECT_EQ(h.Thmax, 160);  // not a key of the file
  EXPECT_EQ(h.muR, 0);
  // The same records are loaded again on purpose: each load starts from the defaults, so values
  // from section A do not leak into later ones.
  LoadPcrPar(file, h, job, "Loop");
  EXPECT_EQ(job.U, 0.5);
  // A section that refers to itself ends quietly, without a message.
  EXPECT_TRUE(PendingMessages().empty());
  LoadPcrPar(file, h, job, "Comma");
  EXPECT_EQ(job.U, 0.004);
  EXPECT_EQ(job.V, 0);    // unreadable: the default stays
  EXPECT_EQ(h.Npr, 5);
  EXPECT_EQ(h.Bkpos, 12.5);
  int depth = 0;
  job.U = -1;
  // depth is passed by reference and counts the calls, so it must start at 0. This limit is what
  // ends a circular chain.
  ReadPcrParSection(TIniFile(file), "Loop", h, job, depth);
  EXPECT_EQ(depth, 10);  // nine sections read, the tenth call stops
  // An empty section name or a missing file: exactly the defaults.
  for (const auto& [f, section] : {std::pair<std::string, std::string>{file, ""}, {Path("none.ini"), "A"}}) {
    tpcrhead d;
    TPcrJob dj;
    InitPcrJob(dj);
    InitPcrDefaults(d, dj, 0);
    // h and job still hold values from the loads above, so matching d and dj shows that they were
    // really put back.
    LoadPcrPar(f, h, job, section);
    EXPECT_EQ(h.Thmax, 160.0);
    EXPECT_EQ(h.Lambda1, d.Lambda1);
    EXPECT_EQ(h.Job, d.Job);
    EXPECT_EQ(job.U, dj.U);
    EXPECT_EQ(job.W, dj.W);
    EXPECT_EQ(h.ResolutionFile, "");
  }
}

TEST_F(Pcr, RhombohedralOrOffOriginStructuresAreNotWritten) {
  // When both conditions hold, the result is the higher code, 2, yet both messages are issued.
  // They name the file without its directory.
  const struct {
    bool rhombohedral, offOrigin;
    int result;
    std::vector<std::string> messages;
  } cases[] = {
      {true, false, 1, {"cu.vze: Transform rhombohedral lattice for BROVENIX"}},
      {false, true, 2, {"cu.vze: Transform off origin setting for BROVENIX"}},
      {true, true, 2,
       {"cu.vze: Transform rhombohedral lattice for BROVENIX", "cu.vze: Transform off origin setting for BROVENIX"}},
  };
  for (const auto& c : cases) {
    tvzd& v = Copper();
    v.CrystalSystem = c.rhombohedral ? 'R' : 'C';
    v.InversionOffOrigin = c.offOrigin;
    ClearMessages();
    EXPECT_EQ(WarnPcrTransform(v), c.result);
    EXPECT_EQ(PendingMessages(), c.messages);
    ClearMessages();
    // Both ways of saving must refuse before they create anything at the target path.
    EXPECT_FALSE(SavePcrMacro(Path("r.pcr"), v, 0));
    EXPECT_FALSE(SavePcrForPattern(Path("r.pcr"), v, "Cu", 0, 0));
    EXPECT_FALSE(std::filesystem::exists(Path("r.pcr")));
  }
}

TEST_F(Pcr, AFailedWriteKeepsTheOldFile) {
  tvzd& v = Copper();
  Write("old.pcr", "the old control file\r\n");
  // A file-size limit makes every write beyond 64 bytes fail, for any user.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // writer can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowering the soft limit alone keeps the hard limit, so the old value can be restored without
  // privileges.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = SavePcrMacro(Path("old.pcr"), v, 0);
  // The limit and the signal handler go back before any check runs, since a failing check may
  // itself write output to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("old.pcr") + ": File access error #5 (File too large)"});
  EXPECT_EQ(ReadAll(Path("old.pcr")), "the old control file\r\n");
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

TEST_F(Pcr, PhasesAppendedAfterTheHeader) {
  tvzd& v = Copper();
  tpcrhead h;
  TPcrJob job;
  InitPcrJob(job);
  InitPcrDefaults(h, job, 0);
  // The header has to come first, because phases are appended to the file and continue the code
  // counter that InitPcrDefaults set to 0.
  ASSERT_TRUE(WritePcrHeader(Path("two.pcr"), h));
  ASSERT_TRUE(WritePcrPhase(Path("two.pcr"), 1, job, h, v));
  ASSERT_TRUE(WritePcrPhase(Path("two.pcr"), 2, job, h, v));
  const std::vector<std::string> l = ReadLines(Path("two.pcr"));
  int phases = 0;
  for (const std::string& s : l) phases += s.rfind("!  Data for PHASE number:", 0) == 0;
  EXPECT_EQ(phases, 2);
  // The header uses codes up to 71 and phase 1 starts at 81, so its sixth and seventh codes, the
  // asymmetry terms, are 131 and 141. Phase 2 repeats them.
  EXPECT_EQ(l.back(), "     0.00     0.00   131.00   141.00     0.00     0.00");  // phase 1's profile codes again
  // A phase alone makes the file.
  ASSERT_TRUE(WritePcrPhase(Path("alone.pcr"), 1, job, h, v));
  EXPECT_EQ(ReadLines(Path("alone.pcr"))[1], "!  Data for PHASE number:   1");
}

TEST_F(Pcr, HeaderWithResolutionFileAndOtherBackgrounds) {
  // Kind 1 sets 4 background coefficients and kind 0 sets 6, the first being 1 and the rest 0. One
  // other parameter takes code 11, so background codes start at 21 and the refined count is NBack
  // + 1.
  const struct {
    int nba, nback;
    std::vector<std::string> tail;  // NRefined line, then the lines after the background head
  } cases[] = {
      {1, 4,
       {"       5    !Number of refined parameters", "    1.000000    0.000000    0.000000    0.000000",
        "       21.00       31.00       41.00       51.00"}},
      {0, 6,
       {"       7    !Number of refined parameters",
        "    1.000000    0.000000    0.000000    0.000000    0.000000    0.000000",
        "       21.00       31.00       41.00       51.00       61.00       71.00"}},
      {7, 0, {"       1    !Number of refined parameters", "", ""}},  // any other kind keeps NBack (0 here)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nba);
    tpcrhead h;
    TPcrJob job;
    // Fresh records and a counter back at 0 keep rows independent; otherwise the last row would
    // inherit NBack from the one before.
    InitPcrDefaults(h, job, 0);
    h.Nba = c.nba;
    h.Res = 1;
    h.ResolutionFile = "inst.irf";
    ASSERT_TRUE(WritePcrHeader(Path("h.pcr"), h));
    EXPECT_EQ(h.NBack, c.nback);
    const std::vector<std::string> l = ReadLines(Path("h.pcr"));
    // The line count is the same for every kind, because the coefficient and code lines are
    // written even when they are empty.
    ASSERT_EQ(l.size(), 24u);
    // Naming a resolution file adds this line and moves the later ones down by one compared with
    // the pattern test above.
    EXPECT_EQ(l[5], "inst.irf");
    EXPECT_EQ(l[3].substr(44, 8), "   1   0");  // Res, then Ste
    EXPECT_EQ(std::vector<std::string>({l[16], l[22], l[23]}), c.tail);
  }
}

}  // namespace
