// Set-up of an observed/calculated pair.
#include "suite/tarvello/obscalc.h"

#include <algorithm>
#include <cstdlib>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// For example "A|B\r\n\r\nC" gives the two lines "A;B" and "C".
std::vector<std::string> ObsCalcTitleLines(const std::string& summary) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : summary) {
    if (c == '\r') {
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else if (c != '\n') {
      cur += c == '|' ? ';' : c;
    }
  }
  // The last part needs no closing carriage return.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

void InicObsCalc() {
  TSlotModel& m = Tarvello.Slots;
  if (ListUsedXrd().size() != 2 || !XrdSlotUsed(1) || !XrdSlotUsed(2)) return;
  const int g1 = m.XrdSlots[1].Group, g2 = m.XrdSlots[2].Group;
  // An observed member carries a negative group number and its calculated partner the same number
  // positive, such as -3 and 3. Ungrouped slots (0) and a swapped order are refused.
  if (g1 >= 0 || g2 != -g1) return;

  SetXrdDrawKind(1, 2);
  SetLineStyle(1, 3);
  SetMarkStyle(1, 6);
  SetMarkSize(1, Tarvello.Values.PointSize, Tarvello.Values.PointSize);
  // The difference is styled only when a slot number above 0 comes back; the rest of the set-up
  // goes on either way.
  const int c = ObsMinusCalc(1);
  if (c > 0) {
    SetXrdDrawKind(c, 0);
    SetLineStyle(c, 1);
    const auto& palette = Tarvello.Settings.XrdPalette;
    if (palette.size() >= 3) SetSlotColor(c, palette[2]);
  }
  TTarvelloForm::NastavFokusXrd(m.FocusXrd);

  const std::string file = m.XrdSlots[1].FileName;
  if (m.XrdSlots[1].TypeCode == 4 && !file.empty()) {
    const std::string hkl = ChangeFileExt(file, ".hkl");
    bool open = false;
    for (int r : ListUsedPnt())
      if (m.PntSlots[r].Description == ExpandFileName(hkl)) open = true;
    if (FileExists(hkl) && !open && Tarvello.Ops.OpenPnt) {
      // OpenPnt is not asked for the slot it filled, so new references are found by comparing the
      // used slots before and after. They join the pair under the positive group number, hence the
      // abs.
      const std::vector<int> before = ListUsedPnt();
      Tarvello.Ops.OpenPnt(16, hkl);
      for (int r : ListUsedPnt())
        if (std::find(before.begin(), before.end(), r) == before.end())
          m.PntSlots[r].Group = std::abs(m.XrdSlots[1].Group);
      Call(Tarvello.Ops.PomZpravaM, FormatText("Loaded %s", hkl.c_str()));
    }
  }

  std::string summary;
  if (!file.empty() && Tarvello.Ops.PhaseSummary) summary = Tarvello.Ops.PhaseSummary(ChangeFileExt(file, ".pcr"));
  // Without a summary the title becomes empty, which also removes the title of an earlier job.
  Tarvello.ChartTitle = ObsCalcTitleLines(summary);
  Tarvello.ChartTitleVisible = true;
  Call(Tarvello.Ops.ChartTitleChanged);
  Call(Tarvello.Ops.PlaceLegend);
}

}  // namespace morvelan::tarvello
