// The model file through the damaged-file contract: the program reads on
// past a record it cannot take and lists each such line under "Reading
// errors" (the window's caption names the file), so a copy is held to
// reading as the intact file, or to listing the damaged line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "suite/common/messages.h"
#include "suite/common/tests/reader_contract.h"
#include "suite/common/unit_pom.h"
#include "suite/zephrane/tb_model.h"
#include "suite/zephrane/tb_model_file.h"

using namespace zephrane;

namespace {

// Two orbitals of a square lattice as the writer writes them: the labels
// padded, every record ended by a blank.
const char* const kModel =
    "two orbitals on a square\n"
    "_alfa      s  -1.500  tok=1 tox=0.000 toy=0.000 taa,-1,0,0=0.250 taa,1,0,0=0.250 \n"
    "_alfa     px   0.750  tok=-2 tox=0.500 toy=0.250 taa,0,1,0=0.125 \n"
    "_beta      s     px   0.125 tab,1,0,0=-0.300 \n"
    "_beta     px      s   0.125 tab,-1,0,0=0.300 \n";

// What a read leaves of the model: header, orbitals and every integral.
std::string Shown(const TbModelType& m, const std::string& header) {
  std::ostringstream s;
  s.precision(17);
  // (the header is a title: its blanks compacted)
  s << morvelan::CompactSpaces(header) << "|" << m.OrbitalCount;
  for (int i = 1; i <= m.OrbitalCount; ++i) {
    const size_t u = static_cast<size_t>(i);
    s << "|" << m.OrbitalLabel[u] << " " << m.OrbitalKind[u] << " " << m.OrbitalX[u] << " " << m.OrbitalY[u];
    for (int j = 1; j <= m.OrbitalCount; ++j)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dz = -1; dz <= 1; ++dz)
            if (m.Beta(i, j, dx, dy, dz) != 0) s << " " << j << dx << dy << dz << "=" << m.Beta(i, j, dx, dy, dz);
  }
  return s.str();
}

// The damages no reader of this format can tell.
const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = {
      {"model", "cut after the line", "", "", "a model file declares no count of records: cut at a line end it is a smaller model"},
      {"model", "line removed", "", "", "a record removed leaves a legal model without it (a pair's integrals 0)"},
      {"model", "cut inside the line", "", "", "the file ending inside a record: its last word cut short is another term or value"},
      {"model", "letter changed", "", "", "a key changed is one the format skips, or the header is another text"},
      {"model", "empty", "", "", "a file of no lines is a model of no orbitals, as one of its header alone"},
      {"model", "binary", "", "",
       "the first line is the header whatever it holds, and lines of no key are skipped: a model of no orbitals"},
      {"model", "value 1e30", "", "", "1e30 is a real: an energy, position or integral of 1e30 reads as written"},
      {"model", "lines swapped", "", "",
       "orbitals are known by their labels: two records swapped list them in another order, or the header is a record's text"},
  };
  return t;
}

class ModelContract : public ::testing::Test {
protected:
  void SetUp() override {
    Model.reset();
    morvelan::ClearMessages();
  }
  void TearDown() override { morvelan::ClearMessages(); }
  static std::string Write(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The read of a file: whether it listed lines it could not take, the
  // messages (under the file's name, as the caption shows it) and the model.
  static contract::Outcome Read(const std::string& path, const std::string& intact) {
    morvelan::ClearMessages();
    Model.reset();
    std::string header;
    const int r = ReadModelFile(Model, header, path);
    const std::string text = morvelan::MessageCollector.text;
    morvelan::ClearMessages();
    const std::string shown = Shown(Model, header);
    return contract::Outcome{r != 0 || !text.empty(), r == 0 && text.empty() && shown == intact, false,
                             text.empty() ? std::vector<std::string>{} : std::vector<std::string>{path + ": " + text},
                             shown};
  }
};

}  // namespace

TEST_F(ModelContract, DamagedCopiesReadAsTheFileOrListTheirLine) {
  const std::string intactPath = Write("intact.tba", kModel);
  const contract::Outcome intact = Read(intactPath, "");
  ASSERT_TRUE(intact.messages.empty()) << testing::PrintToString(intact.messages);
  ASSERT_NE(intact.shown.find("|2|s 1 0 0"), std::string::npos) << intact.shown;
  for (const contract::Damaged& legal : contract::LegalVariants(kModel, true)) {
    const contract::Outcome got = Read(Write("legal.tba", legal.text), intact.shown);
    EXPECT_TRUE(got.same) << legal.kind << ": " << got.shown << " " << testing::PrintToString(got.messages);
  }
  std::vector<size_t> used(Table().size());
  const std::string p = ::testing::TempDir() + "/copy.tba";
  contract::RunCopies(
      contract::DamagedCopies(kModel, 400, true, true), kModel, p,
      [&](const contract::Damaged& d) {
        Write("copy.tba", d.text);
        return Read(p, intact.shown);
      },
      {"model", &Table(), &used, true, true, nullptr, "Line"});
  contract::ExpectEveryRowFires(Table(), used, true);
}

// The faults the contract found, each read right or listed: a number that
// does not parse was taken as 0 without a word, a doubled kind moved X and
// Y, a term of unreadable neighbours set the on-site energy, and a value
// split by a blank read as 0.
TEST_F(ModelContract, RecordsThatDoNotParseAreListed) {
  const struct {
    const char* record;
    double energy;  // of orbital a, as read
  } cases[] = {
      {"_alfa a 1.x tok=1 tox=0 toy=0 ", 0},
      {"_alfa a 1.0 tok=1 1 tox=0 toy=0 ", 1.0},
      {"_alfa a 1.0 tok=1 tox=0 toy=0 taa,x,0,0=0.5 ", 1.0},
      {"_alfa a 1.0 tok=1 tox=0 toy=0 taa,1,0,0=0.5x ", 1.0},
      {"_alfa a 1.0 tok=1 tox=0 toy=0 taa,1,0,0=0. 5 ", 1.0},
  };
  for (const auto& c : cases) {
    const std::string path = Write("bad.tba", std::string("header\n") + c.record + "\n");
    morvelan::ClearMessages();
    std::string header;
    ASSERT_EQ(ReadModelFile(Model, header, path), 0) << c.record;
    EXPECT_EQ(morvelan::MessageCollector.text, std::string("Reading errors: \r\nLine 2: ") +
                                                   morvelan::CompactSpaces(c.record) + "\r\n")
        << c.record;
    EXPECT_EQ(Model.Beta(1, 1, 0, 0, 0), c.energy) << c.record;
    EXPECT_EQ(Model.Beta(1, 1, 1, 0, 0), 0) << c.record;
  }
}
