// The 2-theta ranges of the ranges window: the list (RangesList, filled also
// by multi-range files), adding, replacing and deleting ranges from the
// chart's zoom, zooming to a range, the areas above a straight background
// with the centre of gravity, and the range files ".ran".
#pragma once
#include <string>

namespace morvelan::tarvello {

bool NoRanges();
// Every range removed (one empty row left in the window).
void VynulujRozsahy();
// "Add": a range from the chart's x axis ("%5.3f"); "Replace" of data row
// `row` (1..count); "Del" of a data row: the new current row.
void AddRange();
void ReplaceRange(int row);
int DeleteRange(int row);
// The cells of a range as numbers (read leniently); false with a collected
// message naming a text that is no number.
bool RangeBounds(int row, double& low, double& high);
// "Zoom": the chart's x axis to the range, the intensity axis over all
// diffractograms with 1 % headroom. False on a cell that is no number.
bool RangeZoom(int row);
// "Areas" with n end points averaged for the background; the background
// lines become a diffractogram "bg<slot>". False when a cell is no number
// (the later rows are left as they are).
bool RangeAreas(int n);
// ".ran" files. Reading empties the list and takes the first two numbers of
// every line after the first (4 significant digits, 3 decimals); lines that
// are not blank and give no range are counted in one message, and a file
// that gives no range at all leaves the list as it was (false); writing
// goes through a temporary name ("%7.2f" and a tab per bound, the area and
// the centre "%7.0f"), then "Saved in " and the path. False on a failure
// (collected with the file's name).
bool ReadRanFile(const std::string& path);
bool WriteRanFile(const std::string& path);

struct TarvelloOps;
// The main window's opening of a ".ran" file (type code 20).
void FillRangesOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
