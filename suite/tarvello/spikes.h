// Spike detection: two measurements of one sample compared point by point;
// every point where they disagree beyond their counting statistics becomes a
// peak of a new reference "Spike_...".
#pragma once
#include <string>

namespace morvelan::tarvello {

// Compares diffractogram a with b at the given sensitivity; status
// "Spikes: %d/%d/%d" (spikes, matched points, unmatched points). Returns
// the reference's slot, or -1 when none was made or it was removed empty.
int SpikesCompare(int a, int b, int sensitivity);

// Why the Spikes command cannot compare the focused diffractogram now (a
// second measurement, a free reference slot or an observed partner
// missing), or "" when it can.
std::string SpikesWhyNot();

}  // namespace morvelan::tarvello
