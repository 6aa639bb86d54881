// Size-factor correction: backups made once, one result per point from the
// raw file's code-0 records, the dimension-dependent quantities scaled and
// the Seebeck coefficient unchanged, and B.txt kept when nothing is usable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/files/size_factor.h"
#include "suite/crandel/measurement/program.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/control/main_form.h"
#include "suite/crandel/measurement/program_dlg.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/ui_test_app.h"

#include <QPushButton>
#include <QTimer>

namespace crandel {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Fixture {
  CrandelBench bench;
  std::filesystem::path dir = bench.Root / "data";
  std::string base = (dir / "m1").string();

  Fixture() {
    ApplyCellDefaults();
    InitProgramEditor();
    CrandelState& st = bench.State();
    st.DataDirectory = dir.string();
    st.Sample.Sample_ID = "S1";
    st.Methods.Measure_Seebeck = st.Methods.Measure_Thermal = true;
    ApplyProgramText({"300 10 5 0 T"});
    Dimensions(1.5, 6);
    // A results file of the run, to be replaced.
    Seebeck.R.Tab_low = 300;
    Seebeck.R.S = 999;
    EXPECT_TRUE(WriteResultLine(".txt"));
  }
  void Dimensions(double width, double length) {
    CrandelState& st = bench.State();
    st.Sample.Width_mm = width, st.Sample.Thickness_mm = 1, st.Sample.Contact_Dist_mm = 2, st.Sample.Length_mm = length;
    ASSERT_TRUE(SetDataFileName(base + ".txt", "txt"));
    std::string failure;
    ASSERT_TRUE(UlozInfo(failure)) << failure;
  }
  // Two points: a gradient retry (code 2) before point 1's final record, and
  // a first measurement before a range change (-1) before point 2's.
  void Raw(bool gcor) {
    std::ofstream out(base + ".raw", std::ios::binary);
    out << "[S1]raw header\r\n";
    out << "    Tset   Tabs0   Theat0   Tup0   Tdn0   deltV0   nanoV0   Tabs1   Theat1   Tup1   Tdn1   deltV1   nanoV1"
           "   Tsink0   Tsink1   Ohm   Tau[s]   Heat_mA0   Heat_mA1   Heat_Ohm"
        << (gcor ? "   GCor" : "") << "\r\n";
    const char* rows[] = {
        "300 300 300 300.1 300 -10 -20 300.1 303 302 300.5 -200 -400 299 299 0.02 12.5 0 2.0 8170",
        "300 300 300 300.1 300 -10 -20 300.1 303 301.5 300.3 -150 -300 299 299 0.02 12.5 0 1.5 8170",
        "290 290 290 290.1 290 -12 -24 290.1 293 291 289.5 -180 -360 289 289 0.03 10.0 0 1.5 8170",
        "290 290 290 290.1 290 -12 -24 290.1 293 291.2 289.6 -170 -340 289 289 0.03 10.0 0 1.5 8170"};
    const int codes[] = {2, 0, -1, 0};
    for (int k = 0; k < 4; ++k) out << rows[k] << (gcor ? " " + std::to_string(codes[k]) : std::string()) << "\r\n";
  }
  std::vector<MeasuredRow> Results() {
    EXPECT_TRUE(ReadResultsFile(base + ".txt", true));
    return MeasuredData.Rows;
  }
};

TEST(Size_Factor, RecomputesOnePointPerCodeZeroRecordAndScalesWithDimensions) {
  Fixture f;
  f.Raw(true);
  ASSERT_TRUE(BackupOriginalData(f.base));
  const std::string original = slurp(f.base + ".txt");
  Recalculation r = RecalculateFromRaw(f.base);
  ASSERT_TRUE(r.Done);
  EXPECT_EQ(r.Saved, 2);
  ASSERT_EQ(r.Report.size(), 20u);
  EXPECT_EQ(r.Report[0], "Tabs0:   1");
  EXPECT_EQ(r.Report[10], "V1_0:   -1");
  EXPECT_EQ(r.Report[19], "GCor:   20");
  const std::vector<MeasuredRow> first = f.Results();
  ASSERT_EQ(first.size(), 2u);
  // Point 1 is the code-0 record: dT = (301.5 - 300.3) - (300.1 - 300).
  EXPECT_NEAR(first[0].dT, 1.1, 1e-3);
  EXPECT_NEAR(first[0].Tab_low, 300, 1e-6);
  EXPECT_NEAR(first[1].Tab_low, 290, 1e-6);

  // Width doubled (size factor halved) and length halved.
  f.Dimensions(3.0, 3);
  Program_State.Methods.DataFile.clear();
  r = RecalculateFromRaw(f.base);
  EXPECT_EQ(r.Saved, 2);
  EXPECT_EQ(Program_State.Methods.DataFile, f.base + ".txt");
  const std::vector<MeasuredRow> second = f.Results();
  ASSERT_EQ(second.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_NEAR(second[k].S, first[k].S, 1e-9 + 1e-4 * std::abs(first[k].S)) << k;
    EXPECT_NE(first[k].S, 0);
    EXPECT_NEAR(second[k].Lraw, first[k].Lraw / 2, 1e-4 * std::abs(first[k].Lraw)) << k;
    EXPECT_GT(first[k].Lraw, 0);
    EXPECT_NE(second[k].L, first[k].L);
    EXPECT_NEAR(second[k].Resistivity, first[k].Resistivity * 2, 1e-4 * first[k].Resistivity) << k;
    EXPECT_NEAR(second[k].D, first[k].D / 4, 1e-4 * first[k].D) << k;
  }
  EXPECT_NEAR(first[0].D, 36 / 12.5, 1e-3);
  // The backups are those of the first correction.
  ASSERT_TRUE(BackupOriginalData(f.base));
  EXPECT_EQ(slurp(f.base + ".txt_sizeforig"), original);
  EXPECT_NE(slurp(f.base + ".txt"), original);
  EXPECT_TRUE(std::filesystem::exists(f.base + ".sebinf_sizeforig"));
  const std::string message = RecalculationMessage(f.base, 2);
  EXPECT_EQ(message, "Saved 2 corrected data in " + f.base + ".txt\r\nOriginal data backup in " + f.base +
                         ".txt_sizeforig and\r\n" + f.base + ".sebinf_sizeforig");
}

TEST(Size_Factor, NanoVoltCellTakesTheThermovoltageFromNanoV) {
  Fixture f;
  f.Raw(true);
  Settings.SeebeckVoltageChannel = Ch_DeltV;
  RecalculateFromRaw(f.base);
  const std::vector<MeasuredRow> deltv = f.Results();
  Settings.SeebeckVoltageChannel = Ch_NanoV;
  RecalculateFromRaw(f.base);
  const std::vector<MeasuredRow> nanov = f.Results();
  ASSERT_EQ(deltv.size(), 2u);
  ASSERT_EQ(nanov.size(), 2u);
  // The nanoV columns hold twice the deltV values: -dV/dT doubles.
  for (size_t k = 0; k < 2; ++k) {
    double cor = 0, cor2 = 0;
    // Point 1 exactly: dT = 1.2 - 0.1, Tabs = 300.9 + 300.1 - 300.05.
    const double sd = SeebeckFromRatio(-140, 1.1, 300.95, cor);
    const double sn = SeebeckFromRatio(-280, 1.1, 300.95, cor2);
    if (k == 0) {
      EXPECT_NEAR(deltv[k].S, sd, 6e-3);
      EXPECT_NEAR(nanov[k].S, sn, 6e-3);
    }
    EXPECT_GT(std::abs(nanov[k].S - deltv[k].S), 10) << k;
  }
}

TEST(Size_Factor, UnusableRawKeepsTheResultsFile) {
  Fixture f;
  const std::string before = slurp(f.base + ".txt");
  // No raw file at all.
  Recalculation r = RecalculateFromRaw(f.base);
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(slurp(f.base + ".txt"), before);
  // A raw file without "GCor": nothing recomputed, B.txt kept.
  f.Raw(false);
  r = RecalculateFromRaw(f.base);
  EXPECT_TRUE(r.Done);
  EXPECT_EQ(r.Saved, 0);
  EXPECT_EQ(r.Report[19], "GCor:   -1");
  EXPECT_EQ(slurp(f.base + ".txt"), before);
  EXPECT_FALSE(std::filesystem::exists(f.base + "_sizefnew.txt"));
  // A backup that cannot be made stops the correction.
  std::filesystem::remove(f.base + ".sebinf");
  EXPECT_FALSE(BackupOriginalData(f.base + "x"));
}

TEST(Size_Factor, MenuCommandLocksTheProgramAndRecomputes) {
  ui_test::App();
  Fixture f;
  f.Raw(true);
  TSebForm1 form({}, false);
  QAction* item = ui::FindMenuItem(&form, "miSizefactorCorrection1");
  ASSERT_NE(item, nullptr);
  // "No" ends the command before anything is asked or copied.
  f.bench.Prompter.dialogAnswers = {morvelan::mrNo};
  item->trigger();
  EXPECT_FALSE(std::filesystem::exists(f.base + ".txt_sizeforig"));
  // Yes, the raw file, and OK in the editor while only the sample can change.
  morvelan::FileDialogResult raw;
  raw.files = {f.base + ".raw"};
  f.bench.Prompter.dialogAnswers = {morvelan::mrYes};
  f.bench.Prompter.files = {{true, raw}};
  f.bench.Prompter.calls.clear();
  bool locked = false;
  QTimer::singleShot(0, [&] {
    locked = !form.ZadejDlg->Memo1->isEnabled() && !form.ZadejDlg->Methods[2]->isEnabled() &&
             form.ZadejDlg->EditWidth->isEnabled();
    form.ZadejDlg->SetModalResult(morvelan::mrOk);
  });
  item->trigger();
  EXPECT_TRUE(locked);
  EXPECT_TRUE(form.ZadejDlg->Memo1->isEnabled());
  EXPECT_TRUE(std::filesystem::exists(f.base + ".txt_sizeforig"));
  EXPECT_TRUE(std::filesystem::exists(f.base + ".sebinf_sizeforig"));
  const std::vector<std::string> shown = f.bench.Prompter.Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), RecalculationMessage(f.base, 2));
  EXPECT_EQ(f.Results().size(), 2u);
}

// The hidden "Diode Calibration": the editor prepared for a calibration,
// nothing run when "Start Calibration?" is answered No, the editor back to
// measurements afterwards; "Calib" makes the next cycle write its line.
TEST(Crandel_Main, DiodeCalibrationCommandAndCalibButton) {
  ui_test::App();
  CrandelBench bench;
  TSebForm1 form({}, false);
  QAction* item = ui::FindMenuItem(&form, "miDiodeCalibration1");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isVisible());
  bool prepared = false;
  QTimer::singleShot(0, [&] {
    prepared = Program_State.Methods.CalibrationMode;
    form.ZadejDlg->SetModalResult(morvelan::mrOk);
  });
  bench.Prompter.dialogAnswers = {morvelan::mrNo};
  item->trigger();
  EXPECT_TRUE(prepared);
  EXPECT_FALSE(Program_State.Methods.CalibrationMode);
  EXPECT_FALSE(Program_State.DiodeCalibrationOn);
  EXPECT_FALSE(Program_State.MeasurementOn);
  ASSERT_FALSE(bench.Prompter.calls.empty());
  EXPECT_EQ(bench.Prompter.calls.back().text, "Start Calibration?");
  auto* calib = form.findChild<QPushButton*>("ToolBtnCalib");
  ASSERT_NE(calib, nullptr);
  Program_State.LastCalibrationTemperature = 250;
  form.EnableMainMenus(true);  // the tool bar, as after the first paint
  calib->click();
  EXPECT_EQ(Program_State.LastCalibrationTemperature, -100);
}

}  // namespace
}  // namespace crandel
