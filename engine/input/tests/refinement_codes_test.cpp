// Code words: splitting and joining, the decode pass and its rules, the
// automatic numbering, the encoding back, and the two code scans.
#include <unistd.h>

#include <cmath>
#include <limits>

#include "engine/input/tests/input_test_support.h"
#include "runtime/text.h"

namespace brovenix::testing {
namespace {

// A code word packs two values: ten times the parameter number plus the size of the multiplier,
// with the sign of the whole belonging to the multiplier. So 21.5 splits into number 2 and
// multiplier 1.5, and -31 into number 3 and multiplier -1.
TEST(Code_Words, SplitAndJoinTable) {
  struct Case {
    float code;
    int32_t number;
    float mult;
    // Decides what joining does with number 0: without it 0.5 comes back as 0, with it the 0.5
    // survives, so that a later pass can still number the slot.
    bool aut;
    float back;
  };
  // Joining is not always the inverse of splitting. -10 gives multiplier -0, and a zero multiplier
  // cannot carry the sign back, so the result is +10. 1009.99 is close to the top of the range for
  // 100 parameters: number 100, multiplier 9.99.
  const Case cases[] = {
      {21.5f, 2, 1.5f, false, 21.5f},   {-31.0f, 3, -1.0f, false, -31.0f}, {0.0f, 0, 0.0f, false, 0.0f},
      {0.0f, 0, 0.0f, true, 0.0f},      {-10.0f, 1, -0.0f, false, 10.0f},  {-20.0f, 2, -0.0f, true, 20.0f},
      {0.5f, 0, 0.5f, false, 0.0f},     {-7.0f, 0, -7.0f, false, 0.0f},    {0.5f, 0, 0.5f, true, 0.5f},
      {-7.0f, 0, -7.0f, true, -7.0f},   {1009.99f, 100, 9.99f, false, 1009.99f},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    float m = 99.0f;
    ASSERT_TRUE(Split_Code_Word(c.code, 100, n, m)) << c.code;
    EXPECT_EQ(n, c.number) << c.code;
    EXPECT_NEAR(m, c.mult, 1.0e-3f) << c.code;
    // EXPECT_NEAR takes -0 and +0 as equal, so the sign of a zero multiplier needs its own check.
    EXPECT_EQ(std::signbit(m), std::signbit(c.mult)) << c.code;
    EXPECT_NEAR(Join_Code_Word(n, m, c.aut), c.back, 1.0e-3f) << c.code;
  }
  int32_t n = 0;
  float m = 0.0f;
  EXPECT_FALSE(Split_Code_Word(1010.0f, 100, n, m));        // 10 x (MaxPARAM + 1)
  EXPECT_FALSE(Split_Code_Word(-5.0e12f, 100, n, m));       // however large
  EXPECT_FALSE(Split_Code_Word(std::numeric_limits<float>::quiet_NaN(), 100, n, m));
  EXPECT_FALSE(Split_Code_Word(std::numeric_limits<float>::infinity(), 100, n, m));
  EXPECT_EQ(Code_Word_Number(-351.0f), 35);
  // The number would be 3000000000, more than an int32_t holds; -1 is returned in its place.
  EXPECT_EQ(Code_Word_Number(3.0e10f), -1);
}

// Between MOD_CODES and RESTORE_CODES the code arrays hold bare multipliers, and the parameter
// numbers sit in arrays of their own. A code word may therefore be set or compared as a code word
// only outside that pair of calls.
TEST_F(Codes_Test, DecodeStoresNumbersMultipliersAndStartingValues) {
  PHASE_SETTINGS.Nat(1) = 1;
  phase_code(1, 1) = 11.0f;  // scale: parameter 1
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 1, 1) = 0.25f;
  atom_code(1, 1) = 21.5f;
  ATOM_ARRAYS.ATOM_PAR(1, 1) = 0.125f;
  atom_code(1, 2) = -21.0f;  // negative multiplier: does not give the starting value
  ATOM_ARRAYS.ATOM_PAR(1, 2) = 0.75f;
  pattern_code(1) = 31.0f;
  MOD_CODES();
  EXPECT_EQ(zorl::Line_Reader_State.status, 0);
  EXPECT_TRUE(BROVENIX_CODES.Codes_Decoded);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 3);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_NUM(1, 1), 2);
  EXPECT_FLOAT_EQ(atom_code(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR_MULT(1, 1), 1.5f);
  EXPECT_FLOAT_EQ(atom_code(1, 2), -1.0f);
  EXPECT_FLOAT_EQ(valx(1), 0.25f);
  // Parameter 2 is shared by two slots with the values 0.125 and 0.75. The slot with the positive
  // multiplier supplies the start, whichever value the other slot holds.
  EXPECT_FLOAT_EQ(valx(2), 0.125f);
  EXPECT_EQ(PATTERN_SETTINGS.PATTERN_PAR_NUM(1, 1), 3);
  RESTORE_CODES();
  EXPECT_FALSE(BROVENIX_CODES.Codes_Decoded);
  EXPECT_FLOAT_EQ(atom_code(1, 1), 21.5f);
  EXPECT_FLOAT_EQ(atom_code(1, 2), -21.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 1), 11.0f);
  EXPECT_FLOAT_EQ(pattern_code(1), 31.0f);
}

// A bad code stops the pass through its own group only: slot 3 is already reduced to its
// multiplier, slots 4 and 5 keep their code words, and the phase group is still decoded.
TEST_F(Codes_Test, BadCodeGivesTheTwoMessagesAndTouchesNoArrayBeyondMaxParam) {
  PHASE_SETTINGS.Nat(1) = 1;
  atom_code(1, 3) = 11.0f;
  atom_code(1, 4) = 1010.0f;  // number 101 > MaxPARAM
  atom_code(1, 5) = 21.0f;    // after the bad code: stays a code word
  phase_code(1, 1) = 31.0f;   // other groups go on
  MOD_CODES();
  const zorl::Line_Reader_State_Type& L = zorl::Line_Reader_State;
  EXPECT_EQ(L.status, 100);
  EXPECT_EQ(L.message_count, 2);
  EXPECT_EQ(L.message_lines(1), rt::fit("                        Error in a code:      1010.00", 132));
  EXPECT_EQ(L.message_lines(2), rt::fit("    The maximum number of parameters is:  100", 132));
  // The decoded mark is set even after a bad code, since part of the arrays now holds multipliers
  // and has to be restored.
  EXPECT_TRUE(BROVENIX_CODES.Codes_Decoded);
  EXPECT_FLOAT_EQ(atom_code(1, 3), 1.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 4), 1010.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 5), 21.0f);
  EXPECT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_PAR_NUM(1, 1, 1), 3);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 0);  // not stored after a bad code

  // A non-finite code word is a bad code too; a later bad code replaces the lines.
  zorl::Line_Reader_State.reset();
  // The restore comes before the new codes are written; the other way round it would rebuild slot
  // 4 from the last pass and overwrite the 0 set here.
  RESTORE_CODES();
  atom_code(1, 4) = 0.0f;
  pattern_code(2) = std::numeric_limits<float>::infinity();
  MOD_CODES();
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  // The 24 blanks and the 16 characters of "Error in a code:" make up the 40 compared, so the test
  // does not depend on how an infinite value is printed.
  EXPECT_EQ(rt::trim(zorl::Line_Reader_State.message_lines(1)).substr(0, 40),
            rt::trim("                        Error in a code: ").substr(0, 40));
}

// Six slots use the numbers 1 to 6. A phase is excluded when no refined pattern contains it, and
// then its atom and propagation vector codes go too; codes tied to a phase and pattern pair depend
// on the pattern alone.
TEST_F(Codes_Test, ExcludedPhasesAndPatternsLoseTheirCodes) {
  RUN_ARRAYS.NPATT = 2;
  RUN_ARRAYS.Nph = 2;
  PATTERN_SETTINGS.Pattern_Flag(2) = 0;  // pattern 2 excluded
  PHASE_PATTERN_PARAMETERS.Phase_Contribution(1, 1) = 1;
  PHASE_PATTERN_PARAMETERS.Phase_Contribution(2, 2) = 1;  // phase 2 only in the excluded pattern
  PHASE_SETTINGS.Nat(1) = 1;
  PHASE_SETTINGS.Nat(2) = 1;
  PHASE_SETTINGS.Nvk(2) = 1;
  atom_code(1, 1) = 11.0f;
  // Atoms are counted through all phases: phase 1 has one atom, so atom 2 is the first of phase 2.
  atom_code(2, 1) = 21.0f;
  PHASE_SETTINGS.PVK_CODE(1, 1, 2) = 31.0f;
  phase_code(2, 1, 1) = 41.0f;  // phase 2 in the refined pattern keeps its scale code
  phase_code(1, 1, 2) = 51.0f;  // everything of pattern 2 goes
  pattern_code(1, 2) = 61.0f;
  RUN_ARRAYS.N_Refined = 6;  // the file's count: Aut stays set once the pass sets it
  MOD_CODES();
  EXPECT_FALSE(PHASE_SETTINGS.PHASE_EXCLUDED(1));
  EXPECT_TRUE(PHASE_SETTINGS.PHASE_EXCLUDED(2));
  EXPECT_TRUE(PATTERN_SETTINGS.Aut_Flag);  // set because a pattern is excluded
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(atom_code(1, 1), 11.0f);
  EXPECT_FLOAT_EQ(atom_code(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.PVK_CODE(1, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(phase_code(1, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(pattern_code(1, 2), 0.0f);
  // The numbers freed are closed up: 1 stays, 4 moves down to 2.
  EXPECT_FLOAT_EQ(phase_code(2, 1, 1), 21.0f);
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 2);
}

// Automatic numbering is on, yet 2.5 stays 2.5, where a numbered slot would turn it into a number
// with multiplier 1.5. The level 7 is none of the values the pass works out in the next test but
// one setting, so its survival shows that the phase was passed over.
TEST_F(Codes_Test, RigidBodyLikePhasesKeepAtomCodesAndLevel) {
  PHASE_SETTINGS.Jbt(1) = 2;
  PHASE_SETTINGS.Nat(1) = 1;
  PHASE_SETTINGS.PHASE_ANISO_LEVEL(1) = 7;
  atom_code(1, 1) = 2.5f;
  PATTERN_SETTINGS.Aut_Flag = true;
  MOD_CODES();
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(atom_code(1, 1), 2.5f);
  EXPECT_EQ(PHASE_SETTINGS.PHASE_ANISO_LEVEL(1), 7);
}

// The settings add up from step to step, and the comma expression runs the pass before the level
// is read. Even 1.0e-9 in an anisotropic slot counts as non-zero and raises the level to 2; the
// atom with N_t 5 then takes it to 3.
TEST_F(Codes_Test, AnisotropyLevel) {
  PHASE_SETTINGS.Nat(1) = 3;
  ATOM_ARRAYS.N_t(1) = 2;
  EXPECT_EQ((MOD_CODES(), PHASE_SETTINGS.PHASE_ANISO_LEVEL(1)), 1);
  RESTORE_CODES();
  ATOM_ARRAYS.ATOM_PAR(2, 10) = 1.0e-9f;
  EXPECT_EQ((MOD_CODES(), PHASE_SETTINGS.PHASE_ANISO_LEVEL(1)), 2);
  RESTORE_CODES();
  ATOM_ARRAYS.N_t(3) = 5;
  EXPECT_EQ((MOD_CODES(), PHASE_SETTINGS.PHASE_ANISO_LEVEL(1)), 3);
}

// The amplitudes of a mode phase reach the structure factors' list with
// their parameter numbers and multipliers.
TEST_F(Codes_Test, ModeAmplitudesTakeTheirParameterNumbers) {
  PHASE_SETTINGS.Jbt(1) = 6;
  PHASE_SETTINGS.Furth(1) = 2;
  // Slot 98 feeds amplitude 1 and slot 99 amplitude 2. The first has a value but no code and so
  // gets number 0; the second has -31, which gives number 3 and multiplier -1.
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 98, 1) = 0.05f;
  PHASE_PATTERN_PARAMETERS.PHASE_CODE(1, 99, 1) = -31.0f;
  MOD_CODES();
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Mode_Amplitude(1, 1), 0.05f);
  EXPECT_EQ(PHASE_SETTINGS.Mode_Amplitude_Code(1, 1), 0);
  EXPECT_EQ(PHASE_SETTINGS.Mode_Amplitude_Code(2, 1), 3);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Mode_Amplitude_Mult(2, 1), -1.0f);
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(PHASE_PATTERN_PARAMETERS.PHASE_CODE(1, 99, 1), -31.0f);
}

TEST_F(Codes_Test, MagneticDomainLastPopulationIsFixed) {
  PHASE_SETTINGS.Mag_Domain_Set(1) = 1;
  PHASE_SETTINGS.MD_N_Domains(1) = 1;
  PHASE_SETTINGS.Pop_MagD_Code(1, 1) = 11.0f;
  MOD_CODES();
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Pop_MagD_Code(1, 1), 0.0f);

  // With chirality the chiral populations follow the plain ones, so the last is the chiral one of
  // domain 2 and only its code is dropped. The plain population of domain 2 keeps -11, tied to
  // parameter 1 with the opposite sign.
  PHASE_SETTINGS.MD_N_Domains(1) = 2;
  PHASE_SETTINGS.MD_Chirality(1) = true;
  PHASE_SETTINGS.Pop_MagD_Code(1, 1) = 11.0f;
  PHASE_SETTINGS.Pop_MagD_Code(2, 1) = -11.0f;
  PHASE_SETTINGS.Pop_Chir_MagD_Code(1, 1) = 21.0f;
  PHASE_SETTINGS.Pop_Chir_MagD_Code(2, 1) = 31.0f;
  MOD_CODES();
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Pop_MagD_ParNum(2, 1), 1.0f);
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Pop_MagD_Code(2, 1), -11.0f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Pop_Chir_MagD_Code(1, 1), 21.0f);
  EXPECT_FLOAT_EQ(PHASE_SETTINGS.Pop_Chir_MagD_Code(2, 1), 0.0f);
}

TEST_F(Codes_Test, HelConstraintUsesTheCellAnglesAndGuardsItsLimits) {
  PHASE_SETTINGS.Nat(1) = 1;
  PHASE_SETTINGS.Hel(1) = 1;
  PHASE_SETTINGS.Jbt(1) = 1;
  PHASE_SETTINGS.PHASE_CELL(1).Angles = {90.0f, 110.0f, 90.0f};
  // Slots 9 to 11 of the phase hold metric coefficients, not angles.
  PHASE_PATTERN_PARAMETERS.PHASE_PAR(1, 10, 1) = 0.0123f;
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 1.0f;  // R = (0, 0, 1)
  ATOM_ARRAYS.ATOM_PAR(1, 9) = 1.0f;  // I = (1, 0, ?)
  atom_code(1, 8) = 11.0f;
  atom_code(1, 11) = 21.0f;
  MOD_CODES();
  // With R along the third axis, R.I = 0 means Iz + Ix cos(beta) = 0. For Ix = 1 and beta = 110
  // this gives Iz = -cos(110), about 0.342; an angle taken from the phase slots would give another
  // value.
  EXPECT_NEAR(ATOM_ARRAYS.ATOM_PAR(1, 11), -std::cos(110.0 * M_PI / 180.0), 1.0e-5);
  EXPECT_EQ(ATOM_ARRAYS.ATOM_NUM(1, 11), 0);
  EXPECT_FLOAT_EQ(atom_code(1, 11), 0.0f);
  RESTORE_CODES();

  // A zero denominator leaves the value as it is (no division by zero).
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 11) = 0.3f;
  MOD_CODES();
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 11), 0.3f);
  EXPECT_FLOAT_EQ(atom_code(1, 11), 0.0f);
  RESTORE_CODES();

  // Spherical form: |thetaR - thetaI| > 90.
  PHASE_SETTINGS.Jbt(1) = -1;
  atom_code(1, 7) = 31.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 7) = 40.0f;   // phiR
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 30.0f;   // thetaR
  ATOM_ARRAYS.ATOM_PAR(1, 11) = 150.0f; // thetaI
  MOD_CODES();
  // Polar angles 30 and 150 are 120 apart, and no phiI makes such vectors perpendicular: its
  // cosine would have to be 3. thetaI is therefore moved to 30 + 90 = 120, and phiI takes the 40
  // of phiR.
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 11), 120.0f);
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 10), 40.0f);
  RESTORE_CODES();
  // Spherical form: u.v = 0 through phiI; a polar angle of 0 leaves phiI alone.
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 60.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 11) = 70.0f;
  MOD_CODES();
  const double d = M_PI / 180.0, tr = 60 * d, ti = 70 * d, pr = 40 * d, pi = ATOM_ARRAYS.ATOM_PAR(1, 10) * d;
  // The scalar product is worked out afresh from the angles, so the test holds for either of the
  // two phiI that solve the condition.
  const double dot = std::sin(tr) * std::cos(pr) * std::sin(ti) * std::cos(pi) +
                     std::sin(tr) * std::sin(pr) * std::sin(ti) * std::sin(pi) + std::cos(tr) * std::cos(ti);
  EXPECT_NEAR(dot, 0.0, 1.0e-5);
  RESTORE_CODES();
  ATOM_ARRAYS.ATOM_PAR(1, 8) = 0.0f;
  ATOM_ARRAYS.ATOM_PAR(1, 10) = 12.0f;
  MOD_CODES();
  EXPECT_FLOAT_EQ(ATOM_ARRAYS.ATOM_PAR(1, 10), 12.0f);
  EXPECT_FLOAT_EQ(atom_code(1, 10), 0.0f);
}

// Automatic slots fill the gaps in the numbers from the lowest up, and numbers above a gap that
// stays empty move down, so the numbers end up running from 1 without holes.
TEST_F(Codes_Test, AutomaticNumberingWorkedExample) {
  // H = 6 with 1, 3, 4, 6 in use and two automatic slots: they take 2 and 5.
  PATTERN_SETTINGS.Aut_Flag = true;
  pattern_code(1) = 11.0f;
  pattern_code(2) = 31.0f;
  pattern_code(3) = 41.0f;
  pattern_code(4) = 61.0f;
  pattern_code(5) = 2.5f;  // multiplier 1.5 after numbering
  pattern_code(6) = -1.0f;
  PATTERN_SETTINGS.PATTERN_PARAMS(5, 1) = 0.5f;
  MOD_CODES();
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 6);
  EXPECT_EQ(BROVENIX_CODES.HIGHEST_CODE_NUMBER, 6);
  EXPECT_FLOAT_EQ(valx(2), 0.5f);
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(pattern_code(5), 21.5f);
  EXPECT_FLOAT_EQ(pattern_code(6), -51.0f);

  // One automatic slot: it takes 2, and 6 moves down to 5.
  pattern_code(5) = 0.0f;
  pattern_code(6) = 0.5f;
  pattern_code(4) = 61.0f;
  PATTERN_SETTINGS.PATTERN_PARAMS(4, 1) = 0.75f;
  // The starting values of the first pass are cleared, so the 0.75 found at number 5 must come
  // from this pass, stored under the number after the move.
  REFINED_PARAMETER_ARRAYS.VALX.fill(0.0f);
  MOD_CODES();
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 5);
  EXPECT_FLOAT_EQ(valx(5), 0.75f);
  RESTORE_CODES();
  EXPECT_FLOAT_EQ(pattern_code(6), 20.5f);
  EXPECT_FLOAT_EQ(pattern_code(4), 51.0f);
}

// The limit of 0.001 is itself left out. The other three slots take 1, 2 and 3 in slot order, and
// -2 loses one from its size before it is joined to number 3, giving -31.
TEST_F(Codes_Test, AutomaticNumberingEdges) {
  PATTERN_SETTINGS.Aut_Flag = true;
  pattern_code(1) = 0.001f;   // not numbered
  pattern_code(2) = 0.0011f;  // numbered
  pattern_code(3) = 1.001f;   // kept at 1.001
  pattern_code(4) = -2.0f;    // becomes -1
  MOD_CODES();
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 3);
  RESTORE_CODES();
  EXPECT_NEAR(pattern_code(1), 0.001f, 1.0e-7f);
  EXPECT_NEAR(pattern_code(2), 10.0011f, 1.0e-4f);
  EXPECT_NEAR(pattern_code(3), 21.001f, 1.0e-4f);
  EXPECT_FLOAT_EQ(pattern_code(4), -31.0f);
}

// Three slots ask for numbers where two exist. The first two keep theirs, and the third is left at
// number 0 with the error status set.
TEST_F(Codes_Test, AutomaticNumbersBeyondMaxParamAreRefused) {
  RUN_ARRAYS.MaxPARAM = 2;
  PATTERN_SETTINGS.Aut_Flag = true;
  for (int s = 1; s <= 3; ++s) pattern_code(s) = 1.0f;
  MOD_CODES();
  EXPECT_EQ(zorl::Line_Reader_State.status, 100);
  EXPECT_EQ(PATTERN_SETTINGS.PATTERN_PAR_NUM(3, 1), 0);
  EXPECT_EQ(PATTERN_SETTINGS.PATTERN_PAR_NUM(2, 1), 2);
}

// A refined count of 0 on entry is the mark that switches automatic numbering off again after the
// pass, unlike the count of 6 in the test of excluded patterns.
TEST_F(Codes_Test, ResetMarkClearsAutAndRefinedCount) {
  pattern_code(1) = 0.5f;
  RUN_ARRAYS.N_Refined = 0;
  RUN_ARRAYS.NPATT = 1;
  PATTERN_SETTINGS.Pattern_Flag(1) = 0;  // excluded: Aut set for this pass only
  MOD_CODES();
  EXPECT_FALSE(PATTERN_SETTINGS.Aut_Flag);
  EXPECT_EQ(RUN_ARRAYS.N_Refined, 0);
}

TEST_F(Codes_Test, UnrefinedPhasesAndCodeMaximum) {
  RUN_ARRAYS.Nph = 3;
  PHASE_SETTINGS.Nat(1) = 1;
  PHASE_SETTINGS.Nat(3) = 1;
  PHASE_SETTINGS.Jbt(2) = 4;
  PHASE_SETTINGS.Furth(2) = 2;
  PHASE_PATTERN_PARAMETERS.Phase_Contribution(2, 1) = PHASE_PATTERN_PARAMETERS.Phase_Contribution(3, 1) = 1;
  phase_code(1, 1) = 11.0f;       // scale only: unrefined
  phase_code(2, 99) = 21.0f;      // further parameter in pattern 1: refined
  // Phase 2 has no atoms, so atom 2 of the running count belongs to phase 3.
  atom_code(2, 1) = 31.0f;        // first atom of phase 3
  MOD_CODES();
  // The flags are set while the codes are decoded. A scale code alone does not make a phase
  // refined, whereas a further parameter or an atom code does.
  FLAG_UNREFINED_PHASES();
  EXPECT_TRUE(PHASE_SETTINGS.NO_DERIV_PHASE(1));
  EXPECT_FALSE(PHASE_SETTINGS.NO_DERIV_PHASE(2));
  EXPECT_FALSE(PHASE_SETTINGS.NO_DERIV_PHASE(3));
  RESTORE_CODES();

  int32_t h = -1;
  pattern_code(7) = 21.5f;
  atom_code(1, 2) = -351.0f;
  // This scan reads code words, hence the restore before it. The sign is ignored: -351 holds
  // number 35, which beats the 2 of 21.5, and the result is both returned and stored in the
  // argument.
  EXPECT_EQ(GET_CODE_MAX(h), 35);
  EXPECT_EQ(h, 35);
}

}  // namespace
}  // namespace brovenix::testing
