// Intensity arithmetic and normalisation (intensity.h).
#include "suite/tarvello/intensity.h"

#include <cmath>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {

TSeries& S(int s) { return Tarvello.Slots.Series[s]; }

// An index that is neither a diffractogram nor a reference gives 0, the value BasicMathGroup takes
// as "in no group".
int GroupOf(int slot) {
  const TSlotModel& m = Tarvello.Slots;
  if (IsXrdIndex(slot)) return m.XrdSlots[slot].Group;
  if (IsPntIndex(slot)) return m.PntSlots[slot].Group;
  return 0;
}

// A change of intensities is worked out whole before it is kept: one that
// would carry an intensity beyond the range of a double (a factor typed or
// read from a macro one power too large, a product repeated, the power of
// counts above 308,000) leaves the series as it was and says so, where
// infinities would spoil the chart and the saved file.
bool KeepNewIntensities(int slot, const std::vector<double>& y) {
  // The new values must come one per point, in point order. The whole vector is scanned before the
  // first SetY, so a single infinity or NaN at the last point still leaves every point as it was.
  TSeries& t = S(slot);
  for (double v : y)
    if (!std::isfinite(v)) {
      const TSlotModel& sm = Tarvello.Slots;
      const std::string& name = IsXrdIndex(slot) ? sm.XrdSlots[slot].Name : sm.PntSlots[slot].Name;
      AddMessage(FormatText("%s: intensities out of range, left unchanged", name));
      return false;
    }
  for (int k = 0; k < t.Count(); ++k) t.SetY(k, y[static_cast<size_t>(k)]);
  return true;
}

// Works out the new intensities in a separate vector and hands them to KeepNewIntensities, which
// decides for the series as a whole. The slot must already be known to be valid. With y = 10, m =
// 2, c = 3, order 0 gives 23 and any other order gives 26.
bool ApplyToSeries(int slot, double m, double c, int order) {
  const TSeries& t = S(slot);
  // A neutral step counts as success, so callers go on with their follow-up work.
  if (m == 1 && c == 0) return true;
  std::vector<double> y(static_cast<size_t>(t.Count()));
  for (int k = 0; k < t.Count(); ++k) {
    double v = t.Y(k);
    if (order == 0) {
      if (m != 1) v *= m;
      if (c != 0) v += c;
    } else {
      if (c != 0) v += c;
      if (m != 1) v *= m;
    }
    y[static_cast<size_t>(k)] = v;
  }
  return KeepNewIntensities(slot, y);
}

}  // namespace

void BasicMathFactors(double divisor, double multiplier, double subtrahend, double addend, double& m, double& c) {
  if (divisor == 0) divisor = 1;
  if (multiplier == 0) multiplier = 1;
  // Divisor 4, multiplier 2, subtrahend 10 and addend 3 give m = 0.5 and c = -7.
  m = multiplier / divisor;
  c = addend - subtrahend;
}

bool BasicMath(int slot, int order, double divisor, double multiplier, double subtrahend, double addend) {
  if (order != 0 && order != 1) return false;
  if (!IsXrdIndex(slot) && !IsPntIndex(slot)) return false;
  double m = 1, c = 0;
  BasicMathFactors(divisor, multiplier, subtrahend, addend, m, c);
  // A refused step must end here: the stack offset below may be scaled only together with the
  // intensities it belongs to.
  if (!ApplyToSeries(slot, m, c, order)) return false;
  S(slot).StackOffset *= m;  // the counts' own part takes the addend
  if (IsPntIndex(slot) && Tarvello.Slots.PntSlots[slot].LabelMode == 7) Call(Tarvello.Ops.LabelPnt, slot, 7);
  return true;
}

// The sign of a group number is ignored, so slots with groups 3 and -3 take the step together,
// while group 0 means the slot stands alone. The slot itself goes first and is then left out of
// both loops, or it would take the step twice. Each member is accepted or refused on its own.
void BasicMathGroup(int slot, int order, double divisor, double multiplier, double subtrahend, double addend) {
  BasicMath(slot, order, divisor, multiplier, subtrahend, addend);
  const int g = std::abs(GroupOf(slot));
  if (g != 0) {
    for (int a : ListUsedXrd())
      if (a != slot && std::abs(Tarvello.Slots.XrdSlots[a].Group) == g)
        BasicMath(a, order, divisor, multiplier, subtrahend, addend);
    for (int r : ListUsedPnt())
      if (r != slot && std::abs(Tarvello.Slots.PntSlots[r].Group) == g)
        BasicMathPntGroup(r, order, divisor, multiplier, subtrahend, addend);
  }
  if (slot == Tarvello.Slots.FocusXrd) UpdatePercentAxis();
}

// BarBase, where the bars start, and IntShift, which the labels and BasicMathPnt subtract, are set
// to one value here so that the drawing and the arithmetic agree.
void SetPntOrigin(int r, double value) {
  if (!IsPntIndex(r)) return;
  S(r).BarBase = value;
  Tarvello.Slots.PntSlots[r].IntShift = value;
}

// Takes the base value off the intensities, does the step, and puts the base back. With base 100 a
// line at 150 and multiplier 2 goes 150, 50, 100, 200: its height above the base doubles and the
// base stays at 100.
void BasicMathPnt(int r, int order, double divisor, double multiplier, double subtrahend, double addend) {
  if (!IsPntIndex(r)) return;
  const double b = Tarvello.Slots.PntSlots[r].IntShift;
  if (b != 0) {
    S(r).BarBase = 0;
    ApplyToSeries(r, 1, -b, 0);
  }
  BasicMath(r, order, divisor, multiplier, subtrahend, addend);
  // Runs whether or not BasicMath accepted the step, because the base was already taken off above.
  if (b != 0) {
    ApplyToSeries(r, 1, b, 0);
    S(r).BarBase = b;
  }
}

void BasicMathPntGroup(int r, int order, double divisor, double multiplier, double subtrahend, double addend) {
  if (!IsPntIndex(r) || (order != 0 && order != 1)) return;
  // Kept so that a refused step can give the bars their old origin back.
  const double origin = S(r).BarBase;
  S(r).BarBase = 0;
  if (!BasicMath(r, order, divisor, multiplier, subtrahend, addend)) {
    S(r).BarBase = origin;
    return;
  }
  double m = 1, c = 0;
  BasicMathFactors(divisor, multiplier, subtrahend, addend, m, c);
  const double b = Tarvello.Slots.PntSlots[r].IntShift;
  // The base takes the same step as the intensities, so a line lying on the base stays on it. Base
  // 100 with m = 2 and c = 10 becomes 210 in order 0 and 220 in order 1.
  SetPntOrigin(r, order == 0 ? b * m + c : m * (b + c));
}

void LogPowerIntensity(int slot, int direction) {
  if (!IsXrdIndex(slot) && !IsPntIndex(slot)) return;
  const TSeries& t = S(slot);
  std::vector<double> y(static_cast<size_t>(t.Count()));
  for (int k = 0; k < t.Count(); ++k) {
    const double v = t.Y(k);
    const double a = std::fabs(v), sign = v < 0 ? -1 : 1;
    // Zero is passed through because its logarithm is minus infinity, and one such value would
    // make KeepNewIntensities refuse the whole series. An intensity of 1000 becomes 3000 and -100
    // becomes -2000.
    y[static_cast<size_t>(k)] = v == 0 ? v : sign * (direction == 0 ? 1000 * std::log10(a) : std::pow(10.0, a / 1000));
  }
  KeepNewIntensities(slot, y);
}

void LogPowerAll(int direction) {
  for (int a : ListUsedXrd()) LogPowerIntensity(a, direction);
  for (int r : ListUsedPnt()) LogPowerIntensity(r, direction);
}

const char* IntensityScaleTitle(int kind) {
  switch (kind) {
    case 1: return "Counts / sec";
    case 2: return "Counts / sec,kW";
    default: return "Intensity";
  }
}

// Sets only the unit and the axis title. The intensities themselves are converted by
// IntensityPerSecond and IntensityPerSecondPower.
void SetIntensityScale(int kind) {
  Tarvello.Values.IntensityUnit = kind;
  Tarvello.LeftAxisTitle = IntensityScaleTitle(kind);
  Call(Tarvello.Ops.ApplyChartSettings);
}

// Maps the present minimum and maximum linearly back onto the stored IntMin and IntMax, and the
// slot's group takes the same steps. A logarithmic transform is therefore not undone: only the two
// ends return. A flat or empty span gives no scale and is left alone.
void ResetAbsoluteIntensity(int slot) {
  if (!IsXrdIndex(slot)) return;
  const TSeries& t = S(slot);
  const double mn = t.MinY(), mx = t.MaxY();
  if (mn == mx) return;
  const txdat& h = Tarvello.Slots.XrdSlots[slot];
  MapIntensityRange(slot, h.IntMax, h.IntMin, mx, mn);
}

void IntensityPerSecond(int slot) {
  if (!IsXrdIndex(slot)) return;
  // Starting from absolute intensities keeps a second call from dividing by the step time again.
  // Without a positive step time the slot stays absolute.
  ResetAbsoluteIntensity(slot);
  const double t = Tarvello.Slots.XrdSlots[slot].StepTime;
  if (t > 0) BasicMathGroup(slot, 0, t, 1, 0, 0);
}

void IntensityPerSecondPower(int slot) {
  if (!IsXrdIndex(slot)) return;
  ResetAbsoluteIntensity(slot);
  const txdat& h = Tarvello.Slots.XrdSlots[slot];
  // kV times mA is watts, hence the multiplier of 1000 below. With 40 kV, 30 mA and 2 s, p is
  // 2400, and 1200 counts become 500.
  const double p = static_cast<double>(h.KV) * h.MA * h.StepTime;
  if (p > 0) BasicMathGroup(slot, 0, p, 1000, 0, 0);
}

// Both results are 0 when the slot is invalid or no point is found. For a flat series they hold
// its value although the result is false.
bool IntensityRange(int slot, int mode, double& minimum, double& maximum) {
  minimum = maximum = 0;
  if (!IsXrdIndex(slot) && !IsPntIndex(slot)) return false;
  const TSeries& t = S(slot);
  if (t.Count() == 0) return false;
  if (mode == 1) {
    int first = 0, last = 0;
    if (!SeriesZoomRange(slot, CurrentZoomRange(), first, last)) return false;
    minimum = maximum = t.Y(first);
    for (int k = first; k <= last; ++k) {
      minimum = std::min(minimum, t.Y(k));
      maximum = std::max(maximum, t.Y(k));
    }
  } else {
    minimum = t.MinY();
    maximum = t.MaxY();
  }
  return minimum != maximum;
}

// The minimum and maximum must be the slot's present ones. The first step brings the minimum to 0,
// the second scales the span and adds the target minimum. Mapping 20..120 onto 0..50 takes 70 to
// 50 and then to 25. Group members get the same shift and factor, not a range of their own.
void MapIntensityRange(int slot, double targetMax, double targetMin, double maximum, double minimum) {
  if (maximum - minimum == 0) return;
  if (minimum != 0) BasicMathGroup(slot, 0, 1, 1, minimum, 0);
  BasicMathGroup(slot, 0, maximum - minimum, targetMax - targetMin, 0, targetMin);
}

void NormXrd(int ref, int rangeMode, int kind) {
  if (!XrdSlotObserved(ref)) return;
  double refMin = 0, refMax = 0;
  IntensityRange(ref, rangeMode, refMin, refMax);
  for (int a : ListObsXrd()) {
    if (a == ref) continue;
    double mn = 0, mx = 0;
    IntensityRange(a, rangeMode, mn, mx);
    // Skips flat diffractograms and those with no point in the range, whose limits both come back
    // as 0.
    if (!(mx > mn)) continue;
    if (kind == 0) MapIntensityRange(a, refMax, refMin, mx, mn);
    else if (kind == 1 && mx != 0) BasicMathGroup(a, 0, 1, refMax / mx, 0, 0);
  }
  Call(Tarvello.Ops.HlavXrdLabel);
}

void SetMinimumOne(bool all) {
  std::vector<int> slots;
  if (all) slots = ListUsedXrd();
  else if (XrdSlotUsed(Tarvello.Slots.FocusXrd)) slots.push_back(Tarvello.Slots.FocusXrd);
  std::string text;
  for (int a : slots) {
    // Read before the shift, since both the addend and the status text need the old minimum. A
    // minimum of -4 gives the addend 5.
    const double mn = S(a).MinY();
    BasicMathGroup(a, 0, 1, 1, 0, 1 - mn);
    text = FormatText("%s%2.1f ", text, mn);
  }
  Call(Tarvello.Ops.PomZpravaM, text);
}

BasicMathValues PoctyVal(const std::string& plus, const std::string& minus, const std::string& times,
                         const std::string& divide, int order) {
  // An empty edit, and one that is no plain number, contributes nothing.
  auto read = [](const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    double v = 0;
    // A text of blanks only is caught before substr, which would throw for a start at npos.
    return a != std::string::npos && PlainTextToReal(s.substr(a, b - a + 1), v) ? v : 0.0;
  };
  BasicMathValues v;
  v.Addend = read(plus);
  v.Subtrahend = read(minus);
  v.Multiplier = read(times);
  v.Divisor = read(divide);
  if (v.Multiplier == 0) v.Multiplier = 1;
  if (v.Divisor == 0) v.Divisor = 1;
  v.Order = order;
  Tarvello.Settings.MathFirst = order;
  return v;
}

void BasicMathXrdApply(int slot, const BasicMathValues& v, bool all) {
  if (all) {
    for (int a : ListObsXrd()) BasicMathGroup(a, v.Order, v.Divisor, v.Multiplier, v.Subtrahend, v.Addend);
  } else {
    BasicMathGroup(slot, v.Order, v.Divisor, v.Multiplier, v.Subtrahend, v.Addend);
  }
  Call(Tarvello.Ops.HlavXrdLabel);
}

// Unlike the diffractogram version, this works relative to each reference's base value and does
// not spread over groups.
void BasicMathPntApply(int r, const BasicMathValues& v, bool all) {
  if (all) {
    for (int p : ListUsedPnt()) BasicMathPnt(p, v.Order, v.Divisor, v.Multiplier, v.Subtrahend, v.Addend);
  } else {
    BasicMathPnt(r, v.Order, v.Divisor, v.Multiplier, v.Subtrahend, v.Addend);
  }
  Call(Tarvello.Ops.HlavPntLabel);
}

void NormResetIntensity(int kind, bool all) {
  std::vector<int> slots;
  if (all) {
    // The axis title is shared by the whole chart, so it changes only when all diffractograms are
    // converted.
    SetIntensityScale(kind);
    slots = ListUsedXrd();
  } else if (XrdSlotUsed(Tarvello.Slots.FocusXrd)) {
    slots.push_back(Tarvello.Slots.FocusXrd);
  }
  std::string text;
  for (int a : slots) {
    const txdat& h = Tarvello.Slots.XrdSlots[a];
    if (kind == 0) {
      ResetAbsoluteIntensity(a);
      text = FormatText("%s%2.0f ", text, h.IntMax);
    } else if (kind == 1) {
      IntensityPerSecond(a);
      text = FormatText("%s%1.0f ", text, h.StepTime);
    } else if (kind == 2) {
      IntensityPerSecondPower(a);
      text = FormatText("%s%d ", text, h.MA);
    }
  }
  Call(Tarvello.Ops.PomZpravaM, text);
  Call(Tarvello.Ops.HlavXrdLabel);
}

void FillIntensityOps(TarvelloOps& ops) {
  ops.ConvertIntensityScale = [](int slot, int unit) {
    // Other units leave the slot's intensities as they are.
    if (unit == 1) IntensityPerSecond(slot);
    else if (unit == 2) IntensityPerSecondPower(slot);
  };
  ops.ApplyIntensityScale = [] { SetIntensityScale(Tarvello.Settings.CountsPerSec); };
}

}  // namespace morvelan::tarvello
