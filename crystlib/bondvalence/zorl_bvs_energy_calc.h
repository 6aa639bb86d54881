// ZORL_BVS_ENERGY_CALC: bond-valence sums of a structure. The atoms with
// their species (element and formal charge, cations first) and radii, the
// d0/B0 table of the species pairs from the built-in parameters (or from the
// caller's lines), and the report of bond valences, coordination,
// distortions and global instability indices, which reads the neighbours of
// Coordination_Table (zorl_geometry_calc.h).
//
// Failures set BVS_Error_State (flag and 150-character message) and return;
// Set_Species_List and Set_BVS_Table leave it as they find it on entry,
// Calc_BVS clears it. Not re-entrant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "crystlib/math/zorl_array_views.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "runtime/array.h"

namespace zorl {

using BVS_Error_State_Type = Math_Error_State_Type;
inline BVS_Error_State_Type BVS_Error_State;
void Reset_BVS_Error();

// The 14 anions of the parameter tables with their radii (angstrom).
inline constexpr int BVS_Anion_Count = 14;
extern const rt::FArray<std::string_view, BVS_Anion_Count> BVS_Anions;
extern const rt::FArray<float, BVS_Anion_Count> BVS_Anion_Radius;

// The atoms of a structure with their species. Species(1..N_Cations) are
// cations, the rest anions, each group in lexical order ("CA+2", "O-2").
// Set_Species_List writes into every atom Index(1) (its species number),
// Free_Vars(1) (its work occupancy) and Free_Vars(2) (that occupancy's
// standard deviation).
struct ATOMS_CONF_LIST_TYPE {
  int32_t N_Atoms = 0;
  int32_t N_Species = 0;
  int32_t N_Anions = 0;
  int32_t N_Cations = 0;
  float Radius_Tol = 0.0f;   // percent
  float Total_Atoms = 0.0f;  // atoms in the unit cell
  rt::Array<std::string, 1> Species;  // 4 characters
  rt::Array<float, 1> Radius;
  rt::Array<ATOM_TYPE, 1> Atom;
};

// n atoms (each the default atom), counts 0, Radius_Tol 20. An Atom array
// already allocated is reused (n must not exceed it).
void Allocate_Atoms_Conf_List(int32_t n, ATOMS_CONF_LIST_TYPE& A);
void Deallocate_Atoms_Conf_List(ATOMS_CONF_LIST_TYPE& A);

// Species, radii, work occupancies (scaled to the general multiplicity
// multip when given) and the atoms' species numbers. tol: Radius_Tol.
// covalent: covalent radii instead of ionic ones (soft: from the species
// table). An atom whose charge rounds to 0 is an error.
void Set_Species_List(ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> multip = std::nullopt,
                      std::optional<float> tol = std::nullopt, bool covalent = false, std::optional<bool> soft = std::nullopt);
// Radius of a species from the species table (which must be filled); the
// covalent radius when the table has none.
void Species_Radius_Of(std::string_view species, float& radius);

// d0, B0 and the reference of every pair of species (species numbers in both
// indices, symmetric), module data replaced by Set_BVS_Table.
inline rt::Array<float, 2> BVS_D0;
inline rt::Array<float, 2> BVS_B0;
inline rt::Array<int32_t, 2> BVS_Ref_Index;
// True for the pairs whose d0 is derived by the rule of Brese and O'Keeffe
// (BVS_PARAM_TYPE::Derived) rather than published; user lines clear it.
inline rt::Array<bool, 2> BVS_Derived;

// The cation-anion entries from the built-in parameters (the soft set first
// when soft is set). A cation without parameters is an error unless user
// lines ("FE+3 O-2 1.759 0.37") are given; a pair whose published values are
// not held in this build is an error naming it. fill_table, when given,
// fills BVS_Param_Table in place of Fill_BVS_Param_Table (the engine's
// older build has its own rows).
void Set_BVS_Table(ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> n_user = std::nullopt,
                   Vector_View<const std::string> user_lines = {}, bool soft = false,
                   void (*fill_table)() = nullptr);
void Set_User_BVS_Params(const ATOMS_CONF_LIST_TYPE& A, int32_t n_user, Vector_View<const std::string> user_lines);

// s = exp((d0 - d)/B0) and its deviation s sigma_d / B0.
void Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s);

// The bond-valence report on unit lun (open) from the neighbours in
// Coordination_Table, and the summary file "<code>_sum.bvs" ("summary.bvs"
// without a code). info, when given, receives the normalised GII(c) text.
// reference_text, when given, names the references in place of
// BV_Reference_Text.
void Calc_BVS(const ATOMS_CONF_LIST_TYPE& A, int32_t lun, std::optional<int32_t> n_user = std::nullopt,
              Vector_View<const std::string> user_lines = {}, std::optional<std::string_view> code = std::nullopt,
              std::string* info = nullptr, std::string (*reference_text)(int) = nullptr);

// Electrostatic energy (eV per site) of the charges Cell_Charges on the
// Cell_Atom_Count sites Cell_Coords of a cell (Cr_Orth_cel, volume) by the
// Ewald method (alpha 0.4 1/A, cut-offs 12 A and 4 1/A). No sites: 0.
void Ewald_Energy(const RealMat3& cr_orth_cel, float volume, const ATOMS_CELL_TYPE& sites, double& energy);

// Costs in percent of a structure prepared by Set_Species_List and
// Set_BVS_Table, over the neighbours of Coordination_Table (filled for the
// atoms of A in the same order): the weighted mean absolute (or, rms_form,
// root-mean-square) deviation of the bond-valence sums from |charge|, per
// atom in the cell. BVS_Cost skips atoms whose Free_Vars(5) exceeds 0.01
// and gives the short-range repulsion of like ions; BVS_Coulomb_Cost adds
// their Coulomb term. Both store in Free_Vars(3) of every atom processed the
// summed occupancy of its bonded counter-ions. Total_Atoms 0: cost 0.
void BVS_Cost(ATOMS_CONF_LIST_TYPE& A, float& cost, float* repulsion = nullptr, bool rms_form = false);
void BVS_Coulomb_Cost(ATOMS_CONF_LIST_TYPE& A, float& cost, float& coulomb_repulsion);

// Morse-type energy parameters of every cation-anion pair (species numbers
// in both indices, symmetric, 0 where unset), module data replaced by
// Set_BVEL_Table; BVS_Ref_Index is shared with Set_BVS_Table (the later call
// decides).
inline rt::Array<float, 2> BVEL_Nc;
inline rt::Array<float, 2> BVEL_R0;
inline rt::Array<float, 2> BVEL_Cutoff;
inline rt::Array<float, 2> BVEL_D0;
inline rt::Array<float, 2> BVEL_Rmin;
inline rt::Array<float, 2> BVEL_Alpha;

// The energy parameters: with soft, Rmin and D0 derived from the soft
// bond-valence R0, b and Nc and the species properties (pairs without soft
// values from the lines of the second form, "... LI+1 ... O-2 R0 b Nc",
// among the first n_soft_lines); otherwise the energy table against O-2.
// The first n_params lines ("FE+3 O-2 Nc R0 Cutoff D0 Rmin alpha", either
// order) give pairs the tables lack and override the rest. A value the
// tables do not hold is an error naming the pair unless a line gives it.
void Set_BVEL_Table(const ATOMS_CONF_LIST_TYPE& A, std::optional<int32_t> n_params = std::nullopt,
                    Vector_View<const std::string> lines = {}, bool soft = false,
                    std::optional<int32_t> n_soft_lines = std::nullopt);
void Set_User_BVEL_Params(const ATOMS_CONF_LIST_TYPE& A, int32_t n_params, Vector_View<const std::string> lines);

// The bond-valence energy landscape of a test ion (Test_Species, any case;
// its own sites left out) from the energy tables of Set_BVEL_Table: Morse
// terms of the counter-ions and the screened Coulomb terms of like ions
// within dmax, in eV. Calc_BVEL_Map samples an nx x ny x nz grid; with
// delta, volume, emin and npix all given it returns the least energy, the
// points within delta above it and their volume; with density_form the text
// map "<file_code>.map" is written (values ten to a line when true, a line
// per point with its term count when false); energy_grid receives the grid
// (1..nx, 1..ny, 1..nz); "<file_code>_bvel.pgrid" is always written.
// BVEL_Point_Energy gives the energy at one point (fractional, not
// reduced). No atoms or an empty grid: nothing. Failures: BVS_Error_State.
void Calc_BVEL_Map(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell,
                   std::string_view file_code, int32_t nx, int32_t ny, int32_t nz, std::string_view test_species,
                   float dmax, std::optional<float> delta = std::nullopt, float* volume = nullptr,
                   float* emin = nullptr, int32_t* npix = nullptr, std::optional<bool> density_form = std::nullopt,
                   rt::Array<float, 3>* energy_grid = nullptr);
void BVEL_Point_Energy(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell, float x,
                       float y, float z, std::string_view test_species, float dmax, float& energy);

// The bond-valence sum map of a test ion (Test_Species, e.g. "LI+1", any
// case; its own sites are left out) on an nx x ny x nz grid over the cell,
// from the counter-ions within dmax (A prepared by Set_Species_List and
// Set_BVS_Table). With delta: only points whose sum lies within delta of
// the ion's valence and where no like ion is too close keep their sum, and
// volume (when given) receives their volume; without: every point keeps its
// sum and the map lists favourable positions for inserting the ion. Writes
// "<file_code>.map" and the grid "<file_code>_bvs.pgrid". No atoms or an
// empty grid: nothing. Failures: BVS_Error_State.
void Calc_BVS_Map(const ATOMS_CONF_LIST_TYPE& A, const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell,
                  std::string_view file_code, int32_t nx, int32_t ny, int32_t nz, std::string_view test_species,
                  float dmax, std::optional<float> delta = std::nullopt, float* volume = nullptr);

// ---------------------------------------------------------------------------
// Formal charges from the structure alone
// ---------------------------------------------------------------------------

// Written only by SET_FORMAL_CHARGES: the flag is cleared on entry, the
// message (150 characters) kept until a new failure replaces it.
using Charges_Error_State_Type = Math_Error_State_Type;
inline Charges_Error_State_Type Charges_Error_State;

// Valence combinations (cells times mixed-valence elements) beyond which the
// exhaustive search is refused with a message naming the count.
inline constexpr int64_t Max_Charge_Combinations = 1000000;
// The author credit of the banner line.
inline constexpr const char* Formal_Charges_Credit = "Morvelan crystallographic library";

// Charges of every atom of A from its space group and cell: the elements,
// the cation/anion role of every atom from its nearest neighbour (within
// 4 A; Coordination_Table is refilled and left filled) and the
// electronegativities, the neutral combinations of the oxidation states of
// the tables (or a mixed valence of one transition or rare-earth element),
// ranked by penalty and Ewald energy; the mean of the equivalent best
// solutions is written to Charge, and Chem_Symbol and Z are normalised.
// Every step is listed on lun (default 6). epsg (default 0.01) is the
// comparison tolerance while orbits are generated; the caller's comes back
// at the end. Failures: Charges_Error_State, charges left as they were.
void SET_FORMAL_CHARGES(const SPACE_GROUP_TYPE& spg, const CELL_TYPE& cell, ATOM_LIST_TYPE& A,
                        std::optional<float> epsg = std::nullopt, std::optional<int32_t> lun = std::nullopt);

}  // namespace zorl
