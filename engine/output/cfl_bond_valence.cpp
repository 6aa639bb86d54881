// WRITE_CFL_AND_BVS: the refined structure of a phase as a CFL file, read
// back through the library's structure-file reader, and the distance,
// angle, restraints and bond-valence calculation on what was read.
#include "engine/output/cfl_bond_valence.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/atoms/zorl_atoms.h"
#include "crystlib/bondvalence/zorl_bvs_energy_calc.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/build_variant_tables.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/sequential_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

const char* const Velkan_Error = " => PROGRAM VELKAN finished in error!";

bool asks_bond_valences(int32_t n) { return rt::trim(PHASE_SETTINGS.BV_Text(n)) == "BVS"; }

// Reference texts of the running build (an index outside its list shows
// the message that names it).
std::string reference_of_build(int i) {
  std::string text, message;
  return BV_Reference_Of_Build(i, text, message) ? text : message;
}

// Writes the CFL file that WRITE_CFL_AND_BVS reads back straight afterwards. The cell, the
// symmetry and the atoms all come from the refined arrays, so the later distances rest on the
// values as rounded in this text.
void write_cfl(int32_t n, const std::string& name) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = name, .status = rt::Status::Replace, .action = rt::Action::Write});
  // The lambda copies u, so it has to stay below Get_Free_Unit, which puts the unit number into u.
  auto line = [u](const std::string& s) { rt::write_line(u, rt::trim(s)); };
  line("!");
  line("Title " + rt::trim(" CFL-file generated from Brovenix for phase: " + rt::fit(ph.PHASE_NAME(n), 164)));
  line("!");
  const zorl::CELL_TYPE& cell = ph.PHASE_CELL(n);
  std::string cell_line = "Cell  ";
  for (int32_t i = 1; i <= 3; ++i) cell_line += " " + Cfl_Value_Text(cell.Lengths(i), cell.Length_Sigmas(i));
  for (int32_t i = 1; i <= 3; ++i) cell_line += " " + Cfl_Value_Text(cell.Angles(i), cell.Angle_Sigmas(i));
  line(cell_line);
  line("!");
  const zorl::SPACE_GROUP_TYPE& g = ph.PHASE_SPG(n);
  const std::string symbol = rt::fit(g.HM_Symbol, 20);
  // Without a usable symbol the group is given by its operators, one Symm line each. The count is
  // the smaller of the multiplicity and the size of the operator list, and an unallocated list
  // counts as 0, so the loop never reads past its end.
  if (rt::len_trim(symbol) == 0 || symbol.find("unknown") != std::string::npos) {
    const int32_t ops = std::min<int32_t>(g.Multiplicity, g.Op_Texts.allocated() ? g.Op_Texts.ubound(1) : 0);
    for (int32_t k = 1; k <= ops; ++k) line("Symm  " + rt::trim(g.Op_Texts(k)));
  } else {
    line("SpGR  " + rt::trim(symbol));
  }
  line("!");
  const int32_t nat = ph.Nat(n);
  if (nat >= 1) {
    line("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    // Atoms of all phases stand in one list, so phase n starts after the atoms of the phases
    // before it. With 3 and 5 atoms in phases 1 and 2, first is 8 for phase 3 and its first atom
    // is number 9.
    int32_t first = 0;
    for (int32_t q = 1; q < n; ++q) first += ph.Nat(q);
    for (int32_t w = 1; w <= nat; ++w) {
      const int32_t g_atom = first + w;
      std::array<float, 3> x{}, sx{};
      for (int32_t c = 0; c < 3; ++c) {
        // Slots 1 to 3 of ATOM_PAR are x, y, z, slot 4 is Biso and slot 5 the occupancy. ATOM_NUM
        // holds in the same slot the number of the refined parameter, and 0 there gives a
        // deviation of 0.
        x[static_cast<size_t>(c)] = at.ATOM_PAR(g_atom, c + 1);
        sx[static_cast<size_t>(c)] = Refined_Parameter_Sigma(at.ATOM_NUM(g_atom, c + 1));
      }
      line(Cfl_Atom_Line(n, g_atom, x, sx, at.ATOM_PAR(g_atom, 4), Refined_Parameter_Sigma(at.ATOM_NUM(g_atom, 4)),
                         at.ATOM_PAR(g_atom, 5), Refined_Parameter_Sigma(at.ATOM_NUM(g_atom, 5))));
    }
    line("!");
  }
  line("!   Velkan instructions ");
  // Jdi 4 leaves these two instructions out, in step with distances_and_bond_valences, which for
  // Jdi 4 asks for neither a listing of distances nor a restraints file.
  if (ph.Jdi(n) != 4) {
    line("DISTANCE ");
    line("RESTRAINTS ");
  }
  rt::write(u, "(A,2F8.4)", "DMAX ", ph.BV_Max_dst(n), ph.BV_Max_ang_dst(n));
  rt::write(u, "(A,F8.4)", "TOL  ", ph.BV_Tol(n));
  // The file must be closed here, because the caller opens it again by name to read it.
  rt::close(u);
}

// What the run does once the structure is read back and the listing is open.
void distances_and_bond_valences(int32_t n, const std::string& stem, const std::string& restraints,
                                 const zorl::CELL_TYPE& cell, const zorl::SPACE_GROUP_TYPE& group,
                                 const zorl::ATOM_LIST_TYPE& atoms, bool cif) {
  const auto& ph = PHASE_SETTINGS;
  constexpr int32_t u = Distance_Listing_Unit;
  const bool bvs = asks_bond_valences(n);
  zorl::ATOMS_CONF_LIST_TYPE conf;
  // Tests the error state that the bond-valence routines share. On an error it writes the message
  // and the closing line to the listing and returns true, so that the caller can leave at once.
  auto bvs_failed = [&]() {
    if (!zorl::BVS_Error_State.error) return false;
    rt::write_line(u, rt::trim(zorl::BVS_Error_State.message));
    rt::write(u, "(/,A)", Velkan_Error);
    return true;
  };
  if (bvs) {
    // The bond-valence routines work on their own list type, so the atoms are copied one by one
    // into a list allocated for exactly Num_Atoms.
    zorl::Allocate_Atoms_Conf_List(atoms.Num_Atoms, conf);
    for (int32_t i = 1; i <= atoms.Num_Atoms; ++i) conf.Atom(i) = atoms.Atoms(i);
    // The error state is global and outlives a call. It is cleared before the first step, so an
    // error left by an earlier phase does not end this one.
    zorl::Reset_BVS_Error();
    zorl::Set_Species_List(conf, group.Multiplicity, ph.BV_Tol(n));
    if (bvs_failed()) return;
    // The parameter table is filled for the species found by Set_Species_List, so that call has to
    // come first. A failure in either step returns before the distance calculation as well.
    zorl::Set_BVS_Table(conf, std::nullopt, {}, false, Fill_BVS_Param_Table_Of_Build);
    if (bvs_failed()) return;
    // Pairs whose d0 the rule derived, not a published set, are named on
    // the console too (the listing marks them at their parameters).
    std::string derived;
    // Cations take the species numbers 1 to N_Cations and anions the numbers after them. With 2
    // cations and 3 species the pairs tested are 1/3 and 2/3.
    for (int32_t i = 1; i <= conf.N_Cations; ++i)
      for (int32_t k = conf.N_Cations + 1; k <= conf.N_Species; ++k)
        if (zorl::BVS_Derived(i, k)) derived += " " + rt::trim(conf.Species(i)) + "/" + rt::trim(conf.Species(k));
    if (!derived.empty()) WRITE_MESSAGE(" => Bond-valence d0 derived (not published) for:" + derived);
  }
  // Except for Jdi 4 the call gets the listing unit, a free unit and a name for the template file,
  // and the geometry CIF unit when that file was opened. Jdi 4 passes only the distance limits and
  // the structure.
  if (ph.Jdi(n) != 4) {
    int32_t r = 0;
    zorl::Get_Free_Unit(r);
    zorl::Write_Restraints_Template(ph.BV_Max_dst(n), ph.BV_Max_ang_dst(n), cell, group, atoms, u, r,
                                    cif ? std::optional<int32_t>(Distance_Cif_Unit) : std::nullopt, restraints + ".tpcr");
  } else {
    zorl::Write_Restraints_Template(ph.BV_Max_dst(n), ph.BV_Max_ang_dst(n), cell, group, atoms);
  }
  // A geometry error is reported in the listing and on the console but does not end the run: the
  // bond valences below are still calculated if the phase asks for them.
  if (zorl::Geom_Error_State.error) {
    rt::write(u, "(/,A)", zorl::Geom_Error_State.message);
    WRITE_MESSAGE(zorl::Geom_Error_State.message);
  }
  if (!bvs) return;
  zorl::Calc_BVS(conf, u, std::nullopt, {}, stem, nullptr, reference_of_build);
  if (zorl::BVS_Error_State.error) rt::write(u, "(/,A)", zorl::BVS_Error_State.message);
  zorl::Deallocate_Atoms_Conf_List(conf);
}

}  // namespace

// Any number that is not a valid index of SVALX gives 0, which covers unrefined parameters (p = 0)
// as well as a call made before the array is allocated.
float Refined_Parameter_Sigma(int32_t p) {
  const auto& r = REFINED_PARAMETER_ARRAYS;
  return p >= 1 && r.SVALX.allocated() && p <= r.SVALX.ubound(1) ? r.SVALX(p) : 0.0f;
}

// SetNum_Std fills the buffer it is given, so the 20 blanks set the room for the number and its
// deviation. The result is moved to the left because the callers place it in their own columns.
std::string Cfl_Value_Text(float value, float sigma) {
  std::string t(20, ' ');
  zorl::SetNum_Std(value, sigma, t);
  return rt::trim(rt::adjustl(t));
}

std::string Cfl_Atom_Line(int32_t n, int32_t g, const std::array<float, 3>& x, const std::array<float, 3>& x_sigma,
                          float biso, float biso_sigma, float occ, float occ_sigma) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  std::string species = rt::fit(at.Typ(g), 4);
  // Spc counts the cations first: with N_cations 2, Spc 2 is cation 2 and Spc 3 is anion 1. Both
  // name lists are read up to entry 30, and an index outside them leaves the scattering type in
  // place.
  if (asks_bond_valences(n)) {
    // The atom's ion: cations first, then anions.
    const int32_t j = at.Spc(g), nc = ph.N_cations(n);
    if (j >= 1 && j <= nc && j <= 30) species = rt::fit(ph.Cation_Names(j, n), 4);
    else if (j > nc && j - nc <= 30) species = rt::fit(ph.Anion_Names(j - nc, n), 4);
  }
  std::string t = "Atom " + rt::fit(at.ATOM_LABEL(g), 6) + " " + species;
  // Each pass pads the line to the end of the previous field before adding a value: lengths 18, 32
  // and 46 put x, y and z at columns 19, 33 and 47. The same fit would cut a longer text, so a
  // value has 14 columns at most.
  for (int32_t c = 0; c < 3; ++c)
    t = rt::fit(t, 18 + 14 * c) + Cfl_Value_Text(x[static_cast<size_t>(c)], x_sigma[static_cast<size_t>(c)]);
  t = rt::fit(t, 60) + Cfl_Value_Text(biso, biso_sigma);
  t = rt::fit(t, 74) + Cfl_Value_Text(occ, occ_sigma);
  return rt::trim(t);
}

void WRITE_CFL_AND_BVS(int32_t n) {
  const auto& ph = PHASE_SETTINGS;
  // The tolerance is a global setting of the library, so every return below has to call
  // Reset_Epsilon first. Keep this in mind when adding another exit.
  zorl::Set_Epsilon(0.001f);
  const std::string number = std::to_string(n);
  const std::string stem = rt::trim(JOB_NAMES.CODFIL) + "_" + number;
  const std::string restraints = "ZORL_Restraints_" + number;
  if (std::abs(ph.Jbt(n)) != 6) write_cfl(n, stem + ".cfl");

  zorl::CELL_TYPE cell;
  zorl::SPACE_GROUP_TYPE group;
  zorl::ATOM_LIST_TYPE atoms;
  zorl::FILE_LIST_TYPE list;
  zorl::Read_Structure_File(stem + ".cfl", cell, group, atoms, "CFL", std::nullopt, nullptr, &list);
  if (zorl::IO_Formats_Error) {
    // The library's message already begins with its own " => " once it
    // names the file: the listing's arrow is not written twice.
    std::string message = rt::trim(rt::adjustl(zorl::IO_Formats_Error_Text));
    if (message.rfind("=>", 0) == 0) message = rt::trim(rt::adjustl(message.substr(2)));
    WRITE_MESSAGE(message);
    rt::write(Listing_Unit, "(/,A)", " => " + message);
    rt::write(Listing_Unit, "(A,/)", Velkan_Error);
    zorl::Reset_Epsilon();
    return;
  }
  constexpr int32_t u = Distance_Listing_Unit;
  // open_ios hands back a status, so a listing that cannot be opened ends only this calculation,
  // with a note in the main listing.
  if (rt::open_ios(u, rt::Open{.file = stem + ".dis", .status = rt::Status::Replace, .action = rt::Action::Write}) != 0) {
    rt::write_line(Listing_Unit, " => Error opening the file: " + stem + ".dis," +
                                     " probably there are two instances of the program running simultaneuously");
    rt::write_line(Listing_Unit, " => No calculation of distances/angles/BVS have been performed ");
    zorl::Reset_Epsilon();
    return;
  }
  // The geometry CIF is made for these three Rpa values only. The flag is passed on, so that its
  // unit is used and closed only when it was opened here.
  const int32_t rpa = PATTERN_SETTINGS.Rpa;
  const bool cif = rpa == -5 || rpa == -4 || rpa == -1;
  if (cif)
    rt::open(Distance_Cif_Unit,
             rt::Open{.file = stem + "_dis.cif", .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write(u, "(/,/,6(A,/))", "                      ==============================",
            "                      ====== PROGRAM VELKAN ======", "                      ==============================",
            "    ***********************************************************************",
            "    * Distances, angles and Bond-Valence Sums from  *.cfl or *.cif files  *",
            "    ***********************************************************************",
            "            (QXV - OXN, version: February 2010, bound to Brovenix )");
  rt::write(u, "(/,A,/)", " => Content of the Brovenix generated CFL file: ");
  // The listing repeats the lines kept by the reader, so it shows what was really read, also for a
  // symmetry-mode phase whose file was written elsewhere.
  for (int32_t i = 1; i <= list.Nlines; ++i) rt::write_line(u, "         " + rt::trim(list.Line(i)));
  // N_PROCESSED + 1 numbers the file in hand from 1 when none has been counted yet. The
  // temperature is that of pattern 1, whatever the phase.
  rt::write(u, "(/,A,I9,F10.3,/)", " => PARVAL (Numfile/Temperature): ", SEQUENTIAL_SETTINGS.N_PROCESSED + 1,
            PATTERN_SETTINGS.TSample(1));
  zorl::Write_Cell_Metrics_Info(cell, u);
  zorl::Write_SpaceGroup_Info(group, u, true);
  zorl::Write_Atom_List_Info(atoms, u);
  distances_and_bond_valences(n, stem, restraints, cell, group, atoms, cif);
  rt::close(u);
  if (cif) rt::close(Distance_Cif_Unit);
  zorl::Reset_Epsilon();
}

}  // namespace brovenix
