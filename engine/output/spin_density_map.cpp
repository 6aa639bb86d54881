// GEN_FOURIER_DENSITY: the spin density of a magnetic phase by Fourier
// synthesis of its calculated magnetic structure factors (unique reflections
// up to sin(theta)/lambda = 1, expanded over the group's operators onto a
// reciprocal grid of 64 or 128 points per axis, transformed), with the
// reflection list "<code>_dens.fou", the trace "do_fft_Brovenix.inf" and the
// grid "<code>_dens.pgrid".
#include "engine/output/spin_density_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>
#include <string>

#include "crystlib/atoms/zorl_grid_export.h"
#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/math/zorl_angle_constants.h"
#include "crystlib/numerics/zorl_fft.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "engine/structure_factors/flipping_ratio.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"
#include "runtime/teams.h"

namespace brovenix {
namespace {

constexpr float Two_Pi = 6.28318530717959f;
constexpr float Rad_To_Deg = zorl::Degrees_Per_Radian_F;
// The transform never exceeds this many points per axis.
constexpr int32_t Max_Transform_Points = 128;

// Ga, Gb, Gc after NN_GRID in the phase's command lines; 0 0 0 without.
std::array<int32_t, 3> Grid_Request(int32_t n) {
  const auto& ph = PHASE_SETTINGS;
  for (int32_t i = 1; i <= std::min(ph.N_CMD_LINES(n), 20); ++i) {
    const std::string line = rt::upper(ph.CMD_LINES(i, n));
    const size_t at = line.find("NN_GRID");
    if (at == std::string::npos) continue;
    std::array<int32_t, 3> g{};
    if (rt::read_list_ios(line.substr(at + 7), g[0], g[1], g[2]) == 0) return g;
  }
  return {0, 0, 0};
}

// The working size of an axis: the cell length over the step, above twice
// the largest index, then 64 or the next power of two up to 4096. The ratio
// saturates at 2^30 (the caller keeps at most 128 points): a large NN_GRID on
// a short axis makes the step tiny, and a longer axis over it would pass the
// integer range.
int32_t Working_Size(float length, float step, int32_t hmax) {
  const double ratio = static_cast<double>(length) / step + 0.5;
  int32_t m = std::isfinite(ratio) ? static_cast<int32_t>(std::clamp(ratio, 0.0, 1073741824.0)) : 0;
  if (m <= 2 * hmax) m = 2 * hmax + 1;
  if (m <= 64) return 64;
  for (int32_t p : {128, 256, 512, 1024, 2048, 4096})
    if (m <= p) return p;
  return m;
}

// Places F at h and, so that the synthesis is the real density of the whole
// reciprocal space, its conjugate at -h (the indices taken modulo the grid).
void Store(rt::Array<std::complex<float>, 3>& g, const std::array<int32_t, 3>& n, std::array<int32_t, 3> h,
           std::complex<float> f) {
  auto at = [&](const std::array<int32_t, 3>& k) -> std::complex<float>& {
    std::array<int32_t, 3> r{};
    for (size_t i = 0; i < 3; ++i) r[i] = ((k[i] % n[i]) + n[i]) % n[i];
    return g(r[0] + 1, r[1] + 1, r[2] + 1);
  };
  at(h) = f;
  at({-h[0], -h[1], -h[2]}) = std::conj(f);
}

// The transform of the listed coefficients onto rho (N1 x N2 x N3).
void DO_FFT(int32_t n, const std::array<int32_t, 3>& sizes, const zorl::REFLECTION_LIST_TYPE& list, int32_t count,
            rt::Array<float, 3>& rho) {
  const auto& ph = PHASE_SETTINGS;
  const zorl::SPACE_GROUP_TYPE& group = ph.PHASE_SPG(n);
  const float volume = ph.PHASE_CELL(n).Volume;
  rho.allocate(sizes[0], sizes[1], sizes[2]);
  rho.fill(0.0f);
  rt::Array<std::complex<float>, 3> g;
  g.allocate(sizes[0], sizes[1], sizes[2]);
  g.fill({0.0f, 0.0f});
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = "do_fft_Brovenix.inf", .status = rt::Status::Replace, .action = rt::Action::Write});
  for (int32_t r = 1; r <= count; ++r) {
    const zorl::REFLECTION_TYPE& ref = list.Reflections(r);
    const std::complex<float> f0(ref.A / volume, ref.B / volume);
    for (int32_t s = 1; s <= group.Multiplicity; ++s) {
      const zorl::SYM_OPER_TYPE& op = group.Ops(s);
      std::array<int32_t, 3> h{};
      float th = 0.0f;
      for (int32_t j = 1; j <= 3; ++j) {
        for (int32_t i = 1; i <= 3; ++i) h[static_cast<size_t>(j - 1)] += ref.H(i) * op.Rotation(i, j);
        th += op.Translation(j) * static_cast<float>(ref.H(j));
      }
      const float psi = -Two_Pi * th;
      std::complex<float> f = f0 * std::complex<float>(std::cos(psi), std::sin(psi));
      rt::write(u, "(3I4,1X,4F12.4)", h[0], h[1], h[2], ref.A, ref.B, f.real(), f.imag());
      if (h[2] < 0 || (h[2] == 0 && h[0] < 0) || (h[2] == 0 && h[0] == 0 && h[1] < 0)) {
        for (int32_t& v : h) v = -v;
        f = std::conj(f);
      }
      Store(g, sizes, h, f);
    }
  }
  std::vector<float> re;
  re.reserve(static_cast<size_t>(g.size()));
  for (const std::complex<float>& v : g) re.push_back(v.real());
  rt::write(u, "(10G11.4)", re);
  int32_t status = 0;
  zorl::HFFT(g, -1, status);
  const float points = static_cast<float>(sizes[0]) * static_cast<float>(sizes[1]) * static_cast<float>(sizes[2]);
#pragma omp parallel for schedule(static) \
    num_threads(rt::Region_Team(2.0 * points, rt::Operations_Per_Thread, sizes[2]))
  for (int32_t k = 1; k <= sizes[2]; ++k)
    for (int32_t j = 1; j <= sizes[1]; ++j)
      for (int32_t i = 1; i <= sizes[0]; ++i) rho(i, j, k) = points * g(i, j, k).real();
  rt::close(u);
}

}  // namespace

void GEN_FOURIER_DENSITY(int32_t p, int32_t n, int32_t offset, int32_t nat) {
  const auto& ph = PHASE_SETTINGS;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  int32_t fou = 0;
  zorl::Get_Free_Unit(fou);
  rt::open(fou, rt::Open{.file = code + "_dens.fou", .status = rt::Status::Replace, .action = rt::Action::Write});
  const zorl::CELL_TYPE& cell = ph.PHASE_CELL(n);
  zorl::REFLECTION_LIST_TYPE list;
  int32_t count = 0;
  bool ok = false;
  zorl::Unique_Hkl_List(cell, ph.PHASE_SPG(n), true, 0.0f, 1.0f, "s", RUN_ARRAYS.MaxREFLX, count, list, ok);
  if (!ok) {
    WRITE_MESSAGE(rt::write_string("(A,I7)", " => Maximum number or reflections attained! Increase MaxREFLX above ", count));
    WRITE_MESSAGE(" => Spin Density not calculated!");
    rt::close(fou);
    return;
  }
  std::array<int32_t, 3> hmax{};
  for (int32_t r = 1; r <= count; ++r) {
    zorl::REFLECTION_TYPE& ref = list.Reflections(r);
    const std::array<float, 3> h{static_cast<float>(ref.H(1)), static_cast<float>(ref.H(2)), static_cast<float>(ref.H(3))};
    std::array<float, 2> modphase{}, reim{};
    SPIN_DENSITY_TERMS(p, n, ph.Nsym(n), nat, offset, ph.Cen(n), h, ref.S * ref.S, modphase, &reim);
    ref.Fo = ref.Fc = modphase[0];
    ref.Phase = modphase[1] * Rad_To_Deg;
    ref.A = reim[0];
    ref.B = reim[1];
    rt::write(fou, "(3I4,3F12.4)", ref.H(1), ref.H(2), ref.H(3), ref.Fo, ref.Fc, ref.Phase);
    for (int32_t i = 1; i <= 3; ++i) hmax[static_cast<size_t>(i - 1)] = std::max(hmax[static_cast<size_t>(i - 1)], std::abs(ref.H(i)));
  }
  const std::array<int32_t, 3> request = Grid_Request(n);
  float step = 0.2f;
  if (request[0] + request[1] + request[2] != 0) {
    step = 1.0e30f;
    for (int32_t i = 1; i <= 3; ++i)
      if (request[static_cast<size_t>(i - 1)] > 0) step = std::min(step, cell.Lengths(i) / static_cast<float>(request[static_cast<size_t>(i - 1)]));
  }
  std::array<int32_t, 3> sizes{};
  for (int32_t i = 1; i <= 3; ++i)
    sizes[static_cast<size_t>(i - 1)] =
        std::min(Working_Size(cell.Lengths(i), step, hmax[static_cast<size_t>(i - 1)]), Max_Transform_Points);
  rt::Array<float, 3> rho;
  DO_FFT(n, sizes, list, count, rho);
  zorl::Write_Binary_Grid(rho, cell, "Spin Density Generated by Brovenix", code + "_dens", "P");
  rt::close(fou);
}

}  // namespace brovenix
