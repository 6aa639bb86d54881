// The command line of the tight-binding program.
#include "suite/zephrane/zephrane_state.h"

#include "suite/common/unit_pom.h"

namespace zephrane {

std::vector<CommandLineFile> CommandLineFiles(const std::vector<std::string>& args) {
  std::vector<CommandLineFile> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i == 0 && !args[i].empty() && args[i][0] == '-') continue;
    std::string ext = morvelan::LowerCase(morvelan::ExtractFileExt(args[i]));
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (ext == "tba" || ext == "tbk") files.push_back({ext, args[i]});
  }
  return files;
}

}  // namespace zephrane
