// The CIF reader. Lines are compacted before they are interpreted; atom rows
// are cut at blanks into one item per column of the current loop.
#include "suite/structure/cif_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/space_group_files.h"

namespace morvelan {

namespace {

constexpr double EightPiSquared = 78.95683521;
constexpr int MaxCifColumns = 100;

// The header texts of the atom-site columns, kinds 1..10.
const std::array<const char*, 10> AtomSiteColumns = {
    "_atom_site_label",         "_atom_site_type_symbol",     "_atom_site_symmetry_multiplicity",
    "_atom_site_Wyckoff_symbol", "_atom_site_fract_x",         "_atom_site_fract_y",
    "_atom_site_fract_z",        "_atom_site_occupancy",       "_atom_site_B_iso_or_equiv",
    "_atom_site_U_iso_or_equiv"};

void Replace(std::string& s, const std::string& what, const std::string& by) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + by.size())) s.replace(p, what.size(), by);
}

// The charge of a type symbol: O2- -> -2, Fe3+ -> 3, Na+ -> 0.
double ChargeOfTypeSymbol(const std::string& item) {
  size_t k = 0;
  while (k < item.size() && std::isalpha(static_cast<unsigned char>(item[k]))) ++k;
  std::string rest = item.substr(k);
  bool negative = false;
  if (rest.size() >= 2) {
    size_t m = rest.find('-');
    if (m != std::string::npos) {
      rest.erase(m, 1);
      negative = true;
    }
    size_t p = rest.find('+');
    if (p != std::string::npos) rest.erase(p, 1);
  }
  double q = 0;
  StrToRealOk(rest, q);
  return negative ? -q : q;
}

// The tags of an operator loop's "x,y,z" column.
bool IsOperatorTag(const std::string& line) {
  for (const char* t : {"_space_group_symop_operation_xyz", "_space_group_symop.operation_xyz",
                        "_symmetry_equiv_pos_as_xyz"})
    if (StartsWith(line, t)) return true;
  return false;
}

// The items of a loop row: blank-separated, an item in quotes (' or ") may
// hold blanks.
std::vector<std::string> RowItems(const std::string& line) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const char q = line[i];
    if (q == '\'' || q == '"') {
      size_t end = i + 1;
      while (end < line.size() && !(line[end] == q && (end + 1 == line.size() || line[end + 1] == ' '))) ++end;
      items.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = line.find(' ', i);
      if (end == std::string::npos) end = line.size();
      items.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return items;
}

class CifBlockReader {
public:
  CifBlockReader(TextFile& f, tvzd& v, tcry& cry, const CifReadRules& rules)
      : f_(f), v_(v), cry_(cry), rules_(rules) {}
  void Read();

private:
  void HandleCifLine(const std::string& line);
  bool ReadCifValue(const std::string& line, const std::string& tag, std::string& value);
  void AtomRow(const std::string& line);
  void FollowOperatorLoop(const std::string& line);

  TextFile& f_;
  tvzd& v_;
  tcry& cry_;
  const CifReadRules rules_;
  int mode_ = 0;  // 0 none, 1 citation journal lines, 2 author lines, 3 atom rows
  int columns_ = 0;
  std::array<int, MaxCifColumns> kind_{};
  std::string codeText_, journalName_, journalPage_, journalVolume_, journalYear_, multText_;
  // The operator loop: the tags of the loop header so far, the column of
  // the operators (-1 none), whether rows of that loop are being read and
  // whether an operator could not be read.
  int loopTags_ = 0, operatorColumn_ = -1;
  bool loopHeader_ = false, operatorRows_ = false, operatorsBad_ = false;
};

void CifBlockReader::FollowOperatorLoop(const std::string& line) {
  if (line == "loop_") {
    loopTags_ = 0;
    operatorColumn_ = -1;
    loopHeader_ = true;
    operatorRows_ = false;
    return;
  }
  if (StartsWith(line, "_")) {
    if (loopHeader_) {
      if (IsOperatorTag(line)) operatorColumn_ = loopTags_;
      ++loopTags_;
    } else {
      operatorRows_ = false;
    }
    return;
  }
  if (StartsWith(line, "#") || StartsWith(line, ";") || StartsWith(line, "data_")) {
    loopHeader_ = operatorRows_ = false;
    return;
  }
  if (loopHeader_) {
    loopHeader_ = false;
    operatorRows_ = operatorColumn_ >= 0;
    if (operatorRows_ && !cry_.Operators.empty()) operatorsBad_ = true;  // a second operator loop
  }
  if (!operatorRows_) return;
  const std::vector<std::string> items = RowItems(line);
  Op34 op{};
  if (static_cast<int>(items.size()) <= operatorColumn_ || cry_.Operators.size() >= static_cast<size_t>(MaxSymOps) ||
      !CifOperatorFromText(items[static_cast<size_t>(operatorColumn_)], op)) {
    operatorsBad_ = true;
    return;
  }
  cry_.Operators.push_back(op);
}

void CifBlockReader::Read() {
  ClearCry(cry_);
  ClearVzd(v_);
  cry_.Phase = rules_.StructureNumber;
  bool found = false;
  while (!found && !f_.Eof()) found = StartsWith(f_.ReadLine(), "data_");
  if (!found) return;
  bool textBlock = false;
  while (!f_.Eof()) {
    std::string line = CompactSpaces(f_.ReadLine());
    if (StartsWith(line, ";")) {
      textBlock = !textBlock;
      if (!textBlock) HandleCifLine(line);
    } else if (!textBlock && !line.empty()) {
      HandleCifLine(line);
    }
    ProcessMessages();
    if (rules_.ListVariant ? Contains(line, "#End of") || Contains(line, "#$Date:")
                           : Contains(line, "#End") || Contains(line, "#END") || Contains(line, "#$Date:"))
      break;
  }
  if (operatorsBad_) cry_.Operators.clear();
  if (rules_.ListVariant && v_.AtomCount < 1) return;  // the cleared structure stays
  if (!journalName_.empty() && !journalVolume_.empty() && !journalPage_.empty() && !journalYear_.empty())
    cry_.Journal = FormatText("%s %s, %s (%s)", journalName_, journalVolume_, journalPage_, journalYear_);
  const bool keepQuestionName = rules_.ListVariant && cry_.ChemName.str() == "?";
  CryToVzd(cry_, v_, codeText_, rules_.DefaultTemperature);
  if (keepQuestionName) cry_.ChemName = "?";
}

bool CifBlockReader::ReadCifValue(const std::string& line, const std::string& tag, std::string& value) {
  if (value == line) value = f_.Eof() ? std::string() : CompactSpaces(f_.ReadLine());
  value = UnquoteValue(value);
  if (value.empty() && tag == "_citation_title" && !f_.Eof()) value = UnquoteValue(CompactSpaces(f_.ReadLine()));
  if (value.empty()) return false;
  if (value[0] == ';') {
    std::string text = value.substr(1);
    if (!text.empty()) text += " ";
    while (!f_.Eof()) {
      std::string s = f_.ReadLine();
      if (StartsWith(s, ";")) break;
      s = UnquoteValue(CompactSpaces(s));
      if (!s.empty()) text += s + " ";
    }
    value = CompactSpaces(text);
    return !value.empty();
  }
  return true;
}

void CifBlockReader::HandleCifLine(const std::string& line) {
  std::string value = line;
  if (StartsWith(line, "_")) {
    size_t b = line.find(' ');
    if (b != std::string::npos) value = line.substr(b + 1);
  }
  const int previousMode = mode_;
  FollowOperatorLoop(line);
  // A further data block also ends a loop: its "data_" line is no atom row.
  if (StartsWith(line, "#") || StartsWith(line, ";") || StartsWith(line, "_") || line == "loop_" ||
      StartsWith(line, "data_"))
    mode_ = 0;
  if (line == "loop_") columns_ = 0;

  auto begins = [&line](std::initializer_list<const char*> tags) {
    for (const char* t : tags)
      if (StartsWith(line, t)) return std::string(t);
    return std::string();
  };
  std::string tag, text;
  if (!begins({"_database_code_ICSD", "_cod_database_code"}).empty()) {
    codeText_ = value;
  } else if (!rules_.ListVariant && !begins({"_database_code_depnum_ccdc"}).empty()) {
    std::string s = UnquoteText(CompactSpaces(value)), word;
    CutHead(s, word, ' ');
    codeText_ = s;
  } else if (!(tag = rules_.ListVariant ? begins({"_chemical_name_systematic"})
                                        : begins({"_chemical_name_systematic", "_chemical_name_common",
                                                  "_chemical_name_iupac"}))
                  .empty()) {
    if (ReadCifValue(line, tag, value)) cry_.ChemName = value;
  } else if (!(tag = begins({"_chemical_name_mineral"})).empty()) {
    if (ReadCifValue(line, tag, value)) cry_.Mineral = value;
  } else if (!(tag = begins({"_chemical_name_structure_type"})).empty()) {
    if (ReadCifValue(line, tag, value)) cry_.StructureType = value;
  } else if (!(tag = rules_.ListVariant
                         ? begins({"_chemical_formula_structural", "_chemical_formula_sum"})
                         : begins({"_chemical_formula_sum", "_chemical_formula_moiety", "_chemical_formula_iupac",
                                   "_chemical_formula_structural", "_chemical_formula_analytical"}))
                  .empty()) {
    if (ReadCifValue(line, tag, value)) cry_.Formula = value;
  } else if (!begins({"_cell_measurement_pressure", "_diffrn_ambient_pressure"}).empty()) {
    double p = 0;
    StrToRealOk(value, p);
    cry_.Pressure = p / 100000;
    if (std::fabs(cry_.Pressure - 0.001) < 0.0001) cry_.Pressure = 0;  // ambient pressure
  } else if (!begins({"_cell_measurement_temperature", "_diffrn_ambient_temperature"}).empty()) {
    StrToRealOk(value, cry_.Temperature);
  } else if (!(tag = begins({"_citation_title"})).empty()) {
    if (ReadCifValue(line, tag, value)) cry_.CitationTitle = value;
  } else if (!(tag = begins({"_journal_paper_doi"})).empty()) {
    if (ReadCifValue(line, tag, value)) cry_.Doi = value;
  } else if (!(tag = begins({"_journal_name_full"})).empty()) {
    if (ReadCifValue(line, tag, value)) journalName_ = value;
  } else if (!(tag = begins({"_journal_page_first"})).empty()) {
    if (ReadCifValue(line, tag, value)) journalPage_ = value;
  } else if (!(tag = begins({"_journal_volume"})).empty()) {
    if (ReadCifValue(line, tag, value)) journalVolume_ = value;
  } else if (!(tag = begins({"_journal_year"})).empty()) {
    if (ReadCifValue(line, tag, value)) journalYear_ = value;
  }

  if (mode_ == 1 && previousMode == 1) {
    std::string s = line;
    if (StartsWith(s, "primary")) s.erase(0, 8);
    cry_.Journal = cry_.Journal.str() + s;
  }
  if (StartsWith(line, "_citation_journal_")) mode_ = 1;
  if (mode_ == 2) {
    std::string s = value;
    if (StartsWith(s, "primary")) s.erase(0, 8);
    cry_.Authors = cry_.Authors.str() + UnquoteValue(s) + "; ";
  }
  if (StartsWith(line, "_publ_author_name") || StartsWith(line, "_citation_author_name")) mode_ = 2;

  if (StartsWith(line, "_symmetry_space_group_name_H-M") || StartsWith(line, "_space_group_name_H-M"))
    cry_.SpaceGroup =
        rules_.ListVariant ? CifListSymbol(value, rules_.RemoveUnderscores) : CifSpaceGroupSymbol(value);
  if (StartsWith(line, "_cell_formula_units_Z")) {
    double z = 0;
    StrToRealOk(value, z);
    v_.FormulaUnits = -z;
  }
  if (Contains(line, "_cell_length_")) {
    const char* axes[3] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
    for (int k = 0; k < 3; ++k)
      if (StartsWith(line, axes[k])) StrToValueEsd(value, v_.CellLen[k], v_.CellLenEsd[k]);
  }
  const char* angles[3] = {"_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int k = 0; k < 3; ++k)
    if (StartsWith(line, angles[k])) StrToValueEsd(value, v_.CellAng[k], v_.CellAngEsd[k]);

  if (mode_ == 3) AtomRow(line);

  if (Contains(line, "_atom_site_") && !Contains(line, "_atom_site_aniso_")) {
    mode_ = 3;
    if (columns_ >= MaxCifColumns) {
      AddMessage(FormatText("qcifat: %s %s", codeText_, line));
    } else {
      int kind = 0;
      for (int k = 0; k < 10; ++k)
        if (Contains(line, AtomSiteColumns[static_cast<size_t>(k)])) kind = k + 1;
      kind_[static_cast<size_t>(columns_++)] = kind;
    }
  }
}

void CifBlockReader::AtomRow(const std::string& line) {
  bool x = false, y = false, z = false;
  for (int c = 0; c < columns_; ++c) {
    x = x || kind_[static_cast<size_t>(c)] == 5;
    y = y || kind_[static_cast<size_t>(c)] == 6;
    z = z || kind_[static_cast<size_t>(c)] == 7;
  }
  if (!(x && y && z) || Contains(line, "_atom_site_") || line.size() <= 6) return;
  const int limit = std::min(rules_.AtomLimit, MaxAtoms);
  if (v_.AtomCount >= limit) {
    if (!cry_.TooManyReported) AddMessage(FormatText("%d. Phase: too many atoms, maximum is %d", cry_.Phase, limit));
    cry_.TooManyReported = true;
    return;
  }
  if (Contains(line, "?")) return;
  const int i = ++v_.AtomCount;
  std::string rest = line;
  for (int c = 0; c < columns_; ++c) {
    std::string item;
    CutHead(rest, item, ' ');
    double value = 0, esd = 0;
    switch (kind_[static_cast<size_t>(c)]) {
      case 1:
        if (StartsWith(item, "Wat")) item = "O" + item.substr(3);
        v_.Label[i] = PadTo(Copy(item, 1, 4), 4);
        break;
      case 2: v_.Charge[i] = ChargeOfTypeSymbol(item); break;
      case 3:
        StrToIntOk(item, cry_.Mult[i]);
        multText_ = item;
        break;
      case 4: v_.Wyckoff[i] = Copy(multText_ + item, 1, 4); break;
      case 5:
      case 6:
      case 7:
        StrToValueEsd(item, value, esd);
        v_.Xyz[i][kind_[static_cast<size_t>(c)] - 5] = value;
        v_.XyzEsd[i][kind_[static_cast<size_t>(c)] - 5] = esd;
        break;
      case 8: StrToValueEsd(item, v_.Occupancy[i], v_.OccupancyEsd[i]); break;
      case 9:
        StrToValueEsd(item, v_.Biso[i], v_.BisoEsd[i]);
        cry_.DispKind = 'B';
        break;
      case 10:
        StrToValueEsd(item, value, esd);
        v_.Biso[i] = EightPiSquared * value;
        v_.BisoEsd[i] = EightPiSquared * esd;
        cry_.DispKind = 'U';
        break;
      default: break;
    }
  }
}

}  // namespace

void ClearCry(tcry& cry) {
  // Field by field: the record holds the 150 kB multiplicity column.
  cry.Code = 0;
  for (ShortText<255>* t : {&cry.Pearson, &cry.ChemName, &cry.Formula, &cry.Mineral, &cry.Authors, &cry.Journal,
                            &cry.Doi, &cry.StructureType, &cry.Experiment})
    *t = "";
  for (int k = 1; k <= 4; ++k) cry.Remark[k] = "";
  cry.RemarkCount = 1;
  cry.SpaceGroup = "";
  cry.Anx = "";
  cry.CitationTitle.clear();
  std::fill(std::begin(cry.Mult.v), std::end(cry.Mult.v), 0);
  cry.DispKind = '?';
  cry.Temperature = cry.Pressure = 0;
  cry.Phase = 0;
  cry.TooManyReported = false;
  cry.Operators.clear();
}

bool CifOperatorFromText(const std::string& text, Op34& op) {
  op = Op34{};
  std::string s = DelBlanks(text);
  std::vector<std::string> parts = SplitItems(s, ',');
  if (parts.size() != 3 || s.back() == ',') return false;
  for (size_t r = 0; r < 3; ++r) {
    const std::string& t = parts[r];
    if (t.empty()) return false;
    size_t i = 0;
    while (i < t.size()) {
      double sign = 1;
      if (t[i] == '+' || t[i] == '-') {
        sign = t[i] == '-' ? -1 : 1;
        ++i;
      }
      double value = 1;
      bool number = false;
      size_t start = i;
      while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.' || t[i] == '/')) ++i;
      if (i > start) {
        number = true;
        const std::string n = t.substr(start, i - start);
        const size_t slash = n.find('/');
        double a = 0, b = 1;
        if (slash == std::string::npos ? !PlainTextToReal(n, a)
                                       : !PlainTextToReal(n.substr(0, slash), a) ||
                                             !PlainTextToReal(n.substr(slash + 1), b) || b == 0)
          return false;
        value = a / b;
        if (i < t.size() && t[i] == '*') ++i;
      }
      const char c = i < t.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(t[i]))) : '\0';
      if (c == 'x' || c == 'y' || c == 'z') {
        op[r][c - 'x'] += sign * value;
        ++i;
      } else if (number) {
        op[r][3] += sign * value;
      } else {
        return false;  // a sign or character without a term
      }
    }
  }
  return true;
}

std::string CifSpaceGroupSymbol(const std::string& value) {
  std::string s = CompactSpaces(UnquoteValue(CompactSpaces(value)));
  Replace(s, ":1", "S");
  Replace(s, ":2", "");
  Replace(s, ":R", "R");
  Replace(s, ":H", "");
  DeleteChars(s, "_()");
  return s;
}

std::string CifListSymbol(const std::string& value, bool removeUnderscores) {
  std::string s = UnquoteValue(value);
  Replace(s, ":1", "S");
  Replace(s, ":2", "");
  Replace(s, ":R", "R");
  Replace(s, ":H", "");
  if (removeUnderscores) DeleteChars(s, "_");
  return s;
}

void ReadCifBlockCry(TextFile& f, tvzd& v, tcry& cry) { ReadCifBlockCry(f, v, cry, CifReadRules()); }

void ReadCifBlockCry(TextFile& f, tvzd& v, tcry& cry, const CifReadRules& rules) {
  CifBlockReader reader(f, v, cry, rules);
  reader.Read();
}

void CryToVzd(tcry& cry, tvzd& v, std::string& codeText, double defaultTemperature) {
  int code = 0;
  StrToIntOk(DelBlanks(codeText), code);
  cry.Code = code;
  if (code > 0) codeText = FormatText("%6.6d", code);
  cry.Journal = CompactSpaces(cry.Journal.str());
  cry.Authors = CompactSpaces(cry.Authors.str());
  cry.Doi = DelBlanks(cry.Doi.str());
  cry.Formula = DelBlanks(cry.Formula.str());
  cry.SpaceGroup = DelBlanks(cry.SpaceGroup.str());
  if (cry.ChemName.str() == "?") cry.ChemName = "";
  std::string symbol = cry.SpaceGroup.str();
  StripSettingLetter(symbol);
  symbol = ListingSymbolOfOperators(symbol, cry.Operators);
  v.SpaceGroup = symbol;
  v.GroupName = symbol;
  if (cry.DispKind == '?')
    for (int i = 1; i <= v.AtomCount; ++i) v.Biso[i] = 0.8;
  std::string title = cry.Formula.str();
  if (!codeText.empty()) title += "  ICSD:" + codeText;
  if (!cry.Mineral.empty()) title += "  " + cry.Mineral.str();
  v.Title = title;
  if (v.FormulaUnits == 0) v.FormulaUnits = -1;
  if (cry.Temperature == 0) cry.Temperature = defaultTemperature;
}

int ReadCifFile(const std::string& fileName, tvzd& v) { return ReadCifFile(fileName, v, CifReadRules()); }

int ReadCifFile(const std::string& fileName, tvzd& v, const CifReadRules& rules) {
  TextFile f;
  if (OpenTextFile(f, fileName) != 0) return 2;
  auto cry = std::make_unique<tcry>();
  ReadCifBlockCry(f, v, *cry, rules);
  f.Close();
  if (v.AtomCount < 1) return 2;
  v.FileName = ExpandFileName(fileName);
  return 0;
}

}  // namespace morvelan
