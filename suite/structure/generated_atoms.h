// Generated atoms of a structure (every position its operators produce, with
// duplicates and centring partners marked, moved through a window of cells,
// in fractional and Cartesian coordinates) and the program-wide distance and
// angle lists of the last neighbour search around one atom.
#pragma once
#include <array>
#include <cstdint>

#include "suite/structure/structure_arrays.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// The generated positions of one structure: position (atom i, operator j) at
// PairIndex(nops, i, j). About 3 MB: like the structure records these live
// only in the pool (one per slot) or on the heap, never on the stack.
struct tvzdgen {
  Array1<Vec3, MaxAtoms> GenFrac;       // reduced into the current window
  Array1<int16_t, MaxAtoms> GenDup;     // 0 unique, j' > 0 the same as operator j' of the atom
  Array1<int16_t, MaxAtoms> GenCentring;  // +k on the first of a centring pair, -j on the second
  Array1<Vec3, MaxAtoms> GenCart;       // Angstrom
  Array1<Vec3, MaxAtoms> AtomCartEsd;   // per atom: uncertainty of its Cartesian coordinates
};

// The generated record of pool slot 0..8, made with the pool.
tvzdgen& VzdGen(int slot);
// The generated atoms of the structure on screen (slot 0).
inline tvzdgen& vzdgen() { return VzdGen(0); }

constexpr int MaxDistances = 100;
constexpr int MaxAngles = 500;

// One neighbour of the central atom.
struct TDistEntry {
  int32_t Central = 0, Neighbour = 0, Oper = 0;
  double Dist = 0;
  double DistEsd = 0;  // in a bond-valence run the valence of the bond
  double PairR0 = 0, PairB = 0, PairDlim = 0;
  int32_t PairValence = 0;
  Vec3 NeighbourCart{}, NeighbourCartEsd{};
  ShortText<6> CellText;  // x, y, z of Cell, each right-aligned in 2 characters
  std::array<int32_t, 3> Cell{};
};

// One angle at the central atom between two entries of the distance list.
struct TAngleEntry {
  int32_t Dist1 = 0, Dist2 = 0;
  double Angle = 0, AngleEsd = 0;  // degrees
};

// The result of the last distance search and the window of cells the
// generated positions stand in.
struct DistanceStateType {
  std::array<int32_t, 3> GenWindow{};  // (0, 0, 0) outside a search
  Vec3 DistCentre{};
  double DistCentreCharge = 0;
  Array1<TDistEntry, MaxDistances> DistList;
  int32_t DistCount = 0;
  Array1<TAngleEntry, MaxAngles> AngleList;
  int32_t AngleCount = 0;
  void reset() { *this = DistanceStateType(); }
};
inline DistanceStateType DistanceState;

inline int PairIndex(int nops, int i, int j) { return j + nops * (i - 1); }

// Updates the structure, expands its symmetry, generates and marks every
// position, finds and removes equivalent atoms ("Equivalent atoms to be
// removed:", their SiteOcc going to the kept atom) and applies the occupancy
// mode. False without atoms or when the symmetry cannot be set up.
bool GenerateNeighbours(tvzd& v, tvzdgen& g);
// Positions, reduction into the window and duplicate marks with the
// multiplicities only (the structure's symmetry as it stands).
void RegenerateAtoms(tvzd& v, tvzdgen& g, const std::array<int, 3>& window);
// Moves every generated position into the cell [x, x+1) x [y, y+1) x [z, z+1)
// (kept in GenWindow) and recomputes the Cartesian coordinates.
void SetGeneratedWindow(const tvzd& v, tvzdgen& g, int x, int y, int z);

// The window of cells of a search: minimum and maximum cell per axis, in the
// order x min, x max, y min, y max, z min, z max.
using CellWindow = std::array<int, 6>;
// The farthest cell from the home cell along an axis a distance search visits.
constexpr int MaxWindowReach = 20;

// The neighbours of (centralAtom, centralOper) within limit into DistList
// (and the angles between them into AngleList when withAngles). candidates:
// an atom number, -(atomic number) of an element, or 0 for all atoms (linked
// ones only with includeLinked). cationAnionOnly 1 skips pairs of like-signed
// charges. status 1: a list overflowed, or the limit reached beyond
// MaxWindowReach cells (a message says which). A negative centralOper appends to the
// lists. With sphereWindow the searched cells cover the sphere of the limit
// (returned in window); else the home cell only.
void CalcDistances(const tvzd& v, tvzdgen& g, int centralAtom, int centralOper, double limit, bool includeLinked,
                   int cationAnionOnly, bool withAngles, int& status, bool sphereWindow, CellWindow& window,
                   int candidates);

double AtomPairDistance(const tvzd& v, const tvzdgen& g, int atom1, int oper1, int atom2, int oper2,
                        const std::array<int, 3>& cell);
double AtomTripleAngle(const tvzd& v, const tvzdgen& g, int centreAtom, int centreOper, int atom1, int oper1,
                       int atom2, int oper2, const std::array<int, 3>& cell1, const std::array<int, 3>& cell2);

double Distance3(const Vec3& p, const Vec3& q);
bool IsZeroIntVector3(const std::array<int, 3>& n);
// sqrt(sum_k (esdP_k^2 + esdQ_k^2) (p_k - q_k)^2) / |p - q|; 0 when p = q.
double DistanceEsd(const Vec3& p, const Vec3& q, const Vec3& esdP, const Vec3& esdQ);
// Angle p-centre-q in degrees; 0 when either arm has no length.
double VectorAngle(const Vec3& centre, const Vec3& p, const Vec3& q);
double AngleEsd(const Vec3& centre, const Vec3& p, const Vec3& q, const Vec3& esdQ, const Vec3& esdP,
                const Vec3& esdCentre);

// Entries i and i+1 of the distance list are the same bond.
bool SameDistanceAsNext(int i);
// Entries i and j differ by at most the option StepYdist.
bool EqualDistanceEntries(int i, int j);
// Angles i and i+1 are between the same neighbour atoms within 0.001 degree.
bool SameAngleAsNext(int i);

// Stable sorts of the lists by the option SortDistances (1 by distance or
// angle, 2 by atom); the distances are first rounded to 6 decimals.
void SortDistList();
void SortAngleList();

}  // namespace morvelan
