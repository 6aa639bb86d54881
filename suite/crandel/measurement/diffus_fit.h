// The weighted non-linear least-squares fit of a diffusivity transient,
// f(x) = T0 + Tx (1 - exp(-(x - time0)/tau)), by Newton-Raphson-Marquardt:
// numerical derivatives, normal equations with a damped diagonal, solved by
// the suite's Gauss-Jordan inversion. The fit window shows and edits this
// state; the diffusivity evaluation fills it and runs it without a window.
// Messages go to the suite's pending-message collector.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/q_numeri.h"

namespace crandel {

struct FitParam {
  int Code = 0;  // 0 fixed, k >= 1 refined as unknown k (shared codes move together)
  double Value = 0, OldValue = 0, Esd = 0, Mult = 1, Step = 0;
  std::string Name, Unit;
  int Decimals = 0;
  double Min = 0, Max = 0;
};

class DiffusFit {
 public:
  static constexpr int MaxParams = 10, MaxPoints = 4001;
  static constexpr double MaxLambda = 50, MinLambda = 1e-6;
  DiffusFit();

  // Parameters 1..NPar; index 0 unused.
  std::array<FitParam, MaxParams + 1> P;
  int NPar = 0, NRef = 0;
  // Points 1..N (index 0 unused).
  std::vector<double> X, Y, W, Calc, Res, Slope;
  int N() const { return static_cast<int>(X.size()) - 1; }

  double Lambda = 10;
  int TrackPosition = 10;  // 10 log10 of lambda, -60..17
  double R = 0, PrevR = 0;
  bool EsdValid = false;
  int Iterations = 0, TotalIterations = 0, Unrefined = 0;
  bool CheckRange = true;   // "Check Out of range"
  int FitFirst = 1, FitLast = 0;

  // Clears the parameter records 1..10.
  void NulaApafit();
  // The data of the fit (weights 1); `slopes` may be empty.
  void SetData(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& slopes);
  double Model(double x) const;
  // Codes >= 1 made consecutive in their order; NRef := the largest.
  void RenumberCodes();
  // Lambda from a typed value: |x|, at most 50, 0 (no damping) at or below 1e-6.
  void SetLambda(double x);
  void SetLambdaFromTrack(int position);
  // Offender lines "%s: %2.5g"; none when the check is off.
  std::vector<std::string> OutOfRange() const;
  // Counters, lambda 10, the fit range from the weights.
  void FitInic();
  // Weights 0 outside first..last, 1 inside.
  void ApplyFitRange(int first, int last);
  double fder(int k, int p);
  void NewtKoef();
  // One shifted step; false at a singular matrix ("Singular matrix").
  // outOfRange: the offenders' count (the step is then undone).
  bool NRM(int& outOfRange);
  // calc and residuals; R through Rfaktor. False (and only the message
  // "Out of range: ...") when the values are out of range.
  bool Reziduum();
  double Rfaktor();
  // Up to maxIt iterations; the count made. Stops at a singular matrix or a
  // step out of range.
  int Iterace(int maxIt);
  // "X" for a parameter not yet refined, else empty (column "R").
  bool NotRefined(int p) const;
  int CountUnrefined();
  // The whole run of the evaluation: initialise, iterate factor x mult, cut
  // the range after tauLimit x 1.1 tau, then up to 5 single iterations.
  void ProvedFit(int multiplier, double tauLimit);
  // Grid row p from its three edit texts; a text that is not a number
  // leaves its field unchanged and gives false. Negative codes are refused.
  bool ReadRow(int p, const std::string& value, const std::string& code, const std::string& mult);
  bool SingularStop = false;  // the last run ended at a singular matrix

 private:
  std::unique_ptr<morvelan::TAugMatrix> A_;
  morvelan::TVector Delta_;
  double Residuals();
};

inline DiffusFit FitData;

}  // namespace crandel
