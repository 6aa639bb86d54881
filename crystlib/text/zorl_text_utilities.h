// ZORL_TEXT_UTILITIES: the library's text routines — the free-format line
// reader, text basics and the module's error state, reading and writing
// numbers with standard deviations, operator symbols and settings, and the
// keyword readers over a file held in memory.
//
// Texts are fixed-width fields held in std::string: an output text keeps the
// length the caller gave it (results are cut or blank-padded to it, as a
// Fortran CHARACTER variable is), trailing blanks carry no meaning and
// positions count from 1. Only the blank counts as a blank (the line reader
// also treats tabs as separators). No routine prints or stops the run: a
// failure sets Str_Error_State or Line_Reader_State and returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crystlib/math/zorl_array_views.h"
#include "runtime/array.h"

namespace zorl {

// ---------------------------------------------------------------------------
// Module state
// ---------------------------------------------------------------------------

// A module's message as it keeps it: padded with blanks to its field of
// `length` characters, and never cut, so a message that holds a path or a
// quoted line keeps its words and the line it names.
std::string Message_Field(std::string_view text, int length);

// Error flag and message of the module (a field of at least 150 characters).
struct Str_Error_State_Type {
  static constexpr int message_length = 150;
  bool error = false;
  std::string message;
  void reset() { *this = Str_Error_State_Type{}; }
  void clear();                         // flag false, message all blanks
  void set(std::string_view text);      // flag true, text padded to 150, never cut
};
inline Str_Error_State_Type Str_Error_State;

// State of the free-format line reader: status of the last call, line
// counter and up to five 132-character message lines (1-based).
struct Line_Reader_State_Type {
  static constexpr int message_length = 132;
  static constexpr int max_messages = 5;
  int32_t status = 0;
  int32_t line_count = 0;
  int32_t message_count = 0;
  // The items the last line scanned held; the codes beyond them took blanks
  // or zeros because the line ended first.
  int32_t items_found = 0;
  rt::FixedArray<std::string, rt::Dim<1, 5>> message_lines{};
  void reset() { *this = Line_Reader_State_Type{}; }
};
inline Line_Reader_State_Type Line_Reader_State;

// ---------------------------------------------------------------------------
// Free-format line reader
// ---------------------------------------------------------------------------

// Reads the next significant line of the text unit `unit` (unit <= 0: scans
// `line` as given), checks it against item_codes (I integer, F real, 1-9 and
// A-E text words of at most 1..14 characters) and writes into format_text
// (its length is the room available) the format with which the caller reads
// the values. echo_unit > 0 copies every line read to that unit;
// strip_comments counts by its presence only (true = present).
void Read_Line_Items(int32_t unit, std::string& line, std::string_view item_codes,
                     std::string& format_text, std::optional<int32_t> echo_unit = std::nullopt,
                     bool strip_comments = false);
void Init_Line_Reader(std::optional<int32_t> start = std::nullopt);
void Advance_Line_Count(int32_t n);
// Writes message lines 1 to 3 for the current status.
void FindFMT(std::string_view line, int32_t position, int32_t line_length);
// Single steps of the scan (see the line reader's implementation).
void Decode_Item_Code(int32_t& code, std::string_view item_codes, int32_t& index, int32_t count);
void Scan_Numeric_Item(int32_t code, std::string& line, int32_t length, int32_t& position,
                       int32_t& width);
void Scan_Text_Item(int32_t& code, std::string_view line, int32_t length, int32_t& position,
                    int32_t& skip);
void Append_Format_Item(int32_t code, int32_t count, int32_t& write_position,
                        std::string& format_text);

// ---------------------------------------------------------------------------
// Text basics
// ---------------------------------------------------------------------------

std::string Upper_Case(std::string_view text);
std::string Lower_Case(std::string_view text);
void Upper_Case_In_Place(std::string& text);
void Lower_Case_In_Place(std::string& text);
// The non-blank characters in their order; length = length without trailing blanks.
std::string Remove_Blanks(std::string_view text);
bool Equal_Word_Sets(Vector_View<const std::string> words1, int32_t count1,
                     Vector_View<const std::string> words2, int32_t count2);
int32_t Count_Occurrences(std::string_view text, std::string_view pattern);
std::string Text_Before_Last(std::string_view text, std::string_view pattern);
void Text_After_Last(std::string_view text, std::string_view separator, std::string& result);
// Folder part of a path: this build separates folders with "/".
void Directory_Part(std::string_view path, std::string& result);
void File_Extension(std::string_view name, std::string& result,
                    std::optional<bool> keep_dot = std::nullopt);
// A file name read from a file written on Windows: every "\" becomes "/".
std::string Path_From_File_Text(std::string_view name);
// First unit from 7 to 499 that is not connected to a file; -1 when none.
void Get_Free_Unit(int32_t& unit);
void Cut_First_Word(std::string& line, int32_t* rest_length = nullptr, std::string* word = nullptr,
                    int32_t* word_length = nullptr);
// words: the caller's array (each element keeps its length); count out.
void Split_Words(std::string_view line, Vector_View<std::string> words, int32_t& count);
void Reset_Str_Error();

// ---------------------------------------------------------------------------
// Reading and writing numbers
// ---------------------------------------------------------------------------

// The text with the plus sign dropped that begins a blank-separated word
// and stands before a digit or a point (+5.64, +21): for a reader of words
// that are no numbers (a space-group symbol) where a file may sign one. A
// "+" elsewhere (x+1/2, x,y,+1/2, Fe3+) stays.
std::string Without_Plus_Signs(std::string_view text);

// Every blank-separated number of text; a plus sign before a number or its
// exponent is read as every number format allows it (+5.64, +.5, 1E+3).
// Numbers beyond the arrays' room are not stored (count stops at the room).
void GETNUM(std::string_view text, Vector_View<float> reals, Vector_View<int32_t> integers,
            int32_t& count);
// Numbers that may carry a standard deviation: 1.234(5) gives 1.234 and 0.005.
void Get_Numbers_Sigma(std::string_view text, Vector_View<float> values, Vector_View<float> sigmas,
                       int32_t& count);
// value(sigma) into text (its length L); error on a negative sigma.
void SetNum_Std(float value, float sigma, std::string& text);
// x in a field of width w (3 to 40), fixed or exponent form; 40 characters.
std::string Real_To_Text(float x, int32_t w);
void Real_To_Simple_Fraction_Text(float x, std::string& text);
// Characters covered by a numeric format such as (3F10.4,2I5).
void NumCol_from_NumFmt(std::string_view format, int32_t& n);

// ---------------------------------------------------------------------------
// Reading operator symbols and settings
// ---------------------------------------------------------------------------

using Matrix3 = rt::FArray<float, 3, 3>;  // M(row, column), row i = i-th expression
using Triple = rt::FArray<float, 3>;

float Read_Coefficient(std::string_view text);
void Parse_Linear_Symbol(std::string_view symbol, char l1, char l2, char l3, float& c1, float& c2,
                         float& c3);
void Rows_From_Symbol(std::string_view symbol, char l1, char l2, char l3, Matrix3& m);
// letters: three letters and the separator ("abc;" when absent).
void Setting_From_Text(std::string_view setting, Matrix3& m, Triple& origin,
                       std::optional<std::string_view> letters = std::nullopt);
// Positions beyond the room of the caller's list are counted but not stored.
void Find_Char_Positions(std::string_view text, char ch, int32_t& n, Vector_View<int32_t> positions);
void Find_Substring_Positions(std::string_view text, std::string_view sub, int32_t& n,
                              Vector_View<int32_t> positions);

// ---------------------------------------------------------------------------
// Writing fractions, vectors and operator symbols
// ---------------------------------------------------------------------------

void Real_To_Fraction_Text(float x, std::string& text);
void Vector_To_Text(const Triple& v, std::string& text);
void Translation_To_Text(const Triple& t, std::string& text);
void Symbol_From_Rows(const Matrix3& m, char l1, char l2, char l3, std::string& text);

// ---------------------------------------------------------------------------
// Keyword readers over text held in memory
// ---------------------------------------------------------------------------

void Count_File_Lines(std::string_view file_name, int32_t& n,
                      std::optional<std::string_view> stop_text = std::nullopt);
void Read_File_Lines(std::string_view file_name, int32_t n, Vector_View<std::string> lines);
void Read_Key_Text(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                   std::string_view keyword, std::string& text,
                   std::optional<char> comment = std::nullopt);
void Read_Key_Values(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                     std::string_view keyword, std::string& text,
                     std::optional<Vector_View<float>> vet = std::nullopt,
                     std::optional<Vector_View<int32_t>> ivet = std::nullopt, int32_t* nv = nullptr,
                     std::optional<char> comment = std::nullopt);
void Read_Key_Text_Values(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                          std::string_view keyword, Vector_View<float> vet,
                          Vector_View<int32_t> ivet, int32_t& nv,
                          std::optional<char> comment = std::nullopt, std::string* text = nullptr);
void Read_Key_Values_Sigma(Vector_View<const std::string> lines, int32_t& first, int32_t last,
                           std::string_view keyword, Vector_View<float> vet, Vector_View<float> vs,
                           int32_t& nv, std::optional<char> comment = std::nullopt);
void Replace_Substring(std::string& text, std::string_view separator, std::string_view replacement,
                       std::string& message);

}  // namespace zorl
