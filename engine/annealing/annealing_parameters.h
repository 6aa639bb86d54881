// The places where an annealing parameter acts on the structure (atom code
// slots, phase parameter slots of the pattern, magnetic-domain populations)
// and the operations of the search on them: gather, set, shift, store the
// ranked solutions and apply the best one.
//
// Names used here and where they live:
//   atom code slots          -> ATOM_ARRAYS.ATOM_PAR / ATOM_NUM / ATOM_PAR_MULT (1..80)
//   phase parameter slots    -> PHASE_PATTERN_PARAMETERS.PHASE_PAR / _NUM / _MULT (1..1800)
//   domain populations       -> PHASE_SETTINGS.Pop_MagD / Pop_Chir_MagD of the phase's set,
//                               numbers in Pop_(Chir_)MagD_ParNum, multipliers in the code
//                               fields once the codes are decoded
//   ranked solutions         -> SEARCH_SOLUTIONS.RF2_SOL, REFINED_PARAMETER_ARRAYS.SOLUC
#pragma once

#include <cstdint>
#include <vector>

namespace brovenix {

enum class SA_Kind { None, Atom, Phase, Domain };

// One place carrying a parameter number: its value, number, multiplier and kind.
struct SA_Place {
  float* value = nullptr;
  int32_t number = 0;
  float mult = 0.0f;
  SA_Kind kind = SA_Kind::None;
};

// Every place of the phase in scan order: its atoms (slots 1..80 each), the
// phase slots 1..1800 of the pattern, then domain by domain the first and the
// second population (domains only when with_domains).
std::vector<SA_Place> SA_Places(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, bool with_domains = true);

// The places of one annealing parameter: those of the first kind found
// (atom, else phase, else domain); for a domain parameter only its first
// population is moved, against the set's dependent population.
struct SA_Occurrence {
  SA_Kind kind = SA_Kind::None;
  std::vector<SA_Place> places;
  float* dependent = nullptr;  // domain kind: the dependent population
};

struct SA_OCCURRENCES_Type {
  std::vector<SA_Occurrence> list;  // entry i - 1 for annealing parameter i
  void reset() { *this = SA_OCCURRENCES_Type{}; }
};
inline SA_OCCURRENCES_Type SA_OCCURRENCES;

// The phase's population of domain d (1..c first, c + 1..2c second), null
// without a domain set.
float* SA_Domain_Population(int32_t phase, int32_t d);
// The dependent population: that of the last domain chosen by the chirality flag.
float* SA_Dependent_Population(int32_t phase);

void GET_SA_VALUES(int32_t pattern, int32_t phase, int32_t a0, int32_t nat);
void SET_SA_PARAMETER(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t q, float y);
void BUILD_SA_OCCURRENCES(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t n);
// Applies d to the places of annealing parameter i; a domain shift is halved
// while the dependent population would leave [0, 1] (d changed for the
// caller, halved set); a shift that halving cannot make fit leaves d = 0.
void SHIFT_SA_PARAMETER(int32_t i, float& d, bool& halved);
void STORE_SA_SOLUTION(int32_t pattern, int32_t phase, int32_t a0, int32_t nat, int32_t k, float cost);
void APPLY_SA_BEST(int32_t pattern, int32_t phase, int32_t a0, int32_t nat);
void RANDOMIZE_SA_PHASE(int32_t pattern, int32_t phase, int32_t a0, int32_t nat);

}  // namespace brovenix
