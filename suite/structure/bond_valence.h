// Bond-valence sums of a structure's atoms from the installation's tables of
// bond-valence parameters, one per anion: <SelvaneDataDir>/BVS<nn>.tab (the
// suite's input format, shipped under suite/structure/data/selvane/) and
// the row form BVS<nn>.TABO that the program may write from it.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

constexpr int BvsTableCount = 8;
constexpr int MaxBvsRows = 1000;  // rows per table
constexpr int MaxBvsValence = 8;

// The anion of each table (1..8): O, H, N, F, S, Cl, Br, I.
struct BvsAnion {
  const char* Symbol;
  int AtomicNumber;  // also the file number nn
  int Valence;
  double DefaultCutoff;  // Angstrom
};
extern const std::array<BvsAnion, BvsTableCount> BvsAnions;
const BvsAnion& BvsAnionOf(int table);  // table 1..8

// One row of a table.
struct TBvsParam {
  ShortText<2> Symbol;  // a one-letter symbol is followed by a blank
  double R0 = 0, B = 0, Dlim = 0;
  int32_t Valence = 0;
};

struct BvsStateType {
  BvsStateType() { SetDefaults(); }
  Array1<std::vector<TBvsParam>, BvsTableCount> Table;  // BvsCount = size()
  Array1<Array1<double, MaxBvsValence>, BvsTableCount> BvsDefaultB, BvsDefaultDlim;
  Array1<double, MaxBvsValence> BvsValenceSums;  // of the last cation
  double SearchLimit = 0;                         // of the last cation
  // B 0.37 and each table's cut-off for every valence.
  void SetDefaults();
  void reset() { *this = BvsStateType(); }
};
inline BvsStateType BvsState;

inline int BvsCount(int table) { return static_cast<int>(BvsState.Table[table].size()); }

// For every table the .TABO rows, or the .tab when the .TABO gave none.
void LoadBvsTables();
void ReadBvsTab(int table);
void ReadBvsTabo(int table);
bool SaveBvsTabo(int table, const std::string& path);
std::string BvsTabPath(int table, const char* extension);  // ".tab" or ".TABO"

// R0 of the atom's element at that valence (B and Dlim beside it); the last
// matching row counts; 0 with B = Dlim = 0 when none.
double FindBvsParams(const tvzd& v, int atom, int valence, int table, double& B, double& Dlim);
double BondValence(double B, double d, double R0);
// The bond-valence sum of the atom against the table's anion (negative for
// the anion itself); the valence goes in (0: choose) and comes out.
double CalcBvs(tvzd& v, tvzdgen& g, int atom, int table, int& valence);

}  // namespace morvelan
