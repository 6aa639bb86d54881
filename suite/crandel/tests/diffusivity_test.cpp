// The diffusivity evaluation and its least-squares fit: a noisy simulated
// transient against scipy's curve_fit (scripts/references/make-crandel-
// diffusivity-reference), the 63.2 % estimate against the analytic crossing, the
// smoothing rule, the ".diffus" files, and the Marquardt fit's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/crandel/measurement/diffusivity.h"

namespace crandel {
namespace {

struct Reference {
  std::vector<double> weights, fitted, t, y;
};

Reference load_reference() {
  Reference r;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/diffusivity_fit.txt");
  std::string line;
  std::getline(in, line);
  std::istringstream w(line);
  for (double v; w >> v;) r.weights.push_back(v);
  std::getline(in, line);
  std::istringstream f(line);
  for (double v; f >> v;) r.fitted.push_back(v);
  for (double a, b; in >> a >> b;) r.t.push_back(a), r.y.push_back(b);
  return r;
}

void fill(DiffusSeries_Type& s, const std::vector<double>& t, const std::vector<double>& y) {
  ClearDiffusSeries(s);
  s.N = static_cast<int>(t.size());
  for (size_t k = 0; k < t.size(); ++k) s.time[k + 1] = t[k], s.value[k + 1] = y[k], s.count[k + 1] = 1;
  for (int k = 1; k <= s.N; ++k) UpdateDiffusSlope(s, k);
}

TEST(Diffusivity_Evaluation, NoisyTransientMatchesCurveFit) {
  morvelan::ClearMessages();
  Reference ref = load_reference();
  ASSERT_EQ(ref.weights.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(SavGolWeights9[i], ref.weights[i], 0.5e-5) << i;
  ASSERT_EQ(ref.fitted.size(), 3u);
  ASSERT_EQ(ref.t.size(), 200u);

  auto s = std::make_unique<DiffusSeries_Type>();
  DiffusFit fit;
  fill(*s, ref.t, ref.y);
  ASSERT_TRUE(DiffusEvaluate(*s, fit, true, 0));
  EXPECT_NEAR(s->Tau, 12.5, 0.125);
  EXPECT_NEAR(s->Fitted[1], ref.fitted[0], 1e-3 * ref.fitted[0]);  // tau
  EXPECT_NEAR(s->Fitted[2], ref.fitted[1], 1e-3 * ref.fitted[1]);  // Tx
  EXPECT_NEAR(s->Fitted[4], ref.fitted[2], 1e-3 * ref.fitted[2]);  // T0
  EXPECT_EQ(s->Fitted[3], 0);                                      // time0 stays fixed
  EXPECT_EQ(s->Unrefined, 0);
  EXPECT_GT(s->Deviation[1], 0);
  EXPECT_DOUBLE_EQ(s->D, 1 / s->Tau);  // no sample length
  DiffusivityFromTau(*s, 2.0);
  EXPECT_DOUBLE_EQ(s->D, 4 / s->Tau);
  // The smoothed series keeps the first and last four raw values.
  EXPECT_EQ(s->smooth[1], s->value[1]);
  EXPECT_NEAR(s->smooth[100], SmoothPoint(*s, 100), 1e-15);
}

TEST(Diffusivity_Evaluation, T63IsTheCrossingOfTheSmoothedLevel) {
  // An exponential, tau 10 s, sampled every 0.7 s, with a small periodic
  // disturbance (a perfect curve leaves no deviation to mark the fit
  // refined): the crossing of 63.2 %
  // of the change up to the last smoothed point, refined from the nearest
  // point along the local slope, whichever way the signal goes.
  for (double sign : {1.0, -1.0}) {
    auto s = std::make_unique<DiffusSeries_Type>();
    std::vector<double> t, y;
    for (int k = 0; k < 60; ++k) t.push_back(0.7 * k), y.push_back(5 + sign * (1 - std::exp(-0.07 * k)) + (k % 3 - 1) * 3e-4);
    fill(*s, t, y);
    DiffusFit fit;
    DiffusEvaluate(*s, fit, true, 0);
    double te = t[55];  // the last smoothed point
    double expected = -10 * std::log(1 - Level63 * (1 - std::exp(-te / 10)));
    EXPECT_NEAR(s->T63, expected, 0.03) << sign;
    EXPECT_NEAR(s->TauFit, 10, 0.02) << sign;
  }
}

TEST(Diffusivity_Evaluation, SmoothingStartAndTies) {
  auto s = std::make_unique<DiffusSeries_Type>();
  DiffusFit fit;
  // 15 points are not smoothed, 16 are.
  std::vector<double> t, y;
  for (int k = 0; k < 16; ++k) t.push_back(k), y.push_back(k % 2 ? 1.0 : 0.0);
  s->MinimumPoints = 10;
  fill(*s, {t.begin(), t.end() - 1}, {y.begin(), y.end() - 1});
  s->MinimumPoints = 10;
  DiffusEvaluate(*s, fit, false, 0);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(s->smooth[static_cast<size_t>(k)], s->value[static_cast<size_t>(k)]);
  fill(*s, t, y);
  s->MinimumPoints = 10;
  DiffusEvaluate(*s, fit, false, 0);
  EXPECT_NE(s->smooth[8], s->value[8]);

  // The first smoothed point on the 63.2 % level: t63 stays 0.
  std::vector<double> t2, y2(20, 1.0);
  for (int k = 0; k < 20; ++k) t2.push_back(k);
  y2[0] = 0;
  double a = Level63 / (1 - SavGolWeights9[0]);
  for (int k = 1; k < 9; ++k) y2[static_cast<size_t>(k)] = a;
  fill(*s, t2, y2);
  s->MinimumPoints = 20;
  DiffusEvaluate(*s, fit, false, 0);
  EXPECT_NEAR(s->smooth[5], Level63, 1e-4);  // the weights are rounded
  EXPECT_EQ(s->T63, 0);

  // Too few points: nothing evaluated.
  s->MinimumPoints = 40;
  EXPECT_FALSE(DiffusEvaluate(*s, fit, false, 0));
}

TEST(Diffusivity_Evaluation, TriggerLimitsAndSimulatedRise) {
  EXPECT_EQ(ClampDiffusTrigger(900), 800);
  EXPECT_EQ(ClampDiffusTrigger(10), 50);
  EXPECT_EQ(ClampDiffusTrigger(250), 250);
  EXPECT_DOUBLE_EQ(SimulatedRise(0, 2.81, 0, false), 1);
  EXPECT_NEAR(SimulatedRise(1e6, 2.81, 50, false), 0.5 + 28.1 + 1, 1e-9);
  EXPECT_NEAR(SimulatedRise(1e6, -2.81, 50, true), 28.1 + 2 - (0.5 + 28.1 + 1), 1e-9);
}

TEST(Diffusivity_Files, NameWriteAndRead) {
  morvelan::ClearMessages();
  std::string root = (std::filesystem::temp_directory_path() / "crandel_diffus_test").string();
  std::filesystem::remove_all(root);
  std::string name = DiffusFileName(root, "S12", 7, 300, "   Tup[K]");
  EXPECT_EQ(name, root + "/Diffusivity_Data/S12_007_300.diffus_Tup");
  EXPECT_EQ(DiffusFileName(root, "", 7, 300, "Tup[K]"), "");
  EXPECT_EQ(DiffusFileName(root, "S12", -1, 300, "Tup[K]"), "");
  EXPECT_EQ(DiffusFileName(root, "S12", 7, 0, "Tup[K]"), "");

  auto s = std::make_unique<DiffusSeries_Type>();
  s->N = 3;
  for (int k = 1; k <= 3; ++k) s->time[static_cast<size_t>(k)] = k * 0.5, s->value[static_cast<size_t>(k)] = 300 + k;
  ASSERT_TRUE(WriteDiffusFile(name, *s, 7, 300, "05.03.2024 14:07:00"));
  std::ifstream in(name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "7 300.00; Date: 05.03.2024 14:07:00; []\r\n");
  EXPECT_NE(text.find("\r\n   0.500  301.000    0.000 \r\n"), std::string::npos);
  // The name is taken now: a number is appended.
  EXPECT_EQ(DiffusFileName(root, "S12", 7, 300, "Tup[K]"), name + "1");

  auto back = std::make_unique<DiffusSeries_Type>();
  ASSERT_TRUE(ReadDiffusFile(name, *back));
  ASSERT_EQ(back->N, 3);
  EXPECT_DOUBLE_EQ(back->time[2], 1.0);
  EXPECT_DOUBLE_EQ(back->value[3], 303.0);
  EXPECT_TRUE(morvelan::PendingMessages().empty());

  // 2100 data lines and one unreadable: the first 2000 points, one message.
  std::string big = root + "/big.diffus";
  {
    std::ofstream out(big, std::ios::binary);
    out << "1 300.00; Date: x; []\r\nnot a number\r\n";
    for (int k = 0; k < 2100; ++k) out << k << " " << 1.5 * k << " 0 \r\n";
  }
  ASSERT_TRUE(ReadDiffusFile(big, *back));
  EXPECT_EQ(back->N, 2000);
  EXPECT_DOUBLE_EQ(back->value[2000], 1.5 * 1999);
  EXPECT_EQ(morvelan::PendingMessages().size(), 1u);
  morvelan::ClearMessages();
  EXPECT_FALSE(ReadDiffusFile(root + "/missing.diffus", *back));
  EXPECT_EQ(morvelan::PendingMessages().size(), 1u);
  morvelan::ClearMessages();
  std::filesystem::remove_all(root);
}

// A fit of a clean transient prepared as the evaluation prepares it.
void prepare(DiffusFit& fit, int n, double tauStart) {
  auto s = std::make_unique<DiffusSeries_Type>();
  std::vector<double> t, y;
  for (int k = 0; k < n; ++k) t.push_back(0.5 * k), y.push_back(1 + 2 * (1 - std::exp(-0.5 * k / 8)) + (k % 3 - 1) * 0.01);
  fill(*s, t, y);
  ASSERT_TRUE(PrepareDiffusFit(*s, fit, false, tauStart));
  fit.FitInic();
  fit.RenumberCodes();
  fit.Reziduum();
}

TEST(Diffusivity_Fit, LambdaAndCodes) {
  DiffusFit fit;
  fit.SetLambda(75);
  EXPECT_EQ(fit.Lambda, 50);
  fit.SetLambda(1e-7);
  EXPECT_EQ(fit.Lambda, 0);
  EXPECT_EQ(fit.TrackPosition, -60);
  fit.SetLambda(-0.1);
  EXPECT_DOUBLE_EQ(fit.Lambda, 0.1);
  EXPECT_EQ(fit.TrackPosition, -10);

  fit.NulaApafit();
  fit.NPar = 4;
  int codes[] = {1, 3, 0, 7};
  for (int p = 1; p <= 4; ++p) fit.P[static_cast<size_t>(p)].Code = codes[p - 1];
  fit.RenumberCodes();
  EXPECT_EQ(fit.P[1].Code, 1);
  EXPECT_EQ(fit.P[2].Code, 2);
  EXPECT_EQ(fit.P[3].Code, 0);
  EXPECT_EQ(fit.P[4].Code, 3);
  EXPECT_EQ(fit.NRef, 3);
  // Grid rows: a text that is not a number or a negative code is refused.
  EXPECT_TRUE(fit.ReadRow(1, "12.5", "1", "1"));
  EXPECT_FALSE(fit.ReadRow(1, "abc", "1", "1"));
  EXPECT_EQ(fit.P[1].Value, 12.5);
  EXPECT_FALSE(fit.ReadRow(1, "3", "-1", "1"));
  EXPECT_EQ(fit.P[1].Code, 1);
}

TEST(Diffusivity_Fit, SharedCodesAndRefinedMarks) {
  DiffusFit fit;
  prepare(fit, 80, 6);
  fit.P[4].Code = 2;  // T0 moves with Tx
  fit.RenumberCodes();
  int out = -1;
  ASSERT_TRUE(fit.NRM(out));
  EXPECT_EQ(out, 0);
  EXPECT_NE(fit.P[2].Value, fit.P[2].OldValue);
  EXPECT_DOUBLE_EQ(fit.P[2].Value - fit.P[2].OldValue, fit.P[4].Value - fit.P[4].OldValue);

  // Converged with lambda at or below 0.01: nothing marked; one more
  // iteration with a larger lambda marks every parameter again.
  DiffusFit full;
  prepare(full, 80, 6);
  full.ProvedFit(10, 4.0);
  EXPECT_LE(full.Lambda, 0.01);
  EXPECT_EQ(full.Unrefined, 0);
  EXPECT_NEAR(full.P[1].Value, 8, 0.1);
  full.SetLambda(1);
  full.Iterace(1);
  EXPECT_GT(full.Lambda, 0.01);
  EXPECT_EQ(full.Unrefined, 4);
}

TEST(Diffusivity_Fit, ZeroWeightsSingularAndOutOfRange) {
  // Points of zero weight leave R and the solution alone but count in the
  // divisor of chi^2.
  DiffusFit a, b;
  prepare(a, 100, 6);
  prepare(b, 80, 6);
  for (int k = 81; k <= 100; ++k) a.W[static_cast<size_t>(k)] = 0, a.Y[static_cast<size_t>(k)] = 1e3;
  a.Iterace(50);
  b.Iterace(50);
  EXPECT_NEAR(a.R, b.R, 1e-12);
  EXPECT_NEAR(a.P[1].Value, b.P[1].Value, 1e-9);
  ASSERT_GT(b.P[1].Esd, 0);
  EXPECT_NEAR(a.P[1].Esd / b.P[1].Esd, std::sqrt((80.0 - 3) / (100.0 - 3)), 1e-6);

  // A derivative that vanishes everywhere: singular, values unchanged.
  morvelan::ClearMessages();
  DiffusFit s;
  prepare(s, 60, 6);
  s.P[2].Value = 0, s.P[2].Code = 0;
  s.RenumberCodes();
  double tau = s.P[1].Value, t0 = s.P[4].Value;
  EXPECT_EQ(s.Iterace(10), 0);
  EXPECT_TRUE(s.SingularStop);
  EXPECT_EQ(s.P[1].Value, tau);
  EXPECT_EQ(s.P[4].Value, t0);
  EXPECT_EQ(morvelan::PendingMessages(), std::vector<std::string>{"Singular matrix"});

  // A shift past the maximum is undone and reported.
  morvelan::ClearMessages();
  DiffusFit r;
  prepare(r, 80, 4);
  r.SetLambda(1e-7);
  r.P[1].Max = 4.5;
  double start = r.P[1].Value;
  int out = 0;
  ASSERT_TRUE(r.NRM(out));
  EXPECT_EQ(out, 1);
  EXPECT_EQ(r.P[1].Value, start);
  EXPECT_FALSE(r.EsdValid);
  std::vector<std::string> msgs = morvelan::PendingMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].substr(0, 5), "tau: ");
  EXPECT_EQ(msgs[1], "Parameters out of range");
  morvelan::ClearMessages();
}

}  // namespace
}  // namespace crandel

#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/measurement/diffusivity_run.h"
#include "suite/crandel/measurement/thermocouple_tables.h"
#include "suite/common/unit_pom.h"
#include "suite/common/pascal_format.h"
#include "suite/crandel/measurement/seebeck.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

TEST(Diffusivity_Measurement, SlowMethodFollowsTheSimulatedRise) {
  // HT-BULK reads Tup directly and makes no first series: the slow method,
  // offline on the simulated rise with the entered time constant.
  CrandelBench bench({"-MeasCell_HTSebBulk"}, 400);
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  st.ReadingOn = true;
  st.Sample.Length_mm = 2;
  Seebeck.NominalCurrent = 1;
  Settings.Diffusivity_First_Enabled = false;  // as read for HT-BULK
  bench.Prompter.inputs.push_back({true, "10"});
  MeasureDiffusivity();
  EXPECT_EQ(DiffusRun.Method, 1);
  const DiffusSeries_Type& s = DiffusSeries;
  ASSERT_GE(s.N, 5);
  EXPECT_EQ(s.time[1], 0);
  for (int k = 1; k <= s.N; ++k) {
    auto i = static_cast<size_t>(k);
    if (k > 1) { EXPECT_GT(s.time[i], s.time[i - 1]) << k; }
    // The rise plus a random hundredths term of 0..0.99.
    double noise = s.value[i] - (10 * 10 * (1 - std::exp(-s.time[i] / 10)) + 1);
    EXPECT_GE(noise, -1e-9) << k;
    EXPECT_LE(noise, 0.99 + 1e-9) << k;
  }
  // The result line is written also when the series ended too short to fit.
  EXPECT_EQ(Seebeck.Status[8].substr(0, 15), " Diffus(mm2/s)=");
  EXPECT_DOUBLE_EQ(Seebeck.Diffusivity, s.D);
  EXPECT_TRUE(st.ReadingOn);
}


// On the thermocouple path the fast method takes Vup as one buffered burst of
// the multimeter: the wait line stands in status field 8 (yellow) while the
// burst runs on the suite clock, the burst's readings and times become the
// points, and the multimeter gets its defaults back.
TEST(Diffusivity_Measurement, FastMethodBurstOnTheThermocouplePath) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  ASSERT_TRUE(st.CellType >= Cell_LT_Bulk && st.CellType <= Cell_LT_SSE);
  ASSERT_TRUE(IeeeOpen(MultKeit.Access.Address, MultKeit.Access.Handle));
  st.ReadingOn = true;
  Seebeck.NominalCurrent = 0;  // the heater step to 0: no reference voltage
  std::vector<std::pair<std::string, uint32_t>> during;
  MultKeit.OnPoll = [&] { during.emplace_back(Seebeck.Status[8], Seebeck.StatusBackground[8]); };
  const int64_t expectedMs = MultKeitReadingTime(60, 3);
  const int64_t start = bench.Clock.Peek();
  EXPECT_TRUE(MereniDiffusFast(1, 1, "D.FAST", 3, 60));
  MultKeit.OnPoll = nullptr;
  EXPECT_GE(bench.Clock.Peek() - start, expectedMs);
  ASSERT_FALSE(during.empty());
  const std::string& shown = during.back().first;  // the burst polls last
  ASSERT_GT(shown.size(), 10u);
  EXPECT_EQ(shown[0], ' ');
  EXPECT_EQ(shown[3], ':');  // " hh:nn:ss: wait ..."
  const std::string name = morvelan::CompactSpaces(ChannelDefs[Ch_Vup].Name);
  EXPECT_EQ(shown.substr(9), morvelan::FormatText(": wait ~%1.0fs for %d points; %s NPLC=%d %s",
                                                  static_cast<double>(expectedMs) / 1000, 60, name, 3, "D.FAST"));
  EXPECT_EQ(during.back().second, Colour_Yellow);
  EXPECT_TRUE(Seebeck.Status[8].empty());
  EXPECT_EQ(Seebeck.StatusBackground[8], 0u);
  // The points are the burst's: its times from the first reading, its
  // voltages as Tup against the cold junction.
  const DiffusSeries_Type& s = DiffusSeries;
  ASSERT_EQ(MultKeit.BufferCount, 60);
  ASSERT_EQ(s.N, 60);
  const double tcold = Readings[Ch_Tabs].LastValue;
  for (int k : {1, 30, 60}) {
    auto i = static_cast<size_t>(k);
    EXPECT_NEAR(s.time[i], MultKeit.Time[i] - MultKeit.Time[1], 1e-12) << k;
    EXPECT_NEAR(s.value[i], TcTemperatureFromVoltage(tcold, MultKeit.Reading[i] * 1e6) - tcold, 1e-9) << k;
  }
  EXPECT_GT(s.time[60], s.time[30]);
  EXPECT_EQ(MultKeit.BurstTrig, MultKeit.DefaultTrig);
  EXPECT_EQ(MultKeit.BurstNplc, MultKeit.DefaultNplc);
}

// Off the thermocouple path the fast method's sample cycles run with the
// controller averaging one reading; its own count (not the default) comes
// back afterwards. The view writes of every cycle show the count in force.
TEST(Diffusivity_Measurement, FastMethodReadsOnceFromTheControllerOffTheThermocouplePath) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  CrandelState& st = bench.State();
  ASSERT_EQ(st.CellType, Cell_HT_Bulk);
  struct CountView : RecorderView {
    std::vector<std::pair<bool, int>> seen;  // fast cycle on, controller count
    void Write(const std::string& item, const std::string& text, Colour colour) override {
      seen.emplace_back(Program_State.DiffusFastCycle, Lake336.AvgCount);
      RecorderView::Write(item, text, colour);
    }
  } view;
  SetView(&view);
  st.ReadingOn = true;
  Seebeck.NominalCurrent = 0;
  Lake336.AvgCount = 7;
  const bool ok = MereniDiffusFast(1, 1, "D.FAST", 3, 60);
  SetView(&bench.View);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Lake336.AvgCount, 7);
  int fast = 0, other = 0, wrong = 0;
  for (const auto& [in_fast, count] : view.seen) {
    if (count != (in_fast ? 1 : 7)) ++wrong;
    (in_fast ? fast : other) += 1;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(fast, 0);
  EXPECT_GT(other, 0);  // the single-channel cycle before the samples
  EXPECT_EQ(DiffusSeries.N, 60);
}

}  // namespace
}  // namespace crandel

#include <fstream>

#include "suite/crandel/files/data_files.h"

namespace crandel {
namespace {

// The raw record's method code and series length, read back by their heads.
struct RawMethod {
  std::string type;
  int points = -1;
};

RawMethod ReadRawMethod(const std::string& path) {
  std::ifstream in(path);
  std::string header, heads, record, line;
  std::getline(in, header);
  std::getline(in, heads);
  while (std::getline(in, line))
    if (!line.empty() && line != "\r") record = line;
  auto words = [](const std::string& text) {
    std::vector<std::string> w;
    std::istringstream s(text);
    for (std::string x; s >> x;) w.push_back(x);
    return w;
  };
  const std::vector<std::string> h = words(heads), v = words(record);
  RawMethod m;
  for (size_t i = 0; i < h.size() && i < v.size(); ++i) {
    if (h[i] == "TypeSD") m.type = v[i];
    if (h[i] == "CycD") m.points = std::stoi(v[i]);
  }
  return m;
}

// Every raw record says which diffusivity method ran on its point (slow 1,
// fast 2, none 0, the middle digits of TypeSD) and how many points its series
// had (CycD); a new point starts again from none.
TEST(Diffusivity_Measurement, RawRecordKeepsTheMethodAndItsPointCount) {
  {
    CrandelBench bench({"-MeasCell_HTSebBulk"}, 400);
    CrandelState& st = bench.State();
    st.NoInstrumentMode = true;
    st.ReadingOn = true;
    st.Sample.Length_mm = 2;
    st.Methods.DataFile = (bench.Root / "data" / "slow.txt").string();
    Seebeck.NominalCurrent = 1;
    Settings.Diffusivity_First_Enabled = false;
    Settings.Diffusivity_Fast_Cumulation = 4;
    bench.Prompter.inputs.push_back({true, "10"});
    MeasureDiffusivity();
    ASSERT_EQ(DiffusRun.Method, 1);
    ASSERT_GE(DiffusSeries.N, 5);
    ASSERT_TRUE(WriteRawLine());
    const RawMethod m = ReadRawMethod((bench.Root / "data" / "slow.raw").string());
    EXPECT_EQ(m.type, "000104");
    EXPECT_EQ(m.points, DiffusSeries.N);
    // The next point has measured nothing yet.
    PrepareSeebeckPoint();
    ASSERT_TRUE(WriteRawLine());
    const RawMethod none = ReadRawMethod((bench.Root / "data" / "slow.raw").string());
    EXPECT_EQ(none.type, "000004");
    EXPECT_EQ(none.points, 0);
  }
  {
    CrandelBench bench;
    CrandelState& st = bench.State();
    ASSERT_TRUE(IeeeOpen(MultKeit.Access.Address, MultKeit.Access.Handle));
    st.ReadingOn = true;
    st.Methods.DataFile = (bench.Root / "data" / "fast.txt").string();
    Seebeck.NominalCurrent = 0;
    ASSERT_TRUE(MereniDiffusFast(1, 1, "D.FAST", 3, 60));
    ASSERT_TRUE(WriteRawLine());
    const RawMethod m = ReadRawMethod((bench.Root / "data" / "fast.raw").string());
    EXPECT_EQ(m.type, morvelan::FormatText("0002%2.2d", Settings.Diffusivity_Fast_Cumulation));
    EXPECT_EQ(m.points, 60);
  }
}

}  // namespace
}  // namespace crandel
