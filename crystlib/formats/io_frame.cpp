// The structure-file module's frame: its error state, text files held in
// memory, and the phase lists of CIF and control files.
#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {

// The text is blanked to its full fixed length instead of emptied, so it keeps the width that
// Set_IO_Formats_Error gives it.
void Reset_IO_Formats_Error() {
  IO_Formats_Error = false;
  IO_Formats_Error_Text.assign(IO_Formats_Message_Length, ' ');
  IO_Formats_Notice.clear();
  IO_Formats_Error_State.IO_Formats_Error_Line = 0;
}

void Set_IO_Formats_Error(std::string_view text) {
  IO_Formats_Error = true;
  IO_Formats_Error_Text = Message_Field(text, IO_Formats_Message_Length);
  // Every new error sets the line number back to 0, so code that wants to report a line must store
  // it after this call.
  IO_Formats_Error_State.IO_Formats_Error_Line = 0;
}

// The list is reset before the file is looked at, so an unreadable file leaves no lines of an
// earlier load. The error state is not reset here; a caller that tests the flag afterwards clears
// it first.
void Load_File_List(std::string_view file_name, FILE_LIST_TYPE& list) {
  list.reset();
  const std::string name = rt::trim(file_name);
  int32_t n = 0;
  Count_File_Lines(name, n);
  if (n == 0) {
    io_detail::Set_File_Not_Read(name);
    return;
  }
  list.Line.allocate(n);
  for (int32_t i = 1; i <= n; ++i) list.Line(i).assign(File_List_Line_Length, ' ');
  Read_File_Lines(name, n, Vector_View<std::string>(&list.Line(1), n));
  // The count is set last, once the lines it announces are allocated and read.
  list.Nlines = n;
}

namespace io_detail {

// The argument must be left-adjusted already: an indented data line would begin with a blank and
// pass for an empty one. The test for an empty string comes first because the others read
// character 0.
bool Comment_Or_Blank(const std::string& adjusted) {
  return adjusted.empty() || adjusted[0] == ' ' || adjusted[0] == '!';
}

// The line number in at is stored for each candidate line before its numbers are judged, so it
// means something only when the result is not 0.
int32_t Pcr_Announced_Phases(Vector_View<const std::string> lines, int32_t* at) {
  const int32_t n = lines.size();
  // Only the first and the third number count: a longer line loses nothing
  // by the numbers beyond the buffers.
  std::vector<float> reals(40);
  std::vector<int32_t> integers(40);
  int32_t count = 0;
  const auto line_at = [&](int32_t i) { return rt::adjustl(lines(i)); };

  bool multi_pattern = false;
  for (int32_t i = 1; i <= n && !multi_pattern; ++i) {
    const std::string line = line_at(i);
    multi_pattern = !Comment_Or_Blank(line) && line.find("NPATT ") != std::string::npos;
  }
  if (multi_pattern) {
    // The count stands on the line after "!Nph"; a file ending on that line has none.
    for (int32_t i = 1; i < n; ++i) {
      if (line_at(i).compare(0, 4, "!Nph") != 0) continue;
      GETNUM(lines(i + 1), reals, integers, count);
      if (at) *at = i + 1;
      // A line with a single number is passed over and the search goes on to the next "!Nph"; "3
      // 1" gives 3.
      if (count > 1) return integers[0];
    }
    return 0;
  }
  for (int32_t i = 2; i <= n; ++i) {
    const std::string line = line_at(i);
    if (Comment_Or_Blank(line)) continue;
    GETNUM(line, reals, integers, count);
    if (at) *at = i;
    if (count > 3) return integers[2];
  }
  return 0;
}

}  // namespace io_detail

namespace {

// Clears the state and the caller's outputs (steps common to the three counters).
void start_count(int32_t& nphases, Vector_View<std::string> names, Matrix_View<int32_t> ranges) {
  Reset_IO_Formats_Error();
  nphases = 0;
  // Each name keeps its length, because store_name later cuts or pads to that length.
  for (int32_t k = 1; k <= names.size(); ++k) names(k).assign(names(k).size(), ' ');
  // The zeros also serve count_cif, which takes an end line of 0 as not yet set.
  for (int32_t j = 1; j <= ranges.cols(); ++j)
    for (int32_t i = 1; i <= ranges.rows(); ++i) ranges(i, j) = 0;
}

// Phases the caller's arrays can describe: names and two-row range columns.
int32_t room_for_phases(Vector_View<std::string> names, Matrix_View<int32_t> ranges) {
  // With 10 names and 8 range columns there is room for 8 phases; with fewer than two rows there
  // is room for none, so the first phase found is refused.
  return ranges.rows() < 2 ? 0 : std::min(names.size(), ranges.cols());
}

void refuse_beyond_room(const std::string& name, int32_t room) {
  Set_IO_Formats_Error(" => The file " + name + " holds more phases than the " + std::to_string(room) +
                       " the caller's lists can take");
}

// The file's lines as texts of the given length, or 0 lines with the error set.
std::vector<std::string> file_lines(const std::string& name, int length) {
  // An empty result always comes with the error set, so callers just return on it.
  int32_t n = 0;
  Count_File_Lines(name, n);
  if (n == 0) {
    Set_IO_Formats_Error("No lines were read for " + name + " !!");
    return {};
  }
  std::vector<std::string> lines(static_cast<size_t>(n), std::string(static_cast<size_t>(length), ' '));
  Read_File_Lines(name, n, lines);
  return lines;
}

void store_name(Vector_View<std::string> names, int32_t k, const std::string& text) {
  names(k) = rt::fit(text, static_cast<int>(names(k).size()));
}

// Relies on start_count having zeroed nphases and the ranges, since it counts up from the value it
// is given.
void count_cif(const std::string& name, int32_t& nphases, Vector_View<std::string> names,
               Matrix_View<int32_t> ranges) {
  const std::vector<std::string> lines = file_lines(name, 150);
  if (lines.empty()) return;
  const int32_t room = room_for_phases(names, ranges);
  const int32_t n = static_cast<int32_t>(lines.size());
  for (int32_t i = 1; i <= n; ++i) {
    const std::string line = rt::adjustl(lines[static_cast<size_t>(i - 1)]);
    if (line[0] == ' ' || line[0] == '#') continue;
    // A data_global block is no phase of its own: after a phase its lines fall into that phase's
    // range, before the first phase they belong to none.
    if (line.find("data_global") != std::string::npos) continue;
    if (line.compare(0, 5, "data_") != 0) continue;
    // Tested before the count goes up, so nothing is written past the caller's arrays.
    if (nphases == room) {
      refuse_beyond_room(name, room);
      return;
    }
    ++nphases;
    ranges(1, nphases) = i;
    store_name(names, nphases, rt::trim(line.substr(5)));
    if (nphases > 1) ranges(2, nphases - 1) = i - 1;
  }
  if (nphases > 0 && ranges(2, nphases) == 0) ranges(2, nphases) = n;
}

void count_pcr(const std::string& name, int32_t& nphases, Vector_View<std::string> names,
               Matrix_View<int32_t> ranges) {
  const std::vector<std::string> lines = file_lines(name, 80);
  if (lines.empty()) return;
  const int32_t n = static_cast<int32_t>(lines.size());
  if (ranges.rows() >= 2)
    for (int32_t j = 1; j <= ranges.cols(); ++j) {
      // Every column starts as the whole file; the last phase keeps n as its end, because the
      // closing loop sets only the ends before it.
      ranges(1, j) = 1;
      ranges(2, j) = n;
    }
  nphases = io_detail::Pcr_Announced_Phases(lines);
  if (nphases <= 0) {
    nphases = 0;
    Set_IO_Formats_Error(" No Phase information was found in this PCR file. Please, check it! ");
    return;
  }
  const int32_t room = room_for_phases(names, ranges);
  if (nphases > room) {
    nphases = 0;  // a caller looping over the phases stays inside its lists
    refuse_beyond_room(name, room);
    return;
  }

  int32_t k = 0;
  bool seeking_name = false;
  // Two states alternate: look for a "Data for PHASE" line, then take the next line that is not a
  // comment as the name. The marker is sought in the raw line, so it is found inside a comment
  // too.
  for (int32_t i = 1; i <= n && k < nphases; ++i) {
    const std::string& line = lines[static_cast<size_t>(i - 1)];
    if (!seeking_name) {
      seeking_name = line.find("Data for PHASE") != std::string::npos;
      continue;
    }
    const std::string adjusted = rt::adjustl(line);
    if (adjusted[0] == '!') continue;
    ++k;
    // The range begins at the name line, not at the marker.
    ranges(1, k) = i;
    store_name(names, k, rt::trim(adjusted));
    seeking_name = false;
  }
  // The announced count stays in nphases here, so the error flag, not the count, tells that some
  // starts were not found.
  if (k < nphases) {
    Set_IO_Formats_Error(" Locating Phases failed in this PCR. Please, check it!");
    return;
  }
  for (int32_t j = 1; j < nphases; ++j) ranges(2, j) = ranges(1, j + 1) - 1;
}

}  // namespace

void Count_Cif_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                      Matrix_View<int32_t> line_ranges) {
  start_count(nphases, phase_names, line_ranges);
  count_cif(rt::trim(file_name), nphases, phase_names, line_ranges);
}

void Count_Pcr_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                      Matrix_View<int32_t> line_ranges) {
  start_count(nphases, phase_names, line_ranges);
  count_pcr(rt::trim(file_name), nphases, phase_names, line_ranges);
}

void Count_File_Phases(std::string_view file_name, int32_t& nphases, Vector_View<std::string> phase_names,
                       Matrix_View<int32_t> line_ranges) {
  // Cleared before the extension is judged, so a refused name also leaves a count of 0 and blank
  // lists.
  start_count(nphases, phase_names, line_ranges);
  const std::string name = rt::trim(file_name);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    Set_IO_Formats_Error("No extension was found in the name of the file!");
    return;
  }
  // Cut or padded to three characters and compared in upper case: "cif" and "cifx" both give CIF,
  // while "pc" becomes "PC " and is refused.
  const std::string extension = Upper_Case(rt::fit(name.substr(dot + 1), 3));
  if (extension == "CIF")
    count_cif(name, nphases, phase_names, line_ranges);
  else if (extension == "PCR")
    count_pcr(name, nphases, phase_names, line_ranges);
  else
    Set_IO_Formats_Error("Extension for this file not valid!");
}

}  // namespace zorl
