// Spike detection: two measurements of one sample compared point by point;
// every point where they disagree beyond their counting statistics becomes a
// peak of a new reference "Spike_...".
#pragma once

namespace morvelan::tarvello {

// Compares diffractogram a with b at the given sensitivity; status
// "Spikes: %d/%d/%d" (spikes, matched points, unmatched points). Returns
// the reference's slot, or -1 when none was made or it was removed empty.
int SpikesCompare(int a, int b, int sensitivity);

}  // namespace morvelan::tarvello
