// Instrument connection and initialisation (connection.h).
#include "suite/crandel/control/connection.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/comm_port.h"
#include "suite/crandel/bus/ieee_bus.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/files/measurement_log.h"
#include "suite/crandel/instruments/agilent34970a.h"
#include "suite/crandel/instruments/buffered_voltmeter.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/hp34401a.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/instruments/lakeshore.h"

namespace crandel {

namespace {

// Opens the instruments the cell uses, sends them their start-up commands and computes the
// gradient law of a measurement program. ConnectDevices has to run first: it leaves a handle for
// an instrument that answered, and InitDevices then picks its work from those handles. Both
// collect their outcome in a flag of Program_State that starts true and is cleared by a failing
// step, so one failure is enough to turn the pass negative. The screen is reached through View(),
// and InstallConnectionHooks lends the entry points to code that calls them through
// CrandelState::Hooks.
constexpr Colour Colour_Connected = Colour_LightGreen;

// The device number indexes DeviceUsed directly and without a range check, so pass one of the Dev_
// constants.
bool used(int device) { return Program_State.DeviceUsed[static_cast<size_t>(device)]; }
std::string device_name(int device) { return std::string(DeviceNames[static_cast<size_t>(device)]); }

// The format must hold exactly one %s, which receives the device name.
void progress(const std::string& format, int device) {
  View().ProgressStep(morvelan::FormatText(format, device_name(device)));
}

// One GPIB instrument: opened and asked "*IDN?" unless already open; a
// failed open or identification closes it again.
void connect_gpib(int32_t address, int32_t& handle, const std::function<bool(const std::string&)>& send,
                  const std::function<bool(std::string&)>& read, int device, bool withText = true) {
  // An open instrument is left alone, so calling ConnectDevices(true) again retries just the GPIB
  // instruments whose handle is not positive.
  if (handle > 0) return;
  if (withText) progress("Connecting GPIB - %s", device);
  IeeeOpen(address, handle);
  std::string reply;
  // The pause gives the instrument half a second between the open and its first query. It is spent
  // even when the open failed.
  morvelan::WaitMs(500);
  // The tests run left to right: nothing is sent without a positive handle, and no reply is
  // awaited when the send failed.
  if (handle > 0 && send("*IDN?") && read(reply)) {
    IeeeMonitorAddReply(reply);
    return;
  }
  IeeeClose(handle);
  // -1 marks the instrument as closed for the later "handle > 0" tests. Clearing DevicesConnected
  // here is how one silent instrument reaches ConnectDevices, since this function returns nothing.
  handle = -1;
  Program_State.DevicesConnected = false;
}

// The Eurotherm on its serial port: identified by register 122. A port that
// does not open or a model that is not identified marks only the Eurotherm
// failed.
void connect_eurotherm() {
  progress("Connecting COM - %s", Dev_Eurotherm);
  TCommPortDriver& port = EuroPort();
  port.SetComPort("COM2");
  port.Connect();
  // Model and handle are cleared before the port is tested, so a failed attempt cannot leave the
  // values of an earlier connection behind.
  Eurotherm.EuroModel = 0;
  Eurotherm.Handle = -1;
  if (port.Connected()) {
    int v = 0;
    double f = 0;
    std::string reply;
    EuroReadRegister(122, v, f, reply);
    // A register value that arrives as a negative 16-bit number is shifted to its unsigned form
    // before the comparison with the identities: -20000 becomes 45536.
    if (v < 0) v += 65536;
    for (int model = 1; model <= 4; ++model)
      if (EuroModels[static_cast<size_t>(model)].Identity == v) Eurotherm.EuroModel = model;
    // The handle becomes positive only once a model has matched. InitDevices therefore skips a
    // controller that opened but was not recognised.
    if (Eurotherm.EuroModel > 0) {
      Eurotherm.Handle = 2;
      EuroSetModelRegisters(Eurotherm.EuroModel);
      IeeeMonitorAddReply(morvelan::FormatText("Eurotherm %s", EuroModels[static_cast<size_t>(Eurotherm.EuroModel)].Name));
      EuroSetModelRegisters(Eurotherm.EuroModel);
      int decimals = 0, unit = 0, tc = 0;
      // These reads take their register numbers from Eurotherm.Reg, so they must stay after the
      // EuroSetModelRegisters call for the model found.
      EuroReadRegister(Eurotherm.Reg.Decimals, decimals, f, reply);
      EuroSetDecimals(decimals);
      EuroReadRegister(Eurotherm.Reg.Unit, unit, f, reply);
      Eurotherm.UnitIndex = unit;
      EuroReadRegister(Eurotherm.Reg.Thermocouple, tc, f, reply);
      Eurotherm.ThermocoupleIndex = tc;
      return;
    }
    // Reached when the port opened but no identity matched; the port is released so that a later
    // attempt starts from a closed one.
    port.Disconnect();
  }
  Program_State.DevicesConnected = false;
}

// The Eurotherm's handle is its serial port's number, never a bus handle:
// it is disconnected by closing the port.
void disconnect_eurotherm() {
  if (Eurotherm.Handle > 0) EuroPort().Disconnect();
  Eurotherm.Handle = -1;
}

// A handle of zero or below is left as it is. After a close the handle becomes -1, the value
// connect_gpib reads as "not open", so the next connect opens the instrument again.
void close_if_open(int32_t& handle) {
  if (handle > 0) IeeeClose(handle);
  if (handle > 0) handle = -1;
}

void label(const std::string& name, const std::string& text, bool ok) {
  View().InstrumentLabel(name, text, ok ? Colour_Connected : Colour_Failed);
}

// Shows bus number 7 and the two-digit address followed by the handle: address 9 with handle 3
// gives "709: 3". An instrument the cell does not use writes nothing, which lets several of them
// share one label name.
void gpib_label(const std::string& name, int device, int32_t address, int32_t handle) {
  if (!used(device)) return;
  label(name, morvelan::FormatText(" %s 7%2.2d: %d ", device_name(device), address, handle), handle >= 1);
}

// Some label names serve alternative instruments, for example lbGPIB13 for both LakeShores and the
// Eurotherm. Should a cell use two of them, the later call overwrites the earlier text.
void show_labels() {
  gpib_label("lbGPIB07", Dev_Keithley2182A, 7, NanoKeit.Access.Handle);
  gpib_label("lbGPIB07", Dev_Agilent34970A, 9, HP34970A.Handle);
  gpib_label("lbGPIB16", Dev_Keithley2001, 16, MultKeit.Access.Handle);
  gpib_label("lbGPIB24", Dev_Keithley2400, 24, SourKeit.Access.Handle);
  gpib_label("lbGPIB13", Dev_LakeShore336, 13, Lake336.Handle);
  gpib_label("lbGPIB13", Dev_LakeShore331, 12, Lake331.Handle);
  gpib_label("lbGPIB14", Dev_HP34401A, 14, HP34401A.Access.Handle);
  // The clamp keeps the table index within 0 to 4; entry 0 supplies the name while no model is
  // identified.
  if (used(Dev_Eurotherm))
    label("lbGPIB13",
          morvelan::FormatText(" %s %s: %d ", device_name(Dev_Eurotherm),
                               EuroModels[static_cast<size_t>(std::clamp(Eurotherm.EuroModel, 0, 4))].Name,
                               Eurotherm.Handle),
          Eurotherm.Handle >= 1);
  // One label carries both magnet handles, but its colour follows TM600 alone. TM600 is opened
  // after CS4, so it is the last link of the chain.
  if (used(Dev_CS4))
    label("lbGPIB04",
          morvelan::FormatText(" %s 7%2.2d: %d (7%2.2d: %d) ", device_name(Dev_CS4), 4, CryoMagnet.CS4.Handle, 1,
                               CryoMagnet.TM600.Handle),
          CryoMagnet.TM600.Handle >= 1);
  // The USB board counts 0 as a valid handle, unlike the bus instruments, whose handles start at
  // 1.
  if (used(Dev_K8055))
    label("lbGPIB00", morvelan::FormatText(" %s %d: %d ", device_name(Dev_K8055), K8055.K8055Card, K8055.CardHandle),
          K8055.CardHandle >= 0);
}

// The result is a constant true, which lets InitK8055 return it directly; the other callers ignore
// it.
bool show_step(bool show, int device) {
  if (show) progress("Init. Devices - %s", device);
  return true;
}

// InitDevices ignores the return values of the Init functions and looks at this flag, so an Init
// function that fails must call failed() as well as return false.
void failed() { Program_State.DevicesInitialized = false; }

}  // namespace

// The GPIB part is present for any cell, while the serial and USB parts appear only for a cell
// that uses them. A board without a backend object is shown as "none".
std::string BackendText() {
  std::string text = "GPIB: " + IeeeBus.BackendName;
  if (used(Dev_Eurotherm)) text += std::string(", serial COM2: ") + (SerialPorts.Hardware ? "hardware" : "simulator");
  if (used(Dev_K8055)) text += ", USB board: " + (K8055.Backend ? K8055.Backend->Name() : std::string("none"));
  return text;
}

// With true, opens what is not open yet; with false, closes the bus instruments and the Eurotherm.
// Both paths then run the same closing part, which derives the magnet state from the handles and
// repaints the labels, so the screen follows the handles in either direction.
void ConnectDevices(bool connect) {
  CrandelState& st = Program_State;
  View().lbGPIBdll(morvelan::FormatText(" %s ", IeeeBus.NiLibraryPath));
  if (connect) {
    SetLogRoutine("ConnectDevices");
    WriteLog("Instruments: " + BackendText());
    View().ProgressStart("Connecting ...", st.DeviceCount + 1);
    // Set before the first attempt because the connect functions only ever clear it. Moving it
    // below them would hide their failures.
    st.DevicesConnected = true;
    if (used(Dev_K8055)) {
      progress("Connecting USB - %s", Dev_K8055);
      K8055.CardHandle = K8055Connect(K8055.K8055Card);
      morvelan::WaitMs(500);
      // The cooling state is shown only with a board handle. A board that does not open leaves
      // DevicesConnected unchanged.
      if (K8055.CardHandle >= 0) RefrShowCoolingState();
    }
    if (used(Dev_Deditec)) View().ProgressStep("");
    if (used(Dev_Keithley2182A))
      connect_gpib(7, NanoKeit.Access.Handle, NanoKeitSend, NanoKeitRead, Dev_Keithley2182A);
    // Has to follow the nanovoltmeter's connection, because the choice of channel asks whether
    // that handle is open.
    UpdateSeebeckVoltageChannel();
    if (used(Dev_Keithley2001))
      connect_gpib(16, MultKeit.Access.Handle, MultKeitSend, MultKeitRead, Dev_Keithley2001);
    // The 34970A routines take an extra leading argument, so lambdas adapt them to the
    // one-argument form connect_gpib expects.
    if (used(Dev_Agilent34970A))
      connect_gpib(9, HP34970A.Handle, [](const std::string& c) { return HP34970ASend(1, c, true); },
                   [](std::string& r) { return HP34970ARead(1, r); }, Dev_Agilent34970A);
    if (used(Dev_Keithley2400))
      connect_gpib(24, SourKeit.Access.Handle, SourKeitSend, SourKeitRead, Dev_Keithley2400);
    if (used(Dev_LakeShore336)) connect_gpib(13, Lake336.Handle, Lake336Send, Lake336Read, Dev_LakeShore336);
    if (used(Dev_LakeShore331)) connect_gpib(12, Lake331.Handle, Lake331Send, Lake331Read, Dev_LakeShore331);
    if (used(Dev_Eurotherm)) connect_eurotherm();
    if (used(Dev_HP34401A)) connect_gpib(14, HP34401A.Access.Handle, HP34401ASend, HP34401ARead, Dev_HP34401A);
    // A cell with a CS4 still skips the magnet when MagnetOption is off; the handles then stay
    // unopened and MagnetAvailable ends up false.
    if (used(Dev_CS4) && st.MagnetOption) {
      const bool was_open = CryoMagnet.CS4.Handle > 0;
      connect_gpib(4, CryoMagnet.CS4.Handle, CS4Send, CS4Read, Dev_CS4);
      // TM600 is tried only when this pass opened CS4. It passes false for the text because CS4
      // has already shown the progress step for this device.
      if (!was_open && CryoMagnet.CS4.Handle > 0)
        connect_gpib(CryoMagnet.TM600.Address, CryoMagnet.TM600.Handle, TM600Send, TM600Read, Dev_CS4, false);
    }
    View().ProgressStep("");
    View().ProgressClose();
  } else {
    close_if_open(NanoKeit.Access.Handle);
    close_if_open(MultKeit.Access.Handle);
    close_if_open(SourKeit.Access.Handle);
    close_if_open(HP34970A.Handle);
    close_if_open(Lake336.Handle);
    close_if_open(Lake331.Handle);
    disconnect_eurotherm();
    close_if_open(HP34401A.Access.Handle);
    close_if_open(CryoMagnet.CS4.Handle);
    close_if_open(CryoMagnet.TM600.Handle);
  }
  // The magnet needs both of its own handles and a pass without failures. If a LakeShore does not
  // answer, for instance, the magnet is unavailable even with CS4 and TM600 open.
  st.MagnetAvailable = st.DevicesConnected && CryoMagnet.CS4.Handle > 0 && CryoMagnet.TM600.Handle > 0;
  ChannelDefs[Ch_H].Stab = st.MagnetAvailable;
  View().MagnetCommandsEnabled(st.MagnetAvailable);
  View().Panel5(st.DevicesConnected ? Colour_PanelBlue : Colour_Silver);
  View().ShowInstrumentPage();
  View().ReconnectVisible(true);
  View().lbGPIBcard(morvelan::FormatText(" %s ", IeeeBus.GpibProtocol == Gpib_NI ? "NI" : "Agilent"));
  show_labels();
  if (st.MagnetAvailable) {
    View().LabelMagON(" CryoMagnet ON ", Colour_Connected);
    // The magnet's stability set is chosen only while LastStabilitySet is below 2, so a value of 2
    // or more is kept across reconnects. The Stab flag is set again afterwards and is true
    // whatever that call did to the channel.
    if (StabLimits.LastStabilitySet < 2) UseMagnetStabilitySet();
    ChannelDefs[Ch_H].Stab = true;
  } else {
    View().LabelMagON(" CryoMagnet OFF ", Colour_Highlight);
    View().LabelMagSweep("", Colour_Keep);
    View().LabelMagTemp("", Colour_Keep);
    View().LabelCoolMag("", Colour_Keep);
  }
  View().Write("LabelCell", "", st.DevicesConnected ? Colour_Connected : Colour_Highlight);
  // Comes last because the Stab flag of Ch_H, changed above, has its final value only now.
  LayoutStabWindow();
}

// Runs the set-up of the instruments that have a handle and reports whether none of them failed.
// An instrument without a handle is skipped and does not count as a failure here.
bool InitDevices() {
  CrandelState& st = Program_State;
  View().LabelR1("", Colour_Yellow);
  ShowReadStatus("Init. Devices");
  View().ProgressStart("Init. Devices ...", st.DeviceCount + 1);
  // Assumed true at the start; the Init functions clear it through failed().
  st.DevicesInitialized = true;
  if (K8055.CardHandle >= 0 && used(Dev_K8055)) InitK8055(true);
  if (NanoKeit.Access.Handle > 0) InitVoltsNanoKeit(true);
  if (MultKeit.Access.Handle > 0) InitVoltsMultKeit(true);
  if (HP34970A.Handle > 0) InitAgilent34970A(true);
  if (SourKeit.Access.Handle > 0) InitKeithley2400(true);
  if (Lake336.Handle > 0) InitLakeShore336(true);
  if (Lake331.Handle > 0) InitLakeShore331(true);
  if (Eurotherm.Handle > 0) InitEurotherm(true);
  if (HP34401A.Access.Handle > 0) InitHP34401A(true);
  if (st.MagnetAvailable) InitCryoMagnet(true);
  // Without instruments the pass is declared good and its collected messages are dropped, so
  // ShowMessages below has none of them to show.
  if (st.NoInstrumentMode) {
    st.DevicesInitialized = true;
    morvelan::ClearMessages();
  }
  // The result is copied before InitAlways is applied. With InitAlways a failed pass still shows
  // the error and returns false, yet leaves DevicesInitialized true for the rest of the program.
  const bool result = st.DevicesInitialized;
  View().LabelR1("", result ? Colour_Highlight : Colour_Failed);
  ShowReadStatus(result ? "Init. devices OK" : "Init. devices ERROR");
  View().ProgressClose();
  morvelan::ShowMessages();
  if (Connection.InitAlways) st.DevicesInitialized = true;
  return result;
}

// The resets discard the settings sent by the Init functions, which is why DevicesInitialized is
// cleared at the end: InitDevices has to run again to send them. The heater setpoint goes to 0 and
// the magnet is swept to zero as part of the same step.
void ResetDevices() {
  HP34401ASend("*RST");
  MultKeitSend("*RST;STAT:PRES;*CLS");
  morvelan::WaitMs(500);
  SourKeitSend("*RST");
  morvelan::WaitMs(500);
  Lake336SetRampSetpoint(Lake336.Loop, 0, 0);
  CS4SweepZeroFast();
  Program_State.DevicesInitialized = false;
  ShowReadStatus("Reset all devices");
}

// The board gets no commands here; only the progress step is shown.
bool InitK8055(bool show) { return show_step(show, Dev_K8055); }

// The table is read at indices 1 to 5, so it needs six entries, with entry 0 unused. Matching is
// exact: in a table with 0.1 at index 2, the reply "0.1" gives 2, while "0.12" gives 1. A reply
// that is not a number is taken as 0.
int RangeIndexOfReply(const std::string& reply, const double* ranges) {
  double v = 0;
  if (!morvelan::StrToRealOk(morvelan::DelBlanks(reply), v)) v = 0;
  for (int i = 1; i <= 5; ++i)
    if (ranges[i] == v) return i;
  return 1;
}

namespace {

// The burst set-up shared by both voltmeters (steps 3 of the set-ups).
void burst_setup(BufferedVoltmeter& m) {
  // The order matters: the buffer is emptied and told what to store before :INIT starts the
  // readings, and the data query comes last.
  for (const char* c : {":DATA:CLEAR", ":DATA:FEED SENS", ":DATA:FEED:CONT NEXT", ":INIT", ":DATA:DATA?"})
    VoltmeterSend(m, c);
  morvelan::WaitMs(1000);
  // This first burst only exercises the set-up; its values are read so they do not stay queued
  // ahead of the next reply, and are then discarded.
  std::string dropped;
  VoltmeterRead(m, dropped);
  morvelan::WaitMs(1000);
  VoltmeterReadErrors(m);
}

// Asks the meter which range it is on and sets that range by its index, so RangeIndex agrees with
// the instrument. Only the nanovoltmeter also updates the settings display and the channel label.
void range_from_reply(BufferedVoltmeter& m, const std::string& query) {
  std::string reply;
  VoltmeterSend(m, query);
  VoltmeterRead(m, reply);
  const int index = RangeIndexOfReply(reply, m.F->Ranges.data());
  VoltmeterSetRange(m, index);
  m.RangeIndex = index;
  if (&m == &NanoKeit) {
    VoltmeterShowSettings(m);
    View().LabelChannel(morvelan::FormatText(" %s ", reply));
  }
}

// Common frame of both voltmeter set-ups: reset, the meter's own commands, its buffer set-up, then
// the error check. The check stands last so that it comes after the commands of setup() too.
bool init_voltmeter(BufferedVoltmeter& m, const char* routine, int nplc,
                    std::initializer_list<const char*> commands, void (*setup)()) {
  SetLogRoutine(routine);
  VoltmeterSend(m, "*RST; :STAT:PRES; *CLS");
  morvelan::WaitMs(500);
  // Only records a value; no command is sent on this line. The setup function then makes its own
  // NPLC call.
  m.SentNplc = nplc;
  VoltmeterSetTimeout(m, 3000);
  morvelan::WaitMs(200);
  for (const char* c : commands) VoltmeterSend(m, c);
  setup();
  if (VoltmeterReadErrors(m)) {
    failed();
    morvelan::ShowMessages();
    return false;
  }
  return true;
}

}  // namespace

// Range index 0 is set before the burst and the range is queried after it, so range_from_reply
// works with the range the meter holds once it has measured.
void NanoKeitSetupBuffer() {
  for (const char* c : {":SENS:VOLT:DIG 8", ":FORM:ELEM READ", ":SENS:CHAN 1"}) NanoKeitSend(c);
  NanoKeitSetNplc(1);
  NanoKeitSetTrigCount(3);
  NanoKeitSetRange(0);
  burst_setup(NanoKeit);
  range_from_reply(NanoKeit, ":SENS:VOLT:CHAN1:RANG?");
  LogWarnings();
}

void MultKeitSetupBuffer() {
  MultKeitSend(":FORM:ELEM READ");
  // The code of Ch_Vup is used as the scanner channel only when it lies in 1 to 10; a code of 0 or
  // 12 falls back to channel 1.
  const int vup = ChannelDefs[Ch_Vup].Code;
  MultKeitSelectChannel(vup >= 1 && vup <= 10 ? vup : 1);
  VoltmeterSetNplc(MultKeit, 1);
  VoltmeterSetTrigCount(MultKeit, 3);
  VoltmeterSetRange(MultKeit, 0);
  burst_setup(MultKeit);
  range_from_reply(MultKeit, ":VOLT:RANG:UPP?");
  LogWarnings();
}

bool InitVoltsNanoKeit(bool show) {
  show_step(show, Dev_Keithley2182A);
  return init_voltmeter(NanoKeit, "InitVoltsNanoKeit", 5, {":SENS:FUNC \"VOLT:DC\"", ":SENS:VOLT:CHAN1:RANG 0.01"},
                        NanoKeitSetupBuffer);
}

bool InitVoltsMultKeit(bool show) {
  show_step(show, Dev_Keithley2001);
  return init_voltmeter(MultKeit, "InitVoltsMultKeit", 1, {":VOLT:DIG 9", ":SENS:FUNC \"VOLT:DC\"", ":data:egr full"},
                        MultKeitSetupBuffer);
}

bool InitAgilent34970A(bool show) {
  show_step(show, Dev_Agilent34970A);
  auto send = [](const std::string& c) { HP34970ASend(1, c, true); };
  send("*RST");
  morvelan::WaitMs(500);
  // Builds a channel list by appending ",%d" and then removing the first comma: 101 and 102 give
  // ",101,102", then " (@,101,102)" and finally " (@101,102)".
  auto list = [](std::initializer_list<int> channels) {
    std::string text;
    for (int c : channels) text = morvelan::FormatText("%s,%d", text, c);
    text = morvelan::FormatText(" (@%s)", text);
    const size_t at = text.find("@,");
    if (at != std::string::npos) text.erase(at + 1, 1);
    return text;
  };
  const std::string tc = list({101, 102, 103, 104}), volts = list({111, 112, 113, 114});
  static const char* const letters[3] = {"S", "K", "E"};
  // ThermocoupleType selects the letter: 0 is S, 1 is K, 2 is E. A value outside this range is
  // clamped, so 5 is sent as E.
  send(morvelan::FormatText("CONF:TEMP TC,%s,1,MAX,%s", letters[std::clamp(Program_State.ThermocoupleType, 0, 2)], tc));
  send(morvelan::FormatText("SENS:TEMP:NPLC 2,%s", tc));
  send(morvelan::FormatText("UNIT:TEMP K,%s", tc));
  send(morvelan::FormatText("CONF:VOLT:DC AUTO,MAX,%s", volts));
  send(morvelan::FormatText("SENS:VOLT:NPLC 2,%s", volts));
  if (HP34970AReadErrors(1) > 0) {
    failed();
    return false;
  }
  return true;
}

bool InitKeithley2400(bool show) {
  show_step(show, Dev_Keithley2400);
  SourKeitSend("*RST; :STAT:PRES; *CLS");
  morvelan::WaitMs(500);
  SourKeitSend(":SOUR:FUNC CURR");
  SourKeitSend(":SENS:FUNC \"CURR\"");
  SourKeitSend(":ROUT:TERM REAR");
  // Keeps the program's view of the heater in step with the *RST above, which switches the source
  // output off.
  Heater.OutputOn = false;
  if (SourKeitReadErrors()) {
    failed();
    morvelan::ShowMessages();
    return false;
  }
  return true;
}

bool InitLakeShore336(bool show) {
  show_step(show, Dev_LakeShore336);
  const int loop = Lake336.Loop;
  const std::string input(1, Lake336.Input);
  // The wait between commands is raised to 60 for this long sequence and set to 20 at the end. A
  // return added in between must restore it too.
  Lake336.SendWait = 60;
  Lake336Send(morvelan::FormatText("TLIMIT %s,%d", input, 350));
  // The square root of 0.7 is sent with three decimals, as 0.837.
  Lake336Send(morvelan::FormatText("HTRSET %d,2,0,%4.3f,2", loop, std::sqrt(0.7)));
  Lake336Send(morvelan::FormatText("OUTMODE %d,2,%d,1", loop, 1));
  Lake336Send(morvelan::FormatText("INNAME A,%s", "Treg"));
  Lake336Send(morvelan::FormatText("INNAME B,%s", "Tabs"));
  Lake336Send(morvelan::FormatText("INNAME C,%s", "Tabs"));
  Lake336Send(morvelan::FormatText("INNAME D,%s", "Txx"));
  Lake336Send(morvelan::FormatText("DISPLAY 4,%d,%d", 1, loop));
  for (int field = 5; field <= 8; ++field) Lake336Send(morvelan::FormatText("DISPFLD %d,%d,1", field, 0));
  Lake336Send(morvelan::FormatText("DISPFLD 3,%d,1", 0));
  Lake336Send(morvelan::FormatText("DISPFLD 4,%d,1", 0));
  Lake336Send("INTYPE A,3,1,0,0,1");
  Lake336Send("INCRV A,21");
  const int cell = Program_State.CellType;
  // The sensor input depends on the cell: bulk and film cells use input B, LT-SSE uses input C,
  // and the second display field and DisplayInput follow that choice. Any other cell type gets
  // just the common commands above.
  if (cell == Cell_LT_Bulk || cell == Cell_LT_Film) {
    Lake336.DisplayInput = 2;
    Lake336Send(morvelan::FormatText("DISPFLD 1,%d,1", 1));
    Lake336Send(morvelan::FormatText("DISPFLD 2,%d,1", 2));
    Lake336SetDisplay(true, false);
    for (const char* c : {"INTYPE B,1,1,0,0,1", "INCRV B,1", "INTYPE C,0,1,0,0,1", "INTYPE D,0,1,0,0,1"})
      Lake336Send(c);
  } else if (cell == Cell_LT_SSE) {
    Lake336.DisplayInput = 3;
    Lake336Send(morvelan::FormatText("DISPFLD 1,%d,1", 1));
    Lake336Send(morvelan::FormatText("DISPFLD 2,%d,1", 3));
    Lake336Send("INTYPE B,0,1,0,0,1");
    Lake336Send("INTYPE C,3,1,0,0,1");
    Lake336Send(Program_State.SseCellVariant == 2 ? "INCRV C,24" : "INCRV C,25");
  }
  Lake336.SendWait = 20;
  return true;
}

bool InitLakeShore331(bool show) {
  show_step(show, Dev_LakeShore331);
  const int loop = Lake331.Loop;
  const std::string input(1, Lake331.Input);
  // Same scheme as for the 336, with a wait of 300 during the set-up and 100 afterwards.
  Lake331.SendWait = 300;
  Lake331Send(morvelan::FormatText("CSET %d,%s,1,1,2", loop, input));
  Lake331Send(morvelan::FormatText("CMODE %d,%d", loop, 1));
  Lake331Send(morvelan::FormatText("INCRV %s,22", input));
  Lake331Send("ANALOG  0,3,1,0,0,0,0");
  Lake331Send("DISPFLD 1,1,1");
  Lake331Send("DISPFLD 2,1,2");
  Lake331.SendWait = 100;
  return true;
}

bool InitEurotherm(bool show) {
  show_step(show, Dev_Eurotherm);
  // Models 3 and 4 take the setpoint limits from the floating-point result of a read; the others
  // use the integer divided by EuroScale. With a scale of 10, an integer of 12000 means 1200.
  const bool big = Eurotherm.EuroModel == 3 || Eurotherm.EuroModel == 4;
  int decimals = 0, unit = 0, tc = 0;
  double f = 0;
  std::string reply;
  EuroReadRegister(Eurotherm.Reg.Decimals, decimals, f, reply);
  if (big) EuroSetDecimals(decimals);
  else Eurotherm.DecimalIndex = decimals;
  EuroReadRegister(Eurotherm.Reg.Unit, unit, f, reply);
  Eurotherm.UnitIndex = unit;
  EuroReadRegister(Eurotherm.Reg.Thermocouple, tc, f, reply);
  Eurotherm.ThermocoupleIndex = tc;
  EuroReadPidLimit();
  bool ok = true;
  // Only an unknown unit makes the set-up fail. An unknown thermocouple is replaced by index 8 and
  // an unusable number of decimals by 1, and the set-up goes on.
  if (Eurotherm.UnitIndex < 0 || Eurotherm.UnitIndex > 3) {
    Eurotherm.UnitIndex = 4;
    ok = false;
  }
  if (Eurotherm.ThermocoupleIndex < 0 || Eurotherm.ThermocoupleIndex > 7) Eurotherm.ThermocoupleIndex = 8;
  if (Eurotherm.DecimalIndex < 0 || Eurotherm.DecimalIndex > 2) EuroSetDecimals(1);
  int lo = 0, hi = 0;
  double flo = 0, fhi = 0;
  EuroReadRegister(Eurotherm.Reg.SetpointLow, lo, flo, reply);
  EuroReadRegister(Eurotherm.Reg.SetpointHigh, hi, fhi, reply);
  Eurotherm.MinSetpoint = big ? flo : lo / Eurotherm.EuroScale;
  Eurotherm.MaxSetpoint = big ? fhi : hi / Eurotherm.EuroScale;
  // Unit index 0 is the case that needs conversion, so that both limits are held in kelvin.
  if (Eurotherm.UnitIndex == 0) {
    EuroCelsiusKelvin(Eurotherm.MinSetpoint, 1);
    EuroCelsiusKelvin(Eurotherm.MaxSetpoint, 1);
  }
  EuroShowConfiguration();
  if (!ok) failed();
  return ok;
}

bool InitHP34401A(bool show) {
  show_step(show, Dev_HP34401A);
  HP34401ASend("*RST");
  morvelan::WaitMs(500);
  for (const char* c : {"ZERO:AUTO OFF", "CONF:VOLT:DC 10,0.00001", "VOLT:DC:NPLC 1", "TRIG:COUN 10"}) HP34401ASend(c);
  if (HP34401AReadErrors()) {
    failed();
    return false;
  }
  return true;
}

bool InitCryoMagnet(bool show) {
  show_step(show, Dev_CS4);
  CS4Send("*RST");
  morvelan::WaitMs(500);
  CS4Send("UNITS T");
  return true;
}

// Puts a line through the two end points, over log10(T) or over T. The end temperatures must
// differ, and be positive for the logarithmic law. With gradients 1 and 10 K at 3 and 300 K the
// slope is 9 / 2 = 4.5 and the intercept about -1.147, which gives 5.5 K at 30 K.
void GradientLawSetup() {
  Connection_Type& c = Connection;
  double b = 0;
  if (c.GradientLawLog) {
    b = (c.GradientHigh - c.GradientLow) / (std::log10(c.GradientTempHigh) - std::log10(c.GradientTempLow));
    c.GradientIntercept = c.GradientLow - b * std::log10(c.GradientTempLow);
  } else {
    b = (c.GradientHigh - c.GradientLow) / (c.GradientTempHigh - c.GradientTempLow);
    c.GradientIntercept = c.GradientLow - b * c.GradientTempLow;
  }
  c.GradientSlope = b;
}

// Uses the slope and intercept left by GradientLawSetup, so that must run after the end points
// change. Temperatures below 1 K count as 1 K, which keeps the logarithm at zero or above, and the
// result never drops below Minimal_Gradient.
double DesiredGradient(double kelvin) {
  const Connection_Type& c = Connection;
  const double t = std::max(kelvin, 1.0);
  const double g = c.GradientIntercept + c.GradientSlope * (c.GradientLawLog ? std::log10(t) : t);
  return std::max(g, Settings.Minimal_Gradient);
}

void InstallConnectionHooks(CrandelState& state) {
  CrandelHooks& h = state.Hooks;
  h.InitDevices = InitDevices;
  h.InitVoltsNanoKeit = InitVoltsNanoKeit;
  h.InitVoltsMultKeit = InitVoltsMultKeit;
  h.InitEurotherm = InitEurotherm;
  h.ResetDevices = ResetDevices;
  // UpdateSeebeckVoltageChannel asks this hook; until it is installed, the deltV channel is
  // chosen.
  h.NanoVoltmeterOpen = [] { return NanoKeit.Access.Handle > 0; };
}

}  // namespace crandel
