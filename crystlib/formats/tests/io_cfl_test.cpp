// CFL text: atom and anisotropic lines, keyword lines, the job information,
// and the structure reader with its phase blocks, groups from symbols or
// operator lines, default occupancies and beta conversions, and the file
// list it fills or reuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

// Pads to 180 characters, the width in which these tests hand text straight to the line readers;
// lines that come through a file list are 256 wide, as TheEnginesOwnFileReadsBackWithItsLines
// checks.
std::vector<std::string> Lines(std::initializer_list<const char*> l) {
  std::vector<std::string> v;
  for (const char* s : l) v.push_back(rt::fit(s, 180));
  return v;
}
// Blanks are taken from the end only, so expected texts such as " Error reading the ATOM keyword"
// keep their leading blank. The text is shared state that the readers write, so look at it before
// the next reader call.
std::string Message() { return rt::trim(IO_Formats_Error_Text); }

// One ATOM_TYPE serves every line in turn, so the reader has to reset fields that a line leaves
// out: the moment of 3.0 read from the MFE3 line must be 0 again after the next line.
TEST(CflAtomLine, FieldsChargesMomentsAndFailures) {
  ATOM_TYPE a;
  std::string line = "Atom Fe1 Fe3+ 0.1 0.2 0.3";
  Read_Atom_Line(line, a);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(a.Chem_Symbol, "Fe");
  EXPECT_EQ(a.Form_Symbol, "Fe3+");
  EXPECT_FLOAT_EQ(a.Charge, 3.0f);
  EXPECT_FLOAT_EQ(a.X(3), 0.3f);
  // The line reader leaves an absent occupancy at 0. Filling in a default needs the group's
  // multiplicity, which the structure reader has and this one does not.
  EXPECT_FLOAT_EQ(a.Occ, 0.0f);
  EXPECT_EQ(rt::trim(a.Info), "None");

  // The four numbers after the coordinates are Biso, occupancy, 2*Spin and charge. A charge of
  // -1.5 there overrides the -2 of O2-, while a 0 counts as not given and the species decides. The
  // sign may stand before or after the digit (K+1, K1+), and a species without a sign has charge
  // 0.
  struct Case {
    const char* line;
    float charge;
  } charges[] = {{"atom O1 O2- 0 0 0 0.5 1.0 0.0 -1.5", -1.5f}, {"atom O1 O2- 0 0 0 0.5 1.0 0.0 0", -2.0f},
                 {"ATOM K1 K+1 0 0 0", 1.0f},  {"ATOM K1 K1+ 0 0 0", 1.0f},  {"ATOM C1 Cl-1 0 0 0", -1.0f},
                 {"ATOM X1 Fe 0 0 0", 0.0f}};
  for (const Case& c : charges) {
    line = c.line;
    Read_Atom_Line(line, a);
    ASSERT_FALSE(IO_Formats_Error) << c.line;
    EXPECT_FLOAT_EQ(a.Charge, c.charge) << c.line;
  }

  // MFE3 is a magnetic form factor, which a Moment: entry requires, and the element Fe is still
  // found in it. The expected moment 3.0 is the size of the largest component, |-3.0|, not the
  // vector length sqrt(14) = 3.74. The (1) after 2.0 counts in the last digit given, hence 0.1.
  line = "Atom Fe1 MFE3 0 0 0 0.5 1.0 Moment: 1.0 2.0(1) -3.0";
  Read_Atom_Line(line, a);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(a.Chem_Symbol, "Fe");
  EXPECT_FLOAT_EQ(a.Moment_Xyz(2), 2.0f);
  EXPECT_FLOAT_EQ(a.Moment_Xyz_Sigma(2), 0.1f);
  EXPECT_FLOAT_EQ(a.Moment, 3.0f);

  // The label is cut to five characters. Whatever follows # goes to Info unread: if its Moment:
  // were parsed, the line would be refused, because Fe3+ is no magnetic form factor.
  line = "Atom Abcdefgh Fe3+ 0.25(3) 0 0 # see Moment: 1 2 3";
  Read_Atom_Line(line, a);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(rt::trim(a.Label), "Abcde");
  EXPECT_FLOAT_EQ(a.X_Sigma(1), 0.03f);
  EXPECT_EQ(rt::trim(a.Info), " see Moment: 1 2 3");
  EXPECT_FLOAT_EQ(a.Moment, 0.0f);

  // The messages tell how far the reader got: no number at all is a parameter error, two
  // coordinates out of three a coordinate error. Fe3+ with a moment fails on the form factor
  // before its components matter, while MFE3 passes that step and fails on having two components.
  struct Failure {
    const char* line;
    std::string message;
  } failures[] = {
      {"Atom Fe1 Fe3+ 0.1 0.2", "Error reading Coordinates of atom:Fe1"},
      {"Atom Fe1 Fe3+", "Error reading parameters of atom:Fe1"},
      {"Atm Fe1 Fe3+ 0 0 0", " Error reading the ATOM keyword"},
      {"Atom Fe1 Fe3+ 0 0 0 Moment: 1 2 3", " Error reading the magnetic form factor of ATOM: Fe1"},
      {"Atom Fe1 MFE3 0 0 0 Moment: 1 2", "Error reading magnetic moment components of atom:Fe1"},
  };
  for (const Failure& f : failures) {
    line = f.line;
    Read_Atom_Line(line, a);
    EXPECT_TRUE(IO_Formats_Error) << f.line;
    EXPECT_EQ(Message(), f.message) << f.line;
  }
  // The label is padded to 20 characters inside the message.
  line = "Atom Fe1 Fe3+ 0.1";
  Read_Atom_Line(line, a);
  // The fixed text takes 34 characters and the padded label 20, which makes 54. The raw error text
  // is used because Message() would strip the padding.
  EXPECT_EQ(rt::fit(IO_Formats_Error_Text, 54), "Error reading Coordinates of atom:Fe1                 ");
}

// Two of the five ATOM lines survive with anisotropic lines considered. O1 is dropped because its
// U_IJ line has three numbers instead of six, Bad because it has one coordinate, and Ind because
// this reader wants ATOM in the first column. The b_ij line may be indented.
TEST(CflAtomLine, RangesKeepGoodAtomsWithTheirAnisotropicLines) {
  const auto lines = Lines({"Title atoms", "Atom Fe1 Fe3+ 0 0 0", "   b_ij 1 2 3 4 5 6", "Atom O1 O2- 0.5 0 0",
                            "U_IJ 1 2 3", "Atom Bad Fe3+ 0.1", "  Atom Ind Fe3+ 0 0 0", "Atom Na1 Na+1 0 0.5 0"});
  ATOM_LIST_TYPE list;
  Allocate_Atom_List(5, list);
  Read_Atom_With_Aniso(lines, 1, static_cast<int32_t>(lines.size()), list);
  // Skipped atoms leave no error behind, so a caller learns of them from Num_Atoms, not from the
  // flag.
  EXPECT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(list.Num_Atoms, 2);
  EXPECT_EQ(rt::trim(list.Atoms(1).Label), "Fe1");
  EXPECT_EQ(list.Atoms(1).U_Type, "b_ij");
  EXPECT_EQ(list.Atoms(1).Displacement_Type, "aniso");
  EXPECT_FLOAT_EQ(list.Atoms(1).U(6), 6.0f);
  EXPECT_EQ(rt::trim(list.Atoms(2).Label), "Na1");

  // A list without room for every ATOM line keeps what fits and says so.
  ATOM_LIST_TYPE small;
  Allocate_Atom_List(1, small);
  Read_Atom_With_Aniso(lines, 1, static_cast<int32_t>(lines.size()), small);
  EXPECT_EQ(small.Num_Atoms, 1);
  EXPECT_TRUE(IO_Formats_Error);

  POINT_LIST_TYPE points;
  int32_t status = 0;
  Init_Point_List(5, points, status);
  Read_Atom_Points(lines, 1, static_cast<int32_t>(lines.size()), points);
  ASSERT_EQ(points.Num_Points, 3);  // the O1 line is good without its anisotropic line
  EXPECT_EQ(rt::trim(points.Labels(2)), "O1");
  // The first index is the coordinate and the second the point: this is y of Na1, the third point.
  EXPECT_FLOAT_EQ(points.Coords(2, 3), 0.5f);
}

TEST(CflKeywords, CellWavelengthRangeGroupAndTransformation) {
  CELL_TYPE cell;
  // The line starting with ! is passed over even though it holds a complete cell, so 5.431 can
  // come only from the second line.
  auto lines = Lines({"! cell 1 1 1 90 90 90", "Cell 5.4310(2) 5.4310(2) 5.4310(2) 90 90 90"});
  Read_Cfl_Cell_Sigma(lines, 1, 2, cell);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(cell.Lengths(1), 5.431f);
  EXPECT_NEAR(cell.Length_Sigmas(2), 0.0002f, 1e-7f);
  EXPECT_FLOAT_EQ(cell.Angle_Sigmas(1), 0.0f);
  // The word cell inside the title is expected to end in a refusal here, although a good Cell line
  // follows. The structure reader differs: LegalVariantsReadAsTheFile gives it a title of this
  // kind and expects a normal read.
  lines = Lines({"Title: the cell of NaCl", "Cell 5.64 5.64 5.64 90 90 90"});
  Read_Cfl_Cell_Sigma(lines, 1, 2, cell);
  EXPECT_EQ(Message(), " Bad Cell Parameters...");
  lines = Lines({"cell 1 2 3 90 90 90 7"});
  Read_Cfl_Cell_Sigma(lines, 1, 1, cell);
  EXPECT_TRUE(IO_Formats_Error);

  std::string word = "cell 5 6 7 90 91 92";
  float a, b, c, al, be, ga;
  Read_Cell_Keyword(word, a, b, c, al, be, ga);
  EXPECT_FLOAT_EQ(be, 91.0f);
  word = "cel 5 6 7 90 91 92";
  Read_Cell_Keyword(word, a, b, c, al, be, ga);
  EXPECT_EQ(Message(), " Error reading the CELL keyword");

  // A single wavelength is used for both values with ratio 0, two wavelengths without a ratio get
  // 0.5, and text without a wave line gives the default 1.54056.
  float l1, l2, ratio;
  Read_Cfl_Wavelength(Lines({"wave 0.7093"}), 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(l2, 0.7093f);
  EXPECT_FLOAT_EQ(ratio, 0.0f);
  Read_Cfl_Wavelength(Lines({"wave 1.5 1.6"}), 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(ratio, 0.5f);
  Read_Cfl_Wavelength(Lines({"none"}), 1, 1, l1, l2, ratio);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  float s1, s2;
  // A lone number is the upper limit, and the lower one becomes 0.
  Read_Cfl_Range(Lines({"rngsl 0.5"}), 1, 1, s1, s2);
  EXPECT_FLOAT_EQ(s1, 0.0f);
  EXPECT_FLOAT_EQ(s2, 0.5f);

  std::string symbol(20, ' ');
  // The last group keyword decides. An empty spgr before a good spaceg does no harm, but the same
  // two lines in reverse order are refused.
  Read_Cfl_Space_Group(Lines({"spgr", "spaceg P 21/c"}), 1, 2, symbol);
  EXPECT_EQ(rt::trim(symbol), "P 21/c");
  Read_Cfl_Space_Group(Lines({"spaceg P 21/c", "spgr"}), 1, 2, symbol);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number");

  Matrix3 m{};
  Triple o{};
  // Nine matrix elements come row by row, then three origin shifts: the second number lands in
  // m(1,2) and the fourth in m(2,1). Eleven numbers are refused, not filled up with a zero.
  Read_Cfl_Transformation(Lines({"trans 0 1 0 -1 0 0 0 0 1 0.5 0 0"}), 1, 1, m, o);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(m(1, 2), 1.0f);
  EXPECT_FLOAT_EQ(m(2, 1), -1.0f);
  EXPECT_FLOAT_EQ(o(1), 0.5f);
  Read_Cfl_Transformation(Lines({"trans 0 1 0 -1 0 0 0 0 1 0.5 0"}), 1, 1, m, o);
  EXPECT_EQ(rt::fit(Message(), 38), " Bad matrix/origin setting in string: ");
}

TEST(CflJobInfo, DefaultsAndRangesOfEachPatternKind) {
  JOB_INFO_TYPE job;
  Read_Job_Info(Lines({"cell 1 1 1 90 90 90"}), 1, 1, job);
  EXPECT_EQ(rt::trim(job.Title), " General Job: Zorlith");
  EXPECT_EQ(job.Num_Patterns, 1);
  EXPECT_EQ(rt::trim(job.Pattern_Type(1)), "XRAY_2THE");
  // The default pattern ends at 2theta = 120 with wavelength 1.5405: sin(60)/1.5405 = 0.56217, and
  // Q is 4 pi times that, 7.0645.
  EXPECT_NEAR(job.Range_Stl(1).High, 0.56217f, 1e-5f);
  EXPECT_NEAR(job.Range_Q(1).High, 7.0645f, 1e-3f);
  EXPECT_EQ(rt::trim(job.Phase_Name(1)), " General Job: Zorlith");
  EXPECT_FALSE(job.Command.allocated());

  Read_Job_Info(Lines({"title my job", "NPATT 3", "PHASE_1 Calcite", "CMDL_1 fix all", "PATT_1 NEUT_TOF 0 0 1000 500 0",
                       "PATT_2 NEUT_TOF 1000 100 1100 3000 0", "PATT_3 XRAY_ENER 0 0 0 40 0", "UVWXY 1 2 3 4",
                       "STEP 0.02", "PHASE_10 Other"}),
                1, 10, job);
  EXPECT_EQ(rt::trim(job.Title), "MY JOB");
  EXPECT_EQ(job.Num_Patterns, 3);
  EXPECT_EQ(job.Num_Phases, 2);
  EXPECT_EQ(rt::trim(job.Phase_Name(1)), " Calcite");  // the blank after the longer tag stays
  // Phases are numbered in order of appearance, not by the number in the tag. The names fit a cut
  // of seven characters: that removes PHASE_1 and leaves "0 Other" of PHASE_10, while for CMDL_1
  // it takes the following blank too.
  EXPECT_EQ(rt::trim(job.Phase_Name(2)), "0 Other");
  EXPECT_EQ(rt::trim(job.Command(1)), "fix all");
  // After the pattern kind come dtt1, dtt2, minimum and maximum. Here dtt1 is 0 and becomes 1000,
  // and the maximum 500 lies below the minimum 1000 and becomes 2000, so d runs from 1000/1000 = 1
  // to 2000/1000 = 2.
  EXPECT_FLOAT_EQ(job.Dtt1(1), 1000.0f);
  EXPECT_FLOAT_EQ(job.Range_Tof(1).High, 2000.0f);
  EXPECT_FLOAT_EQ(job.Range_D(1).Low, 1.0f);
  EXPECT_FLOAT_EQ(job.Range_D(1).High, 2.0f);
  // With dtt2 = 100 the time is 1000 d + 100 d^2, so 3000 needs the root of a quadratic: (-1000 +
  // sqrt(2200000)) / 200 = 2.4162. The low end of sin(theta)/lambda comes from this high d, 1/(2 *
  // 2.4162) = 0.20694.
  EXPECT_NEAR(job.Range_D(2).High, 2.4162f, 1e-4f);
  EXPECT_NEAR(job.Range_Stl(2).Low, 0.20694f, 1e-5f);
  EXPECT_FLOAT_EQ(job.Dtt1(3), 12.4f);
  EXPECT_FLOAT_EQ(job.Range_Energy(3).High, 40.0f);
  // For energies d = 12.4/E, so the ends change places: 40 gives the low d of 0.31. A minimum
  // energy of 0 would divide by zero; the expected 1240 corresponds to 0.01 in its place.
  EXPECT_NEAR(job.Range_D(3).Low, 0.31f, 1e-5f);
  EXPECT_NEAR(job.Range_D(3).High, 1240.0f, 1e-2f);
  EXPECT_NEAR(job.Range_Stl(3).High, 1.6129f, 1e-4f);
  EXPECT_FLOAT_EQ(job.UVWXY(3), 0.12f);  // four numbers: all five defaults
  EXPECT_FLOAT_EQ(job.Step, 0.02f);

  Read_Job_Info(Lines({"PATT_1 XRAY_2THE 0 0 0.5 10 5"}), 1, 1, job);
  // Zero wavelengths fall back to 1.5405, with ratio 0 in spite of the 0.5 on the line. The range
  // end 5 lies below its start 10 and is replaced by 120.
  EXPECT_FLOAT_EQ(job.Lambda(1).High, 1.5405f);
  EXPECT_FLOAT_EQ(job.Lambda_Ratio(1), 0.0f);
  EXPECT_FLOAT_EQ(job.Range_2Theta(1).High, 120.0f);
}

// Gives each test its own directory and fresh cell, group and atoms. Within one test these are
// reused from read to read, so a reader must overwrite or clear what the previous read left.
class CflStructure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error state is global and outlives the fixture, so a refusal in an earlier test would
    // otherwise still be set here.
    Reset_IO_Formats_Error();
    // Process id and test name keep test processes running side by side out of each other's files,
    // which matters because TearDown removes the whole directory.
    dir_ = fs::temp_directory_path() / ("zorl_io_cfl_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& content) {
    const fs::path path = dir_ / name;
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the path is returned.
    std::ofstream(path) << content;
    return path.string();
  }
  fs::path dir_;
  CELL_TYPE cell;
  SPACE_GROUP_TYPE group;
  ATOM_LIST_TYPE atoms;
};

TEST_F(CflStructure, TheEnginesOwnFileReadsBackWithItsLines) {
  const std::string name = file("job_1.cfl",
                                "!\nTitle  CFL-file generated from Brovenix for phase: NaCl\n!\n"
                                "Cell   5.6402(3)  5.6402(3)  5.6402(3)  90.000000  90.000000  90.000000\n!\n"
                                "SpGR  F m -3 m\n!\n"
                                "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n"
                                "Atom Na     NA+1   0.00000       0.00000       0.00000       1.167(36)     0.02083\n"
                                "Atom Cl     CL-1   0.50000       0.50000       0.50000       0.903(28)\n!\n"
                                "!   Velkan instructions \nDISTANCE \nRESTRAINTS \nDMAX   3.0000  3.0000\nTOL    20.0000\n");
  FILE_LIST_TYPE list;
  // The list is still empty at this call, so the reader fills it from the file, one entry for each
  // of the 16 lines.
  Read_Structure_File(name, cell, group, atoms, "CFL", std::nullopt, nullptr, &list);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(list.Nlines, 16);
  EXPECT_EQ(static_cast<int>(list.Line(6).size()), 256);
  EXPECT_NEAR(cell.Length_Sigmas(1), 0.0003f, 1e-7f);
  EXPECT_EQ(group.Multiplicity, 192);
  ASSERT_EQ(atoms.Num_Atoms, 2);
  // Na at the origin of F m -3 m has 4 equivalent positions out of 192, and 4/192 = 0.02083 is
  // also the occupancy the file gives for it.
  EXPECT_EQ(atoms.Atoms(1).Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.02083f);
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Charge, 1.0f);
  EXPECT_NEAR(atoms.Atoms(2).Occ, 4.0f / 192.0f, 1e-7f);  // absent: multiplicity over the general one
  EXPECT_NEAR(atoms.Atoms(2).Biso_Sigma, 0.028f, 1e-6f);

  // The list is used as it is, whatever the name.
  Read_Structure_File(file("other.cfl", "nothing"), cell, group, atoms, "cfl", std::nullopt, nullptr, &list);
  EXPECT_FALSE(IO_Formats_Error) << Message();
  // The new file holds just the word "nothing", so two atoms can only have come from the list
  // filled above. The format name is accepted in lower case as well.
  EXPECT_EQ(atoms.Num_Atoms, 2);

  Read_Structure_File((dir_ / "missing.cfl").string(), cell, group, atoms);
  EXPECT_EQ(rt::fit(Message(), 9), "The file ");
  // A failed read must not leave the two atoms of the previous read in place.
  EXPECT_EQ(atoms.Num_Atoms, 0);
  // The format argument decides, not the extension: CFL text read as cif is refused although the
  // file is named .cfl.
  Read_Structure_File(name, cell, group, atoms, "cif");
  EXPECT_TRUE(IO_Formats_Error);
}

TEST_F(CflStructure, PhasesOperatorLinesAndBetas) {
  // Phase 2 holds SYMM lines of P -1, an atom on the centre and a U_IJ line;
  // phase 1 has a GEN line besides SYMM lines (the generators win).
  const auto lines = Lines({"phase_1", "cell 4 5 6 90 90 90", "symm x,y,z", "gen -x,-y,-z", "atom A1 Fe3+ 0.1 0.2 0.3",
                            "phase_2", "cell 4 5 6 90 90 90", "symm x,y,z", "symm -x,-y,-z", "atom B1 O2- 0 0 0",
                            "U_IJ 0.01 0.02 0.03 0 0 0"});
  Read_Cfl_Structure(lines, 11, cell, group, atoms, std::nullopt, 2);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(group.Multiplicity, 2);
  ASSERT_EQ(atoms.Num_Atoms, 1);
  EXPECT_EQ(atoms.Atoms(1).Mult, 1);
  // The atom line gives no occupancy, so it becomes the site multiplicity over the general one:
  // 1/2 for an atom on the centre.
  EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);
  // The U_IJ values are stored as betas, and the type changes with them. For a = 4, a* is 1/4, so
  // U11 = 0.01 becomes 2 * 9.8696 * 0.01 / 16 = 0.01234.
  EXPECT_EQ(atoms.Atoms(1).U_Type, "beta");
  // beta11 = 2 pi^2 a*^2 U11
  EXPECT_NEAR(atoms.Atoms(1).U(1), 2.0f * 9.8696044f * 0.01f / 16.0f, 1e-6f);

  Read_Cfl_Structure(lines, 11, cell, group, atoms, std::nullopt, 1);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  // The single SYMM line is the identity and would give 1; the 2 shows that the inversion of the
  // GEN line was used.
  EXPECT_EQ(group.Multiplicity, 2);
  EXPECT_EQ(atoms.Num_Atoms, 1);

  // Neither symbol nor operators: nothing more is read.
  Read_Cfl_Structure(Lines({"cell 4 5 6 90 90 90", "atom A1 Fe3+ 0 0 0"}), 2, cell, group, atoms);
  EXPECT_EQ(Message(), " Problems reading the Space Group symbol/number (no SPGR, GEN or SYMM line in lines 1 to 2)");
  EXPECT_EQ(atoms.Num_Atoms, 0);
  // A phase beyond the phase_ lines is the last line alone: here an
  // anisotropic line whose atom line stands outside it.
  Read_Cfl_Structure(lines, 11, cell, group, atoms, std::nullopt, 3);
  EXPECT_EQ(Message(), " The anisotropic line follows no atom line (line 11)");
  // A 22nd phase_ line is refused at its line.
  std::vector<std::string> many;
  for (int k = 1; k <= 22; ++k) many.push_back(rt::fit("phase_" + std::to_string(k), 180));
  Read_Cfl_Structure(many, 22, cell, group, atoms);
  EXPECT_EQ(Message(), " More than 20 phase_ lines in the structure text (line 22)");
}

// The engine's phase file (as it writes one) and a hand-written one in lower
// case with operator lines, an anisotropic line and a moment.
constexpr const char* Engine_Nacl = R"(!
Title  CFL-file generated from Brovenix for phase: NaCl
!
Cell   5.64020(3) 5.64020(3) 5.64020(3) 90.00000 90.00000 90.00000
!
SpGR  F m -3 m
!
!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]
Atom Na     NA+1  0.00000       0.00000       0.00000       1.20(4)       0.02083
Atom Cl     CL-1  0.50000       0.50000       0.50000       1.01(3)       0.02083
!
!   Velkan instructions
DISTANCE
DMAX   3.0000  3.0000
)";
// What the engine wrote for the haematite example (a hexagonal cell, a
// symbol with a bar, deviations of every width).
constexpr const char* Engine_Fe2o3 = R"(!
Title  CFL-file generated from Brovenix for phase: Fe2O3
!
Cell   5.035598(16) 5.035598(16) 13.74891(6) 90.0000 90.0000 120.000
!
SpGR  R -3 c
!
!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]
Atom Fe     FE+3  0.00000       0.00000       0.35530(3)    0.350(9)      0.33333
Atom O      O-2   0.3055(3)     0.00000       0.25000       0.43(3)       0.50000
!
!   Velkan instructions
DISTANCE
RESTRAINTS
DMAX   3.0000  2.5000
TOL   20.0000
)";
// Line order carries meaning: u_ij belongs to the atom line before it, here Fe1. O1 stops after
// its coordinates and so exercises the defaults. The symm lines take the place of a group symbol;
// the title is the one line that names the group.
constexpr const char* Hand_P21 = R"(title iron oxide in P 1 21 1
cell 5.0 6.0 7.0 90 100.5 90
symm x,y,z
symm -x,y+1/2,-z
atom Fe1 MFE3 0.10(1) 0.24 0.25 0.5 1.0 Moment: 1.0 2.0(1) -3.0
u_ij 0.01 0.02 0.03 0.001 0.002 0.003
atom O1 O2- 0.3 0.26 0.35 # the oxygen
)";

// Legal forms of one file read as the file itself.
TEST_F(CflStructure, LegalVariantsReadAsTheFile) {
  for (const std::string& text : {std::string(Engine_Nacl), std::string(Hand_P21)}) {
    const std::string path = (dir_ / "variant.cfl").string();
    testing::Write_File(path, text);
    // The unchanged text is read first as the yardstick. It must be accepted, otherwise a variant
    // would be compared with a failed read.
    testing::Read_Back plain;
    testing::Read_Structure_Copy(path, "CFL", plain);
    ASSERT_EQ(plain.refusal, "");
    const auto each_line = [&](const std::function<std::string(const std::string&)>& change) {
      return testing::Each_Line(text, change);
    };
    std::vector<std::pair<std::string, std::string>> variants = testing::Common_Legal_Variants(text);
    const std::pair<const char*, std::string> own[] = {
        {"indented lines", each_line([](const std::string& l) { return "  " + l; })},
        {"keywords in upper case", each_line([](const std::string& l) {
           // A line without a blank, such as DISTANCE, makes find return npos; the min turns that
           // into the line length, so the whole line is the keyword and the rest is empty.
           const size_t end = std::min(l.find(' '), l.size());
           return rt::upper(l.substr(0, end)) + l.substr(end);
         })},
        {"keywords in lower case", each_line([](const std::string& l) {
           const size_t end = std::min(l.find(' '), l.size());
           return rt::lower(l.substr(0, end)) + l.substr(end);
         })},
        // A keyword inside another line is no keyword line.
        {"a title that names the keywords", "Title  the cell, spgr and atoms of the phase\n" + text},
    };
    variants.insert(variants.end(), std::begin(own), std::end(own));
    for (const auto& [what, bytes] : variants) {
      // Variants overwrite the same path, so the file name stays the same from one read to the
      // next.
      testing::Write_File(path, bytes);
      testing::Read_Back r;
      testing::Read_Structure_Copy(path, "CFL", r);
      EXPECT_EQ(r.refusal, "") << what;
      EXPECT_EQ(testing::Difference(plain, r), "") << what;
    }
  }
}

// Every damaged copy reads as the file or is refused naming the file and its
// line, but for the damages of the table below.
TEST(CflStructureDamage, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  const std::vector<std::pair<std::string, std::string>> fixtures = {
      {"engine_nacl.cfl", Engine_Nacl}, {"engine_fe2o3.cfl", Engine_Fe2o3}, {"hand_p21.cfl", Hand_P21}};
  std::vector<testing::Unseen> unseen = testing::Cfl_Unseen();
  // In the hand-written text, swapping u_ij with the O1 line puts it after O1, so O1 becomes
  // anisotropic in place of Fe1. The condition asks for an anisotropic line paired with an atom
  // line of at least three numbers, which keeps other swaps under the strict rule.
  unseen.push_back({"lines swapped",
                    [](const std::string& l, const std::string& d) {
                      return testing::Cfl_Anisotropic_Line(l) && testing::Cfl_Atom_Numbers(d) >= 3;
                    },
                    "an anisotropic line swapped with the atom line after it belongs to that atom: a legal file in "
                    "which the other atom is the anisotropic one"});
  // Hand_P21 is the one fixture with an anisotropic line. Its u_ij repeated at the end follows O1,
  // which then becomes anisotropic besides Fe1.
  unseen.push_back({"name given twice", [](const std::string& l, const std::string&) { return testing::Cfl_Anisotropic_Line(l); },
                    "an anisotropic line given again at the end follows the last atom line, whose atom it then makes "
                    "anisotropic"});
  testing::Expect_Damaged_Copies_Refused_Or_Intact(fixtures, "CFL", unseen, {"contains nothing"});
}

}  // namespace
}  // namespace zorl
