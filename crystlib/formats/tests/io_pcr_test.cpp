// Phase blocks of engine control files read as crystal structures: a
// multi-pattern NaCl job and a single-pattern two-phase job written in the
// layouts of the engine's control-file writer, then the cases that show each
// rule (remarks, missing marks, the atom count's five columns, skipped lines,
// type words) and the refusals of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

using Text = std::vector<std::string>;

Text Split(const std::string& text) {
  Text v;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    v.push_back(rt::fit(text.substr(start, end - start), 256));
    start = end + 1;
  }
  return v;
}
std::string Message() { return rt::trim(IO_Formats_Error_Text); }
// The message as the module holds it: trailing blanks are padding.
std::string Exact(const char* s) { return rt::fit(s, IO_Formats_Message_Length); }

// Two patterns (X-rays and neutrons) of NaCl: the writer's NPATT, "!Nph" and
// per-pattern lines, two "Data for PHASE" marks for the one phase, and the
// cell written once per pattern. The job lines' third numbers (3) are no
// phase count in this layout.
const char* const Multi_Pattern_NaCl =
    "COMM NaCl, X-ray and neutron patterns\n"
    "NPATT    2       1 1 <- Flags for patterns (1:refined, 0: excluded)\n"
    "W_PAT   1.000 1.000\n"
    "!Nph Dum Ias Nre Cry Opt Aut\n"
    "   1   0   0   0   0   0   1\n"
    "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n"
    "   0   5   3   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1\n"
    "   1   5   3   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2\n"
    "!\n"
    "!File names of data(patterns) files\n"
    "nacl_x.dat\n"
    "nacl_n.dat\n"
    "!\n"
    "!Mat Pcr NLI Rpa Sym Sho\n"
    "   0   1   0   0   0   0\n"
    "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
    "   0   0   1   0   0   0   1   0   0   0   0  !-> Patt#: 1\n"
    "   0   0   1   0   0   0   1   0   0   0   0  !-> Patt#: 2\n"
    "!\n"
    "    10    !Number of refined parameters\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:   0.0000\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  2:   0.0000\n"
    "!-------------------------------------------------------------------------------\n"
    "NaCl\n"
    "!\n"
    "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n"
    "   2   0   0   0   0   0   0          0.0000   0   0\n"
    "!Contributions (0/1) of this phase to the  2 patterns\n"
    " 1 1\n"
    "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n"
    "   0   5    0      0      0\n"
    "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  1\n"
    "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n"
    "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n"
    "   0   5    1      0      0\n"
    "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#  2\n"
    "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n"
    "!\n"
    "!\n"
    "F m -3 m                 <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "Na     NA+1    0.00000  0.00000  0.00000  1.16700   0.02083   0   0   0    0\n"
    "                 0.00     0.00     0.00    31.00      0.00\n"
    "Cl     CL-1    0.50000  0.50000  0.50000  0.90300   0.02083   0   0   0    0\n"
    "                 0.00     0.00     0.00    41.00      0.00\n"
    "!-------> Profile Parameters for Pattern #  1\n"
    "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
    "  0.0040   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
    "    21.00000     0.000     0.000     0.000     0.000     0.000\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000\n"
    "   11.00000   11.00000   11.00000    0.00000    0.00000    0.00000\n"
    "!-------> Profile Parameters for Pattern #  2\n"
    "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
    "  1.2000   0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
    "    51.00000     0.000     0.000     0.000     0.000     0.000\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   5.640200   5.640200   5.640200  90.000000  90.000000  90.000000\n"
    "   11.00000   11.00000   11.00000    0.00000    0.00000    0.00000\n";

// One pattern, two phases: corundum-type Fe2O3 with an anisotropic Fe
// (N_t 2: betas two lines below, their codes after) and remarks behind "#"
// on an atom line and on the cell line, then hexagonal Zn.
const char* const Two_Phases =
    "Fe2O3 + Zn, X-ray powder pattern\n"
    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    "   0   5   2   3   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "!\n"
    "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:   0.0000\n"
    "!-------------------------------------------------------------------------------\n"
    "Hematite\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0\n"
    "!\n"
    "!\n"
    "R -3 c                   <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n"
    "Fe     FE+3    0.00000  0.00000  0.35530  0.40000   0.33333   0   0   2    0  # site 12c\n"
    "                 0.00     0.00    21.00     0.00      0.00\n"
    "     0.00150  0.00150  0.00020  0.00075  0.00000   0.00000\n"
    "        31.00     0.00     0.00     0.00     0.00      0.00\n"
    "O      O-2     0.30590  0.00000  0.25000  0.50000   0.50000   0   0   0    0\n"
    "                41.00     0.00     0.00     0.00      0.00\n"
    "!-------> Profile Parameters for Pattern #  1\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   5.035600   5.035600  13.748900  90.000000  90.000000 120.000000   # refined at 300 K\n"
    "   51.00000   51.00000   61.00000    0.00000    0.00000   51.00000\n"
    "!-------------------------------------------------------------------------------\n"
    "!  Data for PHASE number:   2  ==> Current R_Bragg for Pattern#  1:   0.0000\n"
    "!-------------------------------------------------------------------------------\n"
    "Zn\n"
    "!\n"
    "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    "   1   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0\n"
    "!\n"
    "P 63/m m c               <--Space group symbol\n"
    "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
    "Zn     ZN      0.33333  0.66667  0.25000  0.50000   0.08333   0   0   0    0\n"
    "                 0.00     0.00     0.00     0.00      0.00\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   2.670000   2.670000   4.924000  90.000000  90.000000 120.000000\n"
    "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";

class PcrPhase : public ::testing::Test {
 protected:
  void SetUp() override { Reset_IO_Formats_Module(); }
  void TearDown() override {
    rt::close_all_units();
    Reset_IO_Formats_Module();
  }
  void Read(const Text& text, std::optional<int32_t> phase = std::nullopt) {
    Read_Pcr_Phase(text, static_cast<int32_t>(text.size()), cell, group, atoms, std::nullopt, phase);
  }
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
};

void ExpectCell(const CELL_TYPE& c, std::array<float, 6> p) {
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(c.Lengths(i), p[static_cast<size_t>(i - 1)]) << i;
    EXPECT_FLOAT_EQ(c.Angles(i), p[static_cast<size_t>(i + 2)]) << i;
  }
}

TEST_F(PcrPhase, MultiPatternNaClGivesItsCellGroupAndAtoms) {
  // Written to a file and read through the structure-file reader by format.
  const fs::path path = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "nacl_two.pcr";
  std::ofstream(path) << Multi_Pattern_NaCl;
  Read_Structure_File(path.string(), cell, group, atoms, "PCR");
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ExpectCell(cell, {5.6402f, 5.6402f, 5.6402f, 90.0f, 90.0f, 90.0f});
  EXPECT_EQ(group.Number, 225);
  EXPECT_EQ(group.Multiplicity, 192);
  ASSERT_EQ(atoms.Num_Atoms, 2);
  const ATOM_TYPE& na = atoms.Atoms(1);
  EXPECT_EQ(rt::trim(na.Label), "Na");
  EXPECT_EQ(na.Chem_Symbol, "Na");
  EXPECT_EQ(na.Mult, 4);
  EXPECT_FLOAT_EQ(na.Biso, 1.167f);
  EXPECT_FLOAT_EQ(na.Occ, 0.02083f);  // as written, not rescaled
  EXPECT_EQ(na.Displacement_Type, "isotr");
  EXPECT_EQ(na.U_Type, "beta");
  const ATOM_TYPE& cl = atoms.Atoms(2);
  EXPECT_EQ(rt::trim(cl.Label), "Cl");
  EXPECT_EQ(cl.Chem_Symbol, "Cl");
  EXPECT_FLOAT_EQ(cl.X(1), 0.5f);
  EXPECT_FLOAT_EQ(cl.X(3), 0.5f);
  EXPECT_EQ(cl.Mult, 4);
  // Fields the block does not give keep the atom defaults.
  EXPECT_EQ(rt::trim(cl.Info), "None");
  EXPECT_EQ(cl.Form_Symbol, "    ");

  // The same file through the CFL reader (no format) is no control file.
  Read_Structure_File(path.string(), cell, group, atoms);
  EXPECT_TRUE(IO_Formats_Error);
}

TEST_F(PcrPhase, SinglePatternTwoPhasesEachFromItsOwnBlock) {
  const Text text = Split(Two_Phases);
  Read(text);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ExpectCell(cell, {5.0356f, 5.0356f, 13.7489f, 90.0f, 90.0f, 120.0f});  // the remark is cut off
  EXPECT_EQ(group.Number, 167);
  ASSERT_EQ(atoms.Num_Atoms, 2);
  const ATOM_TYPE& fe = atoms.Atoms(1);
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_FLOAT_EQ(fe.X(3), 0.3553f);
  EXPECT_EQ(fe.Mult, 12);
  EXPECT_EQ(fe.Displacement_Type, "aniso");
  EXPECT_EQ(fe.U_Type, "beta");
  const float betas[] = {0.0015f, 0.0015f, 0.0002f, 0.00075f, 0.0f, 0.0f};
  for (int j = 1; j <= 6; ++j) EXPECT_FLOAT_EQ(fe.U(j), betas[j - 1]) << j;
  // The codes, betas and their codes are passed over: the next atom is O.
  const ATOM_TYPE& o = atoms.Atoms(2);
  EXPECT_EQ(rt::trim(o.Label), "O");
  EXPECT_EQ(o.Chem_Symbol, "O ");
  EXPECT_FLOAT_EQ(o.X(1), 0.3059f);
  EXPECT_EQ(o.Mult, 18);
  EXPECT_EQ(o.Displacement_Type, "isotr");
  EXPECT_FLOAT_EQ(o.U(1), 0.0f);

  Read(text, 2);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ExpectCell(cell, {2.67f, 2.67f, 4.924f, 90.0f, 90.0f, 120.0f});
  EXPECT_EQ(group.Number, 194);
  ASSERT_EQ(atoms.Num_Atoms, 1);
  EXPECT_EQ(rt::trim(atoms.Atoms(1).Label), "Zn");
  EXPECT_EQ(atoms.Atoms(1).Mult, 2);
}

// The text of the two-phase job with line `at` (1-based, as in the file)
// replaced by `with`; an empty `with` drops the line.
Text Changed(int at, const char* with) {
  Text t = Split(Two_Phases);
  if (*with) t[static_cast<size_t>(at - 1)] = rt::fit(with, 256);
  else t.erase(t.begin() + (at - 1));
  return t;
}

TEST_F(PcrPhase, FailuresGiveTheirMessagesExactly) {
  const char* const no_phase = " No Phase information was found in this PCR file. Please, check it! ";
  struct Case {
    Text text;
    const char* message;
  } cases[] = {
      {{}, no_phase},
      {Changed(3, "   0   5   0   3   0   0"), no_phase},  // the job line announces no phase
      {Changed(3, "   0   5   3   3   0   0"),
       " Locating Phases failed in this PCR. Please, check it! (3 phases announced at line 3, 2 found up to line 43)"},
      {Changed(27, "   5.035600   5.035600  13.748900  90.000000  90.000000"),
       " => Problems reading Cell Parameters on PCR file (line 27)"},
      {Changed(16, "   <--Space group symbol"), " => Problems reading Space group on PCR file (line 16)"},
  };
  for (const Case& c : cases) {
    Reset_IO_Formats_Error();
    cell = CELL_TYPE();
    Read(c.text);
    EXPECT_TRUE(IO_Formats_Error) << c.message;
    EXPECT_EQ(IO_Formats_Error_Text, Exact(c.message));
    EXPECT_EQ(atoms.Num_Atoms, 0) << c.message;
    EXPECT_EQ(group.Multiplicity, SPACE_GROUP_TYPE().Multiplicity) << c.message;
  }
  // The space-group failure comes after the cell, which stands.
  EXPECT_FLOAT_EQ(cell.Lengths(3), 13.7489f);

  // A multi-pattern file ending on its "!Nph" line has no count to read.
  Text multi = Split(Multi_Pattern_NaCl);
  multi.resize(4);
  Read(multi);
  EXPECT_EQ(IO_Formats_Error_Text, Exact(no_phase));
}

TEST_F(PcrPhase, MissingMarksAreNoFailure) {
  // The reader does not clear the state: a clean read leaves an earlier flag.
  Set_IO_Formats_Error("earlier");
  cell = CELL_TYPE();
  Read(Changed(16, ""));  // no "<--Space" line: group at its default, atoms still read
  EXPECT_EQ(Message(), "earlier");
  EXPECT_EQ(group.Multiplicity, SPACE_GROUP_TYPE().Multiplicity);
  EXPECT_EQ(atoms.Num_Atoms, 2);
  EXPECT_EQ(atoms.Atoms(1).Mult, Position_Multiplicity(atoms.Atoms(1).X, group));
  EXPECT_FLOAT_EQ(cell.Lengths(1), 5.0356f);

  Reset_IO_Formats_Error();
  Read(Changed(12, "! Nat gone"));  // no "!Nat": no atoms
  EXPECT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(atoms.Num_Atoms, 0);
  EXPECT_EQ(group.Number, 167);

  // Atoms without their cell are a phase cut short (the engine writes the
  // cell of every phase): refused where the phase's lines end.
  cell = CELL_TYPE();
  Read(Changed(26, "!  cell info"));
  EXPECT_EQ(Message(), " => The phase's atoms stand without its cell (line 32)");

  // A blank line after the mark is the phase's name line.
  Reset_IO_Formats_Error();
  Read(Changed(32, "     "), 2);
  EXPECT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(atoms.Num_Atoms, 1);
  EXPECT_EQ(group.Number, 194);
}

// The atom count is read whole and held against the lines that follow: more
// atoms announced than written, or more than the phase's lines can hold, or
// a count beyond a 4-byte integer, are refused (never read as atoms with
// their defaults, nor cut to five digits).
TEST_F(PcrPhase, AtomCountTypesAndAtomsNotMet) {
  const struct {
    const char* count_line;
    const char* message;
  } counts[] = {
      {"   4   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0",
       " => A line of numbers stands where the line of atom 3 of 4 is expected (line 27)"},
      {"  123456", " => The phase announces 123456 atoms at line 13, more than its lines up to line 32 can hold"},
      {"2147483650   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0",
       " => The phase's atom count line of the PCR file holds a value beyond its type (line 13)"},
      {"  -2   0   0", " => The phase's atom count line of the PCR file gives no count of atoms (line 13)"},
  };
  for (const auto& c : counts) {
    Reset_IO_Formats_Error();
    Read(Changed(13, c.count_line));
    EXPECT_EQ(Message(), c.message);
  }
  // The phase's lines ending after its first atom.
  Text cut = Split(Multi_Pattern_NaCl);
  cut.resize(43);
  Reset_IO_Formats_Error();
  Read(cut);
  EXPECT_EQ(Message(), " => The phase announces 2 atoms at line 28; its lines up to line 43 hold 1");

  // Type words: a charge after the symbol, one letter, a lower-case word.
  struct Case {
    const char* line;
    const char* symbol;
  } types[] = {{"O1     O2-     0.3 0.0 0.25 0.4 0.5 0 0 0 0", "O "},
               {"O1     Fe3+    0.3 0.0 0.25 0.4 0.5 0 0 0 0", "Fe"},
               {"O1     mn      0.3 0.0 0.25 0.4 0.5 0 0 0 0", "Mn"}};
  for (const Case& c : types) {
    Reset_IO_Formats_Error();
    Read(Changed(23, c.line));
    ASSERT_FALSE(IO_Formats_Error) << Message();
    EXPECT_EQ(atoms.Atoms(2).Chem_Symbol, c.symbol) << c.line;
    EXPECT_EQ(atoms.Atoms(2).Displacement_Type, "isotr") << c.line;
    // The lines of the anisotropic Fe before it (codes, betas, their codes)
    // are no atom.
    EXPECT_EQ(atoms.Atoms(1).Displacement_Type, "aniso") << c.line;
  }
  // An isotropic atom (N_t 0) has no betas line: one after its codes line
  // (a codes line given twice, for one) is refused at its line, not read as
  // a line to pass the next atom over with.
  Reset_IO_Formats_Error();
  Read(Changed(19, "Fe     FE+3    0.00000  0.00000  0.35530  0.40000   0.33333   0   0   0    0"));
  EXPECT_EQ(Message(), " => A line of numbers stands where the line of atom 2 of 2 is expected (line 21)");

  Reset_IO_Formats_Error();
  // The further parameters of a rigid-body atom after its codes line hold
  // more than five numbers but no label: no atom, and their codes are passed.
  Text rigid = Changed(19, "S1     S       0.0 0.0 0.0 1.0 1.0 1.0 31.0 24.0 0");
  rigid[20] = rt::fit("    0.00000  0.00000  0.00000  0.22500  0.42500  0.24500  11.000    0.000     1     0", 256);
  Read(rigid);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(rt::trim(atoms.Atoms(1).Label), "S1");
  EXPECT_EQ(rt::trim(atoms.Atoms(2).Label), "O");
}

TEST_F(PcrPhase, DamagedFilesAreRefusedWithoutReadingPastTheirEnd) {
  const Text text = Split(Two_Phases);
  for (int32_t p : {0, -1, 21}) {
    Reset_IO_Formats_Error();
    Read(text, p);
    EXPECT_EQ(Message(), " => The phase number " + std::to_string(p) + " is outside 1 to 20");
    EXPECT_EQ(atoms.Num_Atoms, 0);
  }
  // More phases announced than the phase table can locate.
  Reset_IO_Formats_Error();
  Read(Changed(3, "   0   5  22   3   0   0"));
  EXPECT_EQ(Message(), " => The PCR file announces 22 phases: at most 21 phase blocks can be located");
  // A phase number inside the table beyond the phases announced names a
  // block of the last line alone, which holds no phase.
  Reset_IO_Formats_Error();
  Read(text, 5);
  EXPECT_EQ(Message(), " => The phase holds no cell, space group or atom count (line 43)");
  EXPECT_EQ(atoms.Num_Atoms, 0);

  // An anisotropic atom on the last line: its betas would lie beyond the text.
  Text cut = Split(Two_Phases);
  cut.resize(38);  // up to the atom heading of phase 2
  cut.push_back(rt::fit("Zn     ZN      0.33333  0.66667  0.25000  0.50000   0.08333   0   0   2    0", 256));
  Reset_IO_Formats_Error();
  Read(cut, 2);
  EXPECT_EQ(Message(), " => The anisotropic line of atom Zn lies beyond the end of the PCR file");
  EXPECT_EQ(atoms.Num_Atoms, 1);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).X(2), 0.66667f);  // what was read stays

  // More than thirty numbers on an atom line, a betas line and a cell line.
  std::string many = "Fe     FE+3";
  for (int i = 0; i < 31; ++i) many += " 0.1";
  const std::string betas = "   " + many.substr(11);
  for (const auto& [at, line] : {std::pair{19, many}, std::pair{21, betas}, std::pair{27, betas}}) {
    Reset_IO_Formats_Error();
    Read(Changed(at, line.c_str()));
    EXPECT_EQ(Message(), " => More than 30 numbers on line " + std::to_string(at) + " of the PCR file") << at;
  }
  // Thirty numbers are read.
  Reset_IO_Formats_Error();
  Read(Changed(21, betas.substr(0, betas.size() - 4).c_str()));
  EXPECT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(atoms.Atoms(1).U(6), 0.1f);

  // Long lines are cut at 180 characters; a line of 10,000 characters is safe.
  Text wide = Split(Two_Phases);
  wide[9] = "Hematite" + std::string(10000, 'x');
  wide[18] += std::string(10000, '7');
  Reset_IO_Formats_Error();
  Read(wide);
  EXPECT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(atoms.Atoms(1).Displacement_Type, "aniso");
}

// A number damaged inside (a letter, a decimal comma, a control byte) in
// the lines the phase is read from is refused naming its line: the number
// reader would end the number there and read a shorter value, or the next
// number in its place. A tab for a blank reads as the blank, a CR ending a
// line as no text.
TEST_F(PcrPhase, DamagedNumbersAreRefusedWithTheirLine) {
  struct Case {
    int line;
    const char* with;
    const char* message;  // "" : read as the intact file
  } cases[] = {
      {27, "   5.035600   5.035600  13.748900  90.000000  90.000000 12O.000000", "Cell Parameters on PCR file (line 27)"},
      {27, "   5,035600   5.035600  13.748900  90.000000  90.000000 120.000000", "Cell Parameters on PCR file (line 27)"},
      {13, "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.00x   0   5   0", "no number (line 13)"},
      {19, "Fe     FE+3    0.00000  0.00000  0.3553x  0.40000   0.33333   0   0   2    0  # site 12c",
       "atom Fe holds a value that is no number (line 19)"},
      {19, "Fe     FE+3    0.00000  0.00000  0.35530  0.40000   0.33333   0   0   2    \x1b" "0  # site 12c",
       "control byte 0x1B (line 19)"},
      {21, "     0.00150  0.00150  0.00020  0.00075  0,00000   0.00000", "atom Fe holds a beta that is no number (line 21)"},
      {19, "Fe\tFE+3    0.00000  0.00000  0.35530  0.40000   0.33333   0   0   2    0  # site 12c", ""},
      {27, "   5.035600\t5.035600  13.748900  90.000000  90.000000 120.000000", ""},
      // (lines given as read from a file written with CR LF)
      {27, "   5.035600   5.035600  13.748900  90.000000  90.000000 120.000000\r", ""},
  };
  Read(Split(Two_Phases));
  ASSERT_FALSE(IO_Formats_Error) << Message();
  const float z = atoms.Atoms(1).X(3), c = cell.Lengths(3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.with);
    ASSERT_NE(Split(Two_Phases)[static_cast<size_t>(k.line - 1)].find(std::string(k.with).substr(0, 2)), std::string::npos)
        << "the case changes another line";
    Reset_IO_Formats_Error();
    cell = CELL_TYPE();
    Read(Changed(k.line, k.with));
    if (*k.message) {
      EXPECT_TRUE(IO_Formats_Error);
      EXPECT_NE(Message().find(k.message), std::string::npos) << Message();
    } else {
      EXPECT_FALSE(IO_Formats_Error) << Message();
      EXPECT_EQ(atoms.Atoms(1).X(3), z);
      EXPECT_EQ(cell.Lengths(3), c);
    }
  }
}

// An atom line holds as many numbers as its heading names columns (the
// layouts the engine writes: plain and rigid-group atoms 9, superspace 8,
// magnetic 10): one fewer or one more (a number dropped, doubled or split)
// is refused at its line; a heading of fewer than five columns names no
// layout and five numbers or more make an atom.
TEST_F(PcrPhase, AtomLinesHoldTheNumbersTheirHeadingNames) {
  // (x stands where its heading names it: after Max_Qcoeff, after Mag Vek)
  const struct {
    const char* heading;
    int columns;
    float x;
  } layouts[] = {
      {"!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes", 9, 0.33333f},
      {"!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc", 9, 0.33333f},
      {"!Atom   Typ  Max_Qcoeff         X          Y           Z         Biso         Occ   N_type Spc / Line below:Codes", 8,
       0.66667f},
      {"!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz", 10, 0.25f},
      {"!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes", 9,
       0.25f},
  };
  // The Zn phase: its heading, then its atom line.
  const Text text = Split(Two_Phases);
  const int heading = 38, atom = 39;
  ASSERT_EQ(text[heading - 1].rfind("!Atom", 0), 0u);
  const auto line_of = [](int numbers) {
    std::string l = "Zn     ZN      0.33333  0.66667  0.25000  0.50000   0.08333";
    for (int k = 5; k < numbers; ++k) l += "   0";
    return rt::fit(l, 256);
  };
  for (const auto& layout : layouts) {
    for (int numbers = layout.columns - 1; numbers <= layout.columns + 1; ++numbers) {
      SCOPED_TRACE(std::string(layout.heading) + ", " + std::to_string(numbers) + " numbers");
      Text t = text;
      t[heading - 1] = rt::fit(layout.heading, 256);
      t[atom - 1] = line_of(numbers);
      Reset_IO_Formats_Error();
      Read(t, 2);
      if (numbers == layout.columns) {
        ASSERT_FALSE(IO_Formats_Error) << Message();
        EXPECT_FLOAT_EQ(atoms.Atoms(1).X(1), layout.x);
      } else {
        EXPECT_EQ(Message(), " => The line of atom Zn holds " + std::to_string(numbers) + " numbers where its heading names " +
                                 std::to_string(layout.columns) + " (line 39)");
      }
    }
  }
  // A heading that names no layout.
  Text t = text;
  t[heading - 1] = rt::fit("!Atom   Typ  coordinates", 256);
  t[atom - 1] = line_of(6);
  Reset_IO_Formats_Error();
  Read(t, 2);
  EXPECT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.08333f);
}

// A refusal read through the structure-file reader names the file.
TEST_F(PcrPhase, RefusalsThroughTheFileReaderNameTheFile) {
  const fs::path path = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "two_phases_cut.pcr";
  std::ofstream out(path);
  for (const std::string& l : Changed(27, "   5.035600   5.035600  13.748900  90.000000  90.000000")) out << rt::trim(l) << "\n";
  out.close();
  Read_Structure_File(path.string(), cell, group, atoms, "PCR");
  EXPECT_EQ(Message(), " => " + path.string() + ": Problems reading Cell Parameters on PCR file (line 27)");
}

std::string Example_Text(const char* file) {
  return testing::Bytes_Of(std::string(MORVELAN_SOURCE_DIR) + "/examples/" + file);
}

// Every damaged copy of control files the engine writes reads as the file
// or is refused naming the file and its line, but for the damages of the
// table below.
TEST(PcrPhaseDamage, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  const std::vector<std::pair<std::string, std::string>> fixtures = {
      {"engine_nacl.pcr", Example_Text("nacl/nacl.pcr")}, {"engine_cr_helix_sx.pcr", Example_Text("cr-helix-sx/cr_helix_sx.pcr")},
      {"engine_rigid_so4.pcr", Example_Text("rigid-so4/rigid_so4.pcr")},
      {"engine_mn_af_combined.pcr", Example_Text("mn-af-combined/mn_af_combined.pcr")}};
  const auto holds = [](const char* text) {
    return [text](const std::string& l, const std::string&) { return l.find(text) != std::string::npos; };
  };
  const auto number_led = [](const std::string& l, const std::string&) {
    const std::string a = rt::adjustl(l);
    return !a.empty() && (std::isdigit(static_cast<unsigned char>(a[0])) || a[0] == '-');
  };
  const std::vector<testing::Unseen> unseen = {
      {"value 1e30", [](const std::string&, const std::string&) { return true; },
       "1e30 is a real a 4-byte real holds: a cell length or a coordinate of 1e30 reads as written (what the copy "
       "tests is that no reader converts it beyond its type, which the sanitizers stop)"},
      {"plus sign", holds("<--Space"), "a space-group symbol holds no numbers: +21 is no screw axis, refused at its line"},
      {"lines swapped", holds("!Nat"),
       "the count heading and its count swapped: the count is sought after the heading and the next data line, two "
       "lines on, is refused as the count"},
      {"line cut", holds("alpha"), "the cell's heading damaged leaves no heading: the phase is refused where it ends, "
                                   "its atoms standing without a cell"},
      {"flipped byte", holds("alpha"), "the same: a letter of the cell's heading changed"},
      {"flipped byte", holds("<--Space"),
       "a letter of the \"<--Space\" mark changed leaves no symbol line: the group is missing, which is no failure"},
      {"flipped byte", holds("!Atom"),
       "a title of the atom heading changed names another layout: refused at the first atom line"},
      {"line repeated", number_led,
       "the rigid-group layout names no displacement kind, so the lines of numbers after an atom are not counted: a "
       "codes line given twice is taken for one of them and the file refused where the lines no longer pair"},
      {"line cut", holds("<--Space"),
       "the symbol line cut before its \"<--Space\" mark is no symbol line: the group is missing, which is no failure"},
      {"number dropped",
       [](const std::string& l, const std::string& d) {
         // the count line, its first number (the count) gone and a 0 read in its place
         const size_t count_end = l.find(' ', l.find_first_not_of(' '));
         return l.find("0.0 0.0 1.0") != std::string::npos && count_end != std::string::npos &&
                d == l.substr(count_end) && rt::adjustl(d).rfind("0 ", 0) == 0;
       },
       "the atom count is the first word of its line: with it dropped the next one, "
       "0, is read, and a phase without atoms is legal"},
  };
  for (const auto& [name, text] : fixtures) ASSERT_FALSE(text.empty()) << name;
  testing::Expect_Damaged_Copies_Refused_Or_Intact(fixtures, "PCR", unseen, {"No Phase information"});
}

// The engine's file written with CR LF, a byte-order mark, tabs for
// blanks, trailing blanks and no end to its last line reads as written.
TEST(PcrPhaseVariants, LegalFormsReadAsTheFile) {
  const std::string text = Example_Text("nacl/nacl.pcr");
  ASSERT_FALSE(text.empty());
  const std::string path = (fs::temp_directory_path() / "nacl_variant.pcr").string();
  testing::Write_File(path, text);
  testing::Read_Back plain;
  testing::Read_Structure_Copy(path, "PCR", plain);
  ASSERT_EQ(plain.refusal, "");
  ASSERT_EQ(plain.atoms.Num_Atoms, 2);
  for (const auto& [what, bytes] : testing::Common_Legal_Variants(text)) {
    testing::Write_File(path, bytes);
    testing::Read_Back r;
    testing::Read_Structure_Copy(path, "PCR", r);
    EXPECT_EQ(r.refusal, "") << what;
    EXPECT_EQ(testing::Difference(plain, r), "") << what;
  }
}

}  // namespace
}  // namespace zorl
