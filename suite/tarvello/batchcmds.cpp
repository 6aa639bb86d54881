/*
 * Carries out interactive commands on the loaded diffractograms and reference cards, which live in
 * the shared slots of Tarvello. Commands normally take the focused slot, return silently when it
 * is unused, ask for a number where one is needed, and pass the work to the correction, summing or
 * card routines. The summing command and the card search have their work in separate functions
 * that take no input from a dialog. Refreshing the list and reporting go through the callbacks in
 * Tarvello.Ops.
 */
#include "suite/tarvello/batchcmds.h"

#include <algorithm>
#include <filesystem>

#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/cardhandover.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/findpdf.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/removek.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/spikes.h"
#include "suite/tarvello/tarvellopdf.h"
#include "suite/common/system_helpers.h"
#include "suite/tarvello/corrections.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

// The ratio starts at 1, so confirming the prompt unchanged does nothing. Group 0 means the
// diffractogram belongs to no group, and then only the focused one is changed.
void ChangeDSpacingCommand() {
  const int f = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(f)) return;
  double ratio = 1;
  if (!InputReal("Change d[A]", "Ratio", ratio, 0.5, 2) || ratio == 1) return;
  // The group follows only when the focused diffractogram itself was changed.
  if (!ChangeDSpacing(f, ratio) || Tarvello.Slots.XrdSlots[f].Group == 0) return;
  for (int i : ListUsedXrd())
    if (XrdSharesGroup(i, f)) ChangeDSpacing(i, ratio);
}

// The prompt starts from the current zero, unlike the displacement prompt, so confirming it
// unchanged applies the same value again.
void ZeroCorrectionCommand() {
  const int f = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(f)) return;
  double z = Tarvello.Slots.XrdSlots[f].Zero;
  if (!InputReal("Change Zero correction", FormatText("Current ZERO=%g", z), z, -10, 10)) return;
  ApplyZeroGroup(f, z);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

void CopyDisplacement(int target, double displacement) {
  if (!XrdSlotUsed(target)) return;
  ApplyDisplacementGroup(target, displacement);
  const txdat& h = Tarvello.Slots.XrdSlots[target];
  // h is a reference into the slot, so this tests the displacement as it stands after the group
  // call, not the value before it.
  if (h.Displacement == 0 && h.Step == 0) UpdateSlotRange(target);
  Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
}

void DispCorrectionCommand() {
  const int f = Tarvello.Slots.FocusXrd;
  if (!XrdSlotUsed(f)) return;
  double d = 0;  // always offered 0
  if (!InputReal("Change DISPlacement correction",
                 FormatText("Current DISP=%5.4f", Tarvello.Slots.XrdSlots[f].Displacement), d, -1, 1))
    return;
  CopyDisplacement(f, d);
}

namespace {
TSlotModel& M() { return Tarvello.Slots; }

// With needWave set, the W line is removed only if its wavelength is known; K_beta needs a
// positive kb in either case. A reciprocal ratio of 0 turns the removal of that line off.
void RemoveTubeLines(int slot, double kb, bool needWave) {
  const TarvelloSettings& st = Tarvello.Settings;
  if (st.WLalphaReciprocalRatio > 0 && (!needWave || AnodeWavelengths.WLalpha > 0))
    RemoveKLine(slot, "W_Lalpha", true, st.WLalphaReciprocalRatio, AnodeWavelengths.WLalpha);
  if (st.KbetaReciprocalRatio > 0 && kb > 0) RemoveKLine(slot, "K_beta", true, st.KbetaReciprocalRatio, kb);
}
}  // namespace

// Sums consecutive observed diffractograms in groups of g and deletes the sources; a remainder
// smaller than g is left alone. With 7 diffractograms and g = 3 there are 2 groups: positions 4 to
// 6 are handled first, then 1 to 3, and the seventh stays.
void SumGroups(int g, int spikeSensitivity) {
  if (g < 1) return;
  const std::vector<int> list = ListObsXrd();
  const int n = static_cast<int>(list.size());
  if (n < g) return;
  const int groups = n / g;
  double a1 = 0, a2 = 0, kb = 0, ratio = 0;
  const int f = M().FocusXrd;
  // Without a focused diffractogram or known anode wavelengths kb becomes 0, which switches K_beta
  // removal off for every group.
  if (!XrdSlotUsed(f) || !AnodeWaves(M().XrdSlots[f].Anode, a1, a2, kb, ratio)) kb = 0;
  // The groups run from last to first because a and b index a freshly built list in SumXrdList,
  // while the other calls use the list taken at the start. Deleting later entries first leaves the
  // earlier positions valid in both.
  for (int k = groups; k >= 1; --k) {
    const int a = (k - 1) * g + 1, b = k * g;
    // A group of one has nothing to sum: the tube lines are removed from the diffractogram in
    // place, whatever the RemoveK setting, and it is not deleted.
    if (g == 1) {
      RemoveTubeLines(list[static_cast<size_t>(a - 1)], kb, true);
      continue;
    }
    for (int m = a + 1; m <= b; ++m)
      SpikesCompare(list[static_cast<size_t>(a - 1)], list[static_cast<size_t>(m - 1)], spikeSensitivity);
    const int sum = SumXrdList(a, b, ListObsXrd());
    if (sum > 0 && Tarvello.Settings.RemoveK) RemoveTubeLines(sum, kb, false);
    for (int m = b; m >= a; --m) TTarvelloForm::DeleteSeriesXrd(list[static_cast<size_t>(m - 1)]);
  }
}

void SumGroupsCommand(int spikeSensitivity) {
  const int n = M().XrdCount;
  int g = std::min(2, n);
  if (!Tarvello.Ops.AskNumber ||
      !Tarvello.Ops.AskNumber("Sum groups", "Diffractograms per group", std::min(2, n), 1, 1, std::min(10, n), g))
    return;
  SumGroups(g, spikeSensitivity);
}

// Keeps the strongest lines of the focused card, scaled so that the strongest is 100, in no
// particular order. It overwrites WorkPnt. Without a usable card the earlier search lines stay;
// with no positive intensity they are left cleared.
void FillSearchRefLines() {
  const int r = M().FocusPnt;
  if (M().PntCount < 1 || !PntSlotUsed(r)) return;
  for (SearchRefLine& l : SearchRefLines) l = {};
  CopyPntToWork(r);
  const int n = WorkPnt.H.N;
  double imax = 0;
  for (int i = 1; i <= n; ++i) imax = std::max(imax, WorkPnt.Int[static_cast<size_t>(i)]);
  if (imax <= 0) return;
  size_t w = 0;
  for (int i = 1; i <= n; ++i) {
    const double rel = 100 * WorkPnt.Int[static_cast<size_t>(i)] / imax;
    // w is the weakest entry held. Cleared entries count as 0, so they fill first, and a line must
    // be strictly stronger to replace one. Intensities 50, 200 and 100 give 25, 100 and 50.
    if (rel <= SearchRefLines[w].Intensity) continue;
    SearchRefLines[w] = {TwoThetaToD(WorkPnt.H.Alpha1, WorkPnt.Pos[static_cast<size_t>(i)]), rel};
    w = 0;
    for (size_t k = 1; k < SearchRefLines.size(); ++k)
      if (SearchRefLines[k].Intensity < SearchRefLines[w].Intensity) w = k;
  }
}

// The search may leave the process in another working folder. The old one is restored only if the
// search ended in the PDF folder; any other new folder is kept.
void FindElementsCommand() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path before = fs::current_path(ec);
  FillSearchRefLines();
  FindPdfCards();
  const fs::path after = fs::current_path(ec);
  Call(Tarvello.Ops.PomZpravaM, FormatText("[%s] [%s]", before.string(), after.string()));
  // Trailing separators are cut so that the text can equal the current path, but a lone "/" is
  // kept as the root.
  std::string dir = SuitePaths.PdfDir;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  // Folder names are compared exactly: Linux names are case-sensitive.
  if (!dir.empty() && after.string() == dir) fs::current_path(before, ec);
}

std::string VzeReport(bool all) {
  std::string report = "Saved as vze:\r\n";
  std::vector<int> refs;
  if (all) refs = ListUsedPnt();
  else if (PntSlotUsed(M().FocusPnt)) refs = {M().FocusPnt};
  for (int r : refs) {
    std::string text, file;
    const bool ok = CardToVze(M().PntSlots[r].CardText, text, file, true);
    report += (ok ? file : std::string()) + (ok ? "" : " - not saved") + "\r\n";
  }
  return report;
}

void VzeReportCommand(bool all) {
  // The cards are converted while the report is built, so this comes before ShowMessages; messages
  // raised by the conversion would otherwise miss that display.
  const std::string report = VzeReport(all);
  ShowMessages();
  GetPrompter().ShowMessage(report);
}

void OpenStructureOfRef() {
  const int r = M().FocusPnt;
  if (!PntSlotUsed(r)) return;
  OpenCardStructure(M().PntSlots[r].CardText);
}

void ScalarMatchCommand() {
  const int xrd = M().FocusXrd, r = M().FocusPnt;
  if (!XrdSlotUsed(xrd) || !PntSlotUsed(r) || M().Series[r].Count() == 0) return;
  double a = 0, b = 0;
  ScalarMismatch(xrd, r, 0.1, a, b);
  Call(Tarvello.Ops.PomZpravaM, FormatText("%s %s %5.3f/%5.3f", M().XrdSlots[xrd].Name, M().PntSlots[r].Name, a, b));
  ShowMessages();
}

}  // namespace morvelan::tarvello
