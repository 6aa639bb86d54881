// Recomputing a measurement after its sample dimensions were corrected: the
// raw file's records are evaluated again with the corrected size factor and
// length, and a new results file replaces the old one. The results and
// program-and-info files as they were before the first correction are kept
// once as "_sizeforig" backups.
#pragma once

#include <string>
#include <vector>

namespace crandel {

// The quantities the raw file feeds, numbered 1..20 (0: a column of no use).
inline constexpr int SizeFactorQuantities = 20;
extern const char* const SizeFactorHeads[SizeFactorQuantities + 1];

// Copies B.txt and B.sebinf to their "_sizeforig" backups unless a backup
// exists already. False with "Error copying %s => %s" queued.
bool BackupOriginalData(const std::string& base);

struct Recalculation {
  std::vector<std::string> Report;  // "%s:   %d": each head's last column (-1: absent)
  int Saved = 0;                    // results records written
  bool Done = false;                // the raw file was read through
};
// Evaluates every record of B.raw with code 0 again and writes B.txt anew.
// The new results go to a file beside B.txt that replaces it only when at
// least one record was recomputed; otherwise B.txt is left as it was.
Recalculation RecalculateFromRaw(const std::string& base);
// The closing message: saved count and where the backups are.
std::string RecalculationMessage(const std::string& base, int saved);

}  // namespace crandel
