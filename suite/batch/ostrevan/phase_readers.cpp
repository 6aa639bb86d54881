// Ostrevan's three collection readers: CIF (the structure library's reader
// with this program's atom capacity and temperature default), the ICSD text
// export (11-character labels) and CRYSTIN cards (8-character record fields
// followed by fixed-width numbers). Fixed-width fields of a short line end
// at the line end.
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
  // A number of at most n characters: only digits, signs, point, "E", "e"
  // and the decimal comma count; 0 when they do not parse.
  double Number(int n) {
    std::string t;
    for (char ch : Text(n))
      if (std::isdigit(static_cast<unsigned char>(ch)) || std::string("+-.,Ee").find(ch) != std::string::npos)
        t.push_back(ch);
    double x = 0;
    StrToRealOk(t, x);
    return x;
  }
  // A free-format number: blanks skipped, then the word up to the next blank.
  double Free() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    size_t e = pos_;
    while (e < s_.size() && s_[e] != ' ' && s_[e] != '\t') ++e;
    double x = 0;
    StrToRealOk(s_.substr(pos_, e - pos_), x);
    pos_ = e;
    return x;
  }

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
  while (!ended && !f.Eof()) {
    const std::string line = f.ReadLine();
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
    } else if (Contains(label, "Chem Name")) {
      c.ChemName = c.ChemName.str() + rest.Rest();
    } else if (Contains(label, "Min Name")) {
      c.Mineral = c.Mineral.str() + rest.Rest();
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
      std::string s = CompactSpaces(rest.Rest()), item;
      ReplaceAllText(s, " (", "(");
      for (int k = 0; k < 6; ++k) {
        CutHead(s, item, ' ');
        if (k < 3)
          StrToValueEsd(item, v.CellLen[k], v.CellLenEsd[k]), NonNegative(v.CellLenEsd[k]);
        else
          StrToValueEsd(item, v.CellAng[k - 3], v.CellAngEsd[k - 3]), NonNegative(v.CellAngEsd[k - 3]);
      }
    } else if (Contains(label, "Z    ")) {
      double z = 0;
      StrToRealOk(DelBlanks(rest.Rest()), z);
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
      CutHead(s, item, ' ');
      v.Label[i] = PadTo(element + item, 4);
      CutHead(s, item, ' ');
      double q = 0;
      StrToRealOk(item, q);
      v.Charge[i] = q;
      CutHead(s, item, ' ');
      int mult = 0;
      StrToIntOk(item, mult);
      c.Mult[i] = mult;
      const std::string multText = item;
      CutHead(s, item, ' ');
      v.Wyckoff[i] = multText + item;
      for (int k = 0; k < 3; ++k) {
        CutHead(s, item, ' ');
        StrToValueEsd(item, v.Xyz[i][k], v.XyzEsd[i][k]);
      }
      CutHead(s, item, ' ');
      StrToValueEsd(item, v.Occupancy[i], v.OccupancyEsd[i]);
      CutHead(s, item, ' ');  // not used
      CutHead(s, item, ' ');
      if (Contains(header, "ITF(B)")) {
        if (!item.empty()) StrToValueEsd(item, v.Biso[i], v.BisoEsd[i]);
        c.DispKind = 'B';
      } else if (Contains(header, "ITF(U)")) {
        double u = 0, du = 0;
        StrToValueEsd(item, u, du);
        v.Biso[i] = u * EightPiSquared;
        v.BisoEsd[i] = du * EightPiSquared;
        c.DispKind = 'U';
      }
      if (headers > 1) --v.AtomCount;  // only the first atom table is read
    }
  }
  if (ended && v.AtomCount > 0) FinishImportedPhase(c, v, codeText);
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
  bool ended = false;
  while (!ended && !f.Eof()) {
    LineCursor r(f.ReadLine());
    const std::string record = r.Text(8);
    if (Contains(record, "9900")) {
      codeField = r.Text(6);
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
        const size_t b = x.find(' ');
        double t = 0;
        StrToRealOk(b == std::string::npos ? std::string() : DelBlanks(x.substr(b)), t);
        c.Temperature = t;
      }
    } else if (Contains(record, "  800")) {
      const int w[3] = {9, 9, 9};
      for (int k = 0; k < 3; ++k) {
        v.CellLen[k] = r.Number(w[k]);
        v.CellLenEsd[k] = r.Number(8);
        NonNegative(v.CellLenEsd[k]);
      }
      v.CellAng[0] = r.Number(7);
      v.CellAngEsd[0] = r.Number(8);
      LineCursor r2(f.ReadLine());
      r2.Skip(8);
      for (int k = 1; k < 3; ++k) {
        v.CellAng[k] = r2.Number(7);
        v.CellAngEsd[k] = r2.Number(8);
      }
      for (int k = 0; k < 3; ++k) NonNegative(v.CellAngEsd[k]);
      v.FormulaUnits = -r2.Number(3);
    } else if (Contains(record, " 1200")) {
      LineCursor r2(f.ReadLine());
      if (!NextAtom(v, c)) continue;
      const int i = v.AtomCount;
      if (static_cast<int>(labels.size()) < i) labels.resize(static_cast<size_t>(i));
      labels[static_cast<size_t>(i - 1)] = CrystinLabel(r);
      v.Charge[i] = r.Number(6);
      // Three characters may still hold "9E9": a multiplicity no int holds is none.
      const double multField = r.Number(3);
      const int mult = std::fabs(multField) < 1000 ? static_cast<int>(multField) : 0;
      c.Mult[i] = mult;
      v.Wyckoff[i] = std::to_string(mult) + LowerCase(r.Text(1));
      for (int k = 0; k < 3; ++k) {
        v.Xyz[i][k] = r.Number(8);
        v.XyzEsd[i][k] = r.Number(8);
      }
      r2.Skip(8);
      const std::string letter = r2.Text(1);
      const double value = r2.Number(11);
      r2.Skip(9);
      v.Occupancy[i] = r2.Number(7);
      v.Biso[i] = letter == "B" ? value : letter == "U" ? value * EightPiSquared : 0.8;
      c.DispKind = letter.empty() ? ' ' : letter[0];
    } else if (Contains(record, " 1300") || Contains(record, " 1400") || Contains(record, " 1500")) {
      const char kind = Contains(record, " 1300") ? 't' : Contains(record, " 1400") ? 'B' : 'U';
      c.DispKind = kind;
      const std::string label = CrystinLabel(r);
      double diagonal = 0;
      for (int k = 0; k < 3; ++k) {
        diagonal += r.Free();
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
  if (!ended) {
    ClearVzd(v);
    return;
  }
  int code = 0;
  StrToIntOk(DelBlanks(codeField), code);
  c.Code = code;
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
