// Reads the rows kept in tests/fixtures (the one transcription of the
// published tables, also the generator's input): one row a line, fields
// separated by "|", lines starting with "#" skipped.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorl::test {

using Row = std::vector<std::string>;

inline std::vector<Row> read_fixture(const std::string& name) {
  const std::string path = std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row row;
    size_t start = 0;
    for (;;) {
      size_t bar = line.find('|', start);
      row.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// "1, 2, 75-78" -> 1 2 75 76 77 78
inline std::vector<int> record_list(const std::string& text) {
  std::vector<int> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) {
    size_t dash = part.find('-');
    if (dash == std::string::npos) {
      out.push_back(std::stoi(part));
    } else {
      for (int n = std::stoi(part.substr(0, dash)); n <= std::stoi(part.substr(dash + 1)); ++n) out.push_back(n);
    }
  }
  return out;
}

}  // namespace zorl::test
