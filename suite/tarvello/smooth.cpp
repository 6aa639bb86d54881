// Smoothing and derivative (smooth.h).
#include "suite/tarvello/smooth.h"

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/tarvello/qsavgol.h"
#include "suite/tarvello/slotstore.h"

namespace morvelan::tarvello {

namespace {
const TSeries& S(int s) { return Tarvello.Slots.Series[s]; }
}  // namespace

int SmoothHalfWidth(int p, int s) { return s + p / 2; }

// Needs n >= 2m + 1 and a table already computed for (p, m, m). Near an end the window keeps its
// 2m + 1 points but slides inwards: with m = 3 and n = 20, point 2 gets left 1, right 5 and uses
// points 1 to 7.
double SmoothPoint(int slot, int i, int p, int m) {
  const TSeries& t = S(slot);
  const int n = t.Count();
  int left = m, right = m;
  bool shifted = false;
  if (i - m < 1) {
    left = i - 1;
    right = 2 * m - left;
    shifted = true;
  } else if (i + m > n) {
    right = n - i;
    left = 2 * m - right;
    shifted = true;
  }
  if (shifted) SavGolCoefficients(p, left, right);
  double v = 0;
  for (int k = -left; k <= right; ++k) v += Tarvello.SavGol.At(k) * t.Y(i - 1 + k);
  // The next inner point uses the table without computing it, so the symmetric window has to be
  // put back here.
  if (shifted) SavGolCoefficients(p, m, m);
  return v;
}

int SmoothXrd(int slot, int p, int m) {
  if (!XrdSlotUsed(slot)) return -1;
  const int n = S(slot).Count();
  if (n < 2 * m + 1) {
    AddMessage("Too little data for smoothing");
    return -1;
  }
  if (!SavGolCoefficients(p, m, m)) return -1;
  CopyXrdToWork(slot);
  // Reading from the slot and not from WorkXrd keeps already smoothed values out of later windows.
  // The work arrays count from 1.
  for (int i = 1; i <= n; ++i) WorkXrd.Y[static_cast<size_t>(i)] = SmoothPoint(slot, i, p, m);
  // Undoes SmoothHalfWidth: p = 3 and m = 3 give back s = 2.
  const int s = m - p / 2;
  WorkXrd.H.Title = FormatText("%s Smooth:%d/%d", WorkXrd.H.Title, p, s);
  WorkXrd.H.Name = FormatText("%s_sm%d%2.2d", WorkXrd.H.Name, p, s);
  WorkXrd.H.Group = 0;
  return TTarvelloForm::NovaData("");
}

int DerivateXrd(int slot) {
  if (!XrdSlotUsed(slot)) return -1;
  const TSeries& t = S(slot);
  const int n = t.Count();
  if (n < 2) return -1;
  CopyXrdToWork(slot);
  int k = 0;
  // The first and last points have a neighbour on one side only and are left out.
  for (int j = 1; j + 1 < n; ++j) {
    const double dx = t.X(j + 1) - t.X(j - 1);
    ++k;
    WorkXrd.X[static_cast<size_t>(k)] = t.X(j);
    WorkXrd.Y[static_cast<size_t>(k)] = dx > 0 ? (t.Y(j + 1) - t.Y(j - 1)) / dx : t.Y(j);
  }
  WorkXrd.H.N = k;
  WorkXrd.H.Title = FormatText("%s Derivation", WorkXrd.H.Title);
  WorkXrd.H.Name = FormatText("%s_der", WorkXrd.H.Name);
  WorkXrd.H.Group = 0;
  return TTarvelloForm::NovaData("");
}

std::vector<std::string> SavGolMemoLines(int p, int s) {
  const int m = SmoothHalfWidth(p, s);
  SavGolCoefficients(p, m, m);
  const TSavGolTable& t = Tarvello.SavGol;
  std::vector<std::string> lines = {"SAVITZKY - GOLAY COEFFICIENTS:", FormatText("Polynom=%d Smooth=%d Data=%d", p, s, m),
                                    FormatText("%4d  %8.5f", 0, t.At(0))};
  for (int k = 1; k <= m && k <= SavGolMaxHalf; ++k) lines.push_back(FormatText("%4d  %8.5f  %8.5f", k, t.At(-k), t.At(k)));
  return lines;
}

bool SmoothAllowed(int slot) {
  if (Tarvello.Slots.XrdCount >= MaxXrdSlots || !XrdSlotUsed(slot)) return false;
  if (Tarvello.Slots.XrdSlots[slot].Step == 0) {
    AddMessage("Smooth is only possible for constant 2theta step (Ts>0)");
    return false;
  }
  if (S(slot).Count() <= 4) {
    AddMessage("Too little data for smoothing");
    return false;
  }
  return true;
}

}  // namespace morvelan::tarvello
