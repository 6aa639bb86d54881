// The stability limits of Crandel: three stability sets (TEMP, SWEEP,
// MAGNET) of the limit fields of channels 0..24, the global stability
// parameters, the stability-limits file "Crandel_stablim.ini" and the grid
// model of the dialog TStabLimDlg (stab_lim_dlg.h draws it).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "suite/crandel/control/channels.h"

namespace crandel {

constexpr int Set_Temp = 0, Set_Sweep = 1, Set_Magnet = 2;
extern const std::array<std::string, 3> StabilitySetNames;  // "TEMP", "SWEEP", "MAGNET"
inline const std::string Stab_Lim_File_Name = "Crandel_stablim.ini";

// One data row of the limits grid: its cells and the set and channel it edits.
struct LimitsGridRow {
  std::array<std::string, 7> Cells;
  int Set = 0, Channel = 0;
};

struct StabLimits_Type {
  std::array<std::array<ChannelDef, Reading_Channels>, 3> StabilitySets;
  int LastStabilitySet = 1;
  int ActiveStabilitySet = 0;
  std::string StabLimFile;  // empty: the default in the suite's Ini folder
  std::string Caption = "Stability limits";
  // The dialog's grids: title row + data rows; parameter rows 1..3 column 1.
  std::vector<LimitsGridRow> LimitsGrid;
  std::array<std::string, 4> ParameterGrid;
  void reset() { *this = StabLimits_Type{}; }
};
inline StabLimits_Type StabLimits;

// The limits file: a name without a folder lives in the suite's Ini folder.
std::string StabLimPath(const std::string& name);
// StabLimFile, or the default path when it is empty.
std::string CurrentStabLimFile();

// Every set in use := rows 0..24 of the active channel table.
void CopyChannelsToStabilitySets();
// Raises LastStabilitySet to 2 (the CryoMagnet connected): MAGNET starts as
// a copy of the active table.
void UseMagnetStabilitySet();
// ActiveStabilitySet := set; its rows into the active channel table.
void SelectStabilitySet(int set);
void ClampVoltageLimN();

// The key of a channel in the file ("Limit____Tabs[K]") and its value text.
std::string LimitKey(const std::string& channelName);
std::string LimitValueText(const ChannelDef& row);

void LoadStabLimits(const std::string& path);
// False when the file could not be written (the standard error message shown).
bool SaveStabLimits(const std::string& path);
void ReloadStabLimits();
bool StoreStabLimits();
void FillLimitsGrid();
void ApplyLimitsGrid();

// The rule texts of the dialog's three labels.
std::array<std::string, 3> LimitRuleTexts();

}  // namespace crandel
