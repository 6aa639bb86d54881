// The card-database builder: filters, the card-file list, card-file limits,
// a whole build with its report and the list of changed formulas.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <unistd.h>
#include <vector>

#include "card_catalogue_builder.h"
#include "suite/common/card_builder.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_writer.h"
#include "suite/common/unit_pom.h"
#include "test_helpers.h"

using namespace morvelan;

namespace {

// A card file: number, formula, temperature, pressure, then "d I label" lines.
std::string Pnd(const std::string& folder, const std::string& name, const std::string& number,
                const std::string& formula, const std::string& lines, const std::string& extra = "") {
  // The header is assembled from the arguments, and an empty number leaves out the whole _PATTERN
  // line, which is how the tests make a card file without a number. Further keys come in through
  // extra, which has to stand before _DATA because everything after that word is read as
  // reflection lines.
  return testfiles::Write(folder, name,
                          (number.empty() ? std::string() : "_PATTERN=" + number + "\n") + "_FORMULA=" + formula +
                              "\n_QUALITY=1\n_SUBFILE=0\n_LATTICE=C\n_SGR=F m -3 m\n" + extra + "_DATA\n" + lines);
}

// The limits, the writer switches and the message list live outside the builder and would carry
// over from one test to the next. They are therefore reset before and after each test, and the
// after-part also runs when an ASSERT has ended the test early.
class CardBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMessages();
    LoadLimits.reset();
    PdfWriterSwitches.reset();
    char buf[4096];
    cwd = getcwd(buf, sizeof buf) ? buf : ".";
  }
  void TearDown() override {
    // A failed return is recorded with ADD_FAILURE and not with an ASSERT, so the resets below
    // still run.
    if (chdir(cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << cwd;
    LoadLimits.reset();
    PdfWriterSwitches.reset();
    ClearMessages();
  }
  std::string cwd;
};

TEST_F(CardBuilder, QualityAndSubfileFilters) {
  CardDatabaseBuilder b;
  EXPECT_EQ(b.QualityItems, (std::vector<std::string>{"High", "Calculated", "Indexed", "Undetermined", "Questionable",
                                                      "Deleted"}));
  EXPECT_EQ(b.QualityItem, 4);
  struct Case {
    int item;
    int admitted;  // codes 0 .. admitted - 1
  };
  // The quality item is an upper bound and not a single choice: item n admits the codes 0 to n.
  // Item 0 lets through code 0 alone, item 4 the codes 0 to 4, item 5 all six.
  for (const Case& c : {Case{0, 1}, Case{4, 5}, Case{5, 6}}) {
    b.QualityItem = c.item;
    b.PrectiQuality();
    for (int q = 0; q < 6; ++q) EXPECT_EQ(b.CardFilters.Quality[q], q < c.admitted) << c.item << " " << q;
  }
  b.SubFile = CardDatabaseBuilder::SubFileInorganic;
  b.PrectiSubFile();
  // The inorganic choice switches off exactly the subfile codes 2 and 6 of the nine.
  for (int s = 0; s < 9; ++s) EXPECT_EQ(b.CardFilters.Subfile[s], s != 2 && s != 6) << s;
  EXPECT_FALSE(b.CardFilters.PndOnly);
  // Both calls pass a code one past the end of its table, subfile 9 and then quality 6. The last
  // loop pass admitted all six qualities, so the refusal of 6 comes from the range and not from
  // the filter.
  EXPECT_FALSE(b.CardFilters.Admits(0, 9));
  EXPECT_FALSE(b.CardFilters.Admits(6, 0));
  // "PND only" without card files shows no file dialog.
  b.SubFile = CardDatabaseBuilder::SubFilePndOnly;
  EXPECT_FALSE(b.SaveNeedsTarget());
  b.PndCount = 1;
  EXPECT_TRUE(b.SaveNeedsTarget());
  b.SubFile = CardDatabaseBuilder::SubFileAll;
  b.PndCount = 0;
  // With all subfiles chosen a target is needed even when no card file is listed, unlike the "PND
  // only" case with a count of 0 above.
  EXPECT_TRUE(b.SaveNeedsTarget());
}

TEST_F(CardBuilder, ProvedFromTheOpenCatalogue) {
  const std::string dir = testfiles::Folder("cb_proved");
  CardDatabaseBuilder b;
  // Without an open catalogue there is nothing to filter: the catalogue group is disabled and the
  // subfile choice is moved to "PND only".
  b.Proved();
  EXPECT_FALSE(b.PdfGroupEnabled);
  EXPECT_EQ(b.SubFile, CardDatabaseBuilder::SubFilePndOnly);
  tPDFfile open;
  AssignPdf(cardbuilder::Build(dir + "/open", 3, {{10}, {20}, {30}}), open);
  b.OpenCatalogue = &open;
  // The first Proved left "PND only" behind, so the choice is set again. The second call finds an
  // open catalogue and has to keep it.
  b.SubFile = CardDatabaseBuilder::SubFileInorganic;
  b.Proved();
  EXPECT_TRUE(b.PdfGroupEnabled);
  EXPECT_EQ(b.SubFile, CardDatabaseBuilder::SubFileInorganic);
  // The range opens over the whole catalogue: both maxima are its 3 cards, the first value is 1
  // and the second is 3.
  EXPECT_EQ(b.Spin1Max, 3);
  EXPECT_EQ(b.Spin1Value, 1);
  EXPECT_EQ(b.Spin2Max, 3);
  EXPECT_EQ(b.Spin2Value, 3);
  EXPECT_EQ(b.PndCaption, " PND Files (0) ");
  // The range is entered backwards, 3 to 2. PrectiIndex gives it back in ascending order, so a
  // caller may loop from first to last without checking.
  b.Spin1Value = 3;
  b.Spin2Value = 2;
  int first, last;
  b.PrectiIndex(first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  ClosePdf(open);
}

// Sorted by card text; a file without a card number gets its listing number.
TEST_F(CardBuilder, CardFileList) {
  const std::string f = "cb_list";
  const std::string dir = testfiles::Folder(f);
  Pnd(f, "b.pnd", "01-0002", "NaCl", "2.8 100\n");
  // The capital extension has to be found as well, while notes.txt below must not enter the list.
  // That leaves a count of 3.
  Pnd(f, "a.PND", "01-0001", "KCl", "3.1 100\n");
  Pnd(f, "c.pnd", "", "LiF", "2.3 100\n");
  testfiles::Write(f, "notes.txt", "not a card");
  CardDatabaseBuilder b;
  b.ListPndDir(dir);
  ASSERT_EQ(b.PndCount, 3);
  EXPECT_EQ(b.PndCaption, " PND Files (3) ");
  // The grid is addressed as column, then row, and cards begin at row 1. "0000003" sorts ahead of
  // "01-0001" because the second characters already differ, 0 before 1.
  EXPECT_EQ(b.Grid.At(1, 1), "0000003");  // c.pnd, third in the listing
  EXPECT_EQ(b.Grid.At(2, 1), ExpandFileName(dir + "/c.pnd"));
  EXPECT_EQ(b.Grid.At(1, 2), "01-0001");  // the card text as the file gives it
  EXPECT_EQ(b.Grid.At(1, 3), "01-0002");
  // Column 0 keeps the place a file had in the listing and moves with its row when the list is
  // sorted: b.pnd was second in the listing and now stands in row 3.
  EXPECT_EQ(b.Grid.At(0, 3), " 2");
  // A folder that does not exist leaves the present list as it was; only ClearPndList empties it.
  b.ListPndDir(dir + "/missing");
  EXPECT_EQ(b.PndCount, 3);
  b.ClearPndList();
  EXPECT_EQ(b.PndCount, 0);
  EXPECT_EQ(b.PndCaption, " PND Files (0) ");
}

TEST_F(CardBuilder, CardFileLimitsAndLines) {
  const std::string f = "cb_limits";
  testfiles::Folder(f);
  CardDatabaseBuilder b;
  b.LimitTemperature = b.LimitPressure = true;
  LoadLimits.PresMin = 0.5;
  LoadLimits.PresMax = 2.0;
  struct Case {
    std::string extra;
    int code;
  };
  // Code 3 stands for the temperature limit and code 4 for the pressure limit. A temperature of 0
  // passes, and a file without a pressure passes too although the minimum is 0.5. A pressure of 2
  // equals the maximum and is already excluded. When both values are outside, as in the last case,
  // the pressure code is returned.
  for (const Case& c : {Case{"_TEMP(K)=295\n", 0}, Case{"_TEMP(K)=290\n", 3}, Case{"_TEMP(K)=300\n", 3},
                        Case{"_TEMP(K)=0\n", 0}, Case{"_PRESS(kbar)=1\n", 0}, Case{"_PRESS(kbar)=2\n", 4},
                        Case{"_TEMP(K)=10\n_PRESS(kbar)=5\n", 4}}) {
    tpatt card;
    EXPECT_EQ(b.LoadPndCard(Pnd(f, "t.pnd", "01-0001", "Cu", "2.0 50\n1.0 25\n", c.extra), card), c.code) << c.extra;
  }
  tpatt card;
  // A strongest line of 0 leaves nothing to scale by and has its own code, 5, apart from code 2
  // for the file that is not there.
  EXPECT_EQ(b.LoadPndCard(Pnd(f, "z.pnd", "01-0001", "Cu", "2.0 0\n"), card), 5);
  EXPECT_EQ(b.LoadPndCard(testfiles::Folder(f) + "/none.pnd", card), 2);
  ASSERT_EQ(b.LoadPndCard(Pnd(f, "s.pnd", "01-0001", "Cu", "2.0 40\n1.0 20\n"), card), 0);
  // The strongest line becomes 100 and the others follow: 40 and 20 are multiplied by 2.5.
  EXPECT_EQ(card.Int[1], 100);
  EXPECT_EQ(card.Int[2], 50);

  // 200 lines, 150 of them with I > 1 (every fourth line weak, but those
  // with d > 5 are kept too): the first 128 kept lines, weak ones raised to 0.4.
  std::string lines;
  std::vector<std::pair<double, double>> all;
  for (int i = 1; i <= 200; ++i) {
    const double d = 10.0 - i * 0.04, in = i % 4 == 0 ? 0.1 : 10.0 + i;
    all.push_back({d, in});
    lines += FormatText("%.4f %.4f L%d\n", d, in, i);
  }
  ASSERT_EQ(b.LoadPndCard(Pnd(f, "big.pnd", "01-0001", "Cu", lines), card), 0);
  ASSERT_EQ(card.N, 128);
  // The strongest line is 199 with 10 + 199 = 209, since 200 is a weak one. It lies beyond the 128
  // lines kept, so the scale has to be taken from the whole file before the list is cut.
  const double scale = 100.0 / (10.0 + 199);
  int kept = 0;
  for (int i = 1; i <= 200 && kept < 128; ++i) {
    const auto [d, in] = all[static_cast<size_t>(i - 1)];
    if (!(d > 5.0 || in * scale > 1.0)) continue;
    ++kept;
    EXPECT_NEAR(card.Pos[kept], d, 1e-9) << i;
    EXPECT_NEAR(card.Int[kept], std::max(in * scale, 0.4), 1e-9) << i;
    EXPECT_EQ(card.Label[kept], "L" + std::to_string(i));
  }
  EXPECT_EQ(kept, 128);
}

TEST_F(CardBuilder, CardFileNumbersBeyondSinglePrecision) {
  // Intensities of 1E308 overflowed the scaling to Inf, stored as
  // intensity 0; an I/Ic of 1E300 (or 1000 times a strongest line of 1E36)
  // became an Inf I/Ic in the catalogue.
  const std::string f = "cb_huge";
  testfiles::Folder(f);
  CardDatabaseBuilder b;
  tpatt card;
  ASSERT_EQ(b.LoadPndCard(Pnd(f, "h.pnd", "01-0001", "Cu", "2.0 1E308\n1.5 5E307\n1.0 1\n", "_II0BROV=1E300\n"), card),
            0);
  EXPECT_DOUBLE_EQ(card.Int[1], 100);
  EXPECT_DOUBLE_EQ(card.Int[2], 50);
  EXPECT_EQ(card.IIc, 0.0f) << "none read: the scaled strongest line gives it";
  PackPatt(card);
  ASSERT_EQ(PdfRecord.LineCount, 3);
  // A packed line takes three numbers, counted from 1, with the intensity in the second. It is
  // stored times 2.5: 100 gives 250, 50 gives 125, and the third line is so small that it gives 0.
  EXPECT_EQ(PdfRecord.Lines[2], 250);
  EXPECT_EQ(PdfRecord.Lines[5], 125);
  EXPECT_EQ(PdfRecord.Lines[8], 0);
  // The card has no I/Ic of its own, so packing puts in 1000 times the strongest line, 1000 * 100.
  EXPECT_EQ(PdfRecord.IIc, 100000.0f);
  // A card not yet scaled (as a reflection list gives it).
  InitPatt(card);
  card.N = 2;
  card.Pos[1] = 2, card.Int[1] = 1e36;
  card.Pos[2] = 1, card.Int[2] = 5e35;
  ScaleCardIntensities(card);
  // 1000 * 1e36 is 1e39, above the largest float of about 3.4e38, so the I/Ic stays 0. The
  // intensities are scaled all the same.
  EXPECT_EQ(card.IIc, 0.0f);
  EXPECT_DOUBLE_EQ(card.Int[2], 50);
}

TEST_F(CardBuilder, CardFileCodesBeyondTheirHalfByte) {
  // _QUALITY=261 was quality 5 (the filter admitted it), _SUBFILE=20 ran
  // into the quality half of the catalogue byte.
  const std::string f = "cb_codes";
  testfiles::Folder(f);
  CardDatabaseBuilder b;
  const struct {
    const char* keys;
    int quality, subfile;
    const char* message;
  } cases[] = {{"_QUALITY=5\n_SUBFILE=15\n", 5, 15, nullptr},
               {"_QUALITY=261\n", 3, 0, "_QUALITY=261 is no quality code (0-15)"},
               {"_QUALITY=-1\n_SUBFILE=20\n", 3, 0, "_SUBFILE=20 is no subfile code (0-15)"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.keys);
    ClearMessages();
    tpatt card;
    // Pnd is not used here because it writes _QUALITY and _SUBFILE lines of its own.
    const std::string path =
        testfiles::Write(f, "q.pnd", std::string("_PATTERN=01-0001\n_FORMULA=Cu\n") + k.keys + "_DATA\n2.0 50\n");
    ASSERT_EQ(b.LoadPndCard(path, card), 0);
    EXPECT_EQ(card.Quality, k.quality);
    EXPECT_EQ(card.Subfile, k.subfile);
    // The two codes share one byte, the subfile in the upper half: 15 * 16 + 5 = 245 in the first
    // case. A code above 15 would spill into the other half.
    EXPECT_EQ(card.QualSub, k.subfile * 16 + k.quality);
    const std::vector<std::string> messages = testfiles::TakeMessages();
    if (k.message) {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.back(), path + ": " + k.message);
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
}

TEST_F(CardBuilder, TargetOfTheOpenCatalogueRefused) {
  const std::string dir = testfiles::Folder("cb_same");
  tPDFfile open;
  const std::string cat = cardbuilder::Build(dir + "/Open", 3, {{10}, {20}});
  const std::string before = testfiles::ReadAll(cat);
  AssignPdf(cat, open);
  CardDatabaseBuilder b;
  b.OpenCatalogue = &open;
  b.SubFile = CardDatabaseBuilder::SubFileAll;
  b.Proved();
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // The open file is "Open.cat". Both targets have to be recognised as that same catalogue, one
  // differing only in case and the other also lacking the extension.
  b.SelectionPDFAT(dir + "/OPEN.cat");
  b.SelectionPDFAT(dir + "/open");
  const std::vector<std::string> shown = prompter.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("Cannot overwrite opened PDF file " + dir + "/OPEN.cat"), std::string::npos);
  EXPECT_NE(shown[0].find("Please, change file name."), std::string::npos);
  // The refusal comes before the build starts: no report line is written, and the catalogue's
  // bytes are compared with those read before.
  EXPECT_TRUE(b.Memo.empty());
  EXPECT_EQ(testfiles::ReadAll(cat), before);
  ClosePdf(open);
}

// A catalogue that cannot be written (its folder is gone) is named in a box,
// and the report does not call it saved.
TEST_F(CardBuilder, CatalogueThatCannotBeWrittenIsNotReportedSaved) {
  const std::string dir = testfiles::Folder("cb_gone");
  CardDatabaseBuilder b;
  b.SubFile = CardDatabaseBuilder::SubFileAll;
  // No catalogue is open, so Proved turns the choice into "PND only" and the one card file is the
  // whole input.
  b.Proved();
  b.ListPndFiles({Pnd(dir, "a.pnd", "00-0050", "KBr", "3.3 100\n")});
  ASSERT_EQ(b.PndCount, 1);
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  const std::string target = dir + "/gone/new.cat";
  b.SelectionPDFAT(target);
  const std::vector<std::string> shown = prompter.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Cannot create the card catalogue " + target), std::string::npos) << shown[0];
  ASSERT_GE(b.Memo.size(), 3u);
  // The third report line tells the outcome. A successful build has "PDF saved in" at the same
  // place.
  EXPECT_EQ(b.Memo[2], "PDF not saved: " + ExpandFileName(target));
  EXPECT_FALSE(std::filesystem::exists(dir + "/gone"));
}

// A whole build: catalogue cards filtered by quality and subfile, card files
// deduplicated, numbered and limited; the report in its order; the list of
// changed formulas; every card found by number afterwards.
TEST_F(CardBuilder, BuildReportAndFormulaList) {
  const std::string f = "cb_build";
  const std::string dir = testfiles::Folder(f);
  // Of the four cards two pass: 400 falls to its subfile 2, 500 to its quality 5. Card 300 also
  // carries the formula that the build rewrites, Ca(OH)n to Ca(OH)_.
  cardbuilder::Card hq{300, 0, 0, 'C', "Ca(OH)n"};
  hq.lines = {{2048, 250, "111"}};
  cardbuilder::Card organic{400, 0, 2, 'P', "C6H6"};
  cardbuilder::Card poor{500, 5, 0, 'P', "Fe"};
  cardbuilder::Card plain{600, 1, 0, 'I', "NaCl"};
  plain.lines = {{1500, 250, "200"}};
  tPDFfile open;
  AssignPdf(cardbuilder::Build(dir + "/open", 3, {hq, organic, poor, plain}), open);
  Pnd(f, "b.pnd", "00-0050", "KBr", "3.3 100\n");
  Pnd(f, "a.pnd", "00-0050", "KI", "3.5 100\n");  // same card text: the first in sorted order (b) stays
  Pnd(f, "c.pnd", "", "LiF", "2.3 100\n");         // no number: its row after sorting (3)
  Pnd(f, "d.pnd", "00-0070", "Au", "2.3 100\n", "_TEMP(K)=500\n");
  CardDatabaseBuilder b;
  b.OpenCatalogue = &open;
  b.FormCreated();
  b.Proved();
  b.SubFile = CardDatabaseBuilder::SubFileInorganic;
  b.QualityItem = 4;  // "Questionable": 0-4
  b.ChangeFormulaOn = true;
  b.LimitTemperature = true;
  b.ListPndFiles({dir + "/b.pnd", dir + "/a.pnd", dir + "/c.pnd", dir + "/d.pnd"});
  ASSERT_EQ(b.PndCount, 4);
  b.SelectionPDFAT(dir + "/new.cat");
  // Duplicates are removed by the build and not while listing, so the count drops from 4 to 3 only
  // now. d.pnd still counts here, although its temperature keeps it out of the catalogue.
  EXPECT_EQ(b.PndCount, 3);

  const std::vector<std::string> want = {std::string(41, '='),
                                         "100 %",
                                         "PDF saved in " + ExpandFileName(dir + "/new.cat"),
                                         "PRESS excluded: 0",
                                         "TEMP excluded: 1",
                                         " " + dir + "/new.dat " + dir + "/new.nam",
                                         "Cards saved: 2",
                                         "PND saved: 2",
                                         "Excluded cards - quality: 1",
                                         "Excluded cards - subfile: 1",
                                         "Changed formula: 1",
                                         "List saved in " + dir + "/new.zfo"};
  EXPECT_EQ(b.Memo, want);
  EXPECT_EQ(testfiles::ReadAll(dir + "/new.zfo"), "000-0300  Ca(OH)n => Ca(OH)_\r\n");

  tPDFfile back;
  AssignPdf(dir + "/new.cat", back);
  ASSERT_TRUE(back.Ready);
  // Two catalogue cards and two card files, as the report says: of the three files left after
  // a.pnd went, d.pnd is excluded by temperature.
  EXPECT_EQ(back.Count, 4);
  tpatt card;
  ASSERT_TRUE(ReadPatt(50, 0, card, back));
  EXPECT_EQ(card.Formula, "KBr");
  ASSERT_TRUE(ReadPatt(3, 0, card, back));  // c.pnd: "0000003" sorts after "00-0070"
  EXPECT_EQ(card.Formula, "LiF");
  ASSERT_TRUE(ReadPatt(300, 0, card, back));
  EXPECT_EQ(card.Formula, "Ca(OH)_");
  EXPECT_TRUE(ReadPatt(600, 0, card, back));
  EXPECT_FALSE(ReadPatt(400, 0, card, back));
  EXPECT_FALSE(ReadPatt(500, 0, card, back));
  EXPECT_FALSE(ReadPatt(70, 0, card, back));
  ClosePdf(back);
  ClosePdf(open);
}

}  // namespace
