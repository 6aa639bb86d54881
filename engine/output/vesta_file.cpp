// The VESTA project file of the job or of one phase (see vesta_file.h). The
// file holds no atoms: the viewer takes them from the imported CIF.
#include "engine/output/vesta_file.h"

#include <algorithm>
#include <vector>

#include "crystlib/text/zorl_text_utilities.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// The text of s from position i (1-based) to its end; empty past it.
std::string from(const std::string& s, int32_t i) {
  // Positions count from 1, as rt::index returns them, so a keyword that ends its line yields an
  // empty string instead of an out-of-range substr.
  return i >= 1 && static_cast<size_t>(i) <= s.size() ? s.substr(static_cast<size_t>(i - 1)) : std::string();
}

}  // namespace

// Collects the CONN and POLY requests from the atoms' info texts, then writes the numbered bond
// lines to the open unit u. Returns 1 if a POLY was found, else 0, for the caller's POLYS line.
int32_t Write_Vesta_Bond_Rules(int32_t u) {
  const auto& ph = PHASE_SETTINGS;
  const auto& at = ATOM_ARRAYS;
  std::vector<std::string> bonds;
  std::vector<std::string> poly_species;
  int32_t polys = 0;
  for (int32_t k = 1; k <= ph.Nat(1); ++k) {
    const std::string info = rt::fit(at.ATOM_INFO_TEXT(k), 80);
    if (rt::trim(info).empty()) continue;
    const std::string up = rt::upper(info);
    // The keyword is matched in the upper-case copy, but the text is cut from info, so species
    // symbols keep their case.
    if (const int32_t c = rt::index(up, "CONN"); c > 0) {
      const std::string r = rt::fit(rt::adjustl(from(info, c + 4)), 80);
      const size_t b = r.find(' ');
      const std::string s1 = rt::fit(r.substr(0, b == std::string::npos ? r.size() : b), 2);
      const std::string r2 = rt::fit(rt::adjustl(b == std::string::npos ? std::string() : r.substr(b)), 80);
      const size_t w = r2.find(' ');
      // The blank after the second species stays with it: "CONN Fe O 0 2.5" gives s1 "Fe", second
      // "O ", rest "0 2.5", stored as "Fe  O   0 2.5".
      const std::string second = w == std::string::npos ? r2 : r2.substr(0, w + 1);
      const std::string rest = w == std::string::npos ? std::string() : r2.substr(w + 1);
      bonds.push_back(rt::fit(s1 + "  " + second + "  " + rest, 80));
    }
    if (const int32_t c = rt::index(up, "POLY"); c > 0) {
      polys = 1;
      poly_species.push_back(rt::fit(rt::adjustl(from(info, c + 4)), 2));
    }
  }
  // A second pass, because the POLY of a species may stand on a later atom than the CONN that
  // needs its flag.
  for (size_t j = 0; j < bonds.size(); ++j) {
    const size_t b = bonds[j].find(' ');
    // Only a bond's first species is compared with the POLY list; it fills at most two columns.
    const std::string first = rt::trim(bonds[j].substr(0, std::min<size_t>(b, 2)));
    int32_t flag = 0;
    for (const std::string& s : poly_species)
      if (rt::trim(s) == first) flag = 1;
    rt::write(u, "(I3,A,5I3)", static_cast<int32_t>(j + 1), "  " + rt::trim(bonds[j]), 0, 1, flag, 0, 1);
  }
  // Closes the bond list, and is written even when there are no bonds.
  rt::write(u, "(A)", "  0 0 0 0");
  return polys;
}

void WRITE_VESTA(const Vesta_Request& rq) {
  const auto& ph = PHASE_SETTINGS;
  const std::string code = rt::trim(JOB_NAMES.CODFIL);
  // Without a phase number pn is empty and base is just the job code.
  const std::string pn = rq.phase ? std::to_string(*rq.phase) : std::string();
  const std::string base = code + pn;
  const std::string plot = std::to_string(PATTERN_SETTINGS.Pattern_To_Plot);
  const int32_t npatt = RUN_ARRAYS.NPATT;
  int32_t u = 0;
  zorl::Get_Free_Unit(u);
  rt::open(u, rt::Open{.file = base + ".vesta", .status = rt::Status::Replace, .action = rt::Action::Write});
  const auto line = [u](const std::string& t) { rt::write(u, "(A)", t); };
  line("#VESTA_FORMAT_VERSION 3.1.9");
  line(" ");
  line(" ");
  line("CRYSTAL");
  line("TITLE");
  line("  " + rt::trim(from(rt::fit(JOB_NAMES.JOB_TITLE, 150), 5)));
  line(" ");
  line("IMPORT_STRUCTURE");
  // An explicit structure name wins. Otherwise, for job "job", phase 2, plotted pattern 3 and
  // phase_mark set, one pattern gives "job2.mcif" and several give "job2_3.mcif".
  if (rq.structure)
    line(rt::trim(*rq.structure));
  else if (npatt == 1)
    line(base + (rq.phase_mark ? ".mcif" : ".cif"));
  else if (rq.phase_mark && rq.phase)
    line(code + pn + "_" + plot + ".mcif");
  else
    line(code + "_" + plot + ".cif");
  if (!rq.phase_mark) {
    line(" ");
    line("IMPORT_DENSITY 1");
    std::string grid = code + "_" + plot + ".pgrid";
    // This type takes precedence over the pattern count.
    if (ph.itypd(1, 1) == 2)
      grid = code + "_dens.pgrid";
    else if (npatt == 1)
      grid = code + ".pgrid";
    line("+1.000000E+000 " + grid);
  }
  line(" ");
  line("BOUND");
  const std::string cell = rt::fit(ph.CELL_INFO_TEXT(1), 80);
  // The limits after BOX are copied as typed, without a check.
  if (const int32_t t = rt::index(rt::upper(cell), "BOX"); t > 0)
    line(from(cell, t + 3));
  else
    line("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  line("  0   0   0   0  0");
  line("SBOND");
  // Must run between the SBOND and STYLE lines, since it writes the SBOND body itself.
  const int32_t polys = Write_Vesta_Bond_Rules(u);
  line(" ");
  line("STYLE");
  line("MODEL   2  1  0");
  line("SURFS   0  1  1");
  line("SECTS  96  0");
  rt::write(u, "(A,I1)", "POLYS  ", polys);
  if (rq.vector_scale) rt::write(u, "(A,F10.5)", "VECTS  ", *rq.vector_scale);
  rt::close(u);
}

}  // namespace brovenix
