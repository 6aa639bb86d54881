// Tarvello's start-up without windows: the file-type table by extension, the
// start-up arguments (type switches, files, card numbers, macro files) and
// the dispatch of one file to its opener, the log file "Tarvello.log", and
// the arithmetic of the tiling switch.
#pragma once
#include <string>
#include <vector>

namespace morvelan::tarvello {

constexpr int MaxArguments = 150;   // texts of one argument list
constexpr int CardNumberCode = 23;  // argument processing only: a card number
constexpr int MacroFileCode = 51;   // argument processing only: a ".tarvellomac" file
constexpr const char* BuildDate = "15.06.2026";

// Extension (with dot) of a type code 1..22; empty otherwise.
std::string TypeTableExtension(int code);

// The open filters of the start-up: the joint entry, the table's entries
// (diffractograms 1..12, references 1..4) and "All files|*.*|".
std::string DiffractogramOpenFilter();
std::string ReferenceOpenFilter();

// The program name "Tarvello V260615" into the state; returns it.
std::string MakeProgramName();

// The creation-time scan of the arguments: each followed by " | ", and
// LogToFile set when one equals "-logfile" ignoring case.
std::string JoinStartArguments(const std::vector<std::string>& args);

// The tiling rectangle of a switch such as "-g2121" within a work area;
// false (nothing changes) for a malformed switch.
struct TileRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
bool TileRectangle(const std::string& tileSwitch, int areaLeft, int areaTop, int areaWidth, int areaHeight,
                   TileRect& rect);

// Appends "%8.3fs: %s" to Tarvello.log in the current folder when LogToFile
// is set; a file that cannot be opened drops the line.
void WriteLogLine(const std::string& text);

namespace TTarvelloForm {
int ExtToTyp(const std::string& fileName, int preferred);
void Ct1(int code, const std::string& fileName);
// The command-line arguments 1..argc-1 as an argument list (at most 150;
// one message is collected when more were given).
std::vector<std::string> PripravPzRadku(int argc, const char* const* argv);
void PzRadka(const std::vector<std::string>& args);
}  // namespace TTarvelloForm

}  // namespace morvelan::tarvello
