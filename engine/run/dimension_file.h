// The dimension file "brovenix.dim": four lines giving MaxPOINT, MaxREFLX,
// MaxPARAM and MaxOVERL by position ("name = value ! comment"), looked for in
// the current folder and then in the engine's home folder ($BROVENIX).
#pragma once

#include <cstdint>
#include <string>

namespace brovenix {

constexpr int32_t Dimension_File_Unit = 99;

// Defaults of a value that cannot be read, and without a usable file.
constexpr int32_t Default_MaxPOINT = 70000;
constexpr int32_t Default_MaxREFLX = 20000;
constexpr int32_t Default_MaxPARAM = 500;
constexpr int32_t Default_MaxPARAM_No_File = 800;
constexpr int32_t Default_MaxOVERL = 2024;
// A value above this (or not above 0) is taken as unreadable: it would only
// give empty arrays or an allocation of absurd size.
constexpr int32_t Max_Dimension_Value = 50000000;

// The most elements one run-time array may hold: the stages count and offset
// array elements in 32-bit integers, as the engine's data model does.
constexpr int64_t Max_Array_Elements = 2147483647;

// Sets RUN_ARRAYS.MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL from the file or
// from their defaults, with the engine's warnings through WRITE_MESSAGE.
// A line whose value text holds more than its value ("12 34", "3*7") keeps
// the value read and gets a warning naming the file, the line and the text
// passed over. Dimensions whose arrays (for the current NPATT) would hold
// more than Max_Array_Elements elements in one array, or more bytes than
// RUN_ARRAYS.Byte_Cap together, end the run (status 1) before anything is
// allocated.
void READ_DIMENSIONS();

// The engine's home folder from BROVENIX (at most 256 characters), with the
// build's path separator added when it does not end with it; blank when unset
// (files of the home folder are then looked for in the current folder).
std::string Engine_Home_Folder();

}  // namespace brovenix
