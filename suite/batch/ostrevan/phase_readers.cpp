// Ostrevan's three collection readers: CIF (the structure library's reader
// with this program's atom capacity and temperature default), the ICSD text
// export (11-character labels) and CRYSTIN cards (8-character record fields
// followed by fixed-width numbers). Fixed-width fields of a short line end
// at the line end.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <vector>

#include "suite/batch/ostrevan/phase_store.h"
#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/space_group_files.h"

namespace ostrevan {

using namespace morvelan;

namespace {

constexpr double EightPiSquared = 78.95683521;

// Fixed-width reading of one line.
class LineCursor {
 public:
  explicit LineCursor(std::string line) : s_(std::move(line)) {}
  std::string Text(int n) {
    std::string t = pos_ < s_.size() ? s_.substr(pos_, static_cast<size_t>(n)) : std::string();
    Skip(n);
    return t;
  }
  void Skip(int n) { pos_ = std::min(s_.size(), pos_ + static_cast<size_t>(n)); }
  std::string Rest() {
    std::string t = pos_ < s_.size() ? s_.substr(pos_) : std::string();
    pos_ = s_.size();
    return t;
  }
  // A number of at most n characters: digits, signs, point, "E", "e" and
  // the decimal comma; blanks around them are no part of it, and a blank
  // field is 0. Any other character in the field, or a text that does not
  // parse, is a damaged field: false (x 0).
  bool Number(int n, double& x) {
    x = 0;
    std::string t;
    bool gap = false;  // a blank after the number began
    for (char ch : Text(n)) {
      if (ch == ' ') {
        gap = !t.empty();
        continue;
      }
      // a blank inside: two numbers in one field, the columns moved
      if (gap) return false;
      if (!std::isdigit(static_cast<unsigned char>(ch)) && std::string("+-.,Ee").find(ch) == std::string::npos)
        return false;
      t.push_back(ch);
    }
    return t.empty() || (StrToRealOk(t, x) && std::isfinite(x));
  }
  // A free-format number: blanks skipped, then the word up to the next
  // blank; false (x 0) when it does not parse.
  bool Free(double& x) {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    size_t e = pos_;
    while (e < s_.size() && s_[e] != ' ' && s_[e] != '\t') ++e;
    x = 0;
    const bool ok = StrToRealOk(s_.substr(pos_, e - pos_), x) && std::isfinite(x);
    pos_ = e;
    return ok;
  }
  const std::string& Line() const { return s_; }

 private:
  std::string s_;
  size_t pos_ = 0;
};

void StartPhase(tvzd& v, tcry& c, int n) {
  ClearVzd(v);
  ClearCryPhase(c);
  c.Phase = n;
}

// One more atom while below the program's capacity; the first refusal of a
// structure gives the message and sets the too-many-atoms flag.
bool NextAtom(tvzd& v, tcry& c) {
  if (v.AtomCount < MaxPhaseAtoms) {
    ++v.AtomCount;
    return true;
  }
  if (!c.TooManyReported) AddMessage(FormatText("%d. Phase: too many atoms, maximum is %d", c.Phase, MaxPhaseAtoms));
  c.TooManyReported = true;
  return false;
}

void NonNegative(double& esd) {
  if (esd < 0) esd = 0;
}

// The text of a comment from its first digit on, blanks removed, into x;
// the message when there is none or it does not parse.
void CommentNumber(const std::string& comment, double& x, const char* message, int n) {
  const size_t d = comment.find_first_of("0123456789");
  std::string t = d == std::string::npos ? std::string() : DelBlanks(comment.substr(d));
  if (t.empty() || !StrToRealOk(t, x)) AddMessage(FormatText(message, n, t));
}

// A damaged field of a structure: a number that does not parse or cannot be
// what it stands for. The structure is not loaded (its reader clears the
// atoms, so the loader rejects it with this message) rather than loaded
// with a 0 in place of the value.
struct FieldDamage {
  int phase = 0;
  bool found = false;
  void Report(const std::string& what, int64_t line, const std::string& text) {
    AddMessage(FormatText("%d: Error convert %s in line %d: %s", phase, what, static_cast<int>(line),
                          TrimRightSpaces(text)));
    found = true;
  }
};

// A value and uncertainty as the ICSD text writes them, finite; an
// uncertainty in brackets holds digits.
bool ValueEsd(const std::string& item, double& value, double& esd) {
  const size_t open = item.find('(');
  if (open != std::string::npos && item.find_first_of("0123456789", open) == std::string::npos) return false;
  return StrToValueEsd(item, value, esd) && std::isfinite(value) && std::isfinite(esd);
}

// A count of at least 1 (a multiplicity, Z): whole and within int.
bool Count(const std::string& item, int& n) { return StrToIntOk(item, n) && n >= 1; }

}  // namespace

// ----------------------------------------------------------------- CIF

void ReadCifPhase(TextFile& f, tvzd& v, tcry& c, int n) {
  CifReadRules rules;
  rules.AtomLimit = MaxPhaseAtoms;
  rules.StructureNumber = n;
  rules.DefaultTemperature = DefaultTemperature;
  rules.GroupFromListings = false;
  ReadCifBlockCry(f, v, c, rules);
}

// ------------------------------------------------------------ ICSD text

void ReadIcsdTextPhase(TextFile& f, tvzd& v, tcry& c, int n) {
  StartPhase(v, c, n);
  bool found = false;
  while (!found && !f.Eof()) found = Contains(Copy(f.ReadLine(), 1, 11), "*data for");
  if (!found) return;
  std::string codeText, header, label, previous;
  int headers = 0;
  bool ended = false;
  FieldDamage damage{n};
  while (!ended && !f.Eof()) {
    const int64_t lineNo = f.LinesRead() + 1;
    // a tab stands for a blank (the label is 11 characters wide)
    std::string line = f.ReadLine();
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::string head = Copy(line, 1, 11);
    LineCursor rest(line.size() > 11 ? line.substr(11) : std::string());
    label = head;
    if (StartsWith(head, " "))
      label = (previous == "Atom  # " || previous == "AtomsCont") ? "AtomsCont" : previous;
    else if (Contains(head, "Atom  # "))
      label = "Atom  # ";
    previous = label;
    if (Contains(label, "*end for")) {
      ended = true;
    } else if (Contains(label, "Coll Code")) {
      codeText = rest.Rest();
      // a code is a whole number above 0, or none (a blank field)
      int code = 0;
      if (!DelBlanks(codeText).empty() && !Count(DelBlanks(codeText), code))
        damage.Report("collection code", lineNo, codeText);
    } else if (Contains(label, "Chem Name")) {
      c.ChemName = c.ChemName.str() + rest.Rest();
    } else if (Contains(label, "Min Name")) {
      c.Mineral = c.Mineral.str() + TrimRightSpaces(rest.Rest());  // (it ends the title)
    } else if (Contains(label, "Structured")) {
      c.Formula = c.Formula.str() + rest.Rest();
    } else if (Contains(label, "Reference")) {
      c.Journal = c.Journal.str() + rest.Rest();
    } else if (Contains(label, "ANX")) {
      c.Anx = rest.Text(20);
    } else if (Contains(label, "Author(s)")) {
      std::string a = rest.Rest();
      ReplaceAllText(a, ";", "; ");
      c.Authors = c.Authors.str() + a;
    } else if (Contains(label, "Comments")) {
      const std::string x = CompactSpaces(rest.Rest());
      AddRemark(c, x);
      if (Contains(x, "Temperature in Kelvin")) CommentNumber(x, c.Temperature, "%d: Error convert temperature: %s", n);
      if (Contains(x, "Pressure in MPa")) {
        double p = 0;
        CommentNumber(x, p, "%d: Error convert pressure: %s", n);
        c.Pressure = p / 100;
      }
      if (Contains(x, "Structure type :")) {
        const size_t colon = x.find(':');
        c.StructureType = CompactSpaces(colon + 2 <= x.size() ? x.substr(colon + 2) : std::string());
      }
      const bool synchrotron = Contains(x, "Synchrotron");
      if (Contains(x, "radiation") || Contains(x, "diffraction")) {
        if (synchrotron && Contains(x, "powder")) c.Experiment = "Synchrotron powder";
        if (synchrotron && Contains(x, "single")) c.Experiment = "Synchrotron single crystal";
      }
      if (Contains(x, "diffraction")) {
        const std::array<std::array<const char*, 3>, 6> kinds = {{{"X-ray", "single", "XRD single crystal"},
                                                                  {"X-ray", "powder", "XRD powder"},
                                                                  {"Neutron", "single", "ND single crystal"},
                                                                  {"Neutron", "powder", "ND powder"},
                                                                  {"Electron", "single", "ED single crystal"},
                                                                  {"Electron", "powder", "ED powder"}}};
        for (const auto& k : kinds)
          if (Contains(x, k[0]) && Contains(x, k[1])) c.Experiment = k[2];
      }
    } else if (Contains(label, "Space Group")) {
      c.SpaceGroup = rest.Text(100);
    } else if (Contains(label, "Pearson")) {
      c.Pearson = rest.Text(100);
    } else if (Contains(label, "Unit Cell")) {
      const std::string text = rest.Rest();
      std::string s = CompactSpaces(text), item;
      ReplaceAllText(s, " (", "(");
      bool ok = true;
      for (int k = 0; k < 6; ++k) {
        CutHead(s, item, ' ');
        if (k < 3)
          ok = ValueEsd(item, v.CellLen[k], v.CellLenEsd[k]) && ok, NonNegative(v.CellLenEsd[k]);
        else
          ok = ValueEsd(item, v.CellAng[k - 3], v.CellAngEsd[k - 3]) && ok, NonNegative(v.CellAngEsd[k - 3]);
      }
      // six numbers and no seventh: one more or one fewer moves the others;
      // and a cell: lengths above 0, angles between 0 and 180 degrees
      for (int k = 0; k < 3; ++k)
        ok = ok && v.CellLen[k] > 0 && v.CellAng[k] > 0 && v.CellAng[k] < 180;
      if (!ok || !DelBlanks(s).empty()) damage.Report("unit cell", lineNo, text);
    } else if (Contains(label, "Z    ")) {
      const std::string text = rest.Rest();
      int z = 0;
      if (!Count(DelBlanks(text), z)) damage.Report("Z", lineNo, text);
      v.FormulaUnits = -z;
    } else if (label == "Atom  # ") {
      header = rest.Rest();
      ++headers;
    } else if (label == "AtomsCont") {
      if (!NextAtom(v, c)) continue;
      const int i = v.AtomCount;
      std::string s = head + rest.Rest();
      ReplaceAllText(s, ")", ") ");
      s = CompactSpaces(s);
      std::string item;
      CutHead(s, item, ' ');
      if (DelBlanks(head).empty() || ElementNo(item) == 0) {
        --v.AtomCount;
        previous.clear();
        continue;
      }
      const std::string element = item;
      // the atom's number is a whole number (the label is the element and it)
      CutHead(s, item, ' ');
      int number = 0;
      bool ok = Count(item, number);
      v.Label[i] = PadTo(element + (ok ? std::to_string(number) : item), 4);
      // each number of the atom must read: one that does not would leave
      // a 0 in its place (a charge, a coordinate, an occupancy)
      CutHead(s, item, ' ');
      double q = 0;
      ok = StrToRealOk(item, q) && std::isfinite(q) && ok;
      v.Charge[i] = q;
      CutHead(s, item, ' ');
      int mult = 0;
      ok = Count(item, mult) && ok;
      c.Mult[i] = mult;
      const std::string multText = item;
      CutHead(s, item, ' ');
      v.Wyckoff[i] = multText + item;
      for (int k = 0; k < 3; ++k) {
        CutHead(s, item, ' ');
        ok = ValueEsd(item, v.Xyz[i][k], v.XyzEsd[i][k]) && ok;
      }
      CutHead(s, item, ' ');
      ok = ValueEsd(item, v.Occupancy[i], v.OccupancyEsd[i]) && ok;
      // not used, but a count of hydrogen atoms: a field that is none is
      // a number lost before it (the others stood one field off)
      CutHead(s, item, ' ');
      int hydrogens = 0;
      if (!item.empty() && !(StrToIntOk(item, hydrogens) && hydrogens >= 0)) ok = false;
      CutHead(s, item, ' ');
      if (Contains(header, "ITF(B)")) {
        if (!item.empty()) ok = ValueEsd(item, v.Biso[i], v.BisoEsd[i]) && ok;
        c.DispKind = 'B';
      } else if (Contains(header, "ITF(U)")) {
        double u = 0, du = 0;
        if (!item.empty()) ok = ValueEsd(item, u, du) && ok;
        v.Biso[i] = u * EightPiSquared;
        v.BisoEsd[i] = du * EightPiSquared;
        c.DispKind = 'U';
      }
      // a field beyond the displacement value is a number given twice or
      // two atoms joined: the others stood one field off
      if ((Contains(header, "ITF(B)") || Contains(header, "ITF(U)")) && !DelBlanks(s).empty()) ok = false;
      if (headers > 1) {
        --v.AtomCount;  // only the first atom table is read
      } else if (!ok) {
        damage.Report("atom " + TrimRightSpaces(v.Label[i].str()), lineNo, line);
      } else {
        // a label stands for one atom: given again, the line was repeated
        for (int j = 1; j < i; ++j)
          if (v.Label[j].str() == v.Label[i].str()) {
            damage.Report("atom " + TrimRightSpaces(v.Label[i].str()) + " given twice", lineNo, line);
            break;
          }
      }
    }
  }
  // damaged, or cut before its end line: not loaded
  if (damage.found || !ended) {
    ClearVzd(v);
    return;
  }
  if (v.AtomCount > 0) {
    // a structure without its cell (the line lost or its label damaged)
    // is no structure
    if (!(v.CellLen[0] > 0)) {
      AddMessage(FormatText("%d: no unit cell", n));
      ClearVzd(v);
      return;
    }
    FinishImportedPhase(c, v, codeText);
  }
}

// -------------------------------------------------------------- CRYSTIN

namespace {

// Element (2), one skipped character and number (2) as one label.
std::string CrystinLabel(LineCursor& r) {
  std::string e = r.Text(2);
  r.Skip(1);
  return PadTo(DelBlanks(e + r.Text(2)), 4);
}

}  // namespace

void ReadCrystinPhase(TextFile& f, tvzd& v, tcry& c, int n) {
  StartPhase(v, c, n);
  std::vector<std::string> labels;
  std::string codeField;
  int64_t codeLine = 0;
  bool ended = false;
  FieldDamage damage{n};
  // A numeric field of the line just read; a damaged one is reported once
  // for its line (the whole line shown) and reads 0.
  bool lineDamaged = false;
  auto number = [&](LineCursor& r, int width, int64_t line, const char* what) {
    double x = 0;
    if (!r.Number(width, x) && !lineDamaged) damage.Report(what, line, r.Line()), lineDamaged = true;
    return x;
  };
  while (!ended && !f.Eof()) {
    int64_t lineNo = f.LinesRead() + 1;
    lineDamaged = false;
    LineCursor r(f.ReadLine());
    std::string record = r.Text(8);
    std::replace(record.begin(), record.end(), '+', ' ');  // (a record number given a sign)
    // a record field holds a record number: any other character is damage
    // (the record would go unrecognised, its values lost)
    if (record.find_first_not_of(" 0123456789") != std::string::npos) {
      damage.Report("record", lineNo, r.Line());
      continue;
    }
    if (Contains(record, "9900")) {
      codeField = r.Text(6);
      codeLine = lineNo;
      if (record.size() >= 8 && record[7] != ' ') codeField = record.substr(7, 1) + Copy(codeField, 1, 5);
      ended = true;
    } else if (Contains(record, "  100")) {
      c.ChemName = r.Rest();
    } else if (Contains(record, "  300")) {
      c.Mineral = r.Rest();
    } else if (Contains(record, "  401")) {
      c.Formula = r.Rest();
    } else if (Contains(record, "  400")) {
      c.Formula = c.Formula.str() + r.Rest();
    } else if (Contains(record, "  600")) {
      c.Journal = r.Rest();
    } else if (Contains(record, "  700")) {
      if (c.Authors.empty()) c.Authors = r.Rest();
    } else if (Contains(record, "  900")) {
      c.SpaceGroup = r.Text(100);
    } else if (Contains(record, " 1601")) {
      AddRemark(c, r.Rest());
    } else if (Contains(record, " 1600")) {
      const std::string x = r.Rest();
      AddRemark(c, x);
      if (Contains(x, "TEM")) {
        // as the ICSD text's comment: a temperature that does not read is
        // said, and the structure keeps none
        const size_t b = x.find(' ');
        const std::string t = b == std::string::npos ? std::string() : DelBlanks(x.substr(b));
        double value = 0;
        if (!StrToRealOk(t, value) || !std::isfinite(value)) {
          AddMessage(FormatText("%d: Error convert temperature: %s", n, t));
          value = 0;
        }
        c.Temperature = value;
      }
    } else if (Contains(record, "  800")) {
      for (int k = 0; k < 3; ++k) {
        v.CellLen[k] = number(r, 9, lineNo, "unit cell");
        v.CellLenEsd[k] = number(r, 8, lineNo, "unit cell");
        NonNegative(v.CellLenEsd[k]);
      }
      v.CellAng[0] = number(r, 7, lineNo, "unit cell");
      v.CellAngEsd[0] = number(r, 8, lineNo, "unit cell");
      lineNo = f.LinesRead() + 1;
      lineDamaged = false;
      LineCursor r2(f.ReadLine());
      r2.Skip(8);
      for (int k = 1; k < 3; ++k) {
        v.CellAng[k] = number(r2, 7, lineNo, "unit cell");
        v.CellAngEsd[k] = number(r2, 8, lineNo, "unit cell");
      }
      for (int k = 0; k < 3; ++k) NonNegative(v.CellAngEsd[k]);
      // lengths above 0 and angles between 0 and 180 degrees, or no cell
      for (int k = 0; k < 3; ++k)
        if (!(v.CellLen[k] > 0 && v.CellAng[k] > 0 && v.CellAng[k] < 180) && !damage.found)
          damage.Report("unit cell", lineNo - 1, r.Line());
      // Z is a count: a blank field is none, anything else whole and positive
      const double z = number(r2, 3, lineNo, "Z");
      if (z < 0 || z != std::floor(z)) damage.Report("Z", lineNo, r2.Line());
      v.FormulaUnits = lineDamaged || z < 0 ? 0 : -z;
    } else if (Contains(record, " 1200")) {
      const int64_t line2 = f.LinesRead() + 1;
      LineCursor r2(f.ReadLine());
      if (!NextAtom(v, c)) continue;
      const int i = v.AtomCount;
      if (static_cast<int>(labels.size()) < i) labels.resize(static_cast<size_t>(i));
      labels[static_cast<size_t>(i - 1)] = CrystinLabel(r);
      const std::string what = "atom " + TrimRightSpaces(labels[static_cast<size_t>(i - 1)]);
      v.Charge[i] = number(r, 6, lineNo, what.c_str());
      // Three characters may still hold "9E9" or "1.5": a multiplicity is a
      // whole number of at most three digits.
      const double multField = number(r, 3, lineNo, what.c_str());
      const bool whole = multField >= 0 && multField < 1000 && multField == std::floor(multField);
      if (!whole && !lineDamaged) damage.Report(what, lineNo, r.Line()), lineDamaged = true;
      const int mult = whole ? static_cast<int>(multField) : 0;
      c.Mult[i] = mult;
      v.Wyckoff[i] = std::to_string(mult) + LowerCase(r.Text(1));
      for (int k = 0; k < 3; ++k) {
        v.Xyz[i][k] = number(r, 8, lineNo, what.c_str());
        v.XyzEsd[i][k] = number(r, 8, lineNo, what.c_str());
      }
      lineDamaged = false;
      r2.Skip(8);
      const std::string letter = r2.Text(1);
      const double value = number(r2, 11, line2, what.c_str());
      r2.Skip(9);
      v.Occupancy[i] = number(r2, 7, line2, what.c_str());
      v.Biso[i] = letter == "B" ? value : letter == "U" ? value * EightPiSquared : 0.8;
      c.DispKind = letter.empty() ? ' ' : letter[0];
    } else if (Contains(record, " 1300") || Contains(record, " 1400") || Contains(record, " 1500")) {
      const char kind = Contains(record, " 1300") ? 't' : Contains(record, " 1400") ? 'B' : 'U';
      c.DispKind = kind;
      const std::string label = CrystinLabel(r);
      double diagonal = 0;
      for (int k = 0; k < 3; ++k) {
        double b = 0;
        if (!r.Free(b) && !lineDamaged) damage.Report("anisotropic " + TrimRightSpaces(label), lineNo, r.Line()), lineDamaged = true;
        diagonal += b;
        r.Skip(9);
      }
      f.SkipLine();  // the off-diagonal values are not used
      for (int i = static_cast<int>(labels.size()); i >= 1; --i)
        if (labels[static_cast<size_t>(i - 1)] == label) {
          v.Biso[i] = kind == 'B' ? diagonal / 3 : kind == 'U' ? diagonal * EightPiSquared / 3 : 0.8;
          break;
        }
    }
  }
  if (ended && !damage.found && v.AtomCount > 0 && !(v.CellLen[0] > 0)) {
    // a structure without its cell (the record lost or its field damaged)
    AddMessage(FormatText("%d: no unit cell", n));
    damage.found = true;
  }
  if (!ended || damage.found) {
    ClearVzd(v);
    return;
  }
  int code = 0;
  StrToIntOk(DelBlanks(codeField), code);
  c.Code = code;
  if (!DelBlanks(codeField).empty() && code < 1) {
    // a code is a whole number above 0, or none (a blank field)
    damage.Report("collection code", codeLine, codeField);
    ClearVzd(v);
    return;
  }
  c.Journal = CompactSpaces(c.Journal.str());
  c.Formula = DelBlanks(c.Formula.str());
  c.SpaceGroup = DelBlanks(c.SpaceGroup.str());
  // CRYSTIN writes "3-" for "-3": each minus goes in front of its character.
  std::string symbol = c.SpaceGroup.str();
  for (size_t p = 1; p < symbol.size(); ++p)
    if (symbol[p] == '-' && symbol[p - 1] != '-') std::swap(symbol[p], symbol[p - 1]), ++p;
  StripSettingLetter(symbol);
  v.SpaceGroup = symbol;
  v.GroupName = symbol;
  for (int i = 1; i <= v.AtomCount && i <= static_cast<int>(labels.size()); ++i)
    v.Label[i] = labels[static_cast<size_t>(i - 1)];
  std::string title = c.Formula.str() + "  ICSD:" + codeField;
  if (!c.Mineral.empty()) title += "  " + c.Mineral.str();
  v.Title = title;
}

}  // namespace ostrevan
