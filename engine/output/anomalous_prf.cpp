// The simulated anomalous-difference files: the calculated profile of a
// resonant pattern redone with the structure factors of the non-resonant
// reference, a non-resonant pattern drawn from it with counting noise, and
// the differences as a block-layout profile file and a graphics file.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystlib/numerics/zorl_random_deviates.h"
#include "engine/input/reflection_generation.h"
#include "engine/output/anomalous_files.h"
#include "engine/output/output_driver.h"
#include "engine/output/program_input_files.h"
#include "engine/profiles/background_point.h"
#include "engine/profiles/profile_shapes.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/run_clock.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Simulates what the resonant pattern would look like with the structure factors of the reference,
// and writes how far the real one departs from it. WRITE_ANOMALOUS_PRF nets and scales the
// observed points, has ANOMALOUS_NONRES_PROFILE rebuild the Bragg profile, draws Poisson counts
// from it and passes the differences to a profile block and a graphics file. The rebuild depends
// on pairing reflections of the two patterns by their packed index words. Noise must be drawn
// before the profile is scaled, as it applies to raw counts.
int32_t listed_reflections(int32_t p) {
  int32_t t = 0;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
    if (!PHASE_SETTINGS.PHASE_EXCLUDED(ph)) t += PHASE_PATTERN_PARAMETERS.NREF_PHASE(ph, p);
  return t;
}

int32_t phase_of(int32_t word) {
  int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
  Unpack_Irefs(word, h, k, l, code, phase);
  return phase;
}

}  // namespace

// out must hold at least NPTS(r) values. Reflections without a partner in n contribute nothing,
// and points without reflections stay 0.
void ANOMALOUS_NONRES_PROFILE(int32_t r, int32_t n, std::span<float> out) {
  const auto& R = REFLECTION_ARRAYS;
  const auto& P = POINT_ARRAYS;
  std::fill(out.begin(), out.end(), 0.0f);
  const int32_t tr = listed_reflections(r), tn = listed_reflections(n);
  // Partner of each reflection of r among those of n; the lists run in the
  // same order, so the search goes on a few places before the last match.
  std::vector<int32_t> map(static_cast<size_t>(std::max(RUN_ARRAYS.MaxREFLX, tr)) + 1, 0);
  // Equal packed words make a pair; 0 in map means no partner. An unmatched reflection leaves b
  // where it was.
  for (int32_t k = 1, b = 1; k <= tr; ++k) {
    for (int32_t j = b; j <= tn; ++j) {
      if (R.IREFS(j, n) == R.IREFS(k, r)) {
        map[static_cast<size_t>(k)] = j;
        // A match at j = 20 restarts the next search at 15, which tolerates small differences in
        // order; up to j = 6 it restarts at 1.
        b = j >= 6 ? j - 5 : 1;
        break;
      }
    }
  }
  const int64_t v = RUN_ARRAYS.MaxREFLX;
  const int32_t npts = PATTERN_SETTINGS.NPTS(r);
  for (int32_t phi = 1; phi <= RUN_ARRAYS.Nph; ++phi) {
    for (int32_t i = 1; i <= npts; ++i) {
      const int64_t w = P.KR(i, r);
      if (v <= 0 || w == v) continue;
      // KR packs the first and last contributing reflection as first + v * last: with v = 1000,
      // the word 12007 gives 7 and 12. A zero or reversed bound means the point is skipped.
      const int64_t first = w % v, last = (w / v) % v;
      if (first == 0 || last == 0 || last < first) continue;
      const float x = P.TXV(i, r);
      float sum = 0.0f;
      for (int64_t k = first; k <= last; ++k) {
        const auto l = static_cast<int32_t>(k);
        // The range can mix phases, so each pass takes only its own reflections and none is added
        // twice.
        if (phase_of(R.IREFS(l, r)) != phi) continue;
        const int32_t m = l < static_cast<int32_t>(map.size()) ? map[static_cast<size_t>(l)] : 0;
        if (m == 0) continue;
        // The shape term comes from reflection l of r, while the squared structure factor comes
        // from its partner m in n.
        sum += Reflection_Profile_Term(r, phi, l, x) * R.FF(m, n);
      }
      out[static_cast<size_t>(i - 1)] += sum;
    }
  }
}

// npts sizes all the vectors, including the one ANOMALOUS_NONRES_PROFILE fills, so it must not be
// below NPTS(r).
void WRITE_ANOMALOUS_PRF(int32_t r, int32_t n, int32_t npts) {
  const auto& s = PATTERN_SETTINGS;
  const auto& P = POINT_ARRAYS;
  const auto N = static_cast<size_t>(std::max(npts, 0));
  std::vector<float> ores(N), cres(N), cnon(N), onon(N);
  float h = 0.0f;
  for (size_t i = 0; i < N; ++i) {
    ores[i] = P.Y(static_cast<int32_t>(i + 1), r) - BKG_AT_POINT(static_cast<int32_t>(i + 1), r);
    // Starting from the first value rather than 0 lets h be negative when all net points are.
    h = i == 0 ? ores[i] : std::max(h, ores[i]);
  }
  // A pattern without a positive net observed point is written unscaled.
  const float sc = h > 0.0f ? 100.0f / h : 1.0f;
  for (size_t i = 0; i < N; ++i) {
    ores[i] *= sc;
    cres[i] = P.YC(static_cast<int32_t>(i + 1), r) * sc;
  }
  ANOMALOUS_NONRES_PROFILE(r, n, cnon);
  const std::array<int32_t, 8> seed{};
  INIT_RANDOM_SEED(seed);
  for (size_t i = 0; i < N; ++i) {
    const float b = BKG_AT_POINT(static_cast<int32_t>(i + 1), r);
    // Background belongs in the mean, since counting noise acts on the total. With a profile of 40
    // and b = 10 the mean is 50; a draw of 53 leaves 43 net, scaled afterwards.
    const int32_t k = zorl::Random_Poisson(cnon[i] + b);
    onon[i] = (static_cast<float>(k) - b) * sc;
    cnon[i] *= sc;
  }
  std::vector<float> dobs(N), dcal(N);
  for (size_t i = 0; i < N; ++i) {
    dobs[i] = ores[i] - onon[i];
    dcal[i] = cres[i] - cnon[i];
  }
  const auto [e, ymin, ymax] = Differences_Range(dobs, dcal);

  int32_t nk = 0;
  // Propagation vectors are summed over the phases not excluded, the same selection
  // listed_reflections makes.
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
    if (!PHASE_SETTINGS.PHASE_EXCLUDED(ph)) nk += PHASE_SETTINGS.Nvk(ph);
  rt::open(Profile_File_Unit, rt::Open{.file = Anomalous_File_Name(r, n, ".prf"), .status = rt::Status::Replace,
                                       .action = rt::Action::Write});
  Prf_Block b;
  b.n = r;
  b.reflections = listed_reflections(r);
  b.vectors = nk;
  b.title = "Anomalous-Difference patterns for : " + Job_Title_Text();
  b.zero = s.PATTERN_PARAMS(1, r);
  b.instrument = {s.Lambda1(r), s.Lambda2(r), s.PATTERN_PARAMS(1, r), s.PATTERN_PARAMS(2, r), s.PATTERN_PARAMS(3, r)};
  b.intensity_format = "(8(F7.3,1X))";
  // The block carries the observed and calculated differences, not the patterns themselves.
  b.first = dobs;
  b.second = dcal;
  Write_Prf_Block(b);
  rt::close(Profile_File_Unit);

  Pgf_File pf;
  pf.main_legend = {rt::trim(JOB_NAMES.JOB_TITLE), "Anomalous dispersion patterns for : " + Job_Title_Text()};
  pf.x_legend = "# X LEGEND TEXT   : 2Theta (degrees)";
  pf.xmin = s.Thmin(r);
  pf.xmax = s.Thmax(r);
  pf.ymin = ymin;
  pf.ymax = ymax;
  // Must agree with the four curves listed below.
  pf.count_line = "# NUMBER OF PATTERNS:            4          ";
  std::vector<float> x(N), shifted(N);
  for (size_t i = 0; i < N; ++i) {
    x[i] = P.TXV(static_cast<int32_t>(i + 1), r);
    // Equals e + dcal[i], the calculated difference moved by the common shift.
    shifted[i] = e + cres[i] - cnon[i];
  }
  const std::string pair = rt::trim(JOB_NAMES.DATA_FILE(r)) + " minus " + rt::trim(JOB_NAMES.DATA_FILE(n));
  pf.curves = {
      {1, " Observed: " + pair, " Yobs(res) ", "#              SIZE : 1.5", "#          RGBCOLOR : RGB(  0,  0,255)", 0, x,
       ores},
      {2, " Observed: " + pair, " Ycal(res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  0,  0,255)", 1, x,
       cres},
      {3, " Observed: " + pair, " Ycal(non-res) ", "#              SIZE : 0.0", "#          RGBCOLOR : RGB(  255,  0,0)",
       1, x, cnon},
      {4, " Calculated: " + pair, "  Ycal(res)-Ycal(non-res)", "#              SIZE : 0.0",
       "#          RGBCOLOR : RGB(  0,  0,  0) ", 1, x, shifted}};
  Write_Pgf_File(Anomalous_File_Name(r, n, ".pgf"), pf);
}

}  // namespace brovenix
