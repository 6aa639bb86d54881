// Start-up arguments, the file-type dispatch, the log file and tiling.
#include "suite/tarvello/startup.h"

#include <cstdio>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/unit_pom.h"
#include "suite/common/xrd_file_types.h"
#include "suite/common/xrd_files.h"
#include "suite/tarvello/slots.h"
#include "suite/tarvello/tarvello_state.h"

namespace morvelan::tarvello {

namespace {

// Turns start-up arguments into calls of the operation table. PripravPzRadku makes a capped list
// from the command line, and PzRadka walks it from left to right, where a type switch holds for
// the arguments after it until the next one. For a file, ExtToTyp finds the type code and Ct1
// passes the name to the opener for that code. The log flag, log start time, tile switch and
// program name are kept in the shared Tarvello.Startup.
StartupValues& Start() { return Tarvello.Startup; }

// The type a two-character switch sets ("-d", "/d"); 0 leaves the type.
int SwitchType(char c) {
  switch (c) {
    case 'a': return CardNumberCode;
    case 'd': return 2;
    case 'f': return 4;
    case 'h': return 16;
    case 'i': return 15;
    case 'j': return 9;
    case 'p': return 14;
    case 'r': return 3;
    case 't': return 13;
    case 'u': return 1;
    case 'y': return 7;
    default: return 0;
  }
}

// A switch begins with '-'. Here a leading '/' is an absolute path, so '/'
// starts only the two-character type switch ("/d").
bool IsSwitch(const std::string& a) {
  if (a.size() < 2) return false;
  return a[0] == '-' || (a[0] == '/' && a.size() == 2);
}

}  // namespace

std::string TypeTableExtension(int code) {
  if (code < 1 || code > 22) return std::string();
  return TypeExtension(code);
}

std::string DiffractogramOpenFilter() {
  return FormatText("%s|%s|", "Diffractogram (uxd,xml,dat,raw,ras,asc,prf,xy,xrdml,sev)",
                    "*.uxd;*.xml;*.dat;*.raw;*.ras;*.asc;*.prf;*.xy;*.xrdml;*.sev") +
         XrdFormatFilter() + "All files|*.*|";
}

std::string ReferenceOpenFilter() {
  // Entries 1..4 of the reference table: the fifth (dif) is written, not opened.
  return FormatText("%s|%s|", "Reference (uxp,uxb,pnd,hkl)", "*.uxp;*.uxb;*.pnd;*.hkl") + PntFormatFilter(4) +
         "All files|*.*|";
}

std::string MakeProgramName() {
  Start().ProgramName = VersionText("Tarvello", BuildDate, "");
  return Start().ProgramName;
}

std::string JoinStartArguments(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) {
    joined += a + " | ";
    if (LowerCase(a) == "-logfile") Start().LogToFile = true;
  }
  return joined;
}

bool TileRectangle(const std::string& tileSwitch, int areaLeft, int areaTop, int areaWidth, int areaHeight,
                   TileRect& rect) {
  // After the two leading characters come four digits: columns, column, rows, row. "-g2221" on an
  // area of 1000 x 800 gives a 500 x 400 rectangle in the second column of the first row.
  if (tileSwitch.size() != 6) return false;
  int v[4];
  for (int k = 0; k < 4; ++k) {
    char c = tileSwitch[static_cast<size_t>(k + 2)];
    // Refusing '0' also keeps the divisions below from dividing by zero. The rectangle is written
    // only after all checks have passed.
    if (c < '1' || c > '9') return false;
    v[k] = c - '0';
  }
  const int columns = v[0], column = v[1], rows = v[2], row = v[3];
  if (column > columns || row > rows) return false;
  // Whole-number division: an area 1001 wide in two columns gives 500 each and leaves one pixel
  // over at the right.
  rect.Width = areaWidth / columns;
  rect.Height = areaHeight / rows;
  rect.Left = areaLeft + (column - 1) * rect.Width;
  rect.Top = areaTop + (row - 1) * rect.Height;
  return true;
}

void WriteLogLine(const std::string& text) {
  if (!Start().LogToFile) return;
  double t = TimeSec();
  // A negative LogStart means no line has been written yet, so the first line becomes time zero.
  if (Start().LogStart < 0) Start().LogStart = t;
  std::string line = FormatText("%8.3fs: %s", t - Start().LogStart, text) + "\n";
  // Opening and closing for each line gets it out of the program's buffer at once, so earlier
  // lines survive a sudden end.
  FILE* f = std::fopen("Tarvello.log", "a");
  if (!f) return;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

int TTarvelloForm::ExtToTyp(const std::string& fileName, int preferred) {
  std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".xrd") return -1;
  int code = 0;
  // Several codes may share an extension. The lowest one wins unless the preferred code is among
  // them.
  for (int c = 1; c <= 22; ++c)
    if (TypeTableExtension(c) == ext && (code == 0 || c == preferred)) code = c;
  if (code == 0) return preferred > 0 ? preferred : 0;
  // Only a name whose extension led to code 2 is passed on to DatKind; an unknown extension has
  // already returned the preferred type.
  if (code == 2) code = DatKind(fileName);
  return code;
}

// Codes without a branch, such as 0, 21 and 22, do nothing here; PzRadka calls the operations for
// 21 and 22 itself.
void TTarvelloForm::Ct1(int code, const std::string& fileName) {
  TarvelloOps& o = Tarvello.Ops;
  if (code < 0) Call(o.OpenXrdLab, code, fileName);
  else if (code >= 1 && code <= 12) Call(o.OpenXrd, code, fileName);
  else if (code >= 13 && code <= 16) Call(o.OpenPnt, code, fileName);
  else if (code == 17) Call(o.OpenSev, fileName);
  else if (code == 18) Call(o.ReadSeaFile, fileName);
  else if (code == 19) Call(o.OpenSeaList, 2, fileName);
  else if (code == 20) Call(o.ReadRanFile, fileName);
}

std::vector<std::string> TTarvelloForm::PripravPzRadku(int argc, const char* const* argv) {
  std::vector<std::string> list;
  for (int i = 1; i < argc; ++i) {
    if (static_cast<int>(list.size()) == MaxArguments) {
      AddMessage(FormatText("%d arguments given; only the first %d are used", argc - 1, MaxArguments));
      break;
    }
    // A null entry becomes an empty text, since a std::string must not be built from a null
    // pointer.
    list.emplace_back(argv[i] ? argv[i] : "");
  }
  return list;
}

void TTarvelloForm::PzRadka(const std::vector<std::string>& args) {
  TarvelloOps& o = Tarvello.Ops;
  int type = 1;
  bool refFolder = false;
  const size_t count = std::min(args.size(), static_cast<size_t>(MaxArguments));
  for (size_t n = 0; n < count; ++n) {
    const std::string& a = args[n];
    if (IsSwitch(a)) {
      if (a == "-legendcb") Start().LegendCheckBoxes = true;
      if (a == "-logfile") Start().LogToFile = true;
      if (a[1] == 'g') Start().TileSwitch = a;
      if (a.size() == 2) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes outside ASCII can have.
        int t = SwitchType(static_cast<char>(std::tolower(static_cast<unsigned char>(a[1]))));
        if (t != 0) type = t;
        // Each two-character switch sets this anew: "-R" selects type 3 with names taken from the
        // reference folder, and a later "-r" keeps the type but turns the folder off.
        refFolder = a[1] >= 'A' && a[1] <= 'X';
      }
      continue;
    }
    const std::string ext = ExtractFileExt(a);
    int code = type;
    if (!ext.empty()) code = ExtToTyp(a, type);
    // The macro extension is tested after ExtToTyp and overrides whatever type that returned.
    if (ext == ".tarvellomac") code = MacroFileCode;
    if (code == 0) code = type;
    if (code == CardNumberCode) Call(o.OpenPdfCard, a);
    if (code == 21) Call(o.OpenPdfCatalogue, a);
    if (code == 22) Call(o.ReadLssFile, a);
    if (code == MacroFileCode) Call(o.LoadMacroFile, a);
    // Card numbers and macro files end here, as they are not looked up as files. Codes 21 and 22
    // go on, so a missing one still collects the "not found" message.
    if (code > 22) continue;
    std::string name = a;
    if (ext.empty()) name += TypeTableExtension(type);
    if (refFolder) name = JoinPath(Tarvello.Values.RefDir, name);
    if (FileExists(name)) Ct1(code, name);
    else AddMessage(name + " not found");
  }
}

}  // namespace morvelan::tarvello
