// Header resets, element and anode lookups and the X-ray helpers.
#include "suite/common/konstant.h"

#include <array>
#include <cmath>

#include "suite/common/unit_pom.h"

namespace morvelan {

void ClearXdat() { WorkXrd.H = txdat(); }
void ClearPdat() { WorkPnt.H = tpdat(); }

namespace {
// Direct index from (upper-case letter, second character ' '..'z') to the
// table position + 1; 0 = none.
std::array<std::array<uint8_t, 91>, 26> elementIndex{};
bool indexBuilt = false;
}  // namespace

// Row is the letter's distance from 'A', column the second character's distance from a blank, so
// "H " fills [7][0] with 1. The symbols must therefore be stored as a capital followed by a small
// letter or a blank.
void BuildElementIndex() {
  for (auto& row : elementIndex) row.fill(0);
  for (int i = 0; i < 104; ++i) {
    const char* s = ElementSymbols[i];
    elementIndex[s[0] - 'A'][static_cast<unsigned char>(s[1]) - ' '] = static_cast<uint8_t>(i + 1);
  }
  indexBuilt = true;
}

int ElementNo(const std::string& text) {
  // The two blanks make t[0] and t[1] readable even for an empty text.
  std::string t = text + "  ";
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!isLetter(t[0]) || !(isLetter(t[1]) || t[1] == ' ')) return 0;
  // Clearing bit 0x20 makes an ASCII letter upper case, setting it makes it lower case, so "FE2"
  // is looked up as "Fe" and gives 26. There is no fallback to the one-letter symbol: "Cx" gives
  // 0, not carbon.
  char a = static_cast<char>(t[0] & ~0x20);
  char b = t[1] == ' ' ? ' ' : static_cast<char>(t[1] | 0x20);
  if (!indexBuilt) BuildElementIndex();
  int pos = elementIndex[a - 'A'][b - ' '];
  if (pos == 104) return 1;  // deuterium counts as hydrogen
  return pos;
}

namespace {
// The table row of an anode symbol (first two characters, any case); nullptr when none.
AnodeRow* FindAnodeRow(const std::string& anode) {
  // Brings the symbol to the table's spelling, "CU" to "Cu". The row returned is the one in force,
  // which SetAnodeWaves changes through the pointer.
  std::string a = LowerCase(anode.substr(0, 2));
  if (!a.empty()) a[0] = static_cast<char>(UpperCase(a.substr(0, 1))[0]);
  for (auto& row : AnodeWavelengths.Rows)
    if (a == row.Symbol) return &row;
  return nullptr;
}
}  // namespace

bool AnodeWaves(const std::string& anode, double& alpha1, double& alpha2, double& beta, double& ratio) {
  // Cleared first, so an unknown anode leaves zeros rather than the caller's old values.
  alpha1 = alpha2 = beta = ratio = 0;
  const AnodeRow* row = FindAnodeRow(anode);
  if (!row) return false;
  alpha1 = row->Alpha1;
  alpha2 = row->Alpha2;
  beta = row->Beta;
  ratio = AnodeWavelengths.DefaultRatio;
  return true;
}

void WaveToAnode(std::string& anode, double& ratio, double alpha1, double alpha2) {
  anode.clear();
  for (const auto& row : AnodeWavelengths.Rows) {
    if (std::fabs(row.Alpha1 - alpha1) <= 0.001) {
      anode = row.Symbol;
      // Without a match, or without a positive alpha2, the caller's ratio is left as it was.
      if (alpha2 > 0) ratio = AnodeWavelengths.DefaultRatio;
      return;
    }
  }
}

bool SetAnodeWaves(const std::string& anode, double alpha1, double alpha2, double beta) {
  AnodeRow* row = FindAnodeRow(anode);
  if (!row) return false;
  row->Alpha1 = alpha1;
  row->Alpha2 = alpha2;
  row->Beta = beta;
  return true;
}

void SetWLalphaWave(double lambda) { AnodeWavelengths.WLalpha = lambda; }
void SetDefaultAnodeRatio(double ratio) { AnodeWavelengths.DefaultRatio = ratio; }

double TwoThetaToD(double lambda, double twoTheta) {
  if (twoTheta <= 0) return 0;
  // Beyond 180 degrees the result is held at lambda / 2, the smallest spacing Bragg's law allows.
  if (twoTheta > 180) return lambda / 2;
  return lambda / (2 * std::sin(twoTheta / 2 * M_PI / 180));
}

double DToTwoTheta(double lambda, double d) {
  if (d <= 0) return 0;
  double s = lambda / (2 * d);
  // A spacing below lambda / 2 has no reflection, and asin would give NaN. With lambda 1.54 and d
  // 0.5, s is 1.54 and the result 180.
  if (s > 1) return 180;
  return 2 * std::asin(s) * 180 / M_PI;
}

double LpFactor(int kind, double twoTheta) {
  // At 0 and 180 degrees the sine or cosine below would make the divisor vanish; written as a
  // negation, the test also turns away NaN.
  if (!(twoTheta > 0 && twoTheta < 180)) return 0;
  double th = twoTheta / 2 * M_PI / 180;
  double s = std::sin(th), c = std::cos(th), c2 = std::cos(2 * th);
  switch (kind) {
    case 0: return (1 + c2 * c2) / (2 * s * s * c);
    case 1: return 1 / (2 * s * s * c);
    case 2:
    case 3: return 1;
    default: return 0;
  }
}

double StepTwoTheta(int i) { return Round8(WorkXrd.H.First2Theta + (i - 1) * WorkXrd.H.Step); }

void ZeroDispShift(int n, double zero, double displacement) {
  // X has MaxXrdPoints + 1 elements with index 0 unused, so this is the last valid index.
  n = std::min(n, MaxXrdPoints);
  for (int i = 1; i <= n; ++i) {
    if (displacement == 0) {
      WorkXrd.X[i] += zero;
      continue;
    }
    double d = WorkXrd.X[i] + zero;
    // The cosine belongs to the shifted angle, which is not known yet, so it is approached in
    // three rounds. With d = 60 and displacement 0.1 the first gives 60.0866.
    double e1 = d + displacement * std::cos(d / 2 * M_PI / 180);
    double e2 = d + displacement * std::cos(e1 / 2 * M_PI / 180);
    WorkXrd.X[i] = Round8(d + displacement * std::cos(e2 / 2 * M_PI / 180));
  }
}

void ZeroDispUnshift() {
  txdat& h = WorkXrd.H;
  int n = std::min(h.N, MaxXrdPoints);
  if (n < 1) return;
  // Displacement comes off before zero, the reverse of ZeroDispShift. X still holds the shifted
  // angle, so one subtraction is enough here.
  if (h.Displacement != 0) {
    for (int i = 1; i <= n; ++i) WorkXrd.X[i] -= h.Displacement * std::cos(WorkXrd.X[i] / 2 * M_PI / 180);
    h.First2Theta = WorkXrd.X[1];
    h.Last2Theta = WorkXrd.X[n];
    // The amount subtracted varies with the angle, so the points are no longer equidistant. The
    // zero shift below is the same for every point and leaves Step alone.
    h.Step = 0;
  }
  if (h.Zero != 0) {
    for (int i = 1; i <= n; ++i) WorkXrd.X[i] -= h.Zero;
    h.First2Theta = WorkXrd.X[1];
    h.Last2Theta = WorkXrd.X[n];
  }
}

}  // namespace morvelan
