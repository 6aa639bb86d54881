// Fixed lines of the Grace project file (grace_file_lines.cpp).
#pragma once

#include <string>
#include <vector>

namespace brovenix::grace {

extern const std::vector<std::string> Preamble, Fonts, Colours, Defaults, Regions, Graph, View, Title_Settings, Frame;
// The 51 lines of each axis block; X_Axis[7] (the label) is empty: the
// writer supplies it; entry 15 of both is completed with the tick spacing.
extern const std::vector<std::string> X_Axis, Y_Axis;
// The descriptions of the sets s0 to s3, 49 lines each.
extern const std::vector<std::string> Sets;

}  // namespace brovenix::grace
