// The powder pattern of the structure on screen through the engine: a
// control file of a pattern-calculation job, the suite's batch script
// `vexat` started with the job name, and the lock file "SelvaneRun.$$$" in
// the current folder that the script deletes when it is done.
#pragma once
#include <string>

#include "suite/selvane/selvane_view.h"

namespace morvelan::selvane {

inline constexpr const char* SelvaneLockFile = "SelvaneRun.$$$";

// The batch script of the suite: "vexat" in MorvIni.ExeDir.
std::string PatternBatchFile();
// Tools > Diffractogram on slot 0; messages are collected for the caller.
// The wavelength is the options' anode (SelvaneState.DifAnode/LambdaText).
void CalculatePattern(TSelvaneView& view);

}  // namespace morvelan::selvane
