// The results file (".txt") and the raw file (".raw") of a measurement, the
// sample header line both begin with, and the marker file of a running
// measurement ("Crandel_Measurement.txt" in the temporary folder).
#pragma once

#include <string>

namespace crandel {

inline const std::string Measurement_Marker_Name = "Crandel_Measurement.txt";

// Mode 0 raw (and .merstab, .mertep), 1 results, 2 .ssedat.
std::string SampleHeaderLine(int mode);
std::string ResultHeaderText();
std::string ResultLineText();
std::string RawHeaderText();
std::string RawLineText();
// Appends one record to DataFile with the extension (".txt" or derived),
// creating it with its two header lines. A record that cannot be written is
// kept as a run warning (log and status text, one box at the run's end).
bool WriteResultLine(const std::string& extension);
bool WriteRawLine();
void WriteMeasurementInfo();
void DeleteMeasurementInfo();
void SetMeasurementFlags();
void ClearMeasuredData();

}  // namespace crandel
