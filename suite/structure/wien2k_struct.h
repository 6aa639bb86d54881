// WIEN2k structure files (.struct read and written, .structsym written), the
// monoclinic check and the muffin-tin radii of LapwPar.ini. WIEN2k lengths
// are in bohr, the structure's in angstrom.
#pragma once
#include <string>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

class OutFile;

constexpr double AngstromPerBohr = 0.529177;

// The lattice code of the last .struct read (P, F, B, R, H, CXY, CYZ, CXZ).
inline std::string StructLatticeCode;
// The LapwPar.ini that supplies default radii.
inline std::string LapwParPath;

// 0 read; 2 missing file or a line error ("ERROR %d when reading %s"), or a
// file beyond the record ("Too many atoms, maximum is %d", "Too big general
// position, maximum is %d"). A name without extension gets ".struct".
int ReadStruct(std::string& fileName, tvzd& v, const TOptions& options);
// Written from a copy in a work slot; false when the file cannot be written.
bool SaveStruct(const std::string& fileName, const tvzd& v, const tvzdgen& g, const TOptions& options);
bool SaveStructSym(const std::string& fileName, const tvzd& v);
std::string StructSymmetryText(const tvzd& v);
// The symbol as the header line writes it.
std::string Wien2kGroupSymbol(const tvzd& v);
bool CheckWien2kMonoclinic(const tvzd& v);
// RMT in bohr of [RMT] <symbol>; 2.0 without the file or the value. Values
// are written with '.' and read with '.' or ','.
double ReadRmtFromLapwPar(const std::string& iniPath, const std::string& symbol);
bool SaveRmtToLapwPar(const std::string& iniPath, const tvzd& v, std::string& report);

}  // namespace morvelan
