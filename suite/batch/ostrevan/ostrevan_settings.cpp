// Ostrevan's settings file.
#include "suite/batch/ostrevan/ostrevan_settings.h"

#include <filesystem>
#include <functional>

#include "suite/common/card_builder.h"
#include "suite/common/ini_file.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/morv_ini.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace ostrevan {

using namespace morvelan;

namespace {
const char* const FileName = "Ostrevan.ini";

// Both savers go through here: `write` sets only its own keys in the opened file, so keys of the
// other saver stay as they were. The result is that of UpdateFile alone; `ec` is never examined,
// it only keeps the filesystem calls from throwing.
bool WriteKeys(const std::function<void(TIniFile&)>& write) {
  std::error_code ec;
  std::filesystem::create_directories(MorvIni.MorvIniDir, ec);
  // The first file of the Ini folder starts as a copy of the one read from
  // the settings folder: it is read from then on, and the keys this save
  // does not write (the window size, or the options) would be lost.
  const std::string target = SettingsSavePath(), source = SettingsReadPath();
  // With the file only in SysVar.WinDir, source and target differ and it is copied. On the next
  // save SettingsReadPath finds the target first, the two are equal and nothing is copied.
  if (!source.empty() && source != target && !std::filesystem::exists(target, ec))
    std::filesystem::copy_file(source, target, ec);
  TIniFile ini(target);
  // Holds the writes back until UpdateFile, so that one call decides the outcome for all keys.
  ini.SetAutoSave(false);
  write(ini);
  // The file is replaced whole or left as it was; a failure is named.
  if (ini.UpdateFile()) return true;
  AddMessage(FormatText("Cannot write %s", target));
  return false;
}
}  // namespace

std::string SettingsSavePath() { return JoinPath(MorvIni.MorvIniDir, FileName); }

// Looked up anew at each call, as the first save moves the answer from the second folder to the
// first.
std::string SettingsReadPath() {
  std::error_code ec;
  for (const std::string& dir : {MorvIni.MorvIniDir, SysVar.WinDir}) {
    const std::string path = JoinPath(dir, FileName);
    // An unset folder is passed over. An error while testing a path counts as no file, and the
    // next folder is tried.
    if (!dir.empty() && std::filesystem::is_regular_file(path, ec)) return path;
  }
  return std::string();
}

void LoadSettings(OstrevanSettings& s) {
  const std::string path = SettingsReadPath();
  if (path.empty()) return;
  TIniFile ini(path);
  s.Width = ini.ReadInteger("Form", "Width", s.Width);
  s.Height = ini.ReadInteger("Form", "Height", s.Height);
  s.DelPcr = ini.ReadBool("Diffractogram", "Diffractogram_DelPcr", s.DelPcr);
  s.DelHkl = ini.ReadBool("Diffractogram", "Diffractogram_DelHkl", s.DelHkl);
  s.DelPrf = ini.ReadBool("Diffractogram", "Diffractogram_DelPrf", s.DelPrf);
  // A reference, so the reads below land in s.Limits itself.
  LoadLimits& l = s.Limits;
  l.Use = ini.ReadBool("Load_Limits", "Use_Load_limits", l.Use);
  l.TMin = ini.ReadFloat("Load_Limits", "Load_Temperature_Min", l.TMin);
  l.TMax = ini.ReadFloat("Load_Limits", "Load_Temperature_Max", l.TMax);
  l.PMin = ini.ReadFloat("Load_Limits", "Load_Pressure_Min", l.PMin);
  l.PMax = ini.ReadFloat("Load_Limits", "Load_Pressure_Max", l.PMax);
  l.Inorganic = ini.ReadBool("Load_Limits", "Inorganic", l.Inorganic);
}

// Copies the values, so a later change of `s` needs another call. `Use` is not consulted: the
// limits are passed on even when it is false. The qualifier picks the morvelan object, since plain
// LoadLimits is a type here.
void ShareLoadLimits(const OstrevanSettings& s) {
  morvelan::LoadLimits.TempMin = s.Limits.TMin;
  morvelan::LoadLimits.TempMax = s.Limits.TMax;
  morvelan::LoadLimits.PresMin = s.Limits.PMin;
  morvelan::LoadLimits.PresMax = s.Limits.PMax;
}

// Section and key names must stay the same as in LoadSettings, or a saved option reads back as its
// default.
bool SaveOptions(const OstrevanSettings& s) {
  return WriteKeys([&s](TIniFile& ini) {
    ini.WriteBool("Diffractogram", "Diffractogram_DelPcr", s.DelPcr);
    ini.WriteBool("Diffractogram", "Diffractogram_DelHkl", s.DelHkl);
    ini.WriteBool("Diffractogram", "Diffractogram_DelPrf", s.DelPrf);
    const LoadLimits& l = s.Limits;
    ini.WriteBool("Load_Limits", "Use_Load_limits", l.Use);
    ini.WriteFloat("Load_Limits", "Load_Temperature_Min", l.TMin);
    ini.WriteFloat("Load_Limits", "Load_Temperature_Max", l.TMax);
    ini.WriteFloat("Load_Limits", "Load_Pressure_Min", l.PMin);
    ini.WriteFloat("Load_Limits", "Load_Pressure_Max", l.PMax);
    ini.WriteBool("Load_Limits", "Inorganic", l.Inorganic);
  });
}

// Takes bare numbers, so storing the window size cannot write unsaved options along with it.
bool SaveFormSize(int width, int height) {
  return WriteKeys([&](TIniFile& ini) {
    ini.WriteInteger("Form", "Width", width);
    ini.WriteInteger("Form", "Height", height);
  });
}

}  // namespace ostrevan
