// The instruction file of the single-crystal program, the Fourier-program
// template, and the charge-flipping and density-analysis input files.
#include "engine/output/program_input_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Each unit belongs to an action passed to open_or_stop: 21 to action 17, 31 to action 25 and 32
// to action 26. Both writers that use action 17 share unit 21, so each closes it before returning.
constexpr int32_t Template_Unit = 21;
constexpr int32_t Superflip_Unit = 31;
constexpr int32_t Edma_Unit = 32;
constexpr int32_t Sfac_Names_Per_Line = 12;

PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }

// One scattering species of the first phase, in the order of its first atom.
struct Cell_Species {
  int32_t number = 0;  // species number in the pattern
  std::string name;    // 4 characters
  float content = 0.0f;
};

// The cell content of the first phase by species: each atom adds
// c x L x n x occ (the multiplicity of the general position times its
// occupancy parameter) to its species. Every distinct species has its own
// entry, so the list follows the order of the first atoms whatever numbers
// the scattering lookup gave the species.
std::vector<Cell_Species> cell_content(int32_t pattern, int32_t lattice_points) {
  const auto& A = ATOM_ARRAYS;
  // The number of general positions in the cell. With Cen = 2, two lattice points and Nsym = 4 it
  // is 16, and an atom with occupancy parameter 0.5 adds 8 to its species.
  const float general = static_cast<float>(PH().Cen(1) * lattice_points * PH().Nsym(1));
  std::vector<Cell_Species> list;
  for (int32_t j = 1; j <= PH().Nat(1); ++j) {
    // The sign is dropped, so 3 and -3 count as the same species.
    const int32_t s = std::abs(A.ATOM_SPECIES(j, 1, pattern));
    auto it = std::find_if(list.begin(), list.end(), [s](const Cell_Species& c) { return c.number == s; });
    if (it == list.end()) {
      // A number outside the symbol table is not looked up; its species is kept with a blank name,
      // so its content still has an entry.
      const std::string name = s >= 1 && s <= Max_Scatt_Species ? SCATT_TABLES.SPECIES_SYMBOL(s, pattern) : "";
      list.push_back({s, rt::fit(name, 4), 0.0f});
      // The iterator is taken afresh because push_back may have moved the list.
      it = list.end() - 1;
    }
    it->content += general * A.ATOM_PAR(j, 5);
  }
  return list;
}

// The lattice of the first phase's symbol, as the symmetry module sets it up.
void set_first_phase_lattice() { zorl::Set_Lattice_Centring(rt::fit(PH().SPG_SYMBOL(1), 20)); }

// Reads the symmetry module's current lattice, which is global state, so set_first_phase_lattice
// must run first. The floor of 1 keeps a lattice without vectors from making the cell content
// zero.
int32_t lattice_points() { return std::max(zorl::Current_Lattice.Num_Vectors, 1); }

// Opens the file for phase 1 and checks for an open error before the caller writes its first line.
void open_or_stop(int32_t action, int32_t pattern) {
  OPEN_JOB_FILES(action, pattern, 1);
  Stop_On_Open_Error();
}

}  // namespace

// Turns the name into element style: "FE" becomes "Fe", "FE3+" becomes "Fe3+" and a single "o"
// becomes "O".
std::string Species_Element_Name(const std::string& species) {
  std::string name = rt::fit(species, 4);
  if (rt::len_trim(rt::adjustl(name)) > 1) {
    // Lowering everything first leaves just the first letter to raise.
    name = rt::lower(name);
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  } else {
    name = rt::upper(name);
  }
  return rt::trim(name);
}

// Trailing blanks of old are trimmed, so ", " searches for a bare comma, while the replacement
// keeps its blanks. The message of the library routine is dropped and callers learn nothing of a
// failure.
void REPLACE_SUBSTRING(std::string& text, std::string_view old, std::string_view replacement) {
  std::string message;
  zorl::Replace_Substring(text, rt::trim(std::string(old)), replacement, message);
}

void WRITE_SHELX_TEMPLATE(int32_t pattern) {
  const auto& s = PATTERN_SETTINGS;
  const auto& A = ATOM_ARRAYS;
  const auto& cell = PH().PHASE_CELL(1);
  const auto& group = PH().PHASE_SPG(1);
  open_or_stop(17, 0);
  const int32_t u = Template_Unit;

  rt::write_line(u, "TITL " + Job_Title_Text());
  const int32_t irf = std::abs(PHASE_PATTERN_PARAMETERS.Irf(1, pattern));
  // The general wavelength is used when Irf is 4 in absolute value or Cry is 4; otherwise the
  // pattern's own first wavelength is.
  const float lambda = irf == 4 || s.Cry == 4 ? s.Lambda : s.Lambda1(pattern);
  rt::write(u, "(A,F8.4,6F10.4)", "CELL ", lambda, cell.Lengths(1), cell.Lengths(2), cell.Lengths(3), cell.Angles(1),
            cell.Angles(2), cell.Angles(3));
  // The cell errors are fixed nominal values, 0.001 for the lengths and 0 for the angles, not
  // results of the refinement.
  rt::write(u, "(A,I4,6F10.4)", "ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f);

  set_first_phase_lattice();
  const std::string letter = zorl::Current_Lattice.Letter;
  // The place of a letter in this string plus one is its LATT number: P gives 1, F gives 4 and C
  // gives 7. The order of the letters must therefore stay as it is.
  const std::string numbers = "PIRFABC";
  int32_t latt = 1;
  // The empty test comes first so that letter[0] is not used as a lattice symbol when there is
  // none. An unknown letter keeps LATT 1 and leaves a message.
  if (const auto k = letter.empty() ? std::string::npos : numbers.find(letter[0]); k != std::string::npos) {
    latt = static_cast<int32_t>(k) + 1;
  } else {
    WRITE_MESSAGE(" => The lattice " + letter + " has no LATT number: LATT 1 written in " +
                  rt::trim(JOB_NAMES.CODFIL) + ".ins");
  }
  // SHELX reads a negative LATT as a structure without a centre of symmetry, so a Cen of 1 flips
  // the sign.
  if (PH().Cen(1) == 1) latt = -latt;
  rt::write(u, "(A,I3)", "LATT ", latt);
  // Starts at 2 because SHELX implies the identity operator. The tests on Op_Texts keep the loop
  // within the texts that exist.
  for (int32_t k = 2; k <= PH().Nsym(1) && group.Op_Texts.allocated() && k <= group.Op_Texts.ubound(); ++k)
    rt::write_line(u, "SYMM " + rt::fit(group.Op_Texts(k), 50));

  // Scattering factors and cell contents, in the order of the species' first atoms;
  // names beyond twelve continue on further SFAC lines.
  const auto species = cell_content(pattern, lattice_points());
  std::string sfac = "SFAC";
  for (size_t k = 0; k < species.size(); ++k) {
    // Thirteen species give one line of twelve names and a second with one. Testing k > 0 avoids
    // an empty first line.
    if (k > 0 && k % Sfac_Names_Per_Line == 0) {
      rt::write_line(u, rt::trim(sfac));
      sfac = "SFAC";
    }
    sfac = rt::trim(sfac) + "  " + species[k].name;
  }
  rt::write_line(u, rt::trim(sfac));
  std::string unit_line = "UNIT ";
  // The contents follow the same order as the SFAC names, which SHELX matches by place. The cast
  // cuts off fractions, so 7.9 is written as 7.
  for (const auto& c : species) unit_line += rt::write_string("(I4)", static_cast<int32_t>(c.content));
  rt::write_line(u, unit_line);

  for (const char* line : {"HKLF 3", "OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                           "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    rt::write_line(u, line);

  // Site-occupation factors relative to the first atom's site occupation.
  float divisor = 1.0f;
  if (PH().Nat(1) >= 1) {
    // Converts the occupancy parameter to the occupied fraction of the site. A parameter of 0.25
    // with general multiplicity 8 and site multiplicity 4 gives 0.5.
    const float first = A.SITE_MULT(1) != 0
                            ? A.ATOM_PAR(1, 5) * static_cast<float>(group.Multiplicity) / static_cast<float>(A.SITE_MULT(1))
                            : 0.0f;
    // A zero or non-finite value would spoil every occupancy written below, so the divisor then
    // stays 1.
    if (first != 0.0f && std::isfinite(first)) {
      divisor = first;
    } else {
      WRITE_MESSAGE(" => The first atom has no site occupation: unscaled occupancies written in " +
                    rt::trim(JOB_NAMES.CODFIL) + ".ins");
    }
  }
  const bool rigid = std::abs(PH().Jbt(1)) == 4;
  for (int32_t j = 1; j <= PH().Nat(1); ++j) {
    const std::string label = rt::fit(A.ATOM_LABEL(j), 6);
    const int32_t number = std::abs(A.ATOM_SPECIES(j, 1, pattern));
    // In SHELX, adding 10 holds a parameter fixed. With the numbers above, 0.25 / 0.5 gives 10.5:
    // the first atom gets its site multiplicity over the general one, as for a full site.
    const float sof = 10.0f + A.ATOM_PAR(j, 5) / divisor;
    // Atoms are written with one isotropic value unless N_t is 2; when the absolute value of Jbt
    // is 4, all atoms are.
    if (A.N_t(j) != 2 || rigid) {
      // The division turns an isotropic B into the U that SHELX expects: 0.79 becomes about 0.010.
      rt::write(u, "(A6,1X,I2,1X,5F12.5)", label, number, A.ATOM_PAR(j, 1), A.ATOM_PAR(j, 2), A.ATOM_PAR(j, 3), sof,
                A.ATOM_PAR(j, 4) / 78.95683f);
    } else {
      zorl::RealVec6 beta{};
      for (int i = 1; i <= 6; ++i) beta(i) = A.ATOM_PAR(j, 12 + i);  // beta11 .. beta23 in slots 13 to 18
      const zorl::RealVec6 U = zorl::U_From_Beta(beta, cell);
      // The equals sign at the end tells SHELX that the atom continues on the next line.
      rt::write(u, "(A6,1X,I2,1X,6F12.5,A)", label, number, A.ATOM_PAR(j, 1), A.ATOM_PAR(j, 2), A.ATOM_PAR(j, 3), sof,
                U(1), U(2), " = ");
      // SHELX wants U33, U23, U13, U12, whereas the vector holds 12, 13, 23 in places 4 to 6, so
      // the last three are written in reverse.
      rt::write(u, "(10X,4F12.5)", U(3), U(6), U(5), U(4));
    }
  }
  rt::write_line(u, "END  ");
  rt::close(u);
}

void WRITE_FOURIER_TEMPLATE(int32_t pattern) {
  const auto& s = PATTERN_SETTINGS;
  const auto& A = ATOM_ARRAYS;
  const auto& cell = PH().PHASE_CELL(1);
  const auto& group = PH().PHASE_SPG(1);
  const int32_t nat = PH().Nat(1), fou = s.Fou(pattern);
  const bool flipping = PH().itypd(1, pattern) == 2;
  open_or_stop(17, pattern);
  const int32_t u = Template_Unit;
  // Writes a line followed by an empty one, which separates the entries of the template.
  auto spaced = [u](const std::string& line) {
    rt::write_line(u, line);
    rt::write_line(u, "");
  };

  rt::write_line(u, "  ! Template file to be used with the program TELVARIN");
  rt::write_line(u, "  ! Title of the job");
  spaced("Titl  " + Job_Title_Text());
  rt::write_line(u, "  ! Cell parameters");
  spaced(rt::write_string("(A,6F10.4)", "Cell  ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3), cell.Angles(1),
                          cell.Angles(2), cell.Angles(3)));
  if (nat > 0) {
    // Occupied fraction of each site, normalised so that the first site (two
    // atoms sharing it count together) is full; an empty first site leaves
    // the fractions as they are.
    std::vector<float> o(static_cast<size_t>(nat) + 1);
    for (int32_t j = 1; j <= nat; ++j) {
      const zorl::RealVec3 x{A.ATOM_PAR(j, 1), A.ATOM_PAR(j, 2), A.ATOM_PAR(j, 3)};
      // The site multiplicity is worked out from the coordinates here, while WRITE_SHELX_TEMPLATE
      // takes it from SITE_MULT.
      const int32_t m = zorl::Position_Multiplicity(x, group);
      o[static_cast<size_t>(j)] =
          m > 0 && group.Multiplicity > 0
              ? A.ATOM_PAR(j, 5) / (static_cast<float>(m) / static_cast<float>(group.Multiplicity))
              : A.ATOM_PAR(j, 5);
    }
    float first = o[1];
    // Two atoms share the site when their coordinate differences add up to less than 0.001.
    // Fractions of 0.3 and 0.2 then give first = 0.5, and the atoms are written as 0.6 and 0.4.
    // Coordinates are compared as they stand, without symmetry or cell translations.
    if (nat >= 2 && std::abs(A.ATOM_PAR(1, 1) - A.ATOM_PAR(2, 1)) + std::abs(A.ATOM_PAR(1, 2) - A.ATOM_PAR(2, 2)) +
                            std::abs(A.ATOM_PAR(1, 3) - A.ATOM_PAR(2, 3)) <
                        0.001f)
      first += o[2];
    if (first == 0.0f || !std::isfinite(first)) first = 1.0f;
    rt::write_line(u, "  ! Atoms in the asymmetric unit ");
    for (int32_t j = 1; j <= nat; ++j)
      rt::write(u, "(A,A6,4F10.5)", "Atom  ", rt::fit(A.ATOM_LABEL(j), 6), A.ATOM_PAR(j, 1), A.ATOM_PAR(j, 2),
                A.ATOM_PAR(j, 3), o[static_cast<size_t>(j)] / first);
  }
  rt::write_line(u, "");
  rt::write_line(u, "  ! Space group symbol");
  spaced("Spgr " + rt::fit(PH().SPG_SYMBOL(1), 20));

  rt::write_line(u, "  ! Type of Fourier synthesis ");
  const int32_t jbt = PH().Jbt(1);
  // These values of Jbt ask for a Patterson map whatever Fou says, so they are tested before it.
  if (jbt == 2 || jbt == 3 || jbt == -2 || jbt == -3)
    spaced("Fourier Patt FOSQ");
  else if (fou < 0)
    spaced("Fourier Diff ");
  else if (fou == 6)
    spaced(flipping ? "Fourier Fobs msf" : "Fourier AABB");
  else
    spaced("Fourier Fobs ");

  rt::write_line(u, "  ! Name of the Fourier-reflection file");
  std::string name = rt::trim(JOB_NAMES.CODFIL);
  // With several patterns the name carries the pattern number, such as "_2".
  if (RUN_ARRAYS.NPATT > 1) name += "_" + std::to_string(pattern);
  spaced("File  fou " + name + (fou == 6 && flipping ? ".msf" : ".fou"));

  rt::write_line(u, "  ! Format of the Fourier-reflection file");
  // The Form line names the columns of the reflection file and must match Fou. Other values of
  // Fou, such as 1 or 2, write no Form line.
  if (fou == 3 || fou == -3)
    spaced("Form    h k l   A  B  fo ");
  else if (fou == 4 || fou == -4 || fou == -6)
    spaced("Form    h k l fo fc phase");
  else if (fou == 6)
    spaced("Form    h k l  A  B");

  rt::write_line(u, "  ! List distances");
  spaced("List   dist  0.6  2.6");
  rt::write_line(u, "  ! Standard output binary file");
  spaced("File   bin");
  rt::write_line(u, "  ! Peak search ");
  // Asks for at least five peaks: 3 atoms give 5, 12 atoms give 12.
  spaced(rt::write_string("(A,I3)", "Scan ", std::max(nat, 5)));
  rt::write_line(u, "  ! End of file");
  rt::write_line(u, "End ");
  rt::close(u);
}

namespace {

// "composition  Fe8  O8": each species' name and its truncated cell content,
// in the order of the first atoms; the commented example without atoms.
std::string composition_line(int32_t pattern) {
  // Must come before lattice_points() is read below, or the content would be counted with whatever
  // lattice was set last.
  set_first_phase_lattice();
  std::string text;
  for (const auto& c : cell_content(pattern, lattice_points()))
    text = rt::trim(text) + "  " + Species_Element_Name(c.name) + rt::adjustl(rt::write_string("(I4)", static_cast<int32_t>(c.content)));
  text = rt::trim(text);
  // With no species the line is a comment, since it starts with #, so the user can fill in a
  // composition there.
  return text.empty() ? std::string("#composition C62 H46 N14 (cell content !)") : "composition " + text;
}

// The space group and its M operators, commas replaced by two blanks. An
// operator keeps a field of 48 characters, or more when its expressions need
// it: nothing is cut.
void symmetry_block(int32_t u) {
  const auto& group = PH().PHASE_SPG(1);
  rt::write_line(u, "# Space group  " + rt::trim(rt::fit(group.HM_Symbol, 20)));
  rt::write_line(u, "");
  rt::write_line(u, "symmetry");
  // Runs over the full multiplicity, not just the Nsym operators that the SHELX template lists, so
  // centring and inversion are written out.
  for (int32_t k = 1; k <= group.Multiplicity && group.Op_Texts.allocated() && k <= group.Op_Texts.ubound(); ++k) {
    const std::string op = rt::trim(group.Op_Texts(k));
    const auto commas = static_cast<size_t>(std::count(op.begin(), op.end(), ','));
    // Each comma becomes two blanks and lengthens the text by one, hence the added count. An
    // operator of 47 characters with two commas gets a field of 49; "x,y,z" keeps 48.
    std::string line = rt::fit(op, std::max<size_t>(48, op.size() + commas));
    REPLACE_SUBSTRING(line, ",", "  ");
    rt::write_line(u, line);
  }
  rt::write_line(u, "endsymmetry");
}

std::string cell_values() {
  const auto& cell = PH().PHASE_CELL(1);
  return rt::write_string("(6F10.4)", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3), cell.Angles(1),
                          cell.Angles(2), cell.Angles(3));
}

void lines(int32_t u, std::initializer_list<const char*> texts) {
  for (const char* t : texts) rt::write_line(u, t);
}

}  // namespace

void WRITE_SUPERFLIP_INPUT(int32_t pattern) {
  // The composition is built before the file is opened. Building it also resets the symmetry
  // module's current lattice to that of the first phase.
  const std::string composition = composition_line(pattern);
  open_or_stop(25, pattern);
  const int32_t u = Superflip_Unit;
  lines(u, {"# Superflip input file from Brovenix", ""});
  rt::write_line(u, "title " + Job_Title_Text());
  // The output name superflip.xplor is the input name that WRITE_EDMA_INPUT writes, so the two
  // must be changed together.
  lines(u, {"perform CF", "terminal yes", "", "# keywords describing the file output", "",
            "outputfile superflip.xplor", "outputformat xplor", "", "# keywords describing crystallographic data", "",
            "dimension 3", "realdimension 3", "voxel  AUTO"});
  rt::write_line(u, "cell " + cell_values());
  rt::write_line(u, "");
  symmetry_block(u);
  lines(u, {"", "# keywords influencing the algorithm", "", "derivesymmetry yes", "searchsymmetry average",
            "delta AUTO", "weakratio   0.00", "biso        2.500", "randomseed  AUTO", "maxcycles 10000",
            "normalize no"});
  rt::write_line(u, composition);
  lines(u, {"polish yes", "coverage yes", "convergencemode normal       0.80", "expandedlog no", "bestdensities 1",
            "repeatmode  1", "", "# Reflection list, as intensities (F**2)", "", "dataformat shelx"});
  // The reflections are not copied in: fbegin names the .fou file of the job, which must be there
  // when Superflip runs.
  rt::write_line(u, "fbegin  " + rt::trim(JOB_NAMES.CODFIL) + ".fou");
  rt::write_line(u, "endf");
  rt::close(u);
}

void WRITE_EDMA_INPUT(int32_t pattern) {
  const std::string composition = composition_line(pattern);
  open_or_stop(26, pattern);
  const int32_t u = Edma_Unit;
  lines(u, {"# EDMA input file from Brovenix", ""});
  rt::write_line(u, "title " + Job_Title_Text());
  // EDMA reads the density that the Superflip input asks for, so Superflip has to run first.
  lines(u, {"# keywords describing the file output", "", "inputfile superflip.xplor", "outputbase superflip",
            "export edma.ins", "centerofcharge yes"});
  // The line ahead of "numberofatoms composition" gives the counts that keyword refers to. It is
  // made by the same function as for Superflip, so both programs get the same cell content.
  rt::write_line(u, composition);
  lines(u, {"numberofatoms composition", "plimit 1.5 sigma", "", "# keywords describing crystallographic data"});
  rt::write_line(u, "cell " + cell_values());
  rt::write_line(u, "");
  symmetry_block(u);
  rt::close(u);
}

}  // namespace brovenix
