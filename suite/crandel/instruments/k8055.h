// The K8055 USB experiment board (8 digital outputs, 5 digital inputs, two
// 8-bit analog outputs and inputs, two counters) and the refrigerator it
// switches with outputs 1 and 2 and reads back on input 2. The library calls
// are our own functions over a board backend (only the simulated board
// exists here); the board form's controls are kept as plain state that the
// Qt form shows; the refrigerator writes its labels through the view.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace crandel {

class CellModel;

// The library's calls.
class BoardBackend {
 public:
  virtual ~BoardBackend() = default;
  virtual std::string Name() const = 0;  // "simulator" (no hardware backend exists)
  virtual int32_t OpenDevice(int32_t card) = 0;
  virtual void WriteAllDigital(int32_t byte) = 0;
  virtual void SetDigitalChannel(int32_t channel) = 0;
  virtual void ClearDigitalChannel(int32_t channel) = 0;
  virtual void SetAllDigital() = 0;
  virtual void ClearAllDigital() = 0;
  virtual int32_t ReadAllDigital() = 0;
  virtual int32_t ReadDigitalChannel(int32_t channel) = 0;
  virtual void OutputAnalogChannel(int32_t channel, int32_t value) = 0;
  virtual void SetAllAnalog() = 0;
  virtual void ClearAllAnalog() = 0;
  virtual void ReadAllAnalog(int32_t& a1, int32_t& a2) = 0;
  virtual int32_t ReadCounter(int32_t counter) = 0;
  virtual void ResetCounter(int32_t counter) = 0;
  virtual void SetCounterDebounceTime(int32_t counter, int32_t ms) = 0;
};

// The simulated board: outputs 1 and 2 together run the cell's
// refrigerator, input 2 reports its cooling (after the cell's delay), input
// 1 the cooling-water contact (set: a fault), analog input 2 the vacuum
// gauge; the counters count tenths of clock seconds since their reset. Every
// call is logged.
class SimulatedBoard : public BoardBackend {
 public:
  explicit SimulatedBoard(CellModel* cell = nullptr) : Cell(cell) {}
  std::string Name() const override { return "simulator"; }
  int32_t OpenDevice(int32_t card) override;
  void WriteAllDigital(int32_t byte) override;
  void SetDigitalChannel(int32_t channel) override;
  void ClearDigitalChannel(int32_t channel) override;
  void SetAllDigital() override;
  void ClearAllDigital() override;
  int32_t ReadAllDigital() override;
  int32_t ReadDigitalChannel(int32_t channel) override;
  void OutputAnalogChannel(int32_t channel, int32_t value) override;
  void SetAllAnalog() override;
  void ClearAllAnalog() override;
  void ReadAllAnalog(int32_t& a1, int32_t& a2) override;
  int32_t ReadCounter(int32_t counter) override;
  void ResetCounter(int32_t counter) override;
  void SetCounterDebounceTime(int32_t counter, int32_t ms) override;

  CellModel* Cell;
  std::vector<std::string> Calls;  // "WriteAllDigital 5", ...
  std::array<bool, 4> CardsPresent{true, true, true, true};
  int32_t Outputs = 0;              // bit 0 = output 1
  std::array<int32_t, 3> Analog{};  // outputs 1, 2
  bool WaterFault = false;          // input 1
  int32_t VacuumReading = 40;       // analog input 2
  int32_t AnalogInput1 = 0;
  std::array<int64_t, 3> CounterStart{};
  std::array<int32_t, 3> Debounce{0, 2, 2};

 private:
  void log(const std::string& call) { Calls.push_back(call); }
  void relays_changed();
};

// The board form's controls as plain state (1-based), and the driver's state.
struct K8055_Type {
  BoardBackend* Backend = nullptr;  // not owned
  int32_t K8055Card = 2;            // the card the program opens
  int32_t CardHandle = -1;          // the last OpenDevice result
  bool Updating = false;            // the form changes its own controls
  bool SK5 = true, SK6 = true;      // "Card Address" boxes (card 0)
  std::string Label12;              // connection status
  std::array<bool, 9> OutputBoxes{};  // CheckBox6..CheckBox13 = outputs 1..8
  std::array<bool, 6> InputBoxes{};   // CheckBox1..CheckBox5
  std::array<int32_t, 3> Sliders{0, 255, 255};  // TrackBar1, TrackBar2: position = 255 - value
  std::array<std::string, 3> SliderLabels{"", "000", "000"};
  std::array<int32_t, 3> AnalogBars{};
  std::array<std::string, 3> AnalogLabels;
  std::array<std::string, 3> Counters;  // Edit1, Edit2
  int RunningChannel = 8;  // of the output test
  // "Debounce Time" of counters 1 and 2: the index of "0ms", "2ms", "10ms",
  // "1000ms" (RadioGroup1, RadioGroup2).
  std::array<int, 3> DebounceIndex{0, 1, 1};
  // " Test Digital": SpinEdit1 (a byte of all outputs, or the inputs read),
  // SpinEdit2 (one output) and Label1 (the channel read, "1" or "0").
  int32_t TestByte = 0;
  int32_t TestChannel = 1;
  std::string Label1;
  void reset() { *this = K8055_Type{}; }
};
inline K8055_Type K8055;

int32_t K8055Connect(int32_t card);
bool K8055WriteDigital(int32_t byte);
void K8055SetChannel(int32_t n);
void K8055ClearChannel(int32_t n);
bool K8055ReadDigitalChannel(int32_t n);
int32_t K8055ReadAllInputs();
bool K8055SetAnalogOutput(int32_t channel, int32_t value);
int32_t K8055ReadAnalog(int32_t channel);
// [K8055] name=value into QGPIB.ini of the Ini folder, when that file exists.
void K8055WriteIniSetting(const std::string& name, int32_t value);

// The form's events.
void K8055OutputBoxClicked(int n, bool ticked);  // box of output n
void K8055SliderChanged(int channel, int32_t position);
void K8055SetAllDigitalClick();
void K8055ClearAllDigitalClick();
void K8055SetAllAnalogClick();
void K8055ClearAllAnalogClick();
// "Reset" of counter 1 or 2.
void K8055ResetCounterClick(int counter);
// A "Debounce Time" choice (index 0..3) of counter 1 or 2.
void K8055DebounceClick(int counter, int index);
// " Test Digital": "Set" and "Read" of SpinEdit1; "Set", "Clear" and "Read"
// of SpinEdit2.
void K8055TestWriteByteClick();
void K8055TestReadByteClick();
void K8055TestSetChannelClick();
void K8055TestClearChannelClick();
void K8055TestReadChannelClick();
// Timer1 (100 ms): counters, analog inputs and the input boxes.
void K8055Timer1Read();
// Timer2 (50 ms): the output test's running light. It walks over outputs 3..8
// only and leaves outputs 1 and 2 as they are: those are the refrigerator's
// relays, which a light switching them several times a second would wear out.
void K8055RunningLightStep();

// The refrigerator.
struct Refrigerator_Type {
  bool RefrNeverOn = false;
  bool RefrBlockedByField = false;
  bool RefrCoolingOn = false;
  double LastField = 0;  // T, the last reading of the field channel
  // The refrigerator dialog (TRefrDlg).
  std::string Caption = " Cooling  ";
  std::string ModeText;
  std::string Label3, Label4;  // last switched on / off
  uint32_t GroupColour = 0;
  bool NeverOnBox = false;  // CheckBox1
  bool ButtonsEnabled = true;
  void reset() { *this = Refrigerator_Type{}; }
};
inline Refrigerator_Type Refrigerator;

void RefrReadFeedback();
void RefrShowCoolingState();
void RefrShowCoolingMode();
void RefrSwitchOn();
void RefrSwitchOff();
void RefrApplyNeverOn();
// The dialog's buttons "ON", "OFF" and "Read".
void RefrButtonOnClick();
void RefrButtonOffClick();
void RefrButtonReadClick();

}  // namespace crandel
