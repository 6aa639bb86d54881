// Site-symmetry constraints of positions and betas against cctbx, the
// symbolic position ties, the beta table and betas from Biso.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/tests/input_test_support.h"

namespace brovenix::testing {
namespace {

using Vectors = std::vector<std::vector<double>>;

// Rank of a set of vectors (Gaussian elimination with a relative tolerance).
int rank_of(Vectors m) {
  int rank = 0;
  const size_t cols = m.empty() ? 0 : m[0].size();
  for (size_t c = 0; c < cols && rank < static_cast<int>(m.size()); ++c) {
    size_t best = static_cast<size_t>(rank);
    for (size_t r = static_cast<size_t>(rank); r < m.size(); ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[best][c])) best = r;
    if (std::fabs(m[best][c]) < 1.0e-6) continue;
    std::swap(m[best], m[static_cast<size_t>(rank)]);
    for (size_t r = 0; r < m.size(); ++r) {
      if (r == static_cast<size_t>(rank)) continue;
      const double f = m[r][c] / m[static_cast<size_t>(rank)][c];
      for (size_t k = 0; k < cols; ++k) m[r][k] -= f * m[static_cast<size_t>(rank)][k];
    }
    ++rank;
  }
  return rank;
}

// The same subspace: both sets of the same rank, and their union no larger.
bool same_span(const Vectors& a, const Vectors& b) {
  Vectors u = a;
  u.insert(u.end(), b.begin(), b.end());
  const int ra = rank_of(a), rb = rank_of(b);
  return ra == rb && rank_of(u) == ra;
}

// The shifts that a set of code words allows: one vector per parameter
// number, with the multiplier of each coordinate that carries the number.
Vectors span_of_codes(const std::vector<float>& codes) {
  std::map<int32_t, std::vector<double>> by_number;
  for (size_t k = 0; k < codes.size(); ++k) {
    int32_t n = 0;
    float m = 0.0f;
    if (!Split_Code_Word(codes[k], 1000, n, m) || std::fabs(m) < 1.0e-6f) continue;
    auto& v = by_number[n];
    v.resize(codes.size(), 0.0);
    v[k] = m;
  }
  Vectors out;
  for (auto& [n, v] : by_number) out.push_back(v);
  return out;
}

struct Site_Row {
  std::string group, letter;
  int multiplicity = 0;
  zorl::RealVec3 x{};
  Vectors xyz, adp;
};

std::vector<Site_Row> read_sites() {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/code_constraints_reference.txt");
  std::vector<Site_Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind != "site") continue;
    Site_Row r;
    s >> r.group >> r.letter >> r.multiplicity >> r.x(1) >> r.x(2) >> r.x(3);
    for (char& c : r.group)
      if (c == '_') c = ' ';
    auto read_vectors = [&s](size_t dim) {
      int n = 0;
      s >> n;
      Vectors v(static_cast<size_t>(n), std::vector<double>(dim));
      for (auto& vec : v)
        for (double& c : vec) s >> c;
      return v;
    };
    r.xyz = read_vectors(3);
    r.adp = read_vectors(6);
    rows.push_back(r);
  }
  return rows;
}

TEST(Site_Constraints, PositionsAndBetasSpanWhatCctbxAllows) {
  const std::vector<Site_Row> rows = read_sites();
  ASSERT_EQ(rows.size(), 10u) << "reference written by scripts/references/make-code-constraints-reference";
  for (const Site_Row& r : rows) {
    SCOPED_TRACE(r.group + " " + r.letter);
    zorl::SPACE_GROUP_TYPE g;
    zorl::Set_SpaceGroup(r.group, g);
    ASSERT_FALSE(zorl::Symmetry_Error) << zorl::Symmetry_Error_Message;
    EXPECT_EQ(zorl::Position_Multiplicity(r.x, g), r.multiplicity);
    int32_t highest = 0;
    zorl::RealVec3 codes{1.0f, 1.0f, 1.0f};
    Get_atompos_ctr(r.x, g, highest, codes);
    EXPECT_TRUE(same_span(span_of_codes({codes(1), codes(2), codes(3)}), r.xyz))
        << "codes " << codes(1) << " " << codes(2) << " " << codes(3);
    rt::FArray<float, 6> betas{0.011f, 0.012f, 0.013f, 0.002f, 0.003f, 0.004f}, bcodes{1, 1, 1, 1, 1, 1};
    highest = 0;
    get_atombet_ctr(r.x, betas, g, highest, bcodes);
    std::vector<float> bc(bcodes.begin(), bcodes.end());
    EXPECT_TRUE(same_span(span_of_codes(bc), r.adp))
        << "codes " << bc[0] << " " << bc[1] << " " << bc[2] << " " << bc[3] << " " << bc[4] << " " << bc[5];
    // The values obey the site symmetry: they lie in the allowed subspace.
    Vectors with = r.adp;
    with.push_back(std::vector<double>(betas.begin(), betas.end()));
    EXPECT_EQ(rank_of(with), rank_of(r.adp));
  }
}

// The ties a set of code words gives, written as the sweep reference writes
// them: each component as a combination of the free components that come
// first ("0", "x", "-x", "2x", "x/2", "x-y"), the free ones named by letters.
std::string ties_of_codes(const std::vector<float>& codes, const std::string& letters) {
  Vectors rows = span_of_codes(codes);
  const size_t n = codes.size();
  std::vector<std::pair<size_t, std::vector<double>>> basis;  // pivot, reduced row
  for (size_t c = 0; c < n; ++c) {
    auto it = std::find_if(rows.begin(), rows.end(), [c](const std::vector<double>& r) { return std::fabs(r[c]) > 1.0e-6; });
    if (it == rows.end()) continue;
    std::vector<double> pivot = *it;
    rows.erase(it);
    const double p = pivot[c];
    for (double& v : pivot) v /= p;
    for (auto& r : rows) {
      const double f = r[c];
      for (size_t k = 0; k < n; ++k) r[k] -= f * pivot[k];
    }
    for (auto& [d, r] : basis) {
      const double f = r[c];
      for (size_t k = 0; k < n; ++k) r[k] -= f * pivot[k];
    }
    basis.emplace_back(c, pivot);
  }
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    std::string text;
    for (const auto& [c, r] : basis) {
      const double f = r[k];
      if (std::fabs(f) < 1.0e-6) continue;
      int den = 1;
      while (den < 12 && std::fabs(std::fabs(f) * den - std::round(std::fabs(f) * den)) > 1.0e-4) ++den;
      const long num = std::lround(std::fabs(f) * den);
      text += f < 0 ? "-" : text.empty() ? "" : "+";
      if (num != 1) text += std::to_string(num);
      text += letters[c];
      if (den != 1) text += "/" + std::to_string(den);
    }
    out += (k ? " " : "") + (text.empty() ? std::string("0") : text);
  }
  return out;
}

// A tie of the reference as coefficients of the free components.
std::vector<double> parse_tie(const std::string& t, const std::string& letters) {
  std::vector<double> c(letters.size(), 0.0);
  size_t i = 0;
  while (i < t.size() && t != "0") {
    double sign = 1.0;
    if (t[i] == '+' || t[i] == '-') sign = t[i++] == '-' ? -1.0 : 1.0;
    double num = 1.0;
    if (std::isdigit(static_cast<unsigned char>(t[i]))) {
      size_t used = 0;
      num = std::stod(t.substr(i), &used);
      i += used;
    }
    const size_t letter = letters.find(t[i++]);
    double den = 1.0;
    if (i < t.size() && t[i] == '/') {
      size_t used = 0;
      den = std::stod(t.substr(i + 1), &used);
      i += 1 + used;
    }
    if (letter != std::string::npos) c[letter] += sign * num / den;
  }
  return c;
}

// Every special position of every setting of the table, at two points of its
// orbit: the automatic ties of the coordinates and of the betas are those
// cctbx derives from the site symmetry (which free, which fixed, which tied
// and by what factor), and the betas made to obey the site take values in the
// allowed subspace.
TEST(Site_Constraints, EveryWyckoffPositionOfEverySetting) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/site_constraints_sweep_reference.txt");
  ASSERT_TRUE(in) << "reference written by scripts/references/make-site-constraints-sweep-reference";
  std::string line, hall, differences;
  zorl::SPACE_GROUP_TYPE g;
  int32_t sites = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "group") {
      s >> hall;
      std::replace(hall.begin(), hall.end(), '_', ' ');
      zorl::Reset_Symmetry_Error();
      zorl::Set_SpaceGroup(hall, g, nullptr, std::nullopt, "HAL");
      ASSERT_FALSE(zorl::Symmetry_Error) << hall << ": " << zorl::Symmetry_Error_Message;
      continue;
    }
    if (kind != "site") continue;
    ++sites;
    std::string letter;
    int multiplicity = 0;
    zorl::RealVec3 x{};
    std::array<std::string, 3> xyz;
    std::array<std::string, 6> adp;
    s >> letter >> multiplicity >> x(1) >> x(2) >> x(3);
    for (auto& t : xyz) s >> t;
    for (auto& t : adp) s >> t;
    const std::string where = hall + " " + letter + " (" + std::to_string(x(1)) + ", " + std::to_string(x(2)) + ", " +
                              std::to_string(x(3)) + "): ";
    if (zorl::Position_Multiplicity(x, g) != multiplicity)
      differences += where + "multiplicity " + std::to_string(zorl::Position_Multiplicity(x, g)) + "\n";
    int32_t highest = 0;
    zorl::RealVec3 codes{1.0f, 1.0f, 1.0f};
    Get_atompos_ctr(x, g, highest, codes);
    const std::string want_xyz = xyz[0] + " " + xyz[1] + " " + xyz[2];
    const std::string got_xyz = ties_of_codes({codes(1), codes(2), codes(3)}, "xyz");
    if (got_xyz != want_xyz) differences += where + "x y z " + got_xyz + ", cctbx " + want_xyz + "\n";
    rt::FArray<float, 6> betas{0.011f, 0.012f, 0.013f, 0.002f, 0.003f, 0.004f}, bcodes{1, 1, 1, 1, 1, 1};
    highest = 0;
    get_atombet_ctr(x, betas, g, highest, bcodes);
    std::string want_adp;
    for (const auto& t : adp) want_adp += (want_adp.empty() ? "" : " ") + t;
    const std::string got_adp = ties_of_codes(std::vector<float>(bcodes.begin(), bcodes.end()), "abcdef");
    if (got_adp != want_adp) differences += where + "betas " + got_adp + ", cctbx " + want_adp + "\n";
    // the values: each beta the combination of the free ones its tie names
    for (size_t k = 0; k < 6; ++k) {
      const std::vector<double> c = parse_tie(adp[k], "abcdef");
      double v = 0.0;
      for (size_t j = 0; j < 6; ++j) v += c[j] * betas(static_cast<int32_t>(j + 1));
      if (std::fabs(v - betas(static_cast<int32_t>(k + 1))) > 1.0e-6) {
        differences += where + "beta " + std::to_string(k + 1) + " value breaks " + adp[k] + "\n";
        break;
      }
    }
  }
  EXPECT_GT(sites, 0);
  EXPECT_EQ(differences, "");
}

TEST(Site_Constraints, PositionTiesAndNewNumbers) {
  zorl::SPACE_GROUP_TYPE g;
  zorl::Set_SpaceGroup("P 63/m m c", g);
  // General position: numbers kept, a bare multiplier gets the next number.
  int32_t highest = 7;
  zorl::RealVec3 codes{21.0f, -0.5f, 0.0f};
  Get_atompos_ctr({0.11f, 0.27f, 0.06f}, g, highest, codes);
  EXPECT_FLOAT_EQ(codes(1), 21.0f);
  EXPECT_FLOAT_EQ(codes(2), -80.5f);
  EXPECT_FLOAT_EQ(codes(3), 0.0f);
  EXPECT_EQ(highest, 8);
  // 6h (x, 2x, 1/4): y carries twice the multiplier of x, z is fixed.
  highest = 0;
  codes = {11.0f, 21.0f, 31.0f};
  Get_atompos_ctr({0.17f, 0.34f, 0.25f}, g, highest, codes);
  EXPECT_FLOAT_EQ(codes(1), 11.0f);
  EXPECT_FLOAT_EQ(codes(2), 12.0f);
  EXPECT_FLOAT_EQ(codes(3), 0.0f);
  // On an inversion centre every coordinate is fixed.
  codes = {11.0f, 21.0f, 31.0f};
  Get_atompos_ctr({0.0f, 0.0f, 0.0f}, g, highest, codes);
  EXPECT_FLOAT_EQ(codes(1) + codes(2) + codes(3), 0.0f);
}

TEST(Site_Constraints, BetaTableEdges) {
  zorl::SPACE_GROUP_TYPE g;
  zorl::Set_SpaceGroup("P 4/m m m", g);
  // All incoming codes 0: nothing changes, even on a special position.
  int32_t highest = 0;
  rt::FArray<float, 6> betas{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, codes{};
  get_atombet_ctr({0.0f, 0.0f, 0.0f}, betas, g, highest, codes);
  EXPECT_FLOAT_EQ(betas(2), 0.02f);
  EXPECT_FLOAT_EQ(betas(4), 0.004f);
  // A tied beta with code 0 keeps code 0 while its value follows (4/mmm site).
  codes = {11.0f, 0.0f, 31.0f, 0.0f, 0.0f, 0.0f};
  get_atombet_ctr({0.0f, 0.0f, 0.0f}, betas, g, highest, codes);
  EXPECT_FLOAT_EQ(betas(2), 0.01f);
  EXPECT_FLOAT_EQ(codes(2), 0.0f);
  EXPECT_FLOAT_EQ(codes(1), 11.0f);
  EXPECT_FLOAT_EQ(codes(3), 31.0f);
  EXPECT_FLOAT_EQ(betas(4) + betas(5) + betas(6), 0.0f);
  // Cubic three-fold site (row 1): b22 = b33 = b11, b13 = b23 = b12.
  zorl::Set_SpaceGroup("P 2 3", g);
  betas = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  codes = {11.0f, 21.0f, 31.0f, 41.0f, 51.0f, 61.0f};
  get_atombet_ctr({0.2f, 0.2f, 0.2f}, betas, g, highest, codes);
  EXPECT_FLOAT_EQ(betas(2), 0.01f);
  EXPECT_FLOAT_EQ(betas(3), 0.01f);
  EXPECT_FLOAT_EQ(betas(5), 0.004f);
  EXPECT_FLOAT_EQ(betas(6), 0.004f);
  EXPECT_FLOAT_EQ(codes(3), 11.0f);
  EXPECT_FLOAT_EQ(codes(6), 41.0f);
}

TEST_F(Codes_Test, BetasFromBiso) {
  zorl::Cell_Metrics_Setup({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, PHASE_SETTINGS.PHASE_CELL(1), "A");
  rt::FArray<float, 6> betas{}, codes{};
  BISO_TO_BETAS(1, 1.0f, 31.0f, betas, codes);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(betas(k), 0.01f, 1.0e-7f);
  for (int k = 4; k <= 6; ++k) EXPECT_NEAR(betas(k), 0.0f, 1.0e-9f);
  EXPECT_FLOAT_EQ(codes(1), 31.0f);
  for (int k = 2; k <= 6; ++k) EXPECT_FLOAT_EQ(codes(k), 1.0f);
  BISO_TO_BETAS(1, 1.0f, 0.0f, betas, codes);
  for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(codes(k), 0.0f);
}

}  // namespace
}  // namespace brovenix::testing
