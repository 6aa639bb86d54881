// The CIF reader. A block splitter cuts a file into its data blocks; each
// block is read alone. Lines are compacted before they are interpreted; a
// loop's values are CIF values (quoted or bare) in one stream, one row per
// tag count, and every value the structure uses is checked.
#include "suite/structure/cif_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_chemistry.h"

namespace morvelan {

namespace {

constexpr double EightPiSquared = 78.95683521;
constexpr int MaxCifColumns = 100;
constexpr double DefaultBiso = 0.8;  // of an atom without a displacement value

// The header texts of the atom-site columns, kinds 1..10.
const std::array<const char*, 10> AtomSiteColumns = {
    "_atom_site_label",         "_atom_site_type_symbol",     "_atom_site_symmetry_multiplicity",
    "_atom_site_wyckoff_symbol", "_atom_site_fract_x",         "_atom_site_fract_y",
    "_atom_site_fract_z",        "_atom_site_occupancy",       "_atom_site_b_iso_or_equiv",
    "_atom_site_u_iso_or_equiv"};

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

// The values of a line in a loop: blank-separated, a value in quotes (' or
// ") may hold blanks and ends at its quote followed by a blank; an unquoted
// word beginning with '#' starts a comment that ends the line. A quote that
// nothing closes sets `unclosed`.
std::vector<std::string> RowItems(const std::string& line, bool* unclosed = nullptr) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const char q = line[i];
    if (q == '#') break;
    if (q == '\'' || q == '"') {
      size_t end = i + 1;
      while (end < line.size() && !(line[end] == q && (end + 1 == line.size() || line[end + 1] == ' '))) ++end;
      if (end >= line.size() && unclosed) *unclosed = true;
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

// Whether a value of the line opens with a quote that no quote followed by a
// blank (or the line's end) closes: the line is damaged, and its values
// cannot be told apart.
bool UnclosedQuote(const std::string& line) {
  bool unclosed = false;
  RowItems(line, &unclosed);
  return unclosed;
}

bool IsUnknownValue(const std::string& item) { return item == "?"; }

// A number as CIF writes one: a sign, digits with at most one point (or
// the decimal comma of some locales' exports), an exponent, and a standard
// uncertainty in parentheses ("1.234(5)", "-.5e-3"). Anything else
// ("0.5*3", "0x10", "1/2") is no number, whatever a general number reader
// would make of it.
bool CifNumberText(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digits = [&]() {
    const size_t from = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - from;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && (text[i] == '.' || text[i] == ',')) {  // a decimal comma is taken for the point
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i < n && text[i] == '(') {
    ++i;
    if (digits() == 0 || i >= n || text[i] != ')') return false;
    ++i;
  }
  return i == n;
}

bool CifValueEsd(const std::string& text, double& value, double& esd) {
  value = esd = 0;
  return CifNumberText(text) && StrToValueEsd(text, value, esd);
}

// A line as the reader compares it: CIF data names and the reserved words
// loop_ and data_ are case-blind ("_ATOM_SITE_LABEL", "LOOP_", "Data_x"),
// and are folded to lower case; values keep their case.
std::string FoldCifNames(const std::string& line) {
  if (line.empty()) return line;
  auto lowered = [](std::string w) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  };
  const size_t end = std::min(line.find(' '), line.size());
  const std::string first = line.substr(0, end);
  if (line[0] == '_') return lowered(first) + line.substr(end);
  if (lowered(first) == "loop_") return "loop_" + line.substr(end);
  if (first.size() >= 5 && lowered(first.substr(0, 5)) == "data_") return "data_" + line.substr(5);
  return line;
}
bool IsDefaultValue(const std::string& item) { return item == "."; }

// The element a type symbol or label begins with (Fe3+ -> Fe, OW3 -> O,
// CA1 -> Ca); empty when its letters name none.
std::string ElementOfText(const std::string& text) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  if (text.empty() || !letter(text[0])) return std::string();
  std::string one(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  if (text.size() > 1 && letter(text[1])) {
    std::string two = one + static_cast<char>(std::tolower(static_cast<unsigned char>(text[1])));
    if (ElementNo(two) > 0) return two;
  }
  return ElementNo(one) > 0 ? one : std::string();
}

class CifBlockReader {
public:
  CifBlockReader(const CifBlockText& block, tvzd& v, tcry& cry, const CifReadRules& rules)
      : block_(block), v_(v), cry_(cry), rules_(rules) {}
  void Read();

private:
  // A loop being read: its tags, then its values as one stream cut into rows
  // of one value per tag.
  struct Loop {
    bool header = false, rows = false;
    std::vector<std::string> tags;
    std::vector<std::string> shownTags;  // as the file spells them, for the messages
    std::vector<std::string> pending;  // the values of the row being read
    int64_t rowLine = 0;               // the line where that row began
    int64_t splitLine = 0;             // the first line where a row went on to the next line
    bool atoms = false;
    int operatorColumn = -1;
  };

  void HandleCifLine(const std::string& line);
  bool ReadCifValue(const std::string& line, const std::string& tag, std::string& value);
  // A tag's value of the structure program's reading: the rest of the line,
  // else the next line, unquoted.
  // A value of one item: more than one refuses the block.
  std::string TagValue(const std::string& line, const std::string& value, bool wholeText = false);
  std::string SingleValue(const std::string& line, const std::string& tag, const std::string& value);
  void FollowLoop(const std::string& line);
  void BeginRows();
  void Feed(const std::vector<std::string>& items);
  void EndLoop();
  void LoopRow(const std::vector<std::string>& row);
  void AtomRow(const std::vector<std::string>& row);
  void OperatorRow(const std::vector<std::string>& row);
  void AddOperator(const std::string& text, int64_t line);
  void CellValue(const std::string& tag, const std::string& value, double& x, double& esd, bool& seen);
  void Fail(int64_t line, const std::string& text);
  // The next line of the block, and its number in the file (the number the
  // messages give).
  bool Eof() const { return next_ >= block_.Lines.size(); }
  std::string NextLine() {
    lineNumber_ = block_.FirstLine + static_cast<int64_t>(next_);
    return block_.Lines[next_++];
  }

  const CifBlockText& block_;
  size_t next_ = 0;
  tvzd& v_;
  tcry& cry_;
  const CifReadRules rules_;
  int mode_ = 0;  // 0 none, 1 citation journal lines, 2 author lines
  std::array<int, MaxCifColumns> kind_{};
  int columns_ = 0;  // atom-site columns with a kind (at most MaxCifColumns)
  std::string codeText_, journalName_, journalPage_, journalVolume_, journalYear_, multText_;
  Loop loop_;
  int operatorLoops_ = 0;
  bool operatorsBad_ = false;
  std::vector<Op34> otherOperators_;  // a second operator loop
  std::array<bool, 6> cellSeen_{};
  int64_t lineNumber_ = 0;
  int64_t operatorsLine_ = 0;  // the line of the first operator
  std::string awaiting_;       // a data name outside a loop whose value has not come
  int64_t awaitingLine_ = 0;
  bool tagLooped_ = false;     // the line's name was taken as a loop column
  std::string shownLine_;      // the line being read before its names were folded
  std::map<std::string, int64_t> names_;  // the block's data names and the lines that give them
  std::map<std::string, int64_t> rows_;  // the atom rows read and the lines where they begin
};

void CifBlockReader::Fail(int64_t line, const std::string& text) {
  if (cry_.Error.empty()) cry_.Error = line > 0 ? FormatText("line %d: %s", static_cast<int>(line), text) : text;
}

std::string CifBlockReader::TagValue(const std::string& line, const std::string& value, bool wholeText) {
  std::string s = value;
  if (s == line) s = Eof() ? std::string() : CompactSpaces(NextLine());
  if (wholeText) return UnquoteValue(s);  // a symbol written unquoted with its blanks
  const std::vector<std::string> items = RowItems(s);
  return items.empty() ? std::string() : items.front();
}

std::string CifBlockReader::SingleValue(const std::string& line, const std::string& tag, const std::string& value) {
  std::string s = value;
  if (s == line) s = Eof() ? std::string() : CompactSpaces(NextLine());
  const std::vector<std::string> items = RowItems(s);
  // (a tag where the value should stand is a value missing, told by the caller)
  if (items.size() > 1 && !StartsWith(items.front(), "_"))
    Fail(lineNumber_, FormatText("%s holds %d values: %s", tag, static_cast<int>(items.size()), CutUtf8(s, 80)));
  return items.empty() ? std::string() : items.front();
}

void CifBlockReader::CellValue(const std::string& tag, const std::string& value, double& x, double& esd,
                               bool& seen) {
  const int64_t line = lineNumber_;
  seen = true;
  // (an angle of 360 degrees or more is no angle: 1e30 is a number; one
  // that makes no cell is the cell's check)
  if (!CifValueEsd(value, x, esd) || !(x > 0) || (Contains(tag, "_angle_") && !(x < 360)))
    Fail(line, FormatText("%s '%s' cannot be read", tag, value));
}

void CifBlockReader::FollowLoop(const std::string& line) {
  if (line == "loop_") {
    EndLoop();
    loop_ = Loop{};
    loop_.header = true;
    columns_ = 0;
    return;
  }
  if (StartsWith(line, "_")) {
    if (loop_.header) {
      const std::string tag = line.substr(0, line.find(' '));
      if (IsOperatorTag(tag)) loop_.operatorColumn = static_cast<int>(loop_.tags.size());
      // Column c of the rows is tag c; only atom-site tags have a kind.
      const bool atomSite = Contains(tag, "_atom_site_") && !Contains(tag, "_atom_site_aniso_");
      int kind = 0;
      if (atomSite) {
        loop_.atoms = true;
        for (int k = 0; k < 10; ++k)
          if (Contains(tag, AtomSiteColumns[static_cast<size_t>(k)])) kind = k + 1;
      }
      if (columns_ < MaxCifColumns) kind_[static_cast<size_t>(columns_++)] = kind;
      else if (atomSite) AddMessage(FormatText("qcifat: %s %s", codeText_, line));
      loop_.tags.push_back(tag);
      loop_.shownTags.push_back(shownLine_.substr(0, std::min(tag.size(), shownLine_.size())));
      const std::string rest = line.substr(tag.size());
      if (!rest.empty() && rest[1] != '#') {  // a tag with its value on the line ends the header
        EndLoop();
        loop_ = Loop{};
      } else {
        tagLooped_ = true;
      }
    } else if (loop_.rows) {
      EndLoop();
      loop_ = Loop{};
    }
    return;
  }
  if (StartsWith(line, "data_")) {
    EndLoop();
    loop_ = Loop{};
    return;
  }
  if (StartsWith(line, "#")) return;  // a comment is no value and ends nothing
  // a loop names its columns before its values: a value first is a name
  // lost or moved
  if (loop_.header && loop_.tags.empty()) Fail(lineNumber_, "a value where the loop's data names stand: " + CutUtf8(line, 80));
  if (loop_.header) BeginRows();
  if (!loop_.rows) return;
  // A text field (its closing ';' line arrives here) is one value.
  Feed(StartsWith(line, ";") ? std::vector<std::string>{std::string()} : RowItems(line));
}

void CifBlockReader::BeginRows() {
  loop_.header = false;
  loop_.rows = true;
  if (loop_.operatorColumn >= 0) ++operatorLoops_;
}

void CifBlockReader::Feed(const std::vector<std::string>& items) {
  const int64_t line = lineNumber_;
  for (const std::string& item : items) {
    if (loop_.pending.empty()) loop_.rowLine = line;
    loop_.pending.push_back(item);
    if (loop_.pending.size() == loop_.tags.size()) {
      std::vector<std::string> row;
      row.swap(loop_.pending);
      LoopRow(row);
    }
  }
  if (!loop_.pending.empty() && loop_.splitLine == 0) loop_.splitLine = loop_.rowLine;
}

void CifBlockReader::EndLoop() {
  // (any loop: its values fill whole rows, or a value was lost or moved)
  if (loop_.rows && !loop_.pending.empty() && !loop_.tags.empty())
    Fail(loop_.splitLine > 0 ? loop_.splitLine : loop_.rowLine,
         FormatText("the loop of %s ends inside a row: %d values for %d columns", loop_.shownTags.front(),
                    static_cast<int>(loop_.pending.size()), static_cast<int>(loop_.tags.size())));
  loop_.pending.clear();
  loop_.rows = loop_.header = false;
}

void CifBlockReader::LoopRow(const std::vector<std::string>& row) {
  if (loop_.operatorColumn >= 0) OperatorRow(row);
  if (loop_.atoms) AtomRow(row);
}

void CifBlockReader::OperatorRow(const std::vector<std::string>& row) {
  AddOperator(row[static_cast<size_t>(loop_.operatorColumn)], loop_.rowLine);
}

void CifBlockReader::AddOperator(const std::string& text, int64_t line) {
  if (operatorsLine_ == 0) operatorsLine_ = line;
  std::vector<Op34>& ops = operatorLoops_ > 1 ? otherOperators_ : cry_.Operators;
  Op34 op{};
  if (ops.size() >= static_cast<size_t>(MaxSymOps)) {
    Fail(line, FormatText("more than %d symmetry operators", static_cast<int>(MaxSymOps)));
    operatorsBad_ = true;
    return;
  }
  if (!CifOperatorFromText(text, op)) {
    Fail(line, FormatText("symmetry operator '%s' cannot be read", text));
    operatorsBad_ = true;
    return;
  }
  // An operator listed twice is one operator: the group is that of the
  // distinct operators.
  for (const Op34& known : ops)
    if (SameOperatorsModuloCells({known}, {op})) return;
  ops.push_back(op);
}

void CifBlockReader::Read() {
  ClearCry(cry_);
  ClearVzd(v_);
  v_.DeriveFormulaUnits = true;  // until the block gives its Z
  cry_.Phase = rules_.StructureNumber;
  if (block_.Lines.empty()) return;
  NextLine();  // the block's "data_" line
  bool textBlock = false;
  while (!Eof()) {
    const std::string raw = NextLine();
    std::string line = CompactSpaces(raw);
    const int64_t thisLine = lineNumber_;
    const size_t after = next_;
    shownLine_ = line;
    if (!textBlock) line = FoldCifNames(line);
    if (!textBlock && !StartsWith(line, ";")) {
      if (!ControlByteIn(raw).empty())
        Fail(lineNumber_, ControlByteIn(raw) + ": " + CutUtf8(line, 80));
      else if (UnclosedQuote(line))
        Fail(lineNumber_, "a quote that is not closed: " + CutUtf8(line, 80));
    }
    // A data name outside a loop takes the next value; a value that no
    // name and no loop takes is a row that lost its loop (data names
    // standing among the rows end the loop, and the rows after them would
    // be dropped unread).
    const bool name = StartsWith(line, "_");
    const bool word = line == "loop_" || StartsWith(line, "data_");
    // A data name stands once in a block: given twice, no reader can tell
    // which value is meant (the later must not silently win).
    if (!textBlock && name) {
      const std::string tag = line.substr(0, line.find(' '));
      const auto known = names_.emplace(tag, thisLine);
      if (!known.second)
        Fail(thisLine, FormatText("%s is given twice (lines %d and %d)", shownLine_.substr(0, tag.size()),
                                  static_cast<int>(known.first->second), static_cast<int>(thisLine)));
    }
    if (!textBlock && !line.empty() && !StartsWith(line, "#")) {
      if (!awaiting_.empty()) {
        if (name || word) Fail(awaitingLine_, awaiting_ + " has no value");
        awaiting_.clear();
      } else if (!name && !word && !StartsWith(line, ";") && !loop_.header && !loop_.rows) {
        Fail(thisLine, "a value that no data name or loop takes: " + CutUtf8(line, 80));
      }
    }
    if (StartsWith(line, ";")) {
      textBlock = !textBlock;
      if (!textBlock) HandleCifLine(line);
    } else if (!textBlock && !line.empty()) {
      tagLooped_ = false;
      HandleCifLine(line);
      // a name without its value on the line, whose value no handler read
      // from the next line
      const size_t blank = line.find(' ');
      const bool bare = blank == std::string::npos || line[blank + 1] == '#';
      if (name && !tagLooped_ && bare && next_ == after) {
        awaiting_ = line;
        awaitingLine_ = thisLine;
      }
    }
    ProcessMessages();
  }
  if (!awaiting_.empty()) Fail(awaitingLine_, awaiting_ + " has no value");
  EndLoop();
  if (operatorLoops_ > 1 && !SameOperatorsModuloCells(cry_.Operators, otherOperators_))
    Fail(0, "two symmetry-operator loops give different operators");
  const char* cellTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  // An angle left out is 90 degrees only where the group fixes it so
  // (orthorhombic, tetragonal and cubic groups): in a triclinic, monoclinic,
  // trigonal or hexagonal cell the default would be another cell, without
  // a word.
  int groupNumber = -1;
  for (int k = 0; k < 6; ++k)
    if (!cellSeen_[static_cast<size_t>(k)] && v_.AtomCount > 0) {
      if (k < 3) {
        Fail(0, FormatText("%s missing", cellTags[k]));
        continue;
      }
      if (groupNumber < 0) {
        groupNumber = SpgDir.empty() ? 0 : ListingGroupNumber(cry_.SymbolText);
        if (groupNumber == 0 && !SpgDir.empty()) groupNumber = ListingGroupNumberOfOperators(cry_.Operators);
        const std::string symbol = DelBlanks(UnquoteValue(cry_.SymbolText));
        if (groupNumber == 0 && (symbol == "P1" || symbol == "P-1" || cry_.Operators.size() == 1)) groupNumber = 1;
      }
      // (without the listings a group of another symbol keeps the default:
      // nothing is known to contradict it)
      const bool rightAngled = (groupNumber >= 16 && groupNumber <= 142) || groupNumber >= 195 || groupNumber == 0;
      if (rightAngled) v_.CellAng[k - 3] = 90;
      else Fail(0, FormatText("%s missing: the group does not fix it", cellTags[k]));
    }
  if (operatorsBad_) cry_.Operators.clear();
  // Without a symbol and without operators the block gives the structure
  // program no group: P 1 would be a guess. (The batch programs keep the
  // block's symbol, none here, as their rules write it.)
  auto given = [](const std::string& t) {
    const std::string s = DelBlanks(UnquoteValue(t));
    return !s.empty() && s != "?" && s != ".";
  };
  if (rules_.GroupFromListings && v_.AtomCount > 0 && !given(cry_.SymbolText) && !given(cry_.HallSymbol) &&
      cry_.Operators.empty() && !operatorsBad_)
    Fail(0, "No Space Group/No Symmetry information in this file");
  if (rules_.ListVariant && v_.AtomCount < 1) return;  // the cleared structure stays
  if (!journalName_.empty() && !journalVolume_.empty() && !journalPage_.empty() && !journalYear_.empty())
    cry_.Journal = FormatText("%s %s, %s (%s)", journalName_, journalVolume_, journalPage_, journalYear_);
  const bool keepQuestionName = rules_.ListVariant && cry_.ChemName.str() == "?";
  CryToVzd(cry_, v_, codeText_, rules_.DefaultTemperature);
  if (keepQuestionName) cry_.ChemName = "?";
  if (rules_.GroupFromListings && cry_.Error.empty() && v_.AtomCount > 0 && !SpgDir.empty()) {
    const CifGroupChoice group = ChooseCifGroup(cry_.SymbolText, cry_.HallSymbol, cry_.Operators);
    if (!group.Error.empty()) {
      // the operators' lines name where the group stands (a symbol without listing has none)
      Fail(cry_.Operators.empty() ? 0 : operatorsLine_, group.Error);
      return;
    }
    if (!group.Note.empty()) AddMessage(group.Note);
    if (!group.Symbol.empty()) {
      v_.SpaceGroup = group.Symbol;
      v_.GroupName = group.Symbol;
    }
    if (group.OwnOperators) {
      v_.SymOpCount = static_cast<int>(cry_.Operators.size());
      for (int n = 1; n <= v_.SymOpCount; ++n) v_.SymOp[n] = cry_.Operators[static_cast<size_t>(n - 1)];
    }
  }
}

bool CifBlockReader::ReadCifValue(const std::string& line, const std::string& tag, std::string& value) {
  if (value == line) value = Eof() ? std::string() : CompactSpaces(NextLine());
  value = UnquoteValue(value);
  if (value.empty() && tag == "_citation_title" && !Eof()) value = UnquoteValue(CompactSpaces(NextLine()));
  if (value.empty()) return false;
  if (value[0] == ';') {
    std::string text = value.substr(1);
    if (!text.empty()) text += " ";
    while (!Eof()) {
      std::string s = NextLine();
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
  FollowLoop(line);
  const int previousMode = mode_;
  if (StartsWith(line, "#") || StartsWith(line, ";") || StartsWith(line, "_") || line == "loop_" ||
      StartsWith(line, "data_"))
    mode_ = 0;

  auto begins = [&line](std::initializer_list<const char*> tags) {
    for (const char* t : tags)
      if (StartsWith(line, t)) return std::string(t);
    return std::string();
  };
  std::string tag, text;
  if (!begins({"_database_code_icsd", "_cod_database_code"}).empty()) {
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

  if (!(tag = begins({"_symmetry_space_group_name_h-m", "_space_group_name_h-m", "_space_group.name_h-m"}))
           .empty()) {
    value = TagValue(line, value, true);
    cry_.SymbolText = UnquoteValue(value);
    cry_.SpaceGroup =
        rules_.ListVariant ? CifListSymbol(value, rules_.RemoveUnderscores) : CifSpaceGroupSymbol(value);
  }
  // One operator (that of P 1) may stand as a plain item, not in a loop.
  if (!tagLooped_ && IsOperatorTag(line)) {
    const int64_t itemLine = lineNumber_;
    const std::string op = TagValue(line, value, true);
    ++operatorLoops_;
    AddOperator(op, itemLine);
  }
  if (!begins({"_symmetry_space_group_name_hall", "_space_group_name_hall", "_space_group.name_hall"}).empty())
    cry_.HallSymbol = TagValue(line, value, true);
  if (StartsWith(line, "_cell_formula_units_z")) {
    double z = 0;
    StrToRealOk(SingleValue(line, "_cell_formula_units_z", value), z);
    v_.FormulaUnits = -z;
    v_.DeriveFormulaUnits = false;
  }
  const char* cellTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int k = 0; k < 6; ++k)
    if (StartsWith(line, cellTags[k]) && (line.size() == std::strlen(cellTags[k]) || line[std::strlen(cellTags[k])] == ' ')) {
      const std::string item = SingleValue(line, cellTags[k], value);
      if (k < 3) CellValue(cellTags[k], item, v_.CellLen[k], v_.CellLenEsd[k], cellSeen_[static_cast<size_t>(k)]);
      else
        CellValue(cellTags[k], item, v_.CellAng[k - 3], v_.CellAngEsd[k - 3], cellSeen_[static_cast<size_t>(k)]);
    }
}

void CifBlockReader::AtomRow(const std::vector<std::string>& row) {
  bool x = false, y = false, z = false;
  for (int c = 0; c < columns_; ++c) {
    x = x || kind_[static_cast<size_t>(c)] == 5;
    y = y || kind_[static_cast<size_t>(c)] == 6;
    z = z || kind_[static_cast<size_t>(c)] == 7;
  }
  if (!(x && y && z)) return;
  const int limit = std::min(rules_.AtomLimit, MaxAtoms);
  if (v_.AtomCount >= limit) {
    if (!cry_.TooManyReported) AddMessage(FormatText("%d. Phase: too many atoms, maximum is %d", cry_.Phase, limit));
    cry_.TooManyReported = true;
    return;
  }
  const int i = ++v_.AtomCount;
  std::string label, element;
  const int count = std::min(columns_, static_cast<int>(row.size()));
  for (int c = 0; c < count; ++c) {
    std::string item = row[static_cast<size_t>(c)];
    const int kind = kind_[static_cast<size_t>(c)];
    const std::string tag =
        c < static_cast<int>(loop_.shownTags.size()) ? loop_.shownTags[static_cast<size_t>(c)] : std::string();
    auto number = [&](double& value, double& esd, const char* defaultText, double fallback) {
      if (IsDefaultValue(item) && defaultText) {
        value = fallback;
        esd = 0;
        return;
      }
      if (!CifValueEsd(item, value, esd))
        Fail(loop_.rowLine, FormatText("%s '%s' of atom %s cannot be read", tag, item, label));
    };
    double value = 0, esd = 0;
    switch (kind) {
      case 1:
        if (StartsWith(item, "Wat")) item = "O" + item.substr(3);
        label = item;
        v_.Label[i] = PadTo(Copy(item, 1, 4), 4);
        break;
      case 2:
        if (IsUnknownValue(item) || IsDefaultValue(item)) break;
        v_.Charge[i] = ChargeOfTypeSymbol(item);
        element = ElementOfText(item);
        // a type symbol names a species: "0.5" is a value of another column
        // that a lost or extra value moved here
        if (element.empty())
          Fail(loop_.rowLine, FormatText("%s '%s' names no element", tag, item));
        break;
      case 3:
        StrToIntOk(item, cry_.Mult[i]);
        multText_ = IsUnknownValue(item) || IsDefaultValue(item) ? std::string() : item;
        break;
      case 4:
        v_.Wyckoff[i] = IsUnknownValue(item) || IsDefaultValue(item) ? std::string() : Copy(multText_ + item, 1, 4);
        break;
      case 5:
      case 6:
      case 7:
        number(value, esd, nullptr, 0);
        v_.Xyz[i][kind - 5] = value;
        v_.XyzEsd[i][kind - 5] = esd;
        break;
      case 8: number(v_.Occupancy[i], v_.OccupancyEsd[i], ".", 1); break;
      case 9:
        number(v_.Biso[i], v_.BisoEsd[i], ".", DefaultBiso);
        cry_.DispKind = 'B';
        break;
      case 10:
        number(value, esd, ".", DefaultBiso / EightPiSquared);
        v_.Biso[i] = EightPiSquared * value;
        v_.BisoEsd[i] = EightPiSquared * esd;
        cry_.DispKind = 'U';
        break;
      default: break;
    }
  }
  if (label.empty() || IsUnknownValue(label)) {
    Fail(loop_.rowLine, FormatText("atom label '%s' cannot be used", label));
    return;
  }
  // A row given again whole is the same atom twice (a row repeated); atoms
  // of one label on other positions stay, as the batch tables tell them apart.
  std::string whole;
  for (const std::string& item : row) whole += item + '\n';
  const auto known = rows_.emplace(whole, loop_.rowLine);
  if (!known.second)
    Fail(loop_.rowLine, FormatText("the atom row of line %d given again (lines %d and %d)",
                                   static_cast<int>(known.first->second), static_cast<int>(known.first->second),
                                   static_cast<int>(loop_.rowLine)));
  // The element: the type symbol's, else the label's leading letters. The
  // label stays as written; the type's element is carried beside it (a
  // mixed site Si1 typed Al stays Si1 and is aluminium).
  const bool typed = !element.empty();
  if (element.empty()) element = ElementOfText(label);
  v_.ElementSymbol[i] = element;
  if (typed) v_.ElementLabel[i] = v_.Label[i];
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
  cry.SymbolText.clear();
  cry.HallSymbol.clear();
  cry.Error.clear();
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

bool NextCifBlock(TextFile& f, CifBlockText& block) {
  block = CifBlockText{};
  while (!f.Eof()) {
    const int64_t line = f.LinesRead() + 1;
    std::string s = f.ReadLine();
    if (!StartsWith(FoldCifNames(CompactSpaces(s)), "data_")) continue;
    block.FirstLine = line;
    block.Name = CompactSpaces(s).substr(5);
    block.Lines.push_back(std::move(s));
    break;
  }
  if (block.Lines.empty()) return false;
  // A text field may hold any line, "data_" lines too.
  bool textField = false;
  while (!f.Eof()) {
    std::string s = f.ReadLine();
    const std::string c = FoldCifNames(CompactSpaces(s));
    if (StartsWith(c, ";")) textField = !textField;
    else if (!textField && StartsWith(c, "data_")) {
      f.UnreadLine(s);
      break;
    }
    block.Lines.push_back(std::move(s));
  }
  return true;
}

void ReadCifBlock(const CifBlockText& block, tvzd& v, tcry& cry, const CifReadRules& rules) {
  CifBlockReader reader(block, v, cry, rules);
  reader.Read();
}

void ReadCifBlockCry(TextFile& f, tvzd& v, tcry& cry, const CifReadRules& rules) {
  CifBlockText block;
  NextCifBlock(f, block);
  ReadCifBlock(block, v, cry, rules);
  if (cry.Error.empty()) return;
  // A damaged block is refused by name and line (no half-read structure);
  // the file's other blocks are read on their own.
  cry.Error = FormatText("data_%s: %s", block.Name, cry.Error);
  ClearVzd(v);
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
    for (int i = 1; i <= v.AtomCount; ++i) v.Biso[i] = DefaultBiso;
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
  CifBlockText block;
  NextCifBlock(f, block);
  ReadCifBlock(block, v, *cry, rules);
  f.Close();
  if (!cry->Error.empty()) {
    AddMessage(rules.ListVariant ? FormatText("%s: data_%s: %s", fileName, block.Name, cry->Error)
                                 : FormatText("%s: %s", fileName, cry->Error));
    ClearVzd(v);  // no half-read structure
    return 2;
  }
  if (v.AtomCount < 1) {
    if (!rules.ListVariant) AddMessage(FormatText("%s: no atom sites", fileName));
    return 2;
  }
  v.FileName = ExpandFileName(fileName);
  return 0;
}

}  // namespace morvelan
