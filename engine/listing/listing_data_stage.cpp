// The data stage of the listing: background points and excluded regions,
// supplied scattering data, resolution, the per-pattern banner, the global
// parameters with their codes, and the reading, correction, weighting and
// range of the data of every profile pattern; the account of a Laue pattern
// with its fixed incident spectrum.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/input/instrumental_resolution.h"
#include "engine/input/laue_data.h"
#include "engine/input/pattern_reader.h"
#include "engine/listing/listing_writer.h"
#include "engine/run/background_slots.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"
#include "engine/run/sequential_settings.h"
#include "engine/structure_factors/scattering_tables.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

namespace brovenix {

namespace {

// Hands out the shared settings by reference. Several writers below change them while listing, for
// instance wavelengths, background codes and point counts, so their order matters.
auto& S() { return PATTERN_SETTINGS; }
float par(int32_t i, int32_t p) { return PATTERN_SETTINGS.PATTERN_PARAMS(i, p); }
float code(int32_t i, int32_t p) { return PATTERN_SETTINGS.PATTERN_CODES(i, p); }

// Parameters i..i+5 of pattern p, then their codes.
std::vector<float> pars(int32_t first, int32_t count, int32_t p) {
  // The slice has count entries: pars(14, 4, p) collects slots 14 to 17. Slots count from 1 and
  // are not checked here, so callers must stay inside the parameter table.
  std::vector<float> v;
  for (int32_t i = first; i < first + count; ++i) v.push_back(par(i, p));
  return v;
}
std::vector<float> codes(int32_t first, int32_t count, int32_t p) {
  std::vector<float> v;
  for (int32_t i = first; i < first + count; ++i) v.push_back(code(i, p));
  return v;
}

void write_background_points_and_regions() {
  auto& s = S();
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    if (JOB_NAMES.INT_PATTERN(p)) continue;
    const int32_t n = s.Nba(p);
    // Values of Nba from 0 to 5 select the background models handled in Write_Global_Parameters;
    // from 6 on the value is a number of points, which is why the table starts there.
    if (n >= 6 && !WRITE_OUT_MOD.BKG_NOT_POINTS(p)) {
      std::vector<float> rows;
      for (int32_t i = 1; i <= n; ++i) {
        // The table is flattened into triples of position, height and code, in the order the
        // 3F12.2 groups print them. It is written before codes are cleared further down, so it
        // shows the codes as they were supplied.
        rows.push_back(s.BKG_POS(i, p));
        rows.push_back(par(Background_Slot(i), p));
        rows.push_back(code(Background_Slot(i), p));
      }
      rt::write(Listing_Unit, "(A,/,A,/,20(3F12.2,/))", " => Background ==> ", "    Position   Intensity", rows);
      rt::write(Listing_Unit, "(A)", " ");
    }
    const int32_t nex = s.Nex(p);
    if (nex < 1) continue;
    if (s.BKG_REFINED(p)) {
      for (int32_t r = 1; r <= nex; ++r) {
        for (int32_t i = 1; i <= n && i <= Max_Background_Points; ++i) {
          const float x = s.BKG_POS(i, p);
          // Both limits belong to the region: with a region from 20 to 25, a point at exactly 25
          // is fixed as well. Without observed data around it such a height has nothing to be
          // refined against, so its code is set to 0.
          if (s.LowT(r, p) <= x && x <= s.HighT(r, p)) {
            s.PATTERN_CODES(Background_Slot(i), p) = 0.0f;
            rt::write(Listing_Unit, "(2(A,F12.2))", " => Background height fixed to", par(Background_Slot(i), p),
                      " at point (in excluded region): ", x);
          }
        }
      }
    }
    std::vector<float> regions;
    for (int32_t r = 1; r <= nex; ++r) {
      // Limits go in as low, high pairs to match the two numbers per printed row.
      regions.push_back(s.LowT(r, p));
      regions.push_back(s.HighT(r, p));
    }
    rt::write(Listing_Unit, "(/,A,I3,/,A,/,20(2F12.4,/))", " => Excluded regions for Pattern#", p,
              "    From     to", regions);
  }
}

// The species supplied in the control file become the first species of the
// pattern's scattering tables, where the structure factors look them up.
void copy_supplied_species(int32_t p, int32_t n) {
  auto& s = S();
  auto& t = SCATT_TABLES;
  for (int32_t e = 1; e <= n; ++e) {
    t.SPECIES_SYMBOL(e, p) = rt::fit(s.ADD_SCATT_NAME(e, p), 4);
    t.SPECIES_SOURCE(e, p) = s.ADD_SCATT_TYPE(e, p);
    t.DFP(e, p) = s.SPECIES_SCAT_REAL(e, p);
    t.DFPP(e, p) = s.SPECIES_SCAT_IMAG(e, p);
    // The sign of Nsc tells the form of the data: positive means nine coefficients per species,
    // negative means a tabulated curve, whose points go to CURVE_X and SCATT_DATA.
    if (s.Nsc(p) > 0) {
      for (int32_t k = 1; k <= 9; ++k) t.SCATT_DATA(k, e, p) = s.SPECIES_XRAY_COEFF(k, e, p);
    } else {
      // The number of pairs is cut to the table size, and the reduced number is stored, so later
      // loops over CURVE_NPTS stay inside the arrays.
      const int32_t m = std::min(s.ADD_SCATT_NPAIRS(e, p), Max_Scatt_Values);
      t.CURVE_NPTS(e, p) = m;
      for (int32_t k = 1; k <= m; ++k) {
        t.CURVE_X(k, e, p) = s.ADD_SCATT_X(k, e, p);
        t.SCATT_DATA(k, e, p) = s.ADD_SCATT_Y(k, e, p);
      }
    }
  }
  // The count is raised but never lowered, so species already entered beyond n stay in the table.
  if (t.SPECIES_COUNT(p) < n) t.SPECIES_COUNT(p) = n;
}

void write_supplied_scattering() {
  auto& t = SCATT_TABLES;
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    const int32_t nsc = S().Nsc(p);
    if (nsc == 0) continue;
    const int32_t n = std::min(std::abs(nsc), Max_Scatt_Species);
    const int32_t job = S().Job(p);
    // Must come before the loop below: it overwrites symbol, source and scattering values, so a
    // lookup or a lower-cased symbol from that loop would be lost if the copy ran later.
    copy_supplied_species(p, n);
    int32_t kinds = 0;
    for (int32_t e = 1; e <= n; ++e) {
      const int32_t kind = t.SPECIES_SOURCE(e, p);
      // The sum serves as a test for "no species asks for anything else": with sources 0, 0, 0 it
      // stays 0 and the lengths branch can be taken, while 0, 2, 0 gives 2 and leads to the
      // scattering factors.
      kinds += kind;
      if (kind == 0 && std::abs(job) != 1 && std::abs(job) != 3) zorl::Lower_Case_In_Place(t.SPECIES_SYMBOL(e, p));
      if (kind == 2) FIND_SCATT_COEFF(e, p);
    }
    auto symbol = [&](int32_t e) { return rt::fit(t.SPECIES_SYMBOL(e, p), 4); };
    if (job != 0 && job != 2 && kinds == 0 && std::abs(job) != 4) {
      rt::write(Listing_Unit, "(A)", " => Scattering lengths (real & imaginary parts) ==>");
      for (int32_t e = 1; e <= n; ++e) {
        rt::write(Listing_Unit, "(A,A,1X,2F10.6)", "    For ", symbol(e), t.DFP(e, p), t.DFPP(e, p));
        // The coefficients are cleared after the lengths are listed, so no angle-dependent part
        // copied from the control file remains for these species.
        for (int32_t k = 1; k <= 9; ++k) t.SCATT_DATA(k, e, p) = 0.0f;
      }
      continue;
    }
    rt::write(Listing_Unit, "(A)", " => Scattering factors ==>");
    if (nsc > 0) {
      if (std::abs(job) == 4) {
        rt::write(Listing_Unit, "(A)",
                  " => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2");
        rt::write(Listing_Unit, "(A)",
                  "    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
        // The dispersion terms are cleared before the lines below are written, so Dfp and Dfpp are
        // listed as 0 for electron diffraction.
        for (int32_t e = 1; e <= n; ++e) t.DFP(e, p) = t.DFPP(e, p) = 0.0f;
      }
      for (int32_t e = 1; e <= n; ++e) {
        std::vector<float> c;
        for (int32_t k = 1; k <= 9; ++k) c.push_back(t.SCATT_DATA(k, e, p));
        rt::write(Listing_Unit, "(' -> For ',A,' Dfp=',F10.6,' Dfpp=',F10.6,/,'    Coefficients: ',9F10.6)",
                  symbol(e), t.DFP(e, p), t.DFPP(e, p), c);
      }
    } else {
      rt::write(Listing_Unit, "(/,A,/)", "     *(Tables for Linear Interpolation)*");
      for (int32_t e = 1; e <= n; ++e) {
        rt::write(Listing_Unit, "(' => For ',A,' Dfp=',F10.6,' Dfpp=',F10.6,/,' =>  R*=1000/d       F(R*)   ',/)",
                  symbol(e), t.DFP(e, p), t.DFPP(e, p));
        // Uses the count already limited in copy_supplied_species. Each row pairs the abscissa R*,
        // defined in the heading as 1000/d, with its scattering value.
        for (int32_t k = 1; k <= t.CURVE_NPTS(e, p); ++k)
          rt::write(Listing_Unit, "(2(4X,F10.5))", t.CURVE_X(k, e, p), t.SCATT_DATA(k, e, p));
        rt::write(Listing_Unit, "(A)", " ");
      }
    }
  }
}

void stop_too_many_points(int32_t npts) {
  rt::write(Listing_Unit, "(A,I5,A,/,5X,I5,A)", " => Program can handle only", RUN_ARRAYS.MaxPOINT, " points", npts,
            " points were input");
  WRITE_MESSAGE(" Too many data points NPTS>MaxPOINT!");
  // This call has to end the run: Read_Pattern_Data goes on to convert and use the count right
  // after its checks and has no other way out.
  STOP_MESSAGE(" Too many data points ", 1);
}

void write_range(int32_t p) {
  auto& s = S();
  auto both = [](const char* fmt, auto&&... a) {
    // The arguments are passed by name rather than forwarded because they are needed twice, once
    // for each output.
    rt::write(Summary_Unit, fmt, a...);
    rt::write(Listing_Unit, fmt, a...);
  };
  // Time-of-flight and energy patterns are listed without a step; just the remaining case, an
  // angular scan, prints one.
  if (s.Uni(p) == 1) {
    both("(A)", " ==> T.O.F. range, and number of points:");
    both("(2(A,F14.6),/,A,I6)", "    TOFmin: ", s.Thmin(p), "  TOFmax: ", s.Thmax(p), "    No. of points: ", s.NPTS(p));
  } else if (s.Uni(p) == 2) {
    both("(A)", " ==> Energy range, and number of points:");
    both("(2(A,F14.6),/,A,I6)", "   Emin: ", s.Thmin(p), "  Emax: ", s.Thmax(p), "    No. of points: ", s.NPTS(p));
  } else {
    both("(A)", " ==> Angular range, step and number of points:");
    both("(3(A,F14.6),A,I6)", "     2Thmin: ", s.Thmin(p), "  2Thmax: ", s.Thmax(p), "  Step: ", s.Step(p),
         "  No. of points: ", s.NPTS(p));
  }
}

// Points whose variance is not a positive finite number after the intensity
// and variance corrections cannot be weighted: they get weight 0 (an
// infinite variance) and one warning per pattern counts them.
void zero_unweightable_points(int32_t p) {
  int32_t count = 0;
  for (int32_t i = 1; i <= S().NPTS(p); ++i) {
    float& v = POINT_ARRAYS.VAR(i, p);
    // Written as "not greater than 0" so that a NaN is caught along with zero and negative values,
    // since any comparison with NaN is false. The finite test adds infinite variances to the
    // count.
    if (!(v > 0.0f) || !std::isfinite(v)) {
      v = std::numeric_limits<float>::infinity();
      ++count;
    }
  }
  if (count == 0) return;
  const std::string line = rt::write_string(
      "(A,I7,A,I3,A)", " => WARNING: ", count, " points of pattern ", p,
      " have no positive variance after the corrections: they get weight 0");
  rt::write(Listing_Unit, "(A)", line);
  WRITE_MESSAGE(line);
}

// The fixed incident spectrum of Laue pattern p: a file of
// wavelength-flux pairs; lines beginning with "!", "XY" or "TIT" (after
// leading blanks) and blank lines are skipped. A line whose numbers cannot be
// read stops the run with its line named: kept as a point of zeros it would
// put a false wavelength into the spectrum without a word.
void read_fixed_intensity_curve(int32_t p) {
  auto& s = S();
  const std::string name = rt::trim(s.Intensity_Curve_File(p));
  constexpr int unit = 12;
  rt::open(unit, {.file = Beside_Control_File(name), .status = rt::Status::Old, .action = rt::Action::Read});
  // Patterns count from 1 and these vectors from 0, hence p - 1. The references let the file be
  // read straight into the shared Laue data.
  std::vector<float>& lambda = LAUE_DATA.Hist_Lambda[static_cast<size_t>(p - 1)];
  std::vector<float>& flux = LAUE_DATA.Hist_Flux[static_cast<size_t>(p - 1)];
  // Emptied first, since the values are appended; a second reading would otherwise leave two
  // spectra one after the other.
  lambda.clear();
  flux.clear();
  std::string line;
  int32_t line_number = 0;
  while (rt::read_line(unit, line) == 0) {
    // Skipped lines are counted too, so the number in an error message is the line as seen in an
    // editor.
    ++line_number;
    const std::string t = rt::trim(rt::adjustl(line.substr(0, std::min<size_t>(line.size(), 256))));
    if (rt::blank_line(t) || t.starts_with("!") || t.starts_with("XY") || t.starts_with("TIT")) continue;
    float x = 0.0f, y = 0.0f;
    if (const rt::Line_Read r = rt::read_line_values(t, x, y); !r.ok()) {
      // The unit is released before the stop, as it is on the normal way out of the loop.
      rt::close(unit);
      STOP_MESSAGE("Error reading the incident intensity file " + name + ", line " + std::to_string(line_number) +
                       ": the line is not a wavelength and its flux: " + r.what(),
                   1);
    }
    lambda.push_back(x);
    flux.push_back(y);
  }
  rt::close(unit);
  // Interpolation needs two wavelengths in increasing order.
  bool ascending = lambda.size() >= 2;
  // The order must be strict: 1.0, 1.2, 1.2 is refused because interpolation between two equal
  // wavelengths would divide by zero. An empty file fails the size test, so front() and back()
  // below are reached only with data.
  for (size_t i = 1; ascending && i < lambda.size(); ++i) ascending = lambda[i] > lambda[i - 1];
  if (!ascending)
    STOP_MESSAGE(" The incident intensity file " + name + " needs at least two wavelengths in increasing order", 1);
  s.Lambda_min(p) = lambda.front();
  s.Lambda_max(p) = lambda.back();
  // The reference wavelength is the middle of the range: limits of 0.8 and 2.6 give 1.7.
  s.Lambda_norm(p) = 0.5f * (s.Lambda_min(p) + s.Lambda_max(p));
}

// Six values and their codes per pair of lines, for the given first slots.
void write_six_rows(int32_t p, std::initializer_list<int32_t> firsts) {
  // A starting slot stands for six consecutive ones, so {17, 23} lists slots 17 to 28 as two
  // blocks, each with its values above its codes.
  for (int32_t first : firsts) {
    rt::write(Listing_Unit, "(6F12.5)", pars(first, 6, p));
    rt::write(Listing_Unit, "(6F12.2)", codes(first, 6, p));
  }
}

// The account of a Laue pattern: its intensity files, the sin(theta)/lambda
// range, the incident spectrum, the absorption and the detector
// efficiency models with their coefficients and codes.
void write_laue_conditions(int32_t p) {
  // The coefficients share one parameter table: slots 1 to 12 serve the detector efficiency, 13 to
  // 40 the absorption and 41 onward the incident spectrum. A longer model in one group would run
  // into the next.
  auto& s = S();
  const int u = Listing_Unit;
  rt::write(u, "(/,A,I4)", " => Number of Integrated intensity files to be read: ", s.Laue_Sets(p));
  for (int32_t f = 1; f <= std::clamp(s.Laue_Sets(p), 0, 10); ++f)
    rt::write(u, "(A,I4,A)", "      -> File #", f, ":" + rt::trim(s.Intensity_Files(f, p)));
  rt::write(u, "(/,A,2F9.5,A)", " => Calculated intensities to be generated in the sinTheta/Lambda range: ", s.Thmin(p),
            s.Thmax(p), " reciprocal angstroms");
  rt::write(u, "(A,F9.5,A)", " => The width for indexing is Delta(sinTheta/Lambda): ", s.SinTL_Step(p),
            " reciprocal angstroms");
  const int32_t model = s.Inc_Spect(p);
  if (model == 0) {
    rt::write(u, "(/,A)", " => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
  } else if (model == 1) {
    rt::write(u, "(/,A)", " => Modelling of incident spectrum with exponential of Chebychev polynomials");
    rt::write(u, "(A)", "           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
    rt::write(u, "(3F20.5)", s.Lambda_min(p), s.Lambda_max(p), s.Lambda_norm(p));
    rt::write(u, "(A)", " -> Chebychev coefficients and refinement codes:  ");
    // Ten blocks of six starting at slot 41 cover slots 41 to 100, that is 60 coefficients.
    for (int32_t row = 0; row < 10; ++row) write_six_rows(p, {41 + 6 * row});
  } else if (model == 2) {
    // The file has to be read before the lines below, which print the number of points and the
    // wavelength limits that the reading sets.
    read_fixed_intensity_curve(p);
    rt::write(u, "(/,A)", " => Modelling of incident spectrum with FIXED Histogram");
    rt::write(u, "(A)", "    The histogram is stored in file: " + rt::trim(s.Intensity_Curve_File(p)));
    rt::write(u, "(A,I5,2(A,F10.5),A)", "    It contains ",
              static_cast<int32_t>(LAUE_DATA.Hist_Lambda[static_cast<size_t>(p - 1)].size()),
              " points between Lambda_min =", s.Lambda_min(p), " and lambda_max =", s.Lambda_max(p), " angstroms");
  } else if (model >= 3) {
    // The control-file reader refuses a negative count; the points are the
    // background positions (wavelengths) and the slots 41 on (fluxes).
    rt::write(u, "(/,A)", "=> Histogram coefficients for interpolating the incident spectrum ");
    rt::write(u, "(A)", "    Wavelength       Flux             Code ");
    // From 3 upward the model number is itself the number of points. The cap at 360 limits the
    // fluxes to slots 41 to 400.
    const int32_t points = std::min(model, 360);
    for (int32_t i = 1; i <= points; ++i)
      rt::write(u, "(2F15.5,F15.2)", s.BKG_POS(i, p), par(40 + i, p), code(40 + i, p));
    // The range is taken from the first and last listed points, not searched for, so it rests on
    // the wavelengths being given in increasing order.
    s.Lambda_min(p) = s.BKG_POS(1, p);
    s.Lambda_max(p) = s.BKG_POS(points, p);
    s.Lambda_norm(p) = 0.5f * (s.Lambda_min(p) + s.Lambda_max(p));
  }
  if (s.Abs_Model(p) == 0) {
    rt::write(u, "(/,A)", " => No absorption correction (Transmission factor A=1)");
  } else if (s.Abs_Model(p) == 1) {
    rt::write(u, "(A)", "!");
    rt::write(u, "(A)", " => Coefficients for modelling the absorption correction");
    rt::write(u, "(A)", " -> A, B, C, D coefficients (exponential) and codes");
    rt::write(u, "(4F12.5)", pars(13, 4, p));
    rt::write(u, "(4F12.2)", codes(13, 4, p));
    rt::write(u, "(A)", " -> Absorption Chebychev coefficients for horizontal variable ");
    write_six_rows(p, {17, 23});
    rt::write(u, "(A)", " -> Absorption Chebychev coefficients for vertical variable ");
    write_six_rows(p, {29, 35});
    rt::write(u, "(A)", " ");
  } else if (s.Abs_Model(p) == 2) {
    rt::write(u, "(/,A)", " =>  Absorption Coefficients for pseudo-spherical correction ");
    write_six_rows(p, {13});
  }
  if (s.Det_Eff(p) == 0) {
    rt::write(u, "(/,A)", " => No Efficiency correction (just use 1/cos(Nu))");
  } else if (s.Det_Eff(p) == 1) {
    rt::write(u, "(/,A)", " => Detector Efficiency correction coefficients and codes");
    // The note refers to slot 1, the first number of the rows written next.
    if (s.Job(p) == 0 || s.Job(p) == 2) rt::write(u, "(A)", " -> The First coefficient is the synchrotron polarisation: rho ");
    write_six_rows(p, {1, 7});
  }
}

}  // namespace

void Write_Global_Parameters(int32_t p) {
  auto& s = S();
  const int u = Listing_Unit;
  rt::write(u, "(A,/,A,2F10.4)", " => Global parameters and codes ==>", " => Zero-point: ", par(1, p), code(1, p));
  // A wavelength counts as refined if its code is above 0.5 and its value above 0.01, and this
  // applies to angular patterns. Both stored wavelengths are then replaced by the refined value,
  // so a doublet becomes a single line.
  if (code(9, p) > 0.5f && par(9, p) > 0.01f && s.Uni(p) == 0) {
    s.Lambda1(p) = s.Lambda2(p) = par(9, p);
    rt::write(Summary_Unit, "(A)", " => Wavelength is refined");
    rt::write(u, "(A,F9.6,F8.2)", " => Refined Wavelength: ", par(9, p), code(9, p));
  }
  const int32_t ilo = s.Ilo(p);
  if ((s.More(p) == 1 || s.More(p) == 3) && (ilo == 0 || ilo == 3 || ilo == -1)) {
    rt::write(Summary_Unit, "(A)", " => Microabsorption is refined");
    rt::write(u, "(A,3(F8.4,F8.2))", " => Microabsorption parameters P0,Cp,Tau: ", par(10, p), code(10, p), par(11, p),
              code(11, p), par(12, p), code(12, p));
  }
  const int32_t nba = s.Nba(p);
  // The number alone does not fix the background model: 1 with a minus sign is a polynomial with
  // extra terms, while 1 without it is a background read from file. The sign is kept apart in
  // Nba_Sign.
  const bool minus = s.Nba_Sign(p) < 0;
  if (nba == 2 && minus) Write_Listing_And_Summary("(A,F8.2)", " => Window for Fourier filtering :", s.Fourier_Window(p));
  if (nba == 0 || (nba == 3 && minus))
    rt::write(u, "(A,/,A,F8.3,A,/,6G12.5,/,6F12.2)", " => Background parameters and codes ==>",
              " => Origin of polynomial at 2theta/TOF/E(KeV): ", s.Bkpos(p), "  ", pars(14, 6, p), codes(14, 6, p));
  // This model has twelve coefficients; the first six, slots 14 to 19, were written just above
  // together with the origin, and slots 20 to 25 follow here.
  if (nba == 3 && minus) rt::write(u, "(6G15.6,/,6F12.2)", pars(20, 6, p), codes(20, 6, p));
  // Interleaves six values and their six codes block by block, in the order the formats print
  // them. pairs(3) covers slots 14 to 31 and returns 36 numbers; pairs(4) reaches slot 37 and
  // returns 48.
  auto pairs = [&](int32_t blocks) {
    std::vector<float> v;
    for (int32_t b = 0; b < blocks; ++b) {
      for (float x : pars(14 + 6 * b, 6, p)) v.push_back(x);
      for (float x : codes(14 + 6 * b, 6, p)) v.push_back(x);
    }
    return v;
  };
  if (nba == 4 && minus)
    rt::write(u, "(A,/,6G12.5,/,6F12.2,/,6G12.5,/,6F12.2,/,6G12.5,/,6F12.2)",
              " => Background parameters and codes for cosine Fourier series ==>", pairs(3));
  if (nba == 5 && minus)
    rt::write(u, "(A,/,6F12.5,/,6F12.2,/,6F12.5,/,6F12.2,/,6F12.5,/,6F12.2,/,6F12.5,/,6F12.2)",
              " => Background parameters and codes for Chebychev polynomials ==>", pairs(4));
  if (nba == 1 && minus) {
    const char* fmt = "(A,/,/,6G12.5,/,6F12.2)";
    rt::write(u, fmt, " => Background Polynomial parameters and codes ==>", pars(14, 6, p), codes(14, 6, p));
    rt::write(u, fmt, " => Background Bc(i) parameters and codes ==>", pars(26, 6, p), codes(26, 6, p));
    rt::write(u, fmt, " => Background D(i) parameters and codes ==>", pars(32, 6, p), codes(32, 6, p));
  }
  if (nba == 1 && !minus) {
    // With a = 1 and b, c and d at 0 the file's background is used unchanged; a = 2 and b = 5
    // would double it and add 5.
    rt::write(u, "(/,A,/,A,/)", " => Background read from file and transformed according to:",
              "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
    rt::write(u, "(A,/,/,10X,4F12.6,/,10X,4F12.2)", " => Background coefficients a,b,c,d and codes ==>",
              pars(14, 4, p), codes(14, 4, p));
  }
  if (s.Uni(p) == 1 && s.Npr(p) == 10) {
    // Tested before the general time-of-flight case because the slots change meaning with the
    // profile: slot 4 is the thermal zero here, but the 1/d coefficient in the branch below.
    rt::write(u, "(5(A,2F10.3,/))", " => T.O.F. Zero for Thermal spectrum and code : ", par(4, p), code(4, p),
              " => D-spacing to T.O.F. coefficient 1 and code: ", par(5, p), code(5, p),
              " => D-spacing to T.O.F. coefficient 2 and code: ", par(6, p), code(6, p),
              " => Cross-over position in s=1/d      and code: ", par(7, p), code(7, p),
              " => Width of the cross-over region    and code: ", par(8, p), code(8, p));
  } else if (s.Uni(p) == 1) {
    rt::write(u, "(A,2F10.3,/,A,2F10.3,/,A,2F10.3,/,A,F10.3)", " => D-spacing to T.O.F. coefficient dtt1 and code: ",
              par(2, p), code(2, p), " => D-spacing to T.O.F. coefficient dtt2 and code: ", par(3, p), code(3, p),
              " => D-spacing to T.O.F. coefficient dtt_1OverD and code: ", par(4, p), code(4, p),
              " => T.O.F. 2theta average detector angle      : ", s.TOF_2THETA(p));
  } else if (s.Uni(p) == 2) {
    // Slots 2 and 3 hold the energy conversion here, whereas angular patterns keep their
    // peak-shift parameters in the same places.
    rt::write(u, "(A,2F10.3,/,A,2F10.3,/,A,F10.3)", " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ",
              par(2, p), code(2, p), " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", par(3, p), code(3, p),
              " => X-rays Energy Dispersive 2theta detector angle: ", s.TOF_2THETA(p));
  } else if (s.PERP_PAR_DISPLACEMENT(p)) {
    rt::write(u, "(A,2F8.2,/,A,2F8.2)", " => Perpendicular Displacement parameter and code: ", par(2, p), code(2, p),
              " => Parallel      Displacement parameter and code: ", par(3, p), code(3, p));
  } else {
    rt::write(u, "(A,2F8.2,/,A,2F8.2)", " => Displacement peak-shift parameter and code: ", par(2, p), code(2, p),
              " => Transparency peak-shift parameter and code: ", par(3, p), code(3, p));
  }
}

// Divides the intensities of pattern p by a correction curve r(x) evaluated at each point and
// rescales the variances to match. It works in place, so calling it twice would correct twice.
// Options other than 1 and 2 leave the data alone.
void CORR_PROF(int32_t p) {
  auto& s = S();
  auto& A = POINT_ARRAYS;
  const int32_t n = s.TOF_CORR_NPTS(p);
  const int32_t option = WRITE_OUT_MOD.CORR_OPTION(p);
  // Table entries read beyond n by the option-2 terms come from the
  // 150-entry tables, as they stand.
  auto cy = [&](int32_t k) { return k <= Max_Correction_Entries ? s.TOF_CORR_Y(k, p) : 0.0f; };
  auto cx = [&](int32_t k) { return k <= Max_Correction_Entries ? s.TOF_CORR_X(k, p) : 0.0f; };
  // Counts the exponential pairs that follow the first three entries: n = 7 gives m = 2, pairs 4,5
  // and 6,7. Below four entries there are none.
  const int32_t m = n >= 4 ? (n - 2) / 2 : 0;
  const int32_t npts = s.NPTS(p);
  auto correct = [&](int32_t i) {
    const float x = A.TXV(i, p);
    float r = 0, v = 0;
    if (option == 1) {
      // Option 1 is a polynomial in x whose power is built up step by step. Entries 2 and 0.5 at x
      // = 4 give r = 2 + 0.5 * 4 = 4.
      float xk = 1.0f;
      for (int32_t k = 0; k < n; ++k) {
        r += cy(k + 1) * xk;
        v += cx(k + 1) * cx(k + 1) * xk * xk;
        xk *= x;
      }
    } else {
      // Option 2 starts with a constant plus a term that falls as the fifth power of x and is
      // damped by exp(-cy(3)/x^2); the loop then adds terms of the form cy(2j+2) * exp(-cy(2j+3) *
      // x^2).
      const float q = std::exp(-cy(3) / (x * x)) / std::pow(x, 5.0f);
      r = cy(1) + cy(2) * q;
      v = cx(1) * cx(1) + q * q * (cx(2) * cx(2) - cy(2) * cy(2) * cx(3) * cx(3) / (x * x));
      for (int32_t j = 1; j <= m; ++j) {
        const float e = std::exp(-cy(2 * j + 3) * x * x);
        r += cy(2 * j + 2) * e;
        v += e * e * (cx(2 * j + 2) * cx(2 * j + 2) - (cy(2 * j + 2) * x) * (cy(2 * j + 2) * x));
      }
    }
    // A correction of 0 cannot be divided out: the point keeps its values
    // (and its weight) rather than becoming infinite. A zero count adds no
    // variance term.
    if (r == 0.0f) return;
    // Keeps the uncorrected intensity, which both statements below need. With r = 4, y = 100, a
    // variance of 100 and v = 0, the point ends with a variance of 100/16 = 6.25 and an intensity
    // of 25.
    const float y = A.Y(i, p);
    A.VAR(i, p) = A.VAR(i, p) / (r * r) + (y != 0.0f ? v / y : 0.0f);
    A.Y(i, p) = y / r;
  };
  if (option == 2) {
#pragma omp parallel for schedule(static) num_threads(rt::Region_Team(50.0 * npts, rt::Operations_Per_Thread, npts))
    // The points can be shared among threads because correct(i) writes to point i alone and keeps
    // r and v local. The exponentials make this option the costly one; the polynomial below runs
    // on one thread.
    for (int32_t i = 1; i <= npts; ++i) correct(i);
  } else if (option == 1) {
    for (int32_t i = 1; i <= npts; ++i) correct(i);
  }
}

void Read_Pattern_Data(int32_t p) {
  auto& s = S();
  const int32_t job = s.Job(p);
  const int32_t maxpoint = RUN_ARRAYS.MaxPOINT;
  // Jobs -1, 0, 1 and 4 have observed data to read. For the others the point positions are laid
  // out from the range and the step.
  if (std::abs(job) < 2 || job == 4) {
    std::string line = rt::write_string("(A,I2)", " => Reading intensity file of pattern ", p);
    line += "  " + rt::trim(JOB_NAMES.DATA_FILE(p)) + rt::trim(JOB_NAMES.DATA_EXT(p));
    WRITE_MESSAGE(rt::trim(rt::fit(line, 256)));
    READ_PATTERN(p);
    // The correction comes before the weighting, so that the weighting options work on corrected
    // data, and unit variances, if chosen, replace whatever the correction left.
    if (s.Cor(p) == 2 && WRITE_OUT_MOD.CORR_KIND(p) == 2 &&
        (WRITE_OUT_MOD.CORR_OPTION(p) == 1 || WRITE_OUT_MOD.CORR_OPTION(p) == 2))
      CORR_PROF(p);
    // Profile option 1 is not kept for data without a constant step: it is replaced by -3 in the
    // settings, so later stages see the changed value.
    if (s.CONSTANT_STEP(p) == 0 && s.Prf(p) == 1) s.Prf(p) = -3;
    if (s.Iwg(p) == 2) {
      for (int32_t i = 1; i <= s.NPTS(p); ++i) POINT_ARRAYS.VAR(i, p) = 1.0f;
    } else if (s.Iwg(p) == 3) {
      CORRECT_VARIANCES(p, s.NPTS(p));
    }
    // Runs after every step that can change a variance, so no unusable value remains when the data
    // leave this branch.
    zero_unweightable_points(p);
    if (s.Ste(p) > 1)
      rt::write(Listing_Unit, "(A,I2)", " => The number of data points has been reduced by a factor of ", s.Ste(p));
    write_range(p);
  } else {
    s.CONSTANT_STEP(p) = 1;
    // One is added because both ends are points, and a half so that the cut to an integer rounds.
    // From 10 to 20 in steps of 0.05 this gives 201.5, hence 201 points, the last at 20.
    const float span = (s.Thmax(p) - s.Thmin(p)) / s.Step(p) + 1.5f;
    // A step of 0 or a range that gives no finite count is refused before
    // any point is laid out.
    if (!std::isfinite(span) || span > static_cast<float>(maxpoint) + 1.0f || span >= 2.0e9f) {
      // Converting a float that is infinite, NaN or beyond the integer range is undefined in C++,
      // so the message then shows 99999 in place of the count.
      stop_too_many_points(std::isfinite(span) && span < 2.0e9f ? static_cast<int32_t>(span) : 99999);
    }
    // A range that runs against its step makes span negative and yields 0 points rather than a
    // negative count.
    const int32_t npts = std::max(0, static_cast<int32_t>(span));
    s.NPTS(p) = npts;
    // Catches the border case the float test lets through: with a limit of 1000 a span of exactly
    // 1001 is not above 1001, yet gives 1001 points.
    if (npts > maxpoint) stop_too_many_points(npts);
    for (int32_t i = 1; i <= npts; ++i)
      POINT_ARRAYS.TXV(i, p) = s.Thmin(p) + static_cast<float>(i - 1) * s.Step(p);
  }
  // The older build knows no external temperature file.
  if (SEQUENTIAL_SETTINGS.TEMP_FILE_GIVEN && !Run_Mode.BROVENIX32) READ_EXTERNAL_TEMPERATURE(p);
  if (s.NPTS(p) > maxpoint) stop_too_many_points(s.NPTS(p));
  if (s.Nba(p) == 2 && s.Nba_Sign(p) < 0) {
    const float fw = s.Fourier_Window(p);
    const int64_t w = static_cast<int64_t>(std::round(fw));
    // The transform length is the smallest power of 2 that reaches twice the points plus window:
    // 3000 points and a window of 50 need 6100, so m becomes 8192. The 64-bit type leaves room for
    // the doubling.
    const int64_t e = 2 * (static_cast<int64_t>(s.NPTS(p)) + w);
    int64_t m = 2;
    while (m < e) m *= 2;
    // The padded length, not the number of points, has to fit, so a pattern well within the limit
    // can still be refused here. A length equal to the limit is accepted.
    if (m > maxpoint) {
      WRITE_MESSAGE_VALUES(" Too many data points for Fourier filtering, NPTS= ", s.NPTS(p), 0.0f, 1);
      WRITE_MESSAGE_VALUES("                                          FWINDOW= ", 0, fw, 2);
      WRITE_MESSAGE_VALUES(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ", static_cast<int32_t>(m), 0.0f, 1);
      WRITE_MESSAGE_VALUES(" M(2^k) should be less than ", maxpoint, 0.0f, 1);
      STOP_MESSAGE(" You should diminish your maximum 2Theta/TOF/En ! ", 1);
    }
  }
}

void Write_Data_Stage() {
  auto& s = S();
  // A new problem reads its Laue files afresh.
  LAUE_DATA.reset();
  if (s.Cry == 0) write_background_points_and_regions();
  // The scattering tables are filled as they are listed, so this call is needed even by a reader
  // who cares only for the calculation.
  write_supplied_scattering();
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p)
    if (s.Res(p) != 0) WRITE_RESOLUTION(p);
  rt::write(Listing_Unit, "(A,I5)", " => Number of Least-Squares parameters varied: ", RUN_ARRAYS.N_Refined);
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) {
    // Patterns of integrated intensities have no profile to read and are passed over, except Laue
    // patterns, which get their own account.
    if (JOB_NAMES.INT_PATTERN(p) && s.Uni(p) != 10) continue;
    rt::write(Listing_Unit, "(/,A)", " =>--------------------------->");
    rt::write(Listing_Unit, "(A,I3)", " =>------->  PATTERN number:", p);
    rt::write(Listing_Unit, "(A)", " =>--------------------------->");
    if (s.Uni(p) == 10) {
      write_laue_conditions(p);
      // A Laue pattern is finished at this point: its parameter slots have other meanings than
      // those listed by Write_Global_Parameters, and it has no profile to read.
      continue;
    }
    // Listed before the data are read, so a refined wavelength is already stored in Lambda1 and
    // Lambda2 when Read_Pattern_Data starts.
    Write_Global_Parameters(p);
    Read_Pattern_Data(p);
  }
}

}  // namespace brovenix
