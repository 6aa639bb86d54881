// The head of the written control file (title, chi-square and file comments,
// job block, data-file and resolution-file names, output flags, instrument
// lines, cycle and range lines) and the pattern blocks before the first phase
// (background points, excluded regions, scattering factors, refined-parameter
// count, zero-point, microabsorption, background profiles and coefficients).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/brovenix_codes.h"
#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "engine/input/input_value_ranges.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

int32_t npatt() { return RUN_ARRAYS.NPATT; }
// Depends on a flag that Write_Pcr_Head may clear while settling the title, so the answer holds
// only after that step. With two or more patterns it is false whatever the flag says.
bool single_layout() { return npatt() == 1 && S().Single_Pattern_Layout; }
// Returns a reference into the shared settings, slot first and pattern second, so an assignment
// through it changes the run's own parameters. zero_point_block uses this for slot 9.
float& value(int32_t slot, int32_t k) { return S().PATTERN_PARAMS(slot, k); }
float& code(int32_t slot, int32_t k) { return S().PATTERN_CODES(slot, k); }

// Resolution-file values (IRF_PARAMS slots) the zero-point comment lines add
// to the refined shifts.
constexpr int32_t Irf_Zero = 18, Irf_Zerot = 19, Irf_XCross = 20, Irf_Width = 21, Irf_Dtt1 = 22, Irf_Dtt2 = 23,
                  Irf_Dtt_1overd = 24, Irf_Dtt1t = 25, Irf_Dtt2t = 26;
float irf(int32_t slot, int32_t k) { return S().IRF_PARAMS(slot, k); }


// Rpa -3 and -5 are run-time forms of -2.
int32_t written_rpa() { return S().Rpa == -3 || S().Rpa == -5 ? -2 : S().Rpa; }

// The Aut value of the job line; a Jbt 2 phase left without Irf for some
// pattern turns the numbering off and the refined-parameter count to 0.
int32_t aut_value() {
  // Returning here leaves N_Refined alone; only the scan below may clear it.
  if (!S().Aut_Flag) return 0;
  for (int32_t p = 1; p <= RUN_ARRAYS.Nph && p <= Max_Phases; ++p) {
    if (PHASE_SETTINGS.Jbt(p) != 2) continue;
    for (int32_t k = 1; k <= npatt(); ++k)
      if (PHASE_PATTERN_PARAMETERS.Irf(p, k) == 0) {
        // This count is what Write_Pcr_Pattern_Blocks prints later, so the scan has to run before
        // that call. One zero Irf in any pattern of any Jbt 2 phase is enough.
        RUN_ARRAYS.N_Refined = 0;
        return 0;
      }
  }
  return 1;
}

void weighting_line(int32_t unit, int32_t k) {
  const WGHT_Record& w = RUN_ARRAYS.WGHT(k);
  pcr_writer::write(unit, "(A,6F9.4,A)", "WGHT ", w.a, w.b, w.c, w.d, w.e, w.f, w.refine_flag != 0 ? "  refine" : "  fixed");
}

// VARY text gets its own "!" line in front, FIX text does not. The caller decides on the closing
// "!": instrument_lines asks for it after the wavelength line but not after the shorter line of
// Uni 1 and 2.
void vary_fix_lines(int32_t unit, int32_t k, bool closing_line) {
  if (S().VARY_GIVEN(k)) {
    line(unit, "!");
    line(unit, rt::trim(S().VARY_LINE(k)));
  }
  if (S().FIX_GIVEN(k)) line(unit, rt::trim(S().FIX_LINE(k)));
  if (closing_line) line(unit, "!");
}

// Two layouts carry the same settings. The single layout puts everything on one line of 19
// columns; the other splits it into one line of run-wide values and one line per pattern, and adds
// Anm and Int. Header text, format count and argument order must change together.
void job_block(int32_t unit, int32_t opt, int32_t aut) {
  PATTERN_SETTINGS_Type& s = S();
  if (single_layout()) {
    line(unit, "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    pcr_writer::write(unit, "(19I4)", s.Job(1), s.Npr(1), RUN_ARRAYS.Nph, s.Nba(1), s.Nex(1), s.Nsc(1), s.Nor(1), s.Dum,
                      s.Iwg(1), s.Ilo(1), s.Ias, s.Res(1), s.Ste(1), s.Nre, s.Cry, s.Uni(1), s.Cor(1), opt, aut);
    if (s.Iwg(1) == 3) weighting_line(unit, 1);
    return;
  }
  std::vector<int32_t> flags;
  std::vector<float> weights;
  for (int32_t k = 1; k <= npatt(); ++k) {
    flags.push_back(s.Pattern_Flag(k));
    weights.push_back(s.W_PAT(k));
  }
  // The fixed part takes 7 + 5 + 6 = 18 characters and each flag two, so 80 flags end at column
  // 178, within the 256 of the fitted string. It is trimmed afterwards so that the remark follows
  // the last flag directly.
  const std::string npatt_line = rt::fit(rt::write_string("(A,I5,6X,80I2)", "NPATT  ", npatt(), flags), 256);
  line(unit, rt::trim(npatt_line) + " <- Flags for patterns (1:refined, 0: excluded)");
  pcr_writer::write(unit, "(A,80F6.3)", "W_PAT  ", weights);
  line(unit, "!Nph Dum Ias Nre Cry Opt Aut");
  pcr_writer::write(unit, "(7I4)", RUN_ARRAYS.Nph, s.Dum, s.Ias, s.Nre, s.Cry, opt, aut);
  line(unit, "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
  for (int32_t k = 1; k <= npatt(); ++k)
    pcr_writer::write(unit, "(14I4,A,I2)", s.Job(k), s.Npr(k), s.Nba(k), s.Nex(k), s.Nsc(k), s.Nor(k), s.Iwg(k), s.Ilo(k),
                      s.Res(k), s.Ste(k), s.Uni(k), s.Cor(k), s.Anm(k), JOB_NAMES.INT_PATTERN(k) ? 1 : 0, "  !-> Patt#:", k);
  line(unit, "!");
  // Weighting lines carry no pattern number. They come after all job lines, in pattern order, and
  // that order is their only link to the patterns with Iwg 3.
  for (int32_t k = 1; k <= npatt(); ++k)
    if (s.Iwg(k) == 3) weighting_line(unit, k);
}

void data_file_names(int32_t unit) {
  if (single_layout()) return;
  // One Job below 2 is enough to turn the block on, and then every pattern up to the pattern count
  // gets a name line, whatever its own Job.
  bool names_expected = false;
  for (int32_t k = 1; k <= Max_Patterns; ++k) names_expected = names_expected || S().Job(k) < 2;
  if (!names_expected) return;
  line(unit, "!File names of data(patterns) files");
  // In a sequential run over several patterns the written file already names the next data file of
  // each series. JOB_NAMES itself is not changed here.
  const bool stepping = Run_Mode.SEQ_MODE != 0 && Run_Mode.MULTI_PATTERN;
  for (int32_t k = 1; k <= npatt(); ++k) {
    std::string name = rt::trim(JOB_NAMES.DATA_FILE(k));
    const std::string ext = rt::trim(JOB_NAMES.DATA_EXT(k));
    // The result comes without the extension, which is added on the next line. When no further
    // file is found the name comes back as it was, and the same data file is written again.
    if (stepping)
      name = Step_Sequential_Name(name, ext, SEQUENTIAL_SETTINGS.SEQ_ASCENDING, SEQUENTIAL_SETTINGS.SEQ_LAST);
    line(unit, As_Named_In_Control_File(rt::trim(name) + ext));
  }
}

void output_flags(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  // Only Ipr -2 has a name line, and it must stand directly under the flags of its own pattern, so
  // in the layout for several patterns it is written inside the loop.
  auto spr_name = [&](int32_t k, const char* comment) {
    if (s.Ipr(k) != -2) return;
    line(unit, comment);
    pcr_writer::write(unit, "(A)", rt::fit(As_Named_In_Control_File(rt::trim(JOB_NAMES.PRF_FILE(k))), Name_Length));
  };
  if (single_layout()) {
    line(unit, "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
    pcr_writer::write(unit, "(17I4)", s.Ipr(1), s.Ppl(1), s.Ioc(1), s.Mat, s.Pcr, s.Ls1(1), s.Ls2(1), s.Ls3(1), s.NLI, s.Prf(1),
                      s.Ins(1), written_rpa(), s.Sym, s.Hkl(1), s.Fou(1), s.Sho, s.Ana(1));
    spr_name(1, "!  File name (or filecode) of the *.spr file containing profile points information");
    return;
  }
  line(unit, "!Mat Pcr NLI Rpa Sym Sho");
  pcr_writer::write(unit, "(6I4)", s.Mat, s.Pcr, s.NLI, written_rpa(), s.Sym, s.Sho);
  line(unit, "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
  for (int32_t k = 1; k <= npatt(); ++k) {
    pcr_writer::write(unit, "(11I4,A,I2)", s.Ipr(k), s.Ppl(k), s.Ioc(k), s.Ls1(k), s.Ls2(k), s.Ls3(k), s.Prf(k), s.Ins(k),
                      s.Hkl(k), s.Fou(k), s.Ana(k), "  !-> Patt#:", k);
    spr_name(k, "!  File name of the *.spr file containing profile points information");
  }
}

// Writes one block per pattern, its shape chosen by Uni, and on the way puts signs back into the
// shared settings. The changes to Ratio and muR stay after the call, so running it twice on the
// same state would turn those signs again.
void instrument_lines(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    // Integrated-intensity patterns have no line here unless Uni is 10, whose block is written for
    // them too.
    if (JOB_NAMES.INT_PATTERN(k) && s.Uni(k) != 10) continue;
    // The reader keeps the magnitude and marks a negative ratio.
    if (s.UVW_LAMBDA2_ON(k)) s.Ratio(k) = -s.Ratio(k);
    // Stands after the Ratio step, so the sign is restored even for a pattern that writes no line
    // because Cry is set.
    if (s.Cry != 0 && s.Uni(k) != 10) continue;
    // These two kinds take no wavelengths, only three values, then any VARY and FIX text.
    if (s.Uni(k) == 1 || s.Uni(k) == 2) {
      pcr_writer::write(unit, "(A,I3)", "!  Bkpos        Wdt    Iabscor for Pattern#", k);
      pcr_writer::write(unit, "(F12.3,F8.2,I6)", s.Bkpos(k), s.Wdt(k), s.Iabscor(k));
      vary_fix_lines(unit, k, false);
      continue;
    }
    if (s.Uni(k) == 10) {
      Write_Pcr_Laue_Block(unit, k);
      continue;
    }
    // For Iabscor 4 the sign of muR is turned before writing: a stored 0.5 goes out as -0.5000.
    if (s.Iabscor(k) == 4) s.muR(k) = -s.muR(k);
    pcr_writer::write(unit, "(A,A,I2)", "! Lambda1  Lambda2    Ratio",
                      "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", k);
    pcr_writer::write(unit, "(2F9.6,F9.5,F9.3,3F8.4,F8.2,1X,F9.4,F8.4)", s.Lambda1(k), s.Lambda2(k), s.Ratio(k), s.Bkpos(k),
                      s.Wdt(k), s.Cthm(k), s.muR(k), s.AsyLim(k), s.Rpolarz(k), s.muR2(k));
    vary_fix_lines(unit, k, true);
  }
}

// The cycle line's start, "I3,1X,<Eps>,1X,4(F5.2,1X)": Eps is the user's
// convergence setting and takes the fewest decimals (two at least) that give
// back the value read, where two decimals would write 0.005 as 0.00 and the
// next run would take 0.01 for it.
std::string cycle_format(float eps) { return "I3,1X," + Fitting_Decimals_Field(eps, 2, 7, 5) + ",1X,4(F5.2,1X)"; }

// The first six values are the same for every kind of pattern; Uni decides which range values
// follow. The single layout joins both on one line, the other writes the cycle values once and
// then a range line per pattern.
void cycle_lines(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  const char* head = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
  // Built once and put in front of each format below, so Eps gets the same field in both layouts.
  const std::string start = cycle_format(s.Eps);
  if (single_layout()) {
    switch (s.Uni(1)) {
      case 0:
        line(unit, std::string(head) + "     Thmin       Step       Thmax    PSD    Sent0");
        pcr_writer::write(unit, "(" + start + ",F11.4,F11.6,F11.4,F8.3,F8.3)", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl,
                          s.Thmin(1), s.Step(1), s.Thmax(1), s.PSD(1), s.Sent0(1));
        break;
      case 1:
        line(unit, std::string(head) + "    TOF-min      <Step>       TOF-max ");
        pcr_writer::write(unit, "(" + start + ",3F12.4)", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl, s.Thmin(1),
                          s.Step(1), s.Thmax(1));
        break;
      case 2:
        line(unit, std::string(head) + "      Emin       <Step>       Emax    ");
        pcr_writer::write(unit, "(" + start + ",F11.4,F11.6,F11.4)", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl,
                          s.Thmin(1), s.Step(1), s.Thmax(1));
        break;
      // Uni 10 has no range here, so the cycle values stand alone. In the loop for several
      // patterns it falls to the default and writes nothing.
      case 10:
        line(unit, head);
        pcr_writer::write(unit, "(" + start + ")", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl);
        break;
      default: break;
    }
    return;
  }
  line(unit, head);
  pcr_writer::write(unit, "(" + start + ")", s.NCY, s.Eps, s.R_at, s.R_an, s.R_pr, s.R_gl);
  for (int32_t k = 1; k <= npatt(); ++k) {
    // Integrated-intensity patterns have no scan range line; the pattern number in the comment
    // line shows which ones follow.
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    switch (s.Uni(k)) {
      case 0:
        pcr_writer::write(unit, "(A,I2)", "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", k);
        pcr_writer::write(unit, "(F11.4,F11.6,F11.4,F8.3,F8.3)", s.Thmin(k), s.Step(k), s.Thmax(k), s.PSD(k), s.Sent0(k));
        break;
      case 1:
        pcr_writer::write(unit, "(A,I2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", k);
        pcr_writer::write(unit, "(3F12.4)", s.Thmin(k), s.Step(k), s.Thmax(k));
        break;
      case 2:
        pcr_writer::write(unit, "(A,I2)", "!      Emin      <Step>       Emax    -> Patt#:", k);
        pcr_writer::write(unit, "(F11.4,F11.6,F11.4)", s.Thmin(k), s.Step(k), s.Thmax(k));
        break;
      default: break;
    }
  }
}

// Background points (with their codes from two points on; a negative count
// from -6 down interpolates and is written without codes unless one of them
// is refined, since the reader takes codes there too and they must not be
// lost) and excluded regions. Integrated-intensity patterns have neither:
// the reader skips both blocks for them.
void background_points(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  if (s.Cry != 0) return;
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    const int32_t nba = s.Nba(k);
    // Counts from -5 to 1 are not point lists; they select the models handled by
    // background_coefficients or the Fourier window. So 2 writes two points and -6 writes six.
    if (nba < -5 || nba >= 2) {
      pcr_writer::write(unit, "(A,I3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", k);
      // A positive count always has the code column; a negative one gets it for all points as soon
      // as one code is nonzero. With Nba -8 and a single code of 21, all eight lines carry a code
      // and seven of them show 0.00.
      bool coded = nba > 0;
      for (int32_t i = 1; i <= std::abs(nba); ++i) coded = coded || code(Background_Slot(i), k) != 0.0f;
      for (int32_t i = 1; i <= std::abs(nba); ++i) {
        if (!coded)
          pcr_writer::write(unit, "(1X,F14.4,1X,F14.4)", s.BKG_POS(i, k), value(Background_Slot(i), k));
        else
          pcr_writer::write(unit, "(1X,F14.4,1X,F14.4,F14.2)", s.BKG_POS(i, k), value(Background_Slot(i), k), code(Background_Slot(i), k));
      }
      line(unit, "! ");
    }
    // Independent of the background model: a pattern without points can still have excluded
    // regions.
    if (s.Nex(k) >= 1) {
      pcr_writer::write(unit, "(A,I3)", "! Excluded regions (LowT  HighT) for Pattern#", k);
      for (int32_t i = 1; i <= s.Nex(k); ++i) pcr_writer::write(unit, "(2F12.2)", s.LowT(i, k), s.HighT(i, k));
      line(unit, "! ");
    }
  }
}

// The sign of Nsc picks the form and its magnitude gives the number of entries. Negative means a
// table of pairs may follow each entry line; positive means a line of nine coefficients may follow
// it.
void scattering_factors(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  for (int32_t k = 1; k <= npatt(); ++k) {
    const int32_t nsc = s.Nsc(k);
    if (nsc == 0) continue;
    pcr_writer::write(unit, "(A,I3)", "! Additional scattering factors for Pattern#", k);
    const int32_t job = s.Job(k);
    for (int32_t e = 1; e <= std::abs(nsc); ++e) {
      const int32_t type = s.ADD_SCATT_TYPE(e, k);
      pcr_writer::write(unit, "(A,1X,F10.5,1X,F10.5,I4)", rt::fit(s.ADD_SCATT_NAME(e, k), 4), s.SPECIES_SCAT_REAL(e, k),
                        s.SPECIES_SCAT_IMAG(e, k), type);
      if (nsc < 0) {
        // A set of type 2 has no table: the reader takes nothing after its
        // line, so an end line there would be read as the next block.
        if (type == 2) continue;
        const int32_t pairs = s.ADD_SCATT_NPAIRS(e, k);
        for (int32_t i = 1; i <= pairs; ++i)
          pcr_writer::write(unit, "(F8.3,1X,F12.5)", s.ADD_SCATT_X(i, e, k), s.ADD_SCATT_Y(i, e, k));
        // A neutron scattering length (type 0) has no table to close, and a
        // table of 59 pairs ends there without its end line.
        const bool neutron = std::abs(job) == 1 || std::abs(job) == 3;
        // Twelve pairs with Job 0 give twelve lines and then the end line. Type 0 with Job 1 or -3
        // gets no end line, however many pairs were written.
        if (!(type == 0 && neutron) && pairs < 59) line(unit, "  -100.0");
        continue;
      }
      // Type 2 never has coefficients and any other nonzero type always does. Type 0 depends on
      // Job: 0, 2, 4 and -4 write them, while 1 and 3 go on to the next entry.
      bool coefficients = false;
      if (type == 2) coefficients = false;
      else if (job == 0 || job == 2 || type != 0) coefficients = true;
      else coefficients = std::abs(job) == 4;
      if (!coefficients) continue;
      std::vector<float> c;
      for (int32_t i = 1; i <= 9; ++i) c.push_back(s.SPECIES_XRAY_COEFF(i, e, k));
      pcr_writer::write(unit, "(8F12.5,1X,F12.5)", c);
    }
  }
}

// Six values on one line and their six codes on the next.
void value_code_pair(int32_t unit, int32_t k, int32_t first) {
  // The slots run from first to first + 5, so 14 covers 14 to 19. Starts of 14, 20, 26 and 32 join
  // without a gap and cover 14 to 37.
  std::vector<float> v, c;
  for (int32_t i = first; i < first + 6; ++i) {
    v.push_back(value(i, k));
    c.push_back(code(i, k));
  }
  pcr_writer::write(unit, "(6F12.3)", v);
  pcr_writer::write(unit, "(6F12.2)", c);
}

void zero_point_block(int32_t unit, int32_t k) {
  PATTERN_SETTINGS_Type& s = S();
  switch (s.Uni(k)) {
    // Here slot 9 holds the wavelength and is written with its own code. For Uni 1 and 2 the same
    // slot holds the bank angle, written without one.
    case 0:
      pcr_writer::write(unit, "(A,A,I2)", "!  Zero    Code    SyCos    Code   SySin", "    Code  Lambda     Code MORE ->Patt#", k);
      pcr_writer::write(unit, "(3(F9.5,F7.1),F9.6,F8.2,I4)", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k),
                        code(3, k), value(9, k), code(9, k), s.More(k));
      return;
    case 1: {
      // Slot 9 is filled from TOF_2THETA before the value line reads it, so the bank angle written
      // is the setting and not what the parameter table held before.
      value(9, k) = s.TOF_2THETA(k);
      const int32_t kind = s.Res(k);
      // The sums go on lines starting with "!" for the user to read, while the value line below
      // holds the bare shift. A file value of 0.5 and a shift of 0.02 show 0.52000 in the comment
      // and 0.02000 in the value line.
      if (kind == 5 || kind == 7) {
        line(unit, "!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF   Dtt_1overd_i+SHF  TwoThetaBank (Only shifts are refined)");
        pcr_writer::write(unit, "(A,5F14.5)", "!", irf(Irf_Zero, k) + value(1, k), irf(Irf_Dtt1, k) + value(2, k),
                          irf(Irf_Dtt2, k) + value(3, k), irf(Irf_Dtt_1overd, k) + value(4, k), s.TOF_2THETA(k));
      } else if (kind == 6) {
        line(unit, "! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
        pcr_writer::write(unit, "(A,3F14.5)", "!", irf(Irf_Zero, k) + value(1, k), irf(Irf_Dtt1, k) + value(2, k),
                          s.TOF_2THETA(k));
      }
      // Slot 4 changes meaning with Npr. For 10 it is Zerot, the first of five values (slots 4 to
      // 8) with lines of their own; otherwise it is Dtt_1overd and closes the main line.
      if (s.Npr(k) == 10) {
        pcr_writer::write(unit, "(A,I2)",
                          "!    Zero       Code      Dtt1      Code       Dtt2     Code   2ThetaBank  -> Patt# ", k);
        pcr_writer::write(unit, "(3(F12.5,F8.2),F10.3)", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k),
                          code(3, k), value(9, k));
        if (kind == 6) {
          line(unit, "! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   wcross_i+SHF");
          pcr_writer::write(unit, "(A,5F14.5)", "!", irf(Irf_Zerot, k) + value(4, k), irf(Irf_Dtt1t, k) + value(5, k),
                            irf(Irf_Dtt2t, k) + value(6, k), irf(Irf_XCross, k) + value(7, k), irf(Irf_Width, k) + value(8, k));
        }
        line(unit, "!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
        // Unlike the line above, which alternates value and code, these five go out as a line of
        // values and then a line of codes in the same order.
        pcr_writer::write(unit, "(5F14.4)", value(4, k), value(5, k), value(6, k), value(7, k), value(8, k));
        pcr_writer::write(unit, "(5F14.2)", code(4, k), code(5, k), code(6, k), code(7, k), code(8, k));
      } else {
        pcr_writer::write(unit, "(A,I2)",
                          "!    Zero       Code      Dtt1      Code       Dtt2     Code  Dtt_1overd    Code  2ThetaBank  -> Patt# ",
                          k);
        pcr_writer::write(unit, "(4(F12.5,F8.2),F10.3)", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k),
                          code(3, k), value(4, k), code(4, k), value(9, k));
      }
      return;
    }
    case 2:
      value(9, k) = s.TOF_2THETA(k);
      // Any nonzero Res gives the comment line here, unlike Uni 1, where it depends on the number.
      // StE1 and StE2 use the same resolution-file slots as Dtt1 and Dtt2.
      if (s.Res(k) != 0) {
        line(unit, "!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are refined)");
        pcr_writer::write(unit, "(A,4F14.5)", "!", irf(Irf_Zero, k) + value(1, k), irf(Irf_Dtt1, k) + value(2, k),
                          irf(Irf_Dtt2, k) + value(3, k), s.TOF_2THETA(k));
      }
      pcr_writer::write(unit, "(A,A,I2)", "!    Zero    Code      StE1    Code", "      StE2    Code    2ThetaBank  -> Patt#", k);
      pcr_writer::write(unit, "(3(F10.5,F8.2),F10.3)", value(1, k), code(1, k), value(2, k), code(2, k), value(3, k), code(3, k),
                        value(9, k));
      return;
    default: return;
  }
}

void background_profiles(int32_t unit, int32_t k) {
  PATTERN_SETTINGS_Type& s = S();
  line(unit, "!");
  pcr_writer::write(unit, "(A,I3)", "! Number and coefficients of profiles contributing to background of Pattern#", k);
  const int32_t n = s.BKG_PROFILE_COUNT(k);
  std::vector<float> v, c;
  for (int32_t i = 1; i <= n; ++i) {
    // Profile i uses slot 390 + i, so three profiles take slots 391 to 393.
    v.push_back(value(390 + i, k));
    c.push_back(code(390 + i, k));
  }
  pcr_writer::write(unit, "(I4,10F12.4)", n, v);
  // The four blanks take the place of the count, so each code stands under its value.
  pcr_writer::write(unit, "(4X,10F12.4)", c);
  // The first name decides for the whole list: when it is blank no names are written, otherwise
  // all n are.
  if (n < 1 || rt::trim(s.BKG_PROFILE_FILES(1, k)).empty()) return;
  line(unit, "! Codes of files containing additional background profiles");
  for (int32_t i = 1; i <= n; ++i) line(unit, "    " + rt::trim(s.BKG_PROFILE_FILES(i, k)) + "  ");
}

// Nba picks the model, and the model fixes which slots from 14 up are written as lines of values
// and codes. The values -2 and the point counts (2 and up, -6 and down) reach the default, because
// their data is written elsewhere.
void background_coefficients(int32_t unit, int32_t k) {
  const int32_t nba = S().Nba(k);
  auto head = [&](const char* model) {
    pcr_writer::write(unit, "(A,I3,A)", "!   Background coefficients/codes  for Pattern#", k, model);
  };
  switch (nba) {
    case 0:
      head("  (Polynomial of 6th degree)");
      value_code_pair(unit, k, 14);
      break;
    case -1:
      // The polynomial takes slots 14 to 19 and the additional terms 26 to 37; slots 20 to 25 are
      // not written for this model.
      head("  (Debye-like + Polynomial of 6th degree)");
      value_code_pair(unit, k, 14);
      pcr_writer::write(unit, "(A,I3)", "!  Additional background coefficients/codes for Pattern#", k);
      value_code_pair(unit, k, 26);
      value_code_pair(unit, k, 32);
      break;
    case -3:
      head("  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)");
      value_code_pair(unit, k, 14);
      value_code_pair(unit, k, 20);
      break;
    case -4:
      line(unit, "!");
      head("  (Fourier cosine series, up to 18 coefficients)");
      // Three pairs of lines give the 18 coefficients, slots 14 to 31; the next case adds a fourth
      // pair for 24.
      for (int32_t first : {14, 20, 26}) value_code_pair(unit, k, first);
      break;
    case -5:
      line(unit, "!");
      head("  (Chebychev polynomials, up to 24 coefficients)");
      for (int32_t first : {14, 20, 26, 32}) value_code_pair(unit, k, first);
      break;
    case 1:
      pcr_writer::write(unit, "(A,I3)", "!   Background Tranf_coefficients/codes for Pattern#", k);
      // Only four coefficients here, so value_code_pair with its six does not fit.
      pcr_writer::write(unit, "(4F14.5)", value(14, k), value(15, k), value(16, k), value(17, k));
      pcr_writer::write(unit, "(4F14.5)", code(14, k), code(15, k), code(16, k), code(17, k));
      break;
    default: break;
  }
}

}  // namespace

// Must run before Write_Pcr_Pattern_Blocks on the same unit. Besides writing, it settles shared
// state the second part reads: the sign of Nba, the restored codes and the refined-parameter
// count. The layout flag is settled first because single_layout is asked from the file-name
// comment on.
void Write_Pcr_Head(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  {
    // A single-pattern file keeps its layout only when its title begins with
    // "COMM"; an earlier temperature suffix is cut (the title line writes the
    // current one).
    std::string& title = JOB_NAMES.JOB_TITLE;
    // The change is kept in the settings, so a lone pattern with another title is written in the
    // layout for several patterns.
    if (npatt() == 1 && title.compare(0, 4, "COMM") != 0) s.Single_Pattern_Layout = false;
    // Without the cut each rewrite would add one more suffix. "COMM run  TSample:   300.00 K" is
    // stored as "COMM run", and the current temperature is added again only when it is above 0.1.
    const size_t at = title.find("TSample");
    if (at != std::string::npos) title = rt::fit(title.substr(0, at), Title_Length);
  }
  const std::string title = rt::trim(JOB_NAMES.JOB_TITLE);
  if (s.TSample(1) > 0.1f)
    pcr_writer::write(unit, "(A,A,F8.2,A)", title, "  TSample: ", s.TSample(1), " K");
  else
    pcr_writer::write(unit, "(A)", title);
  if (CONTROL_FILE_WRITER.Global_Chi2 > 0.0f)
    pcr_writer::write(unit, "(A,G14.4)", "! Current global Chi2 (Bragg contrib.) = ", CONTROL_FILE_WRITER.Global_Chi2);
  if (single_layout())
    pcr_writer::write(unit, "(5A)", "! Files => DAT-file: ", rt::trim(JOB_NAMES.DATA_FILE(1)), rt::trim(JOB_NAMES.DATA_EXT(1)),
                      ",  PCR-file: ", rt::trim(JOB_NAMES.CODFIL));
  // The reader keeps the magnitude of Nba and marks its sign.
  for (int32_t k = 1; k <= npatt(); ++k)
    if (s.Nba_Sign(k) == -1) s.Nba(k) = -s.Nba(k);
  // Done only when the codes are marked as decoded, and ahead of everything that writes codes to
  // the file.
  if (BROVENIX_CODES.Codes_Decoded) RESTORE_CODES();
  const int32_t opt = s.Opt != 0 ? 1 : 0;
  // Taken before job_block, which prints it; the call may also set N_Refined to 0.
  const int32_t aut = aut_value();

  job_block(unit, opt, aut);
  data_file_names(unit);
  line(unit, "!");
  for (int32_t k = 1; k <= npatt(); ++k) {
    // A pattern with Res 0 has no name line, so the Res values in the job block tell how many
    // names follow.
    if (s.Res(k) == 0) continue;
    pcr_writer::write(unit, "(A,I3)", "!  Resolution file for Pattern# ", k);
    line(unit, As_Named_In_Control_File(rt::trim(JOB_NAMES.IRF_FILE(k))));
  }
  output_flags(unit);
  line(unit, "!");
  instrument_lines(unit);
  cycle_lines(unit);
}

void Write_Pcr_Pattern_Blocks(int32_t unit) {
  PATTERN_SETTINGS_Type& s = S();
  line(unit, "!");
  background_points(unit);
  scattering_factors(unit);
  line(unit, "!");
  pcr_writer::write(unit, "(I8,A)", RUN_ARRAYS.N_Refined, "    !Number of refined parameters");
  // With Cry set the pattern part ends at the parameter count: no zero-point, microabsorption or
  // background blocks.
  if (s.Cry != 0) return;
  for (int32_t k = 1; k <= npatt(); ++k) {
    if (JOB_NAMES.INT_PATTERN(k)) continue;
    line(unit, "!");
    zero_point_block(unit, k);
    // More works as a choice of two blocks: 1 gives microabsorption, 2 background profiles and 3
    // both, in this order.
    if (s.More(k) == 1 || s.More(k) == 3) {
      line(unit, "!");
      pcr_writer::write(unit, "(A,I3)", "! Microabsorption coefficients for Pattern#", k);
      line(unit, "!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
      pcr_writer::write(unit, "(3(F8.4,F8.2))", value(10, k), code(10, k), value(11, k), code(11, k), value(12, k), code(12, k));
    }
    if (s.More(k) == 2 || s.More(k) == 3) background_profiles(unit, k);
    // This single line is the whole background block for Nba -2; background_coefficients adds
    // nothing for it.
    if (s.Nba(k) == -2) {
      line(unit, "!");
      pcr_writer::write(unit, "(F10.2,A,I3)", s.Fourier_Window(k), "    Window for Fourier filtering for Pattern#", k);
    }
    background_coefficients(unit, k);
  }
}

// Finds the next existing file of a numbered series by changing the digits after the last
// underscore. The name comes back unchanged if it has no such number or if no file is found up to
// the bound. On success the result ends with the digits: "run_0012.dat" can give "run_0013".
std::string Step_Sequential_Name(const std::string& name, const std::string& extension, bool ascending,
                                 int32_t last_number) {
  const size_t under = name.rfind('_');
  if (under == std::string::npos) return name;
  const size_t dot = name.rfind('.');
  // Only a dot after the underscore ends the number. In "a.b_07" the dot comes earlier, so the
  // digits run to the end of the name.
  const size_t end = dot != std::string::npos && dot > under ? dot : name.size();
  const std::string digits = name.substr(under + 1, end - under - 1);
  const size_t width = digits.size();
  // Nine digits at most keeps both the conversion and the power of ten well inside 64 bits. An
  // empty field or any character other than a digit means the name is not part of a series.
  if (width == 0 || width > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return name;
  // The largest number that fits the width: four digits give 10000 - 1 = 9999.
  int64_t largest = 1;
  for (size_t i = 0; i < width; ++i) largest *= 10;
  largest -= 1;
  // The series' own last number bounds the search; never below 0.
  int64_t bound = ascending ? largest : 0;
  // A negative last_number sets no limit. Otherwise it can only tighten the search: with four
  // digits, ascending, 250 stops at 250 and 20000 stays at 9999.
  if (last_number >= 0) bound = ascending ? std::min<int64_t>(bound, last_number) : std::max<int64_t>(0, last_number);
  const int64_t step = ascending ? 1 : -1;
  // Starts one step past the current number and passes over gaps: from 0012 with 0013 absent and
  // 0014 present it gives 0014. Descending from 0000 the first n is -1, below the bound, so the
  // loop does not run.
  for (int64_t n = std::stoll(digits) + step; ascending ? n <= bound : n >= bound; n += step) {
    std::string number = std::to_string(n);
    // Restores the leading zeros, 13 becoming "0013". The bound keeps n within the width, so the
    // unsigned difference cannot wrap round.
    number.insert(0, width - number.size(), '0');
    const std::string candidate = name.substr(0, under + 1) + number;
    if (rt::file_exists(candidate + extension)) return candidate;
  }
  return name;
}

}  // namespace brovenix
