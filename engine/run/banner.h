// The program banner: the main program shows it through the message unit,
// the run driver stamps it into the listing and summary, and sequential mode
// writes its own form into the log.
#pragma once

#include <string>
#include <string_view>

namespace brovenix {

constexpr std::string_view Banner_Stars = "        **********************************************************";
constexpr std::string_view Banner_Version = "        ** PROGRAM Brovenix.26 (Version 1.00 - Dec2026-OXN QXV) **";
// The version line of the older build (brovenix32).
constexpr std::string_view Banner_Version_Brovenix32 =
    "        ** PROGRAM Brovenix.26 (Version 0.90 - Dec2026-OXN QXV) **";
constexpr std::string_view Banner_Title = "                       M U L T I -- P A T T E R N                ";
constexpr std::string_view Banner_Methods = "            Rietveld, Profile Matching & Integrated Intensity";
constexpr std::string_view Banner_Data = "                 Refinement of X-ray and/or Neutron Data";

// The version line of the build that is running.
std::string_view Banner_Version_Line();

// The line of the build's operating system.
std::string Banner_OS_Line(const std::string& os_tag);

// The eight banner lines through WRITE_MESSAGE (the last one blank).
void Write_Banner();

}  // namespace brovenix
