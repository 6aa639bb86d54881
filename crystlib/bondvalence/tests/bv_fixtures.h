// Reading the published rows of the bond-valence tables: markdown-style table
// rows ("| a | b |") and plain word lists. The rows of the tables themselves
// have one transcription only, scripts/tables/bond_valence/facts/<name>.md, which the
// generator reads too: the tests read it there (no copy), so they check the
// generator's rules and the fill routines, not the transcription; pymatgen
// checks the element tables independently (oxidation_state_table_test.cpp).
// The key lists and radius and valence rows in tests/data are a second
// transcription, apart from the generator's own lists.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bv_test {

inline std::string fixture_text(const std::string& name) {
  const std::string base = name.substr(0, name.rfind('.'));
  std::ifstream in(std::string(MORVELAN_SOURCE_DIR) + "/scripts/tables/bond_valence/facts/" + base + ".md");
  if (!in) in.open(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/" + name);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string strip(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Cells of every line that starts with '|', each cell stripped of blanks.
inline std::vector<std::vector<std::string>> fixture_rows(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(fixture_text(name));
  std::string line;
  while (std::getline(in, line)) {
    line = strip(line);
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
      cells.push_back(strip(line.substr(start, bar - start)));
    rows.push_back(cells);
  }
  return rows;
}

// Pieces of text between any of the separator characters, stripped, empty
// pieces dropped.
inline std::vector<std::string> split(const std::string& text, const std::string& seps) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (seps.find(c) != std::string::npos) {
      if (!strip(cur).empty()) out.push_back(strip(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!strip(cur).empty()) out.push_back(strip(cur));
  return out;
}

// A decimal as the compiler reads a float literal of the same digits.
inline float f32(const std::string& s) { return std::strtof(s.c_str(), nullptr); }
inline int i32(const std::string& s) { return std::atoi(s.c_str()); }

// Text inside double quotes when the cell has them ("O-2 " keeps its blank).
inline std::string unquote(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// The lines of a text file, as they stand.
inline std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The lines of a golden file of the tests (tests/golden), as they stand.
inline std::vector<std::string> golden_lines(const std::string& name) {
  const std::string path = std::string(MORVELAN_TEST_SOURCE_DIR) + "/golden/" + name;
  if (!std::ifstream(path)) throw std::runtime_error("missing golden file " + name);
  return file_lines(path);
}

}  // namespace bv_test
