// Allocation and release of the 54 run-time arrays of a problem, with the
// engine's running count of allocated memory.
#include "engine/run/run_arrays.h"
#include "engine/run/run_mode.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "engine/run/dimension_file.h"
#include "engine/run/messages.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/text.h"

namespace brovenix {

namespace {

int64_t physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(pages) * static_cast<int64_t>(page);
}

// Element sizes of the data model (the storage each array reserves).
constexpr int64_t Real = 4, Integer = 4, Logical = 4, Double = 8, Long = 8, Byte = 1;
constexpr int64_t Name50 = 50, Text60 = 60, Record28 = 28;

// Visits the 54 arrays of a problem in allocation order, each with its name,
// element storage, count share and bounds for the current dimensions (each
// extent max(0, value); shares in 64 bits before they reach the 32-bit count).
template <class Visit>
void for_each_run_array(Visit&& visit) {
  const int64_t P = std::max(0, RUN_ARRAYS.MaxPOINT);
  const int64_t R = std::max(0, RUN_ARRAYS.MaxREFLX);
  const int64_t Q = std::max(0, RUN_ARRAYS.MaxPARAM);
  const int64_t O = std::max(0, RUN_ARRAYS.MaxOVERL);
  const int64_t N = std::max(0, RUN_ARRAYS.NPATT);
  const int64_t N2 = std::max<int64_t>(2, N);

  auto& A = REFINED_PARAMETER_ARRAYS;
  visit(A.NAMPAR, "NAMPAR", Name50, 20 * Q, {Q});
  visit(A.ILI, "ILI", Integer, 4 * Q, {Q});
  visit(A.NUMPAR, "NUMPAR", Integer, 4 * Q, {Q});
  visit(A.JPOUT, "JPOUT", Integer, 4 * Q, {Q});
  visit(A.IANA, "IANA", Integer, 4 * Q, {Q});
  visit(A.SHF, "SHF", Real, 4 * Q, {Q});
  visit(A.VLIM1, "VLIM1", Real, 4 * Q, {Q});
  visit(A.VLIM2, "VLIM2", Real, 4 * Q, {Q});
  visit(A.VL_Ch, "VL_Ch", Logical, Q, {Q});
  visit(A.DERIV, "DERIV", Real, 4 * Q, {Q});
  visit(A.VX, "VX", Real, 4 * Q, {Q});
  visit(A.DVX, "DVX", Real, 4 * Q, {Q});
  visit(A.VALX, "VALX", Real, 4 * Q, {rt::Bounds(0, Q)});
  visit(A.SVALX, "SVALX", Real, 4 * Q, {rt::Bounds(0, Q)});
  visit(A.RJAC, "RJAC", Real, 4 * Q * Q, {Q, Q});
  auto& V = OVERLAP_ARRAYS;
  // The ring has a slot 0 beside 1 .. MaxOVERL (Overlap_Slot) that the count does not include.
  visit(V.TANN, "TANN", Real, 4 * O, {rt::Bounds(0, O)});
  visit(V.TANN2, "TANN2", Real, 4 * O, {rt::Bounds(0, O)});
  visit(V.HSS, "HSS", Real, 4 * O, {rt::Bounds(0, O)});
  visit(V.DERSTO, "DERSTO", Real, 4 * O * Q, {rt::Bounds(0, O), Q});
  visit(A.SOLUC, "SOLUC", Real, 40 * Q, {Q, Max_Stored_Solutions});
  auto& F = REFLECTION_ARRAYS;
  visit(F.SPEC_REF, "SPEC_REF", Logical, R * N, {R, N});
  visit(F.IREFS, "IREFS", Integer, 4 * R * N, {R, N});
  visit(F.extraSXinfo, "extraSXinfo", Text60, 60 * R * N, {R, N});
  visit(RUN_ARRAYS.WGHT, "WGHT", Record28, 25 * N, {N});
  visit(F.MLT, "MLT", Integer, 4 * R * N, {R, N});
  visit(F.ICOD, "ICOD", Integer, 4 * R * N, {R, N});
  visit(F.IHKL, "IHKL", Integer, 4 * R * N, {R, N});
  visit(F.Code_ph, "Code_ph", Byte, 80 * R, {R, 80});
  visit(F.FF, "FF", Real, 4 * R * N, {R, N});
  visit(F.FHASEN, "FHASEN", Real, 4 * R * N, {R, N});
  visit(F.HALFL, "HALFL", Real, 4 * R * N, {R, N});
  visit(F.HALFG, "HALFG", Real, 4 * R * N, {R, N});
  visit(F.GAM, "GAM", Real, 4 * R * N, {R, N});
  visit(F.GGI, "GGI", Real, 4 * R * N, {R, N});
  visit(F.CCI, "CCI", Real, 4 * R * N, {R, N});
  visit(F.ALFI, "ALFI", Real, 4 * R * N, {R, N});
  if (!Run_Mode.BROVENIX32) visit(F.Aux_Arr, "Aux_Arr", Real, 16 * R, {4, R});  // the older build has 53 arrays
  visit(F.BETI, "BETI", Real, 4 * R * N, {R, N});
  visit(F.SL_I, "SL_I", Real, 4 * R * N, {R, N});
  visit(F.DL_I, "DL_I", Real, 4 * R * N, {R, N});
  visit(F.ASFA, "ASFA", Real, 4 * R * N, {R, N});
  visit(F.BSFA, "BSFA", Real, 4 * R * N, {R, N});
  visit(F.FOBS, "FOBS", Real, 4 * R * N, {R, N});
  visit(F.SIGM, "SIGM", Real, 4 * R * N, {R, N});
  visit(F.CORR, "CORR", Real, 4 * R * N, {R, N});
  visit(F.REFS, "REFS", Real, 24 * R * N, {R, 6, N});
  visit(F.Mhv, "Mhv", Double, 12 * R * N, {3, R, N});
  auto& T = POINT_ARRAYS;
  visit(T.TXV, "TXV", Real, 4 * P * N, {P, N});
  visit(T.Y, "Y", Real, 4 * P * N, {P, N});
  visit(T.VAR, "VAR", Real, 4 * P * N2, {P, N2});
  visit(T.YC, "YC", Real, 4 * P * N, {P, N});
  visit(T.BK, "BK", Real, 4 * P * N, {P, N});
  visit(T.KR, "KR", Long, 8 * P * N, {P, N});
  visit(T.IWW, "IWW", Integer, 4 * P * N, {P, N});
  // Not in the run's memory count: an addition of this build (annealing terms).
  visit(T.SF_TERMS, "SF_TERMS", Real, 0, {P, 2});
}

}  // namespace

RUN_ARRAYS_Type::RUN_ARRAYS_Type() : Byte_Cap(physical_memory_bytes()) {}

namespace detail {
int64_t Storage_Bytes(const rt::Bounds* bounds, int rank, int64_t storage_bytes) {
  int64_t total = storage_bytes;
  for (int d = 0; d < rank; ++d) {
    const int64_t extent = std::max<int64_t>(0, bounds[d].hi - bounds[d].lo + 1);
    if (__builtin_mul_overflow(total, extent, &total)) return -1;
  }
  return total;
}
}  // namespace detail

void Add_Allocated_Memory(int64_t share) {
  // The count is a 32-bit integer; a sum past its range is held at the limit
  // rather than wrapped to a meaningless value.
  const int64_t sum = static_cast<int64_t>(RUN_ARRAYS.ALLOCATED_MEMORY) + share;
  RUN_ARRAYS.ALLOCATED_MEMORY = static_cast<int32_t>(std::clamp<int64_t>(
      sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void ALLOC_ARRAYS() {
  // The count describes this problem: it restarts from the fixed data.
  RUN_ARRAYS.ALLOCATED_MEMORY = Fixed_Data_Memory;
  for_each_run_array([]<class T, int R>(rt::Array<T, R>& a, std::string_view name, int64_t storage, int64_t share,
                                        const std::array<rt::Bounds, R>& bounds) {
    Allocate_Run_Array<T, R>(a, name, storage, share, bounds);
  });
  // The magnetic part of each reflection's intensity: an array of this
  // build's own, outside the engine's memory estimate and byte count (as
  // the pattern operations treat it).
  try {
    REFLECTION_ARRAYS.FMAG.allocate({rt::Bounds(1, std::max(0, RUN_ARRAYS.MaxREFLX)),
                                     rt::Bounds(1, std::max(0, RUN_ARRAYS.NPATT))});
  } catch (const std::bad_alloc&) {
    ALLOC_ERROR("FMAG", RUN_ARRAYS.ALLOCATED_MEMORY);
  }
}

Run_Array_Needs Run_Array_Needs_Of_Dimensions() {
  Run_Array_Needs needs;
  for_each_run_array([&]<class T, int R>(rt::Array<T, R>&, std::string_view name, int64_t storage, int64_t,
                                         const std::array<rt::Bounds, R>& bounds) {
    const int64_t elements = detail::Storage_Bytes(bounds.data(), R, 1);
    const int64_t bytes = detail::Storage_Bytes(bounds.data(), R, storage);
    if (elements < 0 || elements > needs.largest_elements) {
      needs.largest_elements = elements < 0 ? std::numeric_limits<int64_t>::max() : elements;
      needs.largest_name = std::string(name);
    }
    if (bytes < 0 || __builtin_add_overflow(needs.bytes, bytes, &needs.bytes))
      needs.bytes = std::numeric_limits<int64_t>::max();
  });
  return needs;
}

void Size_Problem_Arrays() {
  DEALLOC_ARRAYS();
  READ_DIMENSIONS();
  ALLOC_ARRAYS();
}

void ALLOC_SIMANNEAL() {
  const int64_t P = std::max(0, RUN_ARRAYS.MaxPOINT);
  const int64_t N = std::max(0, RUN_ARRAYS.NPATT);
  auto& Y = POINT_ARRAYS.Y;
  if (Y.allocated()) {
    Release_Run_Array(Y, Real);
    Add_Allocated_Memory(-4 * P * N);
  }
  // Two columns whatever the pattern count; nothing is added to the count.
  Allocate_Run_Array(Y, "Y_SimAnneal", Real, 0, {P, 2});
}

void DEALLOC_ARRAYS() {
  // Release cannot fail here, so the engine's " => Error deallocating "
  // message has no occasion. WGHT goes last, as the engine orders it.
  auto& A = REFINED_PARAMETER_ARRAYS;
  Release_Run_Array(A.NAMPAR, Name50);
  Release_Run_Array(A.ILI, Integer);
  Release_Run_Array(A.NUMPAR, Integer);
  Release_Run_Array(A.JPOUT, Integer);
  Release_Run_Array(A.IANA, Integer);
  Release_Run_Array(A.SHF, Real);
  Release_Run_Array(A.VLIM1, Real);
  Release_Run_Array(A.VLIM2, Real);
  Release_Run_Array(A.VL_Ch, Logical);
  Release_Run_Array(A.DERIV, Real);
  Release_Run_Array(A.VX, Real);
  Release_Run_Array(A.DVX, Real);
  Release_Run_Array(A.VALX, Real);
  Release_Run_Array(A.SVALX, Real);
  Release_Run_Array(A.RJAC, Real);
  // The limits list that the control-file reader allocates.
  Release_Run_Array(A.LIM_DVX, Real);
  Release_Run_Array(A.LIM_JPOUT, Integer);
  Release_Run_Array(A.LIM_VX, Real);
  auto& V = OVERLAP_ARRAYS;
  Release_Run_Array(V.TANN, Real);
  Release_Run_Array(V.TANN2, Real);
  Release_Run_Array(V.HSS, Real);
  Release_Run_Array(V.DERSTO, Real);
  Release_Run_Array(A.SOLUC, Real);
  auto& F = REFLECTION_ARRAYS;
  Release_Run_Array(F.SPEC_REF, Logical);
  Release_Run_Array(F.IREFS, Integer);
  Release_Run_Array(F.extraSXinfo, Text60);
  Release_Run_Array(F.MLT, Integer);
  Release_Run_Array(F.ICOD, Integer);
  Release_Run_Array(F.IHKL, Integer);
  Release_Run_Array(F.Code_ph, Byte);
  for (auto* a : {&F.FF, &F.FHASEN, &F.HALFL, &F.HALFG, &F.GAM, &F.GGI, &F.CCI, &F.ALFI, &F.Aux_Arr, &F.BETI,
                  &F.SL_I, &F.DL_I, &F.ASFA, &F.BSFA, &F.FOBS, &F.SIGM, &F.CORR})
    Release_Run_Array(*a, Real);
  Release_Run_Array(F.REFS, Real);
  Release_Run_Array(F.Mhv, Double);
  if (F.FMAG.allocated()) F.FMAG.deallocate();
  auto& T = POINT_ARRAYS;
  for (auto* a : {&T.TXV, &T.Y, &T.VAR, &T.YC, &T.BK}) Release_Run_Array(*a, Real);
  Release_Run_Array(T.KR, Long);
  Release_Run_Array(T.IWW, Integer);
  Release_Run_Array(T.SF_TERMS, Real);
  Release_Run_Array(RUN_ARRAYS.WGHT, Record28);
}

void ALLOC_ERROR(std::string_view name, int32_t allocated_memory) {
  WRITE_MESSAGE(rt::fit(" => Error allocating " + rt::trim(name), 80));
  WRITE_MESSAGE(rt::fit(rt::write_string("(A,I10,A)", "    Already allocated memory: ", allocated_memory, " bytes"), 80));
  WRITE_MESSAGE("    Deallocation of memory and stop proceeds");
  DEALLOC_ARRAYS();
  throw rt::Stop(Fatal_Stop_Status);
}

}  // namespace brovenix
