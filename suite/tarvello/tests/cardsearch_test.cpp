// The card search, the card catalogue and aliases, the search-result lists,
// the lists of files, the match run and the structure hand-over, over small
// catalogues written by the foundation's catalogue writer.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/tests/card_catalogue_builder.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/cardhandover.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/startup.h"
#include "suite/tarvello/tarvelloalias.h"
#include "suite/tarvello/tarvellopdf.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// Tests the card search and the lists around it against small catalogues and list files written
// into a test folder. The fixture points SuitePaths at that folder, empties the global windows and
// collects status texts in status_. A test then builds a catalogue, which is also opened, fills
// the dialog fields or writes a list file, runs the command and compares grid, slots and messages.
// Messages pile up until ClearMessages, so tests with several steps clear them in between.
// MatchTest adds a measured peak and three listed cards for the match run.
class CardTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    // Save the paths before they are changed below, because opening a catalogue rewrites them too.
    saved_ = SuitePaths;
    PdfCatalogue.reset();
    SeaWindow.reset();
    ResetSeaGrid();
    FindPdfDlg.reset();
    AliasList.reset();
    SearchRefLines = {};
    dir_ = TestFolder("cards");
    SuitePaths.PdfDir = dir_.string();
    SuitePaths.PdfFileName = "none.cat";
    // The hook lives in Tarvello, so a test that calls Tarvello.reset() has to install it again,
    // as SevLists does.
    Tarvello.Ops.PomZpravaM = [this](const std::string& t) { status_.push_back(t); };
  }
  void TearDown() override {
    PdfCatalogue.reset();
    SeaWindow.reset();
    FindPdfDlg.reset();
    SuitePaths = saved_;
    // The hook may hold references to a finished test's locals and has to go before the next test.
    SetProcessMessagesHook(nullptr);
    TarvelloTest::TearDown();
  }
  // A version-3 catalogue "<name>.cat" in the test folder, opened.
  std::string Catalogue(const std::vector<cardbuilder::Card>& cards, const std::string& name = "test") {
    const std::string cat = cardbuilder::Build((dir_ / name).string(), 3, cards);
    OpenPdfCatalogue(cat);
    return cat;
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string p = (dir_ / name).string();
    // Binary mode keeps bytes and line ends as given. The temporary stream closes at the end of
    // the statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  fs::path dir_;
  std::vector<std::string> status_;
  SuitePathsType saved_;
};

// The number is the card number without its dash and leading zeros: 100001 is 010-0001 and 50490
// is 005-0490. The default quality of 3 passes the dialog's default limit.
cardbuilder::Card MakeCard(int32_t number, const std::string& formula, uint8_t quality = 3,
                           std::vector<cardbuilder::Line> lines = {}) {
  cardbuilder::Card c;
  c.number = number;
  c.formula = formula;
  c.quality = quality;
  c.lines = std::move(lines);
  return c;
}

// A line at d (code 4096 / d) with an intensity in percent (byte / 2.5).
cardbuilder::Line CardLine(double d, double intensity) {
  // d = 2.0 gives code 2048 and 100 percent gives byte 250. Rounding shifts d a little: 3.34
  // becomes code 1226, which reads back as 3.341. The code fits 16 bits for d above 0.125, the
  // intensity byte up to 102 percent.
  return {static_cast<int16_t>(std::lround(4096 / d)), static_cast<uint8_t>(std::lround(intensity * 2.5)), ""};
}

// Numbers run on from first without gaps, so the n-th card from the default start is 010-000n, up
// to 010-2500 in these tests.
std::vector<cardbuilder::Card> ManyCards(int n, const std::string& formula, int32_t first = 100001) {
  std::vector<cardbuilder::Card> cards;
  for (int i = 0; i < n; ++i) cards.push_back(MakeCard(first + i, formula, 3, {CardLine(2.0, 100)}));
  return cards;
}

// Layout: four tag bytes, the count, then the numbers as 32-bit integers in the machine's byte
// order. The count is a separate argument so that a test can make it disagree with the numbers.
// The tag needs at least four characters.
std::string SeaBytes(int32_t count, const std::vector<int32_t>& numbers, const char* tag = "SEAR") {
  std::string s(tag, 4);
  s.append(reinterpret_cast<const char*>(&count), 4);
  for (int32_t v : numbers) s.append(reinterpret_cast<const char*>(&v), 4);
  return s;
}

// ------------------------------------------------------------ conditions

TEST_F(CardTest, ElementFilterTable) {
  // Elements in "all" must be present, and an element named in no field rules the card out: "FeO"
  // refuses FeTiO3 because of Ti. Elements in "any" may be present, and "*" admits whatever else
  // there is. Of a "one of" field at least one must occur, so CaTiO3 fails "Ba Sr" although Ti and
  // O are there.
  struct Case {
    std::string all, any, one1, formula;
    bool pass;
  } cases[] = {
      {"FeO", "", "", "Fe2O3", true},
      {"FeO", "", "", "FeTiO3", false},
      {"Fe", "*", "", "FeTiO3", true},
      {"Fe", "*", "", "Fe", true},
      {"Fe", "*", "", "TiO2", false},
      {"Ti O", "", "Ba Sr", "BaTiO3", true},
      {"Ti O", "", "Ba Sr", "SrTiO3", true},
      {"Ti O", "", "Ba Sr", "CaTiO3", false},
      {"Fe", "O Ti", "", "FeTiO3", true},
      {"Fe", "O", "", "FeTiO3", false},
  };
  for (const Case& c : cases) {
    FindPdfDlg.EditAll = c.all;
    FindPdfDlg.EditAny = c.any;
    FindPdfDlg.EditOneOf = {c.one1, "", ""};
    tFindPdf f;
    FindPdfDlg.precti(f);
    EXPECT_EQ(CardElementsMatch(f, c.formula), c.pass) << c.all << " / " << c.any << " / " << c.one1 << ": " << c.formula;
  }
  // The fields are rewritten as parsed and the counts shown; "*" counts -1.
  FindPdfDlg.EditAll = "FeO xx";
  FindPdfDlg.EditAny = "*";
  FindPdfDlg.EditOneOf = {"BaSr", "", ""};
  tFindPdf f;
  FindPdfDlg.precti(f);
  EXPECT_EQ(FindPdfDlg.EditAll, "Fe O ");
  EXPECT_EQ(f.AllCount, 2);
  EXPECT_EQ(f.AnyCount, -1);
  EXPECT_EQ(FindPdfDlg.LabelAny, "-1");
  // Two from "all" and two from "one of" make 4. The -1 of the wildcard is left out of the sum.
  EXPECT_EQ(FindPdfDlg.LabelTotal, "4");
  EXPECT_TRUE(FindPdfDlg.ElementsChecked);
  EXPECT_FALSE(FindPdfDlg.CheckEnabled);
  // Editing a field makes the parsed elements stale, so the check button has to come back.
  FindPdfDlg.ElementFieldChanged();
  EXPECT_TRUE(FindPdfDlg.CheckEnabled);
}

TEST_F(CardTest, LineConditionEdges) {
  FindPdfDlg.UseD = true;
  // Only the first text is a usable number. Empty and unreadable fields switch their line off
  // instead of failing the search.
  FindPdfDlg.EditD = {"2.000", "", "x", ""};
  FindPdfDlg.EditTolerance = {"1", "1", "1", "1"};
  FindPdfDlg.EditIntensity = {"95", "95", "95", "95"};
  tFindPdf f;
  FindPdfDlg.precti(f);
  ASSERT_TRUE(f.UseLines);
  EXPECT_EQ(f.LineUsed, (std::array<bool, 4>{true, false, false, false}));
  auto card = std::make_unique<tpatt>();
  // Lines count from 1, so a card with one line uses Pos[1] and Int[1].
  card->N = 1;
  struct Case {
    double d, intensity;
    bool pass;
  } cases[] = {{1.981, 100, true}, {1.980, 100, false}, {2.000, 90, false}, {2.019, 95, true}};
  // Tolerance 1 is one percent of 2.000, or 0.02: 1.981 and 2.019 pass, while 1.980 on the edge is
  // refused. The intensity is a lower limit that includes its own value, so 95 passes and 90
  // fails.
  for (const Case& c : cases) {
    card->Pos[1] = c.d;
    card->Int[1] = c.intensity;
    EXPECT_EQ(CardLinesMatch(f, *card), c.pass) << c.d << " " << c.intensity;
  }
  // The switch wins over the fields, which still hold a valid d.
  FindPdfDlg.UseD = false;
  FindPdfDlg.precti(f);
  EXPECT_FALSE(f.UseLines);
}

TEST_F(CardTest, QualityLimit) {
  std::vector<cardbuilder::Card> cards;
  // Card 010-0001 has quality 0 and 010-0006 has quality 5, so the last digit tells the quality.
  for (int q = 0; q <= 5; ++q) cards.push_back(MakeCard(100001 + q, "Fe", static_cast<uint8_t>(q)));
  Catalogue(cards);
  ASSERT_TRUE(PdfCatalogue.File.Ready);
  FindPdfDlg.Prepare(PdfCatalogue.File);
  EXPECT_EQ(FindPdfDlg.Caption, "Search PDF - test.cat (6)");
  EXPECT_EQ(FindPdfDlg.LabelFound, "max. 2000");
  // Before a search the list shows the periodic table, nine lines long.
  EXPECT_EQ(FindPdfDlg.Memo1.size(), 9u);
  // The index is the worst quality still accepted: 0 leaves the one card marked "*".
  FindPdfDlg.QualityIndex = 0;
  EXPECT_TRUE(FindPdfDlg.FindClick());
  EXPECT_EQ(FindPdfDlg.Memo1, std::vector<std::string>{"010-0001 * Fe"});
  FindPdfDlg.QualityIndex = DefaultQualityLimit;
  EXPECT_TRUE(FindPdfDlg.FindClick());
  // The default limit lets qualities 0 to 4 through and drops 010-0006. The newest card left is
  // 010-0005, whose quality 4 is shown as Q.
  EXPECT_EQ(FindPdfDlg.Found, 5);
  EXPECT_EQ(FindPdfDlg.Memo1.front(), "010-0005 Q Fe");  // newest first
  EXPECT_EQ(FindPdfDlg.LabelFound, "Found: 5");
  EXPECT_EQ(FindPdfDlg.LabelPercent, "100%");
  // Nothing found: the list says so and the dialog stays open.
  FindPdfDlg.EditAll = "Cu";
  EXPECT_FALSE(FindPdfDlg.FindClick());
  EXPECT_EQ(FindPdfDlg.Memo1, std::vector<std::string>{"0 phases found"});
}

TEST_F(CardTest, RefFillsTheLineColumns) {
  SearchRefLines = {{{3.34, 100}, {2.45, 80.4}, {1.817, 60}, {0, 0}}};
  // Old values in the fourth row show that an unused line empties its fields rather than leaving
  // them.
  FindPdfDlg.EditD[3] = "9";
  FindPdfDlg.EditIntensity[3] = "9";
  FindPdfDlg.RefClick();
  // d is written with four decimals and the intensity rounded to a whole number, so 80.4 becomes
  // 80.
  EXPECT_EQ(FindPdfDlg.EditD, (std::array<std::string, 4>{"3.3400", "2.4500", "1.8170", ""}));
  EXPECT_EQ(FindPdfDlg.EditIntensity, (std::array<std::string, 4>{"100", "80", "60", ""}));
  EXPECT_TRUE(FindPdfDlg.UseD);
  SearchRefLines = {};
  FindPdfDlg.UseD = false;
  // Without reference lines the columns are emptied and the line condition is not switched on.
  FindPdfDlg.RefClick();
  EXPECT_EQ(FindPdfDlg.EditD, (std::array<std::string, 4>{"", "", "", ""}));
  EXPECT_FALSE(FindPdfDlg.UseD);
}

// ------------------------------------------------------------ the search

TEST_F(CardTest, LargeCatalogueNeedsACondition) {
  // One card more than the list can hold: without a condition the search is refused and the dialog
  // stays as it was.
  Catalogue(ManyCards(2001, "FeO"));
  FindPdfDlg.Prepare(PdfCatalogue.File);
  EXPECT_FALSE(FindPdfDlg.FindClick());
  EXPECT_EQ(FindPdfDlg.Memo1, PeriodicTableLines());  // nothing happened
  // Exactly 2000 cards fit, so the same empty condition is now accepted.
  Catalogue(ManyCards(2000, "FeO"), "exact");
  FindPdfDlg.Prepare(PdfCatalogue.File);
  const std::string list = (dir_ / "all.lst").string();
  // The name has to be set before the search, since the search itself writes the file.
  FindPdfDlg.SetListFileName(list);
  EXPECT_TRUE(FindPdfDlg.FindClick());
  EXPECT_EQ(FindPdfDlg.Found, 2000);
  // The list file: one line a card, in catalogue order.
  std::ifstream f(list);
  std::string first, line, last;
  std::getline(f, first);
  int lines = 1;
  while (std::getline(f, line)) {
    last = line;
    ++lines;
  }
  // The file runs upwards from the first card, unlike the list in the dialog, which starts with
  // the newest. The quality mark of these cards is a blank, hence three blanks before the formula.
  EXPECT_EQ(first, "010-0001   FeO");
  EXPECT_EQ(last, "010-2000   FeO");
  EXPECT_EQ(lines, 2000);
}

TEST_F(CardTest, DefaultListFileName) {
  FindPdfDlg.EditOneOf = {"Ba Sr", "", ""};
  FindPdfDlg.EditAll = "TiO";
  FindPdfDlg.CheckClick();
  // The "one of" elements come first, then "_" and the "all" elements. Blanks inside the fields
  // are dropped, and "any" elements follow in brackets.
  EXPECT_EQ(FindPdfDlg.DefaultListFileName(), "BaSr_TiO");
  FindPdfDlg.EditAny = "Ca";
  FindPdfDlg.CheckClick();
  EXPECT_EQ(FindPdfDlg.DefaultListFileName(), "BaSr_TiO(Ca)");
  ScriptedPrompter p;
  PrompterScope scope(p);
  FileDialogResult chosen;
  // The chosen file does not have to exist, as the click just stores its name.
  chosen.files = {"/x/BaSr_TiO.lst"};
  p.files.push_back({true, chosen});
  FindPdfDlg.FileNameClick();
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].request.fileName, "BaSr_TiO(Ca)");
  EXPECT_EQ(p.calls[0].request.filter, "PDF List file (*.lst)|*.lst");
  EXPECT_EQ(FindPdfDlg.ListFileName, "/x/BaSr_TiO.lst");
  FindPdfDlg.ClearClick();
  EXPECT_TRUE(FindPdfDlg.ListFileName.empty());
}

TEST_F(CardTest, FindPdfCardsKeepsTheLast2000) {
  Catalogue(ManyCards(2500, "FeO"));
  // Stands in for the user. The condition is needed because 2500 cards are too many for an
  // unconditional search.
  FindPdfDlg.ShowModal = [] {
    FindPdfDlg.EditAll = "FeO";
    return FindPdfDlg.FindClick();
  };
  int shown = 0;
  SeaHooks.Show = [&] { ++shown; };
  ASSERT_TRUE(IsPdfReady());
  FindPdfCards();
  // Drop the hook here, because it holds a reference to the local counter.
  SeaHooks = SeaHooksType();
  EXPECT_EQ(FindPdfDlg.Found, 2500);
  EXPECT_EQ(SeaWindow.Count, 2000);
  // 2500 cards matched but 2000 are kept, and the caption gives both numbers.
  EXPECT_EQ(SeaWindow.Caption, "PDF List (2000 !X) Found:2500");
  EXPECT_EQ(SeaWindow.Grid.At(1, 1), "010-2500");
  // The grid is addressed by column, then row, with the heading in row 0. Newest first, row 1 is
  // 010-2500 and row 2000 is 2500 - 1999 = 501.
  EXPECT_EQ(SeaWindow.Grid.At(1, 2000), "010-0501");
  EXPECT_EQ(SeaWindow.Grid.At(0, 1), "  1");
  EXPECT_EQ(SeaWindow.Grid.At(6, 1), "FeO");
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(SeaWindow.Visible);
}

TEST_F(CardTest, FindElementsRestoresTheFolderOnlyWhenLeftInTheCatalogueFolder) {
  Catalogue({MakeCard(100001, "FeO")});
  const fs::path old = fs::current_path();
  // The paths are made canonical because current_path() reports resolved paths. With a symbolic
  // link in the test folder's path the comparisons below would fail.
  const fs::path here = fs::canonical(dir_) / "work", elsewhere = fs::canonical(dir_) / "elsewhere";
  fs::create_directories(here);
  fs::create_directories(elsewhere);
  // The folder ends in a slash here and the current path does not, so the command has to see the
  // two as equal.
  SuitePaths.PdfDir = fs::canonical(dir_).string() + "/";
  fs::path into;  // where the search leaves the process
  FindPdfDlg.ShowModal = [&] {
    fs::current_path(into);
    return false;
  };
  struct Case {
    // Left in the catalogue folder, the process goes back to where it was. Left in another folder,
    // it stays there, as if the user had chosen it.
    fs::path into, after;
  } cases[] = {{fs::canonical(dir_), here}, {elsewhere, elsewhere}};
  for (const Case& c : cases) {
    into = c.into;
    fs::current_path(here);
    FindElementsCommand();
    EXPECT_EQ(fs::current_path(), c.after);
    // The status line names the folder before the search and the one after it, before any return.
    EXPECT_EQ(status_.back(), "[" + here.string() + "] [" + c.into.string() + "]");
  }
  fs::current_path(old);
  FindPdfDlg.ShowModal = nullptr;
}

// ------------------------------------------------------------ catalogue and aliases

TEST_F(CardTest, AliasesAndCardInput) {
  // The catalogue holds the two cards that the alias file points to, so their aliases can be
  // opened.
  Catalogue({MakeCard(461045, "SiO2", 0, {CardLine(3.34, 100)}), MakeCard(50490, "SiO2")});
  Tarvello.Settings.ProgramDir = dir_.string();
  // Blank or tab may separate alias and number, words after the number are ignored and empty lines
  // skipped.
  File("Tarvello.ali", "Quartz 46-1045 more words\n\nzeta\t5-490\nquartzite 5-490\n");
  LoadAliases(8);
  // Aliases are stored in lower case with the number padded to 3 + 4 digits, and the lines are
  // sorted, so "zeta" moves behind "quartzite".
  EXPECT_EQ(AliasList.Lines, (std::vector<std::string>{"quartz\t046-1045", "quartzite\t005-0490", "zeta\t005-0490"}));
  EXPECT_EQ(AliasList.TabStop, 161);
  EXPECT_EQ(AliasOfLine(AliasList.Lines[0]), "quartz");
  EXPECT_EQ(AliasCardOfLine(AliasList.Lines[0]), "046-1045");
  ScriptedPrompter p;
  PrompterScope scope(p);
  // The answer is trimmed and compared without regard to case.
  p.inputs.push_back({true, " QUARTZ "});
  OpenPdfCardAsk();
  ASSERT_EQ(Tarvello.Slots.PntCount, 1);
  // Card slots count from 101, so the n-th card opened here is in slot 100 + n.
  EXPECT_EQ(Tarvello.Slots.PntSlots[101].CardText, "046-1045");
  EXPECT_EQ(p.calls[0].text, "Reference Number or Alias");
  // A number opens directly; an unknown alias is collected and opens nothing.
  OpenPdfCard("5-490");
  EXPECT_EQ(Tarvello.Slots.PntSlots[102].CardText, "005-0490");
  OpenPdfCard("foo");
  // A failed lookup takes no slot, so the count stays at the two cards opened before.
  EXPECT_EQ(Tarvello.Slots.PntCount, 2);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Alias foo not found"});
  ClearMessages();
  OpenPdfCard("12-3456");
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"test.cat: card 012-3456 not found"});
  ClearMessages();
  // An empty answer: the alias dialog, its selected lines opened in order.
  ShowAliasDialog = [] { return std::vector<std::string>{AliasList.Lines[2], AliasList.Lines[0]}; };
  p.inputs.push_back({true, ""});
  OpenPdfCardAsk();
  ShowAliasDialog = nullptr;
  EXPECT_EQ(Tarvello.Slots.PntCount, 4);
  EXPECT_EQ(Tarvello.Slots.PntSlots[103].CardText, "005-0490");
  EXPECT_EQ(Tarvello.Slots.PntSlots[104].CardText, "046-1045");
  // Of two equal aliases the one sorted last wins.
  File("Tarvello.ali", "quartz 46-1045\nQuartz 5-490\n");
  LoadAliases(8);
  // Sorted as whole lines, "quartz 005-0490" comes before "quartz 046-1045", so the larger card
  // wins although it stands first in the file. The result has seven digits and no dash.
  EXPECT_EQ(FindAliasCard("quartz"), "0461045");
}

// A list of 300,000 aliases (a catalogue's worth, or a file gone wild)
// loads in one sort, in the order the one-by-one insertion gave (whole
// lines sorted, so of equal aliases the largest card comes last and wins),
// where inserting each line into the sorted list took minutes.
TEST_F(CardTest, ALongAliasListLoadsSortedInOnePass) {
  Tarvello.Settings.ProgramDir = dir_.string();
  std::string text;
  text.reserve(6000000);
  for (int k = 0; k < 300000; ++k) {
    // 7919 has no factor in common with 300000, so the products hit each key exactly once. The
    // widening is needed: 299999 * 7919 is about 2.4 billion, beyond a 32-bit int.
    const int key = static_cast<int>((int64_t{k} * 7919) % 300000);  // every key once, scrambled
    char line[40];
    std::snprintf(line, sizeof line, "a%06d %d-%04d\n", key, key % 100, k % 10000);
    text += line;
  }
  text += "A000007 2-2\na000007 1-1\n";  // two more a000007 with smaller cards
  File("Tarvello.ali", text);
  const auto start = std::chrono::steady_clock::now();
  LoadAliases(8);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The 300000 generated lines and the two added ones: equal aliases are kept, not merged.
  ASSERT_EQ(AliasList.Lines.size(), 300002u);
  EXPECT_TRUE(std::is_sorted(AliasList.Lines.begin(), AliasList.Lines.end()));
  EXPECT_EQ(AliasList.Lines.front(), "a000000\t000-0000");
  // Find the k that produced key 7, because the last four digits of its card come from k.
  int64_t k7 = 0;
  while ((k7 * 7919) % 300000 != 7) ++k7;
  char seventh[40];
  std::snprintf(seventh, sizeof seventh, "a000007\t007-%04d", static_cast<int>(k7 % 10000));
  EXPECT_EQ(AliasList.Lines[7], "a000007\t001-0001");
  EXPECT_EQ(AliasList.Lines[8], "a000007\t002-0002");
  EXPECT_EQ(AliasList.Lines[9], seventh);
  EXPECT_EQ(FindAliasCard("A000007"), CardDigits(AliasCardOfLine(seventh)));
  // A wide limit, so that a slow machine passes while insertion line by line would still fail.
  EXPECT_LT(seconds, 30.0);
}

TEST_F(CardTest, CatalogueStates) {
  const std::string cat = Catalogue({MakeCard(461045, "SiO2"), MakeCard(50490, "SiO2")});
  EXPECT_TRUE(PdfCatalogue.MenuEnabled);
  // The panel shows the lowest and the highest number, whatever order the cards were given in.
  EXPECT_EQ(PdfCatalogue.PanelText, "test.cat (2: 005-0490 - 046-1045)");
  EXPECT_EQ(SuitePaths.PdfFileName, "test.cat");
  EXPECT_EQ(SuitePaths.PdfBase, (dir_ / "test").string());
  EXPECT_TRUE(IsPdfReady());
  // A ready catalogue clears the status line with an empty text.
  EXPECT_EQ(status_.back(), "");
  EXPECT_NE(PdfInfoText().find("Version: PDF1 Diffrac QQ03\r\nCards: 2\r\nFirst Card: 005-0490"), std::string::npos);
  // One of the three files missing: not open.
  ClosePdfCatalogue();
  fs::remove(dir_ / "test.nam");
  EXPECT_FALSE(IsPdfReady());
  EXPECT_EQ(status_.back(), "test.cat: not open");
  // The catalogue file itself is still there, so the menu stays usable although opening failed.
  EXPECT_TRUE(PdfCatalogue.MenuEnabled);
  // No catalogue file at all: not ready, the menu disabled.
  ClearMessages();
  fs::remove(cat);
  OpenPdfCatalogue(cat);
  EXPECT_FALSE(PdfCatalogue.MenuEnabled);
  EXPECT_FALSE(IsPdfReady());
  EXPECT_EQ(status_.back(), "test.cat: not ready");
  EXPECT_FALSE(PdfCatalogue.MenuEnabled);
  EXPECT_EQ(OpenCard("46-1045"), -1);
}

// ------------------------------------------------------------ list files

TEST_F(CardTest, SeaFiles) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < 2500; ++i) numbers.push_back(100001 + i);
  Catalogue(ManyCards(2500, "FeO"));
  std::string p = File("big.sea", SeaBytes(2500, numbers));
  // The result is 0 for a list that was read, 1 for one cut at the maximum and 2 for a file that
  // is no such list.
  EXPECT_EQ(ReadSeaFile(p), 1);
  EXPECT_EQ(SeaWindow.Count, 2000);
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{p + ": too many items, maximum is 2000"});
  // Reading a list takes in just the numbers. This call looks them up in the catalogue, fills the
  // rows and returns how many remain.
  EXPECT_EQ(TSeaDlg::DoplnSeaDlg(), 2000);
  EXPECT_EQ(SeaWindow.Caption, "PDF List (2000 !X)");
  ClearMessages();
  // A wrong tag, a negative count or a file shorter than the tag refuses the file. A count larger
  // than the data keeps the numbers that are whole, so two stray bytes at the end add no row.
  // Zero, negative numbers and 10000000, which has eight digits, are no card numbers: of the five
  // in notcards.sea one remains and four are reported.
  struct Case {
    std::string name, bytes;
    int result, rows;
    std::string message;
  } cases[] = {
      {"tag.sea", SeaBytes(1, {100001}, "SEAX"), 2, 0, " is not sea file"},
      {"neg.sea", SeaBytes(-5, {100001}), 2, 0, " is not sea file"},
      {"short.sea", SeaBytes(10, {100001, 100002, 100003}), 0, 3, ": file ends after 3 of 10 card numbers"},
      {"cut.sea", SeaBytes(2, {100001}) + "\x01\x02", 0, 1, ": file ends after 1 of 2 card numbers"},
      {"tiny.sea", "SEA", 2, 0, " is not sea file"},
      {"notcards.sea", SeaBytes(5, {-1, 100001, 0, 10000000, INT32_MIN}), 0, 1,
       ": 4 numbers are no card numbers, the first is -1"},
      {"ok.sea", SeaBytes(2, {100001, 1234567}), 0, 2, ""},
  };
  for (const Case& c : cases) {
    const std::string path = File(c.name, c.bytes);
    EXPECT_EQ(ReadSeaFile(path), c.result) << c.name;
    EXPECT_EQ(SeaWindow.Count, c.rows) << c.name;
    if (c.message.empty()) EXPECT_TRUE(PendingMessages().empty()) << c.name;
    else EXPECT_EQ(PendingMessages(), std::vector<std::string>{path + c.message}) << c.name;
    // Clear after each case, or its message would be counted in the next one.
    ClearMessages();
  }
  // 1234567 is not in the catalogue but is still listed, unformatted, because the lookup comes
  // later.
  EXPECT_EQ(SeaCardOf(2), "1234567");
  // The completion drops the card the catalogue does not hold; the numbers keep their gap.
  File("gap.lst", "010-0001 x\nno card here\n999-9999\n010-0003 y\n");
  EXPECT_FALSE(ReadLstFile((dir_ / "gap.lst").string()));
  // The line without a card number takes no row, while 999-9999 does until the lookup.
  EXPECT_EQ(SeaWindow.Count, 3);
  EXPECT_EQ(TSeaDlg::DoplnSeaDlg(), 2);
  EXPECT_EQ(SeaWindow.Grid.At(0, 1), "  1");
  // Row 2 still carries the number 3, its place in the file.
  EXPECT_EQ(SeaWindow.Grid.At(0, 2), "  3");
  EXPECT_EQ(SeaWindow.Caption, "PDF List (2)");
  ClearMessages();
  std::string many;
  for (int i = 1; i <= 2001; ++i) many += FormatText("010-%04d   FeO\n", i);
  const std::string lst = File("many.lst", many);
  // For this kind of list the result is true when entries had to be cut off.
  EXPECT_TRUE(ReadLstFile(lst));
  EXPECT_EQ(SeaWindow.Count, 2000);
  EXPECT_EQ(SeaCardOf(2000), "010-2000");
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{lst + ": too many items, maximum is 2000"});
}

TEST_F(CardTest, LssFiles) {
  const std::string header = "#\tPattern\tQuality\tLattice\tM1\tM2\tFormula\t\n";
  const std::string row = "  1\t010-0001\tQ\tC\t0.50\t0.70\tFeO\t\n";
  // The reader accepts the heading behind up to four other lines. With a fifth, below, it reports
  // that it found none.
  std::string p = File("five.lss", "a\nb\nc\nd\n" + header + row);
  EXPECT_EQ(ReadLssFile(p), 0);
  EXPECT_EQ(SeaWindow.Count, 1);
  EXPECT_EQ(SeaWindow.Caption, "five.lss (1)");
  EXPECT_EQ(status_.back(), "Open " + p);
  p = File("six.lss", "a\nb\nc\nd\ne\n" + header + row);
  EXPECT_EQ(ReadLssFile(p), 2);
  std::ifstream golden(std::string(MORVELAN_SOURCE_DIR) + "/suite/tarvello/tests/fixtures/lss_header_message.txt");
  std::vector<std::string> want;
  for (std::string l; std::getline(golden, l);) {
    const size_t at = l.find("<path>");
    // The expected text holds a six-character placeholder where the message names the file.
    if (at != std::string::npos) l.replace(at, 6, p);
    want.push_back(l);
  }
  EXPECT_EQ(PendingMessages(), want);
  ClearMessages();
  // Saved with "Shift 2th" checked, read back to the same rows.
  ResetSeaGrid();
  AddSeaCardRow("010-0001");
  AddSeaCardRow("010-0002");
  // Distinct text in each cell would reveal swapped columns. Column 1 is left alone because it has
  // to stay a card number.
  for (int r = 1; r <= 2; ++r)
    for (int c : {0, 2, 3, 4, 5, 6}) SeaWindow.Grid(c, r) = "c" + std::to_string(c) + std::to_string(r);
  // A copy, because the grid is emptied before the file is read back.
  const TGridCells before = SeaWindow.Grid;
  // The checked options add lines before the heading, so reading back also shows that these are
  // skipped.
  SeaWindow.ShiftChecked = true;
  SeaWindow.ProfileChecked = true;
  SeaWindow.WidthText = "0.10";
  p = (dir_ / "saved.lss").string();
  ASSERT_TRUE(SaveMatchFile(p));
  EXPECT_EQ(status_.back(), "Saved in " + p);
  std::ifstream saved(p);
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first, "Shiftd: 0.20");
  ResetSeaGrid();
  EXPECT_EQ(ReadLssFile(p), 0);
  EXPECT_EQ(SeaWindow.Count, 2);
  // Row 0 is compared as well, so the headings have to survive the round trip.
  for (int r = 0; r <= 2; ++r)
    for (int c = 0; c < SeaColumns; ++c) EXPECT_EQ(SeaWindow.Grid.At(c, r), before.At(c, r)) << c << "," << r;
}

// A saved match cut short or damaged: rows of fewer than seven cells are
// named; one whose card cell is whole stays, one whose card number may be
// cut ("046-10" would show card 046-0010) is left out.
TEST_F(CardTest, LssRowsCutShortAreNamedAndACutCardIsLeftOut) {
  const std::string header = "#\tPattern\tQuality\tLattice\tM1\tM2\tFormula\t\n";
  const std::string row1 = "  1\t010-0001\tQ\tC\t0.50\t0.70\tFeO\t\n";
  struct Case {
    std::string name, head, body;
    std::vector<std::string> cards;
    std::string message;
  } cases[] = {
      {"whole.lss", "", row1 + "  2\t046-1045\t*\tH\t0.30\t0.70\tSiO2\n", {"010-0001", "046-1045"}, ""},
      {"cutcard.lss", "", row1 + "  2\t046-10", {"010-0001"},
       ": line 3 holds fewer than the 7 cells of a row, left out: its card number is not whole"},
      {"cutrow.lss", "", row1 + "  2\t046-1045\t*\tH\t0.3", {"010-0001", "046-1045"},
       ": line 3 holds fewer than the 7 cells of a row"},
      {"noise.lss", "junk\n", row1 + "xx\n\n  3\t010-0003\tQ\n", {"010-0001", "010-0003"},
       ": 2 lines hold fewer than the 7 cells of a row, the first is line 4, 1 left out: their card numbers are not whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMessages();
    const std::string p = File(c.name, c.head + header + c.body);
    // Damaged rows do not make the reading fail: the result stays 0 and the message carries the
    // news.
    EXPECT_EQ(ReadLssFile(p), 0);
    std::vector<std::string> cards;
    for (int r = 1; r <= SeaWindow.Count; ++r) cards.push_back(SeaCardOf(r));
    EXPECT_EQ(cards, c.cards);
    if (c.message.empty()) EXPECT_TRUE(PendingMessages().empty());
    else EXPECT_EQ(PendingMessages(), std::vector<std::string>{p + c.message});
  }
}

TEST_F(CardTest, CommandLineListsReachTheirReaders) {
  const std::string cat = Catalogue({MakeCard(100001, "FeO"), MakeCard(100002, "Fe2O3")}, "cmd");
  // Forget the catalogue just built, so that the command line has to open it.
  PdfCatalogue.reset();
  TTarvelloForm::PzRadka({cat});
  EXPECT_TRUE(PdfCatalogue.File.Ready);
  TTarvelloForm::PzRadka({File("a.sea", SeaBytes(2, {100001, 100002}))});
  EXPECT_EQ(SeaWindow.Count, 2);
  // The .sea file holds numbers alone, so a formula here shows that the list was completed from
  // the catalogue.
  EXPECT_EQ(SeaWindow.Grid.At(6, 2), "Fe2O3");
  EXPECT_TRUE(SeaWindow.Visible);
  TTarvelloForm::PzRadka(
      {File("a.lss", "#\tPattern\tQuality\tLattice\tM1\tM2\tFormula\t\n  1\t010-0002\tQ\tC\t\t\tFe2O3\t\n")});
  // A second list replaces the first instead of adding to it.
  EXPECT_EQ(SeaWindow.Count, 1);
  EXPECT_EQ(SeaWindow.Caption, "a.lss (1)");
  // The switch makes the next argument a card number rather than a file name.
  TTarvelloForm::PzRadka({"-a", "10-0001"});
  EXPECT_EQ(Tarvello.Slots.PntSlots[101].CardText, "010-0001");
  EXPECT_TRUE(PendingMessages().empty());
}

// An XY diffractogram of 5 points at 10..10.08.
std::string XyText() { return "10 1\n10.02 2\n10.04 3\n10.06 2\n10.08 1\n"; }

TEST_F(CardTest, SevLists) {
  // The folder that "$MORVELAN" stands for in the list below.
  Tarvello.Values.RefDir = (dir_ / "Ref").string();
  fs::create_directories(dir_ / "Ref");
  File("a.xy", XyText());
  std::ofstream((dir_ / "Ref" / "r.xy").string()) << XyText();
  const std::string self = (dir_ / "self.sev").string();
  // Blank lines and those starting with ";" or "#" are skipped. The list also names itself, which
  // has to be refused, or reading would not end.
  File("self.sev", "a.xy\n\n; a.xy\n# a.xy\nself.sev\n$MORVELAN\\r.xy\n");
  EXPECT_EQ(ReadSevFile(self), 0);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 2);  // a.xy once and the Ref folder's r.xy
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{"SEV file " + self + " in " + self + " not loaded, possibility of infinit recursion"});
  // Each list that was entered has to be left again, including after a refused one.
  EXPECT_TRUE(SeaWindow.SevStack.empty());
  ClearMessages();
  // A raw file into the group of the diffractogram data0.
  File("data0.xy", XyText());
  // WriteRaw takes its data from the shared WorkXrd record, so that is emptied and filled first.
  // Its points count from 1.
  ClearXdat();
  WorkXrd.H.N = 5;
  WorkXrd.H.Step = 0.02;
  WorkXrd.H.First2Theta = 20;
  for (int i = 1; i <= 5; ++i) {
    WorkXrd.X[static_cast<size_t>(i)] = 20 + 0.02 * (i - 1);
    WorkXrd.Y[static_cast<size_t>(i)] = 10.0 * i;
  }
  ASSERT_TRUE(WriteRaw((dir_ / "data1.raw").string()));
  File("other.xy", XyText());
  File("inner.sev", "other.xy\n");
  // The raw file joins data0's group; from a list named inside a list, the
  // outer list's group command waits until its later items are open.
  struct Case {
    // In outer.sev data0 takes slot 1, other.xy from the inner list slot 2 and the raw file slot
    // 3, so the group command must find its target past the inner list.
    std::string list, text;
    int count, raw;
  } cases[] = {
      {"g.sev", "data0.xy\n-r data1.raw setgroup data0\n", 2, 2},
      {"outer.sev", "data0.xy\ninner.sev\n-r data1.raw setgroup data0\n", 3, 3},
  };
  for (const Case& c : cases) {
    // Empties the slots, so that the numbers in each case start from 1 again. The status hook goes
    // with it and is set anew.
    Tarvello.reset();
    Tarvello.Ops.PomZpravaM = [this](const std::string& t) { status_.push_back(t); };
    EXPECT_EQ(ReadSevFile(File(c.list, c.text)), 0) << c.list;
    ASSERT_EQ(Tarvello.Slots.XrdCount, c.count) << c.list << testing::PrintToString(PendingMessages());
    EXPECT_EQ(Tarvello.Slots.XrdSlots[c.raw].TypeCode, 3) << c.list;
    EXPECT_TRUE(XrdSharesGroup(1, c.raw)) << c.list;
    EXPECT_LT(Tarvello.Slots.XrdSlots[1].Group, 0) << c.list;
    // The pattern in between belongs to no group. In the first case there is none and the loop
    // does not run.
    for (int s = 2; s < c.raw; ++s) EXPECT_EQ(Tarvello.Slots.XrdSlots[s].Group, 0) << c.list;
    EXPECT_TRUE(SeaWindow.SevGroups.empty()) << c.list;
  }
}

TEST_F(CardTest, SevArgumentList) {
  std::string text = "-a 10-0001\n\"my file.xy\" setgroup x\n/d data\n";
  for (int i = 0; i < 200; ++i) text += "f" + std::to_string(i) + ".xy\n";
  const std::string p = File("many.sev", text);
  const std::vector<std::string> args = SevArguments(p);
  // The first three lines give six arguments, as "-a" comes twice. That leaves room for 143 of the
  // 200 files, and 57 are reported.
  ASSERT_EQ(args.size(), 149u);
  EXPECT_EQ(args[0], "-a");
  EXPECT_EQ(args[1], "-a");
  EXPECT_EQ(args[2], "10-0001");
  // Quotes hold a name with a blank together, and relative names are resolved against the folder
  // of the list.
  EXPECT_EQ(args[3], (dir_ / "my file.xy").string());
  EXPECT_EQ(args[4], "/d");
  EXPECT_EQ(args[5], (dir_ / "data").string());
  ASSERT_EQ(SeaWindow.SevGroups.size(), 1u);
  EXPECT_EQ(SeaWindow.SevGroups[0].Name, "x");
  // The group command keeps the same full path as the argument, so that the two can be matched
  // once the file is open.
  EXPECT_EQ(SeaWindow.SevGroups[0].Item, args[3]);
  // The 57 items that found no room are not opened, and the reader is told.
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{p + ": 57 entries not opened, a list of files opens at most 149"});
  ClearMessages();
  SeaWindow.SevGroups.clear();
  // Ten lists deep at most.
  for (int i = 0; i < MaxSevDepth; ++i) ASSERT_TRUE(PushSevFile("/l" + std::to_string(i)));
  EXPECT_FALSE(PushSevFile("/deeper"));
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Too many SEV files links, maximum is 10"});
}

// The options behind an item: each "setgroup" takes the next word as its
// name, whatever its case and the blanks around it; a damaged line of a
// million words is read in one pass (cutting the words off its front one by
// one copied the rest of the line each time and ran for hours).
TEST_F(CardTest, SevOptionsRecordEachSetgroupWithItsName) {
  std::string manyWords;
  manyWords.reserve(2100000);
  for (int k = 0; k < 1000000; ++k) manyWords += "x ";
  // The word after "setgroup" is taken as the name even if it is "setgroup" again, so "setgroup
  // setgroup x" yields one command and "x" is ignored. At the end of the options, with no word
  // left, nothing is recorded.
  struct Case {
    std::string options;
    std::vector<std::string> names;
  } cases[] = {
      {"setgroup data0", {"data0"}},
      {"  SetGroup\tdata0   other setgroup b ", {"data0", "b"}},
      {"setgroup", {}},
      {"setgroup setgroup x", {"setgroup"}},
      {"keep setgroup", {}},
      {manyWords + "setgroup last", {"last"}},
  };
  for (const Case& c : cases) {
    SeaWindow.SevGroups.clear();
    ParseSevOptions(c.options, "item.xy");
    std::vector<std::string> names;
    for (const SevGroupCommand& g : SeaWindow.SevGroups) {
      names.push_back(g.Name);
      EXPECT_EQ(g.Item, "item.xy");
    }
    EXPECT_EQ(names, c.names) << c.options.substr(0, 40);
  }
  // The same line in a list of files: its item opens, its group command is kept.
  SeaWindow.SevGroups.clear();
  const std::vector<std::string> args = SevArguments(File("long.sev", "a.xy " + manyWords + "setgroup last\nb.xy\n"));
  // The million words behind a.xy are options and add no argument, and the next line is read as
  // usual.
  EXPECT_EQ(args, (std::vector<std::string>{(dir_ / "a.xy").string(), (dir_ / "b.xy").string()}));
  ASSERT_EQ(SeaWindow.SevGroups.size(), 1u);
  EXPECT_EQ(SeaWindow.SevGroups[0].Name, "last");
}

// ------------------------------------------------------------ match run

class MatchTest : public CardTest {
protected:
  void SetUp() override {
    CardTest::SetUp();
    // Cards whose single line lies at 2theta 30, 31 and 32 with Cu K-alpha1.
    std::vector<cardbuilder::Card> cards;
    // The card that fits the peak at 30 is the second, so sorting has to move a row for the tests
    // to pass.
    const double twoTheta[] = {31, 30, 32};
    for (int i = 0; i < 3; ++i)
      cards.push_back(MakeCard(100001 + i, "FeO", 3, {CardLine(TwoThetaToD(1.54056, twoTheta[i]), 100)}));
    Catalogue(cards);
    std::vector<double> x, y;
    for (int i = 0; i <= 500; ++i) {
      x.push_back(25 + 0.02 * i);
      y.push_back(10 + 1000 * std::exp(-std::pow((x.back() - 30) / 0.1, 2)));
    }
    xrd_ = StoreXrd("obs", x, y);
    // The match run refuses a pattern without a constant step, as NoConstantStep shows.
    Tarvello.Slots.XrdSlots[xrd_].Step = 0.02;
    Tarvello.Slots.XrdSlots[xrd_].Alpha1 = 1.54056;
    Tarvello.Slots.XrdSlots[xrd_].Anode = "Cu";
    // Rows are added by number alone. The call after the loop fills in the rest from the
    // catalogue.
    for (int i = 1; i <= 3; ++i) AddSeaCardRow("010-000" + std::to_string(i));
    TSeaDlg::DoplnSeaDlg();
  }
  int xrd_ = -1;
};

TEST_F(MatchTest, RowsSortedByFirstMismatch) {
  TSeaDlg::ListMatch();
  EXPECT_EQ(SeaWindow.MatchCaption, "Match");
  EXPECT_FALSE(SeaWindow.MatchRunning);
  for (int r = 1; r <= 3; ++r) EXPECT_FALSE(SeaWindow.Grid.At(4, r).empty());
  // The cells are text, so this compares strings. That agrees with the order of the numbers while
  // they have equally many digits.
  EXPECT_LE(SeaWindow.Grid.At(4, 1), SeaWindow.Grid.At(4, 2));
  EXPECT_LE(SeaWindow.Grid.At(4, 2), SeaWindow.Grid.At(4, 3));
  EXPECT_EQ(SeaWindow.Grid.At(1, 1), "010-0002");  // its line sits on the peak
  const int shown = Tarvello.Slots.Kept.SearchShownCard;
  ASSERT_TRUE(PntSlotUsed(shown));
  EXPECT_EQ(Tarvello.Slots.PntSlots[shown].CardText, "010-0002");
  // The run opens cards to compare them, and just the best one may be left open.
  EXPECT_EQ(Tarvello.Slots.PntCount, 1);
  // The elapsed time "%4.3fs", which the message panel shows as " %4.3fs ".
  ASSERT_FALSE(status_.empty());
  const std::string& elapsed = status_.back();
  ASSERT_GE(elapsed.size(), 6u);
  EXPECT_EQ(elapsed.back(), 's');
  // In "0.012s" the point is the fifth character from the end, which fixes three decimals.
  EXPECT_EQ(elapsed[elapsed.size() - 5], '.');
  double seconds = -1;
  EXPECT_TRUE(StrToRealOk(elapsed.substr(0, elapsed.size() - 1), seconds)) << elapsed;
  EXPECT_GE(seconds, 0);
}

TEST_F(MatchTest, StopLeavesTheGridUnsorted) {
  int calls = 0;
  SetProcessMessagesHook([&] {
    // A second call during a run means stop, not a new run. Matching the count exactly makes this
    // happen once.
    if (++calls == 2) TSeaDlg::ListMatch();  // "STOP" pressed during the second row
  });
  TSeaDlg::ListMatch();
  SetProcessMessagesHook(nullptr);
  EXPECT_FALSE(SeaWindow.MatchRunning);
  EXPECT_EQ(SeaWindow.Grid.At(1, 1), "010-0001");
  EXPECT_FALSE(SeaWindow.Grid.At(4, 1).empty());
  // Row 1 was finished before the stop and has its mismatch. Row 3 was not reached, and the rows
  // keep their order because sorting belongs to a completed run.
  EXPECT_TRUE(SeaWindow.Grid.At(4, 3).empty());
}

TEST_F(MatchTest, NoConstantStep) {
  Tarvello.Slots.XrdSlots[xrd_].Step = 0;
  ScriptedPrompter p;
  PrompterScope scope(p);
  TSeaDlg::ListMatch();
  EXPECT_EQ(p.Messages(), std::vector<std::string>{"Diffractogram to be matched must have constant 2theta step"});
  // The refusal comes before the first row is computed.
  EXPECT_TRUE(SeaWindow.Grid.At(4, 1).empty());
  EXPECT_EQ(SeaWindow.MatchCaption, "Match");
}

TEST_F(MatchTest, AcceptKeepsTheShownCard) {
  SeaRowClick(1);
  EXPECT_EQ(Tarvello.Slots.PntCount, 1);
  SeaRowClick(2);
  EXPECT_EQ(Tarvello.Slots.PntCount, 1);  // the card shown before is closed
  // Accepting keeps card 010-0002 open, moves to the next row and shows that card, so two are
  // open.
  SeaAcceptClick();
  EXPECT_EQ(Tarvello.Slots.PntCount, 2);
  EXPECT_EQ(SeaWindow.Grid.Row, 3);
  EXPECT_EQ(Tarvello.Slots.PntSlots[Tarvello.Slots.Kept.SearchShownCard].CardText, "010-0003");
  SeaAcceptClick();
  EXPECT_EQ(SeaWindow.Grid.Row, 1);  // after the last row the first
  EXPECT_EQ(Tarvello.Slots.PntCount, 3);
  // Closing the window takes the card merely shown with it. The two accepted ones stay.
  TSeaDlg::FormClose();
  EXPECT_EQ(Tarvello.Slots.PntCount, 2);
  int bg = 0;
  Tarvello.Ops.BackgroundAndSubtract = [&] { ++bg; };
  SeaBgClick();
  EXPECT_EQ(bg, 1);
}

TEST_F(MatchTest, ShiftSnapsTheCardToTheMaximum) {
  SeaWindow.ShiftChecked = true;
  SeaWindow.ShiftText = "2";
  SeaRowClick(1);  // the line at 31 is more than 1 degree away: it stays
  // The shift is limited to 1 degree. In points that is 1.00 / 0.02 = 50, and below 0.20 / 0.02 =
  // 10.
  EXPECT_EQ(SeaWindow.ShiftText, "1.00");
  EXPECT_EQ(Tarvello.Values.SnapHalfWidth, 50);
  SeaWindow.ShiftText = "0.20";
  SeaRowClick(2);
  EXPECT_EQ(Tarvello.Values.SnapHalfWidth, 10);
  const int r = Tarvello.Slots.Kept.SearchShownCard;
  // The rounded line code puts the card at about 29.994, and the highest point is at 30.00. The
  // tolerance is a little over half a step.
  EXPECT_NEAR(Tarvello.Slots.Series[r].X(0), 30.0, 0.011);
}

// ------------------------------------------------------------ structure hand-over

TEST_F(CardTest, StructureHandOverLeavesTheCurrentFolderAlone) {
  SuitePaths.PdfBase = (dir_ / "base").string();
  fs::create_directories(dir_ / "base");
  File("base/120000.cvl", "index\n2 ICSD: 123456 quartz\n4 end\n");
  File("base/120000.cvz", "title\nSi O\ncell 4.9 5.4\nend\n");
  const fs::path here = dir_ / "cwd";
  fs::create_directories(here);
  // Same name as the file to be handed over. It must survive, although the command runs in this
  // folder.
  std::ofstream((here / "0123456.vze").string()) << "the user's own file";
  // Writes the argument count, the first argument and that file's content beside the script.
  const std::string script = File("selvane.sh", "#!/bin/sh\n{ echo $#; echo \"$1\"; cat \"$1\"; } > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n");
  chmod(script.c_str(), 0755);
  const fs::path old = fs::current_path();
  fs::current_path(here);
  VirtualClock clock;
  ClockScope clockScope(clock);
  std::string file;
  ASSERT_TRUE(OpenCardStructure("012-3456", &file, script));
  fs::current_path(old);
  const std::string folder = HandoverFolder();
  EXPECT_EQ(fs::path(file).parent_path(), fs::path(folder));
  struct stat st{};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // Owner access only. The mask removes the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ifstream user((here / "0123456.vze").string());
  std::string userText;
  std::getline(user, userText);
  EXPECT_EQ(userText, "the user's own file");
  // The stand-in program gets exactly one argument, the file in the private folder.
  const std::string out = script + ".out";
  // written whole, then renamed: there once it is complete, however loaded the machine
  for (int i = 0; i < 2400 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // The program runs on its own, so the loop above waits up to 2400 * 25 ms, one minute. If no
  // output came, the lines read stay empty and the checks fail.
  std::ifstream got(out);
  std::string count, arg, line2;
  std::getline(got, count);
  std::getline(got, arg);
  std::getline(got, line2);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, file);
  // getline removes the line feed and leaves the carriage return: the file is written with CRLF
  // although its source has plain line feeds.
  EXPECT_EQ(line2, "Si O\r");
  EXPECT_TRUE(fs::exists(file));
  RemoveHandoverFolder();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder));
  // A card without a structure: the message, nothing written.
  ScriptedPrompter p;
  PrompterScope scope(p);
  // 012-9999 also belongs to the 120000 files, so it fails for want of an index entry, not of a
  // file. The path result may be left out by passing null.
  EXPECT_FALSE(OpenCardStructure("012-9999", nullptr, script));
  EXPECT_EQ(p.Messages(), std::vector<std::string>{"Error saving 012-9999"});
  RemoveHandoverFolder();
}

}  // namespace
