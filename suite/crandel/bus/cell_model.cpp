// The simulated measuring cell (cell_model.h).
#include "suite/crandel/bus/cell_model.h"

#include <algorithm>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"

namespace crandel {

namespace {

constexpr double Zero_Celsius = 273.15;
// U(t) = a1 t + a2 t^2 uV with t in degC: invented coefficients of the size
// of each type's sensitivity, monotonic over each table's range.
struct SyntheticCoefficients {
  // The two limits bound only the rows of the written tables; the voltage functions accept
  // temperatures beyond them.
  double a1, a2, from_c, to_c;
};
constexpr SyntheticCoefficients Synthetic[3] = {
    {5.4, 0.006, -50, 1200},   // S
    {40.0, 0.01, -272, 700},   // K
    {60.0, 0.045, -272, 700},  // E
};

// A type outside 0 to 2 takes the nearest entry instead of reading past the table: -1 gives S, 5
// gives E.
const SyntheticCoefficients& coefficients(int type) { return Synthetic[std::clamp(type, 0, 2)]; }

}  // namespace

double SyntheticThermocoupleVoltage(int type, double kelvin) {
  const SyntheticCoefficients& c = coefficients(type);
  // The polynomial is in degC, the argument in K. Type E at 300 K: t = 26.85, so 60 * 26.85 +
  // 0.045 * 26.85^2 = 1643.4 uV.
  const double t = kelvin - Zero_Celsius;
  return c.a1 * t + c.a2 * t * t;
}

double SyntheticThermocoupleSensitivity(int type, double kelvin) {
  const SyntheticCoefficients& c = coefficients(type);
  // Derivative of the voltage polynomial; the two must change together, or the written tables
  // contradict themselves.
  return c.a1 + 2 * c.a2 * (kelvin - Zero_Celsius);
}

// The parabola has its minimum at 460 K. Beyond it the voltage would rise again and one voltage
// would belong to two temperatures.
double SyntheticDiodeVoltage(double kelvin) { return 1.70 - 0.0046 * kelvin + 5.0e-6 * kelvin * kelvin; }

bool WriteSyntheticTables(const std::string& folder) {
  static const char* const names[3] = {"Stermajz.tcd", "Ktermajz.tcd", "Etermajz.tcd"};
  static const char* const letters[3] = {"S", "K", "E"};
  bool ok = true;
  for (int type = 0; type < 3; ++type) {
    morvelan::OutFile f;
    if (f.Open(morvelan::JoinPath(folder, names[type]), true, 'w') != 0) {
      ok = false;
      // A table that cannot be opened makes the result false, but the remaining ones are still
      // written.
      continue;
    }
    f.WriteLine(morvelan::FormatText("SYNTHETIC thermocouple table type %s for tests and the simulator, not a calibration: t[C] U[uV] S[uV/K]", letters[type]), "\r\n");
    const SyntheticCoefficients& c = coefficients(type);
    for (double t = c.from_c; t <= c.to_c + 1e-9; t += 1.0) {
      const double k = t + Zero_Celsius;
      f.WriteLine(morvelan::FormatText("%8.2f %12.4f %9.5f", t, SyntheticThermocoupleVoltage(type, k),
                                       SyntheticThermocoupleSensitivity(type, k)), "\r\n");
    }
    // Commit stands first so that it runs even when an earlier table has failed.
    ok = f.Commit() && ok;
  }
  morvelan::OutFile d;
  if (d.Open(morvelan::JoinPath(folder, "Dioda0.tkv"), true, 'w') != 0) return false;
  d.WriteLine("SYNTHETIC diode table for tests and the simulator, not a calibration: T[K] V[V]", "\r\n");
  for (double k = 1.5; k <= 400 + 1e-9; k += 0.5)
    d.WriteLine(morvelan::FormatText("%7.2f %10.6f", k, SyntheticDiodeVoltage(k)), "\r\n");
  return d.Commit() && ok;
}

CellModel::CellModel(const CellModelParameters& p)
    : P(p),
      last_ms_(morvelan::GetClock().TickMs()),
      setpoint_(p.StartTemperature),
      ramp_(0),
      working_(p.StartTemperature),
      block_(p.StartTemperature),
      noise_(p.Seed) {}

// Setters call this before they change an input, so the time already elapsed is computed with the
// old values. A second call within the same millisecond changes nothing.
void CellModel::advance() {
  const int64_t now = morvelan::GetClock().TickMs();
  double remaining = static_cast<double>(now - last_ms_) / 1000.0;
  last_ms_ = now;
  // Steps of at most a second: the working set point moves linearly within a
  // step and the block relaxes towards the step's mean set point exactly.
  while (remaining > 0) {
    const double dt = std::min(remaining, 1.0);
    remaining -= dt;
    const double before = working_;
    if (ramp_ > 0) {
      const double move = ramp_ / 60.0 * dt;
      // The min and max stop the move exactly on the set point, which the equality test in
      // Ramping() needs. At 6 K/min a full second moves 0.1 K.
      working_ = working_ < setpoint_ ? std::min(setpoint_, working_ + move) : std::max(setpoint_, working_ - move);
    } else {
      working_ = setpoint_;
    }
    const double target = ramp_ > 0 ? 0.5 * (before + working_) : working_;
    // With a target of 310 K, a block at 300 K and a time constant of 60 s, one second gives 310 -
    // 10 * exp(-1/60) = 300.165 K.
    block_ = target + (block_ - target) * std::exp(-dt / P.BlockTimeConstantSec);
    const double steady = SteadyTemperatureDifference();
    delta_ = steady + (delta_ - steady) * std::exp(-dt / P.HeaterTimeConstantSec);
    const double step = P.MagnetRateTeslaPerMin / 60.0 * dt;
    field_ = field_ < field_target_ ? std::min(field_target_, field_ + step) : std::max(field_target_, field_ - step);
  }
}

void CellModel::SetSetpoint(double kelvin, double rampKPerMin) {
  advance();
  setpoint_ = kelvin;
  ramp_ = std::max(0.0, rampKPerMin);
  // A step moves the working set point at once, without waiting for the clock; the block still
  // lags behind.
  if (ramp_ == 0) working_ = kelvin;
}
double CellModel::Setpoint() { return advance(), setpoint_; }
double CellModel::WorkingSetpoint() { return advance(), working_; }
bool CellModel::Ramping() { return advance(), working_ != setpoint_; }
double CellModel::BlockTemperature() { return advance(), block_; }

void CellModel::SetHeaterCurrent(double milliamps) {
  advance();
  heater_ma_ = milliamps;
}
// Heat balance at the heated end: I^2 R = G dT.
double CellModel::SteadyTemperatureDifference() const {
  const double amps = heater_ma_ / 1000.0;
  // 1 mA through 8170 Ohm at 0.002 W/K gives 4.085 K; the sign of the current does not matter.
  return amps * amps * P.HeaterResistance / P.HeaterConductance;
}
double CellModel::TemperatureDifference() { return advance(), delta_; }

double CellModel::AbsoluteThermocoupleVoltage(double kelvin) const {
  return SyntheticThermocoupleVoltage(P.ThermocoupleType, kelvin);
}
double CellModel::DifferentialThermocoupleVoltage() {
  const double cold = BlockTemperature();
  // The curve is quadratic, so the voltage depends on the cold temperature too, not only on the
  // difference.
  return AbsoluteThermocoupleVoltage(cold + TemperatureDifference()) - AbsoluteThermocoupleVoltage(cold);
}
double CellModel::SampleVoltage() {
  std::normal_distribution<double> noise(0.0, P.SampleNoise);
  // Each noisy reading draws from the seeded generator, so the same seed and the same sequence of
  // reads repeat the same noise.
  return P.Seebeck * TemperatureDifference() + P.SampleOffset + (P.SampleNoise > 0 ? noise(noise_) : 0.0);
}
double CellModel::SampleResistance() {
  return P.SampleResistance300 * (1 + P.SampleResistanceSlope * (BlockTemperature() - 300));
}

void CellModel::SetField(double tesla) {
  advance();
  field_target_ = tesla;
}
double CellModel::Field() { return advance(), field_; }
void CellModel::ForceField(double tesla) {
  advance();
  // The target moves along with the field; otherwise the next advance would sweep the field back
  // towards the old target.
  field_ = field_target_ = tesla;
}

void CellModel::SetRefrigerator(bool on) {
  advance();
  // Only the change from off to on starts the delay; switching on again while running does not
  // restart it.
  if (on && !refrigerator_on_) refrigerator_since_ms_ = last_ms_;
  refrigerator_on_ = on;
}
bool CellModel::Cooling() {
  advance();
  return refrigerator_on_ &&
         static_cast<double>(last_ms_ - refrigerator_since_ms_) >= P.RefrigeratorDelaySec * 1000.0;
}

}  // namespace crandel
