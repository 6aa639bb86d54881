// Added curves, their normalisation, the exports and the macro language.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"
#include "suite/pelmora/tests/temp_folder.h"

using namespace pelmora;
namespace fs = std::filesystem;

namespace {
// Runs the model without a window, on a small measurement file written into the test's own folder.
// The tests build added curves by macro or by PlotAdd, rescale them, and compare exported files
// line by line. Lines splits at the newline only, so the expected "\r" at the line ends proves
// that the files are written with CR LF. The last test puts the file writers through the same
// failures and then reads two kinds of file back.
struct AddedTest : pelmora_test::TempFolderTest {
  PelmoraModel m;
  // A measurement file of two loops: 300 K and 310 K at 5 mA, 24 points each.
  std::string TwoLoops() {
    std::string t = "two loops\nTset Treg Tabs Theat Tup Tdn nanoV deltV H(T) Heat_mA Heat_mW Date\n";
    for (double tset : {300.0, 310.0})
      for (int i = 0; i < 24; ++i) {
        // The field falls from 1000 to -1200 Oe in points 0 to 11 and climbs back to 1000 in
        // points 12 to 23, so -1200 occurs twice in a row.
        const int h = i < 12 ? 1000 - 200 * i : -1200 + 200 * (i - 12);
        char line[200];
        // The signal is 8 for a positive field and 2 otherwise, the same on both branches. The
        // field is written in tesla: 1000 Oe becomes 0.1000.
        std::snprintf(line, sizeof line, "%.1f %.1f %.1f 2.5 0.5 0 %d 0 %.4f 5.0 50.0 46000.%04d\n", tset, tset, tset,
                      h > 0 ? 8 : 2, h / 10000.0, i);
        t += line;
      }
    return Write("two.ssedat", t);
  }
};
}  // namespace

TEST_F(AddedTest, MacroRebuildsCurvesAndSavesOpenLinesRelative) {
  const std::string data = TwoLoops();
  const fs::path previous = fs::current_path();
  // The macro opens the data file by its bare name, so the working folder must be the test's
  // folder. It is put back at the end of the test.
  fs::current_path(dir);
  {
    // Good and useless commands are mixed. "add 1" comes before data is open, "add 5" is beyond
    // the two groups and "addth 400 5" matches no temperature, so these three add nothing. "UNIT"
    // in capitals must work, and "addth 300 5" finds group 1 by temperature and current.
    std::ofstream(dir / "a.ssemac") << "add 1\nopen two.ssedat\nUNIT 1\nadd 2\nadd 5\naddth 300 5\naddth 400 5\nunit x\n";
  }
  m.RunMacro((dir / "a.ssemac").string());
  ASSERT_EQ(m.Added.size(), 2u);
  EXPECT_EQ(m.Added[0].Entry, 2);
  EXPECT_EQ(m.Added[1].Entry, 1);
  // The title keeps the unit that was in force when the curve was added, although "unit x" has
  // changed the selection since.
  EXPECT_EQ(m.Added[0].Series.Title, "uV/K(dT=Tup) 310K-5.00mA");
  EXPECT_EQ(m.Added[0].Color, 0x0000FFu);
  EXPECT_EQ(m.Controls.Normalization, 0);  // "unit x" selects item 0
  // The memo records what took effect: the full path of the file, and "addth" as the plain "add
  // 1". Unit commands and failed adds are not in it.
  EXPECT_EQ(m.MemoMac, (std::vector<std::string>{"open " + data, "add 2", "add 1"}));
  EXPECT_EQ(m.sgAddSer.At(1, 1), "310K50mW");
  EXPECT_EQ(m.sgAddSer.At(7, 2), "  2.00");
  ASSERT_TRUE(m.SaveMacro((dir / "b.ssemac").string()));
  EXPECT_EQ(Lines((dir / "b.ssemac").string()),
            (std::vector<std::string>{"open two.ssedat\r", "add 2\r", "add 1\r"}));
  // ClearAdded gets its OK from the scripted prompter, so the scope has to be in place before the
  // call.
  morvelan::ScriptedPrompter prompter;
  prompter.dialogAnswers = {morvelan::mrOk};
  morvelan::PrompterScope scope(prompter);
  m.ClearAdded();
  EXPECT_TRUE(m.Added.empty());
  EXPECT_FALSE(m.ExportAddedEnabled);
  ASSERT_TRUE(m.SaveMacro((dir / "c.ssemac").string()));
  // Clearing the curves also drops their "add" lines from the macro, while the "open" line stays.
  EXPECT_EQ(Lines((dir / "c.ssemac").string()), (std::vector<std::string>{"open two.ssedat\r"}));
  fs::current_path(previous);
}

TEST_F(AddedTest, NormalisationOfAddedCurves) {
  m.OpenDataFile(TwoLoops(), 0);
  m.Controls.Normalization = 3;
  m.ListIndex = 2;
  m.RefreshGroup();
  m.PlotAdd();  // the last entry: the selection stays
  EXPECT_EQ(m.ListIndex, 2);
  ASSERT_EQ(m.Added.size(), 1u);
  // Round numbers are put in the cells that ApplyNormToAdded reads, so that the expected factor is
  // exact: 50 mW is 0.05 W, and 0.05 / 2 K = 0.025.
  m.sgAddSer(7, 1) = "2";
  m.sgAddSer(9, 1) = "50";
  // A copy is needed because the rescaling changes the points in place.
  const std::vector<double> before = m.Added[0].Series.Y;
  m.Controls.Normalization = 2;
  m.ApplyNormToAdded();
  for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(m.Added[0].Series.Y[i], before[i] * 0.025);
  EXPECT_EQ(m.Added[0].Series.Title, "310K-5.00mA(uV/K(dT=Tup-Tdn))");
  EXPECT_EQ(m.sgAddSer.At(3, 1), "uV/K(dT=Tup-Tdn)");
  // To "uV/K (dT=Tup)": the factor comes from the Tup(K) cell of the results row (2.50).
  m.Controls.Normalization = 1;
  m.ApplyNormToAdded();
  // The second change starts from the already rescaled points: times 2 takes back the old divisor,
  // and division by 2.5 applies the new one, 0.02 in total.
  EXPECT_DOUBLE_EQ(m.Added[0].Series.Y[0], before[0] * 0.025 * 2 / 2.5);
}

TEST_F(AddedTest, ExportsAgainstGoldenLines) {
  // With no curves the export fails with a message.
  EXPECT_FALSE(m.ExportAdded((dir / "none.dat").string()));
  EXPECT_EQ(morvelan::PendingMessages(), (std::vector<std::string>{"No Added data"}));
  m.FirstLine = "head";
  m.sgAddSer.Resize(10, 3);
  // Cell texts name their place, column letter then row number, so "c2" is column 2 of the second
  // curve and a swapped cell shows up in the golden lines.
  for (int k = 1; k <= 2; ++k)
    for (int c = 0; c < 10; ++c) m.sgAddSer(c, k) = std::string(1, static_cast<char>('a' + c)) + std::to_string(k);
  m.Added.resize(2);
  for (int i = 0; i < 5; ++i) m.Added[0].Series.Add(i * 100, i * 0.5);
  for (int i = 0; i < 3; ++i) m.Added[1].Series.Add(-i * 10.0, -1.25);
  const std::string p = (dir / "add.dat").string();
  ASSERT_TRUE(m.ExportAdded(p));
  // The ten cells of a curve are written as five lines of two, above its x and y columns. The
  // second curve has 3 points against 5, so its last two rows are filled with dashes.
  const std::vector<std::string> golden = {
      "head\r",
      "a1\tb1\ta2\tb2\t\r", "c1\td1\tc2\td2\t\r", "e1\tf1\te2\tf2\t\r", "g1\th1\tg2\th2\t\r", "i1\tj1\ti2\tj2\t\r",
      "    0.00\t 0.000000\t    0.00\t-1.250000\t\r",
      "  100.00\t 0.500000\t  -10.00\t-1.250000\t\r",
      "  200.00\t 1.000000\t  -20.00\t-1.250000\t\r",
      "  300.00\t 1.500000\t     ---\t      ---\t\r",
      "  400.00\t 2.000000\t     ---\t      ---\t\r"};
  EXPECT_EQ(Lines(p), golden);
}

TEST_F(AddedTest, VisibleExportNamesAndEmptyResults) {
  m.DataPath = (dir / "run.ssedat").string();
  m.ResultsHeader();
  m.ChartMode = 2;
  m.ResultsY = 20;
  // On the results page the name comes from the header of the plotted column, "ANE(uV/K)", cut
  // before the bracket.
  EXPECT_EQ(m.ExportVisibleName(), (dir / "run_ANE.dat").string());
  m.ResultsGraph();
  // The table has headers but no numbers, so the graph is empty and the export must fail without
  // creating a file.
  EXPECT_FALSE(m.ExportVisible((dir / "run_ANE.dat").string()));
  EXPECT_FALSE(fs::exists(dir / "run_ANE.dat"));
  m.ChartMode = 1;
  m.ListIndex = 0;
  EXPECT_EQ(m.ExportVisibleName(), (dir / "run_000K.dat").string());
  // The even curves are joined for the export and restored after it.
  m.FirstLine = "head";
  m.WorkSeries.Title = "nanoV";
  m.WorkSeries.Add(10, 1);
  m.WorkSeries.Add(-10, 2);
  m.Even1Series.Visible = true;
  m.Even1Series.Add(10, 0.5);
  m.Even2Series.Add(20, 0.25);
  m.Even2Series.Add(-20, 0.75);
  const std::string p = (dir / "vis.dat").string();
  ASSERT_TRUE(m.ExportVisible(p));
  // The second even half is appended from its last point to its first: after 10 come -20 and then
  // 20. The joined curve has 3 points against 2 of the work curve, whose columns end in dashes.
  EXPECT_EQ(Lines(p), (std::vector<std::string>{
                          "head\r", "    H(Oe)\t    nanoV\t    H(Oe)\t     Even\t\r",
                          "10.000000\t 1.000000\t10.000000\t 0.500000\r",
                          "-10.000000\t 2.000000\t-20.000000\t 0.750000\r",
                          "      ---\t      ---\t20.000000\t 0.250000\r"}));
  EXPECT_TRUE(m.Even1Series.Visible);
  EXPECT_EQ(m.EvenSeries.Count(), 0);
}

// Every command that writes a file: into a folder that is not there, or
// over a folder of that name, it fails, the message names the file, and no
// file (nor a temporary one) is left; into the folder itself it writes a
// file that reads back.
TEST_F(AddedTest, EveryWriterNamesItsFailureAndLeavesNoHalfFile) {
  m.OpenDataFile(TwoLoops(), 0);
  // Gives the writers something to write, so that a failure below can only come from the path.
  m.ListIndex = 1;
  m.RefreshGroup();
  m.PlotAdd();
  m.MemoMac = {"add 1"};
  ASSERT_FALSE(m.Added.empty());
  struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
  };
  const Writer writers[] = {
      {"ExportAdded", [&](const std::string& p) { return m.ExportAdded(p); }},
      {"ExportVisible", [&](const std::string& p) { return m.ExportVisible(p); }},
      {"SaveMacro", [&](const std::string& p) { return m.SaveMacro(p); }},
      // The evaluation file goes beside the data file.
      {"SaveEvaluationFile",
       [&](const std::string& p) {
         // SaveEvaluationFile takes no path but derives it from DataPath, so DataPath is pointed
         // at the wanted name for the call and restored for the reading back below.
         const std::string keep = m.DataPath;
         m.DataPath = morvelan::ChangeFileExt(p, ".ssedat");
         const bool ok = m.SaveEvaluationFile();
         m.DataPath = keep;
         return ok;
       }},
  };
  auto listing = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  };
  fs::create_directories(dir / "taken.pelmora");  // a folder where the file would go
  // Taken after the blocking folder is made, as that folder belongs to the expected listing.
  const std::vector<std::string> before = listing(dir);
  for (const Writer& w : writers) {
    for (const fs::path& bad : {dir / "no such folder" / "out.pelmora", dir / "taken.pelmora"}) {
      // Emptied before each attempt, so that the count of one message below belongs to this
      // attempt alone.
      morvelan::ClearMessages();
      EXPECT_FALSE(w.write(bad.string())) << w.name << " " << bad;
      const std::vector<std::string> said = morvelan::PendingMessages();
      ASSERT_EQ(said.size(), 1u) << w.name;
      EXPECT_NE(said[0].find(bad.string()), std::string::npos) << w.name << ": " << said[0];
      EXPECT_EQ(listing(dir), before) << w.name;
      // The listing does not descend into folders, so a file left inside this one needs its own
      // check.
      EXPECT_TRUE(fs::is_empty(dir / "taken.pelmora")) << w.name;
    }
    morvelan::ClearMessages();
    // The extension has to be .pelmora, because the evaluation file gets that one whatever is
    // asked for.
    const fs::path good = dir / (std::string(w.name) + ".pelmora");
    ASSERT_TRUE(w.write(good.string())) << w.name;
    EXPECT_TRUE(morvelan::PendingMessages().empty()) << w.name;
    const std::vector<std::string> lines = Lines(good.string());
    ASSERT_GE(lines.size(), 1u) << w.name;
    EXPECT_EQ(lines.back().back(), '\r') << w.name << ": the last line is whole";
    // Removed so that the next writer is again compared with the same listing.
    fs::remove(good);
  }
  // The files read back: the evaluation file restores the group's rows and
  // the macro rebuilds the added curve.
  const std::vector<TGroupEntry> groups(m.GroupList.begin(), m.GroupList.begin() + m.GroupCount + 1);
  ASSERT_TRUE(m.SaveEvaluationFile());
  // Spoils the value in memory, so the check passes only if reopening really restores it from the
  // file.
  m.GroupList[1].First = 7;
  ASSERT_TRUE(m.OpenEvaluationFile());
  EXPECT_EQ(m.GroupList[1].First, groups[1].First);
  EXPECT_EQ(m.GroupList[1].Last, groups[1].Last);
  ASSERT_TRUE(m.SaveMacro((dir / "again.ssemac").string()));
  const size_t had = m.Added.size();
  m.RunMacro((dir / "again.ssemac").string());
  // The memo holds just "add 1" and no "open" line, so the replay works on the loaded data and
  // adds one curve to those already there.
  EXPECT_EQ(m.Added.size(), had + 1);
}
