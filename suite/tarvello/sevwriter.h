// Writing the open files as a list of files (.sev): the lines of the used
// slots, their paths rewritten as none, relative or absolute, and the file.
#pragma once
#include <string>
#include <vector>

namespace morvelan::tarvello {

enum class SevPathMode { None = 0, Relative = 1, Absolute = 2 };

// The list lines of the shown diffractograms with a file and of the
// references with a file (an empty line between the two parts).
std::vector<std::string> NactiCesty(bool diffractograms, bool references);
// Rewrites the path of every line that is not "$MORVELAN" and not a card
// number; a "setgroup" part behind the path stays as written.
void UpravCesty(std::vector<std::string>& lines, SevPathMode mode);
// Writes the lines (through a temporary file); on success the message
// panel shows "List of files saved to " and the full name. A failure
// collects "%s: File access error #%d" naming the file and returns false.
bool Uloz(const std::string& fileName, const std::vector<std::string>& lines);

}  // namespace morvelan::tarvello
