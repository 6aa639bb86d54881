// Magnetic form factors of atoms that scatter as one orbital (p, d, f shells
// and the s-p hybrid) or as a multipole expansion of the magnetisation
// density, with the radial integrals <j_L> they are built from.
#pragma once

#include <array>
#include <cstdint>

#include "crystlib/geometry/zorl_geometry_3d.h"
#include "engine/structure_factors/flipping_ratio.h"

namespace brovenix {

// Radial integrals <j_L>(Q) = int R(r)^2 j_L(Q r) r^2 dr, element k holding
// order L = 2k, and their derivatives by the radial parameter. Both arrays
// are cleared first. Lengths in angstrom, Q = 4 pi sin(theta)/lambda.
using Radial_Values = std::array<float, 4>;

// Hydrogen-like function n, l with effective charge Zeff (orders 0 .. Lmax).
// l >= n or Zeff <= 0 stops the run.
void HYDROGEN_RADIAL_JL(int32_t n, int32_t l, int32_t Lmax, float zeff, float Q, Radial_Values& v, Radial_Values& d);
// Slater function N r^n exp(-zeta r), orders 0 .. Lmax; derivative by zeta.
void SLATER_RADIAL_JL(int32_t n, int32_t Lmax, float zeta, float Q, Radial_Values& v, Radial_Values& d);
void SLATER_RADIAL_J0(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d);
void SLATER_RADIAL_J02(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d);
void SLATER_RADIAL_J024(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d);
void SLATER_RADIAL_J0246(int32_t n, float zeta, float Q, Radial_Values& v, Radial_Values& d);
// Tabulated <j0>, s2 <j2>-expansion, ... of magnetic species `species` of the
// pattern for the first `orders` (1..4) orders; derivatives 0.
void TABLE_RADIAL_JL(int32_t pattern, int32_t species, float s2, int32_t orders, Radial_Values& v, Radial_Values& d);
// <j1> of the normalised hydrogen-like ns(Zs) and np(Zp) functions of the same
// n, with the derivatives by Zp and Zs. n < 2 or a charge <= 0 stops the run.
void HYDROGEN_SP_CROSS_J1(int32_t n, float zp, float zs, float Q, float& j1, float& d_zp, float& d_zs);

// Orbital form factors of atom `atom` (p: DIPO, d: QUAD, f: HXAP; s-p: DISP;
// multipoles: MULT) at s2 = (sin(theta)/lambda)^2 along `direction`
// (Cartesian, any length). f and g are the real and imaginary parts, without
// the magnetic scattering constant; the derivative arrays (by slot), when
// given, receive the derivatives by the atom's slots 19 on. The phase slots
// are stored back reduced modulo 360.
void DIPO_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im);
void QUAD_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im);
void HXAP_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g,
                Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im);
void DISP_FORMF(int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g, Form_Factor_Derivs* d_re,
                Form_Factor_Derivs* d_im);
void MULT_FORMF(int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g, Form_Factor_Derivs* d_re,
                Form_Factor_Derivs* d_im);

// The form factor of an orbital kind chosen by the atom's kind, times
// 0.269542. f and g are left at the caller's values (scaled) when the kind has
// no routine (OCTU). With derivative arrays, unrefined slots 19-32 are cleared.
void ORBITAL_FORMF(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g,
                   Form_Factor_Derivs* d_re, Form_Factor_Derivs* d_im);
void ORBITAL_FORMF_VALUE(int32_t pattern, int32_t atom, float s2, const zorl::RealVec3& direction, float& f, float& g);

}  // namespace brovenix
