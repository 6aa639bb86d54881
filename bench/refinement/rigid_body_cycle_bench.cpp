// Wall time of least-squares cycles of a rigid-body job read by the engine
// from its control file, against the least any engine must do in the same
// run: the normal matrix of the cycle's own weighted derivative rows; and how
// it scales with the threads and compares with the same atoms refined as
// free atoms.
//
// The job, written here: a molecule of 40 atoms of C, N and O (fixed
// internal coordinates within 5.5 angstrom of its first atom) in two
// orientations, two rigid-body groups of one phase (Jbt 4) in P 21 21 21
// (a = 16, b = 18, c = 12 angstrom), on a constant-wavelength X-ray pattern
// of 20,001 points (2theta 5 to 105 degrees, Cu K-alpha1, pseudo-Voigt),
// whose counts the engine simulates: its calculated pattern becomes the
// observations, so that the cycles stay at the minimum. Refined: zero, three
// background points, scale, W, the cell lengths, one overall B of the atoms
// and each group's origin and three angles (22 parameters). The free-atom
// job: the same 80 atoms at the positions the groups place them, each with
// its own x, y and z refined (250 parameters). A cycle is what the cycle
// driver does in every cycle after the first: background, profiles with the
// structure factors and the normal matrix, chi-square, solution and the end
// of the cycle; each time is the median of at least ten cycles, the thread
// counts taking turns.
//
// The bound: the work no cycle of this job avoids, in two parts timed in
// the same run on one thread. The normal matrix, as in the other cycle
// benchmarks: the block of every point the engine's point loop adds to the
// normal equations (its derivatives times the square root of its weight,
// copied out in one cycle through NORMAL_ROW_WATCH) through OpenBLAS's
// symmetric rank-k update (dsyrk, double precision):
// "bound_normal_matrix_ms_1_thread". And what costs most here, the groups'
// structure factors with their derivatives (Structure_Factor_Bound): for
// every reflection of the phase, each of the four operators of P 21 21 21
// and every atom, the phase (a dot product, its cosine and sine) and the
// atom's terms of A and B and of their derivatives by its coordinates, then
// for every atom those derivatives carried to its group's six parameters,
// a plain single-precision loop: "bound_structure_factors_ms_1_thread".
// Their sum is "bound_ms_1_thread", and that over the thread count
// "bound_ms_all_threads"; "ratio_bound_1_thread" and
// "ratio_bound_all_threads" are the rigid-body cycle over them, and
// "ratio_adjusted_bound_all_threads" the all-thread cycle over the bound over
// the threads times private_work_slowdown_all_threads (see
// Private_Work_Slowdown), "adjusted_bound_ms_all_threads"; "bound_rows" is
// the block's rows. Goals, printed beside them ("goal_..."): those of the
// powder cycles, 1.5 on one thread, 2 on all, 1.3 against the adjusted
// bound.
//
// Counters besides, on 1, 2, 4, 8, ... threads up to all threads
// (OMP_NUM_THREADS, else every processor): "cycle_ms_<T>t" and
// "speedup_<T>t" of the rigid-body job; with all threads "speedup" and
// "speedup_whole_team" (the teams kept whole however busy the machine is;
// they otherwise size themselves to the free processors),
// "point_loop_ms_1_thread" and "point_loop_ms_all_threads" (the profiles with
// the structure factors); the free-atom job on one and on all threads
// ("free_cycle_ms_1_thread", "free_cycle_ms_all_threads",
// "speedup_free_atoms") and the ratios of the rigid-body cycle over it
// ("vs_free_atoms_1_thread", "vs_free_atoms_all_threads"): the engine
// against itself, beside the bound, not in its place.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/refinement/cycle_bench_support.h"
#include "engine/refinement/point_contributions.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/stop.h"
#include "runtime/units.h"

namespace {

using namespace brovenix;
using namespace cycle_bench;

constexpr int32_t Molecule_Atoms = 40, Points = 20001;
constexpr double First_Angle = 5.0, Last_Angle = 105.0;

// An atom of the molecule: its species and its internal spherical
// coordinates (angstrom, degrees) from the first atom.
struct Molecule_Atom {
  const char* species;
  double r, theta, phi;
};

// The molecule: a fixed pseudo-random cloud (a linear congruential draw),
// every atom 1.2 to 5.5 angstrom from the first, one in five N, one in seven O.
std::vector<Molecule_Atom> Molecule() {
  std::vector<Molecule_Atom> atoms{{"C", 0.0, 0.0, 0.0}};
  uint32_t state = 165;
  auto draw = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  for (int32_t i = 2; i <= Molecule_Atoms; ++i) {
    const char* species = i % 5 == 0 ? "N" : i % 7 == 0 ? "O" : "C";
    const double r = 1.2 + 4.3 * draw(), theta = 180.0 * draw(), phi = 360.0 * draw();
    atoms.push_back({species, r, theta, phi});
  }
  return atoms;
}

// Hands out the refinement codes 10 n + 1 in the order they are written.
struct Codes {
  int32_t next = 1;
  std::string take() { return std::to_string(10 * next++ + 1) + ".00"; }
  int32_t used() const { return next - 1; }
};

void Write_Dimensions_And_Data(const fs::path& folder, const std::string& code) {
  {
    std::ofstream dim(folder / "brovenix.dim");
    dim << "MaxPOINT = " << Points + 20000 << " !\nMaxREFLX = 20000 !\nMaxPARAM = 500 !\nMaxOVERL = 2024 !\n";
  }
  std::ofstream dat(folder / (code + ".dat"));
  const double step = (Last_Angle - First_Angle) / (Points - 1);
  char line[256];
  std::snprintf(line, sizeof line, "! rigid-body cycle benchmark: counts replaced by the calculated pattern\n"
                                   "  %.4f  %.6f  %.4f\n", First_Angle, step, Last_Angle);
  dat << line;
  for (int32_t i = 0; i < Points; ++i) dat << "  100" << ((i % 10 == 9) ? "\n" : "");
  dat << "\n";
}

// The control file of the job: the pattern, then the phase's atoms as
// written by atoms(codes), then the profile; `refined` counts the codes.
template <class Atoms>
void Write_Control_File(const fs::path& folder, const std::string& code, int32_t jbt, int32_t nat, Atoms&& atoms) {
  Codes c;
  const std::string zero = c.take();
  std::string background;
  const double step = (Last_Angle - First_Angle) / (Points - 1);
  for (const double x : {First_Angle, 55.0, Last_Angle}) {
    char line[256];
    std::snprintf(line, sizeof line, "  %8.4f   100.0   %s\n", x, c.take().c_str());
    background += line;
  }
  const std::string atom_lines = atoms(c);
  const std::string scale = c.take(), w = c.take(), cell = c.take();
  const std::string cell_b = c.take(), cell_c = c.take();
  char range[160];
  std::snprintf(range, sizeof range, "   1  0.10  1.00  1.00  1.00  1.00  %10.4f %10.6f %10.4f   0.000   0.000\n", First_Angle,
                step, Last_Angle);
  std::ofstream pcr(folder / (code + ".pcr"));
  pcr << "Two orientations of a 40-atom molecule (rigid-body cycle benchmark)\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   0   5   1   3   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n"
         " 1.540560 1.540560  0.00000   40.000  8.0000  0.9100  0.0000    0.00    0.0000  0.0000\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
      << range << "!2Theta  Background  Code\n"
      << background << "!\n    " << c.used() << "    !Number of refined parameters\n"
      << "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n"
         "  0.00000   " << zero << " 0.00000    0.0 0.00000    0.0 0.000000    0.00   0\n"
         "!  Data for PHASE number:   1\nMolecule\n"
         "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
      << "  " << nat << "   0   0 0.0 0.0 1.0   " << jbt << "   0   0   0   0         0.000   0   5   0\n"
      << "P 21 21 21               <--Space group symbol\n" << atom_lines
      << "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
         "  0.00010   0.50000   0.00000   0.00000   0.00000   0.00000       0\n"
         "  " << scale << "     0.000     0.000     0.000     0.000     0.000\n"
         "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n"
         "   0.010000  -0.010000   0.015000   0.000000   0.000000   0.000000   0.000000    0\n"
         "      0.000      0.000    " << w << "      0.000      0.000      0.000      0.000\n"
         "!     a          b         c        alpha      beta       gamma\n"
         "  16.000000  18.000000  12.000000  90.000000  90.000000  90.000000\n"
         "  " << cell << "  " << cell_b << "  " << cell_c << "    0.00000    0.00000    0.00000\n"
         "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4\n"
         "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
         "     0.00     0.00     0.00     0.00     0.00     0.00\n"
         "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"
         "      5.000     105.000       1\n";
}

// The two groups: labels A1..A40 and B1..B40, each first atom with option 1,
// its angles and its origin, all atoms sharing one B.
void Write_Rigid_Job(const fs::path& folder) {
  const std::vector<Molecule_Atom> molecule = Molecule();
  Write_Control_File(folder, "rigid", 4, 2 * Molecule_Atoms, [&](Codes& c) {
    std::string text =
        "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
        "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n";
    const std::string b = c.take();
    struct Orientation {
      char prefix;
      double theta, phi, chi, x0, y0, z0;
    };
    for (const Orientation& o : {Orientation{'A', 35.0, 20.0, 15.0, 0.12, 0.21, 0.33},
                                 Orientation{'B', 110.0, 250.0, 70.0, 0.61, 0.38, 0.77}}) {
      const std::string theta = c.take(), phi = c.take(), x0 = c.take(), y0 = c.take(), z0 = c.take(), chi = c.take();
      char line[512];
      for (int32_t i = 1; i <= Molecule_Atoms; ++i) {
        const Molecule_Atom& m = molecule[static_cast<size_t>(i - 1)];
        const std::string label = std::string(1, o.prefix) + std::to_string(i);
        if (i == 1) {
          std::snprintf(line, sizeof line,
                        "%-6s %-4s   0.00000  0.00000  0.00000  1.50000  1.00000   1.0  %6.2f  %6.2f   0\n"
                        "     0.00     0.00     0.00   %s     0.00     0.00   %s   %s\n"
                        "    0.00000  0.00000  0.00000  %.5f  %.5f  %.5f  %7.3f    0.000     1     0\n"
                        "     0.00     0.00     0.00   %s   %s   %s   %s\n",
                        label.c_str(), m.species, o.theta, o.phi, b.c_str(), theta.c_str(), phi.c_str(), o.x0, o.y0,
                        o.z0, o.chi, x0.c_str(), y0.c_str(), z0.c_str(), chi.c_str());
        } else {
          std::snprintf(line, sizeof line,
                        "%-6s %-4s   0.00000  0.00000  0.00000  1.50000  1.00000   0.0   0.0   0.0   0\n"
                        "     0.00     0.00     0.00   %s     0.00     0.00     0.00     0.00\n"
                        "    %.5f  %8.3f  %8.3f\n"
                        "     0.00     0.00     0.00\n",
                        label.c_str(), m.species, b.c_str(), m.r, m.theta, m.phi);
        }
        text += line;
      }
    }
    return text;
  });
  Write_Dimensions_And_Data(folder, "rigid");
}

// The same atoms at the positions the groups gave them (atoms 1 to nat of
// the rigid-body job as it stands), each with x, y, z refined.
void Write_Free_Job(const fs::path& folder, int32_t nat) {
  struct Atom {
    std::string label, species;
    std::array<float, 3> x;
  };
  std::vector<Atom> atoms;
  for (int32_t a = 1; a <= nat; ++a)
    atoms.push_back({rt::trim(ATOM_ARRAYS.ATOM_LABEL(a)), rt::trim(ATOM_ARRAYS.Typ(a)),
                     {ATOM_ARRAYS.ATOM_PAR(a, 1), ATOM_ARRAYS.ATOM_PAR(a, 2), ATOM_ARRAYS.ATOM_PAR(a, 3)}});
  Write_Control_File(folder, "free", 0, nat, [&](Codes& c) {
    std::string text = "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    const std::string b = c.take();
    char line[512];
    for (const Atom& a : atoms) {
      const std::string x = c.take(), y = c.take(), z = c.take();
      std::snprintf(line, sizeof line,
                    "%-6s %-4s   %.5f  %.5f  %.5f  1.50000   1.00000   0   0   0    0\n"
                    "                 %s   %s   %s   %s      0.00\n",
                    a.label.c_str(), a.species.c_str(), a.x[0], a.x[1], a.x[2], x.c_str(), y.c_str(), z.c_str(), b.c_str());
      text += line;
    }
    return text;
  });
  Write_Dimensions_And_Data(folder, "free");
}

// Seconds of the least work of the groups' structure factors in a cycle
// (see the bound above): `reflections` reflections (indices taken in order
// of their length, as a pattern's are), the atoms at `sites` (fractions of
// the cell), each of `groups` groups of sites.size() / groups atoms with six
// parameters. One thread, single precision as the engine's.
double Structure_Factor_Bound(int32_t reflections, const std::vector<std::array<float, 3>>& sites, int32_t groups) {
  struct Hkl {
    float h, k, l;
  };
  std::vector<Hkl> hkl;
  for (int32_t m = 1; static_cast<int32_t>(hkl.size()) < reflections; ++m)
    for (int32_t h = 0; h <= m; ++h)
      for (int32_t k = 0; k <= m; ++k)
        for (int32_t l = 0; l <= m; ++l)
          if (std::max({h, k, l}) == m && static_cast<int32_t>(hkl.size()) < reflections)
            hkl.push_back({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
  const auto nat = static_cast<int32_t>(sites.size());
  const int32_t per_group = std::max(nat / std::max(groups, 1), 1);
  // each atom's derivatives of its coordinates by its group's six parameters
  std::vector<float> jacobian(static_cast<size_t>(nat) * 18);
  for (size_t i = 0; i < jacobian.size(); ++i) jacobian[i] = 0.01f * static_cast<float>((i * 37) % 101) - 0.5f;
  std::vector<float> dA(static_cast<size_t>(groups) * 6), dB(dA.size());
  double sink = 0.0;
  const double seconds = bench::seconds_per_call([&] {
    constexpr float two_pi = 6.28318531f;
    for (const Hkl& r : hkl) {
      // P 21 21 21: x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z
      const float hr[4][3] = {{r.h, r.k, r.l}, {-r.h, -r.k, r.l}, {-r.h, r.k, -r.l}, {r.h, -r.k, -r.l}};
      const float ht[4] = {0.0f, 0.5f * (r.h + r.l), 0.5f * (r.k + r.l), 0.5f * (r.h + r.k)};
      const float s2 = 0.001f * (r.h * r.h + r.k * r.k + r.l * r.l);
      const float f = 2.0f + 4.0f * std::exp(-10.0f * s2) + 2.0f * std::exp(-30.0f * s2);
      float A = 0.0f, B = 0.0f;
      std::fill(dA.begin(), dA.end(), 0.0f);
      std::fill(dB.begin(), dB.end(), 0.0f);
      for (int32_t a = 0; a < nat; ++a) {
        const std::array<float, 3>& x = sites[static_cast<size_t>(a)];
        float gA[3] = {0.0f, 0.0f, 0.0f}, gB[3] = {0.0f, 0.0f, 0.0f};
        for (int32_t o = 0; o < 4; ++o) {
          const float phase = two_pi * (hr[o][0] * x[0] + hr[o][1] * x[1] + hr[o][2] * x[2] + ht[o]);
          const float c = f * std::cos(phase), sn = f * std::sin(phase);
          A += c;
          B += sn;
          for (int32_t j = 0; j < 3; ++j) {
            gA[j] -= two_pi * hr[o][j] * sn;
            gB[j] += two_pi * hr[o][j] * c;
          }
        }
        const float* J = jacobian.data() + static_cast<size_t>(a) * 18;
        float* ga = dA.data() + static_cast<size_t>(std::min(a / per_group, groups - 1)) * 6;
        float* gb = dB.data() + (ga - dA.data());
        for (int32_t p = 0; p < 6; ++p) {
          ga[p] += gA[0] * J[p] + gA[1] * J[6 + p] + gA[2] * J[12 + p];
          gb[p] += gB[0] * J[p] + gB[1] * J[6 + p] + gB[2] * J[12 + p];
        }
      }
      // the intensity's derivatives by the group parameters
      float sum = A * A + B * B;
      for (size_t p = 0; p < dA.size(); ++p) sum += 2.0f * (A * dA[p] + B * dB[p]);
      sink += sum;
    }
    benchmark::DoNotOptimize(sink);
  });
  return seconds;
}

// The job read in its folder, its points ordered and its calculated pattern
// made its observations; false (the benchmark skipped) on a failure.
bool Prepare_Job(benchmark::State& state, const fs::path& folder, const fs::path& home, const std::string& code,
                 std::vector<float>& damping) {
  if (!Enter_And_Read(state, folder, home, code)) return false;
  damping.assign(static_cast<size_t>(std::max(RUN_ARRAYS.N_Refined, 1)), 0.0f);
  for (int32_t p = 1; p <= RUN_ARRAYS.NPATT; ++p) ORDER_POINT_CONTRIBUTIONS(p, PATTERN_SETTINGS.NPTS(p));
  RUN_ARRAYS.Current_Cycle = 1;
  CALCULATE_PATTERN_PROFILES();
  for (int32_t i = 1; i <= PATTERN_SETTINGS.NPTS(1); ++i) {
    const float y = POINT_ARRAYS.YC(i, 1) + POINT_ARRAYS.BK(i, 1);
    POINT_ARRAYS.Y(i, 1) = y;
    POINT_ARRAYS.VAR(i, 1) = std::max(y, 1.0f);
  }
  return true;
}

void Rigid_Body_Cycle(benchmark::State& state) {
  const fs::path home = fs::current_path();
  const Run_Folder rigid_run("rigid_body_cycle_bench_rigid"), free_run("rigid_body_cycle_bench_free");
  Write_Rigid_Job(rigid_run.path());
  std::vector<float> damping;
  if (!Prepare_Job(state, rigid_run.path(), home, "rigid", damping)) return;
  const int32_t threads = omp_get_max_threads();
  const std::vector<int32_t> counts = Thread_Counts(threads);
  int32_t cycle = 2;
  std::vector<Measured> rigid, rigid_whole, free_atoms;
  Derivative_Block block;
  std::vector<std::array<float, 3>> sites;
  double reflections = 0.0, rigid_parameters = RUN_ARRAYS.N_Refined, free_parameters = 0.0;
  try {
    Powder_Cycle(cycle++, damping);  // the first cycle: points ordered, groups set up
    reflections = PHASE_PATTERN_PARAMETERS.NREF_PHASE(1, 1);
    rigid = Measure_Powder_Cycles(counts, false, cycle, damping);
    rigid_whole = Measure_Powder_Cycles({1, threads}, true, cycle, damping);
    omp_set_num_threads(threads);
    for (auto _ : state) Powder_Cycle(cycle++, damping);
    block = Copy_Powder_Derivative_Block([&] { Powder_Cycle(cycle++, damping); });
    const int32_t nat = PHASE_SETTINGS.Nat(1);
    for (int32_t a = 1; a <= nat; ++a)
      sites.push_back({ATOM_ARRAYS.ATOM_PAR(a, 1), ATOM_ARRAYS.ATOM_PAR(a, 2), ATOM_ARRAYS.ATOM_PAR(a, 3)});
    rt::close_all_units();
    Write_Free_Job(free_run.path(), nat);
    if (!Prepare_Job(state, free_run.path(), home, "free", damping)) return;
    free_parameters = RUN_ARRAYS.N_Refined;
    cycle = 2;
    Powder_Cycle(cycle++, damping);
    free_atoms = Measure_Powder_Cycles({1, threads}, false, cycle, damping);
  } catch (const rt::Stop& s) {
    Skip_For_Stop(state, home, threads, s);
    return;
  }
  omp_set_num_threads(threads);
  rt::close_all_units();
  fs::current_path(home);
  const double slowdown = Private_Work_Slowdown(threads);
  const double t_matrix = Rank_K_Bound(block);
  const double t_factors = Structure_Factor_Bound(static_cast<int32_t>(reflections), sites, 2);
  const double t_bound = t_matrix > 0.0 ? t_matrix + t_factors : 0.0;
  const Measured& one = rigid.front();
  const Measured& all = rigid.back();
  if (t_bound <= 0.0) {
    state.SkipWithError("the point loop added no row to the normal equations");
    return;
  }
  Report_Bound(state, block.rows, t_bound, one.cycle, all.cycle, threads, slowdown);
  state.counters["bound_normal_matrix_ms_1_thread"] = 1e3 * t_matrix;
  state.counters["bound_structure_factors_ms_1_thread"] = 1e3 * t_factors;
  state.counters["private_work_slowdown_all_threads"] = slowdown;
  state.counters["threads"] = threads;
  state.counters["points"] = Points;
  state.counters["atoms"] = 2 * Molecule_Atoms;
  state.counters["reflections"] = reflections;
  state.counters["parameters"] = rigid_parameters;
  state.counters["free_parameters"] = free_parameters;
  for (size_t k = 0; k < counts.size(); ++k) {
    const std::string at = "_" + std::to_string(counts[k]) + "t";
    state.counters["cycle_ms" + at] = 1e3 * rigid[k].cycle;
    if (counts[k] > 1) state.counters["speedup" + at] = one.cycle / rigid[k].cycle;
  }
  state.counters["speedup"] = one.cycle / all.cycle;
  state.counters["speedup_whole_team"] = rigid_whole.front().cycle / rigid_whole.back().cycle;
  state.counters["point_loop_ms_1_thread"] = 1e3 * one.parts.points;
  state.counters["point_loop_ms_all_threads"] = 1e3 * all.parts.points;
  state.counters["free_cycle_ms_1_thread"] = 1e3 * free_atoms.front().cycle;
  state.counters["free_cycle_ms_all_threads"] = 1e3 * free_atoms.back().cycle;
  state.counters["speedup_free_atoms"] = free_atoms.front().cycle / free_atoms.back().cycle;
  state.counters["vs_free_atoms_1_thread"] = one.cycle / free_atoms.front().cycle;
  state.counters["vs_free_atoms_all_threads"] = all.cycle / free_atoms.back().cycle;
}

BENCHMARK(Rigid_Body_Cycle)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
