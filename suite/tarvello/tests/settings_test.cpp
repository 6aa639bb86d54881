// The settings file: defaults, global then local reading, ranges, colour and
// palette texts, anode wavelengths, tool-command origins, writing back, and
// the three save buttons.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/styles.h"
#include "tarvello_test_helpers.h"

namespace {

using namespace tarvello_test;
namespace fs = std::filesystem;

// Each test in a folder of its own: <dir>/Ini holds the global file, <dir>/work
// is the current folder with the local file.
class SettingsTest : public TarvelloTest {
protected:
  // Moves the process into the work folder and points the shared MorvIni at the test's Ini folder.
  // Both reach beyond this fixture, so the old values are stored before they are changed.
  void SetUp() override {
    TarvelloTest::SetUp();
    old_ = fs::current_path();
    dir_ = TestFolder("tarvello_settings");
    fs::create_directories(dir_ / "Ini");
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
    oldIniDir_ = MorvIni.MorvIniDir;
    MorvIni.MorvIniDir = (dir_ / "Ini").string();
  }
  // The order matters: the process leaves the work folder before it is deleted, and the folder is
  // made writable again because one test takes the write right away, and files in such a folder
  // cannot be removed. This runs also when an assertion ends a test early.
  void TearDown() override {
    fs::current_path(old_);
    chmod((dir_ / "work").c_str(), 0755);
    fs::remove_all(dir_);
    MorvIni.MorvIniDir = oldIniDir_;
    TarvelloTest::TearDown();
  }
  std::string Global() const { return (dir_ / "Ini" / "Tarvello.ini").string(); }
  std::string Local() const { return (dir_ / "work" / "Tarvello.ini").string(); }
  // Replaces the whole file and writes the line ends as given. A bare file name lands in the work
  // folder, which is the current one.
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Returns the bytes unchanged, so CR LF can be checked; a file that does not exist reads as an
  // empty text.
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The test's own folder and the current folder to go back to.
  fs::path dir_, old_;
  std::string oldIniDir_;
};

TEST_F(SettingsTest, DefaultsThenGlobalThenLocalOverridesOnlyItsKeys) {
  // A reference, so each check below sees the values left by the latest read.
  const TarvelloSettings& st = Tarvello.Settings;
  ReadSettings();  // no file at all: the built-in defaults
  EXPECT_EQ(st.DefaultFWHM, 0.1);
  EXPECT_EQ(st.DefaultEtaPseudoVoigt, 0.75);
  EXPECT_EQ(st.DefaultFunction, 0);
  EXPECT_EQ(st.ZoomStart, 10.0);
  EXPECT_EQ(st.bGau[2], 0.000004351);
  EXPECT_EQ(st.DifLabelPosX, 95);
  EXPECT_EQ(st.DifLabelPosY, 5);
  EXPECT_EQ(st.ColorShiftDifRef, 1);
  EXPECT_EQ(st.Sensitivity, 3);
  EXPECT_EQ(Tarvello.Values.PaperColor, 0xFFFFFFu);
  EXPECT_EQ(st.XrdPalette.size(), 18u);

  // Values in the global file differ from the built-in ones, so the checks can tell which of the
  // three sources won.
  Write(Global(), "[Fit]\nDefault_Function=3\nDefault_FWHM=0.2\n[Graph]\nZoom_Start=12\n");
  // Two of the local values are out of range on purpose. A refused value must leave what the
  // global file gave, not return to the built-in default.
  Write(Local(), "[Fit]\nDefault_Function=0\n[Graph]\nZoom_Start=180\n[Reference]\nLabel_Limit=7\n");
  ReadSettings();
  EXPECT_EQ(st.DefaultFunction, 3);  // 0 is out of 1..4: the global value stays
  EXPECT_EQ(st.DefaultFWHM, 0.2);
  EXPECT_EQ(st.ZoomStart, 12);       // 180 is not below 180
  EXPECT_EQ(st.LabelLimit, 7);
  EXPECT_EQ(st.DefaultEtaPseudoVoigt, 0.75);
  // The upper limit itself is excluded: 179.9 is taken where 180 was refused. Here the local file
  // is read alone, on top of the values already loaded.
  Write(Local(), "[Graph]\nZoom_Start=179.9\n");
  ReadLocalIni();
  EXPECT_EQ(st.ZoomStart, 179.9);
}

TEST_F(SettingsTest, RangesOfIntegerAndRealKeys) {
  // One line of a settings file and the value it must lead to. The value is a function because it
  // has to be fetched after the file is read, not when the table is built.
  struct Case {
    const char* line;
    std::function<double()> value;
    double expected;
  };
  const TarvelloSettings& st = Tarvello.Settings;
  const Case cases[] = {
      {"[Graph]\nLambda_Impurity=0.005", [&] { return st.LambdaImpurity; }, 0},
      {"[Graph]\nLambda_Impurity=0.7", [&] { return st.LambdaImpurity; }, 0.7},
      {"[Graph]\nColor_Shift_DifRef=10", [&] { return st.ColorShiftDifRef; }, 1},
      {"[Graph]\nNorm_Ref_to_Dif_Max=2", [&] { return st.NormRefToDifMax; }, 2},
      {"[Diffractogram]\nDif_Label_PosY=-101", [&] { return st.DifLabelPosY; }, 5},
      {"[Diffractogram]\nDif_Label_PosY=-100", [&] { return st.DifLabelPosY; }, -100},
      {"[Reference]\nLabels=-1", [&] { return Tarvello.Values.DefaultLabelMode; }, -1},
      {"[Reference]\nLabels=9", [&] { return Tarvello.Values.DefaultLabelMode; }, 0},
      {"[Reference]\nReference_Bar_Width=0", [&] { return Tarvello.Values.ReferenceBarWidth; }, 1},
      {"[Open_File]\nOpen_Diffraction_File=14", [&] { return st.OpenDiffractionFile; }, 14},
      {"[Open_File]\nOpen_Diffraction_File=15", [&] { return st.OpenDiffractionFile; }, 1},
      {"[Open_File]\nOpen_Reference_File=6", [&] { return st.OpenReferenceFile; }, 6},
      {"[Open_File]\nOpen_Reference_File=13", [&] { return st.OpenReferenceFile; }, 1},
      {"[Fit]\nInitial_Marquardt=abc", [&] { return st.InitialMarquardt; }, 1.0},
      {"[Spikes]\nSensitivity=9", [&] { return st.Sensitivity; }, 9},
  };
  for (const Case& c : cases) {
    // Without the reset a refused value would show the previous row's result:
    // Open_Diffraction_File=15 must give the default 1, not the 14 accepted just before it.
    Tarvello.reset();
    // The text has no line end, so the key on the last line must be read without one.
    Write(Local(), c.line);
    ReadLocalIni();
    EXPECT_EQ(c.value(), c.expected) << c.line;
  }
}

TEST_F(SettingsTest, ColourAndPaletteTexts) {
  uint32_t c = 0;
  // The hexadecimal digits run blue, green, red after the leading 00: DD, DD, FF is blue 221,
  // green 221, red 255.
  EXPECT_TRUE(TextToColor("$00DDDDFF", c));
  EXPECT_EQ(c, RGBColor(255, 221, 221));
  // The case of a colour name does not matter when reading; writing gives the form "clWhite".
  EXPECT_TRUE(TextToColor("clwhite", c));
  EXPECT_EQ(c, 0xFFFFFFu);
  EXPECT_TRUE(TextToColor("clBtnFace", c));
  EXPECT_EQ(c, RGBColor(240, 240, 240));
  // A letter that is not a hexadecimal digit refuses the whole text, and so does an empty one.
  EXPECT_FALSE(TextToColor("$12G", c));
  EXPECT_FALSE(TextToColor("", c));
  EXPECT_EQ(ColorToText(0xFFFFFF), "clWhite");
  EXPECT_EQ(ColorToText(RGBColor(255, 221, 221)), "$00DDDDFF");
  // Palette entries use the same blue, green, red order without the dollar sign and the leading
  // 00, so red 1, green 2, blue 3 becomes 030201. Each entry ends with a semicolon, the last one
  // too.
  EXPECT_EQ(WritePaletteKey({RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(1, 2, 3)}), "0000FF;00FF00;030201;");

  // Filled with 7, a value none of the texts contains, to show which entries a read leaves alone.
  std::vector<uint32_t> p(4, 7);
  // A remark in brackets after the digits is skipped. Two entries are given for a palette of four,
  // so the last two keep their 7.
  EXPECT_TRUE(ReadPaletteKey("0000FF(clRed);00FF00;", p));
  EXPECT_EQ(p, (std::vector<uint32_t>{RGBColor(255, 0, 0), RGBColor(0, 255, 0), 7, 7}));
  EXPECT_FALSE(ReadPaletteKey("", p));
  p.assign(2, 7);
  ReadPaletteKey("000080[x];0000FF;00FF00;", p);  // at most as many as the palette holds
  EXPECT_EQ(p, (std::vector<uint32_t>{RGBColor(128, 0, 0), RGBColor(255, 0, 0)}));
  p.assign(3, 7);
  ReadPaletteKey("000080;zz;00FF00;", p);  // not hexadecimal: reading ends there
  EXPECT_EQ(p, (std::vector<uint32_t>{RGBColor(128, 0, 0), 7, 7}));

  // From a file: the paper colour, and a palette that the shift's rebuild keeps.
  Write(Local(), "[Graph]\nPaper_Color=$00DDDDFF\nPalette_Diffractogram=0000FF(clRed);00FF00;\nPalette_Reference=\n");
  ReadLocalIni();
  EXPECT_EQ(Tarvello.Values.PaperColor, RGBColor(255, 221, 221));
  EXPECT_EQ(Tarvello.Settings.XrdPalette[0], RGBColor(255, 0, 0));
  EXPECT_EQ(Tarvello.Settings.XrdPalette[1], RGBColor(0, 255, 0));
  // The file gives two entries, and from the third on the built-in palette remains.
  EXPECT_EQ(Tarvello.Settings.XrdPalette[2], RGBColor(0, 128, 0));
  EXPECT_EQ(Tarvello.Settings.PntPalette[0], RGBColor(255, 0, 0));  // the built-in shifted palette stays
}

TEST_F(SettingsTest, AnodeWavelengthKeysServeTheLookups) {
  Write(Local(), "[Anode_wavelength]\nLambda_Cu_Kalpha1=1.5400\nLambda_W_Lalpha=1.48\n[Graph]\nKalpha2_DefaultRatio=0.51\n");
  ReadLocalIni();
  double a1, a2, b, r;
  ASSERT_TRUE(AnodeWaves("Cu", a1, a2, b, r));
  // One key changes one wavelength: K-alpha-1 is the file's 1.54, while K-alpha-2 is still the
  // table's 1.54433. The ratio comes from the [Graph] section.
  EXPECT_EQ(a1, 1.54);
  EXPECT_EQ(a2, 1.54433);
  EXPECT_EQ(r, 0.51);
  std::string anode;
  double ratio = 0;
  // The search from wavelength to anode must use the changed table as well, or a pattern with the
  // user's own wavelength would not be recognised as copper.
  WaveToAnode(anode, ratio, 1.5400, 0);
  EXPECT_EQ(anode, "Cu");
  EXPECT_EQ(AnodeWavelengths.WLalpha, 1.48);
  // The reset must bring back the anode table too; otherwise the wavelengths set here would leak
  // into later cases.
  Tarvello.reset();
  ASSERT_TRUE(AnodeWaves("Cu", a1, a2, b, r));
  EXPECT_EQ(a1, 1.54051);
}

// A damaged wavelength key leaves the anode table's value (it would give
// every diffractogram of the anode wrong d-spacings); K-alpha-2 and K-beta
// may be 0, meaning none.
TEST_F(SettingsTest, AnodeWavelengthKeysOutsideTheWavelengthsKeepTheTable) {
  // Each row states all four wavelengths, not just the one its key sets, so a key that disturbs a
  // neighbour is noticed. Zero is refused for K-alpha-1 and W L-alpha but accepted for K-alpha-2
  // and K-beta.
  struct Case {
    std::string key, value;
    double alpha1, alpha2, beta, wl;
  } cases[] = {
      {"Lambda_Cu_Kalpha1", "0", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_Cu_Kalpha1", "-1.54", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_Cu_Kalpha1", "1E30", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_Cu_Kalpha2", "0", 1.54051, 0, 1.39222, 1.4762},
      {"Lambda_Cu_Kalpha2", "3E38", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_Cu_Kbeta", "0", 1.54051, 1.54433, 0, 1.4762},
      {"Lambda_Cu_Kbeta", "-0.5", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_W_Lalpha", "0", 1.54051, 1.54433, 1.39222, 1.4762},
      {"Lambda_W_Lalpha", "1.5", 1.54051, 1.54433, 1.39222, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.value);
    // Undoes the previous row: after Lambda_Cu_Kalpha2=0 the next row expects 1.54433 again.
    Tarvello.reset();
    Write(Local(), "[Anode_wavelength]\n" + c.key + "=" + c.value + "\n");
    ReadLocalIni();
    double a1, a2, b, r;
    ASSERT_TRUE(AnodeWaves("Cu", a1, a2, b, r));
    EXPECT_EQ(a1, c.alpha1);
    EXPECT_EQ(a2, c.alpha2);
    EXPECT_EQ(b, c.beta);
    EXPECT_EQ(AnodeWavelengths.WLalpha, c.wl);
  }
}

TEST_F(SettingsTest, ToolCommandsRememberTheirFile) {
  Write(Global(), "[Tools]\nRun1=/opt/tools/view %f\nRun2=/opt/tools/plot\n");
  Write(Local(), "[Tools]\nRun1=./planted.sh\n");
  // Creates the program that the local Run1 names, relative to the work folder. Its menu caption
  // therefore comes without the "(not found)" mark.
  Write("planted.sh", "#!/bin/sh\n");
  std::vector<std::pair<int, std::string>> captions;
  // Must be set before the settings are read, because the captions are sent during the reading.
  Tarvello.Ops.ToolMenuCaption = [&](int i, const std::string& t) { captions.emplace_back(i, t); };
  ReadSettings();
  const auto& run = Tarvello.Settings.Run;
  // Run1 is in both files and the local one wins; its origin must change along with its text. The
  // array counts from 0 and the keys from 1, so run[0] belongs to Run1.
  EXPECT_EQ(run[0].Text, "./planted.sh");
  EXPECT_EQ(run[0].Source, SettingsSource::Local);
  EXPECT_EQ(run[0].FromFile, LocalIniPath());
  EXPECT_EQ(run[1].Text, "/opt/tools/plot");
  EXPECT_EQ(run[1].Source, SettingsSource::Global);
  EXPECT_EQ(run[1].FromFile, Global());
  // Run3 is in neither file, so its origin stays built-in, and the caption list below has no entry
  // for it.
  EXPECT_EQ(run[2].Source, SettingsSource::BuiltIn);
  // A command whose program is missing is marked in its menu item.
  EXPECT_EQ(captions,
            (std::vector<std::pair<int, std::string>>{{1, "Run&1   planted.sh"}, {2, "Run&2   plot (not found)"}}));
}

TEST_F(SettingsTest, WriteThenReadKeepsEveryValueAndForeignLines) {
  // Holds a comment, a section and a key the program does not know, and one known key with an old
  // value. The writer has to change that last one in its place and leave the others where they
  // are.
  Write(Local(), "; my notes\n[Mine]\nKeep=yes\n[Graph]\nUnknown_Key=5\nZoom_Start=3\n");
  TarvelloSettings& st = Tarvello.Settings;
  st.DefaultFWHM = 0.35;
  st.bLor = {1.5, -2.25e-7, 3};
  st.GridVertical = false;
  st.CrossHairKBeta = true;
  st.LambdaImpurity = 2.5;
  st.XrdPalette[0] = RGBColor(1, 2, 3);
  st.ColorShiftDifRef = 3;
  st.DifLabelPosY = -40;
  st.Run[2].Text = "/usr/bin/tool a b";
  st.OpenReferenceFile = 6;
  st.Sensitivity = 8;
  st.ObsCalcZoomAllInt = false;  // read only: never written
  Tarvello.Values.PaperColor = RGBColor(40, 40, 40);
  Tarvello.Values.ShowLoadError = true;
  SetAnodeWaves("Mo", 0.7, 0.71, 0.63);
  // A copy, since st is a reference and the reset below changes what it refers to.
  const TarvelloSettings saved = st;
  ASSERT_TRUE(WriteIniFile(Local()));
  const std::string text = Read(Local());
  // The text must stand at position 0, so the user's lines keep their order at the top. Zoom_Start
  // becomes 10, the value in memory, because the file's 3 was not read before writing.
  EXPECT_EQ(text.find("; my notes\n[Mine]\nKeep=yes\n[Graph]\nUnknown_Key=5\nZoom_Start=10\n"), 0u) << text;
  EXPECT_EQ(text.find("Obs-Calc_Zoom_All_Int"), std::string::npos);
  EXPECT_LT(text.find("[PDF]"), text.find("[Spikes]"));
  // 40 is 28 in hexadecimal, the same for blue, green and red.
  EXPECT_NE(text.find("Paper_Color=$00282828"), std::string::npos);

  // Clears the values set above, so that those checked next must have come through the file.
  Tarvello.reset();
  ReadLocalIni();
  const TarvelloSettings& back = Tarvello.Settings;
  EXPECT_EQ(back.DefaultFWHM, 0.35);
  EXPECT_EQ(back.bLor, saved.bLor);
  EXPECT_EQ(back.GridVertical, false);
  EXPECT_EQ(back.CrossHairKBeta, true);
  EXPECT_EQ(back.LambdaImpurity, 2.5);
  EXPECT_EQ(back.XrdPalette, saved.XrdPalette);
  EXPECT_EQ(back.PntPalette, saved.PntPalette);
  EXPECT_EQ(back.ColorShiftDifRef, 3);
  EXPECT_EQ(back.DifLabelPosY, -40);
  EXPECT_EQ(back.Run[2].Text, "/usr/bin/tool a b");
  EXPECT_EQ(back.OpenReferenceFile, 6);
  EXPECT_EQ(back.Sensitivity, 8);
  // Was set to false before writing. As the key is not written, reading brings the default true
  // back.
  EXPECT_EQ(back.ObsCalcZoomAllInt, true);
  EXPECT_EQ(Tarvello.Values.PaperColor, RGBColor(40, 40, 40));
  EXPECT_TRUE(Tarvello.Values.ShowLoadError);
  double a1, a2, b, r;
  AnodeWaves("Mo", a1, a2, b, r);
  EXPECT_EQ(a1, 0.7);
  EXPECT_EQ(b, 0.63);
}

TEST_F(SettingsTest, SaveButtonsAskWithThePath) {
  ScriptedPrompter p;
  PrompterScope scope(p);
  // The answers are used up in order: No to the global file, Yes to the local one.
  p.dialogAnswers = {mrNo, mrYes};
  // A refusal returns false and must not create the file.
  EXPECT_FALSE(SaveGlobalIni());
  EXPECT_FALSE(fs::exists(Global()));
  EXPECT_TRUE(SaveLocalIni());
  ASSERT_EQ(p.calls.size(), 2u);
  // The question shows the full path on a line of its own, so the user sees which file would be
  // overwritten.
  EXPECT_EQ(p.calls[0].text, Golden("ask-save-global") + "\r\n" + Global());
  EXPECT_EQ(p.calls[1].text, Golden("ask-save-local") + "\r\n" + LocalIniPath());
  EXPECT_TRUE(fs::exists(Local()));
}

TEST_F(SettingsTest, SaveLocalDiffKeepsOnlyWhatDiffers) {
  ScriptedPrompter p;
  PrompterScope scope(p);
  // The global file as the writer writes it: the diff leaves nothing.
  ASSERT_TRUE(WriteIniFile(Global()));
  // Two dialogs appear: the question whether to save and then the message that shows what was
  // saved.
  p.dialogAnswers = {mrYes, mrOk};
  ASSERT_TRUE(SaveLocalIniDiff());
  // Every line equals one in the global file, and the sections left without keys go as well, so
  // nothing remains.
  EXPECT_EQ(Read(Local()), "");
  ASSERT_EQ(p.calls.size(), 2u);
  // With nothing saved the message consists of its heading and the rule of 41 equal signs.
  EXPECT_EQ(p.calls[1].text, Golden("ini-saved") + "\r\n" + std::string(41, '='));

  // A key equal to a line of another global section goes too; a long line is cut in the message.
  Write(Global(), "[Other]\nZoom_Start = 10\n");
  Tarvello.Settings.Run[0].Text = std::string(55, 'x');
  // The recorded calls and the answers are renewed so that the second save again finds two answers
  // and its message is again calls[1].
  p.calls.clear();
  p.dialogAnswers = {mrYes, mrOk};
  ASSERT_TRUE(SaveLocalIniDiff());
  const std::string text = Read(Local());
  EXPECT_EQ(text.find("Zoom_Start"), std::string::npos);
  // Sections are set apart by one empty line, with CR LF as the line end.
  EXPECT_NE(text.find("\r\n\r\n[Error]\r\n"), std::string::npos);
  EXPECT_EQ(text.find("[PDF]"), 0u);
  std::vector<std::string> lines = IniSavedMessage({"Run1=" + std::string(55, 'x'), "[Tools]"});
  // The first two lines are the heading and the rule, so the entries start at index 2. The cut
  // leaves 42 characters, the 5 of "Run1=" and 37 of the value, followed by the dots.
  EXPECT_EQ(lines[2], "Run1=" + std::string(37, 'x') + " ...");
  EXPECT_EQ(lines[3], "[Tools]");
  EXPECT_NE(p.calls[1].text.find("Run1=" + std::string(37, 'x') + " ...\r\n"), std::string::npos);
}

TEST_F(SettingsTest, DiffDropsEmptySectionsAndSpacesDoNotCount) {
  std::vector<std::string> global{"[A]", "k = 1", "[B]", "m=2"};
  // k=1 equals the global "k = 1", so [A] is left empty and goes. The m line differs in its value
  // and is kept with its own spacing. [C] and [E] have no keys at all and go too.
  std::vector<std::string> local{"[A]", "k=1", "", "[B]", " m\t= 3", "[C]", "[D]", "n=4", "[E]"};
  EXPECT_EQ(LocalIniDiffLines(global, local), (std::vector<std::string>{"[B]", " m\t= 3", "", "[D]", "n=4"}));
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
  // The folder does not exist, so the file cannot be created; one message with the full path is
  // expected.
  const std::string nowhere = (dir_ / "missing" / "Tarvello.ini").string();
  EXPECT_FALSE(WriteIniFile(nowhere));
  EXPECT_EQ(PendingMessages().size(), 1u);
  EXPECT_NE(PendingMessages().at(0).find(nowhere), std::string::npos);
  ClearMessages();
  // A read-only folder (root writes into any folder, so only other users see this part).
  if (geteuid() != 0) {
    Write(Local(), "[Graph]\nZoom_Start=3\n");
    // Without the write right no new file can be made in the folder. TearDown gives the right
    // back, otherwise the folder could not be cleared.
    chmod((dir_ / "work").c_str(), 0555);
    ScriptedPrompter p;
    PrompterScope scope(p);
    // The second answer closes the failure message, which takes the place of the list of saved
    // lines.
    p.dialogAnswers = {mrYes, mrOk};
    EXPECT_FALSE(SaveLocalIniDiff());
    // The earlier content must survive whole: a failed save may not leave an empty or half-written
    // file.
    EXPECT_EQ(Read(Local()), "[Graph]\nZoom_Start=3\n");
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_NE(p.calls[1].text.find(Local()), std::string::npos);
  }
}

TEST_F(SettingsTest, SettersTellTheirToolButtons) {
  std::vector<std::pair<std::string, bool>> buttons;
  // Records each button's name and state in the order of the calls, which the checks on the first
  // and last entries depend on.
  Tarvello.Ops.ToolButtonDown = [&](const std::string& b, bool d) { buttons.emplace_back(b, d); };
  int focused = StoreRamp("a");
  SetCrossHair(true);
  SetHighlightFocus(true);
  // The highlight is the line width of the focused series: 3 while it is on and 1 again when it is
  // off.
  EXPECT_EQ(Tarvello.Slots.Series[focused].Width, 3);
  SetHighlightFocus(false);
  EXPECT_EQ(Tarvello.Slots.Series[focused].Width, 1);
  Write(Local(), "[Graph]\nIntensity_fixed_when_jump=1\n");
  // Reading a file must move the buttons as the setters do, or the tool bar would show a state
  // different from the settings.
  ReadLocalIni();
  EXPECT_TRUE(Tarvello.Settings.IntensityFixedWhenJump);
  // The cross hair was the first setter called, so its button has to be the first entry. The next
  // two checks search the whole list, since their place in it is not fixed here.
  EXPECT_EQ(buttons.front(), (std::pair<std::string, bool>{"+", true}));
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair<std::string, bool>{"HF", false}), buttons.end());
  // The buttons go by their captions on the tool bar.
  EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::pair<std::string, bool>{"IFix", true}), buttons.end());
  SetThetaFixJump(true);
  SetMouseRead(true);
  EXPECT_EQ(buttons.back(), (std::pair<std::string, bool>{"MR", true}));
  EXPECT_EQ(buttons[buttons.size() - 2], (std::pair<std::string, bool>{"TFix", true}));
}

TEST_F(SettingsTest, XAxisChoiceRefusesAWavelengthOutOfRange) {
  StoreRamp("a");
  // Starts from a value that is neither the default nor an input below, so the result shows what a
  // refusal does.
  Tarvello.Values.ChosenWavelength = 2.0;
  EXPECT_FALSE(ApplyXAxisChoice(2, "20"));
  // A refused wavelength does not leave the earlier 2.0 standing but sets 1.54051. The axis unit
  // stays 0 because the choice as a whole is refused.
  EXPECT_EQ(Tarvello.Values.ChosenWavelength, 1.54051);
  EXPECT_EQ(Tarvello.Values.XUnit, 0);
  EXPECT_EQ(PendingMessages(), (std::vector<std::string>{Golden("lambda-range")}));
  // A comma is accepted as the decimal sign, so "1,2" is 1.2. This time the unit changes as well.
  EXPECT_TRUE(ApplyXAxisChoice(2, "1,2"));
  EXPECT_EQ(Tarvello.Values.ChosenWavelength, 1.2);
  EXPECT_EQ(Tarvello.Values.XUnit, 2);
}

TEST_F(SettingsTest, LabelPositionAndBarWidthOnlyWhenChanged) {
  int redraws = 0;
  Tarvello.Ops.RedrawNameMarks = [&] { ++redraws; };
  // 95 is already the value and "x" is not a number, so neither position changes and no redraw is
  // asked for.
  ApplyLabelPosition("95", "x");
  EXPECT_EQ(redraws, 0);
  ApplyLabelPosition("90", "10");
  // Both positions change, yet the marks are redrawn once, not once for each value.
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(Tarvello.Settings.DifLabelPosX, 90);
  EXPECT_EQ(Tarvello.Settings.DifLabelPosY, 10);
  ApplyRefBarWidth(4);
  // The new width must reach the series already there as well as the stored setting.
  EXPECT_EQ(Tarvello.Slots.Series[150].Width, 4);
  EXPECT_EQ(Tarvello.Values.ReferenceBarWidth, 4);
}

}  // namespace
