// Shared by the structure readers' damaged-file tables: copies of a file cut
// after and inside every line and changed by each damage kind, each read
// through the structure-file reader and held against the intact file's read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "runtime/text.h"

namespace zorl::testing {

// The file read through the structure-file reader: its structure, or the
// message of its refusal.
struct Read_Back {
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
  std::string refusal;  // blank when read
};

inline void Read_Structure_Copy(const std::string& path, const char* format, Read_Back& r) {
  Reset_IO_Formats_Error();
  Read_Structure_File(path, r.cell, r.group, r.atoms, format);
  r.refusal = IO_Formats_Error ? rt::trim(IO_Formats_Error_Text) : std::string();
}

inline void Write_File(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Bytes_Of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first field in which two reads differ; blank when they are the same.
inline std::string Difference(const Read_Back& a, const Read_Back& b) {
  for (int i = 1; i <= 3; ++i)
    if (a.cell.Lengths(i) != b.cell.Lengths(i) || a.cell.Angles(i) != b.cell.Angles(i) ||
        a.cell.Length_Sigmas(i) != b.cell.Length_Sigmas(i) || a.cell.Angle_Sigmas(i) != b.cell.Angle_Sigmas(i))
      return "the cell";
  if (a.group.Multiplicity != b.group.Multiplicity || a.group.Number != b.group.Number) return "the group";
  // The same operators, in any order.
  for (int32_t k = 1; k <= a.group.Multiplicity; ++k) {
    bool found = false;
    for (int32_t j = 1; j <= b.group.Multiplicity && !found; ++j) found = Equal_Sym_Op(a.group.Ops(k), b.group.Ops(j));
    if (!found) return "operator " + std::to_string(k);
  }
  if (a.atoms.Num_Atoms != b.atoms.Num_Atoms) return "the number of atoms";
  for (int32_t k = 1; k <= a.atoms.Num_Atoms; ++k) {
    const ATOM_TYPE &x = a.atoms.Atoms(k), &y = b.atoms.Atoms(k);
    bool same = x.Label == y.Label && x.Chem_Symbol == y.Chem_Symbol && x.Form_Symbol == y.Form_Symbol &&
                x.Occ == y.Occ && x.Ueq == y.Ueq && x.Biso == y.Biso && x.Mult == y.Mult &&
                x.Displacement_Type == y.Displacement_Type;
    for (int i = 1; i <= 3; ++i) same = same && x.X(i) == y.X(i) && x.X_Sigma(i) == y.X_Sigma(i);
    for (int i = 1; i <= 6; ++i) same = same && x.U(i) == y.U(i);
    if (!same) return "atom " + rt::trim(x.Label);
  }
  return std::string();
}

// A damaged copy of a file: what was done, to which line, and its bytes;
// the lines a refusal of it may name (the damaged line, or both lines of a
// pair, or those of a repeated block); and whether the change is legal (the
// copy must then read as the file).
struct Damaged {
  std::string kind;
  int32_t line = 0;  // 0: the whole file
  std::string bytes;
  std::vector<int32_t> expect = {};
  bool legal = false;
};

inline std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

inline std::string Joined(const std::vector<std::string>& lines, size_t count) {
  std::string s;
  for (size_t k = 0; k < count; ++k) s += lines[k] + "\n";
  return s;
}

// The numbers of a line as damage meets them: runs of digits and points
// that do not continue a name (the 1 of C1 is none, those of 1/2+Y are).
inline std::vector<std::pair<size_t, size_t>> Number_Runs(const std::string& l) {
  std::vector<std::pair<size_t, size_t>> runs;
  const auto part = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; };
  for (size_t p = 0; p < l.size();) {
    if (!part(l[p]) || (p > 0 && (std::isalnum(static_cast<unsigned char>(l[p - 1])) || l[p - 1] == '_'))) {
      ++p;
      continue;
    }
    size_t q = p;
    while (q < l.size() && part(l[q])) ++q;
    if (std::any_of(l.begin() + static_cast<long>(p), l.begin() + static_cast<long>(q),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      runs.emplace_back(p, q - p);
    p = q;
  }
  return runs;
}

// Every damaged copy of a file: cut after each line and inside it, each
// line cut short, each number of a line dropped, doubled, split by a blank
// or a tab, given a letter or a decimal comma, a blank made a tab, a byte
// flipped, a control byte put before a number; a number given a plus sign
// (legal), set to 1e30, beyond a 4-byte integer or negative (a count), two
// fields joined; a line repeated, swapped with the next, or given again at
// the end (a name given twice), a block of three lines repeated; and an
// empty and a binary file.
inline std::vector<Damaged> Damaged_Copies(const std::string& text) {
  const std::vector<std::string> lines = Lines_Of(text);
  const int32_t count = static_cast<int32_t>(lines.size());
  std::vector<Damaged> out{{"empty file", 0, ""}};
  std::string binary;
  for (int k = 0; k < 1024; ++k) binary += static_cast<char>((k * 37) % 256);
  out.push_back({"binary file", 0, binary});
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t n = static_cast<int32_t>(i + 1);
    const std::string& l = lines[i];
    const std::string before = Joined(lines, i), after = Joined(lines, lines.size()).substr(Joined(lines, i + 1).size());
    const auto with = [&](const std::string& kind, const std::string& changed) {
      out.push_back({kind, n, before + changed + "\n" + after, {n}});
    };
    if (i + 1 < lines.size()) out.push_back({"file cut after the line", n, Joined(lines, i + 1), {n}});
    const size_t half = rt::trim(l).size() / 2;
    out.push_back({"file cut inside the line", n, before + l.substr(0, half), {n}});
    if (half > 0) with("line cut", l.substr(0, half));
    if (rt::trim(l).empty()) continue;
    out.push_back({"line repeated", n, before + l + "\n" + l + "\n" + after, {n, n + 1}});
    if (i + 1 < lines.size() && lines[i + 1] != l)
      out.push_back({"lines swapped", n, before + lines[i + 1] + "\n" + l + "\n" + after.substr(lines[i + 1].size() + 1),
                     {n, n + 1}});
    const size_t first_word = l.find_first_not_of(' ');
    if (std::isalpha(static_cast<unsigned char>(l[first_word])) || l[first_word] == '_')
      out.push_back({"name given twice", n, Joined(lines, lines.size()) + l + "\n", {n, count + 1}});
    if (i + 3 <= lines.size()) {
      const std::string block = Joined(lines, i + 3).substr(before.size());
      out.push_back({"block repeated", n, before + block + block + Joined(lines, lines.size()).substr(before.size() + block.size()),
                     {n, n + 1, n + 2, n + 3, n + 4, n + 5}});
    }
    const auto runs = Number_Runs(l);
    for (size_t r = 0; r < runs.size(); ++r) {
      const auto [p, len] = runs[r];
      const std::string run = l.substr(p, len);
      const bool signed_run = p > 0 && (l[p - 1] == '-' || l[p - 1] == '+');
      const bool word = (p == 0 || l[p - 1] == ' ' || signed_run) && (p + len == l.size() || l[p + len] == ' ');
      if (word && !signed_run) out.push_back({"plus sign", n, before + l.substr(0, p) + "+" + l.substr(p) + "\n" + after, {}, true});
      if (len >= 2) with("tab inside a number", l.substr(0, p + len / 2) + "\t" + l.substr(p + len / 2));
      if (word && (r == 0 || r + 1 == runs.size())) {
        with("value 1e30", l.substr(0, p) + "1e30" + l.substr(p + len));
        if (run.find('.') == std::string::npos) {
          with("value beyond int", l.substr(0, p) + "2147483650" + l.substr(p + len));
          if (!signed_run && run != "0") with("negative count", l.substr(0, p) + "-" + l.substr(p));
        }
      }
      // Two numbers joined: the blanks between this one and the next go.
      if (r + 1 < runs.size() && word) {
        const size_t gap_end = l.find_first_not_of(' ', p + len);
        if (gap_end == runs[r + 1].first && gap_end > p + len && (r == 0 || r + 2 == runs.size()))
          with("fields joined", l.substr(0, p + len) + l.substr(gap_end));
      }
    }
    for (const auto& [p, len] : runs) {
      const std::string run = l.substr(p, len);
      size_t from = p, to = p + len;
      // A number that is a word of its own goes with its sign and a blank.
      if (from > 0 && (l[from - 1] == '-' || l[from - 1] == '+')) --from;
      const bool word = (from == 0 || l[from - 1] == ' ') && (to == l.size() || l[to] == ' ');
      if (word)
        while (from > 0 && l[from - 1] == ' ') --from;
      with("number dropped", word ? l.substr(0, from) + l.substr(to) : l.substr(0, p) + l.substr(p + len));
      with("number doubled", l.substr(0, p) + run + " " + l.substr(p));
      with("letter in a number", l.substr(0, p + len / 2) + "x" + l.substr(p + len / 2));
      if (len >= 2) with("number split", l.substr(0, p + len / 2) + " " + l.substr(p + len / 2));
      if (run.find('.') != std::string::npos) {
        std::string comma = l;
        comma[p + run.find('.')] = ',';
        with("decimal comma", comma);
      }
    }
    const size_t word_end = l.find(' ', l.find_first_not_of(' '));
    if (word_end != std::string::npos) {
      std::string tab = l;
      tab[word_end] = '\t';
      with("tab for a blank", tab);
    }
    const size_t first = l.find_first_not_of(' ');
    if (first != std::string::npos) {
      for (const size_t at : {first, first + (l.size() - first) / 2}) {
        std::string flipped = l;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x80);
        with("flipped byte", flipped);
      }
      const auto runs = Number_Runs(l);
      const size_t at = runs.empty() ? first : runs.front().first;
      with("control byte", l.substr(0, at) + "\x1b" + l.substr(at));
    }
  }
  return out;
}

// The damages no reader can tell, or that a reader tells at another line
// than the damaged one: each row says on what line and why.
struct Unseen {
  const char* kind;
  std::function<bool(const std::string& line, const std::string& damaged)> where;
  const char* why;
};

// The numbers of a CFL atom line before its moment and comment; -1 for
// another line.
inline int Cfl_Atom_Numbers(const std::string& line) {
  std::string body = rt::adjustl(line);
  if (rt::lower(body).rfind("atom", 0) != 0) return -1;
  body = body.substr(0, std::min({body.find('#'), body.find("Moment:"), body.size()}));
  std::istringstream in(body);
  int words = 0;
  for (std::string w; in >> w;) ++words;
  return words - 3;
}

// A CFL line of an atom's anisotropic values.
inline bool Cfl_Anisotropic_Line(const std::string& line) {
  const std::string head = rt::lower(rt::adjustl(line)).substr(0, 4);
  return head == "u_ij" || head == "b_ij" || head == "beta";
}

// An atom line damaged into another atom line of three to seven numbers.
inline bool Cfl_Legal_Atom_Line(const std::string& line, const std::string& damaged) {
  return Cfl_Atom_Numbers(line) >= 3 && Cfl_Atom_Numbers(damaged) >= 3 && Cfl_Atom_Numbers(damaged) <= 7;
}

inline constexpr const char* Cfl_Atom_Counts =
    "an atom line holds three to seven numbers (x y z, then Biso, Occ, moment and charge if given): one number "
    "dropped, doubled or split in two leaves another legal line";

// The damages of CFL text no reader can tell, whatever reads its structure.
inline std::vector<Unseen> Cfl_Unseen() {
  return {
      {"file cut after the line", [](const std::string&, const std::string&) { return true; },
       "a CFL file has no end mark and no atom count: a file cut after a line reads the lines before the cut"},
      {"file cut inside the line", [](const std::string&, const std::string&) { return true; },
       "a file cut inside a comment, or inside an atom line after its third number, reads what stands before the cut"},
      {"line cut", Cfl_Legal_Atom_Line, "an atom line cut after its third number is a shorter legal atom line"},
      {"number dropped", Cfl_Legal_Atom_Line, Cfl_Atom_Counts},
      {"number doubled", Cfl_Legal_Atom_Line, Cfl_Atom_Counts},
      {"number split", Cfl_Legal_Atom_Line, Cfl_Atom_Counts},
      {"tab inside a number", Cfl_Legal_Atom_Line,
       "a tab is a blank in a CFL line: a number split by one is two numbers, as above"},
      {"lines swapped",
       [](const std::string& l, const std::string& d) { return Cfl_Atom_Numbers(l) >= 3 && Cfl_Atom_Numbers(d) >= 3; },
       "two atom lines swapped list the same atoms in another order, as legal as the first"},
      {"value 1e30", [](const std::string&, const std::string&) { return true; },
       "1e30 is a real a 4-byte real holds: a cell length, coordinate, B or occupancy of 1e30 reads as written (what "
       "the copy tests is that no reader converts it beyond its type, which the sanitizers stop)"},
  };
}

// The line numbers a message names: the number after each "line", and
// both of "lines 4 and 5" or "lines 4 to 9".
inline std::vector<int32_t> Named_Lines(const std::string& m) {
  std::vector<int32_t> named;
  const auto number_at = [&](size_t at, size_t& end) {
    end = at;
    while (end < m.size() && std::isdigit(static_cast<unsigned char>(m[end]))) ++end;
    return end > at && end - at < 9 ? std::stoi(m.substr(at, end - at)) : -1;
  };
  for (size_t at = m.find("line"); at != std::string::npos; at = m.find("line", at + 1)) {
    size_t p = at + 4;
    if (p < m.size() && m[p] == 's') ++p;
    if (p >= m.size() || m[p] != ' ') continue;
    size_t end = 0;
    const int32_t first = number_at(p + 1, end);
    if (first < 0) continue;
    named.push_back(first);
    for (const char* joint : {" and ", " to "})
      if (m.compare(end, std::strlen(joint), joint) == 0) {
        size_t last_end = 0;
        if (const int32_t second = number_at(end + std::strlen(joint), last_end); second >= 0) named.push_back(second);
      }
  }
  return named;
}

// The damaged-copy contract over a reader's fixtures (name and text each):
// every damaged copy reads as its intact file (no `difference`), or is
// refused with a message that names the file and the line the damage
// struck (an empty file has none, nor a refusal holding one of `missing`,
// the format's messages for a part the file lacks); a legal change (a plus
// sign) must read as the file. A copy that reads otherwise must be a row of
// `unseen`; every row must be needed by some copy, unless `rows_counted` is
// false (fixtures that are missing outside CI leave rows unused).
template <class Read>
void Expect_Damaged_Copies_Read_By(const std::vector<std::pair<std::string, std::string>>& fixtures,
                                   const std::function<std::string(const std::string& path, Read&)>& read,
                                   const std::function<std::string(const Read&, const Read&)>& difference,
                                   const std::vector<Unseen>& unseen, const std::vector<const char*>& missing = {},
                                   bool rows_counted = true) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "damaged_copies";
  std::filesystem::create_directories(dir);
  std::vector<size_t> used(unseen.size(), 0);
  for (const auto& [name, text] : fixtures) {
    const std::string path = (dir / name).string();
    Write_File(path, text);
    Read intact;
    const std::string intact_refusal = read(path, intact);
    ASSERT_TRUE(intact_refusal.empty()) << name << ": " << intact_refusal;
    const std::vector<std::string> lines = Lines_Of(text);
    size_t copies = 0, refused = 0;
    for (const Damaged& d : Damaged_Copies(text)) {
      ++copies;
      Write_File(path, d.bytes);
      Read r;
      const std::string refusal = read(path, r);
      const std::string what = name + ", " + d.kind + (d.line > 0 ? " at line " + std::to_string(d.line) : "");
      const std::string line = d.line > 0 ? lines[static_cast<size_t>(d.line - 1)] : std::string();
      const std::vector<std::string> damaged_lines = Lines_Of(d.bytes);
      const std::string damaged = d.line > 0 && d.line <= static_cast<int32_t>(damaged_lines.size())
                                      ? damaged_lines[static_cast<size_t>(d.line - 1)]
                                      : std::string();
      const auto row = [&]() {
        size_t k = 0;
        while (k < unseen.size() && !(d.kind == unseen[k].kind && unseen[k].where(line, damaged))) ++k;
        if (k < unseen.size()) ++used[k];
        return k < unseen.size();
      };
      if (!refusal.empty()) {
        ++refused;
        EXPECT_NE(refusal.find(name), std::string::npos) << what << ": " << refusal;
        const bool lacks = std::any_of(missing.begin(), missing.end(),
                                       [&](const char* m) { return refusal.find(m) != std::string::npos; });
        if (d.legal) {
          if (!row()) ADD_FAILURE() << what << ", a legal change, is refused: " << refusal << "\n  " << damaged;
        } else if (d.kind != "empty file" && d.kind != "binary file" && !lacks) {
          // (a damaged name or heading shows at the line before, where its
          // loop or block begins, or at the line after, which lacks what it
          // announced: the lines next to the damage count too)
          const std::vector<int32_t> named = Named_Lines(refusal);
          const bool right = std::any_of(named.begin(), named.end(), [&](int32_t n) {
            return std::any_of(d.expect.begin(), d.expect.end(), [&](int32_t e) { return n >= e - 1 && n <= e + 1; });
          });
          if (!right && !row()) ADD_FAILURE() << what << " is refused naming no line of the damage: " << refusal;
        }
        continue;
      }
      const std::string differs = difference(intact, r);
      if (differs.empty() || row()) continue;
      ADD_FAILURE() << what << " reads as good with another " << differs << ":\n  " << line << "\n  " << damaged;
    }
    std::cout << name << ": " << copies << " damaged copies, " << refused << " refused\n";
  }
  if (!rows_counted) return;
  for (size_t k = 0; k < unseen.size(); ++k)
    EXPECT_GT(used[k], 0u) << "a row that never fires: " << unseen[k].kind << ": " << unseen[k].why;
}

// The contract for the structure-file reader: every damaged copy of each
// fixture, read in `format`, as above.
inline void Expect_Damaged_Copies_Refused_Or_Intact(const std::vector<std::pair<std::string, std::string>>& fixtures,
                                                    const char* format, const std::vector<Unseen>& unseen,
                                                    const std::vector<const char*>& missing = {},
                                                    bool rows_counted = true) {
  Expect_Damaged_Copies_Read_By<Read_Back>(
      fixtures,
      [format](const std::string& path, Read_Back& r) {
        Read_Structure_Copy(path, format, r);
        return r.refusal;
      },
      [](const Read_Back& x, const Read_Back& y) { return Difference(x, y); }, unseen, missing, rows_counted);
}

// A change made to every line of a text (each line ended by a new line).
inline std::string Each_Line(const std::string& text, const std::function<std::string(const std::string&)>& change) {
  std::string out;
  for (const std::string& l : Lines_Of(text)) out += change(l) + "\n";
  return out;
}

// The legal forms every text format takes: CR LF, a byte-order mark, tabs
// for blanks, trailing blanks, no end to the last line.
inline std::vector<std::pair<std::string, std::string>> Common_Legal_Variants(const std::string& text) {
  return {
      {"CR LF", Each_Line(text, [](const std::string& l) { return l + "\r"; })},
      {"byte-order mark", "\xEF\xBB\xBF" + text},
      {"tabs for blanks", Each_Line(text,
                                    [](std::string l) {
                                      std::replace(l.begin(), l.end(), ' ', '\t');
                                      return l;
                                    })},
      {"trailing blanks", Each_Line(text, [](const std::string& l) { return l + "   \t "; })},
      {"no end to the last line", text.substr(0, text.size() - 1)},
  };
}

}  // namespace zorl::testing
