// The structure readers through the damaged-file contract (the
// diffractogram readers' in suite/common): the real and published CIFs and
// small VASP files, each cut at every line and damaged line by line; each
// copy reads as the intact file or is refused with a message naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "suite/common/messages.h"
#include "suite/common/file_io.h"
#include "suite/common/unit_pom.h"
#include "suite/common/tests/reader_contract.h"
#include "suite/common/tests/test_helpers.h"
#include "suite/structure/cif_reader.h"
#include "suite/structure/space_group_files.h"
#include "suite/structure/structure_options.h"
#include "suite/structure/vasp_box_jana.h"
#include "suite/structure/vzd_file.h"
#include "suite/structure/vzd_record.h"
#include "suite/structure/vze_file.h"
#include "suite/structure/wien2k_struct.h"
#include "suite/structure/tests/structure_test_support.h"

using namespace morvelan;
using namespace morvelan::test;

namespace {

// What a read leaves of the structure.
struct Structure {
  int result = 2;
  std::string group;
  std::vector<double> cell;
  std::vector<std::string> atoms;  // label, element, position, occupancy and B of each
};

Structure Take(int result, const tvzd& v) {
  Structure s;
  s.result = result;
  s.group = v.SpaceGroup.str();
  for (int k = 0; k < 3; ++k) {
    s.cell.push_back(v.CellLen[k]);
    s.cell.push_back(v.CellAng[k]);
  }
  for (int i = 1; i <= v.AtomCount; ++i) {
    std::ostringstream a;
    a.precision(12);
    a << v.Label[i].str() << " " << v.ElementSymbol[i].str() << " " << v.Xyz[i][0] << " " << v.Xyz[i][1] << " "
      << v.Xyz[i][2] << " " << v.Occupancy[i] << " " << v.Biso[i];
    if (i <= MaxAnisoAtoms && v.AnisoIsB[i])
      for (float u : v.Aniso[i]) a << " " << u;
    s.atoms.push_back(a.str());
  }
  return s;
}

bool Same(const Structure& a, const Structure& b) {
  if (a.group != b.group || a.atoms != b.atoms) return false;
  for (size_t k = 0; k < a.cell.size(); ++k)
    if (std::fabs(a.cell[k] - b.cell[k]) > 1e-9) return false;
  return true;
}

struct StructureReader {
  std::string name;
  std::function<int(const std::string&, tvzd&)> read;
  std::vector<std::string> fixtures;  // "real/", "published/" or a committed file name
  std::string extension;
  // A partner file the reader opens beside the damaged one, written intact
  // ("" for none): the Jana atoms and their cell and group are two files.
  std::string partner = "";
  bool tabs = true;  // a tab may stand for blanks (not in a format of columns)
  // the damages of AddFreshDamage too (signs, lines repeated and swapped,
  // fields joined, values beyond their type)
  bool fresh = false;
};

// A line of a loop's values (no data name, no reserved word, no comment):
// the rows an atom-site loop holds.
bool LoopRow(const std::string& line, size_t) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const char c = line[first];
  return c != '_' && c != '#' && c != ';' && line.compare(first, 5, "loop_") != 0 && line.compare(first, 5, "data_") != 0;
}

// An atom line of the suite's own files: a label and at least three numbers.
bool AtomLine(const std::string& line, size_t) {
  const std::vector<std::string> words = SplitItems(CompactSpaces(line), ' ');
  double x = 0;
  return words.size() >= 4 && !StrToRealPlain(words[0], x) && StrToRealPlain(words[1], x) && line.find('#') == std::string::npos;
}

// A VASP position line: its first three words are numbers.
bool PositionLine(const std::string& line, size_t) {
  const std::vector<std::string> words = SplitItems(CompactSpaces(line), ' ');
  double x = 0;
  return words.size() >= 3 && StrToRealPlain(words[0], x) && StrToRealPlain(words[1], x) && StrToRealPlain(words[2], x);
}

// A line of whole numbers alone (a VASP line of counts).
bool CountsOnly(const std::string& line, size_t) {
  const std::vector<std::string> words = SplitItems(CompactSpaces(line), ' ');
  return !words.empty() && std::all_of(words.begin(), words.end(), [](const std::string& w) { return contract::Whole(w); });
}

// A cell line of a .vzd: a length, an angle and their uncertainties.
bool CellOfVzd(const std::string& line, size_t) { return contract::Numbers(line).size() == 4; }

// Whether the damaged word of a Jana line is its refinement keys: flags
// alone, no decimal point.
bool JanaKeys(const std::string& line, size_t column) {
  if (column == std::string::npos) return false;
  const size_t end = line.find(' ', column);
  const std::string word = line.substr(column, end == std::string::npos ? std::string::npos : end - column);
  return !word.empty() && word.find_first_not_of("01") == std::string::npos;
}

// Whether the damaged number of a Jana line is the one before its keys,
// which end the line.
bool BeforeTheKeys(const std::string& line, size_t column) {
  const size_t end = column == std::string::npos ? column : line.find(' ', column);
  const size_t next = end == std::string::npos ? end : line.find_first_not_of(' ', end);
  return next != std::string::npos && line.find(' ', next) == std::string::npos && JanaKeys(line, next);
}

// The damages no reader can tell: each copy may read as a legal file.
const std::vector<contract::Untellable>& Table() {
  static const std::vector<contract::Untellable> t = {
      {"cif", "cut after the line", "", "", "a CIF declares no count of atoms: cut after an atom row it is a smaller structure",
       "", LoopRow},
      {"cif", "line removed", "", "", "an atom row removed leaves a legal structure of one atom fewer", "", LoopRow},
      {"cif", "letter changed", "", "", "a label or type symbol changed names another atom or element"},
      {"vasp", "letter changed", "", "", "a species word changed names another element"},
      {"box", "cut after the line", "", "", "a box file declares no count of atoms: cut after an atom line it is a smaller structure"},
      {"box", "line removed", "", "", "an atom line removed leaves a legal structure of one atom fewer"},
      {"box", "letter changed", "", "", "a label changed names another atom"},
      {"jana", "cut inside the line", "spgroup", "",
       "a group symbol cut short (R-3m to R) may be another symbol; the group is looked up when its symmetry is loaded"},
      // the suite's own structure files declare no count of atoms (.vze), or
      // hold the labels and group symbols as free text
      {"vze", "line removed", "", "", "an atom line removed leaves a legal file of one atom fewer", "", AtomLine},
      {"vze", "cut after the line", "", "", "a .vze declares no count of atoms: cut after an atom line it is a smaller structure", "", AtomLine},
      {"vze", "letter changed", "", "", "a label changed names another atom", "", AtomLine},
      {"vzd", "letter changed", "", "", "a label changed names another atom", "", AtomLine},
      {"vzd", "letter changed", "Fm-3m", "", "a group symbol changed is another symbol, looked up when the symmetry is loaded"},
      {"wien2k", "letter changed", "NPT=", "", "an atom's name changed names another atom (its element from its name)"},
      {"vasp", "line removed", "", "",
       "the species line removed leaves a legal file of the older layout (the reader says the atoms keep their marks)"},
      {"box", "lines swapped", "", "", "two atom lines swapped list the same atoms in another order, as legal as the first", "",
       AtomLine},
      {"box", "value 1e30", "", "", "1e30 is a real: a cell length or a coordinate of 1e30 reads as written"},
      {"jana", "value 1e30", "", "", "1e30 is a real: a cell length, parameter or displacement of 1e30 reads as written"},
      {"jana", "plus sign", "", "", "the refinement keys are a word of flags (0001), not a number: +0001 is refused at its line",
       "", JanaKeys},
      // the .m40 counts its atoms, not its lines: a line repeated shows
      // where the next part's shape fails (the s.u. block's head)
      {"jana", "line repeated", "", "", "refused with the file and a later line, where the next part's shape fails"},
      {"jana", "block repeated", "", "", "refused with the file and a later line, where the next part's shape fails"},
      {"jana", "fields joined", "", "",
       "the refinement keys are optional (a line without them reads): the last value joined to them is a number of more "
       "decimals", "", BeforeTheKeys},
      // the suite's own files: reals without bounds, atoms in any order
      {"vze", "value 1e30", "", "", "1e30 is a real: a cell length or a coordinate of 1e30 reads as written"},
      {"vze", "value beyond int", "", "", "a coordinate is a real: 2147483650 reads as written", "", AtomLine},
      {"vze", "lines swapped", "", "", "two atom lines swapped list the same atoms in another order, as legal as the first", "",
       AtomLine},
      {"vzd", "value 1e30", "", "", "1e30 is a real: a cell length or a coordinate of 1e30 reads as written"},
      {"vzd", "lines swapped", "", "", "two atom lines swapped list the same atoms in another order, as legal as the first", "",
       AtomLine},
      {"vzd", "line repeated", "", "",
       "the three cell lines have one layout: the first given twice shows at the group's line, where the last of them "
       "stands", "", CellOfVzd},
      // a CIF's reals have no bounds, its loops' columns and rows no order
      {"cif", "value 1e30", "", "", "1e30 is a real: a cell length or a coordinate of 1e30 reads as written"},
      {"cif", "lines swapped", "_atom_site", "_atom_site",
       "two data names of a loop's head swapped swap their columns: a legal loop of other values, or one refused at its "
       "first row"},
      {"cif", "lines swapped", "", "", "two atom rows swapped list the same atoms in another order, as legal as the first",
       "", LoopRow},
      {"cif", "lines swapped", "", "loop_",
       "an item swapped with the loop_ after it heads the loop: a legal loop of one name and value, refused where the "
       "values after it are no item"},
      // VASP positions are reals in any order; the counts go by tabs too
      {"vasp", "value 1e30", "", "", "1e30 is a real: a coordinate of 1e30 reads as written", "", PositionLine},
      {"vasp", "lines swapped", "", "",
       "two position lines swapped give the atoms in another order (the counts say only how many of each species)", "",
       PositionLine},
      {"vasp", "tab inside a number", "", "",
       "a tab separates counts as a blank does: a count split by one is two, refused where a position outruns them", "",
       CountsOnly},
      {"jana", "fields joined", "    3    0", "",
       "the atom count joined to the next field is a larger count: refused where its atoms run into the s.u. block"},
  };
  return t;
}

// Refusals of a part the file lacks: they name no line, there being none.
bool Lacking(const std::vector<std::string>& messages) {
  static const char* const lacking[] = {"missing", "no atom sites", "No Space Group", "the file ends before", "holds no",
                                        "not found"};
  for (const std::string& m : messages)
    for (const char* l : lacking)
      if (m.find(l) != std::string::npos) return true;
  return false;
}

class ReaderContract : public StructurePoolTest {
protected:
  void SetUp() override {
    StructurePoolTest::SetUp();
    SpgDir = std::string(MORVELAN_SOURCE_DIR) + "/suite/structure/data/spg";
  }
  void TearDown() override {
    SpgDir.clear();
    StructurePoolTest::TearDown();
  }
  static std::string Fixture(const std::string& name) {
    if (name.rfind("real/", 0) == 0) return std::string(MORVELAN_TESTDATA_DIR) + "/" + name;
    if (name.rfind("published/", 0) == 0) return std::string(MORVELAN_PUBLISHED_CIFS_DIR) + "/" + name.substr(10);
    return std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/readers/" + name;
  }
};

}  // namespace

TEST_F(ReaderContract, StructureReaders) {
  auto jana = [](const std::string& p, tvzd& v) {
    int component = 0;
    return ReadJana(p, v, component);
  };
  auto wien = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadStruct(name, v, TOptions());
  };
  auto vze = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadVze(name, v);
  };
  auto vzd = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadVzd(name, v);
  };
  const std::vector<StructureReader> readers = {
      {"cif", [](const std::string& p, tvzd& v) { return ReadCifFile(p, v); },
       {"real/Calcite.cif", "real/bi2te3.cif", "published/Fe2O3-Hematite.cif"}, ".cif", "", true, true},
      {"vasp", [](const std::string& p, tvzd& v) { return ReadVasp(p, v); },
       {"cds.vaspin", "lifepo4.vaspin", "nacl_selective.vaspin"}, ".vaspin", "", true, true},
      {"box", [](const std::string& p, tvzd& v) { return ReadBox(p, v); }, {"lifepo4.box"}, ".box", "", true, true},
      // (the .m40 and WIEN2k files are columns)
      {"jana", jana, {"bi2te3.m40"}, ".m40", "bi2te3.m50", false, true},
      {"jana", jana, {"bi2te3.m50"}, ".m50", "bi2te3.m40", true, true},
      {"wien2k", wien, {"rutile.struct"}, ".struct", "", false, true},
      {"vze", vze, {"nacl.vze"}, ".vze", "", true, true},
      {"vzd", vzd, {"nacl.vzd"}, ".vzd", "", true, true},
  };
  std::vector<size_t> used(Table().size());
  bool allFixtures = true;
  for (const StructureReader& reader : readers) {
    for (const std::string& fixture : reader.fixtures) {
      SCOPED_TRACE(reader.name + " " + fixture);
      // the real files lie beside the checkout; a plain clone reads the others
      if (!contract::Present(Fixture(fixture))) {
        allFixtures = false;
        continue;
      }
      const std::string text = testfiles::ReadAll(Fixture(fixture));
      tvzd& v = vzdp[1];
      if (!reader.partner.empty()) {
        const std::string ext = reader.partner.substr(reader.partner.rfind('.'));
        const std::string partner = testfiles::ReadAll(Fixture(reader.partner));
        Write("intact" + ext, partner);
        Write("copy" + ext, partner);
        Write("legal" + ext, partner);
      }
      Write("intact" + reader.extension, text);
      const Structure intact = Take(reader.read(Path("intact" + reader.extension), v), v);
      ASSERT_EQ(intact.result, 0) << testing::PrintToString(PendingMessages());
      ASSERT_FALSE(intact.atoms.empty());
      ClearMessages();
      for (const contract::Damaged& legal : contract::LegalVariants(text, reader.tabs)) {
        Write("legal" + reader.extension, legal.text);
        const Structure got = Take(reader.read(Path("legal" + reader.extension), v), v);
        EXPECT_TRUE(got.result == 0 && Same(got, intact))
            << reader.name << " " << fixture << ": the legal variant " << legal.kind << " reads otherwise (result "
            << got.result << "): " << testing::PrintToString(PendingMessages());
        ClearMessages();
      }
      const std::string p = Path("copy" + reader.extension);
      contract::RunCopies(
          contract::DamagedCopies(text, 400, true, reader.fresh), text, p,
          [&](const contract::Damaged& d) {
            Write("copy" + reader.extension, d.text);
            const Structure got = Take(reader.read(p, v), v);
            contract::Outcome o{got.result != 0, Same(got, intact), false, PendingMessages(),
                                std::to_string(got.atoms.size()) + " atoms against " + std::to_string(intact.atoms.size()) +
                                    ", group " + got.group};
            ClearMessages();
            return o;
          },
          {reader.name, &Table(), &used, true, true, Lacking});
    }
  }
  contract::ExpectEveryRowFires(Table(), used, allFixtures);
}

namespace {

// A field file each reader refuses with one message, "<path>: <message>".
struct FieldRefusal {
  const char* name;
  std::function<int(const std::string&, tvzd&)> read;
  const char* message;
};

void ExpectRefusals(const std::string& folder, const std::vector<FieldRefusal>& refused, tvzd& v) {
  for (const FieldRefusal& c : refused) {
    const std::string p = folder + c.name;
    if (!contract::Present(p)) continue;
    ClearMessages();
    EXPECT_EQ(c.read(p, v), 2) << c.name;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{p + ": " + c.message}) << c.name;
    ClearMessages();
  }
}

}  // namespace

// The smallest damaged copies of published structures and VASP files that
// the readers once read as good: each refused with the file and the line,
// or read right.
TEST_F(ReaderContract, ReadersHostileCopies) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile/";
  auto cif = [](const std::string& p, tvzd& v) { return ReadCifFile(p, v); };
  auto vasp = [](const std::string& p, tvzd& v) { return ReadVasp(p, v); };
  ExpectRefusals(folder, {
      {"cif_suite_item_two_values_first_taken.cif", cif, "line 4: _cell_length_b holds 2 values: 3.86 697462"},
      {"cif_suite_unclosed_quote_line_skipped.cif", cif, "line 8: a quote that is not closed: \"cell_angle_gamma 60.0"},
      {"cif_suite_no_symmetry_read_as_P1.cif", cif, "No Space Group/No Symmetry information in this file"},
      {"cif_suite_control_char_element.cif", cif, "line 16: a control byte (code 3): i Si2 0.25 0.25 0.25"},
      {"vasp_position_four_numbers.vaspin", vasp,
       "ERROR line 11: 0.3333330000000032 0.6666669999999968 0.6666669999999968 0.3768458498402519: the position of "
       "atom 3 of 4: 4 numbers, a position holds 3"},
      {"vasp_vector_split_number.vaspin", vasp,
       "ERROR line 3: 4.170 4589747753724 0.0000000000000000: a lattice vector of 4.59E12 A, a number split in two?"},
      {"vasp_vector_letter_in_number.vaspin", vasp,
       "ERROR line 4: -2.08x52299788115007 3.6117232476351271 -0.0000000000000000: -2.08x52299788115007 is no number"},
      {"vasp_count_dropped.vaspin", vasp, "ERROR line 7: 2: 1 count(s) for the 2 species Cd S"},
  }, vzdp[1]);
  // each operator twice: the four distinct ones are those of P 1 2/c 1
  // (the C centring is not among them), not eight operators named C2/c
  const std::string twice = folder + "cif_suite_duplicate_operators_kept.cif";
  if (!contract::Present(twice)) return;
  ClearMessages();
  tvzd& v = vzdp[1];
  ASSERT_EQ(ReadCifFile(twice, v), 0);
  EXPECT_EQ(v.SpaceGroup.str(), "P2/c");
  UpdateVzd(v);
  ASSERT_EQ(LoadSymmetry(v), 0);
  EXPECT_EQ(v.SymOpCount, 4);
  ClearMessages();
}

// The second round's smallest files: the legal ones read right, the damaged
// ones refused with the file and the line.
TEST_F(ReaderContract, ReadersHostileSecondSet) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-2/";
  auto cif = [](const std::string& p, tvzd& v) { return ReadCifFile(p, v); };
  auto vasp = [](const std::string& p, tvzd& v) { return ReadVasp(p, v); };
  auto jana = [](const std::string& p, tvzd& v) {
    int component = 0;
    return ReadJana(p, v, component);
  };
  auto wien = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadStruct(name, v, TOptions());
  };
  auto vze = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadVze(name, v);
  };
  auto vzd = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadVzd(name, v);
  };
  const struct {
    const char* name;
    std::function<int(const std::string&, tvzd&)> read;
    const char* refusal;  // after "<path>: "; "" for a legal file
    const char* group;    // of a legal file
    int atoms;
    const char* refusing = nullptr;  // the file the refusal names, when another than the one opened
  } cases[] = {
      {"cif_suite_one_operator_item_refused.cif", cif, "", "P1", 2},
      {"cif_suite_upper_case_loop_refused.cif", cif, "", "Fm-3m", 2},
      {"cif_suite_upper_case_names_refused.cif", cif, "", "Fm-3m", 2},
      {"cif_suite_star_in_number_multiplies.cif", cif,
       "line 16: _atom_site_fract_z '0.5*3' of atom Cl1 cannot be read", "", 0},
      {"cif_suite_number_as_element.cif", cif, "line 17: _atom_site_type_symbol '0.5' names no element", "", 0},
      {"cif_suite_rows_after_stray_names_dropped.cif", cif, "line 16: _atom_site_fract_x is given twice (lines 12 and 16)", "", 0},
      {"jana_symbol_used_against_number_and_operators.m40", jana,
       "ERROR line 19: spgroup P-1 166 1: the symbol P-1 is group 2, not 166", "", 0,
       "jana_symbol_used_against_number_and_operators.m50"},
      {"vasp_non_ascii_species_taken.vaspin", vasp,
       "ERROR line 6: \xEAn P: a byte that is no letter of an element symbol (code 234)", "", 0},
      {"wien2k_empty_read_as_good.struct", wien, "ERROR line 1: the file ends before its title", "", 0},
      {"wien2k_cell_number_doubled_shifts_columns.struct", wien,
       "ERROR line 4: 8.679512 8.679512 8.679512 5.591700 90.000000 90.000000 90.000000: more than the six fields of a "
       "cell", "", 0},
      {"vze_empty_read_as_good.vze", vze, "ERROR line 1: the file ends before its title", "", 0},
      {"vze_letter_in_coordinate_read_as_0.vze", vze, "ERROR line 5: CL2 0 0.5x 0 1 0.00 0: 0.5x is no coordinate", "", 0},
      {"vzd_cut_before_count_line_read_as_good.vzd", vzd, "ERROR line 6: the file ends before its count of atoms", "", 0},
      {"vzd_letter_in_occupancy_read_as_0.vzd", vzd, "ERROR line 8: CL2 0.000000 0.500000 0.000000 0.000 1.k000 0.00: 1.k000 is no number", "", 0},
      {"vzd_trailing_blanks_after_origin_symbol_lose_group.vzd", vzd, "", "I41/amdS", -1},
  };
  for (const auto& c : cases) {
    const std::string p = folder + c.name;
    if (!contract::Present(p)) continue;
    ClearMessages();
    tvzd& v = vzdp[1];
    const int result = c.read(p, v);
    const std::vector<std::string> m = PendingMessages();
    ClearMessages();
    if (*c.refusal) {
      EXPECT_EQ(result, 2) << c.name;
      EXPECT_EQ(m, std::vector<std::string>{(c.refusing ? folder + c.refusing : p) + ": " + c.refusal}) << c.name;
      continue;
    }
    EXPECT_EQ(result, 0) << c.name << " " << testing::PrintToString(m);
    EXPECT_EQ(v.SpaceGroup.str(), c.group) << c.name;
    if (c.atoms >= 0) {
      EXPECT_EQ(v.AtomCount, c.atoms) << c.name;
    }
    UpdateVzd(v);
    EXPECT_EQ(LoadSymmetry(v), 0) << c.name << " " << testing::PrintToString(PendingMessages());
    ClearMessages();
  }
}

// The third round's smallest files: each damaged one refused with its file
// and line, where it was read differently without a word.
TEST_F(ReaderContract, ReadersHostileThirdSet) {
  const std::string folder = std::string(MORVELAN_TESTDATA_DIR) + "/readers-hostile-3/";
  auto cif = [](const std::string& p, tvzd& v) { return ReadCifFile(p, v); };
  auto wien = [](const std::string& p, tvzd& v) {
    std::string name = p;
    TOptions o;
    o.WienOpenSymm = true;
    return ReadStruct(name, v, o);
  };
  auto vze = [](const std::string& p, tvzd& v) {
    std::string name = p;
    return ReadVze(name, v);
  };
  ExpectRefusals(folder, {
      {"cif_suite_data_name_twice_last_taken.cif", cif, "line 5: _cell_length_c is given twice (lines 4 and 5)"},
      {"wien2k_cell_numbers_joined_gamma_20.struct", wien,
       "ERROR line 4: 6.028823 6.028822 32.95588390.000000 90.000000120.000006: field 4 (columns 31-40) does not end "
       "at column 40: numbers joined or shifted"},
      {"wien2k_operator_number_dropped_read_as_other_operator.struct", wien,
       "ERROR line 70: -1 0 0: 3 numbers, a row of operation 7 holds 4"},
      {"vze_cell_line_cut_read_as_cubic.vze", vze, "ERROR line 2: 5.380(1): 1 number(s), the cell of Pbnm needs 3"},
  }, vzdp[1]);
}

// The same faults in small files of the project, read in a plain clone too:
// legal forms read as the plain file, damaged ones refused with the line.
TEST_F(ReaderContract, LegalVariantsAndDamageInSmallFiles) {
  const std::string atoms = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                            "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n";
  const std::string cubic = "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n_cell_angle_alpha 90\n"
                            "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\n";
  const std::string plain = cubic + atoms;
  auto upper = [](std::string s, const std::string& from) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + 1))
      for (size_t k = p; k < p + from.size(); ++k) s[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[k])));
    return s;
  };
  auto crlf = [](const std::string& s) { return testfiles::Replace(s, "\n", "\r\n"); };
  const struct {
    std::string text, refusal;  // "" for a legal form, read as `plain`
  } cif[] = {
      {crlf(plain), ""},
      {"\xEF\xBB\xBF" + plain, ""},
      {testfiles::Replace(plain, "Cl1 Cl 0.5 0.5 0.5\n", "Cl1\tCl 0.5 0.5 0.5   \n"), ""},
      {plain.substr(0, plain.size() - 1), ""},
      {testfiles::Replace(plain, "loop_", "LOOP_"), ""},
      {upper(upper(upper(plain, "_cell_length"), "_atom_site_"), "_symmetry_space"), ""},
      // damage: a number with '*', a numeric type symbol, rows after stray data names
      {testfiles::Replace(plain, "Cl 0.5 0.5 0.5", "Cl 0.5 0.5 0.5*3"), "line 16: _atom_site_fract_z '0.5*3' of atom Cl1 cannot be read"},
      {plain + "0.5 0.5 0.5 0.5 0.5\n", "line 17: _atom_site_type_symbol '0.5' names no element"},
      {testfiles::Replace(plain, "Cl1 Cl", "_atom_site_fract_x\n_atom_site_fract_y\nCl1 Cl"), "line 16: _atom_site_fract_x is given twice (lines 12 and 16)"},
      {testfiles::Replace(plain, "_symmetry_space", "_symmetry_cell_setting\n_symmetry_space"),
       "line 8: _symmetry_cell_setting has no value"},
      // a hexagonal cell without its gamma is no cell of 90 degrees
      {testfiles::Replace(testfiles::Replace(plain, "_cell_angle_gamma 90\n", ""), "F m -3 m", "P 63/m m c"),
       "_cell_angle_gamma missing: the group does not fix it"},
  };
  tvzd& v = vzdp[1];
  Write("plain.cif", plain);
  ASSERT_EQ(ReadCifFile(Path("plain.cif"), v), 0) << testing::PrintToString(PendingMessages());
  const Structure intact = Take(0, v);
  for (const auto& c : cif) {
    Write("v.cif", c.text);
    ClearMessages();
    const int result = ReadCifFile(Path("v.cif"), v);
    const std::vector<std::string> m = PendingMessages();
    ClearMessages();
    if (c.refusal.empty()) {
      EXPECT_EQ(result, 0) << c.text << testing::PrintToString(m);
      EXPECT_TRUE(Same(Take(result, v), intact)) << c.text;
    } else {
      EXPECT_EQ(result, 2) << c.text;
      EXPECT_EQ(m, std::vector<std::string>{Path("v.cif") + ": " + c.refusal}) << c.text;
    }
  }
  // the one operator of P 1 as a plain item, on its line or the next
  for (const char* item : {"_symmetry_equiv_pos_as_xyz x,y,z\n", "_symmetry_equiv_pos_as_xyz\n'x, y, z'\n"}) {
    Write("p1.cif", testfiles::Replace(plain, "_symmetry_space_group_name_H-M 'F m -3 m'\n", item));
    ClearMessages();
    ASSERT_EQ(ReadCifFile(Path("p1.cif"), v), 0) << item << testing::PrintToString(PendingMessages());
    EXPECT_EQ(v.SpaceGroup.str(), "P1") << item;
    EXPECT_EQ(v.AtomCount, 2) << item;
  }

  // Jana: the symbol against its number and the file's own operators
  const std::string m40 = testfiles::ReadAll(Fixture("bi2te3.m40"));
  const std::string m50 = testfiles::ReadAll(Fixture("bi2te3.m50"));
  ASSERT_NE(m50.find("spgroup R-3m 166"), std::string::npos);
  Write("j.m40", m40);
  const struct {
    std::string from, to, refusal;
  } jana[] = {
      {"spgroup R-3m 166", "spgroup P-1 166", "the symbol P-1 is group 2, not 166"},
      {"spgroup R-3m 166", "spgroup P-1 2", "the symbol P-1 is group 2, the file's 12 operators (lattice R) are those of group 166"},
  };
  for (const auto& c : jana) {
    Write("j.m50", testfiles::Replace(m50, c.from, c.to));
    ClearMessages();
    int component = 0;
    EXPECT_EQ(ReadJana(Path("j.m40"), v, component), 2) << c.to;
    const std::vector<std::string> m = PendingMessages();
    ASSERT_EQ(m.size(), 1u) << c.to << testing::PrintToString(m);
    EXPECT_NE(m[0].find(Path("j.m50") + ": ERROR line "), std::string::npos) << m[0];
    EXPECT_NE(m[0].find(c.refusal), std::string::npos) << m[0];
  }

  // VASP: a lattice vector of 10,000 A or more is a number split in two; a
  // species word with a byte beyond ASCII names no element
  const std::string cds = testfiles::ReadAll(Fixture("cds.vaspin"));
  const std::vector<std::string> lines = contract::SplitLines(cds);
  ASSERT_GE(lines.size(), 8u);
  std::vector<std::string> longer = lines;
  longer[2] = "  10000.5 0.0 0.0";
  std::vector<std::string> accented = lines;
  accented[5] = "C\xC3\xA4 S";
  for (const auto& [copy, why] : {std::pair{longer, std::string("ERROR line 3: 10000.5 0.0 0.0: a lattice vector of 1E4 A, a number split in two?")},
                                  std::pair{accented, std::string("ERROR line 6: C\xC3\xA4 S: a byte that is no letter of an element symbol (code 195)")}}) {
    Write("d.vaspin", contract::JoinLines(copy, 0, copy.size()));
    ClearMessages();
    EXPECT_EQ(ReadVasp(Path("d.vaspin"), v), 2) << why;
    EXPECT_EQ(PendingMessages(), std::vector<std::string>{Path("d.vaspin") + ": " + why});
  }
  ClearMessages();
}
