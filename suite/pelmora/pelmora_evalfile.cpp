// The evaluation file: the group list with its settings and the global
// switches, kept beside the data file so reopening it restores the evaluation.
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/pelmora/pelmora_model.h"

namespace pelmora {
using namespace morvelan;

namespace {
const char* const kCrLf = "\r\n";
// Further remarks overwrite the last one kept, which bounds the list.
constexpr int kMaxRemarks = 1000;

// Pos counts from 1 and substr from 0, so the position of "=" is also the offset of the character
// after it: in "_havex=500" it is 7, where "500" starts. Unreadable text gives 0.
int IntAfterEq(const std::string& s) {
  int v = 0;
  if (!StrToIntOk(s.substr(static_cast<size_t>(Pos("=", s))), v)) v = 0;
  return v;
}
}  // namespace

// The order of the parts matters to OpenEvaluationFile: one title line, settings marked by an
// underscore, the group rows from entry 0 on, then the remarks. If the file cannot be written, the
// status panel keeps its text.
bool PelmoraModel::SaveEvaluationFile() {
  const std::string path = ChangeFileExt(DataPath, EvalExt);
  std::string t = FirstLine + kCrLf;
  t += FormatText("_fileext=%s", DataExt) + kCrLf;
  t += FormatText("_polarity=%d", Controls.cbMinus ? -1 : 1) + kCrLf;
  if (IsHall()) t += FormatText("_hallchan=%d", HallChannel) + kCrLf;
  // The geometry factor of a thin film is a few times 1e-7 cm: nine
  // decimals would keep two or three of its digits, and the factor read back
  // replaces the data file's own at every reopening.
  t += "_lxly=" + FixedTextExact(LxLy, 11, 9) + kCrLf;
  // Switch and mode share one number: 0 means off, otherwise it is the mode itself.
  t += FormatText("_evenodd=%d", Controls.cbSudaLicha ? Controls.EvenOddMode : 0) + kCrLf;
  t += FormatText("_havuse=%d", Controls.cbHavex ? 1 : 0) + kCrLf;
  t += FormatText("_havex=%d", Havex) + kCrLf;
  // The leading underscore makes the reader skip this heading as it skips the settings.
  t += std::string("_R Start  End        Drift      N     T(K)       mA      LinReg        ") +
       "; (LxLy-Hall[cm=10e7nm])" + kCrLf;
  // Entry 0 is written too, with its first four fields, because the reader numbers the rows by
  // their order from 0.
  for (int j = 0; j <= GroupCount; ++j) {
    const TGroupEntry& e = GroupList[j];
    // Drift is an integer in units of 1/DriftScale; with a scale of 1000, a drift of 25 is written
    // as 0.025000 and read back as 25.
    t += FormatText("%6d %6d %12.6f %6d", e.First, e.Last, static_cast<double>(e.Drift) / DriftScale, e.Rows);
    if (j > 0) {
      t += FormatText(" %8.3f %8.3f", e.Tset, e.HeaterMA);
      t += FormatText(" %6d %4d %2d %2d", e.LinRegPoints, e.LinRegPoints2, e.UDMinus, e.UDPlus);
    }
    t += kCrLf;
  }
  for (const std::string& r : Remarks) t += r + kCrLf;
  if (!SaveWholeFile(path, t)) return false;
  StatusPanels[4] = FormatText("Saved Pelmora in %s", path);
  return true;
}

// Reads what SaveEvaluationFile wrote and sets the group list and controls from it. A missing file
// returns false before anything but the status panel is changed.
bool PelmoraModel::OpenEvaluationFile() {
  const std::string path = ChangeFileExt(DataPath, EvalExt);
  TextFile f;
  if (f.Open(path) != 0) {
    StatusPanels[4] = FormatText("Not found Pelmora %s", path);
    return false;
  }
  f.SkipByteOrderMark();
  // Keeps the form's handlers from evaluating a half-read list; it is switched on again just
  // before the return at the end.
  EventsEnabled = false;
  LxLy = 1.0;
  // These values hold for a file that lacks the matching lines.
  int evenOdd = 0, havUse = 1, polarity = 1;
  Remarks.clear();
  // Index of the last entry taken; -1 means none yet.
  int r = -1;
  // The title line is free text and could look like a setting or a row, so it is dropped unread.
  f.ReadLine();
  while (!f.Eof()) {
    const std::string raw = f.ReadLine();
    const std::string s = CompactSpaces(raw);
    if (Contains(s, "_fileext=")) DataExt = s.substr(static_cast<size_t>(Pos("=", s)));
    if (Contains(s, "_polarity=")) polarity = IntAfterEq(s);
    if (Contains(s, "_evenodd=")) evenOdd = IntAfterEq(s);
    if (Contains(s, "_havuse=")) havUse = IntAfterEq(s);
    if (Contains(s, "_hallchan=")) HallChannel = ClampIntBetween(1, 2, IntAfterEq(s));
    if (Contains(s, "_lxly=") && !StrToRealOk(s.substr(static_cast<size_t>(Pos("=", s))), LxLy)) LxLy = 0;
    if (Contains(s, "_havex=")) Havex = IntAfterEq(s);
    if (Contains(s, "_")) continue;
    std::string rest = s, token;
    CutHead(rest, token, ' ');
    int first = 0;
    // A row starts with an integer, and what does not is a remark. The raw line is kept so that
    // its spacing survives the next save.
    if (!StrToIntOk(token, first)) {
      if (static_cast<int>(Remarks.size()) < kMaxRemarks) Remarks.push_back(raw);
      else Remarks.back() = raw;
      continue;
    }
    // At the limit the index stays put, and further rows overwrite the last entry.
    if (r < kMaxGroups) ++r;
    TGroupEntry e;
    e.First = first;
    // The first field is already cut off, so token 0 is the last row of the loop and token 1 the
    // drift.
    const std::vector<std::string> tok = SplitItems(rest, ' ');
    auto num = [&](size_t i) {
      double v = 0;
      if (i >= tok.size() || !StrToRealOk(tok[i], v)) v = 0;
      return v;
    };
    // A missing field takes the default, an unreadable one becomes 0. For the fit points that
    // means 3 when absent, and 0 raised to 2 by the limits when garbled.
    auto integer = [&](size_t i, int def) {
      int v = def;
      if (i < tok.size() && !StrToIntOk(tok[i], v)) v = 0;
      return v;
    };
    e.Last = integer(0, 0);
    e.Drift = static_cast<int>(PascalRound(DriftScale * num(1)));
    e.Rows = integer(2, 0);
    e.Tset = num(3);
    e.HeaterMA = num(4);
    e.LinRegPoints = ClampIntBetween(2, 10000, integer(5, 3));
    e.LinRegPoints2 = ClampIntBetween(2, 10000, integer(6, 3));
    e.UDMinus = ClampIntBetween(0, 2, integer(7, 0));
    e.UDPlus = ClampIntBetween(0, 2, integer(8, 0));
    GroupList[r] = e;
    // Stepping back lets the next row overwrite a loop with too few points: with a minimum of 20,
    // a loop of 20 rows is dropped and one of 21 stays.
    if (e.Rows <= MinRowsPerGroup) --r;
  }
  f.Close();
  // Entry 0 is not counted, so a file with that row alone, or with none, gives 0 groups.
  GroupCount = std::max(r, 0);
  Controls.cbHavex = havUse > 0;
  Controls.seHavex = Havex;
  Controls.cbMinus = polarity < 0;
  Controls.cbSudaLicha = evenOdd > 0;
  // When the separation is off the mode is left alone; a positive value other than 4 is taken as
  // 2.
  if (evenOdd > 0) Controls.EvenOddMode = evenOdd == 4 ? 4 : 2;
  // A small factor is shown by significant digits, since six decimals would print 3e-7 as
  // 0.000000.
  lbLxLy.Caption = LxLy <= 0.01 ? FormatText(" LxLy=%6.3g%s ", LxLy, UnitSuffix)
                                : FormatText(" LxLy=%8.6f%s ", LxLy, UnitSuffix);
  FillGroupList();
  StatusPanels[4] = FormatText("Open Pelmora from %s, %d items, %d rem", path, GroupCount,
                               static_cast<int>(Remarks.size()));
  EventsEnabled = true;
  return true;
}

}  // namespace pelmora
