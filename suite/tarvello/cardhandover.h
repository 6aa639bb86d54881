// Handing a card's crystal structure to the structure program: the card's
// ".vze" file is written into a private folder of this run (mode 0700 in the
// temporary folder, never the current folder, so no user's file is touched)
// and the structure program is started with its path as the one argument.
// The folder and its files are removed when the program ends; the structure
// program may read the file at any time until then.
#pragma once
#include <string>

namespace morvelan::tarvello {

// The run's private folder, made on first use; empty when it cannot be made.
std::string HandoverFolder();
// Removes the private folder with its files (program end); a later hand-over
// makes a new one.
void RemoveHandoverFolder();
// Writes the card's structure and starts `program` (empty: the suite's
// structure program) with it, then waits 5000 ms while processing messages.
// False with "Error saving %s" (the card) in a message box when the card has
// no structure. `fileName` receives the structure file.
bool OpenCardStructure(const std::string& cardText, std::string* fileName = nullptr,
                       const std::string& program = std::string());

}  // namespace morvelan::tarvello
