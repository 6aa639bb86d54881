// The suite's utility unit: lenient number parsing, cutting lines into
// items, file-name helpers, short formatted texts and small numeric helpers.
// Texts are UTF-8 byte strings; positions count from 1. Parsers never throw:
// they return a success flag and leave the value 0 on failure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morvelan {

class TextFile;

// Characters that may form numbers: the digits plus the decimal and
// thousands separators added at start-up.
inline std::string NumberChars = "0123456789.,";
// Texts that stand for the boolean values.
inline const std::string TrueBoolText = "1";
inline const std::string FalseBoolText = "0";
inline std::string BoolToText(bool b) { return b ? TrueBoolText : FalseBoolText; }

// ---- numbers
void DecimalPoint(std::string& s);
bool ValDecimal(std::string& s, double& v, int& errorPos);
// A whole text in C notation ([sign] digits [. digits] [e [sign] digits]),
// read alike in every locale (the desktop programs run under the user's).
// A value too small for a double reads as 0; one too large fails.
bool PlainTextToReal(const std::string& s, double& v);
bool StrToIntOk(const std::string& s, int& v);
bool StrToRealPlain(const std::string& s, double& v);
bool StrToRealOk(const std::string& s, double& v);
bool StrToTwoReals(const std::string& s, double& a, double& b);
bool StrToValueEsd(const std::string& s, double& value, double& esd);
bool CutReal(std::string& s, double& v, char sep);
bool CutInt(std::string& s, int& v, char sep);
// Lenient number writer, the inverse of StrToValueEsd: "1.234(5)".
std::string ValueEsdText(double value, double esd, int maxDecimals = 8);

// ---- text editing
std::string DelBlanks(const std::string& s);
void DelBlanksInPlace(std::string& s);
std::string CompactSpaces(const std::string& s);
void DeleteChars(std::string& s, const std::string& chars);
std::string DigitsOnly(const std::string& s);
void DelBadFileChars(std::string& s);
std::string SafeFileName(const std::string& s);
std::string TrimRightSpaces(const std::string& s);
std::string PadTo(const std::string& s, int n);
// Blanks appended (PadRight) or put in front (PadLeft) up to n characters;
// a longer text is never cut.
std::string PadRight(const std::string& s, int n);
std::string PadLeft(const std::string& s, int n);
// Puts "0" in front until the text has `length` characters; a longer text
// stays as it is.
void PadZeros(std::string& s, int length);
// Every tab becomes a blank, every other character below code 32 goes.
std::string StripControlChars(const std::string& s);
// The first bytes of a UTF-8 text, at most n, never splitting a character.
std::string CutUtf8(const std::string& s, size_t n);
int CountSpaces(const std::string& s);
std::string PrepareNumberList(const std::string& s);
std::string CleanNumberText(const std::string& s);
int PosFrom(const std::string& sub, const std::string& s, int start);
// 1-based position of sub in s, 0 when absent (Pascal's Pos).
int Pos(const std::string& sub, const std::string& s);
// Pascal's Copy: characters from 1-based `index`, at most `count`, never past the end.
std::string Copy(const std::string& s, int index, int count);
std::string UpperCase(const std::string& s);  // ASCII letters only
std::string LowerCase(const std::string& s);
bool StartsWith(const std::string& s, const std::string& head);
bool Contains(const std::string& s, const std::string& part);

// ---- cutting a line into items
void CutHead(std::string& s, std::string& item, char sep);
// Every item CutHead would take from s, one after the other, in one pass:
// taking them off the front one by one copies the rest of the text each
// time, which runs for hours on a damaged line of a million items.
std::vector<std::string> SplitItems(const std::string& s, char sep);
void CutTail(std::string& s, std::string& item, char sep);
// `head` gets the first n characters of s (fewer when s is shorter), s loses them.
void CutFixed(std::string& s, std::string& head, int n);
void CutHeadQuoted(std::string& s, std::string& item, char sep, char quote);
void CutTailQuoted(std::string& s, std::string& item, char sep, char quote);
std::string UnquoteText(const std::string& s);    // apostrophe
std::string UnquoteDouble(const std::string& s);  // double quote
// A text that starts with a single or a double quote: what stands between
// that pair (a doubled quote counts as one) unless that is empty; any other
// text, and an empty pair, as it is.
std::string UnquoteValue(const std::string& s);

// ---- file names ('/' separates; a '\' is read as '/'; a leading '/' is
// absolute where the Windows build tested a drive colon)
std::string JoinPath(const std::string& dir, const std::string& name);
void SplitFilePath(const std::string& path, std::string& dir, std::string& name, std::string& ext);
std::string FileNameOnly(const std::string& path);        // name without folder and extension
std::string ExtractFileExt(const std::string& path);      // extension with its dot
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string ExpandFileName(const std::string& path);      // absolute, without . and ..

// ---- formatting
std::string VersionText(const std::string& program, const std::string& date, const std::string& suffix);
// Helpers known under other names elsewhere in the suite: ClampInt(value,
// a, b) is ClampIntBetween(a, b, value); ByteToBits is ByteBits; the
// arguments of LinInterp and ClampBetween keep the order declared here.
// Pascal's FormatDateTime for the specifiers y, m, d, h, n, s, z (and
// literal text in quotes). A time is a count of days since 30.12.1899.
std::string FormatDateTime(const std::string& fmt, double dateTime);
std::string DurationFormat(const std::string& fmt, double days);
std::string DurationText(double days);
// A duration as "h:nn", whole days counted into the hours, "-" in front
// when negative.
std::string DurationTextHM(double days);
// A date-time as "d.m.yyyy h:nn:ss" (the current one: DateTimeText(Now())).
std::string DateTimeText(double dateTime);
// Durations as whole seconds with milliseconds, "%d.%ss"; "-%s" when negative.
std::string DurationSecondsText(double days);
enum ShiftStateBits : unsigned {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
std::string ShiftStateText(unsigned state);

// ---- small numeric helpers
double RoundDec(double x, int n);
double Round8(double x);
// Pascal's Round of a real to a whole number (ties to even, as the FPU
// rounds); 0 for a value that is not finite or does not fit 64 bits.
int64_t PascalRound(double x);
int RoundInt(double x);  // PascalRound limited to the 32-bit range
void SplitMantissa(double x, int& exponent, double& mantissa, int& roundedMantissa);
// r, theta (from z, degrees) and phi (from x towards y, degrees; +-90 by the
// sign of y when x is 0) of the vector (x, y, z); all 0 and false for r = 0.
bool CartesianToSpherical(double& r, double& theta, double& phi, double z, double y, double x);
// With p = hi - lo > 0 the angle is brought into [lo, hi); otherwise unchanged.
void WrapAngle(double& angle, double hi, double lo);
double LinInterp(double x1, double y1, double x2, double y2, double x);
double ClampBetween(double a, double b, double v);
int ClampIntBetween(int a, int b, int v);
void SwapReals(double& a, double& b);
double TanX(double x);
double CotX(double x);
inline uint8_t CardHighNibble(uint8_t b) { return b >> 4; }
inline uint8_t CardLowNibble(uint8_t b) { return b & 0x0F; }
inline uint8_t WordHiByte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
inline uint8_t WordLoByte(uint16_t w) { return static_cast<uint8_t>(w & 0xFF); }
inline uint16_t DWordHiWord(uint32_t d) { return static_cast<uint16_t>(d >> 16); }
inline uint16_t DWordLoWord(uint32_t d) { return static_cast<uint16_t>(d & 0xFFFF); }
// Replaces every character of `set` in s by `by`.
std::string ReplaceChars(const std::string& s, const std::string& set, char by);
// Replaces every occurrence of `from` in s by `to`, left to right, the
// search going on after each replaced text (so "a" -> "aa" ends). One pass
// over s: a damaged line of a million matches is not copied once per match.
void ReplaceAllText(std::string& s, const std::string& from, const std::string& to);
// The eight binary digits of a byte, most significant first; empty outside 0..255.
std::string ByteBits(int v);

// ---- words from text files
struct CharSet {
  bool has[256] = {};
  static CharSet Range(unsigned char from, unsigned char to) {
    CharSet s;
    for (int c = from; c <= to; ++c) s.has[c] = true;
    return s;
  }
  bool operator()(int c) const { return c >= 0 && c < 256 && has[c]; }
};
std::string ReadField(TextFile& f, int n, const CharSet& start, const CharSet& cont);
std::string ReadWord(TextFile& f, int n);

}  // namespace morvelan
