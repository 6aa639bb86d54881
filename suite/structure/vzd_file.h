// The suite's older column structure file .vzd: cell lines with
// uncertainties, the symbol line, an atom count with a signed Z that selects
// the occupancy column, the atom lines and a block of uncertainty lines
// keyed by label.
#pragma once
#include <string>

#include "suite/structure/vzd_record.h"

namespace morvelan {

// 0 read; 2 no such file, or a count above 38400 or below 0 (a message; the
// record keeps title, cell and group and no atoms). A name without extension
// gets ".vzd". Fewer atom lines than counted: "Number of atoms: %d => %d".
int ReadVzd(std::string& fileName, tvzd& v);
// With occupancyColumn the column holds Occupancy ("%7.4f") and Z is written
// negative; else SiteOcc ("%9.6f") with a positive Z. Labels are padded
// first. Written whole or not at all; false with a message on failure.
bool SaveVzd(const std::string& fileName, tvzd& v, bool occupancyColumn);

}  // namespace morvelan
