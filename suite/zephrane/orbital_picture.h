// The geometry of the orbital pictures: polar outlines of the orbitals'
// angular functions in the xy plane (radius = the squared function, split
// into the positive and the negative lobe), the cells of the lattice, the
// amplitude and colours of one orbital in a cell, and the fitting of the
// picture's axes to equal scales. The chart that shows them is in the
// "Bands&DOS" window.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "suite/ui/colors.h"

namespace zephrane {

using OutlinePoints = std::vector<std::pair<double, double>>;

struct OrbitalOutline {
  OutlinePoints Positive, Negative;
};
// The outlines of kinds 1..11 (index 0 unused), built on first use: kind m
// with P points (s 100, p 200, d 300) at phi = 0, 360/(P - 1), ... degrees
// and theta = 90 degrees.
const std::array<OrbitalOutline, 12>& OrbitalOutlines();

// Angular-function constants.
constexpr double OrbitalC0 = 0.28209479177387814;
constexpr double OrbitalC1 = 0.4886025119029199;
constexpr double OrbitalC2 = 0.31539156525252005;
constexpr double OrbitalC3 = 0.5462742152960396;
// Y(theta, phi) of kind m (1..11), angles in radians.
double OrbitalAngular(int m, double theta, double phi);

// Colours of the two lobes (positive first): blue and red, exchanged when
// the amplitude is negative and exchanged again when the kind is negative.
std::pair<ui::TColor, ui::TColor> LobeColors(double amplitude, int kind);

// The amplitude of orbital i in the eigenvector picture: its weight, negated
// when the component's real part is negative (or, when that is 0, its
// imaginary part).
double EigenAmplitude(double weight, double re, double im);

// The five corners of the frame of cell (x, y) (cells count from 1) for
// cell size s.
OutlinePoints CellFrame(int x, int y, double s);

// The axis ranges after fitting to equal scales: both widened by 1 % at
// each end and, unless the ranges' ratio e = (y1 - y0)/(x1 - x0) and the
// chart's f = height/width agree within 0.1, the short one stretched.
// False (nothing changed) when a range or the chart size is 0.
bool FitEqualScales(double& x0, double& x1, double& y0, double& y1, double height, double width);

}  // namespace zephrane
