// Laue and monochromatic raw-intensity data of single-crystal patterns (Uni
// 10): the reader of the intensity files (READ_LAUE_DATA), the unique
// reflections of the measured phases with the assignment of every
// observation to one of them and the wavelength histogram
// (LAUE_LAMBDA_HISTOGRAM), and the module data that the Laue intensity
// calculation and the reflection listing share with them.
//
// Names and where they live:
//   observations of a pattern       -> REFLECTION_ARRAYS, from slot MaxREFLX downward:
//                                      IREFS, FOBS, SIGM, IHKL (ivk), Code_ph, ICOD, REFS 3
//                                      (4 (d/lambda)^2), 4 (sin theta/lambda), 5 (lambda),
//                                      HALFL (d), HALFG, ALFI, BETI (the angle nu), SL_I, DL_I
//   file of an observation          -> POINT_ARRAYS.IWW(slot, pattern)
//   unique reflection of an observation -> POINT_ARRAYS.KR(slot, pattern) (0: none)
//   statistics of a phase           -> PHASE_SETTINGS.Nobserv, SumF2, SumF2w, SumF, MeanVariance ...
//   unique lists, correction lists, -> LAUE_DATA (below)
//   fixed incident spectrum
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>


namespace brovenix {

// One unique reflection of a measured phase.
struct Laue_Unique_Reflection {
  std::array<int32_t, 3> hkl{};
  float stl = 0.0f;     // sin(theta)/lambda
  int32_t kvec = 0;     // propagation vector (0: fundamental)
  bool observed = false;
  float f2 = 0.0f;      // F^2 of the last intensity calculation
  float f2_mag = 0.0f;  // its magnetic part
};

// One entry of the correction lists (one per used observation of the last
// phase calculated).
struct Laue_Correction {
  std::array<int32_t, 3> hkl{};
  float lambda = 0.0f, flux = 1.0f, absorption = 1.0f, efficiency = 1.0f, extinction = 1.0f;
};

struct LAUE_DATA_Type {
  // The intensity files of a pattern are read by the first phase that asks
  // for them; cleared with every new problem.
  std::array<bool, 80> Laue_Data_Read{};
  // Column of the unique lists of each phase (0: the phase is measured in no
  // Laue pattern); the statistics and the intensity calculation both number
  // the columns through it.
  std::array<int32_t, 16> Column_Of_Phase{};
  std::vector<std::vector<Laue_Unique_Reflection>> Unique;  // per column
  std::vector<Laue_Correction> Corrections;                 // Corr_Count = size
  // The fixed incident spectrum of a pattern (Inc_Spect 2): the
  // wavelengths (HIST_LAMBDA) and their fluxes, N_HISTOGRAM = size.
  std::array<std::vector<float>, 80> Hist_Lambda;
  std::array<std::vector<float>, 80> Hist_Flux;
  void reset() { *this = LAUE_DATA_Type{}; }
};
inline LAUE_DATA_Type LAUE_DATA;

// The histogram of observed wavelengths written by the statistics.
inline constexpr const char* Laue_Histogram_File = "exp_wavelength_histogram.dat";

// Reads the intensity files of pattern n for phase p (once per pattern: a
// later phase of the same pattern gets no reflections), stores the
// observations from the top of the reflection arrays downward, counts the
// observed ones and writes the account and the weighting scheme to the
// listing. Too many reflections, none at all, an index outside -128..127, a
// missing file or title line stop the run.
void READ_LAUE_DATA(int32_t n, int32_t p);

// The unique reflections of every phase measured in a Laue pattern within
// the patterns' sin(theta)/lambda range, then, per Laue pattern, the
// assignment of each observation (KR), the counts of assigned, unassigned
// and never measured reflections (console) and the histogram file.
void LAUE_LAMBDA_HISTOGRAM();
void LAUE_REFLECTION_STATISTICS(int32_t n);

}  // namespace brovenix
