// Tarvello's settings file; the colour name table is at the top.
#include "suite/tarvello/settings.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "suite/common/file_io.h"
#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/morv_ini.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_file_types.h"
#include "suite/tarvello/dispatch.h"
#include "suite/tarvello/filedialogs.h"
#include "suite/tarvello/labels.h"
#include "suite/tarvello/slotstore.h"
#include "suite/tarvello/statustexts.h"
#include "suite/tarvello/styles.h"
#include "suite/tarvello/toolrun.h"
#include "suite/tarvello/xaxis.h"

namespace morvelan::tarvello {

namespace {

// A colour's text name and its number, with red in the lowest byte: clRed is 0x0000FF and clBlue
// is 0xFF0000.
struct NamedColor {
  const char* Name;
  uint32_t Color;
};
// The standard colour names, written and read.
const NamedColor StandardColors[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080}, {"clGreen", 0x008000},      {"clOlive", 0x008080},
    {"clNavy", 0x800000},      {"clPurple", 0x800080}, {"clTeal", 0x808000},       {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},    {"clRed", 0x0000FF},    {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},      {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},    {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},    {"clDkGray", 0x808080}};
// System colour names, read only: they have no colour of their own here and
// take the values of the Windows default theme.
const NamedColor SystemColors[] = {
    {"clWindow", 0xFFFFFF},   {"clWindowText", 0x000000},  {"clBtnFace", 0xF0F0F0},  {"clBtnText", 0x000000},
    {"clBtnShadow", 0xA0A0A0}, {"clBtnHighlight", 0xFFFFFF}, {"clHighlight", 0xD77800}, {"clHighlightText", 0xFFFFFF},
    {"clGrayText", 0x6D6D6D}, {"clInfoBk", 0xE1FFFF},      {"clInfoText", 0x000000}, {"clMenu", 0xF0F0F0},
    {"clMenuText", 0x000000}};

// Cuts blanks and tabs at both ends; a text of nothing else gives an empty string, which the
// callers treat as no value.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The settings and values live in the global Tarvello object, so references taken from here stay
// usable inside the lambdas of the key table after KeyTable has returned.
TarvelloSettings& St() { return Tarvello.Settings; }
TarvelloValues& Val() { return Tarvello.Values; }

// The order has to match AnodeWavelengths.Rows: KeyTable uses one index for both, the symbol here
// for the key's name and the row there for its wavelengths.
const char* const AnodeSymbols[6] = {"Cr", "Fe", "Co", "Cu", "Mo", "Ag"};

// One key of the file: how it is read (applied) and written; read-only keys
// have no writer.
struct IniKey {
  std::string Section, Name;
  // Gets the open file, the section and the key name. A reader decides itself what a missing or
  // refused value means; mostly the current value stays.
  std::function<void(const TIniFile&, const std::string&, const std::string&)> Read;
  // An empty function marks a read-only key, which WriteIniFile passes over.
  std::function<void(TIniFile&, const std::string&, const std::string&)> Write;
};

using Reader = std::function<void(const TIniFile&, const std::string&, const std::string&)>;
using Writer = std::function<void(TIniFile&, const std::string&, const std::string&)>;

// The variable is held by reference, so the value written is the one at the time of writing, not
// the one when the table was built. The argument must therefore be a lasting variable, never a
// temporary; the same holds for the other makers of readers and writers.
Writer WriteBoolOf(const bool& v) {
  return [&v](TIniFile& f, const std::string& s, const std::string& k) { f.WriteBool(s, k, v); };
}
Writer WriteIntOf(const int& v) {
  return [&v](TIniFile& f, const std::string& s, const std::string& k) { f.WriteInteger(s, k, v); };
}
Writer WriteRealOf(const double& v) {
  return [&v](TIniFile& f, const std::string& s, const std::string& k) { f.WriteFloat(s, k, v); };
}
// A boolean read with the current value as default, given to `apply`.
Reader ReadBoolTo(const bool& current, std::function<void(bool)> apply) {
  // The setter is called even when the key is missing, then with the current value, so that what
  // hangs on the setting, such as a tool button, is brought into line too.
  return [&current, apply](const TIniFile& f, const std::string& s, const std::string& k) {
    apply(f.ReadBool(s, k, current));
  };
}
Reader ReadBoolInto(bool& v) {
  return [&v](const TIniFile& f, const std::string& s, const std::string& k) { v = f.ReadBool(s, k, v); };
}
// Takes an integer within lo..hi, both ends included. A value outside is dropped, not clamped:
// with 1..9 and a current 5, a 12 in the file leaves 5.
Reader ReadIntInto(int& v, int lo, int hi) {
  return [&v, lo, hi](const TIniFile& f, const std::string& s, const std::string& k) {
    int x = f.ReadInteger(s, k, v);
    if (x >= lo && x <= hi) v = x;
  };
}
// A real taken when accepted by `ok`.
Reader ReadRealInto(double& v, std::function<bool(double)> ok) {
  return [&v, ok](const TIniFile& f, const std::string& s, const std::string& k) {
    double x = f.ReadFloat(s, k, v);
    // A NaN fails the range tests used here, as its comparisons are false, so the old value stays;
    // AnyReal is the one test that would let it through.
    if (ok(x)) v = x;
  };
}
bool AnyReal(double) { return true; }
// The anode table takes wavelengths as the rest of the program applies
// them: a damaged value (0, negative, 1E30) would give every diffractogram
// of that anode wrong d-spacings without a word, so the table's value stays.
bool IsWavelength(double x) { return x >= MinWavelength && x <= MaxWavelength; }
bool NotNegative(double x) { return x >= 0; }

// Shorthand for keys with a fixed name; names put together in a loop are pushed as IniKey
// directly.
IniKey Key(const char* section, const char* name, Reader r, Writer w) { return {section, name, r, w}; }

// Every key in the writer's order (read-only keys without a writer).
std::vector<IniKey> KeyTable(SettingsSource source, const std::string& path) {
  TarvelloSettings& st = St();
  TarvelloValues& v = Val();
  std::vector<IniKey> t;
  t.push_back(Key(
      "PDF", "PDF_cat",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        // The path is split at its last slash: "/data/pdf/cat.dat" gives the folder "/data/pdf"
        // and the file name "cat.dat". A bare file name leaves the folder as it was, and a missing
        // or empty key changes nothing.
        std::string text = f.ReadString(s, k, std::string());
        if (text.empty()) return;
        St().PdfCat = text;
        std::string path = NativePath(text);
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) SuitePaths.PdfDir = path.substr(0, slash);
        SuitePaths.PdfFileName = slash == std::string::npos ? path : path.substr(slash + 1);
      },
      [](TIniFile& f, const std::string& s, const std::string& k) {
        // Written from the folder and name in use, not from the text kept in PdfCat, so a later
        // change of SuitePaths reaches the file.
        f.WriteString(s, k, JoinPath(SuitePaths.PdfDir, SuitePaths.PdfFileName));
      }));
  t.push_back(Key("Error", "Show_Load_Error", ReadBoolInto(v.ShowLoadError), WriteBoolOf(v.ShowLoadError)));
  t.push_back(Key("Math", "Math_First", ReadIntInto(st.MathFirst, 0, 1), WriteIntOf(st.MathFirst)));
  t.push_back(Key("Fit", "Default_FWHM", ReadRealInto(st.DefaultFWHM, [](double x) { return x >= 0.001 && x <= 90; }),
                  WriteRealOf(st.DefaultFWHM)));
  t.push_back(Key("Fit", "Default_Eta_PseudoVoigt",
                  ReadRealInto(st.DefaultEtaPseudoVoigt, [](double x) { return x >= 0 && x <= 1; }),
                  WriteRealOf(st.DefaultEtaPseudoVoigt)));
  t.push_back(Key("Fit", "Default_Function", ReadIntInto(st.DefaultFunction, 1, 4), WriteIntOf(st.DefaultFunction)));
  t.push_back(Key("Fit", "Initial_Marquardt",
                  ReadRealInto(st.InitialMarquardt, [](double x) { return x >= 0 && x <= 500; }),
                  WriteRealOf(st.InitialMarquardt)));
  for (int i = 0; i < 3; ++i) {
    std::string name = "bLor" + std::to_string(i);
    t.push_back({"Microstrain", name, ReadRealInto(st.bLor[static_cast<size_t>(i)], AnyReal),
                 WriteRealOf(st.bLor[static_cast<size_t>(i)])});
  }
  for (int i = 0; i < 3; ++i) {
    std::string name = "bGau" + std::to_string(i);
    t.push_back({"Microstrain", name, ReadRealInto(st.bGau[static_cast<size_t>(i)], AnyReal),
                 WriteRealOf(st.bGau[static_cast<size_t>(i)])});
  }
  // The chart operation is told along with the setting, as it holds the choice for the chart;
  // storing the flag alone would not reach it.
  t.push_back(Key("Graph", "IntensityMinZero", ReadBoolTo(st.IntensityMinZero, [](bool b) {
                    St().IntensityMinZero = b;
                    Call(Tarvello.Ops.SetKeepIntensityMin, b);
                  }),
                  WriteBoolOf(st.IntensityMinZero)));
  t.push_back(Key("Graph", "Zoom_Start", ReadRealInto(st.ZoomStart, [](double x) { return x > 0 && x < 180; }),
                  WriteRealOf(st.ZoomStart)));
  t.push_back(Key("Graph", "Intensity_fixed_when_jump", ReadBoolTo(st.IntensityFixedWhenJump, SetIntensityFixJump),
                  WriteBoolOf(st.IntensityFixedWhenJump)));
  t.push_back(Key("Graph", "Theta_fixed_when_jump", ReadBoolTo(st.ThetaFixedWhenJump, SetThetaFixJump),
                  WriteBoolOf(st.ThetaFixedWhenJump)));
  t.push_back(Key("Graph", "Grid_Horizontal", ReadBoolInto(st.GridHorizontal), WriteBoolOf(st.GridHorizontal)));
  t.push_back(Key("Graph", "Grid_Vertical", ReadBoolInto(st.GridVertical), WriteBoolOf(st.GridVertical)));
  t.push_back(Key("Graph", "Vertical_Scroll", ReadBoolInto(st.VerticalScroll), WriteBoolOf(st.VerticalScroll)));
  t.push_back(Key("Graph", "Cross_Hair", ReadBoolTo(st.CrossHair, SetCrossHair), WriteBoolOf(st.CrossHair)));
  t.push_back(Key("Graph", "Cross_Hair_KAlpha2", ReadBoolInto(st.CrossHairKAlpha2), WriteBoolOf(st.CrossHairKAlpha2)));
  t.push_back(Key("Graph", "Cross_Hair_KBeta", ReadBoolInto(st.CrossHairKBeta), WriteBoolOf(st.CrossHairKBeta)));
  t.push_back(Key("Graph", "Cross_Hair_WLalpha", ReadBoolInto(st.CrossHairWLalpha), WriteBoolOf(st.CrossHairWLalpha)));
  t.push_back(Key("Graph", "Cross_Hair_Lambda", ReadBoolInto(st.CrossHairLambda), WriteBoolOf(st.CrossHairLambda)));
  t.push_back(Key("Graph", "WLalpha_ReciprocalRatio", ReadRealInto(st.WLalphaReciprocalRatio, NotNegative),
                  WriteRealOf(st.WLalphaReciprocalRatio)));
  t.push_back(Key("Graph", "Kbeta_ReciprocalRatio", ReadRealInto(st.KbetaReciprocalRatio, NotNegative),
                  WriteRealOf(st.KbetaReciprocalRatio)));
  t.push_back(Key(
      "Graph", "Kalpha2_DefaultRatio",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        // The ratio belongs to the anode table, not to the settings, so it is read against the
        // table's value and handed over through its setter.
        double x = f.ReadFloat(s, k, AnodeWavelengths.DefaultRatio);
        if (x >= 0) SetDefaultAnodeRatio(x);
      },
      [](TIniFile& f, const std::string& s, const std::string& k) {
        f.WriteFloat(s, k, AnodeWavelengths.DefaultRatio);
      }));
  t.push_back(Key("Graph", "Lambda_Impurity",
                  ReadRealInto(st.LambdaImpurity, [](double x) { return x >= MinWavelength && x <= MaxWavelength; }),
                  WriteRealOf(st.LambdaImpurity)));
  t.push_back(Key("Graph", "Highlight_Focused", ReadBoolTo(v.HighlightFocused, SetHighlightFocus),
                  WriteBoolOf(v.HighlightFocused)));
  t.push_back(Key(
      "Graph", "Paper_Color",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        uint32_t c = 0;
        // A missing key reads as an empty text, which TextToColor refuses, so the paper colour is
        // not turned to black by the 0 above.
        if (TextToColor(f.ReadString(s, k, std::string()), c)) SetChartColor(c);
      },
      [](TIniFile& f, const std::string& s, const std::string& k) {
        f.WriteString(s, k, ColorToText(Val().PaperColor));
      }));
  for (int p = 0; p < 2; ++p) {
    // Refers to the vector inside the settings, which outlives this loop; the lambdas below may
    // therefore capture it by reference.
    std::vector<uint32_t>& palette = p == 0 ? st.XrdPalette : st.PntPalette;
    t.push_back(Key(
        "Graph", p == 0 ? "Palette_Diffractogram" : "Palette_Reference",
        [&palette](const TIniFile& f, const std::string& s, const std::string& k) {
          // One flag stands for both palettes: a text for either of them stops the rebuilding of
          // the series colours in Color_Shift_DifRef.
          if (ReadPaletteKey(f.ReadString(s, k, std::string()), palette)) St().PaletteRead = true;
        },
        [&palette](TIniFile& f, const std::string& s, const std::string& k) {
          f.WriteString(s, k, WritePaletteKey(palette));
        }));
  }
  t.push_back(Key(
      "Graph", "Color_Shift_DifRef",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        // Makes the range-checked reader and runs it at once, because the colours below must be
        // built from the new shift.
        ReadIntInto(St().ColorShiftDifRef, 0, 9)(f, s, k);
        // Palettes read from a file are kept: a saved palette could otherwise never be used.
        if (!St().PaletteRead) BuildSeriesColors();
        Call(Tarvello.Ops.ShowPaletteCharts);
      },
      WriteIntOf(st.ColorShiftDifRef)));
  t.push_back(Key("Graph", "Norm_Ref_to_Dif_Max", ReadIntInto(st.NormRefToDifMax, 1, 2), WriteIntOf(st.NormRefToDifMax)));
  t.push_back(Key("Graph", "Counts_per_sec", ReadIntInto(st.CountsPerSec, 0, 1), WriteIntOf(st.CountsPerSec)));
  t.push_back(Key("Graph", "Set_focus_for_linked_Dif", ReadBoolInto(v.SetFocusForLinkedDif),
                  WriteBoolOf(v.SetFocusForLinkedDif)));
  t.push_back(Key("Graph", "Legend_color", ReadBoolInto(st.LegendColor), WriteBoolOf(st.LegendColor)));
  // Six anodes with three lines each give 18 keys; a = 3 and w = 0, for example, give
  // "Lambda_Cu_Kalpha1" and the Alpha1 of row 3.
  for (int a = 0; a < 6; ++a) {
    const char* kinds[3] = {"Kalpha1", "Kalpha2", "Kbeta"};
    for (int w = 0; w < 3; ++w) {
      std::string name = FormatText("Lambda_%s_%s", AnodeSymbols[a], kinds[w]);
      // Finds the cell in the table each time it is called. The indexes are captured by value
      // because the loop variables are gone when the readers and writers run.
      auto field = [a, w]() -> double& {
        AnodeRow& row = AnodeWavelengths.Rows[a];
        return w == 0 ? row.Alpha1 : w == 1 ? row.Alpha2 : row.Beta;
      };
      t.push_back({"Anode_wavelength", name,
                   [field, a, w](const TIniFile& f, const std::string& s, const std::string& k) {
                     double x = f.ReadFloat(s, k, field());
                     // K-alpha-2 and K-beta may be 0 (none).
                     if (!IsWavelength(x) && !(w > 0 && x == 0)) return;
                     const AnodeRow& row = AnodeWavelengths.Rows[a];
                     // SetAnodeWaves takes a whole row, so the row is copied, the one value
                     // replaced and all three handed over. For a Kalpha2 key the address of
                     // field() equals that of row.Alpha2, so a2 becomes x while a1 and b keep
                     // their values.
                     double a1 = row.Alpha1, a2 = row.Alpha2, b = row.Beta;
                     (&field() == &row.Alpha1 ? a1 : &field() == &row.Alpha2 ? a2 : b) = x;
                     SetAnodeWaves(row.Symbol, a1, a2, b);
                   },
                   [field](TIniFile& f, const std::string& s, const std::string& k) { f.WriteFloat(s, k, field()); }});
    }
  }
  t.push_back(Key(
      "Anode_wavelength", "Lambda_W_Lalpha",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        const double x = f.ReadFloat(s, k, AnodeWavelengths.WLalpha);
        if (IsWavelength(x)) SetWLalphaWave(x);
      },
      [](TIniFile& f, const std::string& s, const std::string& k) { f.WriteFloat(s, k, AnodeWavelengths.WLalpha); }));
  t.push_back(Key("Diffractogram", "Obs-Calc_shift", ReadBoolInto(st.ObsCalcShift), WriteBoolOf(st.ObsCalcShift)));
  t.push_back(Key("Diffractogram", "Obs-Calc_DivSqrtObs", ReadBoolInto(st.ObsCalcDivSqrtObs),
                  WriteBoolOf(st.ObsCalcDivSqrtObs)));
  // Still understood in a file, but no longer put there by WriteIniFile, as it has no writer.
  t.push_back(Key("Diffractogram", "Obs-Calc_Zoom_All_Int", ReadBoolInto(st.ObsCalcZoomAllInt), nullptr));
  t.push_back(Key("Diffractogram", "Dif_Label_PosX", ReadIntInto(st.DifLabelPosX, 0, 100), WriteIntOf(st.DifLabelPosX)));
  t.push_back(Key("Diffractogram", "Dif_Label_PosY", ReadIntInto(st.DifLabelPosY, -100, 500), WriteIntOf(st.DifLabelPosY)));
  t.push_back(Key(
      "Diffractogram", "Ranges_normalization",
      [](const TIniFile& f, const std::string& s, const std::string& k) {
        ReadIntInto(St().RangesNormalization, 0, 3)(f, s, k);
        // Called after the range check, so a refused number passes on the value already in force.
        SetRangesNormalization(St().RangesNormalization);
      },
      WriteIntOf(st.RangesNormalization)));
  t.push_back(Key("Reference", "Labels", ReadIntInto(v.DefaultLabelMode, -1, 8), WriteIntOf(v.DefaultLabelMode)));
  t.push_back(Key("Reference", "Label_Limit", ReadIntInto(st.LabelLimit, 0, 100), WriteIntOf(st.LabelLimit)));
  t.push_back(Key("Reference", "Label_Limit_Index", ReadIntInto(st.LabelLimitIndex, 0, 3), WriteIntOf(st.LabelLimitIndex)));
  t.push_back(Key("Reference", "Reference_Bar_Width", ReadIntInto(v.ReferenceBarWidth, 1, 9),
                  WriteIntOf(v.ReferenceBarWidth)));
  // The open dialogs store their filter indexes: 14 diffractogram and 6 reference entries.
  t.push_back(Key("Open_File", "Open_Diffraction_File", ReadIntInto(st.OpenDiffractionFile, 1, 14),
                  WriteIntOf(st.OpenDiffractionFile)));
  t.push_back(Key("Open_File", "Open_Reference_File", ReadIntInto(st.OpenReferenceFile, 1, 6),
                  WriteIntOf(st.OpenReferenceFile)));
  for (int r = 0; r < 3; ++r) {
    ToolCommand& cmd = st.Run[static_cast<size_t>(r)];
    // The keys are Run1 to Run3 for the commands 0 to 2.
    t.push_back({"Tools", FormatText("Run%d", r + 1),
                 [&cmd, source, path](const TIniFile& f, const std::string& s, const std::string& k) {
                   // Without this test a file lacking the key would still mark the command as its
                   // own. With Run1 only in the global file, reading the local one leaves text,
                   // Source and FromFile as the global file set them.
                   if (!f.ValueExists(s, k)) return;
                   cmd.Text = f.ReadString(s, k, cmd.Text);
                   // Text, source and file are set together, so that a command can be traced to
                   // the file its present text came from.
                   cmd.Source = source;
                   cmd.FromFile = path;
                 },
                 [&cmd](TIniFile& f, const std::string& s, const std::string& k) { f.WriteString(s, k, cmd.Text); }});
  }
  t.push_back(Key("Ladici", "Hlavs_refresh", ReadBoolInto(st.HlavsRefresh), nullptr));
  t.push_back(Key("Ladici", "Font_ratio_yellowlabel", ReadBoolInto(v.FontRatioYellowLabel), nullptr));
  t.push_back(Key("Spikes", "Sensitivity", ReadIntInto(st.Sensitivity, 1, 9), WriteIntOf(st.Sensitivity)));
  return t;
}

// The lines without their CR or LF; ok tells whether the file could be opened, which an empty
// result alone does not show. A line break at the very end adds no empty line.
std::vector<std::string> ReadLines(const std::string& path, bool& ok) {
  std::vector<std::string> lines;
  std::ifstream f(NativePath(path), std::ios::binary);
  ok = static_cast<bool>(f);
  std::string line;
  while (ok && std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Drops blanks and tabs inside the text too, so "Zoom_Start = 5" and "Zoom_Start=5" compare as
// equal.
std::string WithoutBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ' && c != '\t') r += c;
  return r;
}

// Blanks before the bracket do not matter; the closing bracket is not looked for.
bool IsSectionLine(const std::string& line) {
  std::string s = WithoutBlanks(line);
  return !s.empty() && s[0] == '[';
}

// Shows the path under the question; any answer but Yes counts as a refusal.
bool AskSave(const std::string& question, const std::string& path) {
  return GetPrompter().MessageDlg(question + LineBreak + path, mtConfirmation, mbYesNo) == mrYes;
}

// Falls back to "." when getcwd fails, for instance on a path longer than the buffer, so the file
// names built from it stay relative to the same folder.
std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

void ToolButton(const std::string& button, bool down) { Call(Tarvello.Ops.ToolButtonDown, button, down); }

}  // namespace

// ------------------------------------------------------------- colour texts

std::string ColorToText(uint32_t color) {
  // The first match wins, so 0xC0C0C0 is written as clSilver though clLtGray has the same number.
  // A colour without a standard name becomes "$" and eight digits, 0x123456 giving "$00123456".
  // System names are not searched: a colour read as clBtnFace goes back as a number.
  for (const auto& c : StandardColors)
    if (c.Color == color) return c.Name;
  return FormatText("$%.8x", static_cast<int64_t>(color));
}

// Tries the names first, then "$" with hexadecimal digits, then a plain integer; "clRed",
// "$0000FF" and "255" all give 0x0000FF. When nothing fits, the result is false and color keeps
// its old value, on which the caller's default may rest.
bool TextToColor(const std::string& text, uint32_t& color) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  for (const auto* table : {std::begin(StandardColors), std::begin(SystemColors)}) {
    // The two arrays differ in length and the loop hands over only their beginnings, so the
    // matching end is looked up here.
    const NamedColor* end = table == std::begin(StandardColors) ? std::end(StandardColors) : std::end(SystemColors);
    for (const NamedColor* c = table; c != end; ++c)
      if (SameText(s, c->Name)) {
        color = c->Color;
        return true;
      }
  }
  std::string hex = s[0] == '$' ? s.substr(1) : std::string();
  if (!hex.empty()) {
    // These tests come before stoul, which would throw on a text without digits and take the
    // leading digits of a partly valid one; eight digits fill 32 bits and no more.
    if (hex.size() > 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    color = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    return true;
  }
  int v = 0;
  if (!StrToIntOk(s, v)) return false;
  // A negative number wraps into the unsigned range, -1 becoming 0xFFFFFFFF.
  color = static_cast<uint32_t>(v);
  return true;
}

std::string WritePaletteKey(const std::vector<uint32_t>& palette) {
  std::string text;
  // The top byte is masked off to keep six digits per entry, and each entry ends with a semicolon,
  // the last one too: 0x000080 and 0x008000 give "000080;008000;".
  for (uint32_t c : palette) text += FormatText("%.6x", static_cast<int64_t>(c & 0xFFFFFF)) + ";";
  return text;
}

// Overwrites entries from the start and never resizes: two numbers read into a palette of ten
// change the first two, and surplus numbers are ignored. The result tells only that there was a
// text, not how many entries were taken.
bool ReadPaletteKey(const std::string& text, std::vector<uint32_t>& palette) {
  if (text.empty()) return false;
  size_t entry = 0, start = 0;
  while (entry < palette.size() && start <= text.size()) {
    size_t semi = text.find(';', start);
    std::string segment = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
    // Without a further semicolon start is put beyond the end, which stops the loop after this
    // segment. A closing semicolon instead leaves start at the end and yields one empty segment,
    // which also ends the list.
    start = semi == std::string::npos ? text.size() + 1 : semi + 1;
    // A remark in round or square brackets behind the number is cut off, so "000080 (dark)" reads
    // as "000080".
    segment = segment.substr(0, segment.find('('));
    segment = Trim(segment.substr(0, segment.find('[')));
    // An empty segment ends the list; a segment that is no hexadecimal number
    // ends it too, the entries before it kept.
    if (segment.empty() || segment.size() > 8 || segment.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      break;
    palette[entry++] = static_cast<uint32_t>(std::stoul(segment, nullptr, 16));
  }
  return true;
}

// ------------------------------------------------------------------ the file

void ReadIniFile(const std::string& path, SettingsSource source) {
  // A missing file is no error: nothing is changed and the chart settings are not applied again.
  if (!FileExists(NativePath(path))) return;
  TIniFile ini(path);
  // Since the current values serve as defaults, a second file changes only what it names; this is
  // what lets the local file lie over the global one.
  for (const IniKey& k : KeyTable(source, path)) k.Read(ini, k.Section, k.Name);
  Call(Tarvello.Ops.ApplyChartSettings);
}

bool WriteIniFile(const std::string& path) {
  // Must come before the writers run, as they take the values as they stand at that moment.
  Call(Tarvello.Ops.OptionDlgPrecti);
  TIniFile ini(path);
  // The keys are gathered first and go to disk in the one UpdateFile below, whose result decides
  // between success and the message.
  ini.SetAutoSave(false);
  // The source given here has no effect, because only the Tools readers use it and no reader runs.
  for (const IniKey& k : KeyTable(SettingsSource::BuiltIn, path))
    if (k.Write) k.Write(ini, k.Section, k.Name);
  if (ini.UpdateFile()) return true;
  AddMessage(FormatText("%s: the settings file could not be written", path));
  return false;
}

std::string GlobalIniPath() { return JoinPath(MorvIni.MorvIniDir, TarvelloIniName); }
// Worked out at each call, so a change of the current folder between reading and saving changes
// the file meant.
std::string LocalIniPath() { return JoinPath(CurrentFolder(), TarvelloIniName); }

void ReadGlobalIni() {
  std::string path = GlobalIniPath();
  // The Windows folder serves only for reading; SaveGlobalIni writes to GlobalIniPath even when
  // the settings came from there.
  if (!FileExists(NativePath(path))) path = JoinPath(SysVar.WinDir, TarvelloIniName);
  ReadIniFile(path, SettingsSource::Global);
}

void ReadLocalIni() { ReadIniFile(LocalIniPath(), SettingsSource::Local); }

// Runs after the files are read, and also when there were none, so the chart and the tool menu get
// the built-in values in that case. The folders are derived from SuiteRoot and not read from a
// file.
void ApplySettings() {
  TarvelloSettings& st = St();
  st.ProgramDir = JoinPath(SuitePaths.SuiteRoot, "Tarvello");
  Val().RefDir = JoinPath(SuitePaths.SuiteRoot, "Ref");
  st.HelpFile = JoinPath(st.ProgramDir, "Tarvello.html");
  Call(Tarvello.Ops.SetKeepIntensityMin, st.IntensityMinZero);
  Call(Tarvello.Ops.ApplyChartSettings);
  for (int r = 0; r < 3; ++r) {
    const std::string& text = st.Run[static_cast<size_t>(r)].Text;
    if (text.empty()) continue;
    // Keeps what follows the last slash or backslash, so "/opt/tools/fit" is shown as "fit"; a
    // text without either is kept whole.
    std::string name = text.substr(text.find_last_of("/\\") == std::string::npos ? 0 : text.find_last_of("/\\") + 1);
    // A command whose program is not there says so before it is chosen.
    if (!FileExists(ToolCommandText(text))) name += " (not found)";
    Call(Tarvello.Ops.ToolMenuCaption, r + 1, FormatText("Run&%d   %s", r + 1, name));
  }
}

// The order gives the local file the last word, and the menu captions are made once both have been
// read.
void ReadSettings() {
  ReadGlobalIni();
  ReadLocalIni();
  ApplySettings();
}

bool SaveGlobalIni() {
  const std::string path = GlobalIniPath();
  // The file is written only after a Yes; a refusal and a failed write both give false.
  return AskSave("Save Ini File in Morvelan Directory?", path) && WriteIniFile(path);
}

bool SaveLocalIni() {
  const std::string path = LocalIniPath();
  return AskSave("Save Ini File in Current Directory?", path) && WriteIniFile(path);
}

// Keeps the local lines that the global file lacks. If both have [Graph] with Cross_Hair=1 but the
// local Zoom_Start is 8 instead of 5, the result is "[Graph]" and "Zoom_Start=8". Lines are
// compared without regard to their section, so key names must differ between sections.
std::vector<std::string> LocalIniDiffLines(const std::vector<std::string>& global,
                                           const std::vector<std::string>& local) {
  std::vector<std::string> globalKeys;
  for (const std::string& g : global) globalKeys.push_back(WithoutBlanks(g));
  std::vector<std::string> kept;
  for (const std::string& line : local) {
    std::string s = WithoutBlanks(line);
    if (s.empty()) continue;
    // Section lines are kept even when the global file has them, as a differing key below would
    // otherwise lose its section; the empty ones go in the second pass.
    if (!IsSectionLine(line) && std::find(globalKeys.begin(), globalKeys.end(), s) != globalKeys.end()) continue;
    kept.push_back(line);
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < kept.size(); ++i) {
    // A section followed at once by another section or by the end has lost all its keys and is
    // left out. This needs the first pass finished, since it looks at the next kept line.
    if (IsSectionLine(kept[i]) && (i + 1 == kept.size() || IsSectionLine(kept[i + 1]))) continue;
    if (IsSectionLine(kept[i]) && !out.empty()) out.push_back("");
    out.push_back(kept[i]);
  }
  return out;
}

std::vector<std::string> IniSavedMessage(const std::vector<std::string>& written) {
  std::vector<std::string> m{"INI FILE SAVED INTO CURRENT DIRECTORY:", std::string(41, '=')};
  // Lines of up to 42 characters are shown whole; longer ones are cut to 42 and marked with dots.
  // This concerns the message alone, not the file.
  for (const std::string& line : written) m.push_back(line.size() > 42 ? line.substr(0, 42) + " ..." : line);
  return m;
}

// Writes the full local file first, reads it back and replaces it with the differing lines, so
// both sides are compared as written text. If either file cannot be read, the full local file
// stays and the result is false.
bool SaveLocalIniDiff() {
  const std::string path = LocalIniPath();
  bool done = false;
  if (AskSave("Save Ini File in Current Directory?", path) && WriteIniFile(path)) {
    bool okGlobal = false, okLocal = false;
    std::vector<std::string> global = ReadLines(GlobalIniPath(), okGlobal);
    std::vector<std::string> local = ReadLines(path, okLocal);
    if (okGlobal && okLocal) {
      std::vector<std::string> lines = LocalIniDiffLines(global, local);
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      if (SaveWholeFile(path, text)) {
        for (const std::string& l : IniSavedMessage(lines)) AddMessage(l);
        done = true;
      }
    }
  }
  // Reached on every path, so a message left by a failed WriteIniFile is shown too.
  ShowMessages();
  return done;
}

// ------------------------------------------------------------------- setters

void SetIntensityFixJump(bool on) {
  St().IntensityFixedWhenJump = on;
  ToolButton("IFix", on);
}

void SetThetaFixJump(bool on) {
  St().ThetaFixedWhenJump = on;
  ToolButton("TFix", on);
}

void SetCrossHair(bool on) {
  St().CrossHair = on;
  ToolButton("+", on);
}

// Has no key in KeyTable, so this state is not kept in the settings file.
void SetMouseRead(bool on) {
  St().MouseRead = on;
  ToolButton("MR", on);
}

void SetHighlightFocus(bool on) {
  Val().HighlightFocused = on;
  ToolButton("HF", on);
  // The focused diffractogram is redrawn with width 3 or back to 1 at once; with no used slot in
  // focus there is no series to change.
  if (XrdSlotUsed(Tarvello.Slots.FocusXrd)) SetSeriesWidth(Tarvello.Slots.FocusXrd, on ? 3 : 1);
}

// Modes 0 to 2; others are ignored. Only mode 0 puts the legend into the chart, so 1 and 2 both
// take it out.
void SetLegendMode(int mode) {
  if (mode < 0 || mode > 2) return;
  St().LegendMode = mode;
  LegendInChart(mode == 0);
}

// ------------------------------------------------------- options dialog actions

bool ApplyXAxisChoice(int choice, const std::string& lambdaText) {
  if (choice < 0 || choice > 4) return false;
  if (choice == 2) {
    double lambda = 0;
    if (!StrToRealOk(lambdaText, lambda) || lambda < MinWavelength || lambda > MaxWavelength) {
      LambdaRangeError();
      Val().ChosenWavelength = 1.54051;
      return false;
    }
    // Stored before SetXUnit, so the switch to the new unit finds the new wavelength.
    Val().ChosenWavelength = lambda;
  }
  SetXUnit(choice);
  return true;
}

// Each coordinate is taken on its own: "30" and "abc" change x and leave y. The marks are redrawn
// only when one of them really differs.
void ApplyLabelPosition(const std::string& xText, const std::string& yText) {
  TarvelloSettings& st = St();
  int x = st.DifLabelPosX, y = st.DifLabelPosY;
  int v = 0;
  if (StrToIntOk(Trim(xText), v)) x = v;
  if (StrToIntOk(Trim(yText), v)) y = v;
  if (x == st.DifLabelPosX && y == st.DifLabelPosY) return;
  st.DifLabelPosX = x;
  st.DifLabelPosY = y;
  Call(Tarvello.Ops.RedrawNameMarks);
}

void ApplyRefBarWidth(int width) {
  // An unchanged width returns early and so leaves the widths of single series alone; a new one
  // overwrites them in all reference slots, used or not.
  if (width == Val().ReferenceBarWidth) return;
  Val().ReferenceBarWidth = width;
  for (int r = FirstPntSlot; r <= LastPntSlot; ++r) Tarvello.Slots.Series[r].Width = width;
}

// Enters the functions into the operations table through which this code, too, calls the chart and
// tool bar; until this has run, these entries are not set by it.
void FillSettingsOps(TarvelloOps& ops) {
  ops.ReadSettings = ReadSettings;
  ops.LabelPnt = LabelPnt;
  ops.RelabelPnt = RelabelPnt;
  // The labels of every reference in its own mode (at start, after the files were opened).
  ops.RefreshReferenceLabels = [] {
    for (int r = FirstPntSlot; r <= LastPntSlot; ++r)
      if (PntSlotUsed(r)) LabelPnt(r, Tarvello.Slots.PntSlots[r].LabelMode);
  };
  ops.SetPntDrawKind = SetPntDrawKind;
  ops.SetLineStyle = SetLineStyle;
  ops.GetLineStyle = GetLineStyle;
  ops.SetMarkStyle = SetMarkStyle;
  ops.GetMarkStyle = GetMarkStyle;
  ops.SetSeriesWidth = SetSeriesWidth;
  ops.SetLegendMode = SetLegendMode;
  ops.SlotColor = PaletteSlotColor;
  ops.OpenXrd = OpenXrd;
  ops.OpenXrdLab = OpenXrdLab;
  ops.OpenPnt = OpenPnt;
  ops.OpenXrdDialog = TTarvelloForm::OtevriSouborXrd;
  ops.OpenSeaList = OpenSeaList;
  ops.OpenSev = OpenSev;
  FillStatusOps(ops);
}

}  // namespace morvelan::tarvello
