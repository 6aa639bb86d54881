// "Selvane.ini": each key is taken only inside its range; the stored-only
// fields ([Debug], [Form]) are read but never written.
#include "suite/selvane/selvane_settings.h"

#include <cmath>
#include <filesystem>

#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/wien2k_struct.h"

namespace morvelan::selvane {

// Settings move between an ini file and the shared Options and SettingsState. Reading starts from
// the values in memory, and a number replaces its field only after a range check, so a partial
// file changes just the fields it names validly, apart from a few keys with fixed defaults.
// LoadSettings and SaveSettings build their paths from MorvIni.MorvIniDir, which must be set
// before either runs; InitSettingsPaths derives other paths from that folder. The limit and
// wavelength helpers do not use the file.
std::vector<int> DesignLatticeWidths() { return {18, 64, 48, 60, 40, 40, 40, 40, 40, 48, 40}; }
std::vector<int> DesignAtomWidths() { return {20, 30, 16, 10, 58, 58, 58, 42, 48, 42, 36, 20, 20, 36}; }

std::string SettingsFileIn(const std::string& folder) { return JoinPath(folder, "Selvane.ini"); }

namespace {

// Both bounds are allowed. The field itself is the default, so a missing key keeps it, as does a
// bad one: Decimals_Distances=7 fails the range 0 to 6.
void ReadIntIn(const TIniFile& ini, const char* sec, const char* key, int lo, int hi, int& field) {
  int v = ini.ReadInteger(sec, key, field);
  if (v >= lo && v <= hi) field = v;
}

// Taken only strictly between lo and hi.
void ReadRealBetween(const TIniFile& ini, const char* sec, const char* key, double lo, double hi,
                     double& field) {
  double v = ini.ReadFloat(sec, key, field);
  // A NaN fails both comparisons and leaves the field alone.
  if (v > lo && v < hi) field = v;
}

}  // namespace

void ApplyColumnWidthText(const std::string& text, std::vector<int>& widths) {
  std::string rest = text;
  for (int& width : widths) {
    // Widths go by position, and a refused item still uses up its column: "70;5;90" on 18, 64, 48
    // gives 70, 64, 90. Columns beyond the end of the text keep their widths.
    if (rest.empty()) break;
    std::string item;
    CutHead(rest, item, ';');
    int v = 0;
    if (StrToIntOk(item, v) && v > 8 && v <= MaxStoredFormSize) width = v;
  }
}

void ReadSettings(const std::string& path, TOptions& o, TSettingsState& settings, int formWidth,
                  int formHeight, int outputLeft) {
  // This returns before the [Form] defaults are copied, so without a file even FormWidth,
  // FormHeight and OutputLeft keep their old values.
  if (!std::filesystem::is_regular_file(path)) return;
  TIniFile ini(path);
  ReadIntIn(ini, "Distances", "Decimals_Distances", 0, 6, o.DecimalsDistances);
  ReadIntIn(ini, "Distances", "Decimals_Angles", 0, 4, o.DecimalsAngles);
  ReadIntIn(ini, "Distances", "Among_Atoms", 0, 1, o.AmongAtoms);
  ReadIntIn(ini, "Distances", "Reduced_Output", 0, 3, o.ReducedOutput);
  o.FullOutputXyzDiff = ini.ReadBool("Distances", "Full_Output_XYZ-XYZo", o.FullOutputXyzDiff);
  ReadIntIn(ini, "Distances", "Atoms_Output", 0, 2, o.AtomsOutput);
  ReadRealBetween(ini, "Distances", "Limit_adjust", 1.0, 1.5, o.LimitAdjust);
  ReadIntIn(ini, "Distances", "Limit_adjust_repeat", 0, 9, o.LimitAdjustRepeat);
  // The two distance limits take what the options dialog takes (below 99 A),
  // so a limit saved from the dialog comes back at the next start.
  ReadRealBetween(ini, "Limit", "Distances", 0.0, 99.0, o.LimitDistances);
  ReadRealBetween(ini, "Limit", "StepYdist", 0.0, 9.0, o.StepYdist);
  ReadRealBetween(ini, "Limit", "BVS", 0.0, 99.0, o.LimitBvs);
  o.TestAllValencies = ini.ReadBool("Limit", "Test_all_valencies", o.TestAllValencies);
  o.CoordinationsFull = ini.ReadBool("Output", "Coordinations_Full", o.CoordinationsFull);
  o.OpenSumAndPcr = ini.ReadBool("Open", "Open_SUM_and_PCR", o.OpenSumAndPcr);
  o.WienSaveSymm = ini.ReadBool("Wien", "Wien_Save_Symm", o.WienSaveSymm);
  o.WienSaveZ = ini.ReadBool("Wien", "Wien_Save_Z", o.WienSaveZ);
  o.WienOpenSymm = ini.ReadBool("Wien", "Wien_Open_Symm", o.WienOpenSymm);
  // Only the sign survives a save: WriteSettings stores "below zero" as true, so a value of 3
  // comes back as 1. A missing key counts as true and sets -1, whatever the field held.
  o.VzeDecimals = ini.ReadBool("VZE", "Auto_decimal_places", true) ? -1 : 1;
  o.VzeEsd = ini.ReadBool("VZE", "Save_esd", true) ? 0 : 100;
  ReadIntIn(ini, "Decimal_Places", "Dec_LattParameters", 0, 9, o.DecLattParameters);
  ReadIntIn(ini, "Decimal_Places", "Dec_LattAngles", 0, 9, o.DecLattAngles);
  ReadIntIn(ini, "Decimal_Places", "Dec_Volume", 0, 9, o.DecVolume);
  ReadIntIn(ini, "Decimal_Places", "Dec_Coordination", 0, 9, o.DecCoordination);
  ReadIntIn(ini, "Decimal_Places", "Dec_Biso", 0, 9, o.DecBiso);
  ReadIntIn(ini, "Decimal_Places", "Dec_Occupation", 0, 9, o.DecOccupation);
  ReadIntIn(ini, "Decimal_Places", "Dec_Charge", 0, 9, o.DecCharge);
  ReadIntIn(ini, "Decimal_Places", "Dec_Formula", 1, 6, o.DecFormula);
  // The default 0 lies outside 1 to 180, so a missing key leaves the field as it was.
  int v = ini.ReadInteger("PCR", "Dif_2theta_Start", 0);
  if (v >= 1 && v <= 180) o.Dif2ThetaStart = v;
  v = ini.ReadInteger("PCR", "Dif_2theta_End", 0);
  if (v >= 1 && v <= 180) o.Dif2ThetaEnd = v;
  o.SaveBvsTables = ini.ReadBool("Debug", "Save_BVS_tables", false);
  // A window size beyond any screen (a damaged file) would ask for a window
  // the display cannot hold: such a size is not taken.
  o.FormWidth = formWidth;
  o.FormHeight = formHeight;
  o.OutputLeft = outputLeft;
  // The arguments are already in the fields and serve as defaults. An argument of -1 fails the
  // lower bound of 0, so without a key the field simply stays -1.
  ReadIntIn(ini, "Form", "Width", 0, MaxStoredFormSize, o.FormWidth);
  ReadIntIn(ini, "Form", "Height", 0, MaxStoredFormSize, o.FormHeight);
  ReadIntIn(ini, "Form", "OutputLeft", 0, MaxStoredFormSize, o.OutputLeft);
  ApplyColumnWidthText(ini.ReadString("Form", "ColumnWidths_Latt", ""), settings.LatticeColumnWidths);
  ApplyColumnWidthText(ini.ReadString("Form", "ColumnWidths_Atoms", ""), settings.AtomColumnWidths);
}

bool WriteSettings(const std::string& path, const TOptions& o) {
  TIniFile ini(path);
  // With auto-save off the values are gathered and UpdateFile at the end stores them together; its
  // result is what the caller gets.
  ini.SetAutoSave(false);
  ini.WriteInteger("Distances", "Decimals_Distances", o.DecimalsDistances);
  ini.WriteInteger("Distances", "Decimals_Angles", o.DecimalsAngles);
  ini.WriteInteger("Distances", "Among_Atoms", o.AmongAtoms);
  ini.WriteInteger("Distances", "Reduced_Output", o.ReducedOutput);
  ini.WriteBool("Distances", "Full_Output_XYZ-XYZo", o.FullOutputXyzDiff);
  ini.WriteInteger("Distances", "Atoms_Output", o.AtomsOutput);
  ini.WriteFloat("Distances", "Limit_adjust", o.LimitAdjust);
  ini.WriteInteger("Distances", "Limit_adjust_repeat", o.LimitAdjustRepeat);
  ini.WriteFloat("Limit", "Distances", o.LimitDistances);
  ini.WriteFloat("Limit", "BVS", o.LimitBvs);
  ini.WriteFloat("Limit", "StepYdist", o.StepYdist);
  ini.WriteBool("Limit", "Test_all_valencies", o.TestAllValencies);
  ini.WriteBool("Output", "Coordinations_Full", o.CoordinationsFull);
  ini.WriteBool("Open", "Open_SUM_and_PCR", o.OpenSumAndPcr);
  ini.WriteBool("Wien", "Wien_Save_Symm", o.WienSaveSymm);
  ini.WriteBool("Wien", "Wien_Save_Z", o.WienSaveZ);
  ini.WriteBool("Wien", "Wien_Open_Symm", o.WienOpenSymm);
  ini.WriteBool("VZE", "Auto_decimal_places", o.VzeDecimals < 0);
  // Any esd setting other than 0 is stored as false and read back as 100.
  ini.WriteBool("VZE", "Save_esd", o.VzeEsd == 0);
  ini.WriteInteger("Decimal_Places", "Dec_LattParameters", o.DecLattParameters);
  ini.WriteInteger("Decimal_Places", "Dec_LattAngles", o.DecLattAngles);
  ini.WriteInteger("Decimal_Places", "Dec_Volume", o.DecVolume);
  ini.WriteInteger("Decimal_Places", "Dec_Coordination", o.DecCoordination);
  ini.WriteInteger("Decimal_Places", "Dec_Biso", o.DecBiso);
  ini.WriteInteger("Decimal_Places", "Dec_Occupation", o.DecOccupation);
  ini.WriteInteger("Decimal_Places", "Dec_Charge", o.DecCharge);
  ini.WriteInteger("Decimal_Places", "Dec_Formula", o.DecFormula);
  // Angles are stored as whole degrees, so 10.6 becomes 11. An angle outside the range, such as an
  // unset 0, writes no key.
  if (o.Dif2ThetaStart > 0 && o.Dif2ThetaStart <= 180)
    ini.WriteInteger("PCR", "Dif_2theta_Start", static_cast<int>(std::lround(o.Dif2ThetaStart)));
  if (o.Dif2ThetaEnd > 0 && o.Dif2ThetaEnd <= 180)
    ini.WriteInteger("PCR", "Dif_2theta_End", static_cast<int>(std::lround(o.Dif2ThetaEnd)));
  return ini.UpdateFile();
}

void LoadSettings() {
  std::string path = SettingsFileIn(MorvIni.MorvIniDir);
  if (!std::filesystem::is_regular_file(path)) path = SettingsFileIn(SysVar.WinDir);
  // The current window values are passed by value as their own defaults, so writing to Options
  // during the read cannot disturb them.
  ReadSettings(path, Options, SettingsState, Options.FormWidth, Options.FormHeight, Options.OutputLeft);
}

std::string SaveSettingsPath() { return SettingsFileIn(MorvIni.MorvIniDir); }

bool SaveSettings() {
  std::error_code ec;
  // The error_code form reports a failure without throwing a filesystem error. The code is not
  // examined, so the caller learns of trouble only through the result of WriteSettings.
  std::filesystem::create_directories(MorvIni.MorvIniDir, ec);
  return WriteSettings(SaveSettingsPath(), Options);
}

void InitSettingsPaths() {
  // Must come first, because the paths below are built from MorvIni.MorvIniDir.
  InitMorvIni();
  SpgDirectory();
  SelvaneDataDir = JoinPath(ParentFolder(MorvIni.MorvIniDir), "selvane");
  SettingsState.HelpFile = JoinPath(SelvaneDataDir, "selvane.html");
  SetPcrParFile();
  LapwParPath = JoinPath(SelvaneDataDir, "LapwPar.ini");
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec) / "LapwPar.ini";
  // If the current folder cannot be determined, ec is set and the data folder's path stays in
  // force.
  if (!ec && std::filesystem::is_regular_file(here, ec)) LapwParPath = here.string();
}

double FinalLimit(double limit, int percent, int repeat) {
  double x = limit;
  // Rounding in every pass matters: 1.11 widened three times by 10 percent gives 1.22, 1.34, 1.47,
  // while rounding once at the end would give 1.48. A repeat of 0 returns the limit unrounded.
  for (int i = 0; i < repeat; ++i) x = std::round(x * (1 + percent / 100.0) * 100.0) / 100.0;
  return x;
}

std::string FinalLimitText(double limit, int percent, int repeat) {
  return FormatText("%.2f(A)", FinalLimit(limit, percent, repeat));
}

const std::vector<std::string>& AnodeSymbols() {
  static const std::vector<std::string> symbols = {"Cr", "Fe", "Co", "Cu", "Mo", "Ag", "N", "X"};
  return symbols;
}

bool AnodeLambda(const std::string& anode, const std::string& lambdaText, double& lambda,
                 std::string& text) {
  bool ok = false;
  if (anode == "N" || anode == "X") {
    text = lambdaText;
    ok = StrToRealOk(lambdaText, lambda) && lambda > 0;
    // The minus sign goes only into the text; lambda keeps its positive value.
    if (anode == "N") text = "-" + text;
  } else {
    double a2 = 0, beta = 0, ratio = 0;
    // The other three results of AnodeWaves are not needed here.
    ok = AnodeWaves(anode, lambda, a2, beta, ratio) && lambda > 0;
    text = GeneralText(lambda);
  }
  // A failure does not end the function: the label hook below still runs, and the caller must
  // check the result before using lambda.
  if (!ok) AddMessage(FormatText("Lambda error: %s", text));
  if (HklLambdaLabelHook) HklLambdaLabelHook(FormatText("%s A (%s)", text, anode));
  return ok;
}

}  // namespace morvelan::selvane
