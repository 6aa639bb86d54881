// Kinematic structure factors and hkl lists of the structure on screen: the
// Cromer-Mann coefficient table CromerMann.tab (X-ray form factors and
// neutron scattering lengths, in <suite root>/selvane; written by
// scripts/tables/gen_cromer_mann.py), one reflection with the contribution of every
// atom, and the table of a box of indices with its sorting, the three
// reduction stages (equivalents marked, merged and scaled, weak ones
// dropped) and its outputs as a reference pattern and a tab-separated text.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "suite/structure/structure_arrays.h"

namespace morvelan::selvane {

struct CromerMannRow {
  std::array<double, 4> A{}, B{};
  double C = 0, Neutron = 0;  // neutron bound coherent length, fm
};
struct CromerMannTableType {
  std::array<CromerMannRow, 101> Rows{};  // Z = 1..100
  void reset() { *this = CromerMannTableType(); }
};
inline CromerMannTableType CromerMannTable;

// Reads <SelvaneDataDir>/CromerMann.tab; a missing file: "%s: not found".
void ReadCromerMann();
// c + sum a_i exp(-b_i s^2), s = sin(theta)/lambda; 0 outside Z 1..100 or s < 0.
double XrayFormFactor(int Z, double s);

// Form-factor kinds: 0 X-ray, 1 neutron, 2 Z, 3 one.
constexpr int MaxRefl = 9471;
constexpr int MaxReflColumns = 209;  // room for the columns of 200 atoms
constexpr int MaxHklAtoms = 200;

using ReflRow = std::array<double, MaxReflColumns + 1>;  // columns 1..209
struct HklStateType {
  std::vector<ReflRow> ReflTable = std::vector<ReflRow>(MaxRefl + 1);  // rows 1..9471
  int ReflCount = 0;
  int ReflStage = 0;      // the next reduction stage, 0 none
  int HklAnodeIndex = 4;  // 1..6: Cr, Fe, Co, Cu, Mo, Ag
  // The table grid's texts: row 0 the headings, rows 1..ReflCount the table,
  // columns 0 (row numbers) .. n + 9.
  std::vector<std::vector<std::string>> Grid;
  // Per table column: the direction of the last heading sort (true
  // ascending); cleared when the window is created.
  std::array<bool, MaxReflColumns + 1> SortAscending{};
  void reset() {
    SortAscending.fill(false);
    ReflCount = 0;
    ReflStage = 0;
    HklAnodeIndex = 4;
    Grid.clear();
  }
};
inline HklStateType HklState;

double HklLambda();
std::string HklAnodeSymbol();
// One reflection into the next table row; with a listing its lines (and the
// table is emptied afterwards, as the single-reflection mode does).
void CalcReflection(const Vec3& hkl, int kind, std::vector<std::string>* listing);
// The single-reflection listing of the five index triples hkl0, hkl1, a*,
// b*, c*: their reciprocal vectors (Bmat = FracMatrix) and d, the angles of
// hkl0 with the others, then the reflection hkl0. Empty when |det Bmat| < 1e-10.
std::vector<std::string> SingleReflectionListing(const std::array<Vec3, 5>& triples, int kind);
// (2H + 1)(2K + 1)(L + 1) - 1.
int HklTableSize(int H, int K, int L);
// The table of h = H..-H, k = K..-K, l = L..0 without 000, sorted by the
// sign groups and then by decreasing d. False, with "Too many hkl: %d,
// maximum is: %d" or "Too many atoms, maximum is %d", when it does not fit.
// progress, when given, receives "%3d%3d%3d" at every k = l = 0 and the
// "SORT%d%s" texts of the two sorts.
bool CalcHklTable(int H, int K, int L, int kind,
                  const std::function<void(const std::string&)>& progress = {});
// A click on the heading of table column `column`: toggles its direction
// (the first click sorts ascending) and sorts rows first..last (first < 0:
// all) by it with tolerance 0, then shows every row again. Ignored (false)
// while reduction stage 1 or 2 is pending or for a column the table lacks.
bool HeadingSort(int column, int first, int last);
// Stable exchange sort of rows first..last (first < 0: all) by a column;
// a tolerance of 0 means a relative 1e-12.
void SortReflTable(int first, int last, int column, double tolerance, bool ascending);
void DeleteReflRow(int r);
// Grid texts of table row r into grid row g.
void ShowReflRow(int r, int g);
// Runs the stage ReflStage (1 mark equivalents, 2 merge and scale, 3 drop
// weak rows); false when nothing can be done.
bool ReduceReflTable();
// "Save Tab": every grid row from the headings on, each cell of columns
// 1..last followed by a tab.
std::vector<std::string> ReflTabLines();
// "Save Uxp": WorkPnt gets one line per row (2theta, I x Lp, "%1.0f%1.0f%1.0fm%1.0f").
void FillWorkPntFromTable();

}  // namespace morvelan::selvane
