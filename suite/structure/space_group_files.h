// Space-group symbols and the symmetry of a structure: the listings
// <suite root>/spg/<stem>.spg (one per group setting, written by
// scripts/tables/gen_spg_listings.py), the symmetry files .sym the structure program
// writes and reads itself, and the loading sequence that takes operators,
// names, flags and the crystal system from them and fits the group to the
// lattice of the cell. Also the small operator routines (centring, identity,
// point operators, comparing operator sets).
#pragma once
#include <string>
#include <vector>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// ---- symbols
// Lower case, then the lattice letter upper case and a trailing setting
// letter 'r' or 's' upper case again (fm-3m -> Fm-3m, r-3mr -> R-3mR); at
// most 100 characters.
std::string NormaliseGroupSymbol(const std::string& symbol);
// Removes every blank and every '/' (and '\', so that no stem can name a
// folder): the file stem of a symbol (P4/mmm -> P4mmm).
void GroupFileStem(std::string& symbol);
// A symbol longer than two characters loses a last 'z', 'Z', 'h' or 'H'.
void StripSettingLetter(std::string& symbol);
// The symbol with blanks between its parts (Fm-3m -> "F m 3 m", P63/mmc ->
// "P 63/m m c"); the cubic -3 is written 3. At most 100 characters.
std::string FormattedGroupName(const std::string& symbol);
// GroupName := FormattedGroupName(GroupName); nothing when it is empty.
void FormatGroupName(tvzd& v);
// GroupName as the windows show it: the setting letter of the listing that
// FormattedGroupName runs into the last part ("F d 3 ms" of Fd-3mS, origin
// choice 1; "R -3 cr" of R-3cR, rhombohedral axes) is written as the
// setting mark ("F d 3 m :1", "R -3 c :R"). The stored name stays, since the
// files written from it carry it so.
std::string ShownGroupName(const tvzd& v);

// The symbol whose listing gives the structure file's own operators: the
// symbol itself when its listing exists; a cubic symbol written without its
// bar (Fd3m, Pn3n) of a group with two origins becomes the barred symbol of
// the origin whose listing has exactly these operators (Fd-3m or Fd-3mS,
// translations compared modulo whole cells). Without operators, or when no
// origin has them, the symbol is returned as given: nothing is guessed.
std::string ListingSymbolOfOperators(const std::string& symbol, const std::vector<Op34>& operators);
// Equal operator sets, in any order, translations modulo whole cells.
bool SameOperatorsModuloCells(const std::vector<Op34>& first, const std::vector<Op34>& second);

// ---- the group of a CIF block
// The listing that a CIF block's symmetry names, found from its Hall symbol,
// its Hermann-Mauguin symbol (full or short, blanks free, a ":1", ":2",
// ":R", ":H" suffix, the suffixes S, Z, H, R of database exports, "origin
// choice N" in words) and its listed operators. Listed operators choose the
// setting: the listing with exactly these operators wins over the symbol and
// the difference is told in Note; operators that no listing has are kept
// (OwnOperators) with the symbol's listing for the names. Error: operators
// that are no group, or a symbol without listing and without operators.
struct CifGroupChoice {
  std::string Symbol;  // SpaceGroup of the chosen listing; empty when none
  std::string Note, Error;
  bool OwnOperators = false;
};
CifGroupChoice ChooseCifGroup(const std::string& symbolText, const std::string& hallText,
                              const std::vector<Op34>& operators);
// The group number of the listing a symbol names (full or short, as
// ChooseCifGroup reads it); 0 when no listing of SpgDir has the symbol.
int ListingGroupNumber(const std::string& symbolText);
// The group number of the listing with exactly these operators
// (translations modulo whole cells); 0 when none has them.
int ListingGroupNumberOfOperators(const std::vector<Op34>& operators);
// The operators contain the identity and every product of two of them
// (translations modulo whole cells).
bool OperatorsFormGroup(const std::vector<Op34>& operators);

// ---- files
// A listing: 0 read, 2 too many operators ("Too big general position,
// maximum is 192") or a file that cannot be read (message naming it). The
// group's names, number and flags are cleared before the file is read.
int ReadSpgFile(const std::string& path, tvzd& v);
// A symmetry file: 0 read, 2 a count above 192 (same message, no operators
// read) or a line that cannot be read (message naming file and line;
// SymOpCount 0).
int ReadSymFile(const std::string& path, tvzd& v);
// Writes GroupName, SymOpCount and SymOp; a name without extension gets
// ".sym". Written whole or not at all; false ("Cannot write %s") on failure.
bool SaveSym(const std::string& fileName, const tvzd& v);

// ---- loading
// 0 operators loaded and tested, -1 none (file missing or empty), -2 loaded
// but the atom-times-operator limit or the lattice check failed.
int LoadSymmetry(tvzd& v);
// Reads the listing or symmetry file of SpaceGroup. Operators the structure
// already has (a CIF's) are kept: the file then only gives names, number,
// flags and crystal system. A .sym/.spg name found in the structure file is
// opened only as a bare name in the structure's own folder.
bool ReadGroupFile(tvzd& v);
bool ExpandSymmetry(tvzd& v);
// -1 the listing has no "Laue" line; else 0, or MatchGroupToLattice when the
// structure has atoms.
int ReadCrystalSystem(tvzd& v);
// 0 group and cell lattice agree, 1 the cell has the higher metric symmetry,
// 10 the symbol was switched between rhombohedral and hexagonal axes
// (VzdpState.LastChange; SymOpCount 0, reload needed), -1 no fit.
int MatchGroupToLattice(tvzd& v);

// ---- operators
void SetP1Symmetry(tvzd& v);
bool IsP1Symmetry(const tvzd& v);
// Adds the centring translations of A, B, C, F, I or R (translations of the
// copies reduced to t - floor(t + 0.49)); other letters, or a result above
// 192 operators, change nothing.
void AddCentring(tvzd& v, char letter);
// SymOpTwin: i > 0 points to the last later operator with the same rotation,
// which points back with -i; PointOpCount counts the operators with
// SymOpTwin >= 0.
void CountPointOperators(tvzd& v);
// Equal operator counts and every operator of `first` among those of
// `second` with all twelve entries exactly equal.
bool SameSymmetry(const tvzd& first, const tvzd& second);
bool SymmetryContained(const tvzd& first, const tvzd& second);

// ---- the listings folder
// SpgDir joined with SymFileName when the structure has operators from a
// listing (extension exactly ".spg") and the file exists; else empty.
std::string SpgFilePath(const tvzd& v);
// The listing's stem (one trailing 'r' dropped) equals GroupName, compared
// in lower case without blanks, '/' and '-'.
bool SpgFileMatchesGroup(const tvzd& v);
// Names (without folder) of the listings in SpgDir matching the pattern
// ("*.spg", "P*.spg"), sorted by their bytes, alias listings left out; empty
// when the folder is missing.
std::vector<std::string> SpgFileNames(const std::string& pattern = "*.spg");
// Line 1 of an alias listing (a copy of another listing under a second name)
// begins with this text.
inline const std::string SpgAliasMark = "Alias of ";
bool IsSpgAlias(const std::string& path);

}  // namespace morvelan
