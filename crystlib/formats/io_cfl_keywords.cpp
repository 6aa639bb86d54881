// Single items of CFL text: the cell (with or without standard deviations),
// the wavelengths, the sin(theta)/lambda range, the space-group text and a
// transformation. Each routine clears the module's error state on entry.
#include <algorithm>
#include <array>
#include <string>

#include "crystlib/formats/zorl_io_formats_cfl.h"
#include "crystlib/text/zorl_text_utilities.h"
#include "runtime/text.h"

namespace zorl {
namespace {

// One more place than a keyword line may carry, so that a line with too many
// numbers is counted as such instead of being cut to fit.
constexpr int32_t Cell_Room = 7;

}  // namespace

// The keyword is cut off the caller's line, which stays changed, so that GETNUM meets only what
// follows it. The six outputs are written only when exactly six numbers were counted.
void Read_Cell_Keyword(std::string& line, float& a, float& b, float& c, float& alpha, float& beta, float& gamma) {
  Reset_IO_Formats_Error();
  std::string word(4, ' ');  // the first four characters of the word count
  Cut_First_Word(line, nullptr, &word);
  if (rt::upper(word) != "CELL") return Set_IO_Formats_Error(" Error reading the CELL keyword");
  std::array<float, Cell_Room> v{};
  std::array<int32_t, Cell_Room> iv{};
  int32_t n = 0;
  GETNUM(line, v, iv, n);
  if (n != 6) return Set_IO_Formats_Error(" Error reading the Cell Parameters");
  a = v[0], b = v[1], c = v[2], alpha = v[3], beta = v[4], gamma = v[5];
}

// Looks for the "cell" keyword in the lines first to last; on a wrong count the caller's cell
// keeps its old values.
void Read_Cfl_Cell(Text_Lines lines, int32_t first, int32_t last, RealVec6& cell) {
  Reset_IO_Formats_Error();
  std::array<float, Cell_Room> v{};
  std::array<int32_t, Cell_Room> iv{};
  // The reader takes its start by reference and may move it, so it is given i.
  int32_t n = 0, i = first;
  Read_Key_Text_Values(lines, i, last, "cell", v, iv, n);
  if (n != 6) return Set_IO_Formats_Error(" Bad Cell Parameters...");
  for (int32_t k = 1; k <= 6; ++k) cell(k) = v[static_cast<size_t>(k - 1)];
}

// Six values with their deviations are needed before the cell is touched. Without a frame "A" is
// passed on, which makes the call equal to Read_Cfl_Cell_Sigma.
void Read_Cfl_Cell_Metrics(Text_Lines lines, int32_t first, int32_t last, CELL_TYPE& cell,
                           std::optional<std::string_view> frame) {
  Reset_IO_Formats_Error();
  std::array<float, Cell_Room> v{}, s{};
  int32_t n = 0, i = first;
  Read_Key_Values_Sigma(lines, i, last, "cell", v, s, n);
  if (n != 6) return Set_IO_Formats_Error(" Bad Cell Parameters...");
  const RealVec3 lengths{v[0], v[1], v[2]}, angles{v[3], v[4], v[5]};
  Cell_Metrics_Setup(lengths, angles, cell, frame.value_or("A"));
  for (int32_t k = 1; k <= 3; ++k) {
    // The deviations are stored after Cell_Metrics_Setup, which is handed the whole cell and could
    // otherwise overwrite them. Lengths take s[0] to s[2], angles s[3] to s[5].
    cell.Length_Sigmas(k) = s[static_cast<size_t>(k - 1)];
    cell.Angle_Sigmas(k) = s[static_cast<size_t>(k + 2)];
  }
}

void Read_Cfl_Cell_Sigma(Text_Lines lines, int32_t first, int32_t last, CELL_TYPE& cell) {
  Read_Cfl_Cell_Metrics(lines, first, last, cell, "A");
}

// A missing keyword is no error here: the defaults set after the search then stand.
void Read_Cfl_Wavelength(Text_Lines lines, int32_t first, int32_t last, float& lambda1, float& lambda2,
                         float& ratio) {
  Reset_IO_Formats_Error();
  std::array<float, 4> v{};
  std::array<int32_t, 4> iv{};
  int32_t n = 0, i = first;
  Read_Key_Text_Values(lines, i, last, "wave", v, iv, n);
  lambda1 = 1.54056f;
  lambda2 = 1.54056f;
  ratio = 0.0f;
  // One number serves as both wavelengths with ratio 0; two get the ratio 0.5; three give the
  // ratio themselves. Thus "wave 1.5405 1.5443" yields 1.5405, 1.5443 and 0.5.
  if (n >= 1) lambda1 = lambda2 = v[0];
  if (n == 2) lambda2 = v[1], ratio = 0.5f;
  if (n == 3) lambda2 = v[1], ratio = v[2];
}

void Read_Cfl_Range(Text_Lines lines, int32_t first, int32_t last, float& stl_min, float& stl_max) {
  Reset_IO_Formats_Error();
  std::array<float, 3> v{};
  std::array<int32_t, 3> iv{};
  int32_t n = 0, i = first;
  Read_Key_Text_Values(lines, i, last, "rngsl", v, iv, n);
  stl_min = 0.0f;
  stl_max = 1.0f;
  // A single number is the upper limit: "rngsl 0.6" means 0 to 0.6. Without any the range is 0 to
  // 1, and a third number is ignored.
  if (n == 1) stl_max = v[0];
  if (n >= 2) stl_min = v[0], stl_max = v[1];
}

// The length of symbol on entry sets how many characters are kept, 20 when it is empty, so callers
// pass a blank string of the width they want.
void Read_Cfl_Space_Group(Text_Lines lines, int32_t first, int32_t last, std::string& symbol, bool subgroup) {
  Reset_IO_Formats_Error();
  const size_t length = symbol.empty() ? 20 : symbol.size();
  std::string text(length, ' ');
  int32_t i = first;
  // Each later keyword is sought from the line where an earlier one stood
  // bare (the reader leaves the start there).
  for (const char* key : {subgroup ? "subg" : "spgr", "spaceg", "shub"}) {
    Read_Key_Values(lines, i, last, key, text);
    // The first keyword with a text wins; the later ones are then not sought.
    if (rt::len_trim(text) > 0) break;
  }
  // symbol is written even when nothing was found and is then blank. Read_Cfl_Structure goes by
  // the error set next and turns to the GEN or SYMM lines.
  symbol = rt::fit(rt::adjustl(text), static_cast<int>(length));
  if (rt::len_trim(text) == 0) Set_IO_Formats_Error(" Problems reading the Space Group symbol/number");
}

// Takes two forms: twelve numbers, or a text that Setting_From_Text interprets.
void Read_Cfl_Transformation(Text_Lines lines, int32_t first, int32_t last, Matrix3& matrix, Triple& origin) {
  Reset_IO_Formats_Error();
  // One place more than the twelve needed, so that a thirteenth number can show in the count.
  std::array<float, 13> v{};
  std::array<int32_t, 13> iv{};
  int32_t n = 0, i = first;
  std::string rest(80, ' ');
  // The flag is tested after the read, and an error left from earlier work would turn twelve good
  // numbers away.
  Str_Error_State.clear();
  Read_Key_Text_Values(lines, i, last, "trans", v, iv, n, '#', &rest);
  if (n == 12 && !Str_Error_State.error) {
    for (int32_t r = 1; r <= 3; ++r)
      for (int32_t c = 1; c <= 3; ++c) matrix(r, c) = v[static_cast<size_t>(3 * (r - 1) + c - 1)];
    for (int32_t k = 1; k <= 3; ++k) origin(k) = v[static_cast<size_t>(8 + k)];
    return;
  }
  rest = rt::lower(rt::fit(rest, 80));
  if (rt::len_trim(rest) == 0) return Set_IO_Formats_Error(" Bad matrix/origin setting...");
  // The attempt to read numbers may have set the error, which must not be taken for one of
  // Setting_From_Text.
  Str_Error_State.clear();
  Setting_From_Text(rest, matrix, origin);
  if (Str_Error_State.error)
    Set_IO_Formats_Error(" Bad matrix/origin setting in string: " + rt::trim(rest) + " -> " +
                         rt::trim(Str_Error_State.message));
}

}  // namespace zorl
