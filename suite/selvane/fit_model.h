// The structure fit: data items (bond-valence sums, distances, angles and
// the spread of a group of distances) with their targets, and a damped
// least-squares refinement of the parameter table FitParams with numerical
// derivatives. It works directly on the structure in slot 0, which holds the
// parameters of the last evaluation; a backup slot taken at the start
// restores it when the result is discarded.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/q_numeri.h"
#include "suite/selvane/fit_parameters.h"
#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

constexpr int MaxFitData = 500;
constexpr int MaxFitVars = 200;

struct TFitData {
  double Central = 0;           // the central atom (a whole number)
  int32_t Atom1 = 0, Atom2 = 0;  // 0,0 bond valence; >0,0 distance; >0,>0 angle; <0,<0 spread over items -Atom1..-Atom2
  int32_t Oper1 = 0, Oper2 = 0;
  std::array<int32_t, 3> Cell1{}, Cell2{};
  double Obs = 0, Calc = 0, Diff = 0;
  double Weight = 0;  // > 0 takes part, 0 ignored, < 0 marked for removal
};

struct FitModelType {
  Array1<TFitData, MaxFitData> FitData;
  int32_t FitDataCount = 0;
  int32_t FitVarCount = 0;
  int32_t WeightedDataCount = 0;
  double MarquardtLambda = 10;
  bool MarquardtOn = true;
  int32_t IterationTotal = 0;
  double RFactor = 0, RPrevious = 0;
  int32_t NotConverged = 0;
  bool ShiftAccepted = false;
  bool CancelRequest = false;
  bool RegularPolyhedraRequest = false;
  TAugMatrix Normal;       // columns 1..n, right-hand side in n+1; the inverse after a solution
  TAugMatrix HessianCopy;  // the undamped normal matrix of the last step
  TVector Solution;
  int32_t BackupSlot = 0;  // 0: no backup taken
  std::string Status;      // the last status text of the numerics
  void reset() { *this = FitModelType(); }
};
// About 650 kB: lives only here, never on the stack.
inline FitModelType FitModel;

// Cell values and coordinates of `v` from FitParams; linked sites follow
// their master.
void ApplyFitParams(tvzd& v);
// The value of item i at the current parameters (structure on screen
// regenerated); the program's distance and angle lists are left empty.
double CalcDataValue(int i);
// Codes made consecutive in their order (negative codes stay: fixed);
// FitVarCount the highest. False with "Too many variables: %d, maximum is %d"
// beyond 200.
bool RenumberCodes();
// Counts the items of positive weight into WeightedDataCount.
int CountWeightedData();
double Rfaktor();
int CheckParamRanges();
// All residuals and R; false (status "Out of range: %s") when a parameter
// lies outside its limits.
bool Reziduum();
double fder(int item, int param);
void NewtKoef();
// Told of each weighted item before its derivatives are taken (item number,
// item count), so the window can show the progress; empty without a window.
inline std::function<void(int item, int count)> FitProgressHook;
void ApplyShifts();
void RestoreParams();
// One damped step: false on a singular matrix. outOfRange receives the
// number of parameters that left their limits (the step then undone).
bool NRM(int& outOfRange);
// Up to n iterations with the damping rules; returns the iterations done.
// afterIteration (may be empty) runs after each one (grid refresh, events).
int Iterace(int n, const std::function<void()>& afterIteration = {});
void SetMarquardt(double x);
int MarquardtTrackPosition();
void SetMarquardtFromTrack(int position);
// The convergence mark of parameter j: "" or "X".
std::string ConvergenceMark(int j);
int CountNotConverged();

// Data building.
void AddBvsData();
// Appends the program's DistList/AngleList as targets; false with
// "Polyedra with n=2,3,4,6 and 8 are allowed" or when the table is full.
bool AddDistanceAngleData();
void ReduceData();

// The start state: backup slot with the structure on screen and its
// generated atoms, uncertainties zeroed, lambda 10, lists emptied.
void FitInic();
// Ends the fit: discard restores the backup; the backup slot is freed.
void FitFinish(bool discard);

}  // namespace morvelan::selvane

namespace morvelan::selvane {
// After parameter `row` was edited (the table as it was before the edit in
// `before`, entries 1..FitParamCount at index 1..): the other members of its
// tie group take its Code, their Mult scales with its Mult and their Value
// moves by its change times their Mult over its Mult. The rows changed.
std::vector<int> PropagateTieEdit(int row, const std::vector<TFitParam>& before);
}  // namespace morvelan::selvane
