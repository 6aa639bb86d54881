// A program that needs every stage library's entry points: it links only
// when each stage brings what it depends on, whatever order the stages are
// named in.
#include "engine/annealing/monte_carlo_search.h"
#include "engine/annealing/structure_search.h"
#include "engine/input/control_file_reader.h"
#include "engine/integrated/integrated_intensities.h"
#include "engine/listing/listing_writer.h"
#include "engine/output/output_driver.h"
#include "engine/refinement/refinement_cycle.h"

int main() {
  void (*const entry_points[])() = {
      reinterpret_cast<void (*)()>(&brovenix::READ_PCR), reinterpret_cast<void (*)()>(&brovenix::WRITE_OUT),
      reinterpret_cast<void (*)()>(&brovenix::ITER), reinterpret_cast<void (*)()>(&brovenix::EXPUT),
      reinterpret_cast<void (*)()>(&brovenix::SIMULATED_ANNEALING),
      reinterpret_cast<void (*)()>(&brovenix::MONTE_CARLO_SEARCH),
      reinterpret_cast<void (*)()>(&brovenix::CALC_INTEGRATED_INT)};
  for (auto* entry : entry_points)
    if (entry == nullptr) return 1;
  return 0;
}
