// The model file ".tba": a header line, then one "_alfa" record per orbital
// (label, energy, tok=kind, tox=X, toy=Y, taa,dx,dy,dz=value terms) and one
// "_beta" record per ordered pair with a non-zero integral (labels i and j,
// beta0, tab,dx,dy,dz=value terms); CR LF lines, three decimals. Orbitals
// are known by their labels only.
#pragma once
#include <string>

#include "suite/zephrane/tb_model.h"

namespace zephrane {

// The file's text for orbitals 1..n of the model.
std::string ModelFileText(const TbModelType& m, const std::string& header);
// Writes it whole through a temporary name; false (the failure pending as
// "%s: File access error #%d") when it cannot be written.
bool WriteModelFile(const TbModelType& m, const std::string& header, const std::string& path);
// Reads a model file: 0 when read (the model cleared first, OrbitalCount
// the orbitals found), else the OpenTextFile result with the model
// unchanged and the failure pending. Records of a 21st label, and terms
// whose dx, dy or dz lies outside -1..1, are skipped and reported as
// "Line %d: %s" lines; the pending text then becomes "Reading errors: "
// followed by CR LF and those lines.
int ReadModelFile(TbModelType& m, std::string& header, const std::string& path);

}  // namespace zephrane
