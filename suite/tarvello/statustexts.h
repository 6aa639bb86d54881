// The texts that describe slots in the main window: the panels of the
// diffractogram and reference status bars, the slot lines of the
// list-of-files window and the legend entries.
#pragma once
#include <array>
#include <string>

#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

// '>' for the focused slot; otherwise ' ' (a diffractogram that is
// observed or ungrouped, any reference) or '-' (a calculated group member).
char XrdSlotMark(int s);
char PntSlotMark(int r);
// A step time as "%3.2fs" with trailing zeros dropped: 2.50 gives "2.5s",
// 1.00 gives "1s".
std::string StepTimeText(double seconds);
// True for the file kinds (type codes) that hold no counting time: their
// patterns show none.
bool HoldsNoStepTime(int typeCode);
// The eight panels of the diffractogram status bar for slot s.
std::array<std::string, 8> XrdStatusTexts(int s);
// The panels 0..6 of the reference status bar for slot r (7 unused); with
// no reference open panel 0 is "R" and the others are empty.
std::array<std::string, 8> PntStatusTexts(int r);
// The slot lines of the list-of-files window.
std::string HlavXrd(int s);
std::string HlavPnt(int r);
// Legend entries: beside the chart "%2d%s%s" (number, mark, name); inside
// it the sample or header text is added after ": ".
std::string XrdLegendText(int s, bool inside);
std::string PntLegendText(int r, bool inside);

// The mouse status panels 5..8 for the mouse at x value `x` of the bottom
// axis and intensity `y`: position ("2T:" or "Q:"), intensity, intensity
// relative to the focused maximum, d-spacing.
std::array<std::string, 4> MousePanelTexts(double x, double y);

// Fills the legend entries of the operation table (series titles).
void FillStatusOps(TarvelloOps& ops);

}  // namespace morvelan::tarvello
