// The magnetic parts of a phase's listing: the magnetic matrices or the
// basis vectors of the irreducible representations beside each operator, and
// the initial parameters of magnetic and crystal-plus-magnetic atoms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/math/zorl_math_general.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/input/control_file_phase.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/magnetic_descriptions.h"
#include "engine/structure_factors/rigid_body.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

// PH() and AT() hand out references to the shared settings and atom arrays, not copies, so the
// values listed are those held at the moment of the call.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

// The moment-transformation text of a table code: with the hexagonal table a
// code of the hexagonal half (25..36) reads in that half, any other in the
// cubic one. A code outside both tables gives a blank text.
std::string Moment_Text(int32_t c, bool hexagonal) {
  // The size of the code picks the table entry and its sign picks the half of the table, so both
  // are separated first.
  const int32_t a = std::abs(c);
  // A negative code lies 12 entries after its positive partner: 25 gives entry 1 and -25 gives 25
  // - 24 + 12 = 13. With the hexagonal flag set, codes 1 to 24 fail this test and go on to the
  // cubic table.
  if (hexagonal && a >= 25 && a <= 36) return zorl::Hexagonal_Mag_Op_Texts(a - 24 + (c < 0 ? 12 : 0));
  // Here the negative half starts 24 entries later, so 3 reads entry 3 and -3 reads entry 27.
  // Without the hexagonal flag a code of 25 or more fails this test too and ends as a blank text.
  if (a >= 1 && a <= 24) return zorl::Cubic_Mag_Op_Texts(a + (c < 0 ? 24 : 0));
  return std::string();
}

// Six "(x y z) " groups per line after the lead; the continuation is
// indented by 26 blanks (exactly six vectors leave an empty second line).
void Write_Vector_Lines(int32_t unit, const std::string& lead, int32_t nb, bool imaginary, int32_t irrep, int32_t w) {
  // The indices of the basis arrays are the component 1 to 3, the basis function, the irreducible
  // representation and the operator. The array is chosen inside the lambda, so the real and
  // imaginary listings share one layout.
  auto group = [&](int32_t f) {
    const auto& b = imaginary ? PH().BASI : PH().BASR;
    return rt::write_string("(A,3F8.4,A)", "(", b(1, f, irrep, w), b(2, f, irrep, w), b(3, f, irrep, w), ") ");
  };
  std::string first = lead;
  for (int32_t f = 1; f <= std::min(nb, 6); ++f) first += group(f);
  rt::write(unit, "(A)", first);
  if (nb < 6) return;
  // The 26 blanks equal the length of both leads passed in by Write_Operator_Basis_Vectors, which
  // keeps vector 7 under vector 1. With nb = 8 the first line holds vectors 1 to 6 and this one 7
  // and 8. A lead of another length needs another indent.
  std::string second = nb > 6 ? std::string(26, ' ') : std::string();
  for (int32_t f = 7; f <= nb; ++f) second += group(f);
  rt::write(unit, "(A)", second);
}

}  // namespace

void Write_Operator_Matrices(int32_t p, int32_t w, int32_t unit, bool hexagonal) {
  // Only the size of Jbt matters in this function; phases with Jbt of 5 and -5 are treated alike.
  const int32_t ajbt = std::abs(PH().Jbt(p));
  // This test must stand before the filter below, because kind 15 passes that filter and would go
  // on to list its magnetic matrices.
  if (ajbt == 15 && PH().N_D_Matrices(p) > 0)
    Stop_Step_Not_Available(
        "Listing the displacement matrices of a modulated phase (WRITE_PHASE_SYMMETRY): the control file's count of "
        "displacement matrices is read, but the place of their lines in the control file is not defined, so none are held");
  if (!(ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15)) return;
  // The two layouts differ only in the width of the moment text, 19 characters against 13, so the
  // flag must be the same one that is given to Moment_Text.
  const char* layout = hexagonal ? "(4X,A,I2,A,A19,A,F12.4)" : "(4X,A,I2,A,A13,A,F12.4)";
  // At most eight matrices are listed for an operator. A zero or negative MagMat runs the loop no
  // times and writes nothing; the negative sign has a meaning only in the basis-vector listing
  // below.
  for (int32_t i = 1; i <= std::min(PH().MagMat(p), 8); ++i)
    rt::write(unit, layout, "  (", i, "): ", Moment_Text(PH().MagMatIndex(i, w, p), hexagonal), " MPhas: ",
              PH().MagMatPhase(i, w, p));
}

void Write_Operator_Basis_Vectors(int32_t p, int32_t w, int32_t unit) {
  // The base is the number of representations that come before this phase's own, since f counts
  // from 1 and base + f is used as the index.
  const int32_t base = First_Irrep_Of(p);
  const int32_t nb = std::min(PH().N_Bas(p), 12);
  // The size of MagMat is the count of representations, and the second condition keeps the index
  // at 9 or below. With a base of 7 and MagMat = -4, only indices 8 and 9 are listed.
  for (int32_t f = 1; f <= std::abs(PH().MagMat(p)) && base + f <= 9; ++f) {
    Write_Vector_Lines(unit, "   Basis Vectors (Real) : ", nb, false, base + f, w);
    // A negative MagMat marks complex basis vectors, so the imaginary lines follow directly on the
    // real ones of the same representation.
    if (PH().MagMat(p) < 0) Write_Vector_Lines(unit, "   Basis Vectors (Imag) : ", nb, true, base + f, w);
  }
}

void Write_Basis_Indicators(int32_t p, int32_t unit, bool hexagonal) {
  rt::write(unit, "(/,A)", std::string(" => Real(0)-Imaginary(1) indicators of basis functions coefficients"));
  const std::string separator = hexagonal ? "  " : ",";
  std::string line = "    ";
  const int32_t nb = std::min(PH().N_Bas(p), 12);
  for (int32_t i = 1; i <= nb; ++i) {
    line += rt::write_string("(A,I1,A,I1,A)", "  C", i, ":", PH().Ci_Imag_Flag(i, p), separator);
    // The line is broken after the ninth indicator only if more follow, so exactly nine give one
    // line with no empty one behind it. The cleared line starts again without the four leading
    // blanks.
    if (i == 9 && nb > 9) {
      rt::write(unit, "(A)", line);
      line.clear();
    }
  }
  rt::write(unit, "(A)", line);
}

}  // namespace brovenix

namespace brovenix {

// The multiplicity comes from one of two counts: the orbit in the magnetic group when the phase
// has a usable one, otherwise the position's multiplicity in the phase's space group.
// Set_Site_Multiplicity stores the result for every kind of atom listing below.
int32_t Site_Multiplicity(int32_t p, const zorl::RealVec3& x) {
  const auto& ph = PHASE_SETTINGS;
  // The space group made from a magnetic group lists every operator with its
  // centring or anti-translation under a lattice without letter: counting its
  // images and multiplying by the lattice would count the translated images
  // twice. The orbit in the magnetic group counts each site of the cell once.
  if (ph.Isy(p) == 2 && ph.MAG_GROUP_FLAG(p) && !ph.SUPERSPACE_PHASE(p) && ph.PHASE_MAG_GROUP(p).Multiplicity > 0) {
    int32_t count = 0;
    std::vector<zorl::RealVec3> images;
    // Only the count is returned; the list of images is filled because the call delivers both.
    zorl::Point_Orbit_Mag(x, ph.PHASE_MAG_GROUP(p), count, images);
    return count;
  }
  // Superspace phases, and phases whose magnetic group has a multiplicity of zero, also end here
  // even when the magnetic flag is set.
  return zorl::Position_Multiplicity(x, ph.PHASE_SPG(p));
}

namespace {

// Multiplicity and occupation number of atom i of phase p, stored before the
// atom's lines are written.
void Set_Site_Multiplicity(int32_t p, int32_t i) {
  // The atoms of all phases share one set of arrays, so atom i of a phase sits in row offset + i.
  const int32_t g = WRITE_OUT_MOD.ATOM_OFFSET(p) + i;
  const auto& group = PHASE_SETTINGS.PHASE_SPG(p);
  const zorl::RealVec3 x{ATOM_ARRAYS.ATOM_PAR(g, 1), ATOM_ARRAYS.ATOM_PAR(g, 2), ATOM_ARRAYS.ATOM_PAR(g, 3)};
  // The multiplicity is kept by the row g, but the occupation below by the number i within the
  // phase, so a later phase writes over the occupation entries of an earlier one.
  ATOM_ARRAYS.SITE_MULT(g) = Site_Multiplicity(p, x);
  // Slot 5 holds the occupation already scaled by site multiplicity over general multiplicity, and
  // this division takes the scaling out. With 0.25 in slot 5, a site multiplicity of 4 and a
  // general one of 16 the result is 0.25 / (4 / 16) = 1. The casts matter, as 4 / 16 in integers
  // would be 0, and the lower bound of 1 keeps a group without operators from dividing by zero.
  ATOM_ARRAYS.SITE_OCC(i) = ATOM_ARRAYS.ATOM_PAR(g, 5) / (static_cast<float>(ATOM_ARRAYS.SITE_MULT(g)) /
                                                          static_cast<float>(std::max(group.Multiplicity, 1)));
}

// The values (or codes) of slots s[0..n-1] of atom g.
template <size_t N>
void Write_Slots(const char* layout, const std::string& lead, int32_t g, const int32_t (&s)[N], bool codes) {
  // The slot list sets the order of the columns, so values and codes written from the same list
  // stand under each other even when the slots are not consecutive.
  auto v = [&](size_t k) { return codes ? ATOM_ARRAYS.ATOM_CODE(g, s[k]) : ATOM_ARRAYS.ATOM_PAR(g, s[k]); };
  // The array length is known at compile time and selects one of four calls. A list of another
  // length than 5 to 8 would compile and write nothing, so a new length needs its own branch, and
  // the layout must hold as many number fields as the list has slots.
  if constexpr (N == 5) rt::write(Listing_Unit, layout, lead, v(0), v(1), v(2), v(3), v(4));
  if constexpr (N == 6) rt::write(Listing_Unit, layout, lead, v(0), v(1), v(2), v(3), v(4), v(5));
  if constexpr (N == 7) rt::write(Listing_Unit, layout, lead, v(0), v(1), v(2), v(3), v(4), v(5), v(6));
  if constexpr (N == 8) rt::write(Listing_Unit, layout, lead, v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7));
}

}  // namespace

void Write_Magnetic_Atom_Parameters(int32_t p) {
  const int32_t jbt = PH().Jbt(p), ajbt = std::abs(jbt), off = WRITE_OUT_MOD.ATOM_OFFSET(p);
  const char* title = " => Initial parameters ==>";
  const char* head1 = nullptr;
  const char* head2 = nullptr;
  // Each marker is seven characters wide, like the "Codes: " tag, so the numbers behind it stay in
  // the same columns. Branches that set no marker keep this one.
  std::string marker = " Imm-> ";
  // The order of the tests decides the headings. Jbt of 5 or -5 is taken first, then the
  // basis-vector form (Isy = -2) before the general case of Jbt = 1. Jbt = -1 matches neither of
  // those and is headed by Hel or by the last branch. Only headings and marker change; the slots
  // written are the same in all cases.
  if (ajbt == 5) {
    head1 = " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ";
    head2 = "                            THETA       PHI       P11       P13       P14       P15       P12";
    marker = "P9-15->";
  } else if (jbt == 1 && PH().Isy(p) == -2) {
    title = " => Initial parameters (Ci-> Coefficients of basis vectors) ==>";
    head1 = " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ";
    head2 = "                              C4        C5        C6        C7        C8       C9     MagPhase";
    marker = std::string(7, ' ');
  } else if (jbt == 1) {
    head1 = " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr";
    head2 = "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase";
  } else if (PH().Hel(p) == 2) {
    head1 = " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi";
    head2 = "                            Phi       Theta    unused       b11       b22      b33    Mag-Phase";
    marker = std::string(7, ' ');
  } else {
    head1 = " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr";
    head2 = "                             Moi       Phi       Thi       b11       b22      b33    Magnetic Phase";
  }
  rt::write(Listing_Unit, "(/,A,/,A,/,A)", std::string(title), std::string(head1), std::string(head2));
  // These 17 blanks and a seven-character tag make 24 columns, the width of label, type and the
  // two integers with their gaps on the atom's own line (1+6+1+4+3+4+2+2+1). Changing either one
  // moves the codes away from their values.
  const std::string lead(17, ' ');
  static constexpr int32_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Slot 12 comes last on purpose: it is the phase, which each second heading shows in its final
  // column.
  static constexpr int32_t second[7] = {9, 10, 11, 13, 14, 15, 12};
  for (int32_t i = 1; i <= PH().Nat(p); ++i) {
    const int32_t g = off + i;
    Set_Site_Multiplicity(p, i);
    if (PATTERN_SETTINGS.Sym == 1) WRITE_SITE_SYMMETRY(p, g);
    rt::write(Listing_Unit, "(1X,A,1X,A,3X,I4,2X,I2,1X,8F10.5)", rt::fit(AT().ATOM_LABEL(g), 6), rt::fit(AT().Typ(g), 4),
              AT().Mag(g), AT().Vek(g), AT().ATOM_PAR(g, 1), AT().ATOM_PAR(g, 2), AT().ATOM_PAR(g, 3), AT().ATOM_PAR(g, 4),
              AT().ATOM_PAR(g, 5), AT().ATOM_PAR(g, 6), AT().ATOM_PAR(g, 7), AT().ATOM_PAR(g, 8));
    Write_Slots("(A,8F10.2)", lead + "Codes: ", g, first, true);
    Write_Slots("(A,7F10.5)", lead + marker, g, second, false);
    Write_Slots("(A,7F10.2)", lead + "Codes: ", g, second, true);
  }
}

void Write_Superspace_Atom_Parameters(int32_t p) {
  const int32_t off = WRITE_OUT_MOD.ATOM_OFFSET(p);
  if (Run_Mode.BROVENIX32) {
    // The older build lists no superspace atoms; their multiplicities and
    // site entries are still made for the stages after the listing.
    for (int32_t i = 1; i <= PH().Nat(p); ++i) {
      Set_Site_Multiplicity(p, i);
      if (PATTERN_SETTINGS.Sym == 1) WRITE_SITE_SYMMETRY(p, off + i);
    }
    return;
  }
  // A single heading serves all superspace atoms, because the lines that depend on N_type carry
  // their own leads.
  rt::write(Listing_Unit, "(/,A,/,A)", std::string(" => Initial parameters ==>"),
            std::string(" Atom    Ntyp  Max_Qcoeff      x         y         z         B         occ.  N_type  Spc  Mult"));
  // The 11 blanks are completed by leads of 13 characters, such as "MagM0-Moment:" or "
  // Mcos-Msin-1:", to the 24 columns that precede the first number on the atom's line. A new lead
  // must keep that width.
  const std::string lead(11, ' '), codes = lead + "       Codes:";
  // Six values (or codes) of atom g from slot s.
  auto six = [](const std::string& head, int32_t g, int32_t s, bool code) {
    auto v = [&](int32_t k) { return code ? AT().ATOM_CODE(g, s + k) : AT().ATOM_PAR(g, s + k); };
    rt::write(Listing_Unit, code ? "(A,6F10.2)" : "(A,6F10.5)", head, v(0), v(1), v(2), v(3), v(4), v(5));
  };
  for (int32_t i = 1; i <= PH().Nat(p); ++i) {
    // The size of q is the number of harmonics and its sign says whether displacement harmonics
    // follow the moment ones.
    const int32_t g = off + i, q = AT().Mag(g), nt = AT().N_type(g);
    Set_Site_Multiplicity(p, i);
    if (PATTERN_SETTINGS.Sym == 1) WRITE_SITE_SYMMETRY(p, g);
    rt::write(Listing_Unit, "(1X,A,1X,A,3X,I6,3X,5F10.5,I8,2I5)", rt::fit(AT().ATOM_LABEL(g), 6), rt::fit(AT().Typ(g), 4),
              q, AT().ATOM_PAR(g, 1), AT().ATOM_PAR(g, 2), AT().ATOM_PAR(g, 3), AT().ATOM_PAR(g, 4), AT().ATOM_PAR(g, 5), nt,
              AT().Spc(g), AT().SITE_MULT(g));
    rt::write(Listing_Unit, "(17X,A,5F10.2)", "Codes: ", AT().ATOM_CODE(g, 1), AT().ATOM_CODE(g, 2), AT().ATOM_CODE(g, 3),
              AT().ATOM_CODE(g, 4), AT().ATOM_CODE(g, 5));
    // The reader takes moments for N_type 1 and +-3 and betas for 2 and 3;
    // moment harmonics sit from slot 21, displacement harmonics from slot 41.
    if (nt == 1 || nt == 3 || nt == -3) {
      rt::write(Listing_Unit, "(A,A,3F10.5)", lead, "MagM0-Moment:", AT().ATOM_PAR(g, 6), AT().ATOM_PAR(g, 7),
                AT().ATOM_PAR(g, 8));
      rt::write(Listing_Unit, "(A,3F10.2)", codes, AT().ATOM_CODE(g, 6), AT().ATOM_CODE(g, 7), AT().ATOM_CODE(g, 8));
      const int32_t m = std::abs(q);
      // Each harmonic takes six slots in a row, so harmonic k starts at 21 + 6(k - 1). For q = -2
      // the moment harmonics are read from slots 21 to 26 and 27 to 32, and the displacement ones
      // below from 41 to 46 and 47 to 52.
      for (int32_t k = 1; k <= m; ++k) {
        six(lead + rt::write_string("(A,I1,A)", " Mcos-Msin-", k, ":"), g, 21 + 6 * (k - 1), false);
        six(codes, g, 21 + 6 * (k - 1), true);
      }
      // Displacement harmonics are listed only inside the moment branch, so an atom with N_type 2
      // shows none whatever the sign of q.
      if (q < 0)
        for (int32_t k = 1; k <= m; ++k) {
          six(lead + rt::write_string("(A,I1,A)", " Ucos-Usin-", k, ":"), g, 41 + 6 * (k - 1), false);
          six(codes, g, 41 + 6 * (k - 1), true);
        }
    }
    // N_type -3 is left out here: it lists moments but no betas, while 3 lists both.
    if (nt == 2 || nt == 3) {
      six(lead + " Beta_0(i,j):", g, 13, false);
      six(codes, g, 13, true);
    }
  }
}

namespace {

void Two_Blanks(const std::string& text) { rt::write(Listing_Unit, "(2X,A)", text); }

// What the form-factor coefficients of a density atom mean, its radial
// functions and its local axes. An atom whose record was never read (its
// number outside the table) gets no description.
void Write_Density_Description(int32_t g) {
  // The type is brought to four characters before it is compared with the four-letter names below.
  const std::string species = rt::fit(AT().Typ(g), 4);
  if (species == "SASH") {
    // For a SASH atom Spc is the number of its harmonic set, and the table is read only for
    // numbers 1 to 50.
    const int32_t n = AT().Spc(g);
    if (n < 1 || n > 50) return;
    const HARMONIC_SET_Record& h = AT().HARMONIC_SET(n);
    rt::write(Listing_Unit, "(2X,A,A,A,I3)", "Symmetry Adapted Spherical Harmonics: ", rt::fit(h.Kind, 4),
              "   Number of coefficients: ", h.N_Terms);
    Two_Blanks("Transformation matrix to local cartesian axes: ");
    for (int32_t i = 1; i <= 3; ++i)
      rt::write(Listing_Unit, "(15X,3F10.4)", h.Frame(i, 1), h.Frame(i, 2), h.Frame(i, 3));
    const std::string kind = rt::trim(h.Kind);
    // The kind fixes how many integers describe one term: three for ylmp and two for klj. Any
    // other kind ends the description after the axes matrix.
    const int32_t per_term = kind == "ylmp" ? 3 : kind == "klj" ? 2 : 0;
    if (per_term == 0) return;
    std::vector<int32_t> indices;
    // The terms are laid out one after another in a flat list, so two ylmp terms give six numbers
    // l, m, p, l, m, p. The cap of 12 agrees with the 12 groups in the formats below.
    for (int32_t t = 1; t <= std::clamp(h.N_Terms, 0, 12); ++t)
      for (int32_t c = 1; c <= per_term; ++c) indices.push_back(h.Terms(c, t));
    if (per_term == 3)
      rt::write(Listing_Unit, "(2X,A,12(3I3,2X))", std::string("Indices of ylmp (l,m,p): "), indices);
    else
      rt::write(Listing_Unit, "(2X,A,12(2I3,2X))", std::string("Indices of Klj (l,j): "), indices);
    // A SASH atom has no entry in the text table below and no use for an orbital record, so its
    // description ends here.
    return;
  }
  struct Density_Text {
    const char* species;
    std::vector<const char*> lines;
  };
  // The table is built once and kept for later calls. A species that is not in it leaves the
  // pointer null and gets no description.
  static const Density_Text texts[] = {
      {"MULT",
       {" Scattering density approximated by multipolar development ", " List of 32 coefficients read:",
        "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
        "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
        "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
        "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)", "     A(41+),  A(41-), A(40+),  Zed(4)"}},
      {"DIPO",
       {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
        "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"}},
      {"QUAD",
       {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
        "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)", "     Phi(21-), A(20+), Phi(20+), Zeff"}},
      {"HXAP",
       {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
        "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
        "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"}},
      {"DISP",
       {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
        "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)", "     Phi(00+), Zeff(p),  Zeff(s)"}},
  };
  const Density_Text* text = nullptr;
  for (const Density_Text& t : texts)
    if (species == t.species) text = &t;
  const int32_t r = AT().ORBITAL_INDEX(g);
  // Both conditions must hold before the record is touched: a known species and an orbital index
  // from 1 to 50.
  if (text == nullptr || r < 1 || r > 50) return;
  const Orbital_Record& o = AT().ORBITAL_RECORD(r);
  for (const char* line : text->lines) Two_Blanks(line);
  // How many of the integers mean something depends on the species: six exponents for MULT, two
  // radial numbers for DISP and one for DIPO, QUAD and HXAP.
  const auto& n = o.Integers;
  if (species == "MULT")
    rt::write(Listing_Unit, "(2X,A,6I3)", " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", n(1), n(2), n(3),
              n(4), n(5), n(6));
  else if (species == "DISP")
    rt::write(Listing_Unit, "(2X,A,2I3)", " Radial Model (np, ns):", n(1), n(2));
  else
    rt::write(Listing_Unit, "(2X,A,I3)", " Radial Model (n):", n(1));
  // The flag tells where the local axes come from. With -1 the text naming the atoms is repeated
  // as read; otherwise the first four reals are a rotation angle and the three components of its
  // axis.
  if (o.Text_Flag == -1) {
    Two_Blanks(" Local cartesian axes obtained from the following info: ");
    Two_Blanks(" -> V1 V2  Atoms 1->4 : " + rt::trim(o.Text));
  } else {
    Two_Blanks(" Rotation to local cartesian axes: ");
    rt::write(Listing_Unit, "(15X,A,F8.4,A,3F8.4)", " -> Angle: ", o.Reals(1), "    -> Axis: ", o.Reals(2), o.Reals(3),
              o.Reals(4));
  }
}

}  // namespace

void Write_Harmonic_Set_Description(int32_t g) {
  // The test lets only harmonic sets through, so a caller may use this for any atom without
  // getting the orbital descriptions.
  if (rt::fit(AT().Typ(g), 4) == "SASH") Write_Density_Description(g);
}

void Write_Crystal_Magnetic_Atom_Parameters(int32_t p) {
  const int32_t off = WRITE_OUT_MOD.ATOM_OFFSET(p);
  rt::write(Listing_Unit, "(/,A,/,A)", std::string(" => Initial parameters ==>"),
            std::string(" Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult"));
  const std::string lead(17, ' ');
  static constexpr int32_t position[5] = {1, 2, 3, 4, 5};
  static constexpr int32_t moment[7] = {6, 7, 8, 9, 10, 11, 12};
  static constexpr int32_t betas[6] = {13, 14, 15, 16, 17, 18};
  for (int32_t i = 1; i <= PH().Nat(p); ++i) {
    // N_t decides which blocks follow the position line: 1 gives moments, 2 betas, 3 both, 4
    // form-factor coefficients, and 5 betas with form-factor coefficients. Other values list the
    // position and its codes alone.
    const int32_t g = off + i, nt = AT().N_t(g);
    Set_Site_Multiplicity(p, i);
    if (PATTERN_SETTINGS.Sym == 1) WRITE_SITE_SYMMETRY(p, g);
    rt::write(Listing_Unit, "(1X,A,1X,A,3X,I4,2X,I2,1X,5F10.5,I8,2I5)", rt::fit(AT().ATOM_LABEL(g), 6),
              rt::fit(AT().Typ(g), 4), AT().Mag(g), AT().Vek(g), AT().ATOM_PAR(g, 1), AT().ATOM_PAR(g, 2), AT().ATOM_PAR(g, 3),
              AT().ATOM_PAR(g, 4), AT().ATOM_PAR(g, 5), nt, AT().Spc(g), AT().SITE_MULT(g));
    Write_Slots("(A,5F10.2)", lead + "Codes: ", g, position, true);
    if (nt == 1 || nt == 3) {
      // The lead here is 16 blanks because the tag has eight characters, one more than "Codes: ";
      // together they still fill 24 columns.
      Write_Slots("(A,7F10.5)", std::string(16, ' ') + "Mag Par ", g, moment, false);
      Write_Slots("(A,7F10.2)", lead + "Codes: ", g, moment, true);
    }
    if (nt == 2 || nt == 3 || nt == 5) {
      Write_Slots("(A,6F10.5)", lead + "Betas: ", g, betas, false);
      Write_Slots("(A,6F10.2)", lead + "Codes: ", g, betas, true);
    }
    if (nt == 4 || nt == 5) {
      // MULT has 32 coefficients, which need five rows of seven; these cover slots 19 to 53, of
      // which the last three lie past the coefficients. Two rows, slots 19 to 32, are written for
      // the other species.
      const int32_t lines = rt::same(rt::fit(AT().Typ(g), 4), "MULT") ? 5 : 2;
      for (int32_t l = 0; l < lines; ++l) {
        // Row l starts seven slots after the one before it: 19, 26, 33, 40 and 47. For MULT the
        // rows match the five lines of names in the text table, so each value can be found by its
        // place.
        const int32_t s0 = 19 + 7 * l;
        const int32_t slots[7] = {s0, s0 + 1, s0 + 2, s0 + 3, s0 + 4, s0 + 5, s0 + 6};
        Write_Slots("(A,7F10.5)", lead + "Formf: ", g, slots, false);
        Write_Slots("(A,7F10.2)", lead + "Codes: ", g, slots, true);
      }
      Write_Density_Description(g);
    }
  }
}

}  // namespace brovenix

namespace brovenix {

void WRITE_MAGNETIC_DOMAINS(int32_t p, int32_t n) {
  // The phase only points to one of three domain sets. A number outside 1 to 3 means no domains,
  // and then neither the listing nor the file gets a line.
  const int32_t set = PH().Mag_Domain_Set(p);
  if (set < 1 || set > 3) return;
  // The count is held between 0 and 24, and this bounds every loop over domains below, including
  // the labels of the file.
  const int32_t nd = std::clamp(PH().MD_N_Domains(set), 0, 24);
  const bool chirality = PH().MD_Chirality(set);
  // The population lines of the domains, then their matrix rows (with the
  // translation component when asked).
  auto domain_lines = [&](int32_t unit, bool translations) {
    for (int32_t d = 1; d <= nd; ++d) {
      // With chirality each domain has a second population and a second code, so its line carries
      // two numbers in each place instead of one.
      if (chirality)
        rt::write(unit, "(A,I2,2(A,2F12.4))", "      Matrix of Magnetic Domain #:", d, " -> Populations: ",
                  PH().Pop_MagD(d, set), PH().Pop_Chir_MagD(d, set), "  Codes:", PH().Pop_MagD_Code(d, set),
                  PH().Pop_Chir_MagD_Code(d, set));
      else
        rt::write(unit, "(A,I2,2(A,F12.4))", "      Matrix of Magnetic Domain #:", d, " -> Population: ",
                  PH().Pop_MagD(d, set), "  Code:", PH().Pop_MagD_Code(d, set));
      for (int32_t k = 1; k <= 3; ++k) {
        if (translations)
          rt::write(unit, "(A,3I4,F8.4)", std::string(20, ' '), PH().MD_Matrix(k, 1, d, set), PH().MD_Matrix(k, 2, d, set),
                    PH().MD_Matrix(k, 3, d, set), PH().MD_Trans(k, d, set));
        else
          rt::write(unit, "(A,3I4)", std::string(20, ' '), PH().MD_Matrix(k, 1, d, set), PH().MD_Matrix(k, 2, d, set),
                    PH().MD_Matrix(k, 3, d, set));
      }
    }
  };
  Write_Listing_And_Summary("(A,I2)", std::string(" => Magnetic Domains read for phase:"), p);
  if (chirality) rt::write(Listing_Unit, "(A)", std::string("    Chirality domains are included for this phase"));
  domain_lines(Listing_Unit, false);
  // From here on only the file is concerned, and it is made just for a pattern whose Hkl is 10.
  // The domains themselves have been listed by now in either case.
  if (PATTERN_SETTINGS.Hkl(n) != 10) return;
  // The file stays open for the rows the structure factors of the first cycle add.
  const int32_t u = INTEGRATED_INTENSITY_SERVICES.mdom_unit;
  // The name is built from the job's code file name, and an existing file of that name is
  // replaced.
  rt::open(u, rt::Open{.file = rt::trim(JOB_NAMES.CODFIL) + "_mdom.hkl", .status = rt::Status::Replace,
                       .action = rt::Action::ReadWrite});
  rt::write(u, "(A,I2)",
            " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase:", p);
  rt::write(u, "(A)", std::string(" => Calculations displayed only for the first cycle"));
  std::string head;
  if (chirality) {
    rt::write(u, "(A)", std::string("  => Chirality domains are included for this phase"));
    head = "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain =";
  } else {
    head = "  = h      k      l      F2mag                  F2-for each domain                    =";
  }
  // The file shows the translation components only if the set has them, while the listing above
  // leaves them out in all cases.
  domain_lines(u, PH().MD_Translation(set));
  const std::string equals = "  " + std::string(85, '=');
  rt::write(u, "(A)", std::string(3, ' '));
  rt::write(u, "(A)", equals);
  rt::write(u, "(A)", rt::trim(head));
  rt::write(u, "(A)", equals);
  // The label line: a buffer of 132 characters in the original layout,
  // widened here so that 24 domains (with chirality) are labelled whole.
  std::string labels(31, ' ');
  // Each label takes ten characters after the 31 blanks, so 24 domains with chirality need 31 + 48
  // × 10 = 511 characters.
  for (int32_t d = 1; d <= nd; ++d) labels += rt::write_string("(A,I2)", "      D:", d);
  if (chirality)
    for (int32_t d = 1; d <= nd; ++d) labels += rt::write_string("(A,I2)", "     Ch:", d);
  rt::write(u, "(A)", rt::trim(labels));
}

}  // namespace brovenix

namespace brovenix {

namespace {

// In an annealing job the limits and step of every annealing parameter on a
// rigid-group angle go to radians once, as the angles themselves do, with
// a warning pair in the listing.
void Annealing_Angle_Limits_To_Radians() {
  auto& R = REFINED_PARAMETER_ARRAYS;
  // Nothing is done unless the job is an annealing one and both the conversion flags and the
  // parameter index list have been allocated.
  if (PATTERN_SETTINGS.Cry != 3 || !R.VL_Ch.allocated() || !R.ILI.allocated()) return;
  const int32_t entries = std::min<int32_t>(PATTERN_SETTINGS.Nre, static_cast<int32_t>(R.ILI.ubound(1)));
  for (int32_t j = 1; j <= entries; ++j) {
    // Two numberings meet here: j counts the annealing entries and q is the refined parameter
    // behind entry j. The limits and names are read by q, the step and the flag by j.
    const int32_t q = R.ILI(j);
    // The order of these conditions counts, since the flag is read only after j has been checked
    // against its bound. A flag already set skips the entry, which keeps repeated calls from
    // scaling it twice.
    if (q < 1 || j > R.VL_Ch.ubound(1) || R.VL_Ch(j) || q > R.NAMPAR.ubound(1)) continue;
    const std::string name = rt::fit(R.NAMPAR(q), 50);
    // The first test looks at characters 2 to 5, so any first letter passes: names beginning with
    // ThRGB and PhRGB both match. The second wants the name to begin with PhiIn.
    if (name.substr(1, 4) != "hRGB" && name.substr(0, 5) != "PhiIn") continue;
    R.VL_Ch(j) = true;
    using zorl::Radians_Per_Degree;
    // Limits and step are all plain angles and take the same factor; a limit of 180 becomes about
    // 3.1416.
    auto rad = [](float& v) { v = static_cast<float>(v * Radians_Per_Degree); };
    rad(R.VLIM1(q));
    rad(R.VLIM2(q));
    // The step array is optional and may be shorter than the entry list. Without a step for j the
    // warning line shows 0.
    if (R.LIM_DVX.allocated() && j <= R.LIM_DVX.ubound(1)) rad(R.LIM_DVX(j));
    const std::string blanks(15, ' ');
    rt::write(Listing_Unit, "(A)", blanks + "WARNING! (Angular parameters changed internally to radians: ");
    rt::write(Listing_Unit, "(A,3F10.4)", blanks + "Limits and step for Simulated Annealing: " + rt::trim(name), R.VLIM1(q),
              R.VLIM2(q), R.LIM_DVX.allocated() && j <= R.LIM_DVX.ubound(1) ? R.LIM_DVX(j) : 0.0f);
  }
}

}  // namespace

void Write_Rigid_Body_Atom_Parameters(int32_t p) {
  const int32_t off = WRITE_OUT_MOD.ATOM_OFFSET(p);
  for (const char* line :
       {"", " => Initial parameters ==>", "", " => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters",
        "    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB",
        "    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR",
        "     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY", "",
        " Atom    Ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult ",
        "                               P9       P10       P11       P12       P13       P14       P15       P16", ""})
    rt::write(Listing_Unit, "(A)", std::string(line));
  const std::string lead(17, ' ');
  for (int32_t i = 1; i <= PH().Nat(p); ++i) {
    const int32_t g = off + i;
    Set_Site_Multiplicity(p, i);
    auto P = [&](int32_t s) { return AT().ATOM_PAR(g, s); };
    auto C = [&](int32_t s) { return AT().ATOM_CODE(g, s); };
    const bool grouped = AT().Vek(g) != 0;  // the group indicator
    const std::string label = rt::fit(AT().ATOM_LABEL(g), 6), species = rt::fit(AT().Typ(g), 4);
    // Members of a group get P7, P8, P10, P11, P15 and P16 with three decimals, as these places
    // can hold angles in degrees; for other atoms all sixteen values have five.
    if (grouped) {
      rt::write(Listing_Unit, "(1X,A,1X,A,12X,6F10.5,2F10.3,2I5)", label, species, P(1), P(2), P(3), P(4), P(5), P(6),
                P(7), P(8), AT().Spc(g), AT().SITE_MULT(g));
      rt::write(Listing_Unit, "(A,A,8F10.2)", lead, "Codes: ", C(1), C(2), C(3), C(4), C(5), C(6), C(7), C(8));
      rt::write(Listing_Unit, "(A,A,F10.5,2F10.3,3F10.5,2F10.3)", lead, " P9--> ", P(9), P(10), P(11), P(12), P(13),
                P(14), P(15), P(16));
    } else {
      rt::write(Listing_Unit, "(1X,A,1X,A,12X,8F10.5,2I5)", label, species, P(1), P(2), P(3), P(4), P(5), P(6), P(7),
                P(8), AT().Spc(g), AT().SITE_MULT(g));
      rt::write(Listing_Unit, "(A,A,8F10.2)", lead, "Codes: ", C(1), C(2), C(3), C(4), C(5), C(6), C(7), C(8));
      rt::write(Listing_Unit, "(A,A,8F10.5)", lead, " P9--> ", P(9), P(10), P(11), P(12), P(13), P(14), P(15), P(16));
    }
    // The codes stop at slot 15 because P16 is an indicator and not a parameter.
    rt::write(Listing_Unit, "(A,A,7F10.2)", lead, "Codes: ", C(9), C(10), C(11), C(12), C(13), C(14), C(15));
    // This is reached for every grouped atom, but the flags make only the first call convert an
    // entry, so the warnings appear once, below the first such atom. The atom angles stay in
    // degrees until the loop has ended, because the atoms still to come are listed from them.
    if (grouped) Annealing_Angle_Limits_To_Radians();
  }
  // Angles in degrees are listed; radians are used from here on.
  RIGID_ANGLES_TO_RADIANS(p, PH().Nat(p), off);
}

}  // namespace brovenix
