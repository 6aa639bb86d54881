// K-line removal (removek.h).
#include "suite/tarvello/removek.h"

#include <cmath>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/interp.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// Subtracts the share of an unwanted tube line from a diffractogram, in the slot itself. For a
// point at angle x, the d-value that the line would have there is turned into the angle x1 where
// K-alpha-1 shows the same d-value. The intensity at x1 divided by R is then taken off, but not
// below zero: with 1000 at x1 and R = 5 the point loses 200. RemoveKApply calls this for the
// checked lines, K-alpha-2 first, because the later calls depend on its flag.
int RemoveKLine(int slot, const std::string& name, bool alpha2Correction, double R, double lambdaL) {
  if (!IsXrdIndex(slot) || !XrdSlotUsed(slot)) return -1;
  if (!(R > 0)) {
    AddMessage(FormatText("Error for %s: intensity ratio must be > 0", name));
    return -1;
  }
  txdat& h = Tarvello.Slots.XrdSlots[slot];
  TSeries& t = Tarvello.Slots.Series[slot];
  const double l1 = h.Alpha1, l2 = h.Alpha2, ratio = h.Ratio;
  const bool correct = alpha2Correction && h.Ka2Removed == 0 && ratio > 0.1;
  const int n = t.Count();
  int corrected = 0;
  // Walking away from the K-alpha-1 positions: the intensity read there is
  // already corrected.
  const bool upward = lambdaL > l1;
  for (int s = 0; s < n; ++s) {
    const int k = upward ? s : n - 1 - s;
    const double x = t.X(k);
    const double x1 = DToTwoTheta(l1, TwoThetaToD(lambdaL, x));
    if (x1 < h.First2Theta || x1 > h.Last2Theta) continue;
    double i1 = XrdIntensityAt(slot, x1);
    // Below R the amount to subtract would be less than one unit, so the point stays as it is.
    if (i1 < R) continue;
    if (correct) {
      // x2 is where K-alpha-1 shows the d-value whose K-alpha-2 falls on x1. With a ratio of 0.5,
      // a third of the intensity at x2 comes off.
      const double x2 = DToTwoTheta(l1, TwoThetaToD(l2, x1));
      i1 -= XrdIntensityAt(slot, x2) * ratio / (1 + ratio);
      if (i1 < R) continue;
    }
    t.SetY(k, std::max(0.0, t.Y(k) - i1 / R));
    ++corrected;
  }
  h.Title = FormatText("%s Removed %s=%6.5fR%3.2f", h.Title, name, lambdaL, R);
  Call(Tarvello.Ops.PomZpravaM, FormatText("Removed %s=%6.5f, %d data", name, lambdaL, corrected));
  return corrected;
}

double FocusAnodeLambda() {
  const TSlotModel& m = Tarvello.Slots;
  if (!XrdSlotUsed(m.FocusXrd)) return 0;
  double a1 = 0, a2 = 0, beta = 0, ratio = 0;
  return AnodeWaves(m.XrdSlots[m.FocusXrd].Anode, a1, a2, beta, ratio) ? beta : 0;
}

void RemoveKApply(int slot, const RemoveKChoice& c) {
  if (!XrdSlotUsed(slot)) return;
  txdat& h = Tarvello.Slots.XrdSlots[slot];
  TarvelloSettings& st = Tarvello.Settings;
  double v = 0;
  if (c.Alpha2) {
    if (h.Ka2Removed != 0) {
      Call(Tarvello.Ops.PomZpravaM, FormatText("%s already removed", "Kalpha2"));
    } else {
      // Ratio is K-alpha-2 over K-alpha-1 and R is the reverse, so 0.5 is passed as 2.
      RemoveKLine(slot, "Kalpha2", false, h.Ratio > 0 ? 1 / h.Ratio : 0, h.Alpha2);
      // RemoveKLine reads this flag, so the lines removed below skip their own K-alpha-2
      // correction.
      h.Ka2Removed = 1;
    }
  }
  if (c.WLalpha) {
    if (StrToRealOk(c.WLalphaRatio, v)) st.WLalphaReciprocalRatio = v;
    RemoveKLine(slot, "W_Lalpha", true, st.WLalphaReciprocalRatio, AnodeWavelengths.WLalpha);
  }
  const double beta = FocusAnodeLambda();
  if (c.Kbeta && beta > 0) {
    if (StrToRealOk(c.KbetaRatio, v)) st.KbetaReciprocalRatio = v;
    RemoveKLine(slot, "K_beta", true, st.KbetaReciprocalRatio, beta);
  }
  if (c.Lambda) {
    if (StrToRealOk(c.LambdaRatio, v)) st.ImpurityRatio = v;
    double wave = 0;
    if (StrToRealOk(c.LambdaWave, wave) && wave >= 0.01 && wave <= 10) {
      st.LambdaImpurity = wave;
      RemoveKLine(slot, "Lambda", true, st.ImpurityRatio, wave);
    }
  }
}

}  // namespace morvelan::tarvello
