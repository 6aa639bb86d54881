// The readers of the engine's own files through the damaged-file contract:
// the control file (.pcr, as the engine rewrites it: several-pattern
// layout), the summary (.sum, powder and single crystal), the phase file
// (.rpa), the microstructure file (.mic) and the profile (.prf, block
// layout 1 and the energy-dispersive layout 3). The fixtures are files the
// engine wrote for the examples. Every damaged copy, the fresh damages too
// (a sign, lines repeated and swapped, fields joined, values beyond their
// type), reads as the intact file or is refused with a message naming it and
// the damaged line, unless the table below says why the format cannot tell;
// CR LF line ends, a byte-order mark and blanks after each line are the same
// file. Then the smallest damaged
// engine files found in the field, each read right or refused with its line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/tests/reader_contract.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// What a read gives: its result and the values it took, as text.
struct Read {
  int result = 2;
  std::vector<std::string> values;
};

std::string Num(double x) {
  std::ostringstream s;
  s.precision(10);
  s << x;
  return s.str();
}

// The structure a read leaves: group, cell, and each atom's label,
// position, B and occupancy.
Read TakeStructure(int result, const tvzd& v) {
  Read r{result, {v.SpaceGroup.str()}};
  for (int k = 0; k < 3; ++k) r.values.push_back(Num(v.CellLen[k]) + " " + Num(v.CellAng[k]));
  for (int i = 1; i <= v.AtomCount; ++i)
    r.values.push_back(v.Label[i].str() + " " + Num(v.Xyz[i][0]) + " " + Num(v.Xyz[i][1]) + " " + Num(v.Xyz[i][2]) +
                       " " + Num(v.Biso[i]) + " " + Num(v.SiteOcc[i]));
  return r;
}

Read TakePattern(int result) {
  Read r{result, {}};
  for (int i = 1; i <= WorkXrd.H.N; ++i) r.values.push_back(Num(WorkXrd.X[i]) + " " + Num(WorkXrd.Y[i]));
  return r;
}

// Damages the shared contract does not make, and the legal variants.
std::vector<contract::Damaged> MoreDamages(const std::string& text) {
  std::vector<contract::Damaged> out;
  const std::vector<std::string> lines = contract::SplitLines(text);
  for (size_t k = 0; k < lines.size(); k += std::max<size_t>(1, lines.size() / 60)) {
    size_t at = 0, length = 0;
    if (!contract::NumberFrom(lines[k], 0, at, length)) continue;
    std::string s = lines[k];
    s.insert(at + length / 2, std::string(1, '\0'));
    out.push_back({"NUL byte in a number", static_cast<int>(k) + 1,
                   contract::JoinLines(lines, 0, k) + s + "\n" + contract::JoinLines(lines, k + 1, lines.size())});
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> LegalVariants(const std::string& text) {
  std::string crlf, blanks;
  for (const std::string& l : contract::SplitLines(text)) {
    crlf += l + "\r\n";
    blanks += l + "  \t \n";
  }
  return {{"CR LF", crlf}, {"byte-order mark", "\xEF\xBB\xBF" + text}, {"blanks after every line", blanks}};
}

// Refusals of a part the file lacks: they name no line, there being none.
bool Lacking(const std::vector<std::string>& messages) {
  static const char* const lacking[] = {"the file is empty", "the file ends", "lists no cell", "No data?",
                                        "no phase in the file"};
  for (const std::string& m : messages)
    for (const char* l : lacking)
      if (m.find(l) != std::string::npos) return true;
  return false;
}

struct EngineReader {
  std::string name;
  std::string fixture, extension;
  std::function<Read(const std::string&)> read;
  std::string partner = "";  // a file the reader opens beside it, written intact
  size_t everyLine = 60;      // lines damaged, spread over the file
  // the damages of AddFreshDamage too (signs, lines repeated and swapped,
  // fields joined, values beyond their type)
  bool fresh = false;
};

// Kinds of line of the engine's control file, told by their count of
// numbers before a comment: a job line of a pattern (14), a wavelength
// line (10), a range line (5), a background point (3).
std::function<bool(const std::string&, size_t)> Holding(size_t numbers) {
  return [numbers](const std::string& line, size_t) {
    return contract::Numbers(line.substr(0, line.find('!'))).size() == numbers;
  };
}
// A number in the group columns of a summary's phase line (from 58).
bool InTheGroup(const std::string&, size_t column) { return column != std::string::npos && column >= 57; }
// A line of a summary's cell block: a value and its uncertainty, far in.
bool CellValueLine(const std::string& line, size_t) {
  return line.rfind(std::string(20, ' '), 0) == 0 && contract::Numbers(line).size() == 2;
}
// A number with a decimal point: a real, not a count.
bool InAReal(const std::string& line, size_t column) {
  size_t at = 0, length = 0;
  return column != std::string::npos && contract::NumberFrom(line, column, at, length) && at == column &&
         line.substr(at, length).find('.') != std::string::npos;
}

// The damages no reader can tell: each copy may read as a legal file.
const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = {
      {"pcr", "letter changed", "", "", "a title, label, group symbol or type code changed is another legal text"},
      // the data files' names are free text: a job line repeated is taken
      // for the first, and the file is refused at the line after the names
      {"pcr", "line repeated", "", "", "refused further on: a job line repeated is taken for a data file's name", "",
       Holding(14)},
      {"pcr", "block repeated", "", "", "refused further on: a job line repeated is taken for a data file's name", "",
       Holding(14)},
      // two patterns' lines of the same values: the first repeated reads
      // as the second's, whose own line is refused as the next
      {"pcr", "line repeated", "", "", "refused further on: the wavelength line of pattern 1 repeated is pattern 2's",
       "", Holding(10)},
      {"pcr", "line repeated", "", "", "refused further on: the range line of pattern 1 repeated is pattern 2's", "",
       Holding(5)},
      // the background points are counted (Nba), not marked one by one
      {"pcr", "line repeated", "", "", "refused further on: a background point repeated is one more of the list, "
       "which runs past its count at its end", "", Holding(3)},
      {"pcr", "block repeated", "", "", "refused further on: background points repeated are more of the list, "
       "which runs past its count at its end", "", Holding(3)},
      // the line after an atom holds its codes, which the reader passes
      // unread (they may be text)
      {"pcr", "block repeated", "<--Space group symbol", "", "refused further on: the group line repeated stands "
       "where the first atom's codes are passed unread"},
      {"pcr", "value 1e30", "", "", "1e30 is a real: a coordinate, cell length or profile value of 1e30 reads as "
       "written", "", InAReal},
      {"sum", "letter changed", "", "", "a title, label or group symbol changed is another legal text"},
      {"sum", "tab inside a number", "=> Phase No.", "", "a group symbol is text", "", InTheGroup},
      {"sum", "value 1e30", "=> Phase No.", "", "a group symbol is text", "", InTheGroup},
      {"sum", "value beyond int", "=> Phase No.", "", "a group symbol is text", "", InTheGroup},
      {"sum", "value 1e30", "", "", "1e30 is a real: a coordinate, B or cell value of 1e30 reads as written", "",
       InAReal},
      // the cell block is six lines of a value and its uncertainty, each in
      // the range of a length and of an angle
      {"sum", "lines swapped", "", "", "a cell length swapped with an angle is another legal cell", "",
       CellValueLine},
      {"sum", "line repeated", "", "", "refused further on: the cell block's lines are not named, so a line repeated "
       "is refused at the seventh", "", CellValueLine},
      {"sum", "lines swapped", "=> Cell parameters", "", "refused further on: the cell's head swapped with its first "
       "line leaves the block a line short, refused at its end"},
      // a group symbol is text: "F m -3 m" with a digit lost, doubled or
      // split may name another group; the group is looked up when its
      // symmetry is loaded
      {"rpa", "number dropped", "SPGR", "", "a group symbol is text"},
      {"rpa", "number doubled", "SPGR", "", "a group symbol is text"},
      {"rpa", "number split", "SPGR", "", "a group symbol is text"},
      {"rpa", "letter in a number", "SPGR", "", "a group symbol is text"},
      {"rpa", "tab inside a number", "SPGR", "", "a group symbol is text"},
      {"rpa", "value 1e30", "SPGR", "", "a group symbol is text"},
      {"rpa", "value beyond int", "SPGR", "", "a group symbol is text"},
      {"rpa", "negative count", "SPGR", "", "a group symbol is text"},
      {"rpa", "fields joined", "SPGR", "", "a group symbol is text"},
      {"rpa", "value 1e30", "", "", "1e30 is a real: a coordinate or cell value of 1e30 reads as written", "", InAReal},
      {"sum", "number doubled", "=> Phase No.", "", "the title and the group stand in columns: a wider phase number moves them"},
      {"sum", "number dropped", "=> Phase No.", "", "a group symbol is text (the phase's number lost is refused)"},
      {"sum", "letter in a number", "=> Phase No.", "", "a group symbol is text (the phase's number damaged is refused)"},
      {"sum", "number split", "=> Phase No.", "", "the title and the group stand in columns: a wider phase number moves them"},
      // a summary declares no count of atoms
      {"sum", "line removed", "(", "", "an atom line removed leaves a phase of one atom fewer"},
      // the microstructure file's averages are optional: a value missing is 0
      {"mic", "cut after the line", "", "", "a file without the strain line gives the strain 0"},
      {"mic", "cut inside the line", "", "", "a size line without its value: the size is missing, 0"},
      {"mic", "cut inside the last line", "", "", "the last value cut short is a smaller number"},
      {"mic", "line removed", "", "", "an average removed is missing, 0"},
      {"mic", "letter changed", "", "", "a line renamed is no average: the value is missing, 0"},
      {"mic", "value 1e30", "", "", "1e30 is a real: a size or strain of 1e30 reads as written"},
      {"prf", "value 1e30", "", "", "1e30 is a real: an intensity or position of 1e30 reads as written"},
      // the block layout counts its values, not its lines
      {"prf", "line repeated", "", "", "a line of a block repeated is refused where the block's count runs out"},
      {"prf", "block repeated", "", "", "lines of a block repeated are refused where the block's count runs out"},
      {"prf", "lines swapped", "", "", "two lines of a block's intensities swapped are the same values in another order"},
  };
  return t;
}

// The two averages of a microstructure file as the engine writes them.
const std::string MicText =
    "  Average apparent size   and standard deviation (anisotropy):    965.77 (   323.46)\n"
    "  Average maximum strain and standard deviation (anisotropy):   15.8088 (   0.1630)\n";

class EngineFileContract : public StructurePoolTest {
protected:
  // Each reader over its fixtures; the rows of the table the copies of
  // `kind` take are counted, and every one of them must fire (a row that
  // never fires excuses nothing and hides what it names).
  void Run(const std::vector<EngineReader>& readers, const std::string& kind);
  void SetUp() override {
    StructurePoolTest::SetUp();
    ClearMessages();
  }
  static std::string Fixture(const std::string& name) {
    return testfiles::ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/engine/" + name);
  }
};

Read ReadPcr(const std::string& path, int mode, int phase) {
  static tvzd v;
  TPcrJob job;
  tpcrhead header;
  int p = phase;
  const int r = ReadPcrPhase(mode, path, p, v, job, header);
  return TakeStructure(r == 0 && p == phase ? 0 : 2, v);
}

// The structure and the phase's profile block for each pattern it
// contributes to (a control file of several patterns).
Read ReadPcrProfiles(const std::string& path, int phase) {
  static tvzd v;
  TPcrJob job;
  tpcrhead header;
  int p = phase;
  const int r = ReadPcrPhase(1, path, p, v, job, header);
  Read read = TakeStructure(r == 0 && p == phase ? 0 : 2, v);
  for (const TPcrPatternProfile& f : job.Profiles)
    read.values.push_back(std::to_string(f.Pattern) + ": " + Num(f.Scale) + " " + Num(f.Shape1) + " " + Num(f.Bov) + " " +
                          Num(f.U) + " " + Num(f.V) + " " + Num(f.W) + " " + Num(f.X) + " " + Num(f.Y) + " " +
                          Num(f.Pref1) + " " + Num(f.Asy1) + " " + std::to_string(f.Irf) + " " + Num(f.Pr3));
  return read;
}

}  // namespace

namespace {

Read ReadRpaAs(const std::string& p, int phase) {
  static tvzd v;
  return TakeStructure(ReadRpaPhase(p, v, phase), v);
}

Read ReadMicAs(const std::string& p) {
  double size = -1, strain = -1;
  const bool ok = ReadMicSizeStrain(p, size, strain);
  return Read{ok ? 0 : 2, {Num(size), Num(strain)}};
}

}  // namespace

// Each reader over its fixtures: every damaged copy reads as the intact
// file or is refused naming the file; the legal variants read as it.
void EngineFileContract::Run(const std::vector<EngineReader>& readers, const std::string& kind) {
  std::vector<size_t> used(Table().size(), 0);
  for (const EngineReader& reader : readers) {
    SCOPED_TRACE(reader.name + " " + reader.fixture);
    const std::string text = reader.fixture.empty() ? MicText : Fixture(reader.fixture);
    ASSERT_FALSE(text.empty());
    if (!reader.partner.empty()) {
      const std::string ext = reader.partner.substr(reader.partner.rfind('.'));
      Write("intact" + ext, Fixture(reader.partner));
      Write("copy" + ext, Fixture(reader.partner));
    }
    Write("intact" + reader.extension, text);
    const Read intact = reader.read(Path("intact" + reader.extension));
    ASSERT_EQ(intact.result, 0) << testing::PrintToString(PendingMessages());
    ASSERT_FALSE(intact.values.empty());
    ClearMessages();
    for (const auto& [variant, legal] : LegalVariants(text)) {
      Write("legal" + reader.extension, legal);
      if (!reader.partner.empty()) Write("legal" + reader.partner.substr(reader.partner.rfind('.')), Fixture(reader.partner));
      const Read got = reader.read(Path("legal" + reader.extension));
      EXPECT_EQ(got.result, 0) << variant << ": " << testing::PrintToString(PendingMessages());
      EXPECT_EQ(got.values, intact.values) << variant;
      ClearMessages();
    }
    std::vector<contract::Damaged> copies = contract::DamagedCopies(text, reader.everyLine, true, reader.fresh);
    for (contract::Damaged& d : MoreDamages(text)) copies.push_back(std::move(d));
    const std::string p = Path("copy" + reader.extension);
    contract::RunCopies(
        copies, text, p,
        [&](const contract::Damaged& d) {
          Write("copy" + reader.extension, d.text);
          const Read got = reader.read(p);
          contract::Outcome o{got.result != 0, got.values == intact.values, false, PendingMessages(),
                              testing::PrintToString(got.values) + "\nagainst\n" + testing::PrintToString(intact.values)};
          if (!o.refused && !o.same) {
            // a row that holds where the file is refused further on
            // excuses no copy read otherwise
            const contract::Untellable* row = contract::Allowed(Table(), reader.name, d, text);
            EXPECT_FALSE(row && row->reason.rfind("refused further on", 0) == 0)
                << reader.name << ": " << d.kind << " at line " << d.line << " reads otherwise: " << o.shown;
            // 1e30 read as written: the one value it stands for, the rest as the file
            if (d.kind == "value 1e30" && row && row->reason.rfind("1e30 is a real", 0) == 0) {
              size_t changed = 0;
              for (size_t k = 0; k < got.values.size() && k < intact.values.size(); ++k)
                if (got.values[k] != intact.values[k]) {
                  ++changed;
                  // (the microstructure file's size is given in nm: 1e29)
                  EXPECT_NE(got.values[k].find("e+"), std::string::npos) << d.line << ": " << got.values[k];
                }
              EXPECT_TRUE(changed == 1 && got.values.size() == intact.values.size()) << d.line << ": " << o.shown;
            }
          }
          ClearMessages();
          return o;
        },
        {reader.name, &Table(), &used, true, true, Lacking});
  }
  used.resize(Table().size(), 0);
  for (size_t k = 0; k < Table().size(); ++k) {
    if (Table()[k].reader != kind) continue;
    EXPECT_GT(used[k], 0u) << "a row that never fires: " << kind << ", " << Table()[k].kind << ", \""
                           << Table()[k].lineHolds << "\": " << Table()[k].reason;
  }
}


// A control file of one phase, the second phase of one of two, and
// nacl2.pcr: the engine's rewrite of a job of one phase in two patterns
// (the NaCl pattern twice, its second profile started elsewhere).
TEST_F(EngineFileContract, ControlFiles) {
  Run({{"pcr", "nacl.pcr", ".pcr", [](const std::string& p) { return ReadPcr(p, 1, 1); }, "", 60, true},
       {"pcr", "sic_zn.pcr", ".pcr", [](const std::string& p) { return ReadPcr(p, 1, 2); }, "", 60, true},
       {"pcr", "nacl2.pcr", ".pcr", [](const std::string& p) { return ReadPcrProfiles(p, 1); }, "", 60, true}},
      "pcr");
}

// Each pattern's block of the phase is read, not the first alone; the
// job's values are the first pattern's.
TEST_F(EngineFileContract, EachPatternsProfileOfAPhase) {
  Write("nacl2.pcr", Fixture("nacl2.pcr"));
  static tvzd v;
  TPcrJob job;
  tpcrhead header;
  int phase = 1;
  ASSERT_EQ(ReadPcrPhase(1, Path("nacl2.pcr"), phase, v, job, header), 0) << testing::PrintToString(PendingMessages());
  ASSERT_EQ(job.Profiles.size(), 2u);
  const TPcrPatternProfile& a = job.Profiles[0];
  const TPcrPatternProfile& b = job.Profiles[1];
  EXPECT_EQ(a.Pattern, 1);
  EXPECT_DOUBLE_EQ(a.Scale, 0.5034899E-02);
  EXPECT_DOUBLE_EQ(a.Shape1, 0.5);
  EXPECT_DOUBLE_EQ(a.U, 0.01);
  EXPECT_DOUBLE_EQ(a.W, 0.012019);
  EXPECT_EQ(b.Pattern, 2);
  EXPECT_DOUBLE_EQ(b.Scale, 0.4894407E-02);
  EXPECT_DOUBLE_EQ(b.Shape1, 0.3);
  EXPECT_DOUBLE_EQ(b.U, 0.02);
  EXPECT_DOUBLE_EQ(b.V, -0.01);
  EXPECT_DOUBLE_EQ(b.W, 0.011868);
  EXPECT_DOUBLE_EQ(b.Pr3, 1);
  EXPECT_DOUBLE_EQ(job.Scale, a.Scale);
  EXPECT_DOUBLE_EQ(job.W, a.W);
  EXPECT_DOUBLE_EQ(job.Shape1, a.Shape1);
  EXPECT_DOUBLE_EQ(header.Zero, 0.01989);  // the header: pattern 1's
  EXPECT_EQ(TakeStructure(0, v).values,
            (std::vector<std::string>{"F m -3 m", "5.6402 90", "5.6402 90", "5.6402 90", "Na 0 0 0 1.23385 0.02083",
                                      "Cl 0.5 0.5 0.5 0.94884 0.02083"}));
  // a block without the engine's mark follows the one before
  Write("unmarked.pcr", testfiles::Replace(Fixture("nacl2.pcr"), "!-------> Profile Parameters for Pattern #   2", "!"));
  phase = 1;
  ASSERT_EQ(ReadPcrPhase(1, Path("unmarked.pcr"), phase, v, job, header), 0) << testing::PrintToString(PendingMessages());
  ASSERT_EQ(job.Profiles.size(), 2u);
  EXPECT_DOUBLE_EQ(job.Profiles[1].W, 0.011868);
  // a second block cut short is refused with its line
  const std::string text = Fixture("nacl2.pcr");
  Write("cut.pcr", text.substr(0, text.find("   0.020000  -0.010000   0.011868")));
  ClearMessages();
  phase = 1;
  EXPECT_EQ(ReadPcrPhase(1, Path("cut.pcr"), phase, v, job, header), 2);
  const std::vector<std::string> m = PendingMessages();
  ASSERT_FALSE(m.empty());
  EXPECT_TRUE(contract::NamesTheFile(m, Path("cut.pcr"))) << testing::PrintToString(m);
  ClearMessages();
}

// A summary of one phase, the second phase of one of two, and a single-
// crystal summary beside its control file.
TEST_F(EngineFileContract, Summaries) {
  Run({{"sum", "nacl.sum", ".sum", [](const std::string& p) { return ReadPcr(p, 2, 1); }, "", 60, true},
       {"sum", "sic_zn.sum", ".sum", [](const std::string& p) { return ReadPcr(p, 2, 2); }, "", 60, true},
       {"sum", "nacl_sx.sum", ".sum", [](const std::string& p) { return ReadPcr(p, 2, 1); }, "nacl_sx.pcr", 60, true}},
      "sum");
}

TEST_F(EngineFileContract, PhaseFiles) {
  Run({{"rpa", "sic_zn.rpa", ".rpa", [](const std::string& p) { return ReadRpaAs(p, 1); }, "", 60, true},
       {"rpa", "sic_zn.rpa", ".rpa", [](const std::string& p) { return ReadRpaAs(p, 2); }, "", 60, true}},
      "rpa");
}

TEST_F(EngineFileContract, MicrostructureFiles) {
  Run({{"mic", "", ".mic", ReadMicAs, "", 60, true}}, "mic");
}

// The profiles are long: fewer of their lines are damaged.
TEST_F(EngineFileContract, Profiles) {
  Run({{"prf", "nacl.prf", ".prf", [](const std::string& p) { return TakePattern(ReadPrf(p, 2)); }, "", 30, true},
       {"prf", "caf2_ed.prf", ".prf", [](const std::string& p) { return TakePattern(ReadPrf(p, 1)); }, "", 30, true}},
      "prf");
}

// The smallest damaged or legal engine files found in the field: each read
// right or refused with its file and line.
TEST_F(EngineFileContract, FieldFilesReadRightOrRefusedWithTheirLine) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/";
  if (!FileExists(folder + "README.md")) {
    EXPECT_EQ(std::getenv("CI"), nullptr) << folder << " missing under CI";
    GTEST_SKIP() << "no " << folder;
  }
  tvzd& v = vzdp[1];
  TPcrJob job;
  tpcrhead header;
  // The engine's rewrite of the NaCl job in the several-pattern layout: the
  // refined structure, as the engine's listing gives it.
  int phase = 0;
  ClearMessages();
  ASSERT_EQ(ReadPcrPhase(1, folder + "pcr_engine_rewritten_refused_without_word.pcr", phase, v, job, header), 0)
      << testing::PrintToString(PendingMessages());
  EXPECT_EQ(TakeStructure(0, v).values,
            (std::vector<std::string>{"F m -3 m", "5.6402 90", "5.6402 90", "5.6402 90", "Na 0 0 0 1.23726 0.02083",
                                      "Cl 0.5 0.5 0.5 0.96632 0.02083"}));
  EXPECT_EQ(v.Title.str(), "NaCl");
  EXPECT_DOUBLE_EQ(header.Lambda1, 1.54056);
  EXPECT_DOUBLE_EQ(header.Zero, 0.01989);
  EXPECT_DOUBLE_EQ(job.W, 0.012022);
  EXPECT_DOUBLE_EQ(job.Scale, 0.0050429);
  EXPECT_TRUE(PendingMessages().empty());

  const struct {
    const char* file;
    int mode;  // of ReadPcrPhase
    const char* message;
  } refused[] = {
      {"pcr_atom_number_dropped_fields_shift.pcr", 1,
       ": Error: line 34: Cl CL-1 0.50000 0.50000 1.00000 0.02083 0 0 0 0: 8 values, the first atom line of the phase "
       "holds 9"},
      {"pcr_letter_in_biso_read_as_0.pcr", 1,
       ": Error: line 34: Cl CL-1 0.50000 0.50000 0.50000 1.0O000 0.02083 0 0 0 0: 1.0O000 is no number (an atom line)"},
      {"sum_letter_in_biso_read_as_0.sum", 2,
       ": Error: line 52: Cl 0.50000( 0) 0.50000( 0) 0.50000( 0) 0Z.966( 27) 0.021( 0) 4: 0Z.966 is no number (an atom "
       "line)"},
      // a single-crystal summary lists no cell: alone it gives no structure
      {"sum_single_crystal_one_phase_counted_two.sum", 2,
       ": Error: the summary of integrated intensities lists no cell; phase 1 needs its control file "},
  };
  for (const auto& c : refused) {
    ClearMessages();
    phase = 1;
    EXPECT_EQ(ReadPcrPhase(c.mode, folder + c.file, phase, v, job, header), 2) << c.file;
    const std::vector<std::string> m = PendingMessages();
    ASSERT_EQ(m.size(), 1u) << c.file << testing::PrintToString(m);
    const std::string file = folder + (c.mode == 2 ? ChangeFileExt(c.file, ".sum") : ChangeFileExt(c.file, ".pcr"));
    EXPECT_EQ(m[0].substr(0, file.size() + std::strlen(c.message)), file + c.message) << c.file;
  }

  // The single-crystal summary beside its control file: one phase, its cell
  // from the control file, atoms and B from the summary.
  Write("nacl_sx.sum", testfiles::ReadAll(folder + "sum_single_crystal_one_phase_counted_two.sum"));
  Write("nacl_sx.pcr", Fixture("nacl_sx.pcr"));
  ClearMessages();
  phase = 0;
  ASSERT_EQ(ReadPcrPhase(2, Path("nacl_sx.sum"), phase, v, job, header), 0) << testing::PrintToString(PendingMessages());
  EXPECT_EQ(header.Nph, 1);
  EXPECT_EQ(TakeStructure(0, v).values,
            (std::vector<std::string>{"F m -3 m", "5.6402 90", "5.6402 90", "5.6402 90", "Na   0 0 0 0.865 0.02083",
                                      "Cl   0.5 0.5 0.5 0.644 0.02083"}));

  // The microstructure file with a damaged strain, the phase file cut
  // before its phase, the profiles.
  ClearMessages();
  double size = -1, strain = -1;
  EXPECT_FALSE(ReadMicSizeStrain(folder + "mic_damaged_strain_read_as_0.mic", size, strain));
  EXPECT_EQ(size, 0);
  EXPECT_EQ(strain, 0);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{folder + "mic_damaged_strain_read_as_0.mic: Error: line 2: Average maximum strain "
                                              "and standard deviation (anisotropy): 15.8O88 ( 0.1630): the value "
                                              "\"15.8O88\" is no number"});
  ClearMessages();
  std::string rpa = folder + "rpa_cut_read_as_good.rpa";
  phase = 1;
  EXPECT_EQ(ReadRpa(rpa, v, phase), 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{rpa + ": Error: line 6: : the file ends before phase 1"});
  const struct {
    const char* file;
    int curve;
    const char* message;
  } profiles[] = {
      // cut by hand to its first three points: the file declares 5451
      {"prf_engine_layout3_refused.prf", 1,
       ": Error: line 8: 28.4429 0 ( 1 1 1) 0 1 : 1: a reflection where point 4 of 5451 stands"},
      {"prf_layout1_number_dropped_calc_taken.prf", 2,
       ": Error: line 6: 88.0 97.0 76.0 86.0 111.0 112.0 110.0: 7 values, the next line of the block holds 8"},
      {"prf_layout1_letter_refused_without_message.prf", 1,
       ": Error: line 6: 88.0 97.0 10l1.0 76.0 86.0 111.0 112.0 110.0: 10l1.0 is no number"},
  };
  for (const auto& c : profiles) {
    ClearMessages();
    EXPECT_EQ(ReadPrf(folder + c.file, c.curve), ReadFailed) << c.file;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{folder + c.file + c.message}) << c.file;
    EXPECT_EQ(WorkXrd.H.N, 0) << c.file;
  }
  ClearMessages();
}

// The third round's damaged control files: a damaged number in a later
// phase refuses the file as one in the first does (its phases before it are
// not the file's model), and a count beyond the range of an integer is
// refused at its line, never converted.
TEST_F(EngineFileContract, ThirdSetControlFilesRefusedWithTheirLine) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-3/";
  const struct {
    const char* file;
    const char* message;
  } refused[] = {
      {"pcr_letter_in_second_phase_drops_it.pcr",
       ": Error: line 66: Mn MMN2 1 0 0.00000 0.00000 0.00000 0.5l000 1.00000 0.000 0.000 3.500: 0.5l000 is no number "
       "(an atom line)"},
      {"pcr_cycle_count_beyond_int_undefined_conversion.pcr",
       ": Error: line 12: 4294967296 0.10 1.00 1.00 1.00 1.00 20.0000 0.020000 100.0000 0.000 0.000: 4294967296 is "
       "beyond the range of an integer"},
      {"pcr_atom_ntype_beyond_int_undefined_conversion.pcr",
       ": Error: line 32: Na NA+1 0.00000 0.00000 0.00000 1.00000 0.02083 0 0 4294967296 0: 4294967296 is beyond the "
       "range of an integer"},
  };
  for (const auto& c : refused) {
    const std::string path = folder + c.file;
    if (!contract::Present(path)) continue;
    for (int phase : {0, 1}) {
      ClearMessages();
      tvzd& v = vzdp[1];
      TPcrJob job;
      tpcrhead header;
      int p = phase;
      EXPECT_EQ(ReadPcrPhase(1, path, p, v, job, header), 2) << c.file << " phase " << phase;
      EXPECT_EQ(PendingMessages(), std::vector<std::string>{path + c.message}) << c.file << " phase " << phase;
    }
  }
  ClearMessages();
}
