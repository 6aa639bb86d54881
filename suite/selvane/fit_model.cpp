// The structure fit's model and numerics.
#include "suite/selvane/fit_model.h"

#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/structure/bond_valence.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan::selvane {

namespace {

// Refines cell values and atom coordinates by damped least squares against bond-valence sums,
// distances, angles and distance spreads. CalcDataValue writes the parameter table into slot 0 and
// measures one item there; Reziduum does this for the whole list and forms R, while fder repeats
// it at shifted values so that NewtKoef can build the normal matrix. NRM solves the matrix and
// shifts the parameters, and Iterace repeats NRM and Reziduum while tuning the damping. FitInic
// and FitFinish bracket the work with a backup slot. Reziduum must run before Iterace, whose first
// step reads the stored Diff values.
bool ValidAtom(const tvzd& v, int a) { return a >= 1 && a <= v.AtomCount; }
bool ValidOper(const tvzd& v, int o) { return o >= 1 && o <= v.SymOpCount; }

// The bond-valence sum of the central atom, shared sites summed by occupancy.
double BvsValue(tvzd& v, tvzdgen& g, int centre) {
  // A site without linked atoms returns its plain sum, with no occupancy factor. With linked atoms
  // the sums are weighted: 2.0 and 3.0 at occupancies 0.6 and 0.4 give 1.2 + 1.2 = 2.4. The sign
  // of SiteLink does not matter here.
  bool shared = false;
  for (int a = 1; a <= v.AtomCount; ++a)
    if (a != centre && std::abs(v.SiteLink[a]) == centre) shared = true;
  int valence = 0;
  if (!shared) return CalcBvs(v, g, centre, FitState.FitAnionKind, valence);
  double sum = 0;
  for (int a = 1; a <= v.AtomCount; ++a)
    if (a == centre || std::abs(v.SiteLink[a]) == centre) {
      valence = 0;
      sum += CalcBvs(v, g, a, FitState.FitAnionKind, valence) * v.Occupancy[a];
    }
  return sum;
}

void CopyGenerated(int dst, int src) { VzdGen(dst) = VzdGen(src); }

}  // namespace

// Fixed parameters are written as well, so slot 0 follows the whole table. A Kind of 0 or above
// AtomCount matches no branch and is passed over.
void ApplyFitParams(tvzd& v) {
  const FitStateType& f = FitState;
  for (int j = 1; j <= f.FitParamCount; ++j) {
    const TFitParam& p = f.FitParams[j];
    const int c = std::min<int>(p.Component, 2);
    if (p.Kind == -1) v.CellLen[c] = p.Value;
    else if (p.Kind == -2) v.CellAng[c] = p.Value;
    else if (ValidAtom(v, p.Kind)) v.Xyz[p.Kind][c] = p.Value;
  }
  // This pass must follow the parameter loop, because it copies the master's new coordinates. A
  // value set directly on a linked atom is overwritten here.
  for (int a = 1; a <= v.AtomCount; ++a) {
    const int m = std::abs(v.SiteLink[a]);
    if (m != 0 && ValidAtom(v, m)) v.Xyz[a] = v.Xyz[m];
  }
}

// The table goes into slot 0 before the item is looked at, even when i is out of range. An item
// with an invalid atom or operator, or a failed neighbour generation, yields 0 instead of an
// error.
double CalcDataValue(int i) {
  FitModelType& m = FitModel;
  tvzd& v = vzdp[0];
  tvzdgen& g = vzdgen();
  ApplyFitParams(v);
  double value = 0;
  if (GenerateNeighbours(v, g) && i >= 1 && i <= m.FitDataCount) {
    TFitData& d = m.FitData[i];
    const int centre = static_cast<int>(std::lround(d.Central));
    // The signs of Atom1 and Atom2 choose the quantity: 0,0 is a bond-valence sum, 5,0 a distance
    // to atom 5, 5,7 an angle at the central atom, and -3,-8 the spread of items 3 to 8.
    if (d.Atom1 == 0 && d.Atom2 == 0) {
      if (ValidAtom(v, centre)) value = BvsValue(v, g, centre);
    } else if (d.Atom1 > 0 && d.Atom2 == 0) {
      if (ValidAtom(v, centre) && ValidAtom(v, d.Atom1) && ValidOper(v, d.Oper1))
        value = AtomPairDistance(v, g, centre, 1, d.Atom1, d.Oper1, {d.Cell1[0], d.Cell1[1], d.Cell1[2]});
    } else if (d.Atom1 > 0 && d.Atom2 > 0) {
      if (ValidAtom(v, centre) && ValidAtom(v, d.Atom1) && ValidAtom(v, d.Atom2) && ValidOper(v, d.Oper1) &&
          ValidOper(v, d.Oper2))
        value = AtomTripleAngle(v, g, centre, 1, d.Atom1, d.Oper1, d.Atom2, d.Oper2,
                                {d.Cell1[0], d.Cell1[1], d.Cell1[2]}, {d.Cell2[0], d.Cell2[1], d.Cell2[2]});
    } else if (d.Atom1 < 0 && d.Atom2 < 0) {
      // The spread reads the stored Calc of its group and does not measure the distances again, so
      // the group must be evaluated first. Reziduum does so by going upwards, as the spread item
      // stands after its distances.
      const int first = std::max(1, -d.Atom1), last = std::min<int>(m.FitDataCount, -d.Atom2);
      if (last >= first) {
        double sum = 0, sum2 = 0;
        const int n = last - first + 1;
        for (int k = first; k <= last; ++k) {
          sum += m.FitData[k].Calc;
          sum2 += m.FitData[k].Calc * m.FitData[k].Calc;
        }
        // For distances 1.9 and 2.1 the mean is 2.0 and the variance 4.01 - 4.00 = 0.01, giving a
        // spread of 0.1. Rounding can push the variance of equal distances slightly below zero,
        // hence the test before the root.
        const double mean = sum / n, var = sum2 / n - mean * mean;
        value = var > 0 ? std::sqrt(var) : 0;
        // A weighted spread also resets the targets of its distances to their current mean, so the
        // group is drawn to a common length that may itself move during the fit.
        if (d.Weight > 0)
          for (int k = first; k <= last; ++k) m.FitData[k].Obs = mean;
      }
    }
  }
  // Both lists are emptied on every call, so entries meant for AddDistanceAngleData have to be
  // taken over before anything is evaluated.
  DistanceState.DistCount = 0;
  DistanceState.AngleCount = 0;
  return value;
}

// Each pass finds the smallest code not below i and closes the gap in front of it. Codes 1, 4, 4,
// 7 become 1, 2, 2, 5 and then 1, 2, 2, 3, so shared codes stay shared. Consecutive codes matter
// because they index the rows of the normal matrix.
bool RenumberCodes() {
  FitStateType& f = FitState;
  for (int i = 1;; ++i) {
    int b = 0;
    for (int j = 1; j <= f.FitParamCount; ++j)
      if (f.FitParams[j].Code >= i && (b == 0 || f.FitParams[j].Code < b)) b = f.FitParams[j].Code;
    if (b == 0) break;
    if (b > i)
      for (int j = 1; j <= f.FitParamCount; ++j)
        if (f.FitParams[j].Code > i) f.FitParams[j].Code -= b - i;
  }
  int n = 0;
  for (int j = 1; j <= f.FitParamCount; ++j) n = std::max<int>(n, f.FitParams[j].Code);
  // The count is stored before the limit is tested, so after a failure FitVarCount holds the
  // excessive number and no matrix may be built from it.
  FitModel.FitVarCount = n;
  if (n > MaxFitVars) {
    AddMessage(FormatText("Too many variables: %d, maximum is %d", n, MaxFitVars));
    return false;
  }
  return true;
}

int CountWeightedData() {
  FitModelType& m = FitModel;
  m.WeightedDataCount = 0;
  for (int i = 1; i <= m.FitDataCount; ++i)
    if (m.FitData[i].Weight > 0) ++m.WeightedDataCount;
  return m.WeightedDataCount;
}

// R is 100 times the weighted sum of Diff squared over that of Obs squared: one item with weight
// 1, Diff 0.1 and Obs 2 gives 100 * 0.01 / 4 = 0.25. Diff must be current, and WeightedDataCount
// must come from an earlier CountWeightedData.
double Rfaktor() {
  FitModelType& m = FitModel;
  double num = 0, den = 0;
  for (int i = 1; i <= m.FitDataCount; ++i) {
    const TFitData& d = m.FitData[i];
    if (d.Weight <= 0) continue;
    num += d.Weight * d.Diff * d.Diff;
    den += d.Weight * d.Obs * d.Obs;
  }
  const double r = den > 0 ? 100 * num / den : 0;
  // The uncertainties read the diagonal of Normal, which holds the inverse after a solved step.
  // Without an accepted step the old Esd values stay.
  if (m.ShiftAccepted) {
    const int N = m.WeightedDataCount, n = m.FitVarCount;
    // With no more weighted items than variables there is no surplus to estimate the variance
    // from, so the uncertainties become 0.
    const double s2 = N > n ? num / (N - n) : 0;
    for (int j = 1; j <= FitState.FitParamCount; ++j) {
      TFitParam& p = FitState.FitParams[j];
      const int k = std::abs(p.Code);
      if (k == 0 || k > n) continue;
      p.Esd = p.Mult * std::sqrt(std::abs(s2 * m.Normal(k, k)));
    }
  }
  return r;
}

// Values equal to a limit pass. Each offender leaves a message with its name and value, which the
// caller either shows or folds into a status text.
int CheckParamRanges() {
  int bad = 0;
  for (int j = 1; j <= FitState.FitParamCount; ++j) {
    const TFitParam& p = FitState.FitParams[j];
    if (p.Value < p.MinValue || p.Value > p.MaxValue) {
      AddMessage(FormatText("%s: %2.5g", p.Name.str(), p.Value));
      ++bad;
    }
  }
  return bad;
}

// When a parameter is out of range nothing is evaluated, so Calc, Diff and RFactor keep their
// previous values.
bool Reziduum() {
  FitModelType& m = FitModel;
  if (CheckParamRanges() > 0) {
    std::string text = MessageCollector.text;
    // The status is a single line, so each line break turns into two blanks. ClearMessages then
    // empties the collector, as the text has moved to Status.
    for (size_t at; (at = text.find(LineBreak)) != std::string::npos;) text.replace(at, LineBreak.size(), "  ");
    m.Status = FormatText("Out of range: %s", text);
    ClearMessages();
    return false;
  }
  for (int i = 1; i <= m.FitDataCount; ++i) {
    m.FitData[i].Calc = CalcDataValue(i);
    m.FitData[i].Diff = m.FitData[i].Calc - m.FitData[i].Obs;
  }
  m.RFactor = Rfaktor();
  // The first evaluation after FitInic has no predecessor; taking its own R as the previous one
  // makes the displayed change 0.
  if (m.RPrevious <= 0) m.RPrevious = m.RFactor;
  m.Status = FormatText("R: %8.6f, %8.6f", m.RFactor, m.RFactor - m.RPrevious);
  return true;
}

// Central difference over v - h and v + h. The parameter gets its value back, but slot 0 keeps the
// structure for v + h until the next evaluation writes the table again.
double fder(int item, int param) {
  TFitParam& p = FitState.FitParams[param];
  const double v = p.Value, h = p.Step;
  p.Value = v - h;
  const double f1 = CalcDataValue(item);
  p.Value = v + h;
  const double f2 = CalcDataValue(item);
  p.Value = v;
  // Dividing by the difference of the two rounded arguments, not by 2h, matches the points really
  // used.
  const double d = (f2 - f1) / ((v + h) - (v - h));
  // The comparison is false for NaN, so an undefined quotient becomes 1e100 too.
  return d <= 1e100 ? d : 1e100;
}

// Builds the upper triangle and the right-hand side, then mirrors the triangle. Every weighted
// item costs two evaluations per refined parameter, so 50 items and 20 parameters need 2000
// neighbour generations.
void NewtKoef() {
  FitModelType& m = FitModel;
  const int n = m.FitVarCount;
  for (int q = 1; q <= n; ++q)
    for (int s = q; s <= n + 1; ++s) m.Normal(q, s) = 0;
  TVector D;
  for (int i = 1; i <= m.FitDataCount; ++i) {
    const double w = m.FitData[i].Weight;
    if (w <= 0) continue;
    if (FitProgressHook) FitProgressHook(i, m.FitDataCount);
    for (int k = 1; k <= n; ++k) D(k) = 0;
    // A negative code typed into the grid counts as fixed here.
    for (int j = 1; j <= FitState.FitParamCount; ++j) {
      const int k = FitState.FitParams[j].Code;
      // Parameters with equal codes add their derivatives into one column, because they move with
      // one variable.
      if (k > 0 && k <= n) D(k) += fder(i, j);
    }
    for (int q = 1; q <= n; ++q) {
      for (int s = q; s <= n; ++s) m.Normal(q, s) += D(q) * D(s) * w;
      // The minus sign makes the solution a shift that reduces Diff, so ApplyShifts can add it
      // directly.
      m.Normal(q, n + 1) -= m.FitData[i].Diff * D(q) * w;
    }
    ProcessMessages();
  }
  for (int q = 1; q <= n; ++q)
    for (int s = 1; s < q; ++s) m.Normal(q, s) = m.Normal(s, q);
}

void ApplyShifts() {
  FitModelType& m = FitModel;
  for (int j = 1; j <= FitState.FitParamCount; ++j) {
    TFitParam& p = FitState.FitParams[j];
    // PrevValue is saved for fixed parameters too, since RestoreParams copies it back for the
    // whole table. One step can be undone, not several.
    p.PrevValue = p.Value;
    // With a solution of 0.05, a Mult of 0.2 moves the value by 0.01 and a Mult of -0.2 by -0.01.
    if (p.Code > 0 && p.Code <= m.FitVarCount) p.Value += p.Mult * m.Solution(p.Code);
  }
}

void RestoreParams() {
  for (int j = 1; j <= FitState.FitParamCount; ++j) FitState.FitParams[j].Value = FitState.FitParams[j].PrevValue;
}

bool NRM(int& outOfRange) {
  FitModelType& m = FitModel;
  const int n = m.FitVarCount;
  outOfRange = 0;
  NewtKoef();
  // The copy must be taken here, before the damping changes the diagonal and the solver overwrites
  // Normal.
  m.HessianCopy = m.Normal;
  if (m.MarquardtOn)
    for (int k = 1; k <= n; ++k) m.Normal(k, k) *= 1 + m.MarquardtLambda;
  uint8_t flag = 0;
  if (n >= 1) SolveInverse(m.Normal, m.Solution, n, flag);
  if (n < 1 || flag != 0) {
    AddMessage("Singular matrix");
    return false;
  }
  ApplyShifts();
  m.ShiftAccepted = true;
  // A step that leaves the limits is undone as a whole, yet NRM returns true; callers have to look
  // at outOfRange to tell it from an accepted step.
  outOfRange = CheckParamRanges();
  if (outOfRange > 0) {
    RestoreParams();
    AddMessage("Parameters out of range");
    m.ShiftAccepted = false;
  }
  return true;
}

// Returns 0 with a message when there are too many variables or no weighted data. A singular
// matrix ends the loop and returns the steps completed so far.
int Iterace(int n, const std::function<void()>& afterIteration) {
  FitModelType& m = FitModel;
  if (!RenumberCodes()) return 0;
  if (CountWeightedData() == 0) {
    AddMessage("No data with w>0");
    return 0;
  }
  int i = 0, bad = 0;
  while (NRM(bad)) {
    if (bad == 0) {
      ++m.IterationTotal;
      m.RPrevious = m.RFactor;
      Reziduum();
      ++i;
      if (m.MarquardtOn) {
        // A rise of R below 5 percent is tolerated: after 2.00, a value of 2.09 is accepted and
        // halves lambda, while 2.10 or more restores the parameters, multiplies lambda by 5 and
        // repeats the step. The repeated step is kept without another comparison.
        if (m.RPrevious * 1.05 > m.RFactor) {
          SetMarquardt(m.MarquardtLambda / 2);
        } else {
          SetMarquardt(m.MarquardtLambda * 5);
          RestoreParams();
          // The repeated step needs the residuals of the values it starts
          // from, not those of the rejected point.
          Reziduum();
          if (!NRM(bad)) return i;
          if (bad == 0) Reziduum();
        }
      }
    }
    m.Status = FormatText("%d - %d", i, m.IterationTotal);
    if (afterIteration) afterIteration();
    ProcessMessages();
    // The request is cleared here so that it does not stop the next run as well.
    if (bad > 0 || i >= n || m.CancelRequest) {
      m.CancelRequest = false;
      // The closing Reziduum puts slot 0 and the uncertainties in line with the final table;
      // CountNotConverged needs those uncertainties and so comes after it.
      Reziduum();
      m.NotConverged = CountNotConverged();
      return i;
    }
  }
  return i;
}

// The sign is dropped and the value capped at 50. At 0.000001 or below damping is switched off:
// from 10 this takes 24 halvings in a row, and Iterace does not switch it on again.
void SetMarquardt(double x) {
  FitModelType& m = FitModel;
  double lambda = std::min(std::abs(x), 50.0);
  m.MarquardtOn = lambda > 0.000001;
  if (!m.MarquardtOn) lambda = 0;
  m.MarquardtLambda = lambda;
  m.Status = FormatText("M: %7.6f", lambda);
}

// The slider is logarithmic, ten positions per decade: lambda 10 is position 10, the cap of 50
// rounds to 17, and damping switched off shows as -60.
int MarquardtTrackPosition() {
  const double lambda = std::max(FitModel.MarquardtLambda, 0.000001);
  return static_cast<int>(std::lround(10 * std::log10(lambda)));
}

void SetMarquardtFromTrack(int position) { SetMarquardt(std::pow(10.0, position / 10.0)); }

// Light damping is required because a strongly damped step is short even far from the minimum.
// With an Esd of 0.001 a last shift of 0.002 counts as converged and 0.004 does not. Until a step
// is accepted every parameter is marked.
std::string ConvergenceMark(int j) {
  const FitModelType& m = FitModel;
  const TFitParam& p = FitState.FitParams[j];
  const bool converged =
      m.ShiftAccepted && m.MarquardtLambda <= 0.01 && std::abs(p.Value - p.PrevValue) <= 3 * p.Esd;
  return converged ? "" : "X";
}

int CountNotConverged() {
  int n = 0;
  for (int j = 1; j <= FitState.FitParamCount; ++j)
    if (ConvergenceMark(j) == "X") ++n;
  return n;
}

// Starts the list afresh. Linked atoms get no item of their own; their charge and sum go to the
// master, so charges 3 and 4 at occupancy 0.5 each set a target of 3.5.
void AddBvsData() {
  FitModelType& m = FitModel;
  const tvzd& v = vzdp[0];
  const auto& w = DistanceState.GenWindow;
  m.FitDataCount = 0;
  for (int a = 1; a <= v.AtomCount && m.FitDataCount < MaxFitData; ++a) {
    if (v.SiteLink[a] != 0) continue;
    TFitData d;
    d.Central = a;
    d.Cell1 = d.Cell2 = {w[0], w[1], w[2]};
    for (int b = 1; b <= v.AtomCount; ++b)
      if (b == a || std::abs(v.SiteLink[b]) == a) {
        d.Calc += v.Bvs[b] * v.Occupancy[b];
        d.Obs += v.Charge[b] * v.Occupancy[b];
      }
    d.Weight = 1;
    m.FitData[++m.FitDataCount] = d;
  }
  AddDistanceAngleData();
}

// Empty lists are a success that adds nothing. Both lists and the polyhedra request are cleared on
// failure too, so a refused batch has to be collected again.
bool AddDistanceAngleData() {
  FitModelType& m = FitModel;
  DistanceStateType& s = DistanceState;
  const auto& w = DistanceState.GenWindow;
  const std::array<int32_t, 3> window{w[0], w[1], w[2]};
  bool ok = true;
  if (s.DistCount > 0 || s.AngleCount > 0) {
    const int dn = s.DistCount;
    std::vector<double> ideal;
    double mean = 0;
    if (m.RegularPolyhedraRequest && dn > 0) {
      switch (dn) {
        case 2: ideal = {180}; break;
        case 3: ideal = {120}; break;
        case 4: ideal = {90, 109.4712, 180}; break;
        case 6: ideal = {90, 180}; break;
        case 8: ideal = {70.5288, 109.4712, 180}; break;
        default: break;
      }
      if (ideal.empty()) {
        AddMessage("Polyedra with n=2,3,4,6 and 8 are allowed");
        ok = false;
      }
      for (int k = 1; k <= dn; ++k) mean += s.DistList[k].Dist / dn;
    }
    // The angles kept: one of two whose sum is 180 within 0.01 is dropped.
    std::vector<int> angles;
    // Each angle is compared with all earlier ones, dropped or not: after 70 an angle of 110 is
    // left out.
    for (int k = 1; ok && k <= s.AngleCount; ++k) {
      bool supplement = false;
      for (int e = 1; e < k && !supplement; ++e)
        supplement = std::abs(s.AngleList[k].Angle + s.AngleList[e].Angle - 180) <= 0.01;
      if (!supplement) angles.push_back(k);
    }
    const int spread = dn >= 2 ? 1 : 0;
    // The room is checked for the whole batch, so a group is never stored in part: 495 items plus
    // 6 distances and their spread would make 502 and are refused.
    if (ok && m.FitDataCount + dn + spread + static_cast<int>(angles.size()) > MaxFitData) {
      AddMessage(FormatText("Too many data, maximum is %d", MaxFitData));
      ok = false;
    }
    if (ok) {
      const bool regular = m.RegularPolyhedraRequest;
      const int first = m.FitDataCount + 1;
      for (int k = 1; k <= dn; ++k) {
        const TDistEntry& e = s.DistList[k];
        TFitData d;
        d.Central = e.Central;
        d.Atom1 = e.Neighbour;
        d.Oper1 = e.Oper;
        d.Cell1 = e.Cell;
        d.Cell2 = window;
        d.Calc = e.Dist;
        d.Obs = regular ? mean : e.Dist;
        d.Weight = 1;
        m.FitData[++m.FitDataCount] = d;
      }
      if (dn >= 2) {
        const int last = m.FitDataCount;
        TFitData d;
        d.Central = m.FitData[first].Central;
        d.Atom1 = -first;
        d.Atom2 = -last;
        d.Cell1 = d.Cell2 = window;
        // Six distances at items 11 to 16 give Atom1 = -11, Atom2 = -16 and weight 5. Obs stays 0,
        // so the target is no spread at all.
        d.Weight = last - first;
        m.FitData[++m.FitDataCount] = d;
      }
      for (int k : angles) {
        const TAngleEntry& a = s.AngleList[k];
        const TDistEntry& e1 = s.DistList[a.Dist1];
        const TDistEntry& e2 = s.DistList[a.Dist2];
        TFitData d;
        d.Central = e1.Central;
        d.Atom1 = e1.Neighbour;
        d.Oper1 = e1.Oper;
        d.Cell1 = e1.Cell;
        d.Atom2 = e2.Neighbour;
        d.Oper2 = e2.Oper;
        d.Cell2 = e2.Cell;
        d.Calc = a.Angle;
        d.Obs = a.Angle;
        if (regular) {
          double best = 1e300;
          // The nearest ideal angle becomes the target: with four neighbours 100.2 goes to
          // 109.4712, which is 9.3 away, and not to 90, which is 10.2 away.
          for (double t : ideal)
            if (std::abs(t - a.Angle) < best) {
              best = std::abs(t - a.Angle);
              d.Obs = t;
            }
        }
        d.Weight = 0.2;
        m.FitData[++m.FitDataCount] = d;
      }
    }
  }
  s.DistCount = 0;
  s.AngleCount = 0;
  m.RegularPolyhedraRequest = false;
  return ok;
}

// The index stays in place after a removal, because the next item has moved into position i.
void ReduceData() {
  FitModelType& m = FitModel;
  for (int i = 1; i <= m.FitDataCount;) {
    if (m.FitData[i].Weight >= 0) {
      ++i;
      continue;
    }
    for (int k = i; k < m.FitDataCount; ++k) m.FitData[k] = m.FitData[k + 1];
    --m.FitDataCount;
    for (int k = i; k <= m.FitDataCount; ++k) {
      TFitData& d = m.FitData[k];
      if (d.Atom1 >= 0 || d.Atom2 >= 0) continue;
      // Spread items refer to their group by item number, so the range must follow the removal:
      // 3..6 becomes 3..5 when item 4 goes and 2..5 when item 2 goes. When the first member goes,
      // its number stays, as its successor now holds it.
      if (-d.Atom1 > i) ++d.Atom1;
      if (-d.Atom2 >= i) ++d.Atom2;
      // A spread over fewer than two distances has no meaning; the negative weight lets the outer
      // loop remove it when it gets there.
      if (-d.Atom2 - -d.Atom1 + 1 < 2) d.Weight = -1;
    }
  }
}

void FitInic() {
  FitModelType& m = FitModel;
  // A backup left from an earlier fit is freed with the present structure kept, so its slot is not
  // lost.
  if (m.BackupSlot != 0) FitFinish(false);
  SetMarquardt(10);
  m.IterationTotal = 0;
  m.RFactor = m.RPrevious = 0;
  m.ShiftAccepted = false;
  DistanceState.DistCount = 0;
  DistanceState.AngleCount = 0;
  m.BackupSlot = AllocVzdp();
  // The copy precedes the zeroing of the uncertainties below, which therefore touches slot 0
  // alone.
  CopyVzd(vzdp[m.BackupSlot], vzdp[0]);
  CopyGenerated(m.BackupSlot, 0);
  tvzd& v = vzdp[0];
  v.CellLenEsd = {};
  v.CellAngEsd = {};
  for (int a = 1; a <= v.AtomCount; ++a) v.XyzEsd[a] = {};
}

void FitFinish(bool discard) {
  FitModelType& m = FitModel;
  // Without a backup there is nothing to restore or free, so a second call does nothing.
  if (m.BackupSlot == 0) return;
  if (discard) {
    CopyVzd(vzdp[0], vzdp[m.BackupSlot]);
    CopyGenerated(0, m.BackupSlot);
  }
  FreeVzdp(m.BackupSlot);
  m.BackupSlot = 0;
}

std::vector<int> PropagateTieEdit(int row, const std::vector<TFitParam>& before) {
  FitStateType& f = FitState;
  std::vector<int> changed;
  if (row < 1 || row > f.FitParamCount || row >= static_cast<int>(before.size())) return changed;
  const TFitParam& now = f.FitParams[row];
  const TFitParam& old = before[row];
  if (now.TieGroup == 0) return changed;
  for (int e = 1; e <= f.FitParamCount && e < static_cast<int>(before.size()); ++e) {
    TFitParam& m = f.FitParams[e];
    if (e == row || m.TieGroup != now.TieGroup) continue;
    m.Code = now.Code;
    // New values start from the table in before, so repeating the call does not add up. If the
    // edited Mult goes from 0.2 to 0.1 and its Value rises by 0.01, a member with Mult -0.2 gets
    // -0.1 and falls by 0.01. The tests for 0 keep both divisions defined.
    if (old.Mult != 0) m.Mult = before[e].Mult * now.Mult / old.Mult;
    if (now.Mult != 0) m.Value = (now.Value - old.Value) * (m.Mult / now.Mult) + before[e].Value;
    changed.push_back(e);
  }
  return changed;
}

}  // namespace morvelan::selvane
