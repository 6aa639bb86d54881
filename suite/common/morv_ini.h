// The suite root and the folders derived from it. The root comes from the
// environment value MORVELAN, else from key Morvelan of section [Directory]
// of "Morvelan.ini" in the settings folder (~/.config/morvelan), else the
// built-in default stays.
#pragma once
#include <string>

namespace morvelan {

inline const std::string DefaultSuiteRoot = "/opt/morvelan";

struct MorvIniType {
  std::string MorvIniDir;   // root + "Ini"
  std::string ExeDir;       // root + "Exe"
  std::string SelvanePath;  // ExeDir + "selvane"
  bool derived = false;
  void reset() { *this = MorvIniType(); }
};
inline MorvIniType MorvIni;

// Finds the root and derives the folders once per run; later calls return at once.
void InitMorvIni();
// When the file exists, the root becomes its [Directory] Morvelan value
// (the current root as default).
void ReadMorvelanIni(const std::string& fileName);
void DeriveSuiteDirs();
// Resets the root to the built-in default and the folders to their start
// values (for tests and for a program's start).
void ResetSuiteRoot();

}  // namespace morvelan
