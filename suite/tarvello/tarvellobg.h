// The background under a diffractogram: a polynomial fitted by iteratively
// reweighted least squares (points inside the noise band of the current
// background keep weight 1, peaks and outliers get 0), shown as a new
// diffractogram "bg<slot>" in the source's group, which the user keeps,
// deletes or subtracts from the source. The dialog only shows what this
// code computes; its source and result slots are kept in Slots.Kept.
#pragma once
#include <string>
#include <vector>

namespace morvelan::tarvello {

constexpr int BackgroundMaxNB = 32;

struct TBackground {
  // Settings, kept while the program runs.
  int NB = 12;            // polynomial coefficients, 1..min(32, n div 3 + 1)
  double Threshold = 0;   // THR, 0..2
  double Limit = 5.0;     // convergence limit [%], 0.001..100
  int Cycles = 30;        // iteration cycles, 1..30
  // The previous iteration's coefficients.
  std::vector<double> Previous;
  // What the last calculation showed.
  double Det = 0;
  int Iterations = 0;
  bool CycleLimitReached = false;
  double Seconds = 0;
  double Noise = 0, Average = 0;
  int Below = 0, Inside = 0, Above = 0;
};

// The largest coefficient count for n points: min(32, n div 3 + 1).
int BackgroundMaxCoefficients(int n);
// Field rules: the threshold read leniently and clamped to 0..2, the limit
// clamped to 0.001..100; both return the rewritten text. An unreadable text
// keeps the old value.
std::string StoreBackgroundThreshold(const std::string& text);
std::string StoreBackgroundLimit(const std::string& text);
// NB and the cycles as typed, within their limits.
void StoreBackgroundNB(int nb);
void StoreBackgroundCycles(int cycles);

// Index of the smallest residual (the first of equal ones); -1 when empty.
int MinResidualIndex(const std::vector<double>& r);
// Background b = P(x) from the residuals r = y - b: sets the noise band
// and the new weights (1 inside lower..upper, else 0), the noise, the
// average background and the counts below / inside / above.
void ReweightBackground(const std::vector<double>& y, const std::vector<double>& b, double threshold,
                        std::vector<double>& w, TBackground& out);

// Beyond the first and the last point that the fit weighted (w > 0) nothing
// holds the polynomial, and one of a dozen coefficients runs off: where a
// peak's tail ends a scan, every point there lies above the noise band, and
// the curve fell below zero over the last tenths of a degree. There the
// background is held at its value at the outermost weighted point, so the
// next cycle can weigh those points again. No weighted point: unchanged.
void HoldBeyondWeighted(const std::vector<double>& w, std::vector<double>& b);

// Opens the calculation for the focused diffractogram: it becomes the
// source, a result is forgotten, NB is cut to the maximum. False when no
// diffractogram is focused.
bool BackgroundProved();
// The background of `slot` stored as a new diffractogram joined to the
// slot's group (the current result, the source focused again); the noise
// goes into the source's header. The result's slot, or -1 (messages say
// why: too many diffractograms, singular matrix).
int CalcBackground(int slot);
// "Calc" of the dialog: false (and the message "The diffractogram was
// closed", the dialog state forgotten) when the source is gone.
bool BackgroundCalc();
void BackgroundAccept();
void BackgroundDelete();
// Source minus background as a new diffractogram (the source's file name
// kept), the result closed, every reference's bar base back to 0; the
// dialog state forgotten. The new slot, or -1.
int BackgroundSubtract();
void BackgroundCancel();
bool BackgroundHasResult();

// The dialog's label texts.
std::string BackgroundDetText();          // "Det:%12.6e"
std::string BackgroundIterationText();    // count, "!!" when the cycle limit ended it
std::string BackgroundTimeText();         // "ss.zzz" + "s"
std::string BackgroundNoiseText();        // "Noise=%3.2f  Ave=%3.2f "
std::string BackgroundCountText();        // "%d - %d - %d"

}  // namespace morvelan::tarvello
