// Temperature and magnetic-field set-points of Crandel: the request clamped
// to the allowed range, sent to the controller in use (Lake Shore 336 or
// 331, Eurotherm) with the 331's heater limit kept in step, ramps started
// from the present temperature, and the field sent to the CS-4.
#pragma once

#include <string>

namespace crandel {

struct Setpoints_Type {
  double Lake331OutputLimit = 100;  // percent, kept from the last set-point
  double HeaterCurrentLimit = 0;    // A, the 331's IPmax
  void reset() { *this = Setpoints_Type{}; }
};
inline Setpoints_Type Setpoints;

constexpr double Field_Limit = 4.6;  // T, either direction

// The 331's heater current limit (A) for an output limit in percent, and
// the K8055 analog output value that sets it.
double Lake331CurrentLimit(double outputPercent);
int CurrentLimitAnalogValue(double amps);

void SetControllerSetpoint(const std::string& name, double rate, double kelvin);
void SetTemperature(double kelvin, double rate);
void ReadControllerTemperature(double& measured, double& working);
void AskTemperature();
void SetMagneticField(double tesla);
void AskMagneticField();

}  // namespace crandel
