// The engine's control file (.pcr) and summary (.sum) read as a structure:
// one phase of either or both into a tvzd, its refinement values into a
// TPcrJob and the header into a tpcrhead; the summary gives refined values
// and uncertainties when it is not older than the control file. Also the
// size and strain of the engine's microstructure file (.mic).
#pragma once
#include <string>

#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// Mode 1: the control file only; -1: the control file, and the summary too
// when it exists and the control file is not newer than it by more than two
// seconds; 2: the summary only; -2: the summary, and the control file too
// under the same rule; 0: whichever exists. The file name's extension is
// replaced by ".pcr" and ".sum". `phase` 0 asks the user when there are
// several phases; on return it holds the phase read. 0 when a phase was
// read, 2 when nothing was. The load status goes to VzdpState.LastChange,
// problems to the message list.
int ReadPcrPhase(int mode, const std::string& fileName, int& phase, tvzd& v, TPcrJob& job, tpcrhead& header);

// The average apparent size (divided by 10: nm) and the average maximum
// strain of a microstructure file; both 0 when the file or a value is missing.
// False (both 0, the file and line in the message list) when a value is
// there but is no number.
bool ReadMicSizeStrain(const std::string& fileName, double& size, double& strain);

}  // namespace morvelan
