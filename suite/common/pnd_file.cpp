// Single powder-diffraction cards as text files (".pnd"): a block of key
// lines, "_DATA", then one line per diffraction line.
#include <cmath>
#include <limits>

#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/pdf_unit.h"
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
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
  };
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    if (StartsWith(line, "_DATA")) break;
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
      std::string words = CompactSpaces(v), w;
      for (int k = 0; k < 6 && !words.empty(); ++k) {
        CutHead(words, w, ' ');
        double value = 0, esd = 0;
        StrToValueEsd(w, value, esd);
        card.Cell[k] = value;
      }
    } else if (StartsWith(line, "_TEMP(K)")) {
      if (StrToRealOk(v, r)) card.Temperature = r;
    } else if (StartsWith(line, "_PRESS(kbar)")) {
      if (StrToRealOk(v, r)) card.Pressure = r;
    } else if (StartsWith(line, "_PNDTYPE=")) {
      if (StrToIntOk(v, i)) card.PndType = i;
    } else if (StartsWith(line, "_II0BROV=")) {
      // The catalogue keeps it in single precision: a value beyond would be Inf.
      if (StrToRealOk(v, r) && std::fabs(r) <= std::numeric_limits<float>::max()) card.IIc = static_cast<float>(r);
    }
  }
  card.Formula = DelBlanks(card.Formula);
  card.FormulaK = DelBlanks(card.FormulaK);
  if (card.Formula.empty()) {
    card.Formula = card.FormulaK;
    LogLine(FormatText("%7s %s", card.CardText, card.Formula));
  }
  if (f.Eof()) return 2;
  card.QualSub = static_cast<uint8_t>(card.Subfile * 16 + card.Quality);
  int result = 0;
  while (!f.Eof()) {
    std::string line = CompactSpaces(f.ReadLine()), w1, w2;
    if (line.empty()) continue;
    CutHead(line, w1, ' ');
    CutHead(line, w2, ' ');
    double d = 0, in = 0;
    if (!StrToRealOk(w1, d) || !StrToRealOk(w2, in)) continue;
    if (card.N >= MaxPntLines) {
      AddMessage(FormatText("%s: Too many data, maximum is %d", fileName, MaxPntLines));
      result = 1;
      break;
    }
    int n = ++card.N;
    card.Pos[n] = d;
    card.Int[n] = in;
    card.Label[n] = line.empty() ? " " : Copy(line, 1, MaxLabelLength);
  }
  if (card.N == 0) return 2;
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
