/*
 * Writes reflection data as text in three forms: an integrated-intensity list, a table ordered by
 * sin(theta)/lambda, and lines of Fourier coefficients. The list is gathered from
 * REFLECTION_ARRAYS, checked for finite values and then written in one go. The table's rows stay
 * in memory between Open and Close because they are sorted before printing. The Fourier functions
 * share unit 9, which must already be open, and choose their layout by the pattern's Fou value: a
 * phase heading first where the layout has one, then one call per observed group, then the closing
 * step.
 */
#include "engine/integrated/integrated_reflection_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "crystlib/math/zorl_angle_constants.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/integrated/reflection_merging.h"
#include "engine/profiles/cw_pattern_profile.h"
#include "engine/run/engine_error_state.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/job_title.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {
namespace {

PHASE_SETTINGS_Type& PS() { return PHASE_SETTINGS; }
auto& RA = REFLECTION_ARRAYS;

// the job's ".fou" unit, opened by the output driver before mode 1 runs
constexpr int Fourier_Unit = 9;
constexpr float Degrees_Per_Radian = zorl::Degrees_Per_Radian_F;

// Unpacks the packed indices of row r in pattern n; the other two values that Decode_IREFS returns
// are dropped.
std::array<int32_t, 3> Indices(int32_t r, int32_t n) {
  int32_t p = 0, c = 0, h = 0, k = 0, l = 0;
  Decode_IREFS(RA.IREFS(r, n), p, c, h, k, l);
  return {h, k, l};
}

// The width of the Gcalc and sigma fields: 13 as the layout has it, wider
// only where a value needs more (a blank always leads the field), so that
// the file, which states its own layout in its second line, reads back.
int32_t Value_Field_Width(const std::vector<Int_File_Row>& rows) {
  int32_t width = 13;
  for (const Int_File_Row& row : rows)
    for (const float v : {row.g, row.sigma}) {
      // The longest finite float needs 45 characters here (sign, 39 digits, point, 4 decimals), so
      // 64 hold it with the terminator.
      char text[64];
      const int used = std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
      width = std::max(width, used + 1);
    }
  return width;
}

}  // namespace

// Must run before the file is begun, as WRITE_INT_FILE does. Only the intensity and its sigma are
// tested; the extinction and q columns are not.
void Refuse_Int_File_Rows_Not_Finite(const std::vector<Int_File_Row>& rows, const std::string& name) {
  for (const Int_File_Row& row : rows)
    if (!std::isfinite(row.g) || !std::isfinite(row.sigma))
      STOP_MESSAGE(" The intensity of reflection (" + std::to_string(row.h[0]) + " " + std::to_string(row.h[1]) + " " +
                       std::to_string(row.h[2]) + ") is not a finite number: " + name +
                       " is not written (check the scale factor and the temperature factors)",
                   1);
}

void Write_Int_File_Lines(int unit, int32_t f, int32_t n, int32_t itypdata, const std::vector<Int_File_Row>& rows) {
  const auto& s = PATTERN_SETTINGS;
  rt::write_line(unit, rt::trim(JOB_NAMES.JOB_TITLE));
  const int32_t nvk = PS().Nvk(f);
  const bool modulated = PS().SUPERSPACE_PHASE(f);
  // Taken once over all rows, because the layout line and the data lines must be built from the
  // same width.
  const std::string w = std::to_string(Value_Field_Width(rows));
  if (modulated) {
    const int32_t nq = PS().SSG_NK(f);
    if (nq >= 1 && nq <= 3) rt::write_line(unit, "(" + std::to_string(3 + nq) + "i4,2f" + w + ".4,i3,4f8.4)");
  } else {
    rt::write_line(unit, std::string(nvk != 0 ? "(4i4" : "(3i4") + ",2f" + w + ".4,i3,4f8.4)");
  }
  const float lambda = PS().Phase_Lambda(f, n);
  if (s.UB_Given) {
    // The 1 under the UB_mat heading announces the matrix, whose three rows follow; without a
    // matrix both the heading and the flag are left out.
    rt::write_line(unit, "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
    rt::write(unit, "(F8.4,2I8,2F10.5,I5)", lambda, itypdata, PS().ipow(f, n), s.Polarp, s.Polarm, 1);
    for (int32_t i = 1; i <= 3; ++i) rt::write(unit, "(3F9.4)", s.UB(i, 1), s.UB(i, 2), s.UB(i, 3));
  } else {
    rt::write_line(unit, "!  Lambda  Itypdata  iPow ");
    rt::write(unit, "(F8.4,2I8)", lambda, itypdata, PS().ipow(f, n));
  }
  if (modulated && nvk != 0) return;
  if (!modulated && nvk != 0) {
    rt::write(unit, "(I5)", nvk);
    // Vectors are numbered from 1, and the ivk column of the data lines refers to these numbers.
    for (int32_t i = 1; i <= nvk; ++i) rt::write(unit, "(I5,3F10.5)", i, PS().PVK(1, i, f), PS().PVK(2, i, f), PS().PVK(3, i, f));
    rt::write_line(unit, "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
    for (const Int_File_Row& row : rows) {
      const auto& h = row.h;
      const int32_t v = row.ivk;
      std::array<float, 3> H{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
      // The last three columns give the reflection's true position, the integer indices plus its
      // vector: (1 0 2) with vector (0.5 0 0) gives 1.5 0 2. A number outside 1 to 24 adds
      // nothing, so the plain indices are repeated and PVK is not read out of range.
      if (v >= 1 && v <= 24)
        for (int32_t j = 0; j < 3; ++j) H[static_cast<size_t>(j)] += PS().PVK(j + 1, v, f);
      rt::write(unit, "(4I4,2F" + w + ".4,I3,2F14.4,4X,3F9.4)", h[0], h[1], h[2], v, row.g, row.sigma, row.code, row.y, row.q,
                H[0], H[1], H[2]);
    }
    return;
  }
  rt::write_line(unit, "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
  for (const Int_File_Row& row : rows)
    rt::write(unit, "(3I4,2F" + w + ".4,I3,2F8.4)", row.h[0], row.h[1], row.h[2], row.g, row.sigma, row.code, row.y, row.q);
}

void WRITE_INT_FILE(int32_t phase, int32_t pattern) {
  const std::string name = rt::trim(JOB_NAMES.CODFIL) + ".int";
  const int32_t f = phase, n = pattern;
  const Integrated_Block b = Integrated_Block_Of(n, f);
  // q (sin^2 of the angle to the polarisation) exists only for flipping
  // ratios; intensities carry none, and leaving them out would empty the file
  const bool flipping = PS().itypd(f, n) == 2 && !(PS().Nvk(f) != 0 && !PS().SUPERSPACE_PHASE(f));
  std::vector<Int_File_Row> rows;
  // Runs from the block's last row to its first, so the file lists the reflections in the reverse
  // of their stored order.
  for (int32_t r = b.last; r >= b.first; --r) {
    const float q = RA.GAM(r, n);
    // Both limits are excluded, and the negated test also drops a q that is NaN.
    if (flipping && !(q > 0.0f && q < 1.0f)) continue;
    rows.push_back({Indices(r, n), RA.IHKL(r, n), RA.FOBS(r, n), 0.1f, 1, RA.CORR(r, n), q});
  }
  Refuse_Int_File_Rows_Not_Finite(rows, name);
  // written whole: a failure never leaves half of a data set behind
  Write_Job_File_Whole(name, [&](int unit) { Write_Int_File_Lines(unit, f, n, PS().itypd(f, n), rows); });
}

void Plot_Reflection_File::Open(int32_t pattern, int32_t phase, int32_t nmod) {
  // Cleared first, so that a flag found set after the call comes from this opening and not from an
  // earlier error.
  Engine_Error_State.clear();
  OPEN_JOB_FILES(11, pattern, -phase);
  if (Engine_Error_State.flag) STOP_MESSAGE(rt::trim(Engine_Error_State.message), 1);
  unit_ = 17;
  open_ = true;
  flipping_ = PS().itypd(phase, pattern) == 2;
  // Any count outside 1 to 3 selects the plain layout with four integers. Later code relies on
  // this range when it indexes the heading suffixes with nmod_ - 1.
  nmod_ = nmod >= 1 && nmod <= 3 ? nmod : 0;
  rows_.clear();
  if (!PS().SUPERSPACE_PHASE(phase)) {
    rt::write_line(unit_, Job_Title_Text());
  } else {
    rt::write(unit_, "(A,A,I4)", Job_Title_Text(), std::string(" superspace"), PS().Nvk(phase));
  }
  if (nmod_ == 0) {
    rt::write_line(unit_, std::string(" Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv") +
                              "        Additional information            ");
    return;
  }
  for (int32_t j = 1; j <= nmod_; ++j)
    rt::write(unit_, "(3f12.5,A,I2,A)", PS().PVK(1, j, phase), PS().PVK(2, j, phase), PS().PVK(3, j, phase), std::string("   #"), j,
              std::string(" modulation vector"));
  static const char* const extra[3] = {"   m", "   m   n", "   m   n   p"};
  rt::write_line(unit_, std::string(" Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l") +
                            extra[nmod_ - 1] + "  Additional information            ");
}

// Nothing is written yet: the row waits for Close. The sin(theta)/lambda value must stay first
// among the five, since Close sorts by values[0].
void Plot_Reflection_File::Add(const std::vector<int32_t>& index, const std::string& info, float stl, float gobs,
                               float gcal, float sigma, float dif_sigma) {
  rows_.push_back({index, rt::fit("  " + rt::trim(info), 60), {stl, gobs, gcal, sigma, dif_sigma}});
}

void Plot_Reflection_File::Close() {
  // A second Close, or one without Open, does nothing.
  if (!open_) return;
  // The stable sort keeps reflections with equal sin(theta)/lambda in the order they were added.
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.values[0] < b.values[0]; });
  if (nmod_ >= 1) {
    // Three indices plus one per modulation vector: with nmod_ = 2 the format is
    // (f12.5,4f12.2,5i4,a), so each row's index list must hold that many entries.
    const std::string format = "(f12.5,4f12.2," + std::to_string(3 + nmod_) + "i4,a)";
    for (const Row& r : rows_) rt::write(unit_, format, r.values, r.index, rt::trim(r.info));
  } else {
    // Flipping ratios get six decimals in the same 12-character fields, where intensities get two.
    const char* format = flipping_ ? "(f12.5,4f12.6,3i4,i5,a)" : "(f12.5,4f12.2,3i4,i5,a)";
    for (const Row& r : rows_) {
      // Zero-filled, so a row given with only three indices prints 0 in the iv column; entries
      // beyond the fourth are ignored.
      std::array<int32_t, 4> i{};
      for (size_t c = 0; c < 4 && c < r.index.size(); ++c) i[c] = r.index[c];
      rt::write(unit_, format, r.values, i[0], i[1], i[2], i[3], rt::trim(r.info));
    }
  }
  rt::close(unit_);
  open_ = false;
  rows_.clear();
}

namespace {

// A line of the Fou 5 layout, each real in a field that holds it.
void write_fou5_line(const std::array<int32_t, 3>& h, float fc, float phi, float fo, float sig, float s, const std::string& text) {
  std::string format = "(3i4";
  for (const float v : {fc, phi, fo, sig, s}) format += "," + Fourier_Field(v);
  rt::write(Fourier_Unit, format + ",a)", h, fc, phi, fo, sig, s, text);
}

}  // namespace

// Only layouts 1 and 2, of either sign, carry a phase heading; for the others nothing is written
// here.
void Start_Fourier_Output(int32_t pattern, int32_t phase) {
  const int32_t fou = std::abs(PATTERN_SETTINGS.Fou(pattern));
  if ((fou == 1 || fou == 2) && rt::is_open(Fourier_Unit))
    rt::write(Fourier_Unit, "(a,i3,1x,a30)", " Phase No.: ", phase, rt::fit(PS().PHASE_NAME(phase), 30));
}

// Writes the reflections that share one observed intensity. The observation is split among the
// members in proportion to their calculated values; closing is the row that holds the group's
// sigma. For flipping ratios closing is the reflection itself, and members, gobs and sum_calc are
// not used.
void Write_Fourier_Group(int32_t pattern, int32_t phase, const std::vector<Fourier_Member>& members, int32_t closing,
                         float gobs, float sum_calc, const std::string& flag) {
  const int32_t fou_signed = PATTERN_SETTINGS.Fou(pattern), fou = std::abs(fou_signed);
  if (fou < 1 || fou > 6 || !rt::is_open(Fourier_Unit)) return;
  // 0 means that there is no second file; it is written for layout 6 only.
  const int mem = Maximum_Entropy_Unit > 0 && rt::is_open(Maximum_Entropy_Unit) ? Maximum_Entropy_Unit : 0;
  const std::string text = "    " + rt::fit(flag, 9);
  const int32_t n = pattern;
  if (PS().itypd(phase, n) == 2) {
    // a flipping ratio: the one reflection itself
    const int32_t r = closing;
    const auto h = Indices(r, n);
    const float A = RA.ASFA(r, n), B = RA.BSFA(r, n), F = std::sqrt(A * A + B * B);
    const float phi = RA.FHASEN(r, n) * Degrees_Per_Radian, s = RA.REFS(r, 4, n);
    // Only layout 6 takes the stored value and its error from ALFI and BETI; the others repeat the
    // calculated amplitude as observed, with zero error.
    const float fo = fou == 6 ? RA.ALFI(r, n) : F, sig = fou == 6 ? RA.BETI(r, n) : 0.0f;
    switch (fou) {
      case 1: rt::write(Fourier_Unit, "(3i5,4f10.4)", h, F, phi, fo, sig); break;
      case 2: rt::write(Fourier_Unit, "(3i4,2f8.2)", h, fo, sig); break;
      case 3: rt::write(Fourier_Unit, "(3i4,3f10.4,f8.5)", h, A, B, fo, s); break;
      case 4: rt::write(Fourier_Unit, "(3i4,3f12.4,a)", h, fo, F, phi, text); break;
      case 5: write_fou5_line(h, F, phi, fo, 1.0e-6f, s, text); break;
      default:
        // With +6 only the cosine part is written, and the second file gets 0 as its sine part.
        // With -6 the main file lists both amplitudes and the phase, while the second gets the
        // components of their difference.
        if (fou_signed == 6) {
          rt::write(Fourier_Unit, "(3i4,2f14.6,a)", h, fo * std::cos(RA.FHASEN(r, n)), sig, text);
          if (mem) rt::write(mem, "(3i4,3f14.6,a)", h, fo * std::cos(RA.FHASEN(r, n)), 0.0f, sig, text);
        } else {
          rt::write(Fourier_Unit, "(3i4,4f14.6,a)", h, fo, F, phi, sig, text);
          const float d = fo - F;
          if (mem) rt::write(mem, "(3i4,3f14.6,a)", h, d * std::cos(RA.FHASEN(r, n)), d * std::sin(RA.FHASEN(r, n)), sig, text);
        }
    }
    return;
  }
  // Common factor from calculated to observed amplitude. With gobs 81 and sum_calc 100 it is 0.9,
  // so a member with Fc 20 gets Fo 18. A negative gobs counts as zero, and a sum that is not
  // positive leaves Fo equal to Fc.
  const float kappa = sum_calc > 0.0f ? std::sqrt(std::max(gobs, 0.0f) / sum_calc) : 1.0f;
  const float sigma_g = RA.SIGM(closing, n);
  for (const Fourier_Member& m : members) {
    const int32_t r = m.row;
    const auto h = Indices(r, n);
    const float A = RA.ASFA(r, n), B = RA.BSFA(r, n);
    const float fc = std::sqrt(std::max(RA.FF(r, n), 0.0f)), fo = kappa * fc;
    // FHASEN is in radians, as the cosines and sines below need it; only the printed phi is in
    // degrees.
    const float phase_rad = RA.FHASEN(r, n), phi = phase_rad * Degrees_Per_Radian, s = RA.REFS(r, 4, n);
    const float denominator = m.scale * RA.CORR(r, n);
    // an observation of zero, or a member without scale, has no amplitude error of its own
    const float spread = gobs > 0.0f && denominator != 0.0f ? kappa * (sigma_g / (2.0f * gobs)) / denominator : 0.0f;
    // The floor of a thousandth of Fo keeps sigma above zero for a nonzero amplitude. Continuing
    // with factor 0.9, sigma_g 16.2 and denominator 0.5: 16.2 / 162 = 0.1, times 0.9, over 0.5
    // gives 0.18, above the floor of 0.018.
    const float sig = std::max(0.001f * fo, spread);
    switch (fou) {
      case 1: rt::write(Fourier_Unit, "(3i5,4f10.4)", h, fc, phi, fo, sig); break;
      case 2: rt::write(Fourier_Unit, "(3i4,2f8.2)", h, fo, sig); break;
      case 3: rt::write(Fourier_Unit, "(3i4,3f10.4,f8.5)", h, A, B, fo, s); break;
      case 4: rt::write(Fourier_Unit, "(3i4,3f12.4,a)", h, fo, fc, phi, text); break;
      case 5: write_fou5_line(h, fc, phi, fo, sig, s, text); break;
      default: {
        // The sign of Fou selects the map: +6 gives coefficients of Fo, -6 of the difference Fo -
        // Fc, both with the calculated phase.
        const float amplitude = fou_signed == 6 ? fo : fo - fc;
        const float a = amplitude * std::cos(phase_rad), b = amplitude * std::sin(phase_rad);
        rt::write(Fourier_Unit, "(3i4,3f14.6,a)", h, a, b, sig, text);
        if (mem) rt::write(mem, "(3i4,3f14.6,a)", h, a, b, sig, text);
      }
    }
  }
}

// Call once the pattern's last group is written. Layouts other than 5 and ±6 leave unit 9 open.
void Finish_Fourier_Output(int32_t pattern) {
  const int32_t fou = PATTERN_SETTINGS.Fou(pattern);
  if (std::abs(fou) == 6) {
    if (rt::is_open(Fourier_Unit)) rt::close(Fourier_Unit);
    if (Maximum_Entropy_Unit > 0 && rt::is_open(Maximum_Entropy_Unit)) rt::close(Maximum_Entropy_Unit);
    // Reset so that later groups see no second file until a unit is assigned again.
    Maximum_Entropy_Unit = 0;
  } else if (fou == 5 && rt::is_open(Fourier_Unit)) {
    // Buffered lines must reach the file before the merging works on the unit, and the unit has to
    // stay open until that is done.
    rt::flush(Fourier_Unit);
    MERGE_REFLECTIONS(Fourier_Unit, 1);
    rt::close(Fourier_Unit);
  }
}

}  // namespace brovenix
