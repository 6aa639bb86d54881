// The stability-limits file against a golden text written from the key
// table, the values refused on reading and in the grid, the set rules, and
// the headless dialog TStabLimDlg.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "suite/common/ini_file.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"

#include "suite/crandel/control/stab_lim_dlg.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/tests/bench.h"
#include "suite/ui/tests/ui_test_app.h"

namespace crandel {
namespace {

// The lines of a file without the blank lines that separate its sections.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

ChannelDef& set_row(int set, int channel) {
  return StabLimits.StabilitySets[static_cast<size_t>(set)][static_cast<size_t>(channel)];
}

TEST(Stab_Limits, FirstSaveWritesTheDefaults) {
  CrandelBench bench;
  const std::string path = CurrentStabLimFile();
  EXPECT_EQ(path, morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, "Crandel_stablim.ini"));
  EXPECT_EQ(StabLimPath("mine.ini"), morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, "mine.ini"));
  ASSERT_TRUE(StoreStabLimits());
  EXPECT_EQ(lines_of(path), lines_of(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/stablim_first_save.txt"));
  EXPECT_EQ(StabLimits.Caption, "Stability limits - " + path);
}

TEST(Stab_Limits, SweepKeysPerCell) {
  struct Case {
    std::vector<std::string> switches;
    bool magnet;
    std::vector<std::string> sweep;
  };
  const std::vector<Case> cases = {
      {{"-MeasCell_HTSebBulk"}, false, {"Limit____Tabs[K]", "Limit___Tdown[K]", "Limit_____Tup[K]", "Limit___Vsum[uV]"}},
      {{"-MeasCell_LTSSEFilm"}, false,
       {"Limit____Tabs[K]", "Limit____TdnA[K]", "Limit_____Tup[K]", "Limit____TdnB[K]", "Limit__nanoV[uV]"}},
      {{"-magnet"}, true, {"Limit____Tabs[K]", "Limit_______H[T]", "Limit___Tdown[K]", "Limit_____Tup[K]"}},
  };
  for (const Case& c : cases) {
    CrandelBench bench(c.switches);
    if (bench.State().CellType == Cell_HT_Bulk) {
      // The stability window's layout flags Vsum and copies the flags into every set.
      ChannelDefs[Ch_Vsum].Stab = true;
      CopyChannelsToStabilitySets();
    }
    if (c.magnet) {
      ChannelDefs[Ch_H].Stab = true;  // the connection flags the field with the CryoMagnet
      UseMagnetStabilitySet();
      set_row(Set_Sweep, Ch_H).Stab = true;
    }
    ASSERT_TRUE(StoreStabLimits());
    morvelan::TIniFile ini(CurrentStabLimFile());
    std::vector<std::string> keys;
    ini.ReadSection("Stability_Limits_SWEEP", keys);
    EXPECT_EQ(keys, c.sweep) << c.switches.front();
    EXPECT_EQ(ini.SectionExists("Stability_Limits_MAGNET"), c.magnet);
    std::vector<std::string> temp;
    ini.ReadSection("Stability_Limits", temp);
    EXPECT_EQ(temp.size(), 25u);
  }
}

TEST(Stab_Limits, ValuesRefusedOnReading) {
  CrandelBench bench;
  const std::string path = (bench.Root / "limits.ini").string();
  write(path,
        "[Stability_Parameters]\nMaximum_Cycles=100000\nStdActual_weight=0,5\nSlope_weight=1.5\n"
        "[Stability_Limits]\n"
        "Limit____Tabs[K]=0.05\n"                        // one field: LimAbs only
        "Limit_____Tup[K]=0;0,25;0.5;201\n"              // LimAbs 0 and LimN 201 refused
        "Limit___Tdown[K]=0.0000;x;;-200\n"              // written below 0.00005: refused
        "Limit___Theat[K]=0.02;0;0;10\n"
        "[Stability_Limits_SWEEP]\nLimit_____Tup[K]=0.5;0;0;20\nLimit___Theat[K]=9;0;0;10\n");
  set_row(Set_Temp, Ch_Tabs).LimRel = 0.125;
  set_row(Set_Temp, Ch_Tup).LimN = 12;
  LoadStabLimits(path);
  EXPECT_EQ(ChannelStats.Maximum_Cycles, 200);
  EXPECT_EQ(ChannelStats.StdActual_weight, 0.5);
  EXPECT_EQ(ChannelStats.Slope_weight, 0.35);
  const ChannelDef &tabs = set_row(Set_Temp, Ch_Tabs), &tup = set_row(Set_Temp, Ch_Tup),
                   &tdown = set_row(Set_Temp, Ch_Tdown);
  EXPECT_EQ(tabs.LimAbs, 0.05);
  EXPECT_EQ(tabs.LimRel, 0.125);
  EXPECT_EQ(tup.LimAbs, 0.01);
  EXPECT_EQ(tup.LimRel, 0.25);
  EXPECT_EQ(tup.LimTabs, 0.5);
  EXPECT_EQ(tup.LimN, 12);
  EXPECT_EQ(tdown.LimAbs, 0.01);
  EXPECT_EQ(tdown.LimN, -200);
  // SWEEP starts from TEMP and overrides only its flagged channels.
  EXPECT_EQ(set_row(Set_Sweep, Ch_Tup).LimAbs, 0.5);
  EXPECT_EQ(set_row(Set_Sweep, Ch_Tup).LimN, 20);
  EXPECT_EQ(set_row(Set_Sweep, Ch_Theat).LimAbs, 0.02);  // Theat is not flagged
  EXPECT_EQ(set_row(Set_Sweep, Ch_Tabs).LimRel, 0.125);
  // Loading changes only the sets; applying brings the active set in.
  EXPECT_EQ(ChannelDefs[Ch_Tup].LimRel, 0);
  SelectStabilitySet(Set_Sweep);
  EXPECT_EQ(ChannelDefs[Ch_Tup].LimAbs, 0.5);
  // A value with more decimals than the usual ones keeps them all.
  set_row(Set_Temp, Ch_Vup).LimAbs = 0.00004;
  set_row(Set_Temp, Ch_Vup).LimTabs = -0.0000125;
  EXPECT_EQ(LimitValueText(set_row(Set_Temp, Ch_Vup)), "0.00004;0.000000;-0.0000125;10");
  // A missing file changes nothing.
  LoadStabLimits((bench.Root / "none.ini").string());
  EXPECT_EQ(StabLimits.StabLimFile, path);
}

TEST(Stab_Limits, GridValuesRefusedAndTaken) {
  CrandelBench bench;
  FillLimitsGrid();
  ASSERT_EQ(StabLimits.LimitsGrid.size(), 6u);  // Tabs, Tdown, Tup in TEMP and SWEEP
  LimitsGridRow& tup = StabLimits.LimitsGrid[2];
  EXPECT_EQ(tup.Cells[0], " Tup[K]");
  EXPECT_EQ(tup.Cells[1], "TEMP");
  EXPECT_EQ(tup.Cells[6], "0.010 0.010 0.010");
  tup.Cells[5] = "201";
  tup.Cells[2] = "abc";
  tup.Cells[4] = "0,001";
  StabLimits.LimitsGrid[1].Cells[5] = "-200";
  StabLimits.ParameterGrid[1] = "99999.4";
  StabLimits.ParameterGrid[3] = "2";
  ApplyLimitsGrid();
  EXPECT_EQ(ChannelDefs[Ch_Tup].LimN, 10);
  EXPECT_EQ(ChannelDefs[Ch_Tup].LimAbs, 0.01);
  EXPECT_EQ(ChannelDefs[Ch_Tup].LimTabs, 0.001);
  EXPECT_EQ(ChannelDefs[Ch_Tdown].LimN, -200);
  EXPECT_EQ(ChannelStats.Maximum_Cycles, 99999);
  EXPECT_EQ(ChannelStats.CycleLimit, 99999);
  EXPECT_EQ(ChannelStats.Slope_weight, 0.35);
  FillLimitsGrid();
  EXPECT_EQ(StabLimits.LimitsGrid[2].Cells[6], "0.013 0.110 0.310");
  // Cycles a limits file would refuse are refused in the grid too.
  for (const char* refused : {"100000", "99999.5", "0.4", "3e9"}) {
    StabLimits.ParameterGrid[1] = refused;
    ApplyLimitsGrid();
    EXPECT_EQ(ChannelStats.Maximum_Cycles, 99999) << refused;
  }
  StabLimits.ParameterGrid[1] = "0.5";
  ApplyLimitsGrid();
  EXPECT_EQ(ChannelStats.Maximum_Cycles, 1);
}

// Every limit of every set in use and every parameter, with values other than
// the built-in ones and more decimals than the file's usual text, comes back
// from the file as it was saved.
TEST(Stab_Limits, EveryFieldRoundTrips) {
  CrandelBench bench({"-magnet"});
  ChannelDefs[Ch_H].Stab = true;
  UseMagnetStabilitySet();
  // The stability window's layout gives every set in use the same flags.
  for (int s = Set_Temp; s <= Set_Magnet; ++s) set_row(s, Ch_H).Stab = true;
  ChannelStats.Maximum_Cycles = 99999;
  ChannelStats.StdActual_weight = 0.123456789012345;
  ChannelStats.Slope_weight = 0;
  for (int s = Set_Temp; s <= Set_Magnet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) {
      ChannelDef& row = set_row(s, c);
      // Decimal values as typed: 5, 7 and 8 decimals.
      const auto typed = [](const std::string& text) {
        double v = 0;
        EXPECT_TRUE(morvelan::StrToRealOk(text, v)) << text;
        return v;
      };
      row.LimAbs = typed(morvelan::FormatText("%d.%.4d5", s, c));
      row.LimRel = typed(morvelan::FormatText("-%d.%.6d7", s, c));
      row.LimTabs = typed(morvelan::FormatText("0.%.7d3", 100 * s + c));
      row.LimN = c % 2 ? -200 + s + c : 200 - s - c;
    }
  FillLimitsGrid();
  const auto saved = StabLimits.StabilitySets;
  ASSERT_TRUE(StoreStabLimits());
  ChannelStats.Maximum_Cycles = 200;
  ChannelStats.StdActual_weight = 1;
  ChannelStats.Slope_weight = 0.35;
  for (int s = Set_Temp; s <= Set_Magnet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) {
      ChannelDef& row = set_row(s, c);
      row.LimAbs = 1;
      row.LimRel = row.LimTabs = 0;
      row.LimN = 10;
    }
  ReloadStabLimits();
  EXPECT_EQ(ChannelStats.Maximum_Cycles, 99999);
  EXPECT_EQ(ChannelStats.StdActual_weight, 0.123456789012345);
  EXPECT_EQ(ChannelStats.Slope_weight, 0);
  for (int s = Set_Temp; s <= Set_Magnet; ++s)
    for (int c = 0; c < Reading_Channels; ++c) {
      const ChannelDef &was = saved[static_cast<size_t>(s)][static_cast<size_t>(c)], &is = set_row(s, c);
      // The other sets keep only their flagged channels; the rest start from TEMP.
      const ChannelDef& want = s == Set_Temp || was.Stab ? was : saved[Set_Temp][static_cast<size_t>(c)];
      const std::string where = StabilitySetNames[static_cast<size_t>(s)] + " " + was.Name;
      EXPECT_EQ(is.LimAbs, want.LimAbs) << where;
      EXPECT_EQ(is.LimRel, want.LimRel) << where;
      EXPECT_EQ(is.LimTabs, want.LimTabs) << where;
      EXPECT_EQ(is.LimN, want.LimN) << where;
    }
}

TEST(Stab_Limits, HeadlessDialog) {
  ui_test::App();
  {
    CrandelBench bench;
    TStabLimDlg dlg;
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.LabelRule1->text().toStdString(),
              "Limit,define = LimAbs + LimRel * abs(Average) + LimTabs * abs(Tabs[K])");
    ASSERT_EQ(dlg.GridLimits->RowCount(), 7);
    EXPECT_FALSE(dlg.ButtonApply->isEnabled());
    // Tabs of TEMP: an edit taken by Apply; "abc" keeps the old value.
    dlg.GridLimits->SetCell(2, 1, "0.07");
    dlg.GridLimits->SetCell(5, 1, "abc");
    EXPECT_TRUE(dlg.ButtonApply->isEnabled());
    dlg.ButtonApply->click();
    EXPECT_EQ(ChannelDefs[Ch_Tabs].LimAbs, 0.07);
    EXPECT_EQ(ChannelDefs[Ch_Tabs].LimN, 10);
    EXPECT_EQ(dlg.GridLimits->Cell(5, 1), "10");
    EXPECT_FALSE(dlg.ButtonApply->isEnabled());
    // "Save" asks first; No writes nothing, Yes writes the file.
    bench.Prompter.dialogAnswers = {morvelan::mrNo, morvelan::mrYes};
    dlg.ButtonSave->click();
    EXPECT_FALSE(std::filesystem::exists(CurrentStabLimFile()));
    dlg.ButtonSave->click();
    const auto messages = bench.Prompter.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Save Ini File: " + CurrentStabLimFile());
    ASSERT_TRUE(std::filesystem::exists(CurrentStabLimFile()));
    morvelan::TIniFile ini(CurrentStabLimFile());
    EXPECT_EQ(ini.ReadString("Stability_Limits", "Limit____Tabs[K]", ""), "0.0700;0.000000;0.000000;10");
    dlg.hide();
  }
  {
    CrandelBench bench({"-MeasCell_LTSSEFilm"});
    TStabLimDlg dlg;
    dlg.show();
    QApplication::processEvents();
    std::vector<std::string> names;
    for (int r = 1; r < dlg.GridLimits->RowCount(); ++r) names.push_back(dlg.GridLimits->Cell(0, r));
    EXPECT_NE(std::find(names.begin(), names.end(), " TdnA[K]"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), " TdnB[K]"), names.end());
    EXPECT_EQ(ChannelDefs[Ch_Tdown].Name, "   TdnA[K]");
    EXPECT_EQ(ChannelDefs[Ch_Theat].Name, "   TdnB[K]");
    dlg.hide();
  }
}

}  // namespace
}  // namespace crandel
