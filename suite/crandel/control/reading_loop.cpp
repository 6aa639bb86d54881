// The reading loop, its stop and the status texts (reading_loop.h).
#include "suite/crandel/control/reading_loop.h"

#include <fstream>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/control/timed_question.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"

namespace crandel {

namespace {

// Runs continuous reading and keeps the program flags and the view's texts in step with it.
// ReadingLoop stays in its do-while until ReadingOn goes false, so a start returns only after the
// stop. The stop has to come from a call made inside a cycle or a wait, usually ReadButtonClick
// leading to StopReading. ShowReadStatus is the point where flag, menu, controls and label change
// together. The remaining functions carry sample, graph and layout state from the program state to
// the view.
void step_status(const std::string& text) {
  if (Program_State.Hooks.ShowStepStatus) Program_State.Hooks.ShowStepStatus(text, 0);
}

void set_idle_controls(bool idle) { View().SetIdleControls(idle); }

void read_button(bool on) {
  // Kept beside the view's button because ReadButtonClick tests this flag, not the widget.
  ReadingLoopState.ReadButtonEnabled = on;
  View().ReadButtonEnabled(on);
}

}  // namespace

void ReadingLoop() {
  CrandelState& st = Program_State;
  // ReadingOn doubles as the guard against nesting a second loop inside a running one.
  if (st.ReadingOn) return;
  read_button(false);
  if (!st.DevicesInitialized) InitDevices();
  // InitDevices reports through the flag, so it is tested again; on failure the button comes back
  // and no reading state has been touched.
  if (!st.DevicesInitialized) {
    read_button(true);
    return;
  }
  st.ReadingOn = true;
  set_idle_controls(false);
  ShowReadStatus("READ ON");
  step_status("Reading");
  ShowRunState(1);
  ResetAllChannelStats();
  // Replaces the limit that set_maximum_cycles leaves here when a limits file or grid is applied.
  ChannelStats.CycleLimit = 0;
  ChannelStats.ReadingStartTime = morvelan::TimeSec();
  morvelan::WaitMsProcess(1000);
  // Must come before the loop: ReadButtonClick ignores clicks while the flag is off, and such a
  // click is what stops the loop.
  read_button(true);
  do {
    ReadingCycle();
    // A stop that arrived during the cycle skips the pause.
    if (st.ReadingOn) WaitReadingInterval();
  } while (st.ReadingOn);
  ShowReadStatus("READ OFF");
  read_button(true);
}

// Waits in slices so that a stop is noticed early. With an interval of 5000 ms the first wait
// takes 2000 ms, the label then shows "PAUSE:5.0s", and about fifteen 200 ms steps follow, each
// preceded by a test of ReadingOn. An interval up to 2000 ms is normally used up by the first wait
// and shows no pause text.
void WaitReadingInterval() {
  const double start = morvelan::TimeSec();
  const std::string kept = CycleState.CycleText;
  const int interval = ReadingLoopState.ReadingInterval;
  morvelan::WaitMsProcess(std::min(interval, 2000));
  // Taken from the clock, not by adding up the slices, so time spent in handlers during a wait
  // counts too.
  double remaining = interval / 1000.0 - (morvelan::TimeSec() - start);
  if (remaining > 0)
    View().LabelR2(morvelan::FormatText("%s %s:%3.1fs ", kept, "PAUSE", interval / 1000.0));
  while (remaining > 0 && Program_State.ReadingOn) {
    morvelan::WaitMsProcess(200);
    remaining = interval / 1000.0 - (morvelan::TimeSec() - start);
  }
  View().LabelR2(kept);
}

// Only a running measurement is confirmed through Proved; plain reading stops without a question.
// With no reading on, the call just gives the idle controls back.
void StopReading() {
  CrandelState& st = Program_State;
  if (!st.ReadingOn) {
    set_idle_controls(true);
    return;
  }
  const std::string question = st.MeasurementOn ? "Stop Measurement?" : "Stop Reading?";
  // The controls are already idle while the question is open; the "no" branch takes them back.
  set_idle_controls(true);
  const bool yes = st.MeasurementOn ? Proved(question) : true;
  if (yes) {
    st.ReadingOn = false;
    st.MeasurementOn = false;
    // "WAIT" changes the label alone. ReadingLoop writes "READ OFF" itself once its current cycle
    // or pause has ended.
    ShowReadStatus("WAIT");
    NanoKeit.Stop = true;
    MultKeit.Stop = true;
    step_status(" ");
  } else {
    set_idle_controls(false);
  }
  morvelan::WaitMsProcess(1000);
}

void ReadButtonClick() {
  if (!ReadingLoopState.ReadButtonEnabled) return;
  // Blocks further clicks while a stop is being asked and waited for. On a start, ReadingLoop
  // turns the button on again itself, and the stopping click then runs nested inside this one.
  read_button(false);
  if (Program_State.ReadingOn) StopReading();
  else ReadingLoop();
  read_button(true);
}

// The text is also a command: exactly "READ ON" or "READ OFF" switches the flag, controls and
// menu, while another text changes only the label. Rewording either one means changing its callers
// too.
void ShowReadStatus(const std::string& text) {
  CrandelState& st = Program_State;
  const std::string line = morvelan::FormatText(" %s: %s ", morvelan::FormatDateTime("hh:nn:ss", morvelan::Now()), text);
  if (text == "READ ON") {
    st.ReadingOn = true;
    set_idle_controls(false);
    View().LabelR1(line, Colour_LightGreen);
    ReadingLoopState.StartEnabled = false;
    ReadingLoopState.StopEnabled = true;
    View().ReadMenuState(false, true);
  } else if (text == "READ OFF") {
    st.ReadingOn = false;
    set_idle_controls(true);
    ShowRunState(0);
    View().LabelR1(line, Colour_Face);
    ReadingLoopState.StartEnabled = true;
    ReadingLoopState.StopEnabled = false;
    View().ReadMenuState(true, false);
  } else {
    View().LabelR1(line);
  }
  morvelan::ProcessMessages();
}

void ShowRunState(int kind) {
  static const char* const texts[3] = {"", " >> Reading ON - ESC to stop << ", " >> MEASUREMENT ON - ESC TO STOP << "};
  // A kind other than 1 or 2 becomes 0, which keeps the index inside the table and shows the blank
  // text.
  const int k = kind == 1 || kind == 2 ? kind : 0;
  View().RunState(texts[k], k == 0 ? Colour_Face : Colour_LightGreen);
}

void SetStatusPanel(int panel, const std::string& text) {
  View().StatusPanel(panel, text);
  morvelan::ProcessMessages();
}

void ToggleFillGraphs() {
  ReadingLoop_Type& r = ReadingLoopState;
  r.FillGraphsChecked = !r.FillGraphsChecked;
  ReadingGraphs.Filled = r.FillGraphsChecked;
  View().GraphsFill(r.FillGraphsChecked);
  // The time origin moves only while the graphs are empty, since points already drawn are placed
  // against the old one.
  if (View().GraphsEmpty()) ReadingGraphs.TimeOrigin = morvelan::TimeSec();
}

void ShowSampleLabels() {
  const CrandelState& st = Program_State;
  const tSample& s = st.Sample;
  View().LabelSampleID(morvelan::FormatText(" %s ", s.Sample_ID));
  View().LabelSampleFileName(morvelan::FormatText(" %s ", s.DataFile));
  View().LabelSampleHeader(morvelan::FormatText(" %s ", s.Header));
  const std::string name = morvelan::FileNameOnly(s.DataFile);
  View().Caption(morvelan::FormatText("%s%s", st.WindowTitle, name.empty() ? std::string() : " - " + name));
  View().LabelSizeFactor(morvelan::FormatText(" SizeFactor[m-1]: %6.3f ", s.Size_Factor));
  View().LabelContactDist(morvelan::FormatText(" Contacts(mm): %4.2f ", s.Contact_Dist_mm));
  View().LabelWidthThickness(morvelan::FormatText(" Width,Thick(mm): %4.2fx%4.2f ", s.Width_mm, s.Thickness_mm));
  View().LabelTMHranges(morvelan::FormatText(" %s ", st.ProgramRangesText));
}

// With clear false the lines are added below what the memo already holds.
void ShowSampleWindow(bool clear) {
  const CrandelState& st = Program_State;
  const tSample& s = st.Sample;
  View().SampleCaption(morvelan::FormatText(" %s", s.DataFile));
  if (clear) View().ClearSampleMemo();
  View().SampleMemoLine(morvelan::FormatText("[%s]%s", s.Sample_ID, s.Header));
  View().SampleMemoLine(morvelan::FormatText(
      "%4.3f/(%4.3fx%5.4f) (mm) => Size factor(m-1)=%5.3f;  Length(mm)=%4.3f", s.Contact_Dist_mm, s.Width_mm,
      s.Thickness_mm, s.Size_Factor, s.Length_mm));
  View().SampleMemoLine(s.Date);
  View().SampleMemoLine(std::string(80, '='));
  for (const std::string& line : st.ProgramListing) View().SampleMemoLine(line);
  ShowSampleLabels();
}

void SetDisplaysOff(bool off) {
  ReadingLoopState.DisplaysOff = off;
  View().SetDisplaysOff(off);
  DisplayMessageMode(off ? " " : "");
}

void SetProgramReady(bool flag) {
  Program_State.ProgramReady = flag;
  View().Write("ProgramReady", flag ? "1" : "0");
  if (flag) ShowSampleWindow(true);
}

void AppendMertepSeparator() {
  const std::string path = morvelan::ChangeFileExt(Program_State.Sample.DataFile, ".mertep");
  // Tests the data file name and not path, because changing the extension of an empty name can
  // still give a non-empty path.
  if (Program_State.Sample.DataFile.empty()) return;
  // Append mode keeps earlier contents, and binary mode keeps "\r\n" from being translated on
  // Windows.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (out) out << "\r\n";
}

void LayoutStabWindow() {
  CrandelState& st = Program_State;
  if (!st.DeviceUsed[Dev_CS4]) RemoveStabLine(st.CellType, Ch_H);
  InstallCellChannels(st.CellType);
  // Has to precede the loop below, which copies the flags into the sets.
  if (st.CellType == Cell_HT_Bulk) ChannelDefs[Ch_Vsum].Stab = true;
  // Copies the Stab flag alone, so the limits already held in each set survive a new layout.
  for (int s = 0; s <= StabLimits.LastStabilitySet; ++s)
    for (int c = 0; c < Reading_Channels; ++c)
      StabLimits.StabilitySets[static_cast<size_t>(s)][static_cast<size_t>(c)].Stab =
          ChannelDefs[static_cast<size_t>(c)].Stab;
  for (int c = 0; c < Reading_Channels; ++c) {
    Readings[static_cast<size_t>(c)].Active = false;
    ChannelBoxes.Checked[static_cast<size_t>(c)] = false;
  }
  View().LayoutStabWindow();
}

// ShowStepStatus is not set here, which is why step_status tests that hook before calling it.
void InstallReadingLoopHooks(CrandelState& state) {
  state.Hooks.StopReading = StopReading;
  state.Hooks.ShowReadStatus = ShowReadStatus;
  state.Hooks.ShowRunState = ShowRunState;
}

}  // namespace crandel
