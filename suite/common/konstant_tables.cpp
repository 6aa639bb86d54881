// Element symbols (atomic-number order, with the old symbol Lw for 103 and D
// for deuterium) and the anode wavelengths of the X-ray tubes (Angstrom).
#include "suite/common/konstant.h"

namespace morvelan {

const char* const ElementSymbols[104] = {
    "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si", "P ", "S ", "Cl", "Ar",
    "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W ", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lw", "D "};

const std::array<const char*, 105> ElementSymbolTable = [] {
  std::array<const char*, 105> t{};
  t[0] = "  ";
  for (int z = 1; z <= 104; ++z) t[z] = ElementSymbols[z - 1];
  return t;
}();

const AnodeRow AnodeTable[6] = {
    {"Cr", 2.28962, 2.29351, 2.08487}, {"Fe", 1.93597, 1.93991, 1.75661}, {"Co", 1.78892, 1.79278, 1.62079},
    {"Cu", 1.54051, 1.54433, 1.39222}, {"Mo", 0.70926, 0.71354, 0.63229}, {"Ag", 0.55936, 0.56378, 0.49707}};

}  // namespace morvelan
