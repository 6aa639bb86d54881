// The structure program's options, read by the analyses and writers of the
// structure library: limits, output kinds, decimal places, file options and
// the 2-theta range of calculated patterns. The values below are those in
// force before any settings file is read.
#pragma once

namespace morvelan {

struct TOptions {
  int DecimalsDistances = 3;
  int DecimalsAngles = 1;
  int AmongAtoms = 1;          // 0 between all atoms, 1 only cation-anion
  int ReducedOutput = 0;       // 0 reduced, 1 full, 2 full + relative xyz, 3 full + absolute XYZ
  bool FullOutputXyzDiff = false;
  int AtomsOutput = 0;         // 0 all atoms, 1 cations-anions, 2 anions-cations
  double LimitAdjust = 1.1;    // factor
  int LimitAdjustRepeat = 5;
  bool LimitAdjustDetailed = false;
  double LimitDistances = 3.0;  // Angstrom
  double MinDistance = 0.01;    // Angstrom
  double StepYdist = 0.1;       // Angstrom: tolerance of equal distances
  double LimitBvs = 3.5;        // Angstrom
  bool TestAllValencies = true;
  int SortDistances = 1;        // 1 by distance, 2 by atom
  bool AllCells = true;         // search the neighbouring cells too
  bool CoordinationsFull = false;
  bool OpenSumAndPcr = true;
  bool WienSaveSymm = true, WienSaveZ = true, WienOpenSymm = true;
  int VzeDecimals = -1;         // -1 automatic decimal places, 1 fixed
  int VzeEsd = 0;               // 0 write uncertainties, 100 do not
  // Output of the batch programs' bulk runs: .vze lines written compact
  // (fields joined by single blanks, no column head on the space-group
  // line) and a missing symmetry file written to the diagnostics log too.
  bool BatchOutput = false;
  int DecLattParameters = 4;
  int DecLattAngles = 3;
  int DecVolume = 3;
  int DecCoordination = 4;
  int DecBiso = 2;
  int DecOccupation = 2;
  int DecCharge = 2;            // charges and bond-valence sums
  int DecFormula = 2;
  double Dif2ThetaStart = 2.0, Dif2ThetaEnd = 100.0;  // degrees
  bool SaveBvsTables = false;
  int FormWidth = -1, FormHeight = -1, OutputLeft = -1;  // -1 = none
  int SubgOriginDivisor = 4;    // origin shifts tried in steps of 1/n
  int SubgMultDivide = 2;
  double AbsorptionFraction = 0.01;  // fraction of I0 for the absorption depth
  double CoordTolerance = 0;    // 0: 1e-4 is used
  bool ShiftOriginWithInversion = false;
  void reset() { *this = TOptions(); }
};
inline TOptions Options;

}  // namespace morvelan
