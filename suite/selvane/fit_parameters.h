// The parameters of the structure fit: one entry per refinable cell constant
// or atom coordinate of the structure on screen, with its variable code, tie,
// limits, derivative step and decimals; filled from the refinable-parameter
// text before the fit dialog opens.
#pragma once
#include <cstdint>
#include <string>

#include "suite/selvane/selvane_view.h"
#include "suite/structure/structure_arrays.h"

namespace morvelan::selvane {

constexpr int MaxFitParams = 500;

struct TFitParam {
  int32_t Code = 0;  // 0 fixed; k > 0 moves with variable k (equal codes share it)
  double Value = 0, PrevValue = 0, InitValue = 0;
  double Esd = 0;
  double Mult = 0;  // factor applied to the variable's shift
  double Step = 0;  // half-width of the numerical derivative
  ShortText<10> Name;
  ShortText<10> Relation;
  int32_t Decimals = 0;
  double MinValue = 0, MaxValue = 0;
  int32_t Kind = 0;      // -1 cell length, -2 cell angle, n > 0 coordinate of atom n
  int32_t TieGroup = 0;  // 0 not tied, else the entry number of the group's master
  uint8_t Component = 0;  // 0..2: a, b, c / alpha, beta, gamma / x, y, z
};

struct FitStateType {
  Array1<TFitParam, MaxFitParams> FitParams;
  int32_t FitParamCount = 0;
  int32_t FitAnionKind = 1;  // the anion table of the bond-valence sums (oxide)
  void reset() { *this = FitStateType(); }
};
inline FitStateType FitState;

// Fills FitParams from ConstraintState.ConstraintText (items "kind,name=relation"
// separated by blanks); selection ' ' takes every item, a letter only the
// coordinates of that name (cell values are always taken). Past 500 items
// the last entry is overwritten.
void BuildFitParameters(char selection);
// "Refinable coord.": the refinable coordinates of slot 0 after the views
// are regenerated, written to the output pane; their number.
int ListRefinableCoords(TSelvaneView& view);
// The main window's part of "Fit structure": the bond-valence table of every
// atom, the refinable coordinates written to the output pane and shown in
// the status bar, then (when there are any) the parameter table. Returns the
// number of refinable parameters.
int PrepareStructureFit(TSelvaneView& view, char selection);

}  // namespace morvelan::selvane
