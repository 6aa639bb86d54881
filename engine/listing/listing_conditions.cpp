// The first sections of the listing: the data-file line and conditions of
// every pattern (job, geometry, abscissa, counts, weights, background model,
// profile function), the search size, the side files with the control
// settings echoed to <code>.rpa, the output options and the instrument
// settings and cycle controls.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/numerics/zorl_pseudo_voigt_asym.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "engine/run/run_mode.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// These are the unit numbers the text goes through, not the codes given to OPEN_JOB_FILES: the
// code in this file pairs unit 3 with code 3, unit 2 with code 4, unit 24 with code 20 and unit 25
// with code 21. A change to one side of a pair has to be matched on the other.
constexpr int32_t Sym_Unit = 3;
constexpr int32_t Rpa_Unit = 2;
constexpr int32_t Numerical_Profile_Unit = 24;
constexpr int32_t Correction_Unit = 25;

// The outcome of OPEN_JOB_FILES is taken from the shared Engine_Error_State, not from a return
// value. Call this directly after each opening, before the unit is read or written, so that the
// message still belongs to that file.
void stop_on_job_file_error() {
  if (Engine_Error_State.flag) STOP_MESSAGE(Engine_Error_State.message, 1);
}

// The data-file name as the listing shows it: name, then the stored
// extension when there is one.
std::string data_file_shown(int32_t p) {
  // Both parts are trimmed, so a pattern with neither name nor extension gives an empty string;
  // Write_Pattern_Conditions turns that into one blank before formatting.
  return rt::trim(JOB_NAMES.DATA_FILE(p)) + rt::trim(JOB_NAMES.DATA_EXT(p));
}

// The file is opened with pattern number 1 whichever pattern asked for it, because one numerical
// profile serves the whole run. The caller tests NUM_PROFILE_READ first, so several patterns with
// Npr = 8 lead to a single reading.
void read_numerical_profile() {
  OPEN_JOB_FILES(20, 1, 1);
  stop_on_job_file_error();
  READ_NUM_PROFILE(Numerical_Profile_Unit);
  rt::close(Numerical_Profile_Unit);
  WRITE_OUT_MOD.NUM_PROFILE_READ = true;
}

// The pattern's intensity-correction file (unit 25) into the correction
// tables. Each record is read as one line and checked whole; a damaged record
// stops the run with the file and the line named, since a shifted or lost
// value would correct the pattern wrongly without a word.
void read_correction_file(int32_t p) {
  // Cor selects the layout: 1 is a table of abscissa and correction, 2 is a header followed by
  // coefficients. With another nonzero value only the title is read and no table is changed.
  auto& S = PATTERN_SETTINGS;
  OPEN_JOB_FILES(21, p, 1);
  stop_on_job_file_error();
  const std::string name = rt::trim(rt::unit_file(Correction_Unit));
  rt::Unit_Lines lines(Correction_Unit);
  // The unit is closed before the stop, and the line named is the one the reader took last. This
  // suits records read one at a time; the block of coefficients further down reports its own line
  // instead.
  const auto refuse = [&](const std::string& what) {
    rt::close(Correction_Unit);
    STOP_MESSAGE(rt::line_error(name, lines.number(), what), 1);
  };
  std::string line;
  lines.next(line);  // the title
  if (S.Cor(p) == 1) {
    // x y, a pair a line, up to the end of the file or the table's capacity
    // (blank lines hold none)
    S.TOF_CORR_NPTS(p) = 0;
    // The capacity is tested before next_data, so no line is taken from the file once the table is
    // full. The count is updated after each stored pair and therefore always equals the number of
    // filled entries.
    for (int32_t k = 1; k <= Max_Correction_Entries && lines.next_data(line); ++k) {
      float x = 0, y = 0;
      if (const rt::Line_Read r = rt::read_line_values(line, x, y); !r.ok())
        refuse("the line is not the abscissa and the correction: " + r.what());
      S.TOF_CORR_X(k, p) = x;
      S.TOF_CORR_Y(k, p) = y;
      S.TOF_CORR_NPTS(p) = k;
    }
    // A curve all of whose positions lie beyond the pattern's range (a
    // table of other units, d for time of flight) corrects no point by a
    // value of its own: far below its first position the line through its
    // first two ran to millions, and the run ended "normally" there. (A
    // pattern without its range yet is not judged.)
    const int32_t n = S.TOF_CORR_NPTS(p);
    const bool ranged = S.Thmax(p) > S.Thmin(p);
    // Only the first and last entries are compared with the range, which relies on the positions
    // being in ascending order. For a pattern from 10 to 150, a table from 200 to 900 stops the
    // run since 200 > 150, while one from 100 to 900 overlaps and is accepted. An empty table is
    // not tested, as it has no first entry.
    if (ranged && n >= 1 && (S.TOF_CORR_X(n, p) < S.Thmin(p) || S.TOF_CORR_X(1, p) > S.Thmax(p))) {
      rt::close(Correction_Unit);
      const auto number = [](float v) { return rt::trim(rt::adjustl(rt::write_string("(G12.5)", v))); };
      STOP_MESSAGE("Error reading the intensity-correction file " + name + ": its positions, " + number(S.TOF_CORR_X(1, p)) +
                       " to " + number(S.TOF_CORR_X(n, p)) + ", lie outside the pattern's range, " + number(S.Thmin(p)) +
                       " to " + number(S.Thmax(p)),
                   1);
    }
    S.TOF_CORR_TABLE(p) = true;
  } else if (S.Cor(p) == 2) {
    int32_t kind = 0, option = 0, n = 0;
    if (!lines.next_data(line)) refuse("the file ends before its line of kind, option and number of coefficients");
    if (const rt::Line_Read r = rt::read_line_values(line, kind, option, n); !r.ok())
      refuse("the line is not the kind, the option and the number of coefficients: " + r.what());
    // The count is checked before anything uses it, because it sizes the reading and bounds the
    // loops that fill the correction arrays. The limit in the message is written out as text and
    // does not follow Max_Correction_Entries.
    if (n < 0 || n > Max_Correction_Entries) {
      rt::close(Correction_Unit);
      STOP_MESSAGE(" => Too many coefficients in the intensity-correction file (at most 150)!", 1);
    }
    WRITE_OUT_MOD.CORR_KIND(p) = kind;
    WRITE_OUT_MOD.CORR_OPTION(p) = option;
    S.TOF_CORR_NPTS(p) = n;
    // For any other kind the header values and the count are stored, but no coefficients are read
    // from the file.
    if (kind == 1 || kind == 2) {
      // the coefficients (kind 2: each with its standard deviation), as many
      // a line as the file writes
      const size_t count = static_cast<size_t>(kind == 1 ? n : 2 * n);
      std::vector<float> c;
      const rt::Line_Read r = rt::read_numbers_over_lines(lines, count, c);
      if (r.fault == rt::Line_Fault::File_Ends)
        refuse("the file ends after " + std::to_string(r.count) + " of the " + std::to_string(count) +
               (kind == 1 ? " coefficients" : " coefficients and standard deviations") + " its header announces");
      // The numbers may spread over several lines, so the line of the fault comes from the
      // reader's result and not from lines.number().
      if (!r.ok()) {
        rt::close(Correction_Unit);
        STOP_MESSAGE(rt::line_error(name, r.line, "a line of the coefficients: " + r.what()), 1);
      }
      // Kind 2 holds pairs in file order: with n = 3 six numbers are read, and k = 2 takes the
      // third as coefficient and the fourth as its deviation. TOF_CORR_X thus holds deviations
      // here, whereas for Cor = 1 it holds abscissae.
      for (int32_t k = 1; k <= n; ++k) {
        if (kind == 1) {
          S.TOF_CORR_Y(k, p) = c[static_cast<size_t>(k - 1)];
        } else {
          S.TOF_CORR_Y(k, p) = c[static_cast<size_t>(2 * k - 2)];
          S.TOF_CORR_X(k, p) = c[static_cast<size_t>(2 * k - 1)];
        }
      }
      // The flag is raised for kind 1 alone; kind 2 is recognised later by the stored CORR_KIND,
      // not by this switch.
      if (kind == 1) S.TOF_CORR_POLY(p) = true;
    }
  }
  rt::close(Correction_Unit);
}

// Besides writing, this marks a pattern of job 0 as X-ray data. Write_Pattern_Conditions needs the
// mark for its geometry line and Write_Instrument_Settings for the low-angle scale line, so the
// call must come before both. Jobs 2 and 3 get no text here; the caller writes theirs.
void write_job_lines(int32_t p, bool integrated) {
  const auto& S = PATTERN_SETTINGS;
  const int32_t job = S.Job(p);
  const bool single = S.Cry != 0;
  auto both = [](const char* text) { Write_Listing_And_Summary("(A)", std::string_view(text)); };
  if (job == 0) {
    PATTERN_SETTINGS.Xray_Data(p) = true;
    both(single || integrated ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"
                              : " => Global Refinement of X-ray powder diffraction data");
    if (S.Uni(p) == 2) both(" => Energy Dispersive X-ray data");
  } else if (std::abs(job) == 1) {
    both(single || integrated
             ? " => Refinement/Calculation of Neutron integrated intensity(Laue or monochromatic) data or Flipping Ratios"
             : " => Global Refinement of neutron powder data ");
    if (job < 0) both(" => Neutron Time-Of-Flight data");
  } else if (std::abs(job) == 4) {
    both(single ? " => Refinement/Calculation of Electron Diffraction integrated intensity data"
                : " => Global Refinement of Electron diffraction data ");
    if (job < 0) both(" => Calculation of Electron Diffraction structure factors");
  }
}

// The same Iwg code means different weights for integrated intensities and for powder profiles, so
// each case chooses its text by the kind of data. Codes without a case of their own, 0 among them,
// are listed as conventional weights.
void write_weighting_scheme(int32_t p, bool integrated) {
  const auto& W = RUN_ARRAYS.WGHT(p);
  auto line = [](const char* text) { rt::write(Listing_Unit, "(A)", std::string_view(text)); };
  const char* wght = "    WGHT                            ";
  switch (PATTERN_SETTINGS.Iwg(p)) {
    case 1:
      line(integrated ? " => Same weights for all reflections will be applied, using average variance"
                      : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
      break;
    case 2:
      line(integrated ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                      : " => Unit weights will be applied");
      break;
    case 3:
      if (integrated) {
        line(" => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + e*sin(theta)/Lambda ]");
        line("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
        line("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
        line("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
        rt::write(Listing_Unit, "(/,A)",
                  "    User=gigen weighting coefficients:   a        b        c        d        e        f");
        rt::write(Listing_Unit, "(A,6F9.4)", wght, W.a, W.b, W.c, W.d, W.e, W.f);
      } else {
        // The powder formula has no c or e term, so four coefficients are listed here against six
        // for integrated data; the heading and the values must keep the same order.
        line(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
        line("    with P = f*max(0,yobs)+(1-f)*ycal");
        rt::write(Listing_Unit, "(/,A)", "    User=gigen weighting coefficients:   a        b        d        f");
        rt::write(Listing_Unit, "(A,4F9.4)", wght, W.a, W.b, W.d, W.f);
      }
      break;
    default: line(" => Conventional weights: w=1.0/Variance(yobs)");
  }
}

// The choice depends on the count and its sign together and has to agree with the branches of
// Initial_Background. For example, 5 with a positive sign means interpolation between five points,
// while 5 with a negative sign means the Chebyshev series. The case n = 1 is tested before the
// general positive case because a positive 1 stands for a file, not for one point.
void write_background_model(int32_t p) {
  auto& S = PATTERN_SETTINGS;
  const int32_t n = S.Nba(p);
  const bool minus = S.Nba_Sign(p) < 0;
  auto line = [](const char* text) { rt::write(Listing_Unit, "(A)", std::string_view(text)); };
  if (n <= 0) {
    line(" => Background refined by polynomial function");
  } else if (n == 1) {
    line(minus ? " => Background refined by Debye-like and Polynomial functions" : " => Background read from file");
  } else if (!minus) {
    rt::write(Listing_Unit, "(A,I4,A)", " => Background linearly interpolated between the ", n, " points given");
  } else if (n == 2) {
    line(" => Background adjusted by Fourier filtering ");
    // Fourier filtering overrides the plot option of the pattern. Write_Output_Options then
    // announces the *.bac file for it, which works only because the conditions are written first.
    S.Ppl(p) = 2;
  } else if (n == 3) {
    line(" => Background adjusted by 12-terms polynomial function ");
  } else if (n == 4) {
    line(" => Background adjusted by 12/18-terms cosine Fourier series ");
  } else if (n == 5) {
    line(" => Background adjusted by 24-terms Chebychev polynomials ");
  } else {
    // Reached only with a negative sign and six or more points, since the smaller counts are taken
    // by the named models above.
    rt::write(Listing_Unit, "(A,I4,A)", " => Background interpolated by cubic splines between the ", n, " points given");
  }
}

// The reference lines of the axial-divergence asymmetry.
const std::vector<std::string>& asymmetry_texts() {
  // The list is built on the first call and shared afterwards; callers get a reference to it and
  // copy the lines they need.
  static const std::vector<std::string> texts = {
      "    This function is convoluted with asymmetry due to axial ",
      "    divergence as formulated by: ",
      "    B. van Laar and W.B. Yelon, J. Appl. Cryst. 17, 47 (1984)",
      "    and using the method of:",
      "    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892 (1994)",
      "    The asymmetry code is adapted from the published profile-value function:",
      "    J. Appl. Cryst. 31, 111 (1998)"};
  return texts;
}

// Function numbers without a case still get the first line with their number, but no description.
void write_profile_function(int32_t p) {
  const int32_t npr = PATTERN_SETTINGS.Npr(p);
  Write_Listing_And_Summary("(A,I4,A)", " => The ", npr, "th default profile function was selected");
  const int u = Listing_Unit;
  std::vector<std::string> pv5 = {" => Pseudo-Voigt function (ETA variable)",
                                  "                 X-parameter correspond to: ETA=ETA0+X*2theta",
                                  "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)"};
  switch (npr) {
    case 4:
      rt::write(u, "(A,/,A,/,A,/,A)", " => Tripled pseudo-Voigt function (ETA unique)",
                "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ", "          D = Shp1*tan(theta)      ",
                "      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
      break;
    case 5: rt::write(u, "(A,/,A,/,A)", pv5); break;
    case 6:
      rt::write(u, "(A,/,A,/,A)", " => Normalized Pearson VII (m exponent variable)",
                "                 X and Y parameters correspond to:",
                "                m=m0+100*X/2theta+10000*Y/2theta**2 ");
      break;
    case 7:
    case 12: {
      std::vector<std::string> texts;
      // For time of flight, function 7 is listed without the axial-divergence lines; otherwise
      // functions 7 and 12 both end with them.
      if (npr == 7 && PATTERN_SETTINGS.Uni(p) == 1) {
        texts = {" => T-C-H Pseudo-Voigt function for Time-of-flight",
                 "    This function is supposedly appropriate for pulse-shaping TOF machines "};
      } else {
        texts = npr == 7 ? std::vector<std::string>{" => T-C-H Pseudo-Voigt function "} : pv5;
        for (const auto& t : asymmetry_texts()) texts.push_back(t);
      }
      // One pass of this format holds ten strings. Function 12 fills it exactly, with 3
      // pseudo-Voigt lines and 7 asymmetry lines, so a line added to either list would run into a
      // second pass.
      rt::write(u, "(10(A,/))", texts);
      break;
    }
    case 8: rt::write(u, "(A)", " => Numerical profile provided by user in file GLOBAL.SHP"); break;
    case 9:
    case 10:
      rt::write(u, "(A,/,A,/,A,/,A)", " => T.O.F Profile Function #1 ",
                "    Decay double Exponential convoluted with pseudo-Voigt:",
                "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
                "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
      break;
    case 11:
      rt::write(u, "(A,/,A,/,A,/,A,/,A,/,A)", " => Split pseudo-Voigt function ",
                "    For x<=0 eta and FWHM (H) are different than for x>0",
                "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)",
                "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
                "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
                "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
      break;
    case 13:
      rt::write(u, "(A,/,A,/,A)", " => T.O.F Profile Function #3 ",
                "    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
                "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  ");
      break;
    default: break;
  }
  // This is a calculation step inside the listing: it prepares the quadrature tables for functions
  // 7 and 12, and the flag spares the work for later patterns. It is reached only for powder
  // patterns with Cry = 0, because the caller skips the others before this point.
  if ((npr == 7 || npr == 12) && !zorl::Quadrature_Ready) zorl::Init_Asym_Quadrature();
}

}  // namespace

// A title starting with COMM loses that keyword. The test uses positions 1 to 4 counted from one
// and substr(4) counts from zero, so both cut at the same place; the match also ensures that the
// string has at least four characters.
std::string Listing_Title() {
  const std::string& t = JOB_NAMES.JOB_TITLE;
  return rt::trim(rt::sub(t, 1, 4) == "COMM" ? t.substr(4) : t);
}

// This must run before Initial_Background, Write_Output_Options and Write_Instrument_Settings:
// while writing, it reads the correction files and sets Xray_Data, BKG_NOT_POINTS and, for Fourier
// filtering, Ppl, which those functions use.
void Write_Pattern_Conditions() {
  auto& S = PATTERN_SETTINGS;
  const int32_t npatt = RUN_ARRAYS.NPATT;
  for (int32_t p = 1; p <= npatt; ++p) {
    std::string name = data_file_shown(p);
    if (name.empty()) name = " ";
    // The label takes 19 columns and the contribution starts at column 40, which leaves 20 columns
    // for the name. The line is built as a string first so that it can be trimmed before it goes
    // to both files.
    const std::string line =
        rt::write_string("(A,A,T40,A,F7.4)", " => DAT file code: ", name, " -> Relative contribution:", S.W_PAT(p));
    Write_Listing_And_Summary("(A)", rt::trim(line));
  }
  rt::write(Summary_Unit, "(A)", " => Title:" + Listing_Title());

  for (int32_t p = 1; p <= npatt; ++p) {
    const bool integrated = JOB_NAMES.INT_PATTERN(p);
    // The input files are read before any of the skips below, so integrated patterns and runs with
    // Cry other than 0 get their corrections too.
    if (S.Npr(p) == 8 && !WRITE_OUT_MOD.NUM_PROFILE_READ) read_numerical_profile();
    if (S.Cor(p) != 0) read_correction_file(p);

    const int32_t nba = S.Nba(p);
    const bool minus = S.Nba_Sign(p) < 0;
    // Initial_Background uses this flag to choose the background file once it has dealt with the
    // polynomial models. It is true for +1, -2 and -3, but -3 is caught there earlier as a
    // polynomial, so in effect +1 and -2 read the file. It is set before the skip on Cry so that
    // every pattern has a value.
    WRITE_OUT_MOD.BKG_NOT_POINTS(p) = (nba == 1 && !minus) || ((nba == 2 || nba == 3) && minus);
    Write_Listing_And_Summary("(/,A,I3,/)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", p);
    write_job_lines(p, integrated);
    if (S.Cor(p) != 0) Write_Listing_And_Summary("(A)", " => Intensities corrections in file *.cor");
    // With Cry other than 0 the remaining conditions do not apply, and the check of the job type
    // below is skipped with them.
    if (S.Cry != 0) continue;

    // Job 2 has to be marked as X-ray here, ahead of the geometry lines, because write_job_lines
    // marks job 0 only.
    if (S.Job(p) == 2) {
      PATTERN_SETTINGS.Xray_Data(p) = true;
      rt::write(Listing_Unit, "(A)", " => Pattern calculation, X-ray");
    }
    if (S.Xray_Data(p)) {
      const char* geometry = nullptr;
      switch (S.Ilo(p)) {
        case 0: geometry = "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"; break;
        case -1: geometry = "    Lorentz-Polarisation not applied: profile LP-corrected"; break;
        case 1: geometry = "    Flat plate with PSD"; break;
        case 2: geometry = "    Transmission Geometry (Flat Sample)"; break;
        case -2: geometry = "    Debye-Scherrer Geometry (X-rays)"; break;
        case 3: geometry = "    Synchrotron Debye-Scherrer Geometry"; break;
        default: break;
      }
      if (geometry) Write_Listing_And_Summary("(A)", std::string_view(geometry));
    }
    // Code 0 writes nothing, being the ordinary angular abscissa that Write_Instrument_Settings
    // treats in degrees.
    switch (S.Uni(p)) {
      case 1: Write_Listing_And_Summary("(A)", " => Abcisa variable is T.O.F. in microsecs"); break;
      case 2: Write_Listing_And_Summary("(A)", " => Abcisa variable is Energy in Kev"); break;
      case 3: Write_Listing_And_Summary("(A)", " => Abcisa variable is Q in recipr. Angstr"); break;
      case 4: Write_Listing_And_Summary("(A)", " => Abcisa variable is S in recipr. Angstr"); break;
      default: break;
    }
    if (std::abs(S.Job(p)) == 3) rt::write(Listing_Unit, "(A)", " => Pattern calculation, Neutrons");
    // The sign is dropped, so -5 is refused like 5. The pattern heading has already been written
    // by then and shows which pattern stopped the run.
    if (std::abs(S.Job(p)) >= 5) STOP_MESSAGE(" Invalid JOBTYP ", 1);
    rt::write(Listing_Unit, "(A,/)", " => Title:" + Listing_Title());
    // The number of scattering factors is shown without its sign; the .rpa echo keeps the sign.
    rt::write(Listing_Unit, "(A,I4,/,A,I4,/,A,I4)", " => Number of phases: ", RUN_ARRAYS.Nph,
              " => Number of excluded regions: ", S.Nex(p), " => Number of scattering factors supplied: ",
              std::abs(S.Nsc(p)));
    switch (S.Nor(p)) {
      case 1: rt::write(Listing_Unit, "(A)", " => March-Dollase model for preferred orientation"); break;
      case 2: rt::write(Listing_Unit, "(A)", " => Multi-axial March-Dollase model for preferred orientation"); break;
      case 3:
        rt::write(Listing_Unit, "(A)", " => Multi-axial March-Dollase-Wright model for preferred orientation");
        break;
      default: break;
    }
    write_weighting_scheme(p, integrated);
    // Integrated intensities have neither a background curve nor a peak shape to describe.
    if (integrated) continue;
    rt::write(Listing_Unit, "(A)", " => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
    write_background_model(p);
    write_profile_function(p);
  }

  // The search line is written before the test for zero parameters, so the listing shows the
  // setting that caused the stop. For annealing, the sign of Ipr of the first pattern alone
  // decides the wording for the whole run.
  if (S.Cry == 2) {
    Write_Listing_And_Summary("(A,I3,A)", " => Montecarlo search for a number of ", S.Nre, " parameters");
    if (S.Nre == 0) STOP_MESSAGE("Montecarlo search for 0 parameters???", 1);
  } else if (S.Cry == 3) {
    const char* text =
        S.Ipr(1) < 0 ? " => Profile Simulated Annealing for a number of " : " => Simulated Annealing for a number of ";
    Write_Listing_And_Summary("(A,I3,A)", std::string_view(text), S.Nre, " parameters");
    if (S.Nre == 0) STOP_MESSAGE("Simulated Annealing for 0 parameters???", 1);
  }
}

// Both side files are opened before the first heading, so a failed opening stops the run ahead of
// this section. They are not closed here and remain open when the function returns.
void Write_Output_Options() {
  auto& S = PATTERN_SETTINGS;
  const int32_t npatt = RUN_ARRAYS.NPATT;
  if (S.Sym >= 1) {
    OPEN_JOB_FILES(3, 1, 1);
    stop_on_job_file_error();
  }
  if (S.Rpa >= 1) {
    OPEN_JOB_FILES(4, 1, 1);
    stop_on_job_file_error();
  }
  rt::write(Listing_Unit, "(/,A,/)", " ==> INPUT/OUTPUT OPTIONS:");
  // The file is opened for any Sym of 1 or more, but the title goes into it only when Sym is
  // exactly 1.
  if (S.Sym == 1) rt::write(Sym_Unit, "(1X,A)", Listing_Title());

  if (S.Rpa >= 1) {
    const int u = Rpa_Unit;
    rt::write(u, "(A,A)", "TITL ", Listing_Title());
    rt::write(u, "(A,A)", "FILES => PCR-file : ", rt::trim(JOB_NAMES.CODFIL));
    // Each name is brought to the same fixed length, so the names stay in columns when they
    // continue on further records.
    std::vector<std::string> names;
    for (int32_t p = 1; p <= npatt; ++p) names.push_back(rt::fit(JOB_NAMES.DATA_FILE(p), Name_Length));
    // (A,20A): 20 names after the text, then reversion to the last group
    // gives 21 names to each further record.
    rt::write(u, "(A,20A)", "FILES => DAT-files: ", names);
    rt::write(u, "(A,A)", "DATE & TIME ", rt::fit(Run_Clock.DATE_TIME_TEXT, 70));
    rt::write(u, "(A)", "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
    rt::write(u, "(A,5(I5,3X))", "GLB1 ", RUN_ARRAYS.Nph, S.Dum, S.Ias, S.Nre, S.Cry);
    rt::write(u, "(A)", "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
    // The background count is written with its sign joined to it: five terms with sign -1 appear
    // as -5, which tells a series from five given points.
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,6(I5,3X))", "GLB1 ", S.Job(p), S.Npr(p), S.Nba(p) * S.Nba_Sign(p), S.Nex(p), S.Nsc(p),
                S.Nor(p));
    rt::write(u, "(A)", "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,6(I5,3X))", "GLB2 ", S.Iwg(p), S.Ilo(p), S.Res(p), S.Ste(p), S.Uni(p), S.Cor(p));
    rt::write(u, "(A,A)", "REM  ", " IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,10(I4,2X))", "OUT1 ", S.Ipr(p), S.Ppl(p), S.Ioc(p), S.Mat, S.Pcr, S.Ls1(p), S.Ls2(p),
                S.Ls3(p), S.NLI, S.Prf(p));
    rt::write(u, "(A,A)", "REM  ", " instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,7(I4,2X))", "OUT2 ", S.Ins(p), S.Rpa, S.Sym, S.Hkl(p), S.Fou(p), S.Sho, S.Ana(p));
    // From here the options are written a second time, with run-wide values once and pattern
    // values a line per pattern. The tags OUT1 and OUT2 return with other columns, so a record has
    // to be read by the REM line above it, and a new option belongs in both groups. The repeat
    // count 10 in the formats is an upper limit; fewer values are passed.
    rt::write(u, "(A)", "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
    rt::write(u, "(A,6(I4,2X))", "OUT1 ", S.Mat, S.Pcr, S.NLI, S.Rpa, S.Sym, S.Sho);
    rt::write(u, "(A)", "REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,10(I4,2X))", "OUT2 ", S.Ipr(p), S.Ppl(p), S.Ioc(p), S.Ls1(p), S.Ls2(p), S.Ls3(p));
    rt::write(u, "(A)", "REM  PL_PRF INSTR  JLKH JFOU  IANALY");
    for (int32_t p = 1; p <= npatt; ++p)
      rt::write(u, "(A,10(I4,2X))", "OUT3 ", S.Prf(p), S.Ins(p), S.Hkl(p), S.Fou(p), S.Ana(p));
  }

  if (S.Cry == 0) {
    for (int32_t p = 1; p <= npatt; ++p) {
      if (JOB_NAMES.INT_PATTERN(p)) continue;
      auto line = [](const char* text) { rt::write(Listing_Unit, "(A)", std::string_view(text)); };
      if (S.Ipr(p) != 0) line(" => Output Obs and Calc intensities on last cycle");
      if (S.Ppl(p) == 1) line(" => Generate line printer plot");
      if (S.Ppl(p) == 2) line(" => Generate bacground file *.bac");
      if (S.Ppl(p) == 3) line(" => Difference curve in file *.bac ");
      if (S.Prf(p) != 0) line(" => Generate file *.PRF for plot");
      if (S.Ioc(p) != 0) line(" => Output Integrated Intensities");
      if (S.Ls1(p) == 1) line(" => Print reflection list");
      // The older build has no separate calculated-pattern file: Ls1 = 2
      // neither lists the option nor asks the output driver for the file.
      if (S.Ls1(p) == 2 && !Run_Mode.BROVENIX32) {
        line(" => Output calculated pattern is separated file *.calc");
        // One pattern asking for the file is enough: the switch is common to the run and is never
        // cleared here.
        WRITE_OUT_MOD.CALC_OUTPUT_SWITCH = true;
      }
    }
  }
  // A correlation needs two refined parameters, so the option is not announced for fewer.
  if (S.Mat != 0 && RUN_ARRAYS.N_Refined >= 2) rt::write(Listing_Unit, "(A)", " => Output Correlation Matrix");
  if (S.Pcr != 0) rt::write(Listing_Unit, "(A)", " => Generate new input file *.PCR");
}

// This also changes settings that later steps see: Ls3 is cleared for a single phase and the
// number of cycles may be set to 1.
void Write_Instrument_Settings() {
  auto& S = PATTERN_SETTINGS;
  const int32_t npatt = RUN_ARRAYS.NPATT;
  if (S.Cry == 0) {
    for (int32_t p = 1; p <= npatt; ++p) {
      if (JOB_NAMES.INT_PATTERN(p)) continue;
      const char* text = nullptr;
      switch (S.Ins(p)) {
        case 0: text = " => Data supplied in free format for pattern:"; break;
        case 1: text = " => Data in D1A,D2B (OXN) format for pattern:"; break;
        case 2: text = " => Data in D1B(OXN) format, Step=0.2 in 2theta for pattern:"; break;
        case 3: text = " => Data in D1B,D20 format for pattern:"; break;
        case 4:
        case -4: text = " => Data in BNBL(Synchrotron) format for pattern:"; break;
        case 5: text = " => Data in GENERAL FORMAT for TWO AXIS instrument for pattern:"; break;
        case 6: text = " => Data in D1A,D2B format as prepared by D1A(D2B)SUM for pattern:"; break;
        case 7: text = " => Data in D4,D20L format for pattern:"; break;
        case 8: text = " => Data in DMC format at Wurenlingen for pattern:"; break;
        case 9: text = " => UXD data from Socabim Eva-2 Software for pattern:"; break;
        case 10: text = " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:"; break;
        case 11:
        case -11: text = " => Variable time data collection (format as LHPM) for pattern:"; break;
        case 12: text = " => Data read from GSAS file for pattern:"; break;
        default: break;
      }
      if (text) {
        // The text becomes a quoted literal inside the format, so none of the texts above may
        // contain an apostrophe. An unknown code does not stop the run here; it is noted in the
        // summary alone.
        const std::string fmt = std::string("(/,'") + text + "',I3)";
        Write_Listing_And_Summary(fmt.c_str(), p);
      } else {
        rt::write(Summary_Unit, "(A,I3)", " => Invalid instr parameter for pattern:", p);
      }
      // There is nothing to merge with a single phase, so the option is cleared before the next
      // line tests it.
      if (RUN_ARRAYS.Nph == 1) S.Ls3(p) = 0;
      if (S.Ls3(p) != 0) rt::write(Listing_Unit, "(A)", " => Print merged reflection list");
      if (S.Ls2(p) == 1) rt::write(Listing_Unit, "(A)", " => Print corrected data");
      if (std::abs(S.Ls2(p)) == 4) rt::write(Listing_Unit, "(A)", " => Plot pattern at each cycle");
      if (S.Ana(p) == 1) rt::write(Summary_Unit, "(A)", " => Analysis of refinement at the end");
      if (S.Uni(p) < 1) {
        Write_Listing_And_Summary("(A,2F8.5)", " => Wavelengths: ", S.Lambda1(p), S.Lambda2(p));
        rt::write(Listing_Unit, "(A,F8.4)", " => Alpha2/Alpha1 ratio: ", S.Ratio(p));
        if (S.UVW_LAMBDA2_ON(p))
          rt::write(Listing_Unit, "(A)", " => Different U,V,W parameters for Lambda(2) will be read");
        if (S.Ins(p) == 4)
          Write_Listing_And_Summary("(A,F8.4,/,A,F8.4)", " => Cos(Monochromator angle)= ", S.Cthm(p),
                                    " => Polarization= ", S.Rpolarz(p));
        else
          Write_Listing_And_Summary("(A,F8.4)", " => Cos(Monochromator angle)= ", S.Cthm(p));
        rt::write(Listing_Unit, "(A,F8.3,A)", " => Asymmetry correction for angles lower than ", S.AsyLim(p),
                  " degrees");
        Write_Listing_And_Summary("(A,2F8.4)", " => Absorption correction (AC), muR-eff = ", S.muR(p), S.muR2(p));
        // The geometry is named only when there is an absorption to correct; the small threshold
        // stands in for a comparison with zero.
        if (S.muR(p) > 1.0e-6f) {
          switch (S.Iabscor(p)) {
            case 1: Write_Listing_And_Summary("(A)", " => AC : Transmission geometry (STOE)"); break;
            case 2: Write_Listing_And_Summary("(A)", " => AC : Cylinder Debye-Scherrer (Hewat formula)"); break;
            case 4:
              Write_Listing_And_Summary("(A)", " => AC : Cylinder Debye-Scherrer (N.N. Lobanov & L. Alte da Veiga formula)");
              break;
            default: break;
          }
        }
      } else {
        Write_Listing_And_Summary("(A,I2)", " => Absorption correction type:", S.Iabscor(p));
      }
      Write_Listing_And_Summary("(A,F8.2)", " => Base of peaks: 2.0*HW*", S.Wdt(p));
    }
  }

  // One pattern that is only calculated limits the whole run to a single cycle, as does any search
  // with Cry of 2 or more. Job -3 counts as 3 and gives one cycle, while jobs 0, 1 and 4 of either
  // sign leave NCY as it was. The loop must precede the line that lists the number.
  for (int32_t p = 1; p <= npatt; ++p) {
    const int32_t job = std::abs(S.Job(p));
    if ((job >= 2 && job != 4) || S.Cry >= 2) S.NCY = 1;
  }
  rt::write(Listing_Unit, "(/,A,I4)", " => Number of cycles: ", S.NCY);
  if (S.Cry != 0)
    rt::write(Listing_Unit, "(A,A,F5.2,/,A,F5.2)", " => Relaxation factors ==>", "    for coordinates: ", S.R_at,
              " => for anisotropic temperature factors: ", S.R_an);
  else
    rt::write(Listing_Unit, "(A,A,F5.2,/,A,F5.2,/,A,F5.2,/,A,F5.2)", " => Relaxation factors ==>",
              "    for coordinates: ", S.R_at, " => for anisotropic temperature factors: ", S.R_an,
              " => for halfwidth/strain/size parameters: ", S.R_pr,
              " => for lattice constants and propagation vectors: ", S.R_gl);
  if (std::abs(S.Cry) < 2) {
    // one decimal where it shows the value used, more where 0.005 would show as 0.0
    std::string field = "F6.1";
    // The value is written, read back and compared, and a decimal is added until it returns
    // unchanged. For 0.005, F6.1 and F7.2 fail and F8.3 succeeds; 0.3 keeps F6.1. The width grows
    // with the decimals, and the search ends at F11.6 even if the value still differs.
    for (int d = 2; d <= 6 && std::strtof(rt::write_string("(" + field + ")", S.Eps).c_str(), nullptr) != S.Eps; ++d)
      field = "F" + std::to_string(d + 5) + "." + std::to_string(d);
    rt::write(Listing_Unit, "(A," + field + ")", " => EPS-value for convergence: ", S.Eps);
  }

  // This relies on Xray_Data as set by Write_Pattern_Conditions. The factor is listed for the
  // geometry codes 0, 3 and -1 only, and a t0 of zero or less means that it is not in use.
  for (int32_t p = 1; p <= npatt; ++p) {
    if (JOB_NAMES.INT_PATTERN(p)) continue;
    const int32_t ilo = S.Ilo(p);
    if (S.Sent0(p) > 0 && (ilo == 0 || ilo == 3 || ilo == -1) && S.Xray_Data(p))
      rt::write(Listing_Unit, "(A,F8.2)",
                " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=", S.Sent0(p));
  }
}

}  // namespace brovenix
