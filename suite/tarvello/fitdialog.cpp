/*
 * Sets up the shared workspace Tarvello.FitWork from the reference lines and data points inside
 * the zoom, and edits its parameters afterwards. Each parameter is a record with a value and a
 * code: records with equal codes are refined as one parameter, and code 0 keeps a value fixed.
 * FitProvedInic checks the wavelength and calls FitInic, which calls CheckFitInput before it
 * changes anything. The edits alter values or codes, renumber or commit them, and refill the grid;
 * most then recalculate the curves. Peaks, data points and background coefficients are counted
 * from 1.
 */
#include "suite/tarvello/fitdialog.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/grafkeys.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

TFitWork& FW() { return Tarvello.FitWork; }

void Refill() {
  CountNotConverged();
  Call(FW().Hooks.FillGrid);
  ComputeDerivedValues();
}

// After a peak was added or removed: names, codes, twins, grid and curves.
void AfterPeakCountChange() {
  // RemovePeak has moved records to other indexes and AddPeak has used a new one, so names and
  // twin positions held per peak are rebuilt before the grid and curves use them.
  SetParamNames();
  CommitValues();
  Alpha2Positions();
  Refill();
  RecalcFromGrid();
}

// A record takes a new code after every code in use.
void NewCode(FitParam& p) {
  // The first renumbering brings nu up to date, so nu + 1 is free; the second takes the new code
  // into the count. With codes 1 to 7 in use the record gets 8.
  RenumberCodes();
  p.Code = FW().nu + 1;
  RenumberCodes();
}

}  // namespace

// Both counts are zeroed on entry, but pFirst and xFirst are written only once their range is
// found, so callers may use them only after a true result.
bool CheckFitInput(int xrd, int pnt, int& np, int& nd, int& pFirst, int& xFirst) {
  const TSlotModel& m = Tarvello.Slots;
  np = nd = 0;
  if (m.PntCount == 0 || !PntSlotUsed(pnt)) {
    AddMessage("No Reference");
    AddMessage(NoReferenceHint);
    return false;
  }
  const ZoomRange zoom = CurrentZoomRange();
  int first = 0, last = -1;
  if (!SeriesZoomRange(pnt, zoom, first, last) || last < first) {
    AddMessage(FormatText("No peak of %s in Zoom", m.PntSlots[pnt].Name));
    return false;
  }
  np = last - first + 1;
  pFirst = first;
  if (np > FitMaxPeaks) {
    AddMessage(FormatText("Too many peaks: %d; Maximum is: %d", np, FitMaxPeaks));
    return false;
  }
  if (!XrdSlotUsed(xrd) || !SeriesZoomRange(xrd, zoom, first, last) || last < first) {
    AddMessage((XrdSlotUsed(xrd) ? m.XrdSlots[xrd].Name : std::string()) + ": No data in Zoom");
    return false;
  }
  nd = last - first + 1;
  xFirst = first;
  if (nd > FitMaxData) {
    AddMessage("Too many data: " + std::to_string(nd) + "; Maximum is: " + std::to_string(FitMaxData));
    return false;
  }
  // At least five points per peak are required: 3 peaks pass with 15 points and are refused with
  // 14.
  if (nd < 5 * np) {
    AddMessage("Too little data: " + std::to_string(nd) + "; to fit " + std::to_string(np) + " peaks");
    return false;
  }
  return true;
}

bool FitInic(int xrd, int pnt) {
  int np = 0, nd = 0, pFirst = 0, xFirst = 0;
  // The check comes before the first write to the workspace, so a refused set-up leaves the
  // previous fit as it was.
  if (!CheckFitInput(xrd, pnt, np, nd, pFirst, xFirst)) return false;
  TFitWork& f = FW();
  TarvelloSettings& st = Tarvello.Settings;
  const TSlotModel& m = Tarvello.Slots;
  CopyPntToWork(pnt);
  CopyXrdToWork(xrd);
  f.XrdSlot = xrd;
  f.PntSlot = pnt;
  f.np = np;
  f.nd = nd;
  const TSeries& data = m.Series[xrd];
  f.x0 = data.X(xFirst);
  f.xN = data.X(xFirst + nd - 1);
  f.Limits[fkPosition] = {f.x0, f.xN};
  SetMarquardt(st.InitialMarquardt);
  const txdat& h = m.XrdSlots[xrd];
  // Without both wavelengths the ratio falls back to 1; with 1.5406 and 1.5444 it is about
  // 1.00247.
  f.Q = h.Alpha2 > 0 && h.Alpha1 > 0 ? h.Alpha2 / h.Alpha1 : 1;
  f.Lambda1 = h.Alpha1;
  // An R2 of 0 means no second line: FineCurves then makes one curve per peak instead of two.
  f.R2 = h.Drive == 3 ? 0 : h.Ratio;
  f.Iterations = f.TotalIterations = 0;
  f.R = f.PrevR = 0;
  f.FitFileName = h.Name + ".tarvelloit";
  f.Saved = false;
  ClearFitRecords();
  SetParamNames();
  f.nu = 0;
  if (st.FitAll.InitFWHM) {
    double v = 0;
    // A text that does not parse or lies outside 0.001..90 gives 1.0, not the nearest limit. The
    // result goes into the settings, so it also holds for later fits.
    st.DefaultFWHM = StrToRealOk(st.FitAll.InitFWHMText, v) && v >= 0.001 && v <= 90 ? v : 1.0;
  }
  const double h0 = ShapeFactor(st.DefaultEtaPseudoVoigt);
  int code = 0;
  int shared[3] = {0, 0, 0};
  for (int k = 1; k <= np; ++k) {
    const int line = pFirst + k - 1;
    const std::string label = m.PntLabels.Get(pnt, line).substr(0, 10);
    FitParam& pI = f.Params[fkIntensity][k];
    FitParam& pT = f.Params[fkPosition][k];
    pI.Code = ++code;
    // Dividing by the shape factor turns a height into the intensity record. If the factor were
    // 0.8, a height of 500 would be stored as 625, and 625 * 0.8 gives 500 again.
    pI.Value = PntLineIntensity(pnt, line) / h0;
    pI.Label = label;
    pT.Code = ++code;
    pT.Value = m.Series[pnt].X(line);
    pT.RefLine = line;
    pT.Label = label;
    const double values[3] = {st.DefaultFWHM, st.DefaultEtaPseudoVoigt, 1.0};
    for (int kind = fkFWHM; kind <= fkAsymmetry; ++kind) {
      FitParam& p = f.Params[kind][k];
      // Width, eta and asymmetry get a code at peak 1 only, and later peaks reuse it. Peak 1 takes
      // codes 1 to 5; peak 2 takes 6 and 7 for intensity and position and shares 3, 4 and 5.
      if (k == 1) shared[kind - fkFWHM] = ++code;
      p.Code = shared[kind - fkFWHM];
      p.Value = values[kind - fkFWHM];
      p.Label = label;
    }
    for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) f.Params[kind][k].PrevValue = f.Params[kind][k].Value;
  }
  // Kind 0 keeps the shared, refined eta just set up; 1..4 fix every eta.
  if (st.DefaultFunction != 0) {
    SetProfileKind(st.DefaultFunction);
  } else {
    f.Window = 15;
    f.ProfileKind = 0;
    Call(f.Hooks.ShowProfileKind, 0);
  }
  RenumberCodes();
  Alpha2Positions();
  // Data before the background start, which needs the first and last points.
  for (int i = 1; i <= nd; ++i) {
    // The series index is shifted to a workspace that starts at 1: with xFirst = 40, X[1] is point
    // 40 and X[2] is point 41.
    f.X[i] = data.X(xFirst + i - 1);
    f.Yo[i] = data.Y(xFirst + i - 1);
    f.W[i] = 1;
    f.Yc[i] = f.Yb[i] = f.Diff[i] = 0;
  }
  auto mean3 = [&](int from) {
    double s = 0;
    int n = 0;
    for (int i = from; i < from + 3 && i <= nd; ++i, ++n) s += f.Yo[i];
    return n > 0 ? s / n : 0;
  };
  const double first3 = mean3(1), last3 = mean3(std::max(1, nd - 2));
  // All coefficients are cleared, also those above nb, so nothing of an earlier, longer background
  // is left over.
  for (int k = 1; k <= FitMaxBackground; ++k) {
    FitParam& b = f.Params[fkBackground][k];
    b.Value = 0;
    b.Code = 0;
  }
  if (f.nb >= 2) {
    f.Params[fkBackground][1].Value = first3;
    // The start is a straight line between the means of the first and last three points. With 100
    // at 20 degrees and 40 at 50 degrees the slope is -60 / 30 = -2 per degree. Equal ends give
    // slope 0 instead of a division by zero.
    f.Params[fkBackground][2].Value = f.xN > f.x0 ? (last3 - first3) / (f.xN - f.x0) : 0;
  } else {
    f.Params[fkBackground][1].Value = (first3 + last3) / 2;
  }
  for (int k = 1; k <= f.nb; ++k) f.Params[fkBackground][k].Code = ++code;
  CommitValues();
  ShowMarquardt();
  f.Status[0] = "0 - 0";
  Refill();
  return true;
}

bool FitProvedInic(int xrd, std::string& caption) {
  const TSlotModel& m = Tarvello.Slots;
  // An unused slot counts as wavelength 0, which fails the range test below and returns before its
  // name is needed for the caption.
  const double lambda = XrdSlotUsed(xrd) ? m.XrdSlots[xrd].Alpha1 : 0;
  if (lambda < 0.01 || lambda > 10) {
    AddMessage(FormatText("Lambda=%6.5f - cannot fit", lambda));
    return false;
  }
  if (!FitInic(xrd, m.FocusPnt)) return false;
  const TFitWork& f = FW();
  caption = FormatText("%s  D:%s R:%s  2T:%4.2f - %4.2f", TarvelloFitVersion, m.XrdSlots[xrd].Name,
                       m.PntSlots[f.PntSlot].Name, f.x0, f.xN);
  return true;
}

std::string Alpha2LabelText() {
  return FormatText("Alpha2/1:%s FWHMr:%s", GeneralText(FW().R2), GeneralText(FW().Window));
}

std::string FitAboutText() {
  return std::string(TarvelloFitVersion) + "\r\n" +
         FormatText("===============\r\nMaximum: \r\nData: %d\r\nPeaks: %d\r\nBackground Polynom: %d\r\nParameters: %d",
                    FitMaxData, FitMaxPeaks, FitMaxBackground, FitMaxRecords);
}

void RecalcFromGrid() {
  PrectiGrid();
  CalcFit(true);
  // Changed parameters make a new starting point, so the Marquardt value goes back to its initial
  // setting.
  SetMarquardt(Tarvello.Settings.InitialMarquardt);
}

void ChangeProfileKind(int kind) {
  SetProfileKind(kind);
  CommitValues();
  Refill();
  RecalcFromGrid();
}

void UniformValue(int kind, const std::string& answer) {
  if (kind < fkFWHM || kind > fkAsymmetry) return;
  TFitWork& f = FW();
  double v = 0;
  // An answer that does not parse leaves peak 1 alone, but its present value and code are still
  // copied to the other peaks.
  if (StrToRealOk(answer, v)) f.Params[kind][1].Value = v;
  for (int k = 2; k <= f.np; ++k) {
    f.Params[kind][k].Value = f.Params[kind][1].Value;
    // Sharing the code makes the kind one refined parameter; if peak 1 is fixed with code 0, every
    // peak becomes fixed.
    f.Params[kind][k].Code = f.Params[kind][1].Code;
  }
  CommitValues();
  Refill();
  RecalcFromGrid();
}

void IndividualCodes(int kind) {
  TFitWork& f = FW();
  for (int k = 1; k <= f.np; ++k) {
    FitParam& p = f.Params[kind][k];
    // FitNewCode is a placeholder, so each record is renumbered before the next one takes it. Two
    // records holding it at once would share a code and be refined together.
    p.Code = FitNewCode;
    // Undoes the factors of KeepIntensityRatio, which have a meaning only while the intensities
    // share one code.
    if (kind == fkIntensity) p.Mult = 1;
    RenumberCodes();
  }
  CommitValues();
  Refill();
  SetMarquardt(1);
}

void KeepIntensityRatio() {
  TFitWork& f = FW();
  if (f.np < 1) return;
  int top = 1;
  for (int k = 2; k <= f.np; ++k)
    if (f.Params[fkIntensity][k].Value > f.Params[fkIntensity][top].Value) top = k;
  const double norm = f.Params[fkIntensity][top].Value;
  const int code = f.Params[fkIntensity][1].Code;
  for (int k = 1; k <= f.np; ++k) {
    FitParam& p = f.Params[fkIntensity][k];
    // Each peak keeps its share of the strongest: intensities 200, 800 and 400 give factors 0.25,
    // 1 and 0.5. With a strongest value of 0 every factor is 1.
    p.Mult = norm != 0 ? p.Value / norm : 1;
    p.Code = code;
  }
  RenumberCodes();
  Refill();
}

bool AddPeak(double intensity, double twoTheta) {
  TFitWork& f = FW();
  if (f.np >= FitMaxPeaks || twoTheta < f.x0 || twoTheta > f.xN || intensity < f.Limits[fkIntensity][0] ||
      intensity > f.Limits[fkIntensity][1])
    return false;
  // The count is raised first, so that the naming and renumbering below cover the new peak.
  const int k = ++f.np;
  SetParamNames();
  FitParam& pI = f.Params[fkIntensity][k];
  pI = FitParam{};
  pI.Value = intensity;
  NewCode(pI);
  FitParam& pT = f.Params[fkPosition][k];
  pT = FitParam{};
  pT.Value = twoTheta;
  // The mark of a peak without a reference line: StoreFitAllRow skips it, and PeaksToReference
  // adds it as a new line instead of moving an old one.
  pT.RefLine = -1;
  NewCode(pT);
  for (int kind = fkFWHM; kind <= fkAsymmetry; ++kind) {
    FitParam& p = f.Params[kind][k];
    p = FitParam{};
    p.Code = f.Params[kind][1].Code;
    p.Value = f.Params[kind][1].Value;
  }
  for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) {
    // A blank label shows as "X" in the result lines and gives no file name, so the peak is left
    // out of the per-peak files.
    f.Params[kind][k].Label = " ";
    f.Params[kind][k].PrevValue = f.Params[kind][k].Value;
  }
  AfterPeakCountChange();
  return true;
}

std::string AddPeakQuestion(double twoTheta, double intensity) {
  return "Add Peak?\r\n" + FormatText("%s: %4.3f  %s: %1.0f", "2theta", twoTheta, "Intensity", intensity);
}

bool RemovePeak(int k) {
  TFitWork& f = FW();
  if (f.np < 2 || k < 1 || k > f.np) return false;
  for (int kind = fkIntensity; kind <= fkAsymmetry; ++kind) {
    for (int i = k; i < f.np; ++i) f.Params[kind][i] = f.Params[kind][i + 1];
    // Removing peak 2 of 4 moves 3 to 2 and 4 to 3; the old record 4 still holds a copy, and code
    // 0 releases its parameter.
    f.Params[kind][f.np].Code = 0;
  }
  --f.np;
  AfterPeakCountChange();
  return true;
}

void PoEditBg(int nb) {
  TFitWork& f = FW();
  f.nb = std::clamp(nb, 1, FitMaxBackground);
  // All codes are dropped first, so coefficients above a reduced nb are no longer refined; the
  // others then get new codes one at a time, as in IndividualCodes.
  for (int k = 1; k <= FitMaxBackground; ++k) f.Params[fkBackground][k].Code = 0;
  for (int k = 1; k <= f.nb; ++k) {
    f.Params[fkBackground][k].Code = FitNewCode;
    RenumberCodes();
  }
  CommitValues();
  Refill();
  RecalcFromGrid();
}

namespace {
// An input box's answer limited to lo..hi into `target`; false when it
// does not parse.
bool ClampedAnswer(const std::string& answer, double lo, double hi, double& target) {
  double v = 0;
  if (!StrToRealOk(answer, v)) return false;
  target = std::clamp(v, lo, hi);
  return true;
}
}  // namespace

bool SetAlpha2Ratio(const std::string& answer) { return ClampedAnswer(answer, 0, 1, FW().R2); }

bool SetFwhmRange(const std::string& answer) { return ClampedAnswer(answer, 3, 99, FW().Window); }

bool SetMarquardtText(const std::string& answer) {
  double v = 0;
  if (!StrToRealOk(answer.empty() ? "0" : answer, v)) return false;
  SetMarquardt(v);
  return true;
}

int FineStepFromText(const std::string& answer) {
  int v = 0;
  if (!StrToIntOk(answer, v)) return 4;
  return v <= 0 ? 1 : v;
}

std::string BackgroundPolynomText() {
  std::string text;
  for (int k = 1; k <= FW().nb; ++k) text += FormatText("%12.8g", FW().Params[fkBackground][k].Value) + "\r\n";
  return text;
}

int GridRowPeak(int row) {
  int kind = 0, k = 0;
  if (!FitGridRecord(row, kind, k) || kind == fkBackground) return 0;
  return k;
}

}  // namespace morvelan::tarvello
