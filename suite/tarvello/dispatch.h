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
  std::vector<std::array<std::string, 5>> Rows;  // per range: "%2.1fs %3.2fkW", first, last 2theta
  int GridRows = 0;                              // ranges + 2
  void reset() { *this = RangesListType(); }
};
inline RangesListType RangesList;

// Reads a diffractogram file of type 1..8, 10..12 or -1 and stores it;
// the stored slot (whose type-code field takes `type`), or -1.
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

// Stores WorkXrd after a reader that filled the ranges table: as one
// pattern (merged, or fewer than two ranges) or a pattern per range. A
// range whose step is not positive or that holds no point is skipped with a
// message, and the ranges never take more points than the reader left.
// Returns the first stored slot, or -1.
int StoreRanges(const std::string& path);

}  // namespace morvelan::tarvello
