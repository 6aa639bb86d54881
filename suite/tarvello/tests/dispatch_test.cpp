// Opening diffractogram files into slots: the type codes, ranges merged or
// split, hostile range headers, and a real two-scan RAS file.
#include <fstream>
#include <sstream>

#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "suite/common/xrd_file_types.h"
#include "suite/common/tests/raw_builder.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/reload.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// These tests write small files or fill the working pattern by hand, open them by type code, and
// check which slots, names, groups and messages result. Readers leave their data in the shared
// work areas WorkXrd and WorkPnt, and the open functions store it from there into Tarvello.Slots.
// RangesTable and RangesSetting decide whether a file with several ranges becomes one pattern or
// several. The save tests go the other way and read the written file back into the work areas,
// which they clear or overwrite first.
class DispatchTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    dir_ = TestFolder("tarvello_dispatch");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    TarvelloTest::TearDown();
  }
  // Ten working points from 10 degrees in steps of 0.01, intensities 1..10.
  static void TenPoints(const std::string& name) {
    ClearXdat();
    WorkXrd.H.Name = name;
    WorkXrd.H.N = 10;
    // The working arrays count from 1 while a stored series counts from 0, so Y[6] here is the
    // first point of a second range of five.
    for (int i = 1; i <= 10; ++i) {
      WorkXrd.X[static_cast<size_t>(i)] = 10 + 0.01 * (i - 1);
      WorkXrd.Y[static_cast<size_t>(i)] = i;
    }
  }
  static void Range(int k, double first, double last, double step) {
    TRange& r = RangesTable.R[static_cast<size_t>(k)];
    // The values stand for step time, first and last angle, 40 kV, 30 mA and step, followed by the
    // two start angles, theta as half of 2theta.
    r = TRange{2.0, first, last, 40, 30, step, first / 2, first};
    // Taking the maximum lets a test overwrite range 1 after range 2 is in place without shrinking
    // the table.
    RangesTable.Count = std::max(RangesTable.Count, k);
  }
  std::filesystem::path dir_;
};

TEST_F(DispatchTest, TypeCodesChooseTheReader) {
  const std::string xy = (dir_ / "scan.xy").string();
  std::ofstream(xy) << "a scan\n10 1\n10.02 2\n10.04 3\n";  // the first line is the sample text
  // Neither 13 nor 0 is a diffractogram code here, and the readable file does not change that: the
  // code alone picks the reader.
  EXPECT_EQ(OpenXrd(13, xy), -1);
  EXPECT_EQ(OpenXrd(0, xy), -1);
  const int s = OpenXrd(7, xy);
  ASSERT_EQ(s, 1);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[s].TypeCode, 7);
  // The name comes from the file name and not from the sample text "a scan" in the first line.
  EXPECT_EQ(Tarvello.Slots.XrdSlots[s].Name, "scan");
  EXPECT_EQ(Tarvello.Slots.Series[s].Count(), 3);
  // The same code and file that OpenXrd has just accepted are refused by OpenXrdLab.
  EXPECT_EQ(OpenXrdLab(7, xy), -1);
  // A file its reader refuses stores nothing.
  const std::string empty = (dir_ / "empty.uxd").string();
  std::ofstream(empty) << "";
  EXPECT_EQ(OpenXrd(1, empty), -1);
  EXPECT_EQ(Tarvello.Slots.XrdCount, 1);
}

TEST_F(DispatchTest, RangesMergedOrOnePatternEach) {
  TenPoints("m");
  RangesTable.reset();
  // Each range spans five points, (10.04 - 10) / 0.01 + 1, so the two use up the ten working
  // points exactly.
  Range(1, 10, 10.04, 0.01);
  Range(2, 10.05, 10.09, 0.01);
  RangesSetting.MergeRanges = true;
  ASSERT_EQ(StoreRanges("m.raw"), 1);
  EXPECT_EQ(Tarvello.Slots.Series[1].Count(), 10);
  EXPECT_EQ(RangesList.Caption, "Ranges - m");
  ASSERT_EQ(RangesList.Rows.size(), 2u);
  // 40 kV times 30 mA gives the 1.20 kW of the row text.
  EXPECT_EQ(RangesList.Rows[0][0], "2.0s 1.20kW");
  EXPECT_EQ(RangesList.Rows[1][1], "10.050");
  EXPECT_EQ(RangesList.GridRows, 4);

  // The working pattern is filled again so that both runs start from the same ten points; the
  // range table is kept from the first run.
  TenPoints("m");
  RangesSetting.MergeRanges = false;
  // The merged pattern still holds slot 1, so the first of the separate ranges lands in slot 2,
  // and that slot is returned.
  ASSERT_EQ(StoreRanges("m.raw"), 2);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"m", "m_R1", "m_R2"}));
  EXPECT_EQ(Tarvello.Slots.Series[3].Count(), 5);
  // The second range begins at the sixth working point, whose intensity is 6.
  EXPECT_EQ(Tarvello.Slots.Series[3].Y(0), 6);
  // Only the first range keeps the file name. If both had it, a reload would read the whole file
  // once for each.
  EXPECT_FALSE(Tarvello.Slots.XrdSlots[2].FileName.empty());
  EXPECT_TRUE(Tarvello.Slots.XrdSlots[3].FileName.empty());
}

TEST_F(DispatchTest, HostileRangeHeadersAreSkipped) {
  // A range with a header that cannot be trusted is skipped with its message;
  // the ranges after it cannot be placed in the data and are not stored
  // (they would show its points under their names).
  struct Case {
    const char* what;
    int bad;  // the range with the untrusted header
    double first, last, step;
    // An empty list also means that StoreRanges has to return -1; otherwise the first stored slot
    // is 1.
    std::vector<std::string> stored;
    std::string message;
  };
  // The data carry no marks between ranges, so a range is found by counting the points of those
  // before it. A bad range 1 therefore takes range 2 with it, while a bad range 2 leaves h_R1 in
  // place and needs no closing remark about later ranges. In the last case the header asks for
  // (10.5 - 10) / 0.01 + 1 = 51 points where ten were read.
  const Case cases[] = {
      {"step 0", 1, 10, 10.04, 0, {}, "h.raw: range 1 skipped: step 0 from 10 to 10.04; ranges 2..2 not stored"},
      {"negative step", 1, 10, 10.04, -0.01, {}, "h.raw: range 1 skipped: step -0.01 from 10 to 10.04; ranges 2..2 not stored"},
      {"huge count", 1, 0, 1e9, 1e-9, {}, "h.raw: range 1 skipped: step 1E-9 from 0 to 1000000000; ranges 2..2 not stored"},
      {"backwards", 1, 10.04, 10, 0.01, {}, "h.raw: range 1 skipped: step 0.01 from 10.04 to 10; ranges 2..2 not stored"},
      {"the second with step 0", 2, 10.05, 10.09, 0, {"h_R1"}, "h.raw: range 2 skipped: step 0 from 10.05 to 10.09"},
      {"more points than read", 1, 10, 10.5, 0.01, {}, "h.raw: range 1 skipped: the file holds 10 points, the ranges ask for 51"}};
  for (const Case& c : cases) {
    Tarvello.reset();
    ClearMessages();
    RangesSetting.MergeRanges = false;
    TenPoints("h");
    RangesTable.reset();
    // Both ranges are first entered with sound headers, then the one under test is overwritten, so
    // each case differs from a good table in one range only.
    Range(1, 10, 10.04, 0.01);
    Range(2, 10.05, 10.09, 0.01);
    Range(c.bad, c.first, c.last, c.step);
    EXPECT_EQ(StoreRanges("h.raw"), c.stored.empty() ? -1 : 1) << c.what;
    EXPECT_EQ(XrdNames(), c.stored) << c.what;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{c.message}) << c.what;
    // A surviving first range must hold its own five points and none of the skipped range's 6 to
    // 10.
    if (!c.stored.empty()) { EXPECT_EQ(Tarvello.Slots.Series[1].YValues(), (std::vector<double>{1, 2, 3, 4, 5})); }
  }
}

// A two-range RAW file: one merged pattern, or with "Separate to files" a
// pattern per range; a file whose second range says step 0 stores the first
// range only, with its message.
TEST_F(DispatchTest, TwoRangeRawFiles) {
  using rawbuilder::RangeSpec;
  // Start, step and step time come first, and the counts last: a covers 10 to 11 and b covers 12
  // to 13 in steps of 0.5, with 1 and 2 seconds per step.
  const RangeSpec a{10, 0.5, 1, 40, 30, 0, 0, {10, 20, 30}}, b{12, 0.5, 2, 40, 30, 0, 0, {40, 60, 80}};
  const std::string raw = (dir_ / "two.raw").string();
  // The unnamed stream is closed at the end of the statement, so the file is complete on disk
  // before it is opened for reading.
  std::ofstream(raw, std::ios::binary) << rawbuilder::Version3(2, {a, b}).Str();
  // Value 1 merges the ranges into one pattern, and value 3 stores a pattern for each.
  SetRangesNormalization(1);
  ASSERT_EQ(OpenXrd(3, raw), 1);
  EXPECT_EQ(XrdNames(), std::vector<std::string>{"two"});
  EXPECT_EQ(Tarvello.Slots.Series[1].Count(), 6);
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].TypeCode, 3);
  EXPECT_EQ(RangesList.Rows.size(), 2u);

  Tarvello.reset();
  SetRangesNormalization(3);
  ASSERT_EQ(OpenXrd(3, raw), 1);
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"two_R1", "two_R2"}));
  EXPECT_EQ(Tarvello.Slots.Series[2].XValues(), (std::vector<double>{12, 12.5, 13}));
  // The intensities are the file's counts as they stand; they are not divided by the step time of
  // 2 that the header takes over.
  EXPECT_EQ(Tarvello.Slots.Series[2].YValues(), (std::vector<double>{40, 60, 80}));
  EXPECT_EQ(Tarvello.Slots.XrdSlots[2].StepTime, 2);
  EXPECT_TRUE(Tarvello.Slots.XrdSlots[2].FileName.empty()) << "only the first range reloads from the file";

  Tarvello.reset();
  ClearMessages();
  SetRangesNormalization(3);
  RangeSpec flat = b;
  flat.step = 0;
  // Only the step of the second range differs from the first file, so the outcome below depends on
  // that one value.
  std::ofstream(raw, std::ios::binary | std::ios::trunc) << rawbuilder::Version3(2, {a, flat}).Str();
  // A range of points whose step is 0 is a damaged header: the reader
  // refuses the file, naming the byte, and nothing is stored.
  OpenXrd(3, raw);
  EXPECT_TRUE(XrdNames().empty());
  const std::vector<std::string> messages = PendingMessages();
  ASSERT_FALSE(messages.empty());
  // A result of 0 from rfind with start 0 means that the message begins with this text. The byte
  // number after it is left open, so the test does not depend on the header layout.
  EXPECT_EQ(messages.back().rfind(raw + ": Error: byte ", 0), 0u) << messages.back();
  EXPECT_NE(messages.back().find("Range:2: the step 0 is no step"), std::string::npos) << messages.back();
  // The setting goes back to merging, the value this test began with.
  SetRangesNormalization(1);
}

TEST_F(DispatchTest, ReferenceFilesAndReflectionLists) {
  const std::string uxp = (dir_ / "r.uxp").string();
  std::ofstream(uxp) << "My header\n_WL1=1.54051\n\n20.5 100 (1 1 1)\n22.5 50\n";
  // Code 12 has no reference reader, while 13 reads this format.
  EXPECT_EQ(OpenPnt(12, uxp), -1);
  const int r = OpenPnt(13, uxp);
  ASSERT_EQ(r, FirstPntSlot);
  EXPECT_EQ(Tarvello.Slots.Series[r].Count(), 2);
  // For a reference the Description holds the full path, and this is where a reload finds its
  // file.
  EXPECT_EQ(Tarvello.Slots.PntSlots[r].Description, uxp);

  const std::string hkl = (dir_ / "s.hkl").string();
  // The list holds two phases, the second starting at ">second"; each takes a reference slot of
  // its own.
  std::ofstream(hkl) << "Phase no.: 1 Silicon; x\nC\n1 1 1 1 8 3.1355 28.442 0.1 x 50\n"
                        ">second\nh\n1 0-2 9 40 9 30 2.9\n";
  const int first = OpenPnt(16, hkl);
  // The returned slot is that of the first phase, and the second phase follows directly after it.
  ASSERT_EQ(first, FirstPntSlot + 1);
  const tpdat& a = Tarvello.Slots.PntSlots[first];
  const tpdat& b = Tarvello.Slots.PntSlots[first + 1];
  EXPECT_EQ(Tarvello.Slots.PntCount, 3);
  EXPECT_EQ(a.Description, hkl);  // reloadable
  EXPECT_EQ(b.Description, "");   // "*" and the path: no full path
  EXPECT_EQ(b.FileName, "s.hkl");
  // With one reference slot left, the second phase is named as not opened.
  while (Tarvello.Slots.PntCount < MaxPntSlots - 1) StorePnt("p", {{20, 100, "x"}});
  ClearMessages();
  // Running out of slots halfway is no failure of the whole call: the first phase is stored and
  // its slot returned, and only the message tells of the second.
  EXPECT_GT(OpenPnt(16, hkl), 0);
  EXPECT_EQ(Tarvello.Slots.PntCount, MaxPntSlots);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{hkl + ": phases 2..2 not opened, 50 references are open (the most there can be)"});
}

TEST_F(DispatchTest, CardWithNothingFocusedTakesCopper) {
  // The card's line arrays count from 1, like the working arrays; index 0 stays unused.
  tpatt card;
  card.CardText = "01-0001";
  card.Formula = "Si";
  card.Lattice = 'C';
  card.Name = "Silicon / syn";
  card.N = 2;
  card.Pos[1] = 3.1355;
  card.Int[1] = 100;
  card.Label[1] = "111";
  card.Pos[2] = 1.9201;
  card.Int[2] = 55;
  CardToReference(card);
  const tpdat& h = WorkPnt.H;
  EXPECT_EQ(h.Anode, "Cu");
  // No slot is focused that could supply a wavelength, so K-alpha-1 of copper is used to turn the
  // d values into angles.
  EXPECT_EQ(h.Alpha1, 1.54051);
  EXPECT_EQ(h.Name, "Si_C_01-0001");
  // The file-like name is built from the formula, the lattice letter and the card number.
  EXPECT_EQ(h.Header, "Si Latt=C Silicon / syn");
  // The header keeps the whole phase name, while the description below takes only the part after
  // the slash.
  EXPECT_EQ(h.Description, "01-0001 - Si; syn");
  EXPECT_NEAR(WorkPnt.Pos[1], 28.441232, 1e-6);  // 2 asin(lambda / 2d)
  // The second line was given no label, and it is stored as a single blank instead of an empty
  // text.
  EXPECT_EQ(WorkPnt.Label[2], " ");
}

TEST_F(DispatchTest, SavingReferences) {
  std::vector<Line> lines;
  // One line of 250 among lines of 50 shows whether a format rescales, and 300 lines are more than
  // the card format further down takes.
  for (int i = 0; i < 300; ++i) lines.push_back({10 + 0.1 * i, i == 0 ? 250.0 : 50.0, "l"});
  const int r = StorePnt("ref", lines, "", 1.54051);
  const std::string uxp = (dir_ / "a.uxp").string(), uxb = (dir_ / "b").string();
  ASSERT_TRUE(SavePnt(r, 1, uxp));
  // Clearing the work area makes sure that the values checked next come from the file and are not
  // left from before.
  ClearPdat();
  ASSERT_EQ(ReadUxp(uxp, 1), 0);
  // This format is scaled so that the strongest line is 10000: 250 is multiplied by 40, and 50
  // becomes 2000.
  EXPECT_NEAR(WorkPnt.Int[1], 10000, 1e-6);
  EXPECT_NEAR(WorkPnt.Int[2], 2000, 1e-6);
  // Saving also renames the slot after the file it was saved to.
  EXPECT_EQ(Tarvello.Slots.PntSlots[r].Name, "a");
  ASSERT_TRUE(SavePnt(r, 2, uxb));  // the extension of the code is added
  ClearPdat();
  ASSERT_EQ(ReadUxp(uxb + ".uxb", 2), 0);
  // The binary format keeps the intensities unscaled, so 250 comes back as 250.
  EXPECT_NEAR(WorkPnt.Int[1], 250, 1e-6);
  const std::string pnd = (dir_ / "c.pnd").string();
  ASSERT_TRUE(SavePnt(r, 3, pnd));
  tpatt card;
  ASSERT_EQ(ReadPnd(pnd, card), 0);
  // The card format ends at 128 lines, and the remaining 172 of the 300 are left out while the
  // save still succeeds.
  EXPECT_EQ(card.N, 128);

  const int s = StorePnt("list", {{12.345, 100, "label"}}, "", 1.54051);
  Tarvello.Slots.PntSlots[s].Header = "header text";
  ASSERT_TRUE(SavePnt(s, 4, (dir_ / "d.hkl").string()));
  // In binary mode the carriage return stays in the text that getline delivers, so the line ends
  // of the file can be checked too.
  std::ifstream f(dir_ / "d.hkl", std::ios::binary);
  std::string first, second;
  std::getline(f, first);
  std::getline(f, second);
  EXPECT_EQ(first, "header text\r");
  EXPECT_EQ(second, Golden("list-text-line") + "\r");
}

TEST_F(DispatchTest, SavingDiffractogramsBackToCounts) {
  const int s = StoreXrd("d", {10, 10.02}, {4, 8});
  Tarvello.Slots.XrdSlots[s].StepTime = 2.5;
  // With this unit the slot holds counts per second, so a format meant for counts needs each value
  // multiplied by the step time.
  Tarvello.Values.IntensityUnit = 1;
  std::vector<std::string> panel;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { panel.push_back(t); };
  const std::string xy = (dir_ / "d.xy").string(), dat = (dir_ / "d").string();
  ASSERT_TRUE(SaveXrd(s, 2, dat));
  EXPECT_EQ(panel, (std::vector<std::string>{"Intensity*2.5 before saving"}));
  ASSERT_EQ(ReadDat(dat + ".dat", 1), 0);
  // The stored rate 4 times 2.5 seconds gives 10 counts in the file.
  EXPECT_NEAR(WorkXrd.Y[1], 10, 1e-3);
  // XY keeps the step time, the anode and K-alpha-1 in its key lines, and
  // so holds counts too: read back it shows the same rates and step time.
  Tarvello.Slots.XrdSlots[s].Anode = "Co";
  Tarvello.Slots.XrdSlots[s].Alpha1 = 1.78897;
  Tarvello.Slots.XrdSlots[s].StepTime = 5.98;
  panel.clear();
  ASSERT_TRUE(SaveXrd(s, 7, xy));
  EXPECT_EQ(panel, (std::vector<std::string>{"Intensity*5.98 before saving"}));
  ASSERT_EQ(ReadXy(xy), ReadOk);
  EXPECT_NEAR(WorkXrd.H.StepTime, 5.98, 1e-12);
  EXPECT_EQ(WorkXrd.H.Anode, "Co");
  EXPECT_EQ(WorkXrd.H.Alpha1, 1.78897);
  // Read directly, the file shows counts: 8 * 5.98 = 47.84.
  EXPECT_NEAR(WorkXrd.Y[2], 8 * 5.98, 1e-9);
  const int back = OpenXrd(7, xy);
  ASSERT_GT(back, 0);
  EXPECT_NEAR(Tarvello.Slots.XrdSlots[back].StepTime, 5.98, 1e-12);
  // Opening the file divides by the step time found in it, 47.84 / 5.98 = 8, so saving and opening
  // again leaves the displayed rate unchanged.
  EXPECT_NEAR(Tarvello.Slots.Series[back].Y(1), 8, 1e-9);
  // A save that writes nothing says why.
  ClearMessages();
  // Code 5 can be opened but not saved, so a code valid for reading is not enough here.
  EXPECT_FALSE(SaveXrd(s, 5, xy));
  ZoomRange outside{50, 60};
  EXPECT_FALSE(SaveXrd(s, 7, xy, &outside));
  // The steps are 0.02 and 0.03. The DAT format needs one common step and so cannot hold these
  // points.
  const int uneven = StoreXrd("uneven", {10, 10.02, 10.05}, {1, 2, 3});
  EXPECT_FALSE(SaveXrd(uneven, 2, dat));
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{xy + " was not saved: no such format",
                                                         xy + " was not saved: no point of d lies in the zoom",
                                                         dat + " was not saved: the format needs equally spaced points"}));
}

TEST_F(DispatchTest, DataTableOfSelectedSlots) {
  StoreXrd("one", {10, 11}, {1, 2});
  StoreXrd("two", {10, 11, 12}, {3, 4, 5});
  StoreXrd("three", {20}, {6.125});
  SetAllSlotsSelected(true);
  // Slots count from 1, so this takes out "one", and the table has to start with "two".
  Tarvello.Slots.SlotSelected[1] = false;
  std::vector<std::string> panel;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { panel.push_back(t); };
  const std::string path = (dir_ / "table.xy").string();
  ASSERT_TRUE(SaveDataTable(path, 2));
  // The given extension is dropped, and "_DIF.txt" is added to the base name.
  std::ifstream f(dir_ / "table_DIF.txt");
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    // Getline removes only the line feed; the carriage return would otherwise stay in the last
    // cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  // Mode 2 writes intensities without angles. The shorter pattern is filled with "--" to the
  // length of the longest, and 6.125, which a double holds exactly, is rounded up to 6.13.
  const std::vector<std::vector<std::string>> expected = {
      {"two", "three"}, {"3.00", "6.13"}, {"4.00", "--"}, {"5.00", "--"}};
  EXPECT_EQ(rows, expected);
  // No reference is stored, so the second table file is not created at all.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "table_REF.txt"));
  EXPECT_EQ(panel, (std::vector<std::string>{"Saved in " + (dir_ / "table_DIF.txt").string() + ", "}));
  ASSERT_TRUE(SaveDataTable(path, 1));
  std::ifstream g(dir_ / "table_DIF.txt");
  std::getline(g, line);
  // Mode 1 puts an angle column before each pattern, and every cell, the last one included, is
  // followed by a tab.
  EXPECT_EQ(line, "2t\ttwo\t2t\tthree\t\r");
}

TEST_F(DispatchTest, ProfilePairsAndTheFullSeriesWarning) {
  const std::string prf = (dir_ / "b.prf").string();
  std::ofstream(prf) << "T\n1 x 0 0 0.0 0.0 q\nph 2 1\nr1\nr2\nm1\n T.O.F.\tYobs\tYcal\n"
                        "9385.98\t5\t6\n18771.96\t7\t8\t(1)\nend\n";
  // The returned slot is that of the observed curve; the calculated one is stored in the slot
  // after it.
  ASSERT_EQ(OpenXrd(4, prf), 1);
  // This refers to the slot model itself, so it also shows the state after the reset further down.
  const TSlotModel& m = Tarvello.Slots;
  ASSERT_EQ(m.XrdCount, 2);
  // The observed curve leads the group with a negative number, and the calculated one carries the
  // same number positive.
  EXPECT_LT(m.XrdSlots[1].Group, 0);
  EXPECT_EQ(m.XrdSlots[2].Group, -m.XrdSlots[1].Group);
  EXPECT_EQ(m.Series[1].Y(0), 5);
  EXPECT_EQ(m.Series[2].Y(0), 6);
  EXPECT_EQ(m.XrdSlots[1].TypeCode, 4);

  Tarvello.reset();
  // This fills all slots but the last, leaving room for only one curve of the pair.
  for (int i = 1; i < MaxXrdSlots; ++i) StoreRamp("r" + std::to_string(i), 2);
  ASSERT_EQ(OpenXrd(4, prf), MaxXrdSlots);
  // A leader without a member would be a group of one, so the observed curve is stored without a
  // group.
  EXPECT_EQ(m.XrdSlots[MaxXrdSlots].Group, 0);
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{prf + Golden("full-series")}));
  EXPECT_EQ(OpenXrd(4, prf), -1);  // no slot left: nothing is read
}

// With every slot taken (reached through a list of files or the command
// line, the open commands being disabled) a file is not read, and the
// message says why instead of nothing at all.
TEST_F(DispatchTest, FullSlotTablesRefuseFurtherFilesWithAMessage) {
  const std::string xy = (dir_ / "c.xy").string();
  std::ofstream(xy) << "c\n10 1\n10.02 2\n";
  const std::string uxp = (dir_ / "c.uxp").string();
  std::ofstream(uxp) << "lines\n 20.000  100.00  (1 0 0)\n";
  for (int i = 1; i <= MaxXrdSlots; ++i) StoreRamp("r" + std::to_string(i), 2);
  for (int i = 1; i <= MaxPntSlots; ++i) StorePnt("p" + std::to_string(i), {{20, 100, "x"}});
  ClearMessages();
  EXPECT_EQ(OpenXrd(7, xy), -1);
  EXPECT_EQ(OpenPnt(13, uxp), -1);
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{xy + ": not opened, 100 diffractograms are open (the most there can be)",
                                                         uxp + ": not opened, 50 references are open (the most there can be)"}));
  // One slot freed: the file opens.
  ClearMessages();
  // Removing the last slot moves no other pattern, and the file has to land in the slot just
  // freed.
  TTarvelloForm::DeleteSeriesXrd(MaxXrdSlots);
  EXPECT_EQ(OpenXrd(7, xy), MaxXrdSlots);
  EXPECT_TRUE(PendingMessages().empty());
  // With every slot taken again, a reload brings its own slot and reads the file anew.
  std::ofstream(xy) << "c\n10 5\n10.02 6\n";
  ASSERT_EQ(Tarvello.Slots.XrdCount, MaxXrdSlots);
  ASSERT_TRUE(TTarvelloForm::Reload1X(MaxXrdSlots));
  // The new intensities prove that the file was read again and the old curve was not merely kept.
  EXPECT_EQ(Tarvello.Slots.Series[MaxXrdSlots].YValues(), (std::vector<double>{5, 6}));
  EXPECT_TRUE(PendingMessages().empty());
}

// Reloading a leader whose file also holds the calculated profile puts both
// curves back into their own slots; the patterns around them stay.
TEST_F(DispatchTest, ReloadedLeaderAndItsCalculatedCurveKeepTheirSlots) {
  const std::string prf = (dir_ / "pair.prf").string();
  // Only the first point varies between calls, so Y(0) of each curve tells which version of the
  // file is loaded.
  auto write = [&](int obs, int calc) {
    std::ofstream(prf) << "T\n1 x 0 0 0.0 0.0 q\nph 2 1\nr1\nr2\nm1\n T.O.F.\tYobs\tYcal\n"
                       << "9385.98\t" << obs << "\t" << calc << "\n18771.96\t7\t8\t(1)\nend\n";
  };
  write(5, 6);
  Tarvello.Ops.OpenXrd = OpenXrd;
  std::vector<std::string> panel;
  Tarvello.Ops.PomZpravaM = [&](const std::string& t) { panel.push_back(t); };
  StoreRamp("before");
  ASSERT_EQ(OpenXrd(4, prf), 2);
  StoreRamp("after");
  const TSlotModel& m = Tarvello.Slots;
  ASSERT_EQ(XrdNames(), (std::vector<std::string>{"before", "pair", "pair_c", "after"}));
  EXPECT_TRUE(m.XrdSlots[3].FileName.empty()) << "a calculated member is reloaded with its leader";
  write(50, 60);
  ASSERT_TRUE(TTarvelloForm::Reload1X(2));
  // The pair is replaced in place. A reload that appended the calculated curve anew would give
  // five patterns or push "after" out of slot 4.
  EXPECT_EQ(m.XrdCount, 4);
  EXPECT_EQ(m.Series[2].Y(0), 50);
  EXPECT_EQ(m.Series[3].Y(0), 60);
  EXPECT_LT(m.XrdSlots[2].Group, 0);
  // The group number itself may change with a reload; what has to hold is that leader and member
  // match.
  EXPECT_EQ(m.XrdSlots[3].Group, -m.XrdSlots[2].Group);
  EXPECT_EQ(m.XrdSlots[4].Name, "after");
  EXPECT_EQ(panel.back(), prf + " reloaded");
  write(500, 600);
  TTarvelloForm::ReloadAll();
  EXPECT_EQ(XrdNames(), (std::vector<std::string>{"before", "pair", "pair_c", "after"}));
  EXPECT_EQ(m.Series[3].Y(0), 600);
  // The total is 3 with four slots in use because the calculated curve counts with its leader, and
  // of these three only the pair is reloaded.
  EXPECT_EQ(panel.back(), "Reload All D:1/3 R:0/0");
}

TEST_F(DispatchTest, JanaProfileBlocksWithTheirPhases) {
  const std::string prf = (dir_ / "j.prf").string();
  std::ofstream(prf) << "Block#1\nfirst line\n 1 1 1  0. 1 28.44 7 9 0.4\n 2 0 0  0. 2 33.0 7 9 0.2\n999\n"
                        "10 1 2\n10.5 3 4\n11 5 6\n999\nBlock#2\nfirst\n 1 1 1  0. 1 30.0 7 9 1\n999\n20 7 8\n999\n";
  // For this type -1 is returned even though patterns are stored, as the counts below show, so the
  // return value does not tell whether the file was opened.
  EXPECT_EQ(OpenXrd(9, prf), -1);
  const TSlotModel& m = Tarvello.Slots;
  ASSERT_EQ(m.XrdCount, 4);  // two blocks, each observed and calculated
  EXPECT_EQ(m.XrdSlots[1].TypeCode, 9);
  EXPECT_LT(m.XrdSlots[1].Group, 0);
  EXPECT_EQ(m.XrdSlots[2].Group, -m.XrdSlots[1].Group);
  EXPECT_FALSE(m.XrdSlots[1].FileName.empty());  // block 1 reloads from the file
  // The second block has neither a type code nor a file name, so a reload of block 1 cannot be
  // repeated from it.
  EXPECT_EQ(m.XrdSlots[3].TypeCode, 0);
  EXPECT_TRUE(m.XrdSlots[3].FileName.empty());
  ASSERT_GE(m.PntCount, 2);
  EXPECT_EQ(m.PntSlots[FirstPntSlot].Description, "");  // stored under "*" and the path
  EXPECT_EQ(m.PntSlots[FirstPntSlot].FileName, "j.prf");
}

TEST_F(DispatchTest, RealRasScansAreOnePatternEach) {
  const std::string ras = std::string(MORVELAN_TESTDATA_DIR) + "/real/inas_layer_radial_002_004.ras";
  // The instrument files may be absent, and then the test is skipped instead of failing.
  if (!std::ifstream(ras).good()) GTEST_SKIP() << "real instrument files not present";
  RangesSetting.MergeRanges = true;  // the setting does not matter for RAS files
  ASSERT_EQ(OpenXrd(5, ras), 1);
  const std::vector<std::string> names = XrdNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "inas_layer_radial_002_004_R1");
  EXPECT_EQ(names[1], "inas_layer_radial_002_004_R2");
  EXPECT_EQ(Tarvello.Slots.XrdSlots[1].TypeCode, 5);
  // Storing one pattern for each scan must leave the user's merge setting as it was.
  EXPECT_TRUE(RangesSetting.MergeRanges);
  // With one diffractogram slot left, the second scan is named as not opened.
  while (Tarvello.Slots.XrdCount < MaxXrdSlots - 1) StoreRamp("r", 2);
  ClearMessages();
  // The first scan takes the last slot and is returned as usual; only the message tells of the
  // second.
  EXPECT_EQ(OpenXrd(5, ras), MaxXrdSlots);
  EXPECT_EQ(PendingMessages(),
            std::vector<std::string>{ras + ": ranges 2..2 not opened, 100 diffractograms are open (the most there can be)"});
}

TEST_F(DispatchTest, RealXrdmlScanIsOnePattern) {
  const std::string xrdml = std::string(MORVELAN_TESTDATA_DIR) + "/real/simpack_xrd_AlGaAs.xrdml";
  if (!std::ifstream(xrdml).good()) GTEST_SKIP() << "real instrument files not present";
  const int slot = OpenXrd(8, xrdml);
  ASSERT_GT(slot, 0);
  const txdat& h = Tarvello.Slots.XrdSlots[slot];
  EXPECT_EQ(h.TypeCode, 8);
  EXPECT_EQ(h.Name, "simpack_xrd_AlGaAs");
  EXPECT_GT(h.N, 100);
  // The point count in the header and the length of the stored series have to agree.
  EXPECT_EQ(Tarvello.Slots.Series[slot].Count(), h.N);
  EXPECT_LT(h.First2Theta, h.Last2Theta);
  EXPECT_FALSE(MessageCollector.pending) << MessageCollector.text;
}

}  // namespace
