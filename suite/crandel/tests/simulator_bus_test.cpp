// The bus layer on the simulator bus under either library: identification,
// the error queue, transcripts, and the failures a simulated instrument
// gives on request.
#include <gtest/gtest.h>

#include <string>

#include "suite/common/suite_clock.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/bus/simulator_bus.h"
#include "suite/crandel/control/crandel_state.h"

namespace crandel {
namespace {

// Runs one scripted conversation with a single simulated instrument, once per library. The
// commands and reads accumulate in its transcript and in the bus slot's counters, so the totals
// checked at the end depend on every earlier step.
TEST(Simulator_Bus, InstrumentsAnswerUnderBothLibraries) {
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
  for (int32_t library : {Gpib_Agilent, Gpib_NI}) {
    SCOPED_TRACE(library);
    // Both globals outlive an iteration, so state left by the first library would reach the
    // second.
    IeeeBus.reset();
    Program_State.reset();
    SimulatorBus bus;
    SimulatedInstrument nanovolt("KEITHLEY INSTRUMENTS INC.,MODEL 2182A,1,C01");
    bus.Attach(7, &nanovolt);
    IeeeBus.Backend = &bus;
    IeeeBus.GpibProtocol = library;
    int32_t h = -1;
    ASSERT_TRUE(IeeeOpen(7, h));
    EXPECT_EQ(h, library == Gpib_Agilent ? 31262 : 1);
    std::string reply;
    ASSERT_TRUE(IeeeSend(h, "*IDN?"));
    ASSERT_TRUE(IeeeRead(h, reply, 1));
    EXPECT_EQ(reply, nanovolt.Identity);
    nanovolt.ErrorQueue.push_back("-113,\"Undefined header\"");
    // The queued error comes out first; the second query finds the queue empty and gets the
    // no-error reply.
    for (const char* want : {"-113,\"Undefined header\"", "+0,\"No error\""}) {
      ASSERT_TRUE(IeeeSend(h, "SYST:ERR?"));
      ASSERT_TRUE(IeeeRead(h, reply, 1));
      EXPECT_EQ(reply, want);
    }
    EXPECT_TRUE(IeeeSend(h, ":SENS:FUNC 'VOLT'"));
    EXPECT_FALSE(IeeeRead(h, reply, 1));  // nothing to read: a time-out
    nanovolt.FailNextRead = SimulatedInstrument::Failure::NoAnswer;
    IeeeSend(h, "*IDN?");
    EXPECT_FALSE(IeeeRead(h, reply, 1));
    nanovolt.FailNextRead = SimulatedInstrument::Failure::Garbled;
    IeeeSend(h, "*IDN?");
    // A garbled reply still counts as a successful read and keeps its length, so only comparing
    // the content reveals it.
    EXPECT_TRUE(IeeeRead(h, reply, 1));
    EXPECT_NE(reply, nanovolt.Identity);
    EXPECT_EQ(reply.size(), nanovolt.Identity.size());
    // Three *IDN?, two SYST:ERR? and one :SENS:FUNC; failed reads remove nothing.
    EXPECT_EQ(nanovolt.Transcript.size(), 6u);
    EXPECT_EQ(nanovolt.Transcript[3], ":SENS:FUNC 'VOLT'");
    const int32_t slot = BusSlotOf(h);
    EXPECT_EQ(IeeeBus.Slots[static_cast<size_t>(slot)].ReadErr, 2);
    // One identification, two error replies and the garbled one.
    EXPECT_EQ(IeeeBus.Slots[static_cast<size_t>(slot)].ReadOk, 4);
    // Nobody at address 9.
    int32_t other = -1;
    EXPECT_FALSE(IeeeOpen(9, other));
    // Backend points to this iteration's local bus.
    IeeeBus.reset();
  }
}

}  // namespace
}  // namespace crandel
