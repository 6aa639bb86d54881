/*
 * Holds the logic of the list window: it formats slots as grid rows, turns the view's selection
 * into slots and runs commands on them. NastrkejMaky rebuilds the tables that map rows to slots,
 * and XPSel uses them to set the shared SlotSelected mask. Commands wrap this in a HlavsScope,
 * which takes a list of the chosen slots and selects everything again when it ends. Many commands
 * widen the mask earlier, so that the operations they call see all slots, and walk the list
 * instead. Commands that change what the rows show finish with a refill.
 */
#include "suite/tarvello/hlavs_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/refops.h"
#include "suite/tarvello/slotfilename.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/statustexts.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/xaxis.h"
#include "suite/tarvello/zoom.h"

namespace morvelan::tarvello {

namespace {
TSlotModel& M() { return Tarvello.Slots; }
std::string I(long long v) { return std::to_string(v); }
}  // namespace

// Gives 1 for the reference pages and 0 for all others; the same number indexes FormatEntry and
// picks the slot range.
int HlavsPageKind(int page) { return page == PageRef1 || page == PageRef ? 1 : 0; }

// Assigning a new object also puts the view's callbacks back to their defaults, so a view must
// connect them again.
void THlavsModel::reset() { *this = THlavsModel(); }

// ------------------------------------------------------------------ texts

std::string FixedSignificant(double x, int decimals, int precision) {
  // Infinity and NaN go to the general format, and zero is handled next, because log10 gives no
  // usable digit count for them.
  if (!std::isfinite(x)) return GeneralText(x, precision);
  if (x == 0) return FixedText(0, 0, decimals);
  // Counts the digits before the decimal point: 1234.5 has log10 of about 3.09, which gives 4.
  // Numbers with more whole digits than the precision use the general format.
  const int whole = static_cast<int>(std::floor(std::log10(std::fabs(x)))) + 1;
  if (whole > precision) return GeneralText(x, precision);
  char buf[64];
  // Rounds to the significant digits first, then prints with fixed decimals. With precision 6 and
  // 3 decimals, 1234.567 becomes 1.23457e+03 and then 1234.570. One is subtracted because %e
  // prints one digit before the point.
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, x);
  return FixedText(std::strtod(buf, nullptr), 0, decimals);
}

// The order must match XrdGridRow cell by cell, since headings and values are paired only by
// position. The numbers are column widths.
const std::vector<HlavsColumn>& XrdGridColumns() {
  static const std::vector<HlavsColumn> c{
      {"", 48},         {"Ident", 80},    {"Header", 128}, {"Data", 32},  {"Tini", 32},     {"Tfin", 32},
      {"Tstep", 32},    {"Time", 24},     {"Anode", 24},   {"Group", 24}, {"Ka1", 64},      {"Ka2", 32},
      {"Ka2/Ka1", 32},  {"Exp", 128},     {"Calc", 128},   {"Meas.End", 96}, {"Meas.Time", 64}, {"Imin", 32},
      {"Imax", 32},     {"BgNoise", 32}};
  return c;
}

// Pairs by position with XrdDetailRow, so a column added here needs a value at the same place
// there.
const std::vector<HlavsColumn>& XrdDetailColumns() {
  static const std::vector<HlavsColumn> c{
      {"", 48},         {"Ident", 80},    {"Disp", 32},     {"Zero", 32},     {"kV", 32},      {"mA", 32},
      {"Slit_Div", 32}, {"Slit_Sca", 32}, {"Slit_Det", 32}, {"Soller1", 32},  {"Soller2", 32}, {"Analyzer", 32},
      {"B_Filter", 32}, {"DetChan", 32},  {"ScanType", 32}, {"Drive", 32},    {"Theta", 64},   {"2theta", 64},
      {"phi", 64},      {"Temp[K]", 32},  {"Rate[K/m]", 32}, {"Stab[m]", 32}, {"Ext", 24},     {"Path", 384}};
  return c;
}

// Pairs by position with PntGridRow.
const std::vector<HlavsColumn>& PntGridColumns() {
  static const std::vector<HlavsColumn> c{{"", 48},     {"ident", 80}, {"header", 128}, {"Data", 32},
                                          {"Group", 24}, {"anode", 24}, {"Ka1", 32},     {"Ka2", 32},
                                          {"Imax", 32},  {"TLabel", 24}, {"path", 384},  {"file", 64}};
  return c;
}

// The measuring time is points times seconds per step, divided by 86400 to give days: 5000 points
// at 17.28 s make exactly 1 day.
std::vector<std::string> XrdGridRow(int row, int slot) {
  const txdat& h = M().XrdSlots[slot];
  return {I(row),
          h.Name,
          h.Sample,
          I(h.N),
          FixedSignificant(h.First2Theta, 3),
          FixedSignificant(h.Last2Theta, 3),
          GeneralText(h.Step),
          FixedSignificant(h.StepTime, 1),
          h.Anode,
          I(h.Group),
          FixedSignificant(h.Alpha1, 5),
          FixedSignificant(h.Alpha2, 5),
          FixedSignificant(h.Ratio, 3, 6),
          h.Site,
          h.Title,
          h.Date + " " + h.Time,
          DurationText(h.N * h.StepTime / 86400),
          FixedSignificant(h.IntMin, 0),
          FixedSignificant(h.IntMax, 0),
          FixedSignificant(h.Noise, 1, 6)};
}

// The delay is divided by 60.0 so that its fraction lasts until FixedSignificant rounds it to a
// whole number.
std::vector<std::string> XrdDetailRow(int row, int slot) {
  const txdat& h = M().XrdSlots[slot];
  return {I(row),
          h.Name,
          FixedSignificant(h.Displacement, 3),
          FixedSignificant(h.Zero, 3),
          I(h.KV),
          I(h.MA),
          FixedSignificant(h.DivSlit, 2),
          FixedSignificant(h.AntiSlit, 2),
          FixedSignificant(h.DetSlit, 2),
          I(h.Soller1),
          I(h.Soller2),
          I(h.AnalyzerCode),
          I(h.BetaFilter),
          I(h.DetectorChannel),
          I(h.StepMode),
          I(h.Drive),
          FixedSignificant(h.Theta, 3),
          FixedSignificant(h.TwoTheta, 3),
          FixedSignificant(h.Phi, 1, 6),
          FixedSignificant(h.Temperature, 0),
          FixedSignificant(h.TempRate, 1),
          FixedSignificant(h.TempDelay / 60.0, 0),
          I(h.TypeCode),
          h.FileName};
}

std::vector<std::string> PntGridRow(int row, int slot) {
  const tpdat& p = M().PntSlots[slot];
  return {I(row),          p.Name,         p.Header, I(p.N),        I(p.Group),       p.Anode,
          FixedSignificant(p.Alpha1, 5), FixedSignificant(p.Alpha2, 5), FixedSignificant(p.IntMax, 0),
          I(p.LabelMode), p.Description, p.FileName};
}

std::vector<HlavsFormat> HlavsFormats(int kind) {
  auto text = [](const FileTypeDescription& d) {
    // Keeps the description up to the first bar; without a bar, find returns npos and substr keeps
    // the whole text.
    std::string t = d.Description;
    return t.substr(0, t.find('|'));
  };
  if (kind == 1) return {{text(PntFormatTable(1)), 1}, {text(PntFormatTable(3)), 3}};
  // The code handed to the save functions isn't the table index here: entries 3, 8 and 4 save with
  // codes 2, 7 and 3. FormatEntry holds a position in this list, so reordering it changes which
  // format a stored choice means.
  return {{text(XrdFormatTable(1)), 1}, {text(XrdFormatTable(3)), 2}, {text(XrdFormatTable(8)), 7},
          {text(XrdFormatTable(4)), 3}};
}

// ------------------------------------------------------------------ refill

void NastrkejMaky() {
  // Must come first, because the slot lists below hold only slots that are both used and selected;
  // a narrowed mask would drop rows.
  SetAllSlotsSelected(true);
  THlavsModel& w = Hlavs;
  w.XrdRowSlot.clear();
  w.PntRowSlot.clear();
  const int f = M().FocusXrd;
  for (int r : ListUsedPnt()) {
    w.PntRowSlot.push_back(r);
    tpdat& p = M().PntSlots[r];
    // A reference without a wavelength takes over the focused diffractogram's values, with the
    // anode cut to two characters. A refill can therefore change slots, not just the view.
    if (p.Alpha1 == 0 && XrdSlotUsed(f)) {
      const txdat& h = M().XrdSlots[f];
      p.Alpha1 = h.Alpha1;
      p.Alpha2 = h.Alpha2;
      p.Ratio = h.Ratio;
      p.Anode = h.Anode.substr(0, 2);
    }
  }
  for (int s : ListUsedXrd()) w.XrdRowSlot.push_back(s);
  Call(w.ViewRefill);
}

// --------------------------------------------------------------- selection

int XPSel(const HlavsSelection& sel, int& current, int& count) {
  // The results are set before any return, so callers get -1 and 0 when the window isn't shown. In
  // that case the mask isn't touched; otherwise it is rewritten even if the result is -1.
  current = -1;
  count = 0;
  if (!Hlavs.Shown) return -1;
  const int kind = HlavsPageKind(sel.Page);
  const std::vector<int>& rows = kind == 1 ? Hlavs.PntRowSlot : Hlavs.XrdRowSlot;
  // Grid row 1 is element 0 of the table. The heading row and rows past the end give -1.
  auto slotOfRow = [&](int row) {  // 1-based grid row
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row - 1)] : -1;
  };
  SetAllSlotsSelected(false);
  auto& mask = M().SlotSelected;
  const bool grid = sel.Page == PageDif1 || sel.Page == PageRef1 || sel.Page == PageDif2;
  if (grid) {
    // Selects by slot number, not by row: if the two end rows hold slots 3 and 8, the mask covers
    // 3 to 8, whichever way the user dragged. HlavsScope later keeps only the used ones.
    const int a = slotOfRow(sel.Top), b = slotOfRow(sel.Bottom);
    if (sel.Top >= 1 && sel.Bottom >= 1 && a > 0 && b > 0)
      for (int s = std::min(a, b); s <= std::max(a, b); ++s) mask[static_cast<size_t>(s)] = true;
    current = slotOfRow(sel.CurrentRow);
  } else {
    // On the list pages item k belongs to table element k, and the loop stops at the shorter of
    // the two. ItemIndex counts from 0, hence the added one below.
    for (size_t k = 0; k < sel.Items.size() && k < rows.size(); ++k)
      if (sel.Items[k]) mask[static_cast<size_t>(rows[k])] = true;
    current = sel.ItemIndex >= 0 ? slotOfRow(sel.ItemIndex + 1) : -1;
  }
  const int lo = kind == 1 ? FirstPntSlot : FirstXrdSlot, hi = kind == 1 ? LastPntSlot : LastXrdSlot;
  for (int s = lo; s <= hi; ++s) count += mask[static_cast<size_t>(s)] ? 1 : 0;
  // A command needs both a current slot and at least one selected slot.
  if (current == -1 || count == 0) return -1;
  return kind;
}

// Without a usable selection the mask is restored at once and Ok() fails. Otherwise the slots are
// listed while the mask is still narrow, so later changes to the mask don't alter the list.
HlavsScope::HlavsScope(const HlavsSelection& sel) {
  kind_ = XPSel(sel, current_, count_);
  if (kind_ < 0) {
    SetAllSlotsSelected(true);
    return;
  }
  slots_ = kind_ == 1 ? ListUsedPnt() : ListUsedXrd();  // used and selected
}

// Restores the full selection on every way out of a command, early returns included.
HlavsScope::~HlavsScope() { SetAllSlotsSelected(true); }

HlavsSelection HlavsCurrentSelection() {
  return Hlavs.ViewSelection ? Hlavs.ViewSelection() : HlavsSelection{};
}

// ---------------------------------------------------------------- commands

void HlavsCloseFile(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  const std::vector<int> slots = scope.Slots();
  // The list is already taken, so the mask can be widened before the question and the deletions.
  SetAllSlotsSelected(true);
  if (slots.size() > 1) {
    const std::string q = scope.Kind() == 0 ? "Close selected Diffractograms?" : "Close selected References?";
    if (GetPrompter().MessageDlg(q, mtConfirmation, mbOKCancel) != mrOk) return;
  }
  if (scope.Kind() == 0) {
    // Closes from the last slot to the first, so the numbers still to come stay right even if a
    // deletion moves higher slots down. The follow-up work runs once, after the last deletion.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) TTarvelloForm::DeleteXrd1(*it);
    TTarvelloForm::AfterDeleteXrd();
  } else {
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) TTarvelloForm::DeleteSeriesPnt(*it);
  }
}

void HlavsSaveFile(const HlavsSelection& sel, bool zoom) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  const int kind = scope.Kind();
  const std::vector<HlavsFormat> formats = HlavsFormats(kind);
  // The stored choice is clamped to the list, as the two kinds offer different numbers of formats.
  const int entry = std::clamp(Hlavs.FormatEntry[kind], 0, static_cast<int>(formats.size()) - 1);
  const HlavsFormat& fmt = formats[static_cast<size_t>(entry)];
  const std::string q = FormatText(kind == 0 ? "Save %d selected Diffractograms in FORMAT %s?"
                                             : "Save %d selected References in FORMAT %s?",
                                   scope.Count(), fmt.Text);
  if (GetPrompter().MessageDlg(q, mtConfirmation, mbOKCancel) != mrOk) return;
  const ZoomRange range = CurrentZoomRange();
  for (int s : scope.Slots()) {
    std::string name;
    // A slot whose name can't be turned into a file name is skipped and the others are still
    // saved.
    if (!SlotNameAsFileName(s, name)) continue;
    // A null range saves the whole diffractogram. References ignore the zoom option.
    if (kind == 0) SaveXrd(s, fmt.Code, name, zoom ? &range : nullptr);
    else SavePnt(s, fmt.Code, name);
  }
  SetAllSlotsSelected(true);
  NastrkejMaky();
}

void HlavsPocty(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  // The mask stays narrowed during this call, so the dialog works on the selected slots; the scope
  // widens it afterwards.
  Call(Hlavs.BasicMathDialog, scope.Kind());
}

void HlavsStyle(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  // Only the current row's slot is passed on, however many are selected.
  const int s = scope.Current();
  SetAllSlotsSelected(true);
  Call(Hlavs.StyleDialog, s);
}

void HlavsSetFocus(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  SetAllSlotsSelected(true);
  if (scope.Kind() == 0) TTarvelloForm::NastavFokusXrd(scope.Current());
  else TTarvelloForm::NastavFokusPnt(scope.Current());
  NastrkejMaky();
}

void ShowLeg(const HlavsSelection& sel, int mode) {
  HlavsScope scope(sel);
  if (!scope.Ok()) return;
  for (int s : scope.Slots()) {
    TSeries& t = M().Series[s];
    // Mode 0 hides and mode 1 shows. Any other mode shows all selected references, but only those
    // diffractograms whose group is below 1.
    if (mode == 0) t.ShowInLegend = false;
    else if (mode == 1 || scope.Kind() == 1) t.ShowInLegend = true;
    else t.ShowInLegend = M().XrdSlots[s].Group < 1;
    if (scope.Kind() == 0) Call(Tarvello.Ops.XrdLegendText, s);
    else Call(Tarvello.Ops.PntLegendText, s);
  }
}

void HlavsFillStep(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 0) return;
  SetAllSlotsSelected(true);
  for (int s : scope.Slots()) FillStep(s);
}

void HlavsFitAllD(const HlavsSelection& sel) {
  // Asked before the scope exists, so cancelling leaves the selection mask alone.
  if (Hlavs.FitAllOptions && !Hlavs.FitAllOptions()) return;
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 0) return;
  TFitWork& f = Tarvello.FitWork;
  f.MacroRun = true;
  f.PerPeakFiles = true;
  const std::vector<int> slots = scope.Slots();
  SetAllSlotsSelected(true);
  for (int s : slots) {
    // MacroRun also serves as the stop signal: if it is cleared during a fit, the loop ends before
    // the next slot. Both flags are cleared afterwards so that a later single fit doesn't run as
    // part of a macro.
    if (!f.MacroRun) break;
    if (XrdSlotShown(s)) Call(Hlavs.FitMacro, s);
  }
  f.MacroRun = false;
  f.PerPeakFiles = false;
}

void HlavsLinearCombination(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 0) return;
  const int n = M().XrdCount;
  // Needs at least two open diffractograms and fewer than MaxXrdSlots.
  if (n < 2 || n >= MaxXrdSlots || !Hlavs.AskLinearCombination) return;
  int y2 = -1;
  double k = 0;
  // Cancelling or a factor of 0 ends the command. The chosen second pattern is skipped in the
  // loop, so it isn't combined with itself.
  if (!Hlavs.AskLinearCombination(scope.Slots(), y2, k) || k == 0) return;
  for (int c : scope.Slots()) {
    if (c == y2) continue;
    SetAllSlotsSelected(true);
    LinearCombination(c, y2, 1, 0, k);
  }
}

void HlavsXrdGroup(const HlavsSelection& sel, bool set) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 0) return;
  const int focus = M().FocusXrd;
  SetAllSlotsSelected(true);
  for (int s : scope.Slots()) {
    // The focused diffractogram is the base of the group and can't be made a member of itself.
    // Clearing has no such exception and sets group 0.
    if (set && s == focus) continue;
    SetXrdGroup(s, set ? focus : 0);
  }
  NastrkejMaky();
  if (XrdSlotUsed(focus)) TTarvelloForm::NastavFokusXrd(focus);
}

namespace {
// The reference operations walk the selected references but must see every
// diffractogram.
void AllXrdSelected() {
  for (int s = FirstXrdSlot; s <= LastXrdSlot; ++s) M().SlotSelected[static_cast<size_t>(s)] = true;
}
}  // namespace

void HlavsPntNorm(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 1) return;
  // Widens only the diffractogram part of the mask; the reference part still limits the operation
  // to the selected references.
  AllXrdSelected();
  NormAllPnt();
}

void HlavsPntToMax(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 1) return;
  AllXrdSelected();
  MoveAllPntToMax();
}

void HlavsPntGroup(const HlavsSelection& sel, bool set) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 1) return;
  const int focus = M().FocusXrd;
  SetAllSlotsSelected(true);
  // A reference is detached with -1, whereas a diffractogram's group is cleared with 0.
  for (int r : scope.Slots()) SetPntBase(r, set ? focus : -1);
  NastrkejMaky();
  Call(Tarvello.Ops.HlavPntLabel);
}

void HlavsPntClone(const HlavsSelection& sel) {
  HlavsScope scope(sel);
  if (!scope.Ok() || scope.Kind() != 1) return;
  // The list is fixed before cloning, so the new references aren't cloned in turn.
  const std::vector<int> list = scope.Slots();
  SetAllSlotsSelected(true);
  for (int r : list) {
    // Each reference passes through the working record, from which NovePnt makes the new slot. The
    // style is copied only if a slot was created.
    CopyPntToWork(r);
    const int n = TTarvelloForm::NovePnt("*" + M().PntSlots[r].FileName);
    if (n > 0) CopySlotStyle(r, n);
  }
  NastrkejMaky();
}

// ------------------------------------------------------------ small tools

void SelectDifItems(SelectDif what, std::vector<bool>& items) {
  const std::vector<int>& rows = Hlavs.XrdRowSlot;
  for (size_t k = 0; k < items.size(); ++k) {
    // Items without a table row count as group 0. Measured includes Observed, since groups below 0
    // are also below 1. The first three choices only add ticks, so they can be combined; Reset
    // clears them.
    const int g = k < rows.size() ? M().XrdSlots[rows[k]].Group : 0;
    switch (what) {
      case SelectDif::Measured: if (g < 1) items[k] = true; break;
      case SelectDif::Observed: if (g < 0) items[k] = true; break;
      case SelectDif::Calculated: if (g > 0) items[k] = true; break;
      case SelectDif::Invert: items[k] = !items[k]; break;
      case SelectDif::Reset: items[k] = false; break;
    }
  }
}

// Switches between the own span and the main one, with a nonzero savedSize marking the switched
// state. From position 100 and size 300 with main 0 and 800, the first call saves 100 and 300 and
// sets 0 and 800; the second restores them and zeroes the saved pair.
void ToggleSpan(int& savedPos, int& savedSize, int& pos, int& size, int mainPos, int mainSize) {
  if (savedSize != 0) {
    pos = savedPos;
    size = savedSize;
    savedPos = savedSize = 0;
  } else {
    savedPos = pos;
    savedSize = size;
    pos = mainPos;
    size = mainSize;
  }
}

}  // namespace morvelan::tarvello
