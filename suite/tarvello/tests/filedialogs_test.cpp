// The open dialogs: the filter entry's preferred type code, skipped files,
// the kept filter index, and the reference folder as start folder.
#include "suite/tarvello/filedialogs.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;

class FileDialogsTest : public TarvelloTest {
protected:
  void SetUp() override {
    TarvelloTest::SetUp();
    OpenDialogDir.clear();
    Tarvello.Ops.OpenXrd = [this](int code, const std::string& f) {
      opened.push_back(std::to_string(code) + " " + f);
      return -1;
    };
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
    EXPECT_EQ(Tarvello.Settings.OpenDiffractionFile, c.filterIndex);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].request.title, "Tarvello - Open Diffractogram");
    EXPECT_TRUE(p.calls[0].request.multiSelect);
  }
  // The next dialog starts at the kept entry; a cancelled one keeps it.
  p.calls.clear();
  TTarvelloForm::OtevriSouborXrd();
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
  EXPECT_EQ(opened, (std::vector<std::string>{"13 /suite/Ref/q.uxp"}));
  ASSERT_EQ(p.calls.size(), 1u);
  EXPECT_EQ(p.calls[0].request.initialDir, "/suite/Ref");
  EXPECT_EQ(p.calls[0].request.title, "Tarvello - Open Reference");
  EXPECT_EQ(Tarvello.Settings.OpenReferenceFile, 3);
  EXPECT_EQ(OpenDialogDir, "");
  EXPECT_EQ(PreferredXrdCode(13), 17);
  EXPECT_EQ(PreferredXrdCode(0), 0);
}

}  // namespace
