// Intensity arithmetic of Tarvello: the one multiply-and-add step on a
// slot's intensities and its spreading over a group, reference base values,
// the logarithmic transform, the three intensity scales, the normalisation
// of diffractograms to one another, and the Basic Math and Norm dialogs'
// logic (the windows only collect the choices).
#pragma once
#include <string>

namespace morvelan::tarvello {

// m = multiplier / divisor (a divisor or multiplier of exactly 0 counts as
// 1), c = addend - subtrahend.
void BasicMathFactors(double divisor, double multiplier, double subtrahend, double addend, double& m, double& c);
// Order 0: y * m then + c; order 1: + c then * m; other orders change
// nothing. A reference with intensity labels (mode 7) is relabelled. A step
// that would take an intensity past the range of a double changes nothing
// and is named in a collected message. False when nothing was changed
// for one of these reasons.
bool BasicMath(int slot, int order, double divisor, double multiplier, double subtrahend, double addend);
// BasicMath on the slot, the other used diffractograms of its group and
// the group's references (BasicMathPntGroup); the percent axis follows the
// focused diffractogram.
void BasicMathGroup(int slot, int order, double divisor, double multiplier, double subtrahend, double addend);
// A reference's bar origin and base value.
void SetPntOrigin(int r, double value);
// Arithmetic relative to the base value, which stays.
void BasicMathPnt(int r, int order, double divisor, double multiplier, double subtrahend, double addend);
// Arithmetic on the intensities and on the base value alike.
void BasicMathPntGroup(int r, int order, double divisor, double multiplier, double subtrahend, double addend);

// Direction 0: y -> sign(y) 1000 log10|y|; 1: the inverse; 0 stays 0. A
// power beyond the range of a double (counts above 308,000) changes
// nothing and names the slot in a collected message.
void LogPowerIntensity(int slot, int direction);
void LogPowerAll(int direction);

// 0 absolute, 1 counts per second, 2 counts per second and kW; the left
// axis title follows ("Intensity", "Counts / sec", "Counts / sec,kW").
void SetIntensityScale(int kind);
const char* IntensityScaleTitle(int kind);
void ResetAbsoluteIntensity(int slot);
void IntensityPerSecond(int slot);
void IntensityPerSecondPower(int slot);
// Mode 0 the whole series, 1 the points inside the chart's x range; false
// when minimum and maximum are equal or the range holds no point.
bool IntensityRange(int slot, int mode, double& minimum, double& maximum);
void MapIntensityRange(int slot, double targetMax, double targetMin, double maximum, double minimum);
// Kind 0 maps every other observed diffractogram onto the reference's
// minimum..maximum, kind 1 scales its maximum to the reference's.
void NormXrd(int ref, int rangeMode, int kind);
// Raises the focused (or every) diffractogram so that its minimum is 1;
// the status text lists the old minima.
void SetMinimumOne(bool all);

// ---- the Basic Math dialog's values
struct BasicMathValues {
  double Divisor = 1, Multiplier = 1, Subtrahend = 0, Addend = 0;
  int Order = 0;
};
// The four edit texts as the dialog reads them: a plain decimal number, an
// empty or unreadable text 0; a multiplier or divisor of 0 becomes 1. The
// order is remembered (Math_First).
BasicMathValues PoctyVal(const std::string& plus, const std::string& minus, const std::string& times,
                         const std::string& divide, int order);
// Applies the values to a diffractogram (all: every used observed one) or
// a reference (all: every used reference).
void BasicMathXrdApply(int slot, const BasicMathValues& v, bool all);
void BasicMathPntApply(int r, const BasicMathValues& v, bool all);
// The Norm dialog's " Reset " group: the kind for the focused or (all)
// every diffractogram; the status text.
void NormResetIntensity(int kind, bool all);

struct TarvelloOps;
// The intensity-scale conversion of a stored file and the start-up's
// left-axis unit from "Counts_per_sec".
void FillIntensityOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
