// The scattering tables against their reference rows and against
// python3-periodictable's evaluation of the magnetic form factors, their
// lifecycle, and the look-ups that read them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "runtime/text.h"

namespace {

using namespace zorl;

// The tables are globals shared by the whole program. Filling them before each test and removing
// them afterwards lets a test overwrite rows or drop tables without changing what the next one
// sees.
class ScatteringTables : public ::testing::Test {
 protected:
  void SetUp() override {
    Fill_Chemical_Table();
    Fill_Anomalous_Table();
    Fill_Xray_Form_Table();
    Fill_Magnetic_Form_Tables();
  }
  // Also runs after a test that has removed the tables itself, which works because removing a
  // table that is not held does nothing.
  void TearDown() override {
    Remove_Chemical_Table();
    Remove_Anomalous_Table();
    Remove_Magnetic_Form_Tables();
    Remove_Xray_Form_Table();
  }
};

// Sums four Gaussians and a constant, with s as sin(theta)/lambda. The sum starts from c, whereas
// f0 adds c last, so the two may differ by float rounding at s = 0.
float fx(const XRAY_FORM_TYPE& r, float s) {
  float f = r.c;
  for (int i = 1; i <= 4; ++i) f += r.a(i) * std::exp(-r.b(i) * s * s);
  return f;
}

// At s = 0 each exponential is 1, leaving the plain sum of amplitudes and constant. For fe+3 that
// is 11.1764 + 7.3863 + 3.3948 + 0.0724 + 0.9707 = 23.0006, close to the 23 electrons of the ion.
float f0(const XRAY_FORM_TYPE& r) { return r.a(1) + r.a(2) + r.a(3) + r.a(4) + r.c; }

// One expected row. The position counts from 1 like the table, while the C arrays a and b count
// from 0, hence the i - 1 in the comparison. Keys are written with their padding to four
// characters.
struct Xray_Reference {
  int pos;
  const char* key;
  int z;
  float a[4], b[4], c;
};

// International Tables Vol. C, Table 6.1.1.4, and the engine's O2-, zero and D rows.
TEST_F(ScatteringTables, XrayReferenceRowsAreStoredExactly) {
  const Xray_Reference rows[] = {
      {1, "h   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {9, "c   ", 6, {2.31f, 1.02f, 1.5886f, 0.865f}, {20.8439f, 10.2075f, 0.5687f, 51.6512f}, 0.2156f},
      {12, "o   ", 8, {3.0485f, 2.2868f, 1.5463f, 0.867f}, {13.2771f, 5.7011f, 0.3239f, 32.9089f}, 0.2508f},
      {13, "o-1 ", 8, {4.1916f, 1.63969f, 1.52673f, -20.307f}, {12.8573f, 4.17236f, 47.0179f, -0.01404f}, 21.9412f},
      {54, "fe+3", 26, {11.1764f, 7.3863f, 3.3948f, 0.0724f}, {4.6147f, 0.3005f, 11.6729f, 38.5566f}, 0.9707f},
      {86, "mo  ", 42, {3.7025f, 17.2356f, 12.8876f, 3.7429f}, {0.2772f, 1.0958f, 11.004f, 61.6584f}, 4.3875f},
      {196, "u   ", 92, {36.0228f, 23.4128f, 14.9491f, 4.188f}, {0.5293f, 3.3253f, 16.0927f, 100.613f}, 13.3966f},
      {212, "o-2 ", 8, {4.758f, 3.637f, 0, 0}, {7.831f, 30.05f, 0, 0}, 1.594f},
      {213, "ze  ", 1, {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {214, "d   ", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  for (const auto& row : rows) {
    // Adds the key to any failure message, because the comparisons below do not print which row
    // they belong to.
    SCOPED_TRACE(row.key);
    const auto& r = Xray_Form_Table(row.pos);
    EXPECT_EQ(r.Symbol, row.key);
    EXPECT_EQ(r.Z, row.z);
    for (int i = 1; i <= 4; ++i) {
      // Exact equality is intended: both sides are stored float values and nothing is computed, so
      // a single changed digit that alters the float is caught.
      EXPECT_EQ(r.a(i), row.a[i - 1]);
      EXPECT_EQ(r.b(i), row.b[i - 1]);
    }
    EXPECT_EQ(r.c, row.c);
  }
  // Other telling values: signs and pair order kept as in the source.
  EXPECT_EQ(Xray_Form_Table(34).Symbol, "ca+2");
  // A negative exponent coefficient makes this term grow with s, as exp(+0.0074 s^2), so a sign
  // lost in an edit would change the curve without changing its value at s = 0.
  EXPECT_FLOAT_EQ(Xray_Form_Table(34).b(1), -0.0074f);
  EXPECT_EQ(Xray_Form_Table(89).Symbol, "mo+6");
  // The fourth Gaussian of this ion is unused: a zero amplitude with a zero exponent adds 0 *
  // exp(0) = 0 at any s.
  EXPECT_EQ(Xray_Form_Table(89).a(4), 0.0f);
  EXPECT_EQ(Xray_Form_Table(89).b(4), 0.0f);
  EXPECT_EQ(Xray_Form_Table(107).Symbol, "sn  ");
  // For tin the second exponent is the smaller one. Sorting the pairs by exponent would break
  // this, and moving b without its a would change the form factor.
  EXPECT_LT(Xray_Form_Table(107).b(2), Xray_Form_Table(107).b(1));
}

TEST_F(ScatteringTables, XrayKeyInvariants) {
  // Size and lower bound are asserted first, since the loop below reads rows 1 to 214 and must not
  // run on a table of another shape.
  ASSERT_EQ(Xray_Form_Table.size(), 214);
  ASSERT_EQ(Xray_Form_Table.lbound(1), 1);
  std::set<std::string> keys;
  // The starting values lie outside the expected range 1 to 98 on opposite sides, so the first row
  // replaces both.
  int zmin = 99, zmax = 0;
  for (int i = 1; i <= 214; ++i) {
    const auto& r = Xray_Form_Table(i);
    ASSERT_EQ(r.Symbol.size(), 4u) << i;
    // Keys are left-justified and lower case, the form that the look-up compares against; a
    // leading blank or a capital would leave the row unreachable.
    EXPECT_NE(r.Symbol[0], ' ') << i;
    for (char ch : r.Symbol) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << r.Symbol;
    // The insert reports false for a key already present. Two rows with one key would make the row
    // found depend on the search order.
    EXPECT_TRUE(keys.insert(r.Symbol).second) << r.Symbol;
    zmin = std::min(zmin, r.Z);
    zmax = std::max(zmax, r.Z);
    // Z is the atomic number of the element that begins the key.
    if (r.Symbol != "ze  " && r.Symbol != "d   " && r.Symbol != "cv  " && r.Symbol != "siv ") {
      // The charge part of a key is ignored here, so "fe+3" must give 26. The four keys excluded
      // above are not put through this check; the Z of "siv " is compared with 14 directly further
      // down.
      EXPECT_EQ(Atomic_Number_Of(r.Symbol), r.Z) << r.Symbol;
    }
  }
  EXPECT_EQ(zmin, 1);
  // The largest Z equals the number of rows in the anomalous table, so a Z taken from any x-ray
  // row can index that table.
  EXPECT_EQ(zmax, 98);
  EXPECT_EQ(Xray_Form_Table(211).Symbol, "cf  ");
  EXPECT_EQ(Xray_Form_Table(211).Z, 98);
  EXPECT_EQ(Xray_Form_Table(10).Symbol, "cv  ");
  EXPECT_EQ(Xray_Form_Table(24).Symbol, "siv ");
  EXPECT_EQ(Xray_Form_Table(24).Z, 14);
}

TEST_F(ScatteringTables, XrayFormFactorsAtZeroAndDeuterium) {
  // The five numbers of the hydrogen row add up to 0.999953, not exactly 1. The expected values
  // here are the sums of the listed coefficients, not whole electron counts.
  EXPECT_NEAR(f0(Xray_Form_Table(1)), 0.999953f, 2e-6f);
  EXPECT_NEAR(f0(Xray_Form_Table(54)), 23.0006f, 2e-4f);
  EXPECT_NEAR(f0(Xray_Form_Table(212)), 9.989f, 1e-5f);
  EXPECT_EQ(f0(Xray_Form_Table(213)), 0.0f);
  for (float s : {0.0f, 0.2f, 0.7f, 1.5f}) {
    // Exact equality holds because rows 1 and 214 carry identical coefficients and pass through
    // the same arithmetic; deuterium has the electron of hydrogen.
    EXPECT_EQ(fx(Xray_Form_Table(214), s), fx(Xray_Form_Table(1), s));
    EXPECT_EQ(fx(Xray_Form_Table(213), s), 0.0f);
  }
}

TEST_F(ScatteringTables, XrayLookUpIsLowerCaseFourCharacters) {
  struct Case {
    const char* symbol;
    int row;
  } cases[] = {{"O-2", 212}, {"o-2", 212}, {"D", 214}, {"Fe+3", 54}, {"FE+3", 54},
               {"Fe3+", 0},  {"fe3", 0},   {" fe", 0}, {"h", 1}};
  // Rows count from 1, so 0 means not found. "FE+3" is folded to "fe+3" and finds row 54, but
  // "Fe3+" becomes "fe3+", with digit and sign in the other order, and matches no key. Leading
  // blanks are not stripped, so " fe" fails too.
  for (const auto& c : cases) EXPECT_EQ(Xray_Form_Index(c.symbol), c.row) << c.symbol;
}

TEST_F(ScatteringTables, FillsAreIdempotentAndRefillAfterRemove) {
  // The address is kept to show that a second fill writes into the existing storage, so pointers
  // and references to the rows stay usable across it.
  XRAY_FORM_TYPE* before = Xray_Form_Table.data();
  // One x-ray constant and one magnetic coefficient are spoiled on purpose. A fill that returned
  // early because the table was already allocated would leave 99 and 42 in place.
  Xray_Form_Table(54).c = 99.0f;
  (*Magnetic_J0_Table(27).Coeff)(1) = 42.0f;
  Fill_Xray_Form_Table();
  Fill_Magnetic_Form_Tables();
  EXPECT_EQ(Xray_Form_Table.data(), before);  // kept its allocation
  EXPECT_EQ(Xray_Form_Table.size(), 214);
  EXPECT_FLOAT_EQ(Xray_Form_Table(54).c, 0.9707f);  // rewritten
  EXPECT_FLOAT_EQ(Magnetic_J0_Table(27).Coeff.value()(1), 0.3972f);

  Remove_Xray_Form_Table();
  Remove_Anomalous_Table();
  Remove_Magnetic_Form_Tables();
  Remove_Chemical_Table();
  EXPECT_FALSE(Xray_Form_Table.allocated());
  EXPECT_FALSE(Anomalous_Table.allocated());
  EXPECT_FALSE(Magnetic_J0_Table.allocated());
  EXPECT_FALSE(Magnetic_J6_Table.allocated());
  EXPECT_FALSE(Chemical_Table.allocated());
  Remove_Xray_Form_Table();  // removing what is not held does nothing
  Remove_Magnetic_Form_Tables();

  // Fills again from the unallocated state, the other branch of the fill routines. The chemical
  // table stays removed, and the teardown then removes it a second time.
  Fill_Xray_Form_Table();
  Fill_Magnetic_Form_Tables();
  Fill_Anomalous_Table();
  EXPECT_EQ(Xray_Form_Table.size(), 214);
  EXPECT_FLOAT_EQ(Xray_Form_Table(54).c, 0.9707f);
  EXPECT_EQ(Magnetic_J0_Table.size(), 119);
  EXPECT_EQ(Magnetic_J2_Table.size(), 97);
  EXPECT_EQ(Magnetic_J4_Table.size(), 97);
  EXPECT_EQ(Magnetic_J6_Table.size(), 39);
  EXPECT_EQ(Anomalous_Table.size(), 98);
}

// One expected row: z is both atomic number and row, and fp and fpp hold the real and imaginary
// corrections for the five wavelength columns.
struct Anomalous_Reference {
  int z;
  const char* symbol;
  float fp[5], fpp[5];
};

// International Tables for X-ray Crystallography Vol. IV, Table 2.3.1.
TEST_F(ScatteringTables, AnomalousReferenceRowsAreStoredExactly) {
  const Anomalous_Reference rows[] = {
      {1, "h ", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {2, "he", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {4, "be", {0.008f, 0.005f, 0.003f, 0, -0.001f}, {0.003f, 0.002f, 0.001f, 0, 0}},
      {6, "c ", {0.035f, 0.026f, 0.017f, 0.002f, 0}, {0.021f, 0.015f, 0.009f, 0.002f, 0.001f}},
      {8, "o ", {0.09f, 0.069f, 0.047f, 0.008f, 0.003f}, {0.073f, 0.052f, 0.032f, 0.006f, 0.004f}},
      {26, "fe", {-1.339f, -2.095f, -1.179f, 0.301f, 0.244f}, {0.764f, 0.566f, 3.204f, 0.845f, 0.545f}},
      {29, "cu", {-0.795f, -1.129f, -2.019f, 0.263f, 0.265f}, {1.196f, 0.888f, 0.589f, 1.266f, 0.826f}},
      {42, "mo", {-0.063f, -0.012f, -0.191f, -1.825f, -1.416f}, {5.353f, 4.043f, 2.735f, 0.688f, 3.103f}},
      {47, "ag", {-0.924f, -0.259f, -0.06f, -1.085f, -1.834f}, {8.235f, 6.271f, 4.282f, 1.101f, 0.717f}},
      {92, "u ", {-10.93f, -7.126f, -5.359f, -10.673f, -6.735f}, {23.121f, 18.879f, 13.409f, 9.654f, 10.637f}},
      {97, "bk", {-14.827f, -10.539f, -6.498f, -7.99f, -7.485f}, {26.801f, 21.942f, 16.317f, 4.908f, 7.931f}},
      {98, "ze", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.symbol);
    const auto& r = Anomalous_Table(row.z);
    EXPECT_EQ(r.Symbol, row.symbol);
    // Both corrections are optional, and dereferencing an empty one is undefined behaviour, so the
    // test stops here if either is absent.
    ASSERT_TRUE(r.Real_Correction && r.Imag_Correction);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ((*r.Real_Correction)(k), row.fp[k - 1]);
      EXPECT_EQ((*r.Imag_Correction)(k), row.fpp[k - 1]);
    }
  }
}

TEST_F(ScatteringTables, AnomalousTableShapeAndEdges) {
  ASSERT_EQ(Anomalous_Table.size(), 98);
  const char* symbols[98] = {
      "h ", "he", "li", "be", "b ", "c ", "n ", "o ", "f ", "ne", "na", "mg", "al", "si", "p ", "s ", "cl",
      "ar", "k ", "ca", "sc", "ti", "v ", "cr", "mn", "fe", "co", "ni", "cu", "zn", "ga", "ge", "as", "se",
      "br", "kr", "rb", "sr", "y ", "zr", "nb", "mo", "tc", "ru", "rh", "pd", "ag", "cd", "in", "sn", "sb",
      "te", "i ", "xe", "cs", "ba", "la", "ce", "pr", "nd", "pm", "sm", "eu", "gd", "tb", "dy", "ho", "er",
      "tm", "yb", "lu", "hf", "ta", "w ", "re", "os", "ir", "pt", "au", "hg", "tl", "pb", "bi", "po", "at",
      "rn", "fr", "ra", "ac", "th", "pa", "u ", "np", "pu", "am", "cm", "bk", "ze"};
  // The row number is the atomic number, which is what lets callers index by Z. Row 98 is the
  // exception in naming: it carries the key "ze" and not a symbol for californium.
  for (int z = 1; z <= 98; ++z) EXPECT_EQ(Anomalous_Table(z).Symbol, symbols[z - 1]) << z;

  // The K edges: f'' drops from one element to the next in these columns.
  const int edges[][2] = {{23, 1}, {25, 2}, {28, 3}, {40, 4}, {45, 5}};
  // Each pair names the first element past the drop and the column where it happens. In column 3,
  // for example, f'' is 3.204 for iron (26) and 0.589 for copper (29), and the pair places the
  // fall between 27 and 28. A row shifted by one would move it.
  for (const auto& e : edges)
    EXPECT_LT(Anomalous_Table(e[0]).Imag_Correction.value()(e[1]),
              Anomalous_Table(e[0] - 1).Imag_Correction.value()(e[1]))
        << "Z " << e[0] << " column " << e[1];

  // Reading by atomic number: "fe+3" reads row 26.
  float fp = 0, fpp = 0;
  std::string msg;
  // Joins the two tables: the key gives x-ray row 54, that row gives Z 26, and Z selects the
  // anomalous row. Column 3 then yields -1.179 and 3.204.
  const int z = Xray_Form_Table(Xray_Form_Index("fe+3")).Z;
  ASSERT_TRUE(Anomalous_Correction_Of(z, 3, fp, fpp, msg));
  EXPECT_FLOAT_EQ(fp, -1.179f);
  EXPECT_FLOAT_EQ(fpp, 3.204f);
  // Californium (Z 98) reads the zero row.
  ASSERT_TRUE(Anomalous_Correction_Of(98, 4, fp, fpp, msg));
  // The two variables still held the iron values before this call, so zeros here show that the
  // zero row was really written and not skipped as absent.
  EXPECT_EQ(fp, 0.0f);
  EXPECT_EQ(fpp, 0.0f);
}

TEST_F(ScatteringTables, AnomalousElementWithoutSourceIsReported) {
  // The value 7 serves as a marker: a failed look-up must leave the output as it was, so that the
  // caller never mistakes a default for a correction.
  float fp = 7, fpp = 7;
  std::string msg;
  // Polonium: Sasaki's table lacks it, and Henke's differs from Sasaki's by
  // about one electron in f' for its neighbours, so it is not mixed in.
  EXPECT_FALSE(Anomalous_Table(84).Real_Correction);
  EXPECT_FALSE(Anomalous_Table(84).Imag_Correction);
  EXPECT_FALSE(Anomalous_Correction_Of(84, 3, fp, fpp, msg));
  EXPECT_NE(msg.find("po"), std::string::npos) << msg;
  EXPECT_EQ(fp, 7.0f);
  // Z 99 lies one past the last row and column 6 one past the last column; both are refused by the
  // return value.
  EXPECT_FALSE(Anomalous_Correction_Of(99, 3, fp, fpp, msg));
  EXPECT_FALSE(Anomalous_Correction_Of(26, 6, fp, fpp, msg));
}

TEST(AnomalousColumn, ByWavelength) {
  struct Case {
    float lambda;
    int column;
  } cases[] = {{1.5406f, 3}, {0.7107f, 4}, {2.5f, 1}, {1.9f, 2}, {0.5f, 5},
               {0.3f, 5},    {1.44f, 4},   {2.19f, 1}, {2.18f, 2}, {0.609f, 5}};
  // Columns run from long to short wavelengths, and values beyond either end take the end column.
  // Close pairs pin the limits: 2.19 gives column 1 but 2.18 gives 2, and 1.44 already gives 4
  // while 1.5406 gives 3.
  for (const auto& c : cases) EXPECT_EQ(Anomalous_Column(c.lambda), c.column) << c.lambda;
}

// One expected magnetic row. The seven coefficients alternate amplitude and exponent for three
// Gaussians, with the constant last, so positions 1, 3, 5 and 7 are the ones that add up at s = 0.
struct Magnetic_Held {
  int table;  // 0, 2, 4, 6
  int row;
  const char* code;
  float coeff[7];
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. JHO2 appears twice, for rows 111 and 112, because the table holds it twice; a code
// is therefore not a unique key.
const std::vector<Magnetic_Held>& magnetic_held() {
  static const std::vector<Magnetic_Held> rows = {
      {0, 15, "MCR2", {1.2024f, -0.0055f, 0.4158f, 20.5475f, 0.6032f, 6.956f, -1.2218f}},
      {0, 20, "MMN2", {0.422f, 17.684f, 0.5948f, 6.005f, 0.0043f, -0.609f, -0.0219f}},
      {0, 27, "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f}},
      {0, 59, "MCE2", {0.2953f, 17.6846f, 0.2923f, 6.7329f, 0.4313f, 5.3827f, -0.0194f}},
      {2, 20, "MN2 ", {2.0515f, 15.556f, 1.8841f, 6.063f, 0.4787f, 2.232f, 0.0027f}},
      {4, 20, "MN2 ", {-0.7416f, 15.255f, 0.3831f, 6.469f, 0.3935f, 1.8f, 0.0093f}},
      {6, 19, "TM3 ", {-0.0727f, 4.073f, 0.0243f, 0.689f, 3.9459f, 0.002f, -3.9076f}},
      {0, 23, "MMN5", {0.7405f, 5.07409f, 0.29237f, 11.66547f, -1.78834f, 0.00593f, 1.75568f}},
      {0, 97, "MPR3", {0.0504f, 24.9989f, 0.2572f, 12.0377f, 0.7142f, 5.0039f, -0.0219f}},
      {0, 98, "MO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {0, 99, "MXX1", {0, 0, 0, 0, 0, 0, 0}},
      {0, 100, "MXX2", {0, 0, 0, 0, 0, 0, 0}},
      {0, 101, "JCE2", {0.031972f, 8.926222f, 0.265792f, 7.67851f, 0.682151f, 2.329783f, 0.020578f}},
      {0, 102, "JCE3", {0.051183f, 6.115375f, 0.277738f, 7.952485f, 0.654079f, 2.287f, 0.016355f}},
      {0, 103, "JPR3", {0.023288f, 0.582954f, 0.349391f, 5.601756f, 0.615363f, 1.932779f, 0.011454f}},
      {0, 104, "JND2", {0.089354f, 2.282004f, 0.206157f, 1.708607f, 0.669916f, 2.297662f, 0.04839f}},
      {0, 105, "JND3", {0.073287f, 4.412361f, 0.371485f, 4.019648f, 0.539459f, 1.557985f, 0.017335f}},
      {0, 106, "JGD3", {0.060537f, 10.775218f, 0.271475f, 13.097898f, 0.665241f, 3.162837f, 0.001566f}},
      {0, 107, "JTB2", {0.049801f, 18.734161f, 0.277437f, 10.084129f, 0.661194f, 2.745624f, 0.010774f}},
      {0, 108, "JTB3", {0.049792f, 15.112189f, 0.270644f, 9.158312f, 0.679388f, 2.88026f, -0.000131f}},
      {0, 109, "JDY2", {0.175586f, 5.938148f, 0.228867f, 11.464046f, 0.583298f, 2.167554f, 0.011186f}},
      {0, 110, "JDY3", {0.146536f, 12.639305f, 0.375822f, 5.511785f, 0.515731f, 2.090789f, 0.093576f}},
      {0, 111, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {0, 112, "JHO2", {0.023234f, 0.70324f, 0.270745f, 9.993475f, 0.677581f, 2.521403f, 0.027101f}},
      {0, 113, "JHO3", {0.043204f, 0.910121f, 0.279392f, 8.683387f, 0.668537f, 2.417518f, 0.008207f}},
      {0, 114, "JER2", {0.037734f, 6.081446f, 0.256447f, 9.598846f, 0.679204f, 2.139296f, 0.025543f}},
      {0, 115, "JER3", {0.038871f, 5.311772f, 0.259781f, 8.173226f, 0.678414f, 2.082836f, 0.022169f}},
      {0, 116, "JTM2", {0.03767f, 4.455198f, 0.254184f, 9.151058f, 0.677308f, 2.021746f, 0.029718f}},
      {0, 117, "JTM3", {0.028279f, 2.291633f, 0.265583f, 7.7767f, 0.67572f, 2.018924f, 0.029883f}},
      {0, 118, "JYB3", {0.09238f, 2.046342f, 0.258408f, 7.471918f, 0.609716f, 1.913869f, 0.038824f}},
      {0, 119, "JO1 ", {0.115285f, 85.1973f, 0.556229f, 25.2522f, 0.332476f, 6.36207f, -0.00460676f}},
      {2, 23, "MN5 ", {-0.11904f, 6.59893f, -0.23941f, 10.73086f, 0.35048f, 1.49116f, 0.00776f}},
      {2, 37, "NI3 ", {1.1612f, 7.7f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {2, 38, "NI4 ", {1.1612f, 7.7f, 1.0027f, 3.263f, 0.2719f, 1.378f, 0.0025f}},
      {2, 97, "PR3 ", {0.8734f, 18.9876f, 1.5594f, 6.0872f, 0.8142f, 2.415f, 0.0111f}},
      {4, 23, "MN5 ", {0.19236f, 0.32487f, 1.67062f, 6.65663f, -1.82036f, 6.19424f, -0.04334f}},
      {4, 97, "PR3 ", {-0.397f, 10.9919f, 0.0818f, 5.9897f, 0.3656f, 1.5021f, 0.011f}},
      {6, 39, "PR3 ", {-0.0224f, 7.9931f, -0.1202f, 3.9406f, 0.1299f, 0.8938f, 0.0051f}},
  };
  return rows;
}

// Maps the order l to its global table. Any value other than 0, 2 or 4 falls through to <j6>, so
// callers must pass one of the four orders. The reference is to the live table and reflects later
// fills and removals.
const rt::Array<MAGNETIC_FORM_TYPE, 1>& magnetic_table(int l) {
  switch (l) {
    case 0: return Magnetic_J0_Table;
    case 2: return Magnetic_J2_Table;
    case 4: return Magnetic_J4_Table;
    default: return Magnetic_J6_Table;
  }
}

// Rows kept digit for digit; those that python3-periodictable also holds are
// checked against its evaluation below.
TEST_F(ScatteringTables, MagneticHeldRowsAreStoredExactly) {
  for (const auto& row : magnetic_held()) {
    SCOPED_TRACE(std::string("<j") + std::to_string(row.table) + "> row " + std::to_string(row.row));
    const auto& r = magnetic_table(row.table)(row.row);
    EXPECT_EQ(r.Ion_Code, row.code);
    ASSERT_TRUE(r.Coeff);
    // The coefficients are compared without tolerance; the table counts from 1 and the reference
    // array from 0.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ((*r.Coeff)(k), row.coeff[k - 1]);
  }
}

// Every row whose ion python3-periodictable holds gives its values of <j0>
// (or the "J" expansion) and s^2 times the expansion for <j2>, <j4>, <j6>,
// at sin(theta)/lambda from 0 to 0.8.
TEST_F(ScatteringTables, MagneticRowsAgreeWithPeriodictable) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/magnetic_form_factor_reference.txt");
  ASSERT_TRUE(in) << "fixture missing";
  const double s_values[5] = {0.0, 0.1, 0.25, 0.5, 0.8};
  std::set<std::string> seen;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # carry no data and are not counted in rows.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string table, code, bar;
    int row = 0;
    double expected[5];
    fields >> table >> row >> code >> bar;
    for (double& v : expected) fields >> v;
    // The bar must come straight after the ion code. A code with an inner blank or a lost field
    // would shift the numbers, and this check stops the test before they are compared with the
    // wrong row.
    ASSERT_TRUE(fields && bar == "|") << line;
    SCOPED_TRACE(line);
    // The table name has its order as second character, so the digit is turned into the number 0,
    // 2, 4 or 6.
    const int l = table[1] - '0';
    const auto& r = magnetic_table(l)(row);
    // Stored codes are padded to four characters, such as "MN2 ", while a word read from the
    // stream has no blanks, so the padding is trimmed first.
    EXPECT_EQ(rt::trim(r.Ion_Code), code);
    ASSERT_TRUE(r.Coeff);
    const auto& c = *r.Coeff;
    for (int k = 0; k < 5; ++k) {
      const double s2 = s_values[k] * s_values[k];
      double f = c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7);
      // The higher orders carry a factor s^2, so they vanish at s = 0. For <j0> there is none, and
      // MFE3 gives 0.3972 + 0.6295 - 0.0314 + 0.0044 = 0.9997 there.
      if (l > 0) f *= s2;
      EXPECT_NEAR(f, expected[k], 2e-6) << "s = " << s_values[k];
    }
    seen.insert(table + " " + std::to_string(row));
    ++rows;
  }
  // The set merges repeated table and row pairs, so equal counts prove that no row was listed
  // twice. Without this a duplicate could hide an uncovered row in the total below.
  EXPECT_EQ(rows, static_cast<int>(seen.size()));
  // All rows but MXX1, MXX2 (zero placeholders) and MMN5/MN5 and the higher
  // terms of PR3 (no entry in that source) are covered.
  EXPECT_EQ(rows, 119 + 97 + 97 + 39 - 8);
  for (int l : {0, 2, 4, 6})
    for (int i = 1; i <= magnetic_table(l).size(); ++i)
      EXPECT_TRUE(magnetic_table(l)(i).Coeff) << "<j" << l << "> row " << i;
}

TEST_F(ScatteringTables, MagneticRowCorrespondence) {
  for (int m = 1; m <= 97; ++m) {
    // Dropping the leading letter and adding a blank turns "MFE3" into "FE3 ". The shared row
    // number is what pairs <j0> with <j2> and <j4>, so inserting a row in one table means
    // inserting it in all three.
    const std::string expected = Magnetic_J0_Table(m).Ion_Code.substr(1) + " ";
    EXPECT_EQ(Magnetic_J2_Table(m).Ion_Code, expected) << m;
    EXPECT_EQ(Magnetic_J4_Table(m).Ion_Code, expected) << m;
  }
  // The <j6> table starts at the row of CE2, so its row n belongs to row n + 58 elsewhere: row 1
  // to 59, and row 39 to 97.
  for (int n = 1; n <= 39; ++n) EXPECT_EQ(Magnetic_J6_Table(n).Ion_Code, Magnetic_J2_Table(n + 58).Ion_Code) << n;
  EXPECT_EQ(Magnetic_J0_Table(59).Ion_Code, "MCE2");
  EXPECT_EQ(Magnetic_J6_Table(1).Ion_Code, "CE2 ");
  EXPECT_EQ(Magnetic_J0_Table(97).Ion_Code, "MPR3");
  for (int i = 1; i <= 98; ++i) EXPECT_EQ(Magnetic_J0_Table(i).Ion_Code[0], 'M') << i;
  for (int i = 101; i <= 119; ++i) EXPECT_EQ(Magnetic_J0_Table(i).Ion_Code[0], 'J') << i;
}

TEST_F(ScatteringTables, MagneticSearchesAreExactFourCharacters) {
  struct Case {
    std::string code;
    int row;
  } cases[] = {{"JHO2", 111}, {"MV3 ", 11}, {"mv3 ", 0}, {"MV3", 0}, {"MMN5", 23},
               {"MO1 ", 98},  {"JO1 ", 119}, {"MXX1", 99}, {"MFE3", 27}};
  // Unlike the x-ray look-up, this search neither folds case nor pads, so "mv3 " and "MV3" both
  // give 0. For the repeated JHO2 the first of its rows, 111, is returned.
  for (const auto& c : cases) EXPECT_EQ(Magnetic_J0_Index(c.code), c.row) << c.code;
}

TEST_F(ScatteringTables, MagneticAvailabilityIsReportedPerIon) {
  std::string msg;
  EXPECT_TRUE(Magnetic_Form_Available(27, false, msg)) << msg;   // MFE3 <j0>
  EXPECT_TRUE(Magnetic_Form_Available(23, true, msg)) << msg;    // MMN5: j0, j2, j4, no j6 row
  EXPECT_TRUE(Magnetic_Form_Available(97, true, msg)) << msg;    // MPR3: all four
  EXPECT_TRUE(Magnetic_Form_Available(98, true, msg)) << msg;    // MO1: only <j0> exists
  EXPECT_TRUE(Magnetic_Form_Available(111, true, msg)) << msg;   // JHO2
  EXPECT_TRUE(Magnetic_Form_Available(27, true, msg)) << msg;    // MFE3, all terms
  EXPECT_TRUE(Magnetic_Form_Available(31, false, msg)) << msg;   // MCO2
  // A row without coefficients is reported by ion and term.
  const auto saved = Magnetic_J2_Table(31).Coeff;
  // Empties the <j2> coefficients of MCO2 while its <j0> stays filled, so the same ion must fail
  // when all terms are asked for and pass when <j0> alone is.
  Magnetic_J2_Table(31).Coeff.reset();
  EXPECT_FALSE(Magnetic_Form_Available(31, true, msg));
  EXPECT_NE(msg.find("<j2>"), std::string::npos) << msg;
  EXPECT_NE(msg.find("MCO2"), std::string::npos) << msg;
  EXPECT_TRUE(Magnetic_Form_Available(31, false, msg)) << msg;
  Magnetic_J2_Table(31).Coeff = saved;
  // Row 0 is what the search returns for an unknown code, so passing its result on directly is
  // reported as unavailable; 120 is one past the end.
  EXPECT_FALSE(Magnetic_Form_Available(0, false, msg));
  EXPECT_FALSE(Magnetic_Form_Available(120, false, msg));
}

TEST_F(ScatteringTables, MagneticFormValues) {
  // Works in float, unlike the reference comparison. value() throws if a row has no coefficients,
  // which ends the test as a failure.
  auto j0 = [](const MAGNETIC_FORM_TYPE& r, float s) {
    const float s2 = s * s;
    const auto& c = r.Coeff.value();
    return c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2) + c(7);
  };
  for (float s : {0.0f, 0.3f, 1.0f}) {
    EXPECT_EQ(j0(Magnetic_J0_Table(99), s), 0.0f);
    EXPECT_EQ(j0(Magnetic_J0_Table(100), s), 0.0f);
    // Rows 98 and 119 hold the same oxygen coefficients under the M and J prefixes, so the results
    // agree exactly.
    EXPECT_EQ(j0(Magnetic_J0_Table(98), s), j0(Magnetic_J0_Table(119), s));
  }
  // A + B + C + D stands as listed, including the two that miss 1.
  auto sum = [](const MAGNETIC_FORM_TYPE& r) {
    const auto& c = r.Coeff.value();
    return c(1) + c(3) + c(5) + c(7);
  };
  // For JND2 the sum is 0.089354 + 0.206157 + 0.669916 + 0.04839 = 1.0138. Rescaling the row to 1
  // would fail here.
  EXPECT_NEAR(sum(Magnetic_J0_Table(104)), 1.0138f, 1e-4f);
  EXPECT_NEAR(sum(Magnetic_J0_Table(110)), 1.1317f, 1e-4f);
  for (int row : {15, 20, 27, 59}) EXPECT_NEAR(sum(Magnetic_J0_Table(row)), 1.0f, 0.003f) << row;
}

TEST(MagneticFormSymbol, Codes) {
  struct Case {
    const char* species;
    const char* code;
  } cases[] = {{"Fe3+", "MFE3  "}, {"fe3+", "MFE3  "}, {"Ce3+", "JCE3  "}, {"ce", "JCE3  "},
               {"Ho2+", "JHO2  "}, {"V3+", "MV3   "},  {"Mn", "MMN2  "},   {"Mn+", "MMN3  "},
               {"Fex+", "MFE3  "}, {"Yb3+", "JYB3  "}, {"Y3+", "MY3   "},  {"Gd", "JGD3  "}};
  // The code is a prefix, the element in capitals and a charge digit, padded to six characters.
  // The rare earths in these cases take J and the others M. Without a usable digit a charge is
  // still supplied: "Mn" gives 2, while "Mn+" and "Fex+" give 3.
  for (const auto& c : cases) EXPECT_EQ(Magnetic_Form_Symbol(c.species), c.code) << c.species;
  // The magnetic-CIF path keeps four characters and finds the row.
  Fill_Magnetic_Form_Tables();
  // Cutting to four characters is needed because the search compares exactly that many: "MV3   "
  // becomes "MV3 ", which matches row 11.
  EXPECT_EQ(Magnetic_J0_Index(Magnetic_Form_Symbol("V3+").substr(0, 4)), 11);
  EXPECT_EQ(Magnetic_J0_Index(Magnetic_Form_Symbol("Ho2+").substr(0, 4)), 111);
  Remove_Magnetic_Form_Tables();
}

}  // namespace

namespace {

TEST(MagneticOlderBuild, RowLayout) {
  using namespace zorl;
  // Fills the same global tables with a different row order, so row numbers found under one layout
  // must not be used under the other.
  Fill_Magnetic_Form_Tables_Older_Build();
  ASSERT_EQ(Magnetic_J0_Table.size(), 117);
  ASSERT_EQ(Magnetic_J2_Table.size(), 96);
  ASSERT_EQ(Magnetic_J4_Table.size(), 96);
  ASSERT_EQ(Magnetic_J6_Table.size(), 38);
  EXPECT_EQ(Magnetic_J0_Table(22).Ion_Code, "MMN4");
  // MMN5 is not at row 23 in this layout but at the end, so iron and the rows after it sit one
  // lower: MFE3 is 26 here and 27 in the other.
  EXPECT_EQ(Magnetic_J0_Table(23).Ion_Code, "MFE0");
  EXPECT_EQ(Magnetic_J0_Table(26).Ion_Code, "MFE3");
  EXPECT_FLOAT_EQ(Magnetic_J0_Table(26).Coeff.value()(1), 0.3972f);  // same coefficients as MFE3 here
  EXPECT_EQ(Magnetic_J0_Table(96).Ion_Code, "MPR3");
  EXPECT_EQ(Magnetic_J0_Table(97).Ion_Code, "MO1 ");
  // With MXX1 and MXX2 absent as well, the J rows sit three lower than in the other layout: JCE2
  // moves from 101 to 98 and JO1 from 119 to 116.
  EXPECT_EQ(Magnetic_J0_Table(98).Ion_Code, "JCE2");
  EXPECT_EQ(Magnetic_J0_Table(116).Ion_Code, "JO1 ");
  EXPECT_EQ(Magnetic_J0_Table(117).Ion_Code, "MMN5");
  EXPECT_FLOAT_EQ(Magnetic_J0_Table(117).Coeff.value()(5), -1.78834f);
  EXPECT_EQ(Magnetic_J0_Index("MXX1"), 0);
  EXPECT_EQ(Magnetic_J2_Table(23).Ion_Code, "FE0 ");
  EXPECT_EQ(Magnetic_J2_Table(95).Ion_Code, "AM7 ");
  // MN5 fills the last row here, so row 96 pairs with MPR3 in <j0> by number but not by ion. That
  // is why the pairing below stops at 95.
  EXPECT_EQ(Magnetic_J2_Table(96).Ion_Code, "MN5 ");
  EXPECT_FLOAT_EQ(Magnetic_J4_Table(96).Coeff.value()(1), 0.19236f);
  EXPECT_EQ(Magnetic_J6_Table(1).Ion_Code, "CE2 ");
  EXPECT_EQ(Magnetic_J6_Table(38).Ion_Code, "AM7 ");
  // The older scattering set-up pairs <j0> row m with <j2>/<j4> row m up to 95.
  for (int m = 1; m <= 95; ++m) EXPECT_EQ(Magnetic_J0_Table(m).Ion_Code.substr(1) + " ", Magnetic_J2_Table(m).Ion_Code);
  // The offset is 57 and not 58, again because the Mn5 row no longer precedes the rare earths.
  for (int m = 58; m <= 95; ++m) EXPECT_EQ(Magnetic_J6_Table(m - 57).Ion_Code, Magnetic_J2_Table(m).Ion_Code);
  // Switching layouts reallocates to the right size.
  Fill_Magnetic_Form_Tables();
  // The table grew from 117 to 119 rows, which storage kept from the older layout could not hold.
  EXPECT_EQ(Magnetic_J0_Table.size(), 119);
  EXPECT_EQ(Magnetic_J0_Table(119).Ion_Code, "JO1 ");
  Remove_Magnetic_Form_Tables();
}

}  // namespace

namespace {

TEST(MagneticOlderBuild, AvailabilityFollowsTheLayout) {
  using namespace zorl;
  Fill_Magnetic_Form_Tables_Older_Build();
  std::string msg;
  // MPR3 is row 96 there: only <j0> is paired, and it is known.
  EXPECT_TRUE(Magnetic_Form_Available(96, true, msg)) << msg;
  // Row 117 has no row of the same number in the other three tables, so asking for all terms must
  // not look there.
  EXPECT_TRUE(Magnetic_Form_Available(117, true, msg)) << msg;  // MMN5 gets only <j0>
  // Row 118 exists in the other layout; the limit has to follow the table that is filled now.
  EXPECT_FALSE(Magnetic_Form_Available(118, false, msg));
  EXPECT_EQ(Magnetic_J0_Index("MMN5"), 117);
  // These tests have no fixture, so they release the tables themselves; otherwise the older layout
  // would stay in the globals.
  Remove_Magnetic_Form_Tables();
}

}  // namespace
