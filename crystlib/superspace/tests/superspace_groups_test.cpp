/*
 * Checks superspace groups from operator symbols up to whole groups built from operators, keyword
 * lines or a small database held in memory. The resulting groups are then passed on to the average
 * space group, the magnetic average, the listing and the site stabilizer, and compared with known
 * counts, symbols and reference operators. Errors are reported through global state, so the
 * fixture clears it before each of its tests, and tests that provoke several errors clear it again
 * in between. Listings are written to a temporary file through unit 40 and read back line by line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <set>
#include <sstream>

#include "crystlib/superspace/tests/superspace_test_support.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {
namespace {

class SuperspaceGroups : public ::testing::Test {
 protected:
  // The error records and the database are globals that outlive a test. Without these resets, an
  // error or a filled database from one test would be seen by the next.
  void SetUp() override {
    SSG_Error_State.reset();
    Group_Error_State.reset();
    SSG_DATABASE.reset();
  }
};

SYMM_OPER_TYPE op(const std::string& symbol) {
  SYMM_OPER_TYPE o;
  Symm_Oper_From_Symbol(symbol, o);
  // A failed expectation does not stop the test, so the operator is returned even when the symbol
  // could not be read.
  EXPECT_FALSE(Group_Error_State.error) << symbol;
  return o;
}

std::string sym(const SPG_TYPE& g, int32_t i) { return rt::trim(g.Symb_Op(i)); }

// Every product of two operators of the group is again one of them.
bool closed(const SPG_TYPE& g) {
  for (int32_t i = 1; i <= g.Multiplicity; ++i)
    for (int32_t j = 1; j <= g.Multiplicity; ++j) {
      // A single product that matches no operator settles the answer. The search is cubic in the
      // multiplicity, which is acceptable for the small groups used here.
      const SYMM_OPER_TYPE p = Multiply_Symm_Oper(g.Op(i), g.Op(j));
      bool found = false;
      for (int32_t k = 1; k <= g.Multiplicity && !found; ++k) found = Equal_Symm_Oper(g.Op(k), p);
      if (!found) return false;
    }
  return true;
}

TEST_F(SuperspaceGroups, OperatorSymbolsReadAndWrite) {
  const SYMM_OPER_TYPE a = op("-x+1/2,y,-z,-t+1/2,-1");
  // Four coordinates and the translation column make order 5. The trailing -1 is the time
  // inversion and takes no row of its own.
  ASSERT_EQ(a.Mat.size(1), 5);
  EXPECT_EQ(a.Time_Inv, -1);
  EXPECT_EQ(a.Det, 1);
  EXPECT_EQ(rt::trim(Get_Symb_Op_From_Mat(a.Mat, "xyz", &a.Time_Inv)), "-x+1/2,y,-z,-t+1/2,-1");
  // Without the pointer to the time inversion, the symbol ends after the last coordinate.
  EXPECT_EQ(rt::trim(Get_Symb_Op_From_Mat(a.Mat, "x1x2x3")), "-x1+1/2,x2,-x3,-x4+1/2");
  const SYMM_OPER_TYPE b = op("x1,x2-x1,x3,x4+x3");
  EXPECT_EQ(b.Mat.size(1), 5);  // no integer last item: commas + 2
  EXPECT_EQ(rt::trim(Get_Symb_Op_From_Mat(b.Mat, "xyz")), "x,-x+y,z,z+t");
  SYMM_OPER_TYPE bad;
  Symm_Oper_From_Symbol("x,y,w+q,1", bad);  // w is coordinate 7 of a 4x4 operator
  EXPECT_TRUE(Group_Error_State.error);
}

TEST_F(SuperspaceGroups, FromOperatorsEdgeCases) {
  struct Case {
    std::vector<std::string> ops;
    int32_t multiplicity, centred, lat, alat, magtype;
    std::string centrosymmetry;
  };
  // The cases cover the three values of Centred: 1 without a centre, 0 with a centre away from the
  // origin, 2 with a centre at the origin. A pure translation with time inversion counts as an
  // anti-translation and gives type 4. In the last case two generators give 4 operators, the
  // two-fold set times the centring.
  const std::vector<Case> cases = {
      {{"x,y,z,t,1"}, 1, 1, 0, 0, 3, "Acentric"},
      {{"-x,-y,-z,-t+1/2,1"}, 2, 0, 0, 0, 3, "Centric with centre NOT at origin"},
      {{"-x,-y,-z,-t,-1"}, 2, 2, 0, 0, 3, "Centre of symmetry at origin associated with time inversion"},
      {{"x,y,z,t+1/2,-1"}, 2, 1, 0, 1, 4, "Acentric"},
      {{"x+1/2,y+1/2,z,t,1", "-x,-y,z,-t,1"}, 4, 1, 1, 0, 3, "Acentric"},
  };
  for (const Case& c : cases) {
    std::vector<SYMM_OPER_TYPE> ops;
    for (const auto& s : c.ops) ops.push_back(op(s));
    SUPERSPACEGROUP_TYPE g;
    Set_SSG_From_Operators(static_cast<int32_t>(ops.size()), ops, g);
    SCOPED_TRACE(c.ops.front());
    EXPECT_EQ(g.Multiplicity, c.multiplicity);
    EXPECT_EQ(g.Centred, c.centred);
    EXPECT_EQ(g.Num_Lat, c.lat);
    EXPECT_EQ(g.Num_aLat, c.alat);
    EXPECT_EQ(g.MagType, c.magtype);
    EXPECT_EQ(g.Centrosymmetry, c.centrosymmetry);
    EXPECT_FALSE(g.Standard_Setting);
    EXPECT_EQ(g.d, 1);
    // The identity comes first whether or not it was among the operators passed in.
    EXPECT_EQ(sym(g, 1), "x1,x2,x3,x4,1");
    EXPECT_TRUE(closed(g));
  }
  // The centre of -x,-y,-z,-t+1/2 lies at (0,0,0,1/4); the anti-translation is
  // listed as such; the identity given in the middle still comes first.
  std::vector<SYMM_OPER_TYPE> ops{op("-x,-y,-z,-t+1/2,1")};
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Operators(1, ops, g);
  EXPECT_EQ(rt::trim(Rational_To_Text(g.Centre_coord(4))), "1/4");
  // Three operators are given and the product of the two two-folds, -x,y,-z,-t, is the fourth. The
  // checks on positions 2 and 3 show that the given operators keep their order once the identity
  // is moved to the front.
  ops = {op("-x,-y,z,t,1"), op("x,y,z,t,1"), op("x,-y,-z,-t,1")};
  Set_SSG_From_Operators(3, ops, g);
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(sym(g, 2), "-x1,-x2,x3,x4,1");
  EXPECT_EQ(sym(g, 3), "x1,-x2,-x3,-x4,1");
}

TEST_F(SuperspaceGroups, ReadingKeywordLines) {
  ESSGROUP_TYPE g;
  KVECT_INFO_TYPE k;
  CELL_TYPE cell;
  // Several sources for the operators appear together here: GENERATORS, GENR and SSG_NUM. If the
  // GENR line took part, the multiplicity would be 4 instead of 2; if the number took part, the
  // database would have to be opened at "nowhere".
  const std::vector<std::string> lines = {
      "! a comment",
      "Pnma(00g)000  62.1.9.1  <-- superspace group symbol",
      "DIMD 1",
      "N_QC 2",
      "CELL 5.0 6.0 7.0 90 90 90",
      "KVEC 0.3 0 0 2 0.8",
      "Q_COEFF",
      "  1",
      "  2",
      "GENERATORS x,y,z,t;-x,-y,-z,-t",
      "GENR -x,y,z,t",
      "SSG_NUM 44"};
  Readn_set_SuperSpace_Group("nowhere", lines, g, &cell, &k);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  EXPECT_EQ(g.Op_Dimension, 5);
  EXPECT_EQ(g.d, 1);
  EXPECT_EQ(g.Multiplicity, 2);  // the GENERATORS text alone decides
  EXPECT_EQ(g.Centrosymmetry, "Centrosymmetric");
  EXPECT_EQ(g.SSG_Symbol, "Pnma(00g)000");
  EXPECT_EQ(g.SSG_Number_Text, "62.1.9.1");
  EXPECT_EQ(g.Lattice_Letter, "P");
  EXPECT_EQ(g.Point_Group, "-1");
  EXPECT_EQ(g.Generators_List, "x,y,z,t;-x,-y,-z,-t");
  ASSERT_EQ(g.Real_Ops.size(3), 2);
  // Element (4,4) of the second operator is the factor of t in -x,-y,-z,-t.
  EXPECT_FLOAT_EQ(g.Real_Ops(4, 4, 2), -1.0f);
  EXPECT_FLOAT_EQ(k.Kv(1, 1), 0.3f);
  // After its three components the KVEC line gives the number of harmonics, 2, and the
  // sin(theta)/lambda limit, 0.8.
  EXPECT_EQ(k.Nharm(1), 2);
  EXPECT_FLOAT_EQ(k.Sintl_Max(1), 0.8f);
  EXPECT_FLOAT_EQ(g.Kvec(1, 1), 0.3f);
  EXPECT_EQ(k.Q_Coeff(1, 1), 1);
  EXPECT_EQ(k.Q_Coeff(1, 2), 2);
  EXPECT_FLOAT_EQ(cell.Lengths(3), 7.0f);
}

TEST_F(SuperspaceGroups, ReadingChoosesSourceAndReportsErrors) {
  // Twelve GENR lines: the first nine and the twelfth build the group.
  std::vector<std::string> lines;
  // Eleven copies of one translation add nothing after the first, so the twelfth line makes the
  // difference: the translation and the inversion together give 4 operators, while the translation
  // alone would give 2.
  for (int i = 0; i < 11; ++i) lines.push_back("GENR x,y,z,t+1/2");
  lines.push_back("GENR -x,-y,-z,-t");
  SUPERSPACEGROUP_TYPE g;
  Readn_set_SuperSpace_Group("nowhere", lines, g);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.Num_Lat, 1);

  // A C-centred group takes its letter from the centring, not "P".
  Readn_set_SuperSpace_Group("nowhere", {"GENERATORS x+1/2,y+1/2,z,t;-x,-y,z,-t"}, g);
  ASSERT_FALSE(SSG_Error_State.error);
  EXPECT_EQ(g.Lattice_Letter, "C");
  EXPECT_EQ(g.NumOps, 2);
  EXPECT_EQ(g.Multiplicity, 4);

  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  // The second and third cases end in the same message by different ways: one vector too many for
  // d = 1, and a vector that comes before d has been set.
  const std::vector<Case> cases = {
      {{}, " Error in some of the keywords for generating the group "},
      {{"DIMD 1", "KVEC 0 0 0.3", "KVEC 0 0 0.4"},
       " The number of k-vector exceed the d-value provided in DIM instruction"},
      {{"KVEC 0 0 0.3", "DIMD 1"}, " The number of k-vector exceed the d-value provided in DIM instruction"},
      {{"DIMD x"}, " The d-value (3+d) was not properly read in the instruction 'DIM  d' !"},
      {{"SSG_NUM abc"}, " Error reading the number of the group SSG"},
      {{"DIMD 1", "KVEC 0 zero 0.3"},
       " The k-vector # 1  was not properly read in the instruction 'KVEC  kx ky kz' !"},
      // a component that is no finite number would become a vector of zeros
      {{"DIMD 1", "KVEC 0.1 NaN 0.3"},
       " The k-vector # 1  was not properly read in the instruction 'KVEC  kx ky kz' !"},
      {{"DIMD 1", "KVEC 0.1 0.2 Inf"},
       " The k-vector # 1  was not properly read in the instruction 'KVEC  kx ky kz' !"},
  };
  for (const Case& c : cases) {
    // Cleared before each case, so that an error left by the previous one cannot satisfy the
    // check.
    SSG_Error_State.reset();
    Readn_set_SuperSpace_Group("nowhere", c.lines, g);
    EXPECT_TRUE(SSG_Error_State.error);
    EXPECT_EQ(rt::trim(SSG_Error_State.message), rt::trim(c.message));
  }
  // A generator that is not an operator is reported with the generator text.
  SSG_Error_State.reset();
  Readn_set_SuperSpace_Group("nowhere", {"GENERATORS x,y,z,t;-x,-y,2.5q"}, g);
  EXPECT_TRUE(SSG_Error_State.error);
  EXPECT_NE(SSG_Error_State.message.find(" Error in generating SSG: "), std::string::npos);
  EXPECT_NE(SSG_Error_State.message.find("from the generators: x,y,z,t;-x,-y,2.5q"), std::string::npos);
  // A symbol that reads as a singular matrix (x3's digit lost: x read as x1)
  // is no operator: refused, in either form of the generators, with the line.
  const std::vector<std::vector<std::string>> singular = {
      {"DIMD 1", "KVEC 0.1 0 0.3", "GENERATORS x1,x2,x,x4,1;-x1,-x2,-x3,-x4,1"},
      {"DIMD 1", "KVEC 0.1 0 0.3", "GENR -x1,-x2,-x3,-x4,1", "!", "GENR x,y,y,t"},
  };
  for (const auto& lines : singular) {
    SSG_Error_State.reset();
    Readn_set_SuperSpace_Group("nowhere", lines, g);
    EXPECT_TRUE(SSG_Error_State.error) << lines.back();
    EXPECT_NE(SSG_Error_State.message.find("is not invertible"), std::string::npos) << SSG_Error_State.message;
    // The faulty line is the last in both sets, so its number counted from 1 equals the size: 3
    // and 5. The second set shows that a "!" comment line is counted too.
    EXPECT_EQ(SSG_Error_State.line, static_cast<int32_t>(lines.size())) << lines.back();
  }
  SSG_Error_State.reset();
  // Same group as the first singular case with x3 written in full. It is accepted, so the refusal
  // above came from the matrix and not from the keywords around it.
  Readn_set_SuperSpace_Group("nowhere", {"DIMD 1", "KVEC 0.1 0 0.3", "GENERATORS x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1"}, g);
  EXPECT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  EXPECT_EQ(g.Multiplicity, 2);
}

TEST_F(SuperspaceGroups, DatabaseMissingGivesClearMessage) {
  SUPERSPACEGROUP_TYPE g;
  Readn_set_SuperSpace_Group("/nonexistent/Databases", {"SSG_NUM 5"}, g);
  ASSERT_TRUE(SSG_Error_State.error);
  // The whole text is compared, because it must name both the step that failed and the full path
  // of the database file.
  EXPECT_EQ(rt::trim(SSG_Error_State.message),
            " Error in generating SSG: Error opening the database file: /nonexistent/Databases/ssg_datafile.txt from "
            "the database");
}

// A one-class database held in memory: an I-centred (3+1) class with the
// centring (1/2,1/2,1/2,1/2) and a group of the identity and an inversion.
void fill_database(const std::string& inversion_translation_t) {
  SSG_DATABASE.reset();
  // Marking the database as loaded lets Set_SSG_From_Database use these entries; the tests pass
  // "unused" as the path.
  SSG_DATABASE.Loaded = true;
  SSG_Database_Class c;
  c.Nmod = 1;
  c.NCentring = 2;
  c.Symbol = "I(00g)";
  // A centring vector is stored as four numerators followed by their common denominator:
  // (0,0,0,0,1) is the zero vector and (1,1,1,1,2) is (1/2,1/2,1/2,1/2).
  rt::Array<int32_t, 1> zero(5), half(5);
  zero(5) = 1;
  for (int k = 1; k <= 4; ++k) half(k) = 1;
  half(5) = 2;
  c.Centring = {zero, half};
  SSG_DATABASE.Classes.push_back(c);
  SSG_Database_Group g;
  // Classes are counted from 1, so this points to the one class added above.
  g.Class = 1;
  g.NOps = 2;
  g.Symbol = "I-1(00g)0";
  g.Number_Label = "2.1.1.1";
  g.Parent_Number = 2;
  // Operators are integer matrices with the common denominator in element (5,5). With 2 there, a
  // diagonal 2 means 1, -2 means -1, and a 1 in the translation column means 1/2.
  rt::Array<int32_t, 2> e(5, 5), i(5, 5);
  for (int k = 1; k <= 5; ++k) {
    e(k, k) = 2;
    i(k, k) = k < 5 ? -2 : 2;
  }
  i(4, 5) = inversion_translation_t == "1/2" ? 1 : 0;
  g.Ops = {e, i};
  SSG_DATABASE.Groups.push_back(g);
}

TEST_F(SuperspaceGroups, DatabaseGroupWithCentringExtension) {
  fill_database("0");
  SUPERSPACEGROUP_TYPE g;
  Set_SSG_From_Database("unused", 1, g);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  // Two stored operators times two centring vectors. The list runs through the operators once per
  // centring vector, so operators 3 and 4 are the identity and the inversion shifted by
  // (1/2,1/2,1/2,1/2).
  EXPECT_EQ(g.Multiplicity, 4);
  EXPECT_EQ(g.NumOps, 1);  // halved: centrosymmetric
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Centrosymmetry, "Centrosymmetric with centre at origin");
  EXPECT_EQ(g.Parent_Group, "I-1");
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(sym(g, 3), "x+1/2,y+1/2,z+1/2,t+1/2");
  EXPECT_EQ(sym(g, 4), "-x+1/2,-y+1/2,-z+1/2,-t+1/2");
  EXPECT_TRUE(closed(g));

  fill_database("1/2");
  Set_SSG_From_Database("unused", 1, g);
  EXPECT_EQ(g.Centred, 0);
  // An inversion with translation 1/2 leaves the point at half of it fixed: -1/4 + 1/2 = 1/4.
  // Because the centre is off the origin, Centred is 0 and the text goes on to give its
  // coordinates, hence the check of the prefix only.
  EXPECT_EQ(rt::trim(Rational_To_Text(g.Centre_coord(4))), "1/4");
  EXPECT_EQ(g.Centrosymmetry.rfind("Centrosymmetric with centre at : ", 0), 0u);

  const std::string letters = "x1x2x3";
  Set_SSG_From_Database("unused", 1, g, &letters);
  EXPECT_EQ(sym(g, 2), "-x1,-x2,-x3,-x4+1/2");

  Set_SSG_From_Database("unused", 7, g);  // beyond the database: refused
  EXPECT_TRUE(SSG_Error_State.error);
}

TEST_F(SuperspaceGroups, KvectInfoAndDefaults) {
  const SUPERSPACEGROUP_TYPE g;
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_EQ(g.Centrosymmetry, "Acentric");
  KVECT_INFO_TYPE k;
  // Two modulation vectors and no coefficient sets: the table keeps its first dimension while the
  // second is zero.
  Init_Kvect_Info(2, 0, k);
  EXPECT_EQ(k.Q_Coeff.size(1), 2);
  EXPECT_EQ(k.Q_Coeff.size(2), 0);
  EXPECT_FLOAT_EQ(k.Sintl_Max(2), 0.5f);
  EXPECT_EQ(k.Nharm(1), 1);
}

// Reads the reference operators that scripts/references/superspace_reference_groups.py
// took from spglib.
std::map<std::string, std::set<std::string>> reference_groups() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/data/reference_space_groups.txt");
  // Operators are kept as text lines, so op_key must write exactly the format of the file. A file
  // that cannot be opened gives an empty map, which the count of four groups in the test catches.
  std::map<std::string, std::set<std::string>> groups;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.rfind("GROUP ", 0) == 0) {
      std::istringstream s(line.substr(6));
      s >> current;
      continue;
    }
    groups[current].insert(line);
  }
  return groups;
}

std::string op_key(const SYM_OPER_TYPE& o) {
  // The nine rotation elements come first, row by row, then the three translations as fractions.
  // Translations are simplified and brought into the unit interval, so that operators differing by
  // a lattice translation get the same key.
  std::string s;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) s += std::to_string(o.Rotation(a, b)) + " ";
  for (int a = 1; a <= 3; ++a) {
    const RATIONAL r = Rational_From_Real(o.Translation(a));
    RATIONAL t = Rational_Simplify(r);
    Rational_Into_Unit_Interval(t);
    s += std::to_string(t.numerator) + "/" + std::to_string(t.denominator) + (a < 3 ? " " : "");
  }
  return s;
}

// A (3+1) group with k along c*: each 3-D operator of the reference group
// acts on t as it acts on z (t' = R33 t), which makes a group of the same
// order whose average group is the reference group.
TEST_F(SuperspaceGroups, AverageSpaceGroupMatchesReference) {
  const auto groups = reference_groups();
  ASSERT_EQ(groups.size(), 4u);
  for (const auto& [name, ops] : groups) {
    SCOPED_TRACE(name);
    std::string gens;
    for (const std::string& line : ops) {
      std::istringstream s(line);
      // A reference line holds nine rotation integers, row by row, followed by three fractions
      // such as 1/2.
      int r[9];
      std::string t[3];
      for (int& v : r) s >> v;
      for (auto& v : t) s >> v;
      rt::Array<RATIONAL, 2> m(5, 5);
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) m(a + 1, b + 1) = Rational_From_Int(r[3 * a + b]);
        const size_t slash = t[a].find('/');
        m(a + 1, 5) = Rational_From_Int_Pair(std::stoi(t[a].substr(0, slash)), std::stoi(t[a].substr(slash + 1)));
      }
      // Element 8 is R33, so t changes sign exactly when z does: -x,-y,z gets t, and -x,-y,-z gets
      // -t.
      m(4, 4) = Rational_From_Int(r[8]);
      m(5, 5) = Rational_From_Int(1);
      gens += rt::trim(Get_Symb_Op_From_Mat(m, "xyz")) + ";";
    }
    // A generating subset short enough for one GENERATORS line: an operator
    // joins only when the group so far does not already hold it.
    std::vector<std::string> all;
    // The pieces are cut at the semicolons, and since one was written after each symbol, the last
    // symbol is not lost.
    for (size_t p = 0, q; (q = gens.find(';', p)) != std::string::npos; p = q + 1) all.push_back(gens.substr(p, q - p));
    std::vector<std::string> chosen;
    // The order starts at 1, the order of the trivial group, so the identity is passed over. An
    // operator is chosen only if adding it makes the group larger than before.
    int32_t order = 1;
    for (const std::string& s : all) {
      std::vector<std::string> trial = chosen;
      trial.push_back(s);
      SUPERSPACEGROUP_TYPE t;
      Group_From_Generator_List(trial, t);
      if (t.Multiplicity > order) {
        chosen = trial;
        order = t.Multiplicity;
      }
    }
    std::string text;
    for (const auto& s : chosen) text += s + ";";
    SUPERSPACEGROUP_TYPE g;
    Readn_set_SuperSpace_Group("nowhere", {"GENERATORS " + text}, g);
    ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
    EXPECT_EQ(g.Multiplicity, static_cast<int32_t>(ops.size()));
    EXPECT_EQ(g.Op_Dimension, 5);
    EXPECT_TRUE(closed(g));
    // Reduced set, inversion images and centring blocks account for every operator.
    EXPECT_EQ(g.NumOps * (g.Centred == 1 ? 1 : 2) * (g.Num_Lat + 1), g.Multiplicity);
    SPACE_GROUP_TYPE sg;
    SSG_Average_Space_Group(g, sg);
    ASSERT_EQ(sg.Multiplicity, static_cast<int32_t>(ops.size()));
    // Sets make the comparison independent of operator order. A repeated operator would shrink the
    // set, and since the multiplicity was checked first, the comparison would then fail.
    std::set<std::string> mine;
    for (int32_t i = 1; i <= sg.Multiplicity; ++i) mine.insert(op_key(sg.Ops(i)));
    EXPECT_EQ(mine, ops);
    // Num_Lattice_Points includes the origin, whereas Num_Lat counts only the centring vectors.
    EXPECT_EQ(sg.Num_Lattice_Points, g.Num_Lat + 1);
  }
}

TEST_F(SuperspaceGroups, AverageGroupDropsInternalPartAndTimeInversion) {
  SUPERSPACEGROUP_TYPE g;
  Group_From_Generator_String("-x,y,-z,-t+1/2,-1", g);
  ASSERT_FALSE(Group_Error_State.error);
  SPACE_GROUP_TYPE sg;
  SSG_Average_Space_Group(g, sg);
  // The superspace generator has order 2 and so has its external part. What remains of it is
  // -x,y,-z, without the shift in t and without the time inversion.
  ASSERT_EQ(sg.Multiplicity, 2);
  EXPECT_EQ(rt::trim(sg.Op_Texts(2)), "-x,y,-z");
}

std::vector<std::string> listing_of(const std::function<void()>& write) {
  const std::string name = ::testing::TempDir() + "ssg_listing.txt";
  // The callback must write to unit 40. The unit is closed before the file is opened for reading,
  // so that buffered lines have reached it.
  rt::open(40, rt::Open{.file = name, .status = rt::Status::Replace});
  write();
  rt::close(40);
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST_F(SuperspaceGroups, ListingOfAGroup) {
  SUPERSPACEGROUP_TYPE g;
  Readn_set_SuperSpace_Group("nowhere",
                             {"GENERATORS x+1/2,y+1/2,z,t;x+1/2,y,z+1/2,t;-x+1,-y,-z+1/2,-t"}, g);
  ASSERT_FALSE(SSG_Error_State.error) << SSG_Error_State.message;
  KVECT_INFO_TYPE k;
  Init_Kvect_Info(1, 2, k);
  k.Kv(3, 1) = 0.25f;
  k.Q_Coeff(1, 2) = 2;
  const auto lines = listing_of([&] { Write_SuperSpaceGroup_Info(g, 40, true, false, &k); });
  // Lines are compared whole, so column widths and blanks are tested as well as the values.
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_EQ(lines.at(1), "        Information on SuperSpace Group: ");
  // Built from generators: the setting is taken as given, so no transformation lines.
  EXPECT_FALSE(has(" =>     Transf. from Parent: "));
  EXPECT_TRUE(has(" =>         Bravais Lattice:   F"));  // the two centrings generate a third
  EXPECT_TRUE(has(" =>               Centre at: (0,0,1/4,0)"));
  EXPECT_TRUE(has(" =>   # of Centring Vectors:   3"));
  EXPECT_TRUE(has("    1   0.00000   0.00000   0.25000       1     0.50000"));
  EXPECT_TRUE(has("    q_02  [ 2 ]"));
  EXPECT_TRUE(has(" =>        Centring vectors:   3"));
  EXPECT_TRUE(has(rt::fit(" => Latt( 1): 1/2 1/2 0 0 ", 50) + " => Latt( 2): 1/2 0 1/2 0"));
  EXPECT_TRUE(has(" => Latt( 3): 0 1/2 1/2 0"));
  // One reduced operator, doubled by the inversion and multiplied by four lattice points, gives 8.
  // This is why the full listing ends with operator 8 and the short one with operator 1.
  EXPECT_EQ(g.Multiplicity, 8);
  EXPECT_TRUE(has("  Operator #   1  x,y,z,t,1"));
  EXPECT_EQ(lines.back().rfind("  Operator #   8  ", 0), 0u);
  // Without full: only the reduced set and no centring vectors.
  const auto short_lines = listing_of([&] { Write_SuperSpaceGroup_Info(g, 40); });
  EXPECT_EQ(short_lines.back(), "  Operator #   1  x,y,z,t,1");
}

TEST_F(SuperspaceGroups, OperatorMatrixAndProbeSums) {
  const SYMM_OPER_TYPE a = op("-x,y,-z,-t+1/2,-1");
  const auto lines = listing_of([&] { Write_SSG_Operator(a, 40); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "     -1       0       0       0       0 ");
  // Row 3 is the middle one of five and carries the time inversion after its own trailing blank.
  EXPECT_EQ(lines[2], "      0       0      -1       0       0   time_inv=-1");
  EXPECT_EQ(lines[3], "      0       0       0      -1     1/2 ");

  SUPERSPACEGROUP_TYPE g;
  Group_From_Generator_String("-x,-y,-z,-t", g);
  // Symmetry_Probe_Sums stops at NumOps, which for this centred group covers the identity only, so
  // the count is raised to bring in the inversion.
  g.NumOps = g.Multiplicity;  // the whole group: the inversion cancels every probe
  rt::Array<float, 2> sums;
  Symmetry_Probe_Sums(g, sums);
  for (int j = 1; j <= 3; ++j)
    for (int t = 1; t <= 6; ++t) EXPECT_FLOAT_EQ(sums(j, t), 0.0f);
  g.NumOps = 1;
  Symmetry_Probe_Sums(g, sums);
  // With the identity alone the sum is the probe itself, here the second component of the first
  // probe.
  EXPECT_FLOAT_EQ(sums(2, 1), 0.4532f);
}

// A list sized again loses its old items; a negative count leaves it empty.
TEST(Item_List, SizedWithDefaultItems) {
  ITEM_LIST_TYPE list;
  Allocate_Item_List(3, list);
  ASSERT_EQ(list.Items.size(), 3u);
  // Values that differ from the defaults, so that the second sizing has something to wipe out.
  list.Items[0].Number = 7;
  list.Items[0].Kind = "m";
  Allocate_Item_List(2, list);
  EXPECT_EQ(list.N, 2);
  ASSERT_EQ(list.Items.size(), 2u);
  for (const ITEM_TYPE& i : list.Items) {
    EXPECT_EQ(i.Kind, "r");
    EXPECT_EQ(i.Code, "   ");
    EXPECT_EQ(i.Number, 0);
    EXPECT_EQ(i.Value, 0.0f);
  }
  Allocate_Item_List(-4, list);
  EXPECT_EQ(list.N, -4);
  EXPECT_TRUE(list.Items.empty());
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

TEST_F(SuperspaceGroups, AverageMagneticGroup) {
  SUPERSPACEGROUP_TYPE g;
  // Two generators with the same external part and sign give one generator.
  Group_From_Generator_String("-x1,x2,-x3,-x4+1/2,-1;-x1,x2,-x3,x4,-1;x1,x2,x3,x4+1/2,1", g);
  ASSERT_FALSE(Group_Error_State.error) << Group_Error_State.message;
  MAGNETIC_SPACE_GROUP_TYPE mg;
  SSG_Average_Magnetic_Group(g, mg);
  // The superspace group also holds the shift by 1/2 along t. Its external part is the identity,
  // so only the identity and the two-fold are left in the average.
  EXPECT_EQ(mg.Multiplicity, 2);
  EXPECT_EQ(mg.MagType, 0);
  EXPECT_EQ(mg.Num_Gen, 3);
  EXPECT_EQ(mg.Num_Lat, 1);
  EXPECT_EQ(rt::trim(mg.Op_Symbols(2)), "-x,y,-z");
  // The sign of the time inversion is carried as Phase, with -1 for an operator that includes it.
  EXPECT_FLOAT_EQ(mg.MOps(2).Phase, -1.0f);
  // A two-fold with time inversion: the moment rotation is -R det R = (x, -y, z).
  EXPECT_EQ(mg.MOps(2).Rotation(2, 2), -1);
  EXPECT_EQ(mg.MOps(2).Rotation(1, 1), 1);
  EXPECT_EQ(rt::trim(mg.MOp_Symbols(2)), "x,-y,z");

  // An anti-translation makes the average group type 4.
  Group_From_Generator_String("x,y,z+1/2,t,-1", g);
  SSG_Average_Magnetic_Group(g, mg);
  EXPECT_EQ(mg.MagType, 4);
  EXPECT_EQ(mg.Num_aLat, 1);
  // The average group stores the translation as a real number. The conversion below must turn 0.5
  // back into the fraction 1/2.
  EXPECT_FLOAT_EQ(mg.aLatt(3, 1), 0.5f);

  // Back into a (3+0)-dimensional superspace record: operators with their signs.
  SUPERSPACEGROUP_TYPE back;
  SSG_From_Magnetic_Group(mg, back);
  // Three coordinates and the translation column, with no modulation dimension.
  EXPECT_EQ(back.Op_Dimension, 4);
  EXPECT_EQ(back.MagType, 2);
  EXPECT_FALSE(back.Standard_Setting);
  ASSERT_EQ(back.Multiplicity, mg.Multiplicity);
  EXPECT_EQ(back.Num_aLat, 1);
  EXPECT_EQ(rt::trim(Rational_To_Text(back.Anti_Translations(3, 1))), "1/2");
  for (int32_t i = 1; i <= back.Multiplicity; ++i)
    EXPECT_EQ(back.Op(i).Time_Inv, mg.MOps(i).Phase > 0 ? 1 : -1);
}

TEST_F(SuperspaceGroups, SiteStabilizer) {
  SUPERSPACEGROUP_TYPE g;
  Group_From_Generator_String("-x,-y,-z,-t;-x,y,-z,t", g);
  ASSERT_FALSE(Group_Error_State.error);
  std::vector<int32_t> ops(48);
  rt::Array<float, 2> tr(3, 48);
  int32_t count = 0;
  using test::at;
  SSG_SITE_STABILIZER(at(0.13f, 0.27f, 0.41f), g, count, ops, tr);
  // A general position is kept by the identity alone, which is reported as operator 1.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ops[0], 1);
  SSG_SITE_STABILIZER(at(0, 0, 0), g, count, ops, tr);
  // The generators -x,-y,-z,-t and -x,y,-z,t give four operators, and all of them fix the origin.
  EXPECT_EQ(count, 4);  // the whole point group at the origin, no translation
  for (int32_t c = 1; c <= count; ++c) EXPECT_FLOAT_EQ(std::fabs(tr(1, c)) + std::fabs(tr(2, c)) + std::fabs(tr(3, c)), 0.0f);
  // (1/2, 0, 0) on the two-fold along b: found with the translation (1, 0, 0).
  SSG_SITE_STABILIZER(at(0.5f, 0, 0), g, count, ops, tr);
  // The two-fold is found by its symbol, since its place in the operator list is not assumed. It
  // takes x = 1/2 to -1/2, and the translation 1 brings the point back.
  int32_t twofold = 0;
  for (int32_t i = 1; i <= g.Multiplicity; ++i)
    if (rt::trim(g.Symb_Op(i)) == "-x,y,-z,t,1") twofold = i;
  bool found = false;
  // The search starts at the second entry because the first is the identity.
  for (int32_t c = 2; c <= count; ++c) found = found || (ops[static_cast<size_t>(c - 1)] == twofold && tr(1, c) == 1.0f);
  EXPECT_TRUE(found);
  // Arrays with room for two entries are never written past.
  std::vector<int32_t> small(2);
  rt::Array<float, 2> small_tr(3, 2);
  SSG_SITE_STABILIZER(at(0, 0, 0), g, count, small, small_tr);
  // Four operators fix the origin, as found above, but the count stops at the room available.
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace zorl

namespace zorl {
namespace {

TEST(CommonSubgroup, OperatorsSharedByEveryGroup) {
  struct Case {
    std::vector<std::string> symbols;
    int32_t multiplicity;
  };
  const std::vector<Case> cases = {
      {{"P m m m"}, 8},                // one group: itself
      {{"P m m m", "P 2 2 2"}, 4},     // a subgroup: the smaller group
      {{"P 2 2 2", "P -1"}, 1},        // only the identity in common: P 1
  };
  for (const Case& c : cases) {
    // Several groups are passed at once and the result must hold only operators they share. P 2 2
    // 2 has rotations alone and P -1 adds just an inversion, so the identity is their single
    // common operator.
    std::vector<SPACE_GROUP_TYPE> groups(c.symbols.size());
    for (size_t i = 0; i < c.symbols.size(); ++i) Set_SpaceGroup(c.symbols[i], groups[i]);
    SPACE_GROUP_TYPE common;
    Get_Common_Subgroup(groups, common);
    SCOPED_TRACE(c.symbols.back());
    EXPECT_EQ(common.Multiplicity, c.multiplicity);
  }
}

}  // namespace
}  // namespace zorl
