// The command line of the tight-binding program and what the Fermi window
// needs before it opens.
#include "suite/zephrane/zephrane_state.h"

#include "suite/common/unit_pom.h"

namespace zephrane {

std::string FermiSurfaceNeeds() {
  const bool dos = Zephrane.DosPointCount <= 0, bands = Zephrane.BandPointCount <= 0;
  // The last branch is also reached when both counts are positive, and it would then still ask for
  // a band run, so call this only while a count is zero or less.
  const std::string runs = dos && bands ? "a DOS run and a band run" : dos ? "a DOS run" : "a band run";
  return "The Fermi surface needs " + runs + " first: press " + (dos && bands ? "DOS and BANDS" : dos ? "DOS" : "BANDS") +
         " in the Bands&DOS window (Tools > Show Bands&DOS).";
}

std::vector<CommandLineFile> CommandLineFiles(const std::vector<std::string>& args) {
  std::vector<CommandLineFile> files;
  for (size_t i = 0; i < args.size(); ++i) {
    // Only index 0 is tested for a dash, so a later "-b.tba" still counts as a model file.
    if (i == 0 && !args[i].empty() && args[i][0] == '-') continue;
    std::string ext = morvelan::LowerCase(morvelan::ExtractFileExt(args[i]));
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The kind is lower case but the path keeps its spelling: "M.TBA" gives "tba" with "M.TBA".
    // Repeated files stay repeated.
    if (ext == "tba" || ext == "tbk") files.push_back({ext, args[i]});
  }
  return files;
}

}  // namespace zephrane
