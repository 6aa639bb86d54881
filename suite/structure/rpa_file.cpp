// Reader of the engine's phase file: compacted keyword lines (PHAS, SPGR,
// NATM, CELL, ATOM, each CELL and ATOM possibly followed by SIGM).
#include "suite/structure/rpa_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/list_choice.h"

namespace morvelan {

namespace {

// A compacted line cut into its key and the rest.
void SplitKey(const std::string& line, std::string& key, std::string& rest) {
  rest = CompactSpaces(line);
  CutHead(rest, key, ' ');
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
  f.SkipByteOrderMark();
  std::string raw;
  // Every problem names the file (and the line where there is one).
  int64_t lineNo = 0;
  auto next = [&] {
    ++lineNo;
    return f.ReadLine();
  };
  auto refuse = [&](const std::string& why) {
    AddMessage(XyLineError(fileName, lineNo, CompactSpaces(raw), why));
    return 2;
  };
  // The values of a key line: every field a number, as many as `need`
  // (one of the counts it lists).
  auto numbers = [&](std::string rest, std::initializer_list<size_t> need, std::vector<double>& x) {
    x.clear();
    if (!ControlByteIn(raw).empty()) return false;
    std::string item;
    while (!rest.empty()) {
      CutHead(rest, item, ' ');
      double value = 0;
      if (!StrToRealOk(item, value) || !std::isfinite(value)) return false;
      x.push_back(value);
    }
    return std::find(need.begin(), need.end(), x.size()) != need.end();
  };
  size_t atomValues = 0;  // every ATOM line of the file holds as many values
  int64_t countLine = 0, firstAtomLine = 0;  // the phase's NATM line and first ATOM line
  int n = 0, j = 0, declared = 0;
  bool cellTaken = false, ended = false, global = false, grouped = false, counted = false;
  std::set<std::string> atomLines;  // the phase's ATOM lines, compacted
  std::vector<double> x;
  // The engine's own file (it counts its phases on a GLB1 line) writes each
  // phase as PHAS, SPGR, NATM, ..., every CELL and ATOM line followed by its
  // SIGM line, and ends the last with the run's values (ZERO, RF.., DEV..):
  // a line repeated, swapped or given again out of that order is refused
  // at it. (Other files keep the looser order: a line after CELL or ATOM
  // that is no SIGM line is passed unread.)
  auto sigmaFollows = [&](const std::string& sigKey, const char* of) {
    if (!global || sigKey == "SIGM") return true;
    refuse(FormatText("the %s line before it has no SIGM line", of));
    return false;
  };
  while (!f.Eof() && j <= p) {
    std::string key, rest;
    raw = next();
    SplitKey(raw, key, rest);
    if (key == "GLB1" && !global) {
      // the first GLB1 line counts the phases the file holds
      global = true;
      std::string count = rest, first;
      CutHead(count, first, ' ');
      if (!StrToIntOk(first, declared) || declared < 0) return refuse("the number of phases is no count");
    }
    if (StartsWith(key, "PHAS")) {
      ++j;
      if (j == p) v.Title = rest;
      continue;
    }
    if (j != p) continue;
    if (StartsWith(key, "RF") || key == "ZERO" || StartsWith(key, "DEV")) ended = true;
    if (global && (key == "SPGR" || key == "NATM" || key == "CELL" || key == "ATOM")) {
      if (ended) return refuse(FormatText("a %s line after the end of phase %d", key, p));
      if ((key == "SPGR" && grouped) || (key == "NATM" && counted))
        return refuse(FormatText("a second %s line in phase %d", key, p));
      if (key == "NATM" && !grouped) return refuse(FormatText("the NATM line of phase %d before its SPGR line", p));
    }
    if (key == "SPGR") {
      grouped = true;
      if (!ControlByteIn(raw).empty()) return refuse(ControlByteIn(raw));
      size_t w = rest.find("number");
      if (w != std::string::npos) rest.erase(w);
      std::string sg = CompactSpaces(rest);
      DeleteChars(sg, "_");
      v.SpaceGroup = sg;
    } else if (key == "NATM") {
      int count = 0;
      // A count that is no number, negative or above the record's capacity
      // stops the reading (the message names the count's line).
      if (!StrToIntOk(rest, count)) return refuse("the number of atoms is no count");
      if (count < 0 || count > MaxAtoms) {
        AddMessage(fileName + ": " + FormatText("Too many atoms: %d>%d (line %d)", count, MaxAtoms, lineNo));
        return 2;
      }
      countLine = lineNo;
      counted = true;
      v.AtomCount = count;
    } else if (key == "CELL" && !cellTaken) {
      cellTaken = true;
      if (!numbers(rest, {6}, x)) return refuse("a cell of six numbers");
      for (int k = 0; k < 3; ++k) v.CellLen[k] = x[static_cast<size_t>(k)];
      for (int k = 0; k < 3; ++k) v.CellAng[k] = x[static_cast<size_t>(3 + k)];
      std::string sigKey, sig;
      raw = next();
      SplitKey(raw, sigKey, sig);
      if (!sigmaFollows(sigKey, "CELL")) return 2;
      if (sigKey == "SIGM") {
        if (!numbers(sig, {6}, x)) return refuse("six uncertainties of the cell");
        for (int k = 0; k < 3; ++k) v.CellLenEsd[k] = x[static_cast<size_t>(k)];
        for (int k = 0; k < 3; ++k) v.CellAngEsd[k] = x[static_cast<size_t>(3 + k)];
      }
    } else if (key == "ATOM") {
      // The record holds MaxAtoms atoms: one more ATOM line stops the reading.
      if (n == MaxAtoms) {
        AddMessage(fileName + ": " + FormatText("Too many atoms: %d>%d (line %d)", n + 1, MaxAtoms, lineNo));
        return 2;
      }
      // the same ATOM line twice is one atom repeated, not two atoms (the
      // engine writes each atom once, with its own label)
      if (global && !atomLines.insert(CompactSpaces(raw)).second) return refuse("the line of an atom given again");
      ++n;
      if (firstAtomLine == 0) firstAtomLine = lineNo;
      std::string label;
      CutHead(rest, label, ' ');
      // x, y, z, B and occupancy; the engine adds three codes
      if (!numbers(rest, {5, 8}, x) || (atomValues != 0 && x.size() != atomValues))
        return refuse("an atom of x, y, z, B and occupancy (and three codes on every ATOM line)");
      atomValues = x.size();
      v.Label[n] = Copy(label, 1, 4);
      for (int k = 0; k < 3; ++k) v.Xyz[n][k] = x[static_cast<size_t>(k)];
      v.Biso[n] = x[3];
      v.SiteOcc[n] = x[4];
      std::string sigKey, sig;
      raw = next();
      SplitKey(raw, sigKey, sig);
      if (!sigmaFollows(sigKey, "ATOM")) return 2;
      if (sigKey == "SIGM") {
        if (!numbers(sig, {5}, x)) return refuse("five uncertainties of the atom");
        for (int k = 0; k < 3; ++k) v.XyzEsd[n][k] = x[static_cast<size_t>(k)];
        v.BisoEsd[n] = x[3];
        v.SiteOccEsd[n] = x[4];
      }
    }
  }
  raw.clear();
  if (j < p) return refuse(FormatText("the file ends before phase %d", p));
  // A file that counts its phases ends each with the next one, the last
  // with the R-factors of the run: without them it is cut.
  if (global && ((p < declared && j <= p) || (p >= declared && !ended)))
    return refuse(FormatText("the file ends inside phase %d of %d", p, declared));
  // the engine writes the group and the cell of every phase
  if (global && (v.SpaceGroup.str().empty() || !cellTaken))
    return refuse(FormatText("phase %d has no %s line", p, v.SpaceGroup.str().empty() ? "SPGR" : "CELL"));
  if (v.AtomCount == n) return 0;
  // the count's line, or (a file without one) its first atom's
  AddMessage(fileName + ": " + FormatText("Error in number of atoms: %d<>%d (line %d)", v.AtomCount, n,
                                          countLine > 0 ? countLine : firstAtomLine));
  return 2;
}

bool DirExistsWarn(const std::string& dir) { return CheckDirectory(dir); }

}  // namespace morvelan
