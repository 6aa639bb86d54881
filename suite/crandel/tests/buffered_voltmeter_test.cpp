// The buffered voltmeters (2182A and 2001) on the simulated bus: reading
// times and time-outs, the burst's command list and statistics, trigger
// count clamping, STOP before and at the full buffer, the range search
// (with a burst of overflows moving on), and the 2001's scanner and
// reading-with-time format.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "suite/common/unit_pom.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

// Both meters share one bench. With no switches it sets up the LT-BULK cell, which has a 2182A and
// a 2001 on its bus. The bench member is built before SetUp runs and outlives each test body, so
// the raw pointers into its simulators stay valid.
class BufferedVoltmeter_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    nano = static_cast<SimulatedBufferedVoltmeter*>(bench.Sim->Instruments[Dev_Keithley2182A].get());
    mult = static_cast<SimulatedBufferedVoltmeter*>(bench.Sim->Instruments[Dev_Keithley2001].get());
    ASSERT_NE(nano, nullptr);
    ASSERT_NE(mult, nullptr);
    // The drivers send through the handle kept in their global object. The bench resets those
    // objects for every test, so each must be opened again here before any command.
    ASSERT_TRUE(IeeeOpen(7, NanoKeit.Access.Handle));
    ASSERT_TRUE(IeeeOpen(16, MultKeit.Access.Handle));
  }
  CrandelBench bench;
  SimulatedBufferedVoltmeter* nano = nullptr;
  SimulatedBufferedVoltmeter* mult = nullptr;
};

TEST_F(BufferedVoltmeter_Test, ReadingTimeAndTimeout) {
  struct Case {
    BufferedVoltmeter* m;
    int count, nplc;
    int64_t ms;
    int timeout;
  };
  // The time-out is about twice the reading time in seconds but not below 50: 3334.4 s gives 6669,
  // while 1.1 s still gives 50.
  for (const Case& c : {Case{&NanoKeit, 10, 2, 1100, 50}, Case{&NanoKeit, 800, 50, 3334400, 6669},
                        Case{&NanoKeit, 10, 1, 650, 50}, Case{&NanoKeit, 10, 3, 2670, 50},
                        Case{&MultKeit, 10, 1, 350, 50}, Case{&MultKeit, 10, 10, 6380, 50}}) {
    EXPECT_EQ(VoltmeterReadingTime(*c.m, c.count, c.nplc), c.ms) << c.m->F->Unit << c.count << "/" << c.nplc;
    EXPECT_EQ(VoltmeterBurstTimeout(*c.m, c.count, c.nplc), c.timeout);
  }
  // Range commands are indexed from 1, in rising order of range, and the two meters have different
  // lists and command forms.
  EXPECT_EQ(NanoKeit.RangeCommands[2], ":SENS:VOLT:CHAN1:RANG 0.1");
  EXPECT_EQ(NanoKeit.RangeCommands[5], ":SENS:VOLT:CHAN1:RANG 100");
  EXPECT_EQ(MultKeit.RangeCommands[1], "VOLT:RANG:UPP 0.2");
}

TEST_F(BufferedVoltmeter_Test, BurstCommandsFieldsAndTimes) {
  // The scripted reply has three fields although ten readings are requested. The buffer count
  // follows the reply, and 9.9E37 marks an overflow that the statistics must leave out.
  nano->Buffers = {"1.0E-6,9.9E37,2.0E-6"};
  NanoKeit.DialogVisible = true;
  double mean = 0, dev = 0, time = 0;
  ASSERT_TRUE(NanoKeitMeasureBuffer(2, 10, mean, dev, time));
  std::vector<std::string> expected = {":trig:coun 10; :data:poin 10", ":SENS:VOLT:NPLC 2", ":stat:pres; *cls;",
                                       ":stat:meas:enab 512; *sre 1",
                                       ":data:clear; :data:feed sens; :data:feed:cont next", ":form:elem read", "init"};
  ASSERT_GT(nano->Transcript.size(), expected.size());
  // Count and NPLC lead the list only because the bench is fresh; values already set would not be
  // sent again. The number of status polls after "init" varies, so just the first seven and last
  // four commands are compared.
  EXPECT_EQ(std::vector<std::string>(nano->Transcript.begin(), nano->Transcript.begin() + 7), expected);
  const std::vector<std::string> tail(nano->Transcript.end() - 4, nano->Transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{":STAT:MEAS:EVEN?", ":STAT:OPER:EVEN?", ":STAT:QUES:EVEN?", ":data:data?"}));
  EXPECT_EQ(NanoKeit.BufferCount, 3);
  EXPECT_EQ(NanoKeit.Valid[1] + NanoKeit.Valid[2] + NanoKeit.Valid[3], 2);
  EXPECT_NEAR(mean, 1.5e-6, 1e-18);
  // The deviation divides by the number of valid readings, not by one less: 1 and 2 uV lie 0.5 uV
  // from their mean, so the result is 0.5 uV.
  EXPECT_NEAR(dev, 0.5e-6, 1e-15);
  EXPECT_EQ(NanoKeit.Time[1], 0);
  EXPECT_GT(NanoKeit.Time[2], 0);
  // No times are requested from the meter here, so they are spread evenly from 0 over the burst,
  // and the overflowed reading keeps its place in the sequence.
  EXPECT_DOUBLE_EQ(NanoKeit.Time[3], 2 * NanoKeit.Time[2]);
  // The burst lasts the reading time (1.1 s) and a poll round; the mid time lies within it.
  EXPECT_NEAR(NanoKeit.Time[2] * 3, 1.1, 0.15);
  bool expected_time = false;
  for (const auto& [name, text] : NanoKeit.Labels) expected_time = expected_time || (name == "Label17" && text == "Exp.time:1.1s (50s)");
  EXPECT_TRUE(expected_time);
  const auto& box = NanoKeit.ReplyBox;
  EXPECT_EQ(box[0], "MEAS: 0000 0000 0000 0000");
  EXPECT_EQ(box[3], "1.0E-6");
  // 20 is the length of the reply text in characters: three fields of six and two commas.
  EXPECT_EQ(box[6], "Buffer length: 20 1.31");
  bool uv = false;
  // D is the largest minus the smallest valid reading, 2.000 - 1.000 uV, so the overflow must stay
  // out of the extremes as well.
  for (const auto& [name, text] : NanoKeit.Labels) uv = uv || text == "uV = 1.500 (0.500)  [D:1.000=X:2.000-M:1.000]";
  EXPECT_TRUE(uv);
}

TEST_F(BufferedVoltmeter_Test, BurstStatisticsMatchReference) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/burst_800.txt");
  double refMean = 0, refStd = 0;
  std::string reply;
  // The reference file holds mean, deviation and reply separated by white space, so the reply
  // itself must be one run of characters without blanks.
  ASSERT_TRUE(in >> refMean >> refStd >> reply);
  nano->Buffers = {reply};
  double mean = 0, dev = 0, time = 0;
  // VoltmeterReadBuffer takes no count or NPLC, unlike NanoKeitMeasureBuffer, so both are set
  // beforehand. 800 is the largest count the driver accepts.
  VoltmeterSetTrigCount(NanoKeit, 800);
  VoltmeterSetNplc(NanoKeit, 1);
  // -10 is the result of a burst that was fetched and evaluated; a stopped one gives 0 or -1.
  ASSERT_EQ(VoltmeterReadBuffer(NanoKeit, mean, dev, time), -10);
  EXPECT_EQ(NanoKeit.BufferCount, 800);
  EXPECT_NEAR(mean, refMean, 1e-12 * std::fabs(refMean));
  EXPECT_NEAR(dev, refStd, 1e-12 * refStd);
}

TEST_F(BufferedVoltmeter_Test, TriggerCountAndNplcSentOnceAndClamped) {
  // The order of the cases matters: the second 10 sends nothing because the first already set it.
  // An empty string stands for no traffic, and requests outside 2 to 800 are moved to the nearer
  // limit.
  for (auto [request, sent] : {std::pair{10, ":trig:coun 10; :data:poin 10"}, std::pair{10, ""},
                               std::pair{1, ":trig:coun 2; :data:poin 2"}, std::pair{900, ":trig:coun 800; :data:poin 800"}}) {
    nano->Transcript.clear();
    NanoKeitSetTrigCount(request);
    EXPECT_EQ(nano->Transcript, sent[0] ? std::vector<std::string>{sent} : std::vector<std::string>{}) << request;
  }
  nano->Transcript.clear();
  // 60 is cut to 50 and remembered as 50, so the second call has nothing to send. The 2001 has a
  // lower limit of 10.
  NanoKeitSetNplc(60);
  NanoKeitSetNplc(50);
  VoltmeterSetNplc(MultKeit, 20);
  EXPECT_EQ(nano->Transcript, std::vector<std::string>{":SENS:VOLT:NPLC 50"});
  EXPECT_EQ(mult->Transcript.back(), ":VOLT:DC:NPLC 10");
}

TEST_F(BufferedVoltmeter_Test, StopBeforeAndAtFullBuffer) {
  // STOP while the buffer fills: status 0 reported, nothing fetched.
  nano->NeverFull = true;
  NanoKeit.OnPoll = [] { NanoKeit.Stop = true; };
  // The results start at 1 so that a zero afterwards proves the stopped burst cleared them.
  double mean = 1, dev = 1, time = 1;
  EXPECT_EQ(VoltmeterReadBuffer(NanoKeit, mean, dev, time), 0);
  EXPECT_EQ(mean, 0);
  // The warning and the drained error queue went to the measurement log.
  EXPECT_TRUE(morvelan::PendingMessages().empty());
  std::ifstream log(bench.State().DataDirectory + "/" + Measurement_Log_Name);
  const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(logText.find("MeasNanoKeitBufferRead: 0"), std::string::npos) << logText;
  EXPECT_FALSE(NanoKeit.BurstBusy);
  // STOP in the round that sees the full buffer: the buffer is cleared.
  nano->NeverFull = false;
  nano->Transcript.clear();
  NanoKeitSetTrigCount(2);
  // Stop is still set from the burst above and the test does not clear it. Getting -1 here rather
  // than 0 shows that the old request does not end the new burst early.
  NanoKeit.OnPoll = [] {
    if (NanoKeit.PollReply == "65") NanoKeit.Stop = true;
  };
  EXPECT_EQ(VoltmeterReadBuffer(NanoKeit, mean, dev, time), -1);
  EXPECT_EQ(nano->Transcript.back(), "data:clear");
  EXPECT_EQ(mean, 0);
  // The 2001 sends nothing then.
  MultKeit.OnPoll = [] {
    if (MultKeit.PollReply == "65") MultKeit.Stop = true;
  };
  VoltmeterSetTrigCount(MultKeit, 2);
  EXPECT_EQ(VoltmeterReadBuffer(MultKeit, mean, dev, time), -1);
  EXPECT_EQ(mult->Transcript.back(), "*STB?");
  // A time-out ends like a stop, and the failed burst is not repeated.
  nano->NeverFull = true;
  NanoKeit.OnPoll = nullptr;
  // Cleared so that the count of "init" below covers this burst alone. The wait of at least 50 s
  // passes on the virtual clock.
  nano->Transcript.clear();
  EXPECT_FALSE(NanoKeitMeasureBuffer(1, 2, mean, dev, time));
  EXPECT_GE(morvelan::TimeSec(), 50);
  int inits = 0;
  for (const auto& c : nano->Transcript) inits += c == "init";
  EXPECT_EQ(inits, 1);
}

TEST_F(BufferedVoltmeter_Test, AutoRange) {
  // Bursts of two readings: their mean is the reading itself to the last
  // bit, so the boundary cases sit exactly on the limits.
  int trig = 2, nplc = 2;
  VoltmeterClampDefaults(NanoKeit, trig, nplc);
  nplc = 1;
  VoltmeterClampDefaults(MultKeit, trig, nplc);
  struct Case {
    BufferedVoltmeter* m;
    SimulatedBufferedVoltmeter* sim;
    double volts;
    int start;
    bool ok;
    int endRange;
  };
  // The upper limit of a range is exclusive: 0.002 V leaves range 1 while 0.0019 V stays. On range
  // 5 there is nowhere further to go, so 20 V on the 2182A and 10 V on the 2001 fail, with the
  // index left at 5 and a mean of 0.
  for (const Case& c : {Case{&NanoKeit, nano, 0.002, 1, true, 2}, Case{&NanoKeit, nano, 0.0019, 1, true, 1},
                        Case{&NanoKeit, nano, 19.9, 5, true, 5}, Case{&NanoKeit, nano, 20, 5, false, 5},
                        Case{&MultKeit, mult, 0.05, 1, true, 3}, Case{&MultKeit, mult, 9.99, 5, true, 5},
                        Case{&MultKeit, mult, 10, 5, false, 5}}) {
    // The voltage is copied into the function because the simulator keeps it after this case is
    // gone.
    c.sim->Volts = [v = c.volts] { return v; };
    double mean = 0, dev = 0, time = 0;
    const bool ok = VoltmeterReadAutoRange(*c.m, c.start, 1, mean, dev, time);
    EXPECT_EQ(ok, c.ok) << c.m->F->Unit << " " << c.volts;
    EXPECT_EQ(c.m->RangeIndex, c.endRange) << c.m->F->Unit << " " << c.volts;
    EXPECT_NEAR(mean, c.ok ? c.volts : 0.0, 1e-9);
  }
  // A burst of nothing but overflows moves on to the next range.
  nano->Volts = [] { return 0.001; };
  // Range 1 would accept 0.001 V, so ending on range 2 is due to the overflow burst alone. The
  // scripted reply serves one burst; the next reads Volts again.
  nano->Buffers = {"+9.9000000E+37,+9.9000000E+37"};
  double mean = 0, dev = 0, time = 0;
  EXPECT_TRUE(NanoKeitReadAutoRange(1, mean, dev, time));
  EXPECT_EQ(NanoKeit.RangeIndex, 2);
  EXPECT_NEAR(mean, 0.001, 1e-12);
  EXPECT_EQ(bench.View.Texts("LabelNanoTrigNplc").back(), " Nano  T:10 N:2 R:2/1");
}

TEST_F(BufferedVoltmeter_Test, ScannerAndReadWithTime) {
  mult->Transcript.clear();
  const double t0 = morvelan::TimeSec();
  // The result is the channel when the scanner switches, 0 when it is already closed and -1 when
  // it does not exist; only the first sends a command.
  EXPECT_EQ(MultKeitSelectChannel(3), 3);
  EXPECT_EQ(MultKeitSelectChannel(3), 0);
  EXPECT_EQ(MultKeitSelectChannel(11), -1);
  EXPECT_EQ(mult->Transcript, std::vector<std::string>{"ROUT:CLOS (@3)"});
  EXPECT_GE(morvelan::TimeSec() - t0, 0.25);  // send wait and the 200 ms settling, once
  EXPECT_LT(morvelan::TimeSec() - t0, 0.3);
  MultKeit.ReadWithTime = true;
  // Fields alternate between reading and time. A bad time invalidates its reading too, but the
  // mean of 1 and 3 mV is still 2 mV, so the Valid check is what proves the exclusion.
  mult->Buffers = {"+1.000000E-03,+0001.000,+2.000000E-03,xx,+3.000000E-03,+0003.500"};
  double mean = 0, dev = 0, time = 0;
  ASSERT_TRUE(MultKeitMeasureBuffer(3, 1, 3, mean, dev, time));
  EXPECT_NE(std::find(mult->Transcript.begin(), mult->Transcript.end(), ":form:elem read,time"), mult->Transcript.end());
  EXPECT_EQ(MultKeit.BufferCount, 3);
  EXPECT_EQ(MultKeit.Valid[2], 0);  // its time field does not parse
  EXPECT_NEAR(mean, 2e-3, 1e-15);
  // The meter's own time is kept as sent; the first reading's 1.000 is not subtracted.
  EXPECT_EQ(MultKeit.Time[3], 3.5);
  // The simulator's own reply in that format.
  ASSERT_TRUE(MultKeitMeasureBuffer(3, 1, 3, mean, dev, time));
  EXPECT_EQ(MultKeit.Valid[1] + MultKeit.Valid[2] + MultKeit.Valid[3], 3);
  // One interval is 35 ms, which agrees with the 350 ms expected for ten readings at NPLC 1.
  EXPECT_NEAR(MultKeit.Time[2], 0.035, 1e-9);
  // Two-wire resistance without instruments: a power of ten.
  bench.State().NoInstrumentMode = true;
  for (int k = 0; k < 5; ++k) {
    const double r = MultKeitMeasureResistance(2);
    const double e = std::log10(r);
    EXPECT_NEAR(e, std::round(e), 1e-12);
    EXPECT_GE(e, 0);
    EXPECT_LE(e, 9);
  }
  // The meter is put back to DC voltage after a resistance reading, even without instruments, so
  // that later bursts read volts.
  EXPECT_EQ(mult->Transcript.back(), ":SENS:FUNC \"VOLT:DC\"");
}

TEST_F(BufferedVoltmeter_Test, TerminalSaveAndAcal) {
  // Two command lines ending at a "#" line; each row shows "=> %s" while it
  // runs. The read time is the read wait and the simulated transfer.
  std::vector<std::string> box = {"*IDN?", ":SENS:VOLT:NPLC   2  # integration", "# end", ":TRIG:COUN?"};
  std::vector<std::string> shown;
  // The hook watches the rows while the terminal runs, since they are restored afterwards. It
  // refers to local variables, so it must be removed before they go out of scope.
  morvelan::SetProcessMessagesHook([&] {
    for (const std::string& row : box)
      if (row.rfind("=> ", 0) == 0 && (shown.empty() || shown.back() != row)) shown.push_back(row);
  });
  bench.State().DevicesInitialized = true;
  ASSERT_TRUE(VoltmeterTerminal(NanoKeit, 0, box, 0));
  morvelan::SetProcessMessagesHook(nullptr);
  // The text from "#" on is dropped and repeated blanks become one before sending. The line that
  // starts with "#" ends the run, so ":TRIG:COUN?" is never sent.
  EXPECT_EQ(shown, (std::vector<std::string>{"=> *IDN?", "=> :SENS:VOLT:NPLC 2"}));
  EXPECT_EQ(box[1], ":SENS:VOLT:NPLC   2  # integration");  // restored
  EXPECT_FALSE(bench.State().DevicesInitialized);
  const std::vector<std::string> tail(nano->Transcript.end() - 2, nano->Transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"*IDN?", ":SENS:VOLT:NPLC 2"}));
  ASSERT_EQ(NanoKeit.ReplyBox.size(), 6u);
  EXPECT_EQ(NanoKeit.ReplyBox[0], "KEITHLEY INSTRUMENTS INC.");
  // The identity is split at its commas into four rows, counted in the brackets. The NPLC command
  // returns nothing and adds no row.
  EXPECT_EQ(NanoKeit.ReplyBox[4], "= (4) 0.056s =====");
  EXPECT_EQ(NanoKeit.ReplyBox[5].rfind("Total time: ", 0), 0u);
  bench.State().MeasurementOn = true;
  EXPECT_FALSE(VoltmeterTerminal(NanoKeit, 0, box, 0));
  bench.State().MeasurementOn = false;

  // Save: the chart of a burst under the title and header.
  nano->Buffers = {"+1.0E-06,+2.5E-06"};
  double mean = 0, dev = 0, time = 0;
  ASSERT_TRUE(NanoKeitMeasureBuffer(1, 2, mean, dev, time));
  const std::string path = (bench.Root / "burst.dat").string();
  // The file dialog's answer must be queued before the save asks for it.
  bench.Prompter.files.push_back({true, morvelan::FileDialogResult{{path}, 1}});
  ASSERT_TRUE(VoltmeterSave(NanoKeit, "run 7"));
  EXPECT_EQ(bench.Prompter.calls.back().request.filter, "data (*.dat)|*.dat|All files (*.*)|*.*");
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "run 7 [" + morvelan::FormatDateTime("d.m.yyyy h:nn:ss", NanoKeit.BurstStart) + "]");
  EXPECT_EQ(lines[1], "   time[s]\tVoltage[uV]");
  EXPECT_EQ(lines[2], "     0.000\t     1.000");
  // The second point's time depends on the polling rounds, so its ten-character column is skipped.
  EXPECT_EQ(lines[3].substr(10), "\t     2.500");

  // ACAL asks first; on Yes the three commands go in order.
  bench.Prompter.dialogAnswers = {morvelan::mrNo, morvelan::mrYes};
  nano->Transcript.clear();
  EXPECT_FALSE(NanoKeitAcalStart());
  EXPECT_TRUE(nano->Transcript.empty());
  EXPECT_TRUE(NanoKeitAcalStart());
  NanoKeitAcalDone();
  EXPECT_EQ(bench.Prompter.Messages().back(), "Start ACAL?");
  EXPECT_EQ(nano->Transcript,
            (std::vector<std::string>{":CAL:UNPR:ACAL:INIT", ":CAL:UNPR:ACAL:STEP2", ":CAL:UNPR:ACAL:DONE"}));
}

}  // namespace
}  // namespace crandel
