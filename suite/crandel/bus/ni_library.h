// The hardware path of the bus layer: an NI-488.2-compatible shared library
// loaded at run time from the suite's program folder, its entry points bound
// by name; and the choice of the bus backend at start from QGPIB.ini
// ([GPIB_card] Backend: the simulator unless the file names the hardware).
#pragma once

#include <string>

#include "suite/crandel/bus/ieee_bus.h"

namespace crandel {

// File name of the NI-compatible library in the program folder.
inline const std::string Ni_Library_Name = "gpib-32.so";

// Loads the library (at most once per run) into the bus's hardware backend:
// "%s not found" when the file is missing, "LoadLibrary [%s] FAILED! [%d]"
// when it does not load, "GetProcAddress FAILED!" when an entry point is
// missing (the library is then freed). False on failure: the caller marks the
// program for ending and closes its main window; nothing here ends the process.
bool NiLoad();
// True when the hardware backend holds a loaded library.
bool NiLoaded();
// Frees the loaded library (also called by IeeeCleanup through the backend).
void NiUnload();

// Start of the bus layer: zeroes the transfer results and slots, reads
// QGPIB.ini, and installs the backend it names: the given simulator bus, or
// the hardware path (NI only: the SICL library does not exist on this
// system, so "Agilent" with the hardware backend is refused with a message).
// False when the hardware path failed; the caller ends the program.
bool IeeeStartup(GpibBackend* simulator);

}  // namespace crandel
