// Formatted output against gfortran: every case of the table is written by
// rt's interpreter and by a Fortran program built here with gfortran, and the
// records must agree byte for byte.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "runtime/format.h"
#include "runtime/tests/gfortran_runner.h"

namespace {

// Checks formatted output by building a table of formats and values, turning the whole table into
// one Fortran program, and comparing its records with those rt writes for the same table. The
// helpers I4 to C make tagged values, and fortran_value spells each as Fortran source for the same
// value. compare_with_gfortran does the run and the comparison, and the three tests differ only in
// where their table comes from: a fixed list, random real formats, or random integer, logical and
// text formats. No expected text is stored here, so gfortran decides what is right.
struct Value {
  rt::OutItem item;
  std::string text;  // owns the characters of a text item
};

Value I4(int32_t v) { return {{rt::OutItem::Kind::Int32, v, 0, {}}, {}}; }
Value I8(int64_t v) { return {{rt::OutItem::Kind::Int64, v, 0, {}}, {}}; }
Value R8(double v) { return {{rt::OutItem::Kind::Real64, 0, v, {}}, {}}; }
// Widening a float to double is exact, so fortran_value can cast back and recover the same value;
// the kind keeps 0.1f from being written as a double.
Value R4(float v) { return {{rt::OutItem::Kind::Real32, 0, static_cast<double>(v), {}}, {}}; }
Value L(bool v) { return {{rt::OutItem::Kind::Logical, v ? 1 : 0, 0, {}}, {}}; }
// The item's s stays empty here, since the string may still be copied or moved with its Value;
// compare_with_gfortran sets it once the text is at rest in the table.
Value C(std::string s) { return {{rt::OutItem::Kind::Char, 0, 0, {}}, std::move(s)}; }

// A format of "*" stands for list-directed output. The number of values need not match the
// descriptors: with too many the format is used again, and with too few it ends early.
struct Case {
  std::string fmt;
  std::vector<Value> values;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each entry needs only a format and its values. Reals are judged by their exact binary value:
// 0.125 is a true tie and gives 0.12 under F5.2, while the double nearest 1.005 lies just below it
// and gives 1.00 under F6.2.
std::vector<Case> cases() {
  return {
      // F: rounding of the exact binary value (ties to even), leading zero, signs.
      {"(F5.2)", {R8(0.125)}}, {"(F5.2)", {R8(0.375)}}, {"(F3.0)", {R8(2.5)}}, {"(F3.0)", {R8(0.5)}},
      {"(F3.0)", {R8(1.5)}}, {"(F4.1)", {R8(0.05)}}, {"(F6.2)", {R8(1.005)}}, {"(F6.2)", {R8(9.995)}},
      {"(F6.2)", {R8(-0.0)}}, {"(F6.2)", {R8(-0.001)}}, {"(F3.2)", {R8(0.5)}}, {"(F4.2)", {R8(-0.5)}},
      {"(F5.2)", {R8(-0.5)}}, {"(F0.2)", {R8(0.5)}}, {"(F0.2)", {R8(-0.5)}}, {"(F0.0)", {R8(0.4)}},
      {"(F0.3)", {R8(123.4567)}}, {"(F0.2)", {R8(0.0)}}, {"(F0.0)", {R8(-2.5)}}, {"(F8.3)", {R8(1e300)}},
      {"(F10.4)", {R8(99999.99999)}}, {"(F10.4)", {R8(-9999.99996)}}, {"(F6.1)", {R8(1e-300)}},
      {"(F25.20)", {R8(0.1)}}, {"(F20.15)", {R4(0.1f)}}, {"(F12.4)", {R4(3.14159265f)}},
      {"(F10.3)", {R8(kInf)}}, {"(F10.3)", {R8(-kInf)}}, {"(F3.1)", {R8(-kInf)}}, {"(F4.1)", {R8(-kInf)}},
      {"(F8.1)", {R8(-kInf)}}, {"(F9.1)", {R8(-kInf)}}, {"(F8.1)", {R8(kInf)}}, {"(F10.3)", {R8(kNaN)}},
      {"(F2.1)", {R8(kNaN)}}, {"(SP,F9.1)", {R8(kInf)}}, {"(F0.1)", {R8(-kInf)}}, {"(F0.1)", {R8(kInf)}},
      {"(SP,F0.1)", {R8(kInf)}}, {"(F0.1)", {R8(kNaN)}}, {"(G0)", {R8(-kInf)}},
      {"(F10.5)", {R8(4.9406564584124654e-324)}},
      // kP with F, E and G (the F form of G ignores it).
      {"(2PF12.4)", {R8(1.23456)}}, {"(-2PF12.4)", {R8(1234.56)}}, {"(-1PF12.4, F12.4)", {R8(5.5), R8(5.5)}},
      {"(2PE12.4)", {R8(123456.0)}}, {"(-2PE12.4)", {R8(123456.0)}}, {"(1PE12.4)", {R8(-0.000123456)}},
      {"(2PE12.4)", {R8(0.0)}}, {"(2PG12.4)", {R8(1.23456)}}, {"(2PG12.4)", {R8(123456.0)}},
      {"(1P,3E12.4)", {R8(1.0), R8(-2.0), R8(3e-5)}}, {"(1PE12.4,0PF8.3)", {R8(1.0), R8(2.0)}},
      // E, D, ES, EN: exponents beyond 99, Ee, zero, negative zero, rounding carry.
      {"(E10.3)", {R8(0.5)}}, {"(E9.3)", {R8(0.5)}}, {"(E9.3)", {R8(-0.5)}}, {"(E8.3)", {R8(0.5)}},
      {"(E12.4)", {R8(1e200)}}, {"(E12.4)", {R8(1e-200)}}, {"(E12.4E3)", {R8(1e-200)}},
      {"(E12.4E1)", {R8(1e-20)}}, {"(E12.4E1)", {R8(1e-5)}}, {"(E12.4)", {R8(-0.0)}}, {"(E12.4)", {R8(0.0)}},
      {"(E12.4)", {R8(9.99995)}}, {"(E12.4)", {R8(9.99994)}}, {"(E15.8)", {R4(0.1f)}},
      {"(E12.4)", {R8(4.9406564584124654e-324)}}, {"(E12.4)", {R8(1.7976931348623157e308)}},
      {"(D12.4)", {R8(12.5)}}, {"(ES12.4)", {R8(1e-200)}}, {"(ES10.3)", {R8(0.0)}}, {"(ES12.3)", {R8(-9.9996)}},
      {"(ES12.4E3)", {R8(123.0)}}, {"(EN12.4)", {R8(999.96)}}, {"(EN10.1)", {R8(999.96)}}, {"(EN12.4)", {R8(0.0)}},
      {"(EN12.3)", {R8(0.00123)}}, {"(EN12.3)", {R8(-12345.0)}}, {"(EN12.3)", {R8(1.0)}},
      {"(E10.3)", {R8(kInf)}}, {"(E10.3)", {R8(-kInf)}}, {"(ES10.3)", {R8(kNaN)}},
      // G: F form for 0.1 <= |x| < 10^d after rounding, E form otherwise, zero, Ee, non-real items.
      {"(G12.4)", {R8(0.0)}}, {"(G12.4)", {R8(0.09996)}}, {"(G12.4)", {R8(0.099996)}}, {"(G12.4)", {R8(0.1)}},
      {"(G12.4)", {R8(0.5)}}, {"(G12.4)", {R8(9999.4)}}, {"(G12.4)", {R8(9999.6)}}, {"(G12.4)", {R8(1234.5)}},
      {"(G12.4)", {R8(123456.0)}}, {"(G12.4)", {R8(-1.0)}}, {"(G14.3)", {R8(-0.0)}}, {"(G10.3E3)", {R8(5.0)}},
      {"(G12.3E3)", {R8(5e-9)}}, {"(G9.2)", {R8(3.14159)}}, {"(G9.2)", {R8(99.5)}}, {"(G8.2)", {R8(-99.4)}},
      {"(G5.2)", {R8(3.0)}}, {"(G12.4)", {R4(0.1f)}}, {"(G12.4)", {R8(kInf)}}, {"(G15.7)", {R8(1e-3)}},
      {"(G10.3)", {I4(42)}}, {"(G5.1)", {L(true)}}, {"(G8.1)", {C("abc")}}, {"(8(I3,A,G9.2))",
       {I4(1), C("a"), R8(0.5), I4(2), C("b"), R8(1e6)}},
      {"(G0)", {R8(1.0)}}, {"(G0)", {R4(1.0f)}}, {"(G0)", {R8(1234.5)}}, {"(G0)", {R8(1e20)}},
      {"(G0)", {R8(-1e-20)}}, {"(G0)", {R8(0.0)}}, {"(G0)", {R4(0.1f)}}, {"(G0)", {R8(0.1)}},
      {"(G0.3)", {R8(1234.5)}}, {"(G0.3)", {R8(1e20)}}, {"(G0.3)", {R8(0.1)}}, {"(G0)", {I4(12)}},
      {"(G0)", {L(true)}}, {"(G0)", {C("str")}}, {"(G0,1X,G0)", {R8(0.5), R8(-2.0)}},
      {"(G0.10,1X,G0.9,1X,G0.12)", {R4(-3.7e22f), R4(3.7e22f), R8(-3.7e22)}}, {"(SP,G0.11)", {R4(3.7e22f)}},
      {"(1P,G0,1X,G0.5,2P,1X,G0,1X,G0.5)", {R4(1e30f), R8(1e30), R8(1e30), R4(1e30f)}},
      {"(F2.0,F1.0,F2.0,F3.0,F2.1)", {R4(-0.0f), R4(0.0f), R8(-0.4), R8(-0.4), R8(0.04)}},
      {"(EN12.2,EN10.1,EN12.2,EN21.12)", {R4(0.099999f), R8(999.96), R8(9.9999), R8(0.0999999999999999)}},
      {"(SP,G0.10,G0.10,-1P,G0,G0.6)", {R4(-7.867841378e-10f), R4(-3.7e22f), R4(0.099999f), R8(0.099999)}},
      {"(G0.11,1X,G0.12)", {R4(0.099999f), R8(0.099999)}},
      {"(-1P,F0.0,F10.0,-2PF8.1,-3PF8.0)", {R8(-3.3812950829728548e284), R8(7.0), R8(12345.0), R8(500.0)}},
      // I, B, O, Z with .m, I0, overflow, signs, the most negative values.
      {"(I5.0)", {I4(0)}}, {"(I5.3)", {I4(-7)}}, {"(I0)", {I4(-45)}}, {"(I3)", {I4(1000)}},
      {"(I3)", {I4(-99)}}, {"(I2)", {I4(-10)}}, {"(I11)", {I4(std::numeric_limits<int32_t>::min())}},
      {"(I20)", {I8(std::numeric_limits<int64_t>::min())}}, {"(I0.4)", {I4(5)}}, {"(I4.4)", {I4(-5)}},
      {"(SP,I4,F6.2,SS,I4)", {I4(5), R8(1.5), I4(5)}}, {"(SP,I0,S,I3)", {I4(0), I4(3)}},
      {"(B10,O5,Z6)", {I4(5), I4(9), I4(255)}}, {"(Z10)", {I4(-1)}}, {"(Z17)", {I8(-2)}}, {"(B8.6)", {I4(3)}},
      {"(Z4)", {I4(0x12345)}}, {"(O0)", {I4(8)}},
      // L and A.
      {"(L3,L1)", {L(true), L(false)}}, {"(A3)", {C("abcdef")}}, {"(A6)", {C("abc")}}, {"(A)", {C("")}},
      {"(2A)", {C("ab"), C("cd ")}},
      // Positioning: X (trailing X writes nothing), T, TL, TR, overwriting.
      {"(A,5X)", {C("ab")}}, {"(A,5X,A)", {C("ab"), C("c")}}, {"(T5,A,T2,A)", {C("xyz"), C("q")}},
      {"(A,TL2,A)", {C("abcdef"), C("Z")}}, {"(A,TR3,A)", {C("a"), C("b")}}, {"(TL5,A)", {C("x")}},
      {"(T10,A,T1,A)", {C("end"), C("start")}}, {"(1X,2I6,3X,3I4,I6,6F12.3)",
       {I4(1), I4(2), I4(3), I4(4), I4(5), I4(6), R8(1), R8(2), R8(3), R8(4), R8(5), R8(6)}},
      // F fields over a record's characters, after blanks and at its end, as fields of a listing line.
      {"(A,TL4,F6.2,T2,F3.1,F8.3)", {C("abcdefgh"), R4(-1.5f), R8(0.25), R4(123.4567f)}},
      {"(F6.2,TL6,F4.1,TR2,F5.1,T20,SP,F7.2,SS,F0.2,F2.1,F4.1)",
       {R8(9.995), R8(-0.04), R4(7.5f), R8(0.5), R8(-0.0), R8(12.5), R8(-0.05)}},
      {"(3I4,6F10.4,A,2F14.5)", {I4(-1), I4(2), I4(13), R4(0.00005f), R4(-99999.99f), R4(1234.56789f), R4(-0.0f),
                                   R4(3.0e9f), R4(0.1f), C(" *"), R4(-2.71828f), R4(1.0e-30f)}},
      // Records, colon, reversion, nested groups, repeat counts, literals.
      {"(3(I2,:,','))", {I4(1), I4(2)}}, {"(3(I2,','))", {I4(1), I4(2)}}, {"(A,I3/A,I3)", {C("a"), I4(1), C("b")}}, {"(2(I3,F6.2))", {I4(1), R8(1), I4(2), R8(2), I4(3), R8(3)}},
      {"(A,2(I3,F6.2))", {C("h"), I4(1), R8(1), I4(2), R8(2), I4(3), R8(3)}},
      {"(A,2(I2,2(1X,I1)),A)", {C("x"), I4(1), I4(2), I4(3), I4(4), I4(5), I4(6), C("y"), I4(7), I4(8), I4(9)}},
      {"('x',I3)", {}}, {"()", {}}, {"(/)", {}}, {"(I3,2/,I3)", {I4(1), I4(2)}}, {"(/,A,F15.6,/)", {C("v"), R8(2)}},
      {"(A,3(/,A,E10.3))", {C("p"), C("a"), R8(1), C("b"), R8(2)}}, {"(5X,3F12.6,/)", {R8(1), R8(2), R8(3), R8(4)}},
      {"(' it''s ',\"say \"\"hi\"\"\",A)", {C("!")}}, {"(3HabcI2)", {I4(7)}}, {"(I3)", {I4(1), I4(2), I4(3)}},
      {"(' -> For ',A,' Dfp=',F10.6)", {C("Fe"), R8(-0.0123456789)}}, {"(A,I5,2(A,F10.5),A)",
       {C("n="), I4(12), C(" a="), R8(1.5), C(" b="), R8(-2.25), C(".")}},
      {"(3I4,5F14.6)", {I4(1), I4(-2), I4(3), R8(1e6), R8(-1e-7), R8(0.5), R8(1234.5678915), R8(-99999999.9999999)}},
      {"(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", {I4(1), I4(0), I4(-1), I4(2), I4(16), R8(123.4567), R8(0.0005),
       R8(0.12345), R8(-0.5), R8(1.0), R8(2.345675), C("*")}},
      {"(a,i3,f6.2,e10.3,es10.3,g10.3,l2)", {C("lc"), I4(1), R8(2), R8(3), R8(4), R8(5), L(false)}},
      {"( 2 ( I 3 , F 6 . 2 ) )", {I4(1), R8(1), I4(2), R8(2)}},
      // List-directed output ("*").
      {"*", {I4(1), I4(-2)}}, {"*", {C("a"), C("b"), I4(1), C("c"), R4(2.5f), L(true), C("d")}},
      {"*", {R4(1.0f), R8(1.0), R4(-2.5f), R4(1e10f), R8(1e-10), R4(0.0f), R4(123456789.0f), R8(0.1), R4(1e-30f)}},
      {"*", {I8(1), I8(std::numeric_limits<int64_t>::min()), I4(std::numeric_limits<int32_t>::min())}},
      {"*", {L(false), C("x"), L(true)}}, {"*", {R4(3.4028235e38f), R8(2.2250738585072014e-308), R4(-0.0f)}},
      {"*", {R8(0.099999999999999999), R8(1e17), R8(99999999999999999.0), R8(123.456), R4(0.1f), R4(1e9f)}},
      {"*", {C("only")}}, {"*", {}}, {"*", {R8(kInf), R4(-kInf), R8(kNaN)}}, {"*", {C(" lead"), C("trail "), I4(3)}},
  };
}

// Writes a value as a Fortran expression. Reals travel as hexadecimal bit patterns, so infinities,
// negative zero and subnormals arrive unchanged and no decimal conversion by the Fortran compiler
// comes between the two sides.
std::string fortran_value(const Value& v) {
  char buf[96];
  switch (v.item.kind) {
    case rt::OutItem::Kind::Int32:
      // Fortran has no negative literals: the minus would be applied to 2147483648, which does not
      // fit a default integer, so the lowest value is built by a subtraction.
      if (v.item.i == std::numeric_limits<int32_t>::min()) return "(-2147483647-1)";
      std::snprintf(buf, sizeof buf, "(%" PRId64 ")", v.item.i);
      return buf;
    case rt::OutItem::Kind::Int64:
      if (v.item.i == std::numeric_limits<int64_t>::min()) return "(-9223372036854775807_8-1_8)";
      std::snprintf(buf, sizeof buf, "(%" PRId64 "_8)", v.item.i);
      return buf;
    case rt::OutItem::Kind::Real64: {
      uint64_t bits;
      std::memcpy(&bits, &v.item.r, 8);
      // R8(0.5) becomes transfer(int(z'3FE0000000000000', 8), 0d0): the integer carries the bits
      // and 0d0 only gives the result type.
      std::snprintf(buf, sizeof buf, "transfer(int(z'%016" PRIX64 "', 8), 0d0)", bits);
      return buf;
    }
    case rt::OutItem::Kind::Real32: {
      // Goes back to single before taking the bits; 0.1f gives 3DCCCCCD.
      float f = static_cast<float>(v.item.r);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      std::snprintf(buf, sizeof buf, "transfer(int(z'%08" PRIX32 "', 4), 0.0)", bits);
      return buf;
    }
    case rt::OutItem::Kind::Logical:
      return v.item.i ? ".true." : ".false.";
    case rt::OutItem::Kind::Char:
      return rt_test::fortran_literal(v.text);
  }
  return "";
}

// Runs the table through gfortran as a single program, so one run serves all its cases, then
// formats each case with rt and compares the lists of records. A case that stops the Fortran
// program also takes away the output of those after it, so a table must hold only formats gfortran
// can run.
void compare_with_gfortran(const std::vector<Case>& table) {
  // Assigning to fmt cuts a longer format at 200 characters without an error, so a longer case
  // needs a larger length here.
  std::string src = "program cases\n  implicit none\n  character(len=200) :: fmt\n";
  for (size_t k = 0; k < table.size(); ++k) {
    // A marker record before each case lets the output be split again, since a case may write
    // several records or an empty one.
    src += "  write(*,'(A)') '@@" + std::to_string(k) + "'\n";
    if (table[k].fmt == "*")
      src += "  write(*, *)";
    else
      src += "  fmt = " + rt_test::fortran_literal(table[k].fmt) + "\n  write(*, fmt)";
    for (size_t j = 0; j < table[k].values.size(); ++j)
      src += std::string(j ? ", " : " ") + fortran_value(table[k].values[j]);
    src += "\n";
  }
  src += "  write(*,'(A)') '@@end'\nend program cases\n";
  rt_test::ScratchDir dir;
  std::string error;
  std::string out = rt_test::run_fortran(dir, src, error);
  ASSERT_TRUE(error.empty()) << error;
  auto blocks = rt_test::case_blocks(out);
  // The loop below indexes blocks by case number, so the counts must agree before it starts.
  ASSERT_EQ(blocks.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    const auto& expected = blocks[k];
    rt::OutList items;
    // v is a reference, so the text used for s below is the table's own and outlives items.
    for (auto& v : table[k].values) {
      rt::OutItem it = v.item;
      if (it.kind == rt::OutItem::Kind::Char) it.s = v.text;
      items.push(it);
    }
    std::vector<std::string> ours;
    try {
      // Both paths give a list of records, so the comparison covers the number of records as well
      // as their characters.
      ours = table[k].fmt == "*" ? rt::detail::list_output(items).lines : rt::detail::format_output(table[k].fmt, items).lines;
    } catch (const std::exception& e) {
      // An exception fails this case alone, and the loop goes on to the next.
      ADD_FAILURE() << "format " << table[k].fmt << " threw: " << e.what();
      continue;
    }
    std::string values;
    // Spelled as in the generated program, so the message shows the bits of each real and the case
    // can be run by hand.
    for (auto& v : table[k].values) values += " " + fortran_value(v);
    EXPECT_EQ(ours, expected) << "format " << table[k].fmt << " (case " << k << ") values" << values;
  }
}


TEST(FormatVsGfortran, EveryCaseMatchesByteForByte) { compare_with_gfortran(cases()); }

// Random real formats (widths, digits, exponent digits, scale factors the E
// form accepts, positions, groups, records) over random values of every
// magnitude, compared with gfortran.
TEST(FormatVsGfortran, RandomRealFormatsMatch) {
  // The fixed seed repeats the same sequence of generator values on each run, so a reported case
  // number can be found again.
  std::mt19937 g(2718);
  // With at least 2 digits, scale factors of -1 to 1 stay inside the range the E form allows,
  // which is -d < k < d + 2.
  std::uniform_int_distribution<int> kind(0, 10), w(0, 28), d(2, 12), e(1, 4), k(-1, 1), rep(1, 3);
  std::uniform_real_distribution<double> mant(-10, 10);
  std::uniform_int_distribution<int> ex(-300, 300);
  // Subnormals are left to the fixed cases: for them gfortran's EN keeps
  // fewer digits than the value has (see format_output.cpp).
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.5, 9.9999999, 2.2250738585072014e-308, 1.7976931348623157e308,
                             -1e100, 123456.789, 0.099999, 0.125, 2.5, 999.9996, 99.99996, kInf, -kInf, kNaN};
  std::vector<Case> table;
  for (int c = 0; c < 800; ++c) {
    std::string f = "(";
    int n = 1 + static_cast<int>(g() % 5);
    for (int j = 0; j < n; ++j) {
      if (j) f += ",";
      int dd = d(g), ww = w(g);
      switch (kind(g)) {
        // Of the descriptors with a drawn width, only F, here and in the group below, may get
        // width 0, the minimal-width form. dd % 8 brings in 0 and 1 digits: a dd of 8 gives F with
        // none.
        case 0: f += std::to_string(rep(g)) + "F" + std::to_string(ww) + "." + std::to_string(dd % 8); break;
        // ww + 1 runs from 1 to 29, so width 0 never reaches E; fields too narrow for their value
        // are kept, since the overflow output is compared too.
        case 1: f += "E" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
        case 2: f += "E" + std::to_string(ww + 1) + "." + std::to_string(dd) + "E" + std::to_string(e(g)); break;
        case 3: f += "ES" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
        case 4: f += "EN" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
        case 5: f += "G" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
        // A scale factor holds for the fields after it until another P edit, so this case also
        // changes what later descriptors write; 0P restores the normal state.
        case 6: f += std::to_string(k(g)) + "P"; break;
        // Position edits follow a field or a text: gfortran mishandles two in a
        // row (see format_output.cpp), which the engine's formats never have.
        case 7: f += std::to_string(ww + 1) + "X,'|',T" + std::to_string(ww + 1); break;
        case 8: f += "/,D" + std::to_string(ww + 1) + "." + std::to_string(dd); break;
        case 9: f += std::to_string(rep(g)) + "(F" + std::to_string(ww) + "." + std::to_string(dd % 6) + ",TL2,'^')"; break;
        // SS turns the plus sign off again; without it SP would stay on for the fields that
        // follow.
        default: f += "SP,G0,G0." + std::to_string(dd) + ",SS"; break;
      }
    }
    f += ")";
    Case cs{f, {}};
    // One to eight items regardless of the descriptors, so some cases run out in mid-format and
    // others go back and use the format again.
    int items = 1 + static_cast<int>(g() % 8);
    for (int j = 0; j < items; ++j) {
      // About a third come from specials. The rest reach about 1e301 at most, which still fits a
      // double.
      double x = (g() % 3 == 0) ? specials[g() % std::size(specials)] : mant(g) * std::pow(10.0, ex(g));
      // A finite value outside the normal single range would turn into infinity, zero or a
      // subnormal in R4; 1e200 therefore stays double.
      bool single_ok = x == 0 || !std::isfinite(x) ||
                       (std::fabs(x) >= std::numeric_limits<float>::min() && std::fabs(x) <= std::numeric_limits<float>::max());
      cs.values.push_back(g() % 4 == 0 && single_ok ? R4(static_cast<float>(x)) : R8(x));
    }
    // A format that cannot take the items (no data descriptor) ends a
    // gfortran program; both run times refuse it, so it is left out here.
    if (!rt::check_format(f).empty() || f.find_first_of("FEDG") == std::string::npos) continue;
    table.push_back(cs);
  }
  // Up to 800 formats are made; the floor keeps a stricter check_format from quietly emptying the
  // comparison.
  ASSERT_GT(table.size(), 400u);
  compare_with_gfortran(table);
}


// Random integer, logical and text descriptors (I/B/O/Z with .m, L, A with
// and without widths, SP, G) over random items of those kinds.
TEST(FormatVsGfortran, RandomIntegerLogicalTextFormatsMatch) {
  std::mt19937 g(16180);
  std::uniform_int_distribution<int> w(0, 14), m(0, 8);
  const int64_t ints[] = {0, 1, -1, 7, -42, 255, 1000000, -2147483647 - 1, 2147483647, 123456789};
  std::vector<Case> table;
  for (int c = 0; c < 300; ++c) {
    // Format and values grow together here: each data descriptor adds one value, while X and
    // literals add none, so no item is left over and the format is not used again.
    Case cs;
    cs.fmt = g() % 3 == 0 ? "(SP," : "(";
    int n = 1 + static_cast<int>(g() % 5);
    for (int j = 0; j < n; ++j) {
      if (j) cs.fmt += ",";
      int ww = w(g), mm = m(g);
      switch (g() % 7) {
        case 0: case 1: {
          static const char* letters[] = {"I", "I", "B", "O", "Z", "G"};
          std::string letter = letters[g() % 6];
          if (letter == "G") {
            cs.fmt += "G" + std::to_string(ww) + (ww ? ".1" : "");
          } else {
            if (letter != "I" && ww == 0) ww = 1;  // B, O, Z need a width in gfortran 12 output
            // m is drawn without regard to the width, so I3.8 can come up; check_format decides
            // below whether it stays.
            cs.fmt += letter + std::to_string(ww) + (g() % 2 ? "." + std::to_string(mm) : "");
          }
          int64_t v = ints[g() % std::size(ints)];
          // Three in four are 32-bit. Tripling takes the extremes past 32 bits, 2147483647 to
          // 6442450941, so those I8 items need their full width.
          cs.values.push_back(g() % 4 ? I4(static_cast<int32_t>(v)) : I8(v * 3));
          break;
        }
        case 2: case 3:
          cs.fmt += ww ? "A" + std::to_string(ww) : "A";
          // Zero to eleven characters, so empty texts and texts longer and shorter than the field
          // can all occur.
          cs.values.push_back(C(std::string("texts of any length").substr(0, g() % 12)));
          break;
        case 4:
          cs.fmt += "L" + std::to_string(ww + 1);
          cs.values.push_back(L(g() % 2));
          break;
        case 5:
          cs.fmt += std::to_string(ww + 1) + "X";
          break;
        default:
          cs.fmt += "'" + std::string(g() % 3, '-') + "'";
          break;
      }
    }
    cs.fmt += ")";
    // A format of only X and literals has no values and is dropped, like those check_format
    // refuses.
    if (cs.values.empty() || !rt::check_format(cs.fmt).empty()) continue;
    table.push_back(cs);
  }
  compare_with_gfortran(table);
}

}  // namespace
