// The microstructure models of a phase in the listing: the anisotropic size
// model, the strain model and the hkl-dependent shift model, each described
// in words with its own data (axes, hkl conditions, harmonic coefficients).
// The description texts are the tables of this file.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/listing/listing_writer.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"

namespace brovenix {
namespace {

// Turns the size, strain and shift model numbers of a phase into listing text, followed by the
// numbers that belong to the model. Size_Model_Text, Strain_Model_Text and Shift_Model_Text are
// plain tables from a number to lines, and an empty result means the number has no description.
// The Write_..._Model functions read the model number from PHASE_SETTINGS, print its text, then
// take axes and hkl conditions from that record and values and codes from
// PHASE_PATTERN_PARAMETERS. They change neither record. From -2 down to -9 for size, or -10 for
// shifts, the magnitude of the model number is also the number of hkl conditions.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

using Lines = std::vector<const char*>;

// One write of several lines: each text on a line of its own, then a blank
// line when asked.
void Write_Lines(const Lines& lines, bool blank_after = false) {
  // Each text is written as its own record, so an empty string in a table gives a blank line,
  // while an empty table writes nothing unless blank_after is set.
  for (const char* line : lines) rt::write(Listing_Unit, "(A)", std::string(line));
  if (blank_after) rt::write(Listing_Unit, "(A)", std::string());
}

// The published description of size broadening by harmonics, and of the
// strain formula of LaNi5-like compounds.
constexpr const char* Harmonic_Size_Reference = "    J. Appl. Cryst. (1993), 26, p. 527 (anisotropic size broadening by harmonics)";
constexpr const char* LaNi5_Strain_Reference = "    J. Less-Common Met. 129, 105-114 (1987)";

// The sign is part of the key: 1 and -1 are the cosine and sine forms of the same axis model, and
// 14 and -14 are different hkl rules. Callers must therefore pass the number as stored, not its
// absolute value.
Lines Size_Model_Text(int32_t model) {
  switch (model) {
    case 1:
      return {" => Platelet-like size effect: Lorentzian FWHM",
              "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
              "    e is the anisotropic component and Phi=[hkl]^[uvw]"};
    case -1:
      return {" => Needle-like size effect: Lorentzian FWHM",
              "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
              "    e is the anisotropic component AND phi=[hkl]^[uvw]"};
    // Models 2 to 14 select reflections by a fixed hkl rule, so the text is their whole
    // description: Write_Size_Model finds neither an axis nor a table of coefficients to add for
    // them.
    case 2: return {" => Only 00L reflections are broadened by size"};
    case 3: return {" => Only 0K0 reflections are broadened by size"};
    case 4: return {" => Only H00 reflections are broadened by size"};
    case 5: return {" => Only HK0 reflections are broadened by size"};
    case 6: return {" => Only H0L reflections are broadened by size"};
    case 7: return {" => Only 0KL reflections are broadened by size"};
    case 8: return {" => Only satellites are broadened by size effects"};
    case 9: return {" => Only h=2n+1,k=2m+1 are broadened by size effects"};
    case 10: return {" => Only (H0L) wiht H+L=2n are broadened by size effects"};
    case 11: return {" => Only (HKL) with H<>K are broadened by size effects"};
    case 12: return {" => Only (HKL) with h=2n+1 are broadened by size effects"};
    case 13: return {" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"};
    case 14: return {" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"};
    case -14: return {" => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "};
    // Models 15 to 22 are the harmonic expansions. Their coefficients are not part of this text:
    // Write_Harmonic_Coefficients prints them afterwards from Harmonic_Size_Table, so a new
    // expansion needs an entry in both switches.
    case 15:
      return {" => Lorentzian broadening for Monoclinic with b-axis up to",
              "    4th-order (Laue class: 2/m, only lorentzian comp.)",
              "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40", Harmonic_Size_Reference};
    case 16:
      return {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
              "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
              "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ", Harmonic_Size_Reference};
    case 17:
      return {" => Cubic Anisotropic Broadening using Cubic Harmonics up",
              "    to 8-th order (only lorentzian comp.) ",
              "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ",
              "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
              "    No restrictions for Laue class m -3  (SPG:195-206)", Harmonic_Size_Reference};
    case 18:
      return {" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
              "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
              "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ", Harmonic_Size_Reference};
    case 19:
      return {" => Hexagonal Anisotropic Broadening using Spherical Harmonics up",
              "    to 6-th order (only lorentzian comp.) ",
              "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
              "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ",
              "    No restrictions for Laue class 6/m  (SPG:168-176)", Harmonic_Size_Reference};
    case 20:
      return {" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
              "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
              "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ", Harmonic_Size_Reference};
    case 21:
      return {" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
              "    to 6-th order (only lorentzian comp.) ",
              "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
              "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
              "    No restrictions for Laue class 4/m  (SPG:75-88)", Harmonic_Size_Reference};
    case 22:
      return {" => Triclinic Anisotropic Broadening using Spherical Harmonics up",
              "    to 2-th order (only lorentzian comp.) ",
              "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ", Harmonic_Size_Reference};
    default:
      // Models -2 to -9 share one text because they differ only in how many conditions follow it.
      // For example, -3 prints these lines and Write_Size_Model then adds three condition lines.
      // The last, empty string separates the text from those lines.
      if (model >= -9 && model <= -2)
        return {" =>  Broadening of Bragg reflections according to the expressions: ",
                "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
                "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
                "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
                "     SZ is the refined parameter for reflections with hkl satisfying the ",
                "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
                "     The presence of this type of broadening is typical of antiphase domains ",
                ""};
      // A number outside the table gives no lines, and WRITE_SIZE_MODEL_TEXT then writes nothing
      // at all, unlike the shift text, which reports an unknown model.
      return {};
  }
}

// A row of coefficient names and the slots whose values and codes follow it.
struct Harmonic_Row {
  // The names are one ready-made heading whose spacing is set by hand to stand over columns of 11
  // characters, the width of the F11 items that follow. Changing that width means respacing the
  // headings.
  const char* names;
  // Both ends are included, so 51 to 56 stands for six coefficients, and the heading should carry
  // as many names.
  int32_t first, last;
};
// A table has more than one row when the coefficients don't fit on one line: the nine of model 15
// are split into slots 51 to 56 and 57 to 59.
struct Harmonic_Table {
  const char* lattice;
  std::vector<Harmonic_Row> rows;
};

// Returns false and leaves the table untouched for a model without harmonic coefficients, which is
// how the caller tells the expansions from the models described by text alone.
bool Harmonic_Size_Table(int32_t model, Harmonic_Table& table) {
  // The absolute value is used here, so the sign plays no part in choosing the coefficients,
  // although it does in Size_Model_Text.
  switch (std::abs(model)) {
    case 15:
      // The rows continue one run of slots that starts at 51, in the order of the names. The
      // hkl-condition models keep their size parameters from slot 51 as well, so the meaning of
      // these slots depends on the size model of the phase.
      table = {"    broadening for a monoclinic lattice (b-unique)",
               {{"    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 51, 56},
                {"    Y42+       Y42-        Y40", 57, 59}}};
      return true;
    case 16:
      table = {"    broadening for a trigonal lattice (hexagonal setting)",
               {{"    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", 51, 57}}};
      return true;
    case 17:
      table = {"    broadening for a cubic lattice", {{"    K00        K41         K61        K62         K81 ", 51, 55}}};
      return true;
    case 18:
      table = {"    broadening for an orthorhombic lattice ",
               {{"    Y00        Y20         Y22+       Y40         Y42+      Y44+", 51, 56}}};
      return true;
    case 19:
      table = {"    broadening for a hexagonal lattice ",
               {{"    Y00        Y20         Y40        Y60         Y66+      Y66-", 51, 56}}};
      return true;
    case 20:
      table = {"    broadening for a trigonal lattice (hexagonal setting)",
               {{"    Y00        Y20         Y40        Y43+        Y43- ", 51, 55}}};
      return true;
    case 21:
      table = {"    broadening for a tetragonal lattice ",
               {{"    Y00        Y20         Y40        Y44+        Y44-      Y60", 51, 56},
                {"    Y64+       Y64-", 57, 58}}};
      return true;
    case 22:
      table = {"    broadening for a triclinic lattice ",
               {{"    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 51, 56}}};
      return true;
    default: return false;
  }
}

// Writes a title, the lattice line and then three lines for each row of the table: names, values
// and codes. Values and codes are read from the same slot number in two arrays, so they stay in
// step by construction.
void Write_Harmonic_Coefficients(int32_t p, int32_t k, int32_t model) {
  Harmonic_Table table;
  // Models 2 to 14 and -14 also arrive here from the last branch of Write_Size_Model. They have no
  // table, so they leave before a title is written.
  if (!Harmonic_Size_Table(model, table)) return;
  // Model 17 is the one expansion in cubic harmonics (the K names), hence its separate title.
  rt::write(Listing_Unit, "(A)",
            std::string(std::abs(model) == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                                              : " => Coefficients of Spherical Harmonics for anisotropic size "));
  rt::write(Listing_Unit, "(A)", std::string(table.lattice));
  for (const Harmonic_Row& row : table.rows) {
    rt::write(Listing_Unit, "(A)", std::string(row.names));
    std::string values, codes;
    // Builds both lines in one pass. Each item is 11 characters wide in both formats, F11.6 for
    // values and F11.4 for codes, so a code stands directly below its value.
    for (int32_t j = row.first; j <= row.last; ++j) {
      values += rt::write_string("(F11.6)", PP().PHASE_PAR(p, j, k));
      codes += rt::write_string("(F11.4)", PP().PHASE_CODE(p, j, k));
    }
    rt::write(Listing_Unit, "(A)", values);
    rt::write(Listing_Unit, "(A)", codes);
  }
}

// Covers models 1 to 11 and returns no lines for other numbers, including negative ones. The
// numbers have this meaning only while Str is 0: with other values of Str, WRITE_CODEWORDS reads
// the same Strain_Model field as a choice of S_HKL table.
Lines Strain_Model_Text(int32_t model) {
  switch (model) {
    case 1:
      return {" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
              "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 2:
      return {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
              "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 3:
      return {" => Strain along [110] in a monoclinic P112/m lattice ",
              "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
              "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 4:
      return {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ", "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
              "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)", "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
              "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 5:
      return {" => Strain along a and/or b in an orthorrombic lattice ",
              "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
              "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
              "    the refined parameters are: sx,sy and corr(ab)", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 6:
      return {" => Strain along a, b and c in an orthorrombic lattice ",
              "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
              "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +", "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
              "    the refined parameters are: sx,sy and sz", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    // The only strain text that speaks of a direction the user gives. Write_Strain_Model adds the
    // axis below it, so this number and its test for 7 must stay together.
    case 7:
      return {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
              "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
              "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
    case 8:
      return {" => Strain adapted for hexagonal lattices   ", "    3 strain parameters corresponding to: ",
              "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)",
              "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
              "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
              " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
    case 9:
      return {" => Strain adapted for compounds LaNi5-like. Formula by:  ", LaNi5_Strain_Reference,
              "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
              "    -> S(1) =                                   x   Par(1)",
              "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
              "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
              "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"};
    case 10:
      return {" => Strain adapted for Orthogonal lattices   ", "    6 strain parameters corresponding to :",
              "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ", "  ->     SQ = A h^2+ B k^2 + C l^2 ",
              "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ", "              2 Saa Sbb Cab h^2 k^2 +",
              "              2 Saa Scc Cac h^2 l^2 +", "              2 Sbb Scc Cbc k^2 l^2 ",
              " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
    case 11:
      return {" => Strain in Monoclinic lattices (001-> 2-fold axis)", "    8 strain parameters corresponding to :",
              "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
              "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
              "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+",
              "              2 Saa Sbb Cab h^2 k^2 +", "              2 Saa Scc Cac h^2 l^2 +",
              "              2 Sbb Scc Cbc k^2 l^2 ", "              2 Scc Sdd Ccd h k l^2 ",
              " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
    default: return {};
  }
}

// Tests ranges rather than single numbers, and the ranges don't overlap: 1 and -1 for an axis, 2
// for coefficients read with the reflections, -10 to -2 for hkl conditions, and 101 to 114 with
// -102 for the quadratic and quartic forms. Because 2 and -2 belong to different kinds, the sign
// must be kept.
Lines Shift_Model_Text(int32_t model) {
  if (model == 1 || model == -1)
    return {" => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
            "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
            "     Where Phi is the angle: between [hkl] and [S1,S2,S3]", ""};
  if (model == 2)
    return {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
            "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
            "     Where coeff(hkl) is a user-given coefficient for each", "     reflection read in CODFILn.hkl", ""};
  if (model >= -10 && model <= -2)
    return {" =>  Shifts of Bragg reflections according to the expressions: ",
            "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
            "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
            "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
            "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
            "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
            "     The presence of this type of shifts is typical of stacking and twin faults ", ""};
  if ((model >= 101 && model <= 114) || model == -102)
    return {" =>  Shifts of Bragg reflections according to the expressions: ",
            "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
            "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
            "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
            "     Shift is calculated according to a general expression of the form:",
            "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
            "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
            "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable ", ""};
  // The empty result is the signal for WRITE_SHIFT_MODEL_TEXT to print its apology instead of a
  // description.
  return {};
}

}  // namespace

void WRITE_SIZE_MODEL_TEXT(int32_t model) { Write_Lines(Size_Model_Text(model)); }

// The check for an empty table comes first because Write_Lines would otherwise still write the
// closing blank line for an unknown model.
void WRITE_STRAIN_MODEL_TEXT(int32_t model) {
  const Lines lines = Strain_Model_Text(model);
  if (!lines.empty()) Write_Lines(lines, true);
}

// An unknown number is reported with its value, since Write_Shift_Model goes on to print the shift
// parameters whatever the text was.
void WRITE_SHIFT_MODEL_TEXT(int32_t model) {
  const Lines lines = Shift_Model_Text(model);
  if (lines.empty()) rt::write(Listing_Unit, "(A,I3)", " ==> Sorry, no shift model available! ", model);
  else Write_Lines(lines);
}

void Write_Size_Model(int32_t p, int32_t k) {
  // From Str 2 upwards the size is described by the generalised parameters in slots 51 to 56,
  // which WRITE_CODEWORDS lists. Printing a numbered model as well would give the same slots a
  // second meaning.
  if (PH().Str(p) >= 2) return;
  const int32_t s = PH().Size_Model(p);
  if (s == 0) return;
  rt::write(Listing_Unit, "(A,I2,A,/)", " => The ", s, "th model for size is used");
  WRITE_SIZE_MODEL_TEXT(s);
  // Three ways to go on after the text: an axis for 1 and -1, one line per condition for -2 to -9,
  // and harmonic coefficients, if there are any, for the rest.
  if (std::abs(s) == 1) {
    rt::write(Listing_Unit, "(A,3F8.4,/)", " => Platelet(1) or Needle(-1) axis: ", PH().SIZE_DIR(1, p), PH().SIZE_DIR(2, p),
              PH().SIZE_DIR(3, p));
  } else if (s >= -9 && s <= -2) {
    // p in this heading is the size parameter, given as 1000/D, not the phase number of the code.
    rt::write(Listing_Unit, "(A)",
              std::string(" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): "));
    const auto& n = PH().SIZE_COND_REAL;
    const auto& extra = PH().SIZE_COND_INT;
    // The model number gives the count and i gives the slot. With s = -3 the loop runs over
    // conditions 1 to 3 and takes their size parameters from slots 51, 52 and 53; the limit of -9
    // ends at slot 59. The five numbers of a condition are real here, so they are printed with
    // decimals, followed by three integers of the additional condition.
    for (int32_t i = 1; i <= -s; ++i)
      rt::write(Listing_Unit, "(3X,5(F6.2,A),A,F12.5,A,F10.3,A,3I3)", n(1, i, p), " H + ", n(2, i, p), " K + ",
                n(3, i, p), " L = ", n(4, i, p), " n +/- ", n(5, i, p), " ; ", "   Size-param:",
                PP().PHASE_PAR(p, 50 + i, k), "  Code: ", PP().PHASE_CODE(p, 50 + i, k), "  Additional condition:",
                extra(1, i, p), extra(2, i, p), extra(3, i, p));
  } else {
    Write_Harmonic_Coefficients(p, k, s);
  }
}

void Write_Strain_Model(int32_t p) {
  // Any other value of Str means that strain is not described by these numbered models.
  // WRITE_CODEWORDS then lists the S_HKL or generalised parameters, so the two listings never
  // describe the same phase twice.
  if (PH().Str(p) != 0) return;
  const int32_t s = PH().Strain_Model(p);
  if (s == 0) return;
  rt::write(Listing_Unit, "(A,I2,A,/)", " => The ", s, "th model for strain is used");
  WRITE_STRAIN_MODEL_TEXT(s);
  if (s == 7)
    rt::write(Listing_Unit, "(A,3F8.4,/)", " => Microstrain axis: ", PH().STRAIN_DIR(1, p), PH().STRAIN_DIR(2, p),
              PH().STRAIN_DIR(3, p));
}

// Unlike size and strain, the shift model doesn't depend on Str, so it is listed whenever ModS is
// not 0.
void Write_Shift_Model(int32_t p, int32_t k) {
  const int32_t s = PH().ModS(p);
  if (s == 0) return;
  rt::write(Listing_Unit, "(/,A,I2,A,/)", " => The ", s, "th model for hkl-dependent Shift is used");
  WRITE_SHIFT_MODEL_TEXT(s);
  // Slots 38 to 40 are printed for all shift models, also for those that take their shifts from
  // the conditions below.
  rt::write(Listing_Unit, "(/,A,3F10.5)", " => Shift parameters: ", PP().PHASE_PAR(p, 38, k), PP().PHASE_PAR(p, 39, k),
            PP().PHASE_PAR(p, 40, k));
  rt::write(Listing_Unit, "(A,3F10.5,/)", "              Codes : ", PP().PHASE_CODE(p, 38, k), PP().PHASE_CODE(p, 39, k),
            PP().PHASE_CODE(p, 40, k));
  // Both signs use the same stored direction; the sign only chose between cosine and sine in the
  // text above.
  if (std::abs(s) == 1)
    rt::write(Listing_Unit, "(A,3F8.4,/)", " => Shift-cos(1) or Shift-sin(-1) axis: ", PH().SHIFT_DIR(1, p),
              PH().SHIFT_DIR(2, p), PH().SHIFT_DIR(3, p));
  if (s >= -10 && s <= -2) {
    // The peak-shift code counts the conditions with n1 = n2 = n3 = 0 from
    // the same table, so the count is not kept here.
    rt::write(Listing_Unit, "(A)", std::string(" => Shift conditions and shift parameters"));
    const auto& n = PH().SHIFT_COND;
    // As for size, the magnitude of the model is the count, but the parameters start at slot 64: s
    // = -2 prints slots 64 and 65, and s = -10 ends at slot 73. The condition numbers are integers
    // here and are printed with I3.
    for (int32_t i = 1; i <= -s; ++i)
      rt::write(Listing_Unit, "(3X,5(I3,A),A,F12.5,A,F10.3)", n(1, i, p), "H + ", n(2, i, p), "K + ", n(3, i, p), "L = ",
                n(4, i, p), "n +/- ", n(5, i, p), " ; ", "   Shift-param:", PP().PHASE_PAR(p, 63 + i, k), "  Code: ",
                PP().PHASE_CODE(p, 63 + i, k));
  }
}

}  // namespace brovenix
