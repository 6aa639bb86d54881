// The settings file (crandel_settings.h).
#include "suite/crandel/control/crandel_settings.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"

namespace crandel {

namespace {

// Moves the program's options between an ini file and the shared Settings and Program_State.
// Loading uses the values already held as fallbacks, so ApplyCellDefaults belongs before
// LoadOptions: a missing or unreadable key then leaves the cell's default in place. Lists such as
// the resistance bands and the graph selection are stored as one string with ';' after each item,
// and are checked item by item on reading. Saving collects the changes in memory and writes the
// file in a single step, with a message box if that fails.
double read_real(const morvelan::TIniFile& ini, const char* section, const char* key, double current) {
  double v = 0;
  return morvelan::StrToRealOk(ini.ReadString(section, key, ""), v) ? v : current;
}

// The empty default makes a missing key fail the conversion just as a malformed number does, and
// both return the current value.
int read_int(const morvelan::TIniFile& ini, const char* section, const char* key, int current) {
  int v = 0;
  return morvelan::StrToIntOk(ini.ReadString(section, key, ""), v) ? v : current;
}

// The range test relies on the low-temperature cell types being numbered consecutively from
// Cell_LT_Bulk to Cell_LT_SSE; a new type placed between them would count as low-temperature.
bool low_temperature_cell() { return Program_State.CellType >= Cell_LT_Bulk && Program_State.CellType <= Cell_LT_SSE; }

// The four lists of the two-point bands, item k for band k; a refused item
// keeps the band's value.
void read_band_integers(const morvelan::TIniFile& ini, const char* key, int ResBand::*field, int lo, int hi) {
  // Items are cut from the front, one per band, so a refused item does not shift those after it.
  // With limits 1 to 5, "1;9;3;4" sets bands 1, 3 and 4 and leaves band 2 as it was.
  std::string list = ini.ReadString("High2pRes", key, "");
  for (size_t k = 1; k <= 4; ++k) {
    std::string item;
    int v = 0;
    morvelan::CutHead(list, item, ';');
    if (morvelan::StrToIntOk(item, v) && v >= lo && v <= hi) Settings.ResBands[k].*field = v;
  }
}

// Bands are numbered 1 to 4 and entry 0 of the array is unused. The upper bounds are checked
// separately from 1 to 1e12 ohm; that they rise from band to band is not tested, so the file has
// to supply them in order.
void read_bands(const morvelan::TIniFile& ini) {
  CrandelSettings_Type& s = Settings;
  std::string bounds = ini.ReadString("High2pRes", "2pRes[Ohm]", "");
  for (size_t k = 1; k <= 4; ++k) {
    std::string item;
    double r = 0;
    morvelan::CutHead(bounds, item, ';');
    if (morvelan::StrToRealOk(item, r) && r >= 1 && r <= 1e12) s.ResBands[k].UpperOhm = r;
  }
  // Must precede the copy into TwoPointRanges below, which would otherwise take over the old
  // ranges.
  read_band_integers(ini, "2pRes_Range", &ResBand::Range, 1, 5);
  // The working range table takes each band's range, taken from the file or not.
  for (size_t k = 1; k <= 4; ++k) s.TwoPointRanges[k] = s.ResBands[k].Range;
  read_band_integers(ini, "2pRes_NPLC", &ResBand::Nplc, 1, 10);
  read_band_integers(ini, "2pRes_Ntrig", &ResBand::Ntrig, 2, 800);
}

// Writes bands 1 to 4 with a ';' after each, the form read_bands takes apart again: ranges 1, 2, 3
// and 4 become "1;2;3;4;".
std::string list_text(const std::array<ResBand, 5>& bands, std::string (*item)(const ResBand&)) {
  std::string text;
  for (size_t k = 1; k <= 4; ++k) text += item(bands[k]) + ";";
  return text;
}

}  // namespace

// Three significant digits and a three-digit exponent, "1.00E+004": the
// form-library precision of "%e" counts all digits, so "%6.3e" here.
std::string BandBoundText(double ohm) { return morvelan::FormatText("%6.3e", ohm); }

// A name with a '/' counts as a path and is used unchanged, so "./a.ini" stays as it is, while
// "a.ini" is placed in the MorvIni directory.
std::string OptionsPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, name);
}

// Loads the defaults of the current cell type, so CellType and Defaults must be set beforehand.
// The fixed rules for particular cells come after the copied defaults and therefore win over them.
void ApplyCellDefaults() {
  CrandelState& st = Program_State;
  const CellDefaults& d = st.Defaults;
  CrandelSettings_Type& s = Settings;
  st.ThermocoupleType = d.ThermocoupleType;
  s.Measurement_temperature_Minimum = d.TMin;
  s.Measurement_temperature_Maximum = d.TMax;
  // This default is optional; without it the setting keeps its present value.
  if (d.DiffusivityFirstEnabled) s.Diffusivity_First_Enabled = *d.DiffusivityFirstEnabled;
  // The options dialog, made at start, fixes both off for LT-SSE and HT-BULK.
  if (st.CellType == Cell_LT_SSE || st.CellType == Cell_HT_Bulk)
    s.Diffusivity_First_Enabled = s.Max_heating_current_depends_on_T = false;
  // The cell type fixes the Seebeck voltage: nanoV for LT-SSE, deltV otherwise.
  s.deltaV_measured_by_NanoVoltMeter = st.CellType == Cell_LT_SSE;
  // Here the channel follows the setting alone. UpdateSeebeckVoltageChannel later also takes into
  // account whether the nanovoltmeter is open.
  s.SeebeckVoltageChannel = s.deltaV_measured_by_NanoVoltMeter ? Channel_NanoV : Channel_DeltV;
  // Folder and options file are filled in only when empty, so a choice made earlier survives a
  // second call.
  if (st.ParametersFolder.empty()) st.ParametersFolder = morvelan::MorvIni.MorvIniDir;
  if (s.OptionsFile.empty()) s.OptionsFile = OptionsPath(Options_File_Name);
}

// Without the file nothing changes, not even the caption. Some keys are read only for certain
// cells or devices, so those values must be known before the call.
void LoadOptions(const std::string& path) {
  if (!morvelan::FileExists(path)) return;
  const morvelan::TIniFile ini(path);
  CrandelSettings_Type& s = Settings;
  CrandelState& st = Program_State;
  st.DataDirectory = ini.ReadString("Directory", "Data_directory", st.DataDirectory);
  st.ParametersFolder = ini.ReadString("Directory", "Parameters_directory", st.ParametersFolder);
  s.Repeat_Gradient = read_int(ini, "Thermal_Gradient", "Repeat_Gradient", s.Repeat_Gradient);
  s.Minimal_Gradient = read_real(ini, "Thermal_Gradient", "Minimal_Gradient[K]", s.Minimal_Gradient);
  // A critical temperature of 2 K or less is refused: 1.5 in the file leaves the current value,
  // while 2.5 is accepted.
  const double critical = read_real(ini, "CryoMagnet", "Critical temperature[K]", s.Critical_Temperature);
  if (critical > 2) s.Critical_Temperature = critical;
  read_bands(ini);
  s.Fast_ramp = read_real(ini, "Fast_ramp", "Fast_ramp[K/min]", s.Fast_ramp);
  s.Fast_Ramp_Diff_Temp = read_real(ini, "Fast_ramp", "Fast_Ramp_Diff_Temp[K]", s.Fast_Ramp_Diff_Temp);
  // The fallback is 0 rather than the current value, so a missing key and a zero or negative entry
  // meet the same test, and the present spacing stays.
  const double spacing = read_real(ini, "Temperature_Stability", "Minimum_time_between[sec]", 0);
  if (spacing > 0) s.Minimum_time_between = spacing;
  const char* tp = "Temperature_Program";
  s.Measurement_temperature_Minimum = read_real(ini, tp, "Measurement_temperature_Minimum[K]", s.Measurement_temperature_Minimum);
  s.Measurement_temperature_Maximum = read_real(ini, tp, "Measurement_temperature_Maximum[K]", s.Measurement_temperature_Maximum);
  s.Measurement_step_Maximum = read_real(ini, tp, "Measurement_step_Maximum[K]", s.Measurement_step_Maximum);
  s.Measure_with_heater_first = ini.ReadBool(tp, "Measure_with_heater_first", s.Measure_with_heater_first);
  s.Adjust_Seebeck_Temperature = ini.ReadBool(tp, "Adjust_Seebeck_Temperature", s.Adjust_Seebeck_Temperature);
  s.Repeat_point_if_Range_changes = ini.ReadBool(tp, "Repeat_point_if_Range_changes", s.Repeat_point_if_Range_changes);
  s.Switch_OFF_during_measurement = ini.ReadBool("Refrigerator", "Switch_OFF_during_measurement", s.Switch_OFF_during_measurement);
  s.Critical_Magnetic_Field = read_real(ini, "Refrigerator", "Critical_Magnetic_Field[T]", s.Critical_Magnetic_Field);
  const char* df = "Diffusivity";
  // HT-BULK has this measurement fixed off, so the key is ignored for it even when the file says
  // true.
  s.Diffusivity_First_Enabled =
      st.CellType == Cell_HT_Bulk ? false : ini.ReadBool(df, "Diffusivity_First_Enabled", s.Diffusivity_First_Enabled);
  s.DiffusSlow_Tau_Limit = read_real(ini, df, "DiffusSlow_Tau_Limit", s.DiffusSlow_Tau_Limit);
  s.Tau_Limit_to_calculate = read_real(ini, df, "Tau_Limit_to_calculate", s.Tau_Limit_to_calculate);
  s.Diffusivity_Fast_Cumulation = read_int(ini, df, "Diffusivity_Fast_Cumulation", s.Diffusivity_Fast_Cumulation);
  s.Diffusivity_Fast_NTRIG = read_int(ini, df, "Diffusivity_Fast_NTRIG", s.Diffusivity_Fast_NTRIG);
  s.Diffusivity_Fast_NPLC = read_int(ini, df, "Diffusivity_Fast_NPLC", s.Diffusivity_Fast_NPLC);
  s.Diffusivity_First_NTRIG = read_int(ini, df, "Diffusivity_First_NTRIG", s.Diffusivity_First_NTRIG);
  s.Diffusivity_First_NPLC = read_int(ini, df, "Diffusivity_First_NPLC", s.Diffusivity_First_NPLC);
  // The voltmeter defaults are read only for a meter the cell uses. The hook is called after both
  // values are in Settings, and only if it has been installed.
  if (st.DeviceUsed[Dev_Keithley2182A]) {
    s.Nanovoltmeter_DefaultTRIG = read_int(ini, "Voltmeters", "Nanovoltmeter_DefaultTRIG", s.Nanovoltmeter_DefaultTRIG);
    s.Nanovoltmeter_DefaultNPLC = read_int(ini, "Voltmeters", "Nanovoltmeter_DefaultNPLC", s.Nanovoltmeter_DefaultNPLC);
    if (st.Hooks.NanoKeitSetDefaults) st.Hooks.NanoKeitSetDefaults();
  }
  if (st.DeviceUsed[Dev_Keithley2001]) {
    s.Multimeter_DefaultTRIG = read_int(ini, "Voltmeters", "Multimeter_DefaultTRIG", s.Multimeter_DefaultTRIG);
    s.Multimeter_DefaultNPLC = read_int(ini, "Voltmeters", "Multimeter_DefaultNPLC", s.Multimeter_DefaultNPLC);
    if (st.Hooks.MultKeitSetDefaults) st.Hooks.MultKeitSetDefaults();
  }
  s.Save_all_measuread_values = ini.ReadBool("Advanced", "Save_all_measuread_values", s.Save_all_measuread_values);
  s.Save_diffusivity = ini.ReadBool("Advanced", "Save_diffusivity", s.Save_diffusivity);
  if (st.CellType == Cell_LT_Bulk) {
    // A missing key means deltV.
    s.deltaV_measured_by_NanoVoltMeter = ini.ReadBool("Advanced", "deltaV_measured_by_NanoVoltMeter", false);
    // The flag just read is one of the two inputs of the channel choice, so the channel has to be
    // worked out again here.
    UpdateSeebeckVoltageChannel();
  }
  // For the other cells the key is skipped and the present value stays.
  if (low_temperature_cell())
    s.Max_heating_current_depends_on_T =
        ini.ReadBool("Advanced", "Max_heating_current_depends_on_T", s.Max_heating_current_depends_on_T);
  const std::string set = ini.ReadString("Graphs_of_Readings", "Set", "");
  // An absent or empty set leaves the current graph selection untouched.
  if (!set.empty()) ApplyGraphSet(set);
  s.Caption = morvelan::FormatText("Options - %s", path);
}

// Writes the current values under the section and key names LoadOptions reads, so a renamed key
// must be changed in both. The graph selection is not among them; SaveGraphSet stores it. Returns
// false after telling the user that the file could not be written.
bool SaveOptions(const std::string& path) {
  const CrandelSettings_Type& s = Settings;
  const CrandelState& st = Program_State;
  morvelan::TIniFile ini(path);
  ini.SetAutoSave(false);  // the file is replaced once, whole
  ini.WriteString("Directory", "Data_directory", st.DataDirectory);
  ini.WriteString("Directory", "Parameters_directory", st.ParametersFolder);
  ini.WriteInteger("Thermal_Gradient", "Repeat_Gradient", s.Repeat_Gradient);
  ini.WriteFloat("Thermal_Gradient", "Minimal_Gradient[K]", s.Minimal_Gradient);
  ini.WriteFloat("CryoMagnet", "Critical temperature[K]", s.Critical_Temperature);
  // Bounds are stored with three significant digits, so a finer value is rounded on the way: 12345
  // is written as 1.23E+004 and loads again as 12300.
  ini.WriteString("High2pRes", "2pRes[Ohm]",
                  list_text(s.ResBands, [](const ResBand& b) { return BandBoundText(b.UpperOhm); }));
  ini.WriteString("High2pRes", "2pRes_Range", list_text(s.ResBands, [](const ResBand& b) { return std::to_string(b.Range); }));
  ini.WriteString("High2pRes", "2pRes_NPLC",
                  list_text(s.ResBands, [](const ResBand& b) { return morvelan::GeneralText(b.Nplc); }));
  ini.WriteString("High2pRes", "2pRes_Ntrig", list_text(s.ResBands, [](const ResBand& b) { return std::to_string(b.Ntrig); }));
  ini.WriteFloat("Fast_ramp", "Fast_ramp[K/min]", s.Fast_ramp);
  ini.WriteFloat("Fast_ramp", "Fast_Ramp_Diff_Temp[K]", s.Fast_Ramp_Diff_Temp);
  ini.WriteFloat("Temperature_Stability", "Minimum_time_between[sec]", s.Minimum_time_between);
  const char* tp = "Temperature_Program";
  ini.WriteFloat(tp, "Measurement_temperature_Minimum[K]", s.Measurement_temperature_Minimum);
  ini.WriteFloat(tp, "Measurement_temperature_Maximum[K]", s.Measurement_temperature_Maximum);
  ini.WriteFloat(tp, "Measurement_step_Maximum[K]", s.Measurement_step_Maximum);
  ini.WriteBool(tp, "Measure_with_heater_first", s.Measure_with_heater_first);
  ini.WriteBool(tp, "Adjust_Seebeck_Temperature", s.Adjust_Seebeck_Temperature);
  ini.WriteBool(tp, "Repeat_point_if_Range_changes", s.Repeat_point_if_Range_changes);
  ini.WriteBool("Refrigerator", "Switch_OFF_during_measurement", s.Switch_OFF_during_measurement);
  ini.WriteFloat("Refrigerator", "Critical_Magnetic_Field[T]", s.Critical_Magnetic_Field);
  const char* df = "Diffusivity";
  ini.WriteBool(df, "Diffusivity_First_Enabled", s.Diffusivity_First_Enabled);
  ini.WriteFloat(df, "DiffusSlow_Tau_Limit", s.DiffusSlow_Tau_Limit);
  ini.WriteFloat(df, "Tau_Limit_to_calculate", s.Tau_Limit_to_calculate);
  ini.WriteInteger(df, "Diffusivity_Fast_Cumulation", s.Diffusivity_Fast_Cumulation);
  ini.WriteInteger(df, "Diffusivity_Fast_NTRIG", s.Diffusivity_Fast_NTRIG);
  ini.WriteInteger(df, "Diffusivity_Fast_NPLC", s.Diffusivity_Fast_NPLC);
  ini.WriteInteger(df, "Diffusivity_First_NTRIG", s.Diffusivity_First_NTRIG);
  ini.WriteInteger(df, "Diffusivity_First_NPLC", s.Diffusivity_First_NPLC);
  // All four, whatever voltmeters the cell uses.
  ini.WriteInteger("Voltmeters", "Nanovoltmeter_DefaultTRIG", s.Nanovoltmeter_DefaultTRIG);
  ini.WriteFloat("Voltmeters", "Nanovoltmeter_DefaultNPLC", s.Nanovoltmeter_DefaultNPLC);
  ini.WriteInteger("Voltmeters", "Multimeter_DefaultTRIG", s.Multimeter_DefaultTRIG);
  ini.WriteFloat("Voltmeters", "Multimeter_DefaultNPLC", s.Multimeter_DefaultNPLC);
  // Written through Settings itself because s is a const reference to the same object.
  Settings.Caption = morvelan::FormatText("Options - %s", path);
  // With automatic saving off, this call is what puts the collected values on disk; a return
  // before it would lose them.
  if (ini.UpdateFile()) return true;
  morvelan::GetPrompter().MessageDlg(morvelan::FormatText("Unable to write to %s", path), morvelan::mtError,
                                     morvelan::mbOK);
  return false;
}

// Takes one row number per graph, in order, and accepts 0 to 28. A refused item is skipped without
// shifting the rest: "5;x;30;7" gives graph 1 row 5 and graph 4 row 7, while graphs 2 and 3 keep
// their rows.
void ApplyGraphSet(const std::string& text) {
  std::string rest = text;
  for (int graph = 1; graph <= 6; ++graph) {
    std::string item;
    int row = 0;
    morvelan::CutHead(rest, item, ';');
    if (!morvelan::StrToIntOk(item, row) || row < 0 || row > 28) continue;
    Settings.GraphSet[static_cast<size_t>(graph)] = row;
    // The selection on screen is set together with the stored row, so the two agree after a load.
    View().SelectGraphQuantity(graph, row);
  }
}

// The counterpart of ApplyGraphSet: six rows, each followed by ';', taken from entries 1 to 6 of
// GraphSet.
std::string GraphSetText() {
  std::string text;
  for (int graph = 1; graph <= 6; ++graph)
    text = morvelan::FormatText("%s%d;", text, Settings.GraphSet[static_cast<size_t>(graph)]);
  return text;
}

// Stores the graph selection alone, in the file named by Settings.OptionsFile. Other options
// changed since the last save are not written by this call.
bool SaveGraphSet() {
  morvelan::TIniFile ini(Settings.OptionsFile);
  ini.SetAutoSave(false);
  ini.WriteString("Graphs_of_Readings", "Set", GraphSetText());
  if (ini.UpdateFile()) return true;
  morvelan::GetPrompter().MessageDlg(morvelan::FormatText("Unable to write to %s", Settings.OptionsFile),
                                     morvelan::mtError, morvelan::mbOK);
  return false;
}

void UpdateSeebeckVoltageChannel() {
  // The hook is tested before it is called, so without one the meter counts as closed.
  const bool nano_open = Program_State.Hooks.NanoVoltmeterOpen && Program_State.Hooks.NanoVoltmeterOpen();
  // nanoV needs both the setting and an open nanovoltmeter; any other combination gives deltV. The
  // result is a snapshot, so call this again after the setting or the connection changes, as
  // ConnectDevices and LoadOptions do.
  Settings.SeebeckVoltageChannel =
      Settings.deltaV_measured_by_NanoVoltMeter && nano_open ? Channel_NanoV : Channel_DeltV;
}

// Shows the field limit with two decimals, so 0.5 appears as 0.50. ConnectDevices blanks the same
// label when the magnet is not available.
void ShowCoolMagLabel() {
  View().LabelCoolMag(morvelan::FormatText(" Refrigerator Max.Mag.Field[T]: %4.2f", Settings.Critical_Magnetic_Field));
}

}  // namespace crandel
