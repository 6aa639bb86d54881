// The fit-all tables: rows per diffractogram, columns per reference line,
// sorting and the seven table files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/tarvello/fitall.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/tarvellofit.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// These tests place a made-up fit in Tarvello.FitWork, let StoreFitAllRow copy it into the fit-all
// tables, and then check, sort or save them. There are seven tables of the same shape, one for
// each fitted or derived quantity, with a row for each diffractogram slot and a column for each
// reference line. Grid and Row read the live tables in Tarvello.FitAllTables. SetFit has to come
// before each StoreFitAllRow, which takes whatever fit the shared work area holds.
struct FitPeak {
  int RefLine;
  std::string Label;
  double I, T, H, E, A;
};

// The fit of slot `slot` with these peaks, as the engine holds it.
void SetFit(int slot, const std::vector<FitPeak>& peaks) {
  TFitWork& f = Tarvello.FitWork;
  f.XrdSlot = slot;
  f.Lambda1 = 1.54056;
  f.np = static_cast<int>(peaks.size());
  // Peaks count from 1 in the engine and from 0 in the vector. Each peak is spread over five
  // records, one for each kind of parameter, and only the position record carries the reference
  // line and label.
  for (int k = 1; k <= f.np; ++k) {
    const FitPeak& p = peaks[k - 1];
    FitRecord(fkIntensity, k).Value = p.I;
    FitRecord(fkPosition, k).Value = p.T;
    FitRecord(fkPosition, k).RefLine = p.RefLine;
    FitRecord(fkPosition, k).Label = p.Label;
    FitRecord(fkFWHM, k).Value = p.H;
    FitRecord(fkEta, k).Value = p.E;
    FitRecord(fkAsymmetry, k).Value = p.A;
  }
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the line ends, so files are compared byte by byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const TGridCells& Grid(int page) { return Tarvello.FitAllTables.Grids[page]; }

std::vector<std::string> Row(int page, int r) {
  std::vector<std::string> v;
  // Cells are addressed by column first and row second.
  for (int c = 0; c < Grid(page).ColCount; ++c) v.push_back(Grid(page).At(c, r));
  return v;
}

class FitAllTest : public TarvelloTest {};

TEST_F(FitAllTest, SameSlotTwiceKeepsOneRowWithTheSecondFit) {
  SetFit(7, {{3, "A", 100, 30, 0.1, 0.5, 1}});
  StoreFitAllRow();
  // The message gives the indexes of the last row and column written. Indexes 0 and 1 are the
  // fixed ones, so the first data cell is at 2, 2.
  EXPECT_EQ(Tarvello.FitWork.Status[5], "Saved FitAll r:2 c:2");
  // A second fit of slot 7 has to overwrite its row; the checks below would find a fifth row if it
  // were appended.
  SetFit(7, {{3, "A", 200, 30.5, 0.2, 0.6, 1.1}});
  StoreFitAllRow();
  for (int p = 0; p < FitAllPageCount; ++p) {
    EXPECT_EQ(Grid(p).RowCount, 4);  // two fixed rows, one data row, the empty last row
    // Columns follow the same pattern as rows: two fixed, one for the reference line and an empty
    // last one.
    EXPECT_EQ(Grid(p).ColCount, 4);
    EXPECT_EQ(Grid(p).At(1, 1), FitAllPageInfo(p).Title);
    EXPECT_EQ(Grid(p).At(0, 2), "7");
    EXPECT_EQ(Grid(p).At(2, 0), "3");
    EXPECT_EQ(Grid(p).At(2, 1), "A");
    EXPECT_EQ(Grid(p).At(3, 2), "");
    EXPECT_EQ(Grid(p).At(0, 3), "");
  }
  EXPECT_EQ(Grid(0).At(2, 2), "30.5000");
  EXPECT_EQ(Grid(2).At(2, 2), "0.2000");
  // Page 5 shows intensity times width, here 200 * 0.2 = 40; the first fit would have given 10.
  EXPECT_EQ(Grid(5).At(2, 2), "40.00");
}

TEST_F(FitAllTest, ColumnsInOrderOfFirstAppearanceAndSorted) {
  SetFit(2, {{3, "a", 1, 30, 0.1, 0.5, 1}, {5, "b", 1, 31, 0.1, 0.5, 1}});
  StoreFitAllRow();
  SetFit(1, {{5, "b", 1, 31.1, 0.1, 0.5, 1}, {8, "c", 1, 32, 0.1, 0.5, 1}, {-1, " ", 1, 33, 0.1, 0.5, 1}});
  StoreFitAllRow();
  EXPECT_EQ(Tarvello.FitWork.Status[5], "Saved FitAll r:3 c:4");
  EXPECT_EQ(Row(0, 0), (std::vector<std::string>{"", "", "3", "5", "8", ""}));
  EXPECT_EQ(Row(0, 2), (std::vector<std::string>{"2", "", "30.0000", "31.0000", "", ""}));
  EXPECT_EQ(Row(0, 3), (std::vector<std::string>{"1", "", "", "31.1000", "32.0000", ""}));
  SortFitAllTables();
  EXPECT_EQ(Row(0, 0), (std::vector<std::string>{"", "", "3", "5", "8", ""}));
  // Rows by slot number: slot 1 first.
  EXPECT_EQ(Row(3, 2), (std::vector<std::string>{"1", "", "", "0.500", "0.500", ""}));
  // Sorting has to treat all pages alike: this is the eta page, while the order before sorting was
  // checked on the position page.
  EXPECT_EQ(Row(3, 3), (std::vector<std::string>{"2", "", "0.500", "0.500", "", ""}));
}

TEST_F(FitAllTest, ColumnsEnteredBackwardsSortAscendingWithTheirValues) {
  SetFit(4, {{8, "late", 1, 40, 0.1, 0.5, 1}, {3, "early", 1, 20, 0.1, 0.5, 1}});
  StoreFitAllRow();
  SetFit(3, {{12, "x", 1, 50, 0.1, 0.5, 1}});
  StoreFitAllRow();
  // Row 3 belongs to slot 3. Counted as 0 it sorts before slot 4, and its value 50.0000 moves up
  // with it.
  Tarvello.FitAllTables.Grids[0](0, 3) = "no number";  // counts as 0
  SortFitAllTables();
  EXPECT_EQ(Row(0, 0), (std::vector<std::string>{"", "", "3", "8", "12", ""}));
  // The labels move with their columns, but the two fixed columns stay, so the title remains in
  // column 1.
  EXPECT_EQ(Row(0, 1), (std::vector<std::string>{"", "2theta", "early", "late", "x", ""}));
  EXPECT_EQ(Row(0, 2), (std::vector<std::string>{"no number", "", "", "", "50.0000", ""}));
  EXPECT_EQ(Row(0, 3), (std::vector<std::string>{"4", "", "20.0000", "40.0000", "", ""}));
}

TEST_F(FitAllTest, SaveAllAsksOnceAndWritesTheSevenTables) {
  const auto dir = TestFolder("fitall");
  const auto before = std::filesystem::current_path();
  // The working directory belongs to the whole process, so the previous one is kept and put back
  // at the end.
  std::filesystem::current_path(dir);
  const int slot = StoreXrd("sampleA", {28, 29, 30}, {1, 2, 3});
  SetFit(slot, {{3, "Si111", 1000, 28.4432, 0.1, 0.5, 1}, {5, "Si220", 500, 47.3025, 0.12, 0.5, 1.2}});
  StoreFitAllRow();
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  FileDialogResult chosen;
  // Only the name without its extension matters for the other tables; each of them puts its own
  // extension in its place.
  chosen.files = {(dir / "run1.xft").string()};
  prompter.files.push_back({true, chosen});
  std::vector<std::string> shown;
  Tarvello.Ops.PomZpravaM = [&](const std::string& s) { shown.push_back(s); };
  SaveFitAllTablesAll();
  // One answer serves all seven tables: the first table asks, and the others follow its base name.
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].kind, "Save");
  EXPECT_EQ(prompter.calls[0].request.title, "Fit All Table Theta");
  EXPECT_EQ(prompter.calls[0].request.fileName, "sampleA.xft");
  // In a run over all tables the dialog does not warn about existing files, unlike the save of a
  // single table below.
  EXPECT_FALSE(prompter.calls[0].request.overwritePrompt);
  EXPECT_TRUE(Tarvello.FitAllTables.SaveAll);
  for (const char* ext : {".xft", ".xfi", ".xfh", ".xfe", ".xfa", ".xfg", ".xfd"}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(ReadAll((dir / (std::string("run1") + ext)).string()),
              ReadAll(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/fitall/run1" + ext));
  }
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.back(), "Saved in " + (dir / "run1.xfd").string());
  // The base name is kept with its folder but without an extension, so the next dialog can propose
  // it.
  EXPECT_EQ(Tarvello.FitAllTables.BaseName, (dir / "run1").string());
  // " Save table" asks again, proposes the base name and warns before overwriting.
  Tarvello.FitAllTables.ShownPage = 2;
  prompter.files.push_back({false, FileDialogResult()});
  SaveFitAllShownTable();
  ASSERT_EQ(prompter.calls.size(), 2u);
  // Page 2 is the width table, so the kept base name is proposed with .xfh.
  EXPECT_EQ(prompter.calls[1].request.fileName, (dir / "run1.xfh").string());
  EXPECT_EQ(prompter.calls[1].request.title, "Fit All Table FWHM");
  EXPECT_TRUE(prompter.calls[1].request.overwritePrompt);
  // Saving a single table ends the mode for all tables, even though this dialog was cancelled.
  EXPECT_FALSE(Tarvello.FitAllTables.SaveAll);
  std::filesystem::current_path(before);
}

TEST_F(FitAllTest, CancelAndWriteFailureEndTheRun) {
  const auto dir = TestFolder("fitall");
  SetFit(1, {{3, "a", 1, 30, 0.1, 0.5, 1}});
  StoreFitAllRow();
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  prompter.files.push_back({false, FileDialogResult()});
  SaveFitAllTablesAll();
  // A cancel ends the whole run; if it only skipped one table, up to seven dialogs would follow.
  EXPECT_EQ(prompter.calls.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A folder that does not exist: the message names the file, nothing else is written.
  FileDialogResult chosen;
  chosen.files = {(dir / "missing" / "t.xft").string()};
  prompter.files.push_back({true, chosen});
  SaveFitAllTablesAll();
  const auto messages = PendingMessages();
  // The first failed write stops the run, so there is one message and not one for each of the
  // seven tables.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find((dir / "missing" / "t.xft").string()), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A base name that could not be written to is not kept, and neither the cancel nor the failure
  // leaves a proposal behind.
  EXPECT_EQ(Tarvello.FitAllTables.BaseName, "");
}

}  // namespace
