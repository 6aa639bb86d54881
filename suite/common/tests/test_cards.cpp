// Card numbers, the card catalogue of each version, card text files and a
// card's structure from the catalogue's structure files.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <cstdio>
#include <unistd.h>

#include "card_catalogue_builder.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "test_helpers.h"

using namespace morvelan;
using cardbuilder::Card;
using testfiles::TakeMessages;
using testfiles::Write;

TEST(CardNumbers, TextDigitsAndChecks) {
  // The parts on either side of the hyphen are padded separately, to three and four digits.
  // "5-490" is therefore card 50490 and not 5490.
  EXPECT_EQ(CardText("5-490"), "005-0490");
  EXPECT_EQ(CardText("1234567"), "123-4567");
  EXPECT_EQ(CardText("12-3456"), "012-3456");
  EXPECT_EQ(CardValue("12-3456"), 123456);
  EXPECT_EQ(CardValue("x"), 0);
  struct Row { const char* text; bool ok; };
  // Accepted are seven digits in a row or two groups joined by one hyphen, and text after a blank
  // does no harm. A second hyphen, an eighth digit or a single digit is refused.
  const Row rows[] = {{"01-071-4", false}, {"c:\\x", false}, {"9", false}, {"0123456", true},
                      {"12-3456", true},   {"12345678", false}, {"12-34 name", true}, {"1a", false}};
  for (const auto& r : rows) EXPECT_EQ(IsCardNumber(r.text), r.ok) << r.text;
}

TEST(CardLines, Decoding) {
  struct Row { int code; double d; const char* mark; bool ok; };
  // The code holds 4096 / d, shifted by a multiple of 8192 that the mark names. For a, b and c the
  // divisor is 8192, 16384 or 24576 plus the negative code, so -8000 gives 192. For B and A, 16384
  // or 24576 is taken off: 20000 gives 3616. At -8192 the divisor would be 0, so that code is
  // refused just like 0.
  const Row rows[] = {{8192, 0.5, " ", true},          {-8000, 4096.0 / 192, "a", true}, {0, 0, "!", false},
                      {-20000, 4096.0 / 4576, "c", true}, {-10000, 4096.0 / 6384, "b", true},
                      {30000, 4096.0 / 5424, "A", true},  {20000, 4096.0 / 3616, "B", true}, {-8192, 0, "!", false}};
  for (const auto& r : rows) {
    // Starting both values at 9 shows that a refused code sets them to 0 and does not leave the
    // caller's old numbers standing.
    double d = 9, in = 9;
    std::string mark;
    EXPECT_EQ(DecodeCardLine(r.code, 250, d, in, mark), r.ok) << r.code;
    EXPECT_DOUBLE_EQ(d, r.d) << r.code;
    EXPECT_EQ(mark, r.mark) << r.code;
    // The stored intensity runs to 250 for 100 percent, so it is multiplied by 0.4.
    EXPECT_EQ(in, r.ok ? 100 : 0);
  }
}

namespace {
// The cards are returned out of order on purpose, while the catalogue built from them is searched
// by number: 50490, the empty 100000, 123456, 2003456. Tests that change a sample rely on the NaCl
// card being the first element.
std::vector<Card> SampleCards() {
  Card a;
  a.number = 50490;
  a.formula = "Si";
  a.lattice = 'F';
  a.quality = 0;
  a.subfile = 2;
  a.name = "Silicon";
  // The third line has code 0, which cannot be decoded. It is there to show that such a line keeps
  // its place in the card.
  a.lines = {{1306, 250, "111"}, {-8000, 125, "220"}, {0, 10, "311"}, {2000, 50, "400"}, {2100, 50, "331"}, {2200, 5, "422"}};
  a.withIIc = true;  // count byte 250: six lines and an I/Ic
  a.iic = 4.5f;
  Card b;
  b.number = 123456;
  b.formula = "SiO2";
  b.name = "Quartz / low";
  b.lines = {{1000, 100, "100"}};
  Card gap;
  gap.number = 100000;
  gap.empty = true;
  Card c;
  c.number = 2003456;
  c.formula = "NaCl";
  c.name = "Halite";
  c.lines = {{1450, 250, "200"}, {1000, 50, "220"}};
  c.spaceGroup = "F m -3 m";
  c.cell[0] = c.cell[1] = c.cell[2] = 5.64;
  c.cell[3] = c.cell[4] = c.cell[5] = 90;
  c.iic = 4.4f;
  c.withIIc = false;
  return {c, b, a, gap};
}
}  // namespace

TEST(CardCatalogue, VersionOneIndexRecordsAndNames) {
  ClearMessages();
  std::string cat = cardbuilder::Build(testfiles::Folder("cat1") + "/cards", 1, SampleCards());
  tPDFfile pdf;
  AssignPdf(cat, pdf);
  ASSERT_TRUE(pdf.Ready);
  EXPECT_EQ(pdf.Version, 1);
  EXPECT_EQ(pdf.Count, 4);
  tpatt card;
  ASSERT_TRUE(ReadPatt(50490, 0, card, pdf));
  EXPECT_EQ(card.CardText, "005-0490");
  EXPECT_EQ(card.Formula, "Si");
  EXPECT_EQ(card.Lattice, 'F');
  EXPECT_EQ(card.Quality, 0);
  EXPECT_EQ(card.Subfile, 2);
  // Subfile 2 in the upper half of the byte and quality 0 in the lower: 2 * 16 + 0.
  EXPECT_EQ(card.QualSub, 0x20);
  EXPECT_EQ(card.RecordLineCount, 250);
  ASSERT_EQ(card.N, 6);
  EXPECT_DOUBLE_EQ(card.Pos[1], 4096.0 / 1306);
  EXPECT_EQ(card.Int[1], 100);
  EXPECT_EQ(card.Label[1], " ");
  EXPECT_EQ(card.Label[2], "a");
  // The undecodable line still counts among the six, marked "!" and with position 0, so the lines
  // after it keep their numbers.
  EXPECT_EQ(card.Label[3], "!");
  EXPECT_EQ(card.Pos[3], 0);
  EXPECT_EQ(card.IIc, 4.5f);
  EXPECT_EQ(card.Name, "Silicon");
  ASSERT_TRUE(ReadPatt(123456, 0, card, pdf));
  EXPECT_EQ(card.IIc, 0);  // no I/Ic behind the lines
  EXPECT_EQ(card.Name, "Quartz / low");
  ASSERT_TRUE(ReadPatt(2003456, 0, card, pdf));
  EXPECT_EQ(card.Formula, "NaCl");
  // mode 2 reads only the head: the lines stay
  ASSERT_TRUE(ReadPatt(50490, 2, card, pdf));
  EXPECT_EQ(card.Formula, "Si");
  // Two lines and the name Halite are left over from card 2003456, read just before. After a mode
  // 2 read only the head belongs to the new card.
  EXPECT_EQ(card.N, 2);
  EXPECT_EQ(card.Name, "Halite");
  // A number that is not held gives a negative result, both in a gap between cards and below the
  // first one. Callers have to test the sign before using it as a position.
  EXPECT_LT(FindPattIndex(123457, pdf), 0);
  EXPECT_LT(FindPattIndex(1, pdf), 0);
  EXPECT_FALSE(ReadPatt(100000, 0, card, pdf));  // the empty entry
  int pos = 2;  // the empty entry is skipped
  // The position is passed by reference and moved on to the entry found, so a caller walking the
  // index has to go on from the changed value.
  EXPECT_EQ(PattNumberAt(pos, pdf), 123456);
  EXPECT_EQ(pos, 3);
  // Positions run from 1 to Count, here 4. The values just outside are refused without reading.
  EXPECT_FALSE(ReadPattAt(0, 0, card, pdf));
  EXPECT_FALSE(ReadPattAt(5, 0, card, pdf));
  ClosePdf(pdf);
  EXPECT_FALSE(ReadPatt(50490, 0, card, pdf));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST(CardCatalogue, VersionsTwoAndThree) {
  ClearMessages();
  tPDFfile pdf;
  tpatt card;
  AssignPdf(cardbuilder::Build(testfiles::Folder("cat2") + "/cards", 2, SampleCards()), pdf);
  ASSERT_TRUE(pdf.Ready);
  EXPECT_EQ(pdf.Version, 2);
  EXPECT_EQ(pdf.Count, 4);
  ASSERT_TRUE(ReadPatt(2003456, 0, card, pdf));  // the number comes from the record
  EXPECT_EQ(card.Number, 2003456);
  EXPECT_EQ(card.CardText, "200-3456");
  EXPECT_EQ(card.Name, "Halite");
  ASSERT_TRUE(ReadPatt(50490, 1, card, pdf));
  EXPECT_EQ(card.N, 6);
  // The version 2 catalogue has not been closed, so AssignPdf has to replace an open one
  // completely, its version included.
  AssignPdf(cardbuilder::Build(testfiles::Folder("cat3") + "/cards", 3, SampleCards()), pdf);
  ASSERT_TRUE(pdf.Ready);
  EXPECT_EQ(pdf.Version, 3);
  ASSERT_TRUE(ReadPatt(2003456, 0, card, pdf));
  EXPECT_EQ(card.IIc, 4.4f);  // version 3 always carries it
  EXPECT_EQ(card.SpaceGroup, "F m -3 m");
  EXPECT_EQ(card.Cell[0], 5.64);
  EXPECT_EQ(card.Cell[5], 90);
  EXPECT_EQ(card.Label[1], "200");
  EXPECT_EQ(card.Label[2], "220");
  EXPECT_EQ(card.Name, "Halite");  // version 3 carries no name: the field keeps its value
  EXPECT_TRUE(TakeMessages().empty());
}

TEST(CardCatalogue, NotANumberInARecordIsNone) {
  // Damaged record bytes: an I/Ic or cell value of NaN or Inf went on into
  // the card display and the structures made from the card.
  std::vector<cardbuilder::Card> cards = SampleCards();
  // NaN and infinity are tried separately, because a test that catches one need not catch the
  // other: infinity compares equal to itself, NaN does not.
  const float badIIc[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float iic : badIIc) {
    cards[0].iic = iic;
    cards[0].cell[0] = std::numeric_limits<double>::quiet_NaN();
    cards[0].cell[2] = -std::numeric_limits<double>::infinity();
    tPDFfile pdf;
    tpatt card;
    AssignPdf(cardbuilder::Build(testfiles::Folder("catnan") + "/cards", 3, cards), pdf);
    ASSERT_TRUE(ReadPatt(2003456, 0, card, pdf));
    EXPECT_EQ(card.IIc, 0.0f);
    EXPECT_EQ(card.Cell[0], 0);
    // Only the damaged values become 0; the sound one between them is kept, as are the lines.
    EXPECT_EQ(card.Cell[1], 5.64);
    EXPECT_EQ(card.Cell[2], 0);
    EXPECT_EQ(card.N, 2);
    // The builder copies the record as the reader reads it.
    ASSERT_TRUE(ReadPattRecordsAt(FindPattIndex(2003456, pdf), pdf));
    EXPECT_EQ(PdfRecord.IIc, 0.0f);
    EXPECT_EQ(PdfRecord.Cell[0], 0);
    EXPECT_EQ(PdfRecord.Cell[1], 5.64);
    EXPECT_EQ(PdfRecord.Cell[2], 0);
    ClosePdf(pdf);
  }
}

TEST(CardCatalogue, MissingAndDamagedFiles) {
  ClearMessages();
  std::string dir = testfiles::Folder("catbad");
  std::string cat = cardbuilder::Build(dir + "/cards", 1, SampleCards());
  // Version 1 keeps the names in a separate file. Without it the whole catalogue is refused with a
  // message, and not just the names left blank.
  unlink((dir + "/cards.nam").c_str());
  tPDFfile pdf;
  AssignPdf(cat, pdf);
  EXPECT_FALSE(pdf.Ready);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{ExpandFileName(dir) + "/cards.nam: not found"});
  tpatt card;
  EXPECT_FALSE(ReadPatt(50490, 0, card, pdf));
  // records past the end of the data file, a cut index
  cat = cardbuilder::Build(dir + "/cut", 1, SampleCards());
  // The index is whole, so the catalogue opens. Only reading a card whose record lies past the
  // tenth byte fails, and it does so without a message.
  truncate((dir + "/cut.dat").c_str(), 10);
  AssignPdf(cat, pdf);
  ASSERT_TRUE(pdf.Ready);
  EXPECT_FALSE(ReadPatt(2003456, 0, card, pdf));
  // Entry p of the index begins at byte 64 + 12 * p, so the first one at 76. A file of 70 bytes
  // holds none.
  truncate(cat.c_str(), 70);
  AssignPdf(cat, pdf);
  EXPECT_EQ(pdf.Count, 0);
  EXPECT_FALSE(ReadPatt(50490, 0, card, pdf));
  EXPECT_TRUE(TakeMessages().empty());
}

// An index of 2^31 - 1 entries (a sparse file of 25 GB): the binary search
// over it must not overflow when its bounds pass 2^30, nor the walk past
// empty entries at its end. The last entry is not counted.
TEST(CardCatalogue, LargestIndexSearch) {
  ClearMessages();
  std::string dir = testfiles::Folder("catbig");
  std::string cat = cardbuilder::Build(dir + "/big", 1, SampleCards());
  const int64_t count = INT32_MAX;
  if (truncate(cat.c_str(), 76 + 12 * count) != 0) GTEST_SKIP() << "no sparse file of 25 GB here";
  // the entry the first halving meets holds a number below the one looked for
  const int32_t mid = static_cast<int32_t>(count / 2);
  {
    // The mode "r+b" changes bytes in place, where "wb" would empty the enlarged file.
    FILE* f = std::fopen(cat.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const int32_t entry[3] = {10, 0, 0};
    ASSERT_EQ(fseeko(f, 64 + 12 * static_cast<int64_t>(mid), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(entry, 4, 3, f), 3u);
    std::fclose(f);
  }
  tPDFfile pdf;
  AssignPdf(cat, pdf);
  ASSERT_TRUE(pdf.Ready);
  EXPECT_EQ(pdf.Count, INT32_MAX - 1);
  const int p = FindPattIndex(20, pdf);  // not held: the search ends where it would stand
  EXPECT_LE(p, 0);
  EXPECT_GE(-p, mid);
  // the last entries empty (a negative record offset): the walk ends at the index's end
  {
    FILE* f = std::fopen(cat.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // Two entries of three numbers each, at the last two positions. The second number is the
    // record offset, and -1 marks the entry as empty.
    const int32_t empty[6] = {0, -1, 0, 0, -1, 0};
    ASSERT_EQ(fseeko(f, 64 + 12 * (count - 1), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(empty, 4, 6, f), 6u);
    std::fclose(f);
  }
  AssignPdf(cat, pdf);
  ASSERT_TRUE(pdf.Ready);
  // The walk starts at the last counted entry, moves on to the one behind it and finds that empty
  // as well. It has to stop there: one step more would overflow the int.
  int last = pdf.Count;
  EXPECT_EQ(PattNumberAt(last, pdf), 0);
  EXPECT_EQ(last, INT32_MAX);
  ClosePdf(pdf);
  unlink(cat.c_str());
  TakeMessages();
}

TEST(CardIntensities, StrongestAndScaling) {
  tpatt card;
  card.N = 3;
  card.Int[1] = 20;
  card.Int[2] = 50;
  card.Int[3] = 50;
  EXPECT_EQ(StrongestLine(card), 2);
  ScaleCardIntensities(card);
  EXPECT_EQ(card.Int[1], 40);
  EXPECT_EQ(card.Int[2], 100);
  // The I/Ic is taken from the strongest line before scaling: 1000 * 50. Afterwards that line is
  // 100 and could no longer supply it.
  EXPECT_EQ(card.IIc, 50000);
  card.N = 1;
  EXPECT_EQ(StrongestLine(card), 1);
}

TEST(CardFiles, WriteReadRoundTrip) {
  ClearMessages();
  ClearDiagnosticLines();
  tpatt card;
  card.CardText = "012-3456";
  card.Formula = "SiO2";
  card.Name = "Quartz";
  card.Lattice = 'H';
  card.Quality = 1;
  card.SpaceGroup = "P 32 2 1";
  card.CellText = "4.913(1) 4.913(1) 5.405(2) 90 90 120";
  card.Temperature = 298.4;
  card.IIc = 1.5f;
  card.N = 3;
  // Element 0 is only a filler, so that the indexes match the card's arrays. Scaling by 100 / 80
  // turns 16 into 20 and 0.05 into 0.0625.
  const double d[] = {0, 4.2567, 3.3434, 0.5}, in[] = {0, 16, 80, 0.05};
  for (int i = 1; i <= 3; ++i) {
    card.Pos[i] = d[i];
    card.Int[i] = in[i];
    card.Label[i] = i == 1 ? "100" : "101";
  }
  std::string p = testfiles::Folder("pnd") + "/q.txt";
  // The path ends in .txt, but the file is written as q.pnd: the writer puts its own extension in
  // place of the given one.
  ASSERT_TRUE(WritePnd(p, card));
  std::string want =
      "_PATTERN=012-3456\n_FORMULA=SiO2\n_QUALITY=1\n_SUBFILE=0\n_LATTICE=H\n_NAME=Quartz\n_SGR=P 32 2 1\n"
      "_LATTPAR=4.913(1) 4.913(1) 5.405(2) 90 90 120\n_TEMP(K)=298\n_II0BROV=1.5\n_PNDTYPE=2\n_DATA\n"
      " 4.256700   20.000  100\n 3.343400  100.000  101\n";
  EXPECT_EQ(testfiles::ReadAll(testfiles::Folder("pnd") + "/q.pnd"), want);
  EXPECT_EQ(card.WrittenLines, 2);  // 0.05 * 100 / 80 is dropped
  tpatt back;
  ASSERT_EQ(ReadPnd(testfiles::Folder("pnd") + "/q.pnd", back), 0);
  EXPECT_EQ(back.Number, 123456);
  EXPECT_EQ(back.Formula, "SiO2");
  EXPECT_EQ(back.Lattice, 'H');
  EXPECT_EQ(back.Quality, 1);
  EXPECT_EQ(back.QualSub, 1);
  EXPECT_EQ(back.CellText, card.CellText);
  // The deviation in brackets is not part of the number: 5.405(2) is read as 5.405, while CellText
  // keeps the text as written.
  EXPECT_DOUBLE_EQ(back.Cell[2], 5.405);
  EXPECT_EQ(back.Cell[5], 120);
  EXPECT_EQ(back.Temperature, 298);
  EXPECT_EQ(back.IIc, 1.5f);
  ASSERT_EQ(back.N, 2);
  EXPECT_EQ(back.Int[2], 100);
  EXPECT_EQ(back.Label[1], "100");
  EXPECT_EQ(back.RecordLineCount, 2);
}

TEST(CardFiles, ReadRules) {
  ClearMessages();
  ClearDiagnosticLines();
  tpatt card;
  // An empty _FORMULA is filled from _FORMK with the blanks taken out. The line without a key is
  // skipped, and a reflection without a label gets a single blank.
  std::string p = Write("pnd", "a.pnd", "_PATTERN=5-490\n_FORMULA=\n_FORMK=Si O2\n_NAME=x\nignored line\n_DATA\n1.5 10\n");
  ASSERT_EQ(ReadPnd(p, card), 0);
  EXPECT_EQ(card.Formula, "SiO2");
  EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{"  5-490 SiO2"});
  EXPECT_EQ(card.Label[1], " ");
  p = Write("pnd", "b.pnd", "_PATTERN=1\n_FORMULA=Fe\n_LATTPAR=5.4309(2) 5.4309(2) 5.4309(2) 90 90 90\n");
  // The missing _DATA makes the result 2, yet the formula and cell read before it are already in
  // the card. A caller has to go by the result and not by the filled fields.
  EXPECT_EQ(ReadPnd(p, card), 2);
  EXPECT_EQ(card.Formula, "Fe");
  EXPECT_DOUBLE_EQ(card.Cell[0], 5.4309);
  EXPECT_EQ(card.CellText, "5.4309(2) 5.4309(2) 5.4309(2) 90 90 90");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: the file ends before _DATA"});
  // damaged values and lines are refused with the file and the line
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"_LATTPAR=5.4309 5.4309 90 90 90\n_DATA\n1.5 10\n", "line 1: _LATTPAR=5.4309 5.4309 90 90 90: 5 values, a cell holds 6"},
      {"_II0BROV=1.8957lE6\n_DATA\n1.5 10\n", "line 1: _II0BROV=1.8957lE6: 1.8957lE6 is no number"},
      {"_DATA\n1.5 10\n1.2 x\n", "line 3: 1.2 x: x is no intensity"},
      {"_DATA\n", "the file ends before its lines"},
  };
  for (const auto& c : refused) {
    p = Write("pnd", "bad.pnd", c.text);
    EXPECT_EQ(ReadPnd(p, card), 2) << c.text;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Error: " + c.message}) << c.text;
  }
  EXPECT_EQ(ReadPnd(testfiles::Folder("pnd") + "/none.pnd", card), 2);
  // A file that is not there also gives 2 but adds no message, unlike the damaged files above.
  EXPECT_TRUE(TakeMessages().empty());
  std::string many = "_DATA\n";
  for (int i = 0; i < 10002; ++i) many += std::to_string(i + 1) + " 1 x\n";  // (a line given twice is refused)
  p = Write("pnd", "m.pnd", many);
  // One line more than the card holds is a result of its own, 1: the first 10001 lines stay in the
  // card and a message names the limit.
  EXPECT_EQ(ReadPnd(p, card), 1);
  EXPECT_EQ(card.N, 10001);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{p + ": Too many data, maximum is 10001"});
}

TEST(CardStructures, FromGroupFiles) {
  std::string dir = testfiles::Folder("pdfbase");
  SuitePaths.PdfBase = dir;
  InitSysVar();
  // The group file takes in ten thousand numbers: 123456 belongs to 120000. The number at the
  // start of an index line is the first line of its structure in the .cvz file, and the next index
  // line shows where it ends.
  Write("pdfbase", "120000.cvl",
        "index\n3 ICSD: 999999 other\n5 ICSD: 123456 quartz\n9 more, lines match\n");
  Write("pdfbase", "120000.cvz", "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\n");
  std::string text, file;
  ASSERT_TRUE(CardToVze("012-3456", text, file, false));
  EXPECT_EQ(text, "l5\r\nl6\r\nl7\r\nl8\r\nl9\r\n");  // the end line counts one more with "lines match"
  EXPECT_EQ(file, SysVar.TempDir + "/temp.vze");
  EXPECT_EQ(testfiles::ReadAll(file), text);
  // The first number falls into the same group but is not in its index; the second has no hyphen.
  // Both are refused.
  EXPECT_FALSE(CardToVze("012-3457", text, file, false));
  EXPECT_FALSE(CardToVze("12345", text, file, false));
}

// Without an output folder the current-folder switch writes "<7 digits>.vze"
// where the process stands; with one, the file goes there and the current
// folder is left alone.
TEST(CardStructures, CurrentFolderOrOutputFolder) {
  std::string dir = testfiles::Folder("pdfbase2");
  SuitePaths.PdfBase = dir;
  Write("pdfbase2", "120000.cvl", "index\n5 ICSD: 123456 quartz\n7 end\n");
  Write("pdfbase2", "120000.cvz", "l1\nl2\nl3\nl4\nl5\nl6\nl7\n");
  std::string here = testfiles::Folder("pdfcwd"), out = testfiles::Folder("pdfout");
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(here);
  std::string text, file;
  EXPECT_TRUE(CardToVze("012-3456", text, file, true));
  EXPECT_TRUE(std::filesystem::equivalent(file, here + "/0123456.vze"));
  EXPECT_EQ(testfiles::ReadAll(here + "/0123456.vze"), "l5\r\nl6\r\n");
  // The first result is removed so that the last check can show that the second call wrote nothing
  // into the current folder.
  std::filesystem::remove(here + "/0123456.vze");
  EXPECT_TRUE(CardToVze("012-3456", text, file, true, out));
  EXPECT_TRUE(std::filesystem::equivalent(file, out + "/0123456.vze"));
  EXPECT_FALSE(std::filesystem::exists(here + "/0123456.vze"));
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(old);
}
