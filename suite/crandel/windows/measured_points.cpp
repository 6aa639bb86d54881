// The measured-data window's points (measured_points.h); the colour table
// is the window's own blue-cyan-grey-magenta-red scale.
#include "suite/crandel/windows/measured_points.h"

#include <algorithm>
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/files/data_files.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/odpor.h"

namespace crandel {

// Turns one measured point into plain values a window can draw: a colour number, chart points and
// formatted table cells. MeasuredPointOf picks its source by the method flags in Program_State,
// either the channels' present averages or the stored row of that point, and ends by asking
// PointColorNumber for the colour of the chosen temperature. That number is 1-based, so a reader
// of this table takes entry number - 1. SetMeasuredTitlesForCell rewrites the shared
// QuantityTitles in place, and the window shows the change once it applies its titles again.
const std::array<uint32_t, 60> PointColors = {
    0xFF0000, 0xF00000, 0xE10000, 0xD20000, 0xC30000, 0xB40000, 0xA50000, 0x960000, 0x870000, 0x780000,
    0x787800, 0x788700, 0x789600, 0x78A500, 0x78B400, 0x78C300, 0x78D200, 0x78E100, 0x78F000, 0x78FF00,
    0x87FF00, 0x96FF00, 0xA5FF00, 0xB4FF00, 0xC3FF00, 0xD2FF00, 0xE1FF00, 0xF0FF00, 0xFFFF00, 0xFFFF78,
    0xF0F087, 0xE1E196, 0xD2D2A5, 0xC3C3B4, 0xB4B4C3, 0xA5A5D2, 0x9696E1, 0x8787F0, 0x7878FF, 0x7869FF,
    0x785AFF, 0x784BFF, 0x783CFF, 0x782DFF, 0x781EFF, 0x780FFF, 0x7800FF, 0xFF00FF, 0xF000FF, 0xE100FF,
    0xD200FF, 0xC300FF, 0xB400FF, 0xA500FF, 0x9600FF, 0x8700FF, 0x7800FF, 0x6900FF, 0x5A00FF, 0x0000FF};

// Halves round away from zero: 77 K gives 15.4 and so 15, while 455 K in the HT-BULK cell gives
// 15.5 and so 16.
int PointColorNumber(double kelvin, int cellType) {
  const double n = cellType == Cell_HT_Bulk ? (kelvin - 300) / 10 : kelvin / 5;
  // A NaN would get through the clamp into the integer cast, which is undefined for it; NaN and
  // infinities alike take colour 1.
  if (!std::isfinite(n)) return 1;
  return static_cast<int>(std::clamp(std::round(n), 1.0, 60.0));
}

void SetMeasuredTitlesForCell(int cellType) {
  MeasuredTitles_Type& t = QuantityTitles;
  if (cellType == Cell_LT_SSE) {
    t.Quantity = {"SSE/NE [uV]", "2pRes[Ohm]", "deltaT [K]", "deltaTup [K]", "Seebeck [uV/K]", "PHeater [mW]"};
    const char* series[] = {"SSE", "2pRes", "dTud", "dTupAB", "Seb", "P(mW)"};
    for (size_t i = 0; i < 6; ++i) t.Series[i] = series[i];
    t.Table = {"Dat", "Tset", "Tabs", "xxx", "dTud", "dTupAB", "SSE", "dT", "PmW", "Mag"};
  } else {
    const char* series[] = {"Seb", "Res", "ThC", "Dif", "Cp", "Ea"};
    for (size_t i = 0; i < 6; ++i) t.Series[i] = series[i];
  }
}

namespace {

double avg(int channel) { return Readings[static_cast<size_t>(channel)].Average; }

}  // namespace

// In the channel branch n serves as the point's number and selects no data: the values are those
// of the moment of the call.
MeasuredPointView MeasuredPointOf(int n) {
  const CrandelState& st = Program_State;
  MeasuredPointView p;
  p.Number = n;
  const auto cell = [&](int column, const char* format, double v) {
    p.Cells[static_cast<size_t>(column)] = morvelan::FormatText(format, v);
  };
  p.Cells[0] = morvelan::FormatText("%d", n);
  if (st.Methods.Measure_SSE_hyst || st.Methods.Measure_General) {
    p.Kelvin = avg(Ch_Tabs);
    p.Field = avg(Ch_H);
    p.Charts = {{0, avg(Ch_NanoV), p.Kelvin},
                {1, CycleState.TwoPointResistance, p.Kelvin},
                {2, avg(Ch_DeltaT), p.Kelvin},
                {3, avg(Ch_Tdown) - avg(Ch_Theat), p.Kelvin},
                {4, avg(Ch_Seb), p.Kelvin},
                {5, Heater.Power, p.Kelvin}};
    cell(1, "%3.2f", st.CurrentSetpointT);
    cell(2, "%3.2f", avg(Ch_Tabs));
    cell(3, "%3.2f", ResistivityResult.Temperature);
    cell(4, "%1.5g", avg(Ch_Tup) - avg(Ch_Tdown));
    cell(5, "%3.2f", avg(Ch_Tdown) - avg(Ch_Theat));
    cell(6, "%5.4f", avg(Ch_NanoV));
    cell(7, "%5.4f", avg(Ch_DeltaT));
    cell(8, "%5.4f", Heater.Power);
    cell(9, "%5.4f", avg(Ch_H));
  } else {
    MeasuredRow r;
    // Searched from the end, so of several rows with the same point number the latest counts; with
    // no match r keeps its default values.
    for (auto it = MeasuredData.Rows.rbegin(); it != MeasuredData.Rows.rend(); ++it)
      if (it->Point == n) {
        r = *it;
        break;
      }
    p.Kelvin = r.Tabs;
    p.Field = r.Hmean;
    p.Charts = {{0, r.S, r.Tabs}, {1, r.Resistivity, r.Tres}, {2, r.L, r.Tabs},
                {3, r.D, r.Tabs}, {4, r.Cv, r.Tabs}};
    // Ea is plotted at its own temperature TEa and left out when not valid. The window drops the
    // minus sign and uses series 5.
    if (r.EaValid) p.Charts.push_back({-5, r.Ea, r.TEa});
    p.Charts.push_back({7, r.Lraw, r.Tabs});
    cell(1, "%3.2f", r.Tset);
    cell(2, "%3.2f", r.Tab_low);
    cell(3, "%3.2f", r.Tres);
    cell(4, "%1.5g", r.Resistivity);
    cell(5, "%3.2f", r.Tabs);
    cell(6, "%5.4f", r.S);
    cell(7, "%5.4f", r.L);
    cell(8, "%5.4f", r.D);
    cell(9, "%5.4f", r.Hmean);
  }
  p.Color = PointColorNumber(p.Kelvin, st.CellType);
  return p;
}

}  // namespace crandel
