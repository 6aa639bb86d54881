// The program-and-info file ".sebinf" beside a measurement's data file: the
// sample information, the chosen methods, the gradient settings, the ramp
// rate and the program text, written whole through a temporary name and
// read back in two parts (sample, measurement).
#pragma once

#include <string>
#include <vector>

namespace crandel {

inline const std::string Info_Extension = ".sebinf";

// The file's text for the current sample and program (lines without ends).
std::vector<std::string> ProgramInfoLines();
// Builds the text (InfoText, the sample window) and, with `write`, writes
// it to the path with the extension ".sebinf". False with `failure` =
// "%s: File access error #%d" when the file could not be written; nothing
// is shown here: the caller queues or shows the text.
bool WriteProgramInfo(const std::string& path, bool write, std::string& failure);
// WriteProgramInfo beside DataFile; true when there is no data file.
bool UlozInfo(std::string& failure);
// Reads the parts (0 both, 1 sample, 2 measurement); false with the
// message queued when the file cannot be read.
// The data file is set from the path when there is none or it exists.
bool OpenInfoFile(const std::string& path, int part);
// "%s: %s" (date-time, message) in panel 0 of the program editor's status bar.
inline const std::string Editor_Status_Item = "ZadejStatusPanel0";
void ShowEditorStatus(const std::string& message);
void ReadSampleInfo(const std::vector<std::string>& lines, const std::string& path);
void ReadMeasurementInfo(const std::vector<std::string>& lines);

}  // namespace crandel
