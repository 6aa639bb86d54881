// The per-phase part of WRITE_OUT: the phase head with its structural-model
// kinds, the phase's data head and symmetry report, the initial atom
// parameters of crystal-structure phases with their site multiplicities, and
// the occupations, ATZ, cell content and density of the phase.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/math/zorl_math_general.h"
#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry_settings.h"
#include "engine/input/control_file_phase.h"
#include "engine/input/intensity_corrections.h"
#include "engine/listing/listing_writer.h"
#include "crystlib/geometry/zorl_geometry_3d.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/structure_factors/superspace_phase_records.h"
#include "runtime/text.h"

namespace brovenix {
namespace {

// Writes what the listing says about one phase: its head, symmetry, atoms, cell content and, for
// each pattern, its parameters and codes. It is more than printing, because several steps correct
// or complete the shared records on the way: Str, the Laue index, site multiplicities, ATZ, layer
// coordinates and refinement codes. Write_Initial_Atom_Parameters must come before
// Write_Cell_Content for the same phase, since the latter starts from the site occupations the
// former leaves behind. Write_Phase_Pattern_Parameters leads to WRITE_CODEWORDS and then to the
// models of the phase. Atoms of all phases share one array, and Atom_Offset_Of finds where a phase
// begins.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
ATOM_ARRAYS_Type& AT() { return ATOM_ARRAYS; }

void Listing(const char* text) { rt::write(Listing_Unit, "(A)", std::string(text)); }

// A listing line and the summary's variant of it ending with the phase number.
void Listing_And_Phase(const std::string& listing, const std::string& summary, int32_t p) {
  rt::write(Listing_Unit, "(A)", listing);
  rt::write(Summary_Unit, "(A,I2)", summary, p);
}

// Returns a null pointer for any other code, and the caller tests for it before making a string,
// since a string can't be built from a null pointer.
const char* Job_Text_Of_Phase(int32_t jtyp) {
  switch (jtyp) {
    case 0: return "    X-ray diffraction data";
    case 1: return "    Neutron diffraction data";
    case -1: return "    Neutron T.O.F. diffraction data";
    case 4: return "    Electron diffraction data";
    default: return nullptr;
  }
}

}  // namespace

void WRITE_RIGID_BODY_BANNER(int32_t p) {
  rt::write(Listing_Unit, "(/,/,A,I2)", " ==>  Rigid Body constraints for phase ", p);
  rt::write(Listing_Unit, "(A,/,5X,A,/,A,/,A,/)",
            "==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==",
            "after the published rigid-body and TLS description of molecular groups",
            "                 See Brovenix Manual for more informations",
            "                 =========================================");
}

void WRITE_CONICAL_COMMENTS(int32_t p) {
  rt::write(Listing_Unit, "(A,I3)", " ==> Comments on Magnetic Refinement of phase:", p);
  Listing("    Magnetic structure factor calculated for a conical");
  Listing("    structure following the reference:");
  Listing("");
  Listing("  -> Phys. Rev. 126(2), 556 (1962)");
  Listing("");
  Listing("  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
  Listing("  -> P7 is the half-angle cone of the atom (degrees)");
  Listing("  -> P8 is the magnetic phase of the atom ");
  Listing("  -> P9    of the first atom correspond to Phi");
  Listing("  -> P10   of the first atom correspond to Theta");
  Listing("  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
  Listing("");
  rt::write(Listing_Unit, "(A,/,A,/,A,/,A,/,A)", "   It is recommended to generate the reflections using L-1 as ",
            "   Space group symbol and use for conical structures the value",
            "   IRF=0 (Generates satellites+ fundamentals). For a pure helix", "   IFR=-1 (only satellites are generated)",
            "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
  rt::write(Listing_Unit, "(A,/)", std::string("   "));
}

namespace {

// Called once for each pattern to which the phase contributes, so the lines about the structural
// model are repeated under each pattern number. Jbt decides the kind of model: the absolute value
// selects the family, and the sign selects a variant such as spherical moments or F(H)^2 input.
void Write_Phase_Pattern_Head(int32_t p, int32_t n) {
  const int32_t jbt = PH().Jbt(p);
  const int32_t ajbt = std::abs(jbt);
  const int32_t irf = PP().Irf(p, n);
  Write_Listing_And_Summary("(A,I3)", " =>-------> Pattern#", n);
  // The job is mentioned only where the phase departs from its pattern, so no line here means that
  // the two agree.
  if (PP().Jtyp(p, n) != PATTERN_SETTINGS.Job(n)) {
    Write_Listing_And_Summary("(A,I2)", " => Different job for phase: ", p);
    if (const char* t = Job_Text_Of_Phase(PP().Jtyp(p, n))) Write_Listing_And_Summary("(A)", std::string(t));
  }
  if (std::abs(irf) == 4) {
    // Str belongs to the phase and not to the pattern, so this reset reaches beyond pattern n.
    // Write_Size_Model, Write_Strain_Model and WRITE_CODEWORDS later read the value 0 and list no
    // generalised size or strain parameters.
    PH().Str(p) = 0;
    Write_Listing_And_Summary("(A,I2)", " => Integrated intensities or Flipping Ratios as observations for phase: ", p);
    if (irf == -4) Write_Listing_And_Summary("(A)", std::string("    Partial Structure Factors, Fp=A+iB, read from file"));
  }
  if (jbt == 0) Listing_And_Phase(" => Crystal Structure Refinement", " => Crystal Structure Refinement for phase:", p);
  // The range test protects the index axis - 1 into the three texts. This line only announces the
  // conversion to fractional coordinates; Write_Cell_Content carries it out.
  if (const int32_t axis = PH().LAYER_AXIS(p); axis >= 1 && axis <= 3) {
    static const char* const along[] = {"along a: x-coordinates", "along b: y-coordinates", "along c: z-coordinates"};
    const std::string text =
        std::string(" => Layered structure ") + along[axis - 1] + " in Angstroms trasformed to fractional ";
    Listing_And_Phase(text, text + "for phase:", p);
  }
  if (ajbt == 4) {
    Listing_And_Phase(" => Structural model: Rigid-Body refinement", " => Rigid-Body refinement for phase:", p);
    WRITE_RIGID_BODY_BANNER(p);
  }
  if (jbt == 6) {
    const std::string text = " => Structural model: Refinement in terms of amplitudes of symmetry modes";
    Listing_And_Phase(text, text + " for phase:", p);
  } else if (jbt == -6) {
    const std::string text =
        " => Structural & Magnetic model: Refinement in terms of amplitudes of structural/magnetic symmetry modes";
    Listing_And_Phase(text, text + " for phase:", p);
  }
  if (jbt == 1) {
    Listing_And_Phase(" => Magnetic Structure Refinement", " => Magnetic Structure Refinement for phase:", p);
  } else if (jbt == -1) {
    const std::string text = " => Magnetic Structure Refinement (Spherical)";
    Listing_And_Phase(text, text + " for phase:", p);
  }
  // 10 and 15 share their wording, and 15 adds one line about the modulation. A positive Jbt gives
  // the plain form and a negative one the spherical form of the magnetic part.
  if (ajbt == 10 || ajbt == 15) {
    if (ajbt == 15) Listing(" => Modulated structure description");
    const std::string text = jbt > 0
                                 ? " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement"
                                 : " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement";
    Listing_And_Phase(text, text + " for phase:", p);
  }
  // Hel 1 and 2 use different parameters for each atom, so the listing explains their meaning
  // here, before the numbers appear in the atom table. Other values print nothing.
  if (PH().Hel(p) == 1) {
    Listing(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
    Listing("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
    rt::write(Summary_Unit, "(A,I2)", " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0", p);
  } else if (PH().Hel(p) == 2) {
    Listing(" => Multi Helical structure described in real space");
    Listing("    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)");
    Listing("    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
    Listing("    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)");
    Listing("    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
    rt::write(Summary_Unit, "(A,I2)",
              " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase ", p);
  }
  if (ajbt == 5) {
    // The older build's head has no conical-spiral model line.
    if (!Run_Mode.BROVENIX32)
      Listing_And_Phase(" => Magnetic model: conical spiral", " => Magnetic model: conical spiral for phase:", p);
    WRITE_CONICAL_COMMENTS(p);
  }
  if (PH().Time_Reversal_Mode(p) == 1) Listing(" => Time reversal operations used to describe magnetic symmetry");
  if (PH().Mag_Domain_Set(p) != 0) WRITE_MAGNETIC_DOMAINS(p, n);
  // Profile matching, the profile function and preferred orientation have a meaning only for a
  // measured profile, so a pattern of integrated intensities skips the whole block.
  if (!JOB_NAMES.INT_PATTERN(n)) {
    if (ajbt == 2) {
      Listing_And_Phase(" => Profile Matching (fixed scale)", " => Profile Matching (fixed scale) for phase:", p);
      WRITE_OUT_MOD.NO_FIXED_SCALE_PHASE = 0;
      Listing(jbt == 2 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
    }
    if (ajbt == 3) {
      Listing_And_Phase(" => Profile Matching (variable scale)", " => Profile Matching (variable scale) for phase:",
                        p);
      Listing(jbt == 3 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2");
      // Profile matching with variable scale takes its intensities from a reflection file, which
      // is what irf 2 stands for in the lines above. Any other irf is reported with the phase
      // number and stops the run.
      if (irf != 2) {
        WRITE_MESSAGE_VALUES("  Illegal JBT and IRF for phase:", p, 0.0f, 1);
        WRITE_MESSAGE("  If ABS(JBT)=3 then IRF must be = 2");
        STOP_MESSAGE(" Illegal JBT and IRF ", 1);
      }
    }
    if (irf == 3) Listing(" => Reflection list & partial structure factors read from file");
    const int32_t npr = PP().Npr(p, n);
    // The profile function is named only if the phase chooses another one than its pattern, and
    // not for integrated intensities.
    if (npr != PATTERN_SETTINGS.Npr(n) && std::abs(irf) != 4 && PATTERN_SETTINGS.Cry != 4) {
      Write_Listing_And_Summary("(A,I4,A,I2)", " => The ", npr, "th profile function was selected for phase no. ", p);
      // Functions 7 and 12 need the quadrature tables of the asymmetric profile. A phase can
      // select one of them on its own, so they are set up here, and the ready flag keeps them from
      // being computed twice.
      if ((npr == 12 || npr == 7) && !zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
    }
    rt::write(Listing_Unit, "(A,3F8.4)", " => Preferred orientation vector: ", PP().PREF_ORIENT(p, 1, 1, n),
              PP().PREF_ORIENT(p, 2, 1, n), PP().PREF_ORIENT(p, 3, 1, n));
  }
}

// Two characters of the chemical element of an atom in upper case; a second
// character that is not a letter becomes a blank.
std::string Element_Of_Atom(int32_t g) {
  // The place of the element symbol depends on the scattering type N_t. For 1 and 3 it is
  // characters 2 and 3 of Typ, so "MFE3" gives "FE"; for 4 it is the start of the atom label;
  // otherwise it is the start of Typ.
  const int32_t nt = AT().N_t(g);
  std::string e;
  if (nt == 1 || nt == 3) e = rt::sub(rt::fit(AT().Typ(g), 4), 2, 3);
  else if (nt == 4) e = rt::sub(rt::fit(AT().ATOM_LABEL(g), 6), 1, 2);
  else e = rt::sub(rt::fit(AT().Typ(g), 4), 1, 2);
  e = rt::upper(e);
  // Removes a digit or sign picked up after a one-letter element: "V3" becomes "V ", and the label
  // "O1" becomes "O ". The test relies on the upper-case step before it, since a lower-case letter
  // would fail it.
  if (e[1] < 'A' || e[1] > 'Z') e[1] = ' ';
  return e;
}

zorl::RealVec3 Position_Of(int32_t g) {
  zorl::RealVec3 x{};
  for (int32_t k = 1; k <= 3; ++k) x(k) = AT().ATOM_PAR(g, k);
  return x;
}

// Recognises two species mixed on the first site, whose occupations must then be added before the
// site is taken as full. The three coordinate differences are summed and must stay below 0.001 in
// total. The coordinates are compared as given, without symmetry or lattice translations.
bool First_Two_Share_Site(int32_t off, int32_t nat) {
  if (nat < 2) return false;
  float d = 0.0f;
  for (int32_t k = 1; k <= 3; ++k) d += std::abs(AT().ATOM_PAR(off + 1, k) - AT().ATOM_PAR(off + 2, k));
  return d < 0.001f;
}

// Entries of the cell content and site occupations, ten to a line.
template <class Entry>
void Write_Ten_Per_Line(int32_t nat, const char* lead, Entry entry) {
  std::string line;
  for (int32_t i = 1; i <= nat; ++i) {
    // The lead is put in at entries 1, 11, 21 and so on. With 12 atoms the first line holds ten
    // entries and is followed by a blank line, and the second holds two. The entry function is
    // told which atom is the last so that it can drop the separator. Without atoms nothing is
    // written.
    if ((i - 1) % 10 == 0) line = lead;
    line += entry(i, i == nat);
    if (i % 10 == 0 || i == nat) {
      rt::write(Listing_Unit, "(A)", line);
      if (i % 10 == 0) rt::write(Listing_Unit, "(A)", std::string());
    }
  }
}

}  // namespace

int32_t Atom_Offset_Of(int32_t p) {
  // Sums the atoms of the phases before p. With 3 and 5 atoms in phases 1 and 2, phase 3 gets the
  // offset 8 and its first atom is number 9; phase 1 gets 0. The offset is added to a 1-based atom
  // number.
  int32_t off = 0;
  for (int32_t q = 1; q < p; ++q) off += PH().Nat(q);
  return off;
}

void Write_Phase_Head(int32_t p) {
  const std::string hyphens = " " + std::string(80, '-');
  Listing(hyphens.c_str());
  rt::write(Listing_Unit, "(A,I2,/,A,A70)", " => Phase  No.", p, std::string(6, ' '), rt::fit(PH().PHASE_NAME(p), 70));
  Listing(hyphens.c_str());
  // Output codes without a text leave the pointer null and are passed over silently. The codes 10
  // to 13 count with either sign.
  if (PH().More(p) != 0) {
    const int32_t jvi = PH().Jvi(p);
    const char* text = nullptr;
    if (jvi == 1) text = " => Schakal File (*.sch) is output for phase:";
    else if (jvi == 2) text = " => STRUPLO File (*.sch) is output for phase:";
    else if (std::abs(jvi) >= 10 && std::abs(jvi) <= 13) text = " => Clusters of overlapped reflections is output for phase:";
    if (text) Write_Listing_And_Summary("(A,I2)", std::string(text), p);
  }
  // A phase may be absent from some patterns; a zero contribution skips the pattern head and also
  // the corrections made there.
  for (int32_t n = 1; n <= RUN_ARRAYS.NPATT; ++n)
    if (PP().Phase_Contribution(p, n) != 0) Write_Phase_Pattern_Head(p, n);
}

// Isy tells where the symmetry comes from: 0 is a space-group symbol, 2 is a file with Shubnikov
// or superspace operators, and other values are operators read one by one. Each source has its own
// head, after which a common loop prints the operators. The unit is a parameter because
// Write_Phase_Data calls this for the listing and again for the symmetry file.
void WRITE_PHASE_SYMMETRY(int32_t p, int32_t unit) {
  const int32_t isy = PH().Isy(p);
  const std::string column_head = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";
  bool hexagonal = false;
  if (isy == 0) {
    auto& g = PH().PHASE_SPG(p);
    // For a phase given by symbol, the Laue index and centre code are taken from the group and
    // stored with the phase. This makes the call more than a print, but a second call stores the
    // same values.
    PH().Laue(p) = zorl::Laue_Class_Index(rt::fit(g.Laue_Class, 5));
    // A centre code of 0 is raised to 1, so Cen never drops below 1 for such a phase.
    PH().Cen(p) = std::max(g.Centre_Code, 1);
    rt::write(unit, "(/,A,A20)", " => Symmetry information on space group: ", rt::fit(PH().SPG_SYMBOL(p), 20));
    // Group number 0 means the symbol was not recognised. The run stops here because no operators
    // exist to print or to generate reflections with.
    if (g.Number == 0)
      STOP_MESSAGE(" Space Group Symbol " + rt::trim(PH().SPG_SYMBOL(p)) + " is illegal: reflections cannot be generated!",
                   1);
    rt::write(unit, "(A,I4)", " -> The multiplicity of the general position is:", g.Multiplicity);
    rt::write(unit, "(A,A)", " -> The space group is ", rt::fit(g.Centrosymmetry, 25));
    rt::write(unit, "(A,A)", " -> Lattice type", rt::fit(g.Bravais_Text, 51));
    rt::write(unit, "(A,/)", " -> Reduced set of symmetry operators:");
    rt::write(unit, "(A)", column_head);
    hexagonal = g.Hexagonal_Axes;
  } else if (isy == 2) {
    rt::write(unit, "(/,A,/)", std::string(" => Symmetry operators read from file as a Shubnikov or Superspace group"));
    // The operators are printed as the text lines that were read. The smaller of the stored count
    // and 7680 limits the loop.
    for (int32_t k = 1; k <= std::min(PH().N_SYM_LINES(p), 7680); ++k)
      rt::write(unit, "(A)", std::string(6, ' ') + rt::trim(PH().SYM_LINES(k, p)));
    rt::write(unit, "(A)", std::string(6, ' '));
    // The reader leaves the table half of the last group it built.
    hexagonal = zorl::Current_Hexagonal;
  } else {
    rt::write(unit, "(/,A,/)", std::string(" => Symmetry operators read from file"));
    rt::write(unit, "(A,I3,A,I3,/)", "  => NUMSPG:", PH().Laue(p), " NMAGR:", PH().MagMat(p));
    rt::write(unit, "(A,I4)", " -> The multiplicity of the general position is:", PH().Nsym(p));
    rt::write(unit, "(A,A20)", " -> The structure is treated as",
              std::string(PH().Cen(p) == 1 ? " non-centrosymmetric" : " centrosymmetric"));
    rt::write(unit, "(/,A)", column_head);
    // No group record is consulted for this source, so the Laue number itself decides: 8 to 12 use
    // the hexagonal operator table, the others the cubic one.
    hexagonal = PH().Laue(p) >= 8 && PH().Laue(p) <= 12;
  }
  const int32_t ajbt = std::abs(PH().Jbt(p));
  // A crystal and magnetic phase with Shubnikov operators is described by its magnetic group
  // alone, in place of the numbered operators below.
  if (isy == 2 && ajbt == 10) {
    zorl::Write_Magnetic_SpaceGroup_Info(PH().PHASE_MAG_GROUP(p), unit, true);
  } else {
    // With Isy -2 and a magnetic kind of phase, an operator comes with basis vectors instead of
    // magnetic matrices, and the loop below prints one or the other.
    const bool basis_mode = (ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15) && isy == -2;
    for (int32_t w = 1; w <= std::min(PH().Nsym(p), 384); ++w) {
      const int32_t c = PH().SYM_ROT_INDEX(w, p);
      int32_t row = 0;
      std::string symbol, rotation;
      if (hexagonal) {
        // Maps the signed index to rows 1 to 24 of the hexagonal table: 25 gives row 1 and 36
        // gives row 12, while -25 gives row 13 and -36 gives row 24. An index that falls outside
        // is skipped together with its matrices, and w still counts it, so the printed numbers
        // remain the true operator numbers.
        row = c >= 0 ? c - 24 : std::abs(c) - 12;
        if (row <= 0 || row > 24) continue;
        symbol = zorl::Hexagonal_Op_Symbols(row);
        rotation = rt::fit(zorl::Hexagonal_Op_Texts(row), 14);
      } else {
        // In the cubic table a positive index is the row itself, and a negative one lies 24 rows
        // further on: 5 gives row 5 and -5 gives row 29. Rows end at 48.
        row = c > 0 ? c : std::abs(c) + 24;
        if (c == 0 || row > 48) continue;  // no rotation of the cubic table
        symbol = zorl::Cubic_Op_Symbols(row);
        // A cubic rotation text is 10 characters, right-aligned in its 14 columns.
        rotation = std::string(4, ' ') + rt::fit(zorl::Cubic_Op_Texts(row), 10);
      }
      rt::write(unit, "(I4,A,I2,A,A14,A,A14,A,3F8.4,A)", w, ": (", row, ") ", rt::fit(symbol, 14), " --> ", rotation,
                " + {", PH().SYM_TRANS(1, w, p), PH().SYM_TRANS(2, w, p), PH().SYM_TRANS(3, w, p), "}");
      if (basis_mode) Write_Operator_Basis_Vectors(p, w, unit);
      else Write_Operator_Matrices(p, w, unit, hexagonal);
    }
    if (basis_mode) Write_Basis_Indicators(p, unit, hexagonal);
  }
  // Only 1 and -1 give a statement on the magnetic centre; any other value leaves the question
  // open and prints nothing.
  if (PH().MAG_CENTRE(p) == 1)
    rt::write(unit, "(/,A,/)", std::string(" => The magnetic structure is centrosymmetric"));
  else if (PH().MAG_CENTRE(p) == -1)
    rt::write(unit, "(/,A,/)", std::string(" => The magnetic structure is non-centrosymmetric"));
}

// The average space group of a modulated phase and its superspace group.
static void Write_Superspace_Groups(int32_t p) {
  const ESSGROUP_TYPE* ssg = PH().PHASE_SSG(p);
  // The group is held by pointer and may be absent. The check has to come before the first use
  // below, where the pointer is dereferenced to derive the average group.
  if (!ssg) {
    STOP_MESSAGE(" => The superspace group of phase " + std::to_string(p) + " was not set up", 1);
    return;
  }
  const std::string hyphens = "  " + std::string(62, '-');
  const bool banners = !Run_Mode.BROVENIX32;  // the older build has none
  if (banners)
    rt::write(Listing_Unit, "(/,A,/,A,/,A)", hyphens,
              std::string("    AVERAGE SPACE GROUP WITH OPERATORS GIVEN IN MODULATED PHASE"), hyphens);
  rt::write(Listing_Unit, "(A,/,A,/,A)",
            std::string("  Warning: If the average group is paramagnetic the second set of symmetry operators "),
            std::string("  has the time inversion omitted. In such a case the centrosymmetry written below may be"),
            std::string("  wrong. This is only for informative purposes ... not used in calculations!."));
  // The average group is a local object derived for this listing. It is printed and dropped, so
  // the groups stored with the phase are not affected.
  zorl::SPACE_GROUP_TYPE average;
  zorl::SSG_Average_Space_Group(*ssg, average);
  zorl::Write_SpaceGroup_Info(average, Listing_Unit, true);
  const std::string short_hyphens = "  " + std::string(45, '-');
  if (banners)
    rt::write(Listing_Unit, "(/,A,/,A,/,A,/)", short_hyphens,
              std::string("    SUPERSPACE GROUP OF THE MODULATED PHASE"), short_hyphens);
  zorl::Write_SuperSpaceGroup_Info(*ssg, Listing_Unit, true, false, PH().PHASE_KVECT(p));
}

// Lists the constraint counts, the operators and then the full group report. If the symmetry file
// is requested, it repeats the operators and the space group there and opens the section on site
// symmetry. WRITE_SITE_SYMMETRY fills that section later, one atom at a time, so this function has
// to run before the atom table.
void Write_Phase_Data(int32_t p) {
  const int32_t ajbt = std::abs(PH().Jbt(p));
  rt::write(Listing_Unit, "(/,A,I2)", " =>-------> Data for PHASE:", p);
  // Purely magnetic phases constrain moments where the others constrain angles, so the third count
  // comes from Mom instead of Ang.
  if (ajbt == 1 || ajbt == 5)
    rt::write(Listing_Unit, "(A,I4,/,A,I4,/,A,I4)", " => Number of atoms: ", PH().Nat(p),
              " => Number   of   distance    constraints: ", PH().Dis(p), " => Number of magnetic moment constraints: ",
              PH().Mom(p));
  else
    rt::write(Listing_Unit, "(A,I4,/,A,I4,/,A,I4)", " => Number of atoms: ", PH().Nat(p),
              " => Number of distance  constraints: ", PH().Dis(p), " => Number of angle     constraints: ", PH().Ang(p));
  WRITE_PHASE_SYMMETRY(p, Listing_Unit);
  // Chooses one report, and the order of tests matters: a magnetic phase shows the space group
  // generated from its operators whatever its flags are. A phase without a magnetic group shows
  // its space group; with one, it is either a superspace or a Shubnikov report.
  if (ajbt == 1) {
    const std::string hyphens = "  " + std::string(62, '-');
    if (!Run_Mode.BROVENIX32)  // the older build has no group banners
      rt::write(Listing_Unit, "(/,A,/,A,/,A)", hyphens,
                std::string("  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE"), hyphens);
    zorl::Write_SpaceGroup_Info(PH().PHASE_SPG(p), Listing_Unit, true);
  } else if (!PH().MAG_GROUP_FLAG(p)) {
    zorl::Write_SpaceGroup_Info(PH().PHASE_SPG(p), Listing_Unit);
  } else if (PH().SUPERSPACE_PHASE(p)) {
    Write_Superspace_Groups(p);
  } else {
    zorl::Write_Magnetic_SpaceGroup_Info(PH().PHASE_MAG_GROUP(p), Listing_Unit, true);
  }
  // The rest is written to the symmetry file and only when Sym is 1, the same test that guards the
  // call of WRITE_SITE_SYMMETRY.
  if (PATTERN_SETTINGS.Sym != 1) return;
  const std::string hyphens(32, '-');
  rt::write(Symmetry_File_Unit, "(/,12X,A,/,12X,A,I2,/,12X,A,/)", hyphens, "SYMMETRY INFORMATION ON PHASE:", p, hyphens);
  WRITE_PHASE_SYMMETRY(p, Symmetry_File_Unit);
  zorl::Write_SpaceGroup_Info(PH().PHASE_SPG(p), Symmetry_File_Unit, true);
  const std::string long_hyphens(49, '-');
  rt::write(Symmetry_File_Unit, "(/,7X,A,/,7X,A,I2,/,7X,A,/)", long_hyphens,
            "INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", p, long_hyphens);
}

// Needs SITE_MULT(g) to be set beforehand, because the multiplicity is printed from there. It
// prints the operators that keep the atom in place and then all its equivalent positions.
void WRITE_SITE_SYMMETRY(int32_t p, int32_t g) {
  const auto& group = PH().PHASE_SPG(p);
  zorl::RealVec3 x = Position_Of(g);
  // Subtracting the floor works for negative coordinates too: -0.25 has the floor -1 and becomes
  // 0.75. Only the local copy is changed, and the line below prints the coordinates as they were
  // given.
  for (int32_t k = 1; k <= 3; ++k) x(k) -= std::floor(x(k));  // into [0, 1)
  int32_t m = 0, order = 0;
  std::vector<zorl::RealVec3> images, shifts;
  std::vector<int32_t> image_ops, site_ops;
  // The orbit gives the m distinct positions with the operator that makes each one; the stabiliser
  // gives the operators that leave the point where it is, with a lattice shift for each. The two
  // lists have different lengths and must not be indexed with each other's counters.
  zorl::Point_Orbit(x, group, m, images, &image_ops);
  zorl::Site_Stabilizer(x, group, order, site_ops, shifts);
  const std::string label = rt::fit(AT().ATOM_LABEL(g), 6);
  rt::write(Symmetry_File_Unit, "(/,A,A,A,3F10.5,A,I3)", "  -> Information on Atom: ", label, " at position: ",
            AT().ATOM_PAR(g, 1), AT().ATOM_PAR(g, 2), AT().ATOM_PAR(g, 3), "  Multiplicity: ", AT().SITE_MULT(g));
  // An order of 1 means that the identity alone keeps the atom in place, so the position is
  // general.
  if (order < 2) {
    rt::write(Symmetry_File_Unit, "(A)",
              std::string("     The above atom is in a general position (no constraints in atom positions)"));
  } else {
    rt::write(Symmetry_File_Unit, "(A)",
              std::string("     List of symmetry operators and symmetry elements of the site point group:"));
    // Starts at 2 because the first entry is taken to be the identity, which says nothing about
    // the site. The vectors count from 0, hence k - 1.
    for (int32_t k = 2; k <= order; ++k) {
      const auto& op = group.Ops(site_ops[static_cast<size_t>(k - 1)]);
      zorl::RealVec3 t{};
      // The shift is added to the operator's own translation, so the text describes the operation
      // about this very atom and not about an equivalent point in a neighbouring cell. The
      // symmetry element derived from the text then passes through the site.
      for (int32_t i = 1; i <= 3; ++i) t(i) = op.Translation(i) + shifts[static_cast<size_t>(k - 1)](i);
      const std::string text = rt::fit(zorl::Op_Symbol_From_Matrix(op.Rotation, t), 40);
      std::string element;
      zorl::Op_Symbol_To_Symmetry_Element(text, element);
      rt::write(Symmetry_File_Unit, "(A,I2,A,T20,A,T50,A)", "     Operator ", k, ": ", text, rt::trim(element));
    }
    // The codes are shown only when the program sets the constraints itself. Slots 1 to 3 belong
    // to the coordinates and 6 to 11 to the anisotropic betas.
    if (PATTERN_SETTINGS.Aut_Flag) {
      rt::write(Symmetry_File_Unit, "(A,3F12.2)", "     Codes for atom coordinates  (Automatic Constraints):",
                AT().ATOM_CODE(g, 1), AT().ATOM_CODE(g, 2), AT().ATOM_CODE(g, 3));
      rt::write(Symmetry_File_Unit, "(A,6F12.2)", "     Codes for anisotropic betas (Automatic Constraints):",
                AT().ATOM_CODE(g, 6), AT().ATOM_CODE(g, 7), AT().ATOM_CODE(g, 8), AT().ATOM_CODE(g, 9), AT().ATOM_CODE(g, 10),
                AT().ATOM_CODE(g, 11));
    }
  }
  rt::write(Symmetry_File_Unit, "(/,A,A,/)", "     --> Complete orbit of the atom: ", label);
  // Each position is printed with the text of the operator that generates it, looked up through
  // image_ops.
  for (int32_t j = 1; j <= m; ++j) {
    const auto& y = images[static_cast<size_t>(j - 1)];
    rt::write(Symmetry_File_Unit, "(A,I3,A,T20,3F9.5,4X,A)", "         " + rt::trim(label) + "(", j, ")", y(1), y(2),
              y(3), rt::trim(rt::fit(group.Op_Texts(image_ops[static_cast<size_t>(j - 1)]), 50)));
  }
}

// True when the phase has an atom part (its table, occupations and content).
bool Phase_Has_Atoms(int32_t p) {
  const int32_t ajbt = std::abs(PH().Jbt(p));
  // Profile matching with variable scale never has an atom part. With fixed scale it depends on
  // the atoms given: Jbt 2 or -2 with Nat 0 is false, and with one atom it is true.
  return !(ajbt == 3 || (ajbt == 2 && PH().Nat(p) == 0));
}

// Prepares radii and tolerance, then hands magnetic, rigid-body, mixed and superspace phases to
// writers of their own. What remains is the common table of this function, which also stores the
// multiplicity and relative occupation of each atom for Write_Cell_Content.
void Write_Initial_Atom_Parameters(int32_t p) {
  const int32_t jbt = PH().Jbt(p), ajbt = std::abs(jbt);
  const int32_t off = Atom_Offset_Of(p);
  WRITE_OUT_MOD.ATOM_OFFSET(p) = off;
  if (jbt == 0 || ajbt == 4 || ajbt == 10 || (ajbt == 6 && (PH().Jdi(p) == 3 || PH().Jdi(p) == 4)))
    for (int32_t i = 1; i <= PH().Nat(p); ++i) {
      const int32_t g = off + i, nt = AT().N_t(g);
      // The radius is looked up by atom label for N_t 4, 1 and 5 and by scattering type otherwise.
      // The sign of N_t is kept here, unlike in the table below, so a negative type goes by Typ.
      AT().ATOM_COV_RADIUS(g) = (nt == 4 || nt == 1 || nt == 5) ? zorl::Covalent_Radius_Of(rt::fit(AT().ATOM_LABEL(g), 6))
                                                             : zorl::Covalent_Radius_Of(rt::fit(AT().Typ(g), 4));
    }
  // Sets the tolerance of the crystallographic library to 0.001. It is a global setting and is not
  // restored here, so it also applies in the specialised writers called next. It must be set
  // before the site multiplicities are determined, since these depend on which positions count as
  // equal.
  zorl::Set_Epsilon(0.001f);
  // The order of these tests is part of the logic. Superspace phases are kept out of the first and
  // third branch, so that Jbt 1, 5 or 10 with a superspace group goes on to the checks further
  // down.
  if (!PH().SUPERSPACE_PHASE(p) && (jbt == 1 || jbt == -1 || ajbt == 5)) {
    Write_Magnetic_Atom_Parameters(p);
    return;
  }
  if (ajbt == 4) {
    Write_Rigid_Body_Atom_Parameters(p);
    return;
  }
  if (!PH().SUPERSPACE_PHASE(p) && ajbt == 10) {
    Write_Crystal_Magnetic_Atom_Parameters(p);
    return;
  }
  if (ajbt == 7) {
    Write_Superspace_Atom_Parameters(p);
    return;
  }
  // The common table serves crystal structures, fixed-scale profile matching, symmetry-mode phases
  // and phases with Shubnikov operators. A phase that fits none of these must not reach the loop,
  // so both cases below stop the run.
  const bool table = jbt == 0 || ajbt == 2 || ajbt == 6 || (PH().Isy(p) == 2 && !PH().SUPERSPACE_PHASE(p));
  if (!table) {
    // A modulated-structure phase whose symmetry is not given as Shubnikov
    // operators has no defined atom table; any other value of Jbt names no
    // kind of phase at all.
    if (ajbt == 15)
      Stop_Step_Not_Available("Listing the atoms of phase " + std::to_string(p) +
                              ", a modulated-structure phase (Jbt 15 or -15) whose symmetry is not given as Shubnikov "
                              "operators (Isy 2): no layout of the atom table of such a phase is defined");
    STOP_MESSAGE(" Phase " + std::to_string(p) + ": Jbt " + std::to_string(jbt) +
                     " names no kind of phase: the kinds are 0, +-1 to +-7, +-10 and +-15",
                 1);
  }
  rt::write(Listing_Unit, "(/,A,/,A,/,A)", " => Initial parameters ==>",
            " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult",
            "                             B11       B22       B33       B12       B13       B23");
  const auto& group = PH().PHASE_SPG(p);
  const std::string lead(17, ' ');
  for (int32_t i = 1; i <= PH().Nat(p); ++i) {
    const int32_t g = off + i, nt = std::abs(AT().N_t(g));
    // The multiplicity is derived from the position rather than read, and stored first, since the
    // occupation, the site report and the printed row all use it.
    AT().SITE_MULT(g) = Site_Multiplicity(p, Position_Of(g));
    // Converts the given occupation to the share of the site that is filled. With a general
    // multiplicity of 8, an atom on a site of multiplicity 4 and a given value of 0.5, the result
    // is 0.5 / (4/8) = 1. The index is i and not g: SITE_OCC holds one phase at a time, and the
    // next phase overwrites it.
    AT().SITE_OCC(i) = AT().ATOM_PAR(g, 5) / (static_cast<float>(AT().SITE_MULT(g)) / static_cast<float>(group.Multiplicity));
    if (PATTERN_SETTINGS.Sym == 1) WRITE_SITE_SYMMETRY(p, g);
    rt::write(Listing_Unit, "(1X,A,1X,A,12X,5F10.5,7X,4I5)", rt::fit(AT().ATOM_LABEL(g), 6), rt::fit(AT().Typ(g), 4),
              AT().ATOM_PAR(g, 1), AT().ATOM_PAR(g, 2), AT().ATOM_PAR(g, 3), AT().ATOM_PAR(g, 4), AT().ATOM_PAR(g, 5), AT().In(g),
              AT().Fin(g), AT().Spc(g), AT().SITE_MULT(g));
    rt::write(Listing_Unit, "(A,A,5F10.5)", lead, "Codes: ", AT().ATOM_CODE(g, 1), AT().ATOM_CODE(g, 2),
              AT().ATOM_CODE(g, 3), AT().ATOM_CODE(g, 4), AT().ATOM_CODE(g, 5));
    // Types 2, 3 and 5 have six anisotropic betas in slots 6 to 11. Type 4 has none and uses
    // form-factor coefficients instead. Other types end with the line of codes above.
    if (nt == 2 || nt == 3 || nt == 5) {
      rt::write(Listing_Unit, "(A,A,6F10.5)", lead, "Betas: ", AT().ATOM_PAR(g, 6), AT().ATOM_PAR(g, 7),
                AT().ATOM_PAR(g, 8), AT().ATOM_PAR(g, 9), AT().ATOM_PAR(g, 10), AT().ATOM_PAR(g, 11));
      rt::write(Listing_Unit, "(A,A,6F10.5)", lead, "Codes: ", AT().ATOM_CODE(g, 6), AT().ATOM_CODE(g, 7),
                AT().ATOM_CODE(g, 8), AT().ATOM_CODE(g, 9), AT().ATOM_CODE(g, 10), AT().ATOM_CODE(g, 11));
    } else if (nt == 4) {
      for (int32_t set = 0; set < 2; ++set) {
        // Two sets of seven coefficients lie back to back: set 0 in slots 19 to 25 and set 1 in
        // slots 26 to 32.
        const int32_t s0 = 19 + 7 * set;
        rt::write(Listing_Unit, "(A,A,7F10.5)", lead, "Formf: ", AT().ATOM_PAR(g, s0), AT().ATOM_PAR(g, s0 + 1),
                  AT().ATOM_PAR(g, s0 + 2), AT().ATOM_PAR(g, s0 + 3), AT().ATOM_PAR(g, s0 + 4), AT().ATOM_PAR(g, s0 + 5),
                  AT().ATOM_PAR(g, s0 + 6));
        rt::write(Listing_Unit, "(A,A,7F10.5)", lead, "Codes: ", AT().ATOM_CODE(g, s0), AT().ATOM_CODE(g, s0 + 1),
                  AT().ATOM_CODE(g, s0 + 2), AT().ATOM_CODE(g, s0 + 3), AT().ATOM_CODE(g, s0 + 4), AT().ATOM_CODE(g, s0 + 5),
                  AT().ATOM_CODE(g, s0 + 6));
      }
      Write_Harmonic_Set_Description(g);
    }
  }
  if (ajbt == 6) Write_Symmetry_Modes(p);
}

void Write_Multiple_Cell_Transformation(int32_t p) {
  const int32_t jdi = PH().Jdi(p);
  // Only 2 and -2 stand for a multiple cell, and the sign says whether the matrix is meant in the
  // direct or the transposed convention. The matrix is printed as stored in both cases; only the
  // explanation changes.
  if (jdi != 2 && jdi != -2) return;
  rt::write(Listing_Unit, "(A)", std::string(" => Transformation Matrix for Multiple Cell coordinate calculations: "));
  rt::write(Listing_Unit, "(A)",
            std::string(jdi == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                                 : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  "));
  // Each line is one row of the matrix followed by the origin shift of that row.
  for (int32_t i = 1; i <= 3; ++i)
    rt::write(Listing_Unit, "(3F6.1,F8.5)", PH().CELL_TRANSFORM(i, 1, p), PH().CELL_TRANSFORM(i, 2, p),
              PH().CELL_TRANSFORM(i, 3, p), PH().CELL_ORIGIN(i, p));
}

// Computes the multiplicities and normalised occupations anew from the atom parameters, so it
// doesn't depend on an earlier atom table. It does need fractional coordinates, because the
// multiplicities come from the positions. Results go to the two reference arguments and to
// SITE_MULT, SITE_OCC and FULL_OCC_FACTOR; the list flag adds a line for each atom.
void WRITE_ATOM_MASS(int32_t p, float& cell_mass, float& atz, bool list) {
  const int32_t off = Atom_Offset_Of(p), nat = PH().Nat(p);
  const auto& group = PH().PHASE_SPG(p);
  const float M = static_cast<float>(group.Multiplicity);
  cell_mass = 0.0f;
  atz = 0.0f;
  // The results were already set to 0, so a phase without atoms returns defined values.
  // FULL_OCC_FACTOR keeps its former value in this case.
  if (nat < 1) return;
  float occ = AT().ATOM_PAR(off + 1, 5);
  // When two species share the first site, their sum is taken as the full site: values of 0.1 and
  // 0.4 give the scale of one site with 0.5.
  if (First_Two_Share_Site(off, nat)) occ += AT().ATOM_PAR(off + 2, 5);
  const int32_t m1 = Site_Multiplicity(p, Position_Of(off + 1));
  // The factor that makes the first site full. With M = 8, a given occupation of 0.25 and a site
  // multiplicity of 4, f is 8 * 0.25 / 4 = 0.5.
  const float f = M * occ / static_cast<float>(m1);
  WRITE_OUT_MOD.FULL_OCC_FACTOR(p) = f;
  // A first site without occupation gives no scale for the content: dividing
  // by it would list NaN and infinities and write NaN as ATZ into the new
  // control file. The occupations then stay as given (f taken as 1) and the
  // cell mass, ATZ and density are 0, as for a phase without atoms.
  const bool scaled = std::isfinite(f) && f > 0.0f;
  for (int32_t i = 1; i <= nat; ++i) {
    const int32_t g = off + i;
    AT().SITE_MULT(g) = Site_Multiplicity(p, Position_Of(g));
    const float m = static_cast<float>(AT().SITE_MULT(g));
    const std::string element = Element_Of_Atom(g);
    float d = 1.0f;
    // For form-factor atoms other than "MULT", parameter 20 multiplies the atomic weight in both
    // the sum and the printed mass. All others use the weight unchanged.
    if (AT().N_t(g) == 4 && !rt::same(AT().Typ(g), "MULT")) d = AT().ATOM_PAR(g, 20);
    // Continuing the example with f = 0.5: the first atom gives 0.25 / (4/8) / 0.5 = 1, and a
    // second atom with 0.5 on a general position gives 0.5 / (8/8) / 0.5 = 1. Both sites are then
    // full.
    AT().SITE_OCC(i) = AT().ATOM_PAR(g, 5) / (m / M) / (scaled ? f : 1.0f);
    const float aw = zorl::Atomic_Weight_Of(element);
    // Adds atoms per cell times weight. The multiplicity and the normalised occupation together
    // give the number of atoms of this kind in the cell.
    if (scaled) cell_mass += m * AT().SITE_OCC(i) * d * aw;
    if (list)
      rt::write(Listing_Unit, "(A,A,A,A,A,F10.4)", "      -> Atom: ", rt::fit(AT().Typ(g), 4), ",  Chemical element: ",
                element, "  Atomic Mass: ", d * aw);
  }
  // The square of f undoes the normalisation, since the scale factor goes with the square of the
  // occupations: halving all given occupations halves f, leaves the cell mass as it was and
  // reduces atz to a quarter.
  atz = scaled ? f * f * cell_mass : 0.0f;
}

// Runs in a fixed order: judge the occupations as left by the atom table, convert layer
// coordinates, then compute masses and print content and density. The first step needs the
// occupations before normalisation, and WRITE_ATOM_MASS replaces them.
void Write_Cell_Content(int32_t p) {
  const int32_t off = Atom_Offset_Of(p), nat = PH().Nat(p);
  float mean = 0.0f;
  for (int32_t i = 1; i <= nat; ++i) mean += AT().SITE_OCC(i);
  if (nat > 0) mean /= static_cast<float>(nat);
  // The same scale that WRITE_ATOM_MASS derives again from the parameters. With no atoms it is 0,
  // and that value remains in FULL_OCC_FACTOR because the later call returns early.
  float f0 = nat > 0 ? AT().SITE_OCC(1) : 0.0f;
  if (First_Two_Share_Site(off, nat)) f0 += AT().SITE_OCC(2);
  WRITE_OUT_MOD.FULL_OCC_FACTOR(p) = f0;
  rt::write(Listing_Unit, "(/,A,/,A,/,A)", " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ",
            "    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION",
            "  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit "
            "cell)");
  if (nat > 0) {
    // These remarks look at the average over all atoms, not at single sites, so one partly filled
    // site can be hidden by others above 1. The lower limit lies just under 1 to allow for
    // rounding.
    if (mean < 0.9999999f) Listing("    The phase contains sites partially occupied");
    else if (mean >= 1.0f)
      rt::write(Listing_Unit, "(A,F8.4)", "    The given occupation factors have been obtained mutiplying m/M by ", f0);
  }
  if (const int32_t axis = PH().LAYER_AXIS(p); axis >= 1 && axis <= 3) {
    // Layer coordinates are given in angstroms, and dividing by the cell length makes them
    // fractional: 3.2 on an axis of 12.8 becomes 0.25. The stored parameters are overwritten, so
    // this block may run only once per phase, and it has to come before WRITE_ATOM_MASS, which
    // uses the positions.
    const float length = PH().PHASE_CELL(p).Lengths(axis);
    const bool rigid = std::abs(PH().Jbt(p)) == 4;
    for (int32_t i = 1; i <= nat; ++i) {
      const int32_t a = off + i;
      // In a phase that is not rigid, every atom is converted. In a rigid-body phase this applies
      // to atoms with an unnumbered label; for a group, only the origin held by its head is
      // converted, in slot 11 + axis, which is 12, 13 or 14.
      if (!rigid || UNNUMBERED_LABEL(AT().ATOM_LABEL(a))) {
        AT().ATOM_PAR(a, axis) /= length;
      } else if (FIRST_NUMBERED_LABEL(AT().ATOM_LABEL(a))) {
        // a group's head carries the group origin Xo, Yo, Zo in slots 12-14;
        // its members' coordinates follow from the group
        AT().ATOM_PAR(a, 11 + axis) /= length;
      }
    }
  }
  float cell_mass = 0.0f, atz = 0.0f;
  WRITE_ATOM_MASS(p, cell_mass, atz, true);
  // Tests the same condition as the scaled flag in WRITE_ATOM_MASS and explains the zeros that
  // follow. A phase without atoms gets no such line.
  if (const float f = WRITE_OUT_MOD.FULL_OCC_FACTOR(p); nat > 0 && !(std::isfinite(f) && f > 0.0f))
    Listing(" => The first site has no occupation: the content of the unit cell, ATZ and the density are not derived");
  // An ATZ of 2 or more counts as given by the user, but only outside sequential mode. Otherwise
  // the calculated value replaces the stored one. The decision must be made before the assignment
  // below, which could itself bring ATZ above 2.
  WRITE_OUT_MOD.ATZ_GIVEN(p) = PH().ATZ(p) >= 2.0f && Run_Mode.SEQ_MODE == 0;
  if (WRITE_OUT_MOD.ATZ_GIVEN(p)) {
    rt::write(Listing_Unit, "(A,F14.2,A,F14.2)", " => The given value of ATZ is", PH().ATZ(p),
              " the program has calculated: ", atz);
    Listing("    The value of ATZ given in the input PCR file will be used for quantitative analysis");
  } else {
    PH().ATZ(p) = atz;
    rt::write(Listing_Unit, "(A,F10.2)", " => The suggested value of ATZ is", atz);
    Listing("    This value will be used for quantitative analysis and ouput to the PCR/NEW file");
  }
  Listing(" => The chemical content of the unit cell is: ");
  Write_Ten_Per_Line(nat, "     ", [&](int32_t i, bool last) {
    // Multiplicity times normalised occupation is the number of atoms in the cell: a half-filled
    // site of multiplicity 4 is listed as 2. The last entry ends with blanks instead of a plus
    // sign.
    const std::string e = rt::write_string("(F8.4)", static_cast<float>(AT().SITE_MULT(off + i)) * AT().SITE_OCC(i));
    return e + " " + rt::fit(AT().Typ(off + i), 4) + (last ? "   " : " + ");
  });
  Listing(" => The normalized site occupation numbers in % are: ");
  Write_Ten_Per_Line(nat, "", [&](int32_t i, bool last) {
    // The same occupations in percent, so the first site shows 100 unless it is shared by two
    // species.
    const std::string e = rt::write_string("(F8.4)", 100.0f * AT().SITE_OCC(i));
    return "     " + e + " " + rt::fit(AT().ATOM_LABEL(off + i), 6) + (last ? "   " : " : ");
  });
  const float volume = PH().PHASE_CELL(p).Volume;
  // The factor turns atomic mass units per cubic angstrom into grams per cubic centimetre: a cell
  // mass of 200 in a volume of 100 gives 3.321. A volume of 0 gives a density of 0 instead of a
  // division by zero.
  const float rho = volume > 0.0f ? 1.66058f * cell_mass / volume : 0.0f;
  rt::write(Listing_Unit, "(A,F8.3,A)", " => The density (volumic mass) of the compound is: ", rho, " g/cm3");
  rt::write(Summary_Unit, "(A,I2,A,F8.3,A)", " => The density (volumic mass) of phase", p, " is: ", rho, " g/cm3");
}

namespace {

// The remark of the thermal lines of time-of-flight profile function 10.
constexpr const char* Thermal_Remark = " (thermal-neutron back-to-back exponentials): ";

// Slots of the scale factors Sc1 .. Sc24 of an integrated-intensity phase.
constexpr int32_t Scale_Slots[24] = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                     26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};

// The domain fractions 1 .. N-1 of N domains (values or codes, by slot: the
// fractions sit in the slots of the scale factors 2 .. 24), six to a line.
template <class Slot>
void Write_Domain_Fraction_Lines(int32_t nd, Slot slot) {
  // Writes one line of fractions. Index i of Scale_Slots is the fraction number, because entry 0
  // is the overall scale factor: fraction 1 is in slot 2 and fraction 5 in slot 12. The slot
  // argument returns either values or codes, which lets WRITE_CODEWORDS use the same layout.
  auto line = [&](const char* fmt, const char* head, int32_t first, int32_t last) {
    std::string text = head;
    for (int32_t i = first; i <= last; ++i) text += rt::write_string("(F8.3)", slot(Scale_Slots[i]));
    rt::write(Listing_Unit, fmt, text);
  };
  // Up to six domains fit on one line. With 8 domains there are 7 fractions: the first line shows
  // numbers 1 to 6 and the loop adds one line with number 7, from slot 21.
  if (nd <= 6) {
    line("(/,A)", " => Domain Fractions ( 1: 5): ", 1, nd - 1);
  } else if (nd <= 24) {
    line("(/,A)", " => Domain Fractions ( 1: 6): ", 1, 6);
    static const char* const heads[3] = {"                     ( 7:12): ", "                     (13:18): ",
                                         "                     (19:24): "};
    for (int32_t g = 0; g < 3; ++g) {
      const int32_t first = 7 + 6 * g;
      if (nd < first) break;
      line("(A)", heads[g], first, std::min(first + 5, nd - 1));
    }
  }
}

void Write_Integrated_Phase_Parameters(int32_t p, int32_t k) {
  auto slot = [&](int32_t s) { return PP().PHASE_PAR(p, s, k); };
  const int32_t nd = PH().N_Domains(p);
  // Without domains the slots hold up to 24 scale factors. With domains, the first is the scale
  // and the others are reread as fractions, so the same numbers need another heading.
  if (nd == 0) {
    static const char* const heads[4] = {" => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :",
                                         " => Scale factors (13:18) :", " => Scale factors (19:24) :"};
    // The lowest count of scale factors for which each line is printed. The first line always
    // appears; 13 factors give three lines. A line shows all its six slots, including those beyond
    // the count.
    static const int32_t needed[4] = {0, 7, 13, 19};
    for (int32_t line = 0; line < 4; ++line) {
      if (PH().Num_ScaleFact(p, k) < needed[line]) break;
      const int32_t* s = Scale_Slots + 6 * line;
      rt::write(Listing_Unit, "(/,A,6G14.6)", std::string(heads[line]), slot(s[0]), slot(s[1]), slot(s[2]),
                slot(s[3]), slot(s[4]), slot(s[5]));
    }
  } else {
    rt::write(Listing_Unit, "(/,A)", std::string(" ==> Scale and Domain Fractions:"));
    rt::write(Listing_Unit, "(/,A,F8.3)", " => Scale factor : ", slot(1));
    Write_Domain_Fraction_Lines(nd, slot);
  }
  rt::write(Listing_Unit, "(/,A,7F14.4,/,A,6F14.4,/,A,F14.4,/)", " => Extinction  parameters: ", slot(13), slot(14),
            slot(15), slot(16), slot(17), slot(18), slot(19), " => Direct cell parameters: ", PP().CELL_PAR(p, 1, k),
            PP().CELL_PAR(p, 2, k), PP().CELL_PAR(p, 3, k), PP().CELL_PAR(p, 4, k), PP().CELL_PAR(p, 5, k),
            PP().CELL_PAR(p, 6, k), " => Lambda/2    parameters: ", slot(35));
}

void Write_Powder_Profile_Parameters(int32_t p, int32_t k) {
  auto& S = PATTERN_SETTINGS;
  // Returns a reference, so assigning to v(j) changes the stored parameter and not a copy. Three
  // corrections below rely on this.
  auto v = [&](int32_t j) -> float& { return PP().PHASE_PAR(p, j, k); };
  const int32_t npr = PP().Npr(p, k);
  // A refined March-Dollase value of exactly 1 would leave the model without
  // a derivative: it starts from 0.999.
  if (S.Nor(k) == 1 && std::abs(PP().PHASE_CODE(p, 12, k)) >= 0.2f && std::abs(v(12) - 1.0f) < 1.0e-5f) v(12) = 0.999f;
  // The cell values are read from CELL_PAR, whereas their codes sit in slots 6 to 11 of
  // PHASE_CODE, as WRITE_CODEWORDS shows.
  const float a = PP().CELL_PAR(p, 1, k), b = PP().CELL_PAR(p, 2, k), c = PP().CELL_PAR(p, 3, k),
              al = PP().CELL_PAR(p, 4, k), be = PP().CELL_PAR(p, 5, k), ga = PP().CELL_PAR(p, 6, k);
  // One slot has different meanings in the three layouts: slot 15 is Sig-Q for time of flight and
  // X otherwise, and slots 3 to 5 are variances or U, V, W. A change of slots here must be
  // repeated in the matching branch of WRITE_CODEWORDS.
  if (S.Uni(k) == 1 && npr == 7) {
    rt::write(Listing_Unit, "(/,A,G14.6)", " => Overall scale factor       : ", v(1));
    rt::write(Listing_Unit, "(A,F12.5)", " => T.O.F. Extinction parameter: ", v(17));
    rt::write(Listing_Unit, "(A,F12.5)", " => Overall temperature  factor: ", v(2));
    rt::write(Listing_Unit, "(A,4F12.5)", " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0, Sig-Q: ", v(3), v(4), v(5),
              v(15));
    rt::write(Listing_Unit, "(A,F12.5)", " => T.O.F. Gaussian Size (Z1)  : ", v(34));
    rt::write(Listing_Unit, "(A,3F12.5)", " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", v(46), v(47), v(48));
    rt::write(Listing_Unit, "(A,2F12.5)", " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", v(49), v(50));
    rt::write(Listing_Unit, "(A,6F9.4)", " => Direct cell parameters: ", a, b, c, al, be, ga);
    rt::write(Listing_Unit, "(A,2F9.4)", " => Preferred orientation parameters: ", v(12), v(13));
    rt::write(Listing_Unit, "(A,4F12.5)", " => T.O.F. Peak shape parameter for pV_TOF (yet unused): ", v(14), v(35),
              v(36), v(37));
    rt::write(Listing_Unit, "(A,3F12.5)", " => Strain parameters s2,s1,s0: ", v(18), v(19), v(20));
  } else if (S.Uni(k) == 1) {
    rt::write(Listing_Unit,
              "(/,' => Overall scale factor: ',G14.6,/,' => T.O.F. Extinction parameter: ',F8.4,/,"
              "' => Overall temperature factor: ',F12.5,/,"
              "' => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0, Sig-Q: ',4F12.5,/,"
              "' => T.O.F. <Unused> Yt parameters: ',F12.4,/,"
              "' => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ',2F12.5,/,"
              "' => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ',3F12.5,/,"
              "' => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ',2F12.5,/,"
              "' => Direct cell parameters: ',6F9.4,/,' => Preferred orientation parameters: ',2F8.4,/,"
              "' => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa,beta-Q: ',5F12.5,/,"
              "' => Strain parameters s2,s1,s0: ',3F12.5,/)",
              v(1), v(17), v(2), v(3), v(4), v(5), v(15), v(16), v(34), v(51), v(46), v(47), v(48), v(49), v(50), a, b,
              c, al, be, ga, v(12), v(13), v(14), v(35), v(36), v(37), v(38), v(18), v(19), v(20));
    if (npr == 10)
      rt::write(Listing_Unit, "(A,4F10.4)",
                std::string(" => Thermal alpha0t,beta0t,alpha1t,beta1t") + Thermal_Remark, v(60),
                v(61), v(62), v(63));
  } else {
    rt::write(Listing_Unit,
              "(/,' => Overall scale factor: ',G14.6,/,' => ETA (p-Voigt) OR M (Pearson VII): ',F8.4,/,"
              "' => Overall temperature factor: ',F12.5,/,' => Halfwidth U,V,W: ',3F12.5,/,"
              "' => X and Y parameters: ',2F12.4,/,' => Direct cell parameters: ',6F9.4,/,"
              "' => Preferred orientation parameters: ',2F8.4,/,' => Asymmetry parameters     : ',4F12.5,/,"
              "' => Strain parameters        : ',3F12.5,/,' => Size   parameters        : ',2F12.5)",
              v(1), v(17), v(2), v(3), v(4), v(5), v(15), v(16), a, b, c, al, be, ga, v(12), v(13), v(14), v(35), v(36),
              v(37), v(18), v(19), v(20), v(34), v(51));
  }
  if (S.UVW_LAMBDA2_ON(k))
    rt::write(Listing_Unit, "(A,3F10.5)", " => U2,V2,W2 for lambda(2) :", v(43), v(44), v(45));
  // Additions that depend on the profile function, printed below the common block. Slots 41 and 42
  // are shared: widths for function 11, shape parameters for 4, and the source and detector ratios
  // S_L and D_L for 12 and for 7 outside time of flight.
  if (npr == 11) {
    rt::write(Listing_Unit, "(A,3F10.5)", " => Split pV right halfwidth parameters Ur,Vr,Wr: ", v(46), v(47), v(48));
    rt::write(Listing_Unit, "(A,2F10.5)", " => Split pV right EtaR0 and Xr parameters: ", v(49), v(50));
    rt::write(Listing_Unit, "(A,2F10.5)", " => Left and right Par (FWHM ~ Par/tanT):", v(41), v(42));
  } else if (npr == 4) {
    rt::write(Listing_Unit, "(A,2F10.5)", " => Further shape parameters :", v(41), v(42));
  } else if (npr == 12 || (npr == 7 && S.Uni(k) == 0)) {
    rt::write(Listing_Unit, "(A,2F10.5)", " => Further shape parameters (S_L and D_L):", v(41), v(42));
    rt::write(Listing_Unit, "(A,/,A)", std::string("    S_L is source width/detector distance"),
              std::string("    D_L is detector width/detector distance"));
  }
  // This comes after the parameters are listed, so the listing shows the negative input, while the
  // message and the stored value give the 0.001 used from here on.
  if (npr == 7 && (v(15) < 0.0f || v(16) < 0.0f)) {
    WRITE_MESSAGE(" Input X and/or Y parameters negative!");
    WRITE_MESSAGE("                (value fixed at 0.001)");
    if (v(15) < 0.0f) v(15) = 0.001f;
    if (v(16) < 0.0f) v(16) = 0.001f;
  }
  // The multi-axial model keeps a pair for each axis: the March coefficient in slot 83 + 2i and
  // the fraction in 84 + 2i. Axis 1 uses slots 85 and 86, axis 5 uses 93 and 94, and the loop
  // stops at five axes.
  if (S.Nor(k) == 2 || S.Nor(k) == 3) {
    rt::write(Listing_Unit, "(A)",
              std::string(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)"));
    rt::write(Listing_Unit, "(I6,I6)", PH().naxes(p, k), PH().N_Int_steps(p, k));
    rt::write(Listing_Unit, "(A)", std::string("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)"));
    for (int32_t i = 1; i <= std::min(PH().naxes(p, k), 5); ++i)
      rt::write(Listing_Unit, "(3F6.2,F12.4,F9.3,F12.4,F9.3)", PP().PREF_ORIENT(p, 1, i, k), PP().PREF_ORIENT(p, 2, i, k),
                PP().PREF_ORIENT(p, 3, i, k), v(83 + 2 * i), PP().PHASE_CODE(p, 83 + 2 * i, k), v(84 + 2 * i),
                PP().PHASE_CODE(p, 84 + 2 * i, k));
  }
}

// Laue-class symbols of the generalised strain models 1 .. 14.
constexpr const char* Strain_Laue_Symbols[14] = {" -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
                                                 " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};

// Like Harmonic_Row, a heading with an inclusive range of slots. The spacing of the names has to
// fit the item width chosen in WRITE_CODEWORDS.
struct Shkl_Row {
  const char* names;
  int32_t first, last;
};

// The rows of the S_HKL table of a strain model (empty outside the table).
std::vector<Shkl_Row> Shkl_Rows(int32_t s) {
  const char* five = "    S_400         S_040         S_004         S_220         S_202";
  switch (s) {
    // The S_HKL terms start at slot 18, where other phases keep their ordinary strain parameters.
    // The lower the symmetry, the more terms are independent: model 1 uses slots 18 to 32, while
    // 13 and 14 need just 18 and 19.
    case 1:
      return {{five, 18, 22},
              {"    S_022         S_211         S_121         S_112         S_301", 23, 27},
              {"    S_301         S_130         S_103         S_013         S_031", 28, 32}};
    case 2: return {{five, 18, 22}, {"        S_022         S_121         S_301         S_103", 23, 26}};
    // The sign selects another setting of the monoclinic class: same number of terms and same
    // slots as model 2, but different names from slot 24 on.
    case -2:
      return {{"        S_400         S_040         S_004         S_220         S_202", 18, 22},
              {"        S_022         S_112         S_310         S_130", 23, 26}};
    case 3: return {{"       S_400        S_040        S_004        S_220        S_202        S_022", 18, 23}};
    case 4: case 5: return {{"        S_400         S_004         S_220         S_202", 18, 21}};
    case 6: case 7: return {{"        S_400         S_004         S_112         S_211", 18, 21}};
    case 8: case 9: case 10: case 11: case 12: return {{"        S_400         S_004         S_112", 18, 20}};
    case 13: case 14: return {{"        S_400         S_220", 18, 19}};
    default: return {};
  }
}

// Values (first line) and codes (second line) of slots first .. last.
void Write_Values_And_Codes(int32_t p, int32_t k, int32_t first, int32_t last, const char* item) {
  // Values and codes are collected in one pass with the same format item, so that each code stands
  // below its value.
  std::string values, codes;
  for (int32_t j = first; j <= last; ++j) {
    values += rt::write_string(item, PP().PHASE_PAR(p, j, k));
    codes += rt::write_string(item, PP().PHASE_CODE(p, j, k));
  }
  rt::write(Listing_Unit, "(A,/,A)", values, codes);
}

}  // namespace

// Collects everything listed for phase p in pattern k: cell volume, parameters, codes and models.
// Corrections to parameters are made before WRITE_CODEWORDS runs, so the codes it lists are those
// in force.
void Write_Phase_Pattern_Parameters(int32_t p, int32_t k) {
  const bool integrated = std::abs(PP().Irf(p, k)) == 4 || PATTERN_SETTINGS.Cry == 4;
  if (PP().Irf(p, k) == 4 || PATTERN_SETTINGS.Cry == 4)
    rt::write(Listing_Unit, "(/,A,I3)", " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:", k);
  else
    rt::write(Listing_Unit, "(/,A,I3)", " =>-------> PROFILE PARAMETERS FOR PATTERN:", k);
  const float a = PP().CELL_PAR(p, 1, k), b = PP().CELL_PAR(p, 2, k), c = PP().CELL_PAR(p, 3, k);
  const float ca = zorl::Cos_Deg(PP().CELL_PAR(p, 4, k)), cb = zorl::Cos_Deg(PP().CELL_PAR(p, 5, k)),
              cg = zorl::Cos_Deg(PP().CELL_PAR(p, 6, k));
  // The general triclinic formula with the angles in degrees turned to cosines first. For a = b =
  // 4, c = 5 and angles 90, 90, 120 the root is sqrt(1 - 0.25) = 0.866 and the volume 69.28; with
  // three right angles the root is 1.
  PP().CELL_VOLUME(1, p, k) = a * b * c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  const int32_t npr = PP().Npr(p, k);
  if ((npr == 4 || npr >= 8) && PATTERN_SETTINGS.Uni(k) == 1 &&
      (PATTERN_SETTINGS.Iabscor(k) == 2 || PATTERN_SETTINGS.Iabscor(k) == 4))
    ABS_CYL_COEFFS(0.5f * PATTERN_SETTINGS.PATTERN_PARAMS(9, k));
  // In fixed-scale profile matching the scale can't be refined. A code that is not 0 is reported
  // and cleared here, ahead of the code listing.
  if (std::abs(PH().Jbt(p)) == 2 && std::abs(PP().PHASE_CODE(p, 1, k)) >= 1.0e-7f) {
    WRITE_MESSAGE_VALUES(" Scale factor fixed for phase:", p, 0.0f, 1);
    PP().PHASE_CODE(p, 1, k) = 0.0f;
  }
  if (integrated) Write_Integrated_Phase_Parameters(p, k);
  else Write_Powder_Profile_Parameters(p, k);
  WRITE_CODEWORDS(p, k);
  Write_Models_And_Cell_Line(p, k);
}

// Builds a rotation matrix from a text with two axis numbers and four atom labels. The first pair
// of atoms gives the direction of axis a, and the second pair fixes the plane that also holds axis
// b. If the text can't be used, the function warns and returns the unit matrix.
void LOCAL_AXES_FROM_ATOMS(int32_t offset, int32_t p, const std::string& text, zorl::RealMat3& m) {
  // The unit matrix is set first and replaced only after all checks succeed, so every failure path
  // returns a valid matrix.
  m = zorl::RealMat3{};
  for (int32_t i = 1; i <= 3; ++i) m(i, i) = 1.0f;
  std::vector<std::string> words(6, std::string(6, ' '));
  int32_t nw = 0;
  zorl::Split_Words(rt::fit(text, 80), words, nw);
  int32_t a = 0, b = 0;
  // Reading the numbers is tried only when at least six words were found. The next test asks for
  // two different axes from 1 to 3; equal ones would leave no room for a third.
  const bool numbers = nw >= 6 && rt::read_list_ios(words[0], a) == 0 && rt::read_list_ios(words[1], b) == 0;
  if (numbers && a >= 1 && a <= 3 && b >= 1 && b <= 3 && a != b) {
    // The three axis numbers add up to 6, so the remaining one is the difference: a = 1 and b = 3
    // leave c = 2.
    const int32_t c = 6 - a - b;
    std::array<zorl::RealVec3, 4> pt{};
    for (size_t w = 0; w < 4; ++w) {
      const std::string label = rt::fit(rt::adjustl(words[w + 2]), 6);
      for (int32_t i = 1; i <= PH().Nat(p); ++i)
        if (rt::same(rt::fit(AT().ATOM_LABEL(offset + i), 6), label)) {
          pt[w] = Position_Of(offset + i);
          break;
        }
    }
    const zorl::CELL_TYPE& cell = PH().PHASE_CELL(p);
    // Lengths and right angles have no direct meaning in crystal coordinates on oblique axes, so
    // the difference vectors are turned into Cartesian ones, in double precision, before any
    // product is formed.
    auto cartesian = [&](const zorl::RealVec3& d) {
      std::array<double, 3> v{};
      for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j) v[static_cast<size_t>(i - 1)] += cell.Cr_Orth_cel(i, j) * d(j);
      return v;
    };
    zorl::RealVec3 d1{}, d2{};
    for (int32_t i = 1; i <= 3; ++i) {
      // Words 3 and 4 name the start and end of the first direction, words 5 and 6 those of the
      // second.
      d1(i) = pt[1](i) - pt[0](i);
      d2(i) = pt[3](i) - pt[2](i);
    }
    const auto v1 = cartesian(d1), v2 = cartesian(d2);
    auto norm = [](const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    auto cross = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
      return std::array<double, 3>{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    };
    // A length near 0 means that both atoms coincide and give no direction. The test also protects
    // the division below.
    if (norm(v1) >= 1.0e-7) {
      std::array<double, 3> u = v1;
      for (double& x : u) x /= norm(v1);
      // The cross product is perpendicular to both directions and vanishes if they are parallel,
      // which the next test catches. For v1 = (2, 0, 0) and v2 = (1, 1, 0), u is (1, 0, 0), w is
      // (0, 0, 1) and v is (0, 1, 0): v2 is straightened to a right angle while u keeps its
      // direction.
      std::array<double, 3> w = cross(u, v2);
      if (norm(w) >= 1.0e-7) {
        const double nw2 = norm(w);
        for (double& x : w) x /= nw2;
        const std::array<double, 3> v = cross(w, u);
        for (int32_t i = 1; i <= 3; ++i) {
          // The axes are stored as columns, in the places the user chose with a and b.
          m(i, a) = static_cast<float>(u[static_cast<size_t>(i - 1)]);
          m(i, b) = static_cast<float>(v[static_cast<size_t>(i - 1)]);
          m(i, c) = static_cast<float>(w[static_cast<size_t>(i - 1)]);
        }
        return;
      }
    }
  }
  // Reached by every failure: too few words, bad axis numbers, coinciding atoms or parallel
  // directions. The input line is repeated so that the user can find it.
  rt::write(Listing_Unit, "(A)",
            std::string("  => WARNING! The given atom information cannot be used for calculating the rotation matrix"));
  rt::write(Listing_Unit, "(A)", "     The input line is:" + rt::trim(text) +
                                     " -> The rotation matrix is fixed to be the unit matrix");
}

// Turns a and b into an orthonormal frame in place and returns the normal in c. The direction of a
// is kept, and b is turned within the plane of the two. The arguments can be partly changed when
// error is 1: with parallel vectors a is already normalised. Callers have to look at error before
// using the frame.
void ORTHONORMAL_FRAME(zorl::RealVec3& a, zorl::RealVec3& b, zorl::RealVec3& c, int32_t& error) {
  const auto length = [](const zorl::RealVec3& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); };
  // The error is set before the first check and cleared only once a is known to have a length, so
  // the early return already reports failure.
  error = 1;
  const float na = length(a);
  if (na < 1.0e-7f) return;
  for (int32_t i = 1; i <= 3; ++i) a(i) /= na;
  error = 0;
  c = zorl::Cross_Product_Real3(a, b);
  const float nc = length(c);
  // A vanishing cross product means that b is parallel to a or has no length, and no plane is
  // defined.
  if (nc < 1.0e-7f) {
    error = 1;
    return;
  }
  for (int32_t i = 1; i <= 3; ++i) c(i) /= nc;
  // No division is needed, because c and a are perpendicular and of length 1. With a = (0, 0, 2)
  // and b = (1, 0, 1), a becomes (0, 0, 1), c is (0, 1, 0) and b becomes (1, 0, 0).
  b = zorl::Cross_Product_Real3(c, a);
}

// Besides printing the models and the cell, this stores the rotation matrices of the orbital atoms
// and copies the conversion matrices of the cell into PHASE_SETTINGS.
void Write_Models_And_Cell_Line(int32_t p, int32_t k) {
  Write_Size_Model(p, k);
  Write_Strain_Model(p);
  Write_Shift_Model(p, k);
  const auto& cell = PH().PHASE_CELL(p);
  rt::write(Listing_Unit, "(/,A,A)", " => Cell constraints according to Laue symmetry: ",
            rt::fit(PH().PHASE_SPG(p).Laue_Class, 5));
  bool first = true;
  // True for the first pattern to which the phase contributes. The cell and the orbital axes
  // belong to the phase, so they are reported once and not again for each later pattern. For k = 1
  // the loop is empty and the flag stays true.
  for (int32_t n = 1; n < k; ++n) first = first && PP().Phase_Contribution(p, n) == 0;
  if (first) {
    zorl::Write_Cell_Metrics_Info(cell, Listing_Unit);
    const int32_t off = Atom_Offset_Of(p);
    for (int32_t i = 1; i <= PH().Nat(p); ++i) {
      const int32_t g = off + i;
      const std::string species = rt::fit(AT().Typ(g), 4);
      if (!(species == "MULT" || species == "DIPO" || species == "QUAD" || species == "HXAP" || species == "DISP"))
        continue;
      const int32_t r = AT().ORBITAL_INDEX(g);
      if (r < 1 || r > 50) continue;  // no orbital block was read for the atom
      // A reference, so that the rotation matrix computed below is kept in the atom's orbital
      // record.
      Orbital_Record& o = AT().ORBITAL_RECORD(r);
      zorl::RealMat3 m{};
      // Flag -1 means that the axes are given by atoms in a text line. Otherwise the record holds
      // an angle and an axis, and the angle is negated: the matrix leads from the crystal frame to
      // the local one, not the other way.
      if (o.Text_Flag == -1) {
        LOCAL_AXES_FROM_ATOMS(off, p, o.Text, m);
      } else {
        m = zorl::Rotation_Matrix_Axis_Angle(zorl::RealVec3{o.Reals(2), o.Reals(3), o.Reals(4)}, -o.Reals(1), &cell);
      }
      for (int32_t a = 1; a <= 3; ++a)
        for (int32_t b = 1; b <= 3; ++b) o.Rotation(a, b) = m(a, b);
      rt::write(Listing_Unit, "(/,4A)", " => Rotation matrix to local cartesian axis for atom: ",
                rt::fit(AT().ATOM_LABEL(g), 6), "  ", species);
      // Storage order: each line is one column, one local axis.
      rt::write(Listing_Unit, "(3(3F12.4,/))", m(1, 1), m(2, 1), m(3, 1), m(1, 2), m(2, 2), m(3, 2), m(1, 3), m(2, 3),
                m(3, 3));
    }
  }
  // Done for each pattern, also when nothing was printed above. The values come from the cell of
  // the phase, so repeating the copy does no harm.
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      PH().CRYST_TO_CART(i, j, p) = cell.Cr_Orth_cel(i, j);
      PH().CART_TO_CRYST(i, j, p) = cell.Orth_Cr_cel(i, j);
    }
}

// Lists the refinement codes in the same layouts as the parameter writers above, then the phase's
// extra strain, TLS and size parameters with their codes. For symmetry-mode phases it also limits
// the amplitudes, so skipping this listing would change the values in use.
void WRITE_CODEWORDS(int32_t p, int32_t k) {
  if (PP().Phase_Contribution(p, k) == 0) return;
  auto& S = PATTERN_SETTINGS;
  // Returns the code by slot number, the same number under which the value is stored. The cell is
  // the exception: its codes are in slots 6 to 11 and its values in CELL_PAR.
  auto c = [&](int32_t j) { return PP().PHASE_CODE(p, j, k); };
  const int32_t npr = PP().Npr(p, k);
  if (std::abs(PP().Irf(p, k)) == 4 || S.Cry == 4) {
    if (const int32_t nd = PH().N_Domains(p); nd != 0) {
      rt::write(Listing_Unit, "(/,A)",
                std::string(" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:"));
      rt::write(Listing_Unit, "(/,A,F8.3)", " => Scale factor : ", c(1));
      Write_Domain_Fraction_Lines(nd, c);
    } else {
      rt::write(Listing_Unit, "(/,A,I2)", " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern ", k);
      static const char* const heads[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                           " => Scale factors (13:18): ", " => Scale factors (19:24): "};
      for (int32_t line = 0; line < 4; ++line) {
        // The first line always appears, and a further one needs more than 6 * line factors: the
        // second line starts with the seventh factor, in step with the thresholds of the parameter
        // listing.
        if (line > 0 && PH().Num_ScaleFact(p, k) <= 6 * line) break;
        const int32_t* s = Scale_Slots + 6 * line;
        rt::write(Listing_Unit, "(/,A,6F8.3)", std::string(heads[line]), c(s[0]), c(s[1]), c(s[2]), c(s[3]), c(s[4]),
                  c(s[5]));
      }
    }
    rt::write(Listing_Unit, "(/,A,7F8.3,/)", " => Extinction parameters: ", c(13), c(14), c(15), c(16), c(17), c(18),
              c(19));
  } else {
    rt::write(Listing_Unit, "(/,A,I3)", " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#", k);
    if (S.Uni(k) == 1 && npr == 7) {
      rt::write(Listing_Unit, "(/,A,F12.5)", " => Codeword  - Scale Factor: ", c(1));
      rt::write(Listing_Unit, "(A,F12.5)", " => Codeword  - T.O.F. Extinction parameter: ", c(17));
      rt::write(Listing_Unit, "(A,F12.5)", " => Codeword  - Overall temperature factor: ", c(2));
      rt::write(Listing_Unit, "(A,4F12.5)", " => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0, Sig-Q: ",
                c(3), c(4), c(5), c(15));
      rt::write(Listing_Unit, "(A,F12.5)", " => Codewords - T.O.F. Gaussian  Size parameters Z1   : ", c(34));
      rt::write(Listing_Unit, "(A,3F12.5)", " => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", c(46),
                c(47), c(48));
      rt::write(Listing_Unit, "(A,2F12.5)",
                " => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", c(49), c(50));
      rt::write(Listing_Unit, "(A,6F12.5)", " => Codewords - Direct cell parameters: ", c(6), c(7), c(8), c(9), c(10),
                c(11));
      rt::write(Listing_Unit, "(A,2F12.5)", " => Codewords - Preferred orientation parameters: ", c(12), c(13));
      rt::write(Listing_Unit, "(A,4F12.5)", " => Codewords - T.O.F. Peak shape parameter for TOF_pV (unused): ", c(14),
                c(35), c(36), c(37));
      rt::write(Listing_Unit, "(A,3F12.5,/)", " => Codewords - Strain parameters s2,s1,s0: ", c(18), c(19), c(20));
    } else if (S.Uni(k) == 1) {
      rt::write(Listing_Unit,
                "(/,' => Codeword - Overall scale factor: ',G13.6,/,"
                "' => Codeword  - T.O.F. Extinction parameter: ',F8.4,/,"
                "' => Codeword  - Overall temperature factor: ',F12.5,/,"
                "' => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0, Sig-q: ',4F12.5,/,"
                "' => Codewords - T.O.F. <Unused> Yt parameter: ',F12.4,/,"
                "' => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ',2F12.5,/,"
                "' => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ',3F12.5,/,"
                "' => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ',2F12.5,/,"
                "' => Codewords - Direct cell parameters: ',6F9.4,/,"
                "' => Codewords - Preferred orientation parameters: ',2F8.4,/,"
                "' => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa,alpha-q: ',5F12.5,/,"
                "' => Codewords - Strain parameters s2,s1,s0: ',3F12.5,/)",
                c(1), c(17), c(2), c(3), c(4), c(5), c(15), c(16), c(34), c(51), c(46), c(47), c(48), c(49), c(50), c(6),
                c(7), c(8), c(9), c(10), c(11), c(12), c(13), c(14), c(35), c(36), c(37), c(38), c(18), c(19), c(20));
    } else {
      // A phase with a size-strain model of its own refines strain there.
      const bool own_strain = PH().Str(p) != 0;
      // The strain codes are shown as 0 when the phase has a strain or size model of its own.
      // Slots 18 to 20 then belong to that model, and their codes are listed further down under
      // its names.
      rt::write(Listing_Unit,
                "(/,' => Overall scale factor: ',F8.3,/,' => ETA (p-Voigt) OR M (Pearson VII): ',F8.3,/,"
                "' => Overall temperature factor: ',F8.3,/,' => Halfwidth U,V,W: ',3F8.3,/,"
                "' => X and Y parameters: ',2F8.3,/,' => Direct cell parameters: ',6F8.3,/,"
                "' => Preferred orientation parameters: ',2F8.3,/,' => Asymmetry parameters     : ',4F8.3,/,"
                "' => Strain parameters        : ',3F8.3,/,' => Size   parameters        : ',2F8.3)",
                c(1), c(17), c(2), c(3), c(4), c(5), c(15), c(16), c(6), c(7), c(8), c(9), c(10), c(11), c(12), c(13),
                c(14), c(35), c(36), c(37), own_strain ? 0.0f : c(18), own_strain ? 0.0f : c(19),
                own_strain ? 0.0f : c(20), c(34), c(51));
    }
    if (S.Uni(k) == 1 && npr == 10)
      rt::write(Listing_Unit, "(A,4F10.4)", std::string(" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t") +
                Thermal_Remark, c(60), c(61), c(62), c(63));
    if (S.UVW_LAMBDA2_ON(k))
      rt::write(Listing_Unit, "(A,3F8.3)", " => CU2,CV2,CW2 for lambda(2) :", c(43), c(44), c(45));
    if (npr == 11) {
      rt::write(Listing_Unit, "(A,3F8.3)", " => Split pV right halfwidth parameters CUr,CVr,CWr: ", c(46), c(47),
                c(48));
      rt::write(Listing_Unit, "(A,2F8.3)", " => Split pV right CEtaR0 and CXr parameters: ", c(49), c(50));
      rt::write(Listing_Unit, "(A,2F8.3)", " => Left and right CPar (FWHM~Par/TanT):", c(41), c(42));
    } else if (npr == 4) {
      rt::write(Listing_Unit, "(A,2F8.3)", " => Further shape parameters :", c(41), c(42));
    }
  }
  const int32_t t = PH().Str(p), sm = PH().Strain_Model(p);
  // Models above 8 need more strain parameters than the three of the common block. Together with
  // slots 18 to 20 the five printed here make eight, as many as model 11 uses.
  if (sm > 8)
    rt::write(Listing_Unit, "(A,/,5G14.5,/,5G14.5)", " => Additional strain parameters and codes: ",
              PP().PHASE_PAR(p, 21, k), PP().PHASE_PAR(p, 22, k), PP().PHASE_PAR(p, 23, k), PP().PHASE_PAR(p, 24, k),
              PP().PHASE_PAR(p, 25, k), c(21), c(22), c(23), c(24), c(25));
  // Furth counts the further parameters above slot 97. What they are depends on the kind of phase:
  // TLS parameters for rigid bodies and mode amplitudes for symmetry modes.
  if (PH().Furth(p) != 0) {
    if (std::abs(PH().Jbt(p)) == 4) {
      rt::write(Listing_Unit, "(/,/,A,/,/)", std::string(" => TLS parameters : "));
      // The limit keeps 97 + i within the slots of a phase.
      for (int32_t i = 1; i <= std::min(PH().Furth(p), Max_Phase_Slots - 97); ++i)
        rt::write(Listing_Unit, "(2X,A,F12.4,F12.4)", rt::fit(PH().PAR_NAMES(97 + i, p), 14), PP().PHASE_PAR(p, 97 + i, k),
                  c(97 + i));
    } else if (std::abs(PH().Jbt(p)) == 6) {
      // Amplitudes of pattern k are held within their bounds; pattern 1's are
      // also the amplitudes the structure factor reads.
      auto limit = [&](bool given, float bound, const char* limited, const char* free, int32_t first, int32_t n) {
        // Without a given bound the amplitudes are left alone and only a remark is printed.
        if (!given) {
          rt::write(Listing_Unit, "(A)", std::string(free));
          return;
        }
        rt::write(Listing_Unit, "(A,2F8.4,A)", std::string(limited), -bound, bound, std::string(" )"));
        for (int32_t m = first; m < first + n && 97 + m <= Max_Phase_Slots; ++m) {
          float& v = PP().PHASE_PAR(p, 97 + m, k);
          // Clamps to the interval from -bound to bound: with a bound of 0.5, the value 0.8
          // becomes 0.5 and -0.7 becomes -0.5. It relies on a bound that is not negative. v is a
          // reference, so the stored parameter changes.
          v = std::min(bound, std::max(-bound, v));
          if (k == 1) PH().Mode_Amplitude(m, p) = v;
        }
      };
      // Negative counts are taken as 0. The magnetic amplitudes start directly after the na
      // structural ones, the order that Write_Symmetry_Modes uses for its lists.
      const int32_t na = std::max(PH().N_amplitudes(p), 0);
      limit(PH().Max_Amplitude_Given(p), PH().Max_Amplitude(p),
            " => Amplitudes of symmetry modes limited to interval: (",
            " => Amplitudes of symmetry modes not constrained ", 1, na);
      if (PH().Jbt(p) == -6)
        limit(PH().Max_Mag_Amplitude_Given(p), PH().Max_Mag_Amplitude(p),
              " => Amplitudes of magnetic symmetry modes limited to interval: (",
              " => Amplitudes of magnetic symmetry modes not constrained ", na + 1,
              std::max(PH().N_mag_amplitudes(p), 0));
    }
  }
  // Str works as a choice of two parts: 1 has generalised strain, 2 has generalised size, and
  // higher values have both. This block therefore leaves out 2, and the size block below starts at
  // 2.
  if (t != 0 && t != 2) {
    if (sm != 0) {
      const int32_t as = std::abs(sm);
      rt::write(Listing_Unit, "(/,/,A,A)", " => Generalized S_HKL Strain parameters and codes for Laue Class ",
                std::string(as >= 1 && as <= 14 ? Strain_Laue_Symbols[as - 1] : "     "));
      // A model outside the table yields no rows, so the heading then stands alone. Model 3 has
      // six terms on one line and uses a width of 13 instead of 14 to match its heading.
      for (const Shkl_Row& row : Shkl_Rows(sm)) {
        rt::write(Listing_Unit, "(A)", std::string(row.names));
        Write_Values_And_Codes(p, k, row.first, row.last, sm == 3 ? "(F13.6)" : "(F14.6)");
      }
    } else {
      rt::write(Listing_Unit, "(/,/,A,/,/)", std::string(" => Generalized Strain parameters and codes"));
      // Strain without a Laue model uses ten slots in two groups, 18 to 22 and 23 to 27, and each
      // group prints its values above its codes.
      for (int32_t first : {18, 23})
        rt::write(Listing_Unit, "(5G14.6,/,5F14.6)", PP().PHASE_PAR(p, first, k), PP().PHASE_PAR(p, first + 1, k),
                  PP().PHASE_PAR(p, first + 2, k), PP().PHASE_PAR(p, first + 3, k), PP().PHASE_PAR(p, first + 4, k),
                  c(first), c(first + 1), c(first + 2), c(first + 3), c(first + 4));
    }
  }
  if (t >= 2) {
    rt::write(Listing_Unit, "(/,/,A,/,/)", std::string(" => Generalized Size parameters and codes"));
    rt::write(Listing_Unit, "(6G14.6,/,6F14.6)", PP().PHASE_PAR(p, 51, k), PP().PHASE_PAR(p, 52, k), PP().PHASE_PAR(p, 53, k),
              PP().PHASE_PAR(p, 54, k), PP().PHASE_PAR(p, 55, k), PP().PHASE_PAR(p, 56, k), c(51), c(52), c(53), c(54),
              c(55), c(56));
  }
  // The Lorentzian part of the strain is a single coefficient in slot 33, listed for profile
  // functions numbered 7 and above and only with a strain model.
  if (sm != 0 && npr >= 7) {
    rt::write(Listing_Unit, "(A)", std::string(" =>  Lorentzian strain coeff.+ code "));
    rt::write(Listing_Unit, "(2F14.6)", PP().PHASE_PAR(p, 33, k), c(33));
  }
}

}  // namespace brovenix
