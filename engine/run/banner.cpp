// The program banner.
#include "engine/run/banner.h"

#include "engine/run/messages.h"
#include "engine/run/run_mode.h"
#include "runtime/text.h"

namespace brovenix {

// Builds the banner from fixed texts and two run-mode settings, the build flag and the system tag,
// and sends it line by line to the message unit; a tag outside the four known ones gets the
// generic line.
std::string Banner_OS_Line(const std::string& os_tag) {
  if (rt::same(os_tag, "WIN")) return "                 (Multi_Pattern: WindowsConsole-version)";
  if (rt::same(os_tag, "LIN")) return "                     (Multi_Pattern: Linux-version)";
  if (rt::same(os_tag, "MAC")) return "                     (Multi_Pattern: MacIntosh-version)";
  if (rt::same(os_tag, "SOL")) return "                     (Multi_Pattern: Solaris-version)";
  return "                     (Multi_Pattern: generic-version)";
}

// The flag is read at each call, so it must be set before the banner is written.
std::string_view Banner_Version_Line() {
  return Run_Mode.BROVENIX32 ? Banner_Version_Brovenix32 : Banner_Version;
}

void Write_Banner() {
  for (std::string_view line : {Banner_Stars, Banner_Version_Line(), Banner_Stars, Banner_Title, Banner_Methods, Banner_Data})
    WRITE_MESSAGE(line);
  WRITE_MESSAGE(Banner_OS_Line(Run_Mode.OS_TAG));
  WRITE_MESSAGE(" ");
}

}  // namespace brovenix
