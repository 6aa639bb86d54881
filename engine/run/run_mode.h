// The run mode that the main program sets at start-up and that the dimension
// reader, sequential mode, the control-file reader and writer, the listing
// writer, the output driver and a plot-file writer read.
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

struct Run_Mode_Type {
  // Operating system of the build (3 characters): this is the Linux build.
  // The other tags the engine knows are "WIN", "MAC" and "SOL" (banner line
  // and path separator).
  std::string OS_TAG = "LIN";
  // 1 while a sequential series runs (set before sequential mode is entered),
  // 0 before an ordinary problem loop.
  int32_t SEQ_MODE = 0;
  // "multi_pattern" occurred in the command line on the way into sequential mode.
  bool MULTI_PATTERN = false;
  // Wait for Enter before the program ends.
  bool END_PROMPT = false;
  // A problem of this run ended abnormally (singular matrix, divergence):
  // the run goes on to the next problem, but the program's exit status is 1.
  bool ABNORMAL_END = false;
  // The older build is running (the brovenix32 main sets this before anything
  // else; brovenix leaves it false). Every difference of the older build
  // tests this flag and nothing else.
  bool BROVENIX32 = false;

  void reset() { *this = Run_Mode_Type{}; }
};
inline Run_Mode_Type Run_Mode;

// The path separator of a build tag: "\" for "WIN", "/" for "LIN", "SOL" and
// "MAC", nothing for any other tag.
std::string Path_Separator(const std::string& os_tag);

}  // namespace brovenix
