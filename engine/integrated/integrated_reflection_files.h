// Files of the reflections of an integrated-intensity phase: the
// integrated-intensity file "<code>.int" in the reader's layout (also the
// simulated data of a Cry 4 run), the reflection file for plotting
// ("<code>.prf", by Prf) and the lines of the Fourier and maximum-entropy
// files (by Fou), written during the walk of WRITE_REFLECTIONS.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brovenix {

// Writes the phase's reflections of the pattern as "<code>.int" (replacing
// it): title, format line, wavelength block, propagation vectors, then one
// line per reflection with FOBS, the pseudo-sigma 0.1, code 1, CORR and q.
// The reflections are the phase's block of the pattern.
void WRITE_INT_FILE(int32_t phase, int32_t pattern);

// One line of an integrated-intensity file: h, k, l, the vector number (a
// phase with propagation vectors), the value and its sigma, the code, the
// extinction y and q.
struct Int_File_Row {
  std::array<int32_t, 3> h{};
  int32_t ivk = 0;
  float g = 0.0f, sigma = 0.0f;
  int32_t code = 1;
  float y = 1.0f, q = 0.0f;
};
// The lines of an integrated-intensity file of phase f in pattern n in the
// reader's layout, header Itypdata as given, then the rows (none for a
// superspace phase with propagation vectors).
void Write_Int_File_Lines(int unit, int32_t f, int32_t n, int32_t itypdata, const std::vector<Int_File_Row>& rows);
// Stops the run before an integrated-intensity file is written when one of
// its values is not a finite number (an overflowing calculation): the file
// would be unreadable.
void Refuse_Int_File_Rows_Not_Finite(const std::vector<Int_File_Row>& rows, const std::string& name);

// The reflection file for plotting of one phase (mode 1 of WRITE_REFLECTIONS
// when Prf is not 0 and Ipr is not -2): rows collected during the walk,
// written sorted by sin(theta)/lambda when closed.
class Plot_Reflection_File {
 public:
  // Opens "<code><suffix>[phase].prf" and writes its head; a failed open
  // stops the run. nmod 1 to 3: a superspace phase with that many modulation
  // vectors, whose rows carry h k l and nmod satellite indices (else h k l ivk).
  void Open(int32_t pattern, int32_t phase, int32_t nmod = 0);
  bool is_open() const { return open_; }
  void Add(const std::vector<int32_t>& index, const std::string& info, float stl, float gobs, float gcal, float sigma,
           float dif_sigma);
  // Sorts, writes and closes.
  void Close();

 private:
  struct Row {
    std::vector<int32_t> index;
    std::string info;
    std::array<float, 5> values{};
  };
  bool open_ = false, flipping_ = false;
  int unit_ = 0;
  int32_t nmod_ = 0;
  std::vector<Row> rows_;
};

// One member of an overlap group as the Fourier lines need it.
struct Fourier_Member {
  int32_t row = 0;    // reflection row of the pattern
  float scale = 1.0f;  // scale (or domain multiplier) of its code
};

// Set-up of the Fourier output of a phase in mode 1 (the phase line of
// |Fou| 1 and 2). The Fourier file is the job's ".fou" unit opened by the
// output driver.
void Start_Fourier_Output(int32_t pattern, int32_t phase);
// The Fourier (and maximum-entropy) lines of a group that the reflection
// `closing` closes: gobs and sum_calc are the group's observed and summed
// calculated intensities, flag the reflection's exclusion flag.
void Write_Fourier_Group(int32_t pattern, int32_t phase, const std::vector<Fourier_Member>& members, int32_t closing,
                         float gobs, float sum_calc, const std::string& flag);
// After the last phase of the job: closes the files of |Fou| 6; with Fou 5
// the Fourier file is flushed, merged into its unique reflections
// (MERGE_REFLECTIONS with the symmetry of phase 1) and closed.
void Finish_Fourier_Output(int32_t pattern);

// The unit of the maximum-entropy data file whose head the output driver has
// written for the phase (|Fou| 6); 0 when none.
inline int32_t Maximum_Entropy_Unit = 0;

}  // namespace brovenix
