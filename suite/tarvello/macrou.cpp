/*
 * Interprets a small line-based command language that works on numbered diffractogram slots or on
 * the focused one. MacroCommand strips the remark from a line, cuts off the command word and
 * follows a chain of comparisons to the branch that reads its parameters, changes the slots and
 * logs the result. The shared Macro object holds the editor text, the log and the window
 * callbacks: loading a file appends to the editor, while running and stepping read from it.
 * Parameter errors go to the log, their details and unknown words to the collected messages, which
 * are shown as the command ends.
 */
#include "suite/tarvello/macrou.h"

#include <fstream>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/tarvello/batchcmds.h"
#include "suite/tarvello/combine.h"
#include "suite/tarvello/intensity.h"
#include "suite/tarvello/removek.h"
#include "suite/tarvello/settings.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

const char* const MacroTemplateMerge = "Merge da db    ; Merge diffractogram da with db";
const char* const MacroTemplateTimes = "Times d  f     ; Multiply diffractogram d by f";
const char* const MacroTemplateRemoveKbWa = "RemoveKbWa     ; Remove Kbeta and Walpha";
const char* const MacroTemplateChangeStep = "ChangeStep d   ; New diffractogram with constant step d";
const char* const MacroTemplateNameExtend = "NameExtend s   ; Add \"s\" to the name of the focused diffractogram";

namespace {
TSlotModel& M() { return Tarvello.Slots; }
// Empty for a slot that is not open, so a log line can be built without checking the slot first.
std::string Name(int s) { return XrdSlotUsed(s) ? M().XrdSlots[s].Name : std::string(); }

// Takes the next word off the front of rest, so successive calls read successive parameters; the
// word is used up even when it is no number.
bool NextInt(std::string& rest, int& v) {
  std::string item;
  CutHead(rest, item, ' ');
  return StrToIntOk(item, v);
}
bool NextReal(std::string& rest, double& v) {
  std::string item;
  CutHead(rest, item, ' ');
  return StrToRealOk(item, v);
}
// A slot number that names no open diffractogram: collected, and the line
// logs its parameter error.
bool OpenXrd(int s) {
  if (XrdSlotUsed(s)) return true;
  AddMessage(FormatText("Diffractogram %d out of range", s));
  return false;
}
}  // namespace

void MacroLog(const std::string& text) {
  Macro.Log.push_back(text);
  Call(Macro.Changed);
}

void MacroCommand(const std::string& line) {
  std::string text = line, dropped;
  if (text.find(';') != std::string::npos) CutTail(text, dropped, ';');
  if (text.find('#') != std::string::npos) CutTail(text, dropped, '#');
  // Parameters are cut at single blanks, so runs of blanks, as in the templates, have to be
  // reduced first or an empty parameter would be read.
  const std::string full = CompactSpaces(text);
  std::string rest = full, word;
  CutHead(rest, word, ' ');
  word = LowerCase(word);
  // Blank lines, pure remarks and words of one or two letters end here silently, without a log
  // line or message.
  if (word.size() < 3) return;
  const std::string paramError = FormatText("Parameters error in command \"%s\"", full);
  const int f = M().FocusXrd;
  bool matched = true;
  if (word == "merge") {
    int i = 0, j = 0;
    // The chain stops at the first failure: both numbers must parse before a slot is checked, and
    // at most one slot is reported out of range.
    if (!NextInt(rest, i) || !NextInt(rest, j) || !OpenXrd(i) || !OpenXrd(j)) {
      MacroLog(paramError);
    } else {
      // Names are taken before the merge, so the log shows the operands as they were called when
      // the command began.
      const std::string ni = Name(i), nj = Name(j);
      MergeXrd(i, j, false);
      MacroLog(FormatText("[%d]%s + [%d]%s", i, ni, j, nj));
    }
  } else if (word == "times") {
    int i = 0;
    double k = 0;
    // A factor that would carry an intensity past the range of a double
    // leaves the diffractogram as it was (named in the messages).
    if (!NextInt(rest, i) || !NextReal(rest, k) || !OpenXrd(i) || !BasicMath(i, 0, 0, k, 0, 0)) {
      MacroLog(paramError);
    } else {
      MacroLog(FormatText("[%d]%s x %g", i, Name(i), k));
    }
  } else if (word == "removekbwa") {
    const TarvelloSettings& st = Tarvello.Settings;
    if (XrdSlotUsed(f)) {
      // Read before the first removal, so the K_beta pass uses the wavelength that held when the
      // command started.
      const double kb = FocusAnodeLambda();
      RemoveKLine(f, "W_Lalpha", true, st.WLalphaReciprocalRatio, AnodeWavelengths.WLalpha);
      RemoveKLine(f, "K_beta", true, st.KbetaReciprocalRatio, kb);
    }
    MacroLog(FormatText("[%d]%s Wa:%1.0f Kb:%1.0f", f, Name(f), st.WLalphaReciprocalRatio, st.KbetaReciprocalRatio));
  } else if (word == "changestep") {
    double s = 0;
    if (!NextReal(rest, s)) {
      MacroLog(paramError);
    } else {
      const std::string n = Name(f);
      if (XrdSlotUsed(f)) ChangeStep(f, s);
      MacroLog(FormatText("[%d]%s step:%4.3f", f, n, s));
    }
  } else if (word == "nameextend") {
    std::string ext;
    // One word is taken: "NameExtend a b" adds just "_a". Repeating the command extends the name
    // again, "x" to "x_a" to "x_a_a".
    CutHead(rest, ext, ' ');
    if (ext.empty() || !XrdSlotUsed(f)) {
      MacroLog(paramError);
    } else {
      // The focused slot's own name: the working diffractogram holds it only
      // until another command loads a different one (copydisp loads its
      // target), and then the focused diffractogram took that one's name.
      const std::string name = FormatText("%s_%s", M().XrdSlots[f].Name, ext);
      // The slot header and the chart series hold separate copies of the name; both are set before
      // the focus is set again and the list window refreshed.
      M().XrdSlots[f].Name = name;
      M().Series[f].Title = name;
      TTarvelloForm::NastavFokusXrd(f);
      Call(Tarvello.Ops.RefreshListWindow, ListGrid::All);
      MacroLog(FormatText("[%d]%s", f, Name(f)));
    }
  } else if (word == "copydisp") {
    int i = 0, j = 0;
    if (!NextInt(rest, i) || !NextInt(rest, j) || !OpenXrd(i) || !OpenXrd(j)) {
      MacroLog(paramError);
    } else {
      // The command names the source i first and the target j second, the reverse of the order in
      // this call. The log then reads the displacement back from j.
      CopyDisplacement(j, M().XrdSlots[i].Displacement);
      MacroLog(FormatText("[%d]%s -> [%d]%s DISP:%4.3f", i, Name(i), j, Name(j), M().XrdSlots[j].Displacement));
    }
  } else if (word == "setfocus") {
    int i = 0;
    if (!NextInt(rest, i) || !OpenXrd(i)) {
      MacroLog(paramError);
    } else {
      TTarvelloForm::NastavFokusXrd(i);
      MacroLog(FormatText("[%d]%s set focus", i, Name(i)));
    }
  } else {
    matched = false;
  }
  Call(Macro.ProcessMessages);
  if (!matched) AddMessage(FormatText("Unknown command \"%s\"", word));
  ShowMessages();
}

void LoadMacroFile(const std::string& path) {
  // Binary mode hands over the bytes unchanged on every platform, so the Ctrl+Z cut and the
  // carriage-return removal below are done here alone.
  std::ifstream f(NativePath(path), std::ios::binary);
  if (!f) return;
  std::stringstream s;
  s << f.rdbuf();
  std::string all = s.str();
  const size_t eof = all.find('\x1a');
  if (eof != std::string::npos) all.resize(eof);
  std::string line;
  std::istringstream in(all);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    Macro.Editor.push_back(line.substr(start));
  }
  Call(Macro.Changed);
}

void MacroRun() {
  // A copy is walked because MacroCommand lets pending window messages run, and a change of the
  // editor from there would invalidate iterators into Macro.Editor.
  const std::vector<std::string> lines = Macro.Editor;
  for (const std::string& l : lines) MacroCommand(l);
}

void MacroStep(int index) {
  if (index < 0 || index >= static_cast<int>(Macro.Editor.size())) return;
  MacroCommand(Macro.Editor[static_cast<size_t>(index)]);
}

}  // namespace morvelan::tarvello
