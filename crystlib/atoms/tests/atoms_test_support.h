// Helpers of the atoms, reflections and grid tests: cells, scratch files and
// little-endian readers of binary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "crystlib/metrics/zorl_crystal_metrics.h"
#include "crystlib/symmetry/zorl_crystallographic_symmetry.h"

namespace atoms_test {

// Builds the cells and space groups that tests start from, names scratch files in gtest's
// temporary folder, and loads written files back as raw bytes for ByteReader to take apart item by
// item. The checks inside group_of and ByteReader are non-fatal expectations, so a bad symbol or a
// short file fails the running test but lets it go on.
inline zorl::CELL_TYPE make_cell(float a, float b, float c, float al, float be, float ga) {
  zorl::RealVec3 l{}, ang{};
  l(1) = a, l(2) = b, l(3) = c;
  ang(1) = al, ang(2) = be, ang(3) = ga;
  zorl::CELL_TYPE cell;
  zorl::Cell_Metrics_Setup(l, ang, cell);
  return cell;
}

inline zorl::SPACE_GROUP_TYPE group_of(const std::string& symbol) {
  zorl::SPACE_GROUP_TYPE g;
  zorl::Set_SpaceGroup(symbol, g);
  EXPECT_FALSE(zorl::Symmetry_Error) << symbol << ": " << zorl::Symmetry_Error_Message;
  return g;
}

inline std::string scratch(const std::string& name) { return ::testing::TempDir() + "zorl_atoms_" + name; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads items from a byte string in order, as a reader of the file format would.
class ByteReader {
 public:
  // Keeps a reference, not a copy, so the string must outlive the reader.
  explicit ByteReader(const std::string& bytes, size_t at = 0) : b_(bytes), at_(at) {}
  template <class T>
  T next() {
    T v{};
    EXPECT_LE(at_ + sizeof(T), b_.size()) << "read past the end at byte " << at_;
    // Copied bytewise because an item may be unaligned: after three integers and a 150-character
    // title, the next integer starts at byte 162.
    if (at_ + sizeof(T) <= b_.size()) std::memcpy(&v, b_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  int32_t i32() { return next<int32_t>(); }
  float f32() { return next<float>(); }
  std::string text(size_t n) {
    EXPECT_LE(at_ + n, b_.size());
    std::string s = at_ + n <= b_.size() ? b_.substr(at_, n) : std::string();
    at_ += n;
    return s;
  }
  size_t at() const { return at_; }

 private:
  const std::string& b_;
  size_t at_;
};

}  // namespace atoms_test
