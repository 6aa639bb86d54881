// Readers of Crandel's measurement files and of PPMS Hall and Nernst files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/pelmora/pelmora_model.h"
#include "suite/pelmora/tests/temp_folder.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {
// Writes small data files into a temporary folder, reads them with the model's readers and checks
// the rows they leave in sg0, whose row 0 holds the heads. Some tests cover the blank-separated
// format, where the head line selects one of eight column layouts, others the comma-separated PPMS
// files with their [Header] and [Data] blocks. The last test opens files by extension, together
// with an evaluation file. A reader reports success by its return value and sets DataKind and
// Havex besides the table; an unknown head also leaves two messages.
struct ReaderTest : pelmora_test::TempFolderTest {
  PelmoraModel m;
};

// Index k belongs to kinds[k] and deltaT[k] in the first test, and other tests pick heads by
// index, so the order is fixed. Heads 0, 4, 5 and 6 have no Theat, and heads 0, 1 and 2 no
// Heat_mW.
const char* const kHeads[] = {
    "Tset Treg Tabs Tup Tdn nanoV deltV H(T) Heat_mA Date Time",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Date",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Date Time",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Heat_mW Date",
    "Tset Treg Tabs Tup Tdn TupA TupB nanoV deltV H(T) Heat_mA Heat_mW Date",
    "Tset Treg Tabs Tup Tdn TupA TupB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date",
    "Tset Treg Tabs Tup Tdn TdnA TdnB nanoV deltV H(T) Heat_mA Heat_mW 2pRes Date",
    "Tset Treg Tabs Theat Tup Tdn nanoV deltV deltT uV/K H(T) Heat_mA Heat_mW Date",
};
}  // namespace

TEST_F(ReaderTest, HeaderKindsAndTheMerstabHead) {
  const int kinds[] = {1, 2, 3, 4, 5, 6, 7, kKindMerstab};
  const char* const deltaT[] = {"deltaT=Theat-Tup", "deltaT=Theat-Tup", "deltaT=Theat-Tup", "deltaT=Theat-Tup",
                                "deltaT=Tup-Tdn",   "deltaT=Tup-Tdn",   "deltaT=Tup-Tdn",   "deltaT=Theat-Tup"};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(kHeads[k]);
    // Extra blanks in the head line are compacted before the comparison.
    std::string head = kHeads[k];
    head.insert(4, "   ");
    EXPECT_TRUE(m.ReadCrandelFile(Write("a.ssedat", "first\n" + head + "\n")));
    EXPECT_EQ(m.DataKind, kinds[k]);
    EXPECT_EQ(m.StatusPanels[0], deltaT[k]);
  }
  const std::string p = Write("b.ssedat", "first\nTset Treg Tabs nanoV\n1 2 3 4\n");
  m.sg0(1, 1) = "kept";
  // An unknown head is refused before the table is touched, so the cell written above survives,
  // but DataKind does not keep the kind of the previous file.
  EXPECT_FALSE(m.ReadCrandelFile(p));
  EXPECT_EQ(m.DataKind, -1);
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"Unknown data header:", "Tset Treg Tabs nanoV"}));
  EXPECT_EQ(m.sg0.At(1, 1), "kept");
  EXPECT_FALSE(m.ReadCrandelFile((dir / "missing.ssedat").string()));
}

TEST_F(ReaderTest, FieldsInTeslaBecomeOerstedWithTheOddShift) {
  const std::string p = Write("f.ssedat",
                              "[lxly=0] run\n" + std::string(kHeads[3]) +
                                  "\n"
                                  "300 300 300 0.1 1 0 5 0 0.12345 2.0 1.5 46000.5\n"
                                  "300 300 300 0.1 1 0 5 0 0.1234 2.0 1.5 46000.5\n"
                                  "300 300 300 0.1 1 0 5 0 -0.1233 2.0 1.5 46000.5\n"
                                  "300 300 300 0.1 1 0 5 0 0.0001 2.0 1.5 46000.5\n");
  m.LxLy = 0.7;
  ASSERT_TRUE(m.ReadCrandelFile(p));
  EXPECT_DOUBLE_EQ(m.LxLy, 0.7);  // [lxly=0] keeps the factor
  // Tesla times 10000 gives Oe, and odd values move by one away from zero: -1233 becomes -1234 and
  // 1 becomes 2, while 1234 stays. 1234.5 moves as well, to 1235.5, which Havex shows rounded as
  // 1236.
  EXPECT_EQ(m.sg0.At(colField, 1), "1235.5");
  EXPECT_EQ(m.sg0.At(colField, 2), "1234");
  EXPECT_EQ(m.sg0.At(colField, 3), "-1234");
  EXPECT_EQ(m.sg0.At(colField, 4), "2");
  EXPECT_EQ(m.Havex, 1236);
  // Day numbers count from 30.12.1899, and the half day is noon.
  EXPECT_EQ(m.sg0.At(colDate, 1), "09.12.2025 12:00:00");
  EXPECT_EQ(m.sg0.RowCount, 5);
}

// A damaged row of a million items (a line the instrument never ended) is
// split in one pass: its first items fill the row and the rows after it are
// read, where taking the items off the front one by one copied the rest of
// the line each time and ran for hours.
TEST_F(ReaderTest, ARowOfAMillionItemsIsReadLikeAnyOther) {
  std::string row = "300 300 300 0.1 1 0 5 0 0.25 2.0 1.5 46000.5";
  row.reserve(row.size() + 4000000);
  for (int k = 0; k < 1000000; ++k) row += " 1.5";
  const std::string p = Write("long.ssedat", "run\n" + std::string(kHeads[3]) + "\n" + row +
                                                 "\n301 301 301 0.1 1 0 6 0 0.5 2.0 1.5 46000.5\n");
  ASSERT_TRUE(m.ReadCrandelFile(p));
  // The heads and two data rows: the surplus items make no rows of their own.
  ASSERT_EQ(m.sg0.RowCount, 3);
  EXPECT_EQ(m.sg0.At(colField, 1), "2500");
  EXPECT_EQ(m.sg0.At(colSignal, 1), "5");
  EXPECT_EQ(m.sg0.At(colSignal, 2), "6");
}

TEST_F(ReaderTest, KindOneFillsTheatAndHeaterPowerAndJoinsDateAndTime) {
  const std::string p = Write("k1.ssedat", "x [lxly=0.500/2.000] y\n" + std::string(kHeads[0]) +
                                               "\n300 300.1 300.2 1.5 0.5 7 0 0.01 2.0 01.02.2026 10:11:12\n\n");
  ASSERT_TRUE(m.ReadCrandelFile(p));
  EXPECT_DOUBLE_EQ(m.LxLy, 0.25);
  EXPECT_EQ(m.lbLxLy.Caption, " LxLy=0.250 ");
  EXPECT_EQ(m.sg0.At(colTheat, 1), "0");
  // This head has no power column, so the power comes from the current: (2 mA)^2 * 340 Ohm = 1.36
  // mW.
  EXPECT_EQ(m.sg0.At(colHeatMW, 1), "1.36");
  EXPECT_EQ(m.sg0.At(colDate, 1), "01.02.2026 10:11:12");
  EXPECT_EQ(m.sg0.At(colSignal, 1), "7");
  // The empty last line is a row of its own with heater current 0.
  ASSERT_EQ(m.sg0.RowCount, 3);
  EXPECT_EQ(m.sg0.At(colHeatMA, 2), "");
  // With the minimum at 1, the single heated row forms a group. The empty current of the last row
  // counts as 0 and keeps that row out of entry 0.
  m.MinRowsPerGroup = 1;
  m.BuildGroupList();
  EXPECT_EQ(m.GroupList[0].Rows, 1);
  EXPECT_EQ(m.GroupCount, 1);
}

namespace {
// The rows cover three cases of Delta Temp.: 1.25 in the first, no such item in the second, whose
// line ends after Resistivity, and an empty item in the third.
std::string NernstFile(const std::string& micro) {
  return "[Header]\nTITLE,x\n[Data]\n"
         "Comment,Time Stamp (sec),Status (code),Error (code),Magnetic Field (Oe),Sample Temp. (K),"
         "Conductivity (W/K-m),Cond. Error,Seebeck Coef. (" + micro + "V/K),Seebeck Error,Resistivity (Ohm-m),"
         "Delta Temp. (K),Max. Temp. (K),Heater Current (mA),Heater Power (W)\n"
         ",3600,0,0,1000.4,300.2,1,0,10.0,0,0,1.25,301.5,3.5,0.0021\n"
         ",3660,0,0,-20,300.2,1,0,10.0,0,0\n"
         ",3720,0,0,-20,300.2,1,0,10.0,0,0,,301.5,3.5,0.0021\n";
}
}  // namespace

TEST_F(ReaderTest, NernstRowWithMicroSignInEitherEncoding) {
  // The first string is the sign in UTF-8, the second its single byte in Latin-1. The model is
  // kept, so the second read also has to replace the rows of the first.
  for (const std::string& micro : {std::string("\xC2\xB5"), std::string("\xB5")}) {
    ASSERT_TRUE(m.ReadPpmsNernst(Write("n.dat", NernstFile(micro))));
    EXPECT_EQ(m.DataKind, kKindNernst);
    // Max. Temp. minus Delta Temp.: 301.5 - 1.25 = 300.25. The signal below is the Seebeck value
    // times the difference, 10 * 1.25 = 12.5, and 0.0021 W is stored as 2.1 mW.
    EXPECT_EQ(m.sg0.At(colTabs, 1), "300.25");
    EXPECT_EQ(m.sg0.At(colTset, 1), "300");
    EXPECT_EQ(m.sg0.At(colTreg, 1), "300.2");
    EXPECT_EQ(m.sg0.At(colTup, 1), "1.25");
    EXPECT_EQ(m.sg0.At(colTdn, 1), "0");
    EXPECT_EQ(m.sg0.At(colSignal, 1), "12.5");
    EXPECT_EQ(m.sg0.At(colField, 1), "1000");
    EXPECT_EQ(m.sg0.At(colHeatMW, 1), "2.1");
    // The time stamp counts seconds from day 0, so 3600 is one hour past its midnight.
    EXPECT_EQ(m.sg0.At(colDate, 1), "30.12.1899 01:00:00");
    // A row without a temperature difference: the temperatures are 0 and the
    // signal is multiplied by -1; an empty difference reads as 0.
    EXPECT_EQ(m.sg0.At(colTabs, 2), "0");
    EXPECT_EQ(m.sg0.At(colSignal, 2), "-10");
    EXPECT_EQ(m.sg0.At(colHeatMW, 2), "0");
    EXPECT_EQ(m.sg0.At(colSignal, 3), "0");
    EXPECT_EQ(m.Havex, 1000);
    EXPECT_EQ(m.FieldTolerance, 5000.0);
    EXPECT_EQ(m.TsetTolerance, 1.0);
  }
  EXPECT_FALSE(m.ReadPpmsNernst(Write("bad.dat", "[Header]\n[Data]\nComment,Time\n")));
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"Unknown data header:", "Comment,Time"}));
}

namespace {
// The row with i == 1 leaves the Ch2 resistance empty. It is dropped when channel 2 is read, and
// the rows after it close up.
std::string HallFile(int rows) {
  std::string s =
      "[Header]\nINFO,sample A\nTITLE,run 3\n[Data]\n"
      "Comment,Time Stamp (s),Temperature (K),Field (Oe),Sample Position (deg),Chamber Pressure (Torr),"
      "Resistance Ch1 (Ohms),AC Current Ch1 (mA),Resistance Ch2 (Ohms),AC Current Ch2 (mA)\n";
  for (int i = 0; i < rows; ++i)
    s += "," + std::to_string(60 * i) + ",10.0004,5000.6,0,0,0.5,1.0," + (i == 1 ? "" : "0.25") + ",2.0\n";
  return s;
}
}  // namespace

TEST_F(ReaderTest, HallChannelTwoTakesItsColumnsAndDropsEmptyResistances) {
  morvelan::ScriptedPrompter prompter;
  prompter.inputs.push_back({true, "2"});
  morvelan::PrompterScope scope(prompter);
  ASSERT_TRUE(m.ReadPpmsHall(Write("h.dat", HallFile(3))));
  EXPECT_EQ(m.HallChannel, 2);
  EXPECT_EQ(m.EvalExt, ".pelmora2");
  EXPECT_EQ(m.DataKind, kKindHall);
  EXPECT_EQ(m.MemoInfo, (std::vector<std::string>{(dir / "h.dat").string(), "INFO,sample A", "TITLE,run 3"}));
  ASSERT_EQ(m.sg0.RowCount, 3);  // the row with an empty Ch2 resistance is gone
  // 0.25 Ohm of Ch2 stored in mOhm; Ch1 would give 500.
  EXPECT_EQ(m.sg0.At(colSignal, 1), "250");
  EXPECT_EQ(m.sg0.At(colHeatMA, 1), "2");
  EXPECT_EQ(m.sg0.At(colTabs, 1), "10");
  EXPECT_EQ(m.sg0.At(colTset, 1), "10");
  EXPECT_EQ(m.sg0.At(colField, 1), "5001");
  EXPECT_EQ(m.sg0.At(colTup, 2), "1");
  EXPECT_EQ(m.sg0.At(colHeatMW, 2), "1000");
  EXPECT_EQ(m.Havex, 5001);
  EXPECT_FALSE(m.Controls.StopEnabled);
}

TEST_F(ReaderTest, PpmsFileWithoutHeaderIsRefusedSilently) {
  m.HallChannel = 1;
  // A file without the [Header] or the [Data] block gives false and no message, unlike one with an
  // unknown column line.
  EXPECT_FALSE(m.ReadPpmsHall(Write("x.dat", "Comment,Time\n[Data]\n")));
  EXPECT_FALSE(m.ReadPpmsNernst(Write("y.dat", "[Header]\nno data block\n")));
  EXPECT_TRUE(morvelan::PendingMessages().empty());
}

TEST_F(ReaderTest, StopEndsAHallFileOnAVirtualClock) {
  morvelan::VirtualClock clock;
  morvelan::ClockScope clockScope(clock);
  m.HallChannel = 1;
  int calls = 0;
  morvelan::SetProcessMessagesHook([&] {
    // The second call raises the flag at row 200, which is not kept: 199 rows and the heads make a
    // RowCount of 200.
    if (++calls == 2) m.StopFlag = true;
  });
  const bool read = m.ReadPpmsHall(Write("long.dat", HallFile(1000)));
  // The hook holds references to calls and m, so it is removed before they go out of scope and
  // before any check runs.
  morvelan::SetProcessMessagesHook(nullptr);
  EXPECT_FALSE(read);
  EXPECT_FALSE(m.StopFlag);
  EXPECT_FALSE(m.Controls.StopEnabled);
  EXPECT_EQ(m.sg0.RowCount, 200);  // rows 1..199 read before the stop
  EXPECT_NE(m.StatusPanels[1].find("/200"), std::string::npos);
}

TEST_F(ReaderTest, OpenDataFileByExtensionAndEvaluationFile) {
  // An unknown extension only sets status panel 3.
  m.OpenDataFile(Write("x.txt", "anything"), 0);
  EXPECT_EQ(m.StatusPanels[3], ".pelmora");
  EXPECT_EQ(m.DataKind, -1);
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += "300 300 300 0.1 1 0 5 0 0.01 2.0 1.5 46000.5\n";
  Write("run.merstab", "head\n" + std::string(kHeads[7]) + "\n" + rows);
  // Picking the evaluation file opens its data file, then reads the
  // evaluation, which here holds no entries.
  const std::string eval = Write("run.pelmora", "head\n_fileext=.merstab\n");
  // The evaluation file supplies the extension, and its own folder and name complete the path of
  // the data file. Its entries decide the list even when there are none, so the 30 rows are not
  // grouped here.
  m.OpenDataFile(eval, 0);
  EXPECT_EQ(m.DataKind, kKindMerstab);
  EXPECT_EQ(m.DataPath, (dir / "run.merstab").string());
  EXPECT_EQ(m.GroupCount, 0);
  EXPECT_EQ(m.StatusPanels[4], "Open Pelmora from " + eval + ", 0 items, 0 rem");
  // Without the evaluation file, the same data file is grouped from its rows, and the 30 equal
  // rows give one entry. MemoMac is emptied so that its first line belongs to this opening.
  fs::remove(eval);
  m.MemoMac.clear();
  m.OpenDataFile((dir / "run.merstab").string(), 0);
  EXPECT_EQ(m.DataName, "run");
  EXPECT_EQ(m.GroupCount, 1);
  EXPECT_EQ(m.StatusPanels[4], "Not found Pelmora " + eval);
  EXPECT_EQ(m.MacroMark, 1);
  EXPECT_EQ(m.MemoMac[0], "open " + (dir / "run.merstab").string());
}
