// LOOK_SCATT: the scattering species of every pattern and their data
// (SCATT_TABLES), the set-up of a pattern's species from the atoms of a
// phase, the internal X-ray coefficients of a user-named species, and the
// interpolation of a user-supplied scattering curve. The species number of
// each atom in each pattern is ATOM_SPECIES of ATOM_ARRAYS.
//
// The data come from the library's tables (crystlib/scattering); a value the
// tables do not hold (an f' or f'', a neutron length, magnetic coefficients)
// stops the species set-up with the library's message, never a zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

// The keywords of an atom's species that name its form factor: the first
// eight scattering objects, the rest refinable magnetic form factors.
inline constexpr std::array<std::string_view, 15> Object_Keywords = {"SPHS", "PARA", "ELLI", "CYLI", "SASH",
                                                                     "TORE", "SPHE", "ANOM", "MPOL", "DIPO",
                                                                     "QUAD", "HXAP", "OCTU", "DISP", "MULT"};
inline constexpr int32_t Form_Factor_Objects = 8;

constexpr int32_t Max_Scatt_Species = 30;  // species per pattern
constexpr int32_t Max_Scatt_Values = 60;   // values (curve points, coefficients) per species
using Species_Dim = rt::Dim<1, Max_Scatt_Species>;
using Scatt_Value_Dim = rt::Dim<1, Max_Scatt_Values>;

// The species' symbols of every pattern, 4 characters each (blank until
// set): apart from the numbers of SCATT_TABLES, so that those can live in
// zeroed memory.
inline rt::FixedArray<std::string, Species_Dim, Pattern_Dim>& SCATT_SPECIES_SYMBOLS =
    *new rt::FixedArray<std::string, Species_Dim, Pattern_Dim>();

// SPECIES_SYMBOL(i, p) of SCATT_TABLES: the symbol of species i of pattern p.
struct Scatt_Species_Symbol_Access {
  std::string& operator()(int32_t i, int32_t p) const { return SCATT_SPECIES_SYMBOLS(i, p); }
};

// Numbers only (the symbols are SCATT_SPECIES_SYMBOLS): the tables come to
// life in zeroed memory, which is their initial value, and a job touches only
// the pages of its own patterns' species (the curves of 80 patterns take some
// 1.2 MB).
struct SCATT_TABLES_Type {
  rt::FixedArray<int32_t, Pattern_Dim> SPECIES_COUNT;
  [[no_unique_address]] Scatt_Species_Symbol_Access SPECIES_SYMBOL;  // 4 characters
  rt::FixedArray<int32_t, Species_Dim, Pattern_Dim> SPECIES_SOURCE;
  rt::FixedArray<int32_t, Species_Dim, Pattern_Dim> CURVE_NPTS;
  rt::FixedArray<float, Scatt_Value_Dim, Species_Dim, Pattern_Dim> CURVE_X;     // 2000 sin(theta)/lambda
  // X-ray: a1 b1 a2 b2 a3 b3 a4 b4 c, f(0), Z; magnetic: <j0> (then <j2>, <j4>, <j6>) A a B b C c D;
  // curve: the ordinates
  rt::FixedArray<float, Scatt_Value_Dim, Species_Dim, Pattern_Dim> SCATT_DATA;
  rt::FixedArray<float, Species_Dim, Pattern_Dim> DFP;   // f', or the neutron length (1e-12 cm)
  rt::FixedArray<float, Species_Dim, Pattern_Dim> DFPP;  // f'', or its imaginary part

  // Every number zero and every symbol blank.
  void reset();
};
// The program's tables, made once for SCATT_TABLES: in fresh zeroed memory,
// with every symbol (SCATT_SPECIES_SYMBOLS) blank. Held for the whole
// program, never freed.
SCATT_TABLES_Type& New_Scatt_Tables();
inline SCATT_TABLES_Type& SCATT_TABLES = New_Scatt_Tables();

// Species of pattern p from the atoms of phase k (nat atoms), after the
// nsc_abs user-supplied species; column: the anomalous-dispersion column of
// the pattern's X-ray wavelength; jtyp: |Jtyp| of the phase in the pattern
// (1 or 3 neutrons, 4 electrons, else X-rays). Writes the species to the
// listing when it is open; a species that cannot be found, or a 31st one,
// stops the run.
void SET_SCATT_SPECIES(int32_t p, int32_t k, int32_t nat, int32_t nsc_abs, int32_t column, int32_t jtyp);

// Species i of pattern p from the internal X-ray table (symbol stored in
// lower case); a symbol not in the table stops the run.
void FIND_SCATT_COEFF(int32_t i, int32_t p);

// The tabulated curve of species i of pattern p at x = 2000 sin(theta)/lambda;
// value is left unchanged when no interval holds x.
void INTERP_SCATT_TABLE(int32_t p, float x, int32_t i, float& value);

}  // namespace brovenix
