// The structure program's settings file "Selvane.ini" and the paths of the
// program's own files (data folder, space-group folder, PcrPar.ini,
// LapwPar.ini, help), and the wavelength of the chosen anode.
#pragma once
#include <string>
#include <vector>

#include "suite/structure/structure_options.h"

namespace morvelan::selvane {

inline constexpr int LatticeGridColumns = 11;
inline constexpr int AtomGridColumns = 14;
// The design widths of the main window's two grids.
std::vector<int> DesignLatticeWidths();
std::vector<int> DesignAtomWidths();

// What the settings file gives beside Options: the stored grid column
// widths (start with the design widths) and the help file's path.
struct TSettingsState {
  std::vector<int> LatticeColumnWidths = DesignLatticeWidths();
  std::vector<int> AtomColumnWidths = DesignAtomWidths();
  std::string HelpFile;  // the HTML manual in the data folder
  void reset() { *this = TSettingsState(); }
};
inline TSettingsState SettingsState;

// The largest window size, output-pane edge or column width taken from the
// file (pixels): wider than any screen, small enough for every display.
inline constexpr int MaxStoredFormSize = 16000;

// The settings file's name in a folder.
std::string SettingsFileIn(const std::string& folder);
// Reads the file; a missing file changes nothing, a key out of its range
// leaves its field. formWidth/formHeight/outputLeft are the defaults of
// [Form] (the main window's current size and output-pane edge).
void ReadSettings(const std::string& path, TOptions& options, TSettingsState& settings,
                  int formWidth = -1, int formHeight = -1, int outputLeft = -1);
// Writes the stored fields (not [Debug] nor [Form]); false when the file
// could not be written.
bool WriteSettings(const std::string& path, const TOptions& options);
// "Selvane.ini" from MorvIni.MorvIniDir, else from SysVar.WinDir.
void LoadSettings();
// "Selvane.ini" in MorvIni.MorvIniDir.
bool SaveSettings();
std::string SaveSettingsPath();
// SelvaneDataDir, SpgDir, the help file, PcrPar.ini and LapwPar.ini (one in
// the current folder is preferred).
void InitSettingsPaths();
// Applies a ";"-separated width list to `widths`: an integer above 8 (and
// at most MaxStoredFormSize) sets its column, anything else keeps it.
void ApplyColumnWidthText(const std::string& text, std::vector<int>& widths);

// The distance limit widened `repeat` times by `percent`, rounded to 2
// decimals each time, and its label text "%f(A)" with 2 decimals.
double FinalLimit(double limit, int percent, int repeat);
std::string FinalLimitText(double limit, int percent, int repeat);

// The anode list of the options dialog: Cr Fe Co Cu Mo Ag N X.
const std::vector<std::string>& AnodeSymbols();
// The wavelength of `anode`; for "N" and "X" it is read from `lambdaText`
// ("N" prefixes the text with "-"). An invalid wavelength collects
// "Lambda error: %s". The hkl dialog's label gets "%s A (%s)" through
// HklLambdaLabelHook when one is installed.
bool AnodeLambda(const std::string& anode, const std::string& lambdaText, double& lambda,
                 std::string& text);
inline void (*HklLambdaLabelHook)(const std::string& label) = nullptr;

}  // namespace morvelan::selvane
