// Blocks of the listing that the output driver writes after the run: the
// strong correlations (with the inverse matrix on request), the table of
// refined parameters, the Bragg R-factors and weight fractions of each
// pattern (listing, summary and .rpa lines) and the report of the engine's
// array dimensions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/output/output_driver.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/dimension_file.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Writes closing blocks of the listing from the shared run arrays and computes the weight
// fractions that one of them prints. Weight_Fractions(p) leaves its percentages and deviations in
// EXPUT_MOD by phase number alone, so Write_Bragg_Summary(p) has to run before another pattern's
// fractions replace them. The same call settles the Brind values that the summary prints.
// Write_Final_Parameters takes its angle flags from Rigid_Angles_In_Degrees and converts only what
// it prints, so the stored values stay in radians.
PHASE_SETTINGS_Type& PH() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }

// The sign of Jbt is dropped first, so -1 and -5 count like 1 and 5. Weight_Fractions and
// Write_Bragg_Summary both ask here, which keeps the phases left out of the weight sum the same as
// those given the short R-factor entry.
bool magnetic_only(int32_t n) {
  const int32_t jbt = std::abs(PH().Jbt(n));
  return jbt == 1 || jbt == 5 || PH().MAG_ONLY(n);
}

// The refined parameters that are angles of rigid groups whose control file
// writes its angles in degrees (DEG 1 or more): the group's orientation
// (slots 7, 8 and 15) and the angles among its atoms' internal coordinates
// (spherical or Z-matrix slots 10 and 11, cylindrical slot 10). The cycles
// hold them in radians.
std::vector<bool> Rigid_Angles_In_Degrees(int32_t np) {
  // One flag per parameter number, with index 0 unused. With np 0 the vector holds that single
  // false flag and no parameter is marked.
  std::vector<bool> degrees(static_cast<size_t>(std::max(np, 0)) + 1, false);
  const auto& at = ATOM_ARRAYS;
  const auto mark = [&](int32_t a, int32_t slot) {
    const int32_t n = at.ATOM_NUM(a, slot);
    // A coordinate without a parameter number from 1 to np marks nothing, which also keeps the
    // index inside the vector. Several atoms may share one number; marking it again changes
    // nothing.
    if (n >= 1 && n <= np) degrees[static_cast<size_t>(n)] = true;
  };
  int32_t offset = 0;
  // The atoms of the phases lie one after another in the arrays. The offset advances in the loop
  // header so that a phase skipped by continue still moves it on.
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; offset += PH().Nat(ph), ++ph) {
    if (std::abs(PH().Jbt(ph)) != 4) continue;
    for (int32_t a = offset + 1; a <= offset + PH().Nat(ph); ++a) {
      if (at.Vek(a) < 1) continue;  // free atoms, and groups written in radians
      for (int32_t slot : {7, 8, 15}) mark(a, slot);
      const int32_t kind = at.Mag(a);
      if (kind == 0 || kind == 2 || kind == 3) mark(a, 10);
      if (kind == 0 || kind == 3) mark(a, 11);
    }
  }
  return degrees;
}

}  // namespace

// Reads the inverse matrix from RJAC, with the variances on its diagonal, and takes each
// correlation as the off-diagonal term over the root of the two diagonal terms. The full matrix
// and the shifts are printed first, only when Mat is 3.
void Write_Correlations() {
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const int32_t np = RUN_ARRAYS.N_Refined, u = Listing_Unit;
  if (PATTERN_SETTINGS.Mat == 3) {
    // The row layout built at run time: I4, np G11.3 fields and the shift.
    std::string row = "(i4,   g11.3,g14.3)";
    const std::string count = rt::write_string("(I3)", np);
    // The count overwrites the three blanks that begin at index 4 of the template, so np = 12
    // gives "(i4, 12g11.3,g14.3)". The I3 field is exactly as wide as the gap; any change to the
    // template must keep position and width in step.
    row.replace(4, 3, count);
    rt::write(u, "(/,A,/)", " ==> Inverse of the LSQ matrix and final list of shifts:");
    std::vector<int32_t> columns(static_cast<size_t>(np));
    for (int32_t i = 1; i <= np; ++i) columns[static_cast<size_t>(i - 1)] = i;
    rt::write(u, "(4X,50I11)", columns);
    std::vector<float> values(static_cast<size_t>(np));
    for (int32_t i = 1; i <= np; ++i) {
      for (int32_t j = 1; j <= np; ++j) values[static_cast<size_t>(j - 1)] = r.RJAC(i, j);
      rt::write(u, row, i, values, r.VX(i));
    }
  }
  rt::write(u, "(/,/,A)", " => Parameters with Correlation greater that 50% ==>");
  for (int32_t i = 1; i < np; ++i)
    for (int32_t j = i + 1; j <= np; ++j) {
      // The product is formed in double because two very small or very large float variances could
      // underflow or overflow in single precision.
      const double q = static_cast<double>(r.RJAC(i, i)) * static_cast<double>(r.RJAC(j, j));
      const double sign = q < 0.0 ? -1.0 : 1.0;
      // With diagonal terms 4 and 9 and an off-diagonal term 3.6, q is 36, its root 6 and the
      // correlation 60%.
      const double c = sign * 100.0 * static_cast<double>(r.RJAC(i, j)) / std::sqrt(std::abs(q));
      // This test has to stay ahead of the conversion to an integer, which is undefined for an
      // infinity or NaN.
      if (!std::isfinite(c)) continue;  // a zero diagonal: no correlation to state
      // Rounds to the nearest whole percent, halves away from zero, and the limit applies to the
      // rounded figure: 50.4 becomes 50 and is not listed, 50.5 becomes 51 and is.
      const int32_t n = static_cast<int32_t>(c >= 0.0 ? std::trunc(c + 0.5) : std::trunc(c - 0.5));
      if (n > 50)
        rt::write(u, "(A,A,A,A,I4,A)", " -> Correlation of parameter: ", rt::fit(r.NAMPAR(i), 50), "      with: ",
                  rt::fit(r.NAMPAR(j), 50) + "  -> ", n, "%");
    }
}

// Lists each parameter with its standard deviation. Cry 3 selects the heading for simulated
// annealing, and the rule is lengthened to suit that longer title.
void Write_Final_Parameters() {
  const auto& r = REFINED_PARAMETER_ARRAYS;
  const int32_t u = Listing_Unit;
  const bool annealing = PATTERN_SETTINGS.Cry == 3;
  const std::string rule(annealing ? 87 : 65, '-');
  rt::write(u, "(/,5X,A)", rule);
  rt::write(u, "(5X,A)",
            annealing ? " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED ANNEALING:"
                      : " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  rt::write(u, "(5X,A,/)", rule);
  // The averages of an annealing run are listed as the search holds them.
  const std::vector<bool> degrees = Rigid_Angles_In_Degrees(annealing ? 0 : RUN_ARRAYS.N_Refined);
  for (int32_t i = 1; i <= RUN_ARRAYS.N_Refined; ++i) {
    const bool deg = static_cast<size_t>(i) < degrees.size() && degrees[static_cast<size_t>(i)];
    // Value and deviation take the same factor, since a deviation scales linearly with its value:
    // 0.5236 rad with 0.01 rad prints as about 30.0 with 0.573.
    const float k = deg ? zorl::Degrees_Per_Radian_F : 1.0f;
    rt::write(u, "(5X,A,I4,A,A,G18.8,A,G18.8,A)", " ->  Parameter number ", i, " : ", rt::fit(r.NAMPAR(i), 50),
              static_cast<float>(static_cast<double>(r.VALX(i)) * k), "( +/-",
              static_cast<float>(static_cast<double>(r.SVALX(i)) * k), " )");
  }
}

// Makes two passes over the phases: the first sums the weight terms and their variances, the
// second turns them into percentages and deviations, which need the finished sums. Returns the
// reflection count of the pattern over the phases not excluded, including those that carry no
// weight term.
int32_t Weight_Fractions(int32_t p) {
  auto& M = EXPUT_MOD;
  int32_t reflections = 0;
  float total = 0.0f, q = 0.0f;
  // Weight term of each phase and its relative variance.
  rt::FixedArray<float, Phase_Dim> w{};
  rt::FixedArray<float, Phase_Dim> Relative_Variance{};
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    Relative_Variance(n) = 0.0f;
    // A phase that leaves the loop early keeps the zero weight its array started with, so the
    // second pass still writes a fraction of 0 for it and no value of an earlier pattern survives.
    if (PH().PHASE_EXCLUDED(n)) continue;
    reflections += PP().NREF_PHASE(n, p);
    if (magnetic_only(n)) continue;
    // Brind divides the weight term below, so a value under 1.0e-4, such as an unset 0, becomes 1,
    // which means no correction. The change is stored in the shared array, not in a local copy.
    if (PP().Brind(n, p) < 1.0e-4f) PP().Brind(n, p) = 1.0f;
    const int32_t jbt = std::abs(PH().Jbt(n));
    const bool crystalline = PH().Jbt(n) == 0 || jbt == 3 || jbt == 4 || jbt == 6 || jbt == 7 || jbt == 10;
    if (PP().Phase_Contribution(n, p) != 1 || !crystalline) continue;
    // The end of the last cycle left the variances of the volume and of the
    // scale factor beside the volume.
    const float s = PP().PHASE_PAR(n, 1, p), vol = PP().CELL_VOLUME(1, n, p);
    const float var_v = PP().CELL_VOLUME(2, n, p), var_s = PP().CELL_VOLUME(3, n, p);
    // The weight term is scale times cell volume times ATZ, divided by the Brindley factor. ATZ
    // must therefore be up to date before this call.
    w(n) = s * vol * PH().ATZ(n) / PP().Brind(n, p);
    // A zero scale or volume gives a zero weight term, whose relative
    // variance would be no number and spoil the deviations of every phase.
    if (s != 0.0f && vol != 0.0f) Relative_Variance(n) = var_s / (s * s) + var_v / (vol * vol);
    total += w(n);
    q += w(n) * w(n) * Relative_Variance(n);
  }
  // Without a weight term in the pattern the total is 0; dividing by 1 instead gives fractions of
  // 0 rather than 0/0.
  if (total < 1.0e-11f) total = 1.0f;
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    M.WEIGHT_FRACTION(n) = 100.0f * w(n) / total;
    // Adds the relative variance of the total to that of the phase. Terms 30 and 10, each with
    // relative variance 0.0004, give q = 0.4 and q/1600 = 0.00025, so the first phase has 75% with
    // a deviation of 75 * sqrt(0.00065), about 1.91.
    M.WEIGHT_FRACTION_SIGMA(n) = M.WEIGHT_FRACTION(n) * std::sqrt(std::abs(q / (total * total) + Relative_Variance(n)));
  }
  return reflections;
}

// Prints results already stored and computes only the deviation of the volume, as the root of its
// variance. R_BRAGG and R_F are indexed pattern first, whereas the PHASE_PATTERN_PARAMETERS arrays
// take the phase first.
void Write_Bragg_Summary(int32_t p) {
  const auto& M = EXPUT_MOD;
  const std::string rule = "     -----------------------------------------------------";
  for (int32_t u : {Listing_Unit, Summary_Unit}) {
    rt::write(u, "(/,A)", rule);
    rt::write(u, "(A,I3)", "     BRAGG R-Factors and weight fractions for Pattern #", p);
    rt::write_line(u, rule);
  }
  for (int32_t n = 1; n <= RUN_ARRAYS.Nph; ++n) {
    // Phases with Irf 4 or -4 get no entry here, and the continue skips their .rpa line as well.
    if (std::abs(PP().Irf(n, p)) == 4) continue;
    const std::string name = rt::trim(PH().PHASE_NAME(n));
    const float vol = PP().CELL_VOLUME(1, n, p);
    if (magnetic_only(n)) {
      for (int32_t u : {Listing_Unit, Summary_Unit})
        rt::write(u, "(/,' => Phase:',I3,5X,A,/,' => Magnetic R-factor: ',G10.3)", n, name, M.R_BRAGG(p, n));
    } else {
      for (int32_t u : {Listing_Unit, Summary_Unit})
        rt::write(u,
                  "(/,' => Phase:',I3,5X,A,/,' => Bragg R-factor: ',G10.3,'   Vol:',F9.3,'(',F6.3,')  Fract(%): ',"
                  "F7.2,'(',F5.2,')',/,' => Rf-factor=',G10.3,'         ATZ:',F16.3,'   Brindley: ',F7.4)",
                  n, name, M.R_BRAGG(p, n), vol, std::sqrt(std::abs(PP().CELL_VOLUME(2, n, p))), M.WEIGHT_FRACTION(n),
                  M.WEIGHT_FRACTION_SIGMA(n), M.R_F(p, n), PH().ATZ(n), PP().Brind(n, p));
      // The split into nuclear and magnetic R-factors goes to the listing alone, not to the
      // summary.
      if (Magnetic_Group_Phase(n) && std::abs(PH().Jbt(n)) != 2)
        rt::write(Listing_Unit, "(A,I3,3(/,A,G10.3))", " => Phase:", n, " =>       Nuclear R-factor:", PP().R_NUCLEAR(n, p),
                  " =>      Magnetic R-factor:", PP().R_MAGNETIC(n, p), " => Pure Magnetic R-factor:",
                  PP().R_PURE_MAGNETIC(n, p));
    }
    // Stands outside the branch above, so a purely magnetic phase also gets its line, with a
    // weight fraction of 0.
    if (PATTERN_SETTINGS.Rpa >= 1)
      rt::write(Rpa_File_Unit, "('BRAG',I1,2F9.3,4F12.3)", n, M.R_BRAGG(p, n), M.R_F(p, n), vol, M.WEIGHT_FRACTION(n),
                PH().ATZ(n), PP().Brind(n, p));
  }
}

// Prints two groups: the dimensions of this run, read from RUN_ARRAYS and so meaningful only once
// those are set, and the table of fixed limits.
void WRITE_DIMENSIONS(int32_t u) {
  struct Fixed {
    const char* label;
    int32_t value;
    const char* text;
  };
  // The limits are literals kept for printing. Changing an array bound elsewhere does not alter
  // this table, so the matching entry has to be edited with it.
  static const Fixed fixed[] = {
      {"    NPATT   = ", 80, " Max.num. of powder diffraction patterns                    "},
      {"    NATS    = ", 830, " Max.num. of atoms (all kind) in asymmetric unit            "},
      {"    MPAR    = ", 1800, " Max.num. of non atomic parameters/phase                    "},
      {"    IEXCL   = ", 30, " Max.num. of excluded regions                               "},
      {"    IBACP   = ", 377, " Max.num. of background points for interpolation            "},
      {"    NPHT    = ", 16, " Max.num. of phases                                         "},
      {"    NMAGM   = ", 8, " Max.num. of rotation-matrices sets for magnetic structure  "},
      {"    NBASIS  = ", 12, " Max.num. of basis functions associated to a single atom    "},
      {"    NIREPS  = ", 9, " Max.num. of irreducible representations to be combined     "},
      {"    N_EQ    = ", 384, " Max.num. of user-supplied symmetry operators/propagation vectors"},
      {"    NGL     = ", 400, " Max.num. of global parameters/diffraction pattern          "},
      {"    N_LINC  = ", 50, " Max.num. of global linear restraints                        "},
      {"    NAT_P   = ", 80, " Max.num. of atomic parameters per atom                     "},
      {"    NCONST  = ", 500, " Max.num. of slack constraints per phase                    "},
      {"    N_SPE   = ", 30, " Max.num. of different chemical species                     "},
      {"    N_FORM  = ", 60, " Max.num. of scattering factor values in a table            "},
      {"    NPR     = ", 150, " Max.num. of points defining a numerical profile            "},
      {"    INPR    = ", 25, " Max.num. of different numerical peak shapes                "},
      {"    NPRC    = ", 150, " Max.num. of terms in the table for correcting intensities  "},
      {"    NSOL    = ", 10, " Max.num. of solutions to be stored in Montecarlo searchs   "},
  };
  const std::string d67 = " " + std::string(66, '-'), d59 = " " + std::string(58, '-');
  const auto& a = RUN_ARRAYS;
  rt::write(u, "(/,A)", d67);
  rt::write(u, "(A,I2)", " => Number of bytes for floating point variables:", 4);
  rt::write(u, "(A)", " => Dimensions of dynamic allocated arrays in this run of Brovenix:");
  rt::write(u, "(A,/)", d67);
  rt::write(u, "(A,I9,A,/)", " => Total approximate array memory (dynamic + static): ", a.ALLOCATED_MEMORY, " bytes");
  rt::write(u, "(A,I8,A)", "    MaxPOINT= ", a.MaxPOINT, " Max.num. of points(+int. Inten.)/diffraction pattern       ");
  rt::write(u, "(A,I8,A)", "    MaxREFLT= ", a.MaxREFLX, " Max.num. of reflections/diffraction pattern               ");
  rt::write(u, "(A,I8,A)", "    MaxPARAM= ", a.MaxPARAM, " Max.num. of refinable parameters                          ");
  rt::write(u, "(A,I8,A)", "    MaxOVERL= ", a.MaxOVERL, " Max.num. of overlapping reflections                       ");
  rt::write(u, "(/,A)", d59);
  rt::write(u, "(A,I2)", " => Number of bytes for floating point arrays:", 4);
  rt::write(u, "(A)", " => Dimensions of fixed arrays in this release of Brovenix:");
  rt::write(u, "(A,/)", d59);
  for (const Fixed& f : fixed) rt::write(u, "(A,I8,A)", f.label, f.value, f.text);
}

}  // namespace brovenix
