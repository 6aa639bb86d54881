// The K8055 board and the refrigerator (k8055.h).
#include "suite/crandel/instruments/k8055.h"

#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/bus/cell_model.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"

namespace crandel {

// ------------------------------------------------------------ simulated board

int32_t SimulatedBoard::OpenDevice(int32_t card) {
  log("OpenDevice " + std::to_string(card));
  return card >= 0 && card <= 3 && CardsPresent[static_cast<size_t>(card)] ? card : -1;
}

void SimulatedBoard::relays_changed() {
  if (Cell) Cell->SetRefrigerator((Outputs & 3) == 3);
}

void SimulatedBoard::WriteAllDigital(int32_t byte) {
  log("WriteAllDigital " + std::to_string(byte));
  Outputs = byte & 0xFF;
  relays_changed();
}
void SimulatedBoard::SetDigitalChannel(int32_t channel) {
  log("SetDigitalChannel " + std::to_string(channel));
  if (channel >= 1 && channel <= 8) Outputs |= 1 << (channel - 1);
  relays_changed();
}
void SimulatedBoard::ClearDigitalChannel(int32_t channel) {
  log("ClearDigitalChannel " + std::to_string(channel));
  if (channel >= 1 && channel <= 8) Outputs &= ~(1 << (channel - 1));
  relays_changed();
}
void SimulatedBoard::SetAllDigital() {
  log("SetAllDigital");
  Outputs = 0xFF;
  relays_changed();
}
void SimulatedBoard::ClearAllDigital() {
  log("ClearAllDigital");
  Outputs = 0;
  relays_changed();
}
int32_t SimulatedBoard::ReadAllDigital() {
  log("ReadAllDigital");
  return (WaterFault ? 1 : 0) | (Cell && Cell->Cooling() ? 2 : 0);
}
int32_t SimulatedBoard::ReadDigitalChannel(int32_t channel) {
  log("ReadDigitalChannel " + std::to_string(channel));
  if (channel == 1) return WaterFault ? 1 : 0;
  if (channel == 2) return Cell && Cell->Cooling() ? 1 : 0;
  return 0;
}
void SimulatedBoard::OutputAnalogChannel(int32_t channel, int32_t value) {
  log("OutputAnalogChannel " + std::to_string(channel) + " " + std::to_string(value));
  if (channel == 1 || channel == 2) Analog[static_cast<size_t>(channel)] = value;
}
void SimulatedBoard::SetAllAnalog() {
  log("SetAllAnalog");
  Analog = {0, 255, 255};
}
void SimulatedBoard::ClearAllAnalog() {
  log("ClearAllAnalog");
  Analog = {0, 0, 0};
}
void SimulatedBoard::ReadAllAnalog(int32_t& a1, int32_t& a2) {
  log("ReadAllAnalog");
  a1 = AnalogInput1;
  a2 = VacuumReading;
}
int32_t SimulatedBoard::ReadCounter(int32_t counter) {
  log("ReadCounter " + std::to_string(counter));
  if (counter != 1 && counter != 2) return 0;
  return static_cast<int32_t>((morvelan::TickCount() - CounterStart[static_cast<size_t>(counter)]) / 100);
}
void SimulatedBoard::ResetCounter(int32_t counter) {
  log("ResetCounter " + std::to_string(counter));
  if (counter == 1 || counter == 2) CounterStart[static_cast<size_t>(counter)] = morvelan::TickCount();
}
void SimulatedBoard::SetCounterDebounceTime(int32_t counter, int32_t ms) {
  log("SetCounterDebounceTime " + std::to_string(counter) + " " + std::to_string(ms));
  if (counter == 1 || counter == 2) Debounce[static_cast<size_t>(counter)] = ms;
}

// ------------------------------------------------------------------- driver

namespace {

BoardBackend* board() { return K8055.Backend; }

// The output boxes follow the board without their click events writing.
void set_boxes(int32_t byte) {
  K8055.Updating = true;
  for (int n = 1; n <= 8; ++n) K8055.OutputBoxes[static_cast<size_t>(n)] = (byte >> (n - 1)) & 1;
  K8055.Updating = false;
}

int32_t boxes_byte() {
  int32_t byte = 0;
  for (int n = 1; n <= 8; ++n)
    if (K8055.OutputBoxes[static_cast<size_t>(n)]) byte |= 1 << (n - 1);
  return byte;
}

}  // namespace

int32_t K8055Connect(int32_t card) {
  if (card < 0 || card > 3) {
    card = 3 - (K8055.SK5 ? 1 : 0) - (K8055.SK6 ? 2 : 0);
  } else {
    K8055.SK5 = card == 0 || card == 2;
    K8055.SK6 = card == 0 || card == 1;
  }
  K8055.Label12 = "connecting ...";
  const int32_t opened = board() ? board()->OpenDevice(card) : -1;
  K8055.CardHandle = opened;
  K8055.Label12 = opened >= 0 && opened <= 3 ? "Card " + std::to_string(opened) + " connected"
                                             : "Card " + std::to_string(card) + " not found";
  return opened;
}

bool K8055WriteDigital(int32_t byte) {
  if (K8055.Updating || !board()) return false;
  board()->WriteAllDigital(byte);
  set_boxes(byte);
  return true;
}

void K8055SetChannel(int32_t n) {
  if (!board() || n < 1 || n > 8) return;
  board()->SetDigitalChannel(n);
  K8055.Updating = true;
  K8055.OutputBoxes[static_cast<size_t>(n)] = true;
  K8055.Updating = false;
}

void K8055ClearChannel(int32_t n) {
  if (!board() || n < 1 || n > 8) return;
  board()->ClearDigitalChannel(n);
  K8055.Updating = true;
  K8055.OutputBoxes[static_cast<size_t>(n)] = false;
  K8055.Updating = false;
}

bool K8055ReadDigitalChannel(int32_t n) { return board() && board()->ReadDigitalChannel(n) != 0; }

int32_t K8055ReadAllInputs() { return board() ? board()->ReadAllDigital() : 0; }

bool K8055SetAnalogOutput(int32_t channel, int32_t value) {
  if ((channel != 1 && channel != 2) || value < 0 || value > 255 || K8055.Updating) return false;
  K8055SliderChanged(channel, 255 - value);
  return true;
}

void K8055SliderChanged(int channel, int32_t position) {
  if (channel != 1 && channel != 2) return;
  const size_t c = static_cast<size_t>(channel);
  if (K8055.Sliders[c] == position) return;  // a slider reports changes only
  K8055.Sliders[c] = position;
  K8055.SliderLabels[c] = morvelan::FormatText("%3.3d", 255 - position);
  if (!K8055.Updating && board()) board()->OutputAnalogChannel(channel, 255 - position);
}

int32_t K8055ReadAnalog(int32_t channel) {
  int32_t a1 = 0, a2 = 0;
  if (board()) board()->ReadAllAnalog(a1, a2);
  K8055.AnalogBars = {0, a1, a2};
  K8055.AnalogLabels = {"", morvelan::FormatText("%3.3d", a1), morvelan::FormatText("%3.3d", a2)};
  return channel == 1 ? a1 : channel == 2 ? a2 : 0;
}

void K8055WriteIniSetting(const std::string& name, int32_t value) {
  if (name.empty() || morvelan::MorvIni.MorvIniDir.empty()) return;
  const std::string path = morvelan::JoinPath(morvelan::MorvIni.MorvIniDir, "QGPIB.ini");
  if (!morvelan::FileExists(path)) return;
  morvelan::TIniFile ini(path);
  ini.WriteInteger("K8055", name, value);
}

void K8055OutputBoxClicked(int n, bool ticked) {
  if (n < 1 || n > 8) return;
  K8055.OutputBoxes[static_cast<size_t>(n)] = ticked;
  if (!K8055.Updating && board()) board()->WriteAllDigital(boxes_byte());
}

void K8055SetAllDigitalClick() {
  if (board()) board()->SetAllDigital();
  set_boxes(0xFF);
}

void K8055ClearAllDigitalClick() {
  if (board()) board()->ClearAllDigital();
  set_boxes(0);
}

void K8055SetAllAnalogClick() {
  if (board()) board()->SetAllAnalog();
  K8055.Updating = true;
  K8055SliderChanged(1, 0);
  K8055SliderChanged(2, 0);
  K8055.Updating = false;
}

void K8055ClearAllAnalogClick() {
  if (board()) board()->ClearAllAnalog();
  K8055.Updating = true;
  K8055SliderChanged(1, 255);
  K8055SliderChanged(2, 255);
  K8055.Updating = false;
}

void K8055ResetCounterClick(int counter) {
  if ((counter == 1 || counter == 2) && board()) board()->ResetCounter(counter);
}

void K8055DebounceClick(int counter, int index) {
  static constexpr std::array<int32_t, 4> times{0, 2, 10, 1000};  // ms
  if ((counter != 1 && counter != 2) || index < 0 || index > 3) return;
  K8055.DebounceIndex[static_cast<size_t>(counter)] = index;
  if (board()) board()->SetCounterDebounceTime(counter, times[static_cast<size_t>(index)]);
}

void K8055TestWriteByteClick() { K8055WriteDigital(std::clamp(K8055.TestByte, 0, 255)); }

void K8055TestReadByteClick() { K8055.TestByte = K8055ReadAllInputs(); }

void K8055TestSetChannelClick() { K8055SetChannel(K8055.TestChannel); }

void K8055TestClearChannelClick() { K8055ClearChannel(K8055.TestChannel); }

void K8055TestReadChannelClick() { K8055.Label1 = K8055ReadDigitalChannel(K8055.TestChannel) ? "1" : "0"; }

void K8055Timer1Read() {
  if (!board()) return;
  for (int c = 1; c <= 2; ++c) K8055.Counters[static_cast<size_t>(c)] = std::to_string(board()->ReadCounter(c));
  int32_t a1 = 0, a2 = 0;
  board()->ReadAllAnalog(a1, a2);
  K8055.AnalogBars = {0, a1, a2};
  K8055.AnalogLabels = {"", morvelan::FormatText("%3d", a1), morvelan::FormatText("%3d", a2)};
  const int32_t inputs = board()->ReadAllDigital();
  for (int n = 1; n <= 5; ++n) K8055.InputBoxes[static_cast<size_t>(n)] = (inputs >> (n - 1)) & 1;
}

void K8055RunningLightStep() {
  int& c = K8055.RunningChannel;
  if (c >= 3) K8055ClearChannel(c);
  c = c >= 8 ? 3 : std::max(c + 1, 3);
  K8055SetChannel(c);
}

// -------------------------------------------------------------- refrigerator

namespace {
constexpr Colour Colour_Cooling = 0xD9FFD9;  // light green
}

void RefrReadFeedback() {
  morvelan::WaitMs(400);
  Refrigerator.RefrCoolingOn = K8055ReadDigitalChannel(2);
}

void RefrShowCoolingState() {
  RefrReadFeedback();
  const bool on = Refrigerator.RefrCoolingOn;
  const std::string text = on ? " Cooling ON " : " Cooling OFF ";
  View().LabelCoolONOFF(text, on ? Colour_Cooling : Colour_Highlight);
  Refrigerator.Caption = text;
  Refrigerator.GroupColour = on ? Colour_Cooling : Colour_SkyBlue;
  RefrShowCoolingMode();
}

void RefrShowCoolingMode() {
  const bool never = Refrigerator.RefrNeverOn;
  const std::string text = std::string(" Cooling Mode: ") +
                           (never ? "NEVER ON " : Settings.Switch_OFF_during_measurement ? "ON/OFF " : "ALWAYS ON ");
  const Colour colour = never ? Colour_Silver : Colour_Highlight;
  View().LabelCooling(text, colour);
  Refrigerator.ModeText = text;
  Refrigerator.GroupColour = never ? Colour_Silver : Refrigerator.RefrCoolingOn ? Colour_Cooling : Colour_Highlight;
  morvelan::ProcessMessages();
}

void RefrSwitchOn() {
  if (Refrigerator.RefrNeverOn || Refrigerator.RefrBlockedByField) return;
  K8055SetChannel(1);
  K8055SetChannel(2);
  Refrigerator.Label3 = morvelan::DateTimeText(morvelan::Now());
  RefrShowCoolingState();
}

void RefrSwitchOff() {
  K8055ClearChannel(1);
  K8055ClearChannel(2);
  Refrigerator.Label4 = morvelan::DateTimeText(morvelan::Now());
  RefrShowCoolingState();
}

void RefrApplyNeverOn() {
  Refrigerator.RefrNeverOn = Refrigerator.NeverOnBox;
  if (Refrigerator.RefrNeverOn) RefrSwitchOff();
  RefrShowCoolingMode();
}

void RefrButtonOnClick() {
  if (Refrigerator.RefrNeverOn) return;
  if (Program_State.Hooks.ReadMagnetChannel) Refrigerator.LastField = Program_State.Hooks.ReadMagnetChannel();
  if (Refrigerator.RefrBlockedByField) return;
  if (Program_State.MagnetAvailable && std::fabs(Refrigerator.LastField) > Settings.Critical_Magnetic_Field) return;
  if (morvelan::GetPrompter().MessageDlg("Switch ON refrigerator?", morvelan::mtConfirmation, morvelan::mbYesNo) !=
      morvelan::mrYes)
    return;
  Refrigerator.ButtonsEnabled = false;
  RefrSwitchOn();
  Refrigerator.ButtonsEnabled = true;
}

void RefrButtonOffClick() {
  Refrigerator.ButtonsEnabled = false;
  RefrSwitchOff();
  Refrigerator.ButtonsEnabled = true;
}

void RefrButtonReadClick() {
  Refrigerator.ButtonsEnabled = false;
  RefrShowCoolingState();
  Refrigerator.ButtonsEnabled = true;
}

}  // namespace crandel
