// Reader of the engine's phase file: compacted keyword lines (PHAS, SPGR,
// NATM, CELL, ATOM, each CELL and ATOM possibly followed by SIGM).
#include "suite/structure/rpa_file.h"

#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/list_choice.h"

namespace morvelan {

namespace {

// A compacted line cut into its key and the rest.
void SplitKey(const std::string& line, std::string& key, std::string& rest) {
  rest = CompactSpaces(line);
  CutHead(rest, key, ' ');
}

double NextRpaReal(std::string& s) {
  std::string item;
  CutHead(s, item, ' ');
  double v = 0;
  StrToRealOk(item, v);
  return v;
}

}  // namespace

int ReadRpa(std::string& fileName, tvzd& v, int& phase) {
  if (ExtractFileExt(fileName).empty()) fileName += ".rpa";
  if (!FileExists(fileName)) return 2;
  if (phase < 1) {
    std::vector<std::string> items;
    TextFile f;
    if (f.Open(fileName) != 0) return 2;
    while (!f.Eof()) {
      std::string key, rest;
      SplitKey(f.ReadLine(), key, rest);
      if (StartsWith(key, "PHAS"))
        items.push_back(FormatText("%3.3d:  %s %s", static_cast<int>(items.size()) + 1, key, rest));
    }
    f.Close();
    const int count = static_cast<int>(items.size());
    if (count < 2) {
      phase = 1;
    } else if (phase < 0) {
      phase = count;
    } else {
      phase = ChoosePhaseFromList(fileName, items);
      if (phase == 0) return 2;
      // A typed number the file does not hold reads nothing.
      if (phase > count) {
        phase = 0;
        return 2;
      }
    }
  }
  return ReadRpaPhase(fileName, v, phase);
}

int ReadRpaPhase(const std::string& fileName, tvzd& v, int p) {
  ClearVzd(v);
  v.FileName = fileName;
  v.FormulaUnits = 1.0;
  TextFile f;
  if (f.Open(fileName) != 0) return 2;
  int n = 0, j = 0;
  bool cellTaken = false;
  while (!f.Eof() && j <= p) {
    std::string key, rest;
    SplitKey(f.ReadLine(), key, rest);
    if (StartsWith(key, "PHAS")) {
      ++j;
      if (j == p) v.Title = rest;
      continue;
    }
    if (j != p) continue;
    if (key == "SPGR") {
      size_t w = rest.find("number");
      if (w != std::string::npos) rest.erase(w);
      std::string sg = CompactSpaces(rest);
      DeleteChars(sg, "_");
      v.SpaceGroup = sg;
    } else if (key == "NATM") {
      int count = 0;
      // A count that is no number, negative or above the record's capacity
      // stops the reading.
      if (!StrToIntOk(rest, count) || count < 0 || count > MaxAtoms) {
        AddMessage(FormatText("Too many atoms: %d>%d", count, MaxAtoms));
        return 2;
      }
      v.AtomCount = count;
    } else if (key == "CELL" && !cellTaken) {
      cellTaken = true;
      for (int k = 0; k < 3; ++k) v.CellLen[k] = NextRpaReal(rest);
      for (int k = 0; k < 3; ++k) v.CellAng[k] = NextRpaReal(rest);
      std::string sigKey, sig;
      SplitKey(f.ReadLine(), sigKey, sig);
      if (sigKey == "SIGM") {
        for (int k = 0; k < 3; ++k) v.CellLenEsd[k] = NextRpaReal(sig);
        for (int k = 0; k < 3; ++k) v.CellAngEsd[k] = NextRpaReal(sig);
      }
    } else if (key == "ATOM") {
      // The record holds MaxAtoms atoms: one more ATOM line stops the reading.
      if (n == MaxAtoms) {
        AddMessage(FormatText("Too many atoms: %d>%d", n + 1, MaxAtoms));
        return 2;
      }
      ++n;
      std::string label;
      CutHead(rest, label, ' ');
      v.Label[n] = Copy(label, 1, 4);
      for (int k = 0; k < 3; ++k) v.Xyz[n][k] = NextRpaReal(rest);
      v.Biso[n] = NextRpaReal(rest);
      v.SiteOcc[n] = NextRpaReal(rest);
      std::string sigKey, sig;
      SplitKey(f.ReadLine(), sigKey, sig);
      if (sigKey == "SIGM") {
        for (int k = 0; k < 3; ++k) v.XyzEsd[n][k] = NextRpaReal(sig);
        v.BisoEsd[n] = NextRpaReal(sig);
        v.SiteOccEsd[n] = NextRpaReal(sig);
      }
    }
  }
  if (v.AtomCount == n) return 0;
  AddMessage(FormatText("Error in number of atoms: %d<>%d", v.AtomCount, n));
  return 2;
}

bool DirExistsWarn(const std::string& dir) { return CheckDirectory(dir); }

}  // namespace morvelan
