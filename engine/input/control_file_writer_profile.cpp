// The profile block of a phase in a pattern as the control-file writer
// writes it: scale, shape, strain and size terms and the peak widths; the
// cell, preferred-orientation and asymmetry lines, the phase's own zero
// shifts, the multi-axial preferred orientation, the second-wavelength widths,
// the additional pair and the platelet-needle line.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/control_file_writer.h"
#include "engine/run/pattern_settings.h"
#include "engine/run/phase_pattern_parameters.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

namespace {

PHASE_SETTINGS_Type& P() { return PHASE_SETTINGS; }
PHASE_PATTERN_PARAMETERS_Type& PP() { return PHASE_PATTERN_PARAMETERS; }
PATTERN_SETTINGS_Type& S() { return PATTERN_SETTINGS; }
void line(int32_t unit, const std::string& text) { rt::write_line(unit, text); }

// IRF_PARAMS slots of the resolution file's instrumental values.
constexpr int32_t Irf_Sig2 = 1, Irf_Sig1 = 2, Irf_Sig0 = 3, Irf_SigQ = 4, Irf_Gam2 = 5, Irf_Gam1 = 6, Irf_Gam0 = 7,
                  Irf_Alph0 = 8, Irf_Alph1 = 9, Irf_AlphQ = 10, Irf_Beta0 = 11, Irf_Beta1 = 12, Irf_BetaQ = 13,
                  Irf_Alph0t = 14, Irf_Alph1t = 15, Irf_Beta0t = 16, Irf_Beta1t = 17;

struct Slots {
  int32_t ph, pat;
  float v(int32_t s) const { return PP().PHASE_PAR(ph, s, pat); }
  float c(int32_t s) const { return PP().PHASE_CODE(ph, s, pat); }
  float irf(int32_t s) const { return S().IRF_PARAMS(s, pat); }
  int32_t npr() const { return PP().Npr(ph, pat); }
  int32_t uni() const { return S().Uni(pat); }
  std::vector<float> values(std::initializer_list<int32_t> slots) const {
    std::vector<float> out;
    for (int32_t s : slots) out.push_back(v(s));
    return out;
  }
  std::vector<float> codes(std::initializer_list<int32_t> slots) const {
    std::vector<float> out;
    for (int32_t s : slots) out.push_back(c(s));
    return out;
  }
};

void pair_lines(int32_t unit, const Slots& b, std::initializer_list<int32_t> slots, const char* value_format,
                const char* code_format) {
  rt::write(unit, value_format, b.values(slots));
  rt::write(unit, code_format, b.codes(slots));
}

}  // namespace

bool Integrated_For_Phase(int32_t phase, int32_t pattern) {
  const int32_t irf = PP().Irf(phase, pattern);
  return irf == 4 || irf == -4 || S().Cry == 4;
}

void Write_Pcr_Profile_Lines(int32_t unit, int32_t phase, int32_t pattern) {
  const Slots b{phase, pattern};
  PHASE_SETTINGS_Type& p = P();
  const int32_t str = p.Str(phase), strain_model = p.Strain_Model(phase), size_model = p.Size_Model(phase);
  // Strain terms of a model written elsewhere, and the Lorentzian size of a
  // size model that uses slot 51 for its own values, go out as 0.
  const bool strain_kept = str == 0 || str == 3 || (str == 1 && strain_model == 0);
  const bool size_kept = (size_model >= -1 && size_model <= 14) || size_model <= -10;
  auto strain = [&](int32_t s, bool code) { return strain_kept ? (code ? b.c(s) : b.v(s)) : 0.0f; };
  const float lorsiz = size_kept ? b.v(51) : 0.0f, lorsiz_code = size_kept ? b.c(51) : 0.0f;

  rt::write(unit, "(A,I3,A,I3)", "!-------> Profile Parameters for Pattern # ", pattern, "  ----> Phase # ", phase);
  if (b.uni() != 1) {
    line(unit, std::string("!  Scale          Shape1      Bov      Str1") + "      Str2      Str3   Strain-Model");
    rt::write(unit, "(G14.7,5(F10.5),I8)", b.v(1), b.v(17), b.v(2), strain(18, false), strain(19, false),
              strain(20, false), strain_model);
    rt::write(unit, "(F14.5,5(F10.3))", b.c(1), b.c(17), b.c(2), strain(18, true), strain(19, true), strain(20, true));
    if (b.npr() != 11)
      line(unit, std::string("!       U         V          W           X   ") + "       Y        GauSiz   LorSiz Size-Model");
    else
      line(unit, std::string("!       Ul        Vl         Wl          Xl  ") + "       Y        GauSiz    LorSiz Size-Model");
    rt::write(unit, "(7(F11.6),I5)", b.v(3), b.v(4), b.v(5), b.v(15), b.v(16), b.v(34), lorsiz, size_model);
    rt::write(unit, "(7(F11.3))", b.c(3), b.c(4), b.c(5), b.c(15), b.c(16), b.c(34), lorsiz_code);
    if (b.npr() == 11) {
      line(unit, "!       Ur        Vr         Wr        Etar0       Xr   ");
      pair_lines(unit, b, {46, 47, 48, 49, 50}, "(5(F11.6))", "(5(F11.2))");
    }
    return;
  }
  line(unit, std::string("!  Scale         Extinc      Bov     Str1") + "     Str2     Str3    Strain-Model");
  rt::write(unit, "(G14.7,5(F9.4),I8)", b.v(1), b.v(17), b.v(2), strain(18, false), strain(19, false),
            strain(20, false), strain_model);
  rt::write(unit, "(F14.5,5(F9.2))", b.c(1), b.c(17), b.c(2), strain(18, true), strain(19, true), strain(20, true));
  if (b.npr() == 10)
    line(unit, std::string("!     Sig-2      Sig-1      Sig-0        Xt  ") + "       Yt         Z1      Z0      Size-Model");
  else
    line(unit, "!      Sig-2       Sig-1       Sig-0       Sig-Q     G-Strain     G-Size        Z0  Size-Model");
  const int32_t res = S().Res(pattern);
  const bool listed = S().IRF_SIG_GAM_LIST(pattern) != 0;
  const char* shifts_text = " <- Instr. par. + shifts. Only shifts are refined";
  if (res != 0) {
    if (listed)
      line(unit, "!  Instrumental Sigma interpolated from list in IRF file (Only sample contribution is refined)");
    else if (res == 7)
      rt::write(unit, "(A,F10.3,3(F11.3),A)", "!", b.irf(Irf_Sig2) + b.v(3), b.irf(Irf_Sig1) + b.v(4),
                b.irf(Irf_Sig0) + b.v(5), b.irf(Irf_SigQ) + b.v(15), shifts_text);
    else
      rt::write(unit, "(A,F10.3,2(F11.3),A)", "!", b.irf(Irf_Sig2) + b.v(3), b.irf(Irf_Sig1) + b.v(4),
                b.irf(Irf_Sig0) + b.v(5), shifts_text);
  }
  rt::write(unit, "(7(F12.4),I4)", b.v(3), b.v(4), b.v(5), b.v(15), b.v(16), b.v(34), lorsiz, size_model);
  rt::write(unit, "(7(F12.2))", b.c(3), b.c(4), b.c(5), b.c(15), b.c(16), b.c(34), lorsiz_code);
  line(unit, "!      Gam-2       Gam-1       Gam-0        LStr        LSiz");
  if (res != 0) {
    if (listed)
      line(unit, "!  Instrumental Gamma interpolated from list in IRF file (Only sample contribution is refined)");
    else
      rt::write(unit, "(A,F9.3,2(F10.3),A)", "!", b.irf(Irf_Gam2) + b.v(46), b.irf(Irf_Gam1) + b.v(47),
                b.irf(Irf_Gam0) + b.v(48), shifts_text);
  }
  pair_lines(unit, b, {46, 47, 48, 49, 50}, "(5(F12.4))", "(5(F12.2))");
}

void Write_Pcr_Cell_Lines(int32_t unit, int32_t phase, int32_t pattern) {
  const Slots b{phase, pattern};
  PHASE_SETTINGS_Type& p = P();
  PHASE_PATTERN_PARAMETERS_Type& q = PP();
  const bool integrated = Integrated_For_Phase(phase, pattern);
  if (!integrated) {
    line(unit, std::string("!     a          b         c        alpha") + "      beta       gamma      #Cell Info");
    rt::write(unit, "(6(F11.6),3X,A)", q.CELL_PAR(phase, 1, pattern), q.CELL_PAR(phase, 2, pattern),
              q.CELL_PAR(phase, 3, pattern), q.CELL_PAR(phase, 4, pattern), q.CELL_PAR(phase, 5, pattern),
              q.CELL_PAR(phase, 6, pattern), rt::trim(p.CELL_INFO_TEXT(phase)));
    rt::write(unit, "(6(F11.5))", b.codes({6, 7, 8, 9, 10, 11}));
    if (b.uni() != 1) {
      if (b.npr() != 7) {
        line(unit, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
        pair_lines(unit, b, {12, 13, 14, 35, 36, 37}, "(6(F9.5))", "(6(F9.2))");
      } else {
        line(unit, "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
        pair_lines(unit, b, {12, 13, 14, 35, 36, 37, 41, 42}, "(8(F9.5))", "(8(F9.2))");
      }
    } else {
      if (b.npr() == 13)
        line(unit, "!      Pref1      Pref2        alph0       beta0       alph1       Kappa");
      else if (b.npr() == 7)
        line(unit, "!      Pref1      Pref2        <Not yet used parameters for TOF Voigt>");
      else
        line(unit, "!      Pref1      Pref2        alph0       beta0       alph1       beta1      alphQ     betaQ");
      const int32_t res = S().Res(pattern);
      const char* shifts_text = " <- Only shifts are refined";
      if (res != 0) {
        if (S().IRF_ALPHA_BETA_LIST(pattern) != 0)
          line(unit, "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
        else if (b.npr() != 7)
          rt::write(unit, "(A,6(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0) + b.v(14),
                    b.irf(Irf_Beta0) + b.v(35), b.irf(Irf_Alph1) + b.v(36), b.irf(Irf_Beta1) + b.v(37),
                    b.irf(Irf_AlphQ) + b.v(38), b.irf(Irf_BetaQ) + b.v(39), shifts_text);
        else
          rt::write(unit, "(A,4(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0) + b.v(14),
                    b.irf(Irf_Beta0) + b.v(35), b.irf(Irf_Beta1) + b.v(36), b.irf(Irf_BetaQ) + b.v(37), shifts_text);
      }
      pair_lines(unit, b, {12, 13, 14, 35, 36, 37, 38, 39}, "(8(F12.6))", "(8(F12.2))");
      if (b.npr() == 10) {
        line(unit, "!     alph0t      beta0t      alph1t      beta1t");
        if (res != 0)
          rt::write(unit, "(A,4(F12.6),A)", "!  Instr. par. + shifts:", b.irf(Irf_Alph0t) + b.v(60),
                    b.irf(Irf_Beta0t) + b.v(61), b.irf(Irf_Alph1t) + b.v(62), b.irf(Irf_Beta1t) + b.v(63),
                    shifts_text);
        pair_lines(unit, b, {60, 61, 62, 63}, "(4(F12.6))", "(4(F12.2))");
      }
    }
    if (p.Ph_Shift(phase, pattern) != 0) {
      line(unit, "!      Zero_ph      SyCos_ph      SySin_ph ");
      pair_lines(unit, b, {95, 96, 97}, "(3(F14.6))", "(3(F14.6))");
    }
    const int32_t nor = S().Nor(pattern);
    if (nor >= 2) {
      const int32_t naxes = p.naxes(phase, pattern);
      if (nor == 2) {
        line(unit, "!  March-Dollase multi-axial model for preferred orientation (naxes)");
        rt::write(unit, "(I6)", naxes);
      } else if (nor == 3) {
        line(unit, "!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
        rt::write(unit, "(2(I6))", naxes, p.N_Int_steps(phase, pattern));
      }
      line(unit, "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
      for (int32_t i = 1; i <= std::min(naxes, 5); ++i)
        rt::write(unit, "(3(F6.2),2(F12.4,F9.3))", q.PREF_ORIENT(phase, 1, i, pattern), q.PREF_ORIENT(phase, 2, i, pattern),
                  q.PREF_ORIENT(phase, 3, i, pattern), b.v(83 + 2 * i), b.c(83 + 2 * i), b.v(84 + 2 * i),
                  b.c(84 + 2 * i));
    }
  }
  if (S().UVW_LAMBDA2_ON(pattern)) {
    line(unit, "!Additional U,V,W parameters for Lambda2");
    rt::write(unit, "(3(F11.6),A)", b.v(43), b.v(44), b.v(45), "   <--  U2,V2,W2 for lambda(2) ");
    rt::write(unit, "(3(F11.6))", b.c(43), b.c(44), b.c(45));
  }
  // The additional pair of slots 41 and 42. A time-of-flight block always
  // carries it (the reader takes the line), so a time-of-flight phase without
  // another pair writes the shape pair.
  enum class Pair { None, Absorption, Shape, Asymmetry };
  const int32_t npr = b.npr();
  Pair pair = Pair::None;
  if (npr == 4 || npr == 7 || npr >= 8) {
    if (S().Job(pattern) < 0) pair = Pair::Absorption;
    else if (npr == 12) pair = Pair::Asymmetry;
    else if (npr != 7) pair = Pair::Shape;
  }
  if (pair == Pair::None && b.uni() == 1) pair = Pair::Shape;
  const char* shape_text = "            Shape: Shp1 CShp1 & Shp2 CShp2";
  switch (pair) {
    case Pair::Absorption: line(unit, "!Absorption correction parameters"); break;
    case Pair::Shape: line(unit, "!Additional shape parameters"); break;
    case Pair::Asymmetry: line(unit, "!Additional asymmetry parameters (S_L, D_L)"); break;
    case Pair::None: return;
  }
  rt::write(unit, "(2(F10.5,F8.2),A)", b.v(41), b.c(41), b.v(42), b.c(42),
            pair == Pair::Absorption ? "            ABS: ABSCOR1  ABSCOR2" : shape_text);
}

void Write_Pcr_Platelet_Line(int32_t unit, int32_t phase) {
  PHASE_SETTINGS_Type& p = P();
  if (p.Size_Model(phase) != 1 && p.Size_Model(phase) != -1) return;
  rt::write(unit, "(3(F8.4),12X,A)", p.SIZE_DIR(1, phase), p.SIZE_DIR(2, phase), p.SIZE_DIR(3, phase),
            " Platelet-Needle vector (Size)");
}

}  // namespace brovenix
