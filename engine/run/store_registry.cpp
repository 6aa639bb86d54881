// The store registry over the live stores of the problem, the field lists of
// the run-time array groups, and the in-place reset of the large stores.
#include "engine/run/store_registry.h"

#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "engine/run/atom_arrays.h"
#include "engine/run/job_names.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/run_arrays.h"

namespace brovenix {

void Stop_Without_Memory_For_Store(size_t bytes) noexcept {
  // Before main: no stream, no unit and no allocation, only the error
  // console's descriptor.
  char text[160];
  const int n = std::snprintf(text, sizeof text,
                              " => There is not enough memory for the engine's stores (%zu MB): the run stops "
                              "before it opens any file\n",
                              (bytes + (size_t{1} << 20) - 1) >> 20);
  if (n > 0 && ::write(2, text, static_cast<size_t>(n)) < 0) { /* no console: the status says it */ }
  ::_exit(1);
}

template <>
struct Record_Traits<WGHT_Record> {
  static constexpr const char* name = "WGHT_Record";
  static constexpr int64_t data_bytes = 28;
  static void mark(WGHT_Record& r, int32_t seed) { r.a = static_cast<float>(seed); }
};
template <>
struct Record_Traits<PROFILE_POINT_TYPE> {
  static constexpr const char* name = "PROFILE_POINT_TYPE";
  static constexpr int64_t data_bytes = 5 * 4 + 3 * 4;  // the coefficients come on top
  static void mark(PROFILE_POINT_TYPE& r, int32_t seed) { r.Yobs = static_cast<float>(seed); }
};

namespace {

// The run-time array groups keep their members in their own headers; their
// field lists stand here, with the count share (bytes per element) that
// ALLOC_ARRAYS adds to ALLOCATED_MEMORY for each of the 54 arrays.
template <class V>
void visit_run_arrays(V& v, RUN_ARRAYS_Type& s) {
  v.field("MaxPOINT", s.MaxPOINT);
  v.field("MaxREFLX", s.MaxREFLX);
  v.field("MaxPARAM", s.MaxPARAM);
  v.field("MaxOVERL", s.MaxOVERL);
  v.field("NPATT", s.NPATT, 1);
  v.field("Nph", s.Nph);
  v.field("ALLOCATED_MEMORY", s.ALLOCATED_MEMORY, Fixed_Data_Memory);
  v.field("N_Refined", s.N_Refined);
  v.field("Current_Cycle", s.Current_Cycle);
  v.field("Domains_Present", s.Domains_Present);
  v.field("Betas_From_U", s.Betas_From_U);
  v.alloc("WGHT", s.WGHT, "1:NPATT", {.share = 25});
}

template <class V>
void visit_refined_parameter_arrays(V& v, REFINED_PARAMETER_ARRAYS_Type& s) {
  v.alloc("NAMPAR", s.NAMPAR, "1:MaxPARAM", {.share = 20, .text = 50});
  v.alloc("ILI", s.ILI, "1:MaxPARAM", {.share = 4});
  v.alloc("NUMPAR", s.NUMPAR, "1:MaxPARAM", {.share = 4});
  v.alloc("JPOUT", s.JPOUT, "1:MaxPARAM", {.share = 4});
  v.alloc("IANA", s.IANA, "1:MaxPARAM", {.share = 4});
  v.alloc("SHF", s.SHF, "1:MaxPARAM", {.share = 4});
  v.alloc("VLIM1", s.VLIM1, "1:MaxPARAM", {.share = 4});
  v.alloc("VLIM2", s.VLIM2, "1:MaxPARAM", {.share = 4});
  v.alloc("VL_Ch", s.VL_Ch, "1:MaxPARAM", {.share = 1});
  v.alloc("DERIV", s.DERIV, "1:MaxPARAM", {.share = 4});
  v.alloc("VX", s.VX, "1:MaxPARAM", {.share = 4});
  v.alloc("DVX", s.DVX, "1:MaxPARAM", {.share = 4});
  // VALX and SVALX have an element 0 that the count does not include.
  v.alloc("VALX", s.VALX, "0:MaxPARAM", {.share = 4});
  v.alloc("SVALX", s.SVALX, "0:MaxPARAM", {.share = 4});
  v.alloc("RJAC", s.RJAC, "1:MaxPARAM,1:MaxPARAM", {.share = 4});
  v.alloc("SOLUC", s.SOLUC, "1:MaxPARAM,1:10", {.share = 4});
  v.alloc("LIM_DVX", s.LIM_DVX, "1:Nre");
  v.alloc("LIM_JPOUT", s.LIM_JPOUT, "1:Nre");
  v.alloc("LIM_VX", s.LIM_VX, "1:Nre");
}

template <class V>
void visit_overlap_arrays(V& v, OVERLAP_ARRAYS_Type& s) {
  // Slot 0 of the ring lies outside the count, as element 0 of VALX does.
  v.alloc("TANN", s.TANN, "0:MaxOVERL", {.share = 4});
  v.alloc("TANN2", s.TANN2, "0:MaxOVERL", {.share = 4});
  v.alloc("HSS", s.HSS, "0:MaxOVERL", {.share = 4});
  v.alloc("DERSTO", s.DERSTO, "0:MaxOVERL,1:MaxPARAM", {.share = 4});
}

template <class V>
void visit_reflection_arrays(V& v, REFLECTION_ARRAYS_Type& s) {
  const char* rn = "1:MaxREFLX,1:NPATT";
  v.alloc("SPEC_REF", s.SPEC_REF, rn, {.share = 1});
  v.alloc("IREFS", s.IREFS, rn, {.share = 4});
  // Read only trimmed: to the listing and the reflection plot files.
  v.alloc("extraSXinfo", s.extraSXinfo, rn, {.share = 60, .text = 60, .blank_as_empty = true});
  v.alloc("MLT", s.MLT, rn, {.share = 4});
  v.alloc("ICOD", s.ICOD, rn, {.share = 4});
  v.alloc("IHKL", s.IHKL, rn, {.share = 4});
  // Code_ph keeps a column for each of the 80 pattern slots.
  v.alloc("Code_ph", s.Code_ph, "1:MaxREFLX,1:80", {.share = 1, .pattern_slots = true});
  using Named = std::initializer_list<std::pair<const char*, rt::Array<float, 2>*>>;
  for (auto [name, a] : Named{{"FF", &s.FF}, {"FHASEN", &s.FHASEN}, {"HALFL", &s.HALFL}, {"HALFG", &s.HALFG},
                         {"GAM", &s.GAM}, {"GGI", &s.GGI}, {"CCI", &s.CCI}, {"ALFI", &s.ALFI}})
    v.alloc(name, *a, rn, {.share = 4});
  v.alloc("Aux_Arr", s.Aux_Arr, "1:4,1:MaxREFLX", {.share = 4});
  for (auto [name, a] : Named{{"BETI", &s.BETI}, {"SL_I", &s.SL_I}, {"DL_I", &s.DL_I}, {"ASFA", &s.ASFA},
                         {"BSFA", &s.BSFA}, {"FOBS", &s.FOBS}, {"SIGM", &s.SIGM}, {"CORR", &s.CORR}})
    v.alloc(name, *a, rn, {.share = 4});
  v.alloc("REFS", s.REFS, "1:MaxREFLX,1:6,1:NPATT", {.share = 4});
  v.alloc("Mhv", s.Mhv, "1:3,1:MaxREFLX,1:NPATT", {.share = 4});
  v.alloc("FMAG", s.FMAG, rn, {});
}

template <class V>
void visit_point_arrays(V& v, POINT_ARRAYS_Type& s) {
  v.alloc("TXV", s.TXV, "1:MaxPOINT,1:NPATT", {.share = 4});
  v.alloc("Y", s.Y, "1:MaxPOINT,1:NPATT", {.share = 4});
  v.alloc("VAR", s.VAR, "1:MaxPOINT,1:NPATT2", {.share = 4});
  v.alloc("YC", s.YC, "1:MaxPOINT,1:NPATT", {.share = 4});
  v.alloc("BK", s.BK, "1:MaxPOINT,1:NPATT", {.share = 4});
  v.alloc("SF_TERMS", s.SF_TERMS, "1:MaxPOINT,1:2");
  v.alloc("KR", s.KR, "1:MaxPOINT,1:NPATT", {.share = 8});
  v.alloc("IWW", s.IWW, "1:MaxPOINT,1:NPATT", {.share = 4});
  v.alloc("BKG_PROFILE", s.BKG_PROFILE, "1:MaxPOINT,1:10,1:NPATT");
  v.alloc("PROFILE_POINTS", s.PROFILE_POINTS, "1:NPROFILE_POINTS");
  v.field("NPROFILE_POINTS", s.NPROFILE_POINTS);
  v.alloc("SA_REFLECTION_POSITIONS", s.SA_REFLECTION_POSITIONS, "1:MaxREFLX");
}

template <class V>
void visit_job_names(V& v, JOB_NAMES_Type& s) {
  v.text("CODFIL", s.CODFIL, Name_Length);
  v.text("DATA_FILE", s.DATA_FILE, Name_Length);
  v.text("DATA_EXT", s.DATA_EXT, Extension_Length);
  v.text("IRF_FILE", s.IRF_FILE, Name_Length);
  v.text("PRF_FILE", s.PRF_FILE, Name_Length);
  v.field("INT_PATTERN", s.INT_PATTERN);
  v.text("OPEN_NAME", s.OPEN_NAME, Name_Length);
  v.field("HKL_NAME_KIND", s.HKL_NAME_KIND);
  v.text("JOB_TITLE", s.JOB_TITLE, Title_Length);
}

template <class S, class F>
void append(std::vector<Store_Field>& all, S& store, const char* group, F visit) {
  Registry_Builder b(group);
  visit(b, store);
  for (Store_Field& f : b.fields()) all.push_back(std::move(f));
}

template <class S>
void append(std::vector<Store_Field>& all, S& store, const char* group) {
  std::vector<Store_Field> fields = Take_Kept_Fields(group, &store);
  if (fields.empty()) fields = Fields_Of(store, group);
  for (Store_Field& f : fields) all.push_back(std::move(f));
}

struct Kept_Store_Fields {
  std::string group;
  const void* store = nullptr;
  std::vector<Store_Field> fields;
  bool taken = false;
};

struct Kept_Fields {
  std::mutex lock;
  std::vector<Kept_Store_Fields> stores;
};

// Never destroyed: stores are made during the static initialisation.
Kept_Fields& kept_fields() {
  static auto* kept = new Kept_Fields();
  return *kept;
}

std::vector<Store_Field> build_registry() {
  std::vector<Store_Field> all;
  all.reserve(640);  // every store's fields (some 520), moved in once
  append(all, RUN_ARRAYS, "RUN_ARRAYS", [](auto& v, auto& s) { visit_run_arrays(v, s); });
  append(all, REFINED_PARAMETER_ARRAYS, "REFINED_PARAMETER_ARRAYS",
         [](auto& v, auto& s) { visit_refined_parameter_arrays(v, s); });
  append(all, OVERLAP_ARRAYS, "OVERLAP_ARRAYS", [](auto& v, auto& s) { visit_overlap_arrays(v, s); });
  append(all, REFLECTION_ARRAYS, "REFLECTION_ARRAYS", [](auto& v, auto& s) { visit_reflection_arrays(v, s); });
  append(all, POINT_ARRAYS, "POINT_ARRAYS", [](auto& v, auto& s) { visit_point_arrays(v, s); });
  append(all, JOB_NAMES, "JOB_NAMES", [](auto& v, auto& s) { visit_job_names(v, s); });
  append(all, PATTERN_SETTINGS, "PATTERN_SETTINGS");
  append(all, PHASE_SETTINGS, "PHASE_SETTINGS");
  append(all, PHASE_PATTERN_PARAMETERS, "PHASE_PATTERN_PARAMETERS");
  append(all, ATOM_ARRAYS, "ATOM_ARRAYS");
  return all;
}

}  // namespace

PATTERN_SETTINGS_Type::PATTERN_SETTINGS_Type() { Set_Initial_Values_Of_New_Store(*this, "PATTERN_SETTINGS"); }
void PATTERN_SETTINGS_Type::reset() { Reset_Store(*this, "PATTERN_SETTINGS"); }
PHASE_SETTINGS_Type::PHASE_SETTINGS_Type() { Set_Initial_Values_Of_New_Store(*this, "PHASE_SETTINGS"); }
void PHASE_SETTINGS_Type::reset() { Reset_Store(*this, "PHASE_SETTINGS"); }
PHASE_PATTERN_PARAMETERS_Type::PHASE_PATTERN_PARAMETERS_Type() { Set_Initial_Values_Of_New_Store(*this, "PHASE_PATTERN_PARAMETERS"); }
void PHASE_PATTERN_PARAMETERS_Type::reset() { Reset_Store(*this, "PHASE_PATTERN_PARAMETERS"); }
ATOM_ARRAYS_Type::ATOM_ARRAYS_Type() { Set_Initial_Values_Of_New_Store(*this, "ATOM_ARRAYS"); }
void ATOM_ARRAYS_Type::reset() { Reset_Store(*this, "ATOM_ARRAYS"); }

void Keep_Fields_Of_New_Store(const char* group, const void* store, std::vector<Store_Field> fields) {
  Kept_Fields& kept = kept_fields();
  std::lock_guard<std::mutex> hold(kept.lock);
  for (const Kept_Store_Fields& k : kept.stores)
    if (k.group == group) return;
  kept.stores.push_back({group, store, std::move(fields), false});
}

std::vector<Store_Field> Take_Kept_Fields(const char* group, const void* store) {
  Kept_Fields& kept = kept_fields();
  std::lock_guard<std::mutex> hold(kept.lock);
  for (Kept_Store_Fields& k : kept.stores)
    if (k.group == group && k.store == store && !k.taken) {
      k.taken = true;
      return std::move(k.fields);
    }
  return {};
}

const std::vector<Store_Field>& Store_Registry() {
  // The stores live for the whole program at fixed addresses (the run-time
  // groups are reset by assignment, which keeps their address), so the
  // entries built once stay valid.
  // Never destroyed: the program's end has nothing to take from its entries
  // (some five hundred of a dozen operations each), and freeing them took
  // a tenth of a millisecond of every run's end.
  static const std::vector<Store_Field>& registry = *new std::vector<Store_Field>(build_registry());
  return registry;
}

std::vector<const Store_Field*> Store_Group(std::string_view group) {
  std::vector<const Store_Field*> out;
  for (const Store_Field& f : Store_Registry())
    if (f.group == group) out.push_back(&f);
  return out;
}

const Store_Field* Find_Store_Field(std::string_view group, std::string_view name) {
  for (const Store_Field& f : Store_Registry())
    if (f.group == group && f.name == name) return &f;
  return nullptr;
}

int64_t Fixed_Store_Bytes() {
  int64_t total = 0;
  for (const Store_Field& f : Store_Registry())
    if (f.kind != Field_Kind::Allocatable) total += f.elements() * f.data_bytes;
  return total;
}

void Reset_Problem_Stores() {
  DEALLOC_ARRAYS();
  for (const Store_Field& f : Store_Registry()) f.reset();
}

}  // namespace brovenix
