// The tight-binding program's program-wide state and its command line.
#pragma once
#include <string>
#include <vector>

namespace zephrane {

struct ZephraneStateType {
  std::string ProgramLine = "Zephrane";
  std::string ModelFileName;
  bool FirstPaintDone = false;
  bool BandDlgReady = false;
  bool ShowSteps = true;  // every diagonalisation refreshes the "Eigen Values" window
  bool Paused = false, StopRequested = false;
  int DosPointCount = 0, BandPointCount = 0;
  int DosGridSize = 0;
  double CellSize = 2.0;
  int CellSizeDivisor = 4;
  void reset() { *this = ZephraneStateType(); }
};
inline ZephraneStateType Zephrane;

// What "Show Fermi surface" says while the runs it is drawn from are
// missing: the cuts come from the last DOS run's energy grid, and the
// window's line in the band chart from a band run.
std::string FermiSurfaceNeeds();

// The build date and suffix of ProgramLine.
inline const char* const ZephraneBuildDate = "27.11.2024";
inline const char* const ZephraneSuffix = "(tba)";

// The files of a command line in their order, by extension (lower case,
// without the dot): "tba" model files and "tbk" k-path files; a first
// argument beginning with "-" is skipped, other arguments are ignored.
struct CommandLineFile {
  std::string kind;  // "tba" or "tbk"
  std::string path;
};
std::vector<CommandLineFile> CommandLineFiles(const std::vector<std::string>& args);

}  // namespace zephrane
