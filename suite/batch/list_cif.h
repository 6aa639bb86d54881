// The CIF reading of the list programs (the table program Haspind and the
// control-file list program Drossel): the structure library's reader with
// the list rules; the two programs differ only in the "_" of the symbol.
#pragma once
#include <string>

#include "suite/structure/cif_reader.h"

namespace morvelan {

enum class ListProgram { Haspind, Drossel };

CifReadRules ListCifRules(ListProgram program);
// ReadCifFile with the program's rules: 0 read, 2 not read.
int ReadListCif(const std::string& fileName, tvzd& v, ListProgram program);

}  // namespace morvelan
