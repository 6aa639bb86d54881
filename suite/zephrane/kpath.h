// The k-path of the band run: the list's lines (line 1 a title, then one
// k-point per line: kx ky kz denominator [label]), the default path
// Y-G-X-M-G-Z-R-G of 141 points, the letters of the symmetry points, and
// the two files read into the list (".tbk" lines as they stand; a WIEN2k
// "klist_band" converted to our lines).
#pragma once
#include <string>
#include <vector>

namespace zephrane {

// The title and the 141 points of the default path (denominator 20).
std::vector<std::string> DefaultKPathLines();

// One k-path line cleaned with CompactSpaces and cut into its words
// (numbers that do not parse read 0; the label may be empty).
struct KPathPoint {
  double kx = 0, ky = 0, kz = 0, d = 0;
  std::string label;
  std::string cleaned;  // the cleaned line
};
KPathPoint ParseKPathLine(const std::string& line);

// The letter of a symmetry point: when kx/d, ky/d and kz/d are all whole,
// "%1.0f%1.0f%1.0f" of them with "000" G, "100" X, "010" Y, "001" Z, "110"
// M, "011" T, "101" U, "111" R (each replaced once, in this order; other
// combinations stay digits); empty when one of them is not whole or d <= 0.
std::string SymmetryPointLabel(double kx, double ky, double kz, double d);

// Reads a ".tbk" file: every non-empty line, unchanged. Returns the
// OpenTextFile result (0 read; otherwise the failure is pending and the
// lines are untouched).
int ReadTbkFile(const std::string& path, std::vector<std::string>& lines);

// Reads a WIEN2k "klist_band": a line starting with a non-blank begins with
// its label; the list ends at the label "END"; the four words after the
// label are kx, ky, kz and the divisor (further words are ignored). Each
// point becomes " kx ky kz d label". The list starts with a title line (the
// file name), so the band run, which never computes line 1, loses no point.
int ImportKlistBand(const std::string& path, std::vector<std::string>& lines);

}  // namespace zephrane
