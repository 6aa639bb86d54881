// The damaged-file contract every reader of an outside file goes through:
// each fixture cut at every line and changed, line by line, by each kind of
// damage the files of other programs suffer. A reader must give the intact
// file's result or refuse the copy with a message that names the file; the
// damages no reader can tell stand in the test's own table with the reason.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace contract {

// One damaged copy: the kind of damage, the line it struck (from 1; 0 for
// the whole file) and the text.
struct Damaged {
  std::string kind;
  int line = 0;
  std::string text;
  size_t column = std::string::npos;  // where in the line the damaged number begins (npos: none)
  // the lines a refusal may name (the damaged one or its neighbours when
  // empty): both lines of a pair swapped, each of a block repeated
  std::vector<int> expect = {};
  bool legal = false;  // a legal change: the copy must read as the file
};

// A damage no reader can tell, with why: the copy may read as a legal file
// with another result. Every row must fire on some copy: one that never
// does stands for nothing, or an earlier row takes its copies.
struct Untellable {
  std::string reader, kind;
  // The lines the row holds for: a text the damaged line holds, or one its
  // successor in the intact file begins with ("" for any line).
  std::string lineHolds, nextBegins;
  std::string reason;
  // A text the read's warning must hold (the format's rule warns of what
  // it cannot tell), "" for none; and, narrower than lineHolds, a test of
  // the intact line (null for any).
  std::string warning = "";
  std::function<bool(const std::string& line, size_t column)> where = nullptr;
};

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

inline std::string JoinLines(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to && i < lines.size(); ++i) s += lines[i] + "\n";
  return s;
}

// The first number of a line from `from` on: a run of digits, points,
// signs and exponent letters holding a digit, standing at the line's start
// or after a separator. False when the line holds none.
inline bool NumberFrom(const std::string& line, size_t from, size_t& at, size_t& length) {
  auto part = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || std::strchr(".+-eE", c) != nullptr; };
  auto separator = [](char c) { return std::strchr(" \t,;=>'\"(", c) != nullptr; };
  for (size_t i = from; i < line.size(); ++i) {
    if (i > 0 && !separator(line[i - 1])) continue;
    size_t e = i;
    while (e < line.size() && part(line[e])) ++e;
    const std::string word = line.substr(i, e - i);
    const bool digit = word.find_first_of("0123456789") != std::string::npos;
    const bool ends = e == line.size() || separator(line[e]) || line[e] == '<' || line[e] == ')';
    if (digit && ends && word[0] != 'e' && word[0] != 'E') {
      at = i;
      length = e - i;
      return true;
    }
  }
  return false;
}

// Every number of a line, as (start, length).
inline std::vector<std::pair<size_t, size_t>> Numbers(const std::string& line) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t at = 0, length = 0;
  for (size_t from = 0; NumberFrom(line, from, at, length); from = at + length) out.emplace_back(at, length);
  return out;
}

// Whether a number word is a whole number (a count may stand there).
inline bool Whole(const std::string& word) {
  const size_t from = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  return from < word.size() && word.find_first_not_of("0123456789", from) == std::string::npos;
}

// The damages other programs' files suffer beyond a changed character, at
// line `k` of `lines`: a plus sign given a number (legal: the copy must read
// as the file; it takes a blank before the number, so columns stay), a tab
// inside a number, the first or last number of the line made 1e30, beyond a
// 4-byte integer (a whole number) or negative (a count), two fields joined,
// the line repeated, swapped with the next, given again at the end (a name
// given twice) and a block of three lines repeated.
inline void AddFreshDamage(const std::vector<std::string>& lines, size_t k, std::vector<Damaged>& out) {
  const size_t n = lines.size();
  const int no = static_cast<int>(k) + 1;
  const std::string& line = lines[k];
  const std::string before = JoinLines(lines, 0, k), after = JoinLines(lines, k + 1, n);
  auto withLine = [&](const std::string& kind, const std::string& changed, size_t column) {
    out.push_back({kind, no, before + changed + "\n" + after, column});
  };
  const std::vector<std::pair<size_t, size_t>> numbers = Numbers(line);
  for (size_t r = 0; r < numbers.size(); ++r) {
    const auto [at, length] = numbers[r];
    const std::string word = line.substr(at, length);
    const bool unsigned_ = word[0] != '-' && word[0] != '+';
    if (unsigned_ && at >= 2 && line[at - 1] == ' ' && line[at - 2] == ' ') {
      std::string s = line;
      s[at - 1] = '+';
      out.push_back({"plus sign", no, before + s + "\n" + after, at, {}, true});
    }
    if (length >= 2) withLine("tab inside a number", line.substr(0, at + length / 2) + "\t" + line.substr(at + length / 2), at);
    if (r == 0 || r + 1 == numbers.size()) {
      withLine("value 1e30", line.substr(0, at) + "1e30" + line.substr(at + length), at);
      if (Whole(word)) {
        withLine("value beyond int", line.substr(0, at) + "2147483650" + line.substr(at + length), at);
        if (unsigned_ && word.find_first_not_of('0') != std::string::npos)
          withLine("negative count", line.substr(0, at) + "-" + line.substr(at), at);
      }
    }
    // the blanks between this number and the next go (the first pair and the last)
    if (r + 1 < numbers.size() && (r == 0 || r + 2 == numbers.size())) {
      const size_t gap = line.find_first_not_of(" \t", at + length);
      if (gap == numbers[r + 1].first && gap > at + length)
        withLine("fields joined", line.substr(0, at + length) + line.substr(gap), at);
    }
  }
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  out.push_back({"line repeated", no, before + line + "\n" + line + "\n" + after, std::string::npos, {no, no + 1}});
  if (k + 1 < n && lines[k + 1] != line)
    out.push_back({"lines swapped", no, before + lines[k + 1] + "\n" + line + "\n" + JoinLines(lines, k + 2, n),
                   std::string::npos, {no, no + 1}});
  const size_t first = line.find_first_not_of(' ');
  if (std::isalpha(static_cast<unsigned char>(line[first])) || line[first] == '_')
    out.push_back({"name given twice", no, JoinLines(lines, 0, n) + line + "\n", std::string::npos,
                   {no, static_cast<int>(n) + 1}});
  if (k + 3 <= n) {
    const std::string block = JoinLines(lines, k, k + 3);
    out.push_back({"block repeated", no, before + block + block + JoinLines(lines, k + 3, n), std::string::npos,
                   {no, no + 1, no + 2, no + 3, no + 4, no + 5}});
  }
}

// Every damaged copy of `text`. Files longer than `everyLine` lines are
// damaged at that many lines spread over the file (the first and last among
// them), shorter ones at every line; `fresh` adds the damages of
// AddFreshDamage at each of them (a reader's contract takes them on once
// what they find in it is mended or listed).
inline std::vector<Damaged> DamagedCopies(const std::string& text, size_t everyLine = 400, bool everyNumber = true,
                                          bool fresh = false) {
  const std::vector<std::string> lines = SplitLines(text);
  const size_t n = lines.size();
  std::set<size_t> chosen;
  if (n <= everyLine) {
    for (size_t k = 0; k < n; ++k) chosen.insert(k);
  } else {
    for (size_t j = 0; j < everyLine; ++j) chosen.insert(j * (n - 1) / (everyLine - 1));
  }
  std::vector<Damaged> out;
  out.push_back({"empty", 0, ""});
  std::string binary;
  for (int k = 0; k < 600; ++k) binary.push_back(static_cast<char>((k * 73 + 11) & 0xFF));
  out.push_back({"binary", 0, binary});
  auto withLine = [&](size_t k, const std::string& changed) {
    return JoinLines(lines, 0, k) + changed + "\n" + JoinLines(lines, k + 1, n);
  };
  for (size_t k : chosen) {
    const int no = static_cast<int>(k) + 1;
    const std::string& line = lines[k];
    if (k + 1 < n) out.push_back({"cut after the line", no, JoinLines(lines, 0, k + 1)});
    if (line.size() >= 2)
      out.push_back({k + 1 == n ? "cut inside the last line" : "cut inside the line", no,
                     JoinLines(lines, 0, k) + line.substr(0, line.size() / 2)});
    out.push_back({"line removed", no, JoinLines(lines, 0, k) + JoinLines(lines, k + 1, n)});
    // every number of the line, not the first alone: a reader may check
    // one field and take the next unread
    std::vector<std::pair<size_t, size_t>> numbers = Numbers(line);
    if (!everyNumber && numbers.size() > 1) numbers.resize(1);
    for (const auto& [at, length] : numbers) {
      const std::string number = line.substr(at, length);
      std::string s = line;
      s.erase(at, length);
      out.push_back({"number dropped", no, withLine(k, s), at});
      const char after = at + length < line.size() && line[at + length] == ',' ? ',' : ' ';
      s = line;
      s.insert(at + length, std::string(1, after) + number);
      out.push_back({"number doubled", no, withLine(k, s), at});
      s = line;
      s.insert(at + length / 2 + (length == 1 ? 1 : 0), "l");
      out.push_back({"letter in a number", no, withLine(k, s), at});
      if (length >= 2) {
        s = line;
        s.insert(at + length / 2, " ");
        out.push_back({"number split", no, withLine(k, s), at});
      }
      if (number.find('.') != std::string::npos) {
        s = line;
        s[at + number.find('.')] = ',';
        out.push_back({"decimal comma", no, withLine(k, s), at});
      }
      s = line;
      s.insert(at, "\x1b");
      out.push_back({"control byte", no, withLine(k, s), at});
    }
    const size_t blank = line.find(' ');
    if (blank != std::string::npos) {
      std::string s = line;
      s[blank] = '\t';
      out.push_back({"tab", no, withLine(k, s)});
    }
    const auto letter = std::find_if(line.begin(), line.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (letter != line.end()) {
      std::string s = line;
      char& c = s[static_cast<size_t>(letter - line.begin())];
      c = (c == 'z' || c == 'Z') ? static_cast<char>(c - 1) : static_cast<char>(c + 1);
      out.push_back({"letter changed", no, withLine(k, s)});
    }
    if (fresh) AddFreshDamage(lines, k, out);
  }
  return out;
}

// A binary file's layout, for its damaged copies: where each part begins
// (the header at 0 first), the 4-byte counts it declares, the bytes that
// mark its kind, and the reals the data rest on (a step), each with its name.
struct BinaryLayout {
  struct Field {
    size_t offset;
    std::string name;
    size_t width = 4;  // of a real: 4 or 8 bytes
  };
  std::vector<Field> parts, counts, marks, reals;
};

// Every damaged copy of a binary file; `line` holds the byte the damage
// strikes. Cut at every part's start (the header alone among them) and
// inside each part, one byte short; each count one more, one fewer, 0,
// negative, huge and doubled; a mark byte changed; a real 0 or no number; a
// NUL inserted at each part's start, and one written over each count.
inline std::vector<Damaged> BinaryDamagedCopies(const std::string& bytes, const BinaryLayout& layout) {
  std::vector<Damaged> out;
  auto at = [](size_t offset) { return static_cast<int>(offset); };
  out.push_back({"empty", 0, ""});
  std::string junk;
  for (int k = 0; k < 600; ++k) junk.push_back(static_cast<char>((k * 73 + 11) & 0xFF));
  out.push_back({"binary", 0, junk});
  for (size_t k = 0; k < layout.parts.size(); ++k) {
    const size_t begin = layout.parts[k].offset;
    const size_t end = k + 1 < layout.parts.size() ? layout.parts[k + 1].offset : bytes.size();
    if (begin > 0 && begin < bytes.size())
      out.push_back({k == 1 ? "header alone" : "cut before " + layout.parts[k].name, at(begin), bytes.substr(0, begin)});
    if (end > begin + 1)
      out.push_back({"cut inside " + layout.parts[k].name, at((begin + end) / 2), bytes.substr(0, (begin + end) / 2)});
    std::string nul = bytes;
    nul.insert(begin, 1, '\0');
    out.push_back({"NUL inserted before " + layout.parts[k].name, at(begin), nul});
  }
  out.push_back({"last byte lost", at(bytes.size() - 1), bytes.substr(0, bytes.size() - 1)});
  out.push_back({"a byte appended", at(bytes.size()), bytes + std::string(1, '\0')});
  for (const BinaryLayout::Field& c : layout.counts) {
    int32_t n = 0;
    std::memcpy(&n, bytes.data() + c.offset, 4);
    const struct {
      const char* kind;
      int32_t value;
    } changes[] = {{"one more", n + 1}, {"one fewer", n - 1}, {"0", 0}, {"negative", -n - 1}, {"huge", 0x7FFFFFFF},
                   {"doubled", 2 * n}};
    for (const auto& change : changes) {
      std::string s = bytes;
      std::memcpy(&s[c.offset], &change.value, 4);
      out.push_back({c.name + " " + change.kind, at(c.offset), s});
    }
    std::string s = bytes;
    s[c.offset] = '\0';
    if (s != bytes) out.push_back({"NUL over " + c.name, at(c.offset), s});
  }
  for (const BinaryLayout::Field& m : layout.marks) {
    std::string s = bytes;
    s[m.offset] = static_cast<char>(s[m.offset] ^ 0x20);
    out.push_back({m.name + " changed", at(m.offset), s});
  }
  for (const BinaryLayout::Field& r : layout.reals) {
    for (const double v : {0.0, std::nan("")}) {
      std::string s = bytes;
      if (r.width == 8) {
        std::memcpy(&s[r.offset], &v, 8);
      } else {
        const float f = static_cast<float>(v);
        std::memcpy(&s[r.offset], &f, 4);
      }
      out.push_back({r.name + (v == 0 ? " 0" : " no number"), at(r.offset), s});
    }
  }
  return out;
}

// The legal variants of a file, which every reader reads as the file
// itself: CR LF line ends, a UTF-8 byte-order mark, blanks after every
// line, the last line without its end, and (where blanks are free, not
// columns) a tab for each run of blanks between words.
inline std::vector<Damaged> LegalVariants(const std::string& text, bool tabs) {
  // the file's own line end and byte-order mark are kept where a variant
  // does not change them
  const std::string bom = "\xEF\xBB\xBF";
  const bool marked = text.rfind(bom, 0) == 0;
  const std::string body = marked ? text.substr(3) : text;
  const std::string eol = body.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::vector<std::string> lines = SplitLines(body);
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  const std::string head = marked ? bom : "";
  std::string crlf = head, blanks = head, tabbed = head;
  for (const std::string& l : lines) {
    crlf += l + "\r\n";
    blanks += l + "   " + eol;
    std::string t;
    for (size_t i = 0; i < l.size();) {
      if (l[i] != ' ') {
        t += l[i++];
        continue;
      }
      size_t j = i;
      while (j < l.size() && l[j] == ' ') ++j;
      t += i > 0 && j < l.size() ? std::string("\t") : l.substr(i, j - i);
      i = j;
    }
    tabbed += t + eol;
  }
  std::vector<Damaged> out;
  if (eol == "\n") out.push_back({"CR LF", 0, crlf});
  if (!marked) out.push_back({"byte-order mark", 0, bom + text});
  out.push_back({"trailing blanks", 0, blanks});
  if (text.size() >= eol.size() && text.compare(text.size() - eol.size(), eol.size(), eol) == 0)
    out.push_back({"no end of the last line", 0, text.substr(0, text.size() - eol.size())});
  if (tabs) out.push_back({"tabs for blanks", 0, tabbed});
  return out;
}

// Whether the table lets this reader read this damage of the intact text
// as another legal file.
inline const Untellable* Allowed(const std::vector<Untellable>& table, const std::string& reader, const Damaged& d,
                                 const std::string& intact, std::vector<size_t>* used = nullptr) {
  const std::vector<std::string> lines = SplitLines(intact);
  // (a binary file's damage stands at a byte, past its "lines")
  const bool inText = d.line > 0 && static_cast<size_t>(d.line) <= lines.size();
  const std::string line = inText ? lines[static_cast<size_t>(d.line - 1)] : std::string();
  const std::string next = inText && static_cast<size_t>(d.line) < lines.size() ? lines[static_cast<size_t>(d.line)]
                                                                                 : std::string();
  for (size_t k = 0; k < table.size(); ++k) {
    const Untellable& u = table[k];
    if (u.reader == reader && u.kind == d.kind && line.find(u.lineHolds) != std::string::npos &&
        next.rfind(u.nextBegins, 0) == 0 && (!u.where || u.where(line, d.column))) {
      if (used) {
        used->resize(table.size());
        ++(*used)[k];
      }
      return &u;
    }
  }
  return nullptr;
}

// Whether a fixture is there. One that is not is named in the output, not
// skipped without a word, and under CI it fails the test.
inline bool Present(const std::string& path) {
  std::ifstream in(path);
  if (in.good()) return true;
  std::cout << "fixture missing: " << path << "\n";
  EXPECT_EQ(std::getenv("CI"), nullptr) << path << " missing under CI";
  return false;
}

// Whether some message begins with the file's path: the refusal names it.
inline bool NamesTheFile(const std::vector<std::string>& messages, const std::string& path) {
  for (const std::string& m : messages)
    if (m.rfind(path, 0) == 0) return true;
  return false;
}

// Whether a message naming the file names a line too ("line 12").
inline bool NamesTheLine(const std::vector<std::string>& messages, const std::string& path) {
  for (const std::string& m : messages) {
    if (m.rfind(path, 0) != 0) continue;
    for (size_t at = m.find("line ", path.size()); at != std::string::npos; at = m.find("line ", at + 1))
      if (at + 5 < m.size() && std::isdigit(static_cast<unsigned char>(m[at + 5]))) return true;
  }
  return false;
}

// Whether a message naming the file names this very line: a damage inside
// one line's number (a letter, a control byte) is that line's.
inline bool NamesLine(const std::vector<std::string>& messages, const std::string& path, int line) {
  const std::string wanted = "line " + std::to_string(line);
  for (std::string m : messages) {
    if (m.rfind(path, 0) != 0) continue;
    // ("Line 12" as well: some programs list their lines so)
    std::transform(m.begin() + static_cast<long>(path.size()), m.end(), m.begin() + static_cast<long>(path.size()),
                   [](char c) { return c == 'L' ? 'l' : c; });
    for (size_t at = m.find(wanted, path.size()); at != std::string::npos; at = m.find(wanted, at + 1))
      if (at + wanted.size() == m.size() || !std::isdigit(static_cast<unsigned char>(m[at + wanted.size()]))) return true;
  }
  return false;
}

// Whether the damage is one of AddFreshDamage's.
inline bool Fresh(const Damaged& d) {
  static const std::set<std::string> kinds = {"plus sign", "tab inside a number", "value 1e30", "value beyond int",
                                              "negative count", "fields joined", "line repeated", "lines swapped",
                                              "name given twice", "block repeated"};
  return kinds.count(d.kind) > 0;
}

// The lines a message names: the number after each "line", and both of
// "lines 4 and 5" or "lines 4 to 9".
inline std::vector<int> NamedLines(std::string m) {
  std::replace(m.begin(), m.end(), 'L', 'l');  // ("Line 12" as well)
  std::vector<int> named;
  auto numberAt = [&](size_t at, size_t& end) {
    end = at;
    while (end < m.size() && std::isdigit(static_cast<unsigned char>(m[end]))) ++end;
    return end > at && end - at < 9 ? std::atoi(m.substr(at, end - at).c_str()) : -1;
  };
  for (size_t at = m.find("line"); at != std::string::npos; at = m.find("line", at + 1)) {
    size_t p = at + 4;
    if (p < m.size() && m[p] == 's') ++p;
    if (p >= m.size() || m[p] != ' ') continue;
    size_t end = 0;
    const int first = numberAt(p + 1, end);
    if (first < 0) continue;
    named.push_back(first);
    for (const std::string joint : {" and ", " to "})
      if (m.compare(end, joint.size(), joint) == 0) {
        size_t last = 0;
        if (const int second = numberAt(end + joint.size(), last); second >= 0) named.push_back(second);
      }
  }
  return named;
}

// Whether a message naming the file names a line of the damage: the
// damaged line or one the copy lists, or a line next to one of them (a
// damaged heading shows where its block begins, or at the line after,
// which lacks what it announced).
inline bool NamesNear(const std::vector<std::string>& messages, const std::string& path, const Damaged& d) {
  std::vector<int> expect = d.expect;
  if (expect.empty()) expect.push_back(d.line);
  for (const std::string& m : messages) {
    if (m.rfind(path, 0) != 0) continue;
    for (const int named : NamedLines(m.substr(path.size())))
      for (const int e : expect)
        if (named >= e - 1 && named <= e + 1) return true;
  }
  return false;
}

// Whether the damage lies inside one number of its line.
inline bool InsideANumber(const Damaged& d) { return d.kind == "letter in a number" || d.kind == "control byte"; }

// Whether some message naming the file holds `text`.
inline bool Says(const std::vector<std::string>& messages, const std::string& path, const std::string& text) {
  for (const std::string& m : messages)
    if (m.rfind(path, 0) == 0 && m.find(text) != std::string::npos) return true;
  return false;
}

// What one read of a damaged copy gave, as the contract judges it.
struct Outcome {
  bool refused = false;
  bool same = false;    // the intact file's result
  bool warned = false;  // read, with warnings
  std::vector<std::string> messages;
  std::string shown = "";  // what was read, shown when a copy reads as good
  bool keptData = false;   // a refused read left data behind
};

// What the contract holds a reader's refusals to.
struct Rules {
  std::string reader;                          // its name in the table
  const std::vector<Untellable>* table = nullptr;
  std::vector<size_t>* used = nullptr;         // each row's copies, counted
  bool namesTheLine = false;                   // a refusal of a line's damage names a line
  bool ownLine = false;                        // a damage inside a number is refused at its own line
  // refusals of a part the file lacks, which name no line, there being none
  std::function<bool(const std::vector<std::string>&)> lacking = nullptr;
  std::string where = "line";                  // what a binary file's place is called ("byte")
  // a warning names the file (a pattern's warnings name the pattern)
  bool warningNamesTheFile = true;
};

// The copies refused, read as the intact file, and read otherwise by a row.
struct Tally {
  int refused = 0, same = 0, untold = 0;
};

// Whether a message naming the file names a place ("line 12", "byte 712").
inline bool NamesAPlace(const std::vector<std::string>& messages, const std::string& path, const std::string& where) {
  const std::string word = where + " ";
  for (const std::string& m : messages) {
    if (m.rfind(path, 0) != 0) continue;
    for (size_t at = m.find(word, path.size()); at != std::string::npos; at = m.find(word, at + 1))
      if (at + word.size() < m.size() && std::isdigit(static_cast<unsigned char>(m[at + word.size()]))) return true;
  }
  return false;
}

// Reads every copy (`read` writes it to `path` and reads it) and holds each
// result to the contract: the intact file's result, a refusal naming the
// file (and the line or byte), or a row of the table, whose warning the
// read must give where the row rests on one.
inline Tally RunCopies(const std::vector<Damaged>& copies, const std::string& intact, const std::string& path,
                       const std::function<Outcome(const Damaged&)>& read, const Rules& rules) {
  Tally tally;
  for (const Damaged& d : copies) {
    const Outcome got = read(d);
    const std::vector<std::string>& m = got.messages;
    const std::string what = rules.reader + ": " + d.kind + " at " + rules.where + " " + std::to_string(d.line);
    if (got.refused) {
      EXPECT_TRUE(NamesTheFile(m, path)) << what << ": refused without the file: " << testing::PrintToString(m);
      if (rules.namesTheLine && d.line > 0 && !(rules.lacking && rules.lacking(m))) {
        EXPECT_TRUE(NamesAPlace(m, path, rules.where))
            << what << ": refused without the " << rules.where << ": " << testing::PrintToString(m);
      }
      if (rules.ownLine && InsideANumber(d)) {
        EXPECT_TRUE(NamesLine(m, path, d.line)) << what << ": refused naming another line: " << testing::PrintToString(m);
      }
      if (d.legal) {
        if (!(rules.table && Allowed(*rules.table, rules.reader, d, intact, rules.used)))
          ADD_FAILURE() << what << ", a legal change, is refused: " << testing::PrintToString(m);
      } else if (rules.ownLine && Fresh(d) && !(rules.lacking && rules.lacking(m)) && !NamesNear(m, path, d) &&
                 !(rules.table && Allowed(*rules.table, rules.reader, d, intact, rules.used))) {
        // (a row may say why the format shows the damage only further on)
        ADD_FAILURE() << what << ": refused naming no line of the damage: " << testing::PrintToString(m);
      }
      EXPECT_FALSE(got.keptData) << what << ": refused, but its data kept";
      ++tally.refused;
    } else if (got.same) {
      ++tally.same;
    } else if (d.legal) {
      if (!(rules.table && Allowed(*rules.table, rules.reader, d, intact, rules.used)))
        ADD_FAILURE() << what << ", a legal change, reads otherwise: " << got.shown << " " << testing::PrintToString(m);
    } else if (const Untellable* row = rules.table ? Allowed(*rules.table, rules.reader, d, intact, rules.used) : nullptr) {
      ++tally.untold;
      // a row that rests on the format's warning holds only where the warning is given
      if (!row->warning.empty()) {
        bool said = false;
        for (const std::string& w : m) said = said || w.find(row->warning) != std::string::npos;
        EXPECT_TRUE(got.warned && (rules.warningNamesTheFile ? Says(m, path, row->warning) : said))
            << what << ": no warning \"" << row->warning << "\": " << testing::PrintToString(m);
      }
    } else {
      ADD_FAILURE() << what << " reads as good: " << got.shown << " " << testing::PrintToString(m);
    }
  }
  EXPECT_GT(tally.refused, 0) << rules.reader << ": no copy refused";
  return tally;
}

// Every row of the table fired on some copy (`used` counts each row's
// copies); skipped when a fixture was missing, whose rows could not fire.
inline void ExpectEveryRowFires(const std::vector<Untellable>& table, const std::vector<size_t>& used, bool allFixtures) {
  if (!allFixtures) {
    std::cout << "fixtures missing: the rows that never fire are not told\n";
    return;
  }
  for (size_t k = 0; k < table.size(); ++k)
    EXPECT_GT(used[k], 0u) << "a row that never fires: " << table[k].reader << ", " << table[k].kind << ", \""
                           << table[k].lineHolds << "\", \"" << table[k].nextBegins << "\": " << table[k].reason;
}

}  // namespace contract
