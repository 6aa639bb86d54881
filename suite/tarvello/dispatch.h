// The door through which Tarvello reads diffractogram files into slots:
// a file of a type code opened with its reader and stored, measurements of
// several ranges stored as one pattern or a pattern per range, and the
// ranges list that the ranges window shows.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace morvelan {
struct tpatt;
}

namespace morvelan::tarvello {

// The ranges of the last merged measurement, as the ranges window shows them.
struct RangesListType {
  std::string Caption;                          // "Ranges - <name>"
  std::string FileName;                         // cell (0, 0): the last range file read, no folder or extension
  std::vector<std::array<std::string, 5>> Rows;  // per range: "%2.1fs %3.2fkW", first, last 2theta
  int GridRows = 0;                              // ranges + 2
  bool Shown = false;                            // the ranges window is shown ("Show Ranges" / "Hide Ranges")
  void reset() { *this = RangesListType(); }
};
inline RangesListType RangesList;

// Reads a diffractogram file of type 1..12 or -1 and stores it; the stored
// slot (whose type-code field takes `type`), or -1. A Jana profile (9) gives
// -1: its blocks' curves and phases are stored with type codes 9 and 0.
int OpenXrd(int type, const std::string& path);
// Only the laboratory format (type -1).
int OpenXrdLab(int type, const std::string& path);
// Reads a reference file of type 13 (".uxp"), 14 (".uxb"), 15 (card text
// file) or 16 (reflection list: every phase a reference, the first under
// the path, the others under "*" and the path) and stores it; the slot, or -1.
int OpenPnt(int type, const std::string& path);
// A card into WorkPnt: lines at 2theta of the focused diffractogram's
// anode, or of Cu when none is focused.
void CardToReference(const tpatt& card);

// Writes a diffractogram slot as type 1 (UXD), 2 (engine data), 3 (RAW) or
// 7 (XY), the intensities brought back from the chart's intensity scale
// (except for XY); with `zoom` only the points inside it. The path takes
// the type's extension when it has none. False when nothing was written.
struct ZoomRange;
bool SaveXrd(int slot, int type, const std::string& path, const ZoomRange* zoom = nullptr);
// Writes a reference slot as save code 1 (".uxp", largest line 10000),
// 2 (".uxb"), 3 (card text file, at most 128 lines), 4 (list text file) or
// 5 (PEAK file); the slot then takes the file's name.
bool SavePnt(int slot, int code, const std::string& path);
// The data tables "<path>_DIF.txt" of the used and selected diffractograms
// and "<path>_REF.txt" of the references (tab-separated).
bool SaveDataTable(const std::string& path, int allx);

// A search-result list of kind 1 (".sea"), 2 (".lst") or 3 (".lss") read
// while the card catalogue is ready, the search window refilled.
void OpenSeaList(int kind, const std::string& path);
// A list of files (".sev") read when the file exists.
void OpenSev(const std::string& path);

// Stores WorkXrd after a reader that filled the ranges table: as one
// pattern (merged, or fewer than two ranges) or a pattern per range. A
// range whose step is not positive or that holds no point is skipped with a
// message (and the ranges after it, whose points cannot be placed), and the
// ranges never take more points than the reader left.
// Returns the first stored slot, or -1.
int StoreRanges(const std::string& path);

}  // namespace morvelan::tarvello
