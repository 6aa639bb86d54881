// What the measured-data window shows of one point, without widgets: the
// point's colour on the blue-to-red temperature scale, its chart points per
// quantity series and its table row, taken from the measured-data table (a
// point evaluated in a run or read back from a results file) or, for the
// spin-Seebeck and general forms, from the channels' current averages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace crandel {

// The 60 point colours, numbered 1..60, as 0xBBGGRR.
extern const std::array<uint32_t, 60> PointColors;
// Colour number of a point at a temperature: T / 5 (cells 1..3) or
// (T - 300) / 10 (HT-BULK), rounded and held within 1..60.
int PointColorNumber(double kelvin, int cellType);

// Chart titles of the six quantities, the series titles and the table heads.
struct MeasuredTitles_Type {
  std::array<std::string, 6> Quantity{"Thermoelectric power - Seebeck [uV K-1]",
                                      "Resistivity [mOhm cm]",
                                      "Thermal conductivity [W K-1 m-1]",
                                      "Diffusivity [mm2 s-1]",
                                      "Heat capacity Cp [J K-1 cm-3] = Thc/Dif",
                                      "Local activation energy Ea [meV] = d(ln(Res))/d(1/T)"};
  std::array<std::string, 9> Series{"Seb", "Res", "Thc", "Dif", "Cp", "Ea", "Zvyrazni", "Thc_Raw", "Thc_WF"};
  std::array<std::string, 10> Table{"Dat", "Tset", "Tabs", "Tres", "Res", "Tseb", "Seb", "Thc", "Dif", "Mag"};
  void reset() { *this = MeasuredTitles_Type{}; }
};
inline MeasuredTitles_Type QuantityTitles;
// The first paint's titles for the cell in force (LT-SSE: the spin-Seebeck
// quantities; the others: "ThC" in place of "Thc").
void SetMeasuredTitlesForCell(int cellType);

struct MeasuredChartPoint {
  int Series = 0;  // 0..5 and 7; -5 for an activation energy
  double Value = 0, Kelvin = 0;
};
struct MeasuredPointView {
  int Number = 0;
  double Kelvin = 0;  // the point's temperature (its colour)
  double Field = 0;   // x of the field charts
  int Color = 1;      // 1..60
  std::vector<MeasuredChartPoint> Charts;
  std::array<std::string, 10> Cells;
};
// Point n as the window adds it, from the state at the call.
MeasuredPointView MeasuredPointOf(int n);

}  // namespace crandel
