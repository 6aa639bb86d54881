// Tarvello's settings file "Tarvello.ini": every key with its default,
// accepted range and writer order, the global and local copies, the three
// save buttons, colour and palette texts as the Windows build's files hold
// them, and the setters that keep a setting and its tool button in step.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

inline const std::string TarvelloIniName = "Tarvello.ini";

// ---- colour texts
// "clWhite" and the other standard names, else "$" and eight hexadecimal
// digits of the TColor integer 0x00BBGGRR.
std::string ColorToText(uint32_t color);
// A standard or system colour name (any case; system colours become fixed
// RGB values), "$" and hexadecimal digits, or a decimal integer.
bool TextToColor(const std::string& text, uint32_t& color);
// Six hexadecimal digits of each colour's TColor integer, each followed by ";".
std::string WritePaletteKey(const std::vector<uint32_t>& palette);
// Stores the colours of the text from the palette's first entry on, at most
// as many as it holds; false (palette unchanged) for an empty text.
bool ReadPaletteKey(const std::string& text, std::vector<uint32_t>& palette);

// ---- the file
// Reads the settings file at path, applying each value; nothing when the
// file does not exist. `source` records where tool commands came from.
void ReadIniFile(const std::string& path, SettingsSource source = SettingsSource::Global);
// Applies the options dialog's controls, then writes every written key into
// the file (its other keys, sections and line order kept) with one commit;
// false, the old file kept and a message collected, when it fails.
bool WriteIniFile(const std::string& path);
std::string GlobalIniPath();  // <suite Ini folder>/Tarvello.ini
std::string LocalIniPath();   // <current folder>/Tarvello.ini
// The global file, or the one of the settings folder when that is missing.
void ReadGlobalIni();
void ReadLocalIni();
// Program and reference folders, the manual, IntensityMinZero and the tool
// menu captions.
void ApplySettings();
// Start-up: global, local, applied (TarvelloOps.ReadSettings).
void ReadSettings();
// The three save buttons; each asks first.
bool SaveGlobalIni();
bool SaveLocalIni();
bool SaveLocalIniDiff();
// The local lines that differ from the global file's lines, with the empty
// sections dropped and an empty line before every section but the first.
std::vector<std::string> LocalIniDiffLines(const std::vector<std::string>& global,
                                           const std::vector<std::string>& local);
// The message after "Save Local Diff.", one entry a line.
std::vector<std::string> IniSavedMessage(const std::vector<std::string>& written);

// ---- setters: the value stored and the tool button told
void SetIntensityFixJump(bool on);
void SetThetaFixJump(bool on);
void SetCrossHair(bool on);
void SetMouseRead(bool on);
void SetHighlightFocus(bool on);
// 0 legend inside the chart, 1 beside it, 2 hidden.
void SetLegendMode(int mode);

// ---- options dialog actions
// x unit 0..4; for 2 the typed wavelength, refused outside 0.01..10 (the
// wavelength goes back to 1.54051 and nothing is converted). False when refused.
bool ApplyXAxisChoice(int choice, const std::string& lambdaText);
// The two name-label spin texts; an invalid text keeps the old value.
void ApplyLabelPosition(const std::string& xText, const std::string& yText);
void ApplyRefBarWidth(int width);

// Fills the operation-table entries of the settings, labels and styles.
void FillSettingsOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
