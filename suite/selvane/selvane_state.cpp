// Command-line switches and the screen scale of the structure program.
#include "suite/selvane/selvane_state.h"

namespace morvelan::selvane {

// Start-up parameters are read in separate passes over one list, for switches, the structure file
// and macro commands. Switches are only ever turned on here, so a flag that is not named keeps its
// earlier value. Unknown parameters are ignored by the switch pass.
void ScanCommandLineSwitches(const std::vector<std::string>& params, TSelvaneState& state) {
  for (const std::string& p : params) {
    if (p == "-LADMouseRot") state.MouseRotDiagnostics = true;
    else if (p == "-LADPolarExt") state.PolarExt = true;
    else if (p == "-LADParamStr") state.ParamStr = true;
    else if (p == "-LADPomToolb") state.PomToolbar = true;
    else if (p == "-PomExeShow") state.PomExeShow = true;
    else if (p == "-PomExeExit") state.PomExeExit = true;
    else if (p == "-LADVzdPom") state.VzdPomTrace = true;
    else if (p == "-ladici") state.Ladici = true;
  }
}

std::string CommandLineStructureFile(const std::vector<std::string>& params) {
  for (const std::string& p : params)
    if (!p.empty() && p[0] != '-') return p;
  return {};
}

std::vector<std::string> CommandLineMacros(const std::vector<std::string>& params) {
  std::vector<std::string> commands;
  // The bound leaves out a final "-macro" with no follower and also holds for an empty list.
  for (size_t i = 0; i + 1 < params.size(); ++i) {
    if (params[i] != "-macro") continue;
    const std::string& text = params[i + 1];
    size_t start = 0;
    while (start <= text.size()) {
      size_t plus = text.find('+', start);
      if (plus == std::string::npos) plus = text.size();
      std::string piece = text.substr(start, plus - start);
      // Empty pieces are dropped: "a++b" gives a and b.
      if (!piece.empty()) commands.push_back(piece);
      start = plus + 1;
    }
  }
  return commands;
}

double ScreenScaleOf(double pixelsPerInch) {
  double scale = pixelsPerInch / 96.0;
  // For example, 120 pixels per inch gives 1.25.
  return scale == 1.0 ? 1.2 : scale;
}

}  // namespace morvelan::selvane
