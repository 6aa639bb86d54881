// List-directed and formatted input against gfortran: each case's lines are
// put in a file that both gfortran and rt read with the same statement; both
// print the iostat, every item and the record that a following read gets.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/tests/gfortran_runner.h"
#include "runtime/units.h"

namespace {

// Checks rt's input against a live gfortran, for a fixed table of cases and for random ones.
// compare_inputs turns a whole table into one Fortran program, runs it once and splits its output
// into a block per case. It then reads the same files through rt, prints the results in the same
// layout and compares the two lists of lines. The starting values, print formats and file names
// must therefore agree on both sides.
struct InCase {
  std::string fmt;  // "*" for list-directed
  std::vector<std::string> lines;
  std::string types;  // i int32, k int64, f real(4), d real(8), l logical, c character(len=10)
};

// Items that a read skips keep their starting value, which makes null values visible: "2*,5" into
// three integers gives -999, -999 and 5. An empty list of lines makes an empty file, for reads
// that meet its end at once. For implied decimals, "     12345" under F10.4 reads as 1.2345.
std::vector<InCase> in_cases() {
  return {
      // List-directed: separators, nulls, repeats, slash, records, quotes, comments.
      {"*", {"1 2 3"}, "iii"}, {"*", {"1,2,3"}, "iii"}, {"*", {"1,,3"}, "iii"}, {"*", {",2"}, "ii"},
      {"*", {"  , 5"}, "ii"}, {"*", {"1 , 2"}, "ii"}, {"*", {"3*7"}, "iii"}, {"*", {"2*,5"}, "iii"},
      {"*", {"2* 5"}, "iii"}, {"*", {"4*"}, "ii"}, {"*", {"1 /"}, "iii"}, {"*", {"1,2/ 3"}, "iii"},
      {"*", {"1", "2", "3"}, "iii"}, {"*", {"1,", ",3"}, "iii"}, {"*", {"1 ", ",3"}, "iii"},
      {"*", {"1 2 ! the two counts"}, "ii"}, {"*", {"1 2 3 4", "next"}, "ii"}, {"*", {"1\t2"}, "ii"},
      {"*", {"1 2", "/", "after"}, "iii"}, {"*", {"1.5 2e3 -.5d-2 +4 1.0+3 7"}, "dddddd"},
      {"*", {"'it''s' \"dq\" bare"}, "ccc"}, {"*", {"'abc", "def'"}, "c"}, {"*", {"2*'ab' x"}, "ccc"},
      {"*", {"ab,cd/"}, "ccc"}, {"*", {"'a/b, c' 5"}, "ci"}, {"*", {".TRUE. F t .false"}, "llll"},
      {"*", {"T, .f., True"}, "lll"}, {"*", {"1.5"}, "i"}, {"*", {"abc"}, "d"}, {"*", {"1 2"}, "iii"},
      {"*", {}, "i"}, {"*", {"0.1 3.4028235e38 1e-45"}, "fff"},
      {"*", {"9223372036854775807 -9223372036854775808"}, "kk"}, {"*", {"2147483648"}, "i"},
      {"*", {"inf -Infinity"}, "dd"}, {"*", {"5*1.5"}, "ddd"}, {"*", {"'unterminated"}, "c"},
      {"*", {"", "  ", "42"}, "i"}, {"*", {"1 2 x"}, "iii"}, {"*", {"3*1,2"}, "iiii"}, {"*", {"-0"}, "d"},
      // Formatted: implied decimals, blanks, positions, A widths, records, reversion, end of file.
      {"(I5,F10.4)", {"   12    1.5"}, "id"}, {"(F10.4)", {"     12345"}, "d"}, {"(F10.2)", {"  1.5E2   "}, "d"},
      {"(BZ,F6.2)", {"  1 5 "}, "d"}, {"(BN,I6)", {" 1 2 3"}, "i"}, {"(I4)", {"    "}, "i"},
      {"(2X,I2,T1,I2)", {"1234"}, "ii"}, {"(A5,A)", {"hello world"}, "cc"}, {"(A3)", {"abcdef"}, "c"},
      {"(A12)", {"abcdefghijkl"}, "c"}, {"(A)", {"short"}, "c"}, {"(L4,L2)", {"  .T F"}, "ll"},
      {"(I3)", {"12x"}, "i"}, {"(2PF8.3)", {"   1.5  "}, "d"}, {"(2PF8.3)", {"  15000 "}, "d"},
      {"(-1PE10.3)", {"     12345"}, "d"}, {"(E10.3)", {" 1.234E-2 "}, "d"}, {"(3I3)", {"  1  2"}, "iii"},
      {"(I3/I3)", {"  1", "  2"}, "ii"}, {"(2I3)", {"  1  2", "  3  4", "rest"}, "iiii"}, {"(I3)", {}, "i"},
      {"(I3/I3)", {"  1"}, "ii"}, {"(F5.1)", {"-0.0 "}, "d"}, {"(G10.3)", {"  2.5"}, "d"},
      {"(G5.0)", {"   12"}, "i"}, {"(F8.3)", {"1.5d+01 "}, "d"}, {"(F8.0)", {"  -1.5-2"}, "d"},
      {"(I5)", {"   +7"}, "i"}, {"(I5)", {"  - 7"}, "i"}, {"(F6.2)", {"  .   "}, "d"}, {"(2F4.1)", {"1.5 2.5"}, "ff"},
      {"(I2,1X,A4,F5.1)", {"12 ab  3.5", "tail"}, "icd"}, {"(L2)", {" x"}, "l"}, {"(I10)", {"9999999999"}, "i"},
  };
}

// Used by the Fortran program and by rt alike, so equal values print as equal text. The real
// formats show 9 and 18 significant digits, enough to tell any two different values of their type
// apart.
std::string print_format(char t) {
  switch (t) {
    case 'i': case 'k': return "(I0)";
    case 'f': return "(ES16.8E2)";
    case 'd': return "(ES25.17E3)";
    case 'l': return "(L1)";
    default: return "(A)";
  }
}

// The character length must stay equal to the 10 given to rt::chars in compare_inputs.
std::string fortran_type(char t) {
  switch (t) {
    case 'i': return "integer(4)";
    case 'k': return "integer(8)";
    case 'f': return "real(4)";
    case 'd': return "real(8)";
    case 'l': return "logical";
    default: return "character(len=10)";
  }
}

// These must match the values that the rt side starts from in compare_inputs, or an item left
// unread would show as a difference.
std::string fortran_sentinel(char t) {
  switch (t) {
    case 'l': return ".false.";
    case 'c': return "'unset'";
    default: return "-999";
  }
}

void compare_inputs(const std::vector<InCase>& table) {
  rt_test::ScratchDir dir;
  std::string decl, body;
  for (size_t k = 0; k < table.size(); ++k) {
    const InCase& c = table[k];
    std::string file = (dir.path / ("in" + std::to_string(k) + ".txt")).string();
    {
      std::ofstream out(file);
      for (const auto& l : c.lines) out << l << '\n';
    }
    std::string vars;
    for (size_t j = 0; j < c.types.size(); ++j) {
      // Case and item number make the name unique, as v3_0 for the first item of case 3, because
      // all cases share one program unit.
      std::string v = "v" + std::to_string(k) + "_" + std::to_string(j);
      // Declarations are gathered apart from the statements, since Fortran wants all of them
      // before the first executable one; src joins the two.
      decl += "  " + fortran_type(c.types[j]) + " :: " + v + "\n";
      body += "  " + v + " = " + fortran_sentinel(c.types[j]) + "\n";
      vars += (j ? ", " : "") + v;
    }
    // The marker lets case_blocks find where the output of each case begins.
    body += "  write(*,'(A)') '@@" + std::to_string(k) + "'\n";
    body += "  open(10, file=" + rt_test::fortran_literal(file) + ", status='old')\n";
    body += "  fmt = " + rt_test::fortran_literal(c.fmt) + "\n";
    // List-directed input has to be written as a literal * in the statement; a character variable
    // that holds "*" would be taken as a format.
    if (c.fmt == "*")
      body += "  read(10, *, iostat=ios) " + vars + "\n";
    else
      body += "  read(10, fmt, iostat=ios) " + vars + "\n";
    body += "  write(*,'(I0)') ios\n";
    for (size_t j = 0; j < c.types.size(); ++j) {
      std::string v = "v" + std::to_string(k) + "_" + std::to_string(j);
      // Brackets around the trimmed text keep an empty value and leading blanks visible.
      if (c.types[j] == 'c')
        body += "  write(*,'(A)') '[' // trim(" + v + ") // ']'\n";
      else
        body += "  write(*,'" + print_format(c.types[j]) + "') " + v + "\n";
    }
    // After a good read, one more record is read to show where the first one left the file. The
    // line is "0 " and the text, or the iostat alone when no record is left.
    body += "  if (ios == 0) then\n    read(10, '(A)', iostat=ios) line\n    if (ios == 0) then\n"
            "      write(*,'(I0,1X,A)') ios, trim(line)\n    else\n      write(*,'(I0)') ios\n    end if\n  end if\n";
    body += "  close(10)\n";
  }
  std::string src = "program inputs\n  implicit none\n  integer :: ios\n  character(len=200) :: fmt, line\n" + decl +
                    body + "  write(*,'(A)') '@@end'\nend program inputs\n";
  std::string error;
  std::string out = rt_test::run_fortran(dir, src, error);
  ASSERT_TRUE(error.empty()) << error;
  auto blocks = rt_test::case_blocks(out);
  // One block per case is needed before blocks[k] can be paired with table[k]; a program that
  // ended early would give fewer.
  ASSERT_EQ(blocks.size(), table.size());
  for (size_t k = 0; k < table.size(); ++k) {
    const InCase& c = table[k];
    const auto& expected = blocks[k];

    // The same read through rt.
    std::vector<int32_t> ints(c.types.size(), -999);
    std::vector<int64_t> longs(c.types.size(), -999);
    std::vector<float> floats(c.types.size(), -999.0f);
    std::vector<double> doubles(c.types.size(), -999.0);
    std::vector<char> logicals(c.types.size(), 0);
    std::vector<bool*> logical_refs;
    // Real bool objects that add_in can bind to, one for each item position, so a case may have a
    // logical item only among its first sixteen.
    bool lv[16] = {};
    std::vector<std::string> texts(c.types.size(), "unset");
    rt::InList items;
    for (size_t j = 0; j < c.types.size(); ++j) {
      switch (c.types[j]) {
        case 'i': rt::detail::add_in(items, ints[j]); break;
        case 'k': rt::detail::add_in(items, longs[j]); break;
        case 'f': rt::detail::add_in(items, floats[j]); break;
        case 'd': rt::detail::add_in(items, doubles[j]); break;
        case 'l': rt::detail::add_in(items, lv[j]); break;
        default: rt::detail::add_in(items, rt::chars(texts[j], 10)); break;
      }
    }
    std::string file = (dir.path / ("in" + std::to_string(k) + ".txt")).string();
    rt::open(10, {.file = file, .status = rt::Status::Old});
    int ios = c.fmt == "*" ? rt::detail::read_unit(10, {}, items, true) : rt::detail::read_unit(10, c.fmt, items, false);
    // The lines follow the order of the Fortran block: iostat, one line per item, then the further
    // read.
    std::vector<std::string> ours{std::to_string(ios)};
    for (size_t j = 0; j < c.types.size(); ++j) {
      std::string pf = print_format(c.types[j]);
      switch (c.types[j]) {
        case 'i': ours.push_back(rt::write_string(pf, ints[j])); break;
        case 'k': ours.push_back(rt::write_string(pf, longs[j])); break;
        case 'f': ours.push_back(rt::write_string(pf, floats[j])); break;
        case 'd': ours.push_back(rt::write_string(pf, doubles[j])); break;
        case 'l': ours.push_back(rt::write_string(pf, lv[j])); break;
        default: ours.push_back("[" + rt::trim(texts[j]) + "]"); break;
      }
    }
    // Same condition as in the generated program, so both lists have the extra line or neither has
    // it.
    if (ios == 0) {
      std::string next;
      int ios2 = rt::read_line(10, next);
      ours.push_back(ios2 == 0 ? "0 " + rt::trim(next) : std::to_string(ios2));
    }
    rt::close(10);
    // gfortran's iostat for a bad value is 5010 and ours too; other positive
    // codes are compared as they are.
    // After a failed read the items are undefined (gfortran may have
    // changed the failing one); only the iostat is compared then.
    if (ios > 0 && !expected.empty() && expected[0] == ours[0]) continue;
    std::string shown;
    for (const auto& l : c.lines) shown += "[" + l + "]";
    // Reads that met the end of the file are compared in full as well, so items filled before the
    // end must agree.
    EXPECT_EQ(ours, expected) << "case " << k << " format " << c.fmt << " types " << c.types << " lines "
                              << (c.lines.empty() ? std::string("(none)") : shown);
  }
}


TEST(InputVsGfortran, ListDirectedAndFormattedReadsMatch) { compare_inputs(in_cases()); }

// Random numeric fields and free-format lines read by both run times.
TEST(InputVsGfortran, RandomFieldsAndLinesMatch) {
  // The fixed seed gives the same table on every run, so a reported case number can be found
  // again.
  std::mt19937 g(31337);
  // Repeated characters set the odds: 40 of these 52 are digits, so many fields are valid numbers
  // while signs, points and exponent letters still land in odd places.
  const std::string numeric = "0123456789012345678901234567890123456789 ...++--eEdD";
  const std::string listy = "0123456789012345 ,,//**'.+-eEdDTtFfx\"";
  auto text = [&](const std::string& alphabet, int n) {
    std::string t;
    for (int k = 0; k < n; ++k) t += alphabet[g() % alphabet.size()];
    return t;
  };
  std::vector<InCase> table;
  for (int c = 0; c < 600; ++c) {
    InCase ic;
    if (c % 2 == 0) {
      // Formatted: 1 to 4 fields of I, F, E, D, G with BN/BZ and kP.
      std::string f = "(";
      if (g() % 4 == 0) f += "BZ,";
      // The cast comes before the subtraction because the generator's values are unsigned; the
      // scale factor runs from -2 to 2.
      if (g() % 5 == 0) f += std::to_string(static_cast<int>(g() % 5) - 2) + "P,";
      int n = 1 + static_cast<int>(g() % 4), width = 0;
      for (int j = 0; j < n; ++j) {
        // The decimals are drawn without regard to the width, so a field such as F1.4 occurs too.
        int w = 1 + static_cast<int>(g() % 12), d = static_cast<int>(g() % 5);
        width += w;
        switch (g() % 5) {
          // Both integer sizes are drawn because a field of up to 12 digits can overflow the
          // 32-bit one and still fit the 64-bit one.
          case 0: f += "I" + std::to_string(w); ic.types += (g() % 2) ? 'i' : 'k'; break;
          case 1: f += "F" + std::to_string(w) + "." + std::to_string(d); ic.types += 'd'; break;
          case 2: f += "E" + std::to_string(w) + "." + std::to_string(d); ic.types += 'f'; break;
          case 3: f += "D" + std::to_string(w) + "." + std::to_string(d); ic.types += 'd'; break;
          default: f += "G" + std::to_string(w) + "." + std::to_string(d); ic.types += 'd'; break;
        }
        f += j + 1 < n ? "," : ")";
      }
      ic.fmt = f;
      // The record covers all the fields and may run up to two characters past them: widths 5 and
      // 7 give 12 to 14 characters.
      ic.lines = {text(numeric, width + static_cast<int>(g() % 3))};
    } else {
      ic.fmt = "*";
      static const char kinds[] = "iidfclk";
      int n = 1 + static_cast<int>(g() % 4);
      // Seven letters are drawn from, with i twice as likely as the others; the modulus leaves out
      // the string's closing null.
      for (int j = 0; j < n; ++j) ic.types += kinds[g() % 7];
      ic.lines = {text(listy, static_cast<int>(g() % 24))};
      if (g() % 3 == 0) ic.lines.push_back(text(listy, static_cast<int>(g() % 10)));
      // Left out, as gfortran departs from the standard there and rt follows
      // the standard: logical values followed by more characters ("Tx/" takes
      // the slash, "F2 ,De" ends the read), and a slash opening a record after
      // the first. The fixed cases cover logical values.
      if (ic.types.find('l') != std::string::npos) continue;
      for (size_t j = 1; j < ic.lines.size(); ++j)
        if (!ic.lines[j].empty() && ic.lines[j][0] == '/') ic.lines[j][0] = ' ';
      // A blank first record is dropped, so {"  ", "5"} becomes {"5"}. This comes after the slash
      // loop, so the record that moves to the front has already lost a leading slash.
      if (ic.lines.size() > 1 && ic.lines[0].find_first_not_of(" ") == std::string::npos) ic.lines.erase(ic.lines.begin());
    }
    table.push_back(ic);
  }
  // The whole table goes in one call, so gfortran compiles once and not once per case.
  compare_inputs(table);
}

}  // namespace
