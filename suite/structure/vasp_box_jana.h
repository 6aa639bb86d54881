// Structure files of other programs: the VASP structure input (.vaspin,
// written and read), the .box file (read) and the Jana pair .m40/.m50
// (read). Readers give 0 when read and 2 when not, with messages collected.
#pragma once
#include <string>

#include "suite/structure/generated_atoms.h"
#include "suite/structure/vzd_record.h"

namespace morvelan {

// The atom is saved by the writers of other programs' formats: first on its
// site and occupied.
bool OccupiedAtom(const tvzd& v, int i);

// Writes the primitive cell of the structure (a name without extension gets
// ".vaspin") from a copy in a work slot; a cell with no primitive setting
// here gives "Cannot save VASP: %s" and no file. False when nothing was
// written.
bool SaveVasp(const std::string& fileName, const tvzd& v, const tvzdgen& g);
// Files with a names line; only "Direct" positions are read. Counts that
// add up to more than the record holds, or negative counts, give "Too many
// atoms, maximum is %d" and 2.
int ReadVasp(const std::string& fileName, tvzd& v);
int ReadBox(const std::string& fileName, tvzd& v);
// `component` becomes 1.
int ReadJana(const std::string& fileName, tvzd& v, int& component);

}  // namespace morvelan
