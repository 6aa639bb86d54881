// The buffered voltmeters: the Keithley 2182A nanovoltmeter (GPIB 7) and the
// Keithley 2001 multimeter with its scanner (GPIB 16). Both take a triggered
// burst of readings into the instrument's buffer, poll the status byte until
// the buffer is full, fetch it and average it; an automatic range search sits
// above the burst. One implementation serves both, parameterised by the
// family table of each instrument; the NanoKeit*/MultKeit* functions are
// the two instances' entry points.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "suite/crandel/bus/instrument_access.h"
#include "suite/crandel/bus/simulator_bus.h"

namespace crandel {

// What distinguishes the members of the family.
struct VoltmeterFamily {
  std::string Unit;           // "NanoKeit" / "MultKeit"
  int32_t Address = 0;
  std::string ErrorPrefix;    // "Keithley2182A" / "Keithley2001"
  std::array<double, 6> Ranges{}, Limits{};  // [1..5], V
  std::string AutoRangeCommand, RangeCommand;  // "%s" takes the range value
  std::string NplcCommand;
  int NplcMax = 50, DefaultNplc = 2;
  std::string StatusPreset;
  bool ClearOnStopAtFull = true;  // "data:clear" when stopped in the round that saw 65
  std::string FailureFormat;      // "MeasNanoKeitBufferRead: %s"
  std::string SettingsLabelFormat;  // main-window label
  bool HasScanner = false;
  // Expected burst duration, ms.
  std::function<int64_t(int count, int nplc)> ReadingTimeMs;
};
const VoltmeterFamily& Family2182A();
const VoltmeterFamily& Family2001();

constexpr int Voltmeter_Buffer_Size = 800;

struct BufferedVoltmeter {
  explicit BufferedVoltmeter(const VoltmeterFamily& family);
  void reset();

  const VoltmeterFamily* F;
  InstrumentAccess Access;
  std::array<std::string, 6> RangeCommands;
  int RangeIndex = -1, DefaultRange = 1;
  int DefaultTrig = 10, DefaultNplc = 2;
  int BurstTrig = 10, BurstNplc = 2;
  int SentTrig = -1, SentNplc = -1;
  int BurstTimeoutSec = 120;
  bool Stop = false, BurstBusy = false;
  std::array<double, Voltmeter_Buffer_Size + 1> Reading{}, Time{};
  std::array<int, Voltmeter_Buffer_Size + 1> Valid{};
  int BufferCount = 0;
  // 2001 only.
  int ClosedChannel = -1;
  bool ReadWithTime = false;
  // The dialog: visible, poll pause, labels and the reply box.
  bool DialogVisible = false;
  int PollPauseMs = 0;
  std::vector<std::string> ReplyBox;
  std::vector<std::pair<std::string, std::string>> Labels;  // name, text, in order written
  // Called after every status poll (the window messages a real poll lets
  // through; STOP arrives this way).
  std::function<void()> OnPoll;
  std::string PollReply;  // the last status-byte reply
  double BurstStart = 0;  // wall-clock date-time of the last burst or terminal run
  double PlotFactor = 1.0;
  // Chart series 0: (time s, value) of the last burst (uV) or terminal loop.
  std::vector<std::pair<double, double>> ChartPoints;
  std::string ChartTitle;
  int TerminalPauseMs = 50, LoopCount = 10;
  // Bit 0 (reading overflow) of the measurement event register at the last
  // status display; the register's bit 9 is the buffer-full bit the burst waits for.
  bool ReadingOverflow = false;
  std::string LoopCaption = "Loop";
  void Label(const std::string& name, const std::string& text) { Labels.emplace_back(name, text); }
};

inline BufferedVoltmeter NanoKeit{Family2182A()};
inline BufferedVoltmeter MultKeit{Family2001()};

// The family operations on one instrument.
bool VoltmeterSend(BufferedVoltmeter& m, const std::string& command);
bool VoltmeterRead(BufferedVoltmeter& m, std::string& reply);
bool VoltmeterReadErrors(BufferedVoltmeter& m);
void VoltmeterClampDefaults(BufferedVoltmeter& m, int& trig, int& nplc);
void VoltmeterSetDefaults(BufferedVoltmeter& m);
void VoltmeterShowSettings(BufferedVoltmeter& m);
void VoltmeterSetRange(BufferedVoltmeter& m, int index);
void VoltmeterSetTrigCount(BufferedVoltmeter& m, int count);
void VoltmeterSetNplc(BufferedVoltmeter& m, int nplc);
int64_t VoltmeterReadingTime(const BufferedVoltmeter& m, int count, int nplc);
// Twice the expected duration, at least 50 s.
int VoltmeterBurstTimeout(const BufferedVoltmeter& m, int count, int nplc);
// Result: -10 valid readings, -1 none (or stopped in the round that saw the
// buffer full), else the status byte the poll ended with (0: time-out or stop).
int VoltmeterReadBuffer(BufferedVoltmeter& m, double& mean, double& deviation, double& time);
bool VoltmeterMeasureBuffer(BufferedVoltmeter& m, int channel, int nplc, int count, double& mean,
                            double& deviation, double& time);
bool VoltmeterMeasureAtRange(BufferedVoltmeter& m, int index, int channel, double& mean, double& deviation,
                             double& time);
bool VoltmeterReadAutoRange(BufferedVoltmeter& m, int start, int channel, double& mean, double& deviation,
                            double& time);
// The bus timeout of the open instrument; "%d ms" with the value in effect
// goes to lbTimeOut.
void VoltmeterSetTimeout(BufferedVoltmeter& m, int ms);
// The dialog's single measurement: a burst with the burst NPLC and trigger
// count (on the scanner channel for the 2001), then the instrument's NPLC,
// trigger count, range and first error shown in Label10, Label9, Label11 and
// Label6. -1: refused (a measurement run is on), 0: the burst failed, 1: done.
int VoltmeterMeasureVolt(BufferedVoltmeter& m, int channel);
// The MEAS, OPER and QUES event registers as lines for the reply box.
std::vector<std::string> VoltmeterStatusRegisters(BufferedVoltmeter& m);

// The settings file's voltmeter defaults into the 2182A and the 2001
// (clamped to each family's limits, the clamped values kept in the settings)
// and the 2001's burst duration for the options dialog, as program hooks.
struct CrandelState;
void InstallVoltmeterHooks(CrandelState& state);

// The dialog's command terminal: mode 0 "Send" (caret row to the end), 1
// "Row" (caret row only), 2 "Loop" (passes until LoopCount queries or STOP).
// False while a measurement runs.
bool VoltmeterTerminal(BufferedVoltmeter& m, int mode, std::vector<std::string>& commandBox, size_t caretRow);
// "Save": asks for the file and writes the chart's series 0 under a title
// line (the 2182A adds the burst start) and a header.
bool VoltmeterSave(BufferedVoltmeter& m, const std::string& title);
// The 2182A's front-panel calibration: "TEMP", "ACAL" (asks first), "DONE".
void NanoKeitAcalTemp();
bool NanoKeitAcalStart();
void NanoKeitAcalDone();

// 2182A entry points.
inline bool NanoKeitSend(const std::string& c) { return VoltmeterSend(NanoKeit, c); }
inline bool NanoKeitRead(std::string& r) { return VoltmeterRead(NanoKeit, r); }
inline bool NanoKeitReadErrors() { return VoltmeterReadErrors(NanoKeit); }
inline void NanoKeitSetRange(int n) { VoltmeterSetRange(NanoKeit, n); }
inline void NanoKeitSetTrigCount(int n) { VoltmeterSetTrigCount(NanoKeit, n); }
inline void NanoKeitSetNplc(int n) { VoltmeterSetNplc(NanoKeit, n); }
inline int64_t NanoKeitReadingTime(int count, int nplc) { return VoltmeterReadingTime(NanoKeit, count, nplc); }
inline void NanoKeitSetTimeout(int ms) { VoltmeterSetTimeout(NanoKeit, ms); }
inline void NanoKeitClampDefaults(int& trig, int& nplc) { VoltmeterClampDefaults(NanoKeit, trig, nplc); }
inline void NanoKeitSetDefaults() { VoltmeterSetDefaults(NanoKeit); }
inline void NanoKeitShowSettings() { VoltmeterShowSettings(NanoKeit); }
inline int NanoKeitReadBuffer(double& mean, double& deviation, double& time) {
  return VoltmeterReadBuffer(NanoKeit, mean, deviation, time);
}
inline bool NanoKeitMeasureAtRange(int index, double& mean, double& deviation, double& time) {
  return VoltmeterMeasureAtRange(NanoKeit, index, 0, mean, deviation, time);
}
bool NanoKeitMeasureBuffer(int nplc, int count, double& mean, double& deviation, double& time);
bool NanoKeitReadAutoRange(int start, double& mean, double& deviation, double& time);

// 2001 entry points.
inline bool MultKeitSend(const std::string& c) { return VoltmeterSend(MultKeit, c); }
inline bool MultKeitRead(std::string& r) { return VoltmeterRead(MultKeit, r); }
inline bool MultKeitReadErrors() { return VoltmeterReadErrors(MultKeit); }
inline int64_t MultKeitReadingTime(int count, int nplc) { return VoltmeterReadingTime(MultKeit, count, nplc); }
inline void MultKeitSetTimeout(int ms) { VoltmeterSetTimeout(MultKeit, ms); }
inline void MultKeitClampDefaults(int& trig, int& nplc) { VoltmeterClampDefaults(MultKeit, trig, nplc); }
inline void MultKeitSetDefaults() { VoltmeterSetDefaults(MultKeit); }
inline void MultKeitShowSettings() { VoltmeterShowSettings(MultKeit); }
inline void MultKeitSetRange(int n) { VoltmeterSetRange(MultKeit, n); }
inline void MultKeitSetTrigCount(int n) { VoltmeterSetTrigCount(MultKeit, n); }
inline void MultKeitSetNplc(int n) { VoltmeterSetNplc(MultKeit, n); }
inline int MultKeitReadBuffer(double& mean, double& deviation, double& time) {
  return VoltmeterReadBuffer(MultKeit, mean, deviation, time);
}
inline bool MultKeitMeasureAtRange(int index, int channel, double& mean, double& deviation, double& time) {
  return VoltmeterMeasureAtRange(MultKeit, index, channel, mean, deviation, time);
}
// -1 outside 1..10, 0 when already closed, else the channel (after 200 ms).
int MultKeitSelectChannel(int channel);
bool MultKeitMeasureBuffer(int channel, int nplc, int count, double& mean, double& deviation, double& time);
bool MultKeitReadAutoRange(int start, int channel, double& mean, double& deviation, double& time);
double MultKeitMeasureResistance(int channel);

// The simulated buffered voltmeter: trigger count, NPLC and element format
// as sent; after "init" the status byte is "0" until the family's reading
// time has passed on the clock, then "65"; ":data:data?" gives the readings
// (canned first, else the cell's sample voltage), 9.9E37 for an overload.
// What the cell wires to the scanner channels of the simulated multimeter:
// differential thermocouples from the block to the junctions along the
// gradient (the hot end, the sample's upper and lower contacts), and the
// sample's voltage leads between the two contacts. The leads are of the
// thermocouple wire, so the sample voltage is the lead's thermopower minus
// the sample's, integrated over the contacts' temperatures, plus the offset.
// A channel with nothing wired reads 0 V.
struct SimulatedCellWiring {
  int UpChannel = 1, DownChannel = 2, HeatChannel = 4, SampleChannel = 6;
  // Positions of the contacts as fractions of the hot end's difference (a
  // linear profile: the heat flows through the sample to the block).
  double UpFraction = 0.75, DownFraction = 0.25;
  std::vector<double> LeadSeebeck;  // uV/K, polynomial in K, lowest order first
};

class SimulatedBufferedVoltmeter : public SimulatedInstrument {
 public:
  SimulatedBufferedVoltmeter(const VoltmeterFamily& family, std::string identity)
      : SimulatedInstrument(std::move(identity)), F(&family) {}
  std::optional<std::string> Respond(const std::string& command) override;
  const VoltmeterFamily* F;
  int Trig = 10, Nplc = 1, Channel = 0;
  double Range = 10;   // V, as last set
  int MeasEvent = 0;   // the measurement event register's answer
  bool WithTime = false;
  double InitTime = -1;          // TimeSec of "init"; -1: no burst running
  bool NeverFull = false;        // the status byte stays "0"
  std::deque<std::string> Buffers;  // canned ":data:data?" replies, used first
  std::function<double()> Volts;    // the reading, when set (tests)
  // Without Volts: a scanner answers what Wiring puts on its closed channel,
  // a meter without scanner sits on the sample's leads.
  SimulatedCellWiring Wiring;
  double ScannerVolts(int channel);  // V

 private:
  std::mt19937 noise_{12345};
};

}  // namespace crandel
