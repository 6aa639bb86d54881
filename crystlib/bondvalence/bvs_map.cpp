// The bond-valence sum that a test ion of one of the structure's species
// would receive at each point of a grid over the cell, from the counter-ions
// within Dmax: with a tolerance, the points where it matches the ion's
// valence and no like ion is too close (their volume is the room for ion
// mobility); without one, a short list of favourable positions for
// inserting the ion. Written as a text map and a binary grid.
#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// Marks the atoms of the test species inactive in a copy of the atom list, expands that copy by
// the space group, and scans a grid in which each point plays the test ion. Set_Up_Test_Ion
// supplies the species index, charge sign and radius that the scan's table look-ups rest on, so it
// has to succeed first. At a point, ions of opposite sign add to the valence sum and ions of like
// sign to a repulsion term, which only the tolerance mode tests. The writers share one text unit,
// and their order of calls is the layout of the map file.
bool Set_Up_Test_Ion(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, std::string_view test_species,
                     Test_Ion_Setup& s) {
  s = Test_Ion_Setup{};
  s.text = rt::fit(Upper_Case(rt::fit(test_species, 4)), 4);
  // The smaller of the declared count and the array size, so that neither loop below reads past
  // the stored atoms.
  const int32_t n = std::min<int32_t>(A.N_Atoms, static_cast<int32_t>(A.Atom.size()));
  Allocate_Atom_List(n, s.copy);
  for (int32_t i = 1; i <= n; ++i) s.copy.Atoms(i) = A.Atom(i);
  s.copy.Num_Atoms = n;
  const std::string wanted = rt::trim(s.text);
  for (int32_t i = 1; i <= n; ++i) {
    ATOM_TYPE& a = s.copy.Atoms(i);
    const int32_t sp = a.Index(1);
    // The atom's species as the species list gave it, or its scattering text.
    const bool same = (sp >= 1 && sp <= A.N_Species && rt::trim(A.Species(sp)) == wanted) ||
                      rt::trim(Upper_Case(a.Form_Symbol)) == wanted;
    if (!same) continue;
    // The first match with a valid species index fixes species, charge and radius; later matches
    // are only deactivated. A zero charge counts as positive. If no match has a valid index, s.t
    // stays 0 and the call fails below.
    if (s.t == 0 && sp >= 1 && sp <= A.N_Species) {
      s.t = sp;
      s.q_t = a.Charge;
      s.sign_t = a.Charge < 0.0f ? -1.0f : 1.0f;
      s.r_t = A.Radius(sp);
    }
    a.Active = false;
  }
  if (s.t == 0) {
    BVS_Error_State.set("The point atom " + std::string(test_species) + " is not in the Species Table");
    return false;
  }
  Expand_Atom_List(spg, s.copy, s.expanded, true);
  for (int32_t m = 1; m <= s.expanded.Num_Atoms; ++m) {
    const int32_t sp = s.expanded.Atoms(m).Index(1);
    // The scan indexes the radii and the d0 and B0 tables by this number without another check, so
    // one bad index rejects the whole set-up.
    if (sp < 1 || sp > A.N_Species) {
      BVS_Error_State.set("The atom " + rt::trim(s.expanded.Atoms(m).Label) + " is not in the Species Table");
      return false;
    }
  }
  return true;
}

void Window_Translations(float p, float w, int32_t& lo, int32_t& hi) {
  const float below = p - w;
  lo = static_cast<int32_t>(below);
  if (!(below > 0.0f)) lo -= 1;
  hi = static_cast<int32_t>(p + w);
}

// Cell volume from lengths and angles, shared equally among the grid points: a cubic cell of 10
// angstroms with 50 steps per axis gives 0.2^3 = 0.008. The absolute value keeps the root real if
// rounding takes a very flat cell below zero.
float Voxel_Volume(const CELL_TYPE& cell, int32_t nx, int32_t ny, int32_t nz) {
  const float ca = Cos_Deg(cell.Angles(1)), cb = Cos_Deg(cell.Angles(2)), cg = Cos_Deg(cell.Angles(3));
  return (cell.Lengths(1) / static_cast<float>(nx)) * (cell.Lengths(2) / static_cast<float>(ny)) *
         (cell.Lengths(3) / static_cast<float>(nz)) *
         std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

void Write_Map_Head(int32_t u, const std::string& what, const std::string& species, const SPACE_GROUP_TYPE& spg,
                    const CELL_TYPE& cell, float dmax) {
  rt::write_line(u, what + " Map Calculations using Velkan Program");
  rt::write_line(u, what + " Map for species " + rt::trim(species));
  rt::write(u, "(A,3F12.4,3X,3F8.3)", "CELL ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3), cell.Angles(1),
            cell.Angles(2), cell.Angles(3));
  rt::write_line(u, "SPGR  " + rt::trim(spg.HM_Symbol));
  rt::write(u, "(A,F10.4,A)", " => Global distance cutoff:", dmax, " angstroms");
}

void Write_Radius_Line(int32_t u, const ATOMS_CONF_LIST_TYPE& A, int32_t c, int32_t a) {
  rt::write(u, "(2(A,A,A,F6.3,A),/)", "   Cation (Eff. radius): ", A.Species(c), "(", A.Radius(c), ")   ",
            "   Anion  (Eff. radius): ", A.Species(a), "(", A.Radius(a), ")");
}

void Write_Grid_Head(int32_t u, int32_t nx, int32_t ny, int32_t nz) {
  rt::write_line(u, "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  rt::write(u, "(A,9I6)", "GRID ", nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1);
}

void Write_Density_Values(int32_t u, const rt::Array<float, 3>& g) {
  rt::write_line(u, "DENSITY_MAP");
  std::vector<float> row;
  const int64_t total = static_cast<int64_t>(g.size());
  int64_t done = 0;
  for (int32_t k = 1; k <= g.ubound(3); ++k)
    for (int32_t j = 1; j <= g.ubound(2); ++j)
      for (int32_t i = 1; i <= g.ubound(1); ++i) {
        row.push_back(g(i, j, k));
        ++done;
        // Lines are filled with i running fastest and do not restart with a new j or k. The second
        // condition flushes the last, shorter line: 23 values give lines of 10, 10 and 3.
        if (row.size() == 10 || done == total) {
          std::string line;
          for (float v : row) line += rt::write_string("(E14.5)", v);
          rt::write_line(u, line);
          row.clear();
        }
      }
}

namespace {

// Five multiplications by repeated squaring, x^16 times x^2, as this runs for every like-ion image
// at every grid point.
float power18(float x) {
  const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
  return x8 * x8 * x2;
}

struct Candidate {
  RealVec3 x;
  float sum;
  float deviation;
};

}  // namespace

// The presence of delta selects the mode, and volume is written only when both are given. An empty
// atom list or grid returns without any output; a failed set-up returns with BVS_Error_State set
// and no file opened.
void Calc_BVS_Map(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell,
                  std::string_view file_code, int32_t nx, int32_t ny, int32_t nz, std::string_view test_species,
                  float dmax, std::optional<float> delta, float* volume) {
  if (A.N_Atoms <= 0 || nx <= 0 || ny <= 0 || nz <= 0) return;
  Test_Ion_Setup s;
  if (!Set_Up_Test_Ion(A, spg, test_species, s)) return;
  const int32_t t = s.t;
  // The valence: the number after the first "+" (or "-") of the species.
  const std::string text = rt::trim(A.Species(t));
  size_t at = text.find('+');
  if (at == std::string::npos) at = text.find('-');
  // Reading starts behind the sign, so the result is a magnitude: O-2 gives 2, just as CA+2 does.
  // A species without a sign, or with no number after it, gives 0.
  const float valence = at == std::string::npos ? 0.0f : std::strtof(text.c_str() + at + 1, nullptr);
  rt::Array<float, 3> g;
  g.allocate(nx, ny, nz);
  // In tolerance mode a rejected point keeps this zero, so the map is non-zero only inside the
  // accepted region.
  g.fill(0.0f);
  const RealVec3 w{dmax / cell.Lengths(1), dmax / cell.Lengths(2), dmax / cell.Lengths(3)};
  std::vector<Candidate> candidates;
  int64_t accepted = 0;
  for (int32_t k = 0; k < nz; ++k)
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i) {
        const RealVec3 p = Grid_Point(i, j, k, nx, ny, nz);
        int32_t lo[3], hi[3];
        for (int c = 0; c < 3; ++c) Window_Translations(p(c + 1), w(c + 1), lo[c], hi[c]);
        float b = 0.0f, pr = 0.0f;
        for (int32_t m = 1; m <= s.expanded.Num_Atoms; ++m) {
          const ATOM_TYPE& am = s.expanded.Atoms(m);
          const int32_t sp = am.Index(1);
          const float rho = 0.99f * (s.r_t + A.Radius(sp));
          const bool like = (am.Charge < 0.0f ? -1.0f : 1.0f) == s.sign_t;
          // An opposite ion at d = d0 adds exactly its weight Free_Vars(1), and each further B0 of
          // distance divides that by e.
          For_Images_Within(p, am.X, lo, hi, cell, dmax, [&](float d) {
            if (like) pr += power18(rho / d);
            else b += am.Free_Vars(1) * std::exp((BVS_D0(t, sp) - d) / BVS_B0(t, sp));
          });
        }
        const float dev = std::fabs(b - valence);
        if (delta) {
          // The 18th power makes the repulsion limit almost a hard contact distance: a single like
          // image passes only if rho/d is at most about 0.774, so with rho = 2.0 it must be about
          // 2.58 angstroms away or more.
          if (dev <= *delta && pr <= 0.01f) {
            g(i + 1, j + 1, k + 1) = b;
            ++accepted;
          }
          continue;
        }
        g(i + 1, j + 1, k + 1) = b;
        // Written as a negation so that a NaN deviation is rejected too. Once the list holds nx
        // entries, further points neither join it nor replace an entry.
        if (!(dev < 0.15f) || static_cast<int32_t>(candidates.size()) >= nx) continue;
        // Points within 0.8 angstroms of an entry count as the same site, and the one closer to
        // the valence stays: an entry with deviation 0.10 gives way to a neighbouring point with
        // 0.04.
        auto near = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const Candidate& c) { return Cell_Distance(p, c.x, cell) <= 0.8f; });
        if (near == candidates.end()) candidates.push_back({p, b, dev});
        else if (near->deviation > dev) *near = Candidate{p, b, dev};
      }
  const float voxel = Voxel_Volume(cell, nx, ny, nz);
  if (delta && volume) *volume = static_cast<float>(accepted) * voxel;
  // Best match first, which sets the numbering in the file; the stable sort keeps equal deviations
  // in scan order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.deviation < b.deviation; });
  // The map file.
  const std::string root = rt::trim(file_code);
  int32_t u = 0;
  Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = root + ".map", .status = rt::Status::Replace, .action = rt::Action::Write});
  Write_Map_Head(u, "BVS", s.text, spg, cell, dmax);
  rt::write(u, "(/,A,/,A,/)", " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
            "   (data read from internal table or provided by the user)");
  for (int32_t c = 1; c <= A.N_Cations; ++c)
    for (int32_t a = A.N_Cations + 1; a <= A.N_Species; ++a) {
      // The table may be unallocated, so that is tested before the element is read.
      const bool derived = BVS_Derived.allocated() && BVS_Derived(c, a);
      const std::string reference = derived ? std::string(BV_Derived_Reference()) : BV_Reference_Text(BVS_Ref_Index(c, a));
      rt::write(u, "(2(A,I3,A,A4),2(A,F6.3),A)", "   Type", c, ": ", A.Species(c), " with type", a, ": ", A.Species(a),
                " d0=", BVS_D0(c, a), "    B0=", BVS_B0(c, a), "   => Reference: " + rt::trim(reference));
      Write_Radius_Line(u, A, c, a);
    }
  rt::write_line(u, "! List ot atoms  ");
  for (int32_t i = 1; i <= A.N_Atoms; ++i) {
    const ATOM_TYPE& a = A.Atom(i);
    rt::write(u, "(A,T20,5F12.5)", "Atom " + rt::trim(a.Label) + "  " + a.Form_Symbol, a.X(1), a.X(2), a.X(3), a.Biso,
              a.Occ);
  }
  if (delta && volume) {
    rt::write(u, "(/,A,F10.4,A)", "Value of delta for volumen calculation:", *delta, " eV");
    rt::write(u, "(A,F10.4,A)", "Available volume for ion mobility in the unit cell:", *volume, " angstroms^3");
    rt::write(u, "(A,F10.4,A)", "Volume  fraction for ion mobility in the unit cell:", 100.0f * *volume / cell.Volume,
              "%");
  }
  if (!delta) {
    rt::write_line(u, "! List ot favourable positions for inserting the species " + rt::trim(s.text));
    for (size_t n = 0; n < candidates.size(); ++n) {
      const Candidate& c = candidates[n];
      rt::write(u, "(A,I4,A,3F10.5,A,F8.3)", "#", static_cast<int32_t>(n + 1), "  Position: (", c.x(1), c.x(2), c.x(3),
                ")  Valence: ", c.sum);
    }
  }
  Write_Grid_Head(u, nx, ny, nz);
  Write_Density_Values(u, g);
  rt::close(u);
  Write_Binary_Grid(g, cell, "Bond Valence Map", root + "_bvs", "P");
}

}  // namespace zorl
