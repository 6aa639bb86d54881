// The line lister: the list of the working folder, then the console end.
#include <iostream>

#include "suite/common/system_helpers.h"
#include "suite/tools/wendrik/wendrik.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  wendrik::Request request;
  int code = wendrik::ListLines(args, ".", std::cout, request);
  std::cout.flush();
  return morvelan::ConsoleEnd(code, !request.waitAtEnd);
}
