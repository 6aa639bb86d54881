// Writes the synthetic thermocouple and diode tables of the simulated cell
// (Stermajz.tcd, Ktermajz.tcd, Etermajz.tcd, Dioda0.tkv) into a folder, from
// the cell model's own table functions, for trying Crandel on the simulator.
// Usage: crandel_synthetic_tables <folder>
#include <cstdio>

#include "suite/crandel/bus/cell_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: crandel_synthetic_tables <folder>\n");
    return 2;
  }
  if (!crandel::WriteSyntheticTables(argv[1])) {
    std::fprintf(stderr, "crandel_synthetic_tables: cannot write the tables into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
