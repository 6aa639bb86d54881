// Small symmetry commands of the structure on screen: permuting the cell axes
// with the relabelled group symbol, saving the operators as a symmetry file,
// a P1 cell to a centred one, rhombohedral and hexagonal axes, and making a
// symmetry-equivalent position an atom's own.
#pragma once
#include <array>
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan::selvane {

// New axis i takes old axis p[i]: kinds 1 "a -> b -> c", 2 "c -> b -> a",
// 3 "b <-> c", 4 "a <-> b".
std::array<int, 3> AxisPermutation(int kind);
// Relabels the first axis letter (new-axis order, lower case first) found in
// one part of a group symbol.
void RenameAxisLetter(std::string& text, const std::array<int, 3>& p);
// The symbol proposed for the permuted axes ("a <-> b" on P 21/n 21/m 21/a: P21/m21/n21/b).
std::string PermutedGroupSymbol(const std::string& groupName, const std::array<int, 3>& p);
// Triclinic, monoclinic and orthorhombic structures only ("Not allowed for %s").
void ShiftAxes(TSelvaneView& view, int kind);
// 1 ".sym" through SaveSym, 2 ".structsym" through SaveStructSym, after the save dialog.
void SaveSymmetryFile(TSelvaneView& view, int kind);
void PrimitiveToCentred(TSelvaneView& view, char letter);
void TransformRhombohedral(TSelvaneView& view);
// Asks for the number of the equivalent position of the selected atom.
void ExchangeFirstEqPosition(TSelvaneView& view);
void SetFirstEqPosition(TSelvaneView& view, int atom, int op);

}  // namespace morvelan::selvane
