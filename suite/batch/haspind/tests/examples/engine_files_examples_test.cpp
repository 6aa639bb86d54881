// Every example run by the built engine, then every file it wrote read
// back by each suite reader of that kind of file: the rewritten control
// file (the several-pattern layout) and the summary as structures (alone
// and together), the summary's R-factors and phase fractions as the batch
// summary program tabulates them, the profiles, the phase file and the
// microstructure file. What is read is compared with the engine's own
// values: the final cell, atoms, overall displacement factor, R-factors and
// Bragg R-factors from its listing (<code>.out), the points and counts from
// the data file it read.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/testing/engine_examples.h"
#include "suite/batch/haspind/haspind.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pnt_unit.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_files.h"
#include "suite/structure/pcr_reader.h"
#include "suite/structure/rpa_file.h"
#include "suite/structure/vzd_record.h"
#ifdef MORVELAN_WITH_PLOVISK
#include "suite/tools/plovisk/plovisk.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace morvelan;

using rt::examples::Example;
using rt::examples::Words;
#ifdef MORVELAN_WITH_PLOVISK
using plovisk::EngineProfile;
using plovisk::ProfileTick;
using plovisk::ReadEngineProfile;
#endif

bool Number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0';
}

std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The numbers after the first ":" of a line.
std::vector<double> NumbersAfterColon(const std::string& line) {
  std::vector<double> v;
  const size_t c = line.find(':');
  if (c == std::string::npos) return v;
  for (const std::string& w : Words(line.substr(c + 1))) {
    double x = 0;
    if (Number(w, x)) v.push_back(x);
  }
  return v;
}

// What the listing says of a phase at the end of the run.
struct ListedPhase {
  std::vector<double> cell;  // a b c alpha beta gamma
  struct Atom {
    std::string label;
    double x = 0, y = 0, z = 0, b = 0, occ = 0;
  };
  std::vector<Atom> atoms;
  double bov = 0;
  double braggR = -1;  // -1: not listed
};

struct Listing {
  std::vector<ListedPhase> phases;
  double rp = -1, rwp = -1, chi2 = -1;        // all non-excluded points, last cycle
  double rpBragg = -1, rwpBragg = -1;         // points with Bragg contributions
  int points = -1;                            // of pattern 1
};

Listing ReadListing(const fs::path& out) {
  const std::vector<std::string> lines = Lines(out);
  Listing l;
  int phases = 0;
  for (const std::string& s : lines)
    if (s.find("=>-------> Data for PHASE:") != std::string::npos) ++phases;
  l.phases.resize(static_cast<size_t>(phases));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (s.find("No. of points:") != std::string::npos && l.points < 0) {
      const std::vector<double> v = NumbersAfterColon(s.substr(s.find("No. of points")));
      if (!v.empty()) l.points = static_cast<int>(v[0]);
    }
    if (s.find("=> R-Factors:") != std::string::npos) {
      // the all-points block comes first in each cycle, the Bragg block second
      const std::vector<std::string> w = Words(s);
      double rp = 0, rwp = 0, chi = 0;
      if (w.size() >= 6 && Number(w[2], rp) && Number(w[3], rwp) && Number(w[5], chi)) {
        bool braggBlock = false;
        for (size_t k = i; k-- > 0 && k + 12 > i;)
          if (lines[k].find("RELIABILITY FACTORS") != std::string::npos) {
            braggBlock = lines[k].find("BRAGG") != std::string::npos;
            break;
          }
        if (braggBlock) {
          l.rpBragg = rp;
          l.rwpBragg = rwp;
        } else {
          l.rp = rp;
          l.rwp = rwp;
          l.chi2 = chi;
        }
      }
    }
  }
  for (int p = 1; p <= phases; ++p) {
    ListedPhase& ph = l.phases[static_cast<size_t>(p - 1)];
    // the last block of the phase's new parameters: the values written back
    size_t at = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string> w = Words(lines[i]);
      if (w.size() >= 4 && w[0] == "=>" && w[1] == "Phase" && w[2] == std::to_string(p) && w[3] == "Name:") at = i;
    }
    // its Bragg R-factor: the last "=>    Bragg R-factor:" after the phase's "=> Phase:" line
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::vector<std::string> w = Words(lines[i]);
      if (w.size() >= 3 && w[0] == "=>" && w[1] == "Phase:" && w[2] == std::to_string(p)) {
        // the last listing of the phase's R-factors (a magnetic phase has none of Bragg)
        const std::vector<double> v = NumbersAfterColon(lines[i + 1]);
        ph.braggR = lines[i + 1].find("Bragg R-factor:") != std::string::npos && !v.empty() ? v[0] : -1;
      }
    }
    if (at == lines.size()) continue;  // not refined: no final block
    for (size_t i = at + 1; i < lines.size(); ++i) {
      const std::string& s = lines[i];
      if (s.find("=> Phase ") != std::string::npos && s.find("Name:") != std::string::npos) break;
      if (s.find("==> GLOBAL PARAMETERS") != std::string::npos) break;
      const std::vector<std::string> w = Words(s);
      double v[15] = {};
      bool atom = w.size() == 16;
      for (size_t k = 1; atom && k < 16; ++k) atom = Number(w[k], v[k - 1]);
      if (atom && ph.cell.empty()) ph.atoms.push_back({w[0], v[0], v[3], v[6], v[9], v[12]});
      if (s.find("=> Overall tem. factor:") != std::string::npos && !NumbersAfterColon(s).empty())
        ph.bov = NumbersAfterColon(s)[0];
      if (s.find("=> Cell parameters:") != std::string::npos && ph.cell.empty())
        for (size_t k = 1; k <= 6 && i + k < lines.size(); ++k) {
          double x = 0;
          const std::vector<std::string> c = Words(lines[i + k]);
          if (!c.empty() && Number(c[0], x)) ph.cell.push_back(x);
        }
    }
  }
  return l;
}

// The intensities of a free-format data file (first, step and last on its
// first line, then the counts), as the engine read them; empty for another
// kind.
std::vector<double> DataCounts(const fs::path& dat) {
  std::vector<double> y;
  const std::vector<std::string> lines = Lines(dat);
  if (lines.empty()) return y;
  const std::vector<std::string> head = Words(lines[0]);
  double first = 0, step = 0, last = 0;
  if (head.size() < 3 || !Number(head[0], first) || !Number(head[1], step) || !Number(head[2], last) || step <= 0)
    return y;
  for (size_t i = 1; i < lines.size(); ++i)
    for (const std::string& w : Words(lines[i])) {
      double v = 0;
      if (!Number(w, v)) return {};
      y.push_back(v);
    }
  return y;
}

// A reflection as the listing gives it at the end of the run: its indices
// and its position (2theta, time of flight or energy, as the pattern's).
struct ListedReflection {
  int h = 0, k = 0, l = 0;
  double x = 0;
  std::vector<int> index;  // h k l and a superspace phase's modulation indices
};

// The last reflection list of each phase of pattern 1, by phase: the block
// under "Pattern#  1 Phase No.:   p Phase name:", its columns by the
// heading's names. A phase whose rows do not hold the heading's columns
// (magnetic reflections carry more) is left out.
std::map<int, std::vector<ListedReflection>> ReadListedReflections(const std::vector<std::string>& lines) {
  std::map<int, std::vector<ListedReflection>> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> w = Words(lines[i]);
    if (w.size() < 7 || w[0] != "Pattern#" || w[1] != "1" || w[2] != "Phase" || w[3] != "No.:" || w[5] != "Phase" ||
        w[6] != "name:")
      continue;
    const int phase = std::atoi(w[4].c_str());
    size_t head = i + 1;
    while (head < lines.size() && head < i + 6 && (Words(lines[head]).empty() || Words(lines[head])[0] != "No.")) ++head;
    if (head >= lines.size() || head >= i + 6) continue;
    const std::vector<std::string> columns = Words(lines[head]);
    auto column = [&](const std::string& name) {
      for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].rfind(name, 0) == 0) return static_cast<int>(c);
      return -1;
    };
    const int ch = column("H"), ck = column("K"), cl = column("L"), cx = column("2theta");
    // a superspace phase's modulation indices: the columns "M" (one vector) or "M1" ...
    std::vector<size_t> cm;
    for (size_t c = 0; c < columns.size(); ++c)
      if (columns[c] == "M" || (columns[c].size() == 2 && columns[c][0] == 'M' && std::isdigit(static_cast<unsigned char>(columns[c][1]))))
        cm.push_back(c);
    if (ch < 0 || ck < 0 || cl < 0 || cx < 0) continue;
    std::vector<ListedReflection> list;
    bool whole = true;
    // (the heading stands again every 60 rows, after a blank line)
    for (size_t j = head + 1; j < lines.size(); ++j) {
      const std::vector<std::string> r = Words(lines[j]);
      if (r.empty() || r == columns) continue;
      double first = 0;
      if (!Number(r[0], first)) break;
      double h = 0, k = 0, l = 0, x = 0;
      if (r.size() != columns.size() || !Number(r[static_cast<size_t>(ch)], h) || !Number(r[static_cast<size_t>(ck)], k) ||
          !Number(r[static_cast<size_t>(cl)], l) || !Number(r[static_cast<size_t>(cx)], x)) {
        whole = false;
        break;
      }
      ListedReflection one{static_cast<int>(h), static_cast<int>(k), static_cast<int>(l), x, {}};
      one.index = {one.h, one.k, one.l};
      for (size_t c : cm) {
        double m = 0;
        whole = whole && Number(r[c], m);
        one.index.push_back(static_cast<int>(m));
      }
      if (!whole) break;
      list.push_back(one);
    }
    if (whole && !list.empty()) out[phase] = list;
    else out.erase(phase);
  }
  return out;
}

// The position of a reflection at the second wavelength, from its position
// at the first (2theta in degrees).
double SecondWavelength(double twoTheta, double ratio) {
  const double s = std::sin(twoTheta / 2 * M_PI / 180) * ratio;
  return s >= 1 ? -1 : 2 * std::asin(s) * 180 / M_PI;
}

class EngineFilesRoundTrip : public ::testing::TestWithParam<Example> {
protected:
  void TearDown() override { ClearMessages(); }
};

// The structure of phase p as the listing gives it, against a read.
void ExpectPhase(const ListedPhase& want, const tvzd& v, double tolerance, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(want.cell.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(v.CellLen[k], want.cell[static_cast<size_t>(k)], 1e-4 * want.cell[static_cast<size_t>(k)]) << k;
    EXPECT_NEAR(v.CellAng[k], want.cell[static_cast<size_t>(k + 3)], 1e-3) << k;
  }
  ASSERT_EQ(v.AtomCount, static_cast<int>(want.atoms.size()));
  for (int i = 1; i <= v.AtomCount; ++i) {
    const ListedPhase::Atom& a = want.atoms[static_cast<size_t>(i - 1)];
    EXPECT_EQ(v.Label[i].str().substr(0, std::min<size_t>(4, a.label.size())), a.label.substr(0, 4)) << i;
    EXPECT_NEAR(v.Xyz[i][0], a.x, 1e-4) << a.label;
    EXPECT_NEAR(v.Xyz[i][1], a.y, 1e-4) << a.label;
    EXPECT_NEAR(v.Xyz[i][2], a.z, 1e-4) << a.label;
    // the readers give the atom's B with the phase's overall factor added
    EXPECT_NEAR(v.Biso[i], a.b + want.bov, tolerance) << a.label;
    EXPECT_NEAR(v.SiteOcc[i], a.occ, tolerance) << a.label;
  }
}

// The values of the best configuration a Monte Carlo or annealing search
// lists first in its summary, by parameter number (the engine writes them in
// groups of eight: a line of the parameters' numbers, then their values;
// annealing names them on a line before); empty when it lists none.
std::map<int, double> BestConfiguration(const std::vector<std::string>& summary) {
  std::map<int, double> best;
  size_t i = 0;
  for (; i < summary.size(); ++i) {
    const std::vector<std::string> w = Words(summary[i]);
    if (w.size() >= 2 && w[0] == "Sol#:" && w[1] == "1") break;
  }
  for (++i; i + 1 < summary.size(); ++i) {
    const std::vector<std::string> numbers = Words(summary[i]);
    if (!numbers.empty() && (numbers[0] == "Sol#:" || numbers[0].rfind("--", 0) == 0)) break;
    bool integers = !numbers.empty();
    for (const std::string& n : numbers) integers = integers && n.find_first_not_of("0123456789") == std::string::npos;
    if (!integers) continue;
    const std::vector<std::string> values = Words(summary[i + 1]);
    if (values.size() != numbers.size()) break;
    for (size_t k = 0; k < numbers.size(); ++k) {
      double v = 0;
      if (Number(values[k], v)) best[std::atoi(numbers[k].c_str())] = v;
    }
    ++i;
  }
  return best;
}

// The refinement codes of the positions of each atom of a control file of
// one pattern (the line after the atom's line), by label.
std::map<std::string, std::vector<double>> PositionCodes(const fs::path& pcr) {
  std::map<std::string, std::vector<double>> codes;
  const std::vector<std::string> lines = Lines(pcr);
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::vector<std::string> w = Words(lines[i]), c = Words(lines[i + 1]);
    double x = 0;
    if (w.size() < 7 || lines[i][0] == '!' || !Number(w[2], x) || c.size() < 3) continue;
    std::vector<double> xyz(3);
    bool numbers = true;
    for (size_t k = 0; k < 3; ++k) numbers = numbers && Number(c[k], xyz[k]);
    if (numbers && !codes.count(w[0])) codes[w[0]] = xyz;
  }
  return codes;
}

// Phase p of the control file the engine wrote back against the same phase
// of its summary: the same group, cell and atoms (or the same refusal of a
// kind of phase not read). A summary without results (a simulation, Monte
// Carlo or annealing run) reads as the control file beside it, saying that
// the summary gave no atoms; that control file is the one the job was
// given, with the positions of the search's best configuration where the
// search ran.
void ExpectSamePhase(const std::string& written, const std::string& summary, const fs::path& given, int p) {
  static tvzd before, after, start;
  TPcrJob job;
  tpcrhead header;
  int phase = p;
  const std::vector<std::string> summaryLines = Lines(summary);
  const bool noResults = std::none_of(summaryLines.begin(), summaryLines.end(), [](const std::string& l) {
    return l.find("==> RESULTS OF REFINEMENT") != std::string::npos;
  });
  ClearMessages();
  VzdpState.LastChange.clear();
  const int r0 = ReadPcrPhase(2, summary, phase, before, job, header);
  const std::vector<std::string> m0 = PendingMessages();
  ClearMessages();
  if (noResults) {
    ASSERT_EQ(r0, 0) << testing::PrintToString(m0);
    EXPECT_NE(VzdpState.LastChange.find(" (No atoms in "), std::string::npos) << VzdpState.LastChange;
  }
  phase = p;
  const int r1 = ReadPcrPhase(1, written, phase, after, job, header);
  const std::vector<std::string> m1 = PendingMessages();
  ClearMessages();
  ASSERT_EQ(r1, r0) << testing::PrintToString(m0) << testing::PrintToString(m1);
  if (r0 != 0) {
    ASSERT_FALSE(m1.empty());
    EXPECT_NE(m1[0].find("whose lines this program does not read"), std::string::npos) << m1[0];
    return;
  }
  auto same = [](const tvzd& a, const tvzd& b, double tolerance, bool positions) {
    EXPECT_EQ(DelBlanks(a.SpaceGroup.str()), DelBlanks(b.SpaceGroup.str()));
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(a.CellLen[k], b.CellLen[k], 1e-4 * b.CellLen[k]) << k;
      EXPECT_NEAR(a.CellAng[k], b.CellAng[k], 1e-3) << k;
    }
    ASSERT_EQ(a.AtomCount, b.AtomCount);
    for (int i = 1; i <= b.AtomCount; ++i) {
      EXPECT_EQ(TrimRightSpaces(a.Label[i].str()), TrimRightSpaces(b.Label[i].str())) << i;
      if (positions) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.Xyz[i][k], b.Xyz[i][k], tolerance) << b.Label[i].str() << " " << k;
      }
      EXPECT_NEAR(a.Biso[i], b.Biso[i], 10 * tolerance) << b.Label[i].str();
      EXPECT_NEAR(a.SiteOcc[i], b.SiteOcc[i], tolerance) << b.Label[i].str();
    }
  };
  // (the summary writes fewer decimals)
  same(after, before, 6e-4, true);
  if (!noResults) return;
  phase = p;
  ClearMessages();
  ASSERT_EQ(ReadPcrPhase(1, given.string(), phase, start, job, header), 0) << testing::PrintToString(PendingMessages());
  const std::map<int, double> best = BestConfiguration(summaryLines);
  const std::map<std::string, std::vector<double>> codes = PositionCodes(given);
  int searched = 0;
  std::set<int> used;
  for (int i = 1; i <= start.AtomCount; ++i) {
    const std::string label = TrimRightSpaces(start.Label[i].str());
    ASSERT_TRUE(codes.count(label)) << label;
    for (int k = 0; k < 3; ++k) {
      // a code 10 n + 1 makes the coordinate the search's parameter n
      const double code = std::fabs(codes.at(label)[static_cast<size_t>(k)]);
      const int n = static_cast<int>(code / 10);
      if (n == 0 || best.empty()) continue;
      ASSERT_NEAR(code, 10 * n + 1, 1e-6) << label << " " << k;
      ASSERT_TRUE(best.count(n)) << "parameter " << n << " of " << label;
      start.Xyz[i][k] = best.at(n);
      used.insert(n);
      ++searched;
    }
  }
  // a search's summary lists its best configuration, of every searched coordinate
  const bool search = std::any_of(summaryLines.begin(), summaryLines.end(), [](const std::string& l) {
    return l.find("Montecarlo search") != std::string::npos || l.find("Simulated Annealing") != std::string::npos;
  });
  EXPECT_EQ(search, searched > 0) << searched;
  EXPECT_EQ(best.size(), used.size());
  // (the summary writes the configuration with four decimals)
  same(after, start, 1e-4, true);
}

TEST_P(EngineFilesRoundTrip, EveryFileTheEngineWroteReadsAsTheEngineListsIt) {
  const Example& ex = GetParam();
  const fs::path source = fs::path(MORVELAN_SOURCE_DIR) / "examples" / ex.folder;
  const fs::path run = rt::examples::Scratch("engine_files_", ex);
  fs::path data = rt::examples::Stage(ex, run);
  // A job of a folder without its data refines what another job of the
  // folder simulates (fesi_ref the intensities fesi_sim writes).
  if (data.empty())
    for (const auto& f : fs::directory_iterator(source)) {
      const std::string other = f.path().stem().string();
      if (f.path().extension() != ".pcr" || other == ex.code) continue;
      fs::copy_file(f.path(), run / f.path().filename(), fs::copy_options::overwrite_existing);
      if (rt::examples::Run_Engine(run, other) == 0 && fs::exists(run / (other + ".int"))) {
        data = run / (ex.code + ".int");
        fs::copy_file(run / (other + ".int"), data, fs::copy_options::overwrite_existing);
        break;
      }
    }
  const int status = rt::examples::Run_Engine(run, ex.code);
  if (status != 0 || !fs::exists(run / (ex.code + ".sum"))) {
    if (data.empty() && !std::getenv("CI")) GTEST_SKIP() << "no data for " << ex.code << ": run scripts/generate.d";
    FAIL() << "the engine ended with " << status << " (see " << (run / "run.log") << ")";
  }
  const Listing listing = ReadListing(run / (ex.code + ".out"));
  ASSERT_FALSE(listing.phases.empty());
  const int nph = static_cast<int>(listing.phases.size());
  const std::string pcr = (run / (ex.code + ".pcr")).string(), sum = (run / (ex.code + ".sum")).string();
  static tvzd v;
  TPcrJob job;
  tpcrhead header;
  for (int p = 1; p <= nph; ++p) {
    const ListedPhase& want = listing.phases[static_cast<size_t>(p - 1)];
    SCOPED_TRACE(ex.code + " phase " + std::to_string(p));
    if (want.atoms.empty() || want.cell.size() != 6) {
      // no final values in a listing of this kind (single crystal, Monte
      // Carlo, annealing): the rewritten control file and the summary, each
      // read by its own reader, give one structure
      ExpectSamePhase(pcr, sum, source / (ex.code + ".pcr"), p);
      continue;
    }
    // the control file as the engine rewrote it
    ClearMessages();
    int phase = p;
    const int r = ReadPcrPhase(1, pcr, phase, v, job, header);
    const std::vector<std::string> m = PendingMessages();
    if (r == 2 && !m.empty() && m[0].find("whose lines this program does not read") != std::string::npos) {
      // atoms of a kind the structure program does not open: said so, naming the file
      EXPECT_EQ(m[0].rfind(pcr, 0), 0u) << m[0];
    } else {
      ASSERT_EQ(r, 0) << testing::PrintToString(m);
      EXPECT_EQ(phase, p);
      // the phases offered: up to the first of a kind not read
      EXPECT_GE(header.Nph, p);
      EXPECT_LE(header.Nph, nph);
      ExpectPhase(want, v, 2e-4, "control file");
    }
    // the summary alone (a single-crystal one takes its cell from the control file)
    ClearMessages();
    phase = p;
    const int s = ReadPcrPhase(2, sum, phase, v, job, header);
    const std::vector<std::string> ms = PendingMessages();
    if (s == 2 && !ms.empty() && ms[0].find("whose lines this program does not read") != std::string::npos) {
      EXPECT_EQ(ms[0].rfind(sum, 0), 0u) << ms[0];
      continue;
    }
    ASSERT_EQ(s, 0) << testing::PrintToString(ms);
    EXPECT_EQ(header.Nph, nph);
    ExpectPhase(want, v, 6e-4, "summary");
    // both, the summary's values over the control file's model
    ClearMessages();
    phase = p;
    const int both = ReadPcrPhase(-1, pcr, phase, v, job, header);
    // (a control file whose phase is of a kind not read leaves the summary's values)
    ASSERT_EQ(both, 0) << testing::PrintToString(PendingMessages());
    ExpectPhase(want, v, 6e-4, "control file and summary");
  }

  // The batch summary program's tables of the summary.
  if (listing.rp >= 0) {
    for (int p = 1; p <= nph; ++p) {
      const haspind::RFactorRecord rf = haspind::ReadRFactors(sum, p);
      ASSERT_EQ(rf.Problem, "") << p;
      EXPECT_NEAR(rf.RpAll, listing.rp, 0.006 * listing.rp + 0.01);
      EXPECT_NEAR(rf.RwpAll, listing.rwp, 0.006 * listing.rwp + 0.01);
      EXPECT_NEAR(rf.ChiAll, listing.chi2, 0.006 * listing.chi2 + 0.01);
      EXPECT_NEAR(rf.RpBrag, listing.rpBragg, 0.006 * listing.rpBragg + 0.01);
      const double bragg = listing.phases[static_cast<size_t>(p - 1)].braggR;
      if (bragg >= 0) {
        EXPECT_NEAR(rf.RBrag, bragg, 0.006 * bragg + 0.01) << p;
      }
    }
    std::ostringstream console;
    haspind::Haspind.reset();
    haspind::Haspind.Out = &console;
    haspind::PhaseFractionRecord fr;
    ASSERT_TRUE(haspind::ReadPhaseFractions(sum, fr)) << console.str();
    EXPECT_EQ(fr.NameCount, nph);
    double total = 0;
    for (int j = 0; j < fr.FractionCount; ++j) total += fr.Fraction[static_cast<size_t>(j)];
    if (fr.FractionCount > 0) {
      EXPECT_NEAR(total, 100, 0.05);
    }
    for (int j = 0; j < fr.RCount; ++j) {
      const double bragg = listing.phases[static_cast<size_t>(j)].braggR;
      if (bragg >= 0) {
        EXPECT_NEAR(fr.RBragg[static_cast<size_t>(j)], bragg, 0.006 * bragg + 0.01) << j;
      }
    }
    haspind::Haspind.reset();
  }

  // Each profile the engine wrote: its points, the observed ones those of
  // the data file, and (both curves read right) the listing's Rp.
  for (const auto& f : fs::directory_iterator(run)) {
    if (f.path().extension() != ".prf") continue;
    SCOPED_TRACE(f.path().filename().string());
    ClearMessages();
    const int read = ReadPrf(f.path().string(), 1);
    const std::vector<std::string> m = PendingMessages();
    if (read == ReadFailed && m.size() == 1 && m[0].find("integrated intensities") != std::string::npos) {
      // the reflections of a single-crystal or Laue job: refused, saying what the file holds
      EXPECT_EQ(m[0].rfind(f.path().string(), 0), 0u) << m[0];
      continue;
    }
    ASSERT_LE(read, ReadWithWarnings) << testing::PrintToString(m);
    std::vector<double> observed;
    for (int i = 1; i <= WorkXrd.H.N; ++i) observed.push_back(WorkXrd.Y[i]);
    if (listing.points > 0) {
      EXPECT_EQ(WorkXrd.H.N, listing.points);
    }
    for (int i = 2; i <= WorkXrd.H.N; ++i) ASSERT_GT(WorkXrd.X[i], WorkXrd.X[i - 1]) << i;
    const std::vector<double> counts = data.extension() == ".dat" ? DataCounts(data) : std::vector<double>();
    if (counts.size() == observed.size()) {
      for (size_t i = 0; i < counts.size(); ++i) ASSERT_NEAR(observed[i], counts[i], 0.5 + 1e-4 * counts[i]) << i;
    }
    ASSERT_LE(ReadPrf(f.path().string(), 2), ReadWithWarnings) << testing::PrintToString(PendingMessages());
    ASSERT_EQ(WorkXrd.H.N, static_cast<int>(observed.size()));
  }

  // The reflections: the listing's of each phase against each reflection
  // list the engine wrote, read by the suite's readers of it. The profile's
  // ticks (the graph program's reader of every profile layout) lie at the
  // listing's positions (a zero shift apart) or their second wavelength's,
  // of their own phase; each reflection list (.hkl) holds the listing's
  // indices at its positions, phase by phase.
  const std::map<int, std::vector<ListedReflection>> reflections = ReadListedReflections(Lines(run / (ex.code + ".out")));
  double ratio = 0;  // lambda2 / lambda1, from the listing's wavelengths line
  for (const std::string& l : Lines(run / (ex.code + ".out")))
    if (l.find("=> Wavelengths:") != std::string::npos) {
      const std::vector<double> w = NumbersAfterColon(l);
      if (w.size() >= 2 && w[0] > 0 && w[1] > 0 && w[1] != w[0]) ratio = w[1] / w[0];
      break;
    }
  auto near = [](double a, double b) { return std::fabs(a - b) <= 0.03 + 3e-4 * std::fabs(b); };
  int compared = 0, indexed = 0;
#ifdef MORVELAN_WITH_PLOVISK
  for (const auto& f : fs::directory_iterator(run)) {
    if (f.path().extension() != ".prf") continue;
    SCOPED_TRACE("reflections of " + f.path().filename().string());
    EngineProfile profile;
    if (!ReadEngineProfile(f.path().string(), profile)) {
      // a profile of integrated intensities, plotted as its columns
      EXPECT_EQ(profile.damage, "") << "the engine's profile refused";
      continue;
    }
    double low = 1e30, high = -1e30;
    for (const auto& point : profile.points) {
      low = std::min(low, point[0]);
      high = std::max(high, point[0]);
    }
    // a profile with reflections is compared with the listing's
    EXPECT_TRUE(profile.ticks.empty() || !reflections.empty()) << "ticks, but no reflection list in the listing";
    // (no reflection of an excluded region is listed)
    auto excluded = [&](double x) {
      return std::any_of(profile.excluded.begin(), profile.excluded.end(),
                         [&](const std::pair<double, double>& r) { return x >= r.first && x <= r.second; });
    };
    for (const auto& [phase, listed] : reflections) {
      std::vector<ProfileTick> ticks;
      for (const ProfileTick& t : profile.ticks)
        if (t.phase == phase) ticks.push_back(t);
      // every listed reflection inside the pattern has its tick
      for (const ListedReflection& r : listed) {
        if (r.x < low || r.x > high || excluded(r.x)) continue;
        const bool ticked = std::any_of(ticks.begin(), ticks.end(), [&](const ProfileTick& t) { return near(t.x, r.x); });
        EXPECT_TRUE(ticked) << "phase " << phase << ": " << r.h << " " << r.k << " " << r.l << " at " << r.x << " has no tick";
        ++compared;
      }
      // and every tick of the phase is one of its reflections, of the
      // same indices (a superspace phase's modulation indices included)
      // where the file gives them
      for (const ProfileTick& t : ticks) {
        const bool listedHere = std::any_of(listed.begin(), listed.end(), [&](const ListedReflection& r) {
          return (near(t.x, r.x) || (ratio > 0 && near(t.x, SecondWavelength(r.x, ratio)))) &&
                 (t.index.empty() || t.index == r.index);
        });
        if (t.x >= low && t.x <= high && !excluded(t.x)) {
          EXPECT_TRUE(listedHere) << "phase " << phase << ": a tick at " << t.x << " (" << testing::PrintToString(t.index)
                                  << ") that the listing does not give";
        }
        indexed += t.index.empty() ? 0 : 1;
      }
    }
  }
#endif
  for (const auto& f : fs::directory_iterator(run)) {
    if (f.path().extension() != ".hkl") continue;
    SCOPED_TRACE(f.path().filename().string());
    ClearMessages();
    const int read = ReadHkl(f.path().string());
    const std::vector<std::string> m = PendingMessages();
    if (read == 2 && m.size() == 1 && m[0].find("magnetic structure factors") != std::string::npos) {
      // the magnetic structure factors of a phase: refused, saying what the file holds
      EXPECT_EQ(m[0].rfind(f.path().string(), 0), 0u) << m[0];
      continue;
    }
    ASSERT_EQ(read, 0) << testing::PrintToString(m);
    for (const auto& [phase, listed] : reflections) {
      ASSERT_LE(phase, PhaseTable.Count) << "no reflections of phase " << phase;
      const TWorkPnt& got = PhaseTable.P[phase];
      for (const ListedReflection& r : listed) {
        const std::string label = std::to_string(r.h) + std::to_string(r.k) + std::to_string(r.l);
        bool found = false;
        for (int i = 1; i <= got.H.N && !found; ++i)
          found = got.Label[i] == label && std::fabs(got.Pos[i] - r.x) <= 0.002 + 1e-5 * r.x;
        EXPECT_TRUE(found) << "phase " << phase << ": " << label << " at " << r.x << " not in the list";
        ++compared;
      }
    }
  }
  RecordProperty("reflections_compared", compared);
  RecordProperty("ticks_compared_by_their_indices", indexed);

  // The phase file: each phase as the listing gives it.
  if (fs::exists(run / (ex.code + ".rpa")))
    for (int p = 1; p <= nph; ++p) {
      const ListedPhase& want = listing.phases[static_cast<size_t>(p - 1)];
      if (want.atoms.empty() || want.cell.size() != 6) continue;
      std::string name = (run / (ex.code + ".rpa")).string();
      int phase = p;
      ClearMessages();
      ASSERT_EQ(ReadRpa(name, v, phase), 0) << testing::PrintToString(PendingMessages());
      // the phase file gives the atom's own B, without the overall factor
      ListedPhase own = want;
      own.bov = 0;
      ExpectPhase(own, v, 2e-4, "phase file");
    }

  // The microstructure files: read whole.
  for (const auto& f : fs::directory_iterator(run)) {
    if (f.path().extension() != ".mic") continue;
    double size = 0, strain = 0;
    ClearMessages();
    EXPECT_TRUE(ReadMicSizeStrain(f.path().string(), size, strain)) << testing::PrintToString(PendingMessages());
    EXPECT_GE(size, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, EngineFilesRoundTrip, ::testing::ValuesIn(rt::examples::Control_Files()),
                         [](const ::testing::TestParamInfo<Example>& info) { return info.param.code; });

}  // namespace
