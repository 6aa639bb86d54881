// The simulated measuring cell that every instrument simulator reads and
// drives: the sample block following the controller's set point and ramp
// with a first-order lag, the gradient heater whose temperature difference
// grows with the square of its current, thermocouple and diode voltages from
// synthetic table functions, the sample's thermoelectric voltage (Seebeck
// coefficient times the difference, plus offset and seeded noise), its
// resistance, the diffusion time, the magnet and the refrigerator. Written
// from the heat balance and the thermoelectric voltages alone, so the
// program's evaluation is checked against an independent computation. All
// in clock time: the state advances to the suite clock's time when read.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace crandel {

// Synthetic table functions (not any real calibration): the thermocouple
// voltage of a type (0 S, 1 K, 2 E) against 0 degC, in uV, at T in K; its
// derivative in uV/K; the diode voltage in V at T in K (1.4 .. 460 K).
double SyntheticThermocoupleVoltage(int type, double kelvin);
double SyntheticThermocoupleSensitivity(int type, double kelvin);
double SyntheticDiodeVoltage(double kelvin);
// The table files in a folder: "Stermajz.tcd", "Ktermajz.tcd", "Etermajz.tcd"
// (degC, uV, uV/K) and "Dioda0.tkv" (K, V), each marked synthetic in its
// first line; false when a file could not be written.
bool WriteSyntheticTables(const std::string& folder);

struct CellModelParameters {
  double BlockTimeConstantSec = 60;     // first-order lag of the block behind the working set point
  double StartTemperature = 300;        // K
  double HeaterResistance = 8170;       // Ohm of the gradient heater
  double HeaterConductance = 2.0e-3;    // W/K between heated end and block
  double HeaterTimeConstantSec = 20;    // lag of the temperature difference
  double Seebeck = 50;                  // uV/K of the sample
  double SampleOffset = 0.3;            // uV
  double SampleNoise = 0.02;            // uV, standard deviation
  double SampleResistance300 = 0.05;    // Ohm at 300 K
  double SampleResistanceSlope = 0.004; // 1/K
  double DiffusionTimeSec = 4;          // s
  double MagnetRateTeslaPerMin = 0.5;   // sweep rate of the magnet supply
  double MagnetTemperature = 3.0;       // K, with the magnet cold
  double RefrigeratorDelaySec = 30;     // until the cold head reports cooling
  int ThermocoupleType = 2;             // of the cell's thermocouples
  uint32_t Seed = 12345;                // of the noise
};

class CellModel {
 public:
  explicit CellModel(const CellModelParameters& p = CellModelParameters{});
  CellModelParameters P;

  // The controller: target set point (K) and ramp rate (K/min; 0: a step).
  void SetSetpoint(double kelvin, double rampKPerMin);
  double Setpoint();
  double WorkingSetpoint();
  bool Ramping();
  // Block (sample holder) temperature, K.
  double BlockTemperature();

  // Gradient heater current, mA; the difference it drives, K.
  void SetHeaterCurrent(double milliamps);
  double HeaterCurrent() const { return heater_ma_; }
  double SteadyTemperatureDifference() const;
  double TemperatureDifference();
  double HotTemperature() { return BlockTemperature() + TemperatureDifference(); }

  // Thermocouple voltage between the hot end and the block (uV), and the
  // absolute thermocouple voltage of a temperature against 0 degC.
  double DifferentialThermocoupleVoltage();
  double AbsoluteThermocoupleVoltage(double kelvin) const;
  double DiodeVoltage(double kelvin) const { return SyntheticDiodeVoltage(kelvin); }
  // Sample voltage: Seebeck x difference + offset + noise (uV).
  double SampleVoltage();
  double SampleResistance();  // Ohm
  double DiffusionTime() const { return P.DiffusionTimeSec; }

  // Magnet: field set point (T) reached at the sweep rate.
  void SetField(double tesla);
  // The field as a supply drives it (the supply's own sweep sets it).
  void ForceField(double tesla);
  double Field();
  double MagnetTemperature() const { return P.MagnetTemperature; }

  // Refrigerator: switched on or off; cooling is reported after the delay.
  void SetRefrigerator(bool on);
  bool RefrigeratorOn() const { return refrigerator_on_; }
  bool Cooling();

 private:
  void advance();  // brings the state to the clock's time
  int64_t last_ms_;
  double setpoint_, ramp_, working_, block_;
  double heater_ma_ = 0, delta_ = 0;
  double field_target_ = 0, field_ = 0;
  bool refrigerator_on_ = false;
  int64_t refrigerator_since_ms_ = 0;
  std::mt19937 noise_;
};

}  // namespace crandel
