// Moment constraints: the services hand the phase's magnetic or superspace
// group to the library.
#include "engine/input/moment_constraint_services.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "engine/structure_factors/superspace_phase_records.h"

namespace brovenix {

namespace {
// Passes magnetic-moment constraint requests on to the library after converting the engine's
// arguments to the types it takes. SSG_OPER_REAL fills a Site_Stabilizer_List for a point, and the
// two SSG constraint routines take such a list, so it has to be filled before they are called.
// Both of those return early when the codes sum to nothing, and phase_group finds the superspace
// group by phase number. Moments, codes and highest are updated in place for the caller.
bool nothing_to_constrain(const float* codes, int32_t n) {
  float sum = 0.0f;
  // Magnitudes are summed so that codes of opposite sign do not cancel: 11 and -11 give 22. An
  // empty list sums to 0 and counts as nothing to constrain.
  for (int32_t k = 0; k < n; ++k) sum += std::fabs(codes[k]);
  return sum < 1.0e-6f;
}
}  // namespace

void Get_Moment_Constraints(const zorl::RealVec3& position, zorl::RealVec3& moment,
                            const zorl::MAGNETIC_SPACE_GROUP_TYPE& group, int32_t& highest, zorl::RealVec3& codes,
                            const Site_Stabilizer_List* stabilizer, int32_t debug_unit) {
  zorl::Moment_Stabilizer given;
  if (stabilizer) {
    // The order never exceeds the number of operators actually held, whatever count says.
    given.order = std::min<int32_t>(stabilizer->count, static_cast<int32_t>(stabilizer->ops.size()));
    given.ops = stabilizer->ops;
    given.shifts = stabilizer->shifts;
  }
  zorl::Get_Moment_Constraints(position, moment, group, highest, codes, stabilizer ? &given : nullptr,
                               debug_unit > 0 ? std::optional<int32_t>(debug_unit) : std::nullopt);
}

namespace {
// The phase's superspace group; a phase without one stops the run.
const ESSGROUP_TYPE& phase_group(int32_t phase) {
  // The range test comes first, so PHASE_SSG is read only for a valid phase; an out-of-range phase
  // is handled like one without a group.
  const ESSGROUP_TYPE* g = phase >= 1 && phase <= Max_Phases ? PHASE_SETTINGS.PHASE_SSG(phase) : nullptr;
  if (g == nullptr) STOP_MESSAGE(" => The superspace group of phase " + std::to_string(phase) + " is not set", 1);
  return *g;
}

zorl::SSG_Stabilizer library_stabilizer(const Site_Stabilizer_List& s) {
  zorl::SSG_Stabilizer out;
  out.count = std::min<int32_t>(s.count, static_cast<int32_t>(s.ops.size()));
  // A negative count copies no operators instead of forming a backward range. The list's shifts
  // are not passed on here.
  out.operators.assign(s.ops.begin(), s.ops.begin() + std::max(out.count, 0));
  return out;
}
}  // namespace

void SSG_OPER_REAL(const zorl::RealVec3& position, int32_t phase, Site_Stabilizer_List& stabilizer) {
  const ESSGROUP_TYPE& g = phase_group(phase);
  // The buffers are sized before the call: a Multiplicity of 8 gives 216 entries, and 0 or less
  // still gives 27.
  const int32_t room = std::max(g.Multiplicity, 1) * 27;
  std::vector<int32_t> ops(static_cast<size_t>(room), 0);
  rt::Array<float, 2> shifts;
  shifts.allocate(3, room);
  int32_t count = 0;
  zorl::SSG_SITE_STABILIZER(position, g, count, ops, shifts);
  stabilizer.count = count;
  // Only the first count entries are kept, so this copy and the shift loop rely on count lying
  // between 0 and room.
  stabilizer.ops.assign(ops.begin(), ops.begin() + count);
  stabilizer.shifts.assign(static_cast<size_t>(count), zorl::RealVec3{});
  for (int32_t k = 1; k <= count; ++k)
    for (int32_t a = 1; a <= 3; ++a) stabilizer.shifts[static_cast<size_t>(k - 1)](a) = shifts(a, k);
}

void SSG_MOMENT_CONSTRAINTS(const zorl::RealVec3& position, zorl::RealVec3& moment, zorl::RealVec3& codes,
                            int32_t phase, int32_t& highest, const Site_Stabilizer_List& stabilizer,
                            int32_t debug_unit) {
  // This return precedes phase_group, so a phase without a group does not stop the run when its
  // moment has no codes.
  if (nothing_to_constrain(codes.data(), 3)) return;
  // The library works on vectors, so moment and codes go through copies that are written back
  // afterwards.
  std::vector<float> m{moment(1), moment(2), moment(3)}, c{codes(1), codes(2), codes(3)};
  const zorl::SSG_Stabilizer s = library_stabilizer(stabilizer);
  zorl::SSG_MOMENT_CONSTRAINTS(position, m, c, phase_group(phase), highest, &s, debug_unit > 0 ? &debug_unit : nullptr);
  for (int32_t a = 1; a <= 3; ++a) {
    moment(a) = m[static_cast<size_t>(a - 1)];
    codes(a) = c[static_cast<size_t>(a - 1)];
  }
}

void SSG_FOURIER_CONSTRAINTS(const zorl::RealVec3& position, int32_t phase, std::vector<float>& values,
                             std::vector<float>& codes, int32_t& highest, const Site_Stabilizer_List& stabilizer,
                             int32_t debug_unit) {
  if (nothing_to_constrain(codes.data(), static_cast<int32_t>(codes.size()))) return;
  // A phase outside the store makes at() throw, before phase_group can report it.
  const KVECT_INFO_TYPE& kinfo = Superspace_Phase_Store.Kinfo.at(static_cast<size_t>(phase - 1));
  // The library constrains 6 N_Qc coefficients; the atom's own waves beyond
  // its harmonic count are not touched.
  const size_t n = values.size();
  // Two Q coefficients need 12 entries. Longer vectors are accepted, shorter ones stop the run,
  // and so does a count of zero or less once some code is set.
  const size_t want = static_cast<size_t>(6 * std::max(kinfo.N_Qc, 0));
  if (want == 0 || n < want || codes.size() < want) {
    STOP_MESSAGE(" => The modulated moment of an atom of phase " + std::to_string(phase) + " has " +
                     std::to_string(n / 6) + " waves for " + std::to_string(kinfo.N_Qc) + " Q coefficients",
                 1);
    return;
  }
  const zorl::SSG_Stabilizer s = library_stabilizer(stabilizer);
  zorl::SSG_FOURIER_CONSTRAINTS(position, kinfo, values, codes, phase_group(phase), highest, &s,
                                debug_unit > 0 ? &debug_unit : nullptr);
}

}  // namespace brovenix
