// The CIF reading of the list programs.
#include "suite/batch/list_cif.h"

namespace morvelan {

CifReadRules ListCifRules(ListProgram program) {
  CifReadRules rules;
  rules.ListVariant = true;
  rules.GroupFromListings = false;
  rules.RemoveUnderscores = program == ListProgram::Haspind;
  return rules;
}

int ReadListCif(const std::string& fileName, tvzd& v, ListProgram program) {
  return ReadCifFile(fileName, v, ListCifRules(program));
}

}  // namespace morvelan
