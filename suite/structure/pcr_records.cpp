// Defaults of the control-file records and the presets of PcrPar.ini.
#include "suite/structure/pcr_records.h"

#include "suite/common/ini_file.h"
#include "suite/common/konstant.h"
#include "suite/common/system_helpers.h"
#include "suite/common/file_io.h"
#include "suite/common/unit_pom.h"

namespace morvelan {

// Fills the control-file records with start values and lays presets from an ini file over them.
// InitPcrDefaults builds on InitPcrHeader, and InitPcrJob covers the phase values; LoadPcrPar runs
// both, then lets ReadPcrParSection replace whatever the chosen section names. InitPcrJobForVzd
// belongs last before writing, because it looks at the structure and at header.Job. PcrState is
// shared with the writer and carries the parameter file's path and the code counter.
void SetPcrParFile() { PcrState.PcrParFile = JoinPath(SelvaneDataDir, "PcrPar.ini"); }

void InitPcrJob(TPcrJob& job) {
  job.Pr1 = job.Pr2 = 0;
  job.Pr3 = 1;
  job.Jbt = job.Irf = 0;
  job.ATZ = job.ZValue = 0;
  job.TypeCode.Clear();
  job.Scale = 0.001;
  job.Shape1 = 0.5;
  job.U = job.V = 0;
  job.W = 0.01;
  job.X = job.Y = job.GauSiz = job.LorSiz = 0;
  job.Pref1 = job.Pref2 = 0;
  job.Asy1 = job.Asy2 = job.Asy3 = job.Asy4 = 0;
  job.Str1 = job.Str2 = job.Str3 = 0;
  job.StrainModel = job.SizeModel = 0;
  job.Fract = 0;
}

void InitPcrHeader(TPcrJob& job, tpcrhead& h) {
  h.Job = 0;
  h.Npr = 5;
  h.Nba = -5;
  h.Nor = 1;
  h.Ilo = 0;
  h.Ias = 1;
  h.Res = 0;
  h.Prf = 3;
  h.Ins = 1;
  h.ResolutionFile.clear();
  double beta = 0, ratio = 0;
  // beta and ratio only take outputs that are not used here; Ratio is set to 0.5 whatever the
  // table gives.
  AnodeWaves("Cu", h.Lambda1, h.Lambda2, beta, ratio);
  h.Ratio = 0.5;
  h.Bkpos = 30.0;
  h.Wdt = 10.0;
  h.Cthm = 1.0;
  h.muR = 0.0;
  h.AsyLim = 50.0;
  h.Rpolarz = 0.0;
  h.PSD = h.Sent0 = 0.0;
  job.U = job.V = 0;
  job.W = 0.01;
  job.Asy1 = job.Asy2 = job.Asy3 = job.Asy4 = 0;
}

void InitPcrDefaults(tpcrhead& h, TPcrJob& job, double upper) {
  InitPcrHeader(job, h);
  h.Comm.clear();
  h.Nph = 1;
  h.Nex = h.Nsc = 0;
  h.Zero = h.Sycos = 0;
  h.NRefined = 0;
  h.NCY = 4;
  h.Eps = 0.1;
  h.Relax = 0.5;
  h.Thmin = 2.0;
  h.Step = 0.02;
  h.Thmax = upper != 0 ? upper : 160.0;
  // The next code handed out is 11 again. Do this before a header is written, not between a header
  // and its phases, or codes would repeat.
  PcrState.CodeCounter = 0;
}

// Pattern calculation adds 2 to Job, so neutron job 1 becomes 3 and must still answer true.
bool IsNeutronJob(int job) { return job == 1 || job == 3; }

void InitPcrJobForVzd(TPcrJob& job, const tpcrhead& header, const tvzd& v) {
  job.Pr1 = job.Pr2 = 0;
  job.Pr3 = 1;
  job.Jbt = v.AtomCount == 0 ? 2 : 0;
  job.Irf = 0;
  job.Shape1 = 0.5;
  job.Str1 = job.Str2 = job.Str3 = 0;
  job.StrainModel = 0;
  job.X = job.Y = job.GauSiz = job.LorSiz = 0;
  // Job has to be settled before this choice; a later change from 1 to 3 would not alter it.
  job.Scale = IsNeutronJob(header.Job) ? 1.0 : 0.001;
  job.Pref1 = 1.0;
  job.Pref2 = 0;
}

void LoadPcrPar(const std::string& file, tpcrhead& header, TPcrJob& job, const std::string& section) {
  InitPcrJob(job);
  InitPcrDefaults(header, job, 0);
  if (section.empty() || !FileExists(file)) return;
  const TIniFile ini(file);
  int depth = 0;
  ReadPcrParSection(ini, section, header, job, depth);
}

void ReadPcrParSection(const TIniFile& ini, const std::string& s, tpcrhead& h, TPcrJob& job, int& depth) {
  if (++depth > 9) return;  // at most nine sections of a chain; a loop stops here
  const std::string base = ini.ReadString(s, "Default", "");
  // The base section is read first and each read below falls back on the present value, so the
  // nearer section wins: with W in both and U only in the base, W comes from this section and U
  // from the base.
  if (!base.empty()) ReadPcrParSection(ini, base, h, job, depth);
  // Reals are read with '.' on every machine (a decimal comma is accepted too).
  auto real = [&](const char* key, double& x) { x = ini.ReadFloat(s, key, x); };
  auto integer = [&](const char* key, int32_t& x) { x = ini.ReadInteger(s, key, x); };
  real("Lambda1", h.Lambda1);
  real("Lambda2", h.Lambda2);
  real("Ratio", h.Ratio);
  real("Bkpos", h.Bkpos);
  real("Wdt", h.Wdt);
  real("Cthm", h.Cthm);
  real("AsyLim", h.AsyLim);
  real("Rpolarz", h.Rpolarz);
  integer("Job", h.Job);
  integer("Npr", h.Npr);
  integer("Nba", h.Nba);
  integer("Nor", h.Nor);
  integer("Ilo", h.Ilo);
  integer("Ias", h.Ias);
  integer("Res", h.Res);
  h.ResolutionFile = ini.ReadString(s, "Resolution_file", h.ResolutionFile);
  real("PSD", h.PSD);
  real("Sent0", h.Sent0);
  real("U", job.U);
  real("V", job.V);
  real("W", job.W);
  real("Asy1", job.Asy1);
  real("Asy2", job.Asy2);
  real("Asy3", job.Asy3);
  real("Asy4", job.Asy4);
}

}  // namespace morvelan
