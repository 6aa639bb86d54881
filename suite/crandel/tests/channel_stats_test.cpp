// Channel statistics against scipy and numpy (a reference written by
// scripts/references/make-crandel-channel-stats-reference), the stability test's edge
// cases, the spacing of stored readings, and the stability waits.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

ChannelReading& rec(int c) { return Readings[static_cast<size_t>(c)]; }
ChannelDef& def(int c) { return ChannelDefs[static_cast<size_t>(c)]; }

TEST(Channel_Stats, MatchScipyAndNumpyOverTheUsedReadings) {
  CrandelBench bench;
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/channel_stats.txt");
  ASSERT_TRUE(in.good());
  std::string word;
  int cases = 0;
  while (in >> word) {
    ASSERT_EQ(word, "case");
    int lim_n = 0, count = 0;
    in >> lim_n >> count;
    def(Ch_Tabs).LimN = lim_n;
    ClearChannelStats(Ch_Tabs);
    for (int k = 0; k < count; ++k) {
      double t = 0, s = 0, v = 0;
      in >> t >> s >> v;
      AddChannelReading(Ch_Tabs, t, s, v);
    }
    double average = 0, average2 = 0, deviation = 0, slope = 0, intercept = 0, r = 0;
    int used = 0;
    in >> word >> average >> average2 >> deviation >> slope >> intercept >> r >> used;
    ASSERT_EQ(word, "expect");
    const ChannelReading& c = rec(Ch_Tabs);
    SCOPED_TRACE(testing::Message() << "LimN " << lim_n << " readings " << count);
    EXPECT_EQ(c.N, lim_n);
    EXPECT_EQ(c.UsedCount, used);
    EXPECT_NEAR(c.Average, average, 1e-9);
    EXPECT_NEAR(c.Average2, average2, 1e-12);
    EXPECT_NEAR(c.Deviation, deviation, 1e-7);
    EXPECT_NEAR(c.Slope, slope, 1e-9);
    EXPECT_NEAR(c.Intercept, intercept, 1e-8);
    EXPECT_NEAR(c.R, r, 1e-6);
    EXPECT_DOUBLE_EQ(c.FitNewest, c.Intercept);
    ++cases;
  }
  EXPECT_EQ(cases, 9);
}

// Ten readings 2 s apart into a channel.
void feed(int channel, const std::vector<double>& values, double t0 = 10) {
  for (size_t k = 0; k < values.size(); ++k) AddChannelReading(channel, t0 + 2.0 * static_cast<double>(k), 0, values[k]);
}

TEST(Channel_Stats, StabilityEdgeCases) {
  CrandelBench bench;
  // LimN -10 behaves like 10.
  def(Ch_Tdown).LimN = -10;
  def(Ch_Tup).LimN = 10;
  std::vector<double> drift;
  for (int k = 0; k < 12; ++k) drift.push_back(20 + 0.001 * k * k);
  feed(Ch_Tdown, drift);
  feed(Ch_Tup, drift);
  EXPECT_EQ(rec(Ch_Tdown).N, 10);
  EXPECT_DOUBLE_EQ(rec(Ch_Tdown).Average, rec(Ch_Tup).Average);
  EXPECT_EQ(rec(Ch_Tdown).Stable, rec(Ch_Tup).Stable);
  EXPECT_DOUBLE_EQ(rec(Ch_Tdown).Ratio, rec(Ch_Tup).Ratio);

  // Ten identical readings: no spread, no slope, no fit; ratio 0 and stable.
  feed(Ch_Tabs, std::vector<double>(10, 77.5));
  const ChannelReading& tabs = rec(Ch_Tabs);
  EXPECT_EQ(tabs.Deviation, 0);
  EXPECT_EQ(tabs.Slope, 0);
  EXPECT_EQ(tabs.R, 0);
  EXPECT_EQ(tabs.FitNewest, 0);
  EXPECT_EQ(tabs.TimeOldest, 0);
  EXPECT_EQ(tabs.Ratio, 0);
  EXPECT_TRUE(tabs.Stable);

  // N = 7 uses 5 (one lowest, one highest dropped).
  def(Ch_Theat).LimN = 7;
  feed(Ch_Theat, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(rec(Ch_Theat).UsedCount, 5);
  EXPECT_DOUBLE_EQ(rec(Ch_Theat).Average, 4);

  // A flagged channel with zero limits never becomes stable.
  def(Ch_Vup).Stab = true;
  def(Ch_Vup).LimAbs = 0;
  feed(Ch_Vup, std::vector<double>(10, 1.0));
  EXPECT_EQ(rec(Ch_Vup).Ratio, 9.9);
  EXPECT_FALSE(rec(Ch_Vup).Stable);
  // A channel without the flag is stable once it has LimN readings, drifting or not.
  def(Ch_Vdown).Stab = false;
  std::vector<double> steep;
  for (int k = 0; k < 10; ++k) steep.push_back(100.0 * k);
  feed(Ch_Vdown, steep);
  EXPECT_TRUE(rec(Ch_Vdown).Stable);
}

TEST(Channel_Stats, SpacingOfStoredReadings) {
  CrandelBench bench;
  struct Case {
    double spacing;
    int low, high;
  };
  // 30 readings 0.5 s apart: every third or fourth with the default 1.5 s,
  // every one with 0.4 s.
  for (const Case& c : {Case{1.5, 30 / 4, 30 / 3}, Case{0.4, 30, 30}}) {
    Settings.Minimum_time_between = c.spacing;
    ClearChannelStats(Ch_Tup);
    for (int k = 0; k < 30; ++k) AddChannelReading(Ch_Tup, 100 + 0.5 * k, 0, k);
    EXPECT_GE(rec(Ch_Tup).Count, c.low) << c.spacing;
    EXPECT_LE(rec(Ch_Tup).Count, c.high) << c.spacing;
    EXPECT_EQ(rec(Ch_Tup).LastValue, 29);  // shown even when not stored
  }
}

TEST(Channel_Stats, NoInstrumentReadingsComeFromTheSeededGenerator) {
  CrandelBench bench;
  bench.State().NoInstrumentMode = true;
  std::vector<double> first, second;
  for (std::vector<double>* run : {&first, &second}) {
    SeedReadingRandom(7);
    ClearChannelStats(Ch_Tup);
    for (int k = 0; k < 20; ++k) {
      AddChannelReading(Ch_Tup, 2.0 * k, 123, 456);
      morvelan::WaitMs(2000);
      run->push_back(rec(Ch_Tup).LastValue);
      EXPECT_GE(rec(Ch_Tup).LastValue, 0);
      EXPECT_LE(rec(Ch_Tup).LastValue, 99.9);
      EXPECT_LE(rec(Ch_Tup).LastSecond, 9.9);
    }
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first.front(), first.back());
}

TEST(Channel_Stats, ZeroLimitsEndTheTabsWaitOnlyByTheCycleLimit) {
  CrandelBench bench;
  SetView(nullptr);  // ten thousand cycles: nothing recorded
  bench.State().NoInstrumentMode = true;
  bench.State().ReadingOn = true;
  def(Ch_Tabs).LimAbs = 0;
  WaitStabilityTabs();
  EXPECT_EQ(ChannelStats.CycleLimit, 10000);
  EXPECT_EQ(ChannelStats.CycleCount, 10001);
  EXPECT_FALSE(rec(Ch_Tabs).Stable);
  EXPECT_TRUE(rec(Ch_Tabs).Active);
  EXPECT_TRUE(rec(Ch_Treg).Active);
  EXPECT_FALSE(rec(Ch_Tup).Active);
}

TEST(Channel_Stats, AllChannelsStableAndPresets) {
  CrandelBench bench;
  CheckAllChannels(false);
  EXPECT_TRUE(AllChannelsStable());  // nothing flagged is active
  PresetChannelsMeasure();
  EXPECT_EQ(ChannelStats.CycleLimit, 200);
  for (int c : {Ch_Tabs, Ch_Treg, Ch_Tdown, Ch_Theat, Ch_Tup, Ch_NanoV}) EXPECT_TRUE(rec(c).Active) << c;
  EXPECT_FALSE(rec(Ch_H).Active);
  EXPECT_FALSE(ChannelBoxes.Enabled[Ch_Tabs]);
  EXPECT_FALSE(AllChannelsStable());
  EXPECT_EQ(bench.View.Texts("LabelChannel").back(), " 1001011 101 0000 00000 000000 ");
  bench.State().MagnetInUse = true;
  PresetChannelsField();
  EXPECT_EQ(bench.State().StabChannel, Ch_H);
  EXPECT_TRUE(rec(Ch_H).Active);
  EXPECT_EQ(ChannelStats.CycleLimit, 10000);
  PresetChannelsRamp();
  EXPECT_EQ(ChannelStats.CycleLimit, 0);
  EXPECT_TRUE(AllChannelsStable() || ChannelStats.CycleCount == 0);
  ++ChannelStats.CycleCount;
  EXPECT_TRUE(AllChannelsStable());  // the cycle limit 0 is passed after one cycle
}

TEST(Channel_Stats, LinearFitRangeAndThermocoupleReference) {
  CrandelBench bench;
  const std::vector<double> x = {0, 1, 2, 3, 4, 5}, y = {1, 3, 5, 7, 100, 100};
  EXPECT_DOUBLE_EQ(LinearFitRange(x, y, 1, 1, 1, 10, 0), 2);   // indices 0..2
  EXPECT_DOUBLE_EQ(LinearFitRange(x, y, 0, 0, 2, 10, 0), 0);   // one point
  EXPECT_DOUBLE_EQ(LinearFitRange(x, y, 9, 9, 2, 3, 0), 2);    // upper bound 3
  EXPECT_DOUBLE_EQ(LinearFitRange(x, y, 9, 1, 4, 10, 4), 0);   // indices 4..5, flat
  double r = 1, slope = 1, intercept = 1;
  LinearFit(x.data(), y.data(), 1, r, slope, intercept);
  EXPECT_EQ(r + slope + intercept, 0);
  // LT cells: the type-E wires; another thermocouple type gives no correction.
  EXPECT_EQ(ThermocoupleReferenceAt(300), TcWireSeebeckE(300));
  EXPECT_NE(ThermocoupleReferenceAt(300), 0);
  bench.State().ThermocoupleType = 0;
  EXPECT_EQ(ThermocoupleReferenceAt(300), 0);
}

}  // namespace
}  // namespace crandel
