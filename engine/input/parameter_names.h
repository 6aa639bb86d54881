// The names module: the printable names of the refinable values of a problem
// (pattern, atom, propagation-vector, magnetic-domain and phase-in-pattern
// slots), the names of the refined parameters in NAMPAR, the catalogue of the
// names of every refinable slot, and the parser that reads a name back into
// its slot. The parser's stem tables live in parameter_names_tables.cpp.
//
// Every builder overwrites the name it is given whole: blanks first, then the
// name of the slot, blank where no rule names the slot. A name is as long as
// the string passed in (50 characters in every caller of the engine; an empty
// string is taken as 50). A name that does not fit ends in " ..?". Nothing
// here prints, stops the run or keeps state that matters between calls; the
// routines read the module-level settings and run in the main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/array.h"

namespace brovenix {

// Length of a refined-parameter name (NAMPAR).
constexpr int32_t Param_Name_Length = 50;

// Name of pattern slot (1 to 400) of pattern (1 to 80).
void PATTERN_PARAM_NAME(int32_t slot, int32_t pattern, std::string& name);
// The run-time format of a Laue name: index i and pattern p in their own digit
// counts, padded with blanks to 12 characters.
void INDEX_PAIR_FORMAT(int32_t i, int32_t pattern, std::string& format);
// Name of atom code slot (1 to 80) of the atom with the global index given,
// which belongs to phase.
void ATOM_PARAM_NAME(int32_t atom, int32_t slot, int32_t phase, std::string& name);
// Name of slot (1 to 1800) of phase in pattern.
void PHASE_PARAM_NAME(int32_t phase, int32_t slot, int32_t pattern, std::string& name);
// Name of component (1 to 3) of propagation vector k of phase.
void KVECT_PARAM_NAME(int32_t phase, int32_t k, int32_t component, std::string& name);
// Name of the population (kind 1) or chirality population (kind 2) of
// magnetic domain d of phase.
void DOMAIN_PARAM_NAME(int32_t phase, int32_t kind, int32_t d, std::string& name);

// Names of the refined parameters 1 to n in NAMPAR, each from the first code
// slot met that carries its number. Numbers no slot carries keep their text.
void PARAM_NAME(int32_t n);

// The catalogue of the names of every refinable slot of the problem.
struct PARAM_NAME_CATALOGUE_Type {
  rt::Array<std::string> Names;            // 1..capacity, 50 characters each
  std::array<int32_t, 80> Pattern_Slots{};  // per pattern: 13 + its background parameters
  int32_t Alloc_Status = 0;                // status of a failed allocation
  void reset() { *this = PARAM_NAME_CATALOGUE_Type{}; }
};
inline PARAM_NAME_CATALOGUE_Type PARAM_NAME_CATALOGUE;

// Rebuilds the catalogue; count is the number of names written (0 when it
// could not be allocated).
void ALL_PARAM_NAMES(int32_t& count);
// Background parameters of a pattern from its Nba as written (signed).
int32_t Background_Parameter_Count(int32_t nba);

// What a parameter name designates.
struct Param_Identity {
  int32_t kind = 0;     // 1 pattern, 2 atom, 3 phase in a pattern, 4 propagation-vector component
  int32_t slot = 0;     // pattern, atom or phase slot, or the component
  int32_t atom = 0;     // global atom index (kind 2)
  int32_t vector = 0;   // propagation vector (kind 4)
  int32_t phase = 0;    // kinds 2, 3, 4
  int32_t pattern = 0;  // kinds 1, 3
  friend bool operator==(const Param_Identity&, const Param_Identity&) = default;
};

// Reads a name back into its identity. status: 1 when the name is not
// recognised (identity all zero), otherwise the status of the last number
// read from the name (0 when it read).
void PARSE_PARAM_NAME(std::string_view name, Param_Identity& identity, int32_t& status);

// The parser's stem tables: a stem (compared in upper case, without its
// trailing blanks) and the slot it names.
struct Param_Stem {
  std::string_view stem;
  int32_t slot;
};
extern const std::array<Param_Stem, 17> Pattern_Stems;  // Table P
extern const std::array<Param_Stem, 48> Atom_Stems;     // Table A
extern const std::array<Param_Stem, 133> Phase_Stems;   // Table H

}  // namespace brovenix
