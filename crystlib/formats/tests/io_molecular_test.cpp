// Molecular crystals from structure files: free atoms and MOLEX blocks of
// CFL text, a molecule placed by its XYZ_FRAME line (against a numpy frame,
// scripts/references/make-molecule-frame-reference), frame lines that change nothing,
// phase blocks, the choice of reader, the marking of placed molecules, a
// round trip through the CFL writer, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/formats/tests/formats_damage_support.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/formats/zorl_io_formats_writers.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

namespace fs = std::filesystem;

using Text = std::vector<std::string>;

std::string Message() { return rt::trim(IO_Formats_Error_Text); }
std::string Scratch(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// Free water, then two molecules: a fractional triangle placed by the frame
// line after it, a Z-matrix pair that keeps the placement of its block.
const Text Crystal = {
    "Title  Two MOLEcule blocks and a water",
    "Cell   10.0 11.0 12.0 90 90 90",
    "Spgr   P 21 21 21",
    "Atom  O1  O   0.10 0.20 0.30 1.0",
    "Atom  H1  H   0.15 0.25 0.30 1.5",
    "MOLEX 3 TRI Fractional",
    "  0.1 0.2 0.3  10.0 20.0 30.0  E  N",
    "  0 0 0 0 0 0",
    "  C1 C 0.00 0.00 0.00 0 0 0 1.0 1.0",
    "  C2 C 0.10 0.00 0.00 1 0 0 1.0 1.0",
    "  C3 C 0.00 0.10 0.00 1 2 0 1.0 1.0",
    "XYZ_FRAME 0.4 0.3 0.2 0.25 0.45 0.1 0.25 0.25 0.25",
    "MOLEX 2 DIM Zmatrix",
    "  0.6 0.6 0.6  5.0 15.0 25.0  P  N",
    "  0 0 0 0 0 0",
    "  N1 N 0.0 0.0 0.0 0 0 0 2.0 1.0",
    "  N2 N 1.1 0.0 0.0 1 0 0 2.0 1.0",
};
constexpr int Frame_Line = 12;  // 1-based

Text With(Text t, int at, const std::string& line) {
  t[static_cast<size_t>(at - 1)] = line;
  return t;
}

std::string Write(const std::string& name, const Text& text) {
  const std::string path = Scratch(name);
  std::ofstream out(path);
  for (const std::string& l : text) out << l << "\n";
  return path;
}

class MolecularCrystal : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_IO_Formats_Module();
    Reset_Molecule_Error();
  }
  void TearDown() override {
    rt::close_all_units();
    Reset_IO_Formats_Module();
    Reset_Molecule_Error();
  }
  void Read(const Text& text, std::optional<std::string_view> format = std::nullopt,
            std::optional<int32_t> phase = std::nullopt) {
    Read_Molecular_Crystal_File(Write("crystal.cfl", text), crystal, format, phase);
  }
  MOLECULAR_CRYSTAL_TYPE crystal;
};

struct Frame_Case {
  float x[9];
  float angles[3];
  float euler[9];
};

std::vector<Frame_Case> Frame_Reference() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/molecule_frame_reference.txt");
  std::vector<Frame_Case> cases;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag != "case") continue;
    Frame_Case c{};
    for (float& v : c.x) words >> v;
    for (float& v : c.angles) words >> v;
    for (float& v : c.euler) words >> v;
    cases.push_back(c);
  }
  return cases;
}

std::string Frame_Text(const Frame_Case& c) {
  std::ostringstream s;
  s << "XYZ_FRAME";
  for (float v : c.x) s << " " << v;
  return s.str();
}

TEST_F(MolecularCrystal, FramePlacesTheFirstMoleculeTheSecondKeepsItsBlock) {
  const std::vector<Frame_Case> reference = Frame_Reference();
  ASSERT_EQ(reference.size(), 3u);
  for (const Frame_Case& c : reference) {
    SCOPED_TRACE(Frame_Text(c));
    Read(With(Crystal, Frame_Line, Frame_Text(c)));
    ASSERT_FALSE(IO_Formats_Error) << Message();
    ASSERT_EQ(crystal.N_Free_Atoms, 2);
    EXPECT_EQ(rt::trim(crystal.Free_Atoms(2).Label), "H1");
    EXPECT_EQ(crystal.Space_Group.Number, 19);
    ASSERT_EQ(crystal.N_Molecules, 2);
    const MOLECULE_TYPE& m = crystal.Molecules(1);
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(m.Orientation_Type, "E");
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(m.Centre(i), c.x[6 + i - 1]) << i;
      EXPECT_NEAR(m.Orientation(i), c.angles[i - 1], 2e-3f) << i;
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.Euler_Matrix(i, j), c.euler[(i - 1) * 3 + j - 1], 2e-5f) << i << j;
    EXPECT_TRUE(m.In_Crystal);
    EXPECT_TRUE(m.Euler_Set);

    const MOLECULE_TYPE& z = crystal.Molecules(2);
    EXPECT_EQ(z.Coordinates_Type, "Z");
    EXPECT_FLOAT_EQ(z.Centre(1), 0.6f);
    EXPECT_FLOAT_EQ(z.Orientation(3), 25.0f);
    rt::FArray<float, 3, 3> e{};
    Set_Euler_Matrix("P", 5.0f, 15.0f, 25.0f, e);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(z.Euler_Matrix(i, j), e(i, j));
  }
}

TEST_F(MolecularCrystal, FrameLinesHoldNineNumbersAndPlaceTheirOwnMolecule) {
  // A frame line of other than nine numbers (cut short, a number split) is
  // refused at its line: it would leave the molecule where its block put it
  // or move the numbers after the split.
  for (const char* line : {"XYZ_FRAME 0.4 0.3 0.2 0.25 0.45 0.1 0.25 0.25", "xyz_frame",
                           "XYZ_FRAME 0.4 0.3 0.2 0.25 0.45 0.1 0.25 0.25 0.2 5"}) {
    Read(With(Crystal, Frame_Line, line));
    EXPECT_EQ(Message(), " => " + Scratch("crystal.cfl") + ": Error reading the XYZ_FRAME line of molecule 1: " + line +
                             " (line 12)");
  }
  // A plus sign is read.
  Read(With(Crystal, Frame_Line, "XYZ_FRAME +0.4 0.3 0.2 0.25 0.45 0.1 0.25 0.25 +0.25"));
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(crystal.Molecules(1).Centre(1), 0.25f);
  // A frame line after another block is not this molecule's: the search
  // stops at the next MOLE line, so the frame places molecule 2.
  Text moved = Crystal;
  moved.erase(moved.begin() + (Frame_Line - 1));
  moved.push_back("XYZ_FRAME 0.4 0.3 0.2 0.25 0.45 0.1 0.25 0.25 0.25");
  Read(moved);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_FLOAT_EQ(crystal.Molecules(1).Centre(1), 0.1f);
  EXPECT_FLOAT_EQ(crystal.Molecules(2).Centre(1), 0.25f);
}

TEST_F(MolecularCrystal, PhasesFormatsTitlesAndPlacedMolecules) {
  Text two = {"phase_1"};
  two.insert(two.end(), Crystal.begin() + 1, Crystal.begin() + (Frame_Line - 1));  // cell .. molecule TRI
  two.push_back("phase_2");
  two.insert(two.end(), Crystal.begin() + 1, Crystal.begin() + 5);  // cell, group, free atoms
  two.insert(two.end(), Crystal.begin() + Frame_Line, Crystal.end());  // molecule DIM
  Read(two, std::nullopt, 2);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(crystal.N_Molecules, 1);
  EXPECT_EQ(rt::trim(crystal.Molecules(1).Molecule_Name), "DIM");
  MOLECULAR_CRYSTAL_TYPE first;
  first.Crystal_Cell = crystal.Crystal_Cell;
  Read_Cfl_Molecules(two, static_cast<int32_t>(two.size()), first);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(first.N_Molecules, 1);
  EXPECT_EQ(rt::trim(first.Molecules(1).Molecule_Name), "TRI");
  Read_Cfl_Molecules_Phase(two, static_cast<int32_t>(two.size()), first, 21);
  EXPECT_EQ(Message(), " The phase number 21 is outside 1 to 20");
  EXPECT_EQ(first.N_Molecules, 1);

  // A text without blocks leaves the molecules alone; the file reader
  // resets the crystal first. The title names molecules without starting one.
  const Text none(Crystal.begin(), Crystal.begin() + 5);
  Read_Cfl_Molecules(none, static_cast<int32_t>(none.size()), first);
  EXPECT_EQ(first.N_Molecules, 1);
  Read(none);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_EQ(crystal.N_Free_Atoms, 2);
  EXPECT_EQ(crystal.N_Molecules, 0);

  // Read as CIF, the same file gives no molecules.
  Read(Crystal, "cif");
  EXPECT_EQ(crystal.N_Molecules, 0);

  // A MOLE block is no placement; a cell of positive lengths marks every
  // molecule placed on reading the file, the molecule reader alone does not.
  Text plain = With(Crystal, 13, "MOLE 2 DIM Zmatrix");
  plain.erase(plain.begin() + 13, plain.begin() + 15);
  MOLECULAR_CRYSTAL_TYPE direct;
  Cell_Metrics_Setup({10.0f, 11.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, direct.Crystal_Cell);
  Read_Cfl_Molecules(plain, static_cast<int32_t>(plain.size()), direct);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(direct.N_Molecules, 2);
  EXPECT_FALSE(direct.Molecules(2).In_Crystal);
  Read(plain);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  EXPECT_TRUE(crystal.Molecules(2).In_Crystal);
}

TEST_F(MolecularCrystal, RoundTripThroughTheCflWriter) {
  Read(Crystal);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  const MOLECULAR_CRYSTAL_TYPE written = crystal;
  const std::string path = Scratch("written.cfl");
  rt::open(40, {.file = path, .status = rt::Status::Replace, .action = rt::Action::Write});
  Write_CFL_Molecular(40, written, "round trip");
  rt::close(40);
  Read_Molecular_Crystal_File(path, crystal);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  ASSERT_EQ(crystal.N_Free_Atoms, 2);
  EXPECT_FLOAT_EQ(crystal.Free_Atoms(1).X(3), 0.3f);
  EXPECT_FLOAT_EQ(crystal.Crystal_Cell.Lengths(3), 12.0f);
  ASSERT_EQ(crystal.N_Molecules, 2);
  for (int32_t j = 1; j <= 2; ++j) {
    const MOLECULE_TYPE &a = written.Molecules(j), &b = crystal.Molecules(j);
    SCOPED_TRACE(rt::trim(a.Molecule_Name));
    EXPECT_EQ(b.Molecule_Name, a.Molecule_Name);
    EXPECT_EQ(b.Coordinates_Type, a.Coordinates_Type);
    EXPECT_EQ(b.Orientation_Type, a.Orientation_Type);
    ASSERT_EQ(b.N_Atoms, a.N_Atoms);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(b.Centre(i), a.Centre(i), 1e-5f);
      EXPECT_NEAR(b.Orientation(i), a.Orientation(i), 1e-5f);
    }
    for (int32_t k = 1; k <= a.N_Atoms; ++k) {
      EXPECT_EQ(b.Atom_Name(k), a.Atom_Name(k));
      for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(b.Coor(i, k), a.Coor(i, k), 1e-5f);
        EXPECT_EQ(b.Ref_Atoms(i, k), a.Ref_Atoms(i, k));
      }
      EXPECT_FLOAT_EQ(b.Biso(k), a.Biso(k));
    }
    EXPECT_TRUE(b.In_Crystal);
  }

  // A file that cannot be written stops the run naming it.
  rt::open(41, {.file = "/dev/full", .status = rt::Status::Old, .action = rt::Action::Write});
  try {
    Write_CFL_Molecular(41, written);
    rt::close(41);
    FAIL() << "writing to a full device was reported as done";
  } catch (const rt::Stop& stop) {
    EXPECT_NE(stop.text.find("/dev/full"), std::string::npos) << stop.text;
    EXPECT_NE(stop.status, 0);
  }
}

// Tabs for blanks, CR LF, a byte-order mark and trailing blanks: the
// structure and its molecules read as the file.
TEST_F(MolecularCrystal, LegalFormsReadAsTheFile) {
  Read(Crystal);
  ASSERT_FALSE(IO_Formats_Error) << Message();
  const MOLECULAR_CRYSTAL_TYPE plain = crystal;
  ASSERT_EQ(plain.N_Molecules, 2);
  const auto each = [](const std::function<std::string(std::string)>& change) {
    Text t;
    for (const std::string& l : Crystal) t.push_back(change(l));
    return t;
  };
  Text bom = Crystal;
  bom[0] = "\xEF\xBB\xBF" + bom[0];
  const std::pair<const char*, Text> variants[] = {
      {"tabs for blanks", each([](std::string l) {
         std::replace(l.begin(), l.end(), ' ', '\t');
         return l;
       })},
      {"CR LF", each([](std::string l) { return l + "\r"; })},
      {"trailing blanks", each([](std::string l) { return l + " \t "; })},
      {"byte-order mark", bom},
  };
  for (const auto& [what, text] : variants) {
    SCOPED_TRACE(what);
    Read(text);
    ASSERT_FALSE(IO_Formats_Error) << Message();
    ASSERT_EQ(crystal.N_Free_Atoms, plain.N_Free_Atoms);
    EXPECT_EQ(crystal.Space_Group.Number, plain.Space_Group.Number);
    ASSERT_EQ(crystal.N_Molecules, plain.N_Molecules);
    for (int32_t j = 1; j <= plain.N_Molecules; ++j) {
      const MOLECULE_TYPE &m = crystal.Molecules(j), &p = plain.Molecules(j);
      ASSERT_EQ(m.N_Atoms, p.N_Atoms) << j;
      EXPECT_EQ(m.Coordinates_Type, p.Coordinates_Type) << j;
      EXPECT_EQ(m.In_Crystal, p.In_Crystal) << j;
      for (int i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(m.Centre(i), p.Centre(i)) << j;
        EXPECT_FLOAT_EQ(m.Orientation(i), p.Orientation(i)) << j;
      }
      for (int32_t a = 1; a <= p.N_Atoms; ++a) {
        EXPECT_EQ(m.Atom_Name(a), p.Atom_Name(a)) << j << " " << a;
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(m.Coor(i, a), p.Coor(i, a)) << j << " " << a;
      }
    }
  }
}

TEST_F(MolecularCrystal, DamagedFilesGiveTheReadersMessages) {
  // Molecule 1 a MOLE block (not placed by its block) without a frame line.
  Text base = With(With(Crystal, 6, "MOLE 3 TRI Fractional"), Frame_Line, "!");
  base.erase(base.begin() + 6, base.begin() + 8);  // its placement and codes lines
  const int frame = Frame_Line - 2, second = Frame_Line - 1;
  Text cut(base.begin(), base.begin() + second + 2);  // MOLEX cut after its codes line
  // Each message names the file, then gives the reader's words and the line
  // it stopped at (a block cut short: the block's lines).
  struct Case {
    Text text;
    std::string message;
    int32_t molecules;
  } cases[] = {
      {cut, "Error reading Molecule information! (lines 11 to 13)", 1},
      {With(base, second, "MOLEX 2 DIM Q"), "Coordinates Type for Molecule Unknown! (line 11)", 1},
      {With(base, frame, "XYZ_FRAME 0.4 0.3 abc 0.25 0.45 0.1 0.25 0.25 0.25"),
       "Error reading the XYZ_FRAME line of molecule 1: XYZ_FRAME 0.4 0.3 abc 0.25 0.45 0.1 0.25 0.25 0.25 (line 10)", 1},
      {With(base, frame, "XYZ_FRAME 0.3 0.3 0.3 0.35 0.35 0.35 0.25 0.25 0.25"),
       "XYZ_FRAME line of molecule 1: Get_Frame_Euler_Angles: the three points are coincident or collinear (line 10)", 1},
  };
  for (const Case& c : cases) {
    Read(c.text);
    SCOPED_TRACE(c.message);
    EXPECT_TRUE(IO_Formats_Error);
    EXPECT_EQ(Message(), " => " + Scratch("crystal.cfl") + ": " + c.message);
    EXPECT_EQ(crystal.N_Molecules, c.molecules);
    EXPECT_EQ(crystal.N_Free_Atoms, 0);
    for (int32_t j = 1; j <= crystal.N_Molecules; ++j) EXPECT_FALSE(crystal.Molecules(j).In_Crystal) << j;
  }
  // The molecule reader's message is copied whole.
  Read(cut);
  EXPECT_NE(Message().find(rt::trim(Molecule_Error_State.Molecule_Error_Message)), std::string::npos) << Message();

  // A structure that cannot be read ends the call before the molecules; its
  // message names the file and the line.
  Read(With(Crystal, 2, "Cell   10.0 11.0"));
  EXPECT_EQ(Message(), " => " + Scratch("crystal.cfl") + ": Bad Cell Parameters... (line 2)");
  EXPECT_EQ(crystal.N_Molecules, 0);
  EXPECT_EQ(crystal.N_Free_Atoms, 0);

  // Missing file; long lines and a huge atom count never crash.
  Read_Molecular_Crystal_File(Scratch("absent.cfl"), crystal);
  EXPECT_EQ(Message(), "The file " + Scratch("absent.cfl") + " does not exist");
  Read(With(With(Crystal, 13, "MOLEX 2000000000 DIM Zmatrix"), 1, "Title " + std::string(10000, 'M')));
  EXPECT_TRUE(IO_Formats_Error);
  EXPECT_EQ(crystal.N_Molecules, 1);
}

// A molecular crystal as read: the crystal, or the message of its refusal.
struct Crystal_Back {
  MOLECULAR_CRYSTAL_TYPE c;
};

std::string Read_Crystal_Copy(const std::string& path, Crystal_Back& back) {
  Reset_Molecule_Error();
  Read_Molecular_Crystal_File(path, back.c);
  return IO_Formats_Error ? Message() : std::string();
}

// The first part in which two reads differ; blank when they are the same.
std::string Crystal_Difference(const Crystal_Back& x, const Crystal_Back& y) {
  const MOLECULAR_CRYSTAL_TYPE &a = x.c, &b = y.c;
  for (int i = 1; i <= 3; ++i)
    if (a.Crystal_Cell.Lengths(i) != b.Crystal_Cell.Lengths(i) || a.Crystal_Cell.Angles(i) != b.Crystal_Cell.Angles(i))
      return "the cell";
  if (a.Space_Group.Number != b.Space_Group.Number || a.Space_Group.Multiplicity != b.Space_Group.Multiplicity)
    return "the group";
  if (a.N_Free_Atoms != b.N_Free_Atoms) return "the number of free atoms";
  for (int32_t k = 1; k <= a.N_Free_Atoms; ++k) {
    const ATOM_TYPE &p = a.Free_Atoms(k), &q = b.Free_Atoms(k);
    if (p.Label != q.Label || p.Biso != q.Biso || p.Occ != q.Occ || p.X(1) != q.X(1) || p.X(2) != q.X(2) || p.X(3) != q.X(3))
      return "free atom " + rt::trim(p.Label);
  }
  if (a.N_Molecules != b.N_Molecules) return "the number of molecules";
  for (int32_t j = 1; j <= a.N_Molecules; ++j) {
    const MOLECULE_TYPE &m = a.Molecules(j), &n = b.Molecules(j);
    const std::string which = "molecule " + rt::trim(m.Molecule_Name);
    if (m.Molecule_Name != n.Molecule_Name || m.N_Atoms != n.N_Atoms || m.Coordinates_Type != n.Coordinates_Type ||
        m.Orientation_Type != n.Orientation_Type || m.TLS_Type != n.TLS_Type || m.In_Crystal != n.In_Crystal)
      return which;
    for (int d = 1; d <= 3; ++d)
      if (m.Centre(d) != n.Centre(d) || m.Orientation(d) != n.Orientation(d)) return which + "'s placement";
    for (int32_t i = 1; i <= m.N_Atoms; ++i) {
      bool same = m.Atom_Name(i) == n.Atom_Name(i) && m.Atom_Species(i) == n.Atom_Species(i) && m.Biso(i) == n.Biso(i) &&
                  m.Occ(i) == n.Occ(i);
      for (int d = 1; d <= 3; ++d) same = same && m.Coor(d, i) == n.Coor(d, i) && m.Ref_Atoms(d, i) == n.Ref_Atoms(d, i);
      if (!same) return which + ", atom " + rt::trim(m.Atom_Name(i));
    }
  }
  return std::string();
}

// Every damaged copy of the crystal reads as the file or is refused naming
// the file and the line, but for the damages of the table below.
TEST(MolecularCrystalDamage, EveryDamagedCopyReadsAsTheFileOrIsRefusedWithItsLine) {
  std::string text;
  for (const std::string& l : Crystal) text += l + "\n";
  const auto any = [](const std::string&, const std::string&) { return true; };
  // The numbers of an atom line (free: after "Atom", label and species; in a
  // block: after name and species); -1 for another line.
  const auto numbers = [](const std::string& line, bool free) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    const bool keyword = !w.empty() && (rt::lower(w[0]) == "atom" || rt::upper(w[0]).rfind("MOLE", 0) == 0 ||
                                        rt::upper(w[0]).rfind("XYZ", 0) == 0);
    if (w.size() < 2 || keyword != free || (free && w.size() < 3) || !std::isalpha(static_cast<unsigned char>(w[1][0])))
      return -1;
    return static_cast<int>(w.size()) - (free ? 3 : 2);
  };
  const auto legal = [&](bool free, int least, int most) {
    return [=](const std::string& l, const std::string& d) {
      return numbers(l, free) >= 3 && numbers(d, free) >= least && numbers(d, free) <= most;
    };
  };
  const char* const free_counts = "a free atom line holds three to seven numbers: one dropped, doubled or split leaves "
                                  "another legal line";
  const char* const block_counts = "an atom line of a molecule holds up to eight numbers (a Z-matrix's first atoms "
                                   "fewer; the reference atoms, Biso and Occ have defaults): one dropped, or the line "
                                   "cut, leaves another legal line";
  std::vector<testing::Unseen> unseen = {
      {"file cut after the line", any,
       "a CFL file has no end mark: a file cut after a line reads what stands before the cut (a molecule whose frame "
       "line is lost stays where its block put it)"},
      {"file cut inside the line", any, "the same cut, inside a line"},
      {"value 1e30", any,
       "1e30 is a real a 4-byte real holds: a coordinate, B or occupancy of 1e30 reads as written (what the copy tests "
       "is that no reader converts it beyond its type, which the sanitizers stop)"},
      {"name given twice", [](const std::string& l, const std::string&) { return rt::upper(rt::adjustl(l)).rfind("XYZ", 0) == 0; },
       "a frame line given again at the end follows the last block, which it then places"},
  };
  unseen.push_back({"lines swapped",
                    [&](const std::string& l, const std::string& d) { return numbers(l, true) >= 3 && numbers(d, true) >= 3; },
                    "two free atom lines swapped list the same atoms in another order, as legal as the first"});
  unseen.push_back({"lines swapped",
                    [&](const std::string& l, const std::string& d) { return numbers(l, false) >= 3 && numbers(d, false) >= 3; },
                    "two atom lines of a block swapped list its atoms in another order (their reference atoms then name "
                    "other atoms: a fractional block keeps them, a Z-matrix refuses what it cannot build)"});
  for (const char* kind : {"number dropped", "number doubled", "number split", "tab inside a number"})
    unseen.push_back({kind, legal(true, 3, 7), free_counts});
  for (const char* kind : {"number dropped", "fields joined", "line cut"}) unseen.push_back({kind, legal(false, 0, 8), block_counts});
  unseen.push_back({"flipped byte",
                    [](const std::string& l, const std::string&) { return rt::upper(rt::adjustl(l)).rfind("MOLE", 0) == 0; },
                    "a molecule's name is the user's text: with a byte changed it is another name"});
  testing::Expect_Damaged_Copies_Read_By<Crystal_Back>({{"molecules.cfl", text}}, Read_Crystal_Copy, Crystal_Difference,
                                                       unseen, {"contains nothing"});
}

}  // namespace
}  // namespace zorl
