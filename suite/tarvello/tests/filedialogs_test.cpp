// The open dialogs: the filter entry's preferred type code, skipped files,
// the kept filter index, and the reference folder as start folder.
#include <fstream>

#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/toolrun.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

// These tests run the open and save dialogs without a window: a ScriptedPrompter hands out
// prepared answers and records each request. In the fixture the functions that would open a file
// are replaced by one that only notes the type code and path, so the tests see what the dialog
// code decided and not what a reader makes of it. An answer has to be queued before the command
// runs; with none queued, the dialog counts as cancelled. The start folder OpenDialogDir is a
// global and is cleared before and after each test.
class FileDialogsTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    OpenDialogDir.clear();
    Tarvello.Ops.OpenXrd = [this](int code, const std::string& f) {
      opened.push_back(std::to_string(code) + " " + f);
      return -1;
    };
    // Diffractograms and references are noted in the same list, so only the code in front of the
    // path tells them apart.
    Tarvello.Ops.OpenPnt = Tarvello.Ops.OpenXrd;
  }
  void TearDown() override {
    OpenDialogDir.clear();
    TarvelloTest::TearDown();
  }
  std::vector<std::string> opened;
};

TEST_F(FileDialogsTest, FilterEntryChoosesTheTypeCode) {
  struct Case {
    int filterIndex;
    std::string file;
    std::string opened;  // empty: skipped
  };
  // The entry decides where an extension is ambiguous: .prf is type 9 under entry 11 but type 4
  // under entry 1. For the unknown .foo, entry 3 supplies type 10, while entries 12 and 14 supply
  // none and the file is skipped. Blanks after a file name are cut off.
  const Case cases[] = {{11, "/d/p.prf", "9 /d/p.prf"},  {1, "/d/p.prf", "4 /d/p.prf"},
                        {3, "/d/x.foo", "10 /d/x.foo"}, {12, "/d/x.foo", ""},
                        {14, "/d/x.foo", ""},           {2, "/d/a.uxd  ", "1 /d/a.uxd"}};
  ScriptedPrompter p;
  PrompterScope scope(p);
  for (const Case& c : cases) {
    opened.clear();
    p.calls.clear();
    FileDialogResult r;
    r.files = {c.file};
    r.filterIndex = c.filterIndex;
    p.files.push_back({true, r});
    TTarvelloForm::OtevriSouborXrd();
    EXPECT_EQ(opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.filterIndex << " " << c.file;
    // The chosen entry is kept even when the file itself was skipped.
    EXPECT_EQ(Tarvello.Settings.OpenDiffractionFile, c.filterIndex);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].request.title, "Tarvello - Open Diffractogram");
    EXPECT_TRUE(p.calls[0].request.multiSelect);
  }
  // The next dialog starts at the kept entry; a cancelled one keeps it.
  p.calls.clear();
  TTarvelloForm::OtevriSouborXrd();
  // Entry 2 is the one the last case left behind.
  EXPECT_EQ(p.calls.at(0).request.filterIndex, 2);
  EXPECT_EQ(Tarvello.Settings.OpenDiffractionFile, 2);
}

TEST_F(FileDialogsTest, ReferencesFromTheReferenceFolder) {
  Tarvello.Values.RefDir = "/suite/Ref";
  ScriptedPrompter p;
  PrompterScope scope(p);
  FileDialogResult r;
  r.files = {"/suite/Ref/q.uxp", "/suite/Ref/notes.txt"};
  r.filterIndex = 3;
  p.files.push_back({true, r});
  TTarvelloForm::OtevriPntSpecDir();
  // The text file chosen together with the reference is passed over silently and does not stop the
  // other from opening.
  EXPECT_EQ(opened, (std::vector<std::string>{"13 /suite/Ref/q.uxp"}));
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].request.initialDir, "/suite/Ref");
  EXPECT_EQ(p.calls[0].request.title, "Tarvello - Open Reference");
  EXPECT_EQ(Tarvello.Settings.OpenReferenceFile, 3);
  // The reference folder serves this dialog only; it must not become the start folder of the other
  // open dialogs.
  EXPECT_EQ(OpenDialogDir, "");
  // The function turns a filter entry into a type code, and the two numberings differ: entry 13
  // means type 17. Entry 0 gives 0, no preference.
  EXPECT_EQ(PreferredXrdCode(13), 17);
  EXPECT_EQ(PreferredXrdCode(0), 0);
}

TEST_F(FileDialogsTest, SearchListsNeedTheCatalogue) {
  const std::string dir = TestFolder("tarvello_searchlists").string();
  const std::string list = dir + "/found.lss";
  std::ofstream(list) << "x\n";
  std::vector<std::string> read;
  // The hooks below capture this flag and the card count by reference, so the test can switch the
  // catalogue on midway.
  bool ready = false;
  int cards = 0;
  TarvelloOps& o = Tarvello.Ops;
  o.IsPdfReady = [&] { return ready; };
  o.ReadSearchList = [&](int kind, const std::string& f) {
    read.push_back(std::to_string(kind) + " " + f);
    return true;
  };
  o.RefillSearchWindow = [&] { return cards; };
  // Without the catalogue the command ends quietly, although the list file exists.
  OpenSeaList(3, list);
  EXPECT_TRUE(read.empty());
  ready = true;
  // Now the catalogue is ready, and a missing file is reported before the list reader is called.
  OpenSeaList(3, dir + "/gone.lss");
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{dir + "/gone.lss not found"}));
  ClearMessages();
  ScriptedPrompter p;
  PrompterScope scope(p);
  FileDialogResult r;
  r.files = {list};
  p.files.push_back({true, r});
  OpenSearchListDialog();
  EXPECT_EQ(read, (std::vector<std::string>{"3 " + list}));
  // The list was read, but the refilled window holds 0 cards, and this is what the user is told.
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"No phases found"}));
  EXPECT_EQ(p.calls.at(0).request.filter,
            "Pattern Lists (lss,lst)|*.lss;*.lst|Search results (lss)|*.lss|PDF list (lst)|*.lst");
  std::filesystem::remove_all(dir);
}

TEST_F(FileDialogsTest, SaveDialogs) {
  const int s = StoreXrd("scan", {10, 10.02}, {1, 2});
  FileDialogRequest r = SetSaveDialog("Ranges", ".ran");
  EXPECT_EQ(r.filter, "Ranges (*.ran)|*.ran|All Files (*.*)|*.*");
  EXPECT_EQ(r.defaultExt, "ran");
  // The proposed name is that of the stored pattern with the extension attached.
  EXPECT_EQ(r.fileName, "scan.ran");

  ScriptedPrompter p;
  PrompterScope scope(p);
  // This drive value is not a locked-coupled scan, the only kind whose zoom may be saved.
  Tarvello.Slots.XrdSlots[s].Drive = 2;
  SaveXrdAs(1, 1, ZoomRange{0, 90});
  // The single recorded call is the message, so the refusal comes before any file dialog.
  EXPECT_TRUE(p.calls.size() == 1 && p.calls[0].kind == "MessageDlg");
  EXPECT_EQ(p.Messages(), (std::vector<std::string>{"Save zoom only allowed for locked-coupled scan"}));
  p.calls.clear();
  // The process number keeps test runs at the same time from writing to the same file.
  const std::string target = ::testing::TempDir() + "tarvello_saveas_" + std::to_string(getpid()) + ".xy";
  FileDialogResult chosen;
  chosen.files = {target};
  p.files.push_back({true, chosen});
  // With 0 as second argument the whole pattern is saved, so the drive set above no longer
  // matters.
  SaveXrdAs(3, 0, ZoomRange{});
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].request.title, "Save As");
  EXPECT_EQ(p.calls[0].request.filter, "2column (xy)|*.xy|");
  EXPECT_EQ(p.calls[0].request.fileName, "scan");
  EXPECT_TRUE(std::filesystem::exists(target));
  // The file lies directly in the common temporary folder, which no teardown here empties.
  std::filesystem::remove(target);
}

}  // namespace
