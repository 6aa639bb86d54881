// The phase and microstructure summary of a refinement run: one line per
// phase of a control or summary file with its share, formula, cell, group,
// title, grain size from the engine's .mic files and formula-unit values.
#pragma once
#include <string>

namespace morvelan {

// One line per phase (1..8), each ended by CR LF; empty when no phase can be
// read. Takes a work slot of the structure pool for the time of the call.
void SizeMicSummary(const std::string& fileName, std::string& text);

}  // namespace morvelan
