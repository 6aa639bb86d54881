// Haspind's readers of the engine's summaries through the damaged-file
// contract: the R-factors and the phase fractions of summaries the engine
// wrote for the examples, each copy damaged line by line; a copy gives the
// intact file's values or is refused with the file's name. Then the field
// files: a Bragg R-factor with an exponent and a summary cut short.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "suite/batch/haspind/tests/haspind_test_support.h"
#include "suite/common/file_io.h"
#include "suite/common/tests/reader_contract.h"

using namespace haspind;
using namespace haspind::test;

namespace {

std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/tests/fixtures/engine/" + name,
                   std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a read gives: refused (with the console's lines) or its values.
struct Values {
  bool refused = false;
  std::string text;
  std::vector<std::string> said;
};

std::string Join(std::initializer_list<double> v) {
  std::ostringstream s;
  s.precision(10);
  for (double x : v) s << x << " ";
  return s.str();
}

Values RFactors(const std::string& file, int phase) {
  const RFactorRecord r = ReadRFactors(file, phase);
  if (!r.Problem.empty()) return {true, "", {r.Problem}};
  return {false, Join({r.RpAll, r.RwpAll, r.ChiAll, r.RpBrag, r.RwpBrag, r.ChiBrag, r.RBrag, r.Rf}), {}};
}

class HaspindContract : public HaspindTest {
protected:
  Values Fractions(const std::string& file) {
    out.str("");
    PhaseFractionRecord r;
    const bool ok = ReadPhaseFractions(file, r);
    std::vector<std::string> said;
    for (std::istringstream in(out.str()); std::getline(in, said.emplace_back());) {
    }
    if (!ok) return {true, "", said};
    std::string text = std::to_string(r.NameCount) + " " + std::to_string(r.RCount) + " " +
                       std::to_string(r.FractionCount);
    for (int j = 0; j < r.NameCount; ++j)
      text += " " + r.Name[static_cast<size_t>(j)] + " " +
              Join({r.RBragg[static_cast<size_t>(j)], r.Fraction[static_cast<size_t>(j)]});
    return {false, text, said};
  }
};

// The damages no reader of these tables can tell.
const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = {
      // the name stands in columns after the phase's number
      {"fractions", "number doubled", "=> Phase No.", "", "the name stands in columns: a wider number moves it"},
      {"fractions", "value 1e30", "Bragg R-factor", "", "1e30 is a real: an R-factor of 1e30 is written as read"},
      {"rfactors", "value 1e30", "", "", "1e30 is a real: an R-factor or chi2 of 1e30 is written as read"},
  };
  return t;
}

}  // namespace

TEST_F(HaspindContract, SummaryTablesReadAsIntactOrRefusedWithTheFile) {
  const struct {
    std::string name, fixture;
    int phase;
  } readers[] = {{"rfactors", "nacl.sum", 1}, {"rfactors", "sic_zn.sum", 2}, {"fractions", "sic_zn.sum", 0}};
  std::vector<size_t> used(Table().size(), 0);  // each row's copies
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name + " " + reader.fixture);
    const std::string text = FixtureText(reader.fixture);
    ASSERT_FALSE(text.empty());
    auto read = [&](const std::string& file) {
      return reader.name == "rfactors" ? RFactors(file, reader.phase) : Fractions(file);
    };
    Write("intact.sum", text);
    const Values intact = read("intact.sum");
    ASSERT_FALSE(intact.refused) << testing::PrintToString(intact.said);
    contract::RunCopies(
        contract::DamagedCopies(text, 200, true, true), text, "copy.sum",
        [&](const contract::Damaged& d) {
          Write("copy.sum", d.text);
          const Values got = read("copy.sum");
          return contract::Outcome{got.refused, !got.refused && got.text == intact.text, false, got.said,
                                   got.text + " against " + intact.text};
        },
        {reader.name, &Table(), &used, true, true,
         [](const std::vector<std::string>& m) {  // a part the file lacks: no line to name
           return std::any_of(m.begin(), m.end(), [](const std::string& s) {
             return s.find("no phase in the summary") != std::string::npos;
           });
         }});
  }
  // a row that never fires excuses nothing and hides what it names
  contract::ExpectEveryRowFires(Table(), used, true);
}

TEST_F(HaspindContract, FieldFilesReadRightOrRefusedWithTheirLine) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/";
  if (!morvelan::FileExists(folder + "README.md")) {
    EXPECT_EQ(std::getenv("CI"), nullptr) << folder << " missing under CI";
    GTEST_SKIP() << "no " << folder;
  }
  // 0.257E-01 is 0.0257, not 0.257; one phase, named once
  const Values f = Fractions(folder + "haspind_bragg_r_exponent_cut.sum");
  ASSERT_FALSE(f.refused) << testing::PrintToString(f.said);
  EXPECT_EQ(f.text, "1 1 1 si " + Join({static_cast<float>(0.0257), 100}));
  // a summary cut after its head gives no R-factors
  const std::string cut = folder + "haspind_cut_summary_r_factors_0.sum";
  const RFactorRecord r = ReadRFactors(cut, 1);
  EXPECT_EQ(r.Problem,
            cut + ": Error: line 30: the summary ends before its R-factors of all non-excluded points");
  // and the table leaves its row out, saying why
  Write("Haspind.in", cut + "\n");
  Prepare({"-r"});
  ASSERT_TRUE(BuildRFactorTable());
  EXPECT_TRUE(ConsoleHas(r.Problem));
  EXPECT_FALSE(morvelan::FileExists("rflot.lot") && ReadText("rflot.lot").find("haspind_cut") != std::string::npos);
}

namespace {

// The rows of the profile and size-strain tables no reader can tell.
const std::vector<contract::Untellable>& TableRows() {
  static const std::vector<contract::Untellable> t = {
      {"mic table", "value 1e30", "", "", "1e30 is a real: a size or strain of 1e30 is written as read"},
      {"pcr table", "value 1e30", "", "", "1e30 is a real: a profile parameter, zero or displacement of 1e30 is written as read"},
      // the zero line alternates values and their codes, and the engine
      // reads it by count: a value lost takes its code (one more is refused)
      {"pcr table", "number dropped", "0.01989", "", "the zero line's values and codes: one lost moves the next into its place"},
      // the size and the strain lines are each optional: without one its value is 0
      {"mic table", "line removed", "", "", "a line removed is a file without that value (0)"},
      {"mic table", "cut after the line", "", "", "cut before the strain line, the file has no strain (0)"},
      {"mic table", "cut inside the line", "", "", "a line cut before its value is a file without that value (0)"},
      {"mic table", "cut inside the last line", "", "", "the strain line cut before its value: no strain (0)"},
      {"mic table", "letter changed", "", "", "a line whose words changed is not the size or strain line: that value 0"},
      // the control file's lines before the refined parameters declare no
      // counts: a line repeated there is refused where the next part's
      // shape fails (the zero line, the phase's Irf line)
      {"pcr table", "line repeated", "", "", "refused with the file and a later line, where the next part's shape fails"},
      {"pcr table", "block repeated", "", "", "refused with the file and a later line, where the next part's shape fails"},
  };
  return t;
}

}  // namespace

// The profile-parameter table (from each listed control file) and the
// size-strain table (from each .mic beside it) over damaged copies: each
// copy gives the intact row, or no row and the console names the file and
// the line it refused.
TEST_F(HaspindContract, ProfileAndSizeStrainTablesGiveTheIntactRowOrNone) {
  const struct {
    std::string name, fixture, file, table;
    std::string option;
  } tables[] = {{"pcr table", "nacl.pcr", "copy.pcr", "pcrlot.lot", "-f"},
                {"mic table", "", "copy.mic", "miclot.lot", "-s"}};
  const std::string mic =
      "  Average apparent size   and standard deviation (anisotropy):    965.77 (   323.46)\n"
      "  Average maximum strain and standard deviation (anisotropy):   15.8088 (   0.1630)\n";
  std::vector<size_t> used(TableRows().size(), 0);
  for (const auto& table : tables) {
    SCOPED_TRACE(table.name);
    const std::string text = table.fixture.empty() ? mic : FixtureText(table.fixture);
    ASSERT_FALSE(text.empty());
    Write("copy.pcr", FixtureText("nacl.pcr"));  // the .mic's list line names its control file
    Write(table.file, text);
    Write("Haspind.in", "copy.pcr\n");
    Haspind.reset();
    Haspind.Out = &out;
    Prepare({table.option});
    auto read = [&]() {
      out.str("");
      std::filesystem::remove(table.table);
      const bool built = (table.option == "-f" ? BuildProfileTable() : BuildSizeStrainTable());
      const std::vector<std::string> t = SplitLines(morvelan::FileExists(table.table) ? ReadText(table.table) : "");
      Values v;
      v.refused = !built || t.size() < 3;
      v.text = t.size() >= 3 ? t[2] : "";
      // what the console says of the file, after its list line
      for (const std::string& l : Console())
        if (l.rfind(table.file, 0) == 0 || l.find(": " + table.file) != std::string::npos) v.said.push_back(l);
      return v;
    };
    const Values intact = read();
    ASSERT_FALSE(intact.refused) << testing::PrintToString(Console());
    contract::RunCopies(
        contract::DamagedCopies(text, 200, true, true), text, table.file,
        [&](const contract::Damaged& d) {
          Write(table.file, d.text);
          const Values got = read();
          return contract::Outcome{got.refused, !got.refused && got.text == intact.text, false, got.said,
                                   got.text + " against " + intact.text};
        },
        {table.name, &TableRows(), &used, true, true});
  }
  contract::ExpectEveryRowFires(TableRows(), used, true);
}
