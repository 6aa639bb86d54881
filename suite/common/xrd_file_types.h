// Diffractogram file types: the type-code and extension tables, the file-type
// descriptions of the open and save filters, the reader results, the ranges
// table of multi-range measurements with AddRange, the group counter and the
// "Ranges normalization" setting the multi-range readers follow.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace morvelan {

// Reader results: every diffractogram reader returns one of these.
enum ReaderResult : int { ReadOk = 0, ReadWithWarnings = 1, ReadFailed = 2 };

// File-type codes kept in each diffractogram header.
enum XrdTypeCode : int {
  ftAny = 0, ftUxd = 1, ftDat = 2, ftRaw = 3, ftPrf = 4, ftRas = 5, ftAsc = 6, ftXy = 7, ftXrdml = 8,
  ftJanaPrf = 9, ftBrukerXml = 10, ftDatTemp = 11, ftDatD20 = 12, ftUxp = 13, ftUxb = 14, ftPnd = 15,
  ftHkl = 16, ftSev = 17, ftSea = 18, ftLst = 19, ftRan = 20, ftCat = 21, ftLss = 22, ftXrdLab = -1
};
// Extension of a code 0..22 (".*" for 0, ".xrd" for -1); empty otherwise.
std::string TypeExtension(int code);
extern const std::array<const char*, 23> TypeExtensions;

struct FileTypeDescription {
  const char* Description;
  const char* Extension;  // without dot
};
extern const std::array<FileTypeDescription, 17> FileTypeDescriptions;
// Extension (without dot) of a reference save code 1..5 ("uxp", "uxb",
// "pnd", "hkl", "dif"); empty otherwise.
std::string RefSaveExtension(int code);

// One range of a measurement.
struct TRange {
  double StepTime = 0, First2Theta = 0, Last2Theta = 0, KV = 0, MA = 0, Step = 0, Theta = 0, TwoTheta = 0;
};
constexpr int MaxRanges = 100;
struct RangesTableType {
  std::array<TRange, MaxRanges + 1> R{};  // 1-based
  int Count = 0;
  void reset() { *this = RangesTableType(); }
};
inline RangesTableType RangesTable;
// Entry k takes the working header's step time, first and last 2-theta,
// kV, mA, step, theta start and 2-theta start; k = 1 empties the table
// first; with 100 entries held the last one is overwritten.
void AddRange(int k);

// Group numbers tie an observed pattern (-g) to its calculated partners (+g).
inline int32_t GroupCounter = 0;
// Raises the counter and returns the new group number g (> 0).
int32_t NewGroup();

// "Ranges normalization": 0 None, 1 Time, 2 Time*kV*mA, 3 Separate to files.
struct RangesSettingType {
  int Normalization = 1;
  bool MergeRanges = true;  // set for 0..2, cleared for 3 and by some dispatch steps
  void reset() { *this = RangesSettingType(); }
};
inline RangesSettingType RangesSetting;
extern const std::array<const char*, 4> RangesNormalizationNames;
void SetRangesNormalization(int value);
// The factor of a range under the setting (a factor of 0 counts as 1).
double RangeFactor(double stepTime, double kv, double ma);

}  // namespace morvelan
