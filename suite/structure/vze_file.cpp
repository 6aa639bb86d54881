// The .vze structure file and the shared number texts of the writers.
#include "suite/structure/vze_file.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_chemistry.h"
#include "suite/structure/structure_options.h"

namespace morvelan {

namespace {

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
}

// The Wyckoff text of a field: taken when the files keep it.
bool TakeWyckoff(const std::string& field, ShortText<4>& wyckoff) {
  if (!IsStoredWyckoff(field)) return false;
  wyckoff = field.substr(0, 4);
  return true;
}

}  // namespace

bool IsStoredWyckoff(const std::string& text) { return text.size() > 1 && text.find('-') == std::string::npos; }

bool StructureFileOut::Open(const std::string& path) {
  path_ = path;
  if (f_.Open(path) == 0) return true;
  AddMessage(FormatText("Cannot write %s", path));
  return false;
}

bool StructureFileOut::Finish() {
  if (f_.Commit()) return true;
  AddMessage(FormatText("Cannot write %s", path_));
  return false;
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& ext) {
  return ExtractFileExt(fileName).empty() ? fileName + ext : fileName;
}

// ------------------------------------------------------------ number texts

bool FractionText(std::string& text, int mode) {
  double x = 0;
  if (!StrToRealOk(text, x) || text.find('.') == std::string::npos) return false;
  std::string c = text + "|";
  ReplaceAll(c, "0|", "| ");
  ReplaceAll(c, ".|", "| ");
  for (char& ch : c)
    if (ch == '|') ch = ' ';
  if (mode == 1 && c.find('.') != std::string::npos) {
    const double r = Round8(x);
    for (const SimpleFraction& f : SimpleFractions) {
      if (std::fabs(r - f.Value) <= 1e-4) {
        c = std::string(" ") + f.Text;
        break;
      }
      if (std::fabs(r + f.Value) <= 1e-4) {
        c = std::string("-") + f.Text;
        break;
      }
    }
  }
  text = c;
  return true;
}

std::string FloatToStrTrim(int decimals, double value) {
  std::string t = FormatText("%*.*f", decimals + 1, decimals, value);
  FractionText(t, 1);
  return t;
}

std::string FormatValueEsd(int decimals, int mode, double value, double esd) {
  int n = decimals < 0 ? -decimals : decimals;
  if (n >= 100) {
    n -= 100;
    esd = 0;
  }
  std::string u;
  if (esd > 0) {
    u = std::to_string(PascalRound(esd * std::pow(10.0, n)));
    if (u == "0") u = "1";
  }
  std::string t = FormatText("%*.*f", n + 3, n, value);
  if (decimals < 0 && t.find('.') != std::string::npos) {
    if (!u.empty()) {
      while (!t.empty() && t.back() == '0' && (u.empty() || u.back() == '0')) {
        t.pop_back();
        if (!u.empty()) u.pop_back();
      }
      if (!t.empty() && t.back() == '.') t.pop_back();
    } else {
      FractionText(t, mode);
    }
  }
  if (!u.empty()) u = "(" + u + ")";
  return DelBlanks(t) + u;
}

// ------------------------------------------------------------------ reader

// The fewest numbers a cell line may give for the group of a Hermann-Mauguin
// symbol ("Pbnm", "P 63/m m c", "Fd-3m"), the lengths left out being the
// one before and the angles 90 degrees: one length for a cubic group (and
// for P 1 and P -1, whose cell the file may give as it likes), three for
// the other groups of right angles, all six for a hexagonal or trigonal one
// (gamma is 120). One length for an orthorhombic group is a cell line cut
// short, not a cubic cell.
static size_t CellNumbersOfSymbol(const std::string& symbol) {
  std::string s = DelBlanks(symbol);
  if (s.empty()) return 1;
  s.erase(0, 1);  // the lattice letter
  if (StartsWith(s, "3") || StartsWith(s, "-3") || StartsWith(s, "6") || StartsWith(s, "-6")) return 6;
  // cubic: 3 as the second element (23, 2_13, m-3, m3m, 432, 4_132, -43m);
  // a screw 4_3 of a tetragonal group (4_32_12, 4_322) is none
  const bool bar3 = s.size() > 1 && std::string("mnad").find(s[0]) != std::string::npos &&
                    (s[1] == '3' || StartsWith(s.substr(1), "-3"));
  for (const char* c : {"23", "213", "2_13", "432", "4132", "4232", "4332", "4_132", "4_232", "4_332", "1", "-1"})
    if (s == c) return 1;
  return bar3 || StartsWith(s, "-43") ? 1 : 3;
}

std::string ReadVzeComments(TextFile& f, tvzd& v) {
  std::string comment = v.Comment.str();
  for (;;) {
    if (f.Eof()) {
      v.Comment = comment;
      return std::string();
    }
    std::string line = StripControlChars(f.ReadLine());
    if (line.empty() || (line[0] != ';' && line[0] != '#')) {
      v.Comment = comment;
      return line;
    }
    // The record keeps 255 bytes: what lies beyond is not collected.
    if (comment.size() <= static_cast<size_t>(v.Comment.Capacity)) {
      if (!comment.empty()) comment += ";|";
      comment += line.substr(1, static_cast<size_t>(v.Comment.Capacity));
    }
  }
}

int ReadVze(std::string& fileName, tvzd& v) {
  fileName = WithDefaultExtension(fileName, ".vze");
  TextFile f;
  if (!FileExists(fileName) || f.Open(fileName) != 0) return 2;
  f.SkipByteOrderMark();
  ClearVzd(v);
  v.FileName = fileName;
  // A number the file gives that is no number refuses it with its line: read
  // as 0 it would move an atom (0.5x for 0.5) or empty a cell.
  auto refuse = [&](const std::string& text, const std::string& why) {
    AddMessage(FormatText("%s: ERROR line %d: %s: %s", fileName, static_cast<int64_t>(f.LinesRead()),
                          CutUtf8(CompactSpaces(text), 80), why));
    ClearVzd(v);
    return 2;
  };
  auto ends = [&](const char* what) {
    AddMessage(FormatText("%s: ERROR line %d: the file ends before %s", fileName,
                          static_cast<int64_t>(f.LinesRead() + 1), what));
    ClearVzd(v);
    return 2;
  };
  if (f.Eof()) return ends("its title");
  v.Title = CompactSpaces(f.ReadLine());

  const std::string cellLine = ReadVzeComments(f, v);
  const int64_t cellLineNumber = f.LinesRead();
  if (CompactSpaces(cellLine).empty()) return ends("its cell");
  std::string line = CompactSpaces(PrepareNumberList(cellLine)), field;
  double value = 0, esd = 0;
  // a, then b and c (each the one before when left out), then the angles
  // (each 90 when left out)
  for (int k = 0; k < 3; ++k) {
    CutHead(line, field, ' ');
    if (StrToValueEsd(field, value, esd) && value > 0) {
      v.CellLen[static_cast<size_t>(k)] = value;
      v.CellLenEsd[static_cast<size_t>(k)] = esd;
    } else if (!field.empty() || k == 0) {
      return refuse(cellLine, (field.empty() ? std::string("no") : field + " is no") + " cell length");
    } else {
      v.CellLen[static_cast<size_t>(k)] = v.CellLen[static_cast<size_t>(k - 1)];
      v.CellLenEsd[static_cast<size_t>(k)] = v.CellLenEsd[static_cast<size_t>(k - 1)];
    }
  }
  for (int k = 0; k < 3; ++k) {
    CutHead(line, field, ' ');
    const bool ok = StrToValueEsd(field, value, esd);
    if (!field.empty() && !(ok && value > 0 && value < 180)) return refuse(cellLine, field + " is no cell angle");
    v.CellAng[static_cast<size_t>(k)] = ok ? value : 90;
    v.CellAngEsd[static_cast<size_t>(k)] = ok ? esd : 0;
  }
  if (!line.empty()) return refuse(cellLine, "more than the six numbers of a cell");
  // a, or a b c, or all six: another count is a number lost or doubled
  const size_t cellNumbers = SplitItems(CompactSpaces(PrepareNumberList(cellLine)), ' ').size();
  if (cellNumbers != 1 && cellNumbers != 3 && cellNumbers != 6)
    return refuse(cellLine, FormatText("%d numbers, a cell line holds 1, 3 or 6", static_cast<int64_t>(cellNumbers)));

  const std::string groupLine = ReadVzeComments(f, v);
  line = CompactSpaces(groupLine);
  if (line.empty()) return ends("its space group");
  CutHead(line, field, ' ');
  // a symbol begins with its lattice letter: another word is an atom line
  // where the group line was lost
  if (std::string("PABCFIRpabcfir").find(field[0]) == std::string::npos)
    return refuse(groupLine, field + " is no space-group symbol");
  v.SpaceGroup = CutUtf8(field, 100);
  // One length stands for a cubic cell, three for right angles: a group of
  // another system given fewer numbers is a cell line cut short.
  const size_t needed = CellNumbersOfSymbol(field);
  if (cellNumbers < needed) {
    AddMessage(FormatText("%s: ERROR line %d: %s: %d number(s), the cell of %s needs %d", fileName, cellLineNumber,
                          CutUtf8(CompactSpaces(cellLine), 80), static_cast<int64_t>(cellNumbers), field,
                          static_cast<int64_t>(needed)));
    ClearVzd(v);
    return 2;
  }
  CutHead(line, field, ' ');
  double z = 0;
  if (!field.empty() && field[0] != '#' && !StrToRealPlain(field, z)) return refuse(groupLine, field + " is no number of formula units");
  v.FormulaUnits = z != 0 ? -z : -1;
  // The comment the writer puts after the group names the atom lines'
  // columns ("# atom x y z occup charge Biso Wyckoff"): each atom line then
  // holds all of its numbers, a value lost or doubled would move the rest.
  size_t declared = 0;
  if (Pos("# atom", groupLine) > 0)
    for (const std::string& w : SplitItems(LowerCase(CompactSpaces(groupLine.substr(static_cast<size_t>(Pos("# atom", groupLine) + 5)))), ' '))
      if (w == "x" || w == "y" || w == "z" || w == "occup" || w == "charge" || w == "biso") ++declared;

  line = ReadVzeComments(f, v);
  int count = 0;
  AtomLinesSeen seen;
  for (;;) {
    if (line.empty() && f.Eof()) break;
    std::string rest = CompactSpaces(line), label;
    CutHead(rest, label, ' ');
    if (!label.empty()) {
      if (count == MaxAtoms) {
        AddMessage(FormatText("Too many atoms, maximum is %d", MaxAtoms));
        break;
      }
      if (const int64_t earlier = seen.Earlier(CompactSpaces(line), f.LinesRead()))
        return refuse(line, FormatText("the atom line of line %d given again (lines %d and %d)", earlier, earlier,
                                       static_cast<int64_t>(f.LinesRead())));
      const int i = ++count;
      v.Label[i] = label.substr(0, 4);
      rest = CleanNumberText(rest);
      size_t numbers = 0;  // the values of the line read
      auto number = [&](const char* what, double& x, double& e) {
        ++numbers;
        CutHead(rest, field, ' ');
        return StrToValueEsd(field, x, e) ? std::string() : (field.empty() ? "no " : field + " is no ") + what;
      };
      std::string why;
      for (int k = 0; k < 3 && why.empty(); ++k)
        why = number("coordinate", v.Xyz[i][static_cast<size_t>(k)], v.XyzEsd[i][static_cast<size_t>(k)]);
      if (why.empty() && !rest.empty())
        why = v.FormulaUnits > 0 ? number("occupancy", v.SiteOcc[i], v.SiteOccEsd[i])
                                 : number("occupancy", v.Occupancy[i], v.OccupancyEsd[i]);
      else if (why.empty())
        v.Occupancy[i] = 1;
      if (why.empty() && !rest.empty()) {
        CutHead(rest, field, ' ');
        ++numbers;
        if (!StrToRealPlain(field, v.Charge[i])) why = field + " is no charge";
      }
      if (why.empty() && !rest.empty()) why = number("Biso", v.Biso[i], v.BisoEsd[i]);
      if (why.empty() && declared > 0 && numbers < declared)
        why = FormatText("%d numbers, the group line names %d", static_cast<int64_t>(numbers), static_cast<int64_t>(declared));
      if (why.empty() && !rest.empty()) {
        CutHead(rest, field, ' ');
        double x = 0;
        if (StrToRealPlain(field, x) || !rest.empty()) why = "more values than an atom line holds";
        else TakeWyckoff(field, v.Wyckoff[i]);
      }
      if (!why.empty()) return refuse(line, why);
    }
    line = ReadVzeComments(f, v);
  }
  v.AtomCount = count;
  if (count == 0) {
    AddMessage(FormatText("%s: ERROR line %d: no atoms", fileName, static_cast<int64_t>(f.LinesRead())));
    ClearVzd(v);
    return 2;
  }
  return 0;
}

int64_t AtomLinesSeen::Earlier(const std::string& line, int64_t number) {
  const auto [at, added] = seen_.emplace(line, number);
  return added ? 0 : at->second;
}

// ------------------------------------------------------------------ writer

bool SaveVze(const std::string& fileNameText, tvzd& v, int decimalsMode) {
  const std::string fileName = WithDefaultExtension(fileNameText, ".vze");
  PadLabels(v);
  StructureFileOut f;
  if (!f.Open(fileName)) return false;
  auto line = [&f](const std::string& s) { f.Line(s); };
  line(v.Title.str());
  std::string c = v.Comment.str();
  if (!c.empty() && c.back() == ';') c.pop_back();
  if (!c.empty() && c.back() == '|') c.pop_back();
  if (!c.empty() && c.front() == ';') c.erase(0, 1);
  if (!c.empty() && c.front() == '|') c.erase(0, 1);
  if (!c.empty()) {
    ReplaceAll(c, ";|", std::string(StructureFileEol) + '\x01');
    for (char& ch : c)
      if (ch == '\x01') ch = ';';
    line(";" + c);
  }
  const int esdOption = Options.VzeEsd;
  std::string cell;
  for (size_t k = 0; k < 3; ++k)
    cell += " " + FormatValueEsd((esdOption + 8) * decimalsMode, 0, v.CellLen[k], v.CellLenEsd[k]);
  for (size_t k = 0; k < 3; ++k)
    cell += " " + FormatValueEsd((esdOption + 4) * decimalsMode, 0, v.CellAng[k], v.CellAngEsd[k]);
  line(cell);
  if (Options.BatchOutput) {
    // Compact lines: what the reader needs, one blank between fields.
    line(FormatText("%s %5.3f", DelBlanks(v.SpaceGroup.str()), -v.FormulaUnits));
    for (int i = 1; i <= v.AtomCount; ++i) {
      std::string s = CompactSpaces(v.Label[i].str());
      for (size_t k = 0; k < 3; ++k)
        s += " " + FormatValueEsd((esdOption + 8) * decimalsMode, 1, v.Xyz[i][k], v.XyzEsd[i][k]);
      s += " " + FormatValueEsd((esdOption + 4) * decimalsMode, 1, v.Occupancy[i], v.OccupancyEsd[i]);
      s += " " + CompactSpaces(FormatText("%*.*f", Options.DecCharge + 4, 2, v.Charge[i]));
      s += " " + FormatValueEsd((esdOption + 3) * decimalsMode, 1, v.Biso[i], v.BisoEsd[i]);
      const std::string w = CompactSpaces(v.Wyckoff[i].str());
      if (IsStoredWyckoff(w)) s += " " + w;
      line(s);
    }
    return f.Finish();
  }
  line(FormatText("%s     %5.3f", DelBlanks(v.SpaceGroup.str()), -v.FormulaUnits) +
       "     # atom x y z occup charge Biso Wyckoff");
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::string s = v.Label[i].str() + "  ";
    for (size_t k = 0; k < 3; ++k)
      s += " " + PadRight(FormatValueEsd((esdOption + 8) * decimalsMode, 1, v.Xyz[i][k], v.XyzEsd[i][k]), 14);
    s += " " + PadRight(FormatValueEsd((esdOption + 4) * decimalsMode, 1, v.Occupancy[i], v.OccupancyEsd[i]), 10);
    s += " " + FormatText("%*.*f", Options.DecCharge + 4, 2, v.Charge[i]);
    s += "   " + PadRight(FormatValueEsd((esdOption + 3) * decimalsMode, 1, v.Biso[i], v.BisoEsd[i]), 12);
    s += " " + (IsStoredWyckoff(v.Wyckoff[i].str()) ? v.Wyckoff[i].str() : std::string());
    line(s);
  }
  return f.Finish();
}

}  // namespace morvelan
