// Helpers shared by the files of the names module (parameter_names.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brovenix::names {

// The caller's name length (50 when the name passed in is empty).
int32_t name_length(const std::string& name);
// The text into a name of the given length; a text that does not fit is cut,
// and with mark_overflow ends in " ..?".
void Store_Name(std::string& name, int32_t length, std::string_view text, bool mark_overflow);
bool pattern_ok(int32_t pattern);
bool phase_ok(int32_t phase);
// Patterns and phases of the problem, and the atoms of the phases before
// phase p and of p itself, kept inside the atom list.
int32_t problem_patterns();
int32_t problem_phases();
int32_t atoms_before(int32_t p);
int32_t atoms_of(int32_t p);

}  // namespace brovenix::names
