// Phase and microstructure summary: a control file of two phases (cubic rock
// salt, monoclinic P21/c) with the grain sizes of their .mic files; one line
// compared with a golden line written from the line's formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/size_mic_summary.h"
#include "suite/structure/tests/pcr_test_support.h"
#include "suite/structure/tests/structure_generation_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

class SizeMic : public GeneratedAtomsTest {
protected:
  void SetUp() override {
    GeneratedAtomsTest::SetUp();
    PcrState.reset();
    PcrFileWriter w;
    w.Header(Path("x.pcr"), 2);
    const char* names[] = {"rocksalt", "p21c"};
    const char* titles[] = {"Rock salt", "Monoclinic"};
    for (int p = 1; p <= 2; ++p) {
      tvzd& v = Load(names[p - 1], 0);
      v.Title = titles[p - 1];
      v.FormulaUnits = p == 1 ? -4 : -2;
      ASSERT_TRUE(GenerateNeighbours(v, vzdgen()));
      w.Phase(Path("x.pcr"), p, v);
    }
  }
  void TearDown() override {
    PcrState.reset();
    VzdpState.LastChange.clear();
    GeneratedAtomsTest::TearDown();
  }
  void Mic(const std::string& name, const std::string& size) {
    Write(name, " => Average apparent size (A) :   " + size + " (  12.00)\n => Average maximum strain:  3.5\n");
  }
  std::vector<std::string> Lines() {
    std::string text;
    SizeMicSummary(Path("x.pcr"), text);
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
      lines.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
  }
};

TEST_F(SizeMic, OneLinePerPhaseWithGrainSizes) {
  Mic("x1.mic", "523.40");
  Mic("x2.mic", "1234.0");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // Share, formula padded to 30, cell, group (the listing's symbol), title,
  // grain size and the formula units as the line's formats write them.
  std::ifstream golden(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/size_mic_golden.txt", std::ios::binary);
  std::string expected;
  std::getline(golden, expected);
  EXPECT_EQ(lines[0] + "\r", expected);
  EXPECT_NE(lines[1].find("a= 5.000 b= 6.000 c= 7.000 be=100.00 "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("  P21/c; Monoclinic | Grain size(nm): 123 (Z:"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("al="), std::string::npos);
  EXPECT_EQ(lines[1].find("ga="), std::string::npos);
  EXPECT_EQ(lines[0].find("be="), std::string::npos);
  // The work slot is back.
  EXPECT_EQ(VzdpState.UsedCount, TestSlots);
}

TEST_F(SizeMic, MicrostructureFileRules) {
  // Only x.mic: phase 1 takes it, phase 2 has no size.
  Mic("x.mic", "300");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("| Grain size(nm): 30 (Z:"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].find("Grain size"), std::string::npos) << lines[1];
  // A size of 0 gives no piece.
  Mic("x1.mic", "0");
  lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("Grain size"), std::string::npos) << lines[0];
  // No readable phase: no line.
  std::string text = "old";
  SizeMicSummary(Path("none.pcr"), text);
  EXPECT_EQ(text, "");
}

}  // namespace
