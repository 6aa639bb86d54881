// The structure record, the pool and its work slots, atom deletion and
// sorting, structure-file kinds and folders.
#include "suite/structure/vzd_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_chemistry.h"

namespace morvelan {

// ClearVzd constructs the record anew, so a cleared record has every atom fully occupied, not
// empty.
tvzd::tvzd() {
  for (double& o : Occupancy.v) o = 1.0;
}

namespace {

// Slot 0 is the structure on screen, which SortAtoms works on, and AllocVzdp hands out 1 to
// VzdpWorkSlots; hence the one extra entry.
struct PoolRecords {
  tvzd slot[VzdpWorkSlots + 1];
  tvzdgen generated[VzdpWorkSlots + 1];  // the generated atoms of each slot
};

// Built on the heap at first use and kept until the program ends, as the records are too large for
// the stack.
PoolRecords& Pool() {
  static std::unique_ptr<PoolRecords> pool = std::make_unique<PoolRecords>();
  return *pool;
}

// Every per-atom field that follows its atom when atoms move: the fields a
// deletion shifts and a sort swaps (Aniso and AtomOperator, of smaller
// capacity, are handled by the callers).
template <class F>
void ForEachAtomField(tvzd& v, F&& f) {
  // A new per-atom array has to be added to this list. Otherwise its values stay behind when
  // DeleteAtom or SwapAtoms moves the atoms, and end up with the wrong ones.
  f(v.Label);
  f(v.ElementSymbol);
  f(v.ElementLabel);
  f(v.Xyz);
  f(v.XyzEsd);
  f(v.Moment);
  f(v.MomentEsd);
  f(v.Biso);
  f(v.BisoEsd);
  f(v.Occupancy);
  f(v.OccupancyEsd);
  f(v.SiteOcc);
  f(v.SiteOccEsd);
  f(v.Multiplicity);
  f(v.Charge);
  f(v.Bvs);
  f(v.BvsR0);
  f(v.BvsB);
  f(v.BvsDlim);
  f(v.BvsCharge);
  f(v.Rmt);
  f(v.NuclearCharge);
  f(v.LocalRot);
  f(v.SiteLink);
  f(v.AnisoIsBeta);
  f(v.AnisoIsB);
  f(v.Wyckoff);
  f(v.AtomicNumber);
}

// The flush is needed because _Exit runs no destructors or exit handlers and need not write out
// buffered streams. Status 0 is turned into 1, so an end by this way never looks like success to
// the calling process.
[[noreturn]] void DefaultProgramEnd(int status) {
  std::fflush(nullptr);
  std::_Exit(status == 0 ? 1 : status);
}

ProgramEndHook programEnd;

template <class A>
void FillAtoms(A& a, const typename std::remove_reference_t<decltype(a.v[0])>& value) {
  // Fills the whole array, including index 0 and entries beyond AtomCount.
  for (auto& x : a.v) x = value;
}

}  // namespace

tvzd& VzdPool::operator[](int slot) const {
  if (slot < 0 || slot > VzdpWorkSlots) {
    std::fprintf(stderr, "vzdp: slot %d outside 0..%d\n", slot, VzdpWorkSlots);
    std::abort();  // a slot number no allocation gave: a programming error
  }
  return Pool().slot[slot];
}

tvzdgen& VzdGen(int slot) {
  vzdp[slot];  // the same check of the slot number
  return Pool().generated[slot];
}

void ResetVzdp() {
  // The records are cleared before the state is reset, since ClearVzd writes to VzdpState too. The
  // generated atoms are not touched here.
  for (int s = 0; s <= VzdpWorkSlots; ++s) ClearVzd(vzdp[s]);
  VzdpState.reset();
}

void ClearVzd(tvzd& v) {
  // The record is made again where it stands: its default values are the
  // cleared ones, and no 11 MB temporary passes through the stack.
  std::destroy_at(&v);
  // The new record stands in the same storage, so references to it, such as those vzdp[slot]
  // returns, stay usable.
  std::construct_at(&v);
  // This flag is shared by all slots, not kept per record, so clearing any one record resets it. A
  // caller that clears only a scratch record has to save it, as AllocVzdp does.
  VzdpState.BetaConverted = false;
}

void ClearVzdSymmetry(tvzd& v) {
  // This also zeroes SiteOcc and blanks the Wyckoff letters. Positions, Occupancy and the cell
  // lengths and angles are kept.
  ClearSpaceGroup(v);
  v.FromSginfo = false;
  v.CellLattice = v.CellAxis = ' ';
  v.SiteCount = 0;
  for (auto* a : {&v.SiteLink, &v.AtomicNumber, &v.FormulaElement, &v.Multiplicity, &v.BvsCharge}) FillAtoms(*a, 0);
  for (auto* a : {&v.Bvs, &v.BvsR0, &v.BvsB, &v.BvsDlim}) FillAtoms(*a, 0.0);
}

void ClearSpaceGroup(tvzd& v) {
  v.SymFileName = v.GroupName = v.GroupShortName = v.GroupRest = "";
  v.CrystalSystemText = v.Formula = "";
  v.GroupNumber = v.SymOpCount = v.PointOpCount = v.FormulaCount = 0;
  v.InversionOffOrigin = v.Centrosymmetric = v.Magnetic = false;
  v.CrystalSystem = v.GroupLattice = v.GroupAxis = ' ';
  FillAtoms(v.SymOp, Op34{});
  FillAtoms(v.SymOpTwin, 0);
  FillAtoms(v.AtomOperator, Op34{});
  for (auto* a : {&v.SiteOcc, &v.SiteOccEsd, &v.FormulaAmount}) FillAtoms(*a, 0.0);
  FillAtoms(v.Wyckoff, ShortText<4>());
  FillAtoms(v.FormulaSymbol, ShortText<4>());
}

void CopyVzd(tvzd& dst, const tvzd& src) {
  if (&dst != &src) dst = src;  // member-wise, in place
}

// ------------------------------------------------------------- work slots

namespace {
void CountUsed() {
  // Counted afresh from the flags instead of stepped up and down, so freeing a slot twice can't
  // put the count out.
  VzdpState.UsedCount = 0;
  for (int s = 1; s <= VzdpWorkSlots; ++s) VzdpState.UsedCount += VzdpState.Used[s] != 0;
}
}  // namespace

// Gives the lowest free slot: with 1 and 3 in use it returns 2. The caller holds it until
// FreeVzdp.
int AllocVzdp() {
  int slot = 0;
  for (int s = 1; s <= VzdpWorkSlots && slot == 0; ++s)
    if (VzdpState.Used[s] == 0) slot = s;
  if (slot == 0) {
    GetPrompter().MessageDlg(FormatText("Program ERROR: no free vzdp (%d)", VzdpWorkSlots), mtError, mbOK);
    // EndProgram doesn't come back, so below this point `slot` is a real slot number.
    EndProgram(1);
  }
  VzdpState.Used[slot] = 1;
  // ClearVzd resets the shared flag, and taking a scratch slot must not change what it says about
  // the structure being worked on.
  bool beta = VzdpState.BetaConverted;
  ClearVzd(vzdp[slot]);
  VzdpState.BetaConverted = beta;
  CountUsed();
  if (VzdTrace.On) {
    std::string line = FormatText("%2d: ", VzdpState.UsedCount);
    for (int s = 1; s <= VzdpWorkSlots; ++s) line += FormatText(" %d", VzdpState.Used[s]);
    VzdTraceLine(1, line);
    VzdTraceShow();
  }
  return slot;
}

void FreeVzdp(int slot) {
  // Slot 0 and numbers out of range are ignored. The record of a freed slot keeps its contents
  // until AllocVzdp clears it for the next user.
  if (slot < 1 || slot > VzdpWorkSlots) return;
  VzdpState.Used[slot] = 0;
  CountUsed();
}

void SetProgramEndHook(ProgramEndHook hook) { programEnd = std::move(hook); }

void EndProgram(int status) {
  if (programEnd) programEnd(status);
  DefaultProgramEnd(status);  // a hook that returned ends the program all the same
}

void VzdTraceLine(int memo, const std::string& line) {
  if (VzdTrace.On && VzdTrace.Line) VzdTrace.Line(memo, line);
}

void VzdTraceShow() {
  if (VzdTrace.On && VzdTrace.Show) VzdTrace.Show();
}

// ------------------------------------------------------------------ atoms

void DeleteAtom(tvzd& v, int i) {
  if (i < 1 || i > v.AtomCount) return;  // no atom there: nothing to remove
  // Each later atom moves down by one: with five atoms and i = 2, atoms 3, 4 and 5 become 2, 3 and
  // 4. The loop needs the old AtomCount, so the count is lowered last.
  for (int k = i; k < v.AtomCount; ++k)
    ForEachAtomField(v, [k](auto& a) { a[k] = a[k + 1]; });
  if (i <= MaxAnisoAtoms) {
    // Shifted over the full capacity, not just up to AtomCount, and the freed last entry is
    // emptied.
    for (int k = i; k < MaxAnisoAtoms; ++k) {
      v.Aniso[k] = v.Aniso[k + 1];
      v.AnisoEsd[k] = v.AnisoEsd[k + 1];
    }
    v.Aniso[MaxAnisoAtoms] = AnisoValues{};
    v.AnisoEsd[MaxAnisoAtoms] = AnisoValues{};
  }
  --v.AtomCount;
}

namespace {

// Compares atom e with its successor. Key 0 sorts by label, 1 to 3 by x, y or z; any other key
// finds nothing greater and leaves the order alone. Equal atoms are not swapped, so they keep
// their order.
bool AtomGreater(const tvzd& v, int e, int key) {
  if (key == 0) return v.Label[e].str() > v.Label[e + 1].str();  // byte codes, shorter first
  if (key >= 1 && key <= 3) return v.Xyz[e][key - 1] > v.Xyz[e + 1][key - 1];
  return false;
}

void SwapAtoms(tvzd& v, int e, int f) {
  ForEachAtomField(v, [e, f](auto& a) { std::swap(a[e], a[f]); });
  if (e <= MaxSymOps && f <= MaxSymOps) std::swap(v.AtomOperator[e], v.AtomOperator[f]);
  if (e <= MaxAnisoAtoms && f <= MaxAnisoAtoms) {
    std::swap(v.Aniso[e], v.Aniso[f]);
    std::swap(v.AnisoEsd[e], v.AnisoEsd[f]);
  }
}

}  // namespace

void SortAtoms(int first, int last, int key) {
  tvzd& screen = vzdp[0];
  first = std::max(first, 1);
  last = std::min(last, screen.AtomCount);
  // With fewer than two atoms in range it returns before the symmetry data is cleared.
  if (last - first < 1) return;
  VzdSlot work;
  tvzd& w = work.Record();
  // Cleared before the copy is made, so the sorted record copied back at the end has no symmetry
  // data either.
  ClearVzdSymmetry(screen);
  CopyVzd(w, screen);
  int upper = last;  // a pass compares e, e + 1 for e below upper
  for (;;) {
    int lastSwap = 0;
    for (int e = first; e < upper; ++e)
      if (AtomGreater(w, e, key)) {
        SwapAtoms(w, e, e + 1);
        lastSwap = e;
      }
    if (lastSwap <= 1) break;
    // Beyond the last swap the atoms are already in order, so the next pass stops there. Labels C
    // B A D become B A C D with the last swap at 2; the next pass compares only the first pair,
    // gives A B C D and ends the loop.
    upper = lastSwap;
  }
  CopyVzd(screen, w);
}

// ----------------------------------------------------- files and folders

const std::array<StructureFileKindRow, 10> StructureFileKinds = {{
    {1, ".vze", "NEX VZE files"},
    {2, ".pcr", "Brovenix PCR"},
    {3, ".sum", "Brovenix SUM"},
    {4, ".struct", "Wien2k"},
    {5, ".cif", "CIF"},
    {6, ".vaspin", "VASP"},
    {7, ".m40", "Jana"},
    {8, ".vzd", "NEX VZD files"},
    {9, ".box", "DFTB"},
    {10, ".rpa", "Brovenix RPA"},
}};

int StructureFileKind(const std::string& fileName) {
  // Lowered first because the table holds lower-case extensions: "x.CIF" gives 5. An unlisted
  // extension gives -1.
  std::string ext = LowerCase(ExtractFileExt(fileName));
  for (const auto& row : StructureFileKinds)
    if (ext == row.Extension) return row.Kind;
  return -1;
}

// Takes SuiteRoot as it is at the call, so it has to run again if the root changes.
void SpgDirectory() { SpgDir = JoinPath(SuitePaths.SuiteRoot, "spg"); }

// About 109.47 degrees; the second constant is about 70.53, and the two add up to 180.
const double TetrahedralAngle = 2 * std::asin(std::sqrt(2.0 / 3.0)) * (180 / 3.14159265358979323846);
const double TetrahedralAngle2 = 2 * std::asin(std::sqrt(1.0 / 3.0)) * (180 / 3.14159265358979323846);

// The steps work on `v` itself, so a caller that still needs the values as read has to copy the
// record first.
void UpdateVzd(tvzd& v) {
  CalcCell(v);
  PadLabels(v);
  SetElements(v);
  SnapCoordinates(v);
  LinkSharedSites(v);
  ConvertAniso(v);
}

}  // namespace morvelan
