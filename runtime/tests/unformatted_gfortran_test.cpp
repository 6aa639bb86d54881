// Unformatted sequential records (4-byte markers) and stream files exchanged
// with gfortran in both directions.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <complex>

#include "runtime/array.h"
#include "runtime/format.h"
#include "runtime/tests/gfortran_runner.h"
#include "runtime/units.h"

namespace {

// Exchanges binary files with gfortran both ways: rt writes a record file and a stream file, a
// generated Fortran program reads and prints them and writes two of its own, and rt reads those
// back. The printed lines are compared with rt's formatting of the same values. The later tests
// build damaged record files byte by byte and expect an error status or an rt::Stop.
struct CellRecord {  // a record written whole, as a fixed layout
  float lengths[3];
  float angles[3];
  // Seven 4-byte values leave no padding, so the 28 bytes line up with len3, ang3 and flag on the
  // Fortran side.
  int32_t flag;
};

TEST(UnformattedVsGfortran, RecordsAndStreamsReadBothWays) {
  rt_test::ScratchDir dir;
  std::string ours_seq = (dir.path / "ours.bin").string();
  std::string ours_stream = (dir.path / "ours.str").string();
  // Written by rt.
  rt::open(21, {.file = ours_seq, .status = rt::Status::Replace, .form = rt::Form::Unformatted});
  rt::Array<double, 1> a({0, 4});
  // Gives -1.0, -0.5, 0.0, 0.5 and 1.0, all exact in binary, under the same bounds as a(0:4) in
  // the Fortran program.
  for (int i = 0; i <= 4; ++i) a(i) = 0.5 * i - 1.0;
  rt::FArray<int32_t, 2, 2> m{{1, 2, 3, 4}};
  CellRecord cell{{5.1f, 5.2f, 13.7f}, {90.f, 90.f, 120.f}, -1};
  // The text is exactly eight characters, as sg is declared; the C++ types set the sizes, 4 + 8 +
  // 4 + 8 = 24 bytes in the record.
  rt::write_unformatted(21, int32_t{42}, 1.5, 2.5f, std::string("P 63/m c"));
  rt::write_unformatted(21, a, m);
  // The bare read(10) in the program steps over this record; without it that read would swallow
  // the cell record instead.
  rt::write_unformatted(21);  // an empty record
  rt::write_unformatted(21, cell, std::complex<double>(1.0, -2.0), int64_t{-7});
  rt::close(21);
  rt::open(22, {.file = ours_stream, .status = rt::Status::Replace, .form = rt::Form::Unformatted,
                .access = rt::Access::Stream});
  // A stream has no markers, so the three floats must be followed directly by the -1 that the
  // program reads as st: 4 + 12 + 4 = 20 bytes in all.
  rt::write_unformatted(22, int32_t{7}, std::vector<float>{1.f, 2.f, 3.f});
  rt::write_unformatted(22, int32_t{-1});  // a logical true as the file's owner writes it
  rt::close(22);

  // The program names its own output files without a folder, and they are opened below under
  // dir.path, so it has to run in that folder.
  std::string src = R"(program unf
  implicit none
  integer(4) :: i4, m(2,2), flag, st, ios
  integer(8) :: i8
  real(8) :: x, a(0:4)
  real(4) :: y, len3(3), ang3(3), v(3)
  complex(8) :: z
  character(len=8) :: sg
  open(10, file=')" + ours_seq + R"(', form='unformatted', status='old')
  read(10) i4, x, y, sg
  write(*,'(I0,1X,F8.3,1X,F8.3,1X,A)') i4, x, y, sg
  read(10) a, m
  write(*,'(5F7.3,4I3)') a, m
  read(10)
  read(10) len3, ang3, flag, z, i8
  write(*,'(6F9.3,I3,2F6.2,I4)') len3, ang3, flag, z, i8
  read(10, iostat=ios) i4
  write(*,'(I0)') ios
  close(10)
  open(11, file=')" + ours_stream + R"(', form='unformatted', access='stream', status='old')
  read(11) i4, v, st
  write(*,'(I0,3F5.1,I3)') i4, v, st
  close(11)
  ! Written by gfortran for rt to read.
  open(12, file='theirs.bin', form='unformatted', status='replace')
  write(12) -5_4, 3.25d0, 'xyzuvw'
  write(12) (i4, i4 = 1, 4)
  write(12) 1.0_4
  close(12)
  open(13, file='theirs.str', form='unformatted', access='stream', status='replace')
  write(13) 11_4, 2.5d0, 'ab'
  close(13)
end program unf
)";
  std::string error;
  std::string out = rt_test::run_fortran(dir, src, error);
  ASSERT_TRUE(error.empty()) << error;
  // The plain "-1" is gfortran's end-of-file status from a fifth read, which shows that the file
  // holds four records and no more.
  std::vector<std::string> expected = {
      rt::write_string("(I0,1X,F8.3,1X,F8.3,1X,A)", 42, 1.5, 2.5f, "P 63/m c"),
      rt::write_string("(5F7.3,4I3)", a, m),
      rt::write_string("(6F9.3,I3,2F6.2,I4)", cell.lengths, cell.angles, -1, 1.0, -2.0, -7),
      "-1",
      rt::write_string("(I0,3F5.1,I3)", 7, 1.f, 2.f, 3.f, -1),
  };
  EXPECT_EQ(rt_test::lines_of(out), expected);

  // Read back what gfortran wrote.
  rt::open(23, {.file = (dir.path / "theirs.bin").string(), .status = rt::Status::Old, .form = rt::Form::Unformatted});
  int32_t i4 = 0;
  double x = 0;
  std::string text(6, ' ');
  rt::read_unformatted(23, i4, x, text);
  EXPECT_EQ(i4, -5);
  EXPECT_EQ(x, 3.25);
  EXPECT_EQ(text, "xyzuvw");
  std::vector<int32_t> four(3);  // fewer items than the record: the rest is skipped
  rt::read_unformatted(23, four);
  EXPECT_EQ(four, (std::vector<int32_t>{1, 2, 3}));
  float f = 0, g = 0;
  // The record holds one 4-byte real: f is filled before g runs short, and the record is used up
  // all the same, so the next read meets the end of the file.
  EXPECT_EQ(rt::read_unformatted_ios(23, f, g), rt::kIoShortRecord);  // more items than the record
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(rt::read_unformatted_ios(23, f), rt::kIoEnd);
  rt::close(23);
  rt::open(24, {.file = (dir.path / "theirs.str").string(), .status = rt::Status::Old, .form = rt::Form::Unformatted,
                .access = rt::Access::Stream});
  // No marker bounds a stream read, so the string's own length says how many characters to take; 4
  // + 8 + 2 bytes then reach the end exactly.
  std::string two(2, ' ');
  rt::read_unformatted(24, i4, x, two);
  EXPECT_EQ(i4, 11);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(two, "ab");
  EXPECT_EQ(rt::read_unformatted_ios(24, i4), rt::kIoEnd);
  rt::close(24);
}

TEST(Unformatted, CorruptAndTruncatedFilesAreReportedNotRead) {
  rt_test::ScratchDir dir;
  std::string f = (dir.path / "bad.bin").string();
  {
    // The inner block closes the stream, so that all 20 bytes are in the file before rt opens it.
    std::ofstream out(f, std::ios::binary);
    int32_t len = 8;
    double v = 1.0;
    out.write(reinterpret_cast<char*>(&len), 4);
    out.write(reinterpret_cast<char*>(&v), 8);
    len = 9;  // a trailing marker that does not match
    out.write(reinterpret_cast<char*>(&len), 4);
    len = 1000;  // a record that runs past the end of the file
    out.write(reinterpret_cast<char*>(&len), 4);
  }
  rt::open(25, {.file = f, .status = rt::Status::Old, .form = rt::Form::Unformatted});
  double v = 0;
  EXPECT_EQ(rt::read_unformatted_ios(25, v), rt::kIoCorruptFile);
  EXPECT_EQ(rt::read_unformatted_ios(25, v), rt::kIoCorruptFile);
  // The same failure that the _ios form returns as a status is thrown by the plain form.
  EXPECT_THROW(rt::read_unformatted(25, v), rt::Stop);
  // Formatted statements on an unformatted unit are refused.
  std::string line;
  EXPECT_EQ(rt::read_line(25, line), rt::kIoBadOption);
  EXPECT_THROW(rt::write_line(25, "x"), rt::Stop);
  rt::close(25);
}

// A damaged leading marker claiming a record of almost 2 GiB in a file of a
// few bytes is a corrupt file, found without taking that much memory.
TEST(Unformatted, HugeRecordMarkerInAShortFileTakesNoMemoryOfItsSize) {
  rt_test::ScratchDir dir;
  std::string f = (dir.path / "huge.bin").string();
  {
    std::ofstream out(f, std::ios::binary);
    int32_t len = 0x7ffffff0;
    out.write(reinterpret_cast<char*>(&len), 4);
    out.write("12345678", 8);
  }
  // ru_maxrss is a high-water mark, in KiB on Linux, so a large buffer filled and freed during the
  // read would still show afterwards.
  auto peak_kib = [] {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
  };
  const long before = peak_kib();
  rt::open(26, {.file = f, .status = rt::Status::Old, .form = rt::Form::Unformatted});
  double v = 0;
  EXPECT_EQ(rt::read_unformatted_ios(26, v), rt::kIoCorruptFile);
  rt::close(26);
  // The limit is 256 MiB, about an eighth of the claimed length, which leaves room for ordinary
  // growth of the process.
  EXPECT_LT(peak_kib() - before, 256L * 1024) << "the reader reserved the record length the marker claims";
}

}  // namespace
