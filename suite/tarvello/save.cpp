// Writing slots back as files, and the data tables of all open patterns.
#include <algorithm>
#include <memory>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/startup.h"

namespace morvelan::tarvello {

namespace {

// The list text file's separator before a label: a no-break space.
const std::string NoBreakSpace = "\xC2\xA0";

// The factor that brings intensities shown per second (1) or per second and
// kW (2) back to counts.
double CountsFactor(const txdat& h, int unit) {
  // Without a positive step time, or below without a positive product, the factor stays 1 and the
  // intensities are written as shown.
  if (unit == 1) return h.StepTime > 0 ? h.StepTime : 1;
  if (unit == 2) {
    // mA times kV is watts, hence the 1000: 2 s at 40 mA and 40 kV is 1.6 kW and gives a factor of
    // 3.2.
    const double p = h.StepTime * h.MA * h.KV / 1000;
    return p > 0 ? p : 1;
  }
  return 1;
}

}  // namespace

// Works on the shared WorkXrd copy, so the zoom cut, the offset and the unit factor leave the slot
// itself unchanged. The order matters: cut, offset off, factor on, final checks, and then the
// writer, which is handed only the file name.
bool SaveXrd(int slot, int type, const std::string& path, const ZoomRange* zoom) {
  if (!XrdSlotUsed(slot)) return false;
  CopyXrdToWork(slot);
  txdat& h = WorkXrd.H;
  // A save that writes nothing says why (the command shows the messages).
  auto refuse = [&](const std::string& why) {
    AddMessage(FormatText("%s was not saved: %s", path, why));
    return false;
  };
  if (zoom) {
    int first = 0, last = 0;
    if (!SeriesZoomRange(slot, *zoom, first, last)) return refuse("no point of " + h.Name + " lies in the zoom");
    const TSeries& t = Tarvello.Slots.Series[slot];
    // first and last are inclusive, zero-based indexes into the series, while the work arrays
    // start at 1. Points 10 to 14 become 5 points at places 1 to 5.
    h.N = last - first + 1;
    for (int k = first; k <= last; ++k) {
      WorkXrd.X[static_cast<size_t>(k - first + 1)] = t.X(k);
      WorkXrd.Y[static_cast<size_t>(k - first + 1)] = t.Y(k);
    }
    h.First2Theta = t.X(first);
    h.Last2Theta = t.X(last);
  }
  // The stacked view's offset is no part of the counts.
  const double offset = Tarvello.Slots.Series[slot].StackOffset;
  // Must come before the unit factor, because the offset is in shown units: 110 with offset 10 and
  // factor 2 gives 200, whereas multiplying first would give 210.
  if (offset != 0) {
    for (int i = 1; i <= std::min(h.N, MaxXrdPoints); ++i) WorkXrd.Y[static_cast<size_t>(i)] -= offset;
    Call(Tarvello.Ops.PomZpravaM, FormatText("Intensity-(%g) before saving", offset));
  }
  std::string file = path;
  if (ExtractFileExt(file).empty()) file += TypeTableExtension(type);
  // An XY file keeps its step time (and anode) in key lines, so it holds
  // counts like every other format: the shown rates saved with the real step
  // time would be divided by it once more when the file is read back.
  const double factor = CountsFactor(h, Tarvello.Values.IntensityUnit);
  if (factor != 1) {
    for (int i = 1; i <= std::min(h.N, MaxXrdPoints); ++i) WorkXrd.Y[static_cast<size_t>(i)] *= factor;
    Call(Tarvello.Ops.PomZpravaM, FormatText("Intensity*%g before saving", factor));
  }
  if (h.N <= 0) return refuse("it has no points");
  // A step of 0 marks unequal spacing; types 2 and 3 are refused then, while types 1 and 7 are
  // still written.
  if ((type == 2 || type == 3) && h.Step == 0) return refuse("the format needs equally spaced points");
  switch (type) {
    case 1: return WriteUxd(file);
    case 2: return WriteDat(file);
    case 3: return WriteRaw(file);
    case 7: return WriteXy(file, true);
    default: return refuse("no such format");
  }
}

// Like SaveXrd it changes only the work copy. The slot is touched once, at the end, when a written
// file gives the reference its new name.
bool SavePnt(int slot, int code, const std::string& path) {
  if (!PntSlotUsed(slot) || code < 1 || code > 5) return false;
  CopyPntToWork(slot);
  tpdat& h = WorkPnt.H;
  const int n = std::clamp(h.N, 0, MaxPntLines);
  std::string file = path;
  if (ExtractFileExt(file).empty()) file += "." + RefSaveExtension(code);
  const double base = Tarvello.Slots.Series[slot].BarBase;
  if (base != 0)
    for (int i = 1; i <= n; ++i) WorkPnt.Int[static_cast<size_t>(i)] -= base;
  // Code 1 differs from code 2 only in this scaling, which brings the strongest line to 10000:
  // with a maximum of 250 a line of 50 becomes 2000. It needs the bar base taken off first, and it
  // is left out when no intensity is positive.
  if (code == 1) {
    double largest = 0;
    for (int i = 1; i <= n; ++i) largest = std::max(largest, WorkPnt.Int[static_cast<size_t>(i)]);
    if (largest > 0)
      for (int i = 1; i <= n; ++i) WorkPnt.Int[static_cast<size_t>(i)] *= 10000 / largest;
  }
  bool written = false;
  switch (code) {
    case 1:
    case 2: written = SaveUxpPattern(file, h.Alpha1); break;
    case 3: {
      auto card = std::make_unique<tpatt>();
      InitPatt(*card);
      card->Formula = h.Name;
      card->Name = h.Header;
      // The card takes at most 128 lines; any further lines of the reference are not written.
      card->N = std::min(n, 128);
      for (int i = 1; i <= card->N; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The card stores d-values, so the reference's own Alpha1 is needed to convert its angles.
        card->Pos[k] = TwoThetaToD(h.Alpha1, WorkPnt.Pos[k]);
        card->Int[k] = WorkPnt.Int[k];
        card->Label[k] = CutUtf8(WorkPnt.Label[k], MaxLabelLength);
      }
      written = WritePnd(file, *card);
      break;
    }
    case 4: {
      std::string text = h.Header + "\r\n";
      for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        text += FormatText("%4.3f,%1.0f,", WorkPnt.Pos[k], WorkPnt.Int[k]) + NoBreakSpace + WorkPnt.Label[k] + "\r\n";
      }
      written = SaveWholeFile(file, text);
      break;
    }
    case 5: written = WritePeak(file); break;
    default: break;
  }
  if (written) {
    std::string dir, name, ext;
    SplitFilePath(file, dir, name, ext);
    SetPntName(slot, name);
  }
  return written;
}

// Writes up to two tab-separated tables next to path: "run.txt" leads to run_DIF.txt with the
// selected diffractograms and run_REF.txt with the used references, selected or not. Without
// references the second file is not written and its name stays empty in the message.
bool SaveDataTable(const std::string& path, int allx) {
  const TSlotModel& m = Tarvello.Slots;
  std::vector<int> xrd;
  for (int s : ListUsedXrd())
    if (m.SlotSelected[static_cast<size_t>(s)]) xrd.push_back(s);
  // Slot 1 has an angle column in any case, the others only when allx is 1. Headings, data and
  // fillers must all ask this function, or the columns would shift against each other.
  auto withX = [allx](int s) { return s == 1 || allx == 1; };
  const std::string dif = ChangeFileExt(path, "") + "_DIF.txt";
  std::string text;
  for (int s : xrd) text += (withX(s) ? "2t\t" : "") + m.XrdSlots[s].Name + "\t";
  text += "\r\n";
  for (int i = 0; i < MaxXrdPoints; ++i) {
    std::string row;
    bool any = false;
    for (int s : xrd) {
      const TSeries& t = m.Series[s];
      // A pattern that has run out of points gets dashes so that its columns stay in place. With 3
      // and 5 points the table has 5 rows, the last two with dashes for the first pattern.
      if (i >= t.Count()) {
        row += withX(s) ? "--\t--\t" : "--\t";
        continue;
      }
      any = true;
      if (withX(s)) row += FormatText("%5.3f\t", t.X(i));
      row += FormatText("%4.2f\t", t.Y(i));
    }
    if (!any) break;
    text += row + "\r\n";
  }
  if (!SaveWholeFile(dif, text)) return false;
  std::string refName;
  const std::vector<int> pnt = ListUsedPnt();
  if (!pnt.empty()) {
    const std::string ref = ChangeFileExt(path, "") + "_REF.txt";
    std::string r;
    // Three columns per reference, as in the rows below: angle, intensity and mark, with the name
    // above the intensity.
    for (int s : pnt) r += " \t" + m.PntSlots[s].Name + "\t \t";
    r += "\r\n";
    for (int i = 0; i < MaxPntLines; ++i) {
      std::string row;
      bool any = false;
      for (int s : pnt) {
        const TSeries& t = m.Series[s];
        if (i >= t.Count()) {
          row += "--\t--\t--\t";
          continue;
        }
        any = true;
        row += FormatText("%5.3f\t%3.1f\t", t.X(i), t.Y(i)) + t.Mark(i) + "\t";
      }
      r += row + "\r\n";
      if (!any) break;
    }
    // On failure here the _DIF table is already on disk, although the result is false.
    if (!SaveWholeFile(ref, r)) return false;
    std::string dir, name, ext;
    SplitFilePath(ref, dir, name, ext);
    refName = name + ext;
  }
  Call(Tarvello.Ops.PomZpravaM, FormatText("Saved in %s, %s", dif, refName));
  return true;
}

}  // namespace morvelan::tarvello
