// The engine's control file (.pcr) written from a structure: a header from a
// tpcrhead and one phase block from the structure and a TPcrJob, with the
// refinement codes numbered by the control-file unit. The structure
// program and the batch programs share it: header, job and structure are
// arguments, nothing is read from a program's own state.
#pragma once
#include <string>

#include "suite/structure/pcr_records.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// 0 writable; 1 rhombohedral axes, 2 an inversion off the origin (with the
// messages "%s: Transform rhombohedral lattice for BROVENIX" and "%s:
// Transform off origin setting for BROVENIX").
int WarnPcrTransform(const tvzd& v);

// The entry points write the whole file through a temporary name, so that a
// failure ("%s: File access error #%d") leaves an existing file as it was.
// False when nothing was written.
bool SavePcrFromDialog(const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header);
bool SavePcrStructure(const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header, double upper);
bool SavePcrMacro(const std::string& fileName, tvzd& v, double upper);
// The wavelength text is a number (negative: neutrons) or an anode symbol.
bool SavePcrForPattern(const std::string& fileName, tvzd& v, const std::string& wavelength, double lower,
                       double upper);

// NBack from the background kind: 24 for -5, 6 for 0, 4 for 1.
void SetBackgroundCount(tpcrhead& header, int nba);
// The header lines (codes of the zero point and background handed out).
std::string PcrHeaderText(tpcrhead& header);
// The block of phase p (codes and empty type codes set, ATZ from Z).
std::string PcrPhaseText(int p, TPcrJob& job, const tpcrhead& header, tvzd& v);
// A new file with the header; the phase block appended to the file (made
// when missing). Both replace the file whole.
bool WritePcrHeader(const std::string& fileName, tpcrhead& header);
bool WritePcrPhase(const std::string& fileName, int p, TPcrJob& job, const tpcrhead& header, tvzd& v);
void AssignPhaseCodes(int p, const TPcrJob& job, const tvzd& v);
void SetAtomTypeCodes(TPcrJob& job, const tpcrhead& header, const tvzd& v);

}  // namespace morvelan
