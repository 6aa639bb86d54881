// Binary grid files and VTK structured-grid files: the header read back item
// by item, the values in storage order, the XML header parsed by expat and the
// raw appended block decoded back to the grid and its point positions.
#include <expat.h>
#include <gtest/gtest.h>

#include <cstring>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "crystlib/atoms/tests/atoms_test_support.h"
#include "crystlib/atoms/zorl_grid_export.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace {

using namespace zorl;
using namespace atoms_test;

// Writes small grids with known values through Write_Binary_Grid and Write_Vtk_Grid, then reads
// the files back as bytes and compares them with the grid and cell they came from. Both writers
// report through the shared Grid_Export_Error_State, so a test must look at it before the next
// write replaces the result. The sample value encodes its own indices, as in (2, 1, 3) giving
// 213.5, so a swapped axis or a wrong storage order shows up as a mismatch. Later tests cover
// paths that can't be opened, an empty grid and a write cut short.
rt::Array<float, 3> sample_grid(int n1, int n2, int n3) {
  rt::Array<float, 3> g(n1, n2, n3);
  for (int k = 1; k <= n3; ++k)
    for (int j = 1; j <= n2; ++j)
      for (int i = 1; i <= n1; ++i) g(i, j, k) = 100.0f * i + 10.0f * j + k + 0.5f;
  return g;
}

TEST(BinaryGrid, HeaderItemsThenValuesWithIFastest) {
  const CELL_TYPE cell = make_cell(5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f);
  const auto grid = sample_grid(3, 2, 4);
  // P in either case gives code 1 and .pgrid; G and the unrelated letter x both give code 2 and
  // .ggrid.
  for (const auto& [kind, ext, code] : {std::tuple{"P", ".pgrid", 1}, std::tuple{"p", ".pgrid", 1},
                                        std::tuple{"G", ".ggrid", 2}, std::tuple{"x", ".ggrid", 2}}) {
    Grid_Export_Error_State.error = true;  // cleared by the call
    const std::string root = scratch("grid_") + kind;
    // The trailing blanks must not reach the file name, since the file is read back from root +
    // ext without them.
    Write_Binary_Grid(grid, cell, "Bond Valence Map", root + "   ", kind);
    EXPECT_FALSE(Grid_Export_Error_State.error);
    const std::string bytes = read_file(root + ext);
    // The header is three integers (12 bytes), the title (150), four integers (16) and six cell
    // floats (24), 202 in total; the 3 x 2 x 4 grid adds 24 floats. A wrong size stops the test
    // before the reads below.
    ASSERT_EQ(bytes.size(), 202u + 4u * 24) << kind;
    ByteReader r(bytes);
    EXPECT_EQ(r.i32(), 202);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), code);
    EXPECT_EQ(r.text(150), rt::fit("Bond Valence Map", 150));
    EXPECT_EQ(r.i32(), 3);
    EXPECT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 4);
    // The fourth integer is the number of points, 3 x 2 x 4, after the three dimensions.
    EXPECT_EQ(r.i32(), 24);
    for (float v : {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f}) EXPECT_EQ(r.f32(), v);
    ASSERT_EQ(r.at(), 202u);
    for (int k = 1; k <= 4; ++k)
      for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(r.f32(), grid(i, j, k)) << i << j << k;
  }
}

TEST(BinaryGrid, FailuresSetTheModuleErrorAndWriteNothing) {
  const CELL_TYPE cell = make_cell(5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  // The folder is never created, so opening a file in it fails for both formats.
  const std::string root = scratch("no_such_folder/map");
  Write_Binary_Grid(sample_grid(2, 2, 2), cell, "t", root, "P");
  EXPECT_TRUE(Grid_Export_Error_State.error);
  EXPECT_EQ(rt::trim(Grid_Export_Error_State.message), "Error opening the file: " + root + ".pgrid");

  // A default-constructed array has no points; this must be refused before a file is created.
  const std::string empty_root = scratch("empty_grid");
  Write_Binary_Grid(rt::Array<float, 3>{}, cell, "t", empty_root, "G");
  EXPECT_TRUE(Grid_Export_Error_State.error);
  EXPECT_FALSE(rt::file_exists(empty_root + ".ggrid"));

  Write_Vtk_Grid(sample_grid(2, 2, 2), cell, 0, 1, 0, 1, 0, 1, root);
  EXPECT_EQ(rt::trim(Grid_Export_Error_State.message), "Error opening the file: " + root + ".vts");
}

// The elements of an XML text with their attributes, in document order.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
};

std::vector<XmlElement> parse_xml(const std::string& text, bool& ok) {
  std::vector<XmlElement> elements;
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetUserData(p, &elements);
  // The handler captures nothing, as expat takes a plain function pointer; the vector reaches it
  // through the user data set above.
  XML_SetStartElementHandler(p, [](void* data, const XML_Char* name, const XML_Char** atts) {
    XmlElement e{name, {}};
    // Expat passes names and values alternately in one null-terminated list, hence the step of
    // two.
    for (int i = 0; atts[i]; i += 2) e.attributes[atts[i]] = atts[i + 1];
    static_cast<std::vector<XmlElement>*>(data)->push_back(e);
  });
  // The last argument marks the text as complete, so an element left open counts as an error.
  ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return elements;
}

TEST(VtkGrid, XmlHeaderParsesAndTheAppendedBlockDecodesToTheGrid) {
  const CELL_TYPE cell = make_cell(4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 120.0f);
  const auto grid = sample_grid(3, 4, 2);
  const std::string root = scratch("density");
  Write_Vtk_Grid(grid, cell, 0.0f, 1.0f, -0.5f, 0.5f, 0.25f, 0.75f, root);
  ASSERT_FALSE(Grid_Export_Error_State.error);
  const std::string bytes = read_file(root + ".vts");

  // The XML up to the raw block, closed as the file closes it, must parse.
  const std::string mark = "<AppendedData encoding=\"raw\">";
  const size_t at = bytes.find(mark);
  ASSERT_NE(at, std::string::npos);
  // The search starts after the tag because earlier attribute names such as byte_order also
  // contain an underscore.
  const size_t underscore = bytes.find('_', at + mark.size());
  ASSERT_NE(underscore, std::string::npos);
  bool ok = false;
  // Raw floats are not legal XML, so the text is cut just before the underscore and the two
  // elements still open are closed by hand.
  const auto elements = parse_xml(bytes.substr(0, underscore) + "</AppendedData></VTKFile>", ok);
  ASSERT_TRUE(ok);
  std::map<std::string, std::vector<XmlElement>> by_name;
  for (const auto& e : elements) by_name[e.name].push_back(e);
  ASSERT_EQ(by_name["VTKFile"].size(), 1u);
  EXPECT_EQ(by_name["VTKFile"][0].attributes["type"], "StructuredGrid");
  EXPECT_EQ(by_name["VTKFile"][0].attributes["byte_order"], "LittleEndian");
  EXPECT_EQ(by_name["VTKFile"][0].attributes["header_type"], "UInt64");
  // Extents are zero-based and inclusive, so 3 x 4 x 2 points become 0 2 0 3 0 1.
  EXPECT_EQ(by_name["StructuredGrid"][0].attributes["WholeExtent"], "0 2 0 3 0 1");
  EXPECT_EQ(by_name["Piece"][0].attributes["Extent"], "0 2 0 3 0 1");
  ASSERT_EQ(by_name["DataArray"].size(), 2u);
  std::map<std::string, XmlElement> arrays;
  for (const auto& e : by_name["DataArray"]) arrays[e.attributes.at("Name")] = e;
  ASSERT_TRUE(arrays.count("density") && arrays.count("points"));
  EXPECT_EQ(arrays["density"].attributes["NumberOfComponents"], "1");
  EXPECT_EQ(arrays["points"].attributes["NumberOfComponents"], "3");
  for (auto& [name, e] : arrays) {
    EXPECT_EQ(e.attributes["type"], "Float32");
    EXPECT_EQ(e.attributes["format"], "appended");
  }

  // Decode each array from its offset after the "_".
  const size_t base = underscore + 1;
  // An array starts with its length in bytes as a 64-bit integer, matching header_type, followed
  // by the floats: 96 for density, which gives 24 values.
  auto decode = [&](const XmlElement& e) {
    const size_t off = base + std::stoul(e.attributes.at("offset"));
    uint64_t n = 0;
    EXPECT_LE(off + 8, bytes.size());
    std::memcpy(&n, bytes.data() + off, 8);
    EXPECT_LE(off + 8 + n, bytes.size());
    std::vector<float> v(n / 4);
    std::memcpy(v.data(), bytes.data() + off + 8, v.size() * 4);
    return v;
  };
  const auto density = decode(arrays["density"]);
  const auto points = decode(arrays["points"]);
  ASSERT_EQ(density.size(), 24u);
  ASSERT_EQ(points.size(), 72u);
  // p follows the file order, with i running fastest. The limits include both end points, so the
  // steps are 1/2 for three points over 0 to 1, 1/3 for four over -0.5 to 0.5, and 1/2 for two
  // over 0.25 to 0.75.
  size_t p = 0;
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i, ++p) {
        EXPECT_EQ(density[p], grid(i, j, k));
        // Fractional position of the point, to Cartesian through Cr_Orth_cel.
        const float f[3] = {0.5f * (i - 1), -0.5f + (j - 1) / 3.0f, 0.25f + 0.5f * (k - 1)};
        for (int r = 1; r <= 3; ++r) {
          const float want = cell.Cr_Orth_cel(r, 1) * f[0] + cell.Cr_Orth_cel(r, 2) * f[1] +
                             cell.Cr_Orth_cel(r, 3) * f[2];
          // The x, y and z of a point are stored together, so component r of point p is at 3p + r
          // - 1.
          EXPECT_NEAR(points[3 * p + r - 1], want, 1e-5f) << i << j << k << r;
        }
      }
  // The file ends with the closing tags after the block.
  const size_t end_of_points = base + std::stoul(arrays["points"].attributes["offset"]) + 8 + 72 * 4;
  // Comparing the whole remainder also proves that points is the last array and that no padding
  // follows it.
  EXPECT_EQ(bytes.substr(end_of_points), "\n  </AppendedData>\n</VTKFile>\n");
}

}  // namespace

// A grid written over an earlier one replaces it only when every byte went
// out: with the file size limited (as a full disk would) the write fails, the
// module's error is set, the earlier file is untouched and no temporary file
// is left beside it. A replaced file keeps its permissions.
TEST(BinaryGrid, FailedWriteKeepsThePreviousFile) {
  const CELL_TYPE cell = make_cell(5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f);
  const std::string folder = scratch("grid_keep");
  mkdir(folder.c_str(), 0777);
  const std::string root = folder + "/map";
  Write_Binary_Grid(sample_grid(2, 2, 2), cell, "first", root, "P");
  ASSERT_FALSE(Grid_Export_Error_State.error);
  // Sets a mode that the replacement is checked against at the end of the test.
  chmod((root + ".pgrid").c_str(), 0640);
  const std::string before = read_file(root + ".pgrid");
  ASSERT_EQ(before.size(), 202u + 4u * 8);

  struct sigaction ignore{}, old_action{};
  // The default action of SIGXFSZ ends the process; with the signal ignored, a write beyond the
  // limit returns an error that the writer can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, so it can be raised again afterwards. The 20 x 20 x 20 grid
  // needs 202 + 4 x 8000 = 32202 bytes, well over 4096.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  Write_Binary_Grid(sample_grid(20, 20, 20), cell, "second", root, "P");
  // Flag and message are copied now because the VTK write below reports through the same state.
  const bool failed = Grid_Export_Error_State.error;
  const std::string message = rt::trim(Grid_Export_Error_State.message);
  Write_Vtk_Grid(sample_grid(20, 20, 20), cell, 0, 1, 0, 1, 0, 1, root);
  const bool vtk_failed = Grid_Export_Error_State.error;
  // The limit and the signal action are process-wide, so they are restored before any expectation
  // can leave the test.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  EXPECT_TRUE(failed);
  EXPECT_EQ(message, "Error writing the file: " + root + ".pgrid");
  EXPECT_TRUE(vtk_failed);
  // Compared inside EXPECT_TRUE so that a failure doesn't print the binary contents.
  EXPECT_TRUE(read_file(root + ".pgrid") == before) << "the earlier grid was overwritten";
  EXPECT_FALSE(rt::file_exists(root + ".vts"));
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_EQ(names, std::vector<std::string>{"map.pgrid"});

  // With the limit lifted the same path is writable again, and the new size, 202 + 4 x 27 = 310
  // bytes, shows that the old file was replaced.
  Write_Binary_Grid(sample_grid(3, 3, 3), cell, "third", root, "P");
  ASSERT_FALSE(Grid_Export_Error_State.error);
  EXPECT_EQ(read_file(root + ".pgrid").size(), 202u + 4u * 27);
  struct stat st{};
  ASSERT_EQ(stat((root + ".pgrid").c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode and leaves the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}
