// Wall time of one least-squares cycle of whole jobs read by the engine from
// their control files, against the least any engine must do in the same run:
// a plain loop that evaluates the same pseudo-Voigt profiles at the same
// points with their derivatives, spreads them over the same refined
// parameters and accumulates the same normal matrix; and how the cycle and
// its point loop scale with the threads.
//
// Jobs: the SiC + Zn example (examples/sic-zn with the points that
// scripts/generate.d/sic-zn-data writes into the build folder; skipped when
// they are missing), a synthetic two-phase pattern of 100,001 points with 61
// refined parameters and a synthetic three-phase pattern of 400,001 points
// with 69, written here. A cycle is what the cycle driver does in every cycle
// after the first: background, profiles with the normal matrix, global
// chi-square, solution, and the end of the cycle (shifts and its reports).
// Each time is the median of at least ten cycles.
//
// Counters, on 1, 2, 4, 8, ... threads up to all threads (OMP_NUM_THREADS,
// else every processor): "cycle_ms_<T>t" and "point_loop_ms_<T>t", their
// speedups over one thread "speedup_cycle_<T>t" and
// "speedup_point_loop_<T>t"; with all threads "speedup" (the cycle),
// "speedup_point_loop", "parallel_efficiency" (speedup over the thread
// count), "speedup_whole_team" and "speedup_point_loop_whole_team" (the
// teams kept whole however busy the machine is; they otherwise size
// themselves to the free processors), the time outside the point loop
// ("serial_ms_all_threads", its share of the cycle and its four parts), and
// "ratio_1_thread" and "ratio_all_threads" (cycle over plain loop),
// "private_work_slowdown_all_threads" (how much slower a thread's own work,
// sharing nothing, runs with all threads at work than alone; see
// Private_Work_Slowdown) and "speedup_ceiling_all_threads" (the thread count
// over it: what a loop that lost nothing to its sharing would reach). Targets:
// ratios of at most 2; with all threads never slower than with one; on 32
// idle processors the 100,001-point point loop at least 16 times and its
// cycle at least 10 times faster than on one.
//
// The bound: the work no cycle avoids is the normal matrix, the product of
// the N x P weighted derivative block with itself. The block the engine's own
// point loop accumulates (every point it adds to the normal equations, its
// derivatives times the square root of its weight, copied out in one cycle
// through NORMAL_ROW_WATCH) goes through OpenBLAS's tuned symmetric rank-k
// update (dsyrk, double precision, one thread): "bound_ms_1_thread", and that
// time over the thread count, "bound_ms_all_threads" (OpenBLAS does not
// spread this shape over threads); "ratio_bound_1_thread" and
// "ratio_bound_all_threads" are the cycle over them (goals: 1.5 and 2), and
// "bound_rows" is N. No loop of the team beats the bound over the threads by
// more than the private work's slowdown allows: "adjusted_bound_ms_all_threads"
// is that bound times private_work_slowdown_all_threads, and
// "ratio_adjusted_bound_all_threads" the all-thread cycle over it (goal 1.3).
// On a busy machine the team follows the free processors: "team_all_threads"
// is the median team of the all-thread cycles (the bound still counts every
// thread).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cblas.h>

#include "bench/bench_timing.h"
#include "bench/refinement/cycle_bench_support.h"
#include "engine/input/control_file_reader.h"
#include "engine/input/intensity_corrections.h"
#include "engine/listing/listing_writer.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/profiles/tch_widths.h"
#include "engine/refinement/cycle_background.h"
#include "engine/refinement/end_of_cycle.h"
#include "engine/refinement/point_contributions.h"
#include "engine/refinement/refinement_cycle.h"
#include "engine/refinement/solution_step.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "engine/run/store_registry.h"
#include "runtime/stop.h"
#include "runtime/text.h"
#include "runtime/units.h"

#ifndef MORVELAN_SOURCE_DIR
#error "MORVELAN_SOURCE_DIR must name the source folder"
#endif
#ifndef MORVELAN_BUILD_DIR
#error "MORVELAN_BUILD_DIR must name the build folder"
#endif

namespace {

using namespace brovenix;
using namespace cycle_bench;

// The synthetic jobs: the two phases of the example, and for the larger job
// NaCl as a third, over 5-150 degrees in `points` steps (100,001 points:
// steps of 0.00145), 40 background points, zero and the two displacement
// terms, and per phase scale, cell, U, V, W, Eta0, X and the overall B (and
// March-Dollase for Zn): 61 parameters with two phases, 69 with three.
void Write_Synthetic_Job(const fs::path& folder, int32_t points, bool third_phase) {
  const float first = 5.0f, step = 145.0f / static_cast<float>(points - 1);
  {
    std::ofstream dim(folder / "brovenix.dim");
    dim << "MaxPOINT = " << points + 20000 << " !\nMaxREFLX = 20000 !\nMaxPARAM = 500 !\nMaxOVERL = 2024 !\n";
  }
  {
    std::ofstream dat(folder / "big.dat");
    dat << "! synthetic pattern of the job-cycle benchmark\n";
    char line[64];
    std::snprintf(line, sizeof line, "  %.5f  %.7f  %.5f\n", first, step, first + step * (points - 1));
    dat << line;
    for (int32_t i = 0; i < points; ++i) {
      const double x = first + step * i;
      dat << static_cast<int>(60.0 + 25.0 * std::sin(x / 7.0) + 400.0 * std::exp(-std::pow(std::fmod(x, 3.7) - 1.8, 2) / 0.004))
          << ((i % 10 == 9) ? "\n" : " ");
    }
    dat << "\n";
  }
  std::ofstream pcr(folder / "big.pcr");
  pcr << "Synthetic pattern of the job-cycle benchmark\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   0   5   " << (third_phase ? 3 : 2) << "  42   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n"
         " 1.540560 1.540560  0.00000   60.000 10.0000  0.8000  0.0000    0.00    0.0000  0.0000\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
  char line[160];
  // NCY 999: the most the control file's columns and its range hold (the
  // benchmark then sets a count no cycle reaches: no final writes)
  std::snprintf(line, sizeof line, "  999  0.10  1.00  1.00  1.00  1.00  %10.5f %11.7f %10.5f   0.000   0.000\n", first,
                step, first + step * (points - 1));
  pcr << line << "!2Theta  Background  Code\n";
  int32_t code = 4;  // 1 to 3: zero and the displacement terms
  for (int32_t i = 0; i < 42; ++i) {
    const double x = first + (first + step * (points - 1) - first) * i / 41.0;
    const bool refined = i > 0 && i < 41;
    std::snprintf(line, sizeof line, "  %10.4f   60.00  %8.2f\n", x, refined ? 10.0 * code + 1.0 : 0.0);
    if (refined) ++code;
    pcr << line;
  }
  auto c = [&code]() { return std::to_string(10 * code++ + 1) + ".00"; };
  pcr << "!\n    " << (third_phase ? 69 : 61) << "    !Number of refined parameters\n"
         "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n"
         "  0.00000   11.0 0.00000   21.0 0.00000   31.0 0.000000    0.00   0\n"
         "!  Data for PHASE number:   1\nSiC\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
         "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0\n"
         "F -4 3 m                 <--Space group symbol\n"
         "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
         "Si     SI     0.00000  0.00000  0.00000  0.50000   0.04167   0   0   0    0\n"
         "                 0.00     0.00     0.00     0.00      0.00\n"
         "C      C      0.25000  0.25000  0.25000  0.50000   0.04167   0   0   0    0\n"
         "                 0.00     0.00     0.00     0.00      0.00\n"
         "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
         "  0.0050   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
         "  " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
         "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
         "   0.020000  -0.010000   0.050000   0.001000   0.000000   0.000000   0.000000    0\n"
         "  " << c() << " " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
         "!     a          b         c        alpha      beta       gamma\n"
         "   4.350000   4.350000   4.350000  90.000000  90.000000  90.000000\n";
  const std::string sic_a = c();
  pcr << "  " << sic_a << " " << sic_a << " " << sic_a << " 0.0 0.0 0.0\n"
         "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "     0.00     0.00     0.00     0.00     0.00     0.00\n"
         "!  Data for PHASE number:   2\nZn\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
         "   1   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0\n"
         "P 63/m m c               <--Space group symbol\n"
         "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
         "Zn     ZN     0.33333  0.66667  0.25000  0.50000   0.08333   0   0   0    0\n"
         "                 0.00     0.00     0.00     0.00      0.00\n"
         "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
         "  0.0100   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
         "  " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
         "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
         "   0.020000  -0.010000   0.020000   0.001000   0.000000   0.000000   0.000000    0\n"
         "  " << c() << " " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
         "!     a          b         c        alpha      beta       gamma\n"
         "   2.670000   2.670000   4.924000  90.000000  90.000000 120.000000\n";
  const std::string zn_a = c(), zn_c = c();
  pcr << "  " << zn_a << " " << zn_a << " " << zn_c << " 0.0 0.0 0.0\n"
         "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
         "  1.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "  " << c() << "     0.00     0.00     0.00     0.00     0.00\n";
  if (third_phase) {
    pcr << "!  Data for PHASE number:   3\nNaCl\n"
           "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
           "   2   0   0 0.0 0.0 1.0   0   0   0   0   0         0.000   0   5   0\n"
           "F m -3 m                 <--Space group symbol\n"
           "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n"
           "Na     NA     0.00000  0.00000  0.00000  1.00000   0.02083   0   0   0    0\n"
           "                 0.00     0.00     0.00     0.00      0.00\n"
           "Cl     CL     0.50000  0.50000  0.50000  1.00000   0.02083   0   0   0    0\n"
           "                 0.00     0.00     0.00     0.00      0.00\n"
           "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
           "  0.0080   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
           "  " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
           "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
           "   0.020000  -0.010000   0.030000   0.001000   0.000000   0.000000   0.000000    0\n"
           "  " << c() << " " << c() << " " << c() << " " << c() << " 0.000 0.000 0.000\n"
           "!     a          b         c        alpha      beta       gamma\n"
           "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000\n";
    const std::string nacl_a = c();
    pcr << "  " << nacl_a << " " << nacl_a << " " << nacl_a << " 0.0 0.0 0.0\n"
           "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
           "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00\n";
  }
  pcr << "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"
         "      5.000     150.000       1\n";
}

Cycle_Laps last_laps;
// The shifts of the last cycle, which the solution step damps against (the
// run keeps them from cycle to cycle). Each job starts without any, as a run
// does: left from the job before, they would make a job's cycles depend on
// what ran before it.
std::vector<float> damping_memory;

void Engine_Cycle(int32_t cycle) { last_laps = Powder_Cycle(cycle, damping_memory); }

std::vector<Measured> Measure_Cycles(const std::vector<int32_t>& counts, bool whole_team, int32_t& cycle) {
  return Measure_Powder_Cycles(counts, whole_team, cycle, damping_memory);
}

// The plain loop's view of the job after a cycle: per reflection its
// position, FWHM, mixing, intensity and phase; per refined parameter what it
// moves (intensity, position, width or mixing) and in which phase (0: all).
struct Plain_Job {
  struct Peak {
    float pos, h, eta, intensity;
    int32_t phase;
  };
  std::vector<Peak> peaks;                  // 1-based like the reflections
  std::vector<int32_t> first, last;         // contributing reflections per point (0: none)
  std::vector<float> x, y, w, bk;           // points that take part
  std::vector<int32_t> kind, phase_of;      // per parameter
  std::vector<int32_t> bkg_number;          // parameter of each background point (0: fixed)
  std::vector<float> bkg_pos;
  int32_t np = 0;
};

Plain_Job Take_Plain_Job() {
  Plain_Job j;
  const int32_t n = 1;
  const auto& R = REFLECTION_ARRAYS;
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  const auto& s = PATTERN_SETTINGS;
  j.np = RUN_ARRAYS.N_Refined;
  int32_t nref = 0;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph) nref += pp.NREF_PHASE(ph, n);
  j.peaks.resize(static_cast<size_t>(nref) + 1);
  for (int32_t k = 1; k <= nref; ++k) {
    int32_t ph, c, h, kk, l;
    Decode_IREFS(R.IREFS(k, n), ph, c, h, kk, l);
    const float t2t = R.REFS(k, 2, n);
    const float eta = pp.PHASE_PAR(ph, profile_slot::X, n) * t2t + pp.PHASE_PAR(ph, profile_slot::Shape1, n);
    j.peaks[static_cast<size_t>(k)] = {t2t + s.PATTERN_PARAMS(1, n), R.REFS(k, 1, n), eta,
                                       R.FF(k, n) * R.CORR(k, n) * R.REFS(k, 3, n) * pp.PHASE_PAR(ph, 1, n), ph};
  }
  const int64_t maxr = RUN_ARRAYS.MaxREFLX;
  for (int32_t i = 1; i <= s.NPTS(n); ++i) {
    const int64_t word = POINT_ARRAYS.KR(i, n);
    if (word == maxr) continue;  // excluded
    j.first.push_back(static_cast<int32_t>(KR_First(word, maxr)));
    j.last.push_back(static_cast<int32_t>(KR_Last(word, maxr)));
    j.x.push_back(POINT_ARRAYS.TXV(i, n));
    j.y.push_back(POINT_ARRAYS.Y(i, n));
    j.w.push_back(1.0f / std::max(POINT_ARRAYS.VAR(i, n), 1.0e-6f));
    j.bk.push_back(POINT_ARRAYS.BK(i, n));
  }
  j.kind.assign(static_cast<size_t>(j.np) + 1, 0);
  j.phase_of.assign(static_cast<size_t>(j.np) + 1, 0);
  for (int32_t sl = 1; sl <= 3; ++sl)
    if (int32_t c = s.PATTERN_PAR_NUM(sl, n); c >= 1 && c <= j.np) j.kind[static_cast<size_t>(c)] = 1;
  for (int32_t ph = 1; ph <= RUN_ARRAYS.Nph; ++ph)
    for (int32_t sl = 1; sl <= Max_Phase_Slots; ++sl) {
      const int32_t c = pp.PHASE_PAR_NUM(ph, sl, n);
      if (c < 1 || c > j.np) continue;
      j.phase_of[static_cast<size_t>(c)] = ph;
      j.kind[static_cast<size_t>(c)] = (sl >= profile_slot::U && sl <= profile_slot::W) ? 2
                                       : (sl >= profile_slot::Cell_A && sl <= profile_slot::Cell_F) ? 1
                                       : (sl == profile_slot::Shape1 || sl == profile_slot::X) ? 3
                                                                                             : 0;
    }
  for (int32_t b = 1; b <= s.Nba(n); ++b) {
    j.bkg_pos.push_back(s.BKG_POS(b, n));
    j.bkg_number.push_back(s.PATTERN_PAR_NUM(13 + b, n));
  }
  return j;
}

// The least work of a cycle: every contributing pseudo-Voigt with its three
// shape derivatives, its derivative vector over all refined parameters, the
// background interpolation and its two derivatives, and the normal matrix
// (upper triangle) with its vector, in single precision as the engine's.
// Atoms are left to the intensity term.
double Plain_Loop(const Plain_Job& j, std::vector<float>& matrix, std::vector<float>& vector) {
  const int32_t np = j.np;
  std::fill(matrix.begin(), matrix.end(), 0.0);
  std::fill(vector.begin(), vector.end(), 0.0);
  std::vector<float> d(static_cast<size_t>(np) + 1);
  double chi2 = 0.0;
  size_t segment = 0;
  for (size_t i = 0; i < j.x.size(); ++i) {
    std::fill(d.begin(), d.end(), 0.0f);
    const float x = j.x[i];
    float yc = 0.0f;
    for (int32_t k = j.first[i]; k >= 1 && k <= j.last[i]; ++k) {
      const Plain_Job::Peak& p = j.peaks[static_cast<size_t>(k)];
      const float dx = x - p.pos, u = dx * dx / (p.h * p.h);
      if (u > 100.0f) continue;
      const float g = 0.9394373f / p.h * std::exp(-2.7725887f * u);
      const float l = 0.6366198f / p.h / (1.0f + 4.0f * u);
      const float v = p.eta * l + (1.0f - p.eta) * g;
      const float dv_dpos = p.eta * l * 8.0f * dx / (p.h * p.h * (1.0f + 4.0f * u)) +
                            (1.0f - p.eta) * g * 5.5451774f * dx / (p.h * p.h);
      const float dv_dh = (p.eta * l * (8.0f * u / (1.0f + 4.0f * u) - 1.0f) + (1.0f - p.eta) * g * (5.5451774f * u - 1.0f)) / p.h;
      const float dv_deta = l - g;
      yc += p.intensity * v;
      const float f[4] = {v, dv_dpos, dv_dh, dv_deta};
      for (int32_t c = 1; c <= np; ++c) {
        const int32_t ph = j.phase_of[static_cast<size_t>(c)];
        if (ph != 0 && ph != p.phase) continue;
        d[static_cast<size_t>(c)] += p.intensity * f[j.kind[static_cast<size_t>(c)]];
      }
    }
    float b = j.bk[i];
    if (!j.bkg_pos.empty()) {
      while (segment + 2 < j.bkg_pos.size() && x > j.bkg_pos[segment + 1]) ++segment;
      const float x0 = j.bkg_pos[segment], x1 = j.bkg_pos[std::min(segment + 1, j.bkg_pos.size() - 1)];
      const float t = x1 != x0 ? (x - x0) / (x1 - x0) : 0.0f;
      if (int32_t c = j.bkg_number[segment]; c >= 1) d[static_cast<size_t>(c)] += 1.0f - t;
      if (segment + 1 < j.bkg_number.size())
        if (int32_t c = j.bkg_number[segment + 1]; c >= 1) d[static_cast<size_t>(c)] += t;
    }
    const float r = j.y[i] - yc - b;
    chi2 += j.w[i] * r * r;
    for (int32_t a = 1; a <= np; ++a) {
      const float ga = d[static_cast<size_t>(a)] * j.w[i];
      if (ga == 0.0f) continue;
      vector[static_cast<size_t>(a)] += r * ga;
      float* row = &matrix[static_cast<size_t>(a) * static_cast<size_t>(np + 1)];
      for (int32_t c = a; c <= np; ++c) row[c] += ga * d[static_cast<size_t>(c)];
    }
  }
  return chi2;
}

struct Job_Spec {
  std::string code;  // sic_zn, or big for a synthetic job
  int32_t points = 0;
  bool third_phase = false;
};

void Job_Cycle(benchmark::State& state, const Job_Spec& job) {
  const std::string& code = job.code;
  const fs::path home = fs::current_path();
  const Run_Folder run("job_cycle_bench_" + code + (job.points > 0 ? std::to_string(job.points) : ""));
  const fs::path& folder = run.path();
  if (code == "sic_zn") {
    const fs::path data = fs::path(MORVELAN_BUILD_DIR) / "examples" / "sic-zn" / "sic_zn.dat";
    if (!fs::exists(data)) {
      state.SkipWithError(("no " + data.string() + ": run scripts/generate.d/sic-zn-data <build folder>").c_str());
      return;
    }
    fs::copy_file(data, folder / "sic_zn.dat", fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(MORVELAN_SOURCE_DIR) / "examples" / "sic-zn" / "sic_zn.pcr", folder / "sic_zn.pcr",
                  fs::copy_options::overwrite_existing);
  } else {
    Write_Synthetic_Job(folder, job.points, job.third_phase);
  }
  if (!Enter_And_Read(state, folder, home, code)) return;
  int32_t cycle = 1;
  damping_memory.assign(static_cast<size_t>(std::max(RUN_ARRAYS.N_Refined, 1)), 0.0f);
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) ORDER_POINT_CONTRIBUTIONS(p, PATTERN_SETTINGS.NPTS(p));
  if (code != "sic_zn") {
    // The synthetic pattern becomes the job's own calculated pattern, so
    // that its cycles stay at the minimum instead of wandering off.
    CALCULATE_PATTERN_PROFILES();
    for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i) {
      const float y = POINT_ARRAYS.YC(i, 1) + POINT_ARRAYS.BK(i, 1);
      POINT_ARRAYS.Y(i, 1) = y;
      POINT_ARRAYS.VAR(i, 1) = std::max(y, 1.0f);
    }
  }
  const int32_t threads = omp_get_max_threads();
  std::vector<std::pair<int32_t, Measured>> sweep;
  Measured whole_one, whole;
  Derivative_Block block;
  try {
    Engine_Cycle(cycle++);  // the first cycle: points ordered, structure factors cached
    const std::vector<int32_t> counts = Thread_Counts(threads);
    const std::vector<Measured> measured = Measure_Cycles(counts, false, cycle);
    for (size_t k = 0; k < counts.size(); ++k) sweep.emplace_back(counts[k], measured[k]);
    // The same with the whole team whatever the machine's load: what the
    // parallel loops give on a machine of their own.
    const std::vector<Measured> pair = Measure_Cycles({1, threads}, true, cycle);
    whole_one = pair.front();
    whole = pair.back();
    omp_set_num_threads(threads);
    for (auto _ : state) Engine_Cycle(cycle++);
    block = Copy_Powder_Derivative_Block([&cycle] { Engine_Cycle(cycle++); });
  } catch (const rt::Stop& s) {
    Skip_For_Stop(state, home, threads, s);
    return;
  }
  const double slowdown = Private_Work_Slowdown(threads);
  const Plain_Job plain = Take_Plain_Job();
  std::vector<float> matrix(static_cast<size_t>(plain.np + 1) * static_cast<size_t>(plain.np + 1)),
      vector(static_cast<size_t>(plain.np + 1));
  double sink = 0.0;
  const double t_plain = bench::seconds_per_call([&] { sink += Plain_Loop(plain, matrix, vector); });
  benchmark::DoNotOptimize(sink);
  const double t_bound = Rank_K_Bound(block);
  rt::close_all_units();
  fs::current_path(home);
  const Measured& one = sweep.front().second;
  const Measured& all = sweep.back().second;
  state.counters["points"] = static_cast<double>(plain.x.size());
  state.counters["parameters"] = plain.np;
  state.counters["reflections"] = static_cast<double>(plain.peaks.size() - 1);
  state.counters["threads"] = threads;
  state.counters["team_all_threads"] = all.parts.team;
  state.counters["ratio_1_thread"] = one.cycle / t_plain;
  state.counters["ratio_all_threads"] = all.cycle / t_plain;
  state.counters["plain_ms"] = 1e3 * t_plain;
  if (t_bound > 0.0) Report_Bound(state, block.rows, t_bound, one.cycle, all.cycle, threads, slowdown);
  for (const auto& [t, m] : sweep) {
    const std::string at = "_" + std::to_string(t) + "t";
    state.counters["cycle_ms" + at] = 1e3 * m.cycle;
    state.counters["point_loop_ms" + at] = 1e3 * m.parts.points;
    if (t == 1) continue;
    state.counters["speedup_cycle" + at] = one.cycle / m.cycle;
    state.counters["speedup_point_loop" + at] = one.parts.points / m.parts.points;
  }
  state.counters["speedup"] = one.cycle / all.cycle;
  state.counters["speedup_point_loop"] = one.parts.points / all.parts.points;
  state.counters["parallel_efficiency"] = one.cycle / all.cycle / threads;
  state.counters["private_work_slowdown_all_threads"] = slowdown;
  state.counters["speedup_ceiling_all_threads"] = threads / slowdown;
  state.counters["speedup_whole_team"] = whole_one.cycle / whole.cycle;
  state.counters["speedup_point_loop_whole_team"] = whole_one.parts.points / whole.parts.points;
  state.counters["serial_ms_1_thread"] = 1e3 * one.parts.serial();
  state.counters["serial_ms_all_threads"] = 1e3 * all.parts.serial();
  state.counters["serial_share_all_threads"] = all.parts.serial() / all.cycle;
  state.counters["background_ms_all_threads"] = 1e3 * all.parts.background;
  state.counters["chi2_ms_all_threads"] = 1e3 * all.parts.chi2;
  state.counters["solution_ms_all_threads"] = 1e3 * all.parts.solution;
  state.counters["end_of_cycle_ms_all_threads"] = 1e3 * all.parts.end;
  state.counters["background_ms_1_thread"] = 1e3 * one.parts.background;
  state.counters["chi2_ms_1_thread"] = 1e3 * one.parts.chi2;
  state.counters["solution_ms_1_thread"] = 1e3 * one.parts.solution;
  state.counters["end_of_cycle_ms_1_thread"] = 1e3 * one.parts.end;
}

BENCHMARK_CAPTURE(Job_Cycle, SiC_Zn, Job_Spec{"sic_zn"})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Job_Cycle, Synthetic_100k_points_2_phases_61_parameters, Job_Spec{"big", 100001, false})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(Job_Cycle, Synthetic_400k_points_3_phases_69_parameters, Job_Spec{"big", 400001, true})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
