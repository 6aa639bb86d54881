// VASP, box and Jana structure files.
#include "suite/structure/vasp_box_jana.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/cell_metric.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_transform.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

constexpr double EightPiSquared = 78.95683521;

std::string WithExtension(const std::string& fileName, const std::string& ext) {
  return ExtractFileExt(fileName).empty() ? fileName + ext : fileName;
}

// The next line; empty at the end of the file.
std::string Line(TextFile& f) { return f.Eof() ? std::string() : f.ReadLine(); }

void WriteVaspLine(OutFile& out, std::string line, bool decimalPoint) {
  if (decimalPoint) DecimalPoint(line);
  out.WriteLine(line);
}

bool TooManyAtoms(int64_t n) {
  if (n >= 0 && n <= MaxAtoms) return false;
  AddMessage(FormatText("Too many atoms, maximum is %d", MaxAtoms));
  return true;
}

}  // namespace

bool OccupiedAtom(const tvzd& v, int i) { return v.SiteLink[i] == 0 && v.Occupancy[i] > 0; }

bool SaveVasp(const std::string& fileName, const tvzd& v, const tvzdgen& g) {
  VzdSlot slot;
  tvzd& w = slot.Record();
  tvzdgen& wg = VzdGen(slot.Index());
  CopyVzd(w, v);
  wg = g;
  w.SymFileName = "";
  const double s = v.CellLen[1];
  const bool axisFree = w.GroupAxis == ' ' || w.GroupAxis == 'y';
  const char lattice = w.GroupLattice;
  if (lattice == 'P' && axisFree) {
    // already primitive
  } else if ((lattice == 'A' || lattice == 'B' || lattice == 'C' || lattice == 'F' || lattice == 'I') && axisFree) {
    CellCentredToPrimitive(w);
    AtomsCentredToPrimitive(w, wg);
  } else if (lattice == 'R') {
    if (w.CrystalSystem == 'R') ConvertRhombohedralAxes(w, wg);
    CellCentredToPrimitive(w);
    AtomsCentredToPrimitive(w, wg);
  } else {
    AddMessage(FormatText("Cannot save VASP: %s", v.CrystalSystemText.str()));
    return false;
  }
  const std::string path = WithExtension(fileName, ".vaspin");
  OutFile out;
  if (out.Open(path) != 0) {
    AddMessage(FormatText("%s: File access error #%d", path, 5));
    return false;
  }
  WriteVaspLine(out, w.Title.str(), false);
  WriteVaspLine(out, FormatText(" %10.8f", s), true);
  for (int r = 0; r < 3; ++r) {
    std::string line;
    for (int k = 0; k < 3; ++k) line += "  " + FormatText("%13.8f", w.LatticeRows[r][k] / s);
    WriteVaspLine(out, line, true);
  }
  std::string names, counts;
  for (int i = 1; i <= w.AtomCount; ++i) {
    if (OccupiedAtom(w, i)) {
      names = FormatText("%s%5s", names, w.ElementSymbol[i].str());
      counts = FormatText("%s%5d", counts, w.Multiplicity[i]);
    } else {
      AddMessage(FormatText("Not saved: %s Occupation=%4.2f", w.Label[i].str(), w.Occupancy[i]));
    }
  }
  WriteVaspLine(out, names, false);
  WriteVaspLine(out, counts, false);
  WriteVaspLine(out, "Direct", false);
  const int nops = w.SymOpCount;
  for (int i = 1; i <= w.AtomCount; ++i) {
    if (!OccupiedAtom(w, i)) continue;
    for (int j = 1; j <= nops; ++j) {
      const int k = PairIndex(nops, i, j);
      if (k > MaxAtoms || wg.GenDup[k] != 0 || wg.GenCentring[k] < 0) continue;
      WriteVaspLine(out,
                    "    " + FormatText("%14.8f%14.8f%14.8f", wg.GenFrac[k][0], wg.GenFrac[k][1], wg.GenFrac[k][2]),
                    true);
    }
  }
  if (!out.Commit()) {
    AddMessage(FormatText("%s: File access error #%d", path, 5));
    return false;
  }
  return true;
}

namespace {

// True when every blank-separated word of the text is a whole number.
bool CountsLine(const std::string& text, std::vector<int>* counts = nullptr) {
  std::vector<int> found;
  for (std::string rest = CompactSpaces(text); !rest.empty();) {
    std::string word;
    CutHead(rest, word, ' ');
    int n = 0;
    if (!StrToIntOk(word, n)) return false;
    found.push_back(n);
  }
  if (found.empty()) return false;
  if (counts) counts->insert(counts->end(), found.begin(), found.end());
  return true;
}

// The species of a file without a species line, from its comment line, as
// the format's readers take them: its first words when each is an element
// symbol, one for each count; empty otherwise.
std::string SpeciesFromTitle(const std::string& title, size_t groups) {
  std::string rest = CompactSpaces(title), names;
  for (size_t k = 0; k < groups; ++k) {
    std::string word;
    CutHead(rest, word, ' ');
    const int z = ElementNo(word);
    if (word.empty() || z == 0 || DelBlanks(ElementSymbolTable[static_cast<size_t>(z)]) != word) return "";
    names += (names.empty() ? "" : " ") + word;
  }
  return names;
}

// Lines of a file with their numbers, for refusals that name them.
struct NumberedLines {
  TextFile f;
  std::string path;
  int64_t lineNo = 0;
  std::string Next() {
    if (f.Eof()) return std::string();
    ++lineNo;
    return f.ReadLine();
  }
  // "<path>: ERROR line <n>: <text>: <why>"; the reader's result 2.
  int Refuse(const std::string& text, const std::string& why) const {
    AddMessage(FormatText("%s: ERROR line %d: %s: %s", path, lineNo, CutUtf8(CompactSpaces(text), 80), why));
    return 2;
  }
};

// The words of a line of numbers (minus signs may glue them) and whether
// each of the first `count` is one. Empty when they are, else why not.
std::string VaspNumbers(const std::string& raw, size_t count, std::vector<std::string>& words,
                        std::vector<double>& values) {
  if (!ControlByteIn(raw).empty()) return ControlByteIn(raw);
  words = SplitItems(PrepareNumberList(raw), ' ');
  values.clear();
  for (size_t k = 0; k < words.size() && k < count; ++k) {
    double x = 0;
    if (!PlainTextToReal(words[k], x)) return words[k] + " is no number";
    values.push_back(x);
  }
  if (words.size() < count) return FormatText("%d value(s), %d expected", static_cast<int64_t>(words.size()),
                                              static_cast<int64_t>(count));
  return "";
}

// The atoms the counts add up to; -1 when one is negative.
int64_t CountTotal(const std::vector<int>& groups) {
  int64_t total = 0;
  for (int n : groups) {
    if (n < 0) return -1;
    total += n;
  }
  return total;
}

bool IsElementSymbol(const std::string& word) {
  const int z = ElementNo(word);
  return !word.empty() && z != 0 && DelBlanks(ElementSymbolTable[static_cast<size_t>(z)]) == word;
}

}  // namespace

int ReadVasp(const std::string& fileName, tvzd& v) {
  const std::string path = WithExtension(fileName, ".vaspin");
  NumberedLines in;
  in.path = path;
  if (!FileExists(path) || in.f.Open(path) != 0) return 2;
  in.f.SkipByteOrderMark();
  ClearVzd(v);
  v.FileName = ChangeFileExt(path, "");
  v.Title = in.Next();
  const std::string title = v.Title.str();
  std::vector<std::string> words;
  std::vector<double> values;
  // One scale factor, or three for the Cartesian x, y and z of the vectors.
  std::string line = in.Next();
  const std::string scaleLine = line;
  const int64_t scaleLineNo = in.lineNo;
  std::string why = VaspNumbers(line, 1, words, values);
  if (why.empty() && words.size() == 3) why = VaspNumbers(line, 3, words, values);
  else if (why.empty() && words.size() != 1)
    why = FormatText("%d values, 1 or 3 scale factors expected", static_cast<int64_t>(words.size()));
  if (why.empty() && values.size() == 3 && !(values[0] > 0 && values[1] > 0 && values[2] > 0))
    why = "three scale factors must each be positive";
  if (!why.empty()) return in.Refuse(line, why);
  double scale = values[0];
  std::array<double, 3> axisScale = {1, 1, 1};
  if (values.size() == 3) {
    axisScale = {values[0], values[1], values[2]};
    scale = 1;
  }
  Mat3 vec{}, esd{};
  std::array<std::string, 3> vectorLines;
  std::array<int64_t, 3> vectorLineNos{};
  for (int r = 0; r < 3; ++r) {
    // A vector holds three numbers: one more is a number split in two (a
    // = 4.6e12 A), one that is no number would be read as 0.
    line = in.Next();
    why = VaspNumbers(line, 3, words, values);
    if (why.empty() && words.size() != 3)
      why = FormatText("%d values, a lattice vector holds 3", static_cast<int64_t>(words.size()));
    if (!why.empty()) return in.Refuse(line, why);
    for (int k = 0; k < 3; ++k) vec[r][k] = values[static_cast<size_t>(k)] * axisScale[static_cast<size_t>(k)];
    vectorLines[static_cast<size_t>(r)] = line;
    vectorLineNos[static_cast<size_t>(r)] = in.lineNo;
  }
  // A negative scale is the cell's volume: the vectors are scaled to give it.
  if (scale < 0) {
    const double volume = std::fabs(Determinant3(vec));
    scale = volume > 0 ? std::cbrt(-scale / volume) : 0;
  }
  // No cell of a structure calculation is a micrometre long: such a vector
  // holds a number split in two (4.170 4589747753724 for 4.1704589747753724).
  constexpr double LongestVector = 1e4;  // in the file's units, angstrom at scale 1
  for (size_t r = 0; r < 3; ++r) {
    const double length = std::sqrt(vec[r][0] * vec[r][0] + vec[r][1] * vec[r][1] + vec[r][2] * vec[r][2]);
    if (length > LongestVector) {
      AddMessage(FormatText("%s: ERROR line %d: %s: a lattice vector of %s A, a number split in two?", path,
                            vectorLineNos[r], CutUtf8(CompactSpaces(vectorLines[r]), 80), GeneralText(length, 4)));
      return 2;
    }
  }
  for (auto& row : vec)
    for (double& x : row) x *= scale;
  // nor scaled: a scale of 1e30 makes no cell either
  for (size_t r = 0; r < 3; ++r) {
    const double length = std::sqrt(vec[r][0] * vec[r][0] + vec[r][1] * vec[r][1] + vec[r][2] * vec[r][2]);
    if (!(length <= LongestVector)) {
      AddMessage(FormatText("%s: ERROR line %d: %s: a scale that makes a lattice vector of %s A", path, scaleLineNo,
                            CutUtf8(CompactSpaces(scaleLine), 80), GeneralText(length, 4)));
      return 2;
    }
  }
  CellFromVectors(v, vec, esd);
  // A damaged scale or vector (a line of 300 digits, three vectors in one
  // plane: one line given twice) gives no cell to generate atoms in.
  for (int k = 0; k < 3; ++k)
    if (!(v.CellLen[k] > 0) || !std::isfinite(v.CellLen[k]) || !(v.CellAng[k] > 0 && v.CellAng[k] < 180)) {
      AddMessage(FormatText("%s: ERROR line %d: the lattice vectors of lines %d to %d span no cell", path,
                            vectorLineNos[2], vectorLineNos[0], vectorLineNos[2]));
      return 2;
    }
  // The species and the counts may each run over several lines, and files
  // of the older layout have no species line at all: the counts follow the
  // vectors.
  std::string names;
  line = in.Next();
  std::vector<int> groups;
  while (!in.f.Eof() && !CountsLine(line) && !CompactSpaces(line).empty()) {
    if (!ControlByteIn(line).empty()) return in.Refuse(line, ControlByteIn(line));
    // An element symbol is ASCII letters: a byte beyond ("\xEAn" for In) is
    // a damaged name, which would name no element or the wrong one.
    for (char c : line)
      if (static_cast<unsigned char>(c) >= 0x80)
        return in.Refuse(line, FormatText("a byte that is no letter of an element symbol (code %d)",
                                          static_cast<int>(static_cast<unsigned char>(c))));
    // A species is a word ("Fe", or "2Fe" with its count): a whole number
    // among the words is a damaged counts line, read as species it would
    // leave the file without counts.
    for (const std::string& w : SplitItems(CompactSpaces(line), ' ')) {
      int n = 0;
      double x = 0;
      if (StrToIntOk(w, n)) return in.Refuse(line, "not all whole numbers, the counts of atoms expected");
      // a real among the species is a vector line given twice
      if (StrToRealPlain(w, x)) return in.Refuse(line, w + " is a number, no species");
    }
    names += (names.empty() ? "" : " ") + CompactSpaces(line);
    line = in.Next();
  }
  const size_t species = SplitItems(names, ' ').size();
  if (CompactSpaces(line).empty() && names.empty()) {
    line = in.Next();  // an empty species line stands for none
  }
  const std::string counts = line;
  const int64_t countsLine = in.lineNo;
  if (CountsLine(line, &groups)) {
    line = in.Next();
    while (groups.size() < species && CountsLine(line, &groups)) line = in.Next();
    // The counts go with the species one by one: one lost would give the
    // atoms of the next species to this one, and drop the last species.
    if (species > 0 && groups.size() != species && CountTotal(groups) >= 0 && CountTotal(groups) <= MaxAtoms) {
      AddMessage(FormatText("%s: ERROR line %d: %s: %d count(s) for the %d species %s", path, countsLine,
                            CutUtf8(CompactSpaces(counts), 80), static_cast<int64_t>(groups.size()),
                            static_cast<int64_t>(species), CutUtf8(names, 80)));
      return 2;
    }
  }
  // The counts are checked before any atom is made.
  if (CountTotal(groups) < 0) {
    in.lineNo = countsLine;
    return in.Refuse(counts, "a negative count of atoms");
  }
  if (TooManyAtoms(CountTotal(groups))) return 2;
  for (size_t k = 0; k < groups.size(); ++k) {
    // One letter per group: a, b, ... (past z the marks repeat).
    const char letter = static_cast<char>('a' + k % 26);
    for (int m = 1; m <= groups[k]; ++m) {
      const int i = ++v.AtomCount;
      v.Label[i] = Copy(std::string("Q") + letter + std::to_string(m), 1, 4);
    }
  }
  for (int i = 1; i <= v.AtomCount; ++i) v.ElementSymbol[i] = Copy(v.Label[i].str(), 1, 2);
  if (v.AtomCount == 0) {
    if (in.f.Eof() && groups.empty())
      AddMessage(FormatText("%s: ERROR line %d: the file ends before the atom counts", path, in.lineNo + 1));
    else
      AddMessage(FormatText("%s: ERROR line %d: %s: reading atom counts", path, in.lineNo, CutUtf8(CompactSpaces(line), 80)));
    return 2;
  }
  // The kind of the positions, after an optional "Selective dynamics" line
  // (the flags after each position are left out): fractional ("Direct") or
  // Cartesian, in the vectors' units and scaled like them, which are made
  // fractional; any other line is refused, as the atoms would otherwise all
  // stand at the origin.
  std::string kind = LowerCase(DelBlanks(line));
  const bool selective = !kind.empty() && kind[0] == 's';
  if (selective) {
    line = in.Next();
    kind = LowerCase(DelBlanks(line));
  }
  const bool cartesian = !kind.empty() && (kind[0] == 'c' || kind[0] == 'k');
  if (kind.empty() || (kind[0] != 'd' && !cartesian)) {
    if (in.f.Eof() && kind.empty())
      AddMessage(FormatText("%s: ERROR line %d: the file ends before the kind of the positions (Direct or Cartesian)", path,
                            in.lineNo + 1));
    else
      AddMessage(FormatText("%s: ERROR line %d: %s: reading the kind of the positions (Direct or Cartesian)", path,
                            in.lineNo, CutUtf8(CompactSpaces(line), 80)));
    return 2;
  }
  const Mat3 to_fractional = InvertMatrix3(vec);
  const int64_t positionsLine = in.lineNo;  // the line before the first position
  std::vector<std::string> atomSpecies(static_cast<size_t>(v.AtomCount) + 1);
  AtomLinesSeen seen;
  for (int i = 1; i <= v.AtomCount; ++i) {
    // A file cut among its positions is refused: the atoms it counts but
    // no longer holds would stand at the origin.
    line = in.Next();
    if (const int64_t earlier = seen.Earlier(CompactSpaces(line), in.lineNo))
      return in.Refuse(line, FormatText("the position of line %d given again (lines %d and %d): one atom twice", earlier,
                                        earlier, in.lineNo));
    const std::string atom = FormatText("the position of atom %d of %d", i, v.AtomCount);
    if (in.f.Eof() && line.empty()) {
      AddMessage(FormatText("%s: ERROR line %d: the file ends before %s", path, in.lineNo + 1, atom));
      return 2;
    }
    why = VaspNumbers(line, 3, words, values);
    // Three coordinates, the three flags of selective dynamics, then a
    // species word may follow (it names the atom); a fourth number is
    // damage, as a position of four numbers is not one of three.
    size_t next = 3;
    if (why.empty() && selective) {
      for (; next < 6 && why.empty(); ++next)
        if (next >= words.size() || (UpperCase(words[next]) != "T" && UpperCase(words[next]) != "F"))
          why = "the three flags of selective dynamics (T or F) expected";
    }
    double extra = 0;
    if (why.empty() && next < words.size() && PlainTextToReal(words[next], extra))
      why = FormatText("%d numbers, a position holds 3", static_cast<int64_t>(next + 1));
    if (!why.empty()) {
      AddMessage(FormatText("%s: ERROR line %d: %s: %s: %s", path, in.lineNo, CutUtf8(CompactSpaces(line), 80), atom,
                            why));
      return 2;
    }
    if (next < words.size()) atomSpecies[static_cast<size_t>(i)] = words[next];
    std::array<double, 3> p{};
    for (size_t k = 0; k < 3; ++k) p[k] = values[k] * (cartesian ? axisScale[k] : 1);
    for (int r = 0; r < 3; ++r)
      v.Xyz[i][r] = cartesian ? scale * (p[0] * to_fractional[0][r] + p[1] * to_fractional[1][r] +
                                         p[2] * to_fractional[2][r])
                              : p[static_cast<size_t>(r)];
    v.Occupancy[i] = 1;
  }
  if (names.empty()) {
    // Without a species line the older layout may name each atom's species
    // after its position: taken when every atom has an element symbol.
    bool each = true;
    for (int i = 1; i <= v.AtomCount && each; ++i) each = IsElementSymbol(atomSpecies[static_cast<size_t>(i)]);
    // The atoms of one count are of one species: another inside a group
    // means a count lost or changed, and the atoms would be miscounted.
    for (int i = 2; i <= v.AtomCount && each; ++i)
      if (v.ElementSymbol[i].str() == v.ElementSymbol[i - 1].str() &&
          atomSpecies[static_cast<size_t>(i)] != atomSpecies[static_cast<size_t>(i - 1)]) {
        AddMessage(FormatText("%s: ERROR line %d: atom %d is %s, atom %d of its count %s", path,
                              positionsLine + i, i, atomSpecies[static_cast<size_t>(i)], i - 1,
                              atomSpecies[static_cast<size_t>(i - 1)]));
        return 2;
      }
    // A position with its species right after the counted ones: a count
    // lost or split, and the atoms after it dropped.
    if (each && !in.f.Eof()) {
      const std::string after = in.Next();
      std::vector<std::string> w;
      std::vector<double> x;
      const std::vector<std::string> words = SplitItems(CompactSpaces(after), ' ');
      if (VaspNumbers(after, 3, w, x).empty() && words.size() >= 4 && IsElementSymbol(words[3])) {
        AddMessage(FormatText("%s: ERROR line %d: %s: a position after the %d atoms the counts give", path, in.lineNo,
                              CutUtf8(CompactSpaces(after), 80), v.AtomCount));
        return 2;
      }
    }
    if (each) {
      std::vector<std::pair<std::string, int>> seen;
      for (int i = 1; i <= v.AtomCount; ++i) {
        const std::string& e = atomSpecies[static_cast<size_t>(i)];
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == e; });
        if (it == seen.end()) it = seen.insert(seen.end(), {e, 0});
        v.Label[i] = Copy(e + std::to_string(++it->second), 1, 4);
        v.ElementSymbol[i] = Copy(e, 1, 4);
      }
      v.SpaceGroup = "P1";
      v.FormulaUnits = -1;
      return 0;
    }
    names = SpeciesFromTitle(title, groups.size());
    if (names.empty())
      AddMessage(FormatText("%s: Warning: the file names no species, the atoms keep the group marks Qa, Qb, ...", path));
  }
  int i = 1;
  while (i <= v.AtomCount && !names.empty()) {
    std::string word;
    CutHead(names, word, ' ');
    const std::string mark = v.ElementSymbol[i].str();
    int run = 0;
    while (i + run <= v.AtomCount && v.ElementSymbol[i + run].str() == mark) ++run;
    int n = run;
    size_t last = word.find_last_of("0123456789");
    if (last != std::string::npos) {
      int count = 0;
      // A word whose text up to its last digit is no whole number (a name
      // ending in a digit) names the run of its group like a plain name.
      if (StrToIntOk(word.substr(0, last + 1), count)) {
        n = count;
        word.erase(0, last + 1);
      }
    }
    for (int m = 1; m <= n && i <= v.AtomCount; ++m, ++i) {
      v.Label[i] = Copy(word + std::to_string(m), 1, 4);
      v.ElementSymbol[i] = Copy(word, 1, 4);
    }
  }
  v.SpaceGroup = "P1";
  v.FormulaUnits = -1;
  return 0;
}

int ReadBox(const std::string& fileName, tvzd& v) {
  const std::string path = WithExtension(fileName, ".box");
  TextFile f;
  if (!FileExists(path) || f.Open(path) != 0) return 2;
  f.SkipByteOrderMark();
  ClearVzd(v);
  v.FileName = ChangeFileExt(path, "");
  std::string s = Line(f);
  const std::string cellLine = s;
  int colon = Pos(":", s);
  s = Copy(s, colon + 1, static_cast<int>(s.size()));
  std::vector<std::string> words;
  std::vector<double> values;
  // Three lengths, no more: a fourth is a number split in two or doubled.
  if (!VaspNumbers(s, 3, words, values).empty() || words.size() != 3 ||
      !(values[0] > 0 && values[1] > 0 && values[2] > 0)) {
    AddMessage(FormatText("%s: ERROR line 1: %s: reading lattice parameters", path, CutUtf8(CompactSpaces(cellLine), 80)));
    return 2;
  }
  for (int k = 0; k < 3; ++k) v.CellLen[k] = values[static_cast<size_t>(k)];
  int n = 0;
  std::vector<std::string> labels;
  while (n < MaxAtoms && !f.Eof()) {
    const std::string raw = f.ReadLine();
    s = CompactSpaces(raw);
    if (s.empty()) break;
    ++n;
    std::string label;
    CutHead(s, label, ' ');
    v.Label[n] = Copy(label, 1, 4);
    // The label and three coordinates: another count of numbers is damage.
    if (!ControlByteIn(raw).empty() || !VaspNumbers(s, 3, words, values).empty() || words.size() != 3) {
      AddMessage(FormatText("%s: ERROR line %d: %s: reading %d.atom coordinates", path, static_cast<int64_t>(f.LinesRead()),
                            CutUtf8(CompactSpaces(raw), 80), n));
      return 2;
    }
    // Each atom is named once: a label given again is a line repeated or
    // copied, which would put a second atom on the first one's name.
    // (whole labels compared: the structure keeps four characters)
    labels.push_back(label);
    for (int k = 1; k < n; ++k)
      if (labels[static_cast<size_t>(k - 1)] == label) {
        AddMessage(FormatText("%s: ERROR line %d: %s: atom %s is given twice (lines %d and %d)", path,
                              static_cast<int64_t>(f.LinesRead()), CutUtf8(CompactSpaces(raw), 80), label,
                              static_cast<int64_t>(k + 1), static_cast<int64_t>(f.LinesRead())));
        return 2;
      }
    for (int k = 0; k < 3; ++k) v.Xyz[n][k] = values[static_cast<size_t>(k)] / v.CellLen[k];
  }
  if (n == 0) {
    AddMessage(FormatText("%s: ERROR line %d: no atoms after the cell line", path, static_cast<int64_t>(f.LinesRead())));
    return 2;
  }
  v.AtomCount = n;
  v.CellAng = {90, 90, 90};
  v.SpaceGroup = "P1";
  v.FormulaUnits = -1;
  return 0;
}

namespace {

// Refinement keys: a flag (0 or 1) for each value of the line.
bool JanaFlags(const std::string& word) { return word.find_first_not_of("01") == std::string::npos; }

// The numbers of a Jana line: `whole` whole numbers, then `reals` reals,
// then the refinement keys: a word of flags, on an atom's position line
// followed by whole numbers (its modulation waves), on a displacement line
// alone and with one flag per value at most. Empty when the line is so,
// else why not: a number lost, doubled or split shifts the reals into the
// keys or the keys into the reals.
std::string JanaNumbers(const std::string& raw, size_t whole, size_t reals, std::vector<double>& values,
                        bool displacement = false) {
  if (!ControlByteIn(raw).empty()) return ControlByteIn(raw);
  const std::vector<std::string> words = SplitItems(PrepareNumberList(raw), ' ');
  values.clear();
  size_t k = 0;
  for (; k < words.size() && k < whole + reals; ++k) {
    double x = 0;
    int n = 0;
    if (k < whole ? !StrToIntOk(words[k], n) : !PlainTextToReal(words[k], x))
      return FormatText("%s is no %s", words[k], k < whole ? "whole number" : "number");
    // Where a value stands, a row of flags is the keys moved up by a lost
    // number; displacements are written with a decimal point, so a bare 1
    // there is an isotropic atom's key.
    if (k >= whole && ((words[k].size() > 1 && JanaFlags(words[k])) ||
                       (displacement && words[k].find_first_of(".eE") == std::string::npos)))
      return FormatText("%s where value %d stands: a number lost?", words[k], static_cast<int64_t>(k - whole + 1));
    values.push_back(k < whole ? n : x);
  }
  if (k < whole + reals)
    return FormatText("%d number(s), %d expected", static_cast<int64_t>(words.size()),
                      static_cast<int64_t>(whole + reals));
  for (size_t first = k; k < words.size(); ++k) {
    int n = 0;
    const bool good = k == first ? JanaFlags(words[k]) && (!displacement || words[k].size() <= reals)
                                 : !displacement && StrToIntOk(words[k], n);
    if (!good)
      return FormatText("%s after the %d real(s): %s expected", words[k], static_cast<int64_t>(reals),
                        k == first ? "refinement keys (0 or 1 for each value)" : "the end of the line");
  }
  return "";
}

}  // namespace

int ReadJana(const std::string& fileName, tvzd& v, int& component) {
  const std::string m40 = ChangeFileExt(fileName, ".m40"), m50 = ChangeFileExt(fileName, ".m50");
  if (!FileExists(m40)) return 2;
  if (!FileExists(m50)) {
    // the atoms are of no use without the cell and group of their partner
    AddMessage(FormatText("%s: not found", m50));
    return 2;
  }
  ClearVzd(v);
  component = 1;
  int ncomp = 1;
  NumberedLines in;
  in.path = m50;
  if (in.f.Open(m50) != 0) return 2;
  in.f.SkipByteOrderMark();  // an editor's mark before the first line is no text
  bool group = false, cell = false;
  std::vector<double> values;
  std::vector<std::string> words;
  // The group's symbol, number and operators say the same group: the
  // symbol alone would stand against the other two without a word.
  std::string groupLine, numberText;
  int64_t groupLineNo = 0;
  char lattice = 'P';
  std::vector<Op34> listed;
  bool operatorsRead = true;  // every symmetry line an operator of x, y and z
  while (!in.f.Eof()) {
    const std::string s = in.Next();
    if (!ControlByteIn(s).empty()) return in.Refuse(s, ControlByteIn(s));
    int p = Pos("ncomp", s);
    if (p > 0) {
      std::string rest = CompactSpaces(Copy(s, p, static_cast<int>(s.size())));
      std::string word;
      CutHead(rest, word, ' ');
      CutHead(rest, word, ' ');
      if (!StrToIntOk(word, ncomp)) return in.Refuse(s, "the number of components is no whole number");
      if (ncomp < 1 || ncomp > 2) ncomp = 1;
    }
    if (Copy(s, 1, 7) == "spgroup") {
      std::string rest = CompactSpaces(ReplaceChars(s, "(", ' ')), symbol;
      CutHead(rest, symbol, ' ');
      CutHead(rest, symbol, ' ');
      if (symbol.empty()) return in.Refuse(s, "no space-group symbol");
      if (group) continue;  // the first spgroup line stands
      // the number follows the symbol and its origin shift "(0 0 0)", if given
      std::string after = CompactSpaces(Copy(s, 8, static_cast<int>(s.size())));
      after = CompactSpaces(after.substr(std::min(after.find_first_of(" ("), after.size())));
      if (!after.empty() && after[0] == '(')
        after = CompactSpaces(after.substr(std::min(after.find(')'), after.size() - 1) + 1));
      CutHead(after, numberText, ' ');
      groupLine = s;
      groupLineNo = in.lineNo;
      v.SpaceGroup = symbol;
      group = true;
    } else if (Copy(s, 1, 8) == "lattice ") {
      const std::string letter = CompactSpaces(s.substr(8));
      if (letter.size() == 1) lattice = letter[0];
    } else if (Copy(s, 1, 9) == "symmetry ") {
      Op34 op{};
      const std::string parts = CompactSpaces(s.substr(9));
      if (std::count(parts.begin(), parts.end(), ' ') == 2 && CifOperatorFromText(ReplaceChars(parts, " ", ','), op))
        listed.push_back(op);
      else
        operatorsRead = false;  // a superspace operator, or one of another form: not compared
    } else if (cell) {
      continue;  // the first cell line stands
    } else if (Copy(s, 1, 4) == "cell") {
      // six numbers, no more: a seventh is one doubled or split in two
      std::string why = VaspNumbers(Copy(s, 5, static_cast<int>(s.size())), 6, words, values);
      if (why.empty() && words.size() != 6)
        why = FormatText("%d values, a cell holds 6", static_cast<int64_t>(words.size()));
      for (size_t k = 0; k < 3 && why.empty(); ++k)
        if (!(values[k] > 0) || !(values[k + 3] > 0 && values[k + 3] < 180)) why = "no cell";
      if (!why.empty()) return in.Refuse(s, why);
      for (size_t k = 0; k < 3; ++k) {
        v.CellLen[static_cast<int>(k)] = values[k];
        v.CellAng[static_cast<int>(k)] = values[k + 3];
      }
      cell = true;
    }
  }
  in.f.Close();
  if (group && !SpgDir.empty()) {
    const std::string symbol = v.SpaceGroup.str();
    const int named = ListingGroupNumber(symbol);
    int number = 0;
    in.lineNo = groupLineNo;
    if (named > 0 && StrToIntOk(numberText, number) && number != named)
      return in.Refuse(groupLine, FormatText("the symbol %s is group %d, not %d", symbol, named, number));
    if (named > 0 && operatorsRead && !listed.empty()) {
      // the lattice's centring translations complete the listed operators
      std::vector<std::array<double, 3>> shifts = {{0, 0, 0}};
      switch (lattice) {
        case 'A': shifts.push_back({0, 0.5, 0.5}); break;
        case 'B': shifts.push_back({0.5, 0, 0.5}); break;
        case 'C': shifts.push_back({0.5, 0.5, 0}); break;
        case 'I': shifts.push_back({0.5, 0.5, 0.5}); break;
        case 'F': shifts.insert(shifts.end(), {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}); break;
        case 'R': shifts.insert(shifts.end(), {{2.0 / 3, 1.0 / 3, 1.0 / 3}, {1.0 / 3, 2.0 / 3, 2.0 / 3}}); break;
        default: break;
      }
      std::vector<Op34> all;
      for (const auto& t : shifts)
        for (Op34 op : listed) {
          for (int r = 0; r < 3; ++r) op[r][3] += t[static_cast<size_t>(r)];
          all.push_back(op);
        }
      const int ofOperators = ListingGroupNumberOfOperators(all);
      if (ofOperators > 0 && ofOperators != named)
        return in.Refuse(groupLine, FormatText("the symbol %s is group %d, the file's %d operators (lattice %s) are "
                                               "those of group %d",
                                               symbol, named, static_cast<int>(listed.size()), std::string(1, lattice),
                                               ofOperators));
    }
  }
  if (!group || !cell) {
    AddMessage(FormatText("%s: ERROR: the file holds no %s line", m50, !cell ? (group ? "cell" : "cell or spgroup") : "spgroup"));
    return 2;
  }
  NumberedLines at;
  at.path = m40;
  if (at.f.Open(m40) != 0) return 2;
  at.f.SkipByteOrderMark();
  v.FileName = ChangeFileExt(m40, "");
  // Every line the layout counts must be there: a file cut short is
  // refused, not read as a smaller structure.
  std::string line;
  auto next = [&](const std::string& what) {
    if (at.f.Eof()) {
      AddMessage(FormatText("%s: ERROR line %d: the file ends before %s", m40, at.lineNo + 1, what));
      return false;
    }
    line = at.Next();
    return true;
  };
  auto skip = [&](int64_t n, const std::string& what) {
    for (int64_t k = 0; k < n; ++k)
      if (!next(what)) return false;
    return true;
  };
  if (!next("the atom counts")) return 2;
  // ncomp pairs of whole numbers; the first of each is the atom count of
  // its component.
  std::vector<int64_t> counts;
  {
    std::string why = ControlByteIn(line);
    const std::vector<std::string> first = SplitItems(PrepareNumberList(line), ' ');
    for (size_t k = 0; k < first.size() && why.empty(); ++k) {
      int n = 0;
      if (!StrToIntOk(first[k], n)) why = first[k] + " is no whole number";
      if (k % 2 == 0 && k / 2 < static_cast<size_t>(ncomp)) counts.push_back(n);
    }
    if (why.empty() && first.size() < 2 * static_cast<size_t>(ncomp))
      why = FormatText("%d number(s), the atom counts of %d component(s) expected", static_cast<int64_t>(first.size()),
                       static_cast<int64_t>(ncomp));
    if (!why.empty()) return at.Refuse(line, why);
  }
  // A negative count is refused like one above the record's capacity, at
  // its line.
  if (counts[0] < 0 || counts[0] > MaxAtoms) return at.Refuse(line, FormatText("Too many atoms, maximum is %d", MaxAtoms));
  if (counts[0] == 0) return at.Refuse(line, "no atoms");
  int64_t before = 0;  // atoms of the components in front of the one read
  for (int c = 0; c + 1 < ncomp; ++c) before += counts[static_cast<size_t>(c)] > 0 ? counts[static_cast<size_t>(c)] : 0;
  const int count = static_cast<int>(counts[0]);
  auto atom = [&](int i) { return FormatText("atom %d of %d", i, count); };
  if (!skip(4 + 2 * before, atom(1))) return 2;
  std::vector<std::string> labels(static_cast<size_t>(count) + 1);
  std::vector<int> kinds(static_cast<size_t>(count) + 1);
  for (int i = 1; i <= count; ++i) {
    if (!next(atom(i))) return 2;
    // the label, the atom type and displacement kind, ai, x, y, z, keys
    std::string rest = CompactSpaces(line), label;
    CutHead(rest, label, ' ');
    std::string why = JanaNumbers(rest, 2, 4, values);
    const int kind = why.empty() ? static_cast<int>(values[1]) : 0;
    if (why.empty() && kind != 1 && kind != 2)
      why = FormatText("displacement kind %d, 1 (isotropic) or 2 (anisotropic) expected", kind);
    if (!why.empty()) return at.Refuse(line, atom(i) + ": " + why);
    labels[static_cast<size_t>(i)] = label;
    kinds[static_cast<size_t>(i)] = kind;
    v.Label[i] = Copy(label, 1, 4);
    v.SiteOcc[i] = values[2];
    for (int k = 0; k < 3; ++k) v.Xyz[i][k] = values[static_cast<size_t>(k) + 3];
    if (!next(atom(i) + "'s displacement")) return 2;
    why = JanaNumbers(line, 0, kind == 1 ? 1 : 6, values, true);
    if (!why.empty()) return at.Refuse(line, atom(i) + ": " + why);
    if (kind == 1) {
      v.Biso[i] = EightPiSquared * values[0];
    } else if (i <= MaxAnisoAtoms) {
      v.AnisoIsB[i] = true;
      for (int k = 0; k < 6; ++k) v.Aniso[i][k] = static_cast<float>(EightPiSquared * values[static_cast<size_t>(k)]);
    }
  }
  v.AtomCount = count;
  v.FormulaUnits = 1;
  // A file that ends with its atoms has no uncertainties (files written by
  // hand); once the block has begun, every line of it must be there.
  if (at.f.Eof()) return 0;
  auto esd = [&](int i) { return "the uncertainties of " + atom(i); };
  if (!skip(5 + 2 * before, esd(1))) return 2;
  for (int i = 1; i <= count; ++i) {
    // The block repeats the labels in the atoms' order: another label is a
    // line lost or a count that is not the file's.
    if (!next(esd(i))) return 2;
    std::string rest = CompactSpaces(line), label;
    CutHead(rest, label, ' ');
    std::string why = label == labels[static_cast<size_t>(i)]
                          ? JanaNumbers(rest, 0, 4, values)
                          : FormatText("the label %s where the uncertainties of %s stand", label,
                                       labels[static_cast<size_t>(i)]);
    if (!why.empty()) return at.Refuse(line, esd(i) + ": " + why);
    v.SiteOccEsd[i] = values[0];
    for (int k = 0; k < 3; ++k) v.XyzEsd[i][k] = values[static_cast<size_t>(k) + 1];
    if (!next(esd(i) + "'s displacement")) return 2;
    why = JanaNumbers(line, 0, kinds[static_cast<size_t>(i)] == 1 ? 1 : 6, values, true);
    if (!why.empty()) return at.Refuse(line, esd(i) + ": " + why);
    if (i <= MaxAnisoAtoms && v.AnisoIsB[i]) {
      for (int k = 0; k < 6; ++k) v.AnisoEsd[i][k] = static_cast<float>(EightPiSquared * values[static_cast<size_t>(k)]);
    } else {
      v.BisoEsd[i] = EightPiSquared * values[0];
    }
  }
  return 0;
}

}  // namespace morvelan
