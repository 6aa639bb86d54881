// The refined values that the control-file reader reads with a range: a run
// that leaves one beyond it has run away (a relaxation factor far above 1
// took the zero shift to -3E9), and the control file it would write is one
// the next run refuses. The ranges are the reader's own (input_value_ranges.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brovenix {

// One message line for each refined value that lies outside the reader's
// range: the zero shift and background heights of each refined pattern, the
// scale factor, cell and ranged profile values (Ranged_Profile_Slots) of each
// phase in it, and the atoms' Biso and occupancy (only the values with a
// refinement code). Empty
// when every refined value lies inside.
std::vector<std::string> Refined_Values_Out_Of_Range();

// At the end of the refinement: a refined value outside its range ends the
// run as a divergence does (stopped becomes 1, the output stage and the new
// control file are skipped), with each value named on the console and the
// listing. False, and nothing written, when every refined value lies inside.
bool Refined_Values_Ran_Away(int32_t& stopped);

// Adds to out the message lines of a value outside the range of that name
// (the value, what it is `of`, the limits, then the range's reason); adds
// nothing when it lies inside. `item` names the value where the range holds
// for several ("Sc3" of "Scale"); empty, the range's name.
void Check_Refined_Value(std::vector<std::string>& out, std::string_view range_name, double value,
                         std::string_view of, std::string_view item = {});

}  // namespace brovenix
