// WIEN2k structure files and the radii of LapwPar.ini.
#include "suite/structure/wien2k_struct.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/cif_writer.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vasp_box_jana.h"

namespace morvelan {

namespace {

const char* const IdentityRotation[3] = {"LOCAL ROT MATRIX:    1.0000000 0.0000000 0.0000000     ",
                                         "                     0.0000000 1.0000000 0.0000000     ",
                                         "                     0.0000000 0.0000000 1.0000000     "};

std::string WithExtension(const std::string& fileName, const std::string& ext) {
  return ExtractFileExt(fileName).empty() ? fileName + ext : fileName;
}

std::string NextLine(TextFile& f) { return f.Eof() ? std::string() : f.ReadLine(); }

// "X=0.1 Y=0.2 Z=0.3" from two characters before the first "=": false when
// a coordinate cannot be read.
bool ReadPosition(const std::string& line, int eq, Vec3& x) {
  std::string s = CompactSpaces(Copy(line, eq - 2, static_cast<int>(line.size())));
  for (int k = 0; k < 3; ++k) {
    std::string word;
    CutHead(s, word, ' ');
    size_t p = word.find('=');
    double& c = x[static_cast<size_t>(k)];
    // a position is written as F10.8, which holds no value of 10 or more
    if (p == std::string::npos || !StrToRealPlain(word.substr(p + 1), c) || !(std::fabs(c) < 10)) return false;
  }
  return true;
}

// A row of a local rotation: three numbers (after "LOCAL ROT MATRIX:" on
// its first line).
bool RotationRow(std::string row, bool first) {
  if (first) row.erase(0, 17);
  const std::vector<std::string> items = SplitItems(CompactSpaces(ReplaceChars(row, "\r\t", ' ')), ' ');
  double x = 0;
  return items.size() == 3 && std::all_of(items.begin(), items.end(), [&](const std::string& w) { return StrToRealPlain(w, x); });
}

// Every "0 " of the text becomes " " (ignoring case), until none is left.
std::string DropTrailingZeros(std::string s) {
  for (size_t p; (p = s.find("0 ")) != std::string::npos;) s.replace(p, 2, " ");
  return s;
}

void WriteStructLine(OutFile& out, std::string line, bool decimalPoint) {
  if (decimalPoint) DecimalPoint(line);
  out.WriteLine(PadRight(line, 80));
}

class StructReader {
public:
  StructReader(const std::string& path, tvzd& v, const TOptions& o) : path_(path), v_(v), options_(o) {}
  int Read();

private:
  // "<path>: ERROR line <n>: <text>: <why>"; false.
  bool Refuse(const std::string& text, const std::string& why) {
    AddMessage(FormatText("%s: ERROR line %d: %s: %s", path_, static_cast<int64_t>(f_.LinesRead()),
                          CutUtf8(CompactSpaces(text), 80), why));
    return false;
  }
  bool CellLine(const std::string& cell);
  bool NewAtom() {
    if (v_.AtomCount >= MaxAtoms) {
      AddMessage(FormatText("Too many atoms, maximum is %d", MaxAtoms));
      return false;
    }
    ++v_.AtomCount;
    return true;
  }
  bool Atoms(bool withGroup);
  bool Symmetry();

  std::string path_;
  tvzd& v_;
  const TOptions& options_;
  TextFile f_;
  int nat_ = 0;
  int blocks_ = 0;  // ATOM blocks read: the file's non-equivalent atoms
  bool opsCut_ = false;
};

int StructReader::Read() {
  if (!FileExists(path_) || f_.Open(path_) != 0) return 2;
  f_.SkipByteOrderMark();
  ClearVzd(v_);
  v_.FileName = ChangeFileExt(path_, "");
  // The title, the lattice line, the mode line and the cell line come
  // first: a file that ends before them (an empty one) holds no structure.
  auto headLine = [&](const char* what, std::string& line) {
    if (f_.Eof()) {
      AddMessage(FormatText("%s: ERROR line %d: the file ends before %s", path_,
                            static_cast<int64_t>(f_.LinesRead() + 1), what));
      return false;
    }
    line = f_.ReadLine();
    if (!ControlByteIn(line).empty()) return Refuse(line, ControlByteIn(line));
    return true;
  };
  std::string title, lattice, mode, cell;
  if (!headLine("its title", title) || !headLine("its lattice line", lattice)) return 2;
  v_.Title = CompactSpaces(title);
  const std::string line2 = TrimRightSpaces(lattice);
  StructLatticeCode = DelBlanks(Copy(line2, 1, 3));
  int p = Pos("ATOMS", line2);
  if (p == 0) p = 22;
  const std::string rest = line2.size() > static_cast<size_t>(p + 5) ? line2.substr(static_cast<size_t>(p + 5)) : "";
  // The count stands in its columns; the group's number may follow it
  // joined, a letter or a point may not (1e30 read as 1).
  const size_t width = static_cast<size_t>(std::max(25 - p, 0));
  const char after = rest.size() > width ? rest[width] : ' ';
  if (!StrToIntOk(DelBlanks(Copy(rest, 1, 25 - p)), nat_) || nat_ < 1 || std::isalpha(static_cast<unsigned char>(after)) ||
      after == '.')
    return Refuse(line2, "no count of non-equivalent atoms"), 2;
  size_t capital = rest.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const bool withGroup = capital != std::string::npos;
  const std::string symbol = withGroup ? rest.substr(capital) : "P1";
  v_.SpaceGroup = symbol;
  v_.GroupName = symbol;
  if (!headLine("its mode line", mode) || !headLine("its cell line", cell) || !CellLine(cell)) return 2;
  const int stated = nat_;
  if (!Atoms(withGroup)) return 2;
  // A file cut among its atoms keeps those read and says how many it lost.
  const bool cut = blocks_ < stated;
  if (cut)
    AddMessage(FormatText("%s: line %d: Number of atoms: %d => %d", path_, static_cast<int64_t>(f_.LinesRead()), stated,
                          blocks_));
  if (options_.WienOpenSymm && withGroup && !Symmetry()) return 2;
  f_.Close();
  v_.FormulaUnits = -1;
  for (int i = 1; i <= v_.AtomCount; ++i) v_.Occupancy[i] = 1;
  for (int i = v_.AtomCount - 1; i >= 1; --i) {
    if (v_.Label[i].empty()) v_.Label[i] = v_.Label[i + 1];
    if (v_.Rmt[i] == 0) v_.Rmt[i] = v_.Rmt[i + 1];
  }
  for (int k = 0; k < 3; ++k) v_.CellLen[k] *= AngstromPerBohr;
  for (int i = 1; i <= v_.AtomCount; ++i) v_.Label[i] = PadTo(v_.Label[i].str(), 4);
  std::string group = v_.SpaceGroup.str();
  if (!group.empty() && std::toupper(static_cast<unsigned char>(group[0])) == 'P') {
    const std::string& code = StructLatticeCode;
    char letter = code == "CXY" ? 'C' : code == "CYZ" ? 'A' : code == "CXZ" ? 'B' : code == "F" ? 'F' : code == "B" ? 'I' : 0;
    if (letter) group[0] = letter;
  }
  if (StructLatticeCode == "R") {
    CalcCell(v_);
    // The file's cell is hexagonal; the structure takes the rhombohedral
    // primitive axes, whatever its symbol says.
    TransformCell(v_, CentringTables().Inverse[static_cast<size_t>(CentringIndex('R'))]);
    group += "R";
  }
  v_.SpaceGroup = group;
  v_.GroupName = group;
  if (v_.SymOpCount > 0 && std::string("ABCFI").find(symbol[0]) != std::string::npos) AddCentring(v_, symbol[0]);
  return cut || opsCut_ ? 1 : 0;
}

// Six fields of ten columns: a, b, c in bohr and the three angles. Each
// field is a number, and the line holds nothing after them: a number
// doubled or split shifts every later field one place, and the last past
// column 60.
bool StructReader::CellLine(const std::string& cell) {
  const std::string trimmed = TrimRightSpaces(ReplaceChars(cell, "\r\t", ' '));
  for (int k = 0; k < 6; ++k) {
    const std::string field = DelBlanks(Copy(trimmed, 1 + 10 * k, 10));
    double x = 0;
    if (!StrToRealPlain(field, x))
      return Refuse(cell, FormatText("field %d (columns %d-%d) %s is no number", k + 1, 1 + 10 * k, 10 + 10 * k,
                                     field.empty() ? std::string("(blank)") : field));
    if (k < 3 ? !(x > 0) : !(x > 0 && x < 180)) return Refuse(cell, FormatText("%s is no cell %s", field, k < 3 ? "length" : "angle"));
    if (k < 3) v_.CellLen[k] = x;
    else v_.CellAng[k - 3] = x;
  }
  if (trimmed.size() > 60) return Refuse(cell, "more than the six fields of a cell");
  // The fields are written right-aligned: one that ends in a blank has had
  // a character dropped, and every later field took a digit of the next
  // ("32.95588390.000000 90.000000120.000006" reads gamma as 20).
  for (size_t k = 0; k < 6 && 10 * k + 9 < trimmed.size(); ++k)
    if (trimmed[10 * k + 9] == ' ')
      return Refuse(cell, FormatText("field %d (columns %d-%d) does not end at column %d: numbers joined or shifted",
                                     static_cast<int64_t>(k + 1), static_cast<int64_t>(1 + 10 * k),
                                     static_cast<int64_t>(10 + 10 * k), static_cast<int64_t>(10 + 10 * k)));
  return true;
}

bool StructReader::Atoms(bool withGroup) {
  bool expectAtom = true, previousRmt = false;
  std::string previous;
  while (!f_.Eof()) {
    std::string line = f_.ReadLine();
    const bool hasRmt = Contains(line, "RMT=");
    if (StartsWith(line, "ATOM") && expectAtom) {
      if (!NewAtom()) return false;
      int eq = Pos("=", line);
      if (eq == 0) return Refuse(line, "no X= of the atom's position");
      if (!ReadPosition(line, eq, v_.Xyz[v_.AtomCount])) return Refuse(line, "no position X= Y= Z=");
      expectAtom = false;
      std::string m = withGroup ? std::string() : CompactSpaces(NextLine(f_));
      if (!withGroup && !(m.empty() && f_.Eof())) {  // (a file cut before the MULT line is told as cut)
        int mp = Pos("MULT=", m);
        if (mp > 0) {
          m = Copy(m, mp, static_cast<int>(m.size()));
          for (size_t q; (q = m.find("= ")) != std::string::npos;) m.erase(q + 1, 1);
          m.erase(0, 5);
          std::string word;
          CutHead(m, word, ' ');
          m = word;
        }
        int mult = 0;
        if (!StrToIntOk(m, mult) || mult < 1) return Refuse(m, "no multiplicity MULT=");
        for (int k = 1; k < mult && !f_.Eof(); ++k) {
          std::string extra = f_.ReadLine();
          if (!NewAtom()) return false;
          ++nat_;
          int e = Pos("=", extra);
          if (e == 0) return Refuse(extra, "no X= of the atom's position");
          if (!ReadPosition(extra, e, v_.Xyz[v_.AtomCount])) return Refuse(extra, "no position X= Y= Z=");
        }
      }
    } else if (StartsWith(line, "LOCA") || previousRmt) {
      // the rotation matrix follows the atom's name and radius line, and
      // only it: a second matrix or the lines of another part there are a
      // line repeated or moved
      if (!previousRmt) return Refuse(line, "no name and RMT= line before the rotation matrix");
      if (!StartsWith(line, "LOCAL ROT MATRIX:") || !RotationRow(line, true))
        return Refuse(line, "no LOCAL ROT MATRIX: of three numbers after the name and RMT= line");
      std::string block = line;
      for (int r = 0; r < 2; ++r) {
        const std::string row = NextLine(f_);
        if (!RotationRow(row, false)) return Refuse(row, "a row of the local rotation holds three numbers");
        block += "\r\n" + row;
      }
      std::string test = block;
      size_t l = test.find("LOCAL ROT MATRIX:");
      if (l != std::string::npos) test.erase(l, 17);
      test = DropTrailingZeros(CompactSpaces(test) + " ");
      const int i = v_.AtomCount;
      // an atom counts once its block is whole: one cut before its rotation
      // matrix lost its name and radius
      if (!expectAtom) ++blocks_;
      if (i >= 1) {
        if (test != "1. 0. 0. 0. 1. 0. 0. 0. 1. ") v_.LocalRot[i] = block;
        v_.Label[i] = DelBlanks(Copy(previous, 1, 4));
      }
      expectAtom = true;
      previous = line;
      previousRmt = false;
      if (v_.AtomCount == nat_) break;
      continue;
    } else if (hasRmt && v_.AtomCount >= 1) {
      std::string r = PrepareNumberList(Copy(line, Pos("RMT=", line) + 4, static_cast<int>(line.size())));
      std::string word;
      CutHead(r, word, ' ');
      double rmt = 0;
      if (!StrToRealPlain(word, rmt)) return Refuse(line, "RMT= " + word + " is no number");
      v_.Rmt[v_.AtomCount] = rmt * AngstromPerBohr;
      double z = 0;
      const std::string zText = DelBlanks(Copy(line, Pos(":", line) + 1, static_cast<int>(line.size())));
      if (Pos(":", line) > 0 && !zText.empty() && !StrToRealPlain(zText, z))
        return Refuse(line, "Z: " + zText + " is no number");
      v_.NuclearCharge[v_.AtomCount] = z;
    }
    previousRmt = hasRmt;
    previous = line;
  }
  return true;
}

bool StructReader::Symmetry() {
  while (!f_.Eof()) {
    std::string line = f_.ReadLine();
    int n = 0;
    StrToIntOk(DelBlanks(Copy(line, 1, 4)), n);
    if (n == 0) continue;
    if (!Contains(line, "SYMMETRY OPERATIONS")) return true;
    if (n < 0 || n > MaxSymOps) {
      AddMessage(FormatText("Too big general position, maximum is %d", MaxSymOps));
      return false;
    }
    v_.SymOpCount = n;
    for (int j = 1; j <= n; ++j) {
      for (int r = 0; r < 3; ++r) {
        if (f_.Eof()) {
          // Cut among the operations: the group comes from its symbol, not
          // from a list whose missing rows would be zeros.
          AddMessage(FormatText("%s: line %d: Number of symmetry operations: %d => %d", path_,
                                static_cast<int64_t>(f_.LinesRead()), n, j - 1));
          v_.SymOpCount = 0;
          opsCut_ = true;
          return true;
        }
        const std::string row = NextLine(f_);
        std::string s = row;
        for (size_t q = s.find('-'); q != std::string::npos; q = s.find('-', q + 2)) s.insert(q, " ");
        // three integers and a translation, nothing more: a row with a
        // number lost would take the next row's first and shift the rest
        const std::vector<std::string> items = SplitItems(CompactSpaces(s), ' ');
        if (items.size() != 4)
          return Refuse(row, FormatText("%d numbers, a row of operation %d holds 4", static_cast<int64_t>(items.size()), j));
        for (int c = 0; c < 4; ++c) {
          double& x = v_.SymOp[j][static_cast<size_t>(r)][static_cast<size_t>(c)];
          if (!StrToRealPlain(items[static_cast<size_t>(c)], x) || (c < 3 && x != std::round(x)))
            return Refuse(row, items[static_cast<size_t>(c)] + " is no " + (c < 3 ? "rotation integer" : "translation"));
        }
      }
      // the operation's number closes its rows
      const std::string closing = NextLine(f_);
      int number = 0;
      if (!(closing.empty() && f_.Eof()) && (!StrToIntOk(DelBlanks(closing), number) || number != j))
        return Refuse(closing, FormatText("the rows of operation %d end without its number", j));
    }
    return true;
  }
  return true;
}

}  // namespace

int ReadStruct(std::string& fileName, tvzd& v, const TOptions& options) {
  fileName = WithExtension(fileName, ".struct");
  StructReader reader(fileName, v, options);
  return reader.Read();
}

std::string Wien2kGroupSymbol(const tvzd& v) {
  std::string s = v.GroupName.str();
  if (v.CellLattice == 'M')
    for (size_t p; (p = s.find(" 1")) != std::string::npos;) s.erase(p, 2);
  s = DelBlanks(s);
  if (v.CrystalSystem == 'C') s = CubicGroupSymbol(s);
  return s;
}

std::string StructSymmetryText(const tvzd& v) {
  std::string out = FormatText("%4d      NUMBER OF SYMMETRY OPERATIONS\n", v.PointOpCount);
  int written = 0;
  for (int j = 1; j <= v.SymOpCount; ++j) {
    if (v.SymOpTwin[j] < 0) continue;
    for (int r = 0; r < 3; ++r) {
      const auto& row = v.SymOp[j][static_cast<size_t>(r)];
      out += FormatText("%2.0f%2.0f%2.0f%10.7f\n", row[0], row[1], row[2], row[3]);
    }
    out += FormatText("%8d\n", ++written);
  }
  return out;
}

bool SaveStructSym(const std::string& fileName, const tvzd& v) {
  return SaveWholeFile(WithExtension(fileName, ".structsym"), StructSymmetryText(v));
}

bool SaveStruct(const std::string& fileName, const tvzd& v, const tvzdgen& g, const TOptions& options) {
  VzdSlot slot;
  tvzd& w = slot.Record();
  tvzdgen& wg = VzdGen(slot.Index());
  CopyVzd(w, v);
  wg = g;
  const std::string symbol = Wien2kGroupSymbol(w);
  const bool r = !symbol.empty() && symbol[0] == 'R';
  if (r && IsRhombohedralAxes(w)) ConvertRhombohedralAxes(w, wg);
  std::string code = "P  ";
  switch (symbol.empty() ? ' ' : symbol[0]) {
    case 'A': code = "CYZ"; break;
    case 'B': code = "CXZ"; break;
    case 'C': code = "CXY"; break;
    case 'F': code = "F  "; break;
    case 'I': code = "B  "; break;
    case 'R': code = "R  "; break;
    case 'P': code = w.CrystalSystem == 'H' || w.CrystalSystem == '3' ? "H  " : "P  "; break;
    default: break;
  }
  int saved = 0;
  for (int i = 1; i <= w.AtomCount; ++i)
    if (OccupiedAtom(w, i)) ++saved;
  const std::string path = WithExtension(fileName, ".struct");
  OutFile out;
  if (out.Open(path) != 0) {
    AddMessage(FormatText("%s: File access error #%d", path, 5));
    return false;
  }
  WriteStructLine(out, w.Title.str(), false);
  // Numbers are always written with a point here: a decimal-point pass over
  // this line would only turn the comma of "LATTICE,NONEQUIV" into a point.
  WriteStructLine(out, FormatText("%s LATTICE,NONEQUIV.ATOMS:%3d%d_%s", code, saved, w.GroupNumber, symbol), false);
  WriteStructLine(out, "MODE OF CALC=RELA unit=ang", false);
  std::string cell;
  for (int k = 0; k < 3; ++k) cell += FormatText("%10.6f", w.CellLen[k] / AngstromPerBohr);
  for (int k = 0; k < 3; ++k) cell += FormatText("%10.6f", w.CellAng[k]);
  WriteStructLine(out, cell, true);

  CopyVzd(w, v);
  wg = g;
  if (!(r && IsRhombohedralAxes(w))) ConvertRhombohedralAxes(w, wg);
  const int nops = w.SymOpCount;
  int n = 0;
  for (int i = 1; i <= w.AtomCount; ++i) {
    if (!OccupiedAtom(w, i)) {
      AddMessage(FormatText("Not saved: %s Occupation=%4.2f", w.Label[i].str(), w.Occupancy[i]));
      continue;
    }
    ++n;
    const int mult = nops > 0 ? w.Multiplicity[i] * w.PointOpCount / nops : w.Multiplicity[i];
    for (int j = 1; j <= std::max(nops, 1); ++j) {
      const int k = PairIndex(std::max(nops, 1), i, j);
      if (nops > 0 && (k > MaxAtoms || wg.GenDup[k] != 0 || wg.GenCentring[k] < 0)) continue;
      const Vec3& x = nops > 0 ? wg.GenFrac[k] : w.Xyz[i];
      WriteStructLine(out, FormatText("%s%4d: X=%10.8f Y=%10.8f Z=%10.8f", j == 1 ? "ATOM" : "    ", -n, x[0], x[1], x[2]),
                      true);
      if (j == 1) out.WriteLine(FormatText("          MULT=%2d          ISPLIT= 8", mult));
    }
    if (w.Rmt[i] == 0) w.Rmt[i] = ReadRmtFromLapwPar(LapwParPath, w.ElementSymbol[i].str()) * AngstromPerBohr;
    const int z = w.AtomicNumber[i];
    const double r0 = z < 19 ? 0.0001 : z <= 36 ? 0.00005 : z <= 71 ? 0.00001 : 0.000005;
    const std::string label = w.Label[i].str();
    std::string part1, part2;
    for (size_t c = 0; c < 2 && c < label.size(); ++c)
      if (std::isalpha(static_cast<unsigned char>(label[c]))) part1 += label[c];
    for (size_t c = 1; c < label.size(); ++c)
      if (c >= 2 || std::isdigit(static_cast<unsigned char>(label[c]))) part2 += label[c];
    part1 = PadTo(part1, 2);
    part2 = PadTo(part2, 2);
    const std::string zText = options.WienSaveZ ? FormatText("%8.4f", w.NuclearCharge[i]) : "     ";
    WriteStructLine(out,
                    FormatText("%s%s       NPT=%5d  R0=%10.8f RMT=%10.4f  Z:%s", part1, part2, 781, r0,
                               w.Rmt[i] / AngstromPerBohr, zText),
                    true);
    if (!w.LocalRot[i].empty()) {
      std::string rot = w.LocalRot[i];
      for (size_t q; (q = rot.find("\r\n")) != std::string::npos;) rot.replace(q, 2, "\n");
      out.WriteLine(rot);
    } else {
      for (const char* l : IdentityRotation) out.WriteLine(l);
    }
  }
  if (!options.WienSaveSymm) {
    w.SymOpCount = 0;
    w.PointOpCount = 0;
  }
  out.Write(StructSymmetryText(w));
  if (!out.Commit()) {
    AddMessage(FormatText("%s: File access error #%d", path, 5));
    return false;
  }
  return true;
}

bool CheckWien2kMonoclinic(const tvzd& v) {
  if (v.CellLattice != 'M' || (v.GroupLattice != 'A' && v.GroupLattice != 'C')) return false;
  AddMessage("WIEN2k: Monoclinic face centered cell should be B (CXZ)");
  AddMessage("See the WIEN2k limitations in the suite's manual");
  return true;
}

double ReadRmtFromLapwPar(const std::string& iniPath, const std::string& symbol) {
  if (iniPath.empty() || !FileExists(iniPath)) return 2.0;
  TIniFile ini(iniPath);
  double v = 0;
  // Either decimal separator: files written on machines of other locales.
  return StrToRealOk(ini.ReadString("RMT", TrimRightSpaces(symbol), ""), v) ? v : 2.0;
}

bool SaveRmtToLapwPar(const std::string& iniPath, const tvzd& v, std::string& report) {
  report.clear();
  TIniFile ini(iniPath);
  bool ok = true;
  for (int k = 1; k <= v.FormulaCount; ++k) {
    const std::string symbol = TrimRightSpaces(v.FormulaSymbol[k].str());
    double value = 0;
    bool found = false;
    // An atom without a radius (a structure read from a file that has none)
    // gives none: writing 0 would lose the radius the file keeps.
    for (int i = 1; i <= v.AtomCount && !found; ++i)
      if (TrimRightSpaces(v.ElementSymbol[i].str()) == symbol && v.Rmt[i] > 0) {
        value = v.Rmt[i] / AngstromPerBohr;
        found = true;
      }
    const std::string kept = ini.ReadString("RMT", symbol, "");
    if (!found && !(StrToRealOk(kept, value) && value > 0)) value = ReadRmtFromLapwPar(LapwParPath, symbol);
    ok = ini.WriteString("RMT", symbol, GeneralText(value)) && ok;
    report = FormatText("%s%4s %6.2f%s", report, symbol, value, "\r\n");
  }
  return ok;
}

}  // namespace morvelan
