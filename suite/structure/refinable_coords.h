// Which cell constants and atom coordinates of the structure on screen can
// vary under its space group, found by shifting coordinates of a work copy,
// with the table text and the program-wide constraint text that other
// commands read.
#pragma once
#include <string>

namespace morvelan {

// Entries "-1,a=a " (cell lengths), "-2,a=a " (angles) and "1,x=x+ " (atom
// coordinates), each followed by one blank.
struct ConstraintStateType {
  std::string ConstraintText;
  void reset() { *this = ConstraintStateType(); }
};
inline ConstraintStateType ConstraintState;

// Fills the table (lines ending in CR LF) and ConstraintText; returns the
// number of free parameters. Coupled coordinates of slot 0 may be set to
// exact multiples of each other (y = 2x).
int RefinableCoords(std::string& table);
// Appends the line to the table and its entries to ConstraintText: atom 0 a
// cell pattern, atom > 0 a site line (label and three codes), atom < 0 no
// entries.
void AppendConstraintText(std::string& table, const std::string& line, int atom);

}  // namespace morvelan
