// The structure record `tvzd` and the program-wide pool `vzdp` of nine
// records (slot 0 the structure on screen, 1..8 work slots), with clearing,
// copying, deleting and sorting atoms, the table of structure-file kinds, the
// structure folders and the derived-data update.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "suite/structure/structure_arrays.h"

namespace morvelan {

constexpr int MaxAtoms = 38400;
constexpr int MaxSymOps = 192;
constexpr int MaxAnisoAtoms = 100;  // atoms with anisotropic parameters
constexpr int VzdpWorkSlots = 8;

template <class T>
using AtomArray = Array1<T, MaxAtoms>;
using AnisoValues = std::array<float, 6>;  // 11, 22, 33, 12, 13, 23 (single precision)

// One structure: what a file gave and what is derived from it. About 11 MB:
// records live only in the pool and are never passed or returned by value.
struct tvzd {
  tvzd();

  ShortText<255> FileName, Title, Comment;
  Vec3 CellLen{}, CellAng{}, CellLenEsd{}, CellAngEsd{};
  ShortText<100> SpaceGroup;
  int32_t AtomCount = 0;
  double FormulaUnits = -1;  // |Z|; the sign selects the occupancy mode
  // The file gave no Z: the next generation of the atoms derives it from
  // the cell content (FormulaUnitsFromContent).
  bool DeriveFormulaUnits = false;
  AtomArray<ShortText<4>> Label, ElementSymbol;
  // The label as its file wrote it beside the element the file gave (a CIF's
  // type symbol: Si1 typed Al on a mixed site); while the label stays so,
  // the element stays the file's. Empty when the file gave none.
  AtomArray<ShortText<4>> ElementLabel;
  AtomArray<Vec3> Xyz, XyzEsd;
  AtomArray<double> Biso, Charge, BisoEsd;
  Array1<AnisoValues, MaxAnisoAtoms> Aniso, AnisoEsd;
  AtomArray<bool> AnisoIsBeta, AnisoIsB;
  // The anisotropic values of this structure have been converted and their
  // equivalent B added to Biso (once per structure read; copied with it).
  bool BetaConverted = false;
  char CellLattice = ' ', CellAxis = ' ';
  AtomArray<int32_t> SiteLink;
  int32_t SiteCount = 0;
  AtomArray<double> Occupancy, OccupancyEsd;  // Occupancy 1.0 when cleared
  AtomArray<ShortText<4>> Wyckoff;
  bool Magnetic = false;
  AtomArray<Vec3> Moment, MomentEsd;
  Array1<Op34, MaxSymOps> AtomOperator;

  // derived cell metric (CalcCell)
  Mat3 OrthoMatrix{}, CellEsdMatrix{};
  std::array<double, 6> RecipMetric{};
  double Volume = 0, VolumeEsd = 0;
  Vec3 RecipLen{}, RecipAngDeg{}, CellAngRad{}, CellAngEsdRad{};
  Mat3 LatticeRows{}, LatticeRowsCopy{}, PrimitiveMatrix{}, FracMatrix{};

  // symmetry
  ShortText<100> SymFileName, GroupName, GroupShortName, GroupRest;
  int32_t GroupNumber = 0;
  bool FromSginfo = false, InversionOffOrigin = false, Centrosymmetric = false;
  Array1<Op34, MaxSymOps> SymOp;
  Array1<int32_t, MaxSymOps> SymOpTwin;
  int32_t SymOpCount = 0, PointOpCount = 0;
  ShortText<255> CrystalSystemText;
  char CrystalSystem = ' ', GroupLattice = ' ', GroupAxis = ' ';
  AtomArray<double> SiteOcc, SiteOccEsd;
  AtomArray<int32_t> Multiplicity;

  // chemistry
  AtomArray<ShortText<4>> FormulaSymbol;
  AtomArray<double> FormulaAmount;
  int32_t FormulaCount = 0;
  ShortText<255> Formula;
  AtomArray<int32_t> AtomicNumber, FormulaElement;

  // bond valence and electronic-structure extras
  AtomArray<double> Bvs, BvsR0, BvsB, BvsDlim;
  AtomArray<int32_t> BvsCharge;
  AtomArray<double> Rmt, NuclearCharge;
  AtomArray<std::string> LocalRot;  // empty for the identity
};

// The pool's control record.
struct VzdpStateType {
  std::string LastChange;  // "%s => %s" of the last symbol change
  int32_t UsedCount = 0;
  Array1<int32_t, VzdpWorkSlots> Used;
  bool BetaConverted = false;
  void reset() { *this = VzdpStateType(); }
};
inline VzdpStateType VzdpState;

// vzdp[0..8]. The records are made on the heap at the first use and live to
// the end of the program.
class VzdPool {
public:
  tvzd& operator[](int slot) const;
};
inline constexpr VzdPool vzdp{};
// Every record cleared and every work slot free (tests).
void ResetVzdp();

// ---- clearing and copying (in place; no record passes through the stack)
void ClearVzd(tvzd& v);
void ClearVzdSymmetry(tvzd& v);
void ClearSpaceGroup(tvzd& v);
void CopyVzd(tvzd& dst, const tvzd& src);

// ---- work slots
// The lowest free work slot, cleared (BetaConverted stays). With all eight
// taken: "Program ERROR: no free vzdp (8)" through the prompter, then the
// program ends through the program-end hook.
int AllocVzdp();
void FreeVzdp(int slot);
// A work slot for a scope: taken on construction, returned on every path.
class VzdSlot {
public:
  VzdSlot() : slot_(AllocVzdp()) {}
  ~VzdSlot() { FreeVzdp(slot_); }
  VzdSlot(const VzdSlot&) = delete;
  VzdSlot& operator=(const VzdSlot&) = delete;
  int Index() const { return slot_; }
  tvzd& Record() const { return vzdp[slot_]; }

private:
  int slot_;
};

// How a fatal condition of the structure units ends the program. The hook
// must not return (a program exits, a test throws); the default flushes the
// standard streams and ends the process with the status.
using ProgramEndHook = std::function<void(int status)>;
void SetProgramEndHook(ProgramEndHook hook);  // nullptr restores the default
[[noreturn]] void EndProgram(int status);

// The "-LADVzdPom" developer trace: when On, slot and cell-transformation
// lines go to the sink (memo 1 or 2 of the diagnostics window) and Show
// brings the window up; the user interface installs both.
struct VzdTraceType {
  bool On = false;
  std::function<void(int memo, const std::string& line)> Line;
  std::function<void()> Show;
  void reset() { *this = VzdTraceType(); }
};
inline VzdTraceType VzdTrace;
void VzdTraceLine(int memo, const std::string& line);  // nothing unless On
void VzdTraceShow();

// ---- atoms
// Removes atom i (1..AtomCount) by moving the later atoms down; an index
// outside that range changes nothing. Aniso entries move within their 100;
// AtomOperator does not move; links are not renumbered.
void DeleteAtom(tvzd& v, int i);
// Sorts atoms first..last of slot 0 by key 0 label (byte codes), 1 x, 2 y,
// 3 z, with a stable bubble sort; slot 0's symmetry is cleared.
void SortAtoms(int first, int last, int key);

// ---- structure files and folders
struct StructureFileKindRow {
  int Kind;
  const char* Extension;
  const char* DisplayName;
};
extern const std::array<StructureFileKindRow, 10> StructureFileKinds;
// The kind of the file name's extension (any case), -1 when none.
int StructureFileKind(const std::string& fileName);

inline std::string SpgDir;          // suite root + "spg"
inline std::string SelvaneDataDir;  // suite root + "selvane"
// SpgDir from the current suite root.
void SpgDirectory();

// 2 arcsin(sqrt(2/3)) and 2 arcsin(sqrt(1/3)) in degrees.
extern const double TetrahedralAngle;
extern const double TetrahedralAngle2;

// Derived data that depend on cell and atoms only: the cell metric, padded
// labels, elements, snapped coordinates, shared sites and the beta-to-B
// conversion (the last once per structure read).
void UpdateVzd(tvzd& v);

}  // namespace morvelan
