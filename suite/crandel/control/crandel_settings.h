// The settings file of Crandel ("Crandel.ini" in the suite's Ini folder):
// every section and key with its default and accepted values, read value by
// value (a refused value keeps the setting without a message) and written
// whole in one replacement of the file. The settings are plain values that
// the other parts of the program read; the cell type's defaults are applied
// before the file is read, so the file replaces them.
#pragma once

#include <array>
#include <string>

namespace crandel {

// One band of the two-point resistance (rows 1..4 of "2-point resistivity").
struct ResBand {
  double UpperOhm = 0;
  int Range = 0, Nplc = 1, Ntrig = 10;
};

// Channel-table rows of the Seebeck voltage.
constexpr int Channel_NanoV = 9, Channel_DeltV = 10;

struct CrandelSettings_Type {
  std::string OptionsFile;  // the settings file in use
  std::string Caption;      // the dialog's caption, "Options - %s"
  // Thermal_Gradient
  int Repeat_Gradient = 3;
  double Minimal_Gradient = 0.1;  // K
  // CryoMagnet
  double Critical_Temperature = 3.7;  // K, above 2
  // High2pRes, bands 1..4
  std::array<ResBand, 5> ResBands{ResBand{}, ResBand{1e4, 1, 1, 10}, ResBand{1e5, 2, 1, 10}, ResBand{3e7, 3, 1, 10},
                                  ResBand{3e9, 4, 1, 10}};
  // The working range table of the two-point measurement (bands 1..4).
  std::array<int, 5> TwoPointRanges{0, 1, 2, 3, 4};
  // Fast_ramp (kept in the file and the dialog only)
  double Fast_ramp = 3.5, Fast_Ramp_Diff_Temp = 11.0;
  // Temperature_Stability: the spacing of stored readings, s
  double Minimum_time_between = 1.5;
  // Temperature_Program
  double Measurement_temperature_Minimum = 0, Measurement_temperature_Maximum = 350;  // K, by cell type
  double Measurement_step_Maximum = 100;
  bool Measure_with_heater_first = false, Adjust_Seebeck_Temperature = false, Repeat_point_if_Range_changes = false;
  // Refrigerator
  bool Switch_OFF_during_measurement = false;
  double Critical_Magnetic_Field = 0.8;  // T
  // Diffusivity
  bool Diffusivity_First_Enabled = true;
  double DiffusSlow_Tau_Limit = 20.0, Tau_Limit_to_calculate = 4.0;
  int Diffusivity_Fast_Cumulation = 5, Diffusivity_Fast_NTRIG = 250, Diffusivity_Fast_NPLC = 3;
  int Diffusivity_First_NTRIG = 250, Diffusivity_First_NPLC = 3;
  // Advanced (read on every load, never written)
  bool Save_all_measuread_values = false, Save_diffusivity = false;
  bool deltaV_measured_by_NanoVoltMeter = false, Max_heating_current_depends_on_T = true;
  // Voltmeters
  int Nanovoltmeter_DefaultTRIG = 10, Nanovoltmeter_DefaultNPLC = 2;
  int Multimeter_DefaultTRIG = 10, Multimeter_DefaultNPLC = 1;
  // Graphs_of_Readings: the rows of graphs 1..6
  std::array<int, 7> GraphSet{0, 3, 7, 6, 5, 4, 9};
  // The Seebeck voltage channel in force (nanoV or deltV)
  int SeebeckVoltageChannel = Channel_DeltV;
  // Dialog-only flags
  bool CalibrateLakeShore = false, DiodeVoltage = false, TabsEqualsTreg = false;
  void reset() { *this = CrandelSettings_Type{}; }
};
inline CrandelSettings_Type Settings;

inline const std::string Options_File_Name = "Crandel.ini";

// The cell type's defaults of the settings and of the thermocouple type, and
// the Seebeck voltage setting the cell type fixes; the settings file in the
// suite's Ini folder.
void ApplyCellDefaults();
// A band's upper bound as the file and the dialog write it: "1.00E+004".
std::string BandBoundText(double ohm);
// A name without a folder is put into the suite's Ini folder.
std::string OptionsPath(const std::string& name);

void LoadOptions(const std::string& path);
// False (and the standard error message) when the file could not be written.
bool SaveOptions(const std::string& path);
// Items 0..28 cut from "3;7;6;5;4;9;" select the graphs' quantities; others are skipped.
void ApplyGraphSet(const std::string& text);
std::string GraphSetText();
bool SaveGraphSet();
// nanoV only when the setting says so and the nanovoltmeter is open, else deltV.
void UpdateSeebeckVoltageChannel();
void ShowCoolMagLabel();

}  // namespace crandel
