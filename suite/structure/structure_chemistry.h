// Structure chemistry: labels and elements, snapping coordinates to simple
// fractions, atoms sharing a site, beta-to-B conversion, the two occupancy
// conventions and the chemical formula; molar weight, density, absorption
// and atom counts from the installation table "MolWei.tab" (written by
// scripts/tables/gen_molwei.py); the element-list parser of the card search and the
// batch programs.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// The 17 simple fractions that coordinates snap to and that the writers print
// as fractions (1/3, 2/3, 4/3, 1/6, ...), with their texts.
struct SimpleFraction {
  double Value;
  const char* Text;
};
extern const std::array<SimpleFraction, 17> SimpleFractions;

// ---- labels and elements
void PadLabels(tvzd& v);  // every label blank-padded to four characters
// The element symbol at the start of a label (fe1 -> Fe, OW1 -> Ow, 1H ->
// empty); the label's leading letters become the symbol.
std::string ElementFromLabel(std::string& label);
// ElementSymbol, AtomicNumber (0 unknown, D is hydrogen) and, where it is 0,
// NuclearCharge of every labelled atom. A label whose letters name no
// element keeps an ElementSymbol that names one (set by its file's reader).
void SetElements(tvzd& v);
std::string ElementSymbolOf(int z);  // empty for |z| > 104

// ---- positions and sites
void SnapFractionalValue(double& x);
// Snaps every coordinate; 1 and values above it go into [0, 1), values
// below -1 into [-1, 0).
void SnapCoordinates(tvzd& v);
bool SamePosition(const Vec3& p, const Vec3& q);  // equal modulo cell translations within 1e-4
// SiteLink: -(first earlier atom of the same element on the site), else
// +(first earlier atom on the site), else 0; SiteCount counts the zeros.
void LinkSharedSites(tvzd& v);
bool SameAtomType(const tvzd& v, int i, int j);

// ---- displacement and occupancy
// Beta values to B, and the equivalent B of every anisotropic atom added to
// Biso; once per structure read (the record's BetaConverted), however often
// the structure is updated.
void ConvertAniso(tvzd& v);
// Occupancy and SiteOcc made consistent from the multiplicities m (an atom
// without multiplicity, or a structure without operators, keeps its values);
// occupancies above 2 are taken as atom counts ("Occupation divided by %1.0f");
// ends with CalcFormula.
void ApplyOccupancyMode(tvzd& v, const AtomArray<int32_t>& m);
void CalcFormula(tvzd& v);
// Z from the cell content (the atoms of every element in the cell, from
// the multiplicities and occupancies): the content divided by the formula
// (an "Element count ..." text such as "Ca C O3", where its elements are
// those of the cell and give one whole Z), else the greatest common
// divisor of the whole element counts. 0 when the content gives none (a
// count that is not whole, no atoms).
int FormulaUnitsFromContent(const std::vector<std::pair<int, double>>& cellCounts, const std::string& formula);

// ---- molar weight table
struct MolWeiTableType {
  std::array<double, 105> MolWeight{};                   // [1..104] g/mol, 0 unknown
  std::array<std::array<double, 4>, 105> MassAbsorption{};  // [1..104][0..3] cm^2/g, 0 unknown
  std::array<std::string, 4> AbsorptionNames;            // radiations of the four columns
  void reset() { *this = MolWeiTableType(); }
};
inline MolWeiTableType MolWeiTable;
// Reads SelvaneDataDir/MolWei.tab; a missing file: "File %s not found" and
// an empty table.
void ReadMolWeiTab();
// g/mol per formula unit, g/cm^3, cm^3/mol and 1/cm for the four radiations;
// all 0 without atoms, operators or Z, or when an element has no weight.
void CalcMolWeightDensity(const tvzd& v, double& molWeight, double& density, double& molarVolume,
                          std::array<double, 4>& absorption);
// Atoms per cubic Angstrom; atoms per formula unit and per cell, sites per
// formula unit.
double CalcAtomCounts(const tvzd& v, double& atomsPerFormula, double& atomsPerCell, int& sitesPerFormula);
double CalcFormulaCharge(const tvzd& v);
double SiteOccupancySum(const tvzd& v, int i);

// ---- element lists
// Symbols of a formula or list text ("Fe2O3" -> Fe, O): non-letters become
// blanks, a capital after a letter starts a new symbol, each word gives its
// first two characters with the first upper-cased, repeats are dropped (the
// first stays), at most `capacity` symbols. With check 1 every symbol is
// looked up (numbers set) and non-elements are dropped; else numbers are 0.
// The text becomes the symbols each followed by a blank. Returns the count.
int ParseElementList(std::string& text, std::vector<std::string>& symbols, std::vector<int>& numbers, int check,
                     int capacity);

}  // namespace morvelan
