// Reference patterns from text files: the suite's own ".uxp"/".uxb" files and
// the engine's reflection list ".hkl" (several phases), and the phase table
// of 8 reference patterns the reflection-list readers fill.
#pragma once
#include <array>
#include <string>

#include "suite/common/konstant.h"

namespace morvelan {

constexpr int MaxPhases = 8;

struct PhaseTableType {
  std::array<TWorkPnt, MaxPhases + 1> P;  // 1-based
  int Count = 0;    // phases held
  int Current = 1;  // the phase StorePhasePattern stores into
  void reset() {
    for (auto& p : P) {
      p.H = tpdat();
      std::fill(p.Pos.begin(), p.Pos.end(), 0.0);
      std::fill(p.Int.begin(), p.Int.end(), 0.0);
      for (auto& l : p.Label) l.clear();
    }
    Count = 0;
    Current = 1;
  }
};
// Large (about 4 MB of arrays): one instance for the program.
inline PhaseTableType PhaseTable;

// Copies WorkPnt into the phase table at the current phase number.
void StorePhasePattern();
// Copies phase n (1..8) into WorkPnt; other numbers do nothing.
void LoadPhasePattern(int n);

// kind 1 ".uxp", 2 ".uxb"; 0 read, 1 more than 10001 lines (the first
// 10001 kept), 2 not opened.
int ReadUxp(const std::string& path, int kind);
// 0 read, 2 not opened; every phase goes into the phase table, WorkPnt
// holds the last one.
int ReadHkl(const std::string& path);
void TooManyRefLines(int flag, const std::string& name);

// One line of a reference-pattern or card file after its keys: a line that
// begins with a digit, a sign or a point is a reference line and holds the
// position and the intensity, then an optional label; any other line is
// text. Empty when the line is text (`data` false) or a good reference line,
// else why the line is refused (a control byte, a word that is no number,
// one number only): read in part, it would give another reference.
std::string ReferenceLine(const std::string& raw, bool& data, double& pos, double& in, std::string& label);

// Writes WorkPnt as a reference-pattern text file (".uxp"/".uxb"): the
// header line, "_WL1=" when the wavelength is positive, then one line per
// reference line (position, intensity, label). False when the file could
// not be written; the file is then left as it was.
bool SaveUxpPattern(const std::string& path, double wavelength);

}  // namespace morvelan
