// Every save command of the main window and its dialogs that writes a file:
// what it writes reads back with the format's reader, and a write into a
// folder that is not there names the file, leaves nothing behind and
// reports the failure.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/seaunit.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/sevwriter.h"
#include "suite/tarvello/zoom.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// Fixture with one scan and one reference in known slots and a folder on disk. Writers get the
// slot numbers, and readers leave their result in the shared WorkXrd or WorkPnt, which the helpers
// below compare with the stored data.
class SaveCommandsTest : public TarvelloTest {
protected:
  fs::path dir_;
  int xrd_ = -1, pnt_ = -1;
  void SetUp() override {
    TarvelloTest::SetUp();
    dir_ = TestFolder("tarvello_save_commands");
    // A measured pattern (counts, 2 s a step, copper) and a reference.
    xrd_ = StoreXrd("scan", {10, 10.02, 10.04, 10.06, 10.08}, {100, 250, 900, 240, 110}, 0,
                    (dir_ / "scan.xy").string());
    // These header fields are set by hand because StoreXrd gets just points and a path. The
    // read-back checks look for the step time of 2 and the anode Cu again, so a format that loses
    // them is noticed.
    txdat& h = Tarvello.Slots.XrdSlots[xrd_];
    h.Anode = "Cu";
    h.Alpha1 = 1.54056;
    h.Alpha2 = 1.54439;
    h.Ratio = 0.5;
    h.StepTime = 2;
    pnt_ = StorePnt("quartz", {{20.86, 220, "100"}, {26.64, 1000, "101"}, {36.54, 80, "110"}}, "", 1.54056);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TarvelloTest::TearDown();
  }
  // The points WorkXrd holds after a reader ran.
  static std::vector<std::pair<double, double>> WorkPoints() {
    std::vector<std::pair<double, double>> v;
    // The work arrays count from 1: the points are at 1 to N and element 0 is skipped.
    for (int i = 1; i <= WorkXrd.H.N; ++i) v.emplace_back(WorkXrd.X[static_cast<size_t>(i)], WorkXrd.Y[static_cast<size_t>(i)]);
    return v;
  }
  // Compares the last read pattern with the wanted points. The size is asserted first because the
  // loop indexes both lists by the same i. A failed assertion leaves this helper, not the test
  // that called it.
  static void ExpectPoints(const std::vector<std::pair<double, double>>& want) {
    const auto got = WorkPoints();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
      EXPECT_NEAR(got[i].second, want[i].second, 0.01) << i;
    }
  }
  // Reads the bytes as they are, without line end translation, so a check can see the carriage
  // returns. A file that cannot be opened gives an empty text.
  static std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// One save command with its check. The given name and the written name are separate because a
// command may add an extension ("a" becomes "a.uxd") or change the name ("table.txt" becomes
// "table_DIF.txt").
struct SaveCase {
  const char* command;
  const char* file;  // the name the user gives
  // Called twice for each case: first with a path in a folder that exists, then, after readBack,
  // with one in a folder that does not. It must therefore still be able to run on the state that
  // readBack leaves.
  std::function<bool(const std::string&)> write;
  // Reads the written file (its name, the extension the command adds
  // included) back and checks it.
  std::function<void(const fs::path&)> readBack;
  const char* written;  // the file's name on the disk
};

// Runs each command through write, read back and a failing write. The order of the cases matters,
// since they share one program state and some of them replace parts of it.
TEST_F(SaveCommandsTest, EveryFileReadsBackAndAMissingFolderIsNamed) {
  const std::vector<std::pair<double, double>> all = {
      {10, 100}, {10.02, 250}, {10.04, 900}, {10.06, 240}, {10.08, 110}};
  // Plain copies of the slot numbers, so that the write functions can capture them by value.
  const int x = xrd_, r = pnt_;
  // Checks what the reference formats share: the number of lines and the position of the second
  // one, as Pos counts from 1. A failed count ends this lambda alone, and the caller goes on with
  // its own checks.
  auto refLines = [](int expected) {
    ASSERT_EQ(WorkPnt.H.N, expected);
    EXPECT_NEAR(WorkPnt.Pos[2], 26.64, 1e-3);
  };
  // The list of files is read back last: it replaces the open patterns.
  const std::vector<SaveCase> cases = {
      {"Diffractogram / Save As / Uxd", "a", [x](const std::string& p) { return SaveXrd(x, 1, p); },
       [&](const fs::path& p) {
         // Any return code up to 1 passes here, unlike the XY reader below, which must return
         // ReadOk.
         ASSERT_LE(ReadUxd(p.string()), 1);
         ExpectPoints(all);
         EXPECT_EQ(WorkXrd.H.StepTime, 2);
       },
       "a.uxd"},
      {"Diffractogram / Save As / Brovenix Dat", "b", [x](const std::string& p) { return SaveXrd(x, 2, p); },
       [&](const fs::path& p) {
         ASSERT_LE(ReadDat(p.string(), 1), 1);
         ExpectPoints(all);
       },
       "b.dat"},
      {"Diffractogram / Save As / XY", "c", [x](const std::string& p) { return SaveXrd(x, 7, p); },
       [&](const fs::path& p) {
         ASSERT_EQ(ReadXy(p.string()), ReadOk);
         ExpectPoints(all);
         EXPECT_EQ(WorkXrd.H.StepTime, 2);
         EXPECT_EQ(WorkXrd.H.Anode, "Cu");
       },
       "c.xy"},
      {"Diffractogram / Save As / Raw AT V1", "d", [x](const std::string& p) { return SaveXrd(x, 3, p); },
       [&](const fs::path& p) {
         ASSERT_LE(ReadRaw(p.string()), 1);
         ExpectPoints(all);
         EXPECT_EQ(WorkXrd.H.StepTime, 2);
       },
       "d.raw"},
      {"Diffractogram / Save Zoom As / XY", "e.xy",
       [x](const std::string& p) {
         // The limits lie between measured points: of the five, 10.02 and 10.04 are inside 10.01
         // to 10.05, and those two must be the whole file.
         const ZoomRange zoom{10.01, 10.05};
         return SaveXrd(x, 7, p, &zoom);
       },
       [&](const fs::path& p) {
         ASSERT_EQ(ReadXy(p.string()), ReadOk);
         ExpectPoints({{10.02, 250}, {10.04, 900}});
       },
       "e.xy"},
      {"Reference / Save As / uxp Reference", "f", [r](const std::string& p) { return SavePnt(r, 1, p); },
       [&](const fs::path& p) {
         ASSERT_EQ(ReadUxp(p.string(), 1), 0);
         refLines(3);
         EXPECT_NEAR(WorkPnt.Int[2], 10000, 1e-6);  // the strongest line is 10000
       },
       "f.uxp"},
      {"Reference / Save As / uxb Background", "g", [r](const std::string& p) { return SavePnt(r, 2, p); },
       [&](const fs::path& p) {
         ASSERT_EQ(ReadUxp(p.string(), 2), 0);
         refLines(3);
         // The background format keeps the stored 1000 for the strongest line, where the uxp
         // format above scales the same line to 10000.
         EXPECT_NEAR(WorkPnt.Int[2], 1000, 1e-6);
       },
       "g.uxb"},
      {"Reference / Save As / pnd Reference for PDF", "h", [r](const std::string& p) { return SavePnt(r, 3, p); },
       [&](const fs::path& p) {
         tpatt card;
         ASSERT_EQ(ReadPnd(p.string(), card), 0);
         ASSERT_EQ(card.N, 3);
         // This format holds d-spacings instead of angles: 26.64 degrees at 1.54056 gives 1.54056
         // / (2 sin 13.32), about 3.343. The expected value is computed with the same wavelength
         // the reference was stored with.
         EXPECT_NEAR(card.Pos[2], TwoThetaToD(1.54056, 26.64), 1e-4);
         EXPECT_EQ(card.Label[2], "101");
       },
       "h.pnd"},
      {"Tools / Save Data Table / X YYY ...", "table.txt",
       [](const std::string& p) {
         // The table takes the selected slots, so both patterns are selected first. One command
         // then yields two files, table_DIF.txt for the scan and table_REF.txt for the reference.
         SetAllSlotsSelected(true);
         return SaveDataTable(p, 2);
       },
       [&](const fs::path& p) {
         std::istringstream in(Text(p));
         std::string line;
         std::getline(in, line);
         // getline removes the line feed but leaves the carriage return, so this also checks the
         // CR LF line end and the tab after the last column.
         EXPECT_EQ(line, "2t\tscan\t\r");
         for (const auto& [tt, y] : all) {
           ASSERT_TRUE(std::getline(in, line));
           double a = 0, b = 0;
           std::istringstream(line) >> a >> b;
           // The tolerances are half a unit in the third decimal for the angle and in the second
           // decimal for the intensity.
           EXPECT_NEAR(a, tt, 5e-4);
           EXPECT_NEAR(b, y, 5e-3);
         }
         std::istringstream ref(Text(p.parent_path() / "table_REF.txt"));
         std::getline(ref, line);
         // The reference table lies beside the other one under its own suffix. Its heading has a
         // blank first column, then the pattern's name over the positions.
         EXPECT_EQ(line, " \t" + Tarvello.Slots.PntSlots[FirstPntSlot].Name + "\t \t\r");
       },
       "table_DIF.txt"},
      {"Ranges / Save", "peaks.ran",
       [](const std::string& p) {
         RangesList.Rows = {{"1", "10.010", "10.050", "", ""}};
         return WriteRanFile(p);
       },
       [&](const fs::path& p) {
         // The rows are cleared so that the values found afterwards can come from the file alone.
         RangesList.Rows.clear();
         ASSERT_TRUE(ReadRanFile(p.string()));
         ASSERT_EQ(RangesList.Rows.size(), 1u);
         EXPECT_EQ(RangesList.Rows[0][1], "10.010");
         EXPECT_EQ(RangesList.Rows[0][2], "10.050");
       },
       "peaks.ran"},
      {"Options / Save Local All", "Tarvello.ini",
       [](const std::string& p) {
         Tarvello.Settings.Sensitivity = 7;
         return WriteIniFile(p);
       },
       [&](const fs::path& p) {
         // Set to another value than the 7 that was saved; without this the check would pass even
         // if the key were not read.
         Tarvello.Settings.Sensitivity = 3;
         ReadIniFile(p.string());
         EXPECT_EQ(Tarvello.Settings.Sensitivity, 7);
       },
       "Tarvello.ini"},
      {"Search results / Save", "found.lss",
       [](const std::string& p) {
         ResetSeaGrid();
         AddSeaCardRow("010-0001");
         SeaWindow.Grid(2, 1) = "Quartz";
         return SaveMatchFile(p);
       },
       [&](const fs::path& p) {
         // The grid is emptied before reading, so the count of 1 and the name must come from the
         // file and not from the row the write step added.
         ResetSeaGrid();
         ASSERT_EQ(ReadLssFile(p.string()), 0);
         ASSERT_EQ(SeaWindow.Count, 1);
         EXPECT_EQ(SeaWindow.Grid.At(2, 1), "Quartz");
       },
       "found.lss"},
      {"File / Save List of Files (sev)", "list.sev",
       [](const std::string& p) { return Uloz(p, NactiCesty(true, true)); },
       [&](const fs::path& p) {
         // Drops the open patterns, so the scan has to be loaded again through the list. That
         // needs the scan's own file on disk, which is why it is saved before the loop. It also
         // empties the slots the other cases write from, so this case must stay last.
         Tarvello.reset();
         OpenSev(p.string());
         ASSERT_EQ(Tarvello.Slots.XrdCount, 1) << (PendingMessages().empty() ? "" : PendingMessages().front());
         EXPECT_EQ(Tarvello.Slots.XrdSlots[1].Name, "scan");
       },
       "list.sev"},
  };
  // The scan's own file for the list of files.
  ASSERT_TRUE(SaveXrd(x, 7, (dir_ / "scan.xy").string()));
  for (const SaveCase& c : cases) {
    // Names the command in each failure, including those raised inside the readBack lambdas.
    SCOPED_TRACE(c.command);
    ClearMessages();
    // Gives each command a folder of its own. Slashes and spaces become underscores, so that the
    // slash does not make nested folders: "Ranges / Save" gives "Ranges___Save".
    std::string folder = c.command;
    for (char& ch : folder)
      if (ch == '/' || ch == ' ') ch = '_';
    const fs::path into = dir_ / folder;
    fs::create_directories(into);
    ASSERT_TRUE(c.write((into / c.file).string())) << (PendingMessages().empty() ? "" : PendingMessages().front());
    // The file must exist under the name the command really uses, which need not be the name
    // passed to it.
    ASSERT_TRUE(fs::exists(into / c.written));
    c.readBack(into / c.written);
    // A folder that is not there: false, the file named, nothing made.
    ClearMessages();
    // The folder "gone" is not created by the test, so opening the output must fail whatever user
    // runs it.
    const fs::path missing = dir_ / "gone" / c.file;
    EXPECT_FALSE(c.write(missing.string()));
    const std::vector<std::string> said = PendingMessages();
    ASSERT_FALSE(said.empty());
    // The first message must hold the full path of the folder, so that the user can see where the
    // write went wrong.
    EXPECT_NE(said.front().find((dir_ / "gone").string()), std::string::npos) << said.front();
    // Checks the folder rather than the file: a writer that creates missing folders would fail
    // here too.
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
  }
  // No temporary file is left beside any file written.
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace

namespace {

// Each scan of the real RAS file saved as XY holds the counts as read and
// the step time read (5.98 s, not 60 times that), and reads back to them;
// so it does after the successive addition has stacked the scans (the
// second lowered by its minimum less 1 on screen).
TEST_F(SaveCommandsTest, RealScanSavedAsXyKeepsCountsAndStepTime) {
  const std::string ras = std::string(MORVELAN_TESTDATA_DIR) + "/real/inas_layer_radial_002_004.ras";
  if (!std::ifstream(ras).good()) {
    // On a build server a missing data file is an error, so the test cannot drop out unnoticed
    // there; elsewhere it is skipped.
    if (std::getenv("CI")) FAIL() << "no " << ras;
    GTEST_SKIP() << "real instrument files not present";
  }
  // The slots in use before opening. The fixture's own scan is among them, and the difference from
  // the later list gives the slots the file filled.
  const std::vector<int> before = ListUsedXrd();
  ASSERT_GT(OpenXrd(5, ras), 0);
  // Holds copies of the intensities as read. They must be copies, because the stacking below
  // changes the values in the series and these stay the reference for both passes.
  std::vector<std::pair<int, std::vector<double>>> scans;
  for (int s : ListUsedXrd())
    if (std::find(before.begin(), before.end(), s) == before.end()) scans.push_back({s, Tarvello.Slots.Series[s].YValues()});
  ASSERT_EQ(scans.size(), 2u);
  // The unstacked pass has to come first, since nothing in the loop takes the stacking back.
  for (const bool stacked : {false, true}) {
    if (stacked) {
      SuccessiveAdd(0);
      // Makes sure that at least one scan's shown values differ from its counts; otherwise the
      // second pass would only repeat the first.
      bool moved = false;
      for (const auto& [s, counts] : scans) moved = moved || Tarvello.Slots.Series[s].YValues() != counts;
      ASSERT_TRUE(moved) << "the stacked view changes the shown intensities";
    }
    for (const auto& [s, counts] : scans) {
      SCOPED_TRACE("slot " + std::to_string(s) + (stacked ? " stacked" : ""));
      const double stepTime = Tarvello.Slots.XrdSlots[s].StepTime;
      // The speed is per minute, hence the factor 60: 0.004 / 0.0401 is about 0.0998 minutes, or
      // 5.98 seconds.
      ASSERT_NEAR(stepTime, 5.9834, 1e-4);  // 0.004 degrees at 0.0401 degrees a minute
      const std::string xy = (dir_ / ("inas" + std::to_string(s) + ".xy")).string();
      ASSERT_TRUE(SaveXrd(s, 7, xy, nullptr)) << morvelan::PendingMessages().front();
      // The newline in the search text makes sure the key starts a line. The value is matched by
      // its first digits, so further decimals may follow.
      EXPECT_NE(Text(xy).find("\n_STEPTIME=5.983"), std::string::npos) << Text(xy).substr(0, 200);
      ASSERT_EQ(ReadXy(xy), 0);
      ASSERT_EQ(WorkXrd.H.N, static_cast<int>(counts.size()));
      EXPECT_NEAR(WorkXrd.H.StepTime, stepTime, 1e-6);
      // The reader's array counts from 1, hence i + 1. The tolerance of 0.0051 just covers
      // rounding to two decimals, which is off by up to 0.005.
      for (size_t i = 0; i < counts.size(); ++i) ASSERT_NEAR(WorkXrd.Y[i + 1], counts[i], 0.0051) << i;
    }
  }
}

}  // namespace
