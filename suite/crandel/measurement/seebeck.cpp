// The Seebeck evaluation (seebeck.h).
#include "suite/crandel/measurement/seebeck.h"

#include "suite/crandel/control/channels.h"

namespace crandel {

double SeebeckFromRatio(double deltaV, double deltaT, double kelvin, double& cor) {
  cor = kelvin > 0 ? ThermocoupleReferenceAt(kelvin) : 0;
  if (deltaT == 0) return 0;
  return -deltaV / deltaT + cor;
}

}  // namespace crandel
