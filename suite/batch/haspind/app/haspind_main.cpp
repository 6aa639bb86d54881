// haspind: tables of the results of many engine runs (see haspind.h).
#include <string>
#include <vector>

#include "suite/batch/haspind/haspind.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return haspind::RunHaspind(args);
}
