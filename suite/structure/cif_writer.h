// The minimal CIF the structure program exports: one data block with cell,
// Z, the group (Hermann-Mauguin symbol with its origin or axes mark, Hall
// symbol, number and the operators) and the atom-site loop, values with
// their uncertainties in parentheses (never as fractions).
#pragma once
#include <string>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// Decimals mode +1 fixed or -1 automatic, with the option VzeEsd. A name
// without extension gets ".cif"; the block is named by the file name without
// folder, extension and blanks. Written whole or not at all; false with a
// message on failure.
bool SaveCif(const std::string& fileName, const tvzd& v, int decimalsMode);
// The symbol without blanks; a cubic symbol written without the bar of -3
// ("Fm3m", "Fd3ms") becomes the table's spelling (Fm-3m, Fd-3mS), whatever
// its case.
std::string CubicGroupSymbol(const std::string& symbol);
// An operator as a CIF writes it: "-y+1/4,x+1/4,z+1/4" (translations in
// [0, 1), as fractions where a denominator up to 24 gives them).
std::string OperatorXyzText(const Op34& op);

}  // namespace morvelan
