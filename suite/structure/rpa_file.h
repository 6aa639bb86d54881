// The engine's phase file (.rpa) read as a structure: its phases listed, one
// chosen through the list choice and read from its keyword lines; and the
// folder check of the structure program's start-up.
#pragma once
#include <string>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// ".rpa" is appended to a name without extension (the caller's name
// changes). `phase` below 1 scans the file: one phase is read at once, -1
// reads the last, 0 asks the user (the list of "%3.3d:  %s %s" texts).
// 0 when a phase was read, 2 when not (missing file, Cancel, a phase the
// file does not hold, or ReadRpaPhase's result).
int ReadRpa(std::string& fileName, tvzd& v, int& phase);
// Phase p (1-based, PHAS lines counted in file order): 0 when read, 2 when
// the file is missing, the atom count is refused or does not agree with the
// ATOM lines read (messages: "Too many atoms: %d>%d", "Error in number of
// atoms: %d<>%d").
int ReadRpaPhase(const std::string& fileName, tvzd& v, int p);

// True when the folder exists; else "Directory %s not found" is collected.
bool DirExistsWarn(const std::string& dir);

}  // namespace morvelan
