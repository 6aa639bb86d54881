// The structure-file reader: the file's lines (or a file list already
// filled) handed to the reader of the format the caller names, and the
// reader of CFL text (phase blocks, cell, space group from a symbol or from
// SYMM / GEN lines, atoms with their multiplicities, default occupancies and
// anisotropic values turned into betas).
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/formats/zorl_io_formats_cif.h"
#include "crystlib/formats/zorl_io_formats_shelx.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

constexpr int Working_Line_Length = 180;
// Entries of the phase table: the text holds at most 20 phases.
constexpr int32_t Phase_Table_Entries = 21;
constexpr int32_t Max_Operator_Texts = 192;

std::string lower_adjusted(const std::string& line) { return rt::lower(rt::adjustl(line)); }

// The operator texts of the block's GEN (preferred) or SYMM lines, lower case.
bool operator_lines(Text_Lines lines, int32_t first, int32_t last, std::vector<std::string>& texts, bool& generators) {
  std::vector<std::string> gen, symm;
  for (int32_t i = first; i <= last; ++i) {
    const std::string l = lower_adjusted(lines(i));
    if (l.rfind("gen", 0) == 0) gen.push_back(rt::fit(rt::adjustl(l.substr(std::min<size_t>(4, l.size()))), 40));
    else if (l.rfind("symm", 0) == 0) symm.push_back(rt::fit(rt::adjustl(l.substr(std::min<size_t>(5, l.size()))), 40));
  }
  generators = !gen.empty();
  texts = generators ? gen : symm;
  return !texts.empty();
}

}  // namespace

namespace io_detail {

bool Cfl_Phase_Block(Vector_View<const std::string> lines, int32_t nlines, int32_t phase, int32_t& first,
                     int32_t& last) {
  if (phase < 1 || phase >= Phase_Table_Entries) {
    Set_IO_Formats_Error(" The phase number " + std::to_string(phase) + " is outside 1 to 20");
    return false;
  }
  std::array<int32_t, Phase_Table_Entries> table;
  table.fill(nlines);
  table[0] = 1;
  int32_t found = 0;
  for (int32_t i = 1; i <= nlines; ++i) {
    if (lower_adjusted(lines(i)).rfind("phase_", 0) != 0) continue;
    if (found == Phase_Table_Entries) {
      Set_IO_Formats_Error(" More than 20 phase_ lines in the structure text");
      return false;
    }
    table[static_cast<size_t>(found++)] = i;
  }
  first = table[static_cast<size_t>(phase - 1)];
  last = table[static_cast<size_t>(phase)];
  return true;
}

bool Structure_File_Lines(std::string_view file_name, FILE_LIST_TYPE* list, int length,
                          std::vector<std::string>& lines) {
  lines.clear();
  if (list && list->Nlines > 0) {
    for (int32_t i = 1; i <= list->Nlines; ++i) lines.push_back(rt::fit(list->Line(i), length));
    return true;
  }
  const std::string name = rt::trim(file_name);
  int32_t n = 0;
  Count_File_Lines(name, n);
  if (n == 0) {
    Set_File_Not_Read(name);
    return false;
  }
  lines.assign(static_cast<size_t>(n), std::string(static_cast<size_t>(length), ' '));
  Read_File_Lines(name, n, lines);
  if (list) {
    list->reset();
    list->Line.allocate(n);
    for (int32_t i = 1; i <= n; ++i) list->Line(i) = rt::fit(lines[static_cast<size_t>(i - 1)], File_List_Line_Length);
    list->Nlines = n;
  }
  return true;
}

}  // namespace io_detail

void Read_Cfl_Structure(Text_Lines lines, int32_t nlines, CELL_TYPE& cell, SPACE_GROUP_TYPE& group,
                        ATOM_LIST_TYPE& atoms, std::optional<std::string_view> frame, std::optional<int32_t> phase,
                        JOB_INFO_TYPE* job) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = SPACE_GROUP_TYPE();
  nlines = std::min(nlines, lines.size());
  int32_t first = 0, last = 0;
  if (!io_detail::Cfl_Phase_Block(lines, nlines, phase.value_or(1), first, last)) return;

  if (job) Read_Job_Info(lines, first, last, *job);
  if (frame) {
    Read_Cfl_Cell_Metrics(lines, first, last, cell, *frame);
  } else {
    Read_Cfl_Cell_Sigma(lines, first, last, cell);
  }
  if (IO_Formats_Error) return;

  std::string symbol(20, ' ');
  Read_Cfl_Space_Group(lines, first, last, symbol);
  if (!IO_Formats_Error) {
    Set_SpaceGroup(symbol, group);
  } else {
    std::vector<std::string> texts;
    bool generators = false;
    if (!operator_lines(lines, first, last, texts, generators)) return;
    if (static_cast<int32_t>(texts.size()) > Max_Operator_Texts) {
      Set_IO_Formats_Error(" More than 192 operator lines in the structure text");
      return;
    }
    Set_SpaceGroup(" ", group, &texts, static_cast<int32_t>(texts.size()), generators ? "gen" : "fix");
    // The group stands: a block with operator lines and no atom is read
    // without error.
    Reset_IO_Formats_Error();
  }
  // Multiplicities and default occupancies need a group.
  if (group.Multiplicity < 1) {
    Set_IO_Formats_Error(" The space group of the structure could not be built: " + rt::trim(Symmetry_Error_Message));
    return;
  }

  int32_t n = 0;
  for (int32_t i = first; i <= last; ++i)
    if (lower_adjusted(lines(i)).rfind("atom", 0) == 0) ++n;
  if (n == 0) return;
  Allocate_Atom_List(n, atoms);
  Read_Atom_With_Aniso(lines, first, last, atoms);
  if (IO_Formats_Error) return;
  const float general = static_cast<float>(group.Multiplicity);
  for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) {
    ATOM_TYPE& a = atoms.Atoms(k);
    a.Mult = Position_Multiplicity(a.X, group);
    if (a.Occ < 1.0e-5f) a.Occ = static_cast<float>(a.Mult) / general;
    if (rt::trim(a.Displacement_Type) == "aniso") {
      const std::string type = rt::trim(a.U_Type);
      if (type == "u_ij") a.U = Beta_From_U(a.U, cell);
      else if (type == "b_ij") a.U = B_To_Beta(a.U, cell);
      a.U_Type = "beta";
    }
  }
}

void Read_Structure_File(std::string_view file_name, CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                         std::optional<std::string_view> format, std::optional<int32_t> phase, JOB_INFO_TYPE* job,
                         FILE_LIST_TYPE* list, std::optional<std::string_view> frame) {
  if (job) job->reset();
  Remove_Atom_List(atoms);
  group = SPACE_GROUP_TYPE();
  Reset_IO_Formats_Error();
  std::vector<std::string> lines;
  if (!io_detail::Structure_File_Lines(file_name, list, Working_Line_Length, lines)) return;
  io_detail::Read_Structure_Lines(format, lines, cell, group, atoms, frame, phase, job);
  io_detail::Name_The_File(file_name, format);
}

namespace io_detail {

bool Read_Structure_Lines(std::optional<std::string_view> format, Vector_View<const std::string> lines,
                          CELL_TYPE& cell, SPACE_GROUP_TYPE& group, ATOM_LIST_TYPE& atoms,
                          std::optional<std::string_view> frame, std::optional<int32_t> phase, JOB_INFO_TYPE* job) {
  const std::string kind = rt::lower(rt::fit(format.value_or("   "), 3));
  const int32_t n = lines.size();
  if (kind == "cif") Read_Cif_Structure(lines, n, cell, group, atoms, frame, phase);
  else if (kind == "pcr") Read_Pcr_Phase(lines, n, cell, group, atoms, frame, phase);
  else if (kind == "shx") Read_Shelx_Structure(lines, n, cell, group, atoms, frame);
  else {
    Read_Cfl_Structure(lines, n, cell, group, atoms, frame, phase, job);
    return true;
  }
  return false;
}

void Name_The_File(std::string_view file_name, std::optional<std::string_view> format) {
  const std::string kind = rt::lower(rt::fit(format.value_or("   "), 3));
  if (!IO_Formats_Error || (kind != "cif" && kind != "shx")) return;
  std::string text = rt::trim(rt::adjustl(IO_Formats_Error_Text));
  if (text.rfind("=>", 0) == 0) text = rt::trim(rt::adjustl(text.substr(2)));
  const std::string name = rt::trim(file_name);
  std::string named = " => " + name + ": " + text;
  // A long path gives way to the message: the file's own name is kept.
  if (static_cast<int>(named.size()) > IO_Formats_Message_Length)
    named = " => " + std::filesystem::path(name).filename().string() + ": " + text;
  Set_IO_Formats_Error(named);
}

}  // namespace io_detail

}  // namespace zorl
