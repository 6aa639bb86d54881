// The observed and calculated intensity table of a pattern in the listing:
// pages of 240 points, 60 lines of four column groups (abscissa, YOBS, YCALC,
// variance), the points running down the columns.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/output/output_driver.h"
#include "engine/run/job_files.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/units.h"

namespace brovenix {

void WRITE_INTENSITY_TABLE(int32_t n) {
  const auto& s = PATTERN_SETTINGS;
  const auto& P = POINT_ARRAYS;
  const int32_t uni = s.Uni(n);
  // Time of flight and energy have abscissae too large for three decimals.
  const std::string heading = uni == 1   ? "T.O.F.   YOBS    YCALC VARIANCE "
                              : uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                         : "2THETA   YOBS    YCALC VARIANCE ";
  const std::string x_field = uni == 1 || uni == 2 ? "F7.0" : "F7.3";
  const std::string page_layout =
      "(1('1 ',4('" + heading + "'),/,60(4(' '," + x_field + ",3F8.0),/)))";
  const std::string line_layout = "(4(1X," + x_field + ",3F8.0))";
  const int32_t npts = std::max(s.NPTS(n), 0);
  const int32_t pages = npts / 240, rest = npts - 240 * pages;
  auto add_point = [&](std::vector<float>& v, int32_t i) {
    v.push_back(P.TXV(i, n));
    v.push_back(P.Y(i, n));
    v.push_back(P.YC(i, n));
    v.push_back(P.VAR(i, n));
  };
  if (pages > 0) {
    std::vector<float> items;
    items.reserve(static_cast<size_t>(pages) * 960);
    for (int32_t p = 1; p <= pages; ++p)
      for (int32_t k = 1; k <= 60; ++k)
        for (int32_t g = 1; g <= 4; ++g) add_point(items, 240 * (p - 1) + 60 * (g - 1) + k);
    rt::write(Listing_Unit, page_layout, items);
  }
  if (rest > 0) {
    rt::write(Listing_Unit, "(/,'1 ',4('" + heading + "'))");
    const int32_t c = rest / 60, m = rest % 60;
    for (int32_t k = 1; k <= 60; ++k) {
      std::vector<float> items;
      const int32_t groups = k <= m ? c + 1 : c;
      for (int32_t g = 1; g <= groups; ++g) add_point(items, 240 * pages + k + 60 * (g - 1));
      if (items.empty())
        rt::write_line(Listing_Unit, "");
      else
        rt::write(Listing_Unit, line_layout, items);
    }
  }
}

}  // namespace brovenix
