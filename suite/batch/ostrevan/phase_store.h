// Ostrevan's phase list without its window: the capacities, the load limits,
// the three collection readers, the finishing and filtering of each read
// structure and the store that keeps the first 100 phases in memory and the
// rest in temporary files of a private folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "suite/structure/cif_reader.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {
class TextFile;
}

namespace ostrevan {

using morvelan::tcry;
using morvelan::tvzd;

constexpr int MaxPhases = 1000;    // phases of one list
constexpr int MemoryPhases = 100;  // of them kept in memory
constexpr int PhasesPerTempFile = 100;
constexpr int MaxPhaseAtoms = 19200;           // atoms of one structure in this program
constexpr double DefaultTemperature = 297.15;  // K, a structure without temperature

// "%*.*f (%d)": the value in decimals + 4 characters and its uncertainty in
// units of the last decimal (0 without one).
std::string ValueEsdText(int decimals, double esd, double value);

// The load limits and the inorganic filter of the settings file.
struct LoadLimits {
  bool Use = false;
  double TMin = 290, TMax = 300;  // K
  double PMin = 0, PMax = 0;      // kbar
  bool Inorganic = true;
};

enum class PhaseFileKind { None, Cif, IcsdText, Crystin };
// By the lower-cased extension: ".cif", ".txt"/".cxt", ".cry".
PhaseFileKind PhaseFileKindOf(const std::string& fileName);

// ---- the crystal-data record of this program
void ClearCryPhase(tcry& c);
// Appends "x; " to the current remark, moving to the next of the four when
// it does not fit; a text beyond the fourth is dropped.
void AddRemark(tcry& c, const std::string& x);
// Finishing of the CIF and ICSD text readers: code text to six digits,
// texts compacted, symbol, default B 0.8, title, Z and temperature defaults.
void FinishImportedPhase(tcry& c, tvzd& v, std::string& codeText);
// False when the structure holds carbon and only organic elements.
bool IsInorganic(const tvzd& v);

// ---- the type symbols of a structure, for a source that gives none
// The Pearson symbol: crystal family (a m o t h c), lattice (P S I F R; A, B
// and C centring are S) and the atoms of the conventional cell, occupancies
// counted and rounded (of the primitive cell for R). Empty without symmetry.
std::string PearsonSymbol(const tvzd& v);
// The ANX formula type: the formula reduced to whole numbers, cations
// (positive charge) A, B, C, ..., atoms without charge N, O, P, ..., anions
// X, Y, Z, ..., each kind in order of rising count, a count of 1 not
// written (NaCl AX, CaTiO3 ABX3, MgAl2O4 AB2X4, Si N). Without any charge
// in the file the most electronegative element of a compound is the anion
// where it forms anions (BaF2 AX2, CaCO3 ABX3). Empty without atoms.
std::string AnxFormula(const tvzd& v);
// A group symbol as the program shows it: the setting letter of origin
// choice 1 ("Fd-3mS") or rhombohedral axes ("R-3cR") as the setting mark
// " :1" / " :R" (the symbol's own letters are kept).
std::string ShownSymbol(const std::string& symbol);

// ---- the readers: one structure from the file's position (structure
// number n names the messages). The records are cleared first.
void ReadCifPhase(morvelan::TextFile& f, tvzd& v, tcry& c, int n);
void ReadIcsdTextPhase(morvelan::TextFile& f, tvzd& v, tcry& c, int n);
void ReadCrystinPhase(morvelan::TextFile& f, tvzd& v, tcry& c, int n);

// ---- the store
// Each phase is kept as one record of this program's own binary layout that
// holds only the atoms present (a full structure record is about 11 MB).
std::vector<char> PackPhase(const tvzd& v, const tcry& c);
// False when the bytes are not a whole record (the records are cleared).
bool UnpackPhase(const std::vector<char>& bytes, tvzd& v, tcry& c);

class PhaseStore {
 public:
  PhaseStore() = default;
  ~PhaseStore();
  PhaseStore(const PhaseStore&) = delete;
  PhaseStore& operator=(const PhaseStore&) = delete;

  // Makes the run's private folder (mode 0700) under the temporary folder;
  // false with a message when it cannot be made. Called once at start-up.
  bool OpenTempFolder(const std::string& tempDir);
  const std::string& TempFolder() const { return folder_; }
  // "<folder>/CryTmp001_%3.3d.$$$" for file k (k >= 1).
  std::string TempCryFileName(int k) const;

  // A new list: counters restart; the temporary files are re-created as
  // phases beyond the memory slots arrive.
  void Clear();
  // Appends a phase; false with a message when its file cannot be written.
  bool Store(const tvzd& v, const tcry& c);
  // Phase n (1..Total) into the records; false when there is no such phase
  // or its record cannot be read back.
  bool GetPhase(int n, tvzd& v, tcry& c);
  int Total() const { return total_; }
  int InMemory() const { return inMemory_; }
  // File number and byte offset of a phase beyond the memory slots.
  bool PhaseLocation(int n, int& file, int64_t& offset) const;
  // Closes and deletes the temporary files and removes the folder.
  void CloseTempFiles();

 private:
  struct DiskRecord {
    int file = 0;
    int64_t offset = 0;
    int64_t size = 0;
  };
  FILE* TempFile(int k);
  std::string folder_;
  std::vector<std::vector<char>> memory_;
  std::vector<DiskRecord> disk_;  // phases MemoryPhases+1 .. Total
  std::vector<FILE*> files_;      // index k-1
  int total_ = 0, inMemory_ = 0;
};

// ---- reading and filtering one structure
struct LoadTimes {
  double Total = 0, Reading = 0, Storing = 0;  // day fractions
};

// Reads the next structure of the file, expands it to the full cell, and
// stores it unless a filter rejects it (result: the reason). v and c hold
// the structure afterwards; `number` is its structure number.
bool ReadPhase(PhaseFileKind kind, morvelan::TextFile& f, tvzd& v, std::string& result, tcry& c, int number,
               PhaseStore& store, const LoadLimits& limits, LoadTimes& times);

// The texts of the phase grid's 23 columns for phase `number`.
std::vector<std::string> PhaseRowTexts(const tvzd& v, const tcry& c, int number);

// What the loader reports to its window.
struct LoadEvents {
  std::function<void(const std::vector<std::string>& row, int number)> Accepted;
  std::function<void(const std::string& line)> Rejected;  // "%2.2d: %s"
  std::function<void(int accepted, int read)> Progress;   // every tenth structure
};
struct LoadResult {
  bool Opened = false;
  int Phases = 0, Read = 0;
  int SelectRow = 1;  // the row of the command line's collection code, else 1
  LoadTimes Times;
};
// Loads every structure of the file into the store (cleared first), at most
// MaxPhases; "Maximum number of phases reached (%d)" when the limit is hit.
LoadResult LoadPhases(PhaseFileKind kind, const std::string& fileName, PhaseStore& store, const LoadLimits& limits,
                      int colCode, const LoadEvents& events);

}  // namespace ostrevan
