// Reader and writer of the model file.
#include "suite/zephrane/tb_model_file.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace zephrane {

using morvelan::FormatText;

namespace {

const char* const kCrLf = "\r\n";

// The neighbour terms of Beta[i][j] other than (0,0,0), dx outermost.
std::string TermWords(const TbModelType& m, int i, int j, const char* key, bool& any) {
  std::string s;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        if (dx == 0 && dy == 0 && dz == 0) continue;
        double v = m.Beta(i, j, dx, dy, dz);
        if (v == 0) continue;
        any = true;
        s += FormatText(std::string(key) + ",%d,%d,%d=%4.3f ", dx, dy, dz, v);
      }
  return s;
}

// A number of the file; 0 when it does not parse, and `bad` set then: the
// record's line is reported, so that no value is taken as 0 without a word.
double RealOf(const std::string& text, bool& bad) {
  double v = 0;
  if (!morvelan::StrToRealOk(text, v) || !std::isfinite(v)) {
    bad = true;
    v = 0;
  }
  return v;
}

// The last orbital 1..count with the label, 0 when none.
int FindOrbital(const TbModelType& m, const std::string& label) {
  int found = 0;
  for (int o = 1; o <= m.OrbitalCount; ++o)
    if (m.OrbitalLabel[static_cast<size_t>(o)] == label) found = o;
  return found;
}

// Adds an orbital with the label when there is room; its number or 0.
int AddOrbital(TbModelType& m, const std::string& label) {
  if (m.OrbitalCount >= MaxOrbitals) return 0;
  ++m.OrbitalCount;
  m.OrbitalLabel[static_cast<size_t>(m.OrbitalCount)] = label;
  return m.OrbitalCount;
}

// The words after the energy of a record: "<key>,dx,dy,dz=value". Words of
// another key are skipped. False when a term lies outside the cell's
// neighbours or does not parse (it is skipped too), or a word is a number.
bool ReadTerms(TbModelType& m, int i, int j, std::string& rest, const char* key) {
  bool ok = true;
  const std::vector<std::string> words = morvelan::SplitItems(rest, ' ');
  rest.clear();
  for (std::string word : words) {
    std::string head, part;
    // A word of another key is skipped; a bare number is too, but it is a
    // term's value split off by a blank or a term that lost its key, so
    // the record is reported.
    double number = 0;
    if (morvelan::StrToRealPlain(word, number)) ok = false;
    morvelan::CutHead(word, head, ',');
    if (head != key) continue;
    int d[3] = {0, 0, 0};
    bool bad = false;  // a term that does not parse is skipped and reported
    for (int k = 0; k < 3; ++k) {
      morvelan::CutHead(word, part, k < 2 ? ',' : '=');
      if (!morvelan::StrToIntOk(part, d[k])) bad = true;
    }
    double v = RealOf(word, bad);
    if (bad || d[0] < -1 || d[0] > 1 || d[1] < -1 || d[1] > 1 || d[2] < -1 || d[2] > 1) {
      ok = false;
      continue;
    }
    m.Beta(i, j, d[0], d[1], d[2]) = v;
  }
  return ok;
}

std::string NextWord(std::string& rest) {
  std::string word;
  morvelan::CutHead(rest, word, ' ');
  return word;
}

// The value after "=" of the next word ("tok=3" gives "3"); `bad` set when
// the word holds no "=": a number doubled or a word lost moved the words.
std::string NextValueText(std::string& rest, bool& bad) {
  std::string word = NextWord(rest);
  size_t eq = word.find('=');
  if (eq == std::string::npos) bad = true;
  return eq == std::string::npos ? word : word.substr(eq + 1);
}

}  // namespace

std::string ModelFileText(const TbModelType& m, const std::string& header) {
  std::string out = header + kCrLf;
  int n = m.OrbitalCount;
  for (int i = 1; i <= n; ++i) {
    size_t u = static_cast<size_t>(i);
    std::string line = FormatText("_alfa %6s %7.3f ", m.OrbitalLabel[u], m.Beta(i, i, 0, 0, 0));
    line = FormatText("%s %s=%d %s=%4.3f %s=%4.3f ", line, "tok", m.OrbitalKind[u], "tox", m.OrbitalX[u], "toy",
                      m.OrbitalY[u]);
    bool any = false;
    line += TermWords(m, i, i, "taa", any);
    out += line + kCrLf;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      std::string line = FormatText("_beta %6s %6s %7.3f ", m.OrbitalLabel[static_cast<size_t>(i)],
                                    m.OrbitalLabel[static_cast<size_t>(j)], m.Beta(i, j, 0, 0, 0));
      bool any = m.Beta(i, j, 0, 0, 0) != 0;
      line += TermWords(m, i, j, "tab", any);
      if (any) out += line + kCrLf;
    }
  return out;
}

bool WriteModelFile(const TbModelType& m, const std::string& header, const std::string& path) {
  return morvelan::SaveWholeFile(path, ModelFileText(m, header));
}

int ReadModelFile(TbModelType& m, std::string& header, const std::string& path) {
  morvelan::TextFile f;
  int r = morvelan::OpenTextFile(f, path, 1);
  if (r != 0) return r;
  ClearModel(m);
  const std::string earlier = morvelan::MessageCollector.text;
  header = f.ReadLine();
  m.OrbitalCount = 0;
  int lineNo = 1;
  while (!f.Eof()) {
    std::string line = morvelan::CompactSpaces(f.ReadLine());
    ++lineNo;
    for (size_t p; (p = line.find("= ")) != std::string::npos;) line.erase(p + 1, 1);
    std::string report = FormatText("Line %d: %s%s", lineNo, line, kCrLf);
    std::string rest = line, key;
    morvelan::CutHead(rest, key, ' ');
    if (key == "_alfa") {
      std::string label = NextWord(rest);
      int o = FindOrbital(m, label);
      if (o == 0) o = AddOrbital(m, label);
      if (o == 0) {
        morvelan::AddMessage(report);
        continue;
      }
      // Energy, then kind, X and Y whatever their key names.
      bool bad = false;
      m.Beta(o, o, 0, 0, 0) = RealOf(NextWord(rest), bad);
      // A kind beyond the eleven shapes (either phase) has no picture and
      // reads as 0, as an unreadable one: the pictures and the editor take
      // its magnitude, which the most negative integer does not have.
      int kind = 0;
      if (!morvelan::StrToIntOk(NextValueText(rest, bad), kind)) bad = true;
      if (kind < -MaxOrbitalKind || kind > MaxOrbitalKind) kind = 0;
      m.OrbitalKind[static_cast<size_t>(o)] = kind;
      m.OrbitalX[static_cast<size_t>(o)] = RealOf(NextValueText(rest, bad), bad);
      m.OrbitalY[static_cast<size_t>(o)] = RealOf(NextValueText(rest, bad), bad);
      if (!ReadTerms(m, o, o, rest, "taa") || bad) morvelan::AddMessage(report);
    } else if (key == "_beta") {
      int before = m.OrbitalCount;
      std::string label1 = NextWord(rest), label2 = NextWord(rest);
      int i = FindOrbital(m, label1), j = FindOrbital(m, label2);
      if (i == 0) i = AddOrbital(m, label1);
      if (j == 0) j = AddOrbital(m, label2);
      if (i == 0 || j == 0) {
        m.OrbitalCount = before;
        morvelan::AddMessage(report);
        continue;
      }
      bool bad = false;
      m.Beta(i, j, 0, 0, 0) = RealOf(NextWord(rest), bad);
      if (!ReadTerms(m, i, j, rest, "tab") || bad) morvelan::AddMessage(report);
    }
  }
  // What this file gave is shown under one head line by the caller's
  // ShowMessages; messages pending from before (a start-up warning) stay as
  // they were and do not make a good file's reading an error.
  const std::string now = morvelan::MessageCollector.text;
  if (now.size() > earlier.size()) {
    std::string collected = now.substr(earlier.size());
    if (!earlier.empty() && collected.compare(0, 2, kCrLf) == 0) collected.erase(0, 2);
    morvelan::MessageCollector.text = earlier;
    morvelan::AddMessage(FormatText("Reading errors: %s%s", kCrLf, collected));
  }
  return 0;
}

}  // namespace zephrane
