// Haspind, the result-table program: gathers the structures and results of
// many engine runs listed in "Haspind.in" into TAB-separated tables (.lot)
// in the working directory. One run: options, list, tables, report, end.
#pragma once
#include <array>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "suite/common/file_io.h"
#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"

namespace haspind {

constexpr int MaxListEntries = 500;
constexpr int MaxSelectorEntries = 19200;
constexpr int AtomCapacity = 19200;  // the atom capacity printed at the start
constexpr int MaxBondNames = 200;
constexpr int MaxAngleNames = 1000;
constexpr int MaxColumns = 500;
constexpr int MaxSelectionNames = 100;

inline const std::string InputListName = "Haspind.in";

struct ListEntry {
  std::string Path;  // used to open the entry's files
  std::string Name;  // without folder and extension
  int BlankLine = 0;  // 1: an empty line follows the entry's row in every table
};

struct OptionFlagsType {
  bool Structure = false, Alpha = false, Beta = false, Gamma = false;
  bool Profile = false, RFactor = false, PhaseFraction = false;
  bool Distance = false, Angles = false;
  bool EsdStructure = true, EsdDistance = true;
  bool SizeStrain = false, DataHeader = false, Merge = false;
  bool FullPath = false, SaveVze = false, OccPerFormula = false;
  bool MergeProfile = false, MergeRFactor = false, MergePhaseFraction = false;
  bool MergeSizeStrain = false, MergeDataHeader = false, MergeDistance = false;
  bool WaitEnter = true;
};

// Program-wide state of one run.
struct HaspindStateType {
  std::vector<ListEntry> ListEntries;  // entry i (1-based) is ListEntries[i - 1]
  OptionFlagsType OptionFlags;
  std::string OptionText;  // argument 1 as given
  int RequestedPhase = 1;
  double DistanceLimit = 2.2;  // Angstrom
  int CentralAtomMode = 2, NeighbourSignFilter = 1;
  bool SelectAllBonds = true;
  std::string SelectionFile;
  std::string SavedList;  // names of the tables written in this run
  int ErrorCode = 0;      // above 0: the run ended on a failure
  morvelan::tpcrhead PcrHeader;
  morvelan::TPcrJob PcrJob;
  std::ostream* Out = nullptr;  // console lines; standard output when null
  void reset() { *this = HaspindStateType(); }
};
inline HaspindStateType Haspind;

// One console line.
void Say(const std::string& line);
// The date and time of a table's title line, "dd.mm.yyyy hh:nn".
std::string TableDateTime();
// The row name of list entry i: its bare name, or its path with option n.
std::string RowName(int i);

// A table file of this run, written whole through a temporary name. A file
// that cannot be created or written ends the run: its I/O error is printed
// and becomes the error code.
class TableFile {
public:
  bool Open(const std::string& name);
  bool IsOpen() const { return file_.IsOpen(); }
  void Write(const std::string& s) { file_.Write(s); }
  void Line(const std::string& s) { file_.WriteLine(s); }
  bool Close();
  const std::string& Name() const { return name_; }

private:
  morvelan::OutFile file_;
  std::string name_;
};
// "<stem><n>.lot", <n> the requested phase when it is not 1.
std::string PhaseTableName(const std::string& stem);
// The console line of one list entry: index, path, requested and returned phase.
void SayEntryLine(int i, int phase);

// The whole program; returns the exit code.
int RunHaspind(const std::vector<std::string>& args);

// Reads argument 1 (and the selection file of argument 2) into the state;
// returns the requested phase.
int ParseOptions(const std::vector<std::string>& args);
bool TableRequested();
void ShowUsage();
// False when the run must end (missing list, too many names; ErrorCode set
// for the latter).
bool ReadInputList();
// Deletes the table files this program writes (never other .lot files).
void DeleteOldTables();
// True when the name is one of the tables this program writes.
bool IsHaspindTableName(const std::string& fileName);
// Loads the listed structure into the working structure (pool slot 0);
// phase in and out, 0 when the file is missing or unreadable.
void LoadListedStructure(const std::string& path, int kind, int& phase);
// The kind of a listed path: its structure-file kind, else 2 (".pcr").
int ListedKind(const std::string& path);
// The console end: the error-code line, the wait for Enter; the exit code.
int FinishConsole();

// ---- structure-parameter tables
struct SelectorEntry {
  std::string Label;  // 4 characters, blank-padded
  int Index = 0;      // coordinate 0 x, 1 y, 2 z; valence for the BVS list
};
struct SelectorsType {
  std::vector<SelectorEntry> Coordinate, Occupancy, Temperature, Bvs, Moment;
  bool HasCoordinate = false, HasOccupancy = false, HasTemperature = false, HasBvs = false, HasMoment = false;
};
// False on a list overflow ("Error #..." printed, ErrorCode set).
bool ReadSelectors(SelectorsType& s);
// False when a table could not be written (ErrorCode set).
bool BuildStructureTables();

// ---- distance and angle table
bool BuildDistanceTable();
struct SelectionName {
  std::string Name;
  int Mode = 0;
};
inline std::vector<SelectionName> SelectionNames;
void ReadBondSelection(const std::string& file);
// kind 0 bond rows, 1 angle rows; `rowName` as made unique.
bool IsSelected(const std::string& rowName);

// ---- R-factor and phase-fraction tables (from the summary .sum)
struct RFactorRecord {
  double RpAll = 0, RwpAll = 0, ChiAll = 0;     // all non-excluded points
  double RpBrag = 0, RwpBrag = 0, ChiBrag = 0;  // points with Bragg contribution
  double RBrag = 0, Rf = 0;                     // the requested phase
  // Why the summary gives no R-factors (its file and line): cut before its
  // blocks or its end, or a value that is no number. Empty when read whole.
  std::string Problem;
};
RFactorRecord ReadRFactors(const std::string& file, int requestedPhase);
// "rflot<n>.lot"; false when it could not be written (ErrorCode set).
bool BuildRFactorTable();

constexpr int MaxSummaryPhases = 8;
constexpr int MaxPhaseColumns = 99;
constexpr int MaxPhaseKey = 20;
struct PhaseFractionRecord {
  std::array<std::string, MaxSummaryPhases> Name;
  std::array<float, MaxSummaryPhases> RBragg{}, Fraction{};
  int NameCount = 0, RCount = 0, FractionCount = 0;
  bool TooMany = false;  // more than 8 phases: the first 8 were kept
};
// True when the summary is consistent (no more R-factors or fractions than
// names); a missing file prints "File <name> not found".
bool ReadPhaseFractions(const std::string& file, PhaseFractionRecord& r);
// The 100th phase name: the report, and the run ends with an error code.
void PhaseTableOverflow(const std::vector<std::string>& columns);
// "faqlot.lot"; false when the run must end.
bool BuildPhaseFractionTable();

// ---- profile, size-strain and data-header tables
bool BuildProfileTable();     // "pcrlot<n>.lot" from the .pcr
bool BuildSizeStrainTable();  // "miclot<n>.lot" from <name><n>.mic
bool BuildDataHeaderTable();  // "datlot.lot" from the .dat or .uxd
// The one-line description of a data file; false (messages printed, text
// untouched) when it cannot be read.
bool DataHeaderText(const std::string& file, std::string& text);

// ---- table merge
constexpr int MaxMergeSlots = 11;
constexpr int MaxMergeLines = 502;
struct MergeSlot {
  std::string FileName;
  std::vector<std::string> Lines;  // each non-empty line ends with a TAB
  int LineCount = 0, RowCount = 0, ColumnCount = 0;
};
struct MergeState {
  std::vector<MergeSlot> Slots;         // the first is the master
  std::vector<std::string> MasterKeys;  // per line (0-based), empty for lines 1, 2 and empty lines
};
// Reads one table into the next slot; false when it was left out (missing,
// unreadable, or without data rows).
bool AddTableToMerge(MergeState& m, const std::string& file);
// The merged lines: every slot's line side by side, "XXX" after a non-empty
// master line; with csv every TAB of the pieces becomes ";".
std::vector<std::string> MergedLines(const MergeState& m, bool csv);
// "MerLot<n>.asc" and ".csv" of the tables written in this run.
bool MergeTables();

}  // namespace haspind
