// The peak-fit dialog's logic without widgets: the checks and the set-up of
// the fit workspace from the focused reference and diffractogram inside the
// zoom, the caption, and the edit operations on peaks, codes, widths,
// profile kind and background. The dialog (forms/fitdlg1.*) shows the
// workspace through the hooks of FitWork.Hooks.
#pragma once
#include <string>

#include "suite/tarvello/tarvellofit.h"

namespace morvelan::tarvello {

constexpr const char* TarvelloFitVersion = "TarvelloFit 260519";

// What a user without a reference pattern learns after "No Reference": the
// fit starts from a reference's lines, and where one comes from.
constexpr const char* NoReferenceHint =
    "The fit starts from the lines of a reference pattern inside the zoom: open one with "
    "File > Open Reference (tool button OR), or make one with File > New Reference (NR).";

// Checks the zoom for a fit of diffractogram `xrd` with reference `pnt`:
// false with a collected message when no fit can be set up. n_p and n_d
// receive the line and point counts, first/last the indexes in range.
bool CheckFitInput(int xrd, int pnt, int& np, int& nd, int& pFirst, int& xFirst);
// Sets FitWork up from the zoom (steps of the dialog's set-up without the
// chart); false with a collected message.
bool FitInic(int xrd, int pnt);
// The wavelength check, the set-up, and the caption "%s  D:%s R:%s  2T:%4.2f - %4.2f".
bool FitProvedInic(int xrd, std::string& caption);
// "Alpha2/1:%s FWHMr:%s".
std::string Alpha2LabelText();
// The "About" text.
std::string FitAboutText();

// ---- edits (each refills the grid and recalculates as the dialog does)
void RecalcFromGrid();
void ChangeProfileKind(int kind);
// Kind 2, 3 or 4 of every peak takes peak 1's value (the answer when it
// parses) and code.
void UniformValue(int kind, const std::string& answer);
// Every peak's record of the kind gets a code of its own (kind 0: Mult 1 too).
void IndividualCodes(int kind);
void KeepIntensityRatio();
// Nothing when 32 peaks exist, the 2-theta lies outside x_0..x_N or the
// intensity outside 0..1e10.
bool AddPeak(double intensity, double twoTheta);
// The question of a double click: "Add Peak?\r\n2theta: %4.3f  Intensity: %1.0f".
std::string AddPeakQuestion(double twoTheta, double intensity);
// Nothing unless n_p >= 2 and 1 <= k <= n_p.
bool RemovePeak(int k);
// n_b background coefficients, each with a code of its own; values kept.
void PoEditBg(int nb);
// Answers of the input boxes: a parsed value limited to its range; false
// when the text does not parse (nothing changed).
bool SetAlpha2Ratio(const std::string& answer);   // 0..1
bool SetFwhmRange(const std::string& answer);     // 3..99
bool SetMarquardtText(const std::string& answer); // empty counts as "0"
// The fine-step coefficient: an integer <= 0 gives 1, a text that is no
// integer gives 4.
int FineStepFromText(const std::string& answer);
// The background coefficients, one "%12.8g" per line.
std::string BackgroundPolynomText();
// The peak of a grid row (1..n_p) or 0 (background row or none).
int GridRowPeak(int row);

}  // namespace morvelan::tarvello
