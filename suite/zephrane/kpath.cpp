// The k-path lines and files of the band run.
#include "suite/zephrane/kpath.h"

#include <cmath>

#include "suite/common/file_io.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace zephrane {

using morvelan::FormatText;

// Each leg after the first starts one step past the corner it shares with the leg before, so no
// point appears twice: 21 + 6 * 20 = 141. With the denominator 20, the point 20 0 0 is X.
std::vector<std::string> DefaultKPathLines() {
  std::vector<std::string> lines{"Y G X M G Z R; G=000 X=100 Y=010 Z=001 M=110 R=111"};
  auto add = [&lines](int x, int y, int z) { lines.push_back(FormatText("%4d%4d%4d%4d", x, y, z, 20)); };
  for (int i = 20; i >= 0; --i) add(0, i, 0);   // Y -> G
  for (int i = 1; i <= 20; ++i) add(i, 0, 0);   // G -> X
  for (int i = 1; i <= 20; ++i) add(20, i, 0);  // X -> M
  for (int i = 19; i >= 0; --i) add(i, i, 0);   // M -> G
  for (int i = 1; i <= 20; ++i) add(0, 0, i);   // G -> Z
  for (int i = 1; i <= 20; ++i) add(i, i, 20);  // Z -> R
  for (int i = 19; i >= 0; --i) add(i, i, i);   // R -> G
  return lines;
}

// Each CutHead takes the next word off rest, so the order of values is the order of the columns.
// "5 0 0 20 X" gives kx = 5 and d = 20 with the label X; the division by d is left to the caller.
KPathPoint ParseKPathLine(const std::string& line) {
  KPathPoint p;
  p.cleaned = morvelan::CompactSpaces(line);
  std::string rest = p.cleaned, word;
  double* values[4] = {&p.kx, &p.ky, &p.kz, &p.d};
  for (double* v : values) {
    morvelan::CutHead(rest, word, ' ');
    morvelan::StrToRealOk(word, *v);
  }
  morvelan::CutHead(rest, p.label, ' ');
  return p;
}

std::string SymmetryPointLabel(double kx, double ky, double kz, double d) {
  // Written as a negation so that a d that is not a number is turned away too.
  if (!(d > 0)) return "";
  double k[3] = {kx / d, ky / d, kz / d};
  for (double& v : k) {
    // Infinity equals its own floor, hence the separate test. 20/20 passes as 1, while 19/20 =
    // 0.95 ends with an empty label.
    if (!std::isfinite(v) || std::floor(v) != v) return "";
    v += 0.0;  // -0 would print as "-0"
  }
  std::string s = FormatText("%1.0f%1.0f%1.0f", k[0], k[1], k[2]);
  static const char* const kLetters[8][2] = {{"000", "G"}, {"100", "X"}, {"010", "Y"}, {"001", "Z"},
                                             {"110", "M"}, {"011", "T"}, {"101", "U"}, {"111", "R"}};
  for (const auto& pl : kLetters) {
    // The search covers the whole text, so a sign stays in front: -1, 0, 0 prints as "-100" and
    // becomes "-X".
    size_t at = s.find(pl[0]);
    if (at != std::string::npos) s.replace(at, 3, pl[1]);
  }
  return s;
}

int ReadTbkFile(const std::string& path, std::vector<std::string>& lines) {
  morvelan::TextFile f;
  int r = morvelan::OpenTextFile(f, path, 1);
  if (r != 0) return r;
  // Collected in a list of its own, so the caller's lines are replaced only after the file has
  // been read to its end.
  std::vector<std::string> read;
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    if (!line.empty()) read.push_back(line);
  }
  lines = std::move(read);
  return 0;
}

int ImportKlistBand(const std::string& path, std::vector<std::string>& lines) {
  morvelan::TextFile f;
  int r = morvelan::OpenTextFile(f, path, 1);
  if (r != 0) return r;
  std::vector<std::string> read{FormatText("klist_band %s", morvelan::FileNameOnly(path))};
  while (!f.Eof()) {
    std::string line = f.ReadLine();
    if (line.empty()) continue;
    std::string label;
    // A line that starts with a blank has no label, and its first word is already kx.
    if (line[0] != ' ' && line[0] != '\t') morvelan::CutHead(line, label, ' ');
    if (label == "END") break;
    // Runs of blanks are reduced first, as CutHead would otherwise cut empty words between them.
    std::string rest = morvelan::CompactSpaces(line), w[4];
    for (std::string& word : w) morvelan::CutHead(rest, word, ' ');
    read.push_back(" " + w[0] + " " + w[1] + " " + w[2] + " " + w[3] + " " + label);
  }
  lines = std::move(read);
  return 0;
}

}  // namespace zephrane
