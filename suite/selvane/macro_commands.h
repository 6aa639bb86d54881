// The macro commands of the command line ("-macro a+b+..."), run on slot 0
// after the structure file was opened.
#pragma once
#include <string>

namespace morvelan::selvane {

class TForm1;

// One command, compared exactly (case matters; "rotokt" is a prefix).
void RunMacroCommand(TForm1& form, const std::string& command);

}  // namespace morvelan::selvane
