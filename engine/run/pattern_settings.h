// PATTERN_SETTINGS: the settings of the problem's patterns (80 slots: the items of the job lines,
// output switches, abscissa range, wavelengths, background, excluded regions, scattering factors,
// the 400 pattern parameters with their codes, the pattern's results) and the run-wide items of
// the control file (job kind, cycles, search and single-crystal settings, linear restraints). The
// job title is held with JOB_NAMES, the WGHT records with RUN_ARRAYS and the Int flag as
// INT_PATTERN of JOB_NAMES.
//
// Filled by the control-file reader, the code handling and initial values, the data readers, the
// resolution-file reader and the refinement cycle (results). Read by the profile, structure-factor
// and refinement routines, the listing writer, the output writers and the control-file writer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run/store_registry.h"
#include "runtime/array.h"

namespace brovenix {

// Lines of a resolution file's look-up list (one per d-spacing apart by at
// least 0.001 angstrom covers 0.3 to 3.3 angstrom).
constexpr int32_t Max_IRF_List = 3000;

struct PATTERN_SETTINGS_Type {
  rt::FixedArray<int32_t, Pattern_Dim> Job;
  rt::FixedArray<int32_t, Pattern_Dim> Npr;  // the profile function number
  rt::FixedArray<int32_t, Pattern_Dim> Nba;  // held as its absolute value
  // the background-sign marker: -1 when Nba was given negative
  rt::FixedArray<int32_t, Pattern_Dim> Nba_Sign;
  rt::FixedArray<int32_t, Pattern_Dim> Nex;
  // signed; negative for tabulated curves; also "the scattering-table switch"
  rt::FixedArray<int32_t, Pattern_Dim> Nsc;
  rt::FixedArray<int32_t, Pattern_Dim> Nsc_Abs;  // the absolute value of Nsc
  rt::FixedArray<int32_t, Pattern_Dim> Nor;
  rt::FixedArray<int32_t, Pattern_Dim> Iwg;
  rt::FixedArray<int32_t, Pattern_Dim> Ilo;
  rt::FixedArray<int32_t, Pattern_Dim> Res;
  rt::FixedArray<int32_t, Pattern_Dim> Ste;
  rt::FixedArray<int32_t, Pattern_Dim> Uni;  // the abscissa kind
  rt::FixedArray<int32_t, Pattern_Dim> Cor;
  rt::FixedArray<int32_t, Pattern_Dim> Anm;
  rt::FixedArray<bool, Pattern_Dim> Neutron_Data;  // the neutron flag
  // the X-ray-data flag (XRAY_PATTERN): cleared by the reader at each
  // problem, set by the listing writer for an X-ray pattern
  rt::FixedArray<bool, Pattern_Dim> Xray_Data;
  rt::FixedArray<int32_t, Pattern_Dim> Ipr;
  rt::FixedArray<int32_t, Pattern_Dim> Ppl;
  rt::FixedArray<int32_t, Pattern_Dim> Ioc;
  rt::FixedArray<int32_t, Pattern_Dim> Ls1;  // also LST1
  rt::FixedArray<int32_t, Pattern_Dim> Ls2;
  rt::FixedArray<int32_t, Pattern_Dim> Ls3;
  rt::FixedArray<int32_t, Pattern_Dim> Prf;
  rt::FixedArray<int32_t, Pattern_Dim> Ins;
  rt::FixedArray<int32_t, Pattern_Dim> Hkl;
  rt::FixedArray<int32_t, Pattern_Dim> Fou;
  rt::FixedArray<int32_t, Pattern_Dim> Ana;
  rt::FixedArray<float, Pattern_Dim> Thmin;
  rt::FixedArray<float, Pattern_Dim> Step;
  rt::FixedArray<float, Pattern_Dim> Thmax;
  rt::FixedArray<float, Pattern_Dim> PSD;
  rt::FixedArray<float, Pattern_Dim> Sent0;
  rt::FixedArray<int32_t, Pattern_Dim> NPTS;  // the number of points
  rt::FixedArray<int32_t, Pattern_Dim> CONSTANT_STEP;  // also the equal-step flag
  rt::FixedArray<float, Pattern_Dim> PLOT_MIN;  // the plot range
  rt::FixedArray<float, Pattern_Dim> PLOT_MAX;
  rt::FixedArray<int32_t, Pattern_Dim> Pattern_Flag;  // the flag written after NPATT: 1 refined, 0 excluded
  rt::FixedArray<float, Pattern_Dim> W_PAT;  // also Relative_Contribution
  rt::FixedArray<float, Pattern_Dim> Lambda1;
  rt::FixedArray<float, Pattern_Dim> Lambda2;
  rt::FixedArray<float, Pattern_Dim> Ratio;  // the intensity factor of lambda2
  rt::FixedArray<bool, Pattern_Dim> UVW_LAMBDA2_ON;  // the negative-Ratio flag, the lambda-2 widths flag
  rt::FixedArray<float, Pattern_Dim> Bkpos;
  rt::FixedArray<float, Pattern_Dim> Wdt;
  rt::FixedArray<float, Pattern_Dim> Cthm;
  rt::FixedArray<float, Pattern_Dim> muR;
  rt::FixedArray<float, Pattern_Dim> muR2;  // the item 2nd-muR
  rt::FixedArray<float, Pattern_Dim> AsyLim;
  rt::FixedArray<float, Pattern_Dim> Rpolarz;
  rt::FixedArray<int32_t, Pattern_Dim> Iabscor;
  rt::FixedArray<int32_t, Pattern_Dim> More;  // the item MORE
  rt::FixedArray<float, Pattern_Dim> TSample;  // the sample temperature
  rt::FixedArray<float, Pattern_Dim> TOF_2THETA;  // the bank angle of a time-of-flight pattern
  rt::FixedArray<float, Pattern_Dim> Ymax;  // the largest observed intensity, set when the data are read
  rt::FixedArray<int32_t, Pattern_Dim> Numor;  // the run number read with the data
  // also PERP_DISPLACEMENT, the geometry flag of SyCos
  rt::FixedArray<bool, Pattern_Dim> PERP_PAR_DISPLACEMENT;
  rt::FixedArray<int32_t, Pattern_Dim> CALC_MODE;
  // the count-normalisation factor of the data
  rt::FixedArray<float, Pattern_Dim> Cnorm;
  // the pattern parameter values: 1 Zero, 2 SyCos, 3 SySin, 9 Lambda, 13 Lambda_rat, 14 on the Bck_
  // terms
  rt::FixedArray<float, rt::Dim<1, Max_Pattern_Slots>, Pattern_Dim> PATTERN_PARAMS;
  // the refinement codes as written in the control file
  rt::FixedArray<float, rt::Dim<1, Max_Pattern_Slots>, Pattern_Dim> PATTERN_CODES;
  // the decoded refined-parameter numbers
  rt::FixedArray<int32_t, rt::Dim<1, Max_Pattern_Slots>, Pattern_Dim> PATTERN_PAR_NUM;
  // 1-21 Sig-2 Sig-1 Sig-0 Sig-Q Gam-2 Gam-1 Gam-0 alph0 alph1 alphQ beta0 beta1 betaQ alph0t alph1t
  // beta0t beta1t Zero(Zero_i) Zerot x-cross Width, 22-24 Dtt1_i Dtt2_i Dtt_1overd_i, 25-26 Dtt1t_i
  // Dtt2t_i (energy dispersive: StE1_i and StE2_i in 22 and 23); constant wavelength: 1-4 U V W IG of
  // HG^2, 5-7 X Y Z of HL
  rt::FixedArray<float, rt::Dim<1, 26>, Pattern_Dim> IRF_PARAMS;
  rt::FixedArray<float, Pattern_Dim> IRF_ASY4;
  rt::FixedArray<int32_t, Pattern_Dim> IRF_SIG_GAM_LIST;  // the sigma-gamma list flag
  rt::FixedArray<int32_t, Pattern_Dim> IRF_ALPHA_BETA_LIST;  // the alpha-beta list flag
  // what the resolution file gave: both wavelengths and their ratio, Cthm, Rpolarz
  rt::FixedArray<bool, Pattern_Dim> IRF_LAMBDA_GIVEN;
  rt::FixedArray<bool, Pattern_Dim> IRF_CTHM_GIVEN;
  rt::FixedArray<bool, Pattern_Dim> IRF_RPOLARZ_GIVEN;
  // the resolution file's look-up list, by increasing abscissa (d-spacing for time of flight,
  // 2theta or energy otherwise): 1 abscissa, 2 Sigma^2 (HG^2), 3 Gamma (HL), 4 Alpha, 5 Beta, 6 Shift
  rt::FixedArray<int32_t, Pattern_Dim> IRF_LIST_NPTS;
  rt::OnDemandArray<float, rt::Dim<1, 6>, rt::Dim<1, Max_IRF_List>, Pattern_Dim> IRF_LIST;
  // Dtt1 Dtt2 Dtt_1overd Dtt1t Dtt2t: refined plus instrumental
  rt::FixedArray<float, rt::Dim<1, 5>, Pattern_Dim> EFFECTIVE_DTT;
  rt::FixedArray<float, rt::Dim<1, 378>, Pattern_Dim> BKG_POS;  // the abscissas of the background points
  rt::FixedArray<int32_t, Pattern_Dim> BKG_MODE;
  rt::FixedArray<bool, Pattern_Dim> BKG_REFINED;
  rt::FixedArray<bool, Pattern_Dim> BKG_INTERPOLATED;
  rt::FixedArray<bool, Pattern_Dim> BKG_TRANSFORM;  // the background-transform flag
  rt::FixedArray<bool, Pattern_Dim> BKG_FROM_FILE;
  rt::FixedArray<int32_t, Pattern_Dim> BKG_PROFILE_COUNT;  // 0 to 10
  rt::FixedArray<std::string, rt::Dim<1, 10>, Pattern_Dim> BKG_PROFILE_FILES;
  rt::FixedArray<float, rt::Dim<1, 30>, Pattern_Dim> LowT;  // the excluded regions
  rt::FixedArray<float, rt::Dim<1, 30>, Pattern_Dim> HighT;
  rt::FixedArray<float, Pattern_Dim> EXCL_WIDEN;  // the widening factor of the excluded regions
  // the additional scattering factors
  rt::FixedArray<std::string, rt::Dim<1, 30>, Pattern_Dim> ADD_SCATT_NAME;
  // first table of an additional scattering factor
  rt::OnDemandArray<float, rt::Dim<1, 60>, rt::Dim<1, 30>, Pattern_Dim> ADD_SCATT_X;
  rt::OnDemandArray<float, rt::Dim<1, 60>, rt::Dim<1, 30>, Pattern_Dim> ADD_SCATT_Y;  // second table
  // the type of each additional scattering factor and the length of its table
  rt::FixedArray<int32_t, rt::Dim<1, 30>, Pattern_Dim> ADD_SCATT_TYPE;
  rt::FixedArray<int32_t, rt::Dim<1, 30>, Pattern_Dim> ADD_SCATT_NPAIRS;
  // the filtering window of the Fourier-filtered background (Nba -2)
  rt::FixedArray<float, Pattern_Dim> Fourier_Window;
  // The values of the additional scattering factors as the control file gives
  // them (written back as read); the species table the structure factors use
  // is SCATT_TABLES, which takes these over at the listing stage.
  // a1 b1 a2 b2 a3 b3 a4 b4 c
  rt::FixedArray<float, rt::Dim<1, 9>, rt::Dim<1, 30>, Pattern_Dim> SPECIES_XRAY_COEFF;
  rt::FixedArray<float, rt::Dim<1, 30>, Pattern_Dim> SPECIES_SCAT_REAL;
  rt::FixedArray<float, rt::Dim<1, 30>, Pattern_Dim> SPECIES_SCAT_IMAG;
  rt::FixedArray<float, Pattern_Dim> TOF_CORR_C;  // the time-of-flight correction curve
  rt::FixedArray<int32_t, Pattern_Dim> TOF_CORR_NPTS;  // at most 150
  rt::FixedArray<float, rt::Dim<1, 150>, Pattern_Dim> TOF_CORR_X;
  rt::FixedArray<float, rt::Dim<1, 150>, Pattern_Dim> TOF_CORR_Y;  // values or polynomial coefficients
  rt::FixedArray<bool, Pattern_Dim> TOF_CORR_TABLE;
  rt::FixedArray<bool, Pattern_Dim> TOF_CORR_POLY;
  rt::FixedArray<std::string, Pattern_Dim> VARY_LINE;
  rt::FixedArray<std::string, Pattern_Dim> FIX_LINE;
  rt::FixedArray<bool, Pattern_Dim> VARY_GIVEN;
  rt::FixedArray<bool, Pattern_Dim> FIX_GIVEN;
  rt::FixedArray<float, Pattern_Dim> CHI2_PATTERN;  // the current chi-square
  rt::FixedArray<float, Pattern_Dim> ECHI2_PATTERN;
  rt::FixedArray<float, Pattern_Dim> RP_PATTERN;  // PATTERN_RFACTORS
  rt::FixedArray<float, Pattern_Dim> RWP_PATTERN;
  rt::FixedArray<float, Pattern_Dim> REXP_PATTERN;
  rt::FixedArray<float, Pattern_Dim> CRP_PATTERN;
  rt::FixedArray<float, Pattern_Dim> CRWP_PATTERN;
  rt::FixedArray<float, Pattern_Dim> CREXP_PATTERN;
  rt::FixedArray<int32_t, Pattern_Dim> Laue_Sets;  // LAUE_PATTERN_SETTINGS
  rt::OnDemandArray<std::string, rt::Dim<1, 10>, Pattern_Dim> Intensity_Files{std::string(80, ' ')};  // capacity not stated: 10 chosen
  rt::FixedArray<int32_t, Pattern_Dim> Inc_Spect;
  rt::FixedArray<int32_t, Pattern_Dim> Abs_Model;
  rt::FixedArray<int32_t, Pattern_Dim> Det_Eff;
  rt::FixedArray<float, Pattern_Dim> SinTL_Min;  // SinTheta/L(min)
  rt::FixedArray<float, Pattern_Dim> SinTL_Max;  // SinTheta/L(max)
  rt::FixedArray<float, Pattern_Dim> SinTL_Step;  // Delta(SinT/Lamb)
  rt::FixedArray<float, Pattern_Dim> Lambda_min;
  rt::FixedArray<float, Pattern_Dim> Lambda_max;
  rt::FixedArray<float, Pattern_Dim> Lambda_norm;
  rt::FixedArray<float, rt::Dim<1, 12>, Pattern_Dim> Laue_DEff;  // the efficiency coefficients Laue_DEff_n
  rt::FixedArray<float, rt::Dim<1, 12>, Pattern_Dim> Laue_DEff_Code;
  rt::OnDemandArray<std::string, Pattern_Dim> Intensity_Curve_File{std::string(512, ' ')};
  rt::FixedArray<bool, Pattern_Dim> Multiphase;
  bool Single_Pattern_Layout{};  // the layout flag
  int32_t Cry{};
  int32_t Dum{};
  int32_t Ias{};
  int32_t Nre{};
  int32_t Opt{};
  int32_t Aut{};
  bool Aut_Flag{};
  int32_t Mat{};
  int32_t Pcr{};
  int32_t NLI{};
  int32_t Rpa{};  // also JCIL
  int32_t Sym{};
  int32_t Sho{};
  int32_t NCY{};
  float Eps{};
  float R_at{};
  float R_an{};
  float R_pr{};
  float R_gl{};
  float Chi2_Previous{};  // the previous global chi-square
  int32_t Pattern_To_Plot{};  // also PLOT_PATTERN
  float T_ini{};
  float Anneal{};
  float Accept{};
  bool SA_PROFILE_FLAG{};  // the negative-acceptance flag
  int32_t NumTemps{};
  int32_t NumThCyc{};
  int32_t InitConf{};
  rt::FixedArray<int32_t, rt::Dim<1, 8>> Seed;  // the eight seed slots
  int32_t NCyclM{};
  int32_t Nconfg{};
  int32_t Nsolu{};
  int32_t Num_Ref{};
  int32_t Nscalef{};
  int32_t NAlgor{};
  int32_t ISwap{};
  int32_t Var_Real_Imag{};  // Var-Real/Imag
  rt::FixedArray<int32_t, rt::Dim<1, 12>> Real_Imag_Switch;  // the integers of the real/imaginary switch
  float Lambda{};  // the single-crystal wavelength
  float Polarp{};
  float Polarm{};
  bool FN_From_File{};
  rt::FixedArray<float, rt::Dim<1, 3>, rt::Dim<1, 3>> UB;
  bool UB_Given{};
  int32_t N_LinRestr{};  // the linear restraints, at most 50
  rt::FixedArray<std::string, rt::Dim<1, 50>> LinRestr_Name;
  rt::FixedArray<int32_t, rt::Dim<1, 50>> LinRestr_NCoeff;
  rt::FixedArray<float, rt::Dim<1, 10>, rt::Dim<1, 50>> LinRestr_Coeff;
  rt::FixedArray<int32_t, rt::Dim<1, 10>, rt::Dim<1, 50>> LinRestr_ParNum;
  rt::FixedArray<float, rt::Dim<1, 50>> LinRestr_Target;
  rt::FixedArray<float, rt::Dim<1, 50>> LinRestr_Sigma;
  rt::FixedArray<std::string, rt::Dim<1, 50>> LinRestr_TempCond;
  rt::FixedArray<float, rt::Dim<1, 50>> LinRestr_Calc;
  int32_t Distance_Switch{};
  int32_t IntInt_Switch{};  // the integrated-intensity switch
  int32_t New_IRF_Switch{};  // the new-resolution-file switch
  // the single-crystal line's data kind; see also PHASE_SETTINGS itypd per phase and pattern
  int32_t itypd{};
  int32_t ipow{};

  PATTERN_SETTINGS_Type();
  // Every field back to its initial value, in place.
  void reset();

  template <class V>
  void visit(V& v) {
    v.field("Job", Job);
    v.field("Npr", Npr);
    v.field("Nba", Nba);
    v.field("Nba_Sign", Nba_Sign, int32_t{1});
    v.field("Nex", Nex);
    v.field("Nsc", Nsc);
    v.field("Nsc_Abs", Nsc_Abs);
    v.field("Nor", Nor);
    v.field("Iwg", Iwg);
    v.field("Ilo", Ilo);
    v.field("Res", Res);
    v.field("Ste", Ste);
    v.field("Uni", Uni);
    v.field("Cor", Cor);
    v.field("Anm", Anm);
    v.field("Neutron_Data", Neutron_Data);
    v.field("Xray_Data", Xray_Data);
    v.field("Ipr", Ipr);
    v.field("Ppl", Ppl);
    v.field("Ioc", Ioc);
    v.field("Ls1", Ls1);
    v.field("Ls2", Ls2);
    v.field("Ls3", Ls3);
    v.field("Prf", Prf);
    v.field("Ins", Ins);
    v.field("Hkl", Hkl);
    v.field("Fou", Fou);
    v.field("Ana", Ana);
    v.field("Thmin", Thmin);
    v.field("Step", Step);
    v.field("Thmax", Thmax);
    v.field("PSD", PSD);
    v.field("Sent0", Sent0);
    v.field("NPTS", NPTS);
    v.field("CONSTANT_STEP", CONSTANT_STEP);
    v.field("PLOT_MIN", PLOT_MIN);
    v.field("PLOT_MAX", PLOT_MAX);
    v.field("Pattern_Flag", Pattern_Flag, int32_t{1});
    v.field("W_PAT", W_PAT, float{1.0f});
    v.field("Lambda1", Lambda1);
    v.field("Lambda2", Lambda2);
    v.field("Ratio", Ratio);
    v.field("UVW_LAMBDA2_ON", UVW_LAMBDA2_ON);
    v.field("Bkpos", Bkpos);
    v.field("Wdt", Wdt);
    v.field("Cthm", Cthm);
    v.field("muR", muR);
    v.field("muR2", muR2);
    v.field("AsyLim", AsyLim);
    v.field("Rpolarz", Rpolarz);
    v.field("Iabscor", Iabscor);
    v.field("More", More);
    v.field("TSample", TSample);
    v.field("TOF_2THETA", TOF_2THETA);
    v.field("Ymax", Ymax);
    v.field("Numor", Numor);
    v.field("PERP_PAR_DISPLACEMENT", PERP_PAR_DISPLACEMENT);
    v.field("CALC_MODE", CALC_MODE);
    v.field("Cnorm", Cnorm);
    v.field("PATTERN_PARAMS", PATTERN_PARAMS);
    v.field("PATTERN_CODES", PATTERN_CODES);
    v.field("PATTERN_PAR_NUM", PATTERN_PAR_NUM);
    v.field("IRF_PARAMS", IRF_PARAMS);
    v.field("IRF_ASY4", IRF_ASY4);
    v.field("IRF_SIG_GAM_LIST", IRF_SIG_GAM_LIST);
    v.field("IRF_ALPHA_BETA_LIST", IRF_ALPHA_BETA_LIST);
    v.field("IRF_LAMBDA_GIVEN", IRF_LAMBDA_GIVEN);
    v.field("IRF_CTHM_GIVEN", IRF_CTHM_GIVEN);
    v.field("IRF_RPOLARZ_GIVEN", IRF_RPOLARZ_GIVEN);
    v.field("IRF_LIST_NPTS", IRF_LIST_NPTS);
    v.field("IRF_LIST", IRF_LIST);
    v.field("EFFECTIVE_DTT", EFFECTIVE_DTT);
    v.field("BKG_POS", BKG_POS);
    v.field("BKG_MODE", BKG_MODE);
    v.field("BKG_REFINED", BKG_REFINED);
    v.field("BKG_INTERPOLATED", BKG_INTERPOLATED);
    v.field("BKG_TRANSFORM", BKG_TRANSFORM);
    v.field("BKG_FROM_FILE", BKG_FROM_FILE);
    v.field("BKG_PROFILE_COUNT", BKG_PROFILE_COUNT);
    v.text("BKG_PROFILE_FILES", BKG_PROFILE_FILES, 9);
    v.field("LowT", LowT);
    v.field("HighT", HighT);
    v.field("EXCL_WIDEN", EXCL_WIDEN);
    v.text("ADD_SCATT_NAME", ADD_SCATT_NAME, 4);
    v.field("ADD_SCATT_X", ADD_SCATT_X);
    v.field("ADD_SCATT_Y", ADD_SCATT_Y);
    v.field("ADD_SCATT_TYPE", ADD_SCATT_TYPE);
    v.field("ADD_SCATT_NPAIRS", ADD_SCATT_NPAIRS);
    v.field("Fourier_Window", Fourier_Window);
    v.field("SPECIES_XRAY_COEFF", SPECIES_XRAY_COEFF);
    v.field("SPECIES_SCAT_REAL", SPECIES_SCAT_REAL);
    v.field("SPECIES_SCAT_IMAG", SPECIES_SCAT_IMAG);
    v.field("TOF_CORR_C", TOF_CORR_C);
    v.field("TOF_CORR_NPTS", TOF_CORR_NPTS);
    v.field("TOF_CORR_X", TOF_CORR_X);
    v.field("TOF_CORR_Y", TOF_CORR_Y);
    v.field("TOF_CORR_TABLE", TOF_CORR_TABLE);
    v.field("TOF_CORR_POLY", TOF_CORR_POLY);
    v.text("VARY_LINE", VARY_LINE, 512);
    v.text("FIX_LINE", FIX_LINE, 512);
    v.field("VARY_GIVEN", VARY_GIVEN);
    v.field("FIX_GIVEN", FIX_GIVEN);
    v.field("CHI2_PATTERN", CHI2_PATTERN);
    v.field("ECHI2_PATTERN", ECHI2_PATTERN);
    v.field("RP_PATTERN", RP_PATTERN);
    v.field("RWP_PATTERN", RWP_PATTERN);
    v.field("REXP_PATTERN", REXP_PATTERN);
    v.field("CRP_PATTERN", CRP_PATTERN);
    v.field("CRWP_PATTERN", CRWP_PATTERN);
    v.field("CREXP_PATTERN", CREXP_PATTERN);
    v.field("Laue_Sets", Laue_Sets);
    v.text("Intensity_Files", Intensity_Files, 80);
    v.field("Inc_Spect", Inc_Spect);
    v.field("Abs_Model", Abs_Model);
    v.field("Det_Eff", Det_Eff);
    v.field("SinTL_Min", SinTL_Min);
    v.field("SinTL_Max", SinTL_Max);
    v.field("SinTL_Step", SinTL_Step);
    v.field("Lambda_min", Lambda_min);
    v.field("Lambda_max", Lambda_max);
    v.field("Lambda_norm", Lambda_norm);
    v.field("Laue_DEff", Laue_DEff);
    v.field("Laue_DEff_Code", Laue_DEff_Code);
    v.text("Intensity_Curve_File", Intensity_Curve_File, 512);
    v.field("Multiphase", Multiphase);
    v.field("Single_Pattern_Layout", Single_Pattern_Layout);
    v.field("Cry", Cry);
    v.field("Dum", Dum);
    v.field("Ias", Ias);
    v.field("Nre", Nre);
    v.field("Opt", Opt);
    v.field("Aut", Aut);
    v.field("Aut_Flag", Aut_Flag);
    v.field("Mat", Mat);
    v.field("Pcr", Pcr);
    v.field("NLI", NLI);
    v.field("Rpa", Rpa);
    v.field("Sym", Sym);
    v.field("Sho", Sho);
    v.field("NCY", NCY);
    v.field("Eps", Eps);
    v.field("R_at", R_at);
    v.field("R_an", R_an);
    v.field("R_pr", R_pr);
    v.field("R_gl", R_gl);
    v.field("Chi2_Previous", Chi2_Previous);
    v.field("Pattern_To_Plot", Pattern_To_Plot, int32_t{1});
    v.field("T_ini", T_ini);
    v.field("Anneal", Anneal);
    v.field("Accept", Accept);
    v.field("SA_PROFILE_FLAG", SA_PROFILE_FLAG);
    v.field("NumTemps", NumTemps);
    v.field("NumThCyc", NumThCyc);
    v.field("InitConf", InitConf);
    v.field("Seed", Seed);
    v.field("NCyclM", NCyclM);
    v.field("Nconfg", Nconfg);
    v.field("Nsolu", Nsolu);
    v.field("Num_Ref", Num_Ref);
    v.field("Nscalef", Nscalef);
    v.field("NAlgor", NAlgor);
    v.field("ISwap", ISwap);
    v.field("Var_Real_Imag", Var_Real_Imag);
    v.field("Real_Imag_Switch", Real_Imag_Switch);
    v.field("Lambda", Lambda);
    v.field("Polarp", Polarp);
    v.field("Polarm", Polarm);
    v.field("FN_From_File", FN_From_File);
    v.field("UB", UB);
    v.field("UB_Given", UB_Given);
    v.field("N_LinRestr", N_LinRestr);
    v.text("LinRestr_Name", LinRestr_Name, 14);
    v.field("LinRestr_NCoeff", LinRestr_NCoeff);
    v.field("LinRestr_Coeff", LinRestr_Coeff);
    v.field("LinRestr_ParNum", LinRestr_ParNum);
    v.field("LinRestr_Target", LinRestr_Target);
    v.field("LinRestr_Sigma", LinRestr_Sigma);
    v.text("LinRestr_TempCond", LinRestr_TempCond, 14);
    v.field("LinRestr_Calc", LinRestr_Calc);
    v.field("Distance_Switch", Distance_Switch);
    v.field("IntInt_Switch", IntInt_Switch);
    v.field("New_IRF_Switch", New_IRF_Switch);
    v.field("itypd", itypd);
    v.field("ipow", ipow);
  }
};
// Held on the heap for the whole program: the store is too large for a copy
// on the stack, and reset() works in place. Its constructor writes it whole,
// in large pages. The resolution look-up list and the tables of
// additional scattering factors, which most jobs never use, are arrays on
// demand, which take storage only when a job writes them.
inline PATTERN_SETTINGS_Type& PATTERN_SETTINGS = New_Written_Store<PATTERN_SETTINGS_Type>();

}  // namespace brovenix
