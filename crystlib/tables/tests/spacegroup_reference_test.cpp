// The space-group tables against an independent source: what python3-spglib
// and python3-cctbx say about the same Hall symbols and settings
// (data/spacegroup_reference.txt, written by
// scripts/references/make-spacegroup-tables-reference). Group numbers of every Hall
// symbol, every spglib setting present with its number and symbol, the
// generator lines closing to the operators of a standard setting, and every
// Wyckoff row's representatives lying on cctbx's orbits of the same letters
// (lettered as the reference script decides from cctbx, spglib and ISO-MAG)
// with cctbx's multiplicities.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/tables/zorl_spacegroup_tables.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// ---- the reference file ----

struct SpglibSetting {
  std::string hall, hm, full_hm, choice;
  int number = 0;
};
struct WyckoffLetter {
  int multiplicity = 0;
  std::string site_symmetry, representative;
};
struct WyckoffSetting {
  int count = 0;
  std::vector<std::string> ops;
  std::vector<WyckoffLetter> letters;
};
struct Reference {
  std::map<std::string, int> number_of_hall;
  std::vector<SpglibSetting> spglib;
  std::map<std::string, std::vector<std::string>> same;           // spglib Hall -> table Halls
  std::map<int, std::vector<std::vector<std::string>>> standards;  // number -> operator lists
  std::map<std::string, WyckoffSetting> wyckoff;                  // by Hall symbol
};

// The texts between '|' pairs of a line, and what follows the last one.
std::vector<std::string> bar_fields(const std::string& line, std::string* rest = nullptr) {
  std::vector<std::string> v;
  size_t at = 0;
  while (true) {
    size_t a = line.find('|', at);
    if (a == std::string::npos) break;
    size_t b = line.find('|', a + 1);
    v.push_back(line.substr(a + 1, b - a - 1));
    at = b + 1;
  }
  if (rest) *rest = at < line.size() ? line.substr(at) : "";
  return v;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep))
    if (!cur.empty()) v.push_back(cur);
  return v;
}

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/spacegroup_reference.txt");
    std::string line, current;
    while (std::getline(in, line)) {
      std::string key = line.substr(0, line.find(' ')), rest;
      if (key == "hall") {
        auto f = bar_fields(line, &rest);
        r.number_of_hall[f[0]] = std::stoi(rest);
      } else if (key == "spglib") {
        auto f = bar_fields(line);
        SpglibSetting s{f[0], f[1], f[2], f[3]};
        s.number = std::stoi(line.substr(line.find('|', line.find('|') + 1) + 1));
        r.spglib.push_back(s);
      } else if (key == "same") {
        auto f = bar_fields(line);
        r.same[f[0]] = std::vector<std::string>(f.begin() + 1, f.end());
      } else if (key == "standard") {
        auto f = bar_fields(line, &rest);
        r.standards[std::stoi(line.substr(9))].push_back(split(trimmed(rest), ';'));
      } else if (key == "wyckoff") {
        auto f = bar_fields(line, &rest);
        current = f[0];
        r.wyckoff[current].count = std::stoi(rest);
      } else if (key == "ops") {
        r.wyckoff[current].ops = split(line.substr(4), ';');
      } else if (key == "letter") {
        auto f = bar_fields(line, &rest);
        WyckoffLetter l;
        l.multiplicity = std::stoi(line.substr(9));
        l.site_symmetry = f[0];
        l.representative = trimmed(rest);
        r.wyckoff[current].letters.push_back(l);
      }
    }
    return r;
  }();
  return ref;
}

// ---- triplets: "x,-y+1/2,z", "-x+y,x,z+1/6", cctbx's "1/2*x-1/2*y,..." ----

struct Triplet {
  std::array<std::array<double, 3>, 3> r{};  // r[i][j]: coefficient of coordinate j in component i
  std::array<double, 3> t{};
};

double fraction(const std::string& s) {
  size_t slash = s.find('/');
  if (slash == std::string::npos) return std::stod(s);
  return std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
}

bool parse_triplet(const std::string& text, Triplet& out) {
  auto comps = split(text, ',');
  if (comps.size() != 3) return false;
  out = Triplet{};
  for (int i = 0; i < 3; ++i) {
    const std::string& c = comps[static_cast<size_t>(i)];
    size_t p = 0;
    while (p < c.size()) {
      double sign = 1;
      if (c[p] == '+' || c[p] == '-') sign = c[p++] == '-' ? -1 : 1;
      size_t q = p;
      while (q < c.size() && c[q] != '+' && c[q] != '-') ++q;
      std::string term = c.substr(p, q - p);
      p = q;
      if (term.empty()) return false;
      char last = term.back();
      if (last == 'x' || last == 'y' || last == 'z') {
        std::string coef = term.substr(0, term.size() - 1);
        if (!coef.empty() && coef.back() == '*') coef.pop_back();
        out.r[static_cast<size_t>(i)][static_cast<size_t>(last - 'x')] += sign * (coef.empty() ? 1.0 : fraction(coef));
      } else {
        out.t[static_cast<size_t>(i)] += sign * fraction(term);
      }
    }
  }
  return true;
}

// An operator as integers: the rotation and the translation in 24ths, mod 24.
std::array<int, 12> op_key(const Triplet& op) {
  std::array<int, 12> k{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j) k[3 * i + j] = static_cast<int>(std::lround(op.r[i][j]));
    k[9 + i] = ((static_cast<int>(std::lround(op.t[i] * 24)) % 24) + 24) % 24;
  }
  return k;
}

Triplet compose(const Triplet& a, const Triplet& b) {  // a after b
  Triplet c;
  for (size_t i = 0; i < 3; ++i) {
    c.t[i] = a.t[i];
    for (size_t j = 0; j < 3; ++j) {
      c.t[i] += a.r[i][j] * b.t[j];
      for (size_t k = 0; k < 3; ++k) c.r[i][j] += a.r[i][k] * b.r[k][j];
    }
  }
  return c;
}

std::set<std::array<int, 12>> closure(const std::vector<Triplet>& generators) {
  std::set<std::array<int, 12>> keys;
  std::vector<Triplet> ops;
  Triplet identity;
  for (size_t i = 0; i < 3; ++i) identity.r[i][i] = 1;
  ops.push_back(identity);
  keys.insert(op_key(identity));
  for (size_t n = 0; n < ops.size() && ops.size() < 400; ++n) {
    for (const auto& g : generators) {
      Triplet c = compose(g, ops[n]);
      for (size_t i = 0; i < 3; ++i) c.t[i] -= std::floor(c.t[i] + 1e-9);
      if (keys.insert(op_key(c)).second) ops.push_back(c);
    }
  }
  return keys;
}

std::set<std::array<int, 12>> key_set(const std::vector<std::string>& texts) {
  std::set<std::array<int, 12>> keys;
  for (const auto& t : texts) {
    Triplet op;
    if (parse_triplet(t, op)) keys.insert(op_key(op));
  }
  return keys;
}

// Rank of a 3-row matrix of n columns (Gaussian elimination).
int rank_of(std::vector<std::array<double, 3>> cols) {
  int rank = 0;
  std::array<std::vector<double>, 3> m;
  for (size_t i = 0; i < 3; ++i)
    for (const auto& c : cols) m[i].push_back(c[i]);
  size_t ncols = cols.size();
  for (size_t col = 0, row = 0; col < ncols && row < 3; ++col) {
    size_t pivot = row;
    for (size_t i = row; i < 3; ++i)
      if (std::fabs(m[i][col]) > std::fabs(m[pivot][col])) pivot = i;
    if (std::fabs(m[pivot][col]) < 1e-7) continue;
    std::swap(m[pivot], m[row]);
    for (size_t i = 0; i < 3; ++i) {
      if (i == row) continue;
      double f = m[i][col] / m[row][col];
      for (size_t j = 0; j < ncols; ++j) m[i][j] -= f * m[row][j];
    }
    ++row;
    ++rank;
  }
  return rank;
}

// True when the point p is, modulo lattice translations, on the image of the
// set s (c + M q for all q) under one of the operators.
bool on_orbit(const std::array<double, 3>& p, const Triplet& s, const std::vector<Triplet>& ops) {
  for (const auto& op : ops) {
    Triplet image = compose(op, s);
    std::vector<std::array<double, 3>> cols;
    for (size_t j = 0; j < 3; ++j) cols.push_back({image.r[0][j], image.r[1][j], image.r[2][j]});
    int base = rank_of(cols);
    for (int a = -2; a <= 2; ++a)
      for (int b = -2; b <= 2; ++b)
        for (int c = -2; c <= 2; ++c) {
          std::array<double, 3> rhs{p[0] + a - image.t[0], p[1] + b - image.t[1], p[2] + c - image.t[2]};
          auto with = cols;
          with.push_back(rhs);
          if (rank_of(with) == base) return true;
        }
  }
  return false;
}

// Points of the set s for random values of its free parameters.
std::vector<std::array<double, 3>> samples(const Triplet& s, std::mt19937& g) {
  std::uniform_real_distribution<double> u(0.05, 0.45);
  std::vector<std::array<double, 3>> v;
  for (int n = 0; n < 3; ++n) {
    std::array<double, 3> q{u(g), u(g), u(g)}, p{};
    for (size_t i = 0; i < 3; ++i) p[i] = s.t[i] + s.r[i][0] * q[0] + s.r[i][1] * q[1] + s.r[i][2] * q[2];
    v.push_back(p);
  }
  return v;
}

// Number of distinct images, modulo lattice translations, of a generic point of s.
int multiplicity(const Triplet& s, const std::vector<Triplet>& ops, std::mt19937& g) {
  auto p = samples(s, g)[0];
  std::set<std::array<long, 3>> images;
  for (const auto& op : ops) {
    std::array<long, 3> key{};
    for (size_t i = 0; i < 3; ++i) {
      double x = op.t[i] + op.r[i][0] * p[0] + op.r[i][1] * p[1] + op.r[i][2] * p[2];
      x -= std::floor(x);
      key[i] = std::lround(x * 1e6) % 1000000;
    }
    images.insert(key);
  }
  return static_cast<int>(images.size());
}

class SpacegroupReference : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_spacegroup_tables();
    Fill_Setting_Table();
  }
  void TearDown() override { reset_spacegroup_tables(); }
};

TEST_F(SpacegroupReference, EveryHallSymbolNamesTheGroupOfItsRecord) {
  const auto& ref = reference();
  for (int k = 1; k <= Num_Setting_Records; ++k) {
    const auto& rec = Setting_Table(k);
    auto it = ref.number_of_hall.find(rt::trim(rec.Hall_Symbol));
    ASSERT_NE(it, ref.number_of_hall.end()) << "record " << k << " Hall " << rec.Hall_Symbol;
    EXPECT_EQ(rec.Number, it->second) << "record " << k << " " << rec.HM_Symbol << " Hall " << rec.Hall_Symbol;
  }
}

// spglib's symbol as the table writes it: upper case without underscores,
// the full symbol for the monoclinic groups, ":1" for origin choice 1 and ":R"
// for rhombohedral axes.
std::string table_form(const SpglibSetting& s) {
  std::string hm = s.number >= 3 && s.number <= 15 ? s.full_hm : s.hm;
  std::string out;
  for (char c : hm)
    if (c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!s.choice.empty() && s.choice[0] == '1' && s.number >= 16) out += ":1";
  if (s.choice == "R") out += ":R";
  return out;
}

// The table keeps the older glide letter (a, b or c) where International
// Tables Vol. B and spglib write the e glide (groups 39, 41, 64, 67, 68), and
// writes "B A M B" for the bca setting of group 66, where spglib has
// "B B M B"; symbols are looked up by the table's texts.
bool same_symbol(const std::string& spglib, const std::string& table) {
  if (spglib == "B B M B" && table == "B A M B") return true;
  if (spglib.size() != table.size()) return false;
  for (size_t i = 0; i < spglib.size(); ++i)
    if (spglib[i] != table[i] && !(spglib[i] == 'E' && (table[i] == 'A' || table[i] == 'B' || table[i] == 'C')))
      return false;
  return true;
}

TEST_F(SpacegroupReference, EverySpglibSettingIsTabulatedWithItsNumberAndSymbol) {
  const auto& ref = reference();
  ASSERT_EQ(ref.spglib.size(), 530u);
  for (const auto& s : ref.spglib) {
    std::vector<std::string> halls{s.hall};
    if (auto it = ref.same.find(s.hall); it != ref.same.end()) halls.insert(halls.end(), it->second.begin(), it->second.end());
    std::vector<std::string> symbols;
    for (int k = 1; k <= Num_Setting_Records; ++k) {
      const auto& rec = Setting_Table(k);
      for (const auto& h : halls) {
        if (rt::trim(rec.Hall_Symbol) != h) continue;
        EXPECT_EQ(rec.Number, s.number) << "Hall " << h;
        symbols.push_back(rt::trim(rec.HM_Symbol));
      }
    }
    ASSERT_FALSE(symbols.empty()) << "spglib's setting " << s.hall << " (" << s.hm << ") is not in the table";
    bool found = false;
    for (const auto& sym : symbols) found = found || same_symbol(table_form(s), sym);
    EXPECT_TRUE(found) << "Hall " << s.hall << ": spglib " << table_form(s) << ", table " << ::testing::PrintToString(symbols);
  }
}

TEST_F(SpacegroupReference, GeneratorLinesCloseToTheOperatorsOfAStandardSetting) {
  const auto& ref = reference();
  for (int n = 1; n <= Num_Generator_Lines; ++n) {
    std::string gens(Generator_Line_Length - 11, ' ');  // columns 12..120 of the line
    Table_Generators(std::to_string(n), gens);
    gens = trimmed(gens);
    ASSERT_FALSE(Tables_Error_State.error) << n;
    std::vector<Triplet> generators;
    for (const auto& t : split(gens, ';')) {
      Triplet op;
      ASSERT_TRUE(parse_triplet(trimmed(t), op)) << "group " << n << ": " << t;
      generators.push_back(op);
    }
    auto ours = closure(generators);
    bool found = false;
    for (const auto& ops : ref.standards.at(n)) found = found || key_set(ops) == ours;
    EXPECT_TRUE(found) << "generators of group " << n << " (" << gens << ") give " << ours.size()
                       << " operators, none of its standard settings";
  }
}

TEST_F(SpacegroupReference, WyckoffRowsLieOnCctbxOrbitsOfTheSameLetters) {
  const auto& ref = reference();
  Fill_Wyckoff_Table();
  std::mt19937 g(11);
  for (int row = 1; row <= Num_Wyckoff_Records; ++row) {
    const auto& w = Wyckoff_Table(row);
    std::string hall;
    for (int k = 1; k <= Num_Setting_Records && hall.empty(); ++k)
      if (Setting_Table(k).HM_Symbol == w.Symbol) hall = rt::trim(Setting_Table(k).Hall_Symbol);
    ASSERT_FALSE(hall.empty()) << "Wyckoff row " << row << " " << w.Symbol << " names no setting";
    const auto& cctbx = ref.wyckoff.at(hall);
    ASSERT_EQ(w.Num_Orbits, cctbx.count) << w.Symbol;
    std::vector<Triplet> ops;
    for (const auto& t : cctbx.ops) {
      Triplet op;
      ASSERT_TRUE(parse_triplet(t, op)) << t;
      ops.push_back(op);
    }
    for (int k = 1; k <= w.Num_Orbits; ++k) {
      const auto& letter = cctbx.letters[static_cast<size_t>(k - 1)];
      std::string ours = rt::trim(w.Orbits(k));
      Triplet a, b;
      ASSERT_TRUE(parse_triplet(ours, a)) << w.Symbol << " " << ours;
      ASSERT_TRUE(parse_triplet(letter.representative, b)) << letter.representative;
      bool same = true;
      for (const auto& p : samples(a, g)) same = same && on_orbit(p, b, ops);
      for (const auto& p : samples(b, g)) same = same && on_orbit(p, a, ops);
      EXPECT_TRUE(same) << w.Symbol << " letter " << static_cast<char>('a' + k - 1) << ": " << ours
                        << " is not on cctbx's orbit of " << letter.representative;
      EXPECT_EQ(multiplicity(a, ops, g), letter.multiplicity)
          << w.Symbol << " letter " << static_cast<char>('a' + k - 1) << " (" << ours << ", site symmetry "
          << letter.site_symmetry << ")";
    }
  }
}

}  // namespace
}  // namespace zorl
