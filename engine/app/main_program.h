// MAIN__: the main program of the refinement engine. Joins the command-line
// arguments, chooses between the console dialogue, a run from the command
// line and sequential mode, redirects the messages to <code>.log when asked,
// runs one problem after the other and ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brovenix {

// The width of the command line that sequential mode receives at least (a
// longer line is passed whole).
constexpr int Command_Line_Length = 512;

// The arguments joined into one line: words separated by single blanks, an
// argument holding a blank wrapped in double quotes. A line of any length is
// kept whole; names too long for the job's name fields are refused later.
std::string Join_Arguments(const std::vector<std::string>& arguments);

// A command line taken apart: the job code without its extension, the
// data-file name and extension (the code and a blank extension when no data
// file is given) and what remains (the third word). Extensions are cut only
// inside the last path component: folders keep their dots.
struct Command_Line_Words {
  std::string code;
  std::string data_file;
  std::string data_ext;
  std::string rest;
};
Command_Line_Words Parse_Command_Line(const std::string& line);

// Runs the engine on the program's arguments (argument 1 first). Ends only by
// rt::Stop: status 0 after the final "END " of a normal end, 1 otherwise.
[[noreturn]] void MAIN__(const std::vector<std::string>& arguments);

}  // namespace brovenix
