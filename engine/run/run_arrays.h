// RUN_ARRAYS: the four run dimensions read from the dimension file, the
// pattern and phase counts of the problem, the running count of allocated
// memory, and the 54 run-time arrays of one problem with their allocation
// and release. The arrays are grouped as the engine names them:
// REFINED_PARAMETER_ARRAYS, OVERLAP_ARRAYS, REFLECTION_ARRAYS, POINT_ARRAYS
// (one header each) and the per-pattern WGHT records held here.
//
// Filled by the dimension reader, the control-file reader (counts), the refinement cycle and the
// search drivers (cycle, refined-parameter count). Read by every later part of the engine.
#pragma once

#include <array>
#include <new>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run/overlap_arrays.h"
#include "engine/run/point_arrays.h"
#include "engine/run/reflection_arrays.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/array.h"

namespace brovenix {

// Weighting scheme of one pattern: a leading 4-byte field (the refine flag
// of the control file's layout; not used by the allocation), then the six
// coefficients a to f.
struct WGHT_Record {
  int32_t refine_flag = 0;
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};
static_assert(sizeof(WGHT_Record) == 28, "the WGHT record holds 28 bytes");

// The engine's estimate of its fixed-size data, the start of ALLOCATED_MEMORY.
constexpr int32_t Fixed_Data_Memory = 98591508;

struct RUN_ARRAYS_Type {
  int32_t MaxPOINT = 0;  // profile points per pattern
  int32_t MaxREFLX = 0;  // reflections per pattern
  int32_t MaxPARAM = 0;  // refined parameters
  int32_t MaxOVERL = 0;  // overlapping reflections per profile point
  int32_t NPATT = 1;     // patterns of the problem, 1 to 80 (set by the control-file reader)
  int32_t Nph = 0;       // phases of the problem, 0 to 16 (set by the control-file reader)
  // Running count of allocated bytes (fixed data plus the shares of the
  // allocated arrays). Kept in 32 bits: the run listing reports a 32-bit count; additions
  // saturate at the 32-bit limit instead of wrapping.
  int32_t ALLOCATED_MEMORY = Fixed_Data_Memory;
  // Refined parameters in use (the highest refined-parameter number, 0 when
  // nothing is refined), set when the refinement codes are decoded.
  int32_t N_Refined = 0;
  int32_t Current_Cycle = 0;       // refinement or search cycle under way, 1 on the first
  bool Domains_Present = false;    // a phase of the problem has magnetic or twin domains
  int32_t Betas_From_U = 0;        // 1 once U values have been turned into betas
  rt::Array<WGHT_Record> WGHT;  // one record per pattern

  // Storage reserved by the 54 arrays now allocated (bytes at the element
  // sizes of the engine's data model), and the most they may take together.
  // A request beyond the cap is a failed allocation (ALLOC_ERROR); the
  // default cap is the machine's physical memory, tests set a smaller one.
  int64_t Array_Bytes = 0;
  int64_t Byte_Cap = 0;

  RUN_ARRAYS_Type();
  void reset() { *this = RUN_ARRAYS_Type{}; }
};
inline RUN_ARRAYS_Type RUN_ARRAYS;

// The weighting record of pattern n, or a record of zeros where the run
// holds none for it.
inline const WGHT_Record& Pattern_Weights(int32_t n) {
  static const WGHT_Record none{};
  return RUN_ARRAYS.WGHT.allocated() && RUN_ARRAYS.WGHT.size() >= n ? RUN_ARRAYS.WGHT(n) : none;
}

// Sizes the arrays of a new problem once NPATT is known: DEALLOC_ARRAYS,
// READ_DIMENSIONS (which refuses dimensions too large before anything is
// allocated) and ALLOC_ARRAYS, in this order. The control-file reader calls
// it right after the title and the optional NPATT line, before the
// initial-value set-up; nothing else sizes the arrays of a problem.
void Size_Problem_Arrays();

// Allocates all 54 arrays for the current dimensions and NPATT (extents
// max(0, value); arrays of an earlier problem are released first).
// ALLOCATED_MEMORY restarts from Fixed_Data_Memory and grows by each array's
// count share. Does not return after a failed allocation.
void ALLOC_ARRAYS();
// What ALLOC_ARRAYS would take for the current dimensions and NPATT: the
// storage bytes of all 54 arrays together and the array with the most
// elements (a sum or product past 64 bits counts as the 64-bit limit).
struct Run_Array_Needs {
  int64_t bytes = 0;
  int64_t largest_elements = 0;
  std::string largest_name;
};
Run_Array_Needs Run_Array_Needs_Of_Dimensions();

// Y as MaxPOINT x 2 for a simulated-annealing job.
void ALLOC_SIMANNEAL();
// Releases every allocated array of the 54 (any of them may be unallocated).
void DEALLOC_ARRAYS();
// Reports a failed allocation, releases every array and stops the program.
[[noreturn]] void ALLOC_ERROR(std::string_view name, int32_t allocated_memory);

// Adds a count share to ALLOCATED_MEMORY (saturating at the 32-bit limit;
// a negative share takes bytes off).
void Add_Allocated_Memory(int64_t share);

namespace detail {
// Storage bytes of an array with these bounds (each extent max(0, hi-lo+1))
// at storage_bytes per element; -1 when the product overflows 64 bits.
int64_t Storage_Bytes(const rt::Bounds* bounds, int rank, int64_t storage_bytes);
}  // namespace detail

// Releases one run-time array (its storage leaves Array_Bytes; the count
// ALLOCATED_MEMORY is not changed).
template <class T, int R>
void Release_Run_Array(rt::Array<T, R>& a, int64_t storage_bytes) {
  if (!a.allocated()) return;
  RUN_ARRAYS.Array_Bytes -= static_cast<int64_t>(a.size()) * storage_bytes;
  a.deallocate();
}

// Allocates one run-time array with the given bounds: releases it first,
// checks its storage (elements x storage_bytes in 64 bits: an overflow, or
// going past the byte cap, is a failed allocation), allocates it in one
// piece and adds share to ALLOCATED_MEMORY. A failure calls ALLOC_ERROR with
// the name and does not return. Also for arrays that change size later.
template <class T, int R>
void Allocate_Run_Array(rt::Array<T, R>& a, std::string_view name, int64_t storage_bytes, int64_t share,
                        const std::array<rt::Bounds, R>& bounds) {
  Release_Run_Array(a, storage_bytes);
  const int64_t need = detail::Storage_Bytes(bounds.data(), R, storage_bytes);
  if (need < 0 || need > RUN_ARRAYS.Byte_Cap - RUN_ARRAYS.Array_Bytes) ALLOC_ERROR(name, RUN_ARRAYS.ALLOCATED_MEMORY);
  try {
    a.allocate_zero_pages(bounds);
  } catch (const std::bad_alloc&) {
    ALLOC_ERROR(name, RUN_ARRAYS.ALLOCATED_MEMORY);
  }
  RUN_ARRAYS.Array_Bytes += need;
  Add_Allocated_Memory(share);
}

}  // namespace brovenix
