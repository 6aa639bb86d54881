// Printing, random-matrix and time-stamp utilities of the eigen-solver
// module. Printing goes to the run time's console output (unit 6), one line
// per record, with the run time's FORMAT editing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/eigen/eispack_internal.h"
#include "crystlib/eigen/zorl_eispack.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {

using eispack_detail::Mat;
using eispack_detail::Vec;

namespace {

constexpr int kConsole = 6;

void line(const std::string& text) { rt::write(kConsole, "(A)", text); }

// True when x equals its truncation to a 32-bit signed integer.
bool whole_int32(double x) {
  return x >= -2147483648.0 && x <= 2147483647.0 && x == std::trunc(x);
}

// The blocks of at most five columns of a matrix section.
void print_section(int32_t m, int32_t n, const double* a_, int32_t ilo, int32_t jlo, int32_t ihi,
                   int32_t jhi, const std::string& title) {
  line("");
  line(rt::trim(title));
  const int32_t ifirst = std::max(ilo, 1), ilast = std::min(ihi, m);
  const int32_t jfirst = std::max(jlo, 1), jlast = std::min(jhi, n);
  if (jfirst > jlast) return;
  const Mat<const double> a{a_, std::max(m, 1), n};
  for (int32_t j2lo = jfirst; j2lo <= jlast; j2lo += 5) {
    const int32_t j2hi = std::min(j2lo + 4, jlast);
    line("");
    // Cells are 14-character texts, blank-padded as an internal write fills
    // its variable.
    std::string header = "  Col   ";
    for (int32_t j = j2lo; j <= j2hi; ++j) header += rt::fit(rt::write_string("(I8,6X)", j), 14);
    line(header);
    line("  Row");
    line("");
    for (int32_t i = ifirst; i <= ilast; ++i) {
      std::string row = rt::write_string("(I5)", i) + " ";
      for (int32_t j = j2lo; j <= j2hi; ++j) {
        const double x = a(i, j);
        row += rt::fit(whole_int32(x) ? rt::write_string("(F8.0,6X)", x) : rt::write_string("(G14.6)", x), 14);
      }
      line(row);
    }
  }
}

}  // namespace

void IDENTITY_MATRIX(int32_t n, double* a_) {
  if (n <= 0) return;
  const Mat<double> a{a_, n, n};
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t i = 1; i <= n; ++i) a(i, j) = i == j ? 1.0 : 0.0;
}

void UNIFORM_MATRIX(int32_t m, int32_t n, int32_t& seed, double* r_) {
  if (m <= 0 || n <= 0) return;
  const Mat<double> r{r_, m, n};
  for (int32_t j = 1; j <= n; ++j) {
    for (int32_t i = 1; i <= m; ++i) {
      // Minimal-standard generator by Schrage's decomposition: no
      // intermediate leaves the 32-bit range for any seed.
      const int32_t k = seed / 127773;
      seed = 16807 * (seed - k * 127773) - 2836 * k;
      if (seed < 0) seed += 2147483647;
      r(i, j) = seed * 4.656612875e-10;
    }
  }
}

void PRINT_MATRIX(int32_t m, int32_t n, const double* a, const std::string& title) {
  print_section(m, n, a, 1, 1, m, n, title);
}

void PRINT_MATRIX_PART(int32_t m, int32_t n, const double* a, int32_t ilo, int32_t jlo,
                       int32_t ihi, int32_t jhi, const std::string& title) {
  print_section(m, n, a, ilo, jlo, ihi, jhi, title);
}

void PRINT_VECTOR(int32_t n, const double* a, const std::string& title) {
  line("");
  line(rt::trim(title));
  line("");
  for (int32_t i = 1; i <= n; ++i) rt::write(kConsole, "(2X,I8,2X,G16.8)", i, a[i - 1]);
}

void PRINT_TWO_VECTORS(int32_t n, const double* a1, const double* a2, const std::string& title) {
  line("");
  line(rt::trim(title));
  line("");
  if (n < 1) return;
  // One layout for the whole table. The integer layout also needs every
  // value inside the 32-bit range, where its integer form is defined.
  bool whole = true, moderate = true;
  for (int32_t i = 0; i < n; ++i) {
    for (double x : {a1[i], a2[i]}) {
      whole = whole && whole_int32(x);
      moderate = moderate && std::fabs(x) < 1000000.0;
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    const double x = a1[i - 1], y = a2[i - 1];
    if (whole) {
      rt::write(kConsole, "(3I8)", i, static_cast<int32_t>(x), static_cast<int32_t>(y));
    } else if (moderate) {
      rt::write(kConsole, "(I8,2F14.6)", i, x, y);
    } else {
      rt::write(kConsole, "(I8,2G14.6)", i, x, y);
    }
  }
}

void PRINT_INT_VECTOR(int32_t n, const int32_t* a, const std::string& title) {
  if (rt::len_trim(title) > 0) {
    line(" ");
    line(rt::trim(title));
  }
  line(" ");
  for (int32_t i = 1; i <= n; ++i) rt::write(kConsole, "(2X,I8,':',2X,I12)", i, a[i - 1]);
}

void PRINT_TIMESTAMP() {
  static const char* const kMonths[12] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
  const rt::DateTime now = rt::date_and_time();
  int32_t hour = now.hour;
  std::string suffix;
  if (hour == 0) {
    // A 12-hour clock shows the first hour after midnight as 12.
    hour = 12;
    suffix = "AM";
  } else if (hour < 12) {
    suffix = "AM";
  } else if (hour == 12) {
    suffix = now.minute == 0 && now.second == 0 ? "Noon" : "PM";
  } else {
    hour -= 12;
    suffix = "PM";
  }
  const std::string month = now.month >= 1 && now.month <= 12 ? kMonths[now.month - 1] : "";
  rt::write(kConsole, "(I2,1X,A,1X,I4,2X,I2,':',I2.2,':',I2.2,'.',I3.3,1X,A)", now.day, month,
            now.year, hour, now.minute, now.second, now.millisecond, suffix);
}

}  // namespace zorl
