// Run files and reports of the simulated-annealing search.
#include "engine/annealing/annealing_reports.h"

#include <algorithm>
#include <cstdlib>

#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"
#include "engine/annealing/annealing_tables.h"
#include "engine/annealing/annealing_views.h"
#include "engine/annealing/configuration_files.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/job_files.h"
#include "engine/run/job_names.h"
#include "engine/run/messages.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "engine/run/refined_parameter_arrays.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

// Writes what the annealing search reports: run files, headers, a line per cycle, a block per
// temperature and the ranked solutions at the end. The cost label and the open files are shared
// state, so the run label comes first, a phase may then replace it, and the files are opened
// before the headers. The To_ helpers skip units that are not open, so text for a closed file is
// dropped silently. Values appear in tables of eight columns, and parameter names are looked up
// through ILI, whose order must match the vectors passed in.
auto& R() { return REFINED_PARAMETER_ARRAYS; }

const std::string Report_Title = " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****";

std::string Code() { return rt::trim(JOB_NAMES.CODFIL); }

// Name of annealing parameter i (50 characters) and its trimmed form.
std::string Name(int32_t i) { return rt::fit(R().NAMPAR(R().ILI(i)), 50); }
std::string Trimmed(int32_t i) { return rt::trim(Name(i)); }

template <class... A>
void To_All(std::string_view fmt, const A&... a) {
  for (int32_t u : {Message_Unit, Listing_Unit, Summary_Unit})
    if (rt::is_open(u)) rt::write(u, fmt, a...);
}
template <class... A>
void To_Listings(std::string_view fmt, const A&... a) {
  // Leaves out the message unit, which gets its own layout of the same text or none at all.
  for (int32_t u : {Listing_Unit, Summary_Unit})
    if (rt::is_open(u)) rt::write(u, fmt, a...);
}
template <class... A>
void To_Unit(int32_t u, std::string_view fmt, const A&... a) {
  if (rt::is_open(u)) rt::write(u, fmt, a...);
}

// Groups of eight: names, parameter numbers and one or more rows of values.
void Grouped(int32_t n, const std::vector<const std::vector<float>*>& rows, bool message_unit) {
  // Ten parameters make one group of 8 and one of 2; each row must hold at least n values, because
  // the slice below runs up to last.
  for (int32_t g = 1; g <= n; g += 8) {
    const int32_t last = std::min(n, g + 7);
    std::vector<std::string> names;
    std::vector<int32_t> numbers;
    for (int32_t i = g; i <= last; ++i) names.push_back(Trimmed(i)), numbers.push_back(R().ILI(i));
    auto out = [&](std::string_view fmt, const auto& items) {
      if (message_unit) To_All(fmt, items);
      else To_Listings(fmt, items);
    };
    out("(2X,8(1X,A18))", names);
    out("(2X,8I19)", numbers);
    for (const std::vector<float>* row : rows) {
      std::vector<float> part(row->begin() + (g - 1), row->begin() + last);
      out("(2X,8F19.6)", part);
    }
  }
}

// The file formats take 51 reals: five statistics plus 46 parameters in the analysis line, with
// the headers cut at the same 46 names.
std::vector<float> First_46(const std::vector<float>& x) {
  return {x.begin(), x.begin() + std::min<std::ptrdiff_t>(46, static_cast<std::ptrdiff_t>(x.size()))};
}

// A frame of a crystal phase: every distinct image of each atom, labelled in
// the first frame of the process only.
void Crystal_Frame(int32_t phase, int32_t a0) {
  To_Unit(Frames_File_Unit, "(A)", std::string("   "));
  // Set before every frame because WRITE_ATOM_ORBITS clears the flag when it returns; labels
  // therefore appear once and later frames get blanks of the same width.
  ANNEALING_TABLES.Orbit_Labels = ANNEALING_REPORTS.First_Frame;
  WRITE_ATOM_ORBITS(phase, a0, Frames_File_Unit);
  ANNEALING_REPORTS.First_Frame = false;
}

}  // namespace

void SA_Run_Cost_Label(int32_t pattern) {
  const int32_t ipr = PATTERN_SETTINGS.Ipr(pattern);
  ANNEALING_REPORTS.Cost_Label = ipr == -1 || ipr == -2 ? "<Rp-Factor(y)> " : "<R-factor(F2)> ";
}

void SA_Phase_Cost_Label(int32_t pattern, int32_t phase) {
  // The profile test comes second and wins when both hold; when neither holds the label stays as
  // set before.
  if (PHASE_SETTINGS.itypd(phase, pattern) == 2) ANNEALING_REPORTS.Cost_Label = "<R-factor(Flip)";
  if (PATTERN_SETTINGS.SA_PROFILE_FLAG) ANNEALING_REPORTS.Cost_Label = "<Chi-square>   ";
}

void SA_Open_Run_Files(int32_t pattern) {
  const std::string code = Code();
  // status unknown: the files of an earlier run are replaced
  if (PATTERN_SETTINGS.Ls2(pattern) == 6) rt::open(Frames_File_Unit, rt::Open{code + ".snl", rt::Status::Replace});
  for (auto [unit, ext] : {std::pair{Analysis_File_Unit, ".anl"}, std::pair{Configuration_File_Unit, ".cfg"}}) {
    rt::open(unit, rt::Open{code + ext, rt::Status::Replace});
    rt::write(unit, "(A)", std::string("! Simulated Anneling Run from Brovenix 2000"));
  }
}

void SA_Close_Run_Files(int32_t pattern) {
  rt::close(Analysis_File_Unit);
  rt::close(Configuration_File_Unit);
  // Tests the same Ls2 value as the opening, so it must not change during the run.
  if (PATTERN_SETTINGS.Ls2(pattern) == 6) rt::close(Frames_File_Unit);
}

void SA_Phase_Headers(int32_t pattern, int32_t phase, int32_t n) {
  const auto& ps = PHASE_SETTINGS;
  To_Unit(Analysis_File_Unit, "(A,A30)", std::string("! "), rt::fit(ps.PHASE_NAME(phase), 164));
  std::vector<std::string> full, trimmed;
  // Names stop at 46 to match the values First_46 lets through; the analysis header takes the
  // names at full 50 characters, the configuration header the trimmed ones.
  for (int32_t i = 1; i <= std::min(n, 46); ++i) full.push_back(Name(i)), trimmed.push_back(Trimmed(i));
  To_Unit(Analysis_File_Unit, "(A,46(1X,A18))", std::string("! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   "), full);
  To_Unit(Configuration_File_Unit, "(A,46(1X,A18))", std::string("! NT    Temp   R-optimum"), trimmed);
  if (PATTERN_SETTINGS.Ls2(pattern) != 6) return;
  const int32_t u = Frames_File_Unit;
  // the title after its keyword "COMM" when the title line has one
  const std::string title = rt::fit(JOB_NAMES.JOB_TITLE, 150);
  To_Unit(u, "(A)", "   Brovenix Simulated Annealing for: " + rt::trim(title.compare(0, 4, "COMM") == 0 ? title.substr(4) : title));
  // The product is formed in 64 bits and capped at 9999, the largest number the I4 field can show:
  // 200 temperatures of 100 cycles give 20000, written as 9999.
  To_Unit(u, "(A,I4)", std::string("NFRAMES "),
          static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(PATTERN_SETTINGS.NumTemps) * PATTERN_SETTINGS.NCyclM, 9999)));
  const auto& pp = PHASE_PATTERN_PARAMETERS;
  To_Unit(u, "(A,6F12.7)", std::string("CELL "), pp.CELL_PAR(phase, 1, pattern), pp.CELL_PAR(phase, 2, pattern),
          pp.CELL_PAR(phase, 3, pattern), pp.CELL_PAR(phase, 4, pattern), pp.CELL_PAR(phase, 5, pattern),
          pp.CELL_PAR(phase, 6, pattern));
  To_Unit(u, "(A,A)", std::string("LATT "), rt::fit(ps.PHASE_SPG(phase).Lattice_Letter, 1));
  // The sign of Jbt plays no part here; types other than 0, 1, 4 and 5 get no structure line.
  const int32_t jbt = std::abs(ps.Jbt(phase));
  if (jbt == 0 || jbt == 4) {
    To_Unit(u, "(A)", std::string("Crystal Structure "));
  } else if (jbt == 1 || jbt == 5) {
    To_Unit(u, "(A)", std::string("Magnetic Structure "));
    // An augmented list counts half its vectors, so Nvk = 4 writes VECK 2 and the first two
    // vectors.
    const int32_t nk = rt::same(ps.K_Augmented(phase), "Y") ? ps.Nvk(phase) / 2 : ps.Nvk(phase);
    To_Unit(u, "(A,I3)", std::string("VECK "), nk);
    for (int32_t j = 1; j <= std::min(nk, 24); ++j)
      To_Unit(u, "(A,I1,A,3F9.5)", std::string("Vk_"), j, std::string(" "), ps.PVK(1, j, phase), ps.PVK(2, j, phase),
              ps.PVK(3, j, phase));
  }
}

void SA_Initial_Report(float cost, const std::vector<float>& x) {
  To_Unit(Message_Unit, "(A)", std::string(""));
  To_Unit(Message_Unit, "(A)", Report_Title);
  To_Unit(Message_Unit, "(A)", std::string(""));
  To_Listings("(/,A,/)", rt::fit(Report_Title, 132));
  To_All("(A,F8.2)", std::string(" => Initial configuration cost: "), cost);
  To_All("(A)", std::string(" => Initial configuration state vector: "));
  Grouped(static_cast<int32_t>(x.size()), {&x}, true);
}

void SA_Cycle_Output(int32_t pattern, int32_t phase, int32_t a0, int32_t NT, float T, float C, const std::vector<float>& x) {
  To_Unit(Configuration_File_Unit, "(I4,51F10.4)", NT, T, C, First_46(x));
  const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(phase)), ls2 = PATTERN_SETTINGS.Ls2(pattern);
  if (ls2 == 4 || ls2 == 5) {
    // The mode handed to the writer is 0 for crystal types 0 and 4, -1 for magnetic types 1 and 5
    // and -10 for type 10; other types except 6 write no file.
    int32_t mode = 0;
    if (jbt == 1 || jbt == 5) mode = -1;
    else if (jbt == 10) mode = -10;
    else if (jbt != 0 && jbt != 4 && jbt != 6) return;
    // An empty writer cannot be called, so those types skip the file; type 6 has its own writer
    // and does not need it.
    if (jbt != 6 && !ANNEALING_REPORTS.Write_Viewer_File) return;
    // a viewer file that cannot be opened is skipped for this cycle
    if (rt::open_ios(Simann_Viewer_Unit, rt::Open{"simann.zuv", rt::Status::Replace, rt::Form::Formatted,
                                                  rt::Access::Sequential, rt::Position::AsIs, rt::Action::Write}) != 0)
      return;
    if (jbt == 6) WRITE_SA_STRUCTURE(phase, Simann_Viewer_Unit);
    else ANNEALING_REPORTS.Write_Viewer_File(1, 0, Simann_Viewer_Unit, mode);
    // Closing each time leaves a complete file on disk and frees the unit for the next cycle's
    // open.
    rt::close(Simann_Viewer_Unit);
  } else if (ls2 == 6) {
    // Frames pile up in the file opened at the start; types outside both tests add none.
    if (jbt == 1 || jbt == 5 || jbt == 10) WRITE_SA_MAG_FRAME(phase, a0, Frames_File_Unit);
    else if (jbt == 0 || jbt == 4) Crystal_Frame(phase, a0);
  }
}

void SA_Temperature_Report(const SA_Temperature_Stats& s) {
  const std::string label = "  " + rt::fit(ANNEALING_REPORTS.Cost_Label, 15) + ":";
  const std::string a = rt::write_string("(A,I4,4(A,E10.3))", " => NT:", s.NT, " Temp:", s.T, " (%Acc):", s.acc_percent,
                                         "  <Step>:", s.mean_step, label, s.mean_cost);
  const std::string b = rt::write_string("(A,F10.4,A,E14.5,A,I10)", "   Abs|R-F|:", s.mean_abs_dc, "     Cp:", s.cp,
                                         "     Num-RF-Evaluations: ", s.evaluations);
  To_Unit(Message_Unit, "(A)", a);
  To_Listings("(/,A)", a);
  To_All("(A)", b);
  To_Listings("(A)", std::string(" => Average value of parameters, sigmas and steps:"));
  // The number of averages sets the table length, so sigmas and steps must be at least as long;
  // the message unit does not get this table.
  Grouped(static_cast<int32_t>(s.averages.size()), {&s.averages, &s.sigmas, &s.steps}, false);
  To_Unit(Analysis_File_Unit, "(I4,51F10.4)", s.NT, s.T, s.mean_cost, s.acc_percent, s.mean_step, s.cp, First_46(s.averages));
}

void SA_Final_Report(int32_t phase, int32_t n) {
  const std::string best = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
  To_Unit(Message_Unit, "(A)", std::string(""));
  WRITE_MESSAGE_VALUES(best, phase, 0.0f, 1);
  To_Listings("(/,5X,A,I3,/)", best, phase);
  std::string line = " -> Configuration parameters (       reflections):";
  // Overwrites six of the seven blanks after the bracket, so the line keeps its length: 250
  // becomes three blanks and 250.
  line.replace(30, 6, rt::write_string("(I6)", PATTERN_SETTINGS.Num_Ref));
  To_Unit(Message_Unit, "(A)", line);
  To_Listings("(A,/)", line);
  const std::string label = rt::trim(ANNEALING_REPORTS.Cost_Label) + ": ";
  const int32_t nsolu = std::clamp(PATTERN_SETTINGS.Nsolu, 0, 10);
  for (int32_t k = 1; k <= nsolu; ++k) {
    const float cost = SEARCH_SOLUTIONS.RF2_SOL(k);
    To_Unit(Message_Unit, "(A)", std::string(""));
    To_Unit(Message_Unit, "(A,I2,A,F8.3,A)", std::string(" Sol#:"), k, " " + label, cost, std::string(" :: "));
    To_Listings("(/,A,I2,A,E10.3,A)", std::string(" Sol#:"), k, " " + label, cost, std::string(" :: "));
    std::vector<float> values;
    // SOLUC is indexed by parameter number and rank, so ILI turns position i into the number
    // STORE_SA_SOLUTION stored under.
    for (int32_t i = 1; i <= n; ++i) values.push_back(R().SOLUC(R().ILI(i), k));
    Grouped(n, {&values}, true);
  }
}

}  // namespace brovenix
