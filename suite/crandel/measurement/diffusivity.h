// The diffusivity evaluation of a heater-jump transient: the recorded
// series, its Savitzky-Golay smoothing and local slopes, the 63.2 %
// crossing estimate of tau, the least-squares refinement (diffus_fit.h),
// D = l^2 / tau, and the ".diffus" files.
#pragma once

#include <array>
#include <string>

#include "suite/crandel/measurement/diffus_fit.h"

namespace crandel {

constexpr int MaxDiffusSeriesPoints = 2000;
constexpr int DiffusSlopeHalfWidth = 7;
constexpr int DiffusSmoothHalfWidth = 4;
constexpr double Level63 = 0.6321205588;
// Quadratic smoothing weights over nine points (i = -4..4).
constexpr std::array<double, 9> SavGolWeights9 = {-0.09091, 0.06061, 0.16883, 0.23377, 0.25541,
                                                  0.23377,  0.16883, 0.06061, -0.09091};

struct DiffusSeries_Type {
  // Points 1..N; index 0 unused.
  std::array<double, MaxDiffusSeriesPoints + 1> time{}, value{}, value2{}, slope{}, smooth{};
  std::array<int, MaxDiffusSeriesPoints + 1> count{};
  int N = 0;
  int channel = 6;
  int bursts = 0;
  double startTime = -1;
  // Results.
  double Tau = 0, TauFit = 0, T63 = 0, InvTau = 0, D = 0;
  std::array<double, 5> Fitted{}, Deviation{};  // tau, Tx, time0, T0 (1..4)
  int MinimumPoints = 40;                       // 20 during "Fit Stab" and "Open"
  int Unrefined = -1;                           // of the last evaluation; -1: no fit prepared
  // The evaluation dialog's texts and graph points are drawn only while on
  // (off during a "Fit Stab" evaluation); a cleared series keeps it.
  bool Display = true;
  void reset() { *this = DiffusSeries_Type{}; }
};
inline DiffusSeries_Type DiffusSeries;

// Time, values, counts and results back to empty; start time -1.
void ClearDiffusSeries(DiffusSeries_Type& s);
// The fast bursts' trigger count limits: 50..800.
int ClampDiffusTrigger(int ntrig);
// The weighted sum of nine values around k, k moved into 5..N-4.
double SmoothPoint(const DiffusSeries_Type& s, int k);
// Local least-squares slope over k-7..k+7 (0 for k <= 7).
void UpdateDiffusSlope(DiffusSeries_Type& s, int k);
// The slope of point k (series 1) and, with the display on, the point in
// ChartSeb: (time, slope) in "slope" for series 1, (time, value) in the
// series' own ("Tup" for series 1).
void UpdateDiffusPoint(DiffusSeries_Type& s, int series, int k);
// ChartSeb's "Tup", "slope" and "TauSmo" cleared and every point redrawn.
void RedrawDiffusSeries(DiffusSeries_Type& s);
// Fills the fit with the series and the four parameters; false with too
// few points.
bool PrepareDiffusFit(DiffusSeries_Type& s, DiffusFit& fit, bool skip, double tauStart);
// Smoothing, t63, the fit, tau and D (lengthMm <= 0: D = 1/tau). The fit is
// cut after tauLimit tau. True when the series gave an accepted tau.
bool DiffusEvaluate(DiffusSeries_Type& s, DiffusFit& fit, bool strict, double lengthMm, double tauLimit = 4.0);
void DiffusivityFromTau(DiffusSeries_Type& s, double lengthMm);
// The offline signal: r/100 + 10 tau (1 - exp(-t/tau)) + 1, mirrored when
// the heater step comes first.
double SimulatedRise(double t, double tau, int r, bool heaterFirst);
// "<folder>/<id>_<ppp>_<TTT>.diffus_<channel>" with "%d" appended until the
// name is free; empty without an identifier, with a negative point or a
// temperature that is not positive, or when the folder cannot be made.
std::string DiffusFileName(const std::string& folder, const std::string& sampleId, int point, double temperature,
                           const std::string& channelName);
// Header line and one "%8.3f %8.3f %8.3f " line per point, CR LF. False
// (message added) when the file cannot be written; nothing for N = 0.
bool WriteDiffusFile(const std::string& path, const DiffusSeries_Type& s, int point, double temperature,
                     const std::string& dateText);
// Reads time and value of every line after the first; lines without two
// numbers are skipped. At most 2000 points: further lines are dropped and
// one message added. False (message added) when the file cannot be read.
bool ReadDiffusFile(const std::string& path, DiffusSeries_Type& s);

}  // namespace crandel

namespace crandel {
// "Fit Stab": the reading history of a channel (oldest first) evaluated
// with at least 20 points; the predicted final value T0 + Tx goes to the
// channel's TimeFit and a memo line is written. The evaluation's result.
bool FitStabilityHistory(int channel, bool clear);
// The series channel of a ".diffus" name: the last channel whose name
// contains the text after ".diffus_"; 6 without one.
int DiffusChannelFromName(const std::string& path);
}  // namespace crandel
