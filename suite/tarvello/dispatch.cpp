// Opening diffractogram files into slots.
#include "suite/tarvello/dispatch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/pascal_format.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/slotstore.h"

namespace morvelan::tarvello {

namespace {

int Store(int result, const std::string& path) { return result <= 1 ? TTarvelloForm::NovaData(path) : -1; }

// A profile of an observed and a calculated curve (the engine's, or one block
// of a Jana profile): the observed curve with a new group, then its
// calculated partner while a slot is left. `clearFile`: the observed slot
// keeps no file name (it cannot be reloaded from the file).
int OpenProfilePair(const std::string& path, const std::function<int(int)>& read, bool clearFile = false) {
  if (read(1) > 1) return -1;
  const int g = NewGroup();
  WorkXrd.H.Group = -g;
  const int slot = TTarvelloForm::NovaData(path);
  if (!IsXrdIndex(slot)) return -1;
  if (clearFile) Tarvello.Slots.XrdSlots[slot].FileName.clear();
  if (Tarvello.Slots.XrdCount >= MaxXrdSlots) {
    AddMessage(path + ": Warning: Full Series, could not open Calc");
    Tarvello.Slots.XrdSlots[slot].Group = 0;
    return slot;
  }
  if (read(2) <= 1) {
    WorkXrd.H.Group = g;
    TTarvelloForm::NovaData(path);
  }
  return slot;
}

// One block of a Jana profile: the curve pair, then the phases of its
// reflection list as references under "*" and the path.
int OpenJanaBlock(const std::string& path, int block) {
  const int slot = OpenProfilePair(path, [&](int curve) { return ReadJanaPrf(path, curve, block); }, block > 1);
  if (ReadJanaHkl(path, block) == 0)
    for (int phase = 1; phase <= std::min(PhaseTable.Count, MaxPhases); ++phase) {
      LoadPhasePattern(phase);
      TTarvelloForm::NovePnt("*" + path);
    }
  return slot;
}

// The Jana profile: block 1 (type 9), and block 2 (type 0) when the file holds blocks.
void OpenJanaProfile(const std::string& path) {
  const int first = OpenJanaBlock(path, 1);
  if (XrdSlotUsed(first)) Tarvello.Slots.XrdSlots[first].TypeCode = 9;
  if (!JanaHasBlocks || Tarvello.Slots.XrdCount >= MaxXrdSlots) return;
  const int second = OpenJanaBlock(path, 2);
  if (XrdSlotUsed(second)) Tarvello.Slots.XrdSlots[second].TypeCode = 0;
}

// Multi-range readers of one measurement: merging is switched off for this
// file only (each scan of these formats is a pattern of its own).
int OpenSeparateRanges(int result, const std::string& path) {
  if (result > 1) return -1;
  const bool merge = RangesSetting.MergeRanges;
  RangesSetting.MergeRanges = false;
  const int slot = StoreRanges(path);
  RangesSetting.MergeRanges = merge;
  return slot;
}

}  // namespace

int StoreRanges(const std::string& path) {
  const RangesTableType& t = RangesTable;
  if (RangesSetting.MergeRanges || t.Count < 2) {
    RangesList.reset();
    RangesList.Caption = FormatText("Ranges - %s", WorkXrd.H.Name);
    for (int k = 1; k <= std::min(t.Count, MaxRanges); ++k) {
      const TRange& r = t.R[static_cast<size_t>(k)];
      RangesList.Rows.push_back({FormatText("%2.1fs %3.2fkW", r.StepTime, r.KV * r.MA / 1000), FormatText("%4.3f", r.First2Theta),
                                 FormatText("%4.3f", r.Last2Theta), std::string(), std::string()});
    }
    RangesList.GridRows = static_cast<int>(RangesList.Rows.size()) + 2;
    Call(Tarvello.Ops.RangesChanged);
    return TTarvelloForm::NovaData(path);
  }
  // A pattern per range, taken in order from a copy of the points read.
  const txdat header = WorkXrd.H;
  const int available = std::clamp(header.N, 0, MaxXrdPoints);
  const std::vector<double> xs(WorkXrd.X.begin() + 1, WorkXrd.X.begin() + 1 + available);
  const std::vector<double> ys(WorkXrd.Y.begin() + 1, WorkXrd.Y.begin() + 1 + available);
  int taken = 0, first = -1;
  for (int k = 1; k <= std::min(t.Count, MaxRanges); ++k) {
    const TRange& r = t.R[static_cast<size_t>(k)];
    const double span = (r.Last2Theta - r.First2Theta) / r.Step;
    if (!(r.Step > 0) || !std::isfinite(span) || span < 0 || span > MaxXrdPoints) {
      // Its point count is unknown, so where the later ranges begin in the
      // data is unknown too: they are not stored rather than given the
      // points of this one.
      const int last = std::min(t.Count, MaxRanges);
      AddMessage(FormatText("%s: range %d skipped: step %g from %g to %g", path, k, r.Step, r.First2Theta, r.Last2Theta) +
                 (k < last ? FormatText("; ranges %d..%d not stored", k + 1, last) : std::string()));
      break;
    }
    const int n = static_cast<int>(std::lround(span)) + 1;
    if (taken + n > available) {
      AddMessage(FormatText("%s: range %d skipped: the file holds %d points, the ranges ask for %d", path, k, available,
                            taken + n));
      break;
    }
    WorkXrd.H = header;
    txdat& h = WorkXrd.H;
    h.StepTime = r.StepTime;
    h.First2Theta = r.First2Theta;
    h.Last2Theta = r.Last2Theta;
    h.KV = static_cast<int32_t>(std::lround(r.KV));
    h.MA = static_cast<int32_t>(std::lround(r.MA));
    h.Step = r.Step;
    h.Theta = r.Theta;
    h.TwoTheta = r.TwoTheta;
    ScanStart();
    h.N = n;
    h.Name = FormatText("%s_R%d", header.Name, k);
    for (int i = 0; i < n; ++i) {
      WorkXrd.X[static_cast<size_t>(i + 1)] = xs[static_cast<size_t>(taken + i)];
      WorkXrd.Y[static_cast<size_t>(i + 1)] = ys[static_cast<size_t>(taken + i)];
    }
    taken += n;
    const int slot = TTarvelloForm::NovaData(k == 1 ? path : std::string());
    if (first < 0) first = slot;
    const int last = std::min(t.Count, MaxRanges);
    if (slot < 0 && Tarvello.Slots.XrdCount >= MaxXrdSlots) {
      AddMessage(FormatText("%s: ranges %d..%d not opened, %d diffractograms are open (the most there can be)", path, k,
                            last, MaxXrdSlots));
      break;
    }
  }
  return first;
}

int OpenXrd(int type, const std::string& path) {
  if (!((type >= 1 && type <= 12) || type == -1)) return -1;
  ClearXdat();
  // The open commands are disabled while every slot is taken, but a list of
  // files or the command line reaches here all the same: the file is then
  // not read, and its reader is told. A reload brings its own slot.
  if (Tarvello.Slots.XrdCount >= MaxXrdSlots && !XrdSlotUsed(Tarvello.Slots.ReservedXrdSlot)) {
    AddMessage(FormatText("%s: not opened, %d diffractograms are open (the most there can be)", path, MaxXrdSlots));
    return -1;
  }
  int slot = -1;
  switch (type) {
    case 1: slot = Store(ReadUxd(path), path); break;
    case 2: slot = Store(ReadDat(path, 1), path); break;
    case 3: slot = ReadRaw(path) <= 1 ? StoreRanges(path) : -1; break;
    case 4: slot = OpenProfilePair(path, [&](int curve) { return ReadPrf(path, curve); }); break;
    case 5: slot = OpenSeparateRanges(ReadRas(path), path); break;
    case 6: slot = OpenSeparateRanges(ReadAsc(path), path); break;
    case 7: slot = Store(ReadXy(path), path); break;
    case 8: slot = OpenSeparateRanges(ReadXrdml(path), path); break;
    case 10: slot = OpenSeparateRanges(ReadBrml(path, 0), path); break;
    case 11: slot = Store(ReadDat(path, 5), path); break;
    case 12: slot = Store(ReadD20(path), path); break;
    case -1: slot = Store(ReadXrdLab(path), path); break;
    case 9: OpenJanaProfile(path); return -1;  // its slots carry their own type codes
    default: break;
  }
  if (XrdSlotUsed(slot)) Tarvello.Slots.XrdSlots[slot].TypeCode = type;
  return slot;
}

void CardToReference(const tpatt& card) {
  ClearPdat();
  tpdat& h = WorkPnt.H;
  const int n = std::clamp(card.N, 0, MaxPntLines);
  h.N = n;
  std::string comment;
  const size_t slash = card.Name.find(" / ");
  if (slash != std::string::npos) comment = card.Name.substr(slash + 3);
  h.Comment = comment;
  const std::string lattice(1, card.Lattice);
  h.Header = FormatText("%s Latt=%s %s", card.Formula, lattice, card.Name);
  h.Name = FormatText("%s_%s_%s", card.Formula, lattice, card.CardText);
  h.CardText = card.CardText;
  // The focused diffractogram's anode; Cu when none is focused.
  const TSlotModel& m = Tarvello.Slots;
  if (XrdSlotUsed(m.FocusXrd)) {
    h.Anode = m.XrdSlots[m.FocusXrd].Anode;
    h.Alpha1 = m.XrdSlots[m.FocusXrd].Alpha1;
  } else {
    double a2 = 0, beta = 0, ratio = 0;
    h.Anode = "Cu";
    AnodeWaves("Cu", h.Alpha1, a2, beta, ratio);
  }
  h.Description = card.CardText + " - " + card.Formula + (comment.empty() ? std::string() : "; " + comment);
  h.IIc = card.IIc;
  for (int i = 1; i <= n; ++i) {
    const size_t k = static_cast<size_t>(i);
    WorkPnt.Pos[k] = DToTwoTheta(h.Alpha1, card.Pos[k]);
    WorkPnt.Int[k] = card.Int[k];
    WorkPnt.Label[k] = card.Label[k].empty() ? " " : card.Label[k];
  }
}

int OpenPnt(int type, const std::string& path) {
  ClearPdat();
  if (type >= 13 && type <= 16 && Tarvello.Slots.PntCount >= MaxPntSlots && !PntSlotUsed(Tarvello.Slots.ReservedPntSlot)) {
    AddMessage(FormatText("%s: not opened, %d references are open (the most there can be)", path, MaxPntSlots));
    return -1;
  }
  switch (type) {
    case 13:
    case 14: return ReadUxp(path, type - 12) <= 1 ? TTarvelloForm::NovePnt(path) : -1;
    case 15: {
      auto card = std::make_unique<tpatt>();
      if (ReadPnd(path, *card) != 0) return -1;
      CardToReference(*card);
      return TTarvelloForm::NovePnt(path);
    }
    case 16: {
      if (ReadHkl(path) != 0) return -1;
      int first = -1;
      const int phases = std::min(PhaseTable.Count, MaxPhases);
      for (int phase = 1; phase <= phases; ++phase) {
        LoadPhasePattern(phase);
        const int slot = TTarvelloForm::NovePnt(phase == 1 ? path : "*" + path);
        if (phase == 1) first = slot;
        if (slot < 0 && Tarvello.Slots.PntCount >= MaxPntSlots) {
          AddMessage(FormatText("%s: phases %d..%d not opened, %d references are open (the most there can be)", path,
                                phase, phases, MaxPntSlots));
          break;
        }
      }
      return first;
    }
    default: return -1;
  }
}

void OpenSeaList(int kind, const std::string& path) {
  const TarvelloOps& o = Tarvello.Ops;
  if (!o.IsPdfReady || !o.IsPdfReady()) return;
  if (!FileExists(NativePath(path))) {
    AddMessage(path + " not found");
    return;
  }
  const bool read = kind >= 1 && kind <= 3 && o.ReadSearchList && o.ReadSearchList(kind, path);
  ShowMessages();
  if (read && (!o.RefillSearchWindow || o.RefillSearchWindow() == 0)) AddMessage("No phases found");
}

void OpenSev(const std::string& path) {
  if (FileExists(NativePath(path))) Call(Tarvello.Ops.ReadSevFile, path);
}

int OpenXrdLab(int type, const std::string& path) { return type == -1 ? OpenXrd(-1, path) : -1; }

}  // namespace morvelan::tarvello
