// The settings file: ranges of every key kind, column widths, the fallback
// folder, the written keys and the fields that are never stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/selvane/selvane_settings.h"

namespace fs = std::filesystem;
using namespace morvelan;
using namespace morvelan::selvane;

namespace {

// A scratch folder that lives as long as the object. The process number keeps parallel runs apart
// and the counter keeps the folders of one run apart, so a test can hold its files without meeting
// those of another.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("selvane_settings_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(counter()++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // The counter sits inside a function, so the struct needs no separate definition of a static
  // member. The increment comes after the read, and the first folder gets 0.
  static int& counter() { static int n = 0; return n; }
  std::string Write(const std::string& name, const std::string& text) const {
    // A name may carry a folder, as "config/Selvane.ini" does, and a file stream does not create
    // folders itself.
    fs::create_directories((path / name).parent_path());
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the caller reads it.
    std::ofstream(path / name) << text;
    return (path / name).string();
  }
};

// Returns the whole file with its line ends, for comparisons of key order and exact text. A file
// that cannot be opened gives an empty string.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(SelvaneSettings, KeysAreTakenOnlyInsideTheirRanges) {
  // Each row names its target by a member pointer, either a real or an integer one, and leaves the
  // other null. The expected value is a double for both, which holds these small integers exactly.
  struct Case {
    const char* text;
    double TOptions::*real;
    int TOptions::*integer;
    double expected;
  };
  // A value out of range or unreadable leaves the default in place; it is not moved to the nearest
  // limit. Distances=99 gives 3.0, and 181 for the end angle gives 100 although 180 is still
  // taken. The two VZE keys are translated on reading: a 0 becomes 1 in VzeDecimals and 100 in
  // VzeEsd.
  const Case cases[] = {
      {"[Limit]\nDistances=99\n", &TOptions::LimitDistances, nullptr, 3.0},
      {"[Limit]\nDistances=12\n", &TOptions::LimitDistances, nullptr, 12.0},
      {"[Limit]\nDistances=8.5\n", &TOptions::LimitDistances, nullptr, 8.5},
      {"[Limit]\nBVS=0\n", &TOptions::LimitBvs, nullptr, 3.5},
      {"[Limit]\nStepYdist=9\n", &TOptions::StepYdist, nullptr, 0.1},
      {"[Distances]\nLimit_adjust=1.5\n", &TOptions::LimitAdjust, nullptr, 1.1},
      {"[Distances]\nLimit_adjust=1.45\n", &TOptions::LimitAdjust, nullptr, 1.45},
      {"[Distances]\nLimit_adjust=1\n", &TOptions::LimitAdjust, nullptr, 1.1},
      {"[PCR]\nDif_2theta_Start=0\n", &TOptions::Dif2ThetaStart, nullptr, 2.0},
      {"[PCR]\nDif_2theta_End=180\n", &TOptions::Dif2ThetaEnd, nullptr, 180.0},
      {"[PCR]\nDif_2theta_End=181\n", &TOptions::Dif2ThetaEnd, nullptr, 100.0},
      {"[Distances]\nDecimals_Distances=7\n", nullptr, &TOptions::DecimalsDistances, 3},
      {"[Distances]\nDecimals_Distances=6\n", nullptr, &TOptions::DecimalsDistances, 6},
      {"[Distances]\nAmong_Atoms=0\n", nullptr, &TOptions::AmongAtoms, 0},
      {"[Distances]\nAmong_Atoms=2\n", nullptr, &TOptions::AmongAtoms, 1},
      {"[Decimal_Places]\nDec_Formula=0\n", nullptr, &TOptions::DecFormula, 2},
      {"[Decimal_Places]\nDec_Biso=9\n", nullptr, &TOptions::DecBiso, 9},
      {"[Decimal_Places]\nDec_Biso=abc\n", nullptr, &TOptions::DecBiso, 2},
      {"[VZE]\nAuto_decimal_places=0\nSave_esd=0\n", nullptr, &TOptions::VzeDecimals, 1},
      {"[VZE]\nSave_esd=0\n", nullptr, &TOptions::VzeEsd, 100},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Fresh options for every row: a refused key leaves the field untouched, so a value from the
    // row before would otherwise hide the default.
    TOptions o;
    TSettingsState s;
    ReadSettings(dir.Write("Selvane.ini", c.text), o, s);
    double got = c.real ? o.*c.real : o.*c.integer;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.text;
  }
}

TEST(SelvaneSettings, MissingFileLeavesDefaultsAndFormDefaultsComeFromTheWindow) {
  TOptions o;
  TSettingsState s;
  // Without a file the window sizes passed in are not used either, and the width keeps its -1.
  ReadSettings("/nonexistent/Selvane.ini", o, s, 900, 500, 300);
  EXPECT_EQ(o.FormWidth, -1);
  TempDir dir;
  // Once the file exists, keys it lacks are filled from the window: the width becomes 900 and the
  // output edge 300, while the height comes from the file.
  ReadSettings(dir.Write("Selvane.ini", "[Form]\nHeight=640\n"), o, s, 900, 500, 300);
  EXPECT_EQ(o.FormWidth, 900);
  EXPECT_EQ(o.FormHeight, 640);
  EXPECT_EQ(o.OutputLeft, 300);
}

TEST(SelvaneSettings, WindowSizesBeyondAnyScreenAreNotTaken) {
  // A damaged [Form] asked for a window of 2147483647 pixels, which the
  // display could not hold (the program crashed painting it), or gave a
  // negative output-pane edge that overflowed the splitter arithmetic.
  struct Case {
    const char* text;
    int width, height, left;
  };
  // Each key is judged on its own, so a refused width does not cost the valid height beside it.
  // The bounds are tight: 16000 is taken and 16001 is not, and 0 is a valid output edge.
  const Case cases[] = {
      {"[Form]\nWidth=1200\nHeight=800\nOutputLeft=400\n", 1200, 800, 400},
      {"[Form]\nWidth=2147483647\nHeight=800\n", 900, 800, 300},
      {"[Form]\nHeight=99999\nOutputLeft=-2147483648\n", 900, 500, 300},
      {"[Form]\nWidth=-5\nOutputLeft=16001\n", 900, 500, 300},
      {"[Form]\nWidth=16000\nOutputLeft=0\n", 16000, 500, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    TOptions o;
    TSettingsState s;
    ReadSettings(dir.Write("Selvane.ini", c.text), o, s, 900, 500, 300);
    EXPECT_EQ(o.FormWidth, c.width) << c.text;
    EXPECT_EQ(o.FormHeight, c.height) << c.text;
    EXPECT_EQ(o.OutputLeft, c.left) << c.text;
  }
  // Column widths share the upper bound of 16000. A refused item keeps the design width of its
  // column and does not stop the items after it.
  std::vector<int> w = DesignAtomWidths();
  ApplyColumnWidthText("2147483647;16001;16000", w);
  EXPECT_EQ(w[0], DesignAtomWidths()[0]);
  EXPECT_EQ(w[1], DesignAtomWidths()[1]);
  EXPECT_EQ(w[2], 16000);
}

TEST(SelvaneSettings, ColumnWidthListsSetOnlyWidthsAboveEight) {
  std::vector<int> w = DesignLatticeWidths();
  ApplyColumnWidthText("30;8;40", w);
  EXPECT_EQ(w[0], 30);
  EXPECT_EQ(w[1], 64);  // 8 is not above 8: the design width stays
  EXPECT_EQ(w[2], 40);
  EXPECT_EQ(w[3], 60);
  std::vector<int> a = DesignAtomWidths();
  // Seventeen items meet fourteen columns. The unreadable and the empty item still use up their
  // places, so 25 lands in the third column; 1 to 8 leave the design widths, 9, 10 and 11 are
  // taken, and the last three items have no column.
  ApplyColumnWidthText("x;;25;1;2;3;4;5;6;7;8;9;10;11;12;13;99", a);  // more items than columns
  EXPECT_EQ(a, (std::vector<int>{20, 30, 25, 10, 58, 58, 58, 42, 48, 42, 36, 9, 10, 11}));
  TempDir dir;
  TOptions o;
  TSettingsState s;
  // The same list now goes through the file, which shows that the key reaches the lattice columns
  // under the same rule.
  ReadSettings(dir.Write("Selvane.ini", "[Form]\nColumnWidths_Latt=30;8;40\n"), o, s);
  EXPECT_EQ(s.LatticeColumnWidths[0], 30);
  EXPECT_EQ(s.LatticeColumnWidths[1], 64);
  EXPECT_EQ(s.LatticeColumnWidths[2], 40);
}

TEST(SelvaneSettings, WriteStoresTheKeysInOrderAndTheTwoThetaRule) {
  TempDir dir;
  TOptions o;
  o.Dif2ThetaStart = 2.0;
  // The end angle is written as a whole number, so 179.6 becomes 180, a value the reader still
  // accepts.
  o.Dif2ThetaEnd = 179.6;
  o.LimitDistances = 12;  // typed into the dialog: taken there, written as is
  std::string file = (dir.path / "Selvane.ini").string();
  ASSERT_TRUE(WriteSettings(file, o));
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("PCR", "Dif_2theta_End", ""), "180");
  EXPECT_EQ(ini.ReadString("PCR", "Dif_2theta_Start", ""), "2");
  EXPECT_EQ(ini.ReadString("Limit", "Distances", ""), "12");
  EXPECT_EQ(ini.ReadString("VZE", "Auto_decimal_places", ""), "1");
  // Window sizes are read from [Form], but this writer does not put that section into the file.
  EXPECT_FALSE(ini.SectionExists("Form"));
  EXPECT_FALSE(ini.SectionExists("Debug"));
  // Lookups by key say nothing about position, so the order is checked on the raw text.
  std::string text = ReadAll(file);
  EXPECT_LT(text.find("[Distances]"), text.find("[Limit]"));
  EXPECT_LT(text.find("Limit_adjust="), text.find("Limit_adjust_repeat="));
  EXPECT_LT(text.find("BVS="), text.find("StepYdist="));
  EXPECT_LT(text.find("[Wien]"), text.find("[VZE]"));
  EXPECT_LT(text.find("[Decimal_Places]"), text.find("[PCR]"));

  // Above 180 degrees the end key is left out altogether, and a later read finds no value for it.
  // A second file is used so that the key written before cannot be found.
  o.Dif2ThetaEnd = 180.5;
  std::string file2 = (dir.path / "Second.ini").string();
  ASSERT_TRUE(WriteSettings(file2, o));
  EXPECT_FALSE(TIniFile(file2).ValueExists("PCR", "Dif_2theta_End"));
}

TEST(SelvaneSettings, EveryStoredKeyReadsBackAsItWasWritten) {
  // Every written key with a value the options dialog takes, none of them
  // the default, in the writer's order.
  const std::string text =
      "[Distances]\nDecimals_Distances=5\nDecimals_Angles=3\nAmong_Atoms=0\nReduced_Output=3\n"
      "Full_Output_XYZ-XYZo=1\nAtoms_Output=2\nLimit_adjust=1.14\nLimit_adjust_repeat=8\n\n"
      "[Limit]\nDistances=12.5\nBVS=20\nStepYdist=0.25\nTest_all_valencies=0\n\n"
      "[Output]\nCoordinations_Full=1\n\n[Open]\nOpen_SUM_and_PCR=0\n\n"
      "[Wien]\nWien_Save_Symm=0\nWien_Save_Z=0\nWien_Open_Symm=0\n\n"
      "[VZE]\nAuto_decimal_places=0\nSave_esd=0\n\n"
      "[Decimal_Places]\nDec_LattParameters=6\nDec_LattAngles=1\nDec_Volume=0\nDec_Coordination=7\n"
      "Dec_Biso=9\nDec_Occupation=4\nDec_Charge=3\nDec_Formula=5\n\n"
      "[PCR]\nDif_2theta_Start=5\nDif_2theta_End=150\n";
  TempDir dir;
  TOptions o;
  TSettingsState s;
  ReadSettings(dir.Write("Selvane.ini", text), o, s);
  const std::string again = (dir.path / "Again.ini").string();
  ASSERT_TRUE(WriteSettings(again, o));
  // The comparison is of the exact text. A key the reader missed would come out with its default,
  // and a translated one such as Save_esd has to be turned back to 0.
  EXPECT_EQ(ReadAll(again), text);
  // Equal text would also result if reader and writer agreed on a wrong field, so two fields are
  // checked directly.
  EXPECT_DOUBLE_EQ(o.LimitDistances, 12.5);
  EXPECT_DOUBLE_EQ(o.LimitBvs, 20);
}

TEST(SelvaneSettings, FallbackFolderIsReadSaveWritesIniFolderAndUnstoredFieldsReturn) {
  TempDir dir;
  // The folders are globals shared with other tests; the copies are put back at the end.
  MorvIniType savedIni = MorvIni;
  TSysVar savedSys = SysVar;
  // Nothing has been written to this folder yet, so the first load has to fall back to the file in
  // the other one.
  MorvIni.MorvIniDir = (dir.path / "Ini").string();
  SysVar.WinDir = (dir.path / "config").string();
  dir.Write("config/Selvane.ini", "[Limit]\nBVS=4.25\n");
  Options.reset();
  SettingsState.reset();
  LoadSettings();
  EXPECT_DOUBLE_EQ(Options.LimitBvs, 4.25);
  // Of the four fields changed here only DecimalsAngles has a key in the file. The other three
  // must be back at their defaults after the restart.
  Options.SortDistances = 2;
  Options.AllCells = false;
  Options.SubgOriginDivisor = 6;
  Options.DecimalsAngles = 2;
  ASSERT_TRUE(SaveSettings());
  // Saving goes to the Ini folder even though the values were loaded from the fallback folder, and
  // it has to create the folder as well.
  EXPECT_TRUE(fs::exists(dir.path / "Ini" / "Selvane.ini"));
  EXPECT_EQ(SaveSettingsPath(), (dir.path / "Ini" / "Selvane.ini").string());
  // A restart: defaults, then the file in the Ini folder.
  Options.reset();
  LoadSettings();
  EXPECT_DOUBLE_EQ(Options.LimitBvs, 4.25);
  // The fallback file holds the same BVS value but no angle decimals, so this line is the one that
  // ties the load to the saved file.
  EXPECT_EQ(Options.DecimalsAngles, 2);
  EXPECT_EQ(Options.SortDistances, 1);
  EXPECT_TRUE(Options.AllCells);
  EXPECT_EQ(Options.SubgOriginDivisor, 4);
  Options.reset();
  SettingsState.reset();
  MorvIni = savedIni;
  SysVar = savedSys;
}

TEST(SelvaneSettings, FinalLimitWidensAndRoundsEachStep) {
  // The percentage is applied to the result of the step before: 3.0 * 1.1 = 3.3, then 3.3 * 1.1 =
  // 3.63. With zero steps the limit stays as it is.
  EXPECT_DOUBLE_EQ(FinalLimit(3.0, 10, 2), 3.63);
  EXPECT_EQ(FinalLimitText(3.0, 10, 2), "3.63(A)");
  EXPECT_EQ(FinalLimitText(2.5, 4, 0), "2.50(A)");
}

TEST(SelvaneSettings, AnodeLambdaReadsTheEditForNAndXAndReportsBadValues) {
  ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  ClearMessages();
  // A static variable can be used in the lambda without a capture.
  static std::string label;
  HklLambdaLabelHook = [](const std::string& l) { label = l; };
  double lambda = 0;
  std::string text;
  // For N the wavelength itself stays positive and only the text and the label carry the minus
  // sign, which X does not get.
  EXPECT_TRUE(AnodeLambda("N", "1.5", lambda, text));
  EXPECT_DOUBLE_EQ(lambda, 1.5);
  EXPECT_EQ(text, "-1.5");
  EXPECT_EQ(label, "-1.5 A (N)");
  EXPECT_TRUE(AnodeLambda("X", "0.7", lambda, text));
  EXPECT_EQ(text, "0.7");
  // A named anode takes its wavelength from its own data, so the empty edit is no error.
  EXPECT_TRUE(AnodeLambda("Cu", "", lambda, text));
  EXPECT_NEAR(lambda, 1.5406, 1e-3);
  EXPECT_EQ(MessageCollector.text, "");
  // An edit that is not a number makes the call fail, and the message quotes the text as typed.
  EXPECT_FALSE(AnodeLambda("X", "abc", lambda, text));
  EXPECT_NE(MessageCollector.text.find("Lambda error: abc"), std::string::npos);
  ClearMessages();
  // The hook is global and is taken out again so that later tests do not write to this label.
  HklLambdaLabelHook = nullptr;
}
