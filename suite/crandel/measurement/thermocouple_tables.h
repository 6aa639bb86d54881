// Thermocouple and diode tables: the thermocouple table of the cell's type
// and up to eight diode tables read from the parameters folder, windows of
// table points around a requested value, interpolation by a low-order
// least-squares polynomial over the window, the standard diode curve as a
// Chebyshev series (coefficients in thermocouple_tables.cpp) and the wire
// correction polynomials of each thermocouple type.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace crandel {

constexpr int Tc_Max_Points = 2000;
constexpr int Diode_Max_Tables = 8;

// Texts of the thermocouple types 0 S, 1 K, 2 E, their letters and files.
extern const std::array<std::string, 3> TcTypeTexts;    // "TYPE S " ...
extern const std::array<std::string, 3> TcTypeLetters;  // "S", "K", "E"
extern const std::array<std::string, 3> TcFileNames;    // "Stermajz.tcd" ...

struct TcTableType {
  std::vector<double> T, U, S;  // 1-based, 2000 points: K, uV, uV/K
  int Count = 0;
  std::string FileName;
  TcTableType() : T(Tc_Max_Points + 1), U(Tc_Max_Points + 1), S(Tc_Max_Points + 1) {}
};

struct DiodeTableType {
  std::vector<double> T, V;  // 1-based: K, V (the voltage falls with the index)
  int Count = 0;
  std::string Name;  // file name without extension, at most 32 characters
  DiodeTableType() : T(Tc_Max_Points + 1), V(Tc_Max_Points + 1) {}
};

struct Thermocouples_Type {
  TcTableType TcTable;
  std::vector<DiodeTableType> DiodeTables;  // 1..8 in use as [0..7]
  int TcOrder = 2, TcPoints = 2;            // P coefficients (at most 3), N points (at most 8)
  int DiodeOrder = 2, DiodePoints = 2;
  void reset() { *this = Thermocouples_Type{}; }
};
inline Thermocouples_Type Thermocouples;

// Loads the thermocouple table of Program_State.ThermocoupleType from the
// parameters folder ("Thermocouple table %s not found" when missing).
void TcLoadTable();
void DiodeLoadTables();
void TepVoltLoadAll();

// The first index of the window of N points (at most 8) around x in xs
// (1-based arrays of count points); ys guides the widening.
int TcWindowStart(const double* xs, const double* ys, int count, int N, double x);
// The polynomial of P coefficients (at most 3) fitted over the window's
// points at x; with N = 2 and P = 2 the straight line through two points.
double TcInterpolate(const double* xs, const double* ys, int lo, int P, int N, double x);

double TcVoltage(double kelvin);    // uV; 0 outside the table (4 K below the first point still counts)
double TcVoltageAt(double kelvin);  // the same
double TcTemperature(double microvolts);
double TcSensitivity(double kelvin);
// With a reference above 0 K the reference's table voltage is added first.
double TcTemperatureFromVoltage(double referenceKelvin, double microvolts);
// Table n (1..count) or, for n = 0, the standard curve; 0 outside a table.
double DiodeTemperature(int n, double volts);
// -1 outside 0.4 .. 1.69 V.
double DiodeStandardCurve(double volts);
// The thermocouple wire's Seebeck coefficient (uV/K) of the type in use at
// t degC, and the type E polynomial at T K (0 for the other types).
double TcWireSeebeck(double celsius);
double TcWireSeebeckE(double kelvin);

// The lists of the tables dialog's " Test " group: the column titles and the
// rows. A range must parse with from < to; otherwise nothing is listed.
struct TableTestList {
  std::string Titles;
  std::vector<std::string> Rows;
  std::string Summary;  // "SQ:%6.3f MAX:%6.3f" of the voltage test
};
// "TC: uV -> T": table points whose computed temperature lies in the range.
TableTestList TcTestVoltageToTemperature(const std::string& from, const std::string& to);
// "TC: T -> uV ": table points whose temperature lies in the range.
TableTestList TcTestTemperatureToVoltage(const std::string& from, const std::string& to);
// "CY7P10uA": the standard curve and diode table n for 0.400 .. 1.690 V.
TableTestList DiodeTestList(int n);
// The points of the " Graph " group: x from `from` to `to` by `step` (from <
// to, step > 0, else none) and the conversion at each; `windowStarts` gets
// the first table point of each window used.
struct TableGraph {
  std::vector<double> X, Y, WindowX, WindowY;
};
TableGraph TcGraphVoltageToTemperature(const std::string& from, const std::string& to, const std::string& step);
TableGraph TcGraphTemperatureToVoltage(const std::string& from, const std::string& to, const std::string& step);
TableGraph DiodeGraph(int n, const std::string& from, const std::string& to, const std::string& step);

}  // namespace crandel
