// The card catalogue writer: the bytes it writes, read by an independent
// reader (scripts/checks/read-card-catalogue), and round trips through the suite's
// own catalogue reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "card_catalogue_builder.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/system_helpers.h"
#include "suite/tools/tests/save_check.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {

std::string Hex(const std::string& bytes) {
  std::string s;
  char b[3];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, "%02x", c);
    s += b;
  }
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  size_t a = 0;
  for (size_t e; (e = text.find('\n', a)) != std::string::npos; a = e + 1) v.push_back(text.substr(a, e - a));
  return v;
}

// Every field of the catalogue at base as the independent reader prints it.
std::vector<std::string> ReadBack(const std::string& base) {
  const std::string out = base + ".fields";
  int code = -1;
  EXPECT_EQ(StartProgram("/usr/bin/python3", {std::string(MORVELAN_SOURCE_DIR) + "/scripts/checks/read-card-catalogue", base, out},
                         true, &code),
            0);
  EXPECT_EQ(code, 0);
  return Lines(testfiles::ReadAll(out));
}

void SetLines(tpatt& card, const std::vector<std::tuple<double, double, std::string>>& lines) {
  card.N = static_cast<int32_t>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    card.Pos[i + 1] = std::get<0>(lines[i]);
    card.Int[i + 1] = std::get<1>(lines[i]);
    card.Label[i + 1] = std::get<2>(lines[i]);
  }
}

class PdfWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMessages();
    PdfRecord.reset();
    PdfWriterSwitches.reset();
  }
  void TearDown() override {
    PdfWriterSwitches.reset();
    ClearMessages();
  }
};

// The byte tables, field by field: a card without lines, a card with a cut
// label, an empty label, a 20-character group, d 0.25 A and intensities 100,
// 1 and 3; a catalogue name cut at 64; subfiles 2 and 0; the index sorted.
TEST_F(PdfWriter, LayoutReadByIndependentReader) {
  const std::string name(70, 'k');
  const std::string base = testfiles::Folder("pdfw_layout") + "/" + name;
  tPDFfile cat;
  ASSERT_TRUE(CreatePdf(base + ".cat", cat));
  EXPECT_TRUE(cat.Ready && cat.WriteMode);

  tpatt a;
  a.Number = 500001;
  a.Subfile = 2;
  a.Quality = 0;
  a.Lattice = 'P';
  a.Formula = "Fe2O3";
  a.SpaceGroup = "P 21/c";
  a.IIc = 2.5f;
  a.Cell = {5.0, 6.0, 7.0, 90.0, 101.25, 90.0};
  PackPatt(a);
  EXPECT_EQ(a.QualSub, 32);
  ASSERT_TRUE(WritePatt(cat));

  tpatt b;
  b.Number = 100002;
  b.Subfile = 0;
  b.Quality = 1;
  b.Lattice = 'C';
  b.Formula = "NaCl";
  b.SpaceGroup = "P 4/m -3 2/m abcdefg";  // 20 characters
  SetLines(b, {{0.25, 100.0, "123456789012"}, {2.0, 1.0, ""}, {1.6384, 3.0, "111"}});
  PackPatt(b);
  ASSERT_TRUE(WritePatt(cat));
  ASSERT_TRUE(FinishPdf(cat));
  EXPECT_FALSE(cat.Ready || cat.WriteMode);

  const std::string header = "PDFQQ03 " + std::string(56, 'k');
  const std::string groupA = std::string("P 21/c") + std::string(13, '\0');  // 19 of the 20 bytes
  const std::string textB = "P 4/m -3 2/m abcdefg123456789  111";
  const std::vector<std::string> want = {
      "HEADER " + Hex(header),
      "COUNTS 2 1 0",
      "ENTRY 1 100002 13 71",
      "ENTRY 2 500001 0 0",
      "CARD 100002 1 43 3 4 " + Hex("NaCl") + " 100000",
      "LINE 100002 1 16384 250",
      "LINE 100002 2 2048 2",
      "LINE 100002 3 2500 8",
      "NAME 100002 34 0 0 0 0 0 0 0 " + Hex(textB),
      "CARD 500001 32 50 0 5 " + Hex("Fe2O3") + " 2.5",
      "NAME 500001 19 0 5 6 7 90 101.25 90 " + Hex(groupA),
  };
  EXPECT_EQ(ReadBack(base), want);
}

// A card that the writer cannot finish leaves no catalogue; a write step
// outside write mode does nothing.
TEST_F(PdfWriter, FailuresLeaveOlderCatalogueWhole) {
  const std::string dir = testfiles::Folder("pdfw_fail");
  tPDFfile cat;
  InitPdfFile(cat);
  EXPECT_FALSE(WritePatt(cat));
  EXPECT_EQ(cat.CardsWritten, 0);
  EXPECT_FALSE(CreatePdf(dir + "/no/such/folder/x.cat", cat));
  EXPECT_FALSE(cat.WriteMode);
  EXPECT_EQ(testfiles::TakeMessages().size(), 1u);

  // An older catalogue stays as it was until FinishPdf succeeds.
  testfiles::Write("pdfw_fail", "old.cat", "OLD");
  ASSERT_TRUE(CreatePdf(dir + "/old.cat", cat));
  tpatt c;
  c.Number = 7;
  PackPatt(c);
  ASSERT_TRUE(WritePatt(cat));
  EXPECT_EQ(testfiles::ReadAll(dir + "/old.cat"), "OLD");
  ASSERT_TRUE(FinishPdf(cat));
  EXPECT_EQ(testfiles::ReadAll(dir + "/old.cat").size(), 76u + 12u);
}

// A disk that fills while the catalogue is finished (the files cut at a
// size that one of the three outgrows only when it is flushed: a card
// without lines makes a .dat of 8 bytes, a .nam of 71 and a .cat of 88;
// a 200-byte formula a .dat of 208) leaves the older catalogue's three
// files as they were, and no temporary.
TEST_F(PdfWriter, ADiskFullWhileFinishingLeavesTheOlderCatalogue) {
  struct Case {
    rlim_t bytes;
    size_t formula;
    const char* cut;
  };
  for (const Case& c : {Case{80, 0, "the index"}, Case{60, 0, "the names"}, Case{100, 200, "the cards"}}) {
    SCOPED_TRACE(c.cut);
    const std::string folder = "pdfw_full_" + std::to_string(c.bytes);
    const std::string dir = testfiles::Folder(folder);
    for (const char* ext : {"cat", "dat", "nam"}) testfiles::Write(folder, std::string("old.") + ext, std::string("OLD ") + ext);
    tPDFfile cat;
    bool finished = true;
    save_check::WithFilesCutAt(c.bytes, [&] {
      ASSERT_TRUE(CreatePdf(dir + "/old.cat", cat));
      tpatt card;
      card.Number = 7;
      card.Formula = std::string(c.formula, 'C');
      PackPatt(card);
      ASSERT_TRUE(WritePatt(cat));
      finished = FinishPdf(cat);
    });
    EXPECT_FALSE(finished);
    EXPECT_EQ(testfiles::TakeMessages(), std::vector<std::string>{"Error writing the card catalogue " + dir + "/old.cat"});
    for (const char* ext : {"cat", "dat", "nam"})
      EXPECT_EQ(testfiles::ReadAll(dir + "/old." + ext), std::string("OLD ") + ext);
    EXPECT_EQ(save_check::NamesIn(dir), (std::vector<std::string>{"old.cat", "old.dat", "old.nam"}));
  }
  // With room the same card is written whole, its three files in place.
  const std::string dir = testfiles::Folder("pdfw_full_room");
  tPDFfile cat;
  ASSERT_TRUE(CreatePdf(dir + "/new.cat", cat));
  tpatt card;
  card.Number = 7;
  PackPatt(card);
  ASSERT_TRUE(WritePatt(cat));
  ASSERT_TRUE(FinishPdf(cat));
  EXPECT_EQ(save_check::NamesIn(dir), (std::vector<std::string>{"new.cat", "new.dat", "new.nam"}));
  EXPECT_EQ(testfiles::ReadAll(dir + "/new.cat").size(), 88u);
  EXPECT_EQ(testfiles::ReadAll(dir + "/new.dat").size(), 8u);
  EXPECT_EQ(testfiles::ReadAll(dir + "/new.nam").size(), 71u);
}

TEST_F(PdfWriter, FormulaCorrection) {
  struct Case {
    std::string before, after;
  };
  for (const Case& c : {Case{"Fe(OH)n", "Fe(OH)_"}, Case{"CaxSr1-xTiO3", "Ca_Sr1-_TiO3"}, Case{"Zn\xB7H2O", "Zn_H2O"},
                        Case{"CuSO4\xC2\xB7" "5H2O", "CuSO4_5H2O"}, Case{"NaCl", "NaCl"}, Case{"Mn(CO)3", "Mn(CO)3"}}) {
    PdfRecord.Formula = c.before;
    PdfRecord.FormulaLength = static_cast<uint8_t>(c.before.size());
    CorrectFormula();
    EXPECT_EQ(PdfRecord.Formula, c.after);
    EXPECT_EQ(PdfRecord.FormulaLength, c.after.size());
    EXPECT_EQ(PdfRecord.LastFormulaChange, c.before == c.after ? "" : c.before + " => " + c.after);
  }
  EXPECT_TRUE(IsInorganicSubfile(0));
  EXPECT_FALSE(IsInorganicSubfile(2));
  EXPECT_FALSE(IsInorganicSubfile(6));
  EXPECT_TRUE(IsInorganicSubfile(8));
}

// PackPattLine is the inverse of DecodeCardLine within the packing's rounding
// (halves to even).
TEST_F(PdfWriter, LinePackingInvertsDecoding) {
  struct Case {
    double d, intensity;
    int code, byte;
  };
  for (const Case& c : {Case{0.25, 100, 16384, 250}, Case{4096.0 / 2.5, 1, 2, 2}, Case{4096.0 / 7.5, 3, 8, 8},
                        Case{3.1234, 55.5, 1311, 139}, Case{20.0, 0.2, 205, 0}}) {
    std::vector<uint8_t> bytes;
    PackPattLine(2, bytes, c.d, c.intensity);
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_EQ(bytes[3] + 256 * bytes[4], c.code) << c.d;
    EXPECT_EQ(bytes[5], c.byte) << c.intensity;
    double d, in;
    std::string mark;
    ASSERT_TRUE(DecodeCardLine(bytes[3] + 256 * bytes[4], bytes[5], d, in, mark));
    EXPECT_LE(std::fabs(4096.0 / d - 4096.0 / c.d), 0.5 + 1e-9) << c.d;  // one rounding of 4096 / d
    EXPECT_NEAR(in, c.intensity, 0.2 + 1e-12);
    EXPECT_EQ(mark, " ");
  }
}

// Cards from catalogues of versions 3 and 1 and from card files, in mixed
// number order, are all found by number in the new catalogue; a version-1
// card written after a version-3 card carries none of its cell, group or
// labels; line bytes of copied cards (marks included) are unchanged.
TEST_F(PdfWriter, RoundTripThroughTheReader) {
  const std::string dir = testfiles::Folder("pdfw_round");
  cardbuilder::Card v3a{300, 1, 0, 'C', "Cu"};
  v3a.lines = {{-8192 + 1365, 250, "1 1 1"}, {2048, 100, "200"}};  // a marked line and a plain one
  v3a.iic = 3.5f;
  v3a.cell[0] = v3a.cell[1] = v3a.cell[2] = 3.615;
  v3a.cell[3] = v3a.cell[4] = v3a.cell[5] = 90;
  v3a.spaceGroup = "F m -3 m";
  cardbuilder::Card v3b{100, 0, 2, 'P', "C6H6"};
  v3b.lines = {{1000, 200, "001"}};
  tPDFfile source3, source1;
  AssignPdf(cardbuilder::Build(dir + "/src3", 3, {v3a, v3b}), source3);
  cardbuilder::Card v1{700, 3, 0, 'R', "Al2O3"};
  v1.lines = {{1500, 250, ""}};
  v1.withIIc = true;
  v1.iic = 1.0f;
  AssignPdf(cardbuilder::Build(dir + "/src1", 1, {v1}), source1);
  ASSERT_TRUE(source3.Ready && source1.Ready);

  tPDFfile cat;
  ASSERT_TRUE(CreatePdf(dir + "/new.cat", cat));
  for (int q = 1; q <= source3.Count; ++q) ASSERT_TRUE(ReadPattRecordsAt(q, source3) && WritePatt(cat));
  ASSERT_TRUE(ReadPattRecordsAt(1, source1) && WritePatt(cat));
  tpatt p;
  p.Number = 50;
  p.Formula = "NaCl";
  p.SpaceGroup = "F m -3 m";
  SetLines(p, {{2.8201, 40.0, "200"}, {1.9941, 20.0, "220"}});
  PackPatt(p);
  ASSERT_TRUE(WritePatt(cat));
  ASSERT_TRUE(FinishPdf(cat));
  ClosePdf(source3);
  ClosePdf(source1);

  tPDFfile back;
  AssignPdf(dir + "/new.cat", back);
  ASSERT_TRUE(back.Ready);
  EXPECT_EQ(back.Version, 3);
  EXPECT_EQ(back.Count, 4);
  tpatt card;
  for (int32_t number : {50, 100, 300, 700}) EXPECT_GT(FindPattIndex(number, back), 0) << number;

  ASSERT_TRUE(ReadPatt(300, 0, card, back));
  EXPECT_EQ(card.Formula, "Cu");
  EXPECT_EQ(card.SpaceGroup, "F m -3 m");
  EXPECT_EQ(card.Cell[0], 3.615);
  ASSERT_EQ(card.N, 2);
  EXPECT_NEAR(card.Pos[1], 4096.0 / 1365, 1e-9);
  EXPECT_EQ(card.Label[1], "1");  // a label holding a blank reads back as two labels
  EXPECT_EQ(card.IIc, 3.5f);
  ASSERT_TRUE(ReadPatt(700, 0, card, back));  // after the version-3 card, same record
  EXPECT_EQ(card.Formula, "Al2O3");
  EXPECT_EQ(card.SpaceGroup, "");
  EXPECT_EQ(card.Cell[0], 0.0);
  ASSERT_EQ(card.N, 1);
  EXPECT_EQ(card.Label[1], " ");
  EXPECT_EQ(card.IIc, 1.0f);
  ASSERT_TRUE(ReadPatt(50, 0, card, back));
  ASSERT_EQ(card.N, 2);
  EXPECT_NEAR(card.Pos[1], 2.8201, 2.8201 * 2.8201 / 4096 / 2);
  EXPECT_NEAR(card.Int[1], 100.0, 0.2);  // scaled to the strongest line
  EXPECT_NEAR(card.Int[2], 50.0, 0.2);
  EXPECT_EQ(card.Label[2], "220");
  ClosePdf(back);
}

// Lines that a one-byte count or a 16-bit code cannot hold are left out
// rather than written as other lines.
TEST_F(PdfWriter, LinesBeyondTheRecordLimits) {
  tpatt c;
  SetLines(c, {{0.2, 50.0, "x"}, {1.0, 100.0, "a"}, {-1.0, 10.0, "y"}});
  PackPatt(c);
  EXPECT_EQ(PdfRecord.LineCount, 1);
  EXPECT_EQ(PdfRecord.NameText.substr(20), "a");
  c.N = 300;
  for (int i = 1; i <= 300; ++i) {
    c.Pos[i] = 1.0 + i;
    c.Int[i] = 50;
    c.Label[i] = "";
  }
  c.Formula = std::string(300, 'O');
  PackPatt(c);
  EXPECT_EQ(PdfRecord.LineCount, 255);
  EXPECT_EQ(PdfRecord.Lines.size(), 3u * 255);
  EXPECT_EQ(PdfRecord.FormulaLength, 255);
}

}  // namespace
