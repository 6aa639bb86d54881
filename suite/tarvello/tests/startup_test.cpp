// Start-up arguments and their dispatch, the type table, the log file and
// the tiling switch.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/startup.h"
#include "tarvello_test_helpers.h"

namespace tarvello_test {
namespace {

namespace fs = std::filesystem;

// Runs each test in a folder of its own (the arguments name files in the
// current folder and the log lies there).
class StartupTest : public TarvelloTest {
protected:
  // The base set-up resets the program state, so it runs before RefDir and the recording
  // operations are set. The old folder is noted before the change, because TearDown needs it to go
  // back.
  void SetUp() override {
    TarvelloTest::SetUp();
    old_ = fs::current_path();
    dir_ = TestFolder("tarvello_startup");
    fs::create_directories(dir_ / "Ref");
    fs::current_path(dir_);
    Tarvello.Values.RefDir = (dir_ / "Ref").string();
    Record();
  }
  // The current folder belongs to the whole process. Going back here, which happens after a failed
  // assertion too, keeps later tests from running in this one's folder.
  void TearDown() override {
    fs::current_path(old_);
    TarvelloTest::TearDown();
  }
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line of a test runs.
  static void Touch(const std::string& name, const std::string& text = "1 2\n") {
    std::ofstream(name) << text;
  }
  // Replaces the operations that open files by ones that note their name, code and path in calls.
  // The tests thus see what the arguments lead to without any file being loaded.
  void Record() {
    calls.clear();
    TarvelloOps& o = Tarvello.Ops;
    // Makes a recorder for operations that take a type code and return a slot; it returns -1, so
    // no slot number comes back. The recorder keeps just the pointer to the name, which is fine
    // for string literals but not for a temporary text.
    auto two = [this](const char* what) {
      return [this, what](int code, const std::string& p) {
        calls.push_back(std::string(what) + " " + std::to_string(code) + " " + p);
        return -1;
      };
    };
    auto one = [this](const char* what) {
      return [this, what](const std::string& p) { calls.push_back(std::string(what) + " " + p); };
    };
    o.OpenXrdLab = two("OpenXrdLab");
    o.OpenXrd = two("OpenXrd");
    o.OpenPnt = two("OpenPnt");
    o.OpenSev = one("OpenSev");
    o.ReadSeaFile = one("ReadSeaFile");
    // Written out because this operation takes a code like those made by two but returns nothing.
    o.OpenSeaList = [this](int kind, const std::string& p) {
      calls.push_back("OpenSeaList " + std::to_string(kind) + " " + p);
    };
    o.ReadRanFile = one("ReadRanFile");
    o.OpenPdfCard = one("OpenPdfCard");
    o.OpenPdfCatalogue = one("OpenPdfCatalogue");
    o.ReadLssFile = one("ReadLssFile");
    o.LoadMacroFile = one("LoadMacroFile");
  }
  std::vector<std::string> calls;
  fs::path old_, dir_;
};

using V = std::vector<std::string>;

// A header line of first, step and last 2-theta, then counts: an engine
// .dat file of kind 2.
const char* DatText = "10 0.5 12 sample\n1 2 3 4 5\n";

TEST_F(StartupTest, ArgumentsOpenFilesByTypeAndSwitch) {
  Touch("a.dat", DatText);
  Touch("b.xy");
  Touch("c.uxd");
  // x.dat lies in Ref alone and x.xy in the current folder alone. This is how the cases tell that
  // -D looks in RefDir and that -Y x ends up with the file in the current folder.
  Touch("Ref/x.dat");
  Touch("x.xy");
  Touch("p.prf");
  // the header line fifth, behind a sample line and three lines of values: kind 11
  Touch("k.dat", "head\nTEMP (K): mesure= 12\nDATE: 2021-03-15 14:22\nw1 w2 w3 w4 1 1\n10 0.5 11\n1 2 3\n");
  Touch("job.TARVELLOMAC");
  Touch("m.xrd");
  Touch("x.cat");
  Touch("s.sea");
  Touch("l.lst");
  Touch("r.ran");
  Touch("f.sev");
  Touch("h.hkl");
  struct Case {
    V args;
    V expected;
  };
  // A switch applies to the argument after it: in the first case a becomes a.dat of kind 2, while
  // b.xy and c.uxd go by their extensions. A switch also beats the extension, as -y with
  // job.TARVELLOMAC shows, and chooses between the two kinds of .prf. For .dat the contents still
  // decide, so k.dat is kind 11 with or without -d.
  std::vector<Case> cases = {
      {{"-d", "a", "b.xy", "c.uxd"}, {"OpenXrd 2 a.dat", "OpenXrd 7 b.xy", "OpenXrd 1 c.uxd"}},
      {{"-D", "x"}, {"OpenXrd 2 " + Tarvello.Values.RefDir + "/x.dat"}},
      {{"-Y", "x"}, {"OpenXrd 7 x.xy"}},
      {{"/d", "a"}, {"OpenXrd 2 a.dat"}},
      {{"-j", "p.prf", "-u", "p.prf"}, {"OpenXrd 9 p.prf", "OpenXrd 4 p.prf"}},
      {{"a.dat", "k.dat", "-d", "k.dat"}, {"OpenXrd 2 a.dat", "OpenXrd 11 k.dat", "OpenXrd 11 k.dat"}},
      {{"-y", "job.TARVELLOMAC"}, {"OpenXrd 7 job.TARVELLOMAC"}},
      {{"job.tarvellomac"}, {"LoadMacroFile job.tarvellomac"}},
      {{"m.xrd"}, {"OpenXrdLab -1 m.xrd"}},
      {{"x.cat"}, {"OpenPdfCatalogue x.cat"}},
      {{"s.sea", "l.lst", "r.ran", "f.sev", "h.hkl"},
       {"ReadSeaFile s.sea", "OpenSeaList 2 l.lst", "ReadRanFile r.ran", "OpenSev f.sev", "OpenPnt 16 h.hkl"}},
      {{"-a", "46-1045"}, {"OpenPdfCard 46-1045"}},
      {{"-t", "missing"}, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    TTarvelloForm::PzRadka(c.args);
    EXPECT_EQ(calls, c.expected) << c.args.front() << " ...";
  }
  // Messages are not cleared between the cases, so this one entry also shows that none of the
  // other cases complained.
  EXPECT_EQ(PendingMessages(), (V{"missing.uxp" + Golden("not-found")}));
}

TEST_F(StartupTest, SwitchesAndTheirPlatformForm) {
  TTarvelloForm::PzRadka({"/logfile", "-g2121", "-legendcb"});
  EXPECT_FALSE(Tarvello.Startup.LogToFile) << "/logfile names a file here";
  EXPECT_EQ(PendingMessages(), (V{"/logfile.uxd not found"})) << "a file of the current type";
  EXPECT_EQ(Tarvello.Startup.TileSwitch, "-g2121");
  EXPECT_TRUE(Tarvello.Startup.LegendCheckBoxes);
  TTarvelloForm::PzRadka({"-LOGFILE"});
  EXPECT_FALSE(Tarvello.Startup.LogToFile) << "the argument processing compares exactly";
  // JoinStartArguments does two things: it ends each argument with " | ", the last one included,
  // and it switches the log on when it meets the log switch.
  std::string joined = JoinStartArguments({"-LOGFILE", "a.uxd"});
  EXPECT_EQ(joined, "-LOGFILE | a.uxd | ");
  EXPECT_TRUE(Tarvello.Startup.LogToFile) << "the creation compares ignoring case";

  // An absolute path is a file, not a switch.
  std::string abs = (dir_ / "c.uxd").string();
  Touch("c.uxd");
  calls.clear();
  TTarvelloForm::PzRadka({abs});
  EXPECT_EQ(calls, (V{"OpenXrd 1 " + abs}));
}

TEST_F(StartupTest, TypeTableAndExtensions) {
  const V table = {".uxd", ".dat", ".raw", ".prf", ".ras", ".asc", ".xy", ".xrdml", ".prf", ".xml", ".dat",
                   ".dat", ".uxp", ".uxb", ".pnd", ".hkl", ".sev", ".sea", ".lst", ".ran", ".cat", ".lss"};
  // Type codes start at 1 and the table at 0, hence c - 1. Some extensions stand for several
  // codes, for example .prf for 4 and 9 and .dat for 2, 11 and 12.
  for (int c = 1; c <= 22; ++c) EXPECT_EQ(TypeTableExtension(c), table[static_cast<size_t>(c - 1)]) << c;
  EXPECT_EQ(TypeTableExtension(0), "");
  // The second argument is the type in use. It is kept if the extension fits it (.prf with 9 stays
  // 9), otherwise the first code of that extension is taken (.prf with 0 gives 4). An unknown
  // extension leaves the type as it is, and .xrd gives -1.
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.XY", 0), 7);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.prf", 9), 9);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.prf", 0), 4);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.dat", 12), 12);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.xrd", 3), -1);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.foo", 3), 3);
  EXPECT_EQ(TTarvelloForm::ExtToTyp("a.foo", 0), 0);
  Touch("n.dat", "text\n10 100\n10.5 200\n");  // x y lines: the two-column kind
  EXPECT_EQ(TTarvelloForm::ExtToTyp("n.dat", 0), 12) << "refined by the file's contents";
}

TEST_F(StartupTest, AtMost150Arguments) {
  std::vector<std::string> store;
  std::vector<const char*> argv = {"tarvello"};
  for (int i = 0; i < 151; ++i) store.push_back("f" + std::to_string(i) + ".uxd");
  // A separate loop, because growing store could move its strings and leave the pointers in argv
  // dangling. For the same reason store grows again only after argv has been used.
  for (const std::string& s : store) argv.push_back(s.c_str());
  V list = TTarvelloForm::PripravPzRadku(static_cast<int>(argv.size()), argv.data());
  // Of 151 arguments behind the program name 150 are kept, and the cut is reported by one message.
  EXPECT_EQ(list.size(), 150u);
  EXPECT_EQ(PendingMessages().size(), 1u);
  ClearMessages();
  store.push_back("f151.uxd");
  TTarvelloForm::PzRadka(store);
  // store holds 152 names of files that do not exist. The two beyond the limit are neither looked
  // for nor reported.
  EXPECT_EQ(PendingMessages().size(), 150u) << "one 'not found' per processed argument";
}

TEST_F(StartupTest, LogLinesCountSecondsFromTheFirst) {
  VirtualClock clock(0);
  ClockScope scope(clock);
  // Written at time 0 with the log off. If it started the count, the second line below would read
  // 6.250s and not 1.250s.
  WriteLogLine("dropped: logging is off");
  Tarvello.Startup.LogToFile = true;
  clock.Advance(5000);
  WriteLogLine("FormCreate start");
  clock.Advance(1250);
  WriteLogLine("Inic start");
  // The file is read in the middle of the test, so a line has to be on disk when WriteLogLine
  // returns.
  std::ifstream f("Tarvello.log");
  std::string l1, l2, l3;
  std::getline(f, l1);
  std::getline(f, l2);
  EXPECT_EQ(l1, Golden("log-first-line"));
  EXPECT_EQ(l2, "   1.250s: Inic start");
  EXPECT_FALSE(std::getline(f, l3));

  // An unwritable folder drops the line.
  fs::create_directories("locked");
  // Read and enter, but no write: the folder can become the current one, yet no file can be
  // created in it.
  chmod("locked", 0500);
  fs::current_path("locked");
  WriteLogLine("lost");
  fs::current_path(dir_);
  // The write permission is given back so that the folder can be filled and removed again.
  chmod("locked", 0700);
  // The superuser is not bound by the permission bits and would create the log, so the check is
  // left out for it.
  if (geteuid() != 0) {
    EXPECT_FALSE(fs::exists("locked/Tarvello.log"));
  }
}

TEST_F(StartupTest, TilingSwitchAndProgramName) {
  TileRect r;
  // The four digits are number of columns, column, number of rows and row, the positions counted
  // from 1. -g3131 is column 1 of 3 and row 1 of 3: 1200 / 3 = 400 wide and 900 / 3 = 300 high.
  ASSERT_TRUE(TileRectangle("-g3131", 0, 0, 1200, 900, r));
  EXPECT_EQ(r.Width, 400);
  EXPECT_EQ(r.Height, 300);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  ASSERT_TRUE(TileRectangle("-g2121", 0, 0, 1200, 900, r));
  EXPECT_EQ(r.Width, 600);
  EXPECT_EQ(r.Height, 450);
  ASSERT_TRUE(TileRectangle("-g3222", 0, 0, 1200, 900, r));
  // -g3222 is column 2 of 3 and row 2 of 2, so it starts one width (400) from the left and one
  // height (450) from the top.
  EXPECT_EQ(r.Left, 400);
  EXPECT_EQ(r.Top, 450);
  // A position beyond its count (column 3 of 2, row 3 of 1), a count of 0, a wrong number of
  // digits and a letter are refused.
  for (const char* bad : {"-g1201", "-g2311", "-g2113", "-g212", "-g21211", "-gx121", "-g"})
    EXPECT_FALSE(TileRectangle(bad, 0, 0, 1200, 900, r)) << bad;
  EXPECT_EQ(MakeProgramName(), Golden("program-name"));
  EXPECT_EQ(Tarvello.Startup.ProgramName, "Tarvello V260615");
}

}  // namespace
}  // namespace tarvello_test
