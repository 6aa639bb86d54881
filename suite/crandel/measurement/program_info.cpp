// The program-and-info file (program_info.h).
#include "suite/crandel/measurement/program_info.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/crandel/control/connection.h"
#include "suite/crandel/control/crandel_state.h"
#include "suite/crandel/control/crandel_view.h"
#include "suite/crandel/control/reading_loop.h"
#include "suite/crandel/instruments/keithley2400.h"
#include "suite/crandel/measurement/program.h"

namespace crandel {

namespace {

// Turns the current sample, methods and program text into the lines of the info file and reads
// such a file back into the same global state. Writing refreshes the size factor and the program
// first, keeps the finished text in ProgramModel.InfoText and touches the disk only when asked.
// Reading loads the lines once; the sample part and the measurement part then scan the key lines
// separately, so either can be opened alone. Writer and readers share the key strings, so a key
// changed on one side must be changed on the other.
std::string gradient_key(int kelvin) { return morvelan::FormatText("Desired_Gradient_at_%3.3dK", kelvin); }

// Key lines end the key part at "Number_of_Segments" or a first word
// holding "Segments"; the index of the line after that end.
template <typename F>
size_t read_keys(const std::vector<std::string>& lines, F&& take) {
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string c = morvelan::CompactSpaces(lines[k]);
    std::string rest = c, first;
    morvelan::CutHead(rest, first, ' ');
    const std::string key = morvelan::DelBlanks(rest);
    // For "1           Measure_Seebeck" the callback gets first = "1" and key = "Measure_Seebeck".
    // It also sees the end line, before the end is tested.
    take(first, rest, key);
    if (key.find("Number_of_Segments") != std::string::npos || first.find("Segments") != std::string::npos)
      return k + 1;
  }
  // Without an end line the index is past the last line, so the caller finds an empty program
  // text.
  return lines.size();
}

// The three settings are copied into Connection before GradientLawSetup runs, so this must be
// called again after a change to one of them.
void sync_gradient_law() {
  const ChosenMethods& c = Program_State.Methods;
  Connection.GradientLawLog = c.Desired_Gradient_Log;
  Connection.GradientLow = c.Desired_Gradient_at_003K;
  Connection.GradientHigh = c.Desired_Gradient_at_300K;
  GradientLawSetup();
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    morvelan::AddMessage(morvelan::FormatText("%s: not found", path));
    return false;
  }
  // Binary mode keeps the carriage return, which is cut here, so files with CRLF and with plain LF
  // ends give the same lines.
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

}  // namespace

std::vector<std::string> ProgramInfoLines() {
  const CrandelState& st = Program_State;
  const tSample& s = st.Sample;
  const ChosenMethods& c = st.Methods;
  std::vector<std::string> l;
  l.push_back(s.Header);
  l.push_back(morvelan::FormatText("%s%2s%s", s.Sample_ID, "", "Sample_ID"));
  // The empty string under %7s makes seven blanks: a width of 8 becomes "8.000000", seven blanks
  // and "Width[mm]".
  l.push_back(morvelan::FormatText("%8.6f%7s%s", s.Width_mm, "", "Width[mm]"));
  l.push_back(morvelan::FormatText("%8.6f%7s%s", s.Thickness_mm, "", "Thickness[mm]"));
  l.push_back(morvelan::FormatText("%8.6f%7s%s", s.Contact_Dist_mm, "", "Contact_Dist[mm]"));
  // Written for information only: ReadSampleInfo has no case for this key and computes the factor
  // again from the dimensions.
  l.push_back(morvelan::FormatText("%12.6f%3s%s", s.Size_Factor, "", "Size_Factor[m-1]"));
  l.push_back(morvelan::FormatText("%9.6f%6s%s", s.Length_mm, "", "Length[mm]"));
  l.push_back(morvelan::FormatText("%6.4f%6s%s", s.Weight_g, "", "Weight[g]"));
  const std::pair<MethodBox, std::pair<bool, const char*>> methods[] = {
      {Box_SSE, {c.Measure_SSE_hyst, "Measure_SSE_hyst"}},
      {Box_Resistivity, {c.Measure_Resistivity, "Measure_Resistivity"}},
      {Box_Seebeck, {c.Measure_Seebeck, "Measure_Seebeck"}},
      {Box_Thermal, {c.Measure_Thermal, "Measure_Thermal"}},
      {Box_General, {c.Measure_General, "Measure_General"}}};
  // A method whose box is not shown gets no line; ReadMeasurementInfo likewise leaves the flag of
  // such a method alone.
  for (const auto& [box, flag] : methods)
    if (MethodBoxShown(box)) l.push_back(morvelan::FormatText("%d%11s%s", flag.first ? 1 : 0, "", flag.second));
  l.push_back(morvelan::FormatText("%6.2f%6s%s", c.Desired_Gradient_at_003K, "", gradient_key(3)));
  l.push_back(morvelan::FormatText("%6.2f%6s%s", c.Desired_Gradient_at_300K, "", gradient_key(300)));
  // The reader compares this key as a whole, so its spelling must stay the same in both places.
  l.push_back(morvelan::FormatText("%6.2f%6s%s", c.GradientCurrent, "", "Gradient_Inital_mA"));
  l.push_back(morvelan::FormatText("%d%11s%s", c.Desired_Gradient_Log ? 1 : 0, "", "Desired_Gradient_Log"));
  l.push_back(morvelan::FormatText("%4.1f%8s%s", c.RampRate, "", "Ramp_rate[K/min]"));
  // The first word ends the key part in read_keys, so this line must follow the last key and
  // precede the program text.
  l.push_back(morvelan::FormatText("%s %s", "Segments", std::string(30, '=')));
  for (const std::string& line : ProgramModel.ProgramText) l.push_back(line);
  return l;
}

bool WriteProgramInfo(const std::string& path, bool write, std::string& failure) {
  failure.clear();
  // Both calls come before ProgramInfoLines, which prints the size factor and the program text as
  // they stand at that moment.
  ComputeSizeFactor();
  SestavTpg();
  std::string text;
  const std::vector<std::string> lines = ProgramInfoLines();
  for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\r\n" : "") + lines[k];
  text += "\r\n";
  ProgramModel.InfoText = text;
  ShowSampleWindow(true);
  // Without `write` the text and the sample window are up to date and the disk is left alone.
  if (!write) return true;
  const std::string target = morvelan::ChangeFileExt(path, Info_Extension);
  morvelan::OutFile out;
  int code = out.Open(target);
  if (code == 0) {
    out.Write(text);
    // A failed commit with errno at 0 is reported as 5, since code 0 would pass for success in the
    // test below.
    if (!out.Commit()) code = errno != 0 ? errno : 5;
  }
  if (code != 0) {
    failure = morvelan::FormatText("%s: File access error #%d", target, code);
    return false;
  }
  ShowEditorStatus(morvelan::FormatText("Info saved in %s", target));
  return true;
}

void ShowEditorStatus(const std::string& message) {
  View().Write(Editor_Status_Item, morvelan::FormatText("%s: %s", morvelan::DateTimeText(morvelan::Now()), message));
}

bool UlozInfo(std::string& failure) {
  failure.clear();
  if (Program_State.Methods.DataFile.empty()) return true;
  return WriteProgramInfo(Program_State.Methods.DataFile, true, failure);
}

void ReadSampleInfo(const std::vector<std::string>& lines, const std::string& path) {
  tSample& s = Program_State.Sample;
  // The two data file names survive the reset; the other fields return to their defaults, so a key
  // absent from the file does not keep the previous sample's value.
  const std::string data_file = s.DataFile, data_name = s.DataName;
  s = tSample{};
  s.DataFile = data_file, s.DataName = data_name;
  if (!lines.empty()) s.Header = lines[0];
  read_keys(lines, [&](const std::string& first, const std::string&, const std::string& key) {
    double v = 0;
    const bool real = morvelan::StrToRealOk(first, v);
    // Handled before the number test, because an ID such as "A12" is not a number.
    if (key.find("Sample_ID") != std::string::npos) s.Sample_ID = first;
    if (!real) return;
    if (key.find("Width[mm]") != std::string::npos) s.Width_mm = v;
    else if (key.find("Thickness[mm]") != std::string::npos) s.Thickness_mm = v;
    else if (key.find("Contact_Dist[mm]") != std::string::npos) s.Contact_Dist_mm = v;
    else if (key.find("Length[mm]") != std::string::npos) s.Length_mm = v;
    else if (key.find("Weight[g]") != std::string::npos) s.Weight_g = v;
  });
  ComputeSizeFactor();
  std::string without = path;
  // Each turn removes one occurrence, so the loop ends; "run7.sebinf" becomes "run7", and
  // SetDataFileName gets the data extension separately.
  for (size_t at; (at = without.find(Info_Extension)) != std::string::npos;) without.erase(at, Info_Extension.size());
  SetDataFileName(without, Program_State.Methods.DataExtension);
}

void ReadMeasurementInfo(const std::vector<std::string>& lines) {
  ChosenMethods& c = Program_State.Methods;
  // These four values hold when the file lacks their lines. The method flags and the logarithmic
  // switch have no such default and keep their present state.
  c.Desired_Gradient_at_003K = 0.5;
  c.Desired_Gradient_at_300K = 2.0;
  c.GradientCurrent = 0.5;
  c.RampRate = 1;
  const size_t program = read_keys(lines, [&](const std::string& first, const std::string& rest, const std::string&) {
    double v = 0;
    if (!morvelan::StrToRealOk(first, v)) return;
    // The key: the second word (or the words after it), blanks removed.
    const std::string key = morvelan::DelBlanks(rest);
    const bool on = std::lround(v) != 0;
    const std::pair<MethodBox, bool*> methods[] = {{Box_SSE, &c.Measure_SSE_hyst},
                                                  {Box_Resistivity, &c.Measure_Resistivity},
                                                  {Box_Seebeck, &c.Measure_Seebeck},
                                                  {Box_Thermal, &c.Measure_Thermal},
                                                  {Box_General, &c.Measure_General}};
    // The order must match `methods` above, since one index picks both the name and the flag.
    static const char* const names[5] = {"Measure_SSE_hyst", "Measure_Resistivity", "Measure_Seebeck",
                                         "Measure_Thermal", "Measure_General"};
    for (int k = 0; k < 5; ++k)
      if (key.find(names[k]) != std::string::npos && MethodBoxShown(methods[k].first)) *methods[k].second = on;
    if (key == gradient_key(3)) c.Desired_Gradient_at_003K = v;
    else if (key == gradient_key(300)) c.Desired_Gradient_at_300K = v;
    else if (key == "Gradient_Inital_mA") c.GradientCurrent = std::clamp(v, 0.02, static_cast<double>(Heater.MaxCurrent));
    else if (key == "Desired_Gradient_Log") c.Desired_Gradient_Log = on;
    else if (key.find("Ramp_rate[K/min]") != std::string::npos) c.RampRate = v;
    sync_gradient_law();
  });
  // Needed even after the calls in the callback: a file without any numeric key line would
  // otherwise leave the defaults out of the gradient law.
  sync_gradient_law();
  std::vector<std::string> text;
  for (size_t k = program; k < lines.size(); ++k) {
    // A line starting with '#' ends the program text; whatever follows it is ignored.
    if (!lines[k].empty() && lines[k][0] == '#') break;
    text.push_back(lines[k]);
  }
  while (!text.empty() && text.back().empty()) text.pop_back();
  ApplyProgramText(text);
}

bool OpenInfoFile(const std::string& path, int part) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return false;
  if (part == 0 || part == 1) ReadSampleInfo(lines, path);
  if (part == 0 || part == 2) ReadMeasurementInfo(lines);
  if (part == 0) {
    std::string ignored;
    // Rebuilds InfoText and the sample window without rewriting the file just read. The failure
    // text can be dropped, as it is set only when writing.
    WriteProgramInfo(path, false, ignored);
  }
  const ChosenMethods& c = Program_State.Methods;
  // A data file name that is set but does not exist yet is kept, so a name chosen for a new
  // measurement survives the opening of an info file.
  if (c.DataFile.empty() || morvelan::FileExists(c.DataFile)) SetDataFileName(path, c.DataExtension);
  ShowEditorStatus(morvelan::FormatText("Info opened from %s", path));
  return true;
}

}  // namespace crandel
