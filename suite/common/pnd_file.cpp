// Single powder-diffraction cards as text files (".pnd"): a block of key
// lines, "_DATA", then one line per diffraction line.
#include <cmath>
#include <limits>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/xrd_files.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

int ReadPnd(const std::string& fileName, tpatt& card) {
  std::string path = NativePath(fileName);
  if (!FileExists(path)) return 2;
  TextFile f;
  if (OpenTextFile(f, path, 1) != 0) return 2;
  InitPatt(card);
  auto valueOf = [](const std::string& line) {
    size_t eq = line.find('=');
    // (blanks after a value are none of it: "0000000   " is card 0000000)
    return eq == std::string::npos ? std::string() : TrimRightSpaces(line.substr(eq + 1));
  };
  int64_t lineNo = 0;
  bool dataMark = false;
  auto refuse = [&](const std::string& raw, const std::string& why) {
    AddMessage(XyLineError(fileName, lineNo, CompactSpaces(raw), why));
    card.N = 0;
    return 2;
  };
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    ++lineNo;
    if (!ControlByteIn(line).empty()) return refuse(line, ControlByteIn(line));
    if (StartsWith(line, "_DATA")) {
      dataMark = true;
      break;
    }
    std::string v = valueOf(line);
    int i = 0;
    double r = 0;
    if (StartsWith(line, "_PATTERN=")) {
      card.CardText = v;
      card.Number = CardValue(v);
    } else if (StartsWith(line, "_FORMULA=")) card.Formula = v;
    else if (StartsWith(line, "_FORMK=")) card.FormulaK = v;
    else if (StartsWith(line, "_NAME=")) card.Name = v;
    else if (StartsWith(line, "_SGR=")) card.SpaceGroup = v;
    else if (StartsWith(line, "_QUALITY=") || StartsWith(line, "_SUBFILE=")) {
      // Each is one half of the catalogue's quality byte: 261 taken modulo
      // 256 would be quality 5, and 20 would change the subfile.
      const bool quality = StartsWith(line, "_QUALITY=");
      if (StrToIntOk(v, i) && i >= 0 && i <= 15)
        (quality ? card.Quality : card.Subfile) = static_cast<uint8_t>(i);
      else if (!DelBlanks(v).empty())
        AddMessage(FormatText("%s: %s is no %s code (0-15)", fileName, TrimRightSpaces(line),
                              quality ? "quality" : "subfile"));
    } else if (StartsWith(line, "_LATTICE=")) {
      if (!v.empty()) card.Lattice = v[0];
    } else if (StartsWith(line, "_LATTPAR=")) {
      card.CellText = v;
      // six values, each perhaps with its uncertainty: another count or a
      // word that is no number would give another cell
      const std::vector<std::string> words = SplitItems(CompactSpaces(v), ' ');
      if (words.size() != 6) return refuse(line, FormatText("%d values, a cell holds 6", static_cast<int64_t>(words.size())));
      for (int k = 0; k < 6; ++k) {
        double value = 0, esd = 0;
        if (!StrToValueEsd(words[static_cast<size_t>(k)], value, esd))
          return refuse(line, words[static_cast<size_t>(k)] + " is no number");
        // (0 stands for a value not known; a negative one, or an angle of
        // 180 degrees or more, makes no cell)
        if (value < 0 || (k >= 3 && value >= 180))
          return refuse(line, words[static_cast<size_t>(k)] + (k < 3 ? " is no cell length" : " is no cell angle"));
        card.Cell[k] = value;
      }
    } else if (StartsWith(line, "_TEMP(K)")) {
      if (!StrToRealOk(v, r)) return refuse(line, v + " is no number");
      card.Temperature = r;
    } else if (StartsWith(line, "_PRESS(kbar)")) {
      if (!StrToRealOk(v, r)) return refuse(line, v + " is no number");
      card.Pressure = r;
    } else if (StartsWith(line, "_PNDTYPE=")) {
      if (StrToIntOk(v, i)) card.PndType = i;
    } else if (StartsWith(line, "_II0BROV=")) {
      // The catalogue keeps it in single precision: a value beyond is none
      // (the card's strongest line gives it later), not Inf.
      if (!StrToRealOk(v, r)) return refuse(line, v + " is no number");
      if (std::fabs(r) <= std::numeric_limits<float>::max()) card.IIc = static_cast<float>(r);
    }
  }
  card.Formula = DelBlanks(card.Formula);
  card.FormulaK = DelBlanks(card.FormulaK);
  if (card.Formula.empty()) {
    card.Formula = card.FormulaK;
    LogLine(FormatText("%7s %s", card.CardText, card.Formula));
  }
  // A card cut before its lines is no card: said, with the fields read.
  if (!dataMark || f.Eof()) {
    AddMessage(FormatText("%s: Error: the file ends before %s", fileName, dataMark ? "its lines" : "_DATA"));
    return 2;
  }
  card.QualSub = static_cast<uint8_t>(card.Subfile * 16 + card.Quality);
  int result = 0;
  while (!f.Eof()) {
    const std::string raw = f.ReadLine();
    ++lineNo;
    bool data = false;
    double d = 0, in = 0;
    std::string label;
    const std::string why = ReferenceLine(raw, data, d, in, label);
    if (!why.empty()) return refuse(raw, why);
    if (!data) continue;
    if (card.N >= MaxPntLines) {
      AddMessage(FormatText("%s: Too many data, maximum is %d", fileName, MaxPntLines));
      result = 1;
      break;
    }
    label = TrimRightSpaces(label);  // blanks after the label are none of it
    // a line stands once: given again whole (a line or a block repeated)
    // it would count twice (two lines of one d may differ in intensity)
    for (int j = 1; j <= card.N; ++j)
      if (card.Pos[j] == d && card.Int[j] == in && card.Label[j] == (label.empty() ? " " : Copy(label, 1, MaxLabelLength)))
        return refuse(raw, "the line is given twice");
    int n = ++card.N;
    card.Pos[n] = d;
    card.Int[n] = in;
    card.Label[n] = label.empty() ? " " : Copy(label, 1, MaxLabelLength);
  }
  if (card.N == 0) {
    AddMessage(FormatText("%s: Error: the file ends before its lines", fileName));
    return 2;
  }
  card.RecordLineCount = static_cast<uint8_t>(card.N & 0xFF);
  return result;
}

bool WritePnd(const std::string& fileName, tpatt& card) {
  ScaleCardIntensities(card);
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  line("_PATTERN=" + card.CardText);
  line("_FORMULA=" + card.Formula);
  line(FormatText("_QUALITY=%d", card.Quality));
  line(FormatText("_SUBFILE=%d", card.Subfile));
  line(std::string("_LATTICE=") + card.Lattice);
  line("_NAME=" + card.Name);
  if (!card.SpaceGroup.empty()) line("_SGR=" + card.SpaceGroup);
  if (!card.CellText.empty()) line("_LATTPAR=" + card.CellText);
  if (!card.ExpText.empty()) line("_EXPDIF=" + card.ExpText);
  if (!card.FormulaK.empty()) line("_FORMK=" + card.FormulaK);
  if (card.Temperature > 0) line(FormatText("_TEMP(K)=%1.0f", card.Temperature));
  if (card.Pressure > 0) line(FormatText("_PRESS(kbar)=%3.2f", card.Pressure));
  line("_II0BROV=" + DelBlanks(FormatText("%7.6g", card.IIc)));
  line(FormatText("_PNDTYPE=%d", card.PndType));
  line("_DATA");
  card.WrittenLines = 0;
  for (int i = 1; i <= std::min(card.N, MaxPntLines); ++i) {
    if (!(card.Int[i] > 0.1)) continue;
    line(FormatText("%9.6f %8.3f  %s", card.Pos[i], card.Int[i], card.Label[i]));
    ++card.WrittenLines;
  }
  return SaveWholeFile(ChangeFileExt(fileName, ".pnd"), t);
}

}  // namespace morvelan
