// Reference peak labels: what a label says in each of the nine label modes,
// which lines carry one (an intensity limit and a filter mask), rewriting
// labels when what they show changed, and the "Labels" dialog's effect.
#pragma once
#include <string>

namespace morvelan::tarvello {

// Label modes, the items of the dialog's " Peaks Label " group.
enum PntLabelMode : int {
  LabelNone = 0, LabelProper = 1, LabelRefName = 2, LabelRefNumber = 3, LabelPeakNumber = 4,
  LabelTwoTheta = 5, LabelD = 6, LabelIntensity = 7, LabelTwoThetaIntensity = 8
};
// Limit kinds (Label_Limit_Index).
enum PntLabelLimit : int { LimitNone = 0, LimitAbsolute = 1, LimitIndividual = 2, LimitMaximumOnly = 3 };

// The label text of line k (0-based) of reference slot `slot` in `mode`.
std::string PntLabelText(int slot, int mode, int k);
// Fixed-point text with `digits` decimals of a value rounded to `precision`
// significant digits; scientific form when the integer part needs more.
std::string FixedSignificantText(double x, int precision, int digits);
// Writes every label of the reference in the mode and stores the mode.
void LabelPnt(int slot, int mode);
// Rewrites the labels in the reference's own mode when it shows `item`
// (RelabelItem of tarvello_state.h).
void RelabelPnt(int slot, int item);
// The "Labels" dialog confirmed: limit and its kind stored, the mode given
// to every reference (applyToAll) or to the focused one, the list-of-files
// window refreshed and the one-run filter mask switched off.
void ApplyPntLabelChoice(int mode, int limit, int limitIndex, bool applyToAll);
// Case-insensitive file-mask matching: '*', '?' and [..] sets.
bool MatchesLabelMask(const std::string& text, const std::string& mask);

}  // namespace morvelan::tarvello
