// The bond-valence energy landscape of a test ion: at every point, Morse
// bonds to the counter-ions within Dmax and the screened Coulomb repulsion
// of the like ions, on a grid over the cell (with the minimum, the volume
// within a window above it, the text map and the binary grid) or at one
// point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_grid_export.h"
#include "crystlib/bondvalence/bv_map_common.h"
#include "crystlib/bondvalence/zorl_bond_valence_data.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

// The set-up of both operations with the principal quantum numbers.
struct Landscape {
  Test_Ion_Setup ion;
  // Sized N_Species + 1 so that species numbers index it directly; entry 0 is unused, and an entry
  // stays 0 when the species table has no such species.
  std::vector<float> n;  // per species (index 1..N_Species)
  float n_t = 0.0f;
};

// Fills the quantum numbers, then lets Set_Up_Test_Ion build the ion and the expanded list, then
// rejects what the Coulomb term could not weigh. A false return comes with BVS_Error_State set, so
// callers just leave.
bool set_up(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, std::string_view test_species, Landscape& L) {
  if (!Species_Info_Table.allocated()) Fill_Species_Info_Table();
  L.n.assign(static_cast<size_t>(A.N_Species + 1), 0.0f);
  // Both texts are cut or padded to 4 upper-case characters, because the comparisons with Symbol
  // and with the species list are exact.
  const std::string test = rt::fit(Upper_Case(rt::fit(test_species, 4)), 4);
  for (int32_t s = 1; s <= A.N_Species; ++s) {
    const std::string key = rt::fit(Upper_Case(A.Species(s)), 4);
    for (int32_t r = 1; r <= Species_Info_Table.ubound(1); ++r)
      if (Species_Info_Table(r).Symbol == key) {
        L.n[static_cast<size_t>(s)] = static_cast<float>(Species_Info_Table(r).Principal_Quantum_Number);
        break;
      }
    // Stays 0 when the test species is not in the list or has no quantum number; the loop below
    // then refuses the set-up if a like ion is present.
    if (key == test) L.n_t = L.n[static_cast<size_t>(s)];
  }
  if (!Set_Up_Test_Ion(A, spg, test_species, L.ion)) return false;
  // The Coulomb prefactor divides by sqrt(n_t n): a like ion without a
  // principal quantum number cannot be weighed.
  for (int32_t m = 1; m <= L.ion.expanded.Num_Atoms; ++m) {
    const ATOM_TYPE& am = L.ion.expanded.Atoms(m);
    const bool like = (am.Charge < 0.0f ? -1.0f : 1.0f) == L.ion.sign_t;
    // Counter-ions are not checked: they enter through the Morse term, which needs no quantum
    // number.
    if (like && (L.n_t <= 0.0f || L.n[static_cast<size_t>(am.Index(1))] <= 0.0f)) {
      BVS_Error_State.set(" No principal quantum number for " + rt::trim(A.Species(am.Index(1))) + " or " +
                          rt::trim(L.ion.text) + ": the Coulomb term cannot be formed");
      return false;
    }
  }
  return true;
}

// Energy of the test ion at the fractional point p. The BVEL tables must already be set for the
// same species numbering as A, since they are read here by species number without a check.
float energy_at(const ATOMS_CONF_LIST_TYPE& A, const CELL_TYPE& cell, const Landscape& L, const RealVec3& p,
                float dmax, int16_t* count) {
  const Test_Ion_Setup& s = L.ion;
  const int32_t t = s.t;
  // dmax as a fraction of each cell edge: with dmax 10 and an edge of 5 the window is 2, so images
  // up to two cells away are reached on either side.
  const RealVec3 w{dmax / cell.Lengths(1), dmax / cell.Lengths(2), dmax / cell.Lengths(3)};
  int32_t lo[3], hi[3];
  for (int c = 0; c < 3; ++c) Window_Translations(p(c + 1), w(c + 1), lo[c], hi[c]);
  // Summed in double because many small terms of both signs are added; the result is narrowed once
  // at the end.
  double sm = 0.0, sc = 0.0;
  for (int32_t m = 1; m <= s.expanded.Num_Atoms; ++m) {
    const ATOM_TYPE& am = s.expanded.Atoms(m);
    const int32_t sp = am.Index(1);
    // The pair tables are filled in both orders, so (t, sp) works whether the test ion is a cation
    // or an anion. Like pairs hold no parameters there, and the values are used for counter-ions
    // only.
    const float d0 = BVEL_D0(t, sp), rmin = BVEL_Rmin(t, sp), alpha = BVEL_Alpha(t, sp);
    // Screening length from the two radii: 1.0 and 1.0 give 1.48. A larger pair is screened over a
    // longer distance.
    const float rho = 0.74f * (s.r_t + A.Radius(sp));
    // Value of the screened term at dmax. Subtracting it makes the repulsion reach zero at the
    // cutoff, so the energy does not jump when an image enters or leaves the sphere.
    const float shift = std::erfc(dmax / rho) / dmax;
    const float o = am.Free_Vars(1);
    const bool like = (am.Charge < 0.0f ? -1.0f : 1.0f) == s.sign_t;
    // Everything that does not depend on distance is taken out of the image loop. Like signs make
    // the product of charges positive, hence a repulsion.
    const float f = like ? s.q_t * am.Charge * o / std::sqrt(L.n_t * L.n[static_cast<size_t>(sp)]) : 0.0f;
    For_Images_Within(p, am.X, lo, hi, cell, dmax, [&](float d) {
      // Counts images of both kinds. Without the limit a 16-bit count would wrap to a negative
      // number in the printed list.
      if (count && *count < INT16_MAX) ++*count;  // saturates
      if (like) {
        sc += f * (std::erfc(d / rho) / d - shift);
      } else {
        // At d = rmin, e is 0 and the term is -d0 times the occupancy, its lowest value. Where the
        // exponential reaches 2, e is 1 and the term is 0; any closer it turns repulsive. Far away
        // it fades to 0 by itself, so it needs no shift.
        const float e = std::exp(alpha * (rmin - d)) - 1.0f;
        sm += d0 * o * (e * e - 1.0f);
      }
    });
  }
  // Only the Coulomb sum takes the factor, which brings it to the eV of the Morse term; D0 already
  // carries the energy unit.
  return static_cast<float>(sm + 14.399645 * sc);
}

}  // namespace

// Leaves energy untouched when there are no atoms or the set-up fails, so the caller must give it
// a value beforehand or test BVS_Error_State. It shares energy_at with the map, so both agree at a
// grid point.
void BVEL_Point_Energy(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell, float x,
                       float y, float z, std::string_view test_species, float dmax, float& energy) {
  if (A.N_Atoms <= 0) return;
  Landscape L;
  if (!set_up(A, spg, test_species, L)) return;
  energy = energy_at(A, cell, L, RealVec3{x, y, z}, dmax, nullptr);
}

void Calc_BVEL_Map(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell,
                   std::string_view file_code, int32_t nx, int32_t ny, int32_t nz, std::string_view test_species,
                   float dmax, std::optional<float> delta, float* volume, float* emin, int32_t* npix,
                   std::optional<bool> density_form, rt::Array<float, 3>* energy_grid) {
  if (A.N_Atoms <= 0 || nx <= 0 || ny <= 0 || nz <= 0) return;
  Landscape L;
  if (!set_up(A, spg, test_species, L)) {
    // A grid from an earlier call is freed, so that it cannot be taken for the result of this one.
    if (energy_grid && energy_grid->allocated()) energy_grid->deallocate();
    return;
  }
  rt::Array<float, 3> e;
  rt::Array<int16_t, 3> c;
  e.allocate(nx, ny, nz);
  c.allocate(nx, ny, nz);
  // energy_at only adds to the count it is given, so the counts must start from 0.
  c.fill(0);
  // Points run from 0 to (n-1)/n along each axis; the face at 1 is the periodic image of the face
  // at 0 and is not stored. The arrays themselves count from 1.
  for (int32_t k = 0; k < nz; ++k)
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i)
        e(i + 1, j + 1, k + 1) = energy_at(A, cell, L, Grid_Point(i, j, k, nx, ny, nz), dmax, &c(i + 1, j + 1, k + 1));
  const bool stats = delta && volume && emin && npix;
  // With a minimum of -3.0 and delta 0.5, the points at -2.5 or lower are counted; 20 such points
  // of 0.125 cubic angstroms each give a volume of 2.5.
  if (stats) {
    *emin = *std::min_element(e.begin(), e.end());
    *npix = static_cast<int32_t>(std::count_if(e.begin(), e.end(), [&](float v) { return v <= *emin + *delta; }));
    *volume = static_cast<float>(*npix) * Voxel_Volume(cell, nx, ny, nz);
  }
  const Test_Ion_Setup& s = L.ion;
  // The presence of density_form asks for the text map; its value then chooses between the density
  // block and one line per point.
  if (density_form) {
    const std::string root = rt::trim(file_code);
    int32_t u = 0;
    Get_Free_Unit(u);
    rt::open(u, rt::Open{.file = root + ".map", .status = rt::Status::Replace, .action = rt::Action::Write});
    Write_Map_Head(u, "BVEL", s.text, spg, cell, dmax);
    rt::write(u, "(A,/,A,/)",
              " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]",
              "   (data read from internal table or provided by the user)");
    // Cations are numbered before anions, so this double loop meets each cation-anion pair once.
    for (int32_t ci = 1; ci <= A.N_Cations; ++ci)
      for (int32_t a = A.N_Cations + 1; a <= A.N_Species; ++a) {
        rt::write(u, "(2(A,I3,A,A4),/,3(A,F9.5),/,3(A,F9.5),A)", "   Type", ci, ": ", A.Species(ci), " with type", a,
                  ": ", A.Species(a), "    D0  =", BVEL_D0(ci, a), "       Rmin =", BVEL_Rmin(ci, a), "  Alpha =",
                  BVEL_Alpha(ci, a), "  Av. Coord.=", BVEL_Nc(ci, a), "    R0  =", BVEL_R0(ci, a), "   R-cutoff =",
                  BVEL_Cutoff(ci, a), "   => Reference: " + BV_Reference_Text(BVS_Ref_Index(ci, a)));
        Write_Radius_Line(u, A, ci, a);
      }
    rt::write(u, "(A,I3,A)", "   Principal Quantum Number (test ion): ", static_cast<int32_t>(std::lround(L.n_t)),
              " for species: " + rt::trim(std::string(test_species)));
    for (int32_t sp = 1; sp <= A.N_Species; ++sp)
      rt::write(u, "(A,I3,A)", "   Principal Quantum Number: ",
                static_cast<int32_t>(std::lround(L.n[static_cast<size_t>(sp)])), " for species: " + A.Species(sp));
    rt::write_line(u, " List of atoms  ");
    rt::write_line(u, "      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy ");
    for (int32_t i = 1; i <= s.copy.Num_Atoms; ++i) {
      const ATOM_TYPE& a = s.copy.Atoms(i);
      // The inactive atoms are the test ion's own sites, which took no part in the energy.
      if (!a.Active) continue;
      rt::write(u, "(A5,2A6,T20,6F12.5)", "Atom ", rt::trim(a.Label), " " + a.Form_Symbol, a.X(1), a.X(2), a.X(3),
                a.Biso, a.Occ, a.Free_Vars(1));
    }
    rt::write(u, "(/,A)", " Expanded List of atoms  ");
    rt::write_line(u, "    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy ");
    for (int32_t m = 1; m <= s.expanded.Num_Atoms; ++m) {
      const ATOM_TYPE& a = s.expanded.Atoms(m);
      rt::write(u, "(I5,3A6,T23,6F12.5)", m, " Atom ", rt::trim(a.Label), " " + a.Form_Symbol, a.X(1), a.X(2), a.X(3),
                a.Biso, a.Occ, a.Free_Vars(1));
    }
    if (stats) {
      rt::write(u, "(/,A,F10.4,A)", "Value of delta for volumen calculation:", *delta, " eV");
      rt::write(u, "(A,F10.4,A)", "Available volume for ion mobility in the unit cell:", *volume, " angstroms^3");
      rt::write(u, "(A,F10.4,A)", "Volume  fraction for ion mobility in the unit cell:", 100.0f * *volume / cell.Volume,
                "%");
      rt::write(u, "(A,F10.4,A,I8)", "Minum Energy (in eV):", *emin,
                "  Number of pixels with Emin < Energy < Emin+Delta: ", *npix);
    }
    Write_Grid_Head(u, nx, ny, nz);
    if (*density_form) {
      Write_Density_Values(u, e);
    } else {
      rt::write_line(u, "    X         Y         Z        Energy(eV)   #Contr.Terms");
      for (int32_t k = 1; k <= nz; ++k)
        for (int32_t j = 1; j <= ny; ++j)
          for (int32_t i = 1; i <= nx; ++i)
          {
            // These loops count from 1 but Grid_Point counts from 0; without the -1 the printed
            // coordinates would be one step away from where the energy was computed.
            const RealVec3 p = Grid_Point(i - 1, j - 1, k - 1, nx, ny, nz);
            rt::write(u, "(3F10.5,F14.6,I12)", p(1), p(2), p(3), e(i, j, k), static_cast<int32_t>(c(i, j, k)));
          }
    }
    rt::close(u);
  }
  if (energy_grid) {
    // The caller's array may have another shape from an earlier call, so it is released before the
    // copy.
    if (energy_grid->allocated()) energy_grid->deallocate();
    *energy_grid = e;
  }
  // Written on every successful call, even when no text map was asked for.
  Write_Binary_Grid(e, cell, "Bond Valence Energy Landscape", rt::trim(file_code) + "_bvel", "P");
}

}  // namespace zorl
