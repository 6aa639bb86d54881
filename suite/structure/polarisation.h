// Spontaneous polarisation of a structure: the dipole density of the atoms'
// charges (kind 1) or bond-valence sums (kind 2) for an origin shift, and
// the two searches for the origin that makes it smallest, each writing
// every shift it tries into a file beside the structure file
// ("<FileName>_<kind>.polarext" and ".polarkk") while the switch is on.
#pragma once
#include <vector>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

struct PolarisationStateType {
  bool WriteFiles = true;  // the polarisation-file switch
  void reset() { *this = PolarisationStateType(); }
};
inline PolarisationStateType PolarisationState;

// microcoulomb per square centimetre for elementary charges times Angstrom,
// divided by the cell volume in cubic Angstrom
constexpr double PolarisationUnit = 1602.189;

// |P| over the unique generated positions shifted by shiftOrP, which
// returns P; -1 (and P = 0) for a kind other than +-1 and +-2.
double CalcPolarisationShift(const tvzd& v, const tvzdgen& g, Vec3& shiftOrP, int kind);
// The same over the structure's own atoms.
double CalcPolarisation(const tvzd& v, Vec3& shiftOrP, int kind);
// Grid search (20^3 shifts, then 13^3 around the best); the smallest |P|
// with its P and shift; -1 when the file could not be written.
double SavePolarExt(const tvzd& v, const tvzdgen& g, Vec3& P, Vec3& shift, int kind);
// Search over shifts made of the P1 expansion's coordinates and midpoints.
double SavePolarKK(const tvzd& v, const tvzdgen& g, Vec3& P, Vec3& shift, int kind);
// Ascending sort of list[first..last] (0-based) by adjacent exchanges.
void SortReals(std::vector<double>& list, int first, int last);

}  // namespace morvelan
