// Reference-pattern files and the reflection list of the engine.
#include "suite/common/pnt_unit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"

namespace morvelan {

void StorePhasePattern() {
  int n = PhaseTable.Current;
  if (n < 1 || n > MaxPhases) return;
  PhaseTable.P[n] = WorkPnt;
}

void LoadPhasePattern(int n) {
  if (n < 1 || n > MaxPhases) return;
  WorkPnt = PhaseTable.P[n];
}

void TooManyRefLines(int flag, const std::string& name) {
  if (flag == 1) AddMessage(FormatText("%s: Too many data, maximum is %d", name, MaxPntLines));
}

bool SaveUxpPattern(const std::string& path, double wavelength) {
  const tpdat& h = WorkPnt.H;
  std::string t = h.Header + "\n";
  if (wavelength > 0) t += FormatText("_WL1=%8.6f", wavelength) + "\n";
  for (int i = 1; i <= std::min(h.N, MaxPntLines); ++i)
    t += FormatText("%7.3f  %10.2f  %s", WorkPnt.Pos[i], WorkPnt.Int[i], WorkPnt.Label[i]) + "\n";
  return SaveWholeFile(path, t);
}

std::string ReferenceLine(const std::string& raw, bool& data, double& pos, double& in, std::string& label) {
  const std::string line = CompactSpaces(raw);
  data = !line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || std::strchr("+-.", line[0]));
  if (!ControlByteIn(raw).empty()) {
    data = true;
    return ControlByteIn(raw);
  }
  if (!data) return "";
  std::string rest = line, w1, w2;
  CutHead(rest, w1, ' ');
  CutHead(rest, w2, ' ');
  if (!StrToRealOk(w1, pos)) return w1 + " is no position";
  if (w2.empty()) return "a position without an intensity";
  if (!StrToRealOk(w2, in)) return w2 + " is no intensity";
  // A label is text or Miller indices: a decimal number there is one
  // doubled or split off the intensity.
  std::string first = rest, w3;
  CutHead(first, w3, ' ');
  double x = 0;
  if (w3.find('.') != std::string::npos && StrToRealOk(w3, x)) return "a third number " + w3 + " where the label stands";
  label = rest;
  return "";
}

int ReadUxp(const std::string& pathIn, int kind) {
  std::string path = pathIn;
  if (ExtractFileExt(path).empty()) path += kind == 2 ? ".uxb" : ".uxp";
  ClearPdat();
  tpdat& h = WorkPnt.H;
  h.Name = FileNameOnly(path);
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return 2;
  h.Header = f.ReadLine();
  h.Anode = "Cu";
  double b;
  AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, b, h.Ratio);
  int result = 0, n = 0;
  int64_t lineNo = 1, anodeLine = 0, wavelengthLine = 0;
  auto refuse = [&](const std::string& raw, const std::string& why) {
    AddMessage(XyLineError(path, lineNo, CompactSpaces(raw), why));
    ClearPdat();
    return 2;
  };
  if (!ControlByteIn(h.Header).empty()) return refuse(h.Header, ControlByteIn(h.Header));
  while (!f.Eof()) {
    const std::string raw = f.ReadLine();
    ++lineNo;
    std::string line = CompactSpaces(raw);
    if (line.empty()) continue;
    if (line[0] == '_') {
      if (!ControlByteIn(raw).empty()) return refuse(raw, ControlByteIn(raw));
      std::string value = line, key;
      CutHead(value, key, '=');
      double v = 0;
      // a key stands once: given again it would take the later value
      if (key == "_ANODE" || key == "_WL1") {
        int64_t& first = key == "_ANODE" ? anodeLine : wavelengthLine;
        if (first > 0) return refuse(raw, FormatText("%s is given twice (lines %d and %d)", key, first, lineNo));
        first = lineNo;
      }
      if (key == "_ANODE") {
        h.Anode = Copy(UnquoteText(value), 1, 2);
        AnodeWaves(h.Anode, h.Alpha1, h.Alpha2, b, h.Ratio);
      } else if (key == "_WL1") {
        if (!StrToRealOk(value, v) || !(v > 0)) return refuse(raw, "the wavelength " + value + " is no number");
        h.Alpha1 = v;
      }
      continue;
    }
    bool data = false;
    double pos = 0, in = 0;
    std::string label;
    const std::string why = ReferenceLine(raw, data, pos, in, label);
    if (!why.empty()) return refuse(raw, why);
    if (!data) continue;
    if (n >= MaxPntLines) {
      TooManyRefLines(1, h.Name);
      result = 1;
      break;
    }
    // a reference line stands once: given again it would count twice
    for (int j = 1; j <= n; ++j)
      if (WorkPnt.Pos[j] == pos && WorkPnt.Int[j] == in && WorkPnt.Label[j] == Copy(label, 1, MaxLabelLength))
        return refuse(raw, "the line is given twice");
    ++n;
    WorkPnt.Pos[n] = pos;
    WorkPnt.Int[n] = in;
    WorkPnt.Label[n] = Copy(label, 1, MaxLabelLength);
  }
  if (n == 0) {
    AddMessage(FormatText("%s: Error: no reference lines", path));
    ClearPdat();
    return 2;
  }
  h.N = n;
  h.SourceKind = kind == 2 ? 2 : 0;
  return result;
}

namespace {

// Where the values of a reflection stand in an "h k l" list: the engine
// writes several (calculated intensities, sin(theta)/lambda and F2,
// structure factors, F2 and Q) and names each column in its head line. A
// bare "h" line is the list of calculated intensities.
struct HklColumns {
  size_t intensity = 4, pos = 6;
  int d = 7, mult = -1, sinThetaOverLambda = -1;
  std::string used = "11101011";  // the columns that must be numbers
};

HklColumns ColumnsOfHead(const std::string& head) {
  const std::vector<std::string> names = SplitItems(CompactSpaces(head), ' ');
  auto at = [&](std::initializer_list<const char*> wanted) {
    for (size_t k = 0; k < names.size(); ++k)
      for (const char* w : wanted)
        if (names[k] == w) return static_cast<int>(k);
    return -1;
  };
  HklColumns c;
  const int pos = at({"2T"}), intensity = at({"Intensity"}), f2 = at({"F2", "F^2"}), d = at({"D(A)"});
  if (pos < 0 || (intensity < 0 && f2 < 0)) return c;
  c.pos = static_cast<size_t>(pos);
  c.d = d;
  c.sinThetaOverLambda = at({"sinT/lamb"});
  // F2 alone is a multiplicity's share of the intensity
  c.intensity = static_cast<size_t>(intensity >= 0 ? intensity : f2);
  c.mult = intensity >= 0 ? -1 : at({"Mult"});
  size_t last = std::max({c.pos, c.intensity, static_cast<size_t>(std::max({c.d, c.mult, c.sinThetaOverLambda, 2}))});
  c.used.assign(last + 1, '0');
  for (int k : {0, 1, 2, static_cast<int>(c.pos), static_cast<int>(c.intensity), c.d, c.mult, c.sinThetaOverLambda})
    if (k >= 0) c.used[static_cast<size_t>(k)] = '1';
  return c;
}

}  // namespace

namespace {

// The count of "<n> reflections" in the engine's phase head, 0 when it
// gives none.
int AnnouncedReflections(const std::string& head) {
  const size_t at = head.find(" reflections");
  if (at == std::string::npos) return 0;
  size_t b = at;
  while (b > 0 && std::isdigit(static_cast<unsigned char>(head[b - 1]))) --b;
  int n = 0;
  return b < at && StrToIntOk(head.substr(b, at - b), n) ? n : 0;
}

}  // namespace

int ReadHkl(const std::string& pathIn) {
  std::string path = pathIn;
  if (ExtractFileExt(path).empty()) path += ".hkl";
  TextFile f;
  ClearPdat();
  PhaseTable.Count = 0;
  PhaseTable.Current = 1;
  if (OpenTextFile(f, path, 1) != 0) return 2;
  const std::string base = FileNameOnly(path);
  WorkPnt.H.Name = base;
  int phase = 0, layout = 1;
  bool adding = true, tof = false, full = false;
  double lambdaSum = 0;
  auto finishPhase = [&] {
    tpdat& h = WorkPnt.H;
    h.Alpha1 = tof ? 0 : RoundDec(h.N > 0 ? lambdaSum / h.N : 0, 5);
  };
  auto storeAs = [&](int p) {
    finishPhase();
    PhaseTable.Current = p;
    StorePhasePattern();
    PhaseTable.Count = std::max(PhaseTable.Count, p);
  };
  int64_t lineNo = 0;
  int announced = 0;      // the reflections the phase's head announces (0: none said)
  size_t phaseWords = 0;  // the words of the phase's reflections, 0 before the first
  HklColumns columns;
  bool magnetic = false;
  while (!f.Eof()) {
    std::string raw = f.ReadLine();
    ++lineNo;
    // The first character of the prepared copy decides: the engine writes
    // its lists with leading blanks (" Pattern#", "   h   k   l", "   1 ...").
    const std::string prepared = PrepareNumberList(raw);
    if (lineNo == 1) magnetic = CompactSpaces(raw).rfind("! Phase No.:", 0) == 0;
    if (prepared.empty()) continue;
    // (a plus sign is as legal before the first number as none)
    char c = prepared.size() > 1 && prepared[0] == '+' && std::isdigit(static_cast<unsigned char>(prepared[1]))
                 ? prepared[1]
                 : prepared[0];
    auto refuse = [&](const std::string& why) {
      AddMessage(FormatText("%s: Error: line %d: %s: %s", path, lineNo, CutUtf8(CompactSpaces(raw), 80), why));
      ClearPdat();
      PhaseTable.Count = 0;
      return 2;
    };
    if (c == 'P' || c == '>') {
      // a phase whose head announces reflections and that holds none is a
      // head given twice (or its reflections lost)
      if (phase > 0 && announced > 0 && WorkPnt.H.N == 0) return refuse(FormatText("phase %d holds no reflections", phase));
      announced = AnnouncedReflections(raw);
      if (phase > 0) storeAs(phase);
      phase = std::min(phase + 1, MaxPhases);
      ClearPdat();
      adding = true;
      full = false;
      lambdaSum = 0;
      phaseWords = 0;
      WorkPnt.H.Header = CompactSpaces(raw);
      WorkPnt.H.Name = FormatText("%s%d", base, phase);
      const std::string& title = WorkPnt.H.Header;
      // A line "Phase no.: <n> <name>" names the phase from its 14th
      // character; the engine's block head "Pattern# <p> Phase No.: <n>
      // <name> ..." names it by the word after the phase number.
      std::string name;
      if (title.find("Phase no.:") != std::string::npos) {
        name = Copy(title, 14, static_cast<int>(title.size()));
      } else if (size_t at = title.find("Phase No.:"); at != std::string::npos) {
        // The header text is the head's description of the phase: the
        // engine's counters and its note after the reflection count are
        // no part of it (they filled a legend entry).
        if (size_t counters = WorkPnt.H.Header.find(", N&T:"); counters != std::string::npos)
          WorkPnt.H.Header.resize(counters);
        std::string rest = title.substr(at + std::strlen("Phase No.:")), number;
        rest = CompactSpaces(rest);
        CutHead(rest, number, ' ');
        name = rest;
      }
      size_t e = name.find_first_of(" ;/");
      if (e != std::string::npos) name.resize(e);
      if (!name.empty()) WorkPnt.H.Name = name;
      continue;
    }
    if (c == 'C') { layout = 1; phaseWords = 0; continue; }
    if (c == 'h') {
      // the names of the columns, blank-separated ASCII from h k l on: a
      // name joined to the next (by a no-break space) moves every column
      // after it, the position onto the structure factor
      for (unsigned char b : raw)
        if (b >= 0x80) return refuse(FormatText("a byte outside ASCII among the column names (code %d)", static_cast<int>(b)));
      const std::vector<std::string> names = SplitItems(CompactSpaces(raw), ' ');
      if (names.size() >= 2 && (names.size() < 3 || names[1] != "k" || names[2] != "l"))
        return refuse("the column names do not begin h k l");
      layout = 2;
      phaseWords = 0;
      columns = ColumnsOfHead(raw);
      continue;
    }
    // A line of the coded list begins with its wavelength's code: 1 (the
    // first, read) or 2 (the second, passed over); a code damaged would
    // drop the reflection without a word.
    if (layout == 1 && adding && !magnetic) {
      std::string rest = CompactSpaces(raw), code;
      CutHead(rest, code, ' ');
      auto digit = [](char d) { return d >= '0' && d <= '9'; };
      const bool number = !code.empty() && (digit(code[0]) || (code.size() > 1 && std::strchr("+-.", code[0]) && digit(code[1])));
      if (number && code != "1" && code != "2" && code != "+1" && code != "+2")
        return refuse(code + " is no wavelength code (1 or 2)");
    }
    bool data = layout == 1 ? c == '1' : (c == '-' || (c >= '0' && c <= '9'));
    if (!data || !adding) continue;
    // the engine's list of magnetic structure factors ("! Phase No.:" on its
    // first line) holds no positions
    if (magnetic) {
      AddMessage(path + ": Error: line 1: a list of magnetic structure factors (F2 and Q), no reflection positions");
      ClearPdat();
      PhaseTable.Count = 0;
      return 2;
    }
    // Every word read of a reflection is a number, and every reflection of
    // a phase holds as many words as the first: a word read as 0, or one
    // lost, doubled or split, would shift the intensity, position or d.
    // The words not used may be any text.
    std::vector<double> v;
    std::string why = ControlByteIn(raw);
    const std::vector<std::string> words = SplitItems(prepared, ' ');
    const std::string used = layout == 1 ? "0111011101" : columns.used;
    for (size_t k = 0; k < words.size() && why.empty(); ++k) {
      double x = 0;
      if (!StrToRealOk(words[k], x) && k < used.size() && used[k] == '1') why = words[k] + " is no number";
      v.push_back(x);
    }
    const size_t needed = layout == 1 ? 10 : used.size();
    if (why.empty() && words.size() < needed)
      why = FormatText("%d values, a reflection holds %d", static_cast<int64_t>(words.size()),
                       static_cast<int64_t>(needed));
    if (why.empty() && phaseWords != 0 && words.size() != phaseWords)
      why = FormatText("%d values, the reflections before hold %d", static_cast<int64_t>(words.size()),
                       static_cast<int64_t>(phaseWords));
    if (!why.empty()) {
      AddMessage(FormatText("%s: Error: line %d: %s: %s", path, lineNo, CutUtf8(CompactSpaces(raw), 80), why));
      ClearPdat();
      PhaseTable.Count = 0;
      return 2;
    }
    // the indices are whole numbers: 1e30 or one beyond int would label a
    // reflection that is none
    for (size_t k = layout == 1 ? 1 : 0, last = k + 3; k < last && k < words.size(); ++k) {
      int index = 0;
      if (!StrToIntOk(words[k], index)) return refuse(words[k] + ": an index that is no whole number");
    }
    phaseWords = words.size();
    v.resize(10, 0.0);
    double h_ = 0, k = 0, l = 0, d = 0, pos = 0, width = 1, in = 0;
    if (layout == 1) {
      h_ = v[1]; k = v[2]; l = v[3]; d = v[5]; pos = v[6]; width = v[7]; in = v[9];
    } else {
      v.resize(std::max(v.size(), used.size()), 0.0);
      h_ = v[0]; k = v[1]; l = v[2]; pos = v[columns.pos]; width = 1;
      in = v[columns.intensity] * (columns.mult >= 0 ? v[static_cast<size_t>(columns.mult)] : 1);
      d = columns.d >= 0 ? v[static_cast<size_t>(columns.d)]
                         : (columns.sinThetaOverLambda >= 0 && v[static_cast<size_t>(columns.sinThetaOverLambda)] > 0
                                ? 0.5 / v[static_cast<size_t>(columns.sinThetaOverLambda)]
                                : 0);
    }
    tpdat& hd = WorkPnt.H;
    if (hd.N >= MaxPntLines) {
      if (!full)
        AddMessage(FormatText("%s, phase:%d, Too many hkl, max. is %d", path, std::max(phase, 1), MaxPntLines));
      full = true;
      continue;
    }
    if (pos > 1000) {  // a time of flight
      pos /= 9385.98;
      tof = true;
    }
    if (width < 0.001) width = 1;
    // a reflection stands once in its phase: given again (a line or a block
    // repeated) it would count its intensity twice
    const std::string label = FormatText("%d%d%d", PascalRound(h_), PascalRound(k), PascalRound(l));
    for (int j = 1; j <= hd.N; ++j)
      if (WorkPnt.Pos[j] == pos && WorkPnt.Label[j] == label)
        return refuse(FormatText("reflection %s is given twice", label));
    int n = ++hd.N;
    WorkPnt.Pos[n] = pos;
    // Values that overflow once combined count as bad words do: 0, so no
    // infinity or NaN reaches the pattern or its wavelength.
    const double area = in / width * 0.66, lambda = 2 * d * std::sin(pos / 2 * M_PI / 180);
    WorkPnt.Int[n] = std::isfinite(area) ? area : 0;
    WorkPnt.Label[n] = label;
    if (std::isfinite(lambdaSum + lambda)) lambdaSum += lambda;
  }
  if (phase > 0 && announced > 0 && WorkPnt.H.N == 0) {
    AddMessage(FormatText("%s: Error: line %d: phase %d holds no reflections", path, lineNo, phase));
    ClearPdat();
    PhaseTable.Count = 0;
    return 2;
  }
  storeAs(std::max(phase, 1));
  int reflections = 0;
  for (int p = 1; p <= PhaseTable.Count; ++p) reflections += PhaseTable.P[p].H.N;
  if (reflections == 0) {
    AddMessage(FormatText("%s: Error: no reflections", path));
    ClearPdat();
    PhaseTable.Count = 0;
    return 2;
  }
  return 0;
}

}  // namespace morvelan
