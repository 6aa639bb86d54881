// Reading the magnetic database from its text file against reading the
// binary cache of the same data (ratio = text time / binary time), and the
// little group and star of a general k in P m -3 m.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "crystlib/groups/zorl_magnetic_database.h"
#include "crystlib/groups/zorl_propagation_vectors.h"

namespace {

using namespace zorl;

double seconds_of(void (*read)()) {
  const auto start = std::chrono::steady_clock::now();
  read();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_TextAgainstBinaryCache(benchmark::State& state) {
  setenv("BROVENIX", MAGNETIC_DATABASE_HOME, 1);
  const auto cache = std::filesystem::temp_directory_path() / "magnetic_database_bench";
  std::filesystem::create_directories(cache);
  std::filesystem::current_path(cache);
  Read_Magnetic_Database();
  if (Magnetic_Db_Error) {
    state.SkipWithError("the magnetic database could not be read");
    return;
  }
  Write_Magnetic_Binary();
  double text = 0, binary = 0;
  for (auto _ : state) {
    text += seconds_of(Read_Magnetic_Database);
    binary += seconds_of(Read_Magnetic_Binary);
  }
  state.counters["ratio"] = text / binary;
  state.counters["text_s"] = text / static_cast<double>(state.iterations());
  Remove_Magnetic_Database();
  std::filesystem::remove_all(cache);
}
BENCHMARK(BM_TextAgainstBinaryCache)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GroupOfGeneralK(benchmark::State& state) {
  SPACE_GROUP_TYPE g;
  Set_SpaceGroup("P m -3 m", g);
  RealVec3 k{};
  k(1) = 0.1f;
  k(2) = 0.2f;
  k(3) = 0.3f;
  GROUP_K_TYPE gk;
  for (auto _ : state) {
    Group_Of_K(k, g, gk);
    benchmark::DoNotOptimize(gk.Num_Arms);
  }
}
BENCHMARK(BM_GroupOfGeneralK);

}  // namespace

BENCHMARK_MAIN();
