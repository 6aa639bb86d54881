// The density-of-states converter on the working folder, then the console end.
#include <iostream>

#include "suite/common/system_helpers.h"
#include "suite/tools/ribbast/ribbast.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  int code = ribbast::RunRibbast(args, ".", std::cout);
  std::cout.flush();
  return morvelan::ConsoleEnd(code);
}
