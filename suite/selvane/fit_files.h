// The structure fit's files: the data items (.selvanefit2) and the undamped
// normal matrix of the last step (.hessian), and the data items' names.
#pragma once
#include <string>

#include "suite/selvane/fit_model.h"

namespace morvelan::selvane {

// The item name of the data grid: "central,linked..." for a bond-valence
// item, "central-neighbour" for a distance, "neighbour2-central-neighbour1"
// for an angle, "central,first-last" for a spread; blanks removed.
std::string FitItemName(int i);
// Title line, then one line per item. False with a message when the file
// cannot be written.
bool SaveFitData(const std::string& path);
// Replaces the data items by the file's lines; a line shorter than 30
// characters ends them; past 500 items the reading stops with "%s: Too many
// data, maximum is %d". A line naming atoms, operators or item ranges the
// structure does not have is refused ("Line %d: %s%s"): then nothing is
// changed and the result is false.
bool LoadFitData(const std::string& path);
// FitVarCount, then "%3d %3d   %18.10f" per element of HessianCopy.
bool SaveHessian(const std::string& path);
// The matrix of a .hessian file into `a` (columns 1..n); n = 0 on failure.
int ReadHessian(const std::string& path, TAugMatrix& a);

}  // namespace morvelan::selvane
