// Suite root and its folders.
#include "suite/common/morv_ini.h"

#include <sys/stat.h>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// Finds the suite's root folder and sets the folder paths below it. InitMorvIni runs the whole
// chain once, guarded by MorvIni.derived: system variables first, then the root, and
// DeriveSuiteDirs last because it builds on the root. ResetSuiteRoot clears that guard, so the
// next InitMorvIni searches again.
void ResetSuiteRoot() {
  MorvIni.reset();
  SuitePaths.reset();
  InitSysVar();
  SuitePaths.SuiteRoot = DefaultSuiteRoot;
}

void ReadMorvelanIni(const std::string& fileName) {
  if (!FileExists(fileName)) return;
  TIniFile ini(fileName);
  SuitePaths.SuiteRoot = ini.ReadString("Directory", "Morvelan", SuitePaths.SuiteRoot);
}

void DeriveSuiteDirs() {
  const std::string& root = SuitePaths.SuiteRoot;
  SuitePaths.IniDir = JoinPath(root, "Ini");
  if (!DirectoryExists(SuitePaths.IniDir)) mkdir(SuitePaths.IniDir.c_str(), 0777);  // one level, errors ignored
  // A PdfDir that is already set survives a change of root, while the other folders are recomputed
  // on each call.
  if (SuitePaths.PdfDir.empty()) SuitePaths.PdfDir = JoinPath(root, "PDF");
  MorvIni.MorvIniDir = JoinPath(root, "Ini");
  MorvIni.ExeDir = JoinPath(root, "Exe");
  MorvIni.SelvanePath = JoinPath(MorvIni.ExeDir, "selvane");
}

void InitMorvIni() {
  if (MorvIni.derived) return;
  MorvIni.derived = true;
  if (SysVar.WinDir.empty()) InitSysVar();
  if (SuitePaths.SuiteRoot.empty()) SuitePaths.SuiteRoot = DefaultSuiteRoot;
  std::string value;
  RegReadString(HKEY_CURRENT_USER, "Environment", "MORVELAN", value);
  if (!value.empty()) SuitePaths.SuiteRoot = value;
  else ReadMorvelanIni(JoinPath(SysVar.WinDir, "Morvelan.ini"));
  DeriveSuiteDirs();
}

}  // namespace morvelan
