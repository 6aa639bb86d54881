// Corrections of the 2theta scale (zero shift and sample displacement) and
// the small pattern tools: overwriting the intensities inside the visible
// range and spreading crowded reference labels for plotting.
#pragma once
#include <string>

#include "suite/tarvello/slots.h"

namespace morvelan::tarvello {

// Every x of the slot becomes x - (z - old z); the header keeps z.
void ApplyZero(int slot, double z);
// ApplyZero on the slot and, when it leads a group, on the group's other
// used diffractograms.
void ApplyZeroGroup(int slot, double z);
// Undoes the present corrections (three fixed-point steps), then applies
// the displacement d with the header's zero: x = raw - d cos(raw/2) - z.
void ApplyDisplacement(int slot, double d);
void ApplyDisplacementGroup(int slot, double d);

// Methods of "Change Intensity in Zoom".
enum class ChangeIntMethod { Average = 0, Linear = 1, Constant = 2 };
// The value the dialog's edit starts with: the mean of the two end points
// of the visible range, "%4.2f"; empty when the slot has no visible point.
std::string ChangeIntPreset(int slot, const ZoomRange& zoom);
// Overwrites the intensities of the slot (or of every used diffractogram)
// inside the visible range; "Constant" uses `value` when it reads as a
// number. False when the slot has no visible point.
bool ChangeIntensityInZoom(int slot, ChangeIntMethod method, bool applyToAll, const std::string& value,
                           const ZoomRange& zoom);

// A new reference of the labelled lines of reference `r`, each cluster of
// lines closer than `width` to its first line spread apart by the two
// shifts. Returns the new slot, or -1; the cluster sizes go to the message
// panel ("%s %d" each).
int SpreadLabelPeaks(int r, double shift2Theta, double shiftIntensity, double width);
// "Labels for OPJ" after the dialog's OK: the three texts parsed, then
// SpreadLabelPeaks on the focused reference. Nothing with 50 references.
int LabelsForOpj(const std::string& width, const std::string& shiftIntensity, const std::string& shift2Theta);

}  // namespace morvelan::tarvello
