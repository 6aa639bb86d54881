// The phase CFL file and the distance and bond-valence run on it: the
// refined structure of a phase written as <code>_<n>.cfl, read back by the
// library's structure-file reader, and its distances, angles, restraints
// template and bond-valence sums written to <code>_<n>.dis (with
// <code>_<n>_dis.cif, ZORL_Restraints_<n>.tpcr and <code>_<n>_sum.bvs).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brovenix {

// Listing unit of the distance run and unit of its geometry CIF file.
constexpr int32_t Distance_Listing_Unit = 55;
constexpr int32_t Distance_Cif_Unit = 56;

// Phase n (Jdi 3 or 4). A symmetry-mode phase (|Jbt| 6) reads back the file
// its mode writer made. Failures are reported in the listing and on the
// console; the run goes on.
void WRITE_CFL_AND_BVS(int32_t n);

// The standard deviation of refined parameter p (0 for p = 0).
float Refined_Parameter_Sigma(int32_t p);

// A value with its standard deviation in last-digit form, trimmed: "1.167(36)".
std::string Cfl_Value_Text(float value, float sigma);

// The CFL atom line of atom g (over all phases) of phase n: "Atom", the
// 6-character label, the species (its ion name when the phase asks for bond
// valences, else its scattering type) in columns 13 to 16, then x, y, z,
// Biso and Occ with their deviations from columns 19, 33, 47, 61 and 75.
std::string Cfl_Atom_Line(int32_t n, int32_t g, const std::array<float, 3>& x, const std::array<float, 3>& x_sigma,
                          float biso, float biso_sigma, float occ, float occ_sigma);

}  // namespace brovenix
