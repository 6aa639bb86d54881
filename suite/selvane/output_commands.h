// Output commands that write the symmetry and the atom positions of the
// structure on screen (slot 0) into the output pane.
#pragma once
#include <functional>
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan { struct tvzd; }

namespace morvelan::selvane {

// Title, formula, group and lattice types, charge, weight, density, atom
// counts and the absorption of the four radiations.
void OutputPhaseInfo(TSelvaneView& view);
// The smallest n/m (m = 1..12) within 0.01 of x, or x as "%5.4f".
std::string OperatorFractionText(double x);
// The group head and every operator as three rows of rotation and
// translation, "(C:%d)" on centring copies. Nothing without operators.
void OutputSymmetryMatrices(TSelvaneView& view);
// Every operator as a coordinate triplet ("  2: -x ..."), first the origin
// shift when withShift. Nothing without operators.
void OutputSymmetryPositions(TSelvaneView& view, const tvzd& v, bool withShift, const std::string& originShiftText);
// "... with Origin shift": the shift asked for in a box (the last one
// offered), the operators of a copy moved to it and listed.
void OutputSymmetryPositionsShifted(TSelvaneView& view);
// Generated positions (Cartesian when cartesian) of one atom (1..count) or
// of all atoms (any other value); repeated positions only with
// CoordinationsFull, marked " <=>" with the earlier operator.
void OutputPositions(TSelvaneView& view, bool cartesian, int atom);
// As OutputPositions with the fractional positions first multiplied by
// LatticeRowsCopy (VASP) or PrimitiveMatrix (WIEN2k); nothing at all when
// the matrix has a 0 on its diagonal.
void OutputVaspPositions(TSelvaneView& view, int atom);
void OutputWien2kPositions(TSelvaneView& view, int atom);
// The anisotropic displacement values with their uncertainties of every
// atom that has them (atoms 1..100).
void OutputAnisoAdp(TSelvaneView& view);
// The moments with their uncertainties; nothing for a non-magnetic structure.
void OutputMagneticMoments(TSelvaneView& view);
// The atom items of the picture whose atom series is shown (shown(atom)):
// kind 0 fractional, 1 Cartesian, 2 the rotated view coordinates.
void OutputPicturePositions(TSelvaneView& view, int kind, const std::function<bool(int atom)>& shown);
// "LOCAL ROTATION MATRICES" of every atom that has one.
void OutputRotationMatrices(TSelvaneView& view);
// The lattice vectors, the reciprocal vectors and cell (also times 2 pi),
// the reciprocal metric and the primitive vectors, in Cartesian Angstrom.
void OutputLatticeVectors(TSelvaneView& view);
// Plotting commands of the picture: a sphere per shown atom item and a line
// per bond of a shown bond series (shownBondSeries gets the series).
void OutputMaplePicture(TSelvaneView& view, const std::function<bool(int atom)>& shownAtom,
                        const std::function<bool(int series)>& shownBondSeries);
// The phase and grain-size summary of the control or summary file opened
// last; nothing when the structure came from another file.
void OutputFractMic(TSelvaneView& view);
// The two polarisation searches with the charges and the bond-valence sums.
void OutputPolarisation(TSelvaneView& view);

}  // namespace morvelan::selvane
