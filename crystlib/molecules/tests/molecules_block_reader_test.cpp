// The molecule block reader in its file and lines forms: the example MOLEX
// block into every field, a table of damaged blocks with the reader's
// messages, and the grammar's corner cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/molecules/zorl_molecular_crystals.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using Lines = std::vector<std::string>;

const Lines Example = {
    "MOLEX 2 BENZ Zmatrix",
    "0.25 0.25 0.0  10.0 20.0 30.0  E  TL",
    "11.0 21.0 31.0  0.0 0.0 0.0",
    "0.01 0.01 0.02 0.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 0.0",
    "0.001 0.001 0.001 0.0 0.0 0.0",
    "0.0 0.0 0.0 0.0 0.0 0.0",
    "C1 C 0.0 0.0 0.0 0 0 0 1.2",
    "C2 C 1.39 0.0 0.0 1 0 0 1.2 1.0 VARY",
    "0.0 0.0 0.0 41.0 0.0",
};

std::string scratch(const std::string& name) {
  // An unset or empty TMPDIR falls back to /tmp; the pointer is tested before it is read.
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// The block read by the file form (from a file holding exactly these lines).
MOLECULE_TYPE read_file_form(const Lines& lines) {
  const std::string path = scratch("molecule_block.txt");
  {
    // The stream closes at the end of the inner block, so the whole text is on disk before the
    // reader opens the file. Opening it also discards the block of the previous call.
    std::ofstream out(path);
    for (const auto& l : lines) out << l << "\n";
  }
  constexpr int unit = 47;
  rt::open(unit, {.file = path, .status = rt::Status::Old, .action = rt::Action::Read});
  MOLECULE_TYPE m;
  Read_Molecule(unit, m);
  // Closed on every call, since the next one opens the same unit number.
  rt::close(unit);
  return m;
}

// The position argument goes in as the line to start from and comes back changed by the reader;
// first_out hands that value on to tests that check it.
MOLECULE_TYPE read_lines_form(const Lines& lines, int32_t* first_out = nullptr) {
  int32_t first = 1;
  MOLECULE_TYPE m;
  Read_Molecule(lines, first, static_cast<int32_t>(lines.size()), m);
  if (first_out) *first_out = first;
  return m;
}

std::string message() { return rt::trim(Molecule_Error_State.Molecule_Error_Message); }
bool failed() { return Molecule_Error_State.Molecule_Error_Flag; }

// A failed ASSERT leaves this helper only, not the test that called it, so a failure in one form
// does not keep the other from being checked.
void expect_example(const MOLECULE_TYPE& m) {
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(rt::trim(m.Molecule_Name), "BENZ");
  EXPECT_EQ(m.N_Atoms, 2);
  EXPECT_EQ(m.Coordinates_Type, "Z");
  // The X in MOLEX is what announces the placement line; blocks that start with MOLE or MOLECULE
  // come back with In_Crystal false.
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_TRUE(m.Euler_Set);
  EXPECT_TRUE(m.Connectivity_Ok);
  EXPECT_EQ(m.Orientation_Type, "E");
  EXPECT_EQ(m.TLS_Type, "TL ");
  const float centre[3] = {0.25f, 0.25f, 0.0f}, angles[3] = {10.0f, 20.0f, 30.0f}, ccodes[3] = {11.0f, 21.0f, 31.0f};
  for (int d = 1; d <= 3; ++d) {
    EXPECT_FLOAT_EQ(m.Centre(d), centre[d - 1]);
    EXPECT_FLOAT_EQ(m.Orientation(d), angles[d - 1]);
    EXPECT_FLOAT_EQ(m.Centre_Codes(d), ccodes[d - 1]);
    EXPECT_FLOAT_EQ(m.Orientation_Codes(d), 0.0f);
  }
  // Values and codes stand on alternate lines, six numbers each, so a reader that skipped a line
  // would put the zeros of the codes into a tensor.
  const float t[6] = {0.01f, 0.01f, 0.02f, 0, 0, 0}, l[6] = {0.001f, 0.001f, 0.001f, 0, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    EXPECT_FLOAT_EQ(m.T_Tensor(k), t[k - 1]);
    EXPECT_FLOAT_EQ(m.T_Codes(k), 0.0f);
    EXPECT_FLOAT_EQ(m.L_Tensor(k), l[k - 1]);
    EXPECT_FLOAT_EQ(m.L_Codes(k), 0.0f);
  }
  // The placement asks for TL, so no S lines are read and the tensor stays zero.
  for (float s : m.S_Tensor) EXPECT_EQ(s, 0.0f);
  rt::FArray<float, 3, 3> e{};
  // The reader must build the matrix from the angles on the placement line. The same call with the
  // same angles gives the reference, so the elements can be compared exactly.
  Set_Euler_Matrix("E", 10.0f, 20.0f, 30.0f, e);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(m.Euler_Matrix(r, c), e(r, c));
  EXPECT_EQ(m.Atom_Name(1), rt::fit("C1", 20));
  EXPECT_EQ(m.Atom_Species(2), "C   ");
  EXPECT_FLOAT_EQ(m.Coor(1, 2), 1.39f);
  // The three numbers after the coordinates name the atoms that a Z-matrix row refers to. Atom 2
  // refers to atom 1; atom 1 has nothing before it and keeps 0.
  EXPECT_EQ(m.Ref_Atoms(1, 2), 1);
  EXPECT_EQ(m.Ref_Atoms(1, 1), 0);
  EXPECT_FLOAT_EQ(m.Biso(1), 1.2f);
  EXPECT_FLOAT_EQ(m.Occ(1), 1.0f);  // seven numbers: Occ defaulted
  EXPECT_FLOAT_EQ(m.Biso(2), 1.2f);
  EXPECT_FLOAT_EQ(m.Occ(2), 1.0f);
  for (int d = 1; d <= 3; ++d) EXPECT_EQ(m.Coor_Codes(d, 2), 0.0f);
  // The codes line holds three coordinates, then Biso, then Occ, so the 41 in fourth place belongs
  // to Biso. Atom 1 has no VARY and its codes stay 0.
  EXPECT_FLOAT_EQ(m.Biso_Codes(2), 41.0f);
  EXPECT_EQ(m.Occ_Codes(2), 0.0f);
  EXPECT_EQ(m.Biso_Codes(1), 0.0f);
}

TEST(MoleculeBlockReader, ExampleBlockInBothForms) {
  expect_example(read_file_form(Example));
  int32_t first = 0;
  expect_example(read_lines_form(Example, &first));
  EXPECT_EQ(first, 10);  // the codes line of atom 2 was the last read

  // The search starts at line first and skips what stands before.
  Lines padded = {"TITLE a block follows", "CELL 10 10 10 90 90 90"};
  padded.insert(padded.end(), Example.begin(), Example.end());
  padded.push_back("ATOM O1 O 0 0 0");
  int32_t start = 2;
  MOLECULE_TYPE m;
  Read_Molecule(padded, start, static_cast<int32_t>(padded.size()), m);
  expect_example(m);
  EXPECT_EQ(start, 12);

  // Lines held as the structure-file readers hold them (a 1-based array of
  // fixed-length lines).
  rt::Array<std::string, 1> held;
  held.allocate(static_cast<int32_t>(Example.size()));
  // Each line is filled with blanks to 256 characters, so this also checks that trailing blanks do
  // not change how a line is read.
  for (int32_t i = 1; i <= held.size(); ++i) held(i) = rt::fit(Example[i - 1], 256);
  start = 1;
  Read_Molecule(held, start, held.size(), m);
  expect_example(m);
}

// An edit of the example block: replace line k (1-based), insert before
// line k, or keep only the first k lines.
struct Edit {
  // Insert and Replace use the text; Cut ignores it and takes k as the number of lines to keep.
  enum Kind { Replace, Insert, Cut } kind;
  int k;
  std::string text;
};

Lines edited(const std::vector<Edit>& edits) {
  Lines lines = Example;
  for (const Edit& e : edits) {
    switch (e.kind) {
      case Edit::Replace: lines[e.k - 1] = e.text; break;
      case Edit::Insert: lines.insert(lines.begin() + (e.k - 1), e.text); break;
      case Edit::Cut: lines.resize(e.k); break;
    }
  }
  return lines;
}

// One row of the table: a label for the trace, the edits, and the expected message of each form.
// The two forms word a missing or malformed instruction differently, so those rows give both
// texts.
struct Mutation {
  const char* what;
  std::vector<Edit> edits;
  std::string file_message;   // "" : read without error
  std::string lines_message;  // "=" : the same as the file form
};

TEST(MoleculeBlockReader, DamagedBlocksGiveTheirMessages) {
  const std::string name = "BENZ";
  const std::string info = "Error reading Molecule information!";
  const std::string position = "Error reading the position and angles of the molecule: BENZ";
  const std::string codes = "Error reading the refinement codes of atoms in the molecule: BENZ";
  const std::string tls = "0.25 0.25 0.0  10.0 20.0 30.0  E  TLS";
  // Some messages quote the offending line after clean-up: a count error repeats the instruction
  // without its comment, and a connectivity error repeats just the numbers, without name, species,
  // comment or VARY. A codes line passes with three or five numbers; two or four are refused.
  const std::vector<Mutation> table = {
      {"no instruction", {{Edit::Replace, 1, "XOLEX 2 BENZ Zmatrix"}}, "Molecule not found in file!",
       "Not found Molecule"},
      {"three words", {{Edit::Replace, 1, "MOLEX 2 BENZ"}},
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!",
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
      {"five words", {{Edit::Replace, 1, "MOLEX 2 BENZ Zmatrix extra"}},
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!",
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found!"},
      {"count 0", {{Edit::Replace, 1, "MOLEX 0 BENZ Zmatrix"}},
       "Error reading the number of atoms in a molecule: MOLEX 0 BENZ Zmatrix", "="},
      {"count not an integer", {{Edit::Replace, 1, "MOLEX 2.5 BENZ Zmatrix  ! two and a half"}},
       "Error reading the number of atoms in a molecule: MOLEX 2.5 BENZ Zmatrix", "="},
      {"count beyond any file", {{Edit::Replace, 1, "MOLEX 2000000000 BENZ Zmatrix"}},
       "Error reading the number of atoms in a molecule: MOLEX 2000000000 BENZ Zmatrix", "="},
      {"count beyond int32", {{Edit::Replace, 1, "MOLEX 99999999999 BENZ Zmatrix"}},
       "Error reading the number of atoms in a molecule: MOLEX 99999999999 BENZ Zmatrix", "="},
      // Both forms read on and meet the end of the block.
      {"count above the lines left", {{Edit::Replace, 1, "MOLEX 12 BENZ Zmatrix"}}, info, "="},
      {"unknown coordinates", {{Edit::Replace, 1, "MOLEX 2 BENZ Qmatrix"}}, "Coordinates Type for Molecule Unknown!",
       "="},
      {"cut after the placement line", {{Edit::Cut, 2, ""}}, info, "="},
      {"one atom, cut after the placement line", {{Edit::Replace, 1, "MOLEX 1 BENZ Zmatrix"}, {Edit::Cut, 2, ""}}, info,
       "="},
      {"cut after the instruction", {{Edit::Cut, 1, ""}}, info, "="},
      {"placement of 7 words", {{Edit::Replace, 2, "0.25 0.25 0.0  10.0 20.0 30.0  E"}}, position, "="},
      {"centre with a letter", {{Edit::Replace, 2, "0.25 x 0.0  10.0 20.0 30.0  E  TL"}}, position, "="},
      {"angles with a letter", {{Edit::Replace, 2, "0.25 0.25 0.0  10.0 y 30.0  E  TL"}}, position, "="},
      {"placement codes of 5", {{Edit::Replace, 3, "11.0 21.0 31.0  0.0 0.0"}}, position, "="},
      {"T of 5", {{Edit::Replace, 4, "0.01 0.01 0.02 0.0 0.0"}}, "Error reading the tensor T of the molecule: BENZ",
       "="},
      {"T codes of 7", {{Edit::Replace, 5, "0 0 0 0 0 0 0"}}, "Error reading the codes of tensor T of the molecule: BENZ",
       "="},
      {"L of 9", {{Edit::Replace, 6, "1 2 3 4 5 6 7 8 9"}}, "Error reading the tensor L of the molecule: BENZ", "="},
      {"L codes of 3", {{Edit::Replace, 7, "0 0 0"}}, "Error reading the codes of the tensor L of the molecule: BENZ",
       "="},
      {"S of 8", {{Edit::Replace, 2, tls}, {Edit::Insert, 8, "1 2 3 4 5 6 7 8"}},
       "Error reading the tensor S of the molecule: BENZ", "="},
      {"S codes of 6",
       {{Edit::Replace, 2, tls}, {Edit::Insert, 8, "1 2 3 4 5 6 7 8 9"}, {Edit::Insert, 9, "0 0 0 0 0 0"}},
       "Error reading the code of tensor S of the molecule: BENZ", "="},
      {"cut inside the atoms", {{Edit::Cut, 8, ""}}, info, "="},
      {"VARY alone", {{Edit::Replace, 8, "C1 C VARY"}}, "Error reading Molecule information (II)!", "="},
      {"nine numbers", {{Edit::Replace, 8, "C1 C 0 0 0 0 0 0 1.2 1.0 7"}}, "Error reading the atoms in the molecule: BENZ",
       "="},
      // More numbers than the ten places of the number lists.
      {"fourteen numbers", {{Edit::Replace, 8, "C1 C 0 0 0 0 0 0 1 1 1 1 1 1 1 1"}},
       "Error reading the atoms in the molecule: BENZ", "="},
      {"atom 1 refers to atom 1", {{Edit::Replace, 8, "C1 C 0.0 0.0 0.0 1 0 0 1.2  ! wrong"}},
       "The Z-matrix connectivity is wrong: 0.0 0.0 0.0 1 0 0 1.2", "="},
      {"atom 2 refers to itself", {{Edit::Replace, 9, "C2 C 1.39 0.0 0.0 2 0 0 1.2 1.0 VARY"}},
       "The Z-matrix connectivity is wrong: 1.39 0.0 0.0 2 0 0 1.2 1.0", "="},
      {"codes line of 2", {{Edit::Replace, 10, "0.0 41.0"}}, codes, "="},
      {"codes line of 4", {{Edit::Replace, 10, "0.0 0.0 0.0 41.0"}}, codes, "="},
      {"codes line missing", {{Edit::Cut, 9, ""}}, codes, "="},
      // Accepted variants.
      {"lower-case keyword, letter and vary",
       {{Edit::Replace, 1, "molex 2 BENZ zmatrix"}, {Edit::Replace, 9, "C2 C 1.39 0.0 0.0 1 0 0 1.2 1.0 vary"}}, "", "="},
      {"comment lines skipped",
       {{Edit::Insert, 2, "! the placement"}, {Edit::Insert, 10, "   ! before atom 2"}, {Edit::Insert, 12, "!codes"}},
       "", "="},
      {"negative references pass", {{Edit::Replace, 8, "C1 C 0.0 0.0 0.0 -1 -2 -3 1.2"}}, "", "="},
      {"codes line of 3", {{Edit::Replace, 10, "1.0 2.0 3.0"}}, "", "="},
  };
  for (const Mutation& row : table) {
    SCOPED_TRACE(row.what);
    const Lines lines = edited(row.edits);
    // Both forms run on the same lines, so a difference in behaviour between them shows up as a
    // failure of one trace.
    for (int form = 0; form < 2; ++form) {
      SCOPED_TRACE(form == 0 ? "file form" : "lines form");
      const MOLECULE_TYPE m = form == 0 ? read_file_form(lines) : read_lines_form(lines);
      // The equals sign takes over the file form's text; an empty text means that the block must
      // be read without error.
      const std::string& expected = form == 0 || row.lines_message == "=" ? row.file_message : row.lines_message;
      if (expected.empty()) {
        // The accepted rows come after refused ones and nothing resets the error state, so a clear
        // flag here also shows that the reader clears it on entry.
        EXPECT_FALSE(failed()) << message();
        EXPECT_EQ(m.N_Atoms, 2);
      } else {
        EXPECT_TRUE(failed());
        EXPECT_EQ(message(), expected);
      }
    }
  }
}

TEST(MoleculeBlockReader, CutBlocksKeepWhatWasRead) {
  // A failure in the atoms leaves the molecule sized and placed as read.
  const MOLECULE_TYPE m = read_lines_form(edited({{Edit::Cut, 8, ""}}));
  ASSERT_TRUE(failed());
  EXPECT_EQ(m.N_Atoms, 2);
  EXPECT_TRUE(m.In_Crystal);
  EXPECT_EQ(m.Atom_Name(1), rt::fit("C1", 20));
  // Refused counts allocate nothing.
  const MOLECULE_TYPE big = read_file_form(edited({{Edit::Replace, 1, "MOLEX 2000000000 BENZ Zmatrix"}}));
  EXPECT_EQ(big.N_Atoms, 0);
  EXPECT_FALSE(big.Atom_Name.allocated());
}

TEST(MoleculeBlockReader, PlainBlocks) {
  // No placement line follows MOLE, so the atoms start on the second line. Each has three numbers,
  // which leaves Biso at its default 0.5 and Occ at 1.
  const Lines cartesian = {"MOLE 3 WATER Cartesian", "O1 O 0.0 0.0 0.0", "H1 H 0.96 0.0 0.0",
                           "H2 H -0.24 0.93 0.0"};
  for (int form = 0; form < 2; ++form) {
    const MOLECULE_TYPE m = form == 0 ? read_file_form(cartesian) : read_lines_form(cartesian);
    ASSERT_FALSE(failed()) << message();
    EXPECT_EQ(m.Coordinates_Type, "C");
    EXPECT_FALSE(m.In_Crystal);
    EXPECT_FALSE(m.Euler_Set);
    EXPECT_FALSE(m.Connectivity_Ok);  // atom 3 has N1 = 0
    EXPECT_EQ(m.Orientation_Type, " ");
    for (int32_t i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(m.Biso(i), 0.5f);
      EXPECT_FLOAT_EQ(m.Occ(i), 1.0f);
      EXPECT_EQ(m.Biso_Codes(i), 0.0f);
    }
    EXPECT_FLOAT_EQ(m.Coor(2, 3), 0.93f);
    // Without a placement there are no angles, and the matrix must stay zero rather than become a
    // unit matrix.
    for (float e : m.Euler_Matrix) EXPECT_EQ(e, 0.0f);
  }
  // A full connectivity keeps Connectivity_Ok for a Cartesian molecule.
  const MOLECULE_TYPE full = read_lines_form({"MOLE 3 W C", "O1 O 0 0 0", "H1 H 1 0 0 1 0 0", "H2 H 0 1 0 1 2 0"});
  EXPECT_FALSE(failed());
  EXPECT_TRUE(full.Connectivity_Ok);

  // MOLECULE starts a plain block; the name may be quoted with blanks.
  const MOLECULE_TYPE word = read_lines_form({"MOLECULE 1 \"my mol\" f", "Fe1 Fe3+ 0.1 0.2 0.3 0 0 0 0.7 0.5"});
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(rt::trim(word.Molecule_Name), "my mol");
  EXPECT_EQ(word.Coordinates_Type, "F");
  EXPECT_FALSE(word.In_Crystal);
  EXPECT_EQ(word.Atom_Species(1), "Fe3+");
  EXPECT_FLOAT_EQ(word.Occ(1), 0.5f);

  // Numbers by count: 1, 2, 4 and 5 numbers, and a blank atom line.
  const MOLECULE_TYPE counts =
      read_lines_form({"MOLE 5 N S", "A1 C 1.5", "A2 C 1.5 90", "A3 C 1 2 3 4", "", "A5 C 1 2 3 4 5"});
  ASSERT_FALSE(failed()) << message();
  EXPECT_FLOAT_EQ(counts.Coor(1, 1), 1.5f);
  EXPECT_EQ(counts.Coor(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(counts.Coor(2, 2), 90.0f);
  EXPECT_EQ(counts.Ref_Atoms(1, 3), 4);
  EXPECT_EQ(counts.Ref_Atoms(2, 3), 0);
  // The atom of the blank line gets blank texts, zero coordinates and the default Biso and Occ,
  // the same as an atom whose numbers were left out.
  EXPECT_EQ(counts.Atom_Name(4), std::string(20, ' '));
  EXPECT_EQ(counts.Atom_Species(4), "    ");
  EXPECT_EQ(counts.Coor(1, 4), 0.0f);
  EXPECT_FLOAT_EQ(counts.Biso(4), 0.5f);
  EXPECT_FLOAT_EQ(counts.Occ(4), 1.0f);
  EXPECT_EQ(counts.Ref_Atoms(2, 5), 5);
  EXPECT_FALSE(counts.Connectivity_Ok);  // atom 3 names atom 4
}

TEST(MoleculeBlockReader, ZmatrixReferencesAndTorsions) {
  // Atom 1 has no numbers at all, as the first row of a Z-matrix needs none. The other three rows
  // are passed in so that each case can change one of them.
  const auto zmatrix = [](const std::string& atom2, const std::string& atom3, const std::string& atom4) {
    return Lines{"MOLE 4 Z Z", "A1 C", atom2, atom3, atom4};
  };
  // Atom 3 has just two atoms before it, so its third reference is 0. Atom 4 has three and must
  // name them all.
  const std::string ok3 = "A3 C 1.5 109.5 0 2 1 0", ok4 = "A4 C 1.5 109.5 60 3 2 1";
  // Atom 2 without references refers to atom 1.
  MOLECULE_TYPE m = read_lines_form(zmatrix("A2 C 1.5", ok3, ok4));
  ASSERT_FALSE(failed()) << message();
  // This default is limited to atom 2, where one choice exists; atom 3 with a missing second
  // reference is refused below.
  EXPECT_EQ(m.Ref_Atoms(1, 2), 1);
  EXPECT_TRUE(m.Connectivity_Ok);

  m = read_lines_form(zmatrix("A2 C 1.5", "A3 C 1.5 109.5 0 1 0 0", ok4));
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "The Z-matrix connectivity is wrong: 1.5 109.5 0 1 0 0");
  // The last reference of atom 4 is atom 4 itself; a row may refer to earlier atoms only.
  m = read_lines_form(zmatrix("A2 C 1.5", ok3, "A4 C 1.5 109.5 60 3 2 4"));
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "The Z-matrix connectivity is wrong: 1.5 109.5 60 3 2 4");
  // A zero in the middle is refused as well, although the references on both sides of it are
  // valid.
  m = read_lines_form(zmatrix("A2 C 1.5", ok3, "A4 C 1.5 109.5 60 3 0 1"));
  EXPECT_TRUE(failed());

  // Torsions beyond +-180 are folded by the file form only.
  const Lines folded = zmatrix("A2 C 1.5", "A3 C 1.5 109.5 190 2 1 0", "A4 C 1.5 109.5 -200 3 2 1");
  m = read_file_form(folded);
  ASSERT_FALSE(failed()) << message();
  EXPECT_FLOAT_EQ(m.Coor(3, 3), -170.0f);
  EXPECT_FLOAT_EQ(m.Coor(3, 4), 160.0f);
  m = read_lines_form(folded);
  ASSERT_FALSE(failed()) << message();
  // The lines form keeps the angles as written, so code that uses both forms cannot assume that a
  // torsion lies within 180 degrees.
  EXPECT_FLOAT_EQ(m.Coor(3, 3), 190.0f);
  EXPECT_FLOAT_EQ(m.Coor(3, 4), -200.0f);
}

TEST(MoleculeBlockReader, TensorKindsAndOrientation) {
  // LS: letters in the wrong places ask for no tensor line; any letter but E is polar.
  MOLECULE_TYPE m = read_lines_form({"MOLEX 1 M C", "0 0 0 1 2 3 x LS", "0 0 0 0 0 0", "A C 1 2 3"});
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(m.Orientation_Type, "P");
  EXPECT_EQ(m.TLS_Type, "LS ");
  rt::FArray<float, 3, 3> e{};
  Set_Euler_Matrix("P", 1.0f, 2.0f, 3.0f, e);
  // The diagonal alone is compared here; the full matrix is checked on the example block.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.Euler_Matrix(k, k), e(k, k));
  // TLS in lower case asks for all three, in the order T, L, S.
  m = read_lines_form({"MOLEX 1 M C", "0 0 0 1 2 3 e tls", "0 0 0 0 0 0", "1 2 3 4 5 6", "6 5 4 3 2 1",
                       "11 12 13 14 15 16", "16 15 14 13 12 11", "1 2 3 4 5 6 7 8 9", "9 8 7 6 5 4 3 2 1",
                       "A C 1 2 3"});
  ASSERT_FALSE(failed()) << message();
  EXPECT_EQ(m.Orientation_Type, "E");
  EXPECT_EQ(m.TLS_Type, "TLS");
  EXPECT_EQ(m.T_Tensor(6), 6.0f);
  EXPECT_EQ(m.T_Codes(1), 6.0f);
  EXPECT_EQ(m.L_Tensor(1), 11.0f);
  EXPECT_EQ(m.L_Codes(1), 16.0f);
  // Nine numbers fill three rows: 1 2 3, 4 5 6, 7 8 9. Element (1, 2) is therefore 2 and (2, 1) is
  // 4; filling by columns would swap them.
  EXPECT_EQ(m.S_Tensor(1, 2), 2.0f);  // row by row
  EXPECT_EQ(m.S_Tensor(2, 1), 4.0f);
  EXPECT_EQ(m.S_Codes(3, 3), 1.0f);
  EXPECT_EQ(m.Atom_Name(1), rt::fit("A", 20));
}

TEST(MoleculeBlockReader, LinesFormPositionsAndHostileLines) {
  // Not found: first = last + 1, also when first starts past a block.
  const Lines lines = {"MOLE 1 A C", "A C 0 0 0", "nothing", "else"};
  int32_t first = 3;
  MOLECULE_TYPE m;
  Read_Molecule(lines, first, 4, m);
  EXPECT_TRUE(failed());
  EXPECT_EQ(message(), "Not found Molecule");
  EXPECT_EQ(first, 5);
  // last beyond the array is the end of the array.
  first = 3;
  // The array has four lines; a last line of 40 must lead to the same message and not to a read
  // past the end.
  Read_Molecule(lines, first, 40, m);
  EXPECT_EQ(message(), "Not found Molecule");
  // The lines that can follow end with the array, whatever last says.
  first = 1;
  Read_Molecule(lines, first, 400, m);
  EXPECT_FALSE(failed()) << message();
  // A block of nine atoms cut after two: sized for nine, the two read kept,
  // in both forms.
  const Lines short_block = {"MOLE 9 A C", "A C 1 2 3", "B O 4 5 6 0 0 0 1.5"};
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "file form" : "lines form");
    m = form == 0 ? read_file_form(short_block) : read_lines_form(short_block);
    EXPECT_TRUE(failed());
    EXPECT_EQ(message(), "Error reading Molecule information!");
    // The declared nine is kept as the size although two atoms were read, so the remaining seven
    // hold no data from the block.
    ASSERT_EQ(m.N_Atoms, 9);
    EXPECT_EQ(rt::trim(m.Molecule_Name), "A");
    EXPECT_EQ(rt::trim(m.Atom_Name(2)), "B");
    EXPECT_EQ(rt::trim(m.Atom_Species(2)), "O");
    EXPECT_FLOAT_EQ(m.Coor(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(m.Coor(1, 2), 4.0f);
    EXPECT_FLOAT_EQ(m.Biso(2), 1.5f);
  }
  // A block that runs past last: the atom lines stop at line last.
  first = 1;
  Read_Molecule(lines, first, 1, m);
  EXPECT_EQ(message(), "Error reading Molecule information!");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(m.N_Atoms, 1);

  // A 10,000-character atom line is read as its first 150 characters.
  std::string long_line = "A1 C 1 2 3";
  long_line.append(10000, ' ');
  long_line += "7 8 9 10 11 12";
  // The name and species take 4 characters and each number 4 more, so the first 150 characters
  // still hold about 36 numbers. That is far above the eight allowed, and the line is refused even
  // after the cut.
  std::string long_numbers = "A2 C";
  while (long_numbers.size() < 10000) long_numbers += " 1.0";
  for (int form = 0; form < 2; ++form) {
    const Lines hostile = {"MOLE 2 L C", long_line, long_numbers};
    m = form == 0 ? read_file_form(hostile) : read_lines_form(hostile);
    EXPECT_TRUE(failed());
    // The error comes from atom 2. The long line of atom 1 was accepted, and its coordinates are
    // still there after the failure.
    EXPECT_EQ(message(), "Error reading the atoms in the molecule: L");
    EXPECT_FLOAT_EQ(m.Coor(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(m.Biso(1), 0.5f);  // the numbers past column 150 were not read
  }
}

}  // namespace
