// Ostrevan's settings file "Ostrevan.ini": the window size, the clean-up
// options of the pattern calculation and the load limits. Read from the
// suite's Ini folder, else from the settings folder that stands for the
// Windows folder; always written to the Ini folder.
#pragma once
#include <string>

#include "suite/batch/ostrevan/phase_store.h"

namespace ostrevan {

struct OstrevanSettings {
  int Width = 0, Height = 0;  // the design size until the file says otherwise
  bool DelPcr = false, DelHkl = false, DelPrf = false;
  LoadLimits Limits;
};

// "<Ini folder>/Ostrevan.ini".
std::string SettingsSavePath();
// The file that LoadSettings reads: the Ini folder's, else the settings
// folder's, else empty.
std::string SettingsReadPath();
// Every key read with the current value as its default; nothing without a file.
void LoadSettings(OstrevanSettings& s);
// The card-database builder's temperature and pressure limits := the load
// limits, as the card-search program takes them from this same file.
void ShareLoadLimits(const OstrevanSettings& s);
// The "Diffractogram" and "Load_Limits" keys into the Ini folder's file.
bool SaveOptions(const OstrevanSettings& s);
// "Form" "Width" and "Height".
bool SaveFormSize(int width, int height);

}  // namespace ostrevan
