// Re-reading diffractograms and references from their files into the same
// slots ("Reload", "Reload All"). The files are read through the openers of
// the operation table (TarvelloOps.OpenXrd, OpenPnt).
#pragma once

namespace morvelan::tarvello::TTarvelloForm {

// True when the slot was read again; nothing happens for a slot without a
// file, of no known type, or whose file vanished (the message panel says so).
bool Reload1X(int a);
bool Reload1P(int r);
bool ReloadXrd();
// Reloads every slot that has a file and keeps the others (computed
// patterns are never closed by a reload); the message panel shows
// "Reload All D:%d/%d R:%d/%d" with the reloaded and kept numbers.
void ReloadAll();

}  // namespace morvelan::tarvello::TTarvelloForm
