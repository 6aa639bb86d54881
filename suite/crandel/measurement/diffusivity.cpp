/*
 * Turns a recorded temperature transient into a time constant and a diffusivity, and stores such
 * series in text files. DiffusEvaluate smooths the values, estimates tau from the 63 % crossing,
 * passes that estimate through PrepareDiffusFit to the least-squares fit and then decides whether
 * the result is acceptable. The fit picks its starting point from the slope array, which
 * DiffusEvaluate does not fill, so UpdateDiffusSlope must have run for the points beforehand.
 * FitStabilityHistory sends a channel's reading history down the same path, using the shared
 * DiffusSeries and FitData.
 */
#include "suite/crandel/measurement/diffusivity.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_view.h"

namespace crandel {

void ClearDiffusSeries(DiffusSeries_Type& s) {
  // These two are settings rather than data; reset would put them back to 40 and on.
  int minimum = s.MinimumPoints;
  const bool display = s.Display;
  s.reset();
  s.MinimumPoints = minimum;
  s.Display = display;
  View().DiffusChartTitle(1, 0, "Tup");
}

int ClampDiffusTrigger(int ntrig) { return morvelan::ClampIntBetween(50, 800, ntrig); }

double SmoothPoint(const DiffusSeries_Type& s, int k) {
  const int h = DiffusSmoothHalfWidth;
  // The lower bound wins when the two conflict, so the series needs at least nine points for the
  // window to stay within 1..N. The weights add up to 1 within rounding, which leaves a constant
  // signal unchanged.
  k = std::max(h + 1, std::min(k, s.N - h));
  double sum = 0;
  for (int i = -h; i <= h; ++i) sum += SavGolWeights9[static_cast<size_t>(i + h)] * s.value[static_cast<size_t>(k + i)];
  return sum;
}

namespace {
// Least-squares slope of y on x over from..to (0 with fewer than 2 points).
double slope_over(const std::array<double, MaxDiffusSeriesPoints + 1>& x,
                  const std::array<double, MaxDiffusSeriesPoints + 1>& y, int from, int to) {
  if (to - from + 1 < 2) return 0;
  double r = 0, m = 0, b = 0;
  LinearFit(x.data() + from, y.data() + from, to - from + 1, r, m, b);
  return m;
}
}  // namespace

// The window is cut at the current N: with N = 100, point 98 uses 91..100. A slope computed while
// points are still arriving therefore rests on fewer later points than one computed after the
// series is complete.
void UpdateDiffusSlope(DiffusSeries_Type& s, int k) {
  auto i = static_cast<size_t>(k);
  s.slope[i] = 0;
  if (k > DiffusSlopeHalfWidth)
    s.slope[i] = slope_over(s.time, s.value, std::max(1, k - DiffusSlopeHalfWidth), std::min(s.N, k + DiffusSlopeHalfWidth));
}

void UpdateDiffusPoint(DiffusSeries_Type& s, int series, int k) {
  auto i = static_cast<size_t>(k);
  // Done even with the display off, because PrepareDiffusFit needs the slopes.
  if (series == 1) UpdateDiffusSlope(s, k);
  else s.slope[i] = 0;
  if (!s.Display) return;
  if (series == 1) View().DiffusChartPoint(1, 1, s.time[i], s.slope[i]);
  View().DiffusChartPoint(1, series - 1, s.time[i], s.value[i]);
}

void RedrawDiffusSeries(DiffusSeries_Type& s) {
  if (s.Display)
    for (int series : {0, 1, 3}) View().DiffusChartClear(1, series);
  // Recomputing with the final N gives points near a former end their full window.
  for (int k = 1; k <= s.N; ++k) UpdateDiffusPoint(s, 1, k);
}

namespace {

// The 63 % construction of the smoothed series and that of the fit, the
// fitted tau and how far the series reaches in tau.
void draw_evaluation(const DiffusSeries_Type& s, double y0, double y63) {
  // Three points draw a vertical line at T63 from the start value to the 63 % level, then a
  // horizontal one back to the first time.
  if (s.T63 > 0) {
    View().DiffusChartClear(1, 3);
    View().DiffusChartPoint(1, 3, s.T63, y0);
    View().DiffusChartPoint(1, 3, s.T63, y63);
    View().DiffusChartPoint(1, 3, s.time[1], y63);
  }
  if (s.TauFit <= 0) return;
  const double tx = s.Fitted[2], time0 = s.Fitted[3], t0 = s.Fitted[4];
  View().Write("lbTau", morvelan::FormatText("Tau(s)=%4.2f", s.TauFit));
  View().DiffusChartClear(1, 4);
  // The model reaches 63 % of its rise at time0 + tau, not at tau itself.
  View().DiffusChartPoint(1, 4, s.TauFit + time0, t0);
  View().DiffusChartPoint(1, 4, s.TauFit + time0, Level63 * tx + t0);
  View().DiffusChartPoint(1, 4, s.time[1], Level63 * tx + t0);
  const double reach = (s.time[static_cast<size_t>(s.N)] - time0) / s.TauFit;
  View().Write("lbNTau", morvelan::FormatText("%s: t(%d)/tau=%3.2f", morvelan::DelBlanks(ChannelDefs[Ch_Tup].Name), s.N,
                                              reach));
}

}  // namespace

bool PrepareDiffusFit(DiffusSeries_Type& s, DiffusFit& fit, bool skip, double tauStart) {
  int n = std::min(s.N, DiffusFit::MaxPoints);
  if (n < s.MinimumPoints) return false;
  std::vector<double> x(s.time.begin() + 1, s.time.begin() + 1 + n), y(s.value.begin() + 1, s.value.begin() + 1 + n),
      sl(s.slope.begin() + 1, s.slope.begin() + 1 + n);
  // SetData sets every weight to 1, so it has to come before the weights are cleared below.
  fit.SetData(x, y, sl);
  double ystart = 0, yend = 0;
  int m = std::min(3, n);
  // Means of up to three points at each end dampen noise in the start values of T0 and Tx.
  for (int i = 0; i < m; ++i) ystart += y[static_cast<size_t>(i)] / m, yend += y[static_cast<size_t>(n - 1 - i)] / m;
  double sign = yend > ystart ? 1 : -1;
  // Start at the steepest point, keeping the slope window before it.
  int L = 1;
  double best = 0;
  for (int k = 1; k <= n; ++k)
    if (sign * fit.Slope[k] > best) best = sign * fit.Slope[k], L = k;
  // With the steepest slope at point 20 the fit starts at 13, and skip gives points 1..12 weight
  // 0.
  L = std::max(1, L - DiffusSlopeHalfWidth);
  if (skip) {
    for (int k = 1; k < L; ++k) fit.W[k] = 0;
    // Leaving here keeps the fit's earlier parameters beside the new data; DiffusEvaluate then
    // does not run the fit.
    if (n - L + 1 < s.MinimumPoints) return false;
  }
  fit.NulaApafit();
  fit.NPar = 4;
  // Code 0 holds time0 constant. A shift of time0 can be made up exactly by changes of Tx and T0,
  // so refining all four would make the normal equations singular.
  auto set = [&](int i, const char* name, const char* unit, int code, double value, double step, double lo, double hi) {
    FitParam& p = fit.P[i];
    p.Name = name, p.Unit = unit, p.Code = code, p.Value = value, p.OldValue = value, p.Decimals = 3, p.Step = step;
    p.Min = lo, p.Max = hi, p.Mult = 1;
  };
  set(1, "tau", "s", 1, tauStart, 0.01, 0.01, 10000.0);
  set(2, "Tx", "K", 2, yend - ystart, 0.001, -1000.0, 1000.0);
  set(3, "time0", "s", 0, 0, 0.001, -60.0, 60.0);
  set(4, "T0", "K", 3, ystart, 0.001, -1000.0, 1000.0);
  return true;
}

// A length of 2 mm and tau 20 s give 4 * 0.05 = 0.2 mm^2/s.
void DiffusivityFromTau(DiffusSeries_Type& s, double lengthMm) {
  // No tau, no diffusivity (never the value of an earlier series).
  s.InvTau = s.Tau > 0 ? 1 / s.Tau : 0;
  s.D = lengthMm > 0 ? lengthMm * lengthMm * s.InvTau : s.InvTau;
}

bool DiffusEvaluate(DiffusSeries_Type& s, DiffusFit& fit, bool strict, double lengthMm, double tauLimit) {
  const int N = s.N, h = DiffusSmoothHalfWidth;
  if (N < s.MinimumPoints) return false;
  auto at = [](int k) { return static_cast<size_t>(k); };
  // The raw copy covers the four points at each end that the nine-point window cannot be centred
  // on; for N > 15 the search below leaves them out.
  for (int k = 1; k <= N; ++k) s.smooth[at(k)] = s.value[at(k)];
  int first = 1, last = N;
  if (N > 15) {
    for (int k = h + 1; k <= N - h; ++k) s.smooth[at(k)] = SmoothPoint(s, k);
    first = h + 1, last = N - h;
  }
  double y0 = s.value[1], yend = s.smooth[at(last)];
  // In strict mode a nearly flat signal is refused before any result field is changed.
  if (std::fabs(yend - s.smooth[at(first)]) < 0.02 && strict) return false;
  if (std::fabs(yend - y0) < 0.001 && strict) return false;
  double span = std::fabs(yend - y0);
  double y63 = y0 + (yend - y0) * Level63;
  int L = first;
  double bestD = 0, best = INFINITY;
  for (int k = first; k <= last; ++k) {
    // The distance from the level is a signed fraction of the span, the same for rising and
    // falling signals. From 10 to 12, a smoothed 11.3 gives 0.65 - 0.632 = 0.018.
    double d = span > 0 ? std::fabs(s.smooth[at(k)] - y0) / span - Level63 : -Level63;
    if (std::fabs(d) < best) best = std::fabs(d), bestD = d, L = k;
  }
  s.T63 = 0;
  if (L > first) {
    s.T63 = s.time[at(L)];
    // The slope around the nearest point corrects its time linearly: span 2, distance 0.018 and
    // slope 0.1 per second move T63 back by 0.36 s.
    double m = slope_over(s.time, s.smooth, std::max(first, L - 1), std::min(last, L + 1));
    // Back in time when the point is past the level, forward before it,
    // whichever way the signal moves.
    if (m != 0) s.T63 -= span * bestD / std::fabs(m);
  }
  // Without a usable crossing a fifth of the evaluated time serves as the start value.
  double tauStart = s.T63 > 0 ? s.T63 : (s.time[at(last)] - s.time[at(first)]) / 5;
  // Stays -1 when no fit could be prepared, which the checks at the end tell apart from a fit that
  // did not settle.
  s.Unrefined = -1;
  if (PrepareDiffusFit(s, fit, true, tauStart)) {
    fit.ProvedFit(10, tauLimit);
    s.Unrefined = fit.Unrefined;
    for (int p = 1; p <= 4; ++p) {
      // One unsettled parameter voids all four, so TauFit becomes 0 and Tau below falls back to
      // T63.
      s.Fitted[at(p)] = s.Unrefined > 0 ? 0 : fit.P[p].Value;
      s.Deviation[at(p)] = s.Unrefined > 0 ? 0 : fit.P[p].Esd;
    }
    s.TauFit = s.Fitted[1];
    morvelan::ClearMessages();
  }
  if (s.Display) draw_evaluation(s, y0, y63);
  s.Tau = s.TauFit > 0 ? s.TauFit : s.T63;
  DiffusivityFromTau(s, lengthMm);
  // Without a fit the 63 % estimate is accepted; a fit that ran without settling gives false,
  // though Tau and D are still filled.
  if (s.Unrefined < 0) return true;
  if (s.Unrefined > 0) return false;
  if (s.TauFit < 1.0 || s.TauFit > 1000.0) return false;
  // At least five points must lie before time0 + tau. With tau 20 and time0 0, readings every 5 s
  // from 0 give only four (0, 5, 10, 15) and are refused; every 4 s gives five.
  int before = 0;
  for (int k = 1; k <= N; ++k) before += s.time[at(k)] - s.Fitted[3] < s.TauFit;
  return before >= 5;
}

double SimulatedRise(double t, double tau, int r, bool heaterFirst) {
  double ts = std::fabs(tau);
  double v = r / 100.0 + 10 * ts * (ts > 0 ? 1 - std::exp(-t / ts) : 1) + 1;
  // For tau 2 and r 0 the signal rises from 1 towards 21; the mirrored one falls from 21 towards
  // 1.
  return heaterFirst ? 10 * ts + 2 - v : v;
}

std::string DiffusFileName(const std::string& folder, const std::string& sampleId, int point, double temperature,
                           const std::string& channelName) {
  if (sampleId.empty() || point < 0 || !(temperature > 0)) return "";
  std::string dir = morvelan::JoinPath(folder, "Diffusivity_Data");
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The result of creating the folder is judged here, so a folder that already exists is fine.
  if (!std::filesystem::is_directory(dir, ec)) return "";
  std::string pt = std::to_string(point), tt = morvelan::FormatText("%1.0f", temperature);
  morvelan::PadZeros(pt, 3);
  morvelan::PadZeros(tt, 3);
  std::string ch = morvelan::DelBlanks(channelName);
  if (size_t b = ch.find('['); b != std::string::npos) ch.resize(b);
  // Sample A1, point 3 at 295.4 and channel Tup give A1_003_295.diffus_Tup.
  std::string name = morvelan::FormatText("%s_%s_%s.diffus_%s", morvelan::JoinPath(dir, sampleId), pt, tt, ch);
  std::string free = name;
  // The number is appended to the base name each time, so the endings run 1, 2, 3 and do not pile
  // up.
  for (int i = 1; std::filesystem::exists(free, ec); ++i) free = morvelan::FormatText("%s%d", name, i);
  return free;
}

bool WriteDiffusFile(const std::string& path, const DiffusSeries_Type& s, int point, double temperature,
                     const std::string& dateText) {
  if (s.N <= 0) return true;
  // Written under a temporary name and renamed over the path when whole: a
  // write cut off (a full disk) leaves the file that was there.
  morvelan::OutFile out;
  if (out.Open(path) != 0) {
    morvelan::AddMessage(morvelan::FormatText("%s: File access error", path));
    return false;
  }
  out.Write(morvelan::FormatText("%d %6.2f; Date: %s; []", point, temperature, dateText) + "\r\n");
  for (int k = 1; k <= s.N; ++k) {
    auto i = static_cast<size_t>(k);
    // The explicit blanks keep the numbers apart even when one outgrows its eight places;
    // ReadDiffusFile splits at them.
    out.Write(morvelan::FormatText("%8.3f %8.3f %8.3f ", s.time[i], s.value[i], s.value2[i]) + "\r\n");
  }
  if (!out.Commit()) {
    morvelan::AddMessage(morvelan::FormatText("%s: File write error", path));
    return false;
  }
  return true;
}

bool ReadDiffusFile(const std::string& path, DiffusSeries_Type& s) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    morvelan::AddMessage(morvelan::FormatText("%s: File not found or not readable", path));
    return false;
  }
  std::string line;
  std::getline(in, line);  // the header
  int n = 0;
  bool dropped = false;
  while (std::getline(in, line)) {
    // The stream is binary, so the CR of each line end is still there and has to go before the
    // numbers are parsed.
    std::string c = morvelan::CompactSpaces(morvelan::StripControlChars(line));
    if (!c.empty() && c[0] == ' ') c.erase(0, 1);
    size_t b1 = c.find(' ');
    if (b1 == std::string::npos) continue;
    // The third column is optional and ignored: "12.500 295.125 0.000" gives t = 12.5 and v =
    // 295.125, and value2 is set to 0.
    size_t b2 = c.find(' ', b1 + 1);
    double t = 0, v = 0;
    if (!morvelan::StrToRealOk(c.substr(0, b1), t) ||
        !morvelan::StrToRealOk(c.substr(b1 + 1, b2 == std::string::npos ? std::string::npos : b2 - b1 - 1), v))
      continue;
    if (n >= MaxDiffusSeriesPoints) {
      dropped = true;
      break;
    }
    ++n;
    s.time[static_cast<size_t>(n)] = t, s.value[static_cast<size_t>(n)] = v, s.value2[static_cast<size_t>(n)] = 0;
    s.count[static_cast<size_t>(n)] = 1;
  }
  s.N = n;
  // Slopes wait until N is set, because their windows are cut at s.N.
  for (int k = 1; k <= n; ++k) UpdateDiffusSlope(s, k);
  if (dropped)
    morvelan::AddMessage(morvelan::FormatText("%s: more than %d points, only the first %d were read", path,
                                              MaxDiffusSeriesPoints, MaxDiffusSeriesPoints));
  return true;
}

}  // namespace crandel

#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/measurement/seebeck.h"

namespace crandel {

bool FitStabilityHistory(int channel, bool clear) {
  if (channel < 0 || channel >= Reading_Channels) return false;
  DiffusSeries_Type& s = DiffusSeries;
  ClearDiffusSeries(s);
  // Has to follow the clearing, which carries the previous minimum over.
  s.MinimumPoints = 20;
  const ChannelReading& a = Readings[static_cast<size_t>(channel)];
  int n = std::min(a.N, Reading_History);
  for (int i = 1; i <= n; ++i) {
    // The history is stored newest first and is turned round here: with n = 3, point 1 takes entry
    // 3 at time 0 and point 3 takes entry 1. Starting at 0 suits the fit, which holds time0 at 0.
    auto src = static_cast<size_t>(n + 1 - i);
    s.time[static_cast<size_t>(i)] = a.Times[src] - a.Times[static_cast<size_t>(n)];
    s.value[static_cast<size_t>(i)] = a.Values[src];
    s.count[static_cast<size_t>(i)] = 1;
  }
  s.N = n;
  s.channel = channel;
  View().DiffusChartTitle(1, 0, ChannelDefs[static_cast<size_t>(channel)].Name);
  View().DiffusChartClear(1, -1);
  View().DiffusChartClear(2, -1);
  for (int k = 1; k <= n; ++k) UpdateDiffusPoint(s, 1, k);
  // The points are already drawn; switching off keeps the evaluation's own lines and texts out of
  // the dialog.
  s.Display = false;
  bool ok = DiffusEvaluate(s, FitData, false, 0, Settings.Tau_Limit_to_calculate);
  s.Display = true;
  // The limit of the model for long times. It is 0 when no fit settled, since Fitted is then all
  // zero.
  Readings[static_cast<size_t>(channel)].TimeFit = s.Fitted[4] + s.Fitted[2];
  if (clear)
    for (std::string& f : Seebeck.Status) f.clear();
  Seebeck.Memo.push_back(morvelan::FormatText("%s: %8.3f %8.3f (%8.3f %8.3f %8.3f %8.3f)",
                                              ChannelDefs[static_cast<size_t>(channel)].Name, a.Average,
                                              s.Fitted[4] + s.Fitted[2], s.Tau, s.Fitted[2], s.Fitted[3], s.Fitted[4]));
  s.MinimumPoints = 40;
  return ok;
}

int DiffusChannelFromName(const std::string& path) {
  size_t at = path.rfind(".diffus_");
  if (at == std::string::npos) return 6;
  // The marker is eight characters long, so the tag starts right after its underscore.
  std::string tag = path.substr(at + 8);
  if (tag.empty()) return 6;
  int found = 6;
  for (int c = 0; c < Reading_Channels; ++c)
    if (ChannelDefs[static_cast<size_t>(c)].Name.find(tag) != std::string::npos) found = c;
  return found;
}

}  // namespace crandel
