// Control-file writer: header lines, the phase block, refinement codes and
// scattering-type codes, and the entry points of the dialog, the macro and
// the pattern calculation.
#include "suite/structure/pcr_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "suite/common/file_io.h"
#include "suite/common/konstant.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/vze_file.h"

namespace morvelan {

namespace {

// Builds the text of a control file in memory and saves it in one go. The Save functions refuse
// structures that WarnPcrTransform reports, prepare header and job, and pass them to WritePcrFile,
// which joins PcrHeaderText and PcrPhaseText. Both draw refinement codes from the one counter in
// PcrState, so the header must be built before phase 1, and phase 1 before later phases. With the
// counter at 0 the codes run 11, 21, 31 and so on. WritePcrHeader and WritePcrPhase do the same
// work piecewise, for files of several phases.
double NextCode() {
  PcrStateType& s = PcrState;
  const double code = 10.0 * s.CodeCounter + 11;
  ++s.CodeCounter;
  return code;
}

// A line as written: numbers with a decimal point whatever the locale.
void Line(std::string& out, std::string text) {
  // Applied to whole lines, so free text such as titles and file names goes through TextLine,
  // which leaves it as it is.
  DecimalPoint(text);
  out += text;
  out += StructureFileEol;
}
void TextLine(std::string& out, const std::string& text) {
  out += text;
  out += StructureFileEol;
}

std::string FileNameWithoutFolder(const std::string& path) {
  std::string dir, name, ext;
  SplitFilePath(path, dir, name, ext);
  return name + ext;
}

// Header and phase 1 into one file, replaced whole.
bool WritePcrFile(const std::string& fileName, tpcrhead& header, TPcrJob& job, tvzd& v) {
  // Must come before the header text, which prints Job: 0 is written as 2 and 1 as 3.
  if (PcrState.PatternCalculation) header.Job += 2;
  std::string text = PcrHeaderText(header);
  text += PcrPhaseText(1, job, header, v);
  return SaveWholeFile(fileName, text);
}

}  // namespace

// Returns 0 when the structure can be written as it stands. Both checks always run, so a structure
// with both conditions gets two messages and returns 2; the callers here only test for a value
// above 0.
int WarnPcrTransform(const tvzd& v) {
  int r = 0;
  const std::string name = FileNameWithoutFolder(v.FileName.str());
  if (v.CrystalSystem == 'R') {
    AddMessage(FormatText("%s: Transform rhombohedral lattice for BROVENIX", name));
    r = 1;
  }
  if (v.InversionOffOrigin) {
    AddMessage(FormatText("%s: Transform off origin setting for BROVENIX", name));
    r = 2;
  }
  return r;
}

// Keeps the header as the caller filled it and does not restart the code numbering, so
// InitPcrDefaults or LoadPcrPar has to have run before. Type codes already in the job are kept
// too.
bool SavePcrFromDialog(const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header) {
  if (WarnPcrTransform(v) > 0) return false;
  InitPcrJobForVzd(job, header, v);
  return WritePcrFile(fileName, header, job, v);
}

// Starts from defaults, so earlier contents of header, profile values and type codes are
// overwritten, and the numbering begins at 11.
bool SavePcrStructure(const std::string& fileName, tvzd& v, TPcrJob& job, tpcrhead& header, double upper) {
  if (WarnPcrTransform(v) > 0) return false;
  InitPcrJob(job);
  InitPcrDefaults(header, job, upper);
  InitPcrJobForVzd(job, header, v);
  return WritePcrFile(fileName, header, job, v);
}

bool SavePcrMacro(const std::string& fileName, tvzd& v, double upper) {
  // Returning here keeps the message from being added a second time by the same check in
  // SavePcrStructure.
  if (WarnPcrTransform(v) > 0) return false;
  tpcrhead header;
  TPcrJob job;
  return SavePcrStructure(fileName, v, job, header, upper);
}

bool SavePcrForPattern(const std::string& fileName, tvzd& v, const std::string& wavelength, double lower,
                       double upper) {
  if (WarnPcrTransform(v) > 0) return false;
  tpcrhead header;
  TPcrJob job;
  InitPcrJob(job);
  InitPcrDefaults(header, job, upper);
  double w = 0;
  // The text is either a number or an anode name. For example "-1.5" gives Job 1 with Lambda1 1.5
  // and no second line, while a text starting with "Cu" is no number and is looked up by its first
  // two characters. A name the table does not know leaves the copper defaults in place.
  if (StrToRealOk(wavelength, w)) {
    header.Job = w > 0 ? 0 : 1;  // a negative wavelength selects neutrons
    if (std::fabs(w) > 0) {
      header.Lambda1 = std::fabs(w);
      header.Lambda2 = 0;
      header.Ratio = 0;
    }
  } else {
    double a1 = 0, a2 = 0, beta = 0, ratio = 0;
    if (AnodeWaves(Copy(wavelength, 1, 2), a1, a2, beta, ratio)) {
      header.Lambda1 = a1;
      header.Lambda2 = a2;
      header.Ratio = 0.5;
    }
  }
  if (lower > 0) header.Thmin = lower;
  if (upper > 0) header.Thmax = upper;
  // Only now is Job known, and the scale depends on it.
  InitPcrJobForVzd(job, header, v);
  return WritePcrFile(fileName, header, job, v);
}

// Other values of nba leave NBack as it was, which is why the header text clamps it before use.
void SetBackgroundCount(tpcrhead& header, int nba) {
  header.Nba = nba;
  if (nba == -5) header.NBack = 24;
  else if (nba == 0) header.NBack = 6;
  else if (nba == 1) header.NBack = 4;
}

// Changes the header it is given: zero shift, Sycos and background get fresh start values,
// whatever they held before. It also takes up to seven codes from the counter, one for Sycos and
// one for each of the first six background coefficients.
std::string PcrHeaderText(tpcrhead& h) {
  PcrStateType& s = PcrState;
  h.Zero = h.ZeroCode = h.Sycos = 0;
  h.SycosCode = NextCode();
  SetBackgroundCount(h, h.Nba);
  // Background and BackCode have 24 elements, so a larger count would index past them.
  const int nback = std::clamp(h.NBack, 0, 24);
  if (nback >= 1) h.Background[1] = 1.0;
  for (int i = 2; i <= nback; ++i) h.Background[i] = 0;
  const int g = std::min(nback, 6);
  for (int i = 1; i <= nback; ++i) s.BackCode[i] = 0;
  for (int i = 1; i <= g; ++i) s.BackCode[i] = NextCode();
  h.NRefined = g + 1;

  std::string out;
  TextLine(out, "COMM" + h.Comm);
  TextLine(out, "!");
  TextLine(out, "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
  std::string l;
  for (int x : {h.Job, h.Npr, h.Nph, h.Nba, 0, 0, h.Nor, 0, 0, h.Ilo, h.Ias, h.Res, 0, 0, 0, 0, 0, 0, 1})
    l += FormatText("%4d", x);
  Line(out, l);
  TextLine(out, "!");
  if (h.Res > 0) TextLine(out, h.ResolutionFile);
  TextLine(out, "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
  l.clear();
  for (int x : {2, 2, 1, 1, 1, 0, 0, 0, 0, h.Prf, h.Ins, 0, 0, 1, 0, 0, 0}) l += FormatText("%4d", x);
  Line(out, l);
  TextLine(out, "!");
  TextLine(out, "! Lambda1 Lambda2    Ratio   Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz");
  Line(out, FormatText("%9.6f%9.6f%8.4f%8.4f%8.4f%8.4f%8.4f%8.2f%10.4f", h.Lambda1, h.Lambda2, h.Ratio, h.Bkpos,
                       h.Wdt, h.Cthm, h.muR, h.AsyLim, h.Rpolarz));
  TextLine(out, "!");
  TextLine(out, "!NCY Eps R_at R_an R_pr R_gl     Thmin       Step       Thmax    PSD    Sent0");
  Line(out, FormatText("%3d%5.2f%5.2f%5.2f%5.2f%5.2f%12.4f%11.4f%11.4f%7.3f%7.3f", h.NCY, h.Eps, h.Relax, h.Relax,
                       h.Relax, h.Relax, h.Thmin, h.Step, h.Thmax, h.PSD, h.Sent0));
  TextLine(out, "!");
  TextLine(out, "!");
  Line(out, FormatText("%8d", h.NRefined) + "    !Number of refined parameters");
  TextLine(out, "!");
  TextLine(out, "!  Zero    Code    Sycos    Code   Sysin    Code  Lambda     Code MORE");
  Line(out, FormatText("%8.4f%8.2f%8.4f%8.2f%8.4f%8.2f%9.6f%8.2f%4d", h.Zero, h.ZeroCode, h.Sycos, h.SycosCode, 0.0,
                       0.0, 0.0, 0.0, 0));
  TextLine(out, "!");
  TextLine(out, "!   Background coefficients/codes");
  // Two blank lines take the place of the value line and the code line.
  if (nback == 0) {
    TextLine(out, "");
    TextLine(out, "");
  }
  // Values and codes alternate in rows of g. With 24 coefficients g is 6 and there are four pairs
  // of rows, of which only the first has codes other than 0. With no coefficients g is 0, but the
  // loop is not entered.
  for (int first = 1; first <= nback; first += g) {
    const int last = std::min(nback, first + g - 1);
    std::string values, codes;
    for (int i = first; i <= last; ++i) {
      values += FormatText("%12.6f", h.Background[i]);
      codes += FormatText("%12.2f", s.BackCode[i]);
    }
    Line(out, values);
    Line(out, codes);
  }
  return out;
}

// Continues the numbering where the header stopped. After a header with six background codes the
// counter is 7, so a cubic phase 1 gets scale 81, one shared cell code 91, and profile codes 101
// to 151. With ParametersCode off every code stays 0 and the counter does not move.
void AssignPhaseCodes(int p, const TPcrJob&, const tvzd& v) {
  PcrStateType& s = PcrState;
  s.CellLenCode = {};
  s.CellAngCode = {};
  s.ScaleCode = s.Shape1Code = s.UCode = s.VCode = s.WCode = 0;
  s.StrCode = {};
  s.PrefCode = {};
  s.AsyCode = {};
  if (!s.ParametersCode) return;
  s.ScaleCode = NextCode();
  const Vec3& L = v.CellLen;
  s.CellLenCode[1] = NextCode();
  // Equal lengths share a code so that they stay equal in refinement. The comparison is exact, so
  // lengths differing in the last digit get separate codes.
  s.CellLenCode[2] = L[1] == L[0] ? s.CellLenCode[1] : NextCode();
  s.CellLenCode[3] = L[2] == L[0] ? s.CellLenCode[1] : L[2] == L[1] ? s.CellLenCode[2] : NextCode();
  if (v.CellAng[2] == 120.0) s.CellAngCode[3] = s.CellLenCode[1];
  // The profile parameters of every phase are refined as one: later phases
  // take the codes of phase 1 again.
  if (p == 1) s.ProfileCodeBase = s.CodeCounter;
  // The order here fixes the numbers: W takes the first code of the block and Shape1 the sixth.
  // Reserving six below must match the length of this list.
  double* profile[6] = {&s.WCode, &s.VCode, &s.UCode, &s.AsyCode[1], &s.AsyCode[2], &s.Shape1Code};
  for (int k = 0; k < 6; ++k) *profile[k] = 10.0 * (s.ProfileCodeBase + k) + 11;
  if (p == 1) s.CodeCounter = s.ProfileCodeBase + 6;
}

void SetAtomTypeCodes(TPcrJob& job, const tpcrhead& header, const tvzd& v) {
  for (int i = 1; i <= v.AtomCount; ++i) {
    // A code that is already set wins, so clear the table before reusing a job for another
    // structure.
    if (!job.TypeCode[i].empty()) continue;
    const std::string s = UpperCase(Copy(v.ElementSymbol[i].str(), 1, 2));
    const double charge = v.Charge[i];
    std::string code = s;
    if (!IsNeutronJob(header.Job) && !PcrState.NeutralTypeCodes) {
      if (charge > 0) code = s + "+" + std::to_string(PascalRound(charge));
      else if (charge < 0) code = s + "-1";  // every anion is written with charge 1
    }
    // These four are written without charge: "H+1" becomes "H". An S with charge -2 has become
    // "S-1" above and so ends as "S".
    for (const char* plain : {"H+1", "C+4", "P+5", "S-1"})
      if (code == plain) code = std::string(plain, 1);
    job.TypeCode[i] = PadTo(code, 4);
  }
}

std::string PcrPhaseText(int p, TPcrJob& job, const tpcrhead& header, tvzd& v) {
  const PcrStateType& s = PcrState;
  AssignPhaseCodes(p, job, v);
  SetAtomTypeCodes(job, header, v);
  // The structure decides this value; one set by the caller or read from a file is replaced.
  job.ATZ = std::fabs(v.FormulaUnits);
  std::string out;
  TextLine(out, "!---------------------------------------------------------------------------");
  Line(out, FormatText("!  Data for PHASE number:%4d", p));
  TextLine(out, "!---------------------------------------------------------------------------");
  if (v.Title.empty()) v.Title = " ";
  std::string title = v.Title.str();
  // Added to the written line only; v.Title keeps its text. A ZValue of 4 appends "
  // {ATZQQ=4.000}".
  if (job.ZValue > 0) title += FormatText(" %s%5.3f%s", "{ATZQQ=", job.ZValue, "}");
  TextLine(out, title);
  Line(out, FormatText("%4d %3d %3d %3.1f %3.1f %3.1f %3d %3d %3d %3d %3d %11.2f %3d %3d %3d", v.AtomCount, 0, 0,
                       job.Pr1, job.Pr2, job.Pr3, job.Jbt, job.Irf, 0, 0, 0, std::fabs(job.ATZ), 0, 0, 0));
  TextLine(out, v.GroupName.str());
  for (int i = 1; i <= v.AtomCount; ++i) {
    // A zero or negative B counts as absent and gives 0.8; a B of 12 is written as 10.
    double b = v.Biso[i] > 0 ? v.Biso[i] : 0.8;  // no B: the engine's usual start value
    b = std::min(b, 10.0);
    Line(out, FormatText("%4s %4s %10.5f %8.5f %8.5f %8.5f %8.5f %3d %3d %3d", v.Label[i].str(), job.TypeCode[i].str(),
                         v.Xyz[i][0], v.Xyz[i][1], v.Xyz[i][2], b, v.SiteOcc[i], 0, 0, 0));
    // Atom parameters get zero codes and take none from the counter.
    Line(out, FormatText("%20.2f %8.2f %8.2f %8.2f %8.2f", 0.0, 0.0, 0.0, 0.0, 0.0));
  }
  TextLine(out, "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
  Line(out, FormatText("%12.8f %9.5f %9.5f", job.Scale, job.Shape1, 0.0) +
                FormatText(" %9.5f %9.5f %9.5f", job.Str1, job.Str2, job.Str3) + FormatText(" %7d", job.StrainModel));
  Line(out, FormatText("%12.2f %9.2f %9.2f", s.ScaleCode, s.Shape1Code, 0.0) +
                FormatText(" %9.2f %9.2f %9.2f", s.StrCode[1], s.StrCode[2], s.StrCode[3]));
  TextLine(out, "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
  Line(out, FormatText("%11.6f %10.6f %10.6f %10.6f %10.6f %10.6f %10.6f %3d", job.U, job.V, job.W, job.X, job.Y,
                       job.GauSiz, job.LorSiz, 0));
  Line(out, FormatText("%11.2f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f", s.UCode, s.VCode, s.WCode, 0.0, 0.0, 0.0,
                       0.0));
  TextLine(out, "!     a          b         c        alpha      beta       gamma");
  std::string cell, codes;
  for (int k = 0; k < 3; ++k) cell += FormatText(" %10.6f", v.CellLen[k]);
  for (int k = 0; k < 3; ++k) cell += FormatText(" %10.6f", v.CellAng[k]);
  for (int k = 1; k <= 3; ++k) codes += FormatText(" %10.2f", s.CellLenCode[k]);
  for (int k = 1; k <= 3; ++k) codes += FormatText(" %10.2f", s.CellAngCode[k]);
  Line(out, cell);
  Line(out, codes);
  TextLine(out, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4");
  std::string pref, prefCodes;
  for (double x : {job.Pref1, job.Pref2, job.Asy1, job.Asy2, job.Asy3, job.Asy4}) pref += FormatText(" %8.5f", x);
  for (double x : {s.PrefCode[1], s.PrefCode[2], s.AsyCode[1], s.AsyCode[2], s.AsyCode[3], s.AsyCode[4]})
    prefCodes += FormatText(" %8.2f", x);
  Line(out, pref);
  Line(out, prefCodes);
  return out;
}

bool WritePcrHeader(const std::string& fileName, tpcrhead& header) {
  return SaveWholeFile(fileName, PcrHeaderText(header));
}

// Appends by reading the old text and saving old and new together. A file that does not exist yet
// simply starts with this phase, so WritePcrHeader has to be called first.
bool WritePcrPhase(const std::string& fileName, int p, TPcrJob& job, const tpcrhead& header, tvzd& v) {
  std::string text;
  if (FileExists(fileName)) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf();
    // A file that cannot be opened ends here, before the save could replace its contents with the
    // phase alone.
    if (!in && !in.eof()) {
      AddMessage(FormatText("%s: File access error #%d", fileName, 5));
      return false;
    }
    text = old.str();
  }
  text += PcrPhaseText(p, job, header, v);
  return SaveWholeFile(fileName, text);
}

}  // namespace morvelan
