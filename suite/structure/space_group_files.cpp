// Space-group symbols, the .spg listings and .sym files, and the symmetry
// loading of a structure record.
#include "suite/structure/space_group_files.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

// Turns a space-group symbol, a file name or CIF data into the operators and names of a structure
// record. ReadSpgFile parses a listing; for lookups the listings are gathered into a shared index
// that ChooseCifGroup searches by symbol, Hall symbol or operators. LoadSymmetry runs the loading
// path: ReadGroupFile fills the operators, ReadCrystalSystem compares group and cell, and a
// changed setting sends ExpandSymmetry round again. Operators sit at 1 to SymOpCount, and a count
// above zero on entry to ReadGroupFile means they are the structure's own and are kept.
constexpr int MaxSymbolLength = 100;
constexpr int MaxGroupFileChanges = 4;  // R <-> H switches of one load (one is ever needed)

std::string TooBigMessage() { return "Too big general position, maximum is " + std::to_string(MaxSymOps); }

void LineError(const std::string& path, int64_t line) {
  AddMessage(path + ": line " + std::to_string(line) + " cannot be read");
}

// A number of a listing or symmetry file: a decimal or a fraction a/b
// (b = 0 gives 0).
bool ReadFraction(const std::string& text, double& v) {
  std::string s = DelBlanks(text);
  size_t slash = s.find('/');
  if (slash == std::string::npos) return PlainTextToReal(s, v);
  double a = 0, b = 0;
  if (!PlainTextToReal(s.substr(0, slash), a) || !PlainTextToReal(s.substr(slash + 1), b)) return false;
  v = b == 0 ? 0 : a / b;
  return true;
}

// The twelve numbers after the first '[' of a ":= matrix" line, row by row
// (r1, r2, r3, t); ',' and ']' separate, further '[' are brackets only.
bool ParseMatrixLine(const std::string& line, Op34& op) {
  size_t open = line.find('[');
  if (open == std::string::npos) return false;
  std::string s = line.substr(open + 1);
  for (char& c : s)
    if (c == ']') c = ',';
    else if (c == '[') c = ' ';
  // k counts the numbers accepted so far and also gives the place: k / 4 is the row and k % 4 the
  // column, so k = 7 is row 1, column 3, the y translation.
  int k = 0;
  while (!s.empty()) {
    std::string item;
    CutHead(s, item, ',');
    // Turning ']' into ',' leaves empty items wherever "],[" stood, so blanks are skipped and not
    // counted as numbers.
    if (DelBlanks(item).empty()) continue;
    // A thirteenth number refuses the line, just as fewer than twelve do at the end.
    if (k == 12) return false;
    double x = 0;
    if (!ReadFraction(item, x)) return false;
    op[k / 4][k % 4] = x;
    ++k;
  }
  return k == 12;
}

// Blank-separated numbers of one line.
bool ParseNumbers(const std::string& line, double* out, int n) {
  std::string s = CompactSpaces(line);
  for (int k = 0; k < n; ++k) {
    std::string item;
    CutHead(s, item, ' ');
    if (!ReadFraction(item, out[k])) return false;
  }
  // Text left over after n numbers is a failure too, so a row with a thirteenth value is refused.
  // The output may already be partly filled when false is returned.
  return DelBlanks(s).empty();
}

void ParseGroupLine(const std::string& line, tvzd& v) {
  // The line is eaten word by word from the front. "Space Group 14 C2h^5 P21/c = P121/c1" gives
  // number 14, short name P21/c and full name P121/c1. A second "= word" replaces the short name,
  // and without any "=" both names are the same. What remains goes to GroupRest.
  std::string s = CompactSpaces(line), w, tail;
  CutHead(s, w, ' ');  // Space
  CutHead(s, w, ' ');  // Group
  CutHead(s, w, ' ');
  CutTail(w, tail, ':');
  int number = 0;
  v.GroupNumber = StrToIntOk(w, number) ? number : 0;
  CutHead(s, w, ' ');  // Schoenflies symbol
  CutHead(s, w, ' ');
  CutTail(w, tail, ':');
  v.GroupShortName = w;
  bool full = false;
  if (Contains(s, "=")) {
    // Two cuts are needed for each "=": the first takes the sign itself, the second the word after
    // it.
    CutHead(s, w, ' ');
    CutHead(s, w, ' ');
    v.GroupName = w;
    full = true;
  }
  if (Contains(s, "=")) {
    CutHead(s, w, ' ');
    CutHead(s, w, ' ');
    v.GroupShortName = w;
  }
  v.GroupRest = s;
  if (!full) v.GroupName = v.GroupShortName;
}

bool HasFolderPart(const std::string& name) {
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

std::string FolderOf(const std::string& path) {
  std::string d, n, e;
  SplitFilePath(path, d, n, e);
  return d;
}

char LastChar(const std::string& s) { return s.empty() ? '\0' : s.back(); }

// The reader of a listing only ever raises the inversion and centrosymmetry flags, so they must be
// lowered here first or they would carry over from the group read before.
void ClearGroupNames(tvzd& v) {
  v.GroupName = "";
  v.GroupShortName = "";
  v.GroupRest = "";
  v.GroupNumber = 0;
  v.FromSginfo = false;
  v.InversionOffOrigin = false;
  v.Centrosymmetric = false;
}

// Equal operators, translations modulo whole cells.
bool SameOperatorModuloCells(const Op34& a, const Op34& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a[r][c] - b[r][c]) > 1e-6) return false;
    // Only the distance from the nearest whole number counts: 0.75 and -0.25 differ by 1 and are
    // equal. The tolerance of 1e-4 also lets 0.3333 pass for 1/3, while 0.333 does not.
    const double d = a[r][3] - b[r][3];
    if (std::fabs(d - std::round(d)) > 1e-4) return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------------ symbols

std::string NormaliseGroupSymbol(const std::string& symbol) {
  std::string s = LowerCase(CutUtf8(symbol, MaxSymbolLength));
  std::string tail;
  // A closing r or s is a setting letter and is written as a capital, so "FD-3MS" becomes
  // "Fd-3mS". It is taken off first so that a lone "r" ends as "R" and is not handled twice.
  if (!s.empty() && (s.back() == 'r' || s.back() == 's')) {
    tail = std::string(1, static_cast<char>(s.back() - 'a' + 'A'));
    s.pop_back();
  }
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s + tail;
}

// File names cannot hold the slash of a symbol, so P21/c is looked for under the stem P21c. Each
// place that compares a symbol with a listing's name has to go through this step.
void GroupFileStem(std::string& symbol) { DeleteChars(symbol, " /\\"); }

void StripSettingLetter(std::string& symbol) {
  // Symbols of one or two characters are left whole; S and R are not removed here.
  if (symbol.size() > 2 && std::string("zZhH").find(symbol.back()) != std::string::npos) symbol.pop_back();
}

std::string FormattedGroupName(const std::string& symbol) {
  std::string s = DelBlanks(symbol);
  if (s.empty()) return s;
  s = LowerCase(s);
  if (s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  // 1-based character access; p[0..2] are the insertion points p1..p3 (a
  // blank goes before character p).
  auto at = [&s](int k) { return k >= 1 && k <= static_cast<int>(s.size()) ? s[k - 1] : '\0'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  int n = static_cast<int>(s.size());
  // Starts from one part per character after the lattice letter, with blanks due before characters
  // 2, 3 and 4. Each bar, slash and screw axis then lowers the count and moves the later points.
  // For P21/c the points go from 2, 3, 4 to 2, 3, 6 at the slash and to 2, 6, 7 at the 21; the
  // last two lie past the end, which leaves "P 21/c".
  int parts = n - 1;
  int p[3] = {2, 3, 4};
  for (int k = 2; k <= n; ++k) {
    if (at(k) == '-') {
      --parts;
      for (int& q : p)
        if (q > k) ++q;
    } else if (at(k) == '/') {
      parts -= 2;
      for (int& q : p)
        if (q >= k) q += 2;
    }
  }
  // screw axes (21, 42, 63, ...) are one part
  if (s[0] != 'R')
    for (int k = 3; (parts == 2 || parts > 3) && k <= n; ++k) {
      if (digit(at(k - 1)) && digit(at(k)) && at(k) < at(k - 1)) {
        --parts;
        if (at(k + 1) == '/')
          for (int& q : p)
            if (q == k) q += 2;
        for (int& q : p)
          if (q >= k) ++q;
        ++k;
      }
    }
  // P213 counts as three parts, so the loop above does not touch it; its points are set by hand to
  // give "P 21 3".
  if (n >= 4 && s.compare(1, 3, "213") == 0) {
    p[1] = 4;
    p[2] = 5;
  }
  size_t bar = s.find("-3");
  // Only a bar standing at the second insertion point, as in the cubic Fd-3m, is dropped: the text
  // becomes "Fd3m" and then "F d 3 m". In R-3m the bar comes directly after the lattice letter and
  // stays, giving "R -3 m".
  if (bar != std::string::npos && static_cast<int>(bar) + 1 == p[1]) {
    for (size_t q; (q = s.find("-3")) != std::string::npos;) s.erase(q, 1);
    --p[2];
    n = static_cast<int>(s.size());
  }
  // Blanks go in from the last point to the first, so an insertion does not shift the points still
  // to be used. Points beyond the end are dropped.
  for (int i = 2; i >= 0; --i)
    if (p[i] <= n) s.insert(static_cast<size_t>(p[i] - 1), 1, ' ');
  return CutUtf8(s, MaxSymbolLength);
}

void FormatGroupName(tvzd& v) {
  if (!v.GroupName.empty()) v.GroupName = FormattedGroupName(v.GroupName);
}

std::string ShownGroupName(const tvzd& v) {
  std::string name = v.GroupName.str();
  std::string stem = v.SymFileName.str();
  if (stem.size() > 4 && LowerCase(stem.substr(stem.size() - 4)) == ".spg") stem.resize(stem.size() - 4);
  if (stem.size() < 3 || name.size() < 3) return name;
  // The setting is judged by the file stem, but the name must end in the same letter, in either
  // case, before that letter is replaced. Stem Fd-3mS with the name "F d 3 ms" gives "F d 3 m :1";
  // R counts only when the stem also begins with R.
  const char letter = stem.back();
  const bool origin1 = letter == 'S', rhombohedral = letter == 'R' && stem[0] == 'R';
  if (!(origin1 || rhombohedral) || std::tolower(static_cast<unsigned char>(name.back())) != std::tolower(letter))
    return name;
  name.pop_back();
  return TrimRightSpaces(name) + (origin1 ? " :1" : " :R");
}

bool SameOperatorsModuloCells(const std::vector<Op34>& first, const std::vector<Op34>& second) {
  if (first.size() != second.size()) return false;
  // Each operator of the second list can be matched once only. Without the marks a repeated
  // operator in the first list could hide one that is absent from it.
  std::vector<bool> used(second.size(), false);
  for (const Op34& a : first) {
    bool found = false;
    for (size_t j = 0; j < second.size() && !found; ++j)
      if (!used[j] && SameOperatorModuloCells(a, second[j])) used[j] = found = true;
    if (!found) return false;
  }
  return true;
}

std::string ListingSymbolOfOperators(const std::string& symbol, const std::vector<Op34>& operators) {
  auto listing = [](const std::string& s) {
    std::string stem = NormaliseGroupSymbol(s);
    GroupFileStem(stem);
    return JoinPath(SpgDir, stem + ".spg");
  };
  // The symbol comes back unchanged when its own listing exists, or when there are no operators to
  // decide by.
  if (operators.empty() || SpgDir.empty() || FileExists(listing(symbol))) return symbol;
  // Only the bar-less cubic symbols: lattice, a mirror or glide letter, then
  // the 3 that stands for -3 (no other group writes a letter before a 3).
  const std::string s = NormaliseGroupSymbol(DelBlanks(symbol));
  if (s.size() < 3 || std::string("PFI").find(s[0]) == std::string::npos ||
      std::string("mnad").find(s[1]) == std::string::npos || s[2] != '3')
    return symbol;
  const std::string barred = s.substr(0, 2) + "-" + s.substr(2);
  // Fd3m gives the candidates Fd-3m and Fd-3mS, the same group at its two origins. The operators
  // settle which one is returned; when neither agrees, the caller's symbol stands.
  std::vector<std::string> candidates{barred};
  if (barred.back() != 'S') candidates.push_back(barred + "S");
  auto group = std::make_unique<tvzd>();
  for (const std::string& c : candidates) {
    const std::string path = listing(c);
    if (!FileExists(path) || ReadSpgFile(path, *group) != 0) continue;
    std::vector<Op34> ops(group->SymOp.v + 0, group->SymOp.v + group->SymOpCount);
    if (SameOperatorsModuloCells(ops, operators)) return c;
  }
  return symbol;
}

// ------------------------------------------------------- the group of a CIF

namespace {

// One listing of SpgDir as the CIF reader looks it up.
struct ListingEntry {
  std::string symbol;        // the symbol whose listing this is (P21/c, Fd-3mS, R-3R)
  std::vector<std::string> keys;  // symbol keys: full and short symbol, cubic bars left out too
  // Blanks between words count in this key, unlike in the symbol keys.
  std::string hall;          // Hall symbol key
  int origin = 0;            // 1 or 2 for groups with two origins, else 0
  bool rhombohedralAxes = false;
  int number = 0;
  std::vector<Op34> ops;
};

// A symbol compared with another: no blanks, '_', '(' or ')', lower case.
std::string SymbolKey(const std::string& text) {
  std::string s = LowerCase(text);
  DeleteChars(s, " _()\t");
  return s;
}

// Blanks are tidied on both sides of the unquoting, since they may stand outside the quotes as
// well as inside.
std::string HallKey(const std::string& text) { return LowerCase(CompactSpaces(UnquoteValue(CompactSpaces(text)))); }

std::string AfterColon(const std::string& line) {
  const size_t p = line.find(':');
  return p == std::string::npos ? std::string() : CompactSpaces(line.substr(p + 1));
}

// Reads the file twice: the first twelve lines for the symbol headers, then the whole through
// ReadSpgFile for number, names and operators. `work` is only scratch space and is overwritten. A
// failed read gives an entry without operators, which ListingIndex drops.
ListingEntry ReadListingEntry(const std::string& path, const std::string& stem, tvzd& work) {
  ListingEntry e;
  std::string hm;
  TextFile f;
  if (f.Open(path) == 0)
    for (int n = 0; n < 12 && !f.Eof(); ++n) {
      const std::string line = f.ReadLine();
      if (StartsWith(line, "Hermann-Mauguin symbol:")) hm = AfterColon(line);
      if (StartsWith(line, "Hall symbol:")) e.hall = HallKey(AfterColon(line));
    }
  f.Close();
  if (ReadSpgFile(path, work) != 0) return ListingEntry{};
  e.number = work.GroupNumber;
  e.ops.assign(work.SymOp.v + 0, work.SymOp.v + work.SymOpCount);  // v[0] is operator 1
  std::string suffix;
  // The text after the colon names the setting: "F d -3 m :1" is cut into the symbol and origin 1,
  // and ":R" means rhombohedral axes.
  const size_t colon = hm.find(':');
  if (colon != std::string::npos) {
    suffix = DelBlanks(hm.substr(colon + 1));
    hm = hm.substr(0, colon);
  }
  e.origin = suffix == "1" ? 1 : suffix == "2" ? 2 : 0;
  e.rhombohedralAxes = suffix == "R";
  // The symbol as the suite writes it whose listing this file is.
  auto stemOf = [](const std::string& s) {
    std::string t = NormaliseGroupSymbol(s);
    GroupFileStem(t);
    return t;
  };
  std::string shortName = work.GroupShortName.str();
  std::string written = DelBlanks(hm) + (e.origin == 1 ? "S" : e.rhombohedralAxes ? "R" : "");
  // The symbol kept is one that leads back to this very file when ReadGroupFile forms its stem.
  // The short name is tried first, then the header's symbol with S or R added, and last the stem
  // itself, which always fits its file apart from case.
  if (stemOf(shortName) == stem) e.symbol = shortName;
  else if (stemOf(written) == stem) e.symbol = written;
  else e.symbol = stem;
  auto addKey = [&e](std::string k) {
    if (k.empty()) return;
    if (std::find(e.keys.begin(), e.keys.end(), k) == e.keys.end()) e.keys.push_back(k);
    if (e.number >= 195) {  // the cubic -3 is often written 3
      // The bars are erased from a copy, so fd-3m is found under both "fd-3m" and "fd3m".
      for (size_t p; (p = k.find("-3")) != std::string::npos;) k.erase(p, 1);
      if (std::find(e.keys.begin(), e.keys.end(), k) == e.keys.end()) e.keys.push_back(k);
    }
  };
  addKey(SymbolKey(hm));
  std::string shortKey = SymbolKey(shortName);
  // The setting letter is taken off the key so that the plain symbol finds every setting of the
  // group; ListingsOfSymbol then chooses between them by origin and axes.
  if ((e.origin == 1 || e.rhombohedralAxes) && shortKey.size() > 2 &&
      shortKey.back() == (e.origin == 1 ? 's' : 'r'))
    shortKey.pop_back();
  addKey(shortKey);
  return e;
}

// The listings of SpgDir, read once per folder.
const std::vector<ListingEntry>& ListingIndex() {
  static std::string folder;
  static std::vector<ListingEntry> index;
  // The index is built again when SpgDir changes, or while it is still empty. Files added later to
  // the same folder are not noticed. Callers hold pointers into this vector, and a rebuild makes
  // them invalid.
  if (folder == SpgDir && !index.empty()) return index;
  folder = SpgDir;
  index.clear();
  auto work = std::make_unique<tvzd>();
  for (const std::string& name : SpgFileNames("*.spg")) {
    // The pattern "*.spg" guarantees the four characters cut off here.
    std::string stem = name.substr(0, name.size() - 4);
    ListingEntry e = ReadListingEntry(JoinPath(SpgDir, name), stem, *work);
    if (!e.ops.empty()) index.push_back(std::move(e));
  }
  return index;
}

// A symbol value cut into the symbol and its origin (0 none given) and axes
// ('R', 'H' or ' ') suffixes.
void SplitSymbolSuffixes(const std::string& text, std::string& symbol, int& origin, char& axes) {
  std::string s = CompactSpaces(UnquoteValue(CompactSpaces(text)));
  origin = 0;
  axes = ' ';
  const std::string lower = LowerCase(s);
  size_t p = lower.find("origin choice");
  if (p != std::string::npos) {
    // "origin choice" has 13 characters, so d starts right behind it and steps over blanks to the
    // digit. Positions found in the lower-case copy are used on s itself.
    size_t d = p + 13;
    while (d < lower.size() && lower[d] == ' ') ++d;
    if (d < lower.size() && (lower[d] == '1' || lower[d] == '2')) origin = lower[d] - '0';
    // The cut is widened over the brackets, commas and blanks around the words, so "F d -3 m
    // (origin choice 2)" leaves "F d -3 m" and origin 2.
    size_t from = p, to = d < lower.size() ? d + 1 : d;
    while (from > 0 && (s[from - 1] == ' ' || s[from - 1] == '(' || s[from - 1] == ',')) --from;
    while (to < s.size() && (s[to] == ' ' || s[to] == ')')) ++to;
    s = CompactSpaces(s.substr(0, from) + " " + s.substr(to));
  }
  // Axes in words, in braces or parentheses: R 3 c {rhombohedral axes}.
  for (const char* words : {"rhombohedral axes", "hexagonal axes"}) {
    const size_t w = LowerCase(s).find(words);
    if (w == std::string::npos) continue;
    axes = words[0] == 'r' ? 'R' : 'H';
    size_t from = w, to = w + std::strlen(words);
    while (from > 0 && (s[from - 1] == ' ' || s[from - 1] == '(' || s[from - 1] == '{' || s[from - 1] == ',')) --from;
    while (to < s.size() && (s[to] == ' ' || s[to] == ')' || s[to] == '}')) ++to;
    s = CompactSpaces(s.substr(0, from) + " " + s.substr(to));
  }
  // Accepts 1 or S for the first origin, 2 or Z for the second, and R or H for the axes. Anything
  // else returns false, and the caller then leaves the text in the symbol.
  auto take = [&origin, &axes](const std::string& suffix) {
    const std::string u = UpperCase(suffix);
    if (u == "1" || u == "S") origin = 1;
    else if (u == "2" || u == "Z") origin = 2;
    else if (u == "R") axes = 'R';
    else if (u == "H") axes = 'H';
    else return false;
    return true;
  };
  p = s.rfind(':');
  if (p != std::string::npos && take(DelBlanks(s.substr(p + 1)))) s = CompactSpaces(s.substr(0, p));
  // A last word S, Z, H or R (never a digit: the 1 of P 1 21/c 1 is part of the symbol).
  p = s.rfind(' ');
  // An earlier blank is required, so a text of two words is never cut. "R -3 c H" has one and
  // becomes "R -3 c" with hexagonal axes.
  if (p != std::string::npos && s.find(' ') < p && std::isalpha(static_cast<unsigned char>(s[p + 1])) &&
      take(s.substr(p + 1)))
    s = CompactSpaces(s.substr(0, p));
  symbol = s;
}

// The listings whose symbol is the given one, the setting suffixes chosen
// where the group has more than one listing.
std::vector<const ListingEntry*> ListingsOfSymbol(const std::string& text) {
  std::vector<const ListingEntry*> found;
  std::string symbol;
  int origin = 0;
  char axes = ' ';
  SplitSymbolSuffixes(text, symbol, origin, axes);
  std::string key = SymbolKey(symbol);
  if (key.empty()) return found;
  const auto& index = ListingIndex();
  auto collect = [&found, &index](const std::string& k) {
    for (const ListingEntry& e : index)
      if (std::find(e.keys.begin(), e.keys.end(), k) != e.keys.end()) found.push_back(&e);
  };
  collect(key);
  // A suffix written onto the symbol itself (Fd-3mS, R-3mR, P4/nmmZ).
  if (found.empty() && key.size() > 3 && std::string("szrh").find(key.back()) != std::string::npos) {
    std::string letter(1, key.back());
    std::string s, ignored;
    int o = 0;
    char a = ' ';
    SplitSymbolSuffixes("x " + letter, ignored, o, a);
    if (origin == 0) origin = o;
    if (axes == ' ') axes = a;
    key.pop_back();
    collect(key);
  }
  // A full symbol with rotations over its mirrors (P 21/n 21/m 21/a,
  // I 41/a 2/m 2/d, F 4/m -3 2/m): the short symbol keeps at most the first.
  const std::vector<std::string> parts = SplitItems(CompactSpaces(symbol), ' ');
  if (found.empty() && parts.size() >= 4)
    for (int keepFirst = 1; keepFirst >= 0 && found.empty(); --keepFirst) {
      // The first pass keeps the rotation of the first direction and the second drops it too: P
      // 21/n 21/m 21/a is tried as P21/nma and then as Pnma, while I 41/a 2/m 2/d is already found
      // as I41/amd.
      std::string shortSymbol = parts[0];
      for (size_t k = 1; k < parts.size(); ++k) {
        const size_t slash = parts[k].find('/');
        shortSymbol += k == 1 && keepFirst ? parts[k] : parts[k].substr(slash == std::string::npos ? 0 : slash + 1);
      }
      collect(SymbolKey(shortSymbol));
    }
  if (found.size() < 2) return found;
  auto prefer = [&found](auto better) {
    std::vector<const ListingEntry*> kept;
    for (const ListingEntry* e : found)
      if (better(*e)) kept.push_back(e);
    // A preference that no listing meets is ignored, so the list narrows but never becomes empty.
    if (!kept.empty()) found = kept;
  };
  // The plain symbol is the second origin and hexagonal axes, as the suite names its listings.
  prefer([origin](const ListingEntry& e) { return origin == 1 ? e.origin == 1 : e.origin != 1; });
  prefer([axes](const ListingEntry& e) { return axes == 'R' ? e.rhombohedralAxes : !e.rhombohedralAxes; });
  return found;
}

}  // namespace

bool OperatorsFormGroup(const std::vector<Op34>& operators) {
  auto contains = [&](const Op34& op) {
    for (const Op34& o : operators)
      if (SameOperatorModuloCells(o, op)) return true;
    return false;
  };
  const Op34 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  // Identity and closure are the whole test. For a finite set of invertible operators closure
  // brings the inverses with it, so they are not looked for.
  if (operators.empty() || !contains(identity)) return false;
  for (const Op34& a : operators)
    for (const Op34& b : operators) {
      Op34 p{};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
          // The product applies b first and then a: the rotations multiply, and column 3 is a's
          // translation plus a's rotation acting on b's translation. Comparison is modulo cells,
          // so a shift by 1/2 applied twice counts as the identity.
          double x = c == 3 ? a[r][3] : 0;
          for (int k = 0; k < 3; ++k) x += a[r][k] * b[k][c];
          p[r][c] = x;
        }
      }
      if (!contains(p)) return false;
    }
  return true;
}

CifGroupChoice ChooseCifGroup(const std::string& symbolText, const std::string& hallText,
                              const std::vector<Op34>& operators) {
  CifGroupChoice choice;
  const std::string symbolShown = CompactSpaces(UnquoteValue(CompactSpaces(symbolText)));
  // Operators that are present but not closed end the choice with an error, even if the symbol
  // alone would have named a listing.
  if (!operators.empty() && !OperatorsFormGroup(operators)) {
    choice.Error = "the symmetry operators do not form a group";
    return choice;
  }
  const auto& index = ListingIndex();
  const ListingEntry* named = nullptr;  // the listing the symbols name
  const std::string hall = HallKey(hallText);
  // In a CIF "?" stands for an unknown value and "." for one that does not apply, so neither is
  // searched for.
  if (!hall.empty() && hall != "?" && hall != ".")
    for (const ListingEntry& e : index)
      if (e.hall == hall) {
        named = &e;
        break;
      }
  std::vector<const ListingEntry*> bySymbol = ListingsOfSymbol(symbolText);
  // Two names of one setting share a Hall symbol (A b a a :1, A c a a :1): the symbol tells which.
  for (const ListingEntry* e : bySymbol)
    if (named && e->hall == named->hall) named = e;
  // The symbol names the listing only when the Hall symbol has found none.
  if (!named && !bySymbol.empty()) named = bySymbol.front();
  // Without operators the name alone decides. An absent or placeholder symbol leaves both Symbol
  // and Error empty.
  if (operators.empty()) {
    if (named) choice.Symbol = named->symbol;
    else if (!symbolShown.empty() && symbolShown != "?" && symbolShown != ".")
      choice.Error = "space group " + symbolShown + ": no listing of this symbol";
    return choice;
  }
  // The operators choose: first among the settings of the named group (the
  // named listing itself when it has them), then among all listings.
  const ListingEntry* listed = nullptr;
  if (named)
    for (const ListingEntry& e : index)
      if (e.number == named->number && SameOperatorsModuloCells(e.ops, operators)) {
        listed = &e;
        // The search goes on after a first match, because the named listing may come later and is
        // preferred when its operators agree as well.
        if (&e == named) break;
      }
  if (!listed)
    for (const ListingEntry& e : index)
      if (SameOperatorsModuloCells(e.ops, operators)) {
        listed = &e;
        break;
      }
  if (listed) {
    choice.Symbol = listed->symbol;
    if (named && named->symbol != listed->symbol)
      choice.Note = "space group " + symbolShown + ": the listed operators are those of " + listed->symbol +
                    ", which is loaded";
    return choice;
  }
  // No listing has these operators, so the file's own are to be used. The named symbol is still
  // passed on when there is one.
  choice.OwnOperators = true;
  if (named) choice.Symbol = named->symbol;
  choice.Note = "space group " + (symbolShown.empty() ? std::string("(none given)") : symbolShown) +
                ": no listing has the " + std::to_string(operators.size()) +
                " listed operators; the file's operators are used";
  return choice;
}

int ListingGroupNumber(const std::string& symbolText) {
  const std::vector<const ListingEntry*> found = ListingsOfSymbol(symbolText);
  // When several listings remain, the first in file-name order gives the number; 0 means that none
  // was found.
  return found.empty() ? 0 : found.front()->number;
}

int ListingGroupNumberOfOperators(const std::vector<Op34>& operators) {
  if (operators.empty()) return 0;
  for (const ListingEntry& e : ListingIndex())
    if (SameOperatorsModuloCells(e.ops, operators)) return e.number;
  return 0;
}

// -------------------------------------------------------------------- files

int ReadSpgFile(const std::string& path, tvzd& v) {
  v.SymOpCount = 0;
  ClearGroupNames(v);
  TextFile f;
  if (f.Open(path) != 0) {
    AddMessage(path + ": cannot be opened");
    return 2;
  }
  // This takes the first line of the file, so the loop below starts at the second.
  v.FromSginfo = Contains(f.ReadLine(), "SGINFO.EXE");
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    if (Contains(line, "Space Group")) ParseGroupLine(line, v);
    if (Contains(line, "Inversion operation off origin")) v.InversionOffOrigin = true;
    if (Contains(line, "Inversion-Flag")) v.Centrosymmetric = true;
    if (Contains(line, ":= matrix")) {
      // The limit is tested before the operator is stored, so a listing with exactly MaxSymOps
      // operators is still accepted.
      if (v.SymOpCount == MaxSymOps) {
        f.Close();
        AddMessage(TooBigMessage());
        return 2;
      }
      Op34 op{};
      if (!ParseMatrixLine(line, op)) {
        // The operators read before the bad line are still in the record with their count;
        // ReadGroupFile puts this right for its callers.
        LineError(path, f.LinesRead());
        return 2;
      }
      v.SymOp[++v.SymOpCount] = op;
    }
  }
  return 0;
}

int ReadSymFile(const std::string& path, tvzd& v) {
  v.SymOpCount = 0;
  TextFile f;
  if (f.Open(path) != 0) {
    AddMessage(path + ": cannot be opened");
    return 2;
  }
  v.GroupName = CompactSpaces(f.ReadLine());
  f.SkipLine();
  std::string countLine = CompactSpaces(f.ReadLine()), word;
  CutHead(countLine, word, ' ');
  int count = 0;
  if (!StrToIntOk(word, count) || count < 0) {
    LineError(path, 3);
    return 2;
  }
  if (count > MaxSymOps) {
    AddMessage(TooBigMessage());
    return 2;
  }
  for (int n = 1; n <= count; ++n) {
    double x[12];
    if (f.Eof() || !ParseNumbers(f.ReadLine(), x, 12)) {
      LineError(path, 3 + n);
      v.SymOpCount = 0;
      return 2;
    }
    for (int k = 0; k < 12; ++k) v.SymOp[n][k / 4][k % 4] = x[k];
    v.SymOpCount = n;
  }
  return 0;
}

bool SaveSym(const std::string& fileName, const tvzd& v) {
  std::string path = ExtractFileExt(fileName).empty() ? fileName + ".sym" : fileName;
  StructureFileOut f;
  if (!f.Open(path)) return false;
  // Writes the layout that ReadSymFile reads. Rotation entries are written as whole numbers and
  // translations with six decimals, so 1/3 comes back as 0.333333, close enough for the comparison
  // modulo cells but not for an exact one.
  f.Line(" " + v.GroupName.str());
  f.Line("    1  3.5000");
  std::string sg = v.SpaceGroup.str();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5d%11c", static_cast<int>(v.SymOpCount), sg.empty() ? ' ' : sg[0]);
  f.Line(buf);
  for (int n = 1; n <= v.SymOpCount; ++n) {
    std::string line;
    for (int r = 0; r < 3; ++r) {
      const auto& row = v.SymOp[n][r];
      // "%4.0f" of a rotation entry; + 0.0 writes a negative zero as 0
      std::snprintf(buf, sizeof buf, "%4.0f%4.0f%4.0f%10.6f", row[0] + 0.0, row[1] + 0.0, row[2] + 0.0,
                    row[3] + 0.0);
      line += buf;
    }
    f.Line(line);
  }
  return f.Finish();
}

// ------------------------------------------------------------------ loading

bool ReadGroupFile(tvzd& v) {
  std::string given = v.SpaceGroup.str();
  // A text shorter than two characters cannot name a group and is taken as P1.
  if (given.size() < 2) given = "P1";
  std::string symbol = NormaliseGroupSymbol(given);
  v.SymFileName = "";
  int kind = 0;
  if (Contains(symbol, ".sym")) kind = 1;
  if (Contains(symbol, ".spg")) kind = 2;
  std::string path;
  if (kind != 0) {
    // A file name keeps its case (file names are case-sensitive here). Found
    // in a structure file, it may name a file beside the structure only.
    v.SpaceGroup = given;
    if (!HasFolderPart(given)) {
      v.SymFileName = given;
      path = JoinPath(FolderOf(v.FileName.str()), given);
    } else {
      // SymFileName stays empty for a name with a folder part, and the test further down then
      // refuses it whether or not the file exists.
      path = given;
    }
  } else {
    kind = 2;
    v.SpaceGroup = symbol;
    std::string stem = symbol;
    GroupFileStem(stem);
    v.SymFileName = stem + ".spg";
    path = JoinPath(SpgDir, v.SymFileName.str());
  }
  if (v.SymFileName.empty() || !FileExists(path)) {
    AddMessage(v.Title.str() + ": " + path + " not found");
    if (Options.BatchOutput) LogLine(v.Title.str() + ": " + path + " not found");
    v.GroupName = "";
    v.SymFileName = "";
    // A missing file is no failure when the structure brought its own operators; only the group
    // name is then lost.
    return v.SymOpCount != 0;
  }
  // Operators from the structure file are kept; the file then gives the rest.
  const int keptCount = v.SymOpCount;
  // The copy is needed because both readers write over SymOp and its count from the first operator
  // on.
  std::vector<Op34> kept;
  for (int n = 1; n <= keptCount; ++n) kept.push_back(v.SymOp[n]);
  int r = kind == 1 ? ReadSymFile(path, v) : ReadSpgFile(path, v);
  if (r > 1 || keptCount > 0) {
    // A failed read leaves no partial operator set: the structure's own
    // operators come back, or none.
    v.SymOpCount = r > 1 && keptCount == 0 ? 0 : keptCount;
    for (int n = 1; n <= keptCount; ++n) v.SymOp[n] = kept[static_cast<size_t>(n - 1)];
  }
  return r <= 1;
}

bool ExpandSymmetry(tvzd& v) {
  // Each pass loads the group file anew. A result of 10 or more from ReadCrystalSystem means that
  // the symbol was changed between R and H settings, so the operators must be read again for the
  // new symbol; the limit on passes ends the loop if that does not settle.
  for (int pass = 0;; ++pass) {
    if (!ReadGroupFile(v)) return false;
    FormatGroupName(v);
    // The product is formed in 64 bits, so that a large atom count cannot overflow before it is
    // compared with the limit.
    int64_t product = static_cast<int64_t>(v.AtomCount) * v.SymOpCount;
    if (product > MaxAtoms) {
      AddMessage(v.GroupShortName.str() + ": Too many atoms*eq.positions (" + std::to_string(v.AtomCount) + "*" +
                 std::to_string(v.SymOpCount) + "=" + std::to_string(product) + "), maximum is " +
                 std::to_string(MaxAtoms));
      return false;
    }
    int r = ReadCrystalSystem(v);
    if (r >= 10) {
      if (pass < MaxGroupFileChanges) continue;
      return false;
    }
    CountPointOperators(v);
    return r >= 0;
  }
}

int LoadSymmetry(tvzd& v) {
  ReadGroupFile(v);
  // The result of the first read is judged by the operator count. ExpandSymmetry then reads the
  // file again with operators present, so they are kept and the file supplies the names. -1 means
  // no operators at all, -2 that the expansion failed.
  if (v.SymOpCount == 0) return -1;
  return ExpandSymmetry(v) ? 0 : -2;
}

int ReadCrystalSystem(tvzd& v) {
  // This value stands when no listing can be used, as with a .sym file. The cell is still compared
  // with it if there are atoms.
  v.CrystalSystem = '1';
  std::string path = SpgFilePath(v);
  if (!path.empty()) {
    TextFile f;
    if (f.Open(path) != 0) return -1;
    bool laue = false;
    while (!f.Eof())
      if (Contains(f.ReadLine(), "Laue")) {
        laue = true;
        break;
      }
    if (!laue) return -1;
    std::string sg = v.SpaceGroup.str();
    char letter = sg.empty() ? 'P' : sg[0];
    // The line after the "Laue" line names the crystal system; for a monoclinic group one more
    // line follows, whose last character is the unique axis. The order of these reads must follow
    // the file.
    std::string systemLine = TrimRightSpaces(StripControlChars(f.ReadLine()));
    std::string text = systemLine;
    char axis = ' ';
    if (Contains(LowerCase(systemLine), "monoclinic")) {
      std::string axisLine = TrimRightSpaces(StripControlChars(f.ReadLine()));
      axis = axisLine.empty() ? ' ' : axisLine.back();
      text = systemLine + "-" + std::string(1, axis);
    }
    v.GroupLattice = letter;
    v.CrystalSystemText = text + " " + std::string(1, letter);
    std::string lower = LowerCase(systemLine);
    const std::pair<const char*, char> words[] = {{"triclinic", '1'},  {"monoclinic", 'M'}, {"orthorhombic", 'O'},
                                                  {"tetragonal", 'T'}, {"cubic", 'C'},      {"hexagonal", 'H'},
                                                  {"trigonal", '3'}};
    for (const auto& w : words)
      if (Contains(lower, w.first)) v.CrystalSystem = w.second;
    // This comes after the word search because a listing with rhombohedral axes also calls itself
    // by another system; the R at the end of the symbol overrides that.
    if (LastChar(sg) == 'R') v.CrystalSystem = 'R';
    v.GroupAxis = axis;
  }
  return v.AtomCount > 0 ? MatchGroupToLattice(v) : 0;
}

int MatchGroupToLattice(tvzd& v) {
  const char L = v.CellLattice, A = v.CellAxis, G = v.CrystalSystem, X = v.GroupAxis, P = v.GroupLattice;
  // Results are 0 for the same system and axis, 1 for a cell of higher symmetry that can carry the
  // group, 10 for a changed symbol that needs a reload, and -1 for a mismatch.
  if (L == G && A == X) return 0;
  std::string old = v.SpaceGroup.str();
  if (G == 'R' && P == 'R' && L == 'H') {
    // A rhombohedral setting in a hexagonal cell loses its last letter: R-3cR becomes R-3c.
    std::string now = old.substr(0, old.size() - 1);
    v.SpaceGroup = now;
    v.CrystalSystem = '3';
    // The count must be 0 before the reload, or ReadGroupFile would take the operators of the old
    // setting for the structure's own and keep them.
    v.SymOpCount = 0;
    VzdpState.LastChange = old + " => " + now;
    return 10;
  }
  if (G == '3' && P == 'R' && (L == 'C' || L == 'R')) {
    // The opposite change: R-3c in a rhombohedral or cubic cell becomes R-3cR.
    std::string now = old + "R";
    v.SpaceGroup = now;
    v.CrystalSystem = 'R';
    v.SymOpCount = 0;
    VzdpState.LastChange = old + " => " + now;
    return 10;
  }
  auto in = [G](const char* set) { return std::string(set).find(G) != std::string::npos; };
  // A cell may be more symmetric than its group: an orthorhombic cell takes triclinic and
  // monoclinic groups. A hexagonal cell takes a monoclinic group only with axis z. Two monoclinic
  // systems with different axes reach this point and give -1.
  bool compatible = (L == 'M' && G == '1') || (L == 'O' && in("1M")) || (L == 'T' && in("1MO")) ||
                    (L == 'C' && in("1MORT")) || (L == 'H' && (in("13") || (G == 'M' && X == 'z'))) ||
                    (L == 'R' && G == '1');
  return compatible ? 1 : -1;
}

// ---------------------------------------------------------------- operators

void SetP1Symmetry(tvzd& v) {
  v.SymOpCount = 1;
  v.SymOp[1] = Op34{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

bool IsP1Symmetry(const tvzd& v) { return v.SymOpCount == 1; }

void AddCentring(tvzd& v, char letter) {
  const double h = 0.5, t = 1.0 / 3.0;
  std::vector<Vec3> vectors;
  switch (letter) {
    case 'A': vectors = {{0, h, h}}; break;
    case 'B': vectors = {{h, 0, h}}; break;
    case 'C': vectors = {{h, h, 0}}; break;
    case 'I': vectors = {{h, h, h}}; break;
    case 'F': vectors = {{0, h, h}, {h, 0, h}, {h, h, 0}}; break;
    // Modulo whole cells these are (2/3, 1/3, 1/3) and (1/3, 2/3, 2/3), the obverse setting on
    // hexagonal axes.
    case 'R': vectors = {{-t, t, t}, {t, -t, -t}}; break;
    default: return;
  }
  if (v.SymOpCount == 0) SetP1Symmetry(v);
  const int n = v.SymOpCount, q = static_cast<int>(vectors.size());
  // If the enlarged set would not fit, the operators and the symbol stay without the centring, and
  // no message is given.
  if (n * (q + 1) > MaxSymOps) return;
  for (int k = 1; k <= q; ++k)
    for (int e = 1; e <= n; ++e) {
      Op34 op = v.SymOp[e];
      for (int r = 0; r < 3; ++r) {
        double x = op[r][3] + vectors[static_cast<size_t>(k - 1)][static_cast<size_t>(r)];
        // Brings the translation to the range from -0.49 to just under 0.51: 0.75 becomes -0.25,
        // while 0.5 stays 0.5.
        op[r][3] = x - std::floor(x + 0.49);
      }
      // Copies are stored in blocks of n after the originals. With n = 4 and F centring, operator
      // 9 is operator 1 moved by the second vector, and the total is 16.
      v.SymOp[n * k + e] = op;
    }
  v.SymOpCount = n * (q + 1);
  std::string sg = v.SpaceGroup.str();
  if (sg.empty()) sg = std::string(1, letter);
  else sg[0] = letter;
  v.SpaceGroup = sg;
}

void CountPointOperators(tvzd& v) {
  const int n = v.SymOpCount;
  for (int i = 1; i <= MaxSymOps; ++i) v.SymOpTwin[i] = 0;
  auto sameRotation = [&v](int a, int b) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (v.SymOp[a][r][c] != v.SymOp[b][r][c]) return false;
    return true;
  };
  // Links operators that share a rotation part. The first of them gets the positive number of its
  // nearest repeat, and each repeat gets minus the number of the first. If operators 3 and 4
  // repeat 1 and 2, the twins are 3, 4, -1, -2.
  for (int i = 1; i <= n - 1; ++i) {
    if (v.SymOpTwin[i] != 0) continue;
    for (int j = n; j >= i + 1; --j)
      if (v.SymOpTwin[j] == 0 && sameRotation(i, j)) {
        v.SymOpTwin[i] = j;
        v.SymOpTwin[j] = -i;
      }
  }
  v.PointOpCount = 0;
  for (int i = 1; i <= n; ++i)
    if (v.SymOpTwin[i] >= 0) ++v.PointOpCount;
}

bool SymmetryContained(const tvzd& first, const tvzd& second) {
  // Order does not matter, but the entries are compared exactly and not modulo cells, so
  // translations of 0.75 and -0.25 count as different here.
  if (first.SymOpCount != second.SymOpCount) return false;
  for (int i = 1; i <= first.SymOpCount; ++i) {
    bool found = false;
    for (int j = 1; j <= second.SymOpCount && !found; ++j) found = first.SymOp[i] == second.SymOp[j];
    if (!found) return false;
  }
  return true;
}

// One direction is enough because the counts must agree, as long as no operator is repeated within
// a record.
bool SameSymmetry(const tvzd& first, const tvzd& second) { return SymmetryContained(first, second); }

// --------------------------------------------------------- listings folder

std::string SpgFilePath(const tvzd& v) {
  std::string name = v.SymFileName.str();
  // A record without operators, or one read from a .sym file, has no listing and gives an empty
  // path.
  if (v.SymOpCount == 0 || name.empty() || ExtractFileExt(name) != ".spg") return std::string();
  std::string path = JoinPath(SpgDir, name);
  return FileExists(path) ? path : std::string();
}

bool SpgFileMatchesGroup(const tvzd& v) {
  std::string stem = LowerCase(FileNameOnly(v.SymFileName.str()));
  if (stem.size() <= 1) return false;
  // The r of a rhombohedral listing is taken off the stem only. With slashes and blanks removed
  // from the name, stem P21c and group "P 21/c" both become p21c.
  if (stem.back() == 'r') stem.pop_back();
  std::string group = LowerCase(v.GroupName.str());
  // The formatted name writes the cubic -3 as 3, so bars count on neither side.
  DeleteChars(stem, "-");
  DeleteChars(group, " /-");
  return stem == group;
}

bool IsSpgAlias(const std::string& path) {
  TextFile f;
  if (f.Open(path) != 0) return false;
  return StartsWith(f.ReadLine(), SpgAliasMark);
}

std::vector<std::string> SpgFileNames(const std::string& pattern) {
  std::vector<std::string> names;
  if (SpgDir.empty()) return names;
  DIR* d = opendir(NativePath(SpgDir).c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    std::string path = JoinPath(SpgDir, name);
    // Alias files are left out, which also keeps them out of the lookup index.
    if (FileExists(path) && !IsSpgAlias(path)) names.push_back(name);
  }
  closedir(d);
  // readdir gives no fixed order, and lookups that take the first matching listing depend on this
  // one, so the sort keeps their choice the same on each run.
  std::sort(names.begin(), names.end());  // byte order, not the locale's
  return names;
}

}  // namespace morvelan
