// File-type tables, the ranges table and the group counter.
#include "suite/common/xrd_file_types.h"

#include "suite/common/konstant.h"

namespace morvelan {

// Indexed by the type code itself, so the order must follow XrdTypeCode; several codes share an
// extension (2, 11 and 12 are all ".dat"), so an extension alone does not give back the code.
const std::array<const char*, 23> TypeExtensions = {
    ".*",   ".uxd", ".dat", ".raw", ".prf", ".ras", ".asc", ".xy",  ".xrdml", ".prf", ".xml", ".dat",
    ".dat", ".uxp", ".uxb", ".pnd", ".hkl", ".sev", ".sea", ".lst", ".ran",   ".cat", ".lss"};

// The order differs from the type codes, and RefSaveExtension relies on entries 12 to 16 staying
// in place.
const std::array<FileTypeDescription, 17> FileTypeDescriptions = {{
    {"Diffrac exchange", "uxd"}, {"Bruker xml", "xml"},        {"Brovenix dat", "dat"},
    {"Bruker raw", "raw"},       {"Brovenix prf", "prf"},      {"Rigaku ras", "ras"},
    {"Rigaku asc", "asc"},       {"2column", "xy"},            {"Philips", "xrdml"},
    {"Jana prf", "prf"},         {"QEV xrd", "xrd"},           {"File list", "sev"},
    {"QEV uxp file", "uxp"},     {"QEV background file", "uxb"}, {"QEV PDF file", "pnd"},
    {"Brovenix HKL file", "hkl"}, {"Bruker DIF file", "dif"},
}};

const std::array<const char*, 4> RangesNormalizationNames = {"None", "Time", "Time*kV*mA", "Separate to files"};

std::string TypeExtension(int code) {
  if (code == -1) return ".xrd";
  if (code < 0 || code > 22) return std::string();
  return TypeExtensions[code];
}

std::string RefSaveExtension(int code) {
  if (code < 1 || code > 5) return std::string();
  // Code 1 gives entry 12, "uxp", and code 5 gives entry 16, "dif", the last one.
  return FileTypeDescriptions[11 + code].Extension;
}

void AddRange(int k) {
  // Tested before the clamp: 0 or a negative k overwrites entry 1 but keeps the other entries.
  if (k == 1) RangesTable.reset();
  if (k < 1) k = 1;
  if (k > MaxRanges) k = MaxRanges;
  const txdat& h = WorkXrd.H;
  TRange& r = RangesTable.R[k];
  r.StepTime = h.StepTime;
  r.First2Theta = h.First2Theta;
  r.Last2Theta = h.Last2Theta;
  r.KV = h.KV;
  r.MA = h.MA;
  r.Step = h.Step;
  r.Theta = h.Theta;
  r.TwoTheta = h.TwoTheta;
  // Count only grows here, so rewriting an earlier entry does not drop later ones.
  if (k > RangesTable.Count) RangesTable.Count = k;
}

int32_t NewGroup() { return ++GroupCounter; }

void SetRangesNormalization(int value) {
  // An unknown value falls back to Time, which also turns merging on.
  if (value < 0 || value > 3) value = 1;
  RangesSetting.Normalization = value;
  RangesSetting.MergeRanges = value != 3;
}

double RangeFactor(double stepTime, double kv, double ma) {
  double f = 1;
  switch (RangesSetting.Normalization) {
    case 1: f = stepTime; break;
    // For example, 2 at 40 kV and 30 mA gives 2400.
    case 2: f = kv * stepTime * ma; break;
    default: f = 1; break;
  }
  return f == 0 ? 1 : f;
}

}  // namespace morvelan
