// The Seebeck evaluation of Crandel: the coefficient from a voltage and a
// temperature difference with the thermocouple wires' correction.
#pragma once

namespace crandel {

// S (uV/K) = -dV/dT + cor, cor = ThermocoupleReferenceAt(T) when T > 0,
// else 0; S = 0 when dT = 0 (cor is still returned).
double SeebeckFromRatio(double deltaV, double deltaT, double kelvin, double& cor);

}  // namespace crandel
