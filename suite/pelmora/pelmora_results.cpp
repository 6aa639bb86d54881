// Group averages (the normalisers of the evaluation) and the results table
// with its graph and clipboard copy.
#include <cmath>

#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

namespace {
// Fills the results table and reads it back for the graph and the clipboard. BlockAverages means
// the signal grid sg1 over the rows of the selected group and leaves dTup, dTud and PowerW in the
// model. WriteResultRow divides the evaluated amplitudes by dTup and PowerW, so it has to run
// after BlockAverages for the same entry. Both write to the sgVysl row whose number is the entry's
// index. ResultsGraph and CopyResults parse or copy the formatted cell texts, so they see rounded
// values.
const char* const kResultHeaders[29] = {
    "RESULTS_Open", "Tset(K)",     "Treg(K)",    "Tabs(K)",     "Tup(K)",     "Tdown(K)",   "deltaT(K)",
    "2pRes",        "Heat(mW)",    "Heat(mA)",   "Rheat(Ohm)",  "H(Oe)",      "uV",         "uV/K",
    "uV/W",         "",            "",           "",            "-Hcoer1(Oe)", "Hcoer2(Oe)", "ANE(uV/K)",
    "ONE(uV/K/T)",  "ANE1",        "ANE2",       "ONE1",        "ONE2",       "-HcRaw1(Oe)", "HcRaw2(Oe)",
    "Date"};
const char* const kHallHeaders[6] = {"AHE(mOhmcm)", "OHE(mOhmcm/T)", "AHE1", "AHE2", "OHE1", "OHE2"};

// Text that is not a number reads as 0. In BlockAverages such a row still counts in the divisor.
double Value(const TGridCells& g, int col, int row) {
  double v = 0;
  if (!StrToRealOk(g.At(col, row), v)) v = 0;
  return v;
}
// A normaliser that is zero or negative gives 0 instead of an infinite or sign-reversed quotient.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }
}  // namespace

void PelmoraModel::ResultsHeader() {
  GridClear(sgVysl);
  for (int c = 1; c < 29; ++c) sgVysl(c, 0) = kResultHeaders[c];
  // Columns 15 to 17 are blank in the header array and get their names here, for the zero-field
  // step and its two quotients.
  sgVysl(15, 0) = FormatText("uV%s", "(0)");
  sgVysl(16, 0) = FormatText("uV/K%s", "(0)");
  sgVysl(17, 0) = FormatText("uV/W%s", "(0)");
  SetDriftScale(100000);
  if (IsHall()) {
    // Hall data reuses columns 20 to 25 under other names, so the index is shifted by 20: column
    // 25 takes entry 5, "OHE2".
    for (int c = 20; c <= 25; ++c) sgVysl(c, 0) = kHallHeaders[c - 20];
    sg1(colSignal, 0) = "mOhmcm";
    SignalTimeSeries.Title = "mOhmcm";
    UnitSuffix = " cm";
    SetDriftScale(100000);
  }
  // Copied last, so that the grid of added curves gets the Hall names too.
  for (int c = 1; c < 29; ++c) sgAddVysl(c, 0) = sgVysl.At(c, 0);
}

void PelmoraModel::BlockAverages() {
  const int s = SelectedEntry();
  if (s > 0) {
    const int cols[9] = {colTset, colTreg, colTabs, colTheat, DeltaTColumns[0], DeltaTColumns[1],
                         col2pRes, colHeatMA, colHeatMW};
    double mean[9] = {};
    int count = 0;
    // First and Last are both inclusive. The range is cut to the rows the grid has, and row 0 is
    // skipped because it holds the headers.
    for (int r = GroupList[s].First; r <= GroupList[s].Last && r < sg1.RowCount; ++r) {
      if (r < 1) continue;
      for (int k = 0; k < 9; ++k) mean[k] += Value(sg1, cols[k], r);
      ++count;
    }
    // With no usable row the sums stay 0 and are written as zeros, without a division by zero.
    if (count > 0)
      for (double& v : mean) v /= count;
    dTup = mean[4];
    dTud = mean[4] - mean[5];
    PowerW = mean[8] * 0.001;
    const double current = mean[7] * 0.001;
    // The table only grows here, so rows of other groups keep their contents.
    if (sgVysl.RowCount <= s) sgVysl.Resize(sgVysl.ColCount, s + 1);
    sgVysl(0, s) = DataName;
    sgVysl(1, s) = FormatText("%6.2f", mean[0]);
    sgVysl(2, s) = FormatText("%6.2f", mean[1]);
    sgVysl(3, s) = FormatText("%6.2f", mean[2]);
    sgVysl(4, s) = FormatText("%6.2f", mean[4]);
    sgVysl(5, s) = FormatText("%6.2f", mean[5]);
    sgVysl(6, s) = FormatText("%6.2f", dTud);
    sgVysl(7, s) = FormatText("%6.1f", mean[6]);
    sgVysl(8, s) = FormatText("%6.2f", mean[8]);
    sgVysl(9, s) = FormatText("%6.2f", mean[7]);
    // Resistance from power and current: 50 mW at 5 mA gives 0.05 / 0.005^2 = 2000 Ohm. A current
    // of 0 gives 0.
    sgVysl(10, s) = FormatText("%6.1f", current > 0 ? PowerW / (current * current) : 0.0);
  }
  // Runs without a selected entry too, and then shows the values of the last averaging.
  lbTdelt.Caption = FormatText(" dTup(K)=%4.2f dTud(K)=%4.2f P(W)=%5.3f ", dTup, dTud, PowerW);
}

void PelmoraModel::WriteResultRow() {
  const int s = SelectedEntry();
  if (s <= 0) return;
  if (sgVysl.RowCount <= s) sgVysl.Resize(sgVysl.ColCount, s + 1);
  const TEvalResults& e = EvalResults;
  sgVysl(11, s) = FormatText("%4d", Controls.seHavex);
  sgVysl(12, s) = FormatText("%6.3f", e.Amplitude);
  sgVysl(13, s) = FormatText("%6.3f", Ratio(e.Amplitude, dTup));
  sgVysl(14, s) = FormatText("%6.3f", Ratio(e.Amplitude, PowerW));
  sgVysl(15, s) = FormatText("%6.3f", e.ZeroFieldStep);
  sgVysl(16, s) = FormatText("%6.3f", Ratio(e.ZeroFieldStep, dTup));
  sgVysl(17, s) = FormatText("%6.3f", Ratio(e.ZeroFieldStep, PowerW));
  // Negated to match the "-Hcoer1" header: -450 is shown as 450.
  sgVysl(18, s) = FormatText("%6.0f", -e.Hcoer1);
  sgVysl(19, s) = FormatText("%6.0f", e.Hcoer2);
  if ((Controls.Normalization == 1 || Controls.Normalization == 2) && Controls.cbLinReg) {
    const double rs = e.R1 + e.R2;
    // Mean weighted by R1 and R2: with R1=1, A1=2, R2=3, A2=4 it is (12+2)/4 = 3.5. The next
    // column weights B1 and B2 alike, times 10000, the number of oersted in a tesla.
    sgVysl(20, s) = FormatText("%9.6f", rs > 0 ? (e.R2 * e.A2 + e.R1 * e.A1) / rs : 0.0);
    sgVysl(21, s) = FormatText("%9.6f", rs > 0 ? (e.R2 * e.B2 + e.R1 * e.B1) / rs * 10000 : 0.0);
    sgVysl(22, s) = FormatText("%9.6f", e.A1);
    sgVysl(23, s) = FormatText("%9.6f", e.A2);
    sgVysl(24, s) = FormatText("%9.6f", e.B1 * 10000);
    sgVysl(25, s) = FormatText("%9.6f", e.B2 * 10000);
  }
  sgVysl(26, s) = FormatText("%6.0f", -e.HcRaw1);
  sgVysl(27, s) = FormatText("%6.0f", e.HcRaw2);
  sgVysl(28, s) = sg1.At(colDate, 1);
}

void PelmoraModel::ResultsGraph() {
  ResultSeries.Clear();
  ResultSeries.Title = sgVysl.At(ResultsY, 0);
  Chart2Title = FirstLine + "\n" + FormatText("%s vs. %s", sgVysl.At(ResultsY, 0), sgVysl.At(ResultsX, 0));
  for (int r = 1; r < sgVysl.RowCount; ++r) {
    double x = 0, y = 0;
    // A row is plotted only if both cells parse, so blank cells leave no false points at zero.
    if (StrToRealOk(sgVysl.At(ResultsX, r), x) && StrToRealOk(sgVysl.At(ResultsY, r), y)) ResultSeries.Add(x, y);
  }
}

void PelmoraModel::CopyResults(bool added) {
  ShowAddedGrids(added);
  const TGridCells& g = added ? sgAddVysl : sgVysl;
  std::string text;
  for (int r = 0; r < g.RowCount; ++r) {
    for (int c = 0; c < g.ColCount; ++c) text += g.At(c, r) + "\t";
    text += "\n";
  }
  Clipboard = text;
  StatusPanels[4] = added ? "Results-Add copied to Clipboard" : "Results-Open copied to Clipboard";
}

}  // namespace pelmora
