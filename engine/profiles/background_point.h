// Background of one profile point: the stored background, or for a
// background read from a file the stored curve stretched, shifted and scaled
// by the pattern's four refinable transformation coefficients. Also the
// background curves that depend on refinable values without being one of the
// cycle's analytic models: the cubic spline through refined heights and the
// additional profiles added with refined coefficients.
#pragma once

#include <cstdint>

namespace brovenix {

// Entries of PATTERN_PARAMS holding the transformation of a background read
// from a file: y' = a * BK(x') + b, x' = (1 + c) x + d.
namespace background_slot {
constexpr int32_t Scale = 14, Offset = 15, Dilation = 16, Shift = 17;
}

// Background of point i of pattern n. Reads the point arrays and the
// pattern's settings only.
float BKG_AT_POINT(int32_t i, int32_t n);

// For a transformed background (kind 1 read from a file): the interpolated
// value of the column `curve` (the pattern's points, from point 1) at the
// transformed abscissa of point i, without the scale and the offset.
// Otherwise curve[i - 1].
float Transformed_Curve_Value(int32_t i, int32_t n, const float* curve);

// The background of pattern p is the cubic spline through its points (a
// negative Nba of 6 or more): the heights are refinable.
bool Spline_Background_Kind(int32_t p);

// BK(., p) from the spline through the pattern's points and their current
// heights (points before the first position take the first height; a list
// that ends before Thmax gets one more point there with the last height).
// Keeps what the derivatives of the heights need for the cycle that follows.
void Spline_Background(int32_t p);

// Derivative of the spline background at point i (abscissa x) with respect
// to each height k = 1 .. Nba, passed as add(13 + k, n, d) (the height's
// entry of PATTERN_PARAMS). Needs Spline_Background(n) first.
using Background_Slot_Adder = void (*)(int32_t slot, int32_t n, float value);
void Spline_Background_Derivatives(int32_t i, int32_t n, float x, Background_Slot_Adder add);

// The additional background profiles (MORE 2 or 3) times their coefficients
// (entries 391 on) added to BK(., p). With `fresh` the background was just
// computed without them and they are added whole; otherwise only the change
// of each coefficient since they were last added is.
void Add_Background_Profiles(int32_t p, bool fresh);

}  // namespace brovenix
