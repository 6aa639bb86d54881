// Molecular crystals from structure files: the cell, group and free atoms by
// the structure reader of the file's format, and, for CFL text, the MOLE and
// MOLEX blocks of one phase, each read by the molecule-block reader and
// placed by the XYZ_FRAME line that may follow it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "crystlib/formats/io_formats_internal.h"
#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/geometry_calc/zorl_geometry_calc.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/format.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// The molecule readers look at each line through a copy of this length.
constexpr int Molecule_Line_Length = 180;
constexpr int Crystal_File_Line_Length = 256;

std::string upper_adjusted(Text_Lines lines, int32_t i) {
  return rt::upper(rt::adjustl(rt::fit(lines(i), Molecule_Line_Length)));
}
bool molecule_start(Text_Lines lines, int32_t i) { return upper_adjusted(lines, i).compare(0, 4, "MOLE") == 0; }

// The XYZ_FRAME line of molecule j: its nine numbers place the molecule
// (centre at the frame's origin, angles and matrix of the frame). A line of
// other than nine numbers (one cut short would leave the molecule where its
// block put it, one number split would move the rest), a word that is no
// number, or points that span no frame, end the reading with a message.
// False on such a failure.
bool place_by_frame(const std::string& adjusted, int32_t j, const CELL_TYPE& cell, MOLECULE_TYPE& m) {
  std::array<float, 9> v{};
  const std::string numbers = std::string(adjusted).substr(9);
  std::array<float, 10> r{};
  std::array<int32_t, 10> k{};
  int32_t count = 0;
  GETNUM(numbers, r, k, count);
  const int ios = count == 9 && !Str_Error_State.error ? rt::read_list_ios(numbers, v) : 1;
  if (ios != 0) {
    Set_IO_Formats_Error(" => Error reading the XYZ_FRAME line of molecule " + std::to_string(j) + ": " +
                         rt::trim(adjusted));
    return false;
  }
  const RealVec3 x1{v[0], v[1], v[2]}, x2{v[3], v[4], v[5]}, x0{v[6], v[7], v[8]};
  Reset_Geom_Error();
  float phi = 0.0f, theta = 0.0f, chi = 0.0f;
  RealMat3 frame{};
  Get_Frame_Euler_Angles(x1, x2, x0, cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
  if (Geom_Error_State.error) {
    Set_IO_Formats_Error(" => XYZ_FRAME line of molecule " + std::to_string(j) + ": " +
                         rt::trim(Geom_Error_State.message));
    Reset_Geom_Error();
    return false;
  }
  m.Orientation(1) = phi;
  m.Orientation(2) = theta;
  m.Orientation(3) = chi;
  for (int i = 1; i <= 3; ++i) m.Centre(i) = x0(i);
  Set_Euler_Matrix(m.Orientation_Type, phi, theta, chi, m.Euler_Matrix);
  m.In_Crystal = true;
  m.Euler_Set = true;
  return true;
}

}  // namespace

void Read_Cfl_Molecules_Phase(Text_Lines lines, int32_t nlines, MOLECULAR_CRYSTAL_TYPE& crystal,
                              std::optional<int32_t> phase) {
  nlines = std::clamp(nlines, 0, lines.size());
  int32_t first = 0, last = 0;
  if (!io_detail::Cfl_Phase_Block(lines, nlines, phase.value_or(1), first, last)) return;
  if (last < first) return;
  int32_t count = 0;
  for (int32_t i = first; i <= last; ++i)
    if (molecule_start(lines, i)) ++count;
  if (count == 0) return;

  crystal.Molecules.deallocate();
  crystal.Molecules.allocate(count);
  crystal.N_Molecules = count;
  int32_t n = first;
  for (int32_t j = 1; j <= count; ++j) {
    MOLECULE_TYPE& m = crystal.Molecules(j);
    bool start_ahead = false;
    for (int32_t i = std::max(n, 1); i <= last && !start_ahead; ++i) start_ahead = molecule_start(lines, i);
    if (start_ahead) {
      const int32_t start = n;
      Read_Molecule(lines, n, last, m);
      if (Molecule_Error_State.Molecule_Error_Flag) {
        // The reader stops at the line it could not read; past the block's
        // end the block was cut short.
        const std::string where = n <= last ? io_detail::Cfl_Line_Ref(n)
                                            : " (lines " + std::to_string(start) + " to " + std::to_string(last) + ")";
        Set_IO_Formats_Error(rt::trim(Molecule_Error_State.Molecule_Error_Message) + where);
        crystal.N_Molecules = j - 1;
        return;
      }
      // The molecule reader reports through its own state only: a clean read
      // leaves this module's state clear, as the copy of its flag would.
      Reset_IO_Formats_Error();
    }
    // The frame line may follow the block; another block ends the search.
    for (int32_t i = std::max(n, 1); i <= last; ++i) {
      const std::string l = upper_adjusted(lines, i);
      if (l.compare(0, 9, "XYZ_FRAME") == 0) {
        if (!place_by_frame(rt::adjustl(rt::fit(lines(i), Molecule_Line_Length)), j, crystal.Crystal_Cell, m)) {
          Set_IO_Formats_Error(rt::trim(IO_Formats_Error_Text) + io_detail::Cfl_Line_Ref(i));
          crystal.N_Molecules = j;
          return;
        }
        n = i + 1;
        break;
      }
      if (l.compare(0, 4, "MOLE") == 0) {
        n = i;
        break;
      }
      n = i + 1;
    }
  }
}

void Read_Cfl_Molecules(Text_Lines lines, int32_t nlines, MOLECULAR_CRYSTAL_TYPE& crystal) {
  Read_Cfl_Molecules_Phase(lines, nlines, crystal, 1);
}

void Read_Molecular_Crystal_File(std::string_view file_name, MOLECULAR_CRYSTAL_TYPE& crystal,
                                 std::optional<std::string_view> format, std::optional<int32_t> phase,
                                 JOB_INFO_TYPE* job, FILE_LIST_TYPE* list, std::optional<std::string_view> frame) {
  if (job) job->reset();
  crystal = MOLECULAR_CRYSTAL_TYPE();
  Reset_IO_Formats_Error();
  std::vector<std::string> lines;
  if (!io_detail::Structure_File_Lines(file_name, list, Crystal_File_Line_Length, lines)) return;

  ATOM_LIST_TYPE atoms;
  const bool cfl = io_detail::Read_Structure_Lines(format, lines, crystal.Crystal_Cell, crystal.Space_Group, atoms,
                                                   frame, phase, job);
  io_detail::Name_The_File(file_name, format);
  // A failed structure read ends here: a later molecule read that succeeds
  // must not clear its message and have the free atoms of that read stored.
  if (IO_Formats_Error) return;
  if (cfl) {
    // The molecule blocks are taken as the structure lines were (tabs are
    // blanks, no byte-order mark or carriage return).
    const int32_t n = static_cast<int32_t>(lines.size());
    const std::vector<std::string> plain = io_detail::Cfl_Plain_Lines(lines, n);
    if (phase) Read_Cfl_Molecules_Phase(plain, n, crystal, *phase);
    else Read_Cfl_Molecules(plain, n, crystal);
    io_detail::Name_The_File(file_name, format);
  }
  if (IO_Formats_Error) return;

  crystal.N_Free_Atoms = atoms.Num_Atoms;
  if (atoms.Num_Atoms > 0) {
    crystal.Free_Atoms.allocate(atoms.Num_Atoms);
    for (int32_t k = 1; k <= atoms.Num_Atoms; ++k) crystal.Free_Atoms(k) = atoms.Atoms(k);
  }
  const CELL_TYPE& cell = crystal.Crystal_Cell;
  if (cell.Lengths(1) > 0.0f && cell.Lengths(2) > 0.0f && cell.Lengths(3) > 0.0f)
    for (int32_t j = 1; j <= crystal.N_Molecules; ++j) crystal.Molecules(j).In_Crystal = true;
}

}  // namespace zorl
