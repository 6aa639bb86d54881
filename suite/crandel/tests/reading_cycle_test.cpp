// The reading cycle on the bench: its minimum duration, the computed
// channels per cell type, the channel table's cell adjustments, the
// two-point resistance ranges, vacuum, the channel line, the Lake Shore 336
// heater-range rule and the magnet watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "suite/common/pascal_format.h"

#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

// Both helpers return references into the global tables, so a test that writes through them
// changes what the next cycle sees.
ChannelReading& rec(int c) { return Readings[static_cast<size_t>(c)]; }
const ChannelDef& def(int c) { return ChannelDefs[static_cast<size_t>(c)]; }

// Clears the flag of every channel before setting the listed ones. Only Active changes: values,
// counts and averages of earlier cycles stay in Readings.
void only_active(std::initializer_list<int> channels) {
  for (ChannelReading& r : Readings) r.Active = false;
  for (int c : channels) rec(c).Active = true;
}

// A view whose vacuum label takes a given time: a cycle of known length.
class SlowView : public RecorderView {
 public:
  int64_t WorkMs = 0;
  // The wait comes inside the call the cycle makes, so it counts towards the cycle's own duration.
  // The base class then records the text as usual, which the entry count further down relies on.
  void LabelVacuum(const std::string& text, Colour c) override {
    morvelan::WaitMs(WorkMs);
    RecorderView::LabelVacuum(text, c);
  }
};

TEST(Reading_Cycle, LastsAtLeastHalfASecond) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  SlowView view;
  SetView(&view);
  K8055Connect(2);
  only_active({});
  struct Case {
    int64_t workMs;
    double low, high;
  };
  // The minimum is a floor, not an added pause: 200 ms of work is filled up to 0.5 s, while 700 ms
  // already exceeds it and must end near 0.7 s, not 1.2 s. The upper bounds leave 30 ms for the
  // rest of the cycle.
  for (const Case& c : {Case{200, 0.5, 0.53}, Case{700, 0.7, 0.73}}) {
    view.WorkMs = c.workMs;
    st.ReadingOn = true;
    const double t0 = morvelan::TimeSec();
    ReadingCycle();
    const double elapsed = morvelan::TimeSec() - t0;
    EXPECT_GE(elapsed, c.low) << c.workMs;
    EXPECT_LE(elapsed, c.high) << c.workMs;
  }
  EXPECT_EQ(ChannelStats.CycleCount, 2);
  // With reading off the cycle only sets the start time.
  st.ReadingOn = false;
  // Zeroed so that the check after the call can tell that the cycle itself set the time.
  ChannelStats.ReadingStartTime = 0;
  // No new entry means the cycle returned before any label was written, the slow vacuum label
  // included.
  const size_t entries = view.Entries.size();
  ReadingCycle();
  EXPECT_GT(ChannelStats.ReadingStartTime, 0);
  EXPECT_EQ(view.Entries.size(), entries);
  EXPECT_EQ(ChannelStats.CycleCount, 2);
  // The slow view is a local declared after the bench and so is destroyed first; the bench's own
  // view must be back in place before that pointer dangles.
  SetView(&bench.View);
}

// The channel table is global and is adjusted to the cell type given to the bench, so each block
// builds its own bench and lets it go before the next one starts.
TEST(Reading_Cycle, ChannelTablePerCellType) {
  {
    CrandelBench bench({"-MeasCell_HTSebBulk"});
    const std::pair<int, int> codes[] = {{Ch_Tdown, 103}, {Ch_Tup, 104}, {Ch_Theat, 101}, {Ch_Tsink, 102},
                                         {Ch_DeltV, 113}, {Ch_V1, 111},   {Ch_V2, 112},    {Ch_V4, 114}};
    for (const auto& [channel, code] : codes) EXPECT_EQ(def(channel).Code, code) << channel;
    // Once the cell is set up, no channel at all may keep a code from 1 to 20, both ends included;
    // this covers the channels missing from the list above too.
    for (int c = 0; c < Reading_Channels; ++c) EXPECT_FALSE(def(c).Code >= 1 && def(c).Code <= 20) << c;
    EXPECT_EQ(def(Ch_H).Row, -1);
    EXPECT_EQ(def(Ch_OP).Row, 16);
  }
  {
    CrandelBench bench({"-MeasCell_LTSSEFilm", "-ssecell2"});
    // Names carry leading blanks up to ten characters. The channel line prints them as they are,
    // so the blanks are part of the column layout.
    EXPECT_EQ(def(Ch_Tdown).Name, "   TdnA[K]");
    EXPECT_EQ(def(Ch_Theat).Name, "   TdnB[K]");
    EXPECT_EQ(def(Ch_TSamp).Name, " dTdnAB[K]");
    for (int c : {Ch_Tdown, Ch_Tup, Ch_Theat, Ch_NanoV}) EXPECT_TRUE(def(c).Stab) << c;
    EXPECT_EQ(def(Ch_Tabs).Code, 23);
    // The renamed rows are in every stability set in use.
    for (int s = 0; s <= StabLimits.LastStabilitySet; ++s)
      EXPECT_EQ(StabLimits.StabilitySets[static_cast<size_t>(s)][Ch_Theat].Name, "   TdnB[K]");
  }
  {
    CrandelBench bench({"-MeasCell_LTSebFilm"});
    EXPECT_FALSE(def(Ch_NanoV).Stab);
    EXPECT_EQ(def(Ch_DeltV).Code, 6);
    EXPECT_EQ(def(Ch_Tdown).Code, Code_Thermocouple);
    EXPECT_EQ(VoltageChannelOf(Ch_NanoV), Ch_NanoV);
    rec(Ch_Treg).Active = true;
    // The call does two things: it returns the linked channel and copies the active flag to it. A
    // channel without a link, such as Ch_Tabs below, comes back as itself.
    EXPECT_EQ(LinkChannelActive(Ch_Treg), Ch_OP);
    EXPECT_TRUE(rec(Ch_OP).Active);
    EXPECT_EQ(LinkChannelActive(Ch_Tabs), Ch_Tabs);
  }
}

TEST(Reading_Cycle, LtSseChannelEightIsTheMeanOfTheActiveDownstreamChannels) {
  CrandelBench bench({"-MeasCell_LTSSEFilm"});
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  SeedReadingRandom(3);
  st.ReadingOn = true;
  only_active({Ch_Tabs, Ch_Tup, Ch_Tdown});
  ReadingCycle();
  EXPECT_TRUE(rec(Ch_Tsink).Active);
  // With a single downstream channel active the mean is that channel's value exactly, so the
  // random readings need no tolerance.
  EXPECT_DOUBLE_EQ(rec(Ch_Tsink).LastValue, rec(Ch_Tdown).LastValue);
  EXPECT_TRUE(rec(Ch_DeltaT).Active);
  // This also clears the flags of the computed channels, so the checks below show that the cycle
  // does not set them again when no downstream channel is active.
  only_active({Ch_Tabs, Ch_Tup});
  ReadingCycle();
  EXPECT_FALSE(rec(Ch_Tsink).Active);
  EXPECT_FALSE(rec(Ch_DeltaT).Active);
  EXPECT_FALSE(rec(Ch_Vdown).Active);  // the voltage channel follows its temperature
}

TEST(Reading_Cycle, SeebeckRestsOnTooSmallADifference) {
  CrandelBench bench;
  only_active({Ch_Tabs, Ch_Tup, Ch_Tdown, Ch_NanoV});
  // Ch_Tup and Ch_Tdown count from Ch_Tabs here. With 0.70 and 0.20 the difference is 0.5 K and
  // the mean temperature 100 + (0.70 + 0.20) / 2 = 100.45 K.
  rec(Ch_Tabs).LastValue = 100;
  rec(Ch_NanoV).LastValue = 8.5;
  rec(Ch_Tdown).LastValue = 0.20;
  rec(Ch_Tup).LastValue = 0.25;  // 0.05 K: below Minimal_Gradient 0.1 K
  DeriveSeebeck(Ch_Seb, Ch_NanoV, Ch_Tup, Ch_Tabs, Ch_Tdown);
  EXPECT_FALSE(rec(Ch_Seb).Active);
  // A rejected difference adds no reading, so it cannot distort the channel's average later.
  EXPECT_EQ(rec(Ch_Seb).Count, 0);
  rec(Ch_Tup).LastValue = 0.70;  // 0.5 K
  DeriveSeebeck(Ch_Seb, Ch_NanoV, Ch_Tup, Ch_Tabs, Ch_Tdown);
  EXPECT_TRUE(rec(Ch_Seb).Active);
  const double tmean = 100 + 0.45;
  // The voltage is divided by the difference with its sign reversed, -8.5 / 0.5 = -17, and the
  // wire's own coefficient at the mean temperature is added.
  EXPECT_NEAR(rec(Ch_Seb).LastValue, -8.5 / 0.5 + TcWireSeebeckE(tmean), 1e-12);
}

TEST(Reading_Cycle, HtBulkV3FollowsDeltVEveryCycle) {
  CrandelBench bench({"-MeasCell_HTSebBulk"});
  CrandelState& st = bench.State();
  st.NoInstrumentMode = true;
  st.ReadingOn = true;
  // Ch_V3 and Ch_Vsum are left out on purpose: the cycle has to fill them from the other channels.
  only_active({Ch_Treg, Ch_Tabs, Ch_DeltV, Ch_V1, Ch_V2, Ch_V4});
  for (int cycle = 0; cycle < 6; ++cycle) {
    ReadingCycle();
    const ChannelReading &v3 = rec(Ch_V3), &dv = rec(Ch_DeltV);
    EXPECT_EQ(v3.Count, dv.Count);
    EXPECT_EQ(v3.LastValue, dv.LastValue);
    EXPECT_EQ(v3.Average, dv.Average);
    EXPECT_EQ(v3.Deviation, dv.Deviation);
    // The stored readings must match as well as the statistics; a V3 measured on its own would get
    // different random values.
    EXPECT_EQ(v3.Values, dv.Values);
  }
  EXPECT_TRUE(rec(Ch_Vsum).Active);
  EXPECT_NEAR(rec(Ch_Vsum).Average, 0, 200);  // random readings: only that it was computed
  EXPECT_GT(rec(Ch_Vsum).Count, 0);
}

TEST(Reading_Cycle, TwoPointResistanceRanges) {
  CrandelBench bench;
  CrandelState& st = bench.State();
  st.DevicesInitialized = true;
  ASSERT_TRUE(IeeeOpen(16, MultKeit.Access.Handle));
  auto* sim = dynamic_cast<SimulatedBufferedVoltmeter*>(bench.Sim->At(16));
  ASSERT_NE(sim, nullptr);
  struct Case {
    std::string reading;
    int range;
    std::string state;
    bool ownBands;  // the bands of a settings file, else the defaults
  };
  // Bands as a settings file gives them: bounds 1e3, 5e4, 2e6, 1e8 Ohm with
  // ranges 2, 3, 5, 4.
  const std::string bandFile = (std::filesystem::temp_directory_path() / "crandel_2p_bands.ini").string();
  {
    std::ofstream ini(bandFile);
    ini << "[High2pRes]\n2pRes[Ohm]=1e3;5e4;2e6;1e8;\n2pRes_Range=2;3;5;4;\n";
  }
  const CrandelSettings_Type defaults = Settings;
  // An upper bound belongs to its band: by default 1.0000E4 still gives range 1 and 1.0001E4 gives
  // 2. With the file's bands 1e3 gives 2, 1e4 lies below 5e4 and gives 3, and 3e7 lies below 1e8
  // and gives 4. A negative value or one above the last bound gives range 5 and "OFF".
  for (const Case& c : {Case{"+1.00000E+04", 1, "OK", false}, Case{"+1.00010E+04", 2, "OK", false},
                        Case{"-5.00000E+00", 5, "OFF", false}, Case{"+1.00000E+03", 2, "OK", true},
                        Case{"+1.00000E+04", 3, "OK", true}, Case{"+3.00000E+07", 4, "OK", true},
                        Case{"+2.00000E+08", 5, "OFF", true}}) {
    // LoadOptions writes into the global settings, so each case starts from the saved copy;
    // otherwise a file's bands would carry over to the next case.
    Settings = defaults;
    if (c.ownBands) LoadOptions(bandFile);
    // Three equal readings, so their mean is the reading itself.
    sim->Buffers = {c.reading + "," + c.reading + "," + c.reading};
    const double r = MerOdpor2p(6);
    EXPECT_EQ(CycleState.RangeIndex, c.range) << c.reading;
    // The resistance is read through MultKeit, but the range chosen from it becomes the default of
    // NanoKeit.
    EXPECT_EQ(NanoKeit.DefaultRange, c.range);
    const std::string label = bench.View.Texts("Label2pOdpor").back();
    EXPECT_NE(label.find(morvelan::FormatText("[R%d:", c.range)), std::string::npos) << label;
    EXPECT_NE(label.find(" " + c.state + " "), std::string::npos) << label;
    EXPECT_EQ(CycleState.ContactsOk, c.state == "OK");
    // The sign is kept: the -5 Ohm case returns -5, not its absolute value.
    EXPECT_NEAR(r, std::stod(c.reading), 1e-6);
  }
  std::filesystem::remove(bandFile);
  // Not initialised and the initialisation failing: -1, nothing measured.
  st.DevicesInitialized = false;
  st.Hooks.InitDevices = [] { return false; };
  EXPECT_EQ(MerOdpor2p(6), -1);
}

TEST(Reading_Cycle, VacuumAndChannelLine) {
  CrandelBench bench;
  K8055Connect(2);
  struct Case {
    int input;
    std::string text;
    Colour colour;
  };
  // A board reading of 0 is treated as no measurement: dashes in the label and -1 as the pressure.
  bench.Sim->Board->VacuumReading = 0;
  ReadVacuum();
  EXPECT_EQ(bench.View.Texts("LabelVacuum").back(), " p[mbar]= --- ");
  EXPECT_EQ(CycleState.Pressure, -1);
  bench.Sim->Board->VacuumReading = 176;
  ReadVacuum();
  EXPECT_NEAR(CycleState.Pressure, 1.0, 0.03);
  EXPECT_EQ(bench.View.Entries.back().colour, Colour_Yellow);
  EXPECT_NE(bench.View.Entries.back().text.find("(176)"), std::string::npos);
  // A channel with 3 of its 10 readings shows "3" in the state column.
  rec(Ch_Tabs).Active = true;
  // Adds 300, 301 and 302, so the line shows 302 as the last value and 301 as the average.
  for (int k = 0; k < 3; ++k) AddChannelReading(Ch_Tabs, 10.0 + 2 * k, 0.001, 300.0 + k);
  const std::string line = ChannelLineText(Ch_Tabs, 3, ' ');
  EXPECT_EQ(line.substr(0, 6), " M  3 ") << line;
  EXPECT_NE(line.find("   Tabs[K]:  302.000  301.000 ("), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 3), " 10");
  // Three decimals give "12.346", and the cut to five characters drops the 6 without rounding
  // again, hence "12.34".
  EXPECT_EQ(FormatFixedWidth(5, 3, 12.3456), "12.34");  // cut to the width
  // Digits before the decimal point are not cut, even where they exceed the width.
  EXPECT_EQ(FormatFixedWidth(5, 2, 123456.0), "123456");
}

// The Lake Shore 336's heater range 0: set back to High only while Treg
// reads validly below the controller's 350 K limit, else left off and logged once.
TEST(Reading_Cycle, HeaterRangeZeroRule) {
  struct Case {
    double kelvin;
    bool sensorFault;
    bool setBack;
  };
  // The third case repeats 300 K with a sensor fault, so only the invalid reading can be what
  // prevents the correction.
  for (const Case& c : {Case{300, false, true}, Case{360, false, false}, Case{300, true, false}}) {
    CellModelParameters model;
    model.StartTemperature = c.kelvin;
    CrandelBench bench({}, 1, model);
    CrandelState& st = bench.State();
    ASSERT_TRUE(IeeeOpen(13, Lake336.Handle));
    auto* sim = dynamic_cast<SimulatedLakeShore*>(bench.Sim->At(13));
    ASSERT_NE(sim, nullptr);
    st.ReadingOn = true;
    only_active({Ch_Treg});
    sim->Range[1] = 2;
    ReadingCycle();  // Treg read once with the heater on
    sim->Range[1] = 0;
    if (c.sensorFault) sim->Status[0] = 16;
    // Drops the commands of the first cycle, so the count below covers only the cycles at range 0.
    sim->Transcript.clear();
    // Several cycles show that a correction is sent once and that an uncorrected zero is logged
    // once, not on every cycle.
    for (int k = 0; k < 5; ++k) ReadingCycle();
    // The trailing blank selects commands that set the range; a "RANGE?" query does not match.
    const auto sets = std::count_if(sim->Transcript.begin(), sim->Transcript.end(),
                                     [](const std::string& s) { return s.rfind("RANGE ", 0) == 0; });
    std::ifstream log(bench.Root / "data" / "Crandel.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    size_t entries = 0;
    for (size_t at = text.find("heater range 0"); at != std::string::npos; at = text.find("heater range 0", at + 1))
      ++entries;
    SCOPED_TRACE(testing::Message() << c.kelvin << " K, fault " << c.sensorFault);
    if (c.setBack) {
      EXPECT_EQ(sets, 1);
      EXPECT_EQ(sim->Range[1], 3);
      EXPECT_EQ(CycleState.RangeCorrections, 1);
      EXPECT_EQ(bench.View.Texts("LabelLakeRang").back(), " OP,range:0 [n,cor:1] ");
      EXPECT_EQ(entries, 0u);
    } else {
      EXPECT_EQ(sets, 0);
      EXPECT_EQ(sim->Range[1], 0);
      EXPECT_EQ(CycleState.RangeCorrections, 0);
      EXPECT_EQ(bench.View.Texts("LabelLakeRang").back(), " OP,range:0 [n,cor:0] ");
      EXPECT_EQ(entries, 1u);
      // Seen above 0 again, a new excursion is logged again.
      sim->Range[1] = 1;
      // One cycle above 0 ends the excursion. The two cycles at 0 that follow add a single entry,
      // making two in the log.
      ReadingCycle();
      sim->Range[1] = 0;
      ReadingCycle();
      ReadingCycle();
      std::ifstream again(bench.Root / "data" / "Crandel.log");
      std::string more((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
      size_t n = 0;
      for (size_t at = more.find("heater range 0"); at != std::string::npos; at = more.find("heater range 0", at + 1))
        ++n;
      EXPECT_EQ(n, 2u);
    }
  }
}

// The magnet watch sends the supply to zero once per excursion; a monitor
// that stops answering counts as above the critical temperature.
TEST(Reading_Cycle, MagnetWatchSweepsToZeroOncePerExcursion) {
  CrandelBench bench({"-magnet"});
  CrandelState& st = bench.State();
  ASSERT_TRUE(IeeeOpen(4, CryoMagnet.CS4.Handle));
  ASSERT_TRUE(IeeeOpen(TM600_Address, CryoMagnet.TM600.Handle));
  st.MagnetAvailable = true;
  st.ReadingOn = true;
  only_active({Ch_H});
  auto* cs4 = dynamic_cast<SimulatedCS4*>(bench.Sim->At(4));
  SimulatedInstrument* tm600 = bench.Sim->At(TM600_Address);
  ASSERT_NE(cs4, nullptr);
  ASSERT_NE(tm600, nullptr);
  // Counts over the whole transcript, which is not cleared in this test, so the expected numbers
  // add up: 0, then 1, then 2.
  auto zero_sweeps = [&] {
    return std::count_if(cs4->Transcript.begin(), cs4->Transcript.end(),
                         [](const std::string& s) { return s.rfind("SWEEP ZERO", 0) == 0; });
  };
  ReadMagnetChannel(Ch_H);
  EXPECT_EQ(zero_sweeps(), 0);  // cold magnet
  tm600->Silent = true;
  for (int k = 0; k < 4; ++k) ReadMagnetChannel(Ch_H);
  EXPECT_EQ(zero_sweeps(), 1);
  // After the one sweep command the supply is still queried on later readings.
  EXPECT_EQ(cs4->Transcript.back().rfind("SWEEP?", 0), 0u);
  const auto& e = bench.View.Entries;
  // Searches from the end to get the latest temperature label, since other labels may have been
  // written after it.
  auto label = std::find_if(e.rbegin(), e.rend(), [](const RecorderView::Entry& x) { return x.item == "LabelMagTemp"; });
  ASSERT_NE(label, e.rend());
  EXPECT_NE(label->text.find(" > 3.7 !!"), std::string::npos) << label->text;
  EXPECT_EQ(label->colour, Colour_Failed);
  // Answering again and cold: the next excursion sweeps once more.
  tm600->Silent = false;
  // This one cold reading ends the first excursion; without it the warm-up would continue the same
  // excursion and no second sweep would be sent.
  ReadMagnetChannel(Ch_H);
  auto* monitor = dynamic_cast<SimulatedTM600*>(tm600);
  ASSERT_NE(monitor, nullptr);
  monitor->WarmUp(5);
  ReadMagnetChannel(Ch_H);
  ReadMagnetChannel(Ch_H);
  EXPECT_EQ(zero_sweeps(), 2);
}

}  // namespace
}  // namespace crandel
