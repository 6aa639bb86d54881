// The cell set-up from the command line: cell type, options, titles, the
// instruments in use and their count, and the cell type's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/crandel/control/crandel_state.h"

namespace crandel {
namespace {

TEST(Configure_Cell, SwitchesGiveCellInstrumentsAndTitles) {
  struct Case {
    std::vector<std::string> args;
    int cell;
    bool magnet;
    // Not the size of used: the LT rows expect one more than the slots listed (6 for five slots),
    // the HT rows exactly as many (4 for four).
    int count;
    const char* window_title;
    std::vector<int> used;
  };
  // The rows also pin how switches combine. -magnet adds slot 11 and one to the count on LT-BULK
  // and LT-FILM, is ignored on HT-BULK, and LT-SSE has the magnet without it. -regetherm puts slot
  // 6 in place of 5, letter case does not matter, and unknown arguments leave the LT-BULK default.
  const Case cases[] = {
      {{}, 1, false, 6, "Crandel V250117 LT-BULK", {0, 1, 2, 4, 8}},
      {{"-MeasCell_HTSebBulk", "-magnet"}, 4, false, 4, "Crandel V250117 HT-BULK", {1, 3, 5, 8}},
      {{"-MeasCell_LTSSEFilm"}, 3, true, 7, "Crandel V250117_cell3 LT-SSE", {0, 1, 2, 4, 8, 11}},
      {{"-MeasCell_LTSSEFilm", "-ssecell2"}, 3, true, 7, "Crandel V250117_cell2 LT-SSE", {0, 1, 2, 4, 8, 11}},
      {{"-MeasCell_LTSebFilm", "-magnet"}, 2, true, 6, "Crandel V250117 LT-FILM", {0, 1, 4, 8, 11}},
      {{"-MeasCell_LTSebFilm"}, 2, false, 5, "Crandel V250117 LT-FILM", {0, 1, 4, 8}},
      {{"-MeasCell_HTSebBulk", "-MeasCell_LTSebBulk"}, 1, false, 6, "Crandel V250117 LT-BULK", {0, 1, 2, 4, 8}},
      {{"-MEASCELL_LTSEBBULK", "-MAGNET"}, 1, true, 7, "Crandel V250117 LT-BULK", {0, 1, 2, 4, 8, 11}},
      {{"-MeasCell_HTSebBulk", "-regetherm"}, 4, false, 4, "Crandel V250117 HT-BULK", {1, 3, 6, 8}},
      {{"-unknown", "data.seb"}, 1, false, 6, "Crandel V250117 LT-BULK", {0, 1, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    // A fresh state per row, so no option or used slot carries over from the row before.
    CrandelState s;
    ConfigureCell(s, c.args);
    // The label must not index an empty list, which the first row has.
    const std::string args = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(s.CellType, c.cell) << args;
    EXPECT_EQ(s.MagnetOption, c.magnet) << args;
    EXPECT_EQ(s.DeviceCount, c.count) << args;
    EXPECT_EQ(s.WindowTitle, c.window_title) << args;
    // Slots are gathered in ascending order and compared as a whole, so the expected lists must
    // ascend too, and an extra slot fails as well as a missing one.
    std::vector<int> used;
    for (int k = 0; k < Device_Slots; ++k)
      if (s.DeviceUsed[k]) used.push_back(k);
    EXPECT_EQ(used, c.used) << args;
  }
}

TEST(Configure_Cell, CellTypeDefaults) {
  CrandelState lt, sse, ht;
  ConfigureCell(lt, {});
  ConfigureCell(sse, {"-MeasCell_LTSSEFilm"});
  ConfigureCell(ht, {"-MeasCell_HTSebBulk"});
  EXPECT_EQ(lt.ThermocoupleType, 2);
  EXPECT_EQ(ht.ThermocoupleType, 0);
  EXPECT_EQ(lt.ProgramTitle, "Crandel V250117");
  EXPECT_EQ(lt.Defaults.HeaterMax, 4);
  // Pins only the difference of the two values, not either one alone.
  EXPECT_EQ(lt.Defaults.HeaterResistance - lt.Defaults.HeaterCorrection, 8070);
  EXPECT_EQ(lt.Defaults.ResistivityChannel, 6);
  EXPECT_FALSE(lt.Defaults.DiffusivityFirstEnabled.has_value());
  EXPECT_EQ(sse.Defaults.HeaterMax, 30);
  EXPECT_EQ(sse.Defaults.HeaterMin, 0);
  EXPECT_EQ(sse.Defaults.ResistivityChannel, 0);
  EXPECT_EQ(sse.Defaults.SeebeckChannel, SeebeckChannelChoice::NanoV);
  EXPECT_EQ(sse.Defaults.GradientHigh, 2.0);
  EXPECT_EQ(ht.Defaults.GradientRefLow, 300);
  EXPECT_EQ(ht.Defaults.TMax, 1000);
  EXPECT_EQ(ht.Defaults.GradientFactor, 150);
  EXPECT_EQ(ht.Defaults.HeaterMax, 500);
  EXPECT_EQ(ht.Defaults.Protection2400, 12);
  EXPECT_EQ(ht.Defaults.ResistivityChannel, 113);
  // An empty optional would not equal this: HT-BULK must hold an explicit false, where LT-BULK
  // holds no value.
  EXPECT_EQ(ht.Defaults.DiffusivityFirstEnabled, std::optional<bool>(false));
  EXPECT_FALSE(ht.Defaults.LowTemperatureCell);
  EXPECT_TRUE(sse.Defaults.LowTemperatureCell);
}

}  // namespace
}  // namespace crandel
