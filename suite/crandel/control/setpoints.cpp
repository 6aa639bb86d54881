// Temperature and field set-points (setpoints.h).
#include "suite/crandel/control/setpoints.h"

#include <cmath>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/channels.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_cycle.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/instruments/cryomagnet.h"
#include "suite/crandel/instruments/eurotherm.h"
#include "suite/crandel/instruments/k8055.h"
#include "suite/crandel/instruments/lakeshore.h"

namespace crandel {

namespace {

// Turns requested temperatures and fields into controller commands and shows what was sent.
// AskTemperature parses the typed text and calls SetTemperature, which may first move the
// set-point near the present temperature and then calls SetControllerSetpoint for the real target.
// That function picks one controller from the DeviceUsed flags, sends the command and reads the
// control values back for the labels. Fields take a shorter path, from AskMagneticField through
// SetMagneticField to CS4SetField.
bool used(int device) { return Program_State.DeviceUsed[static_cast<size_t>(device)]; }

// Applied again in SetControllerSetpoint because SetTemperature also passes it a value derived
// from a measurement.
double clamped(double kelvin) {
  return morvelan::ClampBetween(Settings.Measurement_temperature_Minimum, Settings.Measurement_temperature_Maximum,
                                kelvin);
}

}  // namespace

// The current grows with the square root of the percentage: 100 gives about 5.72 A, 25 gives half
// of that, about 2.86 A.
double Lake331CurrentLimit(double outputPercent) { return std::sqrt(outputPercent / 100 * 343 / 10.5); }

// Maps 0 to 10 A onto 0 to 255. For 5.715 A the product is 145.7, which rounds to 146 where a
// plain cast would give 145.
int CurrentLimitAnalogValue(double amps) { return static_cast<int>(std::lround(amps * 255 / 10)); }

void SetControllerSetpoint(const std::string& name, double rate, double kelvin) {
  const double d = clamped(kelvin);
  double band = 0, outputHigh = 0;
  int integral = 0, derivative = 0;
  if (used(Dev_LakeShore331)) {
    // For the 331 only outputHigh is used from this lookup; it becomes the heater limit.
    EuroPidForTemperature(d, band, integral, derivative, outputHigh);
    // At the lowest allowed temperature the heater limit is 0 A and the rate is zeroed, so the
    // label below shows 0 as well.
    const bool at_minimum = d == Settings.Measurement_temperature_Minimum;
    const double ip = at_minimum ? 0 : Lake331CurrentLimit(outputHigh);
    Setpoints.Lake331OutputLimit = outputHigh;
    Setpoints.HeaterCurrentLimit = ip;
    View().LabelLakeRang(morvelan::FormatText(" OPmax(%%):%3.1f IPmax(A):%4.2f", outputHigh, ip));
    // Sent before the set-point, so the new heater limit is already requested when the controller
    // gets its target.
    K8055SetAnalogOutput(1, CurrentLimitAnalogValue(ip));
    if (at_minimum) rate = 0;
    Lake331SetRampSetpoint(Lake331.Loop, rate, d);
  } else if (used(Dev_Eurotherm)) {
    EuroApplyPid(2, d);
    EuroSetSetpointRate(rate, d);
  } else if (used(Dev_LakeShore336)) {
    Lake336SetRampSetpoint(Lake336.Loop, rate, d);
    morvelan::WaitMsProcess(200);
    Lake336SetRampSetpoint(Lake336.Loop, rate, d);
  }
  View().LabelSetpRamp(morvelan::FormatText(" SetT(K)=%6.2f %s(K/min)=%3.1f ", d, name, rate));
  // Read back from the controller, not taken from the lookup above. With no controller in use the
  // label shows zeros.
  double p = 0, i = 0, dd = 0;
  std::string limit;
  if (used(Dev_LakeShore331)) LakeReadPid(Lake331, Lake331.Loop, p, i, dd);
  else if (used(Dev_LakeShore336)) LakeReadPid(Lake336, Lake336.Loop, p, i, dd);
  else if (used(Dev_Eurotherm)) {
    EuroReadPidLimit();
    p = Eurotherm.EuroPid.Band;
    i = Eurotherm.EuroPid.Integral;
    dd = Eurotherm.EuroPid.Derivative;
    limit = morvelan::FormatText("OPx=%2.1f", Eurotherm.EuroPid.OutputHigh);
  }
  View().LabelPID(morvelan::FormatText(" P=%2.1f I=%1.0f D=%1.0f %s", p, i, dd, limit));
  ReadControllerHeater(Ch_OP);
  // During a measurement the panel text is left alone.
  if (!Program_State.MeasurementOn) SetStatusPanel(0, morvelan::FormatText("T(K)=%4.2f", d));
}

void ReadControllerTemperature(double& measured, double& working) {
  // With no controller in use both stay 0, so SetTemperature sees no difference and skips its
  // first step.
  measured = working = 0;
  double time = 0, rate = 0;
  LakeShore_Type* lake = used(Dev_LakeShore331) ? &Lake331 : used(Dev_LakeShore336) ? &Lake336 : nullptr;
  if (lake) {
    LakeReadKelvin(*lake, lake->Input, measured, time);
    LakeReadSetpointRamp(*lake, lake->Loop, working, rate, time);
  } else if (used(Dev_Eurotherm)) {
    EuroReadPV(measured);
    if (Eurotherm.UnitIndex == 0) EuroCelsiusKelvin(measured, 1);
    EuroReadWorkingSetpointRate(working, rate);
  }
}

// Example: at 100 K with a working set-point of 290 K and a rate of 2, the difference of 190
// exceeds 0.5, so 99.2 K is set at rate 0 and the ramp to the target follows 200 ms later. A rate
// of 0 goes straight to the target.
void SetTemperature(double kelvin, double rate) {
  const double d = clamped(kelvin);
  if (rate > 0) {
    double measured = 0, working = 0;
    ReadControllerTemperature(measured, working);
    // A ramp starts at most 0.8 K below the present temperature, never from
    // an old set-point far away.
    if (std::fabs(measured - working) > 0.5) {
      SetControllerSetpoint("Ramp", 0, measured - 0.8);
      morvelan::WaitMsProcess(200);
    }
  }
  SetControllerSetpoint("Ramp", rate, d);
}

void AskTemperature() {
  std::string answer;
  const std::string prompt = morvelan::FormatText("Temperature: Min=%1.0f Max=%1.0f",
                                                  Settings.Measurement_temperature_Minimum,
                                                  Settings.Measurement_temperature_Maximum);
  if (!morvelan::GetPrompter().InputQuery("Temperature(K)  Ramp(K/min)", prompt, answer)) return;
  std::string rest = morvelan::CompactSpaces(answer), first, second;
  morvelan::CutHead(rest, first, ' ');
  morvelan::CutHead(rest, second, ' ');
  double t = 0, rate = 0;
  if (!morvelan::StrToRealOk(first, t)) return;
  // "50 2" asks for 50 K at 2 K/min; "50" alone gives rate 0. An unreadable temperature ends the
  // call above with nothing sent.
  if (!morvelan::StrToRealOk(second, rate)) rate = 0;
  SetTemperature(t, rate);
}

void SetMagneticField(double tesla) {
  SetStatusPanel(1, morvelan::FormatText("M(T)=%6.4f", tesla));
  CS4SetField(tesla);
}

void AskMagneticField() {
  if (!Program_State.MagnetAvailable) return;
  std::string answer;
  const std::string prompt = morvelan::FormatText("Magnetic Field (T): Min=%3.2f Max=%3.2f", -Field_Limit, Field_Limit);
  if (!morvelan::GetPrompter().InputQuery("Set Magnetic Field", prompt, answer)) return;
  // Only the first word is used as the field.
  std::string rest = morvelan::CompactSpaces(answer), first;
  morvelan::CutHead(rest, first, ' ');
  double b = 0;
  if (morvelan::StrToRealOk(first, b)) SetMagneticField(b);
}

}  // namespace crandel
