// The cell set-up of the program state (crandel_state.h).
#include "suite/crandel/control/crandel_state.h"

#include <algorithm>
#include <cctype>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/measurement/run.h"

namespace crandel {

// Turns the command line into a complete cell set-up held in one state object. The arguments
// settle the cell type and options first, then the label, defaults, titles, instrument flags and
// device count are derived from them, and last the channel table and the hooks are set up from the
// finished state. The defaults start from the low-temperature values and are overridden for two
// cell types, so an unrecognised type gets the low-temperature set.
CellDefaults CellTypeDefaults(int cellType) {
  CellDefaults d;  // the LT-BULK and LT-FILM values
  if (cellType == Cell_LT_SSE) {
    d.HeaterMax = 30;
    d.HeaterMin = 0;
    d.HeaterResistance = 400;
    d.HeaterCorrection = 0;
    d.ResistivityChannel = 0;
    d.SeebeckChannel = SeebeckChannelChoice::NanoV;
  } else if (cellType == Cell_HT_Bulk) {
    d.ThermocoupleType = 0;
    d.GradientRefLow = 300;
    d.GradientRefHigh = 1000;
    d.TMin = 270;
    d.TMax = 1000;
    d.GradientLow = 2.0;
    d.GradientHigh = 3.0;
    d.GradientFactor = 150;
    d.Ramp = 2;
    d.HeaterMax = 500;
    d.HeaterMin = 1.0;
    d.HeaterResistance = 12;
    d.HeaterCorrection = 0;
    d.Protection2400 = 12;
    d.ResistivityChannel = 113;
    d.SeebeckChannel = SeebeckChannelChoice::DeltV;
    // Only this cell fills the optional; for the others it stays empty, which differs from false.
    d.DiffusivityFirstEnabled = false;
    d.LowTemperatureCell = false;
  }
  return d;
}

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 127 can give.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void ConfigureCell(CrandelState& s, const std::vector<std::string>& arguments) {
  s.ProgramTitle = morvelan::VersionText(Program_Name, Build_Date, "");
  // Unknown arguments are skipped, and a field that no switch names keeps the value it had on
  // entry.
  for (const std::string& argument : arguments) {
    const std::string a = lower(argument);
    if (a == "-meascell_ltsebbulk") s.CellType = Cell_LT_Bulk;
    else if (a == "-meascell_ltsebfilm") s.CellType = Cell_LT_Film;
    else if (a == "-meascell_ltssefilm") s.CellType = Cell_LT_SSE;
    else if (a == "-meascell_htsebbulk") s.CellType = Cell_HT_Bulk;
    else if (a == "-magnet") s.MagnetOption = true;
    else if (a == "-regetherm") s.EurothermOption = true;
    else if (a == "-ssecell2") s.SseCellVariant = 2;
    else if (a == "-ssecell3") s.SseCellVariant = 3;
  }
  static const char* const labels[] = {"LT-BULK", "LT-FILM", "LT-SSE", "HT-BULK"};
  // The clamp keeps the index within 0..3 for any cell type.
  s.CellLabel = labels[std::clamp(s.CellType, 1, 4) - 1];
  s.Defaults = CellTypeDefaults(s.CellType);
  s.ThermocoupleType = s.Defaults.ThermocoupleType;
  if (s.CellType == Cell_LT_SSE) {
    s.MagnetOption = true;
    // The variant starts at 3, so an LT-SSE cell without a variant switch is titled with "_cell3".
    if (s.SseCellVariant == 2 || s.SseCellVariant == 3)
      s.ProgramTitle = morvelan::VersionText(Program_Name, Build_Date, "_cell" + std::to_string(s.SseCellVariant));
  }
  // Applied after the switches, so "-magnet" has no effect on HT-BULK wherever it stands; the
  // device flags and count below rely on the corrected value.
  if (s.CellType == Cell_HT_Bulk) s.MagnetOption = false;
  s.WindowTitle = morvelan::FormatText("%s %s", s.ProgramTitle, s.CellLabel);
  // Clearing first lets a repeated call drop the previous cell's instruments; slots not assigned
  // below stay false.
  s.DeviceUsed.fill(false);
  const bool lt = s.CellType != Cell_HT_Bulk;
  s.DeviceUsed[Dev_Keithley2001] = lt;
  s.DeviceUsed[Dev_Keithley2400] = true;
  s.DeviceUsed[Dev_Keithley2182A] = s.CellType == Cell_LT_Bulk || s.CellType == Cell_LT_SSE;
  s.DeviceUsed[Dev_Agilent34970A] = !lt;
  s.DeviceUsed[Dev_LakeShore336] = lt;
  s.DeviceUsed[Dev_LakeShore331] = !lt && !s.EurothermOption;
  s.DeviceUsed[Dev_Eurotherm] = !lt && s.EurothermOption;
  s.DeviceUsed[Dev_K8055] = true;
  s.DeviceUsed[Dev_CS4] = lt && s.MagnetOption;
  // For example, LT-FILM with the magnet gives 7 - 1 = 6, and LT-BULK without it gives 6 - 0 = 6.
  if (!lt) s.DeviceCount = 4;
  else s.DeviceCount = (s.MagnetOption ? 7 : 6) - (s.CellType == Cell_LT_Film ? 1 : 0);
  // The channel table follows the cell; the reading cycle answers the drivers' hooks.
  ConfigureChannels(s);
  InstallReadingCycleHooks(s);
  InstallConnectionHooks(s);
  InstallReadingLoopHooks(s);
  InstallDataFileHooks(s);
  InstallVoltmeterHooks(s);
  // The state's reset() empties Hooks as well, so this set-up has to run again after a reset.
  s.Hooks.ShowStepStatus = ShowStepStatus;
}

}  // namespace crandel
