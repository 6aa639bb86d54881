// The peak fit's engine: the fit workspace FitWork (fixed arrays, created with
// the program), the pseudo-Voigt peak with asymmetry and K-alpha-2 twin, the
// background polynomial, refinement codes with multipliers, the analytic
// derivatives, the damped least-squares step with its Marquardt schedule,
// limits, R, uncertainties and the derived values of every peak.
// The peak-fit dialog reads and writes the records through the grid-row
// helpers here and shows the seven status texts; the engine needs no widget.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/q_numeri.h"

namespace morvelan::tarvello {

// Capacities of the workspace (the linear solver takes at most 200 unknowns).
constexpr int FitMaxPeaks = 32;
constexpr int FitMaxData = 4001;
constexpr int FitMaxBackground = 32;
constexpr int FitKindCount = 6;
constexpr int FitMaxRecords = FitKindCount * FitMaxPeaks;  // 192
constexpr int FitMaxVariables = MaxUnknowns;               // 200
// A code that is "after every code in use": RenumberCodes turns it into a
// variable of its own.
constexpr int FitNewCode = FitMaxRecords;

// Parameter kinds, numbered as the grid orders them.
enum FitKind : uint8_t { fkIntensity = 0, fkPosition = 1, fkFWHM = 2, fkEta = 3, fkAsymmetry = 4, fkBackground = 5 };

// Short names, long names and display decimals of the kinds; the decimals
// of a background record are its coefficient number minus 1.
const char* FitKindShort(int kind);
const char* FitKindLong(int kind);
int FitKindDecimals(int kind, int k = 1);

// Profile kinds of the function list.
const char* ProfileKindName(int kind);  // "PseudoVoigt", "Lorentz", "Gauss", "Lorentz50", "Lorentz75"

// One record of the parameter table.
struct FitParam {
  int32_t Code = 0;       // 0 fixed; c > 0 least-squares variable c (shared by equal codes)
  double Value = 0;
  double PrevValue = 0;   // before the last accepted change
  double Esd = 0;         // 0 when not computed
  // The shift the last step's equations gave without the Marquardt damping
  // (the applied shift when the step was undamped); infinite when they are
  // singular undamped. Damping shrinks a step and its uncertainty alike, so
  // a damped shift within 3 esd says nothing of convergence by itself.
  double UndampedShift = 0;
  double Mult = 1.0;      // multiplier of the variable's shift and uncertainty
  int32_t Peak = 0;       // peak (kinds 0-4) or coefficient number (kind 5)
  uint8_t Kind = 0;
  std::string Label = " ";  // at most 10 characters (short texts are never allocated)
  std::string Name;         // "I1", "T3", ..., "B0"
  int32_t RefLine = -1;     // kind 1 only: the reference line the peak came from; -1 added here
};

// The values reported for every peak (ComputeDerivedValues).
struct FitDerived {
  double Grav = 0, GravEsd = 0;      // "2t,grav"
  double Height = 0, HeightEsd = 0;  // "I"
  double Beta = 0, BetaEsd = 0;      // "H,int"
  double IInt = 0, IIntEsd = 0;      // "I,int"
  double BetaL = 0, BetaG = 0;       // "H,Lor", "H,Gau"
  double HLStand = 0, HGStand = 0;   // "HL,stand", "HG,stand"
  double bLf = 0, bGf = 0;
  double Size = 0;                   // "D[nm]" before the division by 10 for showing
  double Strain = 0;                 // "da/a*1e3" before the multiplication by 1000
  double D = 0, DEsd = 0;            // "d[A]"
  double Lpf = 0, IIntLpf = 0;       // "Lpf", "Iint/Lpf"
  double Rf = 0;
};

// Calls into the peak-fit dialog; an empty entry is skipped.
struct FitHooks {
  std::function<void()> ReadGrid;               // grid cells into the records (no commit)
  std::function<void()> FillGrid;               // records into the grid
  std::function<void()> Redraw;                 // the fit chart after CalcFit(true)
  std::function<void()> ResultTable;            // the result table
  std::function<void(int)> ShowProfileKind;     // the function list selects a kind
  std::function<void(int)> ShowSlider;          // the Marquardt slider's position
};

// Status bar panels of the fit dialog.
constexpr int FitStatusPanels = 7;

struct TFitWork {
  std::array<std::array<FitParam, FitMaxPeaks + 1>, FitKindCount> Params;  // [kind][1..32]
  int np = 0;   // peaks
  int nd = 0;   // data points
  int nb = 2;   // background coefficients
  int nu = 0;   // least-squares variables
  // Data, 1..nd.
  std::array<double, FitMaxData + 1> X{}, Yo{}, Yc{}, Yb{}, Diff{}, W{};
  // K-alpha-2 twin positions; a twin with q sin(x_p/2) > 1 has none.
  std::array<double, FitMaxPeaks + 1> X2{};
  std::array<bool, FitMaxPeaks + 1> X2Valid{};
  std::array<FitDerived, FitMaxPeaks + 1> Derived{};
  TAugMatrix Normal;  // rows 1..nu, right-hand side in column nu + 1; the inverse after a solve
  TVector Solution;
  // The last step's equations before the damping went onto the diagonal,
  // and what they solve to (UndampedShift of the records).
  TAugMatrix Undamped;
  TVector UndampedSolution;
  bool LastStepDamped = false, UndampedSolved = false;
  std::array<double, FitMaxVariables + 1> Deriv{};  // derivative vector of one point
  double x0 = 0, xN = 0;
  std::array<std::array<double, 2>, FitKindCount> Limits{};
  double Window = 15;     // W, profile window in FWHM
  double R2 = 0.5;        // K-alpha-2 / K-alpha-1 intensity ratio
  double Q = 1;           // wavelength ratio K-alpha-2 / K-alpha-1
  double Lambda1 = 1.54056;
  double Marquardt = 1;   // lambda
  bool MarquardtOn = true;
  int SliderPosition = 0; // -60..27, tenths of a decade
  double R = 0, PrevR = 0;
  bool EsdValid = false;
  int NR = 0;
  int Iterations = 0, TotalIterations = 0;
  bool Saved = false;     // results saved since the last CalcFit(true)
  int ProfileKind = 0;
  int XrdSlot = -1, PntSlot = -1;  // the fitted diffractogram and reference
  std::string FitFileName;
  std::array<std::string, FitStatusPanels> Status;
  FitHooks Hooks;
  // The fine curves (kept from one set-up to the next) and their step
  // coefficient; the result table's three panes (header and one line per
  // peak); the date format of the fit files' first line (FormatDateTime
  // specifiers, the locale's short date set by the dialog).
  bool FineOn = false;
  int FineStep = 4;
  std::array<std::vector<std::string>, 3> Memo;
  std::string DateFormat = "d.m.yyyy";
  // Run flags of a fit-all run: in progress, saves fill only the fit-all
  // table, saves also write the per-peak files.
  bool MacroRun = false, NoFiles = false, PerPeakFiles = false;
  TFitWork() { reset(); }
  // The program's start state (n_b 2, W 15, r_2 0.5, cleared records), in place.
  void reset();
};

// ---- records
FitParam& FitRecord(int kind, int k);
void SetParamNames();
// Every record cleared: code 0, values 0, Mult 1, RefLine -1, Label " ".
void ClearFitRecords();
// Shape factor h(eta) = (1 - eta) N_G + eta N_L: the height of a peak of intensity 1.
double ShapeFactor(double eta);

// ---- model
double PeakProfile(double x, double I, double xp, double H, double eta, double A);
double ProfileInWindow(double x, double I, double xp, double H, double eta);
double BackgroundAt(double x);
double PeaksAt(double x);
void SetProfileKind(int kind);
void Alpha2Positions();

// ---- codes and values
void RenumberCodes();
void CommitValues();
void RestorePreviousValues();
int CheckParameterRanges();
void SetWeights(int mode);
double FitRFactor();
void CalcFit(bool show);

// ---- least squares
// The derivative of the model at x with respect to record (kind, k).
double RecordDerivative(int kind, int k, double x);
void BuildNormalEquations();
bool SolveStep(int& rejected);
int ApplyShifts();
// Reads the grid back (the dialog's reading, then CommitValues and Alpha2Positions).
void PrectiGrid();
void RunFit(int n);
void SetMarquardt(double v);
void MarquardtUp();
void MarquardtDown();
// The "M: " text of the status bar.
void ShowMarquardt();

// ---- convergence and results
bool RecordConverged(const FitParam& p);
// Counts the shown records that are not converged into NR and shows "NR: ".
int CountNotConverged();
void ComputeDerivedValues();

// ---- grid rows (rows 1..5 n_p + n_b; row 0 holds the headers)
constexpr int FitGridColumns = 9;
using FitGridRow = std::array<std::string, FitGridColumns>;
int FitGridRowCount();  // 5 n_p + n_b + 1
// The record of a grid row; false for a row that holds none.
bool FitGridRecord(int row, int& kind, int& k);
FitGridRow RecordGridCells(int kind, int k);
// Columns 6 (value, a height for intensity records), 7 (code) and 8 (Mult)
// into the record; a cell that does not parse leaves its field.
void ReadRecordGridCells(int kind, int k, const FitGridRow& cells);

}  // namespace morvelan::tarvello
