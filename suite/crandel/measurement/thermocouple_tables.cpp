// Thermocouple and diode tables (thermocouple_tables.h). The standard diode
// curve's ranges and Chebyshev coefficients and the wire polynomials are the
// system's constants, transcribed below.
#include "suite/crandel/measurement/thermocouple_tables.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/q_numeri.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {

// Loads the thermocouple and diode tables into the shared Thermocouples record and converts
// between voltage and temperature by fitting a low polynomial to a few table points around the
// wanted value. A conversion checks the table's range, lets TcWindowStart choose the points and
// TcInterpolate fit them. Points are stored from index 1 to Count, slot 0 being unused. The tables
// have to be loaded first; with fewer than two points the table conversions return 0. The list and
// graph functions at the end run the same conversions over a range for display.
const std::array<std::string, 3> TcTypeTexts = {"TYPE S ", "TYPE K ", "TYPE E "};
const std::array<std::string, 3> TcTypeLetters = {"S", "K", "E"};
// The three arrays share one index, the thermocouple type: 0 is S, 1 is K, 2 is E. TcLoadTable
// picks the file by it, and the wire corrections compare against the same numbers.
const std::array<std::string, 3> TcFileNames = {"Stermajz.tcd", "Ktermajz.tcd", "Etermajz.tcd"};

namespace {

constexpr double Zero_Celsius = 273.15;

// One piece of the standard curve. zl and zu are the voltages mapped to -1 and +1, and a holds the
// Chebyshev coefficients from order 0 up. The span zl..zu reaches past the voltages the piece
// serves, so neighbouring pieces overlap.
struct ChebyshevRange {
  double upper_volts;  // the range serves voltages up to this
  double zl, zu;
  std::vector<double> a;
};
// Must stay sorted by upper_volts, since DiodeStandardCurve takes the first range that fits. The
// huge limit of the last one makes it catch the rest.
const ChebyshevRange Diode_Ranges[4] = {
    {0.9755, 0.079767, 0.999614,
     {287.756797, -194.144823, -3.837903, -1.318325, -0.10912, -0.393265, 0.146911, -0.111192, 0.028877, -0.029286,
      0.015619}},
    {1.13, 0.923174, 1.13935,
     {71.818025, -53.799888, 1.669931, 2.314228, 1.566635, 0.723026, -0.149503, 0.046876, -0.388555, 0.056889,
      -0.116823, 0.05858}},
    {1.36809, 1.11732, 1.42013,
     {17.304227, -7.894688, 0.453442, 0.002243, 0.158036, -0.193093, 0.155717, -0.085185, 0.07855, -0.018312,
      0.039255}},
    {1e9, 1.32412, 1.69812,
     {7.556358, -5.917261, 0.237238, -0.334636, -0.058642, -0.019929, -0.020715, -0.014814, -0.008789, -0.008554}},
};

// Wire correction polynomials, lowest order first, T in K.
const double Wire_S[2] = {5.0, -0.0125};
const double Wire_KE[4] = {0.07528538, 0.1836105, -0.0005846952, 7.116645e-07};

// Horner's scheme from the highest coefficient down. Wire_S at 300 K: -0.0125 * 300 + 5 = 1.25.
double poly(const double* c, int n, double x) {
  double v = 0;
  for (int k = n - 1; k >= 0; --k) v = v * x + c[k];
  return v;
}

// The fields of one table line: decimal commas and glued minus signs
// accepted; a missing field after the first `need` counts as 0. False when
// one of the first `need` is missing or any field is no number (a damaged
// line, which would otherwise enter the table as a point at 0).
bool cut_fields(const std::string& line, double* out, int n, int need) {
  std::string rest = morvelan::PrepareNumberList(line);
  for (int k = 0; k < n; ++k) {
    std::string item;
    morvelan::CutHead(rest, item, ' ');
    out[k] = 0;
    // An empty field fails only among the first `need`, while a field with text must parse
    // wherever it stands. With n = 3 and need = 2, "10 400" passes with out[2] = 0, and "10 400 x"
    // fails.
    if (item.empty() ? k < need : !morvelan::StrToRealOk(item, out[k])) return false;
  }
  return true;
}

// One warning for the damaged lines of a table: how many and the first.
void report_skipped(const std::string& path, int skipped, int firstLine) {
  if (skipped > 0)
    morvelan::AddMessage(morvelan::FormatText("%s: Warning: %d line(s) without a table point skipped, the first: line %d",
                                              path, skipped, firstLine));
}

// The data lines of a table file after its header, without trailing blank lines.
std::vector<std::string> data_lines(morvelan::TextFile& f) {
  // Blank lines at the end are dropped so that they are not reported as damaged. Blank lines
  // between data lines are kept, so the line numbers in the warning match the file.
  std::vector<std::string> lines;
  if (!f.Eof()) f.SkipLine();
  while (!f.Eof()) lines.push_back(f.ReadLine());
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos) lines.pop_back();
  return lines;
}

}  // namespace

void TcLoadTable() {
  TcTableType& t = Thermocouples.TcTable;
  // The old table goes first: if the file cannot be opened, Count is 0 and the conversions return
  // 0 instead of using points of another thermocouple type.
  t = TcTableType{};
  const int type = std::clamp(Program_State.ThermocoupleType, 0, 2);
  t.FileName = morvelan::JoinPath(Program_State.ParametersFolder, TcFileNames[static_cast<size_t>(type)]);
  morvelan::TextFile f;
  if (morvelan::OpenTextFile(f, t.FileName, 1) != 0) {
    morvelan::AddMessage(morvelan::FormatText("Thermocouple table %s not found", t.FileName));
    return;
  }
  int skipped = 0, firstSkipped = 0, lineNumber = 1;
  for (const std::string& line : data_lines(f)) {
    ++lineNumber;
    double v[3] = {0, 0, 0};
    // The file gives degrees Celsius, so a temperature below absolute zero marks a damaged line.
    if (!cut_fields(line, v, 3, 2) || v[0] < -Zero_Celsius) {
      if (skipped++ == 0) firstSkipped = lineNumber;
      continue;
    }
    if (t.Count < Tc_Max_Points) ++t.Count;  // later lines overwrite the last point
    const size_t i = static_cast<size_t>(t.Count);
    t.T[i] = v[0] + Zero_Celsius;
    t.U[i] = v[1];
    t.S[i] = v[2];
  }
  report_skipped(t.FileName, skipped, firstSkipped);
  // An empty sensitivity comes from the neighbours' slope.
  for (int i = 1; i <= t.Count && t.Count >= 2; ++i) {
    // Only a zero is filled in; a sensitivity given in the file is kept.
    if (t.S[static_cast<size_t>(i)] != 0) continue;
    // Inner points use the neighbours on both sides, the ends use their only neighbour. With 10
    // points, point 1 takes 1 and 2, point 5 takes 4 and 6, point 10 takes 9 and 10.
    const int lo = i == 1 ? 1 : i == t.Count ? t.Count - 1 : i - 1;
    const int hi = i == 1 ? 2 : i == t.Count ? t.Count : i + 1;
    const double dt = t.T[static_cast<size_t>(hi)] - t.T[static_cast<size_t>(lo)];
    // Two equal temperatures give no slope; the sensitivity then stays 0.
    if (dt != 0) t.S[static_cast<size_t>(i)] = (t.U[static_cast<size_t>(hi)] - t.U[static_cast<size_t>(lo)]) / dt;
  }
}

// Files that do not exist are passed over without leaving a gap. If only Dioda2 and Dioda5 are
// present, they become tables 1 and 2, so a table's number is its place in the list and not the
// digit in its name.
void DiodeLoadTables() {
  Thermocouples.DiodeTables.clear();
  for (int n = 0; n <= 9 && Thermocouples.DiodeTables.size() < Diode_Max_Tables; ++n) {
    const std::string name = "Dioda" + std::to_string(n);
    const std::string path = morvelan::JoinPath(Program_State.ParametersFolder, name + ".tkv");
    if (!morvelan::FileExists(path)) continue;
    morvelan::TextFile f;
    if (morvelan::OpenTextFile(f, path, 0) != 0) continue;
    DiodeTableType d;
    d.Name = name.substr(0, 32);
    int skipped = 0, firstSkipped = 0, lineNumber = 1;
    for (const std::string& line : data_lines(f)) {
      ++lineNumber;
      double v[2] = {0, 0};
      // Unlike the thermocouple files, these temperatures are stored without an offset, so below 0
      // is already invalid.
      if (!cut_fields(line, v, 2, 2) || v[0] < 0) {
        if (skipped++ == 0) firstSkipped = lineNumber;
        continue;
      }
      if (d.Count < Tc_Max_Points) ++d.Count;
      d.T[static_cast<size_t>(d.Count)] = v[0];
      d.V[static_cast<size_t>(d.Count)] = v[1];
    }
    report_skipped(path, skipped, firstSkipped);
    // A file without a usable point is still added and takes a number; DiodeTemperature returns 0
    // for it.
    Thermocouples.DiodeTables.push_back(std::move(d));
  }
}

void TepVoltLoadAll() {
  TcLoadTable();
  DiodeLoadTables();
}

// Returns the first index of the N neighbouring points that suit x best. It starts from the pair
// around x and adds one point per pass on the nearer side. With xs = 10, 20, 30, 40, 50, ys twice
// that, x = 28 and N = 3, the pair is 2 and 3; point 4 is nearer than point 1, so the window is
// 2..4 and the result 2.
int TcWindowStart(const double* xs, const double* ys, int count, int N, double x) {
  if (count < 2) return 1;
  N = std::min(std::min(N, 8), count);
  int lo = 1;
  // A plain scan works for rising and falling tables alike; on a tie the lower index stays.
  for (int i = 2; i <= count; ++i)
    if (std::fabs(x - xs[i]) < std::fabs(x - xs[lo])) lo = i;
  const double d = x - xs[lo];
  int hi = lo == 1 ? lo + 1 : lo;
  if (hi == count && lo > 1) lo = lo - 1;
  if (lo == hi) {
    // The nearest point is one side of the pair, and the sign of d tells which neighbour is the
    // other. The direction test is needed because diode voltages fall along the table while
    // thermocouple values rise.
    if (xs[lo + 1] > xs[lo]) {
      if (d < 0) --lo;
      else ++hi;
    }
    if (xs[lo + 1] < xs[lo]) {
      if (d > 0) --lo;
      else ++hi;
    }
  }
  if (N > 2) {
    // Estimates y at x from the pair, so that the distances below can be measured in both
    // coordinates.
    const double y0 = morvelan::LinInterp(xs[lo], ys[lo], xs[hi], ys[hi], x);
    for (int k = 0; k < N - 2; ++k) {
      // At an end of the table the window can only grow the other way. As N is at most count,
      // there is still a free point on that side in each pass.
      if (lo == 1) ++hi;
      if (hi == count && lo > 1) --lo;
      if (lo > 1 && hi < count) {
        const double below = (x - xs[lo - 1]) * (x - xs[lo - 1]) + (y0 - ys[lo - 1]) * (y0 - ys[lo - 1]);
        const double above = (x - xs[hi + 1]) * (x - xs[hi + 1]) + (y0 - ys[hi + 1]) * (y0 - ys[hi + 1]);
        if (below >= above) ++hi;
        else --lo;
      }
    }
  }
  // The window stays inside the table whatever its size.
  return std::clamp(lo, 1, count - N + 1);
}

// Least-squares fit of P coefficients to N points starting at lo, so P = 2 is a straight line and
// P = 3 a parabola. Two points with P = 2 need no fit and take the short way.
double TcInterpolate(const double* xs, const double* ys, int lo, int P, int N, double x) {
  if (N == 2 && P == 2) return morvelan::LinInterp(xs[lo], ys[lo], xs[lo + 1], ys[lo + 1], x);
  const int a = std::clamp(P, 1, 3);
  const int last = lo + std::min(N, 8) - 1;
  // The matrix is large (one fixed table of the suite's solver): keep one.
  static const std::unique_ptr<morvelan::TAugMatrix> m = std::make_unique<morvelan::TAugMatrix>();
  morvelan::TAugMatrix& aug = *m;
  // The matrix is kept between calls and still holds the last system, so the cells in use must be
  // cleared before the sums are added.
  for (int i = 1; i <= a; ++i)
    for (int j = 1; j <= a + 1; ++j) aug(i, j) = 0;
  for (int p = lo; p <= last; ++p) {
    for (int i = 0; i < a; ++i) {
      // Builds the normal equations. For two coefficients the rows are (N, sum x | sum y) and (sum
      // x, sum x^2 | sum x*y).
      for (int j = 0; j < a; ++j) aug(i + 1, j + 1) += std::pow(xs[p], i + j);
      aug(i + 1, a + 1) += ys[p] * std::pow(xs[p], i);
    }
  }
  morvelan::TVector c;
  long double det = 0;
  uint8_t flag = 0;
  morvelan::SolveGauss(aug, c, a, det, flag);
  return morvelan::PolyValue(&c.v[0], a, x);
}

namespace {

// The fit gets N limited to count, as TcWindowStart does for itself; otherwise it would read past
// the last point of a short table.
double table_value(const std::vector<double>& xs, const std::vector<double>& ys, int count, int N, int P, double x) {
  const int lo = TcWindowStart(xs.data(), ys.data(), count, N, x);
  return TcInterpolate(xs.data(), ys.data(), lo, P, std::min(N, count), x);
}

}  // namespace

// Up to 5 K below the first point the fit is extended beyond the table; further down, or above the
// last point, the result is 0, which a caller cannot tell from a real 0 uV.
double TcVoltage(double kelvin) {
  const TcTableType& t = Thermocouples.TcTable;
  if (t.Count < 2 || kelvin < t.T[1] - 5 || kelvin > t.T[static_cast<size_t>(t.Count)]) return 0;
  return table_value(t.T, t.U, t.Count, Thermocouples.TcPoints, Thermocouples.TcOrder, kelvin);
}

double TcVoltageAt(double kelvin) { return TcVoltage(kelvin); }

// The same table with the axes exchanged, so it relies on U rising with the index. The margin
// below the first point is 5 uV here.
double TcTemperature(double microvolts) {
  const TcTableType& t = Thermocouples.TcTable;
  if (t.Count < 2 || microvolts < t.U[1] - 5 || microvolts > t.U[static_cast<size_t>(t.Count)]) return 0;
  return table_value(t.U, t.T, t.Count, Thermocouples.TcPoints, Thermocouples.TcOrder, microvolts);
}

double TcSensitivity(double kelvin) {
  const TcTableType& t = Thermocouples.TcTable;
  if (t.Count < 2 || kelvin < t.T[1] || kelvin > t.T[static_cast<size_t>(t.Count)]) return 0;
  return table_value(t.T, t.S, t.Count, Thermocouples.TcPoints, Thermocouples.TcOrder, kelvin);
}

// A thermocouple measures only the difference to its reference end, so the reference's table
// voltage is added before the lookup. If the reference stands at 1000 uV in the table and 500 uV
// is measured, 1500 uV is looked up. A reference of 0 or less means the voltage is already on the
// table's scale.
double TcTemperatureFromVoltage(double referenceKelvin, double microvolts) {
  if (referenceKelvin > 0) microvolts += TcVoltage(referenceKelvin);
  return TcTemperature(microvolts);
}

double DiodeTemperature(int n, double volts) {
  if (n == 0) return DiodeStandardCurve(volts);
  if (n < 0 || n > static_cast<int>(Thermocouples.DiodeTables.size())) return 0;
  const DiodeTableType& d = Thermocouples.DiodeTables[static_cast<size_t>(n - 1)];
  // Diode voltage falls as temperature rises, so the first point holds the highest voltage and the
  // limits are reversed against the thermocouple checks.
  if (d.Count < 2 || volts > d.V[1] || volts < d.V[static_cast<size_t>(d.Count)]) return 0;
  return table_value(d.V, d.T, d.Count, Thermocouples.DiodePoints, Thermocouples.DiodeOrder, volts);
}

// Outside 0.4..1.69 V the result is -1, while the table conversions use 0; DiodeTemperature passes
// the -1 on for n = 0.
double DiodeStandardCurve(double volts) {
  if (volts < 0.4 || volts > 1.69) return -1;
  const ChebyshevRange* r = &Diode_Ranges[3];
  for (const ChebyshevRange& range : Diode_Ranges)
    if (volts <= range.upper_volts) {
      r = &range;
      break;
    }
  // Maps zl..zu onto -1..+1. For 1.0 V the second range applies: (0.076826 - 0.13935) / 0.216176
  // is about -0.289. The clamp keeps rounding from pushing x outside the domain of acos.
  const double x = std::clamp(((volts - r->zl) - (r->zu - volts)) / (r->zu - r->zl), -1.0, 1.0);
  const double angle = std::acos(x);
  double t = 0;
  // cos(j * acos(x)) is the Chebyshev polynomial of order j, so this sums the series directly.
  for (size_t j = 0; j < r->a.size(); ++j) t += r->a[j] * std::cos(static_cast<double>(j) * angle);
  return t;
}

// Takes degrees Celsius, while TcWireSeebeckE takes kelvin. For type S at 26.85 the polynomial is
// evaluated at 300 K and gives 1.25.
double TcWireSeebeck(double celsius) {
  const double k = celsius + Zero_Celsius;
  return Program_State.ThermocoupleType == 0 ? poly(Wire_S, 2, k) : poly(Wire_KE, 4, k);
}

double TcWireSeebeckE(double kelvin) { return Program_State.ThermocoupleType == 2 ? poly(Wire_KE, 4, kelvin) : 0; }

namespace {

bool parse_range(const std::string& from, const std::string& to, double& a, double& b) {
  return morvelan::StrToRealOk(from, a) && morvelan::StrToRealOk(to, b) && a < b;
}

// The x values of a graph range; none unless from < to and step > 0.
std::vector<double> graph_steps(const std::string& from, const std::string& to, const std::string& step) {
  double a = 0, b = 0, h = 0;
  std::vector<double> xs;
  if (!parse_range(from, to, a, b) || !morvelan::StrToRealOk(step, h) || h <= 0) return xs;
  // The small allowance keeps the end point when the division lands just under a whole number:
  // 1.125 to 1.135 in steps of 0.0001 should give 101 values, not 100.
  const double n = std::floor((b - a) / h + 1e-9);
  if (n > 1e6) return xs;  // a step too small for a chart
  // Each value is computed from the start, so rounding errors do not add up along the range.
  for (int k = 0; k <= static_cast<int>(n); ++k) xs.push_back(a + k * h);
  return xs;
}

// Repeats the window choice with the N of the conversion, so the marked point is the first one
// that conversion fits. It is also added where the conversion itself returned 0 for being out of
// range.
void add_window_point(TableGraph& g, const std::vector<double>& xs, const std::vector<double>& ys, int count, int N,
                      double x) {
  if (count < 2) return;
  const int lo = TcWindowStart(xs.data(), ys.data(), count, N, x);
  g.WindowX.push_back(xs[static_cast<size_t>(lo)]);
  g.WindowY.push_back(ys[static_cast<size_t>(lo)]);
}

}  // namespace

TableTestList TcTestVoltageToTemperature(const std::string& from, const std::string& to) {
  TableTestList list;
  list.Titles = morvelan::FormatText("%9s %8s %8s %8s %9s", "uV", "T,tab", "T,calc", "Tab-Calc", "Seb,corr");
  double a = 0, b = 0;
  // The titles are already set, so a bad range gives headings without rows and an empty Summary.
  if (!parse_range(from, to, a, b)) return list;
  const TcTableType& t = Thermocouples.TcTable;
  double squares = 0, largest = 0;
  for (int i = 1; i <= t.Count; ++i) {
    const size_t k = static_cast<size_t>(i);
    const double tc = TcTemperatureFromVoltage(0, t.U[k]);
    // The range is in kelvin and is compared with the calculated temperature, not with the table's
    // voltage.
    if (tc < a || tc > b) continue;
    const double diff = t.T[k] - tc;
    list.Rows.push_back(morvelan::FormatText("%9.2f %8.2f %8.2f %8.2f %9.2f", t.U[k], t.T[k], tc, diff, TcWireSeebeckE(tc)));
    squares += diff * diff;
    if (std::fabs(diff) > std::fabs(largest)) largest = diff;
  }
  // SQ is the root of the summed squares, not a mean, so it grows with the number of rows; MAX
  // keeps its sign. Differences of 0.3 and -0.4 give SQ 0.500 and MAX -0.400.
  list.Summary = morvelan::FormatText("SQ:%6.3f MAX:%6.3f", std::sqrt(squares), largest);
  return list;
}

TableTestList TcTestTemperatureToVoltage(const std::string& from, const std::string& to) {
  TableTestList list;
  list.Titles = morvelan::FormatText("%6s %9s %8s %9s %8s %8s", "T,tab", "Abs,uV", "Sens,uV", "uV,calc", "Sens,calc", "Tab-Calc");
  double a = 0, b = 0;
  if (!parse_range(from, to, a, b)) return list;
  const TcTableType& t = Thermocouples.TcTable;
  for (int i = 1; i <= t.Count; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (t.T[k] < a || t.T[k] > b) continue;
    const double u = TcVoltage(t.T[k]);
    list.Rows.push_back(morvelan::FormatText("%6.2f %9.2f %8.2f %9.2f %8.2f %8.2f", t.T[k], t.U[k], t.S[k], u,
                                             TcSensitivity(t.T[k]), t.U[k] - u));
  }
  return list;
}

TableTestList DiodeTestList(int n) {
  TableTestList list;
  list.Titles = morvelan::FormatText("%9s %9s %9s", "V", "T,standard", "T,calib");
  // Counting whole millivolts avoids drift, and the limits are those of DiodeStandardCurve, so its
  // column never shows -1.
  for (int mv = 400; mv <= 1690; ++mv) {
    const double v = mv / 1000.0;
    list.Rows.push_back(morvelan::FormatText("%9.4f %9.4f %9.4f", v, DiodeStandardCurve(v), DiodeTemperature(n, v)));
  }
  return list;
}

TableGraph TcGraphVoltageToTemperature(const std::string& from, const std::string& to, const std::string& step) {
  TableGraph g;
  const TcTableType& t = Thermocouples.TcTable;
  for (double u : graph_steps(from, to, step)) {
    g.X.push_back(u);
    g.Y.push_back(TcTemperatureFromVoltage(0, u));
    add_window_point(g, t.U, t.T, t.Count, Thermocouples.TcPoints, u);
  }
  return g;
}

TableGraph TcGraphTemperatureToVoltage(const std::string& from, const std::string& to, const std::string& step) {
  TableGraph g;
  const TcTableType& t = Thermocouples.TcTable;
  for (double k : graph_steps(from, to, step)) {
    g.X.push_back(k);
    g.Y.push_back(TcVoltage(k));
    add_window_point(g, t.T, t.U, t.Count, Thermocouples.TcPoints, k);
  }
  return g;
}

TableGraph DiodeGraph(int n, const std::string& from, const std::string& to, const std::string& step) {
  TableGraph g;
  // Only a loaded table has window points; for n = 0 the graph is the standard curve alone.
  const bool table = n >= 1 && n <= static_cast<int>(Thermocouples.DiodeTables.size());
  for (double v : graph_steps(from, to, step)) {
    g.X.push_back(v);
    g.Y.push_back(DiodeTemperature(n, v));
    if (table) {
      const DiodeTableType& d = Thermocouples.DiodeTables[static_cast<size_t>(n - 1)];
      add_window_point(g, d.V, d.T, d.Count, Thermocouples.DiodePoints, v);
    }
  }
  return g;
}

}  // namespace crandel
