// The structure program's program-wide state: version line, start-up flags,
// the command-line switches, the screen scale and the output pane's switch.
#pragma once
#include <string>
#include <vector>

namespace morvelan::selvane {

struct TSelvaneState {
  std::string ProgramTitle = "Selvane";
  std::string BuildDate = "02.07.2026";
  bool CannotStart = false;
  bool FirstPaintDone = false;
  double ScreenScale = 1.0;
  bool ClearOutput = false;      // the "ClO" tool button is down
  bool CancelRequested = false;  // the tool button "Cancel" was pressed
  std::string OriginShiftText = "0.25 0.25 0.25";  // the last origin shift, offered by the next one
  // The tool bar's distance limit box and its "adjust" box, and the options
  // dialog's "Output X=n Y=d" box, as the listings read them.
  std::string LimitText = "3.0";
  bool AdjustLimit = true;
  bool OutputNdist = false;
  // The options dialog's anode and wavelength texts, read by the pattern
  // calculation.
  std::string DifAnode = "Cu";
  std::string LambdaText = "2.0";
  // The options dialog's "Output limit (%)" of the RMT check.
  std::string RmtLimitText = "90";
  // Developer switches of the command line.
  bool MouseRotDiagnostics = false;  // -LADMouseRot
  bool PolarExt = true;              // -LADPolarExt (on by default)
  bool ParamStr = false;             // -LADParamStr
  bool PomToolbar = false;           // -LADPomToolb
  bool PomExeShow = false;           // -PomExeShow
  bool PomExeExit = false;           // -PomExeExit
  bool VzdPomTrace = false;          // -LADVzdPom
  bool Ladici = false;               // -ladici
  bool PictureAtStart = false;
  void reset() { *this = TSelvaneState(); }
};
inline TSelvaneState SelvaneState;

// Sets the developer-switch flags of the parameters (compared exactly).
void ScanCommandLineSwitches(const std::vector<std::string>& params, TSelvaneState& state);
// The first parameter not beginning with '-', empty when none.
std::string CommandLineStructureFile(const std::vector<std::string>& params);
// The commands of every "-macro" parameter's follower, split at '+', in order.
std::vector<std::string> CommandLineMacros(const std::vector<std::string>& params);
// PixelsPerInch / 96, with exactly 1.0 replaced by 1.2.
double ScreenScaleOf(double pixelsPerInch);

}  // namespace morvelan::selvane
