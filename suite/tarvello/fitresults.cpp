/*
 * Turns a fit into result lines, files, stored curves and reference peaks, and runs whole series
 * of fits. FitPeaksAll chooses ranges and diffractograms and hands each to ProvedMacro, which sets
 * the fit up, refines it in two stages and passes a converged one to SaveFit. SaveFit enters it in
 * the fit-all tables and, unless files are switched off, appends it to text files built from the
 * panes of MemoVypis. Everything works on the one workspace Tarvello.FitWork, so results have to
 * be taken out before the next set-up replaces them.
 */
#include "suite/tarvello/fitresults.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/fitall.h"
#include "suite/tarvello/fitdialog.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/ranges.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/zoom.h"
#include "suite/tarvello/slotfilename.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

TFitWork& FW() { return Tarvello.FitWork; }

// One column of the result table: its name, whether an uncertainty column
// follows, the panes it appears in (bits 1, 2, 4), and the cells of peak k.
struct ResultColumn {
  const char* Name;
  bool Esd;
  // The value 5 is 1 + 4, the first and third panes; 6 is 2 + 4, the second and third; 1 is the
  // first alone. The third pane is the one written to files.
  unsigned Panes;
  std::function<std::string(int)> Cells;
};

// The closing tab belongs to the cell, so cells can simply be joined into a line.
std::string Num(double v, int d) { return FormatText("%*.*f", d + 1, d, v) + "\t"; }

const std::vector<ResultColumn>& Columns() {
  // Built once, on first use. The cell functions outlive this block, so they hold the decimals by
  // value, but they look the records up in the workspace at each call and so show the current fit.
  static const std::vector<ResultColumn> columns = [] {
    const int dI = FitKindDecimals(fkIntensity), dT = FitKindDecimals(fkPosition);
    const int dH = FitKindDecimals(fkFWHM), dE = FitKindDecimals(fkEta), dA = FitKindDecimals(fkAsymmetry);
    auto rec = [](int kind, int k) -> const FitParam& { return FW().Params[kind][k]; };
    auto der = [](int k) -> const FitDerived& { return FW().Derived[k]; };
    std::vector<ResultColumn> c;
    c.push_back({"2T", true, 5, [=](int k) { return Num(rec(fkPosition, k).Value, dT) + Num(rec(fkPosition, k).Esd, dT); }});
    c.push_back({"I", true, 5, [=](int k) { return Num(der(k).Height, dI) + Num(der(k).HeightEsd, dI); }});
    c.push_back({"FWHM", true, 5, [=](int k) { return Num(rec(fkFWHM, k).Value, dH) + Num(rec(fkFWHM, k).Esd, dH); }});
    c.push_back({"Eta", true, 5, [=](int k) { return Num(rec(fkEta, k).Value, dE) + Num(rec(fkEta, k).Esd, dE); }});
    c.push_back({"Asym", true, 5,
                 [=](int k) { return Num(rec(fkAsymmetry, k).Value, dA) + Num(rec(fkAsymmetry, k).Esd, dA); }});
    c.push_back({"I,int", true, 5, [=](int k) { return Num(der(k).IInt, dI) + Num(der(k).IIntEsd, dI); }});
    c.push_back({"d[A]", true, 5, [=](int k) { return Num(der(k).D, 5) + Num(der(k).DEsd, 5); }});
    c.push_back({"2t,grav", true, 5, [=](int k) { return Num(der(k).Grav, dT) + Num(der(k).GravEsd, dT); }});
    c.push_back({"Rf", false, 5, [=](int k) { return FormatText("%4.3f", der(k).Rf) + "\t"; }});
    c.push_back({"Lpf", false, 1, [=](int k) { return FormatText("%5.4f", der(k).Lpf) + "\t"; }});
    c.push_back({"Iint/Lpf", false, 1, [=](int k) { return Num(der(k).IIntLpf, dI + 1); }});
    c.push_back({"H,int", false, 6, [=](int k) { return Num(der(k).Beta, dH); }});
    c.push_back({"H,Lor", false, 6, [=](int k) { return Num(der(k).BetaL, dH); }});
    c.push_back({"HL,stand", false, 6, [=](int k) { return Num(der(k).HLStand, dH); }});
    c.push_back({"bLf", false, 6, [=](int k) { return Num(der(k).bLf, dH); }});
    // The factor of ten converts the size from angstroms to nanometres: 250 is shown as 25.0.
    c.push_back({"D[nm]", false, 6, [=](int k) { return FormatText("%3.1f", der(k).Size / 10) + "\t"; }});
    c.push_back({"H,Gau", false, 6, [=](int k) { return Num(der(k).BetaG, dH); }});
    c.push_back({"HG,stand", false, 6, [=](int k) { return Num(der(k).HGStand, dH); }});
    c.push_back({"bGf", false, 6, [=](int k) { return Num(der(k).bGf, dH); }});
    c.push_back({"da/a*1e3", false, 6, [=](int k) { return FormatText("%4.3f", der(k).Strain * 1000) + "\t"; }});
    return c;
  }();
  return columns;
}

std::string LabelCell(const std::string& label) {
  std::string s = label;
  // Blanks and tabs are removed because a tab inside a label would shift the later columns; an
  // empty label becomes "X" to keep its column filled.
  DeleteChars(s, " \t");
  return FormatText("%10s%s", s.empty() ? std::string("X") : s, std::string("\t"));
}

std::string HeaderLine(unsigned pane) {
  std::string line = FormatText("%10s%1s", "label", "\t");
  for (const ResultColumn& c : Columns()) {
    if (!(c.Panes & pane)) continue;
    // A column with an uncertainty gets two headings, such as "2T" and "d(2T)", to match the two
    // cells its function returns. Changing one without the other would misalign the table.
    line += c.Esd ? FormatText("%s%1sd(%s)%1s", c.Name, "\t", c.Name, "\t") : FormatText("%s%1s", c.Name, "\t");
  }
  return line;
}

std::string PeakLine(unsigned pane, int k) {
  std::string line = LabelCell(FW().Params[fkPosition][k].Label);
  for (const ResultColumn& c : Columns())
    if (c.Panes & pane) line += c.Cells(k);
  return line;
}

std::string FileHeader(const std::string& fileName) {
  return fileName + "  " + FormatDateTime(FW().DateFormat, Now()) + "  " + TarvelloFitVersion;
}

// Appends lines to a file, creating it with its header lines first.
bool AppendLines(const std::string& file, const std::vector<std::string>& header,
                 const std::vector<std::string>& lines) {
  OutFile out;
  // Asked before the file is opened, since opening for appending creates it and the header would
  // then never be written.
  const bool created = !FileExists(file);
  if (int e = out.Open(file, false, 'a'); e != 0) {
    AddMessage(FormatText("Error %d: cannot write %s", e, file));
    return false;
  }
  if (created)
    for (const std::string& l : header) out.WriteLine(l, "\r\n");
  for (const std::string& l : lines) out.WriteLine(l, "\r\n");
  // Success is reported only after the commit, so SaveFitFiles does not mark a fit as saved when
  // the lines did not reach the file.
  if (!out.Commit()) {
    AddMessage(FormatText("Cannot write %s", file));
    return false;
  }
  return true;
}

void StoreCurve(const std::vector<double>& x, const std::vector<double>& y, const std::string& name) {
  TFitWork& f = FW();
  const int src = f.XrdSlot;
  if (!XrdSlotUsed(src) || x.empty()) return;
  ClearXdat();
  // The source header is copied whole, so the curve keeps settings such as the wavelengths; the
  // fields that describe the points and the origin are replaced below.
  WorkXrd.H = Tarvello.Slots.XrdSlots[src];
  // Points beyond MaxXrdPoints are dropped, and the last 2-theta is taken from the last point
  // kept. The work arrays start at 1, the vectors at 0.
  const int n = std::min<int>(static_cast<int>(x.size()), MaxXrdPoints);
  for (int i = 0; i < n; ++i) {
    WorkXrd.X[static_cast<size_t>(i + 1)] = x[static_cast<size_t>(i)];
    WorkXrd.Y[static_cast<size_t>(i + 1)] = y[static_cast<size_t>(i)];
  }
  WorkXrd.H.N = n;
  WorkXrd.H.First2Theta = x.front();
  WorkXrd.H.Last2Theta = x[static_cast<size_t>(n - 1)];
  WorkXrd.H.Name = name;
  WorkXrd.H.Site = TarvelloFitVersion;
  WorkXrd.H.Group = 0;
  TTarvelloForm::NovaData("");
  // The source slot is named again after the curve is stored. FitPeaksAll reads FocusXrd before
  // each range, so a focus left on a stored curve would make the next range fit that curve.
  TTarvelloForm::NastavFokusXrd(src);
}

}  // namespace

void MemoVypis(int) {
  TFitWork& f = FW();
  for (unsigned p = 0; p < 3; ++p) {
    std::vector<std::string>& pane = f.Memo[p];
    pane.clear();
    // The heading takes index 0, so peak k stands at index k; SaveFitFiles relies on this.
    pane.push_back(HeaderLine(1u << p));
    for (int k = 1; k <= f.np; ++k) pane.push_back(PeakLine(1u << p, k));
  }
}

std::string PeakFileLabel(int k) {
  std::string s = FW().Params[fkPosition][k].Label;
  const size_t a = s.find_first_not_of(" \t");
  // A label of blanks only gives an empty name, which tells SaveFitFiles to pass over the peak.
  if (a == std::string::npos) return std::string();
  s = s.substr(a, s.find_last_not_of(" \t") - a + 1);
  return SafeFileName(s);
}

void SaveFit() {
  TFitWork& f = FW();
  // A second save of the same fit would append the same lines again; FitInic clears the flag for a
  // new fit.
  if (f.Saved) return;
  if ((f.NR > 0 || !f.EsdValid) &&
      GetPrompter().MessageDlg("Not refined, Save anyway?", mtWarning, mbYesNo) == mrNo)
    return;
  // The table row is entered before any file is tried, so it is there even when writing fails or
  // NoFiles ends the save here.
  StoreFitAllRow();
  if (f.NoFiles) return;
  if (!SaveFitFiles(0)) return;
  if (f.PerPeakFiles) SaveFitFiles(1);
}

bool SaveFitFiles(int mode) {
  TFitWork& f = FW();
  // The panes are rebuilt first, because the lines below are copied from them and edits may have
  // changed the peaks since they were last made.
  MemoVypis();
  // Lines of a fit with parameters that have not converged start with "!NR!", so they can be told
  // apart in a file that collects many fits.
  const std::string mark = f.NR > 0 ? "!NR!" : "";
  const std::vector<std::string>& pane = f.Memo[2];
  if (mode == 0) {
    std::string name;
    if (!SlotNameAsFileName(f.XrdSlot, name)) return false;
    const std::string file = name + ".tarvelloit";
    std::vector<std::string> lines;
    for (int k = 1; k <= f.np; ++k) lines.push_back(mark + pane[static_cast<size_t>(k)]);
    if (!AppendLines(file, {FileHeader(file), pane[0]}, lines)) return false;
    f.Status[6] = "Saved in " + file;
  } else {
    const std::string xrdName = XrdSlotUsed(f.XrdSlot) ? Tarvello.Slots.XrdSlots[f.XrdSlot].Name : std::string();
    for (int k = 1; k <= f.np; ++k) {
      const std::string label = PeakFileLabel(k);
      if (label.empty()) continue;
      const std::string file = label + ".tarvelloip";
      // Each file gathers one reflection over many diffractograms, so the line begins with the
      // diffractogram's name and the heading gets an extra "File" column. Peaks with the same
      // label go to the same file.
      if (!AppendLines(file, {FileHeader(file), "File\t" + pane[0]},
                       {mark + xrdName + "\t" + pane[static_cast<size_t>(k)]}))
        return false;
      f.Status[6] = "Saved in " + file;
    }
  }
  f.Saved = true;
  return true;
}

std::vector<FitCurve> FineCurves() {
  const TFitWork& f = FW();
  std::vector<FitCurve> curves;
  if (f.nd < 1) return curves;
  // One more point than steps: 100 data points with a fine step of 4 give 401 positions. They are
  // spread evenly from the first to the last 2-theta and need not coincide with the measured
  // points.
  const int n = f.nd * std::max(1, f.FineStep) + 1;
  const double x0 = f.X[1], x1 = f.X[static_cast<size_t>(f.nd)];
  std::vector<double> xs(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = n > 1 ? x0 + (x1 - x0) * i / (n - 1) : x0;
  FitCurve total;
  total.X = xs;
  // The sum of all peaks and the background comes first in the list; the single-peak curves after
  // it carry no background.
  for (double x : xs) total.Y.push_back(PeaksAt(x) + BackgroundAt(x));
  curves.push_back(std::move(total));
  for (int k = 1; k <= f.np; ++k) {
    const double I = f.Params[fkIntensity][k].Value, xp = f.Params[fkPosition][k].Value;
    const double H = f.Params[fkFWHM][k].Value, eta = f.Params[fkEta][k].Value;
    const double A = f.Params[fkAsymmetry][k].Value;
    for (int line = 1; line <= (f.R2 != 0 ? 2 : 1); ++line) {
      FitCurve c;
      c.Peak = k;
      c.Line = line;
      c.X = xs;
      // The second line is the same profile at the twin position, scaled by R2. Without a valid
      // twin position the curve is all zeros, so each peak still has two curves.
      for (double x : xs)
        c.Y.push_back(line == 1 ? PeakProfile(x, I, xp, H, eta, A)
                                : (f.X2Valid[k] ? f.R2 * PeakProfile(x, I, f.X2[k], H, eta, A) : 0));
      curves.push_back(std::move(c));
    }
  }
  return curves;
}

void PeaksToReference() {
  TFitWork& f = FW();
  const int r = f.PntSlot;
  if (!PntSlotUsed(r)) return;
  TSeries& t = Tarvello.Slots.Series[r];
  // Heights are stored in the reference series with its intensity shift added: height 300 with a
  // shift of 50 is written as 350.
  const double base = Tarvello.Slots.PntSlots[r].IntShift;
  for (int k = 1; k <= f.np; ++k) {
    const FitParam& pT = f.Params[fkPosition][k];
    const double height = f.Params[fkIntensity][k].Value * ShapeFactor(f.Params[fkEta][k].Value);
    // A line index beyond the present end of the reference is treated like an added peak and
    // becomes a new line.
    if (pT.RefLine >= 0 && pT.RefLine < t.Count()) {
      t.SetX(pT.RefLine, pT.Value);
      t.SetY(pT.RefLine, height + base);
    } else {
      AddPntPeak(r, pT.Label, pT.Value, height + base);
    }
  }
  const int mode = Tarvello.Slots.PntSlots[r].LabelMode;
  if (mode >= 5 && mode <= 7) Call(Tarvello.Ops.LabelPnt, r, mode);
}

void FitCurvesToDiffractograms(int mode) {
  TFitWork& f = FW();
  if (!XrdSlotUsed(f.XrdSlot)) return;
  const std::string name = Tarvello.Slots.XrdSlots[f.XrdSlot].Name;
  for (const FitCurve& c : FineCurves()) {
    // Mode 0 keeps the sum curve only, other modes the single lines only. The second line of peak
    // 3 of "abc" is stored as "abc_pk3a2".
    if ((mode == 0) != (c.Peak == 0)) continue;
    StoreCurve(c.X, c.Y, mode == 0 ? FormatText("%s%s", name, "_fit")
                                   : FormatText("%s%s%da%d", name, "_pk", c.Peak, c.Line));
  }
}

void CalcCurveToDiffractogram() {
  TFitWork& f = FW();
  if (!XrdSlotUsed(f.XrdSlot)) return;
  // Element 0 of the workspace arrays is unused, so the copy starts at 1. The nd points lie at the
  // measured positions, unlike those of FineCurves.
  std::vector<double> x(f.X.begin() + 1, f.X.begin() + 1 + f.nd), y(f.Yc.begin() + 1, f.Yc.begin() + 1 + f.nd);
  StoreCurve(x, y, FormatText("%s%s", Tarvello.Slots.XrdSlots[f.XrdSlot].Name, "_fit"));
}

bool ProvedMacro(int slot, int n, const FitDialogPort& dialog) {
  TFitWork& f = FW();
  TarvelloSettings::FitAllOptions& o = Tarvello.Settings.FitAll;
  std::string caption;
  // A slot that cannot be set up is passed over; returning MacroRun unchanged lets a running
  // series go on.
  if (!FitProvedInic(slot, caption)) return f.MacroRun;
  Call(dialog.SetCaption, caption);
  auto fixAll = [&](int kind, const std::string& text, double lo, double hi) {
    double v = 0;
    // An unusable or out-of-range text gives 1.0 rather than the nearest limit: an asymmetry of 20
    // becomes 1.0, not 10.
    if (!StrToRealOk(text, v) || v < lo || v > hi) v = 1.0;
    for (int k = 1; k <= f.np; ++k) {
      FitParam& p = f.Params[kind][k];
      p.Value = p.PrevValue = v;
      // Code 0 takes the values out of the refinement; the renumbering then brings the remaining
      // codes and their count into line.
      p.Code = 0;
    }
    RenumberCodes();
    Call(f.Hooks.FillGrid);
  };
  // FitInic has just filled the intensities from the reference lines, so the ratios kept here are
  // those of the reference. Later, after refinement, they would be the fitted ones.
  if (o.FixIntensityRatio) KeepIntensityRatio();
  if (o.FixAsym) fixAll(fkAsymmetry, o.AsymText, 0.1, 10);
  if (o.FixEta) fixAll(fkEta, o.EtaText, 0, 1);
  {
    double v = 0;
    // Replaces the ratio taken from the diffractogram's header; a text that is no number in 0..1
    // switches the second line off.
    f.R2 = StrToRealOk(o.Alpha2Text, v) && v >= 0 && v <= 1 ? v : 0;
  }
  if (o.InitFWHM) {
    double v = 0;
    if (!StrToRealOk(o.InitFWHMText, v) || v < 0.001 || v > 90) v = 1.0;
    Tarvello.Settings.DefaultFWHM = v;
    for (int k = 1; k <= f.np; ++k) f.Params[fkFWHM][k].Value = f.Params[fkFWHM][k].PrevValue = v;
  }
  if (o.FineCalcToDiff) f.FineOn = true;
  // PoEditBg needs at least one coefficient, so a background of 0 is made from one coefficient
  // that is then set to 0 and fixed.
  PoEditBg(std::max(o.Background, 1));
  if (o.Background == 0) {
    FitParam& b = f.Params[fkBackground][1];
    b.Code = 0;
    b.Value = b.PrevValue = 0;
    RenumberCodes();
    Call(f.Hooks.FillGrid);
  }
  CalcFit(true);
  Call(dialog.Show);
  f.Marquardt = 500;
  // The first stage holds eta fixed while the other parameters settle; the second switches to kind
  // 0, where one shared eta is refined. When the options fix eta, both switches are skipped so
  // that the chosen value stays.
  if (!o.FixEta) ChangeProfileKind(4);
  // With the 10 iterations passed by FitPeaksAll this asks for at most 50, and it stops as soon as
  // NR, the number of parameters not yet converged, is 0.
  for (int round = 0; round < 5; ++round) {
    RunFit(n);
    if (f.NR == 0) break;
  }
  ClearMessages();
  if (!o.FixEta) ChangeProfileKind(0);
  // Codes are separated only after the first stage, so each peak starts from the width found for
  // all peaks together.
  if (o.IndividualFWHM) IndividualCodes(fkFWHM);
  if (o.IndividualEta) IndividualCodes(fkEta);
  for (int round = 0; round < 8; ++round) {
    RunFit(n);
    ProcessMessages();
    if (f.NR == 0) break;
  }
  ShowMessages();
  if (f.NR == 0) {
    // Even a converged fit can bring up the question in SaveFit, namely when its uncertainties are
    // not valid.
    SaveFit();
    if (o.TwoThetaToRef) PeaksToReference();
    if (o.FineCalcToDiff && f.FineOn) FitCurvesToDiffractograms(0);
    if (!o.Pause) {
      Call(dialog.Close);
      return f.MacroRun;
    }
  }
  // Reached when the fit did not converge or a pause is wanted: the dialog then waits for the user
  // before the series goes on.
  Call(dialog.ShowModal);
  return f.MacroRun;
}

void FitPeaksAll(FitAllKind kind, const std::function<bool()>& options, const FitDialogPort& dialog,
                 const std::function<void()>& showFitAll) {
  TFitWork& f = FW();
  if (kind != FitAllKind::Diffractograms && NoRanges()) {
    AddMessage("No ranges");
    return;
  }
  // Cancelling the options leaves here, before any of the run's flags is set.
  if (options && !options()) return;
  f.MacroRun = true;
  // Only a run over diffractograms writes per-peak files. The two combined runs write no files and
  // leave their results in the fit-all tables; a run over ranges writes the diffractogram's file
  // alone.
  f.PerPeakFiles = kind == FitAllKind::Diffractograms;
  f.NoFiles = kind == FitAllKind::DiffractogramsRanges || kind == FitAllKind::RangesDiffractograms;
  constexpr int iterations = 10;
  auto shown = [] {
    // The slots are collected before a loop over them starts, so curves stored in new slots during
    // that loop are not fitted in it.
    std::vector<int> v;
    for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s)
      if (XrdSlotShown(s)) v.push_back(s);
    return v;
  };
  // A grid of 5 rows holds ranges 1 to 3; a smaller grid gives 0, never a negative count.
  const int ranges = std::max(0, RangesList.GridRows - 2);
  // A cell that is not a number ends the run (RangeBounds collects the
  // message naming it); the fits already made stay.
  auto applyRange = [&f](int row) {
    double lo = 0, hi = 0;
    if (RangeBounds(row, lo, hi)) SetXRange(lo, hi);
    else f.MacroRun = false;
  };
  auto fit = [&](int slot) {
    // The test is repeated here because applyRange may just have cleared the flag; the fit would
    // otherwise run with the zoom of the previous range.
    if (f.MacroRun) ProvedMacro(slot, iterations, dialog);
  };
  switch (kind) {
    case FitAllKind::Diffractograms:
      for (int s : shown()) fit(s);
      break;
    case FitAllKind::Ranges:
      for (int r = 1; r <= ranges && f.MacroRun; ++r) {
        applyRange(r);
        fit(Tarvello.Slots.FocusXrd);
      }
      break;
    case FitAllKind::DiffractogramsRanges:
      for (int s : shown())
        for (int r = 1; r <= ranges && f.MacroRun; ++r) {
          applyRange(r);
          fit(s);
        }
      break;
    case FitAllKind::RangesDiffractograms:
      for (int r = 1; r <= ranges && f.MacroRun; ++r) {
        applyRange(r);
        for (int s : shown()) fit(s);
      }
      break;
  }
  // All three flags are cleared, or a later single fit would still be saved under the rules of
  // this run.
  f.MacroRun = f.NoFiles = f.PerPeakFiles = false;
  ShowMessages();
  if (kind == FitAllKind::DiffractogramsRanges || kind == FitAllKind::RangesDiffractograms) Call(showFitAll);
}

}  // namespace morvelan::tarvello
