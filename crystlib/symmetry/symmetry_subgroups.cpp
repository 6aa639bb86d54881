// T-subgroups: the subgroups of a space group that keep all its lattice
// translations, built from its centring operators with none, one or two of
// its operators (and the centre of symmetry), each identified in the tables.
#include "crystlib/symmetry/symmetry_internal.h"
#include "runtime/teams.h"

namespace zorl {

using namespace symmetry_detail;

void GET_T_SUBGROUPS(const SPACE_GROUP_TYPE& parent, std::vector<SPACE_GROUP_TYPE>& subgroups, int32_t& count,
                     rt::Array<bool, 2>* marks) {
  for (SPACE_GROUP_TYPE& s : subgroups) s = SPACE_GROUP_TYPE{};
  const int32_t capacity = static_cast<int32_t>(subgroups.size());
  int32_t found = 0;
  count = 0;
  if (!parent.Op_Texts.allocated()) return;
  const int32_t nr = parent.Num_Reduced_Ops, nl = parent.Num_Lattice_Points;
  const bool centric = parent.Centre_Code != 1;
  const int32_t p = centric ? 2 * nr : nr;
  auto text = [&](int32_t k) { return rt::fit(parent.Op_Texts(k), 40); };
  std::vector<std::string> generators;
  for (int32_t i = 2; i <= nl; ++i) generators.push_back(text(1 + (i - 1) * p));
  const int32_t c = static_cast<int32_t>(generators.size());
  const std::string centre = centric && nr + 1 <= parent.Multiplicity ? text(nr + 1) : std::string();
  bool full = false;

  // Builds candidate found + 1 from the generators; true when it is new.
  auto attempt = [&](bool divisibility) {
    if (found + 1 > capacity) {
      full = true;
      return false;
    }
    SPACE_GROUP_TYPE& g = subgroups[static_cast<size_t>(found)];
    Set_SpaceGroup(" ", g, &generators, static_cast<int32_t>(generators.size()), "gen");
    if (g.Multiplicity == 0) return false;
    if (divisibility && (g.Num_Reduced_Ops == 0 || p % g.Num_Reduced_Ops != 0)) return false;
    for (int32_t j = 0; j < found; ++j) {
      const SPACE_GROUP_TYPE& h = subgroups[static_cast<size_t>(j)];
      if (h.Multiplicity == g.Multiplicity &&
          Equal_Word_Sets(Vector_View<const std::string>(g.Op_Texts.data(), g.Multiplicity), g.Multiplicity,
                          Vector_View<const std::string>(h.Op_Texts.data(), h.Multiplicity), h.Multiplicity))
        return false;
    }
    Identify_Setting_From_Operators(g);
    ++found;
    return true;
  };
  // TRY followed by the extension by the centre.
  auto try_set = [&](bool divisibility) {
    if (!attempt(divisibility) || full) return;
    if (centric && !centre.empty()) {
      generators.push_back(centre);
      attempt(divisibility);
      generators.pop_back();
    }
  };
  try_set(false);
  for (int32_t i = 2; i <= p && !full; ++i) {
    generators.push_back(text(i));
    try_set(false);
    generators.pop_back();
  }
  for (int32_t i = 2; i <= p - 1 && !full; ++i)
    for (int32_t k = i + 1; k <= p && !full; ++k) {
      generators.push_back(text(i));
      generators.push_back(text(k));
      try_set(true);
      generators.resize(static_cast<size_t>(c));
    }
  if (full) {
    count = capacity;
    return;
  }
  count = found;
  if (!marks) return;
  const int32_t m = parent.Multiplicity;
  marks->allocate(std::max(m, 1), std::max(count, 1));
  *marks = false;
  // Each iteration writes only column j of the marks: no lock is needed.
#pragma omp parallel for schedule(static) \
    num_threads(rt::Region_Team(double(count) * m * m, rt::Operations_Per_Thread, count))
  for (int32_t j = 1; j <= count; ++j) {
    const SPACE_GROUP_TYPE& g = subgroups[static_cast<size_t>(j - 1)];
    int32_t s = 1;
    for (int32_t i = 1; i <= m; ++i)
      for (int32_t q = s; q <= g.Multiplicity; ++q)
        if (g.Op_Texts(q) == parent.Op_Texts(i)) {
          (*marks)(i, j) = true;
          s = q + 1;
          break;
        }
  }
}

}  // namespace zorl
