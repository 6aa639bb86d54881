// The stability sets and the stability-limits file (stab_limits.h).
#include "suite/crandel/control/stab_limits.h"

#include <cmath>
#include <filesystem>

#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

namespace crandel {

// Keeps a copy of the channel limits for each stability set and moves them between the limits
// file, the grid texts and ChannelDefs. LoadStabLimits fills the sets from the file and
// FillLimitsGrid turns their flagged rows into text; ApplyLimitsGrid parses the text back and ends
// with SelectStabilitySet, which copies the active set into ChannelDefs. LastStabilitySet bounds
// the loops over sets, and UseMagnetStabilitySet raises it to 2. These names are indexed by set
// number and also form section names in the file, so their order and spelling matter.
const std::array<std::string, 3> StabilitySetNames = {"TEMP", "SWEEP", "MAGNET"};

namespace {

// Part of the file format: with another spelling the values in existing files would no longer be
// found.
const char* const Parameters_Section = "Stability_Parameters";
const char* const Limits_Section = "Stability_Limits";

// Set 0 uses the plain section "Stability_Limits", set 1 "Stability_Limits_SWEEP" and set 2
// "Stability_Limits_MAGNET".
std::string set_section(int set) {
  return set == 0 ? std::string(Limits_Section)
                  : morvelan::FormatText("%s_%s", Limits_Section, StabilitySetNames[static_cast<size_t>(set)]);
}

// The limit fields of a row (the installed code and row stay).
void copy_limits(ChannelDef& to, const ChannelDef& from) {
  to.Name = from.Name;
  to.LimAbs = from.LimAbs;
  to.LimRel = from.LimRel;
  to.LimTabs = from.LimTabs;
  to.LimN = from.LimN;
  // The flag travels with the limits, so selecting a set can also change which channels are
  // flagged in ChannelDefs.
  to.Stab = from.Stab;
}

ChannelDef& set_row(int set, int channel) {
  return StabLimits.StabilitySets[static_cast<size_t>(set)][static_cast<size_t>(channel)];
}

void set_caption(const std::string& path) { StabLimits.Caption = morvelan::FormatText("Stability limits - %s", path); }

// The largest cycle count of the file and of the grid.
constexpr int Maximum_Cycles_Limit = 99999;

// Shared by the file and the grid, so a count accepted in one is accepted in the other. Negative
// counts down to -200 are allowed.
bool lim_n_ok(int n) { return n >= -200 && n <= 200; }

void set_maximum_cycles(int n) {
  ChannelStats.Maximum_Cycles = n;
  // Set together with the maximum, so a new value also replaces the limit in force.
  ChannelStats.CycleLimit = n;
}

}  // namespace

std::string StabLimPath(const std::string& name) {
  // Either kind of slash marks a path, which is returned as it stands; a bare name is placed in
  // the ini directory.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return name;
  return morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, name);
}

std::string CurrentStabLimFile() {
  return StabLimits.StabLimFile.empty() ? StabLimPath(Stab_Lim_File_Name) : StabLimits.StabLimFile;
}

// Copies whole rows, unlike copy_limits, and so overwrites limits that were loaded or edited in
// the sets.
void CopyChannelsToStabilitySets() {
  for (int s = 0; s <= StabLimits.LastStabilitySet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) set_row(s, c) = ChannelDefs[static_cast<size_t>(c)];
}

void UseMagnetStabilitySet() {
  StabLimits.LastStabilitySet = 2;
  // Only the MAGNET set is filled here; the other sets keep their values.
  for (int c = 0; c < Reading_Channels; ++c) set_row(Set_Magnet, c) = ChannelDefs[static_cast<size_t>(c)];
}

void SelectStabilitySet(int set) {
  // A set not in use is ignored, and the active set stays as it was.
  if (set < 0 || set > StabLimits.LastStabilitySet) return;
  StabLimits.ActiveStabilitySet = set;
  for (int c = 0; c < Reading_Channels; ++c) copy_limits(ChannelDefs[static_cast<size_t>(c)], set_row(set, c));
}

// Caps each voltage channel's count at that of its temperature channel: 10 against 5 becomes 5,
// while 3 against 5 stays 3. It works on ChannelDefs, not on the sets.
void ClampVoltageLimN() {
  const std::pair<int, int> pairs[3] = {{Ch_Vup, Ch_Tup}, {Ch_Vdown, Ch_Tdown}, {Ch_Vheat, Ch_Theat}};
  for (const auto& [voltage, temperature] : pairs) {
    int32_t& n = ChannelDefs[static_cast<size_t>(voltage)].LimN;
    n = std::min(n, ChannelDefs[static_cast<size_t>(temperature)].LimN);
  }
}

// Loading and saving both build their keys here, so they agree: a channel named "A B" gives
// "Limit_A_B".
std::string LimitKey(const std::string& channelName) {
  std::string key = morvelan::FormatText("Limit_%s", channelName);
  for (char& ch : key)
    if (ch == ' ') ch = '_';
  return key;
}

// "%6.4f;%8.6f;%8.6f;%d", each real with more decimals only when it has
// more: a limit of 0.00004 written as 0.0000 would be refused when read
// back, and 0.00125 would come back as 0.0013.
std::string LimitValueText(const ChannelDef& row) {
  // The order and the semicolons match the four fields LoadStabLimits cuts out.
  return morvelan::FormatText("%s;%s;%s;%d", morvelan::FixedTextExact(row.LimAbs, 6, 4),
                              morvelan::FixedTextExact(row.LimRel, 8, 6), morvelan::FixedTextExact(row.LimTabs, 8, 6),
                              row.LimN);
}

void LoadStabLimits(const std::string& path) {
  std::error_code ec;
  // A path that is not a regular file changes nothing, not even the remembered file name.
  if (!std::filesystem::is_regular_file(path, ec)) return;
  morvelan::TIniFile ini(path);
  int cycles = 0;
  // A value that does not parse or is out of range leaves the present one in place; the two
  // weights below follow the same rule.
  if (morvelan::StrToIntOk(ini.ReadString(Parameters_Section, "Maximum_Cycles", ""), cycles) && cycles > 0 &&
      cycles <= Maximum_Cycles_Limit)
    set_maximum_cycles(cycles);
  double w = 0;
  if (morvelan::StrToRealOk(ini.ReadString(Parameters_Section, "StdActual_weight", ""), w) && w >= 0 && w <= 1)
    ChannelStats.StdActual_weight = w;
  if (morvelan::StrToRealOk(ini.ReadString(Parameters_Section, "Slope_weight", ""), w) && w >= 0 && w <= 1)
    ChannelStats.Slope_weight = w;
  // TEMP has to come first. As its entries are read, its rows are copied whole, Stab flags
  // included, into the later sets, and their own sections are applied on top of that.
  for (int s = 0; s <= StabLimits.LastStabilitySet; ++s) {
    for (int c = 0; c < Reading_Channels; ++c) {
      ChannelDef& row = set_row(s, c);
      if (s > 0 && !row.Stab) continue;
      std::string text = ini.ReadString(set_section(s), LimitKey(row.Name), "");
      // A channel without an entry keeps the values it has, which for later sets can be those
      // copied from TEMP.
      if (text.empty()) continue;
      text = morvelan::PrepareNumberList(text);
      std::string fields[4];
      // Each call takes the next field off the front of text. A field that does not parse leaves
      // its limit unchanged, so a short entry can still set its first values.
      for (std::string& f : fields) morvelan::CutHead(text, f, ';');
      double v = 0;
      int n = 0;
      // LimAbs must be above zero; LimRel and LimTabs may have either sign.
      if (morvelan::StrToRealOk(fields[0], v) && v > 0) row.LimAbs = v;
      if (morvelan::StrToRealOk(fields[1], v)) row.LimRel = v;
      if (morvelan::StrToRealOk(fields[2], v)) row.LimTabs = v;
      if (morvelan::StrToIntOk(fields[3], n) && lim_n_ok(n)) row.LimN = n;
      // Every set in use starts from the TEMP values; the other sections
      // then override only the channels flagged in their sets.
      if (s == 0)
        for (int other = 1; other <= StabLimits.LastStabilitySet; ++other)
          StabLimits.StabilitySets[static_cast<size_t>(other)] = StabLimits.StabilitySets[0];
    }
  }
  ClampVoltageLimN();
  StabLimits.StabLimFile = path;
  set_caption(path);
  FillLimitsGrid();
}

bool SaveStabLimits(const std::string& path) {
  // The grid texts in StabLimits win over the sets. Code that changes a set directly has to call
  // FillLimitsGrid before saving, or its change to a flagged row is overwritten here.
  ApplyLimitsGrid();
  morvelan::TIniFile ini(path);
  // Holds the writes back until UpdateFile, whose result then decides between success and the
  // error box.
  ini.SetAutoSave(false);
  ini.WriteInteger(Parameters_Section, "Maximum_Cycles", ChannelStats.Maximum_Cycles);
  ini.WriteFloat(Parameters_Section, "StdActual_weight", ChannelStats.StdActual_weight);
  ini.WriteFloat(Parameters_Section, "Slope_weight", ChannelStats.Slope_weight);
  for (int s = 0; s <= StabLimits.LastStabilitySet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) {
      const ChannelDef& row = set_row(s, c);
      // TEMP is written for all channels and later sets for flagged ones only, the same choice
      // LoadStabLimits makes when reading.
      if (s == 0 || row.Stab) ini.WriteString(set_section(s), LimitKey(row.Name), LimitValueText(row));
    }
  StabLimits.StabLimFile = path;
  set_caption(path);
  if (ini.UpdateFile()) return true;
  morvelan::GetPrompter().MessageDlg(morvelan::FormatText("Unable to write to %s", path), morvelan::mtError,
                                     morvelan::mbOK);
  return false;
}

void ReloadStabLimits() { LoadStabLimits(CurrentStabLimFile()); }

bool StoreStabLimits() { return SaveStabLimits(CurrentStabLimFile()); }

void FillLimitsGrid() {
  std::vector<LimitsGridRow>& grid = StabLimits.LimitsGrid;
  // Rebuilding discards grid texts that were not applied.
  grid.clear();
  for (int s = 0; s <= StabLimits.LastStabilitySet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) {
      const ChannelDef& row = set_row(s, c);
      if (!row.Stab) continue;
      LimitsGridRow r;
      // Set and Channel lead ApplyLimitsGrid back to the right row, since grid positions skip
      // unflagged channels.
      r.Set = s;
      r.Channel = c;
      r.Cells[0] = " " + morvelan::DelBlanks(row.Name);
      r.Cells[1] = StabilitySetNames[static_cast<size_t>(s)];
      r.Cells[2] = morvelan::GeneralText(row.LimAbs);
      r.Cells[3] = morvelan::GeneralText(row.LimRel);
      r.Cells[4] = morvelan::GeneralText(row.LimTabs);
      r.Cells[5] = std::to_string(row.LimN);
      // LimAbs 0.02 with LimTabs 0.001 shows 0.023, 0.120 and 0.320. With LimTabs -0.001 the last
      // two would be negative and show as 0. LimRel has no part in this preview.
      auto at = [&](double t) { return std::max(0.0, row.LimAbs + row.LimTabs * t); };
      r.Cells[6] = morvelan::FormatText("%5.3f %5.3f %5.3f", at(3), at(100), at(300));
      grid.push_back(r);
    }
  // Index 0 belongs to the title row, so 1 to 3 match the rows of the dialog's parameter grid.
  StabLimits.ParameterGrid[1] = std::to_string(ChannelStats.Maximum_Cycles);
  StabLimits.ParameterGrid[2] = morvelan::GeneralText(ChannelStats.StdActual_weight);
  StabLimits.ParameterGrid[3] = morvelan::GeneralText(ChannelStats.Slope_weight);
}

void ApplyLimitsGrid() {
  for (const LimitsGridRow& r : StabLimits.LimitsGrid) {
    // Skips rows whose set is no longer in use or whose channel is out of range.
    if (r.Set < 0 || r.Set > StabLimits.LastStabilitySet || r.Channel < 0 || r.Channel >= Reading_Channels) continue;
    ChannelDef& row = set_row(r.Set, r.Channel);
    double v = 0;
    int n = 0;
    // Cells are judged one by one: a refused cell keeps its old value while the rest of the row is
    // still applied.
    if (morvelan::StrToRealOk(r.Cells[2], v) && v > 0) row.LimAbs = v;
    if (morvelan::StrToRealOk(r.Cells[3], v)) row.LimRel = v;
    if (morvelan::StrToRealOk(r.Cells[4], v)) row.LimTabs = v;
    if (morvelan::StrToIntOk(r.Cells[5], n) && lim_n_ok(n)) row.LimN = n;
  }
  // For the cycles below, 12.6 is stored as 13, while 0.4 and 99999.5 are refused, so rounding can
  // give neither 0 nor 100000.
  double v = 0;
  // Typed cycles are taken to the nearest whole number in the range a limits
  // file accepts: a larger one would be refused at the next start (and 50
  // times it, the limit of a stability wait, would run out of the integers).
  if (morvelan::StrToRealOk(StabLimits.ParameterGrid[1], v) && v >= 0.5 && v < Maximum_Cycles_Limit + 0.5)
    set_maximum_cycles(static_cast<int>(std::lround(v)));
  if (morvelan::StrToRealOk(StabLimits.ParameterGrid[2], v) && v >= 0 && v <= 1) ChannelStats.StdActual_weight = v;
  if (morvelan::StrToRealOk(StabLimits.ParameterGrid[3], v) && v >= 0 && v <= 1) ChannelStats.Slope_weight = v;
  // Carries edits of the active set into ChannelDefs; without it they would stay in the sets until
  // the next selection.
  SelectStabilitySet(StabLimits.ActiveStabilitySet);
}

// Builds label text only and evaluates nothing, so a change to the stability rule has to be
// repeated here by hand.
std::array<std::string, 3> LimitRuleTexts() {
  return {morvelan::FormatText("Limit,define = LimAbs + LimRel * abs(Average) + LimTabs * abs(%s)",
                               morvelan::DelBlanks(ChannelDefs[Ch_Tabs].Name)),
          morvelan::FormatText("Limit,meas = sdave - %s * sdact + %s * abs(slope)", "StdActual_weight", "Slope_weight"),
          "Measurement stable if (Limit,define > Limit,meas) AND (N,meas >= LimN)"};
}

}  // namespace crandel
