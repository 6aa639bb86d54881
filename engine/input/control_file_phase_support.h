// Helpers shared by the phase-block readers: phase numbers as the messages
// give them, upper lines, raw line access for lines that may be given back,
// and the construction of a phase's space group with its errors turned into
// the reader's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix::pcr {

inline std::string Phase_Tag3(int32_t n) { return rt::write_string("(I3)", n); }
inline std::string Phase_Tag2(int32_t n) { return rt::write_string("(I2)", n); }

// The line turned to upper case and shifted left past its leading blanks.
inline std::string Upper_Line(std::string_view line) { return rt::trim(zorl::Upper_Case(rt::adjustl(line))); }
inline bool Is_Comment(const std::string& upper) { return !upper.empty() && (upper[0] == '!' || upper[0] == '#'); }

// The next line counted but not echoed (it may go back to the file); false
// at the end of the file.
bool Read_Raw_Line(std::string& line);
// A line read with Read_Raw_Line that stays read, into the debug listing.
void Echo_Line(const std::string& line);

// Builds the phase's space group with Set_SpaceGroup (mode empty: from the
// Hermann-Mauguin symbol, which must give a group of the setting table). A
// library error, or a symbol that names no group, is status 100 with the
// symbol, the line and the library's message; false then.
bool Build_Phase_Group(int32_t phase, const std::string& symbol, int32_t line_number, std::string_view mode,
                       const std::vector<std::string>* texts, int32_t count);

// The line after the "Phase No.:" line of the given phase in a reflection
// file; false when the file ends right after that line. A file that cannot be
// opened, or that ends before that line, stops the run with a message ending
// in " when " and the purpose ("checking space group", "checking cell
// parameters").
bool Hkl_File_Line_After_Phase(const std::string& name, int32_t phase_in_file, std::string_view purpose,
                               std::string& line);

}  // namespace brovenix::pcr
