// INIT_PHASE: the cell of a phase, as read for one pattern, made to obey the
// phase's crystal system, with its metrics and quadratic form.
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/input/brovenix_init.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"

namespace brovenix {

namespace {

// Cell code words of the phase in the pattern: slot 6 + k - 1 for a, b, c,
// alpha, beta, gamma (k = 1..6).
float& cell_code(int32_t phase, int32_t pattern, int32_t k) {
  return PHASE_PATTERN_PARAMETERS.PHASE_CODE(phase, 5 + k, pattern);
}

}  // namespace

Cell_Ties Laue_Cell_Ties(int32_t laue, std::string_view setting_choice) {
  Cell_Ties t;
  auto right = [&t](std::initializer_list<int> ks) {
    for (int k : ks) t.right_angle[static_cast<size_t>(k)] = true;
  };
  constexpr int a = 1, b = 2, c = 3, alpha = 4, beta = 5, gamma = 6;
  switch (laue) {
    case 2: {
      // The unique axis: the first character of the setting choice, or the
      // second when the first is "-".
      std::string_view s = setting_choice;
      if (!s.empty() && s[0] == '-') s.remove_prefix(1);
      const char axis = s.empty() ? ' ' : s[0];
      if (axis == 'b') right({alpha, gamma});
      else if (axis == 'c') right({alpha, beta});
      else if (axis == 'a') right({beta, gamma});
      break;
    }
    case 3: right({alpha, beta, gamma}); break;
    case 4:
    case 5:
      t.from[b] = a;
      right({alpha, beta, gamma});
      break;
    case 6:
    case 7:
      t.from[b] = t.from[c] = a;
      t.from[beta] = t.from[gamma] = alpha;
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      t.from[b] = a;
      right({alpha, beta});
      // gamma's code ties the coefficient D (slot 11) to A (slot 6): D = A on hexagonal axes.
      t.from[gamma] = a;
      t.gamma_120 = true;
      break;
    case 13:
    case 14:
      t.from[b] = t.from[c] = a;
      right({alpha, beta, gamma});
      break;
    default: break;
  }
  return t;
}

void INIT_PHASE(int32_t phase, int32_t pattern) {
  if (phase < 1 || phase > Max_Phases || pattern < 1 || pattern > Max_Patterns) return;
  rt::FArray<float, 6>& w = BROVENIX_INIT.Work_Cell;
  const Cell_Ties t = Laue_Cell_Ties(PHASE_SETTINGS.Laue(phase), PHASE_SETTINGS.PHASE_SPG(phase).Setting_Choice);
  for (int32_t k = 1; k <= 6; ++k) {
    float& code = cell_code(phase, pattern, k);
    if (t.right_angle[static_cast<size_t>(k)]) {
      w(k) = 90.0f;
      code = 0.0f;
    } else if (const int32_t f = t.from[static_cast<size_t>(k)]; f != 0) {
      w(k) = w(f);
      code = cell_code(phase, pattern, f);
    }
  }
  if (t.gamma_120) w(6) = 120.0f;
  const zorl::RealVec3 lengths{w(1), w(2), w(3)}, angles{w(4), w(5), w(6)};
  zorl::Cell_Metrics_Setup(lengths, angles, BROVENIX_INIT.Current_Cell, "A");
  const zorl::RealMat3& g = BROVENIX_INIT.Current_Cell.GR;
  rt::FArray<float, 3, 3>& q = BROVENIX_INIT.Quadratic_Form;
  q(1, 1) = g(1, 1);
  q(2, 2) = g(2, 2);
  q(3, 3) = g(3, 3);
  q(1, 2) = 2.0f * g(1, 2);
  q(1, 3) = 2.0f * g(1, 3);
  q(2, 3) = 2.0f * g(2, 3);
  if (!BROVENIX_INIT.Cell_Stored(phase)) {
    PHASE_SETTINGS.PHASE_CELL(phase) = BROVENIX_INIT.Current_Cell;
    BROVENIX_INIT.Cell_Stored(phase) = true;
  }
}

void Init_Phase_Cell_Slots(int32_t phase, int32_t pattern) {
  if (phase < 1 || phase > Max_Phases || pattern < 1 || pattern > Max_Patterns) return;
  PHASE_PATTERN_PARAMETERS_Type& P = PHASE_PATTERN_PARAMETERS;
  for (int32_t k = 1; k <= 6; ++k) BROVENIX_INIT.Work_Cell(k) = P.PHASE_PAR(phase, 5 + k, pattern);
  INIT_PHASE(phase, pattern);
  for (int32_t k = 1; k <= 6; ++k) P.CELL_PAR(phase, k, pattern) = BROVENIX_INIT.Work_Cell(k);
  const rt::FArray<float, 3, 3>& q = BROVENIX_INIT.Quadratic_Form;
  P.PHASE_PAR(phase, 6, pattern) = q(1, 1);   // A
  P.PHASE_PAR(phase, 7, pattern) = q(2, 2);   // B
  P.PHASE_PAR(phase, 8, pattern) = q(3, 3);   // C
  P.PHASE_PAR(phase, 9, pattern) = q(2, 3);   // F
  P.PHASE_PAR(phase, 10, pattern) = q(1, 3);  // E
  P.PHASE_PAR(phase, 11, pattern) = q(1, 2);  // D
}

}  // namespace brovenix
