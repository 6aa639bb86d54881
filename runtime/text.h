// Fixed-width texts as the engine and library use them: a "text of n
// characters" is a std::string that these helpers pad, cut and compare the way
// a Fortran CHARACTER(len=n) variable behaves. Positions count from 1; a
// position past the end of the string reads as a blank, because a shorter
// std::string stands for a field padded with blanks.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Assignment into a field of n characters: cut to n or padded with blanks.
std::string fit(std::string_view s, int n);

// Text without trailing blanks (only ' ' is a blank, as in Fortran).
std::string trim(std::string_view s);

// Length without trailing blanks.
int len_trim(std::string_view s);

// Leading blanks moved to the end (same length).
std::string adjustl(std::string_view s);

// Trailing blanks moved to the front (same length).
std::string adjustr(std::string_view s);

// Equality ignoring trailing blanks ("AB" == "AB   ").
bool same(std::string_view a, std::string_view b);

// Ordering of two texts with the shorter one padded with blanks:
// negative, zero or positive like strcmp (bytes compared as unsigned).
int compare(std::string_view a, std::string_view b);

// 1-based position of the first (or, with back, the last) occurrence of sub
// in s; 0 when absent. An empty sub is found at 1 (at len+1 with back).
int index(std::string_view s, std::string_view sub, bool back = false);

// 1-based position of the first (last with back) character of s that is in
// set / that is not in set; 0 when none.
int scan(std::string_view s, std::string_view set, bool back = false);
int verify(std::string_view s, std::string_view set, bool back = false);

// Substring s(i:j), 1-based and inclusive. Empty when j < i. Positions past
// the end of s read as blanks, so the result always has j-i+1 characters.
// A start below 1 is a program error (std::out_of_range).
std::string sub(std::string_view s, int i, int j);

// Character at 1-based position i; a blank past the end of s.
char char_at(std::string_view s, int i);

// Writes t into s(i:j) (s is padded with blanks up to j first); t is cut or
// padded with blanks to the width of the slot.
void set_sub(std::string& s, int i, int j, std::string_view t);

// ASCII case changes; other bytes are kept.
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// n copies of s.
std::string repeat(std::string_view s, int n);

}  // namespace rt
