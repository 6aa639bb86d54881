// The magnetic structure-file reader: a magnetic CIF read by its name, or CFL
// text whose group comes from the magnetic database, with atoms and moments.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystlib/formats/zorl_io_formats_mcif.h"
#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// Blocks of CFL text: at most 20 phases ("phase_" lines).
constexpr int32_t Max_Phases = 20;
// Width used for both the text read from the group line and the setting cut out of it.
constexpr int Group_Text_Length = 50;

std::string lower_adjusted(const std::string& line) { return rt::lower(rt::adjustl(line)); }

}  // namespace

// Works in a fixed order: the phase's line range, then the cell, the group and the atoms, since
// the atom step needs both a finished cell and a finished group. Job, atoms and group are emptied
// before any check, so an early return leaves nothing from a previous call in them; cell keeps the
// caller's content until its six values have been read.
void Read_Cfl_Magnetic_Structure(Text_Lines text, int32_t nlines, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                                 ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame,
                                 std::optional<int32_t> phase, JOB_INFO_TYPE* job) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = MAGNETIC_SPACE_GROUP_TYPE();
  nlines = std::min(nlines, text.size());
  const std::vector<std::string> plain = io_detail::Cfl_Plain_Lines(text, nlines);
  const Text_Lines lines(plain);

  // The block: from the phase's "phase_" line to the next one (or the end).
  std::vector<int32_t> marks;
  for (int32_t i = 1; i <= nlines; ++i)
    if (lower_adjusted(lines(i)).rfind("phase_", 0) == 0) marks.push_back(i);
  const int32_t p = phase.value_or(1);
  // Must come before entry(), which indexes marks[k - 1]: a phase below 1 would reach in front of
  // the vector.
  if (p < 1 || p > Max_Phases)
    return Set_IO_Formats_Error(" The phase number " + std::to_string(p) + " is outside 1 to 20");
  if (marks.size() > static_cast<size_t>(Max_Phases + 1))
    return Set_IO_Formats_Error(" More than 20 phase_ lines in the structure text" +
                                io_detail::Cfl_Line_Ref(marks[static_cast<size_t>(Max_Phases + 1)]));
  const auto entry = [&](int32_t k) {
    if (k <= static_cast<int32_t>(marks.size())) return marks[static_cast<size_t>(k - 1)];
    return (k == 1 && marks.empty()) ? 1 : nlines;
  };
  const int32_t first = entry(p), last = entry(p + 1);
  Reset_IO_Formats_Error();
  io_detail::Cfl_Key_Lines at;
  if (!io_detail::Cfl_Lines_Sound(lines, first, last, at)) return;
  // An error flag raised here does not stop the reading: it is cleared before the cell is looked
  // at.
  if (job) Read_Job_Info(lines, first, last, *job);

  // The cell and the group are read from their own lines: a keyword inside
  // another line (a title that says "cell") is none.
  Reset_IO_Formats_Error();
  if (at.cell == 0) return Set_IO_Formats_Error(" Bad Cell Parameters..." + io_detail::Cfl_Not_In_Lines("CELL", first, last));
  std::array<float, 6> v{}, s{};
  int32_t n = 0, f = at.cell;
  Read_Key_Values_Sigma(lines, f, at.cell, "cell", v, s, n);
  if (n != 6) return Set_IO_Formats_Error(" Bad Cell Parameters..." + io_detail::Cfl_Line_Ref(at.cell));
  Cell_Metrics_Setup({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell, frame.value_or("A"));
  // Both v and s hold three lengths and then three angles, so i = 1 takes s[0] for a and s[3] for
  // alpha.
  for (int i = 1; i <= 3; ++i) {
    cell.Length_Sigmas(i) = s[static_cast<size_t>(i - 1)];
    cell.Angle_Sigmas(i) = s[static_cast<size_t>(i + 2)];
  }

  Reset_IO_Formats_Error();
  std::string text_of_group(Group_Text_Length, ' ');
  if (at.symbol == 0)
    return Set_IO_Formats_Error(" Problems reading the Space Group symbol/number" +
                                io_detail::Cfl_Not_In_Lines("SPGR", first, last));
  f = at.symbol;
  // The line may carry any of the three keywords; the first one that yields non-blank text ends
  // the search.
  for (const char* key : {"spgr", "spaceg", "shub"}) {
    Read_Key_Values(lines, f, at.symbol, key, text_of_group);
    if (rt::len_trim(text_of_group) > 0) break;
  }
  if (rt::len_trim(text_of_group) == 0)
    return Set_IO_Formats_Error(" Problems reading the Space Group symbol/number" + io_detail::Cfl_Line_Ref(at.symbol));
  // "symbol {setting}": the setting without its braces.
  std::string setting;
  // rt::index counts from 1, so i is also the 0-based offset just after the brace. For "X {abc}",
  // i = 3 and j = 7: the setting is the 3 characters from offset 3, the symbol the first 2. The
  // last non-blank character is taken to be the closing brace; "{}" leaves the setting empty.
  const int i = rt::index(text_of_group, "{"), j = rt::len_trim(text_of_group);
  if (i > 0) {
    if (j - i - 1 >= 1) setting = text_of_group.substr(static_cast<size_t>(i), static_cast<size_t>(j - i - 1));
    text_of_group = text_of_group.substr(0, static_cast<size_t>(i - 1));
  }
  Set_Magnetic_Group_From_Database(rt::trim(text_of_group), rt::fit(setting, Group_Text_Length), group);
  if (IO_Formats_Error)
    return Set_IO_Formats_Error(rt::trim(IO_Formats_Error_Text) + io_detail::Cfl_Line_Ref(at.symbol));

  int32_t count = 0;
  for (int32_t k = first; k <= last; ++k)
    if (lower_adjusted(lines(k)).rfind("atom", 0) == 0) ++count;
  // A block without atoms is no error: cell and group are already set and the list stays empty.
  if (count == 0) return;
  Allocate_Atom_List(count, atoms);
  Read_Atom_With_Aniso(lines, first, last, atoms);
  if (IO_Formats_Error) return;
  io_detail::Refuse_Atom_Given_Twice(lines, atoms);
  if (IO_Formats_Error) return Remove_Atom_List(atoms);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    ATOM_TYPE& a = atoms.Atoms(k);
    a.Mult = Position_Multiplicity_Mag(a.X, group);
    // An occupancy that is absent or written as zero becomes the site's share of the general
    // position: multiplicity 4 in a group of 16 gives 0.25. The second test keeps the division
    // away from zero.
    if (a.Occ < 1.0e-5f && group.Multiplicity > 0)
      a.Occ = static_cast<float>(a.Mult) / static_cast<float>(group.Multiplicity);
    // Anisotropic tensors leave here as beta whatever they came in as. The conversions use the
    // cell, and a type other than u_ij or b_ij keeps its values and is only relabelled.
    if (rt::trim(a.Displacement_Type) == "aniso") {
      const std::string type = rt::trim(a.U_Type);
      if (type == "u_ij") a.U = Beta_From_U(a.U, cell);
      else if (type == "b_ij") a.U = B_To_Beta(a.U, cell);
      a.U_Type = "beta";
    }
  }
}

// Lines already held in list take precedence over the disk; otherwise the file is read and list,
// when given, is filled for later calls. Phase, frame and job contents matter only to the CFL
// branch.
void Read_Magnetic_Structure_File(std::string_view file_name, CELL_TYPE& cell, MAGNETIC_SPACE_GROUP_TYPE& group,
                                  ATOM_LIST_TYPE& atoms, std::optional<std::string_view> format,
                                  std::optional<int32_t> phase, JOB_INFO_TYPE* job, FILE_LIST_TYPE* list,
                                  std::optional<std::string_view> frame) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = MAGNETIC_SPACE_GROUP_TYPE();
  Reset_IO_Formats_Error();
  const std::string name = rt::trim(file_name);
  std::vector<std::string> lines;
  if (list && list->Nlines > 0) {
    for (int32_t i = 1; i <= list->Nlines; ++i) lines.push_back(rt::fit(list->Line(i), File_List_Line_Length));
  } else {
    int32_t n = 0;
    Count_File_Lines(name, n);
    if (n == 0) return io_detail::Set_File_Not_Read(name);
    lines.assign(static_cast<size_t>(n), std::string(File_List_Line_Length, ' '));
    Read_File_Lines(name, n, lines);
    if (list) {
      list->reset();
      list->Line.allocate(n);
      for (int32_t i = 1; i <= n; ++i) list->Line(i) = lines[static_cast<size_t>(i - 1)];
      list->Nlines = n;
    }
  }
  // The CIF reader gets the name, not the lines gathered above. Only the first three characters of
  // format count, in either case, and a missing format means CFL.
  if (rt::lower(rt::fit(format.value_or("   "), 3)) == "cif") return Read_Magnetic_Cif(name, cell, group, atoms);
  Read_Cfl_Magnetic_Structure(lines, static_cast<int32_t>(lines.size()), cell, group, atoms, frame, phase, job);
  io_detail::Name_The_File(name, "CFL");
}

}  // namespace zorl
