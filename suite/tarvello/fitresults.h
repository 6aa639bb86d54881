// What the peak fit produces: the result table's three panes, the save
// command with the fit file (<name>.tarvelloit) and the per-peak files
// (<label>.tarvelloip), the transfers of fitted peaks into the reference
// and of fitted curves into new diffractograms, and the non-interactive fit
// run over many diffractograms, written against a small interface of the
// dialog so that it runs without widgets.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "suite/tarvello/tarvellofit.h"

namespace morvelan::tarvello {

// Clears the three panes and writes the header line and one line per peak.
void MemoVypis(int mode = 0);
// The file name of a peak's label (blanks at both ends dropped, then made
// safe); empty: the peak has no per-peak file.
std::string PeakFileLabel(int k);
// The save command: nothing when saved since the last redisplay; asks
// "Not refined, Save anyway?" when NR > 0 or the esds are not valid.
void SaveFit();
// 0: the fit file, 1: the per-peak files. False when a file could not be
// written (a collected message names it; what was written stays).
bool SaveFitFiles(int mode);

// One fine curve of the fit chart: x and y.
struct FitCurve {
  std::vector<double> X, Y;
  int Peak = 0;   // 0 the total model
  int Line = 1;   // 1 K-alpha-1, 2 the twin
};
// The fine curves: the total model, then per peak its K-alpha-1 profile and
// (while r_2 is not 0) its twin, at n_d f + 1 equal steps over the data.
std::vector<FitCurve> FineCurves();
void PeaksToReference();
// 0: the fine total curve ("_fit"), 1: every fine peak curve ("_pk%da%d").
void FitCurvesToDiffractograms(int mode);
// The calculated curve at the data points ("_fit").
void CalcCurveToDiffractogram();

// The peak-fit dialog as the non-interactive fit needs it.
struct FitDialogPort {
  std::function<void(const std::string&)> SetCaption;
  std::function<void()> Show;       // shown without waiting
  std::function<void()> ShowModal;  // hidden and shown again modally; returns when closed
  std::function<void()> Close;
};
// The non-interactive fit of one diffractogram with n iterations per fit
// command; returns false when the run is to end ("Exit Macro" cleared the
// macro flag).
bool ProvedMacro(int slot, int n, const FitDialogPort& dialog);

// The "Fit peaks All" launchers: each shown diffractogram over the current
// zoom; each range of the ranges window for the focused diffractogram; each
// shown diffractogram over every range; every range over each shown
// diffractogram. `options` shows the options dialog on its "Fit All" page
// (true: OK); `showFitAll` the fit-all window after the mixed runs.
enum class FitAllKind { Diffractograms, Ranges, DiffractogramsRanges, RangesDiffractograms };
void FitPeaksAll(FitAllKind kind, const std::function<bool()>& options, const FitDialogPort& dialog,
                 const std::function<void()>& showFitAll);

}  // namespace morvelan::tarvello
