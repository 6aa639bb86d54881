// The main listing writer WRITE_OUT_MOD: WRITE_OUT writes the account of the
// run's conditions into the listing (unit 7) and the summary (unit 8), echoes
// the control settings to <code>.rpa, reads the data of every pattern and
// computes its initial background on the way. Its sections are routines of
// their own so that each can be run alone:
//   listing_conditions.cpp  pattern conditions, output options, instrument settings
//   listing_data_stage.cpp  background points, scattering data, global parameters, data reading
//   listing_variances.cpp   variance-correction file and external temperature file
//   listing_background.cpp  additional background profiles and the initial background
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/job_names.h"
#include "runtime/array.h"

namespace brovenix {

// Capacity of the intensity-correction tables of a pattern.
constexpr int32_t Max_Correction_Entries = 150;

// Switches and tables the listing writer derives and leaves for the cycles.
struct WRITE_OUT_MOD_Type {
  // (Nba = 1, sign +1) or (Nba = 2 or 3, sign -1): the background is not a
  // list of points; set at each pattern's head.
  rt::FixedArray<bool, Pattern_Dim> BKG_NOT_POINTS{};
  // 1 for an X-ray pattern (Job 0, and 2 in a profile job).
  rt::FixedArray<int32_t, Pattern_Dim> XRAY_PATTERN{};
  // Column of the anomalous-dispersion table chosen by lambda1 (1 Cr .. 5 Ag), 0 otherwise.
  rt::FixedArray<int32_t, Pattern_Dim> ANOM_WAVE_INDEX{};
  // Intensity-correction file of each pattern (Cor 2 only: kind and option).
  rt::FixedArray<int32_t, Pattern_Dim> CORR_KIND{};
  rt::FixedArray<int32_t, Pattern_Dim> CORR_OPTION{};
  // A pattern asked for its calculated pattern in a separate file (Ls1 = 2).
  bool CALC_OUTPUT_SWITCH = false;
  // The numerical-profile file was read in this call of WRITE_OUT.
  bool NUM_PROFILE_READ = false;

  void reset() { *this = WRITE_OUT_MOD_Type{}; }
};
inline WRITE_OUT_MOD_Type WRITE_OUT_MOD;

// Always returns or stops through STOP_MESSAGE; the per-phase part of the
// listing is not built yet and stops the run with Stop_Step_Not_Available.
void WRITE_OUT();

// The run title as listed: TITLE without a leading "COMM" and trailing blanks.
std::string Listing_Title();

// Sections of WRITE_OUT, in the order it calls them.
void Write_Pattern_Conditions();   // data-file lines, title, conditions of every pattern, search size
void Write_Output_Options();       // side files, .rpa echo, output options
void Write_Instrument_Settings();  // data formats, wavelengths, cycles, relaxation, low-angle line
void Write_Data_Stage();           // background points .. data of every pattern
void Write_Global_Parameters(int32_t pattern);
void Read_Pattern_Data(int32_t pattern);
// The intensity correction of a Cor = 2, kind 2 file applied to the
// observations of one pattern (options 1 and 2).
void CORR_PROF(int32_t pattern);
// Variance correction of a pattern with Iwg = 3 (n: its point count).
void CORRECT_VARIANCES(int32_t pattern, int32_t n);
// Sample temperature from the sequential mode's "-temp" file.
void READ_EXTERNAL_TEMPERATURE(int32_t pattern);
void Read_Background_Profiles();   // the additional ".bac" profiles of every pattern
void Initial_Background();         // BK of every point of every pattern, ANOM_WAVE_INDEX

// Writes one record set to the listing and then to the summary.
template <class... A>
void Write_Listing_And_Summary(const char* fmt, const A&... a);

}  // namespace brovenix

#include "runtime/format.h"
#include "engine/run/job_files.h"

namespace brovenix {
template <class... A>
void Write_Listing_And_Summary(const char* fmt, const A&... a) {
  rt::write(Listing_Unit, fmt, a...);
  rt::write(Summary_Unit, fmt, a...);
}
}  // namespace brovenix
