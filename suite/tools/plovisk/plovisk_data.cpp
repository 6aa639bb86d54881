// Plovisk's data operations on the curves: resampling by linear
// interpolation or a piecewise cubic, the numerical derivative, normalising
// X or Y ranges onto series 0 and undoing it, multiplying or shifting
// series 0 and joining curves of one colour. Results are new series.
#include <algorithm>
#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tools/plovisk/plovisk.h"

namespace plovisk {

using namespace morvelan;

// Resamples one curve onto an even grid in a new series. A scratch series kept sorted by x
// supplies the points, so the source may be stored in any order, and it is removed once the result
// is filled. Note the argument order: step, then end, then start.
void Plovisk::InterpolateSeries(int source, InterpolationMode mode, double step, double end, double start) {
  if (source < 0 || source >= static_cast<int>(series.size())) return;
  const int m = mode == Cubic ? 1 : 0;
  const int n = static_cast<int>(series[source].points.size());
  // Linear needs 2 points. The cubic also reads one neighbour on each side of its interval, so it
  // needs 4.
  if (n < 2 * m + 2) return;
  int result = NewSeries();
  series[result].title = mode == Cubic ? "Cubic spline" : "Interpolation";
  int work = NewSeries(true);
  for (const PlotPoint& p : series[source].points) series[work].AddXY(p.x, p.y, p.null);
  std::vector<double> X(n), Y(n);
  for (int i = 0; i < n; ++i) {
    X[i] = series[work].points[i].x;
    Y[i] = series[work].points[i].y;
  }
  // The reference is taken only after both NewSeries calls, because a growing vector would leave
  // an earlier one dangling.
  PlotSeries& out = series[result];
  double x = start;
  int made = 0;
  // The point count ends the loop when the step is zero or negative, as x then never passes end.
  // Start 0, end 1 and step 0.25 give five points, both ends included.
  while (x <= end && made < MaxInterpolatedPoints) {
    int k = m + 1;
    bool edge = false;
    // Outside the usable intervals the nearest one is extended. For the cubic, with m = 1, that
    // already happens before the second point and after the last but one, since k - 2 and k + 1
    // must stay inside the arrays.
    if (x < X[m]) {
      k = m + 1;
      edge = true;
    } else if (x > X[n - 1 - m]) {
      k = n - 1 - m;
      edge = true;
    } else {
      // The last interval needs no test, because the loop runs out with k on it. A position equal
      // to a shared point takes the interval on its left.
      for (k = m + 1; k < n - 1 - m; ++k)
        if (X[k - 1] <= x && x <= X[k]) break;
    }
    double y = 0;
    if (mode == Linear) {
      // Two points at one x have no slope between them, so their mean is used.
      if (X[k - 1] == X[k])
        y = (Y[k - 1] + Y[k]) / 2;
      else
        y = Y[k] + (x - X[k]) * (Y[k - 1] - Y[k]) / (X[k - 1] - X[k]);
    } else if (X[k - 2] == X[k - 1] || X[k - 1] == X[k] || X[k] == X[k + 1] || X[k - 2] == X[k]) {
      // Repeated x values among the four points would make one of the divisions below a division
      // by zero.
      y = 0;
    } else {
      // The cubic through (m, Y[k-1]) and (o, Y[k]) with slopes s1 and s2.
      const double mm = X[k - 1], o = X[k];
      // Within the curve the slope at the left point spans both of its neighbours; in an extended
      // interval it is that of the interval before.
      const double s1 = edge ? (Y[k - 1] - Y[k - 2]) / (X[k - 1] - X[k - 2])
                                         : (Y[k] - Y[k - 2]) / (X[k] - X[k - 2]);
      const double s2 = (Y[k + 1] - Y[k]) / (X[k + 1] - X[k]);
      const double d = mm - o;
      const double a3 = (2 * (Y[k] - Y[k - 1]) + (s1 + s2) * d) / (d * d * d);
      const double a2 = (s1 - s2 - 3 * a3 * (mm * mm - o * o)) / (2 * d);
      const double a1 = s2 - 2 * a2 * o - 3 * a3 * o * o;
      const double a0 = 2 * a3 * mm * mm * mm + a2 * mm * mm + Y[k - 1] - mm * s1;
      y = a0 + a1 * x + a2 * x * x + a3 * x * x * x;
    }
    out.AddXY(x, y);
    ++made;
    x += step;
  }
  RemoveSeries(work);
  Changed();
}

// Central differences over the sorted points: each inner point gives the slope between its two
// neighbours, placed midway between them. Neighbours (0, 0) and (3, 9) give the point (1.5, 3).
// The result is two points shorter than the source, and curves of 5 points or fewer are left
// alone.
void Plovisk::DeriveSeries(int index) {
  if (index < 0 || index >= static_cast<int>(series.size())) return;
  const int n = static_cast<int>(series[index].points.size());
  if (n <= 5) return;
  int result = NewSeries();
  series[result].title = FormatText("Derivation of %s", series[index].title);
  int work = NewSeries(true);
  for (const PlotPoint& p : series[index].points) series[work].AddXY(p.x, p.y, p.null);
  const auto& w = series[work].points;
  PlotSeries& out = series[result];
  for (int p = 1; p <= n - 2; ++p) {
    double x = (w[p + 1].x + w[p - 1].x) / 2;
    double dx = w[p + 1].x - w[p - 1].x;
    double y = dx == 0 ? 0 : (w[p + 1].y - w[p - 1].y) / dx;
    out.AddXY(x, y);
  }
  RemoveSeries(work);
  Changed();
}

// Returns indexes into the points, not values, and counts only points inside the ranges of the
// axis the curve is drawn against. The four indexes are set together, so testing minX < 0 is
// enough to know that nothing was in view. Among equal values the first one stays.
SeriesExtremesResult Plovisk::SeriesExtremes(int index) const {
  SeriesExtremesResult r;
  if (index < 0 || index >= static_cast<int>(series.size())) return r;
  const PlotSeries& s = series[index];
  const AxisRanges a = CurrentAxisRanges();
  const double lo = s.axis == RightAxis ? a.rightMin : a.leftMin;
  const double hi = s.axis == RightAxis ? a.rightMax : a.leftMax;
  for (int i = 0; i < static_cast<int>(s.points.size()); ++i) {
    const PlotPoint& p = s.points[i];
    if (p.null || p.x < a.xMin || p.x > a.xMax || p.y < lo || p.y > hi) continue;
    if (r.minX < 0 || p.x < s.points[r.minX].x) r.minX = i;
    if (r.maxX < 0 || p.x > s.points[r.maxX].x) r.maxX = i;
    if (r.maxY < 0 || p.y > s.points[r.maxY].y) r.maxY = i;
    if (r.minY < 0 || p.y < s.points[r.minY].y) r.minY = i;
  }
  return r;
}

// Inverts value x scale + offset for the visible curves: with scale 2 and offset 3 a shown 13
// becomes 5 again. Hidden curves keep both their values and their scales, so the two still agree
// when they are shown later.
void Plovisk::ResetNormalization(bool x, bool y) {
  const int last = std::min(static_cast<int>(series.size()) - 1, MaxScaledSeries);
  for (int i = 0; i <= last; ++i) {
    if (!series[i].visible) continue;
    SeriesScale& sc = scales[i];
    if (x && sc.xScale != 0) {
      for (PlotPoint& p : series[i].points) p.x = (p.x - sc.xOffset) / sc.xScale;
      sc.xScale = 1;
      sc.xOffset = 0;
    }
    if (y && sc.yScale != 0) {
      for (PlotPoint& p : series[i].points) p.y = (p.y - sc.yOffset) / sc.yScale;
      sc.yScale = 1;
      sc.yOffset = 0;
    }
  }
  Changed();
}

// Only the axis to be normalised is reset first, the other keeps its scale. Series 0 is the
// reference and is not moved.
void Plovisk::NormalizeSeries(bool x) {
  ResetNormalization(x, !x);
  const SeriesExtremesResult e0 = SeriesExtremes(0);
  if (e0.minX < 0) return;
  const auto& p0 = series[0].points;
  const double lo0 = x ? p0[e0.minX].x : p0[e0.minY].y;
  const double hi0 = x ? p0[e0.maxX].x : p0[e0.maxY].y;
  // Extremes are taken before any series changes: the axis ranges follow
  // the data, and series 1 must not widen the view series 2 is measured in.
  std::vector<SeriesExtremesResult> ext(series.size());
  const int last = std::min(static_cast<int>(series.size()) - 1, MaxScaledSeries);
  for (int g = 1; g <= last; ++g) ext[g] = SeriesExtremes(g);
  for (int g = 1; g <= last; ++g) {
    if (!series[g].visible || ext[g].minX < 0) continue;
    auto& pts = series[g].points;
    const double lo = x ? pts[ext[g].minX].x : pts[ext[g].minY].y;
    const double hi = x ? pts[ext[g].maxX].x : pts[ext[g].maxY].y;
    double range = hi - lo;
    // A flat curve has no range to stretch; with 1 in its place all its points land on the low end
    // of series 0.
    if (range == 0) range = 1;
    SeriesScale& sc = scales[g];
    double& scale = x ? sc.xScale : sc.yScale;
    double& offset = x ? sc.xOffset : sc.yOffset;
    // With series 0 spanning 0 to 100 and this curve 2 to 7, k is 20 and the offset -40, so 2 goes
    // to 0 and 7 to 100.
    const double k = (hi0 - lo0) * scale / range;
    offset = offset * k + (lo0 - lo * k);
    scale = k;
    // The values were reset to the file's before, so one step suffices.
    for (PlotPoint& p : pts) (x ? p.x : p.y) = (x ? p.x : p.y) * k + offset;
  }
  Changed();
}

void Plovisk::MultiplyData(double value) {
  for (PlotPoint& p : series[0].points) p.y *= value;
  Changed();
}

void Plovisk::AddToData(double value) {
  for (PlotPoint& p : series[0].points) p.y += value;
  Changed();
}

// Each visible curve takes in the later visible ones of its colour. Those are hidden rather than
// removed, so series indexes and their scales stay put, and the outer loop passes over them.
void Plovisk::JoinColors() {
  for (size_t i = 0; i < series.size(); ++i) {
    if (!series[i].visible) continue;
    for (size_t j = i + 1; j < series.size(); ++j) {
      if (!series[j].visible || series[j].color != series[i].color) continue;
      PlotSeries& a = series[i];
      const PlotSeries& b = series[j];
      // The first point is added once as a gap and then again as a point, so no line is drawn from
      // one curve to the next.
      if (!b.points.empty()) a.AddXY(b.points[0].x, b.points[0].y, true);
      for (const PlotPoint& p : b.points) a.AddXY(p.x, p.y, p.null);
      a.title = FormatText("%s %d", a.title, static_cast<int>(a.points.size()));
      series[j].visible = false;
    }
  }
  Changed();
}

bool Plovisk::AskInterpolation(InterpolationMode mode) {
  // The box proposes series 0's range at its mean point spacing.
  std::string answer;
  if (!series.empty() && series[0].points.size() >= 2) {
    double low = series[0].points.front().x, high = low;
    for (const PlotPoint& q : series[0].points) {
      low = std::min(low, q.x);
      high = std::max(high, q.x);
    }
    if (high > low)
      answer = FormatText("%g %g %g", low, high, (high - low) / static_cast<double>(series[0].points.size() - 1));
  }
  if (!GetPrompter().InputQuery(mode == Cubic ? "Data cubic spline" : "Data interpolation", "Start End Step", answer))
    return false;
  std::string rest = CompactSpaces(answer), a, b, c;
  CutHead(rest, a, ' ');
  CutHead(rest, b, ' ');
  CutHead(rest, c, ' ');
  double start = 0, end = 0, step = 0;
  // The negated comparison also refuses values that are not numbers. The step is not compared
  // here; InterpolateSeries bounds the number of points.
  if (!StrToRealOk(a, start) || !StrToRealOk(b, end) || !StrToRealOk(c, step) || !(start < end)) return false;
  InterpolateSeries(0, mode, step, end, start);
  return true;
}

bool Plovisk::AskMultiply(bool add) {
  const std::string title = series[0].title;
  std::string answer = "1";
  bool ok = add ? GetPrompter().InputQuery(FormatText("Add to data %s", title), "a number", answer)
                : GetPrompter().InputQuery(FormatText("Multiply data %s", title), "by a number", answer);
  double v = 0;
  if (!ok || !StrToRealOk(answer, v)) return false;
  if (add)
    AddToData(v);
  else
    MultiplyData(v);
  return true;
}

}  // namespace plovisk
