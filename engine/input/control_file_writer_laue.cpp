// The block of a Laue or monochromatic single-crystal pattern (Uni 10) in the
// written control file: set counts and model switches, intensity files, the
// pattern's VARY and FIX lines, incident spectrum, absorption and detector
// efficiency coefficients.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_writer.h"
#include "engine/input/control_file_writer_support.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace brovenix {

using namespace pcr_writer;

namespace {

// Writes the control-file block of one pattern from the shared settings S(). Write_Pcr_Laue_Block
// reads three model switches, prints them on the first value line, and then uses the same three to
// choose the coefficient sections, so the printed switches and the sections below agree.
// Coefficient values lie in one table of slots per pattern, with codes in a parallel table, and
// pattern_values copies an inclusive slot range from either. Efficiency holds slots 1 to 12,
// absorption 13 to 40 and the incident spectrum 41 upwards, so the three models can be active
// together without sharing a slot.
std::vector<float> pattern_values(int32_t pattern, int32_t first, int32_t last, bool codes) {
  std::vector<float> out;
  for (int32_t s = first; s <= last; ++s)
    out.push_back(codes ? S().PATTERN_CODES(s, pattern) : S().PATTERN_PARAMS(s, pattern));
  return out;
}

}  // namespace

void Write_Pcr_Laue_Block(int32_t unit, int32_t k) {
  PATTERN_SETTINGS_Type& s = S();
  const int32_t spectrum = s.Inc_Spect(k), absorption = s.Abs_Model(k), efficiency = s.Det_Eff(k);
  const char* columns = "  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    Delta(SinT/Lamb)";
  // Only the all-zero triple is headed as monochromatic; one non-zero switch is enough for the
  // Laue heading. The value line after the headings has the same layout in both cases.
  if (spectrum == 0 && absorption == 0 && efficiency == 0) {
    line(unit, "!   Information about Monochromatic multiphasic single crystals");
    line(unit, std::string("! SXtal_Sets") + columns);
  } else {
    line(unit, "!   Information about Laue patterns");
    line(unit, std::string("! Laue_Sets ") + columns);
  }
  pcr_writer::write(unit, "(4I10,3F17.5)", s.Laue_Sets(k), spectrum, absorption, efficiency, s.Thmin(k), s.Thmax(k),
                    s.SinTL_Step(k));
  line(unit, "!   List of Intensity files:");
  // Names are taken from indices 1 to 10 at most, and a count of zero writes just the heading.
  for (int32_t i = 1; i <= std::min(s.Laue_Sets(k), 10); ++i) line(unit, "     " + rt::trim(s.Intensity_Files(i, k)));
  if (s.VARY_GIVEN(k)) {
    line(unit, "!");
    line(unit, rt::trim(s.VARY_LINE(k)));
  }
  if (s.FIX_GIVEN(k)) {
    line(unit, rt::trim(s.FIX_LINE(k)));
    line(unit, "!");
  }
  // Values 1 and 2 select a model, while any other non-zero value is itself the number of
  // histogram points: 25 asks for 25 rows of position, flux and code.
  if (spectrum == 1) {
    line(unit, "!");
    line(unit, "! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
    line(unit, "! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
    line(unit, "!   Lambda_min     Lambda_max    Lambda_norm");
    pcr_writer::write(unit, "(3F15.5)", s.Lambda_min(k), s.Lambda_max(k), s.Lambda_norm(k));
    line(unit, "!");
    // Ten rows of six: first runs 41, 47 and so on to 95, whose row ends at slot 100. That gives
    // the 60 values named in the heading.
    for (int32_t first = 41; first <= 95; first += 6) pcr_writer::write(unit, "(6F12.5)", pattern_values(k, first, first + 5, false));
  } else if (spectrum == 2) {
    line(unit, "! The incident spectrum is fixed and stored in the file below");
    line(unit, "W_HISTOGRAM  " + rt::trim(s.Intensity_Curve_File(k)));
    line(unit, "!");
  } else if (spectrum != 0) {
    line(unit, "!");
    line(unit, "! Histogram coefficients for interpolating the incident spectrum ");
    line(unit, "!    Wavelength         Flux             Code");
    // The positions share the 378-entry table of background points; the
    // fluxes run from slot 41 up to the last pattern slot.
    for (int32_t i = 1; i <= std::min({spectrum, 378, Max_Pattern_Slots - 40}); ++i)
      pcr_writer::write(unit, "(2F15.5,F15.2)", s.BKG_POS(i, k), s.PATTERN_PARAMS(40 + i, k), s.PATTERN_CODES(40 + i, k));
  }
  if (absorption == 1) {
    line(unit, "!");
    line(unit, "! Coefficients for modelling the absorption correction");
    line(unit, "! A, B, C, D coefficients (exponential) and codes");
    // Slots 13 to 16 go out twice, as values and then as codes. The Chebychev slots 17 to 40 below
    // are written as values only.
    pcr_writer::write(unit, "(4F12.5)", pattern_values(k, 13, 16, false));
    pcr_writer::write(unit, "(4F12.2)", pattern_values(k, 13, 16, true));
    line(unit, "! Absorption Chebychev coefficients for horizontal variable ");
    line(unit, "! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
    for (int32_t first : {17, 23}) pcr_writer::write(unit, "(6F12.5)", pattern_values(k, first, first + 5, false));
    line(unit, "! Absorption Chebychev coefficients for vertical variable ");
    for (int32_t first : {29, 35}) pcr_writer::write(unit, "(6F12.5)", pattern_values(k, first, first + 5, false));
    line(unit, "!");
  } else if (absorption == 2) {
    line(unit, "!");
    line(unit, "! Absorption Coefficients for pseudo-spherical correction ");
    // This model takes six slots from 13 on, so 17 and 18 belong to the pseudo-spherical
    // correction here and to the horizontal Chebychev terms under model 1.
    pcr_writer::write(unit, "(6F12.5)", pattern_values(k, 13, 18, false));
    pcr_writer::write(unit, "(6F12.2)", pattern_values(k, 13, 18, true));
  }
  if (efficiency == 1) {
    line(unit, "!");
    line(unit, "! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
    // The job type changes only the comment; the twelve coefficients below are written in the same
    // way for each job.
    if (s.Job(k) == 0 || s.Job(k) == 2) line(unit, "! The First coefficient is the synchrotron polarisation: rho ");
    for (int32_t first : {1, 7}) pcr_writer::write(unit, "(6F12.5)", pattern_values(k, first, first + 5, false));
  }
}

}  // namespace brovenix
