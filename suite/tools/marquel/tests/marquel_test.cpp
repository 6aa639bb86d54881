// Marquel over catalogues written by the foundation's catalogue writer: the
// line list, finding cards, the settings at start, the version names, the
// start switches, the search results and the structure hand-over; and the
// main window headless.
#include <gtest/gtest.h>

#include <set>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "suite/common/card_builder.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/tests/card_catalogue_builder.h"
#include "suite/tarvello/cardhandover.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tools/cardbuilder/sav_pdf_dlg.h"
#include "suite/tools/marquel/marquel.h"
#include "suite/tools/marquel/marquel_forms.h"
#include "suite/ui/qt_text.h"
#include "suite/ui/tests/qt_leak_suppressions.h"
#include "suite/ui/tests/ui_test_app.h"

namespace {

using namespace morvelan;
using namespace marquel;
namespace fs = std::filesystem;

// Checks the program logic and the main window against real catalogue files written to a folder of
// each test's own. The logic works on globals (Marquel, LoadLimits, FindPdfDlg, the message list),
// on the MORVELAN variable and on the current folder, so the fixture sets these up before each
// test and puts them back after it. Most tests open a small catalogue, call the logic functions
// and read the outcome from Marquel. The window tests do the same through TForm1 and must destroy
// the forms before the fixture resets the state.
class MarquelTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The test name and the process id keep tests that run at the same time in separate folders.
    dir_ = fs::path(::testing::TempDir()) /
           ("marquel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "root" / "Ini");
    cwd_ = fs::current_path();
    // The old value is copied before setenv, which may make the pointer from getenv invalid.
    // hadRoot_ tells a variable that was not set from one set to an empty text, so TearDown can
    // restore either.
    const char* old = std::getenv("MORVELAN");
    oldRoot_ = old ? old : "";
    hadRoot_ = old != nullptr;
    setenv("MORVELAN", (dir_ / "root").c_str(), 1);
    ResetSuiteRoot();
    LoadLimits.reset();
    Marquel.reset();
    tarvello::FindPdfDlg.reset();
    ClearMessages();
  }
  void TearDown() override {
    // Opening a catalogue can make its folder the current one (see SettingsAtStart), so the old
    // folder is restored for the next test.
    fs::current_path(cwd_);
    Marquel.reset();
    tarvello::FindPdfDlg.reset();
    // A test's own dialog function must not stay behind for the next test.
    tarvello::FindPdfDlg.ShowModal = nullptr;
    LoadLimits.reset();
    if (hadRoot_) setenv("MORVELAN", oldRoot_.c_str(), 1);
    else unsetenv("MORVELAN");
    ResetSuiteRoot();
    ClearMessages();
  }
  // Builds three cards at positions 1 to 3, with numbers that leave gaps (100001, 100005, 100009)
  // so that a search can miss. Only the middle one is Fe2O3, which lets a test tell by the formula
  // which card is shown. The line value 2048 stands for d = 4096 / 2048 = 2 A. The path returned
  // ends in ".cat".
  std::string Catalogue(int version, const std::string& name = "cards") {
    std::vector<cardbuilder::Card> cards;
    for (int32_t number : {100001, 100005, 100009}) {
      cardbuilder::Card c;
      c.number = number;
      c.formula = number == 100005 ? "Fe2O3" : "SiO2";
      c.lines = {{2048, 250, "110"}};
      c.name = "card " + std::to_string(number);
      cards.push_back(c);
    }
    return cardbuilder::Build((dir_ / name).string(), version, cards);
  }
  fs::path dir_, cwd_;
  std::string oldRoot_;
  bool hadRoot_ = false;
};

TEST_F(MarquelTest, LineListInDOrTwoTheta) {
  tpatt& card = *Marquel.Card;
  // A cubic cell whose 111 lies at d = 1.54051 A.
  card.Cell = {1.54051 * std::sqrt(3.0), 1.54051 * std::sqrt(3.0), 1.54051 * std::sqrt(3.0), 90, 90, 90};
  card.N = 2;
  card.Pos[1] = 1.54051;
  card.Int[1] = 95;
  card.Label[1] = "111";
  card.Pos[2] = 2.0;
  card.Int[2] = 95.1;
  card.Label[2] = "200";
  AnodeChange(0);
  EXPECT_EQ(Marquel.Memo4[0], " 1.54051     95.0      1 1 1");
  EXPECT_EQ(Marquel.Label4, "    d[A]        I        hkl");
  // Index 0 of the list is d itself, so the anodes start at 1 and index 4 is the fourth anode, Cu.
  AnodeChange(4);  // Cu
  EXPECT_EQ(Marquel.LabelAnoda, "lambda = 1.54051");
  EXPECT_EQ(Marquel.AxisTitle, "2T(Cu)");
  // The wavelength equals the line's d, so sin(theta) = 1.54051 / (2 * 1.54051) = 0.5, theta is 30
  // and 2theta is 60 degrees.
  EXPECT_EQ(Marquel.Memo4[0].substr(0, 8), "   60.00");
  EXPECT_EQ(Marquel.Memo4[0].substr(8), "     95.0      1 1 1");  // 95: no mark
  // The position takes 8 characters and the intensity 9, so the mark field starts at 17. It is
  // three characters wide but four bytes long, since the mark is two bytes in UTF-8. The limit is
  // strict: 95.0 gets blanks and 95.1 the mark.
  EXPECT_EQ(Marquel.Memo4[1].substr(17, 4), " " + StrongLineMark + " ");  // 95.1: the mark
  EXPECT_EQ(Marquel.Bars.size(), 2u);
  EXPECT_DOUBLE_EQ(Marquel.Bars[0].second, 95);
  EXPECT_EQ(AnodeItems(), (std::vector<std::string>{"d[A]", "CrKa1", "FeKa1", "CoKa1", "CuKa1", "MoKa1", "AgKa1"}));
}

TEST(CardIndices, EveryReadingOfARunTogetherLabel) {
  using R = std::vector<std::array<int, 3>>;
  // A label is cut into three whole numbers in every way that leaves no number with a leading
  // zero: "1010" gives 1 0 10 and 10 1 0, but not 1 01 0. A minus sign can only start a number, so
  // "3-1-8" has one reading. Too few digits, letters or blanks give none. The order counts too:
  // readings with the shorter first index come first.
  const std::vector<std::pair<std::string, R>> cases = {
      {"111", {{1, 1, 1}}},
      {"1010", {{1, 0, 10}, {10, 1, 0}}},
      {"0012", {{0, 0, 12}}},
      {"20-10", {{2, 0, -10}, {20, -1, 0}}},
      {"3-1-8", {{3, -1, -8}}},
      {"-1-1-12", {{-1, -1, -12}}},
      {"1210", {{1, 2, 10}, {1, 21, 0}, {12, 1, 0}}},
      {"11", {}},
      {"!", {}},
      {"a", {}},
      {"1 1 1", {}},
      {"", {}},
  };
  for (const auto& [label, readings] : cases) EXPECT_EQ(IndexReadings(label), readings) << label;
}

// The indices field: the line's last 8 characters.
std::string Tail(const std::string& line) { return line.substr(line.size() - 8); }

// The cards as the engine's patterns give them to a catalogue (d kept as
// 4096 / d in whole numbers, indices run together): each line shows the d
// of its indices from the card's cell, the indices apart; the Cu 2theta
// follows that d. Without a cell, or when no reading fits the cell, the
// kept d shows the decimals it holds.
TEST_F(MarquelTest, LinesShowTheirIndicesAndTheDOfTheCell) {
  struct Row {
    std::string label, indices;
    double d;  // from the cell, computed here
  };
  const double si = 5.4307;
  // For a cubic cell d = a / sqrt(h^2 + k^2 + l^2), so 111 gives 5.4307 / 1.73205 = 3.13542.
  auto cubic = [si](int h, int k, int l) { return si / std::sqrt(h * h + k * k + l * l); };
  const double a = 4.99, c = 17.0615;
  // For a hexagonal cell 1/d^2 = 4/3 (h^2 + hk + k^2) / a^2 + l^2 / c^2. For 1 0 10 that is
  // 0.05355 + 0.34353 = 0.39708, so d = 1.58695.
  auto hexagonal = [a, c](int h, int k, int l) {
    return 1 / std::sqrt(4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c));
  };
  const std::vector<Row> silicon = {{"111", "1 1 1", cubic(1, 1, 1)}, {"220", "2 2 0", cubic(2, 2, 0)},
                                    {"311", "3 1 1", cubic(3, 1, 1)}};
  // "1010" and "20-10" each have two readings, so only the cell can settle them. For "1010" the
  // other reading, 10 1 0, would lie near 0.41 A, far from the kept 1.587.
  const std::vector<Row> calcite = {{"104", "1 0 4", hexagonal(1, 0, 4)},      {"1010", "1 0 10", hexagonal(1, 0, 10)},
                                    {"0012", "0 0 12", hexagonal(0, 0, 12)},   {"20-10", "2 0 -10", hexagonal(2, 0, -10)},
                                    {"3-1-8", "3 -1 -8", hexagonal(3, -1, -8)}, {"2-13", "2 -1 3", hexagonal(2, -1, 3)}};
  // Writes d the way a catalogue keeps it, as 4096 / d rounded: 3.13542 gives 1306.36, kept as
  // 1306, which reads back as 3.13629. The tests can therefore tell a d taken from the cell from
  // the kept one.
  auto card = [](int32_t number, const std::vector<Row>& rows, std::array<double, 6> cell) {
    cardbuilder::Card k;
    k.number = number;
    k.formula = "X";
    for (const Row& r : rows)
      k.lines.push_back({static_cast<int16_t>(std::lround(4096 / r.d)), 250, r.label});
    std::copy(cell.begin(), cell.end(), k.cell);
    return k;
  };
  // The four cards stand for the cases: silicon and calcite each with its own cell, calcite with
  // no cell (all zeros), and silicon with a cell that does not fit its lines.
  const std::string cat = cardbuilder::Build(
      (dir_ / "engine").string(), 3,
      {card(100001, silicon, {si, si, si, 90, 90, 90}), card(100002, calcite, {a, a, c, 90, 90, 120}),
       card(100003, calcite, {0, 0, 0, 0, 0, 0}), card(100004, silicon, {4, 4, 4, 90, 90, 90})});
  InitProgram({});
  OpenPdf(cat);
  for (const auto& [position, rows] : {std::pair{1, silicon}, std::pair{2, calcite}}) {
    ASSERT_TRUE(ShowCard(position));
    ASSERT_EQ(Marquel.Memo4.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(Marquel.Memo4[i].substr(0, 8), FormatText("%8.5f", rows[i].d)) << rows[i].label;
      EXPECT_EQ(Tail(Marquel.Memo4[i]), FormatText("%8s", rows[i].indices)) << rows[i].label;
      // The text is rounded to five decimals, but the bar must stand at the unrounded d, hence the
      // tighter limit.
      EXPECT_NEAR(Marquel.Bars[i].first, rows[i].d, 1e-7);
    }
  }
  EXPECT_EQ(Marquel.Memo4[1].substr(0, 8), " 1.58695") << "calcite 1 0 10, as the engine's card has it";
  AnodeChange(4);  // Cu: 2theta of the cell's d
  EXPECT_EQ(Marquel.Memo4[0].substr(0, 8),
            FormatText("%8.2f", 2 * std::asin(1.54051 / (2 * calcite[0].d)) * 180 / std::acos(-1.0)));
  AnodeChange(0);
  // No cell: the kept d (4096 / q) to the decimals its step d^2 / 4096
  // holds; a label of one reading apart, one of two as written.
  ASSERT_TRUE(ShowCard(3));
  // Reads d back as the catalogue holds it: 3.0357 is kept as 1349, which gives 3.0363 and is
  // shown as 3.036.
  auto kept = [](double d) { return 4096.0 / std::lround(4096 / d); };
  // The blanks after the shorter number fill the field to 8 characters, which keeps the decimal
  // points of all lines in one column.
  EXPECT_EQ(Marquel.Memo4[0].substr(0, 8), FormatText("%6.3f  ", kept(calcite[0].d))) << "d 3.0: step 0.002";
  EXPECT_EQ(Marquel.Memo4[1].substr(0, 8), FormatText("%7.4f ", kept(calcite[1].d))) << "d 1.59: step 0.0006";
  EXPECT_EQ(Tail(Marquel.Memo4[0]), "   1 0 4");
  EXPECT_EQ(Tail(Marquel.Memo4[1]), "    1010");
  // A cell that is not the card's: no reading fits, the kept d stays.
  ASSERT_TRUE(ShowCard(4));
  // With a = 4 the 111 line would lie at 2.309 A, not near the kept 3.136. The label still has
  // only one reading, so its indices are shown apart all the same.
  EXPECT_EQ(Marquel.Memo4[0].substr(0, 8), FormatText("%6.3f  ", kept(silicon[0].d)));
  EXPECT_EQ(Tail(Marquel.Memo4[0]), "   1 1 1");
}

TEST_F(MarquelTest, VersionsAndFindingCards) {
  InitProgram({});
  for (int version = 1; version <= 3; ++version) {
    const std::string cat = Catalogue(version, "v" + std::to_string(version));
    // OpenPdf moves to the last card, and the card is shown only when the position changes.
    // Without this reset the second and third catalogues, also of three cards, would find the
    // position already at 3.
    Marquel.SpinValue = 0;
    OpenPdf(cat);
    ASSERT_EQ(Marquel.Memo2.size(), 5u) << version;
    EXPECT_EQ(Marquel.Memo2[0], PdfVersionNames[static_cast<size_t>(version - 1)]);
    EXPECT_EQ(Marquel.Memo2[1].substr(0, 7), "v" + std::to_string(version) + ".cat ");
    EXPECT_EQ(Marquel.Memo2[4], "3");
    EXPECT_EQ(Marquel.SpinMax, 3);
    EXPECT_EQ(Marquel.Caption, "MARQUEL V260208 - " + cat);
    ASSERT_FALSE(Marquel.Memo1.empty()) << "the last card is shown";
    // The number is shown as its ten-thousands in three digits and the rest in four: 100009
    // becomes 010-0009.
    EXPECT_EQ(Marquel.Memo1[0], "Index:3 Patt:010-0009 Data:1/1");
  }
  EXPECT_EQ(std::string(PdfVersionNames[0]), "PDF1 Diffrac AT");
  EXPECT_EQ(std::string(PdfVersionNames[2]), "PDF1 Diffrac QQ03");
  EXPECT_FALSE(Marquel.OpenStructEnabled);
  // The spin edit already at the card count: no card until the position changes.
  Marquel.Memo1.clear();
  OpenPdf(Catalogue(3, "same"));
  EXPECT_TRUE(Marquel.Memo1.empty());
  SpinChange(1);
  ASSERT_FALSE(Marquel.Memo1.empty());
  EXPECT_EQ(Marquel.Memo1[0], "Index:1 Patt:010-0001 Data:1/1");
  // An absent number shows the nearest card; a text that is no number is reported.
  ScriptedPrompter p;
  PrompterScope scope(p);
  // 10-0006 is 100006, which no card has. It lies 1 above the card at position 2 and 3 below the
  // one at position 3, so position 2 is expected. The leading zero of the set number may be left
  // out.
  p.inputs.push_back({true, "10-0006"});
  FindCardByNumber();
  EXPECT_EQ(Marquel.SpinValue, 2);
  EXPECT_EQ(Marquel.Memo1[1], "Fe2O3");
  p.inputs.push_back({true, "abc"});
  FindCardByNumber();
  EXPECT_EQ(PendingMessages(), std::vector<std::string>{"Error: abc illegal reference number"});
  EXPECT_EQ(p.calls[0].text, "Pattern Number");
}

TEST_F(MarquelTest, SettingsAtStart) {
  // No settings file exists yet, so these are the built-in values. The second InitProgram below
  // reads the files written in between.
  InitProgram({});
  EXPECT_EQ(Marquel.ProgramCaption, "MARQUEL V260208");
  EXPECT_EQ(Marquel.CatalogueFile, "");
  EXPECT_EQ(Marquel.PdfFolder, (dir_ / "root" / "PDF").string());
  EXPECT_DOUBLE_EQ(LoadLimits.TempMin, 290);
  EXPECT_DOUBLE_EQ(LoadLimits.TempMax, 300);
  EXPECT_DOUBLE_EQ(LoadLimits.PresMin, 0);
  EXPECT_DOUBLE_EQ(LoadLimits.PresMax, 0);
  std::ofstream((dir_ / "root" / "Ini" / "Tarvello.ini").string()) << "[PDF]\nPDF_cat=/data/pdf/main.cat\n";
  std::ofstream((dir_ / "root" / "Ini" / "Ostrevan.ini").string())
      << "[Load_Limits]\nLoad_Temperature_Min=10\nLoad_Temperature_Max=20.5\nLoad_Pressure_Max=3\n";
  const std::string cat = Catalogue(3);
  // Two arguments end in ".cat", but the first belongs to "-createpdf" and names a file that does
  // not exist. Only the second may be opened, and it also takes precedence over the catalogue
  // named in Tarvello.ini.
  InitProgram({"-createpdf", (dir_ / "other.cat").string(), cat});
  EXPECT_DOUBLE_EQ(LoadLimits.TempMin, 10);
  EXPECT_DOUBLE_EQ(LoadLimits.TempMax, 20.5);
  EXPECT_DOUBLE_EQ(LoadLimits.PresMax, 3);
  // The catalogue argument was opened (not the switch's value) and is now the default.
  EXPECT_TRUE(Marquel.Catalogue.Ready);
  EXPECT_EQ(Marquel.CatalogueFile, "cards.cat");
  // The structure folder is the catalogue's path without its extension, and opening makes the
  // catalogue's own folder the current one.
  EXPECT_EQ(Marquel.StructureFolder, (dir_ / "cards").string());
  EXPECT_EQ(fs::current_path(), dir_);
}

TEST_F(MarquelTest, SwitchesAndCatalogueLog) {
  std::vector<std::string> calls;
  SwitchHooks hooks;
  // Each hook that acts adds a line to one list, so the test checks the order of the calls as well
  // as the calls themselves.
  hooks.ListPndDir = [&](const std::string& f) { calls.push_back("dir " + f); };
  hooks.BuilderProved = [&] { calls.push_back("proved"); };
  hooks.BuilderVisible = [] { return false; };
  hooks.SelectionPDFAT = [&](const std::string& t) { calls.push_back("build " + t); };
  hooks.CloseAll = [&] { calls.push_back("close"); };
  // An odd number of lines shows how the halves are cut: the first 5 / 2 = 2 are left out and c, d
  // and e are logged.
  std::vector<std::string> messages = {"a", "b", "c", "d", "e"};
  hooks.MessageLines = [&] { return messages; };
  hooks.ClearMessageLines = [&] {
    messages.clear();
    calls.push_back("cleared");
  };
  ProcessSwitches({"x.cat", "-createpdf"}, hooks);
  EXPECT_TRUE(calls.empty()) << "a switch without a value does nothing";
  const std::string target = (dir_ / "new.cat").string();
  // The log must exist beforehand, since it is only added to and never created. Its old line shows
  // that the new ones are appended.
  std::ofstream((dir_ / "cat.log").string()) << "old\n";
  ProcessSwitches({"-opendir", "/cards", "-createpdf", target}, hooks);
  // The order matters: the folder is listed before the builder runs, the target is built before
  // everything closes, and the messages are cleared last.
  EXPECT_EQ(calls, (std::vector<std::string>{"dir /cards", "proved", "proved", "build " + target, "close", "cleared"}));
  std::ifstream log((dir_ / "cat.log").string());
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old\nc\nd\ne\n");
  // Without the log file nothing is written.
  fs::remove(dir_ / "cat.log");
  EXPECT_FALSE(AppendCatLog({"x", "y"}, target));
  EXPECT_FALSE(fs::exists(dir_ / "cat.log"));
}

TEST_F(MarquelTest, SearchResultsAndClicks) {
  OpenPdf(Catalogue(3));
  // Plays the search dialog: it leaves its result lines and their number in FindPdfDlg, as
  // FindElements reads them, and returns true for a dialog that was accepted.
  tarvello::FindPdfDlg.ShowModal = [] {
    tarvello::FindPdfDlg.Memo1 = {"010-0005   Fe2O3", "010-0001   SiO2"};
    tarvello::FindPdfDlg.Found = 2;
    return true;
  };
  FindElements();
  EXPECT_EQ(Marquel.ListBox1, (std::vector<std::string>{"010-0005   Fe2O3", "010-0001   SiO2"}));
  EXPECT_TRUE(Marquel.Memo4.empty());
  ListBoxClick(Marquel.ListBox1[1]);
  EXPECT_EQ(Marquel.Memo1[0], "Index:1 Patt:010-0001 Data:1/1");
  // The card is found by the number that begins the line, and blanks before it do not matter.
  ListBoxClick("  010-0005   Fe2O3");
  EXPECT_EQ(Marquel.SpinValue, 2);
  // A click, unlike FindCardByNumber, does not fall back on the nearest card: 100007 is in no
  // card, so the position stays at 2.
  ListBoxClick("010-0007 x");  // absent: nothing shown
  EXPECT_EQ(Marquel.SpinValue, 2);
}

TEST_F(MarquelTest, StructureGoesToThePrivateFolder) {
  OpenPdf(Catalogue(3));
  // The folder has the catalogue's name without the extension, and its index lists 100009, the
  // card at the last position. The catalogue is opened again below so that the new files are
  // found.
  fs::create_directories(dir_ / "cards");
  std::ofstream((dir_ / "cards" / "100000.cvl").string()) << "index\n2 ICSD: 100009 x\n3 end\n";
  std::ofstream((dir_ / "cards" / "100000.cvz").string()) << "title\nSi O\nend\n";
  OpenPdf((dir_ / "cards.cat").string());
  EXPECT_TRUE(Marquel.OpenStructEnabled);
  fs::create_directories(dir_ / "cwd");
  // A file with the name of the handed-over one lies in the current folder. It must still read
  // "mine" at the end, which shows that the hand-over wrote elsewhere.
  std::ofstream((dir_ / "cwd" / "0100009.vze").string()) << "mine";
  const std::string script = (dir_ / "selvane.sh").string();
  // Plays the structure program: it writes the number of its arguments and the first one. The
  // expected "1" shows that the path arrives as a single argument.
  std::ofstream(script) << "#!/bin/sh\necho $# \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n";
  chmod(script.c_str(), 0755);
  // Set only now, because opening the catalogue changes the current folder.
  fs::current_path(dir_ / "cwd");
  // The suite's clock is a virtual one here, but the script is a process of its own, so the loop
  // below waits in real time, for at most 2400 * 25 ms = 60 s.
  VirtualClock clock;
  ClockScope scope(clock);
  OpenStructure(script);
  const std::string folder = tarvello::HandoverFolder();
  const std::string file = folder + "/0100009.vze";
  EXPECT_TRUE(fs::exists(file));
  // written whole, then renamed: there once it is complete, however loaded the machine
  for (int i = 0; i < 2400 && !fs::exists(script + ".out"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream out(script + ".out");
  std::string line;
  std::getline(out, line);
  EXPECT_EQ(line, "1 " + file);
  std::ifstream mine((dir_ / "cwd" / "0100009.vze").string());
  std::getline(mine, line);
  EXPECT_EQ(line, "mine");
  CloseProgram();
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(MarquelTest, MainWindowHeadless) {
  // Qt needs its application object before the first widget is made.
  ui_test::App();
  const std::string cat = Catalogue(2);
  TForm1* f = CreateMarquelForms({cat});
  EXPECT_EQ(ui::S(f->windowTitle()), "MARQUEL V260208 - " + cat);
  EXPECT_EQ(f->Memo2->Lines.Get(0), "PDF1 Diffrac Plus");
  EXPECT_EQ(f->SpinEdit2->Value(), 3);
  EXPECT_EQ(f->Memo1->Lines.Get(1), "SiO2");
  // Setting the value is enough: the text change reaches SpinChange and Refresh through the form's
  // own connection, as typing would.
  f->SpinEdit2->SetValue(2);
  EXPECT_EQ(f->Memo1->Lines.Get(1), "Fe2O3");
  f->ComboBoxAnoda->setCurrentIndex(4);
  EXPECT_EQ(ui::S(f->LabelAnoda->text()), "lambda = 1.54051");
  // One bar, as each card of the test catalogue has one line.
  EXPECT_EQ(f->Chart1->Series(0)->Count(), 1);
  EXPECT_FALSE(f->btnOpenStruct->isEnabled());
  DestroyMarquelForms();
}

// Without a catalogue, or with one that holds no card, there is no card to
// choose: the index edit is empty and greyed, not a 0 marked as out of
// range, and the summary says how to open one.
TEST_F(MarquelTest, WithoutCardsTheWindowSaysWhatToOpen) {
  ui_test::App();
  TForm1* f = CreateMarquelForms({});
  auto idle = [f](const char* when) {
    EXPECT_FALSE(f->SpinEdit2->isEnabled()) << when;
    EXPECT_EQ(f->SpinEdit2->Text(), "") << when;
    EXPECT_FALSE(f->SpinEdit2->Warning()) << when;
  };
  idle("at start");
  EXPECT_EQ(ui::S(f->Memo2->placeholderText()), "No card catalogue is open: File > Open chooses one (*.cat).");
  EXPECT_EQ(f->Memo2->Lines.Count(), 0);
  const std::string none = cardbuilder::Build((dir_ / "none").string(), 3, {});
  // Opened past the menu handler, so the test has to call Refresh itself to bring the new state
  // into the window.
  OpenPdf(none);
  f->Refresh();
  idle("no card");
  // A catalogue is open now, though without cards: the index edit stays empty and greyed, but the
  // note on opening one is gone.
  EXPECT_EQ(ui::S(f->Memo2->placeholderText()), "");
  OpenPdf(Catalogue(3));
  f->Refresh();
  EXPECT_TRUE(f->SpinEdit2->isEnabled());
  EXPECT_EQ(f->SpinEdit2->Value(), 3);
  EXPECT_FALSE(f->SpinEdit2->Warning());
  DestroyMarquelForms();
}

TEST_F(MarquelTest, CreatePdfBuildsAndCloses) {
  ui_test::App();
  fs::create_directories(dir_ / "pnd");
  auto card = std::make_unique<tpatt>();
  InitPatt(*card);
  card->CardText = "01-234-5678";
  card->Formula = "SiO2";
  // Lies within the limits 290 to 300 that hold when no settings file is read.
  card->Temperature = 295;
  card->N = 1;
  card->Pos[1] = 3.34;
  card->Int[1] = 100;
  card->Label[1] = "101";
  ASSERT_TRUE(WritePnd((dir_ / "pnd" / "quartz.pnd").string(), *card));
  TForm1* f = CreateMarquelForms({});
  // The window has to be visible first; otherwise the check below that it was closed would hold
  // without any closing.
  f->show();
  const std::string target = (dir_ / "built.cat").string();
  // Calls the switches directly with the window's real hooks instead of waiting for the first
  // paint. The form itself was created without arguments.
  ProcessSwitches({"-opendir", (dir_ / "pnd").string(), "-createpdf", target}, BuilderSwitchHooks(f));
  EXPECT_FALSE(f->isVisible()) << "the program ends";
  ASSERT_TRUE(fs::exists(target));
  // Reads the result back as a catalogue, since a file that merely exists could still be empty or
  // cut short.
  tPDFfile built;
  AssignPdf(target, built);
  EXPECT_TRUE(built.Ready);
  EXPECT_EQ(built.Count, 1);
  ClosePdf(built);
  DestroyMarquelForms();
}

// A catalogue the builder cannot write (its folder is gone, or a folder
// has its name) is named in a box, and none of its three files, whole or
// half, is left.
TEST_F(MarquelTest, CreatePdfThatCannotWriteNamesItAndLeavesNothing) {
  ui_test::App();
  fs::create_directories(dir_ / "pnd");
  auto card = std::make_unique<tpatt>();
  InitPatt(*card);
  card->CardText = "01-234-5678";
  card->Formula = "SiO2";
  card->Temperature = 295;
  card->N = 1;
  card->Pos[1] = 3.34;
  card->Int[1] = 100;
  card->Label[1] = "101";
  ASSERT_TRUE(WritePnd((dir_ / "pnd" / "quartz.pnd").string(), *card));
  // A file cannot be opened for writing where a folder has its name. The other target fails
  // because its folder "gone" does not exist.
  fs::create_directory(dir_ / "taken.cat");
  for (const fs::path& target : {dir_ / "gone" / "built.cat", dir_ / "taken.cat"}) {
    SCOPED_TRACE(target.string());
    // Comparing the whole folder before and after finds any file left behind, whatever its name or
    // ending.
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(dir_)) before.insert(e.path().filename().string());
    // Records the boxes instead of showing them, so the test does not wait for a click. The scope
    // is declared after the prompter and therefore ends before it.
    ScriptedPrompter prompter;
    PrompterScope scope(prompter);
    TForm1* f = CreateMarquelForms({});
    f->show();
    ProcessSwitches({"-opendir", (dir_ / "pnd").string(), "-createpdf", target.string()}, BuilderSwitchHooks(f));
    const std::vector<std::string> shown = prompter.Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("the card catalogue " + target.string()), std::string::npos) << shown.back();
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    // Clearing up after the failure must not remove the folder that was there before.
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.cat"));
    std::set<std::string> after;
    for (const auto& e : fs::directory_iterator(dir_)) after.insert(e.path().filename().string());
    EXPECT_EQ(after, before);
    DestroyMarquelForms();
    // Messages of the first target must not be counted for the second.
    ClearMessages();
  }
}

}  // namespace
