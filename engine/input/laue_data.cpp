// READ_LAUE_DATA, LAUE_LAMBDA_HISTOGRAM and LAUE_REFLECTION_STATISTICS (see
// laue_data.h).
#include "engine/input/laue_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/atoms/zorl_reflections.h"
#include "crystlib/math/zorl_math_general.h"
#include "engine/input/reflection_generation.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/list_values.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

constexpr int Intensity_File_Unit = 15;
constexpr int Histogram_Bins = 100;

// One reflection line of an intensity file.
struct Laue_Line {
  int32_t h = 0, k = 0, l = 0, ivk = 0;
  float iobs = 0, sigma = 0, aux1 = 0, d = 0, aux2 = 0, angle = 0, lambda = 0, aux4 = 0, aux5 = 0, phase = 0;
};

// The values of one line in their order, the whole line: 12 numbers, one
// more with ivk, one more with the phase number (an index written with a
// decimal point, a missing or an extra number, a "/" are faults).
rt::Line_Read Read_Laue_Line(const std::string& line, bool with_ivk, bool with_phase, Laue_Line& o) {
  if (with_ivk && with_phase)
    return rt::read_line_values(line, o.h, o.k, o.l, o.ivk, o.iobs, o.sigma, o.aux1, o.d, o.aux2, o.angle, o.lambda,
                                o.aux4, o.aux5, o.phase);
  if (with_ivk)
    return rt::read_line_values(line, o.h, o.k, o.l, o.ivk, o.iobs, o.sigma, o.aux1, o.d, o.aux2, o.angle, o.lambda,
                                o.aux4, o.aux5);
  if (with_phase)
    return rt::read_line_values(line, o.h, o.k, o.l, o.iobs, o.sigma, o.aux1, o.d, o.aux2, o.angle, o.lambda, o.aux4,
                                o.aux5, o.phase);
  return rt::read_line_values(line, o.h, o.k, o.l, o.iobs, o.sigma, o.aux1, o.d, o.aux2, o.angle, o.lambda, o.aux4,
                              o.aux5);
}

void Reset_Statistics(int32_t p, int32_t n) {
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  ph.Nobserv(p, n) = ph.Nobs_Fund(p, n) = ph.Nobs_Sat(p, n) = 0;
  for (auto* a : {&ph.SumF, &ph.SumF_Fund, &ph.SumF_Sat, &ph.SumF2, &ph.SumF2_Fund, &ph.SumF2_Sat, &ph.SumF2w,
                  &ph.SumF2w_Fund, &ph.SumF2w_Sat, &ph.MeanVariance})
    (*a)(p, n) = 0.0f;
  ph.itypd(p, n) = 0;
}

// The listing line of an excluded reflection, up to its last words.
std::string Excluded_Line(const Laue_Line& o, int32_t f) {
  return rt::write_string("(A,3I4,A,F12.2,A,F12.2,A,I2)", " -> Reflection: (", o.h, o.k, o.l, ") with intensity:", o.iobs,
                          "(", o.sigma, ")  of set ", f);
}

[[noreturn]] void Stop_Run(const std::string& text) {
  STOP_MESSAGE(text, 1);
  throw rt::Stop{Fatal_Stop_Status, text};  // not reached: STOP_MESSAGE throws
}

// The wavelength window applies only when the incident spectrum gives
// one: a constant spectrum leaves Lambda_min = Lambda_max = 0, and monochromatic
// data must not all be excluded for it.
bool Outside_Window(int32_t n, float lambda) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  if (!(s.Lambda_max(n) > s.Lambda_min(n))) return false;
  return lambda < s.Lambda_min(n) || lambda > s.Lambda_max(n);
}

}  // namespace

void READ_LAUE_DATA(int32_t n, int32_t p) {
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  POINT_ARRAYS_Type& pts = POINT_ARRAYS;
  const int32_t mx = RUN_ARRAYS.MaxREFLX, maxpoint = RUN_ARRAYS.MaxPOINT;
  // The file number and the assignment of an observation are kept in the
  // point arrays at the observation's slot: they must reach every slot.
  if (mx > maxpoint)
    Stop_Run(" Laue data need MaxREFLX <= MaxPOINT in the dimension file (MaxREFLX = " + std::to_string(mx) +
             ", MaxPOINT = " + std::to_string(maxpoint) + ")");
  int32_t i0 = 0, h_before = 0;
  for (int32_t q = 1; q < p; ++q) {
    i0 += ph.NREF_SX(q, n);
    h_before += P.NREF_PHASE(q, n);
  }
  Reset_Statistics(p, n);
  rt::write(Listing_Unit, "(/,A)", " => Reading Laue (or monochromatic) raw intensity data:");
  const float dlim = ph.dlim(p, n);
  if (dlim > 0.001f) rt::write(Listing_Unit, "(A,F7.4,A)", " => Only reflections with d > dmin: ", dlim, " Angstroms are considered");
  const float nsig = P.RMub(p, n);
  const bool with_ivk = ph.Nvk(p) != 0, multiphase = s.Multiphase(n);
  const int32_t jbt = ph.Jbt(p);
  int32_t i = i0;
  bool index_outside = false;
  if (!LAUE_DATA.Laue_Data_Read[static_cast<size_t>(n - 1)]) {
    for (int32_t f = 1; f <= std::clamp(s.Laue_Sets(n), 0, 10); ++f) {
      const std::string name = rt::trim(s.Intensity_Files(f, n));
      rt::open(Intensity_File_Unit,
               {.file = Beside_Control_File(name), .status = rt::Status::Old, .action = rt::Action::Read});
      std::string line;
      if (rt::read_line(Intensity_File_Unit, line) != 0) {
        rt::close(Intensity_File_Unit);
        Stop_Run(" The Laue intensity file " + name + " has no title line");
      }
      WRITE_MESSAGE(" => Reading Laue intensities from file " + name);
      int32_t line_number = 1;
      // Only the end of the file or the line 0 0 0 ends the data: a damaged
      // line would silently drop every reflection after it.
      const auto refuse = [&](const std::string& what) {
        rt::close(Intensity_File_Unit);
        WRITE_MESSAGE(" => Line: " + rt::trim(line));
        Stop_Run("Error reading the file " + name + ", line " + std::to_string(line_number) + ": " + what);
      };
      while (rt::read_line(Intensity_File_Unit, line) == 0) {
        ++line_number;
        line = line.substr(0, std::min<size_t>(line.size(), 200));
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        // tabs and control characters are blanks: such a line holds no reflection
        if (rt::blank_line(line)) continue;
        Laue_Line o;
        if (const rt::Line_Read read = Read_Laue_Line(line, with_ivk, multiphase, o); !read.ok())
          refuse("the line is not a reflection of the Laue layout: " + read.what());
        if (o.h == 0 && o.k == 0 && o.l == 0 && o.ivk == 0) break;
        if (!Observation_Squares_Fit(o.iobs, o.sigma < 1.0e-8f ? 2.0f : o.sigma))
          refuse("a value too large for the sums of the statistics (its square overflows)");
        if (dlim > o.d) continue;
        ++i;
        // Beyond the arrays the file is still read to its end and counted:
        // the capacity stop below names the total.
        if (h_before + i > mx) continue;
        const int32_t slot = mx - i + 1;
        int32_t word = 0;
        if (!Pack_Irefs(o.h, o.k, o.l, 1, p, word)) {
          index_outside = true;
          break;
        }
        r.IREFS(slot, n) = word;
        r.FOBS(slot, n) = o.iobs;
        r.SIGM(slot, n) = o.sigma < 1.0e-8f ? 2.0f : o.sigma;
        r.IHKL(slot, n) = o.ivk;
        // The phase of each observation: the last column of a multi-phase
        // pattern, else the reading phase (the statistics select by it).
        const int32_t owner = multiphase ? static_cast<int32_t>(o.phase) : p;
        r.Code_ph(slot, n) = static_cast<int8_t>(std::clamp(owner, -128, 127));
        int32_t code = 1;
        zorl::IntVec3 hkl;
        hkl(1) = o.h, hkl(2) = o.k, hkl(3) = o.l;
        if ((jbt == 0 || jbt == 4 || jbt == 10) && zorl::Hkl_Absent(hkl, ph.PHASE_SPG(p))) {
          if (ph.Time_Reversal_Mode(p) == 1 || ph.MagMat(p) != 0) {
            code = -1;
          } else {
            code = 0;
            rt::write(Listing_Unit, "(2A)", Excluded_Line(o, f), std::string(" is forbidden (excluded)"));
          }
        }
        if (Outside_Window(n, o.lambda)) {
          code = 0;
          rt::write(Listing_Unit, "(2A)", Excluded_Line(o, f), std::string(" is excluded"));
          rt::write(Listing_Unit, "(A,F8.5)",
                    "    because it is outside then considered wavelength range. Observed Lambda =", o.lambda);
        }
        // A line without a positive d-spacing or wavelength cannot be placed.
        const bool placed = o.d > 0.0f && o.lambda > 0.0f;
        if (!placed && code != 0) {
          code = 0;
          rt::write(Listing_Unit, "(2A)", Excluded_Line(o, f), std::string(" has no positive d-spacing or wavelength (excluded)"));
        }
        r.ICOD(slot, n) = code;
        pts.IWW(slot, n) = f;
        r.REFS(slot, 3, n) = placed ? 4.0f * (o.d / o.lambda) * (o.d / o.lambda) : 0.0f;
        r.REFS(slot, 4, n) = o.d > 0.0f ? 0.5f / o.d : 0.0f;
        r.REFS(slot, 5, n) = o.lambda;
        r.HALFL(slot, n) = o.d;
        r.HALFG(slot, n) = o.aux1;
        r.ALFI(slot, n) = o.aux2;
        r.BETI(slot, n) = o.angle;
        r.SL_I(slot, n) = o.aux4;
        r.DL_I(slot, n) = o.aux5;
        r.CORR(slot, n) = 1.0f;
        r.FF(slot, n) = 0.0f;
        r.FMAG(slot, n) = 0.0f;
        pts.KR(slot, n) = 0;
        const float sig = r.SIGM(slot, n);
        if (o.iobs >= nsig * sig && code != 0) {
          const float w2 = (o.iobs / sig) * (o.iobs / sig);
          ph.SumF2(p, n) += o.iobs;
          ph.SumF2w(p, n) += w2;
          if (o.ivk == 0) {
            ++ph.Nobs_Fund(p, n);
            ph.SumF2_Fund(p, n) += o.iobs;
            ph.SumF2w_Fund(p, n) += w2;
          } else {
            ++ph.Nobs_Sat(p, n);
            ph.SumF2_Sat(p, n) += o.iobs;
            ph.SumF2w_Sat(p, n) += w2;
          }
          ++ph.Nobserv(p, n);
          ph.MeanVariance(p, n) += sig * sig;
        }
      }
      rt::close(Intensity_File_Unit);
      if (index_outside)
        Stop_Run(" A reflection index of the Laue intensity file " + name + " lies outside -128..127");
    }
  }
  const int32_t total = i;
  if (h_before + total > mx || h_before + total + maxpoint - mx < s.NPTS(n)) {
    rt::write(Listing_Unit, "(A,I0)", " -> Too many reflections!!! More than :", mx);
    WRITE_MESSAGE_VALUES(" Too many reflections, more than :", mx, 0.0f, 1);
    STOP_MESSAGE(" Too many reflections ", 1);
  }
  if (total < 1) {
    WRITE_MESSAGE(" No reflection read: Probably the format given in the INT file is wrong");
    STOP_MESSAGE(" Zero reflections!! ", 1);
  }
  LAUE_DATA.Laue_Data_Read[static_cast<size_t>(n - 1)] = true;
  ph.NREF_SX(p, n) = total - i0;
  for (int32_t slot = mx - total + 1; slot <= mx - i0; ++slot) {
    const float io = r.FOBS(slot, n);
    if (!(io >= nsig * r.SIGM(slot, n)) || r.ICOD(slot, n) == 0) continue;
    const float f = std::sqrt(std::max(io, 0.0f));
    ph.SumF(p, n) += f;
    if (r.IHKL(slot, n) == 0) ph.SumF_Fund(p, n) += f;
    else ph.SumF_Sat(p, n) += f;
  }
  // A phase without observed reflections keeps a mean variance of 0 (no
  // weight can be formed from it) rather than 0/0.
  float& mean = ph.MeanVariance(p, n);
  mean = ph.Nobserv(p, n) > 0 ? mean / static_cast<float>(ph.Nobserv(p, n)) : 0.0f;
  if (s.Iwg(n) == 1 && mean > 0.0f) {
    ph.SumF2w(p, n) /= mean;
    if (ph.Nvk(p) != 0) {
      ph.SumF2w_Fund(p, n) /= mean;
      ph.SumF2w_Sat(p, n) /= mean;
    }
  }
  rt::write(Listing_Unit, "(A,F4.1,A)", " -> Reflections included only when F2>", nsig, "* sF2");
  rt::write(Listing_Unit, "(A,I6,A,I10)", " -> Nobserv (I>n*sigma): ", ph.Nobserv(p, n), " -> Total Number of reflections: ",
            ph.NREF_SX(p, n));
  rt::write(Listing_Unit, "(A,F12.1,A,F12.1,A,F12.1)", " -> SumF:", ph.SumF(p, n), " SumF2:", ph.SumF2(p, n), " SumF2w:",
            ph.SumF2w(p, n));
  rt::write(Listing_Unit, "(/,A)", " => Weighting Scheme:");
  if (s.Iwg(n) == 1) {
    rt::write(Listing_Unit, "(A)", " => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    rt::write(Listing_Unit, "(A,F12.1)", "    Mean Variance for unit Weighting:", mean);
  } else if (s.Iwg(n) == 2) {
    rt::write(Listing_Unit, "(A,/)", " => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    rt::write(Listing_Unit, "(A,/)", " => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
}

void LAUE_LAMBDA_HISTOGRAM() {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const int32_t nph = std::min(RUN_ARRAYS.Nph, 16), npatt = RUN_ARRAYS.NPATT;
  std::array<bool, 16> used{};
  float smin = 50.0f, smax = 0.0f;
  for (int32_t n = 1; n <= npatt; ++n) {
    if (s.Uni(n) != 10) continue;
    for (int32_t q = 1; q <= nph; ++q) {
      if (PHASE_PATTERN_PARAMETERS.Phase_Contribution(q, n) == 0) continue;
      used[static_cast<size_t>(q - 1)] = true;
      smin = std::min(smin, s.SinTL_Min(n));
      smax = std::max(smax, s.SinTL_Max(n));
    }
  }
  LAUE_DATA.Unique.clear();
  LAUE_DATA.Column_Of_Phase.fill(0);
  for (int32_t q = 1; q <= nph; ++q) {
    if (!used[static_cast<size_t>(q - 1)]) continue;
    // The list takes the size of what the search finds: an estimate from the
    // largest cell and the smallest multiplicity of all phases would ask
    // gigabytes for a large-cell phase that measures in no Laue pattern, and
    // can fall short of a phase's own count.
    rt::Array<zorl::REFLECT_SHORT_TYPE, 1> list;
    int32_t count = 0;
    zorl::Unique_Hkl_Short_List(ph.PHASE_CELL(q), ph.PHASE_SPG(q), smin, smax, "S", count, list);
    std::vector<Laue_Unique_Reflection> column(static_cast<size_t>(std::max(count, 0)));
    for (int32_t j = 1; j <= count; ++j) {
      auto& u = column[static_cast<size_t>(j - 1)];
      u.hkl = {list(j).H(1), list(j).H(2), list(j).H(3)};
      u.stl = list(j).S;
    }
    LAUE_DATA.Unique.push_back(std::move(column));
    LAUE_DATA.Column_Of_Phase[static_cast<size_t>(q - 1)] = static_cast<int32_t>(LAUE_DATA.Unique.size());
  }
  // Only Laue patterns hold observed wavelengths to count.
  for (int32_t n = 1; n <= npatt; ++n)
    if (s.Uni(n) == 10) LAUE_REFLECTION_STATISTICS(n);
}

void LAUE_REFLECTION_STATISTICS(int32_t n) {
  const PATTERN_SETTINGS_Type& s = PATTERN_SETTINGS;
  const PHASE_SETTINGS_Type& ph = PHASE_SETTINGS;
  const REFLECTION_ARRAYS_Type& r = REFLECTION_ARRAYS;
  POINT_ARRAYS_Type& pts = POINT_ARRAYS;
  const float lmin = s.Lambda_min(n), lmax = s.Lambda_max(n), step = (lmax - lmin) / 99.0f;
  std::vector<float> x(Histogram_Bins);
  for (int32_t k = 0; k < Histogram_Bins; ++k) x[static_cast<size_t>(k)] = lmin + static_cast<float>(k) * step;
  std::vector<int32_t> counts(Histogram_Bins, 0);
  const int32_t nph = std::min(RUN_ARRAYS.Nph, 16), mx = RUN_ARRAYS.MaxREFLX;
  int32_t total = 0;
  for (int32_t q = 1; q <= nph; ++q) total += std::max(ph.NREF_SX(q, n), 0);
  const float delta = s.SinTL_Step(n);
  for (int32_t q = 1; q <= nph; ++q) {
    const int32_t c = LAUE_DATA.Column_Of_Phase[static_cast<size_t>(q - 1)];
    if (c == 0) continue;
    auto& column = LAUE_DATA.Unique[static_cast<size_t>(c - 1)];
    const int32_t nu = static_cast<int32_t>(column.size());
    if (nu == 0) continue;
    if (std::abs(PHASE_PATTERN_PARAMETERS.Irf(q, n)) != 4 && s.Cry != 4) continue;
    std::vector<float> stl(column.size());
    for (size_t j = 0; j < column.size(); ++j) stl[j] = column[j].stl;
    int32_t assigned = 0, unassigned = 0;
    // Every observation of the pattern is visited: with several phases in one
    // set of files the first phase holds them all and Code_ph tells them apart.
    for (int32_t slot = mx; slot >= std::max(mx - total + 1, 1); --slot) {
      if (r.IHKL(slot, n) != 0 || r.Code_ph(slot, n) != q) continue;
      int32_t h = 0, k = 0, l = 0, code = 0, phase = 0;
      Unpack_Irefs(r.IREFS(slot, n), h, k, l, code, phase);
      const int32_t bin = zorl::Locate_In_Table(x, Histogram_Bins, r.REFS(slot, 5, n));
      if (bin != 0) ++counts[static_cast<size_t>(bin - 1)];
      const float sv = r.REFS(slot, 4, n);
      const int32_t j1 = std::max(1, zorl::Locate_In_Table(stl, nu, sv - delta));
      const int32_t j2 = std::min(nu, zorl::Locate_In_Table(stl, nu, sv + delta));
      zorl::IntVec3 hkl;
      hkl(1) = h, hkl(2) = k, hkl(3) = l;
      int32_t found = 0;
      for (int32_t j = j1; j <= j2 && found == 0; ++j) {
        zorl::IntVec3 u;
        const auto& e = column[static_cast<size_t>(j - 1)];
        u(1) = e.hkl[0], u(2) = e.hkl[1], u(3) = e.hkl[2];
        if (zorl::Hkl_Equivalent(hkl, u, ph.PHASE_SPG(q))) found = j;
      }
      pts.KR(slot, n) = found;
      if (found != 0) {
        column[static_cast<size_t>(found - 1)].observed = true;
        ++assigned;
      } else {
        ++unassigned;
      }
    }
    rt::write(Console_Unit, "(A,I5)", " => Unasigned    reflections: ", unassigned);
    rt::write(Console_Unit, "(A,I5)", " => Asigned      reflections: ", assigned);
    // Never measured: the unique reflections that no observation reached
    // (several observations of one reflection at other wavelengths count once).
    int32_t measured = 0;
    for (const auto& e : column) measured += e.observed ? 1 : 0;
    rt::write(Console_Unit, "(A,I5)", " => Non measured reflections: ", nu - measured);
    rt::write(Console_Unit, "(A,F8.3)", " => Non measured reflections% ",
              static_cast<float>(nu - measured) * 100.0f / static_cast<float>(nu));
  }
  const int unit = rt::free_unit(100, 499);
  rt::open(unit, {.file = Laue_Histogram_File, .status = rt::Status::Replace, .action = rt::Action::Write});
  rt::write(unit, "(3F12.5,A)", lmin, step, lmax, std::string("  !  Histogram of observed wavelengths"));
  rt::write(unit, "(10I8)", counts);
  rt::close(unit);
}

}  // namespace brovenix
